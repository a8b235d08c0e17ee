#pragma once
// Element properties of the Nastran libraries: the builders that turn the values of a
// property card (or of an element that carries its own values) into a kit element property
// (vis_EProp), and the resolution that hands every property to the element property table
// and points the elements at them. The bulk-data library calls them from its card handlers
// and at the end of its reading; the Nastran result readers build the same properties from
// their records, so that a model read from a result file carries what the deck does.
//
// The property dictionary. Builders do not attach a property to elements: they enter it
// into a vsy_Dictionary under the key "%s %d %d" made of a card name padded to 8
// characters (trailing blanks of the name dropped first, so "PSOLID " and "PSOLID  " make
// one key), a number and a property id: for property cards the number is 0 ("PSHELL   0
// 12"); for element-defined properties it is the provisional id and the id is the
// element's property id (CELAS1, CDAMP1, CMASS1) or 0. One property id may be used by
// cards of several kinds (a PSHELL and a PBAR 5): each has its own key.
//
// Ownership. The property dictionary owns its objects until vdm_NASFil_ResolveProps hands
// them to the element property table: a builder that replaces the object under a key ends
// the earlier one; an owner that never resolves ends the dictionary's objects itself
// (vdm_NASFil_PropEndAll). The scalar-property dictionary (text of an element's values ->
// its shared object) and the convection-property table of the bulk-data library only
// refer to objects the property dictionary holds.
//
// Value types and classes written are those of vis_EProp.h. Builders return 0, or the code
// of a failure (memory, or a value the object refused, reported by the object itself); on
// failure a new object that could not be entered is ended, and nothing is half entered.

struct vis_Connect;
struct vis_EProp;
struct vsy_Dictionary;
struct vsy_HashTable;

// Element association 15 ("MISCID0.E"): the provisional id of an element-defined property.
enum { VDM_NASFIL_ASSOC_PROVISIONAL = 15 };

// Key texts hold the card name (at most 24 characters are used) and two numbers.
enum { VDM_NASFIL_PROPKEY = 64 };

// The key of (card name, number, property id) into a buffer of VDM_NASFIL_PROPKEY bytes.
void vdm_NASFil_PropKey(const char* card, int number, int pid, char* key);
// Enters the property under the key, replacing (and ending) another object held there.
// 0, or SYS_ERROR_MEMORY when the dictionary could not take the key (the property is then
// not entered and stays the caller's).
int vdm_NASFil_PropInsert(vsy_Dictionary* dict, const char* card, int number, int pid, vis_EProp* prop);
// The object under the key, null when absent.
void vdm_NASFil_PropLookup(vsy_Dictionary* dict, const char* card, int number, int pid, vis_EProp** prop);
// Ends every object of the property dictionary and forgets both dictionaries' keys (either
// may be null): what an owner does with properties it never resolved.
void vdm_NASFil_PropEndAll(vsy_Dictionary* dict, vsy_Dictionary* scalars);

// ---------------------------------------------------------------- property cards
// Builders marked "updates" write into the object already under their key (PBAR then PBARL
// of one id make one object); the others always make a new object that replaces any under
// the key.

// PSHELL (updates; class 2). A PSHELL whose MID1 is its PID + 100000000 and MID2 its PID +
// 200000000 stands for the composite property of that id and makes nothing. 89 the shell
// form (4 when MID2 or MID3 differs from MID1 or MID4 is not 0, else 0), 0 MID1, 7 T when
// not 0, 10 12I/T^3 (1.0 for 0), 9 TS/T (0.8333333333333334 for 0), 11 NSM when not 0, 12
// Z1 and 13 Z2 when given, 1 MID2, 2 MID3, 3 MID4.
int vdm_NASFil_DefPSHELL(vsy_Dictionary* dict, int pid, int mid1, int mid2, int mid3, int mid4, double t, double nsm,
                         double bend, double shear, int z1given, int z2given, double z1, double z2);
// A laminate of class 2 (shell) or 1 (solid) with n layers from the bottom: 89 = 2, 7 the
// total thickness; class 1: 5 the material system; class 2: 101 the laminate offset and 11
// NSM when not 0; 96 n, 99 the layers' material ids, 97 thicknesses, 98 angles. Without
// ply ids the key is "PCOMP"; with them 130 the ply ids and, for class 2, "PCOMPG" (ply-id
// kind 1) or "PCOMPG1" (kind 2; another kind makes nothing), for class 1 "PCOMPS" with the
// user value "PSDIR" when the stacking direction is not 0.
int vdm_NASFil_DefPCOMP(vsy_Dictionary* dict, int eclass, int pid, int plykind, double total, double offset,
                        double nsm, int n, const int* plyids, const int* mids, const double* thicknesses,
                        const double* angles, int mcsys, int psdir);
// Class 3: 0 MID, 7 T, 11 NSM, 87 F1, 88 F2.
int vdm_NASFil_DefPSHEAR(vsy_Dictionary* dict, int pid, int mid, double t, double nsm, double f1, double f2);
// A solid or plane property under the card name (PSOLID, PSOLCZ, PLSOLID, PLPLANE,
// PPLANE); class 1: 0 MID, 5 the system when the flag is set, 7 T and 11 NSM when not 0.
int vdm_NASFil_DefProperty(vsy_Dictionary* dict, const char* card, int pid, int mid, int sysflag, int system,
                           double t, double nsm);
// Class 14: 14 the area factor, 64 = 1.0.
int vdm_NASFil_DefPHBDY(vsy_Dictionary* dict, int pid, double af);

// PBAR (updates; class 4): 81 = 0, 0 MID, 14 A, 16 I1, 15 I2, 17 I12, 18 J, 19 K1, 20 K2,
// 11 NSM when not 0, 30 to 33 the stress points C, D, E, F, each (y, z, y, z) at ends A
// and B, when any of their 16 numbers is not 0.
int vdm_NASFil_DefPBAR(vsy_Dictionary* dict, int pid, int mid, double a, double i1, double i2, double i12, double j,
                       double k1, double k2, double nsm, const double points[16]);
// The values of a PBEAM, each at end A and end B.
struct vdm_NASFilBeamValues
{
    int mid;
    double area[2], i1[2], i2[2], i12[2], j[2], k1[2], k2[2], warp[2], n1[2], n2[2];
    double off21[2], off22[2], nsm[2];
    double points[4][4]; // C, D, E, F: (y, z) at end A, then at end B
};
// PBEAM (updates; class 4): 81 = 0, 0 MID, 14 A, 15 I2, 16 I1, 17 I12, 18 J; 19 and 20 K1
// and K2, 25 the warping, 23 and 24 N1 and N2, 21 and 22 the offsets, 11 NSM (A, B, 0, 0)
// and 30 to 33 the stress points, each group only when one of its numbers is not 0.
int vdm_NASFil_DefPBEAM(vsy_Dictionary* dict, int pid, const vdm_NASFilBeamValues* values);
// A cross-section (PBARL, PBEAML) under "PBEAM" (beam not 0) or "PBAR" (updates; class 4): 0
// MID; with dimensions (20 at end A, then 20 at end B): 81 the section type, 82 the
// dimensions, 11 NSM (A, B, 0, 0) when either is not 0, 104 the angle and 102, 103 the two
// integers, each when not 0, and 30 to 33 the stress points C, D, E, F ((y, z) at end A,
// then at end B; null for none) when any of their 16 numbers is not 0.
int vdm_NASFil_DefBeamSection(vsy_Dictionary* dict, int beam, int pid, int mid, int type, const double* dims,
                              const double nsm[2], double angle, int param1, int param2, const double* points);
// Class 4: 0 MID, 81 = 5 (tube), 82 radius OD/2 and wall T at end A, OD2/2 and T at end B,
// 11 NSM.
int vdm_NASFil_DefPTUBE(vsy_Dictionary* dict, int pid, int mid, double od, double t, double od2, double nsm);
// Class 4 when J is not 0 (81 = 0, 0 MID, 14 A, 18 J, 15 = 16 = 17 = 0), else a truss of
// class 5 (0 MID, 14 A); then 29 C and 11 NSM, each when not 0.
int vdm_NASFil_DefPROD(vsy_Dictionary* dict, int pid, int mid, double a, double j, double c, double nsm);
// The values of vdm_NASFil_DefPROD in a new object that nothing holds yet; null without
// memory. Shared by PROD and CONROD.
vis_EProp* vdm_NASFil_RodProp(int mid, double a, double j, double c, double nsm);
// Class 4: 0 MID, 26 = 0.0, 27 the diameter.
int vdm_NASFil_DefPWELD(vsy_Dictionary* dict, int pid, int mid, double d);
// Class 9: 74, 75, 76, 77, 138, 139 the triples K1-3, K4-6, B1-3, B4-6, GE1-3, GE4-6, each
// when one of its numbers is not 0; 78 SA, 29 ST, 79 EA, 80 ET.
int vdm_NASFil_DefPBUSH(vsy_Dictionary* dict, int pid, const double k[6], const double b[6], const double ge[6],
                        double sa, double st, double ea, double et);
// Class 9: 48 B.
int vdm_NASFil_DefPDAMP(vsy_Dictionary* dict, int pid, double b);
// Class 9: 47 K; 137 GE and 65 S, each when not 0.
int vdm_NASFil_DefPELAS(vsy_Dictionary* dict, int pid, double k, double ge, double s);
// Class 9: 74 KT, 75 KR; 51 MASS and 137 GE, each when not 0 (D, MCID and MFLAG are not
// stored).
int vdm_NASFil_DefPFAST(vsy_Dictionary* dict, int pid, double d, int mcid, int mflag, const double kt[3],
                        const double kr[3], double mass, double ge);
// Class 7: 34 U0, 35 F0, 36 KA, 37 KB, 38 KT, then 39 to 44 by TMAX: 0 or more (MU1, MU1,
// MU2, MU2, TMAX, KA x MAR); below -0.99999 (MU1, MU2, MU1, MU2, 0, 0); else (MAR x 5, KA x
// MAR).
int vdm_NASFil_DefPGAP(vsy_Dictionary* dict, int pid, double u0, double f0, double ka, double kb, double kt,
                       double mu1, double mu2, double tmax, double mar);
// Class 13: 51 M.
int vdm_NASFil_DefPMASS(vsy_Dictionary* dict, int pid, double m);
// Class 9: 76 (CE1 x 3), 77 (CR1 x 3).
int vdm_NASFil_DefPVISC(vsy_Dictionary* dict, int pid, double ce1, double cr1);

// ---------------------------------------------------------------- element-defined properties
// Called right after the element was added; they act on the newest element of the
// connectivity (the element count). Elements whose values are equal share one object: the
// values are written as a text (reals in a form that reads back to the same double, so
// values that differ in any bit are apart), looked up in the scalar-property dictionary,
// and a text met first makes a new object whose provisional id is the dictionary's count
// after the insert. The object is entered into the property dictionary under (the element
// code's card name, provisional id, PID for CELAS1, CDAMP1 and CMASS1 or else 0) and the
// element's association 15 is the provisional id. Codes other than those named make
// nothing.

// CELAS1 (8), CELAS2 (9), CELAS4 (11); class 9: CELAS2, CELAS4 47 K; CELAS2 137 GE, 65 S;
// CELAS1, CELAS2 49 C1, 50 C2.
int vdm_NASFil_PropSpring(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int code, int pid,
                          double k, double ge, double s, int c1, int c2);
// CDAMP1 (16), CDAMP2 (17), CDAMP4 (19); class 9: 48 B (2, 4); 49, 50 (1, 2).
int vdm_NASFil_PropDamper(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int code, int pid,
                          double b, int c1, int c2);
// CMASS1 (12), CMASS2 (13), CMASS4 (15); class 13: 51 M (2, 4); 49, 50 (1, 2).
int vdm_NASFil_PropMass(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int code, int pid,
                        double m, int c1, int c2);
// Class 13: 54 the 21 terms of the lower triangle of the mass matrix, row by row.
int vdm_NASFil_PropCONM1(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, const double terms[21]);
// Class 13: 51 M; 52 the offset and 53 the six inertia terms, each when one of its numbers
// is not 0.
int vdm_NASFil_PropCONM2(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, double m,
                         const double offset[3], const double inertia[6]);
// The values of vdm_NASFil_DefPROD, under "CONROD".
int vdm_NASFil_PropCONROD(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int mid, double a,
                          double j, double c, double nsm);
// A rigid element of element code `code` with n entries (class 10): 83 n, 85 the
// independent and 86 the dependent degree-of-freedom masks, for RBE3 (42) 84 the weights
// when given. The text holds every entry.
int vdm_NASFil_DefRigid(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int code, int n,
                        const int* independent, const int* dependent, const double* weights);
// Class 15: 126 the superelement id, 127 and 128 zero, 129 the unit matrix. The element's
// user id (association 10) becomes the superelement id and associations 31 and 32 spell
// "SUPER " and two zero bytes.
int vdm_NASFil_PropSUPER(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int seid);
// The radiation property of RADBC cards, shared by all cards of one ambient view factor on
// boundary elements of one card (the text "RADBC", the card name and the factor), for
// boundary element `index` (any element, not only the newest): class 14, 14 = 1.0, 64 = the
// factor, 62 = 4; entered under the element code's card name.
int vdm_NASFil_PropRADBC(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int index, double famb);

// ---------------------------------------------------------------- resolution

// Once per model, after every property and element builder: every object of the property
// dictionary goes into the element property table (vsy_HashTable, final id -> vis_EProp,
// which then owns it) under its final id: a property card's own id, or, for an element-
// defined property or a card whose id an earlier object took, the next id above the largest
// property id; its id is set to the final id and its name to the card name and " PID_%d"
// (the property id, or the final id when that is 0). Element-defined properties of CELAS1,
// CDAMP1 and CMASS1 copy their values from the PELAS, PDAMP or PMASS of their property id.
// Each element then finds its property (its property id alone when exactly one key has it
// and it has no provisional id; else under its element card name and provisional id, then
// under the property cards of its element-table row in order) and takes the final id as its
// property and part (associations 2 and 3); a part without a name takes the property's; a
// solid whose property has a material system (value 5) gets it as association 13 with
// association 14 = 1 (*systems counts them; may be null). Both dictionaries are empty
// afterwards. 0, or the code of a failure (SYS_ERROR_MEMORY, or SYS_ERROR_OVERFLOW when
// final ids would pass INT_MAX), reported under "vdm_NASFil_ResolveProps"; on failure
// every object the table did not take is ended.
int vdm_NASFil_ResolveProps(vsy_Dictionary* dict, vsy_Dictionary* scalars, vsy_HashTable* table, vis_Connect* connect,
                            int* systems);
// Line elements of the rod cards (class 4, subclass 1) whose property in the table is a
// truss property (class 5) become trusses: class 5, subclass 0. Elements 1 .. count.
void vdm_NASFil_ResolveRods(vsy_HashTable* table, vis_Connect* connect, int count);
