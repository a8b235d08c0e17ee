#pragma once
// What the keyword handlers of the input-deck library share (vdm_ABAFil.h): the keyword
// error reporter and the log recorders, parameter matching, the services that define
// nodes and elements, resolve references and build sets, the scoped names of sets, and
// the handlers themselves with the dispatch rows of the three scans (vdm_ABAFilRead.cpp).
//
// A handler is called with the current object (the main library object, or a part's own
// object between *PART and *END PART) after the keyword line was read. It walks the
// keyword's parameters (vdm_ABAFil_Param), reads its data lines until the reader reports
// something other than a data line (that line stays with the reader) and leaves the rest
// to the scan, which skips what the handler did not read. It fails by setting the
// object's error code, mostly through vdm_ABAFil_Report, which ends the reading.
//
// References: a node or element number is turned into a model index through the current
// node or element hash (the main model's, or those of the instance whose lines are read);
// a set name through the scoped lookup of the set dictionaries.
//
// To add a keyword: write its handler (vdm_ABAFil_kw<KEYWORD>(fil, arg)), declare it
// below and add a row to the table of its scan in vdm_ABAFilRead.cpp. The scope keywords
// (*PART, *INSTANCE, *ASSEMBLY and their ends) are the scans' own: their handlers return the
// object or record that the scan moves to.
#include <cstdint>

#include "kit/formats/abaqus/deck/vdm_ABAFil.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/system/vsy_Error.h"

struct vis_CoordSys;
struct vis_ElemDat;
struct vis_EProp;
struct vis_MCase;
struct vis_LCase;
struct vis_MProp;
struct vis_SProp;
struct vis_TCurve;
struct vsy_PropSet;

// ------------------------------------------------------------------ handlers and dispatch

typedef void (*vdm_ABAFilHandler)(vdm_ABAFil* fil, int arg);

// A row of a scan's dispatch table: the keyword as the reader gives it (upper case, no
// blanks), its handler and the handler's argument.
struct vdm_ABAFilKeywordRow
{
    const char* keyword;
    vdm_ABAFilHandler handler;
    int arg;
};

// Nodes and node sets (first scan).
void vdm_ABAFil_kwNODE(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwNCOPY(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwNFILL(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwNGEN(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwNMAP(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwNSET(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSYSTEM(vdm_ABAFil* fil, int arg);
// Elements and element sets (first scan).
void vdm_ABAFil_kwELEMENT(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwELCOPY(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwELGEN(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwELSET(vdm_ABAFil* fil, int arg);
// Deck parameters (first scan).
void vdm_ABAFil_kwPARAMETER(vdm_ABAFil* fil, int arg);
// Amplitudes (third scan).
void vdm_ABAFil_kwAMPLITUDE(vdm_ABAFil* fil, int arg);
// Orientations (arg 1: named in the first scan; 2: their frames in the third) and nodal
// transformations (third scan; vdm_ABAFilOrient.cpp).
void vdm_ABAFil_kwORIENTATION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwTRANSFORM(vdm_ABAFil* fil, int arg);
// Sections of shells, solids and membranes, and *MATERIAL (third scan; vdm_ABAFilSection.cpp).
void vdm_ABAFil_kwSHELLSECTION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSHELLGENERALSECTION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSOLIDSECTION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwMEMBRANESECTION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwMATERIAL(vdm_ABAFil* fil, int arg);
// Beam, cohesive and gap sections and *CENTROID (third scan; vdm_ABAFilBeam.cpp).
void vdm_ABAFil_kwBEAMSECTION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwBEAMGENERALSECTION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwCOHESIVESECTION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwGAP(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwCENTROID(vdm_ABAFil* fil, int arg);
// The material keywords, filling the current material (third scan; vdm_ABAFilMaterial.cpp):
// *DENSITY (arg 0) and *SPECIFIC HEAT (20) share one handler, *FAIL STRESS (1) and *FAIL
// STRAIN (2) another.
void vdm_ABAFil_kwELASTIC(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwDENSITY(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwCONDUCTIVITY(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwEXPANSION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwFAILSTRESS(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwHYPERELASTIC(vdm_ABAFil* fil, int arg);
// Point masses, springs (arg 47) and dashpots (48), user elements and their matrices (first
// scan), the section supplements, nodal thicknesses and beam normals (vdm_ABAFilPoint.cpp).
void vdm_ABAFil_kwMASS(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwROTARYINERTIA(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSPRING(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwUSERELEMENT(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwMATRIX(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSECTIONPOINTS(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSHEARCENTER(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwTRANSVERSESHEAR(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwNODALTHICKNESS(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwNORMAL(vdm_ABAFil* fil, int arg);
// Surfaces (second scan), interaction properties, ties, kinematic couplings, two-node
// constraints and releases (third scan; vdm_ABAFilSurface.cpp).
void vdm_ABAFil_kwSURFACE(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSURFACEDEFINITION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSURFACEINTERACTION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSURFACEBEHAVIOR(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwTIE(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwKINEMATICCOUPLING(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwMPC(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwRELEASE(vdm_ABAFil* fil, int arg);
// Equations, couplings (*DISTRIBUTING arg 1, *KINEMATIC arg 2 complete the last *COUPLING),
// distributing coupling elements, contact pairs and co-simulation regions (third scan;
// vdm_ABAFilContact.cpp).
void vdm_ABAFil_kwEQUATION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwCOUPLING(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwDISTRIBUTING(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwDISTRIBUTINGCOUPLING(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwCONTACTPAIR(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwCOSIMULATION(vdm_ABAFil* fil, int arg);
// Steps and their procedures, output requests, the title and the model-level analysis
// values (third scan; vdm_ABAFilStep.cpp). *NODE FILE and *EL FILE (arg 0) and *NODE PRINT
// and *EL PRINT (arg 1) share vdm_ABAFil_kwOUTPUT.
void vdm_ABAFil_kwSTEP(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwENDSTEP(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSTATIC(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwBUCKLE(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwDYNAMIC(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwFREQUENCY(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwHEATTRANSFER(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwGLOBALDAMPING(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSTEADYSTATEDYNAMICS(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSELECTEIGENMODES(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwMODALDAMPING(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSUBSTRUCTUREGENERATE(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwOUTPUT(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwHEADING(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwCYCLICSYMMETRYMODEL(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwPHYSICALCONSTANTS(vdm_ABAFil* fil, int arg);
// Boundary conditions, base motions and retained freedoms as restraint cases chained from
// step to step (third scan; vdm_ABAFilBoundary.cpp).
void vdm_ABAFil_kwBOUNDARY(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwBASEMOTION(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwRETAINEDNODALDOFS(vdm_ABAFil* fil, int arg);
// Loads into the step's load case, carried over from step to step, and initial conditions
// (third scan; vdm_ABAFilLoad.cpp). *FILM (arg 0) and *RADIATE (arg 1) share a handler.
void vdm_ABAFil_kwCLOAD(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwDLOAD(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwDSLOAD(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwCFLUX(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwDFLUX(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwDSFLUX(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwFILM(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSFILM(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwFILMPROPERTY(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwTEMPERATURE(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwINITIALCONDITIONS(vdm_ABAFil* fil, int arg);
// The current step's solution property (null when there is none); false, with code 7
// ("Improper level") reported, outside a step.
vis_SProp* vdm_ABAFil_Step(vdm_ABAFil* fil);
bool vdm_ABAFil_InStep(vdm_ABAFil* fil);
// A new load case under the next number, on the model's grid functions; null (reported) on
// failure. The load case of the current step: made by its first load keyword, with the
// loads of the step before unless the keyword replaces them.
vis_LCase* vdm_ABAFil_NewLoadCase(vdm_ABAFil* fil);
vis_LCase* vdm_ABAFil_StepLoadCase(vdm_ABAFil* fil, bool replace);
// The kit's face of an Abaqus face number (1..6) of an element: by the element's shape,
// 0 when the shape has no such face (a pyramid has none).
int vdm_ABAFil_KitFace(vis_Connect* connect, int element, int face);

// After the third scan: contact-pair definitions and ties become contact pairs between the
// sides of their surfaces, co-simulation regions contact pairs of type 2, couplings Point
// elements with their masks and weights (only the couplings with couplingsonly, for the
// parts' own objects).
void vdm_ABAFil_Complete(vdm_ABAFil* fil, bool couplingsonly);

// Reads the deck in its three scans (vdm_ABAFilRead.cpp); the error code says whether it
// succeeded. partbased: -1 undecided, 0 flat, 1 part-based (decided by the first model
// keyword).
void vdm_ABAFil_ReadInput(vdm_ABAFil* fil, int* partbased);
// Defines the model's datasets after a successful read; reads one of them
// (vdm_ABAFilDatasets.cpp). Both return 0 or the code they reported.
int vdm_ABAFil_DefineDatasets(vdm_ABAFil* fil);
int vdm_ABAFil_ReadModelDataset(vdm_ABAFil* fil, int index, void* data);

// ------------------------------------------------------------------ shared helpers

// The main object of a part's own object (the object itself for the main object).
vdm_ABAFil* vdm_ABAFil_Root(vdm_ABAFil* fil);
// SYS_ERROR_MEMORY under "vdm_ABAFilOpen" with the text, kept as the object's code.
void vdm_ABAFil_OutOfMemory(vdm_ABAFil* fil, const char* what);
// Takes the error code of a kit object (read and cleared) into the object; true when there
// was one.
bool vdm_ABAFil_Failed(vdm_ABAFil* fil, void* object);
// Keeps an object in a table that owns it, under a number (a name): false, with the table's
// code taken and the table left without the object, when the table cannot take it (a table
// that cannot grow keeps what it was given); the caller then still owns the object.
bool vdm_ABAFil_Keep(vdm_ABAFil* fil, vsy_HashTable* table, int key, void* object);
bool vdm_ABAFil_KeepNamed(vdm_ABAFil* fil, vsy_Dictionary* dict, const char* name, void* object);

// ------------------------------------------------------------------ reports and the log

// Keyword error codes of vdm_ABAFil_Report.
enum {
    VDM_ABAFIL_SETNOTFOUND = 1,  // error 1 "Set not found, keyword= %s, set= %s"
    VDM_ABAFIL_MISSINGPARAM = 2, // error 1 "keyword= %s, parameter= %s"
    VDM_ABAFIL_NODATA = 3,       // error 8 "Data line missing, keyword= %s"
    VDM_ABAFIL_UNRESOLVED = 4,   // no error: the location lines only
    VDM_ABAFIL_BADVALUE = 5,     // error 1 "Improper value, keyword= %s"
    VDM_ABAFIL_BADFILE = 6,      // error 6 "Improper file, filename= %s"
    VDM_ABAFIL_BADLEVEL = 7,     // error 8 "Improper level, keyword= %s"
    VDM_ABAFIL_NOINSTANCE = 8,   // error 1 "Instance not found, keyword= %s, set= %s"
    VDM_ABAFIL_NOPART = 9,       // error 1 "Part not found, keyword= %s, part= %s"
    VDM_ABAFIL_NOAMPLITUDE = 10  // error 1 "Amplitude not found, keyword= %s, set= %s"
};

// The keyword error reporter: sets the object's error code and reports under
// "vdm_ABAFilOpen" with the current keyword (at most 87 characters shown) and the text,
// then the two location lines of the last line read (vdm_ABAFil_ReportLocation). Code 4
// (and any code of no error) reports the location lines only.
void vdm_ABAFil_Report(vdm_ABAFil* fil, int code, const char* text);
// The two location reports of the last line read: "filename:%s, line:%d" and
// "card image:%s", with no name and code 0.
void vdm_ABAFil_ReportLocation(vdm_ABAFil* fil);
// An error of the given code under the given name with the text as it stands, followed
// by the location lines; sets the object's error code.
void vdm_ABAFil_ReportAt(vdm_ABAFil* fil, const char* name, int code, const char* text);

// The log recorders: -5 the current keyword, -6 parameter i of the keyword line, -7 its
// value, -8 the current data line. Each records the line number, card image, file name and
// current keyword of the last line read.
void vdm_ABAFil_NoteKeyword(vdm_ABAFil* fil);
void vdm_ABAFil_NoteParam(vdm_ABAFil* fil, int i);
void vdm_ABAFil_NoteValue(vdm_ABAFil* fil, int i);
void vdm_ABAFil_NoteData(vdm_ABAFil* fil);

// ------------------------------------------------------------------ keyword lines and data

// The number of parameters of the keyword line and parameter i's name, value text,
// integer and real.
int vdm_ABAFil_NumParams(vdm_ABAFil* fil);
const char* vdm_ABAFil_ParamName(vdm_ABAFil* fil, int i);
const char* vdm_ABAFil_ParamText(vdm_ABAFil* fil, int i);
int vdm_ABAFil_ParamInt(vdm_ABAFil* fil, int i);
double vdm_ABAFil_ParamReal(vdm_ABAFil* fil, int i);
// 1 when the first n characters of the text are those of the name (the name may be
// longer; a shorter text does not match): how parameter names and enumerated values are
// compared.
int vdm_ABAFil_Match(const char* text, const char* name, int n);

// Reads a data line in the mode (VDM_ABAINP_FIELDS, VDM_ABAINP_CONTINUED, VDM_ABAINP_RAW):
// the reader's status (VDM_ABAINP_DATA, VDM_ABAINP_MORE, VDM_ABAINP_KEYWORD, VDM_ABAINP_END,
// or VDM_ABAINP_ERROR when the reader failed, which the scan reports). A line the reader
// cannot split (too long, two values in a field) is logged (-8) and VDM_ABAFIL_SKIPPED
// returned: the handler passes it over and reads on, so that one bad line costs only
// itself. A field line that refers to a parameter no definition gave ('<W>') is refused
// with code 5 and VDM_ABAINP_ERROR: its value is not known.
enum { VDM_ABAFIL_SKIPPED = -1 };
int vdm_ABAFil_NextData(vdm_ABAFil* fil, int mode);
// False when a field of the last line (or a value of the keyword line) refers to a
// parameter that no definition gave.
bool vdm_ABAFil_Resolved(vdm_ABAFil* fil);
int vdm_ABAFil_NumItems(vdm_ABAFil* fil);
int vdm_ABAFil_ItemType(vdm_ABAFil* fil, int i); // 0 empty, 1 integer, 3 text, 4 real
int vdm_ABAFil_ItemInt(vdm_ABAFil* fil, int i);
double vdm_ABAFil_ItemReal(vdm_ABAFil* fil, int i);
const char* vdm_ABAFil_ItemText(vdm_ABAFil* fil, int i);
// The reals of items i, i + 1, i + 2.
void vdm_ABAFil_ItemPoint(vdm_ABAFil* fil, int i, double point[3]);
// Opens the data file of an "INPUT" value; on failure reports code 6 with the name and
// returns false.
bool vdm_ABAFil_OpenData(vdm_ABAFil* fil, const char* name);

// ------------------------------------------------------------------ element types

// The type index of a type name: the first row of the element-type table whose name is a
// prefix of it; a name beginning with "U" is a user element type instead (-1 when there
// is none of that name). -1 when nothing matches.
int vdm_ABAFil_ElemType(vdm_ABAFil* fil, const char* name);
// The row of a type index (the table's, or a user element type's); null for none.
const vdm_ABAElemTypeRow* vdm_ABAFil_ElemTypeRow(vdm_ABAFil* fil, int index);

// ------------------------------------------------------------------ nodes and elements

// The work a deck may ask for: every node and element defined (again), every set entry
// added, every set sorted or mapped counts, and all of it together may not exceed
// 262,144 plus 4 for each byte of input read so far, which no deck of that size needs
// and a few hostile lines cannot exceed by far. Reserve tells whether count more items are
// within it (a generation asks before it starts); Charge books them. Beyond it the keyword
// is refused with "Improper value" (code 5) and false is returned.
bool vdm_ABAFil_Reserve(vdm_ABAFil* fil, std::int64_t count);
bool vdm_ABAFil_Charge(vdm_ABAFil* fil, std::int64_t count);
// What a case copied from step to step costs per entry copied (a copy rebuilds its tables).
enum { VDM_ABAFIL_COPYCOST = 4 };
// The copies of parts into instances (their nodes, elements and set entries, and what the
// third scan maps) have a budget of their own, 1,048,576 plus 64 for each byte read: an
// instance multiplies a part, but not without end.
bool vdm_ABAFil_ChargeCopy(vdm_ABAFil* fil, std::int64_t count);
// Appends an index to a set (nothing for an index of 0), or every entry of another set (the
// set itself too), with their charge; false on failure (reported).
bool vdm_ABAFil_AddToSet(vdm_ABAFil* fil, vis_IdTran* set, int index);
bool vdm_ABAFil_AppendSet(vdm_ABAFil* fil, vis_IdTran* set, vis_IdTran* source);
// A generated user id base + step * k (64-bit): true, with the id, when it is a valid id
// (1 .. INT_MAX); otherwise code 5 is reported and false returned.
bool vdm_ABAFil_GeneratedId(vdm_ABAFil* fil, std::int64_t id, int* out);

// Defines (or redefines) node userid at the point, in the current node hash; with a set
// the node's index is appended to it. Inside an instance the point is placed by the
// instance. The node's index, 0 on failure.
int vdm_ABAFil_DefNode(vdm_ABAFil* fil, int userid, const double point[3], vis_IdTran* set);
// Defines (or redefines) an element: its user id, whether its nodes are in the deck's
// order (1: mapped to the kit's) or the kit's, its type index and 8-character type name,
// its node indices (as many as the type has) and a set to add it to (null for none). The
// element's index, 0 on failure.
int vdm_ABAFil_DefElem(vdm_ABAFil* fil, int userid, int order, int type, const char* typename8, const int* nodes,
                       vis_IdTran* set);
// A node user id (or, for 0, the text of data item `item` naming an instance and an id,
// "I1.25", outside part objects) to its model index; an id no node has yet gets a
// placeholder node at the origin. 0 when the reference cannot be resolved.
int vdm_ABAFil_ResolveNode(vdm_ABAFil* fil, int id, int item);
// The same for elements, which are never created: 0 when there is no such element.
int vdm_ABAFil_ResolveElem(vdm_ABAFil* fil, int id, int item);
// The index of a user id in the current node (element) hash, 0 when absent.
int vdm_ABAFil_NodeIndex(vdm_ABAFil* fil, int userid);
int vdm_ABAFil_ElemIndex(vdm_ABAFil* fil, int userid);
// The user id of a model node (element) index.
int vdm_ABAFil_NodeUserId(vdm_ABAFil* fil, int index);
int vdm_ABAFil_ElemUserId(vdm_ABAFil* fil, int index);
// The number of placeholder nodes that no node line defined and the user id of the first.
int vdm_ABAFil_Placeholders(vdm_ABAFil* fil, int* firstid);
// The model index of a user id in a node (element) hash; a new index, the next one, when the
// hash does not hold it. A node is marked as defined by a node line (defined) or as a
// placeholder (a placeholder never unmarks a defined node). 0 on failure (reported).
int vdm_ABAFil_NodeSlot(vdm_ABAFil* fil, vsy_IntHash* hash, int userid, bool defined);
int vdm_ABAFil_ElemSlot(vdm_ABAFil* fil, vsy_IntHash* hash, int userid);
// 1 when a node line defined the node of the index, 0 for a placeholder.
int vdm_ABAFil_NodeDefined(vdm_ABAFil* fil, int index);
// The kit part id registered under a name (an instance's or the assembly's; option 0x8),
// registered now when absent: the next number, the kit part named after it. 0 on failure.
int vdm_ABAFil_PartId(vdm_ABAFil* fil, const char* name);

// ------------------------------------------------------------------ sets and names

// The name qualified by the scope: "%s.%s.%s" (assembly, scope, name) inside an instance,
// "%s.%s" (assembly, name) at assembly level, else the name. The text lives in the
// object's scratch buffer until the next composition; null without memory.
const char* vdm_ABAFil_Qualify(vdm_ABAFil* fil, const char* name);
// The scoped lookup of a name in a dictionary of objects: the name as given, then inside an
// instance "%s.%s.%s" (assembly, scope, name), else, with an assembly name that the name
// does not contain (or at assembly level), "%s.%s"; null when none is found.
void* vdm_ABAFil_FindSet(vdm_ABAFil* fil, vsy_Dictionary* dict, const char* name);
// The node (element) set of a name qualified by the scope, found by the scoped lookup or,
// with create, made with the next set number; null when absent and not made, or on
// failure (reported).
vis_IdTran* vdm_ABAFil_NodeSet(vdm_ABAFil* fil, const char* name, int create);
vis_IdTran* vdm_ABAFil_ElemSet(vdm_ABAFil* fil, const char* name, int create);
// Sorts a node (element) set by user id and drops repeated entries.
void vdm_ABAFil_SortNodeSet(vdm_ABAFil* fil, vis_IdTran* set);
void vdm_ABAFil_SortElemSet(vdm_ABAFil* fil, vis_IdTran* set);
// Appends the nodes of every element of the element set to the node set; an entry that is
// no element is logged (-8).
void vdm_ABAFil_ElsetNodes(vdm_ABAFil* fil, vis_IdTran* nodeset, vis_IdTran* elemset);
// Writes an association value for every element (node) of a set; element association 2
// with a value records the property's part name first (vdm_ABAFil_PropName).
void vdm_ABAFil_SetElemAssoc(vdm_ABAFil* fil, vis_IdTran* set, int type, int value);
void vdm_ABAFil_SetNodeAssoc(vdm_ABAFil* fil, vis_IdTran* set, int type, int value);
// Keeps the part name of an element property once (nothing for number 0 or a number
// named before): keyword (left out when "ELEMENT"), a blank, scope (left out when empty or
// "Assembly"), a period, set name; a separator stands only between two given pieces; at
// most 79 characters.
void vdm_ABAFil_PropName(vdm_ABAFil* fil, const char* keyword, const char* setname, const char* scope, int number);
// The instance record of a name: made (placement 0, empty hashes) while the first scan
// runs; afterwards an assembly-qualified name is reduced to the instance name and a name
// that is absent is error 12 "Instance %s not found". Null when there is none.
vdm_ABAFilInstance* vdm_ABAFil_Instance(vdm_ABAFil* fil, const char* name);
// The parameters of *NSET and *ELSET, three letters compared each: the set's own ("NSET",
// "ELSET"; required: code 2), "ELSET" (*NSET only), "INTERNAL", "GENERATE", "UNSORTED" and
// "INSTANCE"; others are logged (-6). The set is found or made and marked internal or not;
// an "INSTANCE" is refused inside a part or an instance (code 7) and when there is none
// (code 8), else its hash of the set's kind is handed out for the data lines. False when the
// keyword ends. Texts stay valid until the next line is read.
struct vdm_ABAFilSetKeyword
{
    vis_IdTran* set;
    const char* elset;
    const char* instance;
    vsy_IntHash* hash; // the instance's, null without "INSTANCE"
    bool internal, generate, unsorted;
};
bool vdm_ABAFil_SetKeyword(vdm_ABAFil* fil, bool elements, vdm_ABAFilSetKeyword* k);
// The placement of a point by an instance: rotation x + offset.
void vdm_ABAFil_InstanceTransform(const vdm_ABAFilInstance* instance, const double in[3], double out[3]);
// The scoped lookup of a name in a name -> number dictionary (as vdm_ABAFil_FindSet); 0
// when none is found.
int vdm_ABAFil_FindNumber(vdm_ABAFil* fil, vsy_IntDict* dict, const char* name);

// ------------------------------------------------------------------ parts, instances, assembly

// The scope keywords, called by the scans with the main object (vdm_ABAFilPart.cpp).
// *PART: "NAME" (two letters compared; required, code 2; a name with a period is error 12
// "Part %s has invalid period in name"): the part's own object, found or made by name.
vdm_ABAFil* vdm_ABAFil_kwPART(vdm_ABAFil* fil);
// *INSTANCE: "NAME" and "PART" (two letters each; both required, code 2; a name with a
// period is error 12 "Instance %s has invalid period in name"): the record of the name,
// found or (first scan) made, with the part's name, its placement from the data lines (the
// translation; the rotation axis through a and b and the angle in degrees) and the scope
// named after it.
vdm_ABAFilInstance* vdm_ABAFil_kwINSTANCE(vdm_ABAFil* fil);
// *ASSEMBLY: "NAME" (two letters; required, code 2): the record "Assembly", its placement
// zeroed, the name kept as the assembly's and the scope's.
vdm_ABAFilInstance* vdm_ABAFil_kwASSEMBLY(vdm_ABAFil* fil);
// The part's own object of a name (case ignored), made on first sight: a library object
// opened on the main object's file and reader, whose keywords build a mesh of its own with
// plain names. Null without memory (reported).
vdm_ABAFil* vdm_ABAFil_Part(vdm_ABAFil* fil, const char* name);
// The placement of a record from its translation t, axis points a, b and angle: rotation R
// about the axis from a to b (identity without an axis), offset R (t - a) + a, so that the
// translation applies first, then the rotation.
void vdm_ABAFil_InstancePlace(vdm_ABAFilInstance* instance);
// What an instance copies of its part (the instance is current; its names qualify the
// copies). First scan: the part's nodes (placed) and elements into the main model through
// the record's hashes, and its node and element sets. Third scan: the elements' local
// associations (13, 14, 4) and releases (41), the element-entity sets and surfaces
// (InstanceSets), then the coordinate systems (placed), element properties (renumbered,
// their materials shared by name), material orientations and element local systems
// (rotated) (InstanceProps). A record whose part does not exist: code 9 "Part not found".
// False when the keyword ends.
bool vdm_ABAFil_InstanceCopy(vdm_ABAFil* fil, vdm_ABAFilInstance* instance);
bool vdm_ABAFil_InstanceSets(vdm_ABAFil* fil, vdm_ABAFilInstance* instance);
bool vdm_ABAFil_InstanceProps(vdm_ABAFil* fil, vdm_ABAFilInstance* instance);
// After the parts' couplings are completed: the part's elements made after the instance's
// first-scan copy (kinematic couplings of the third scan, couplings of the completion)
// copied into the instance, their nodes mapped, their properties and systems the
// instance's copies. False on failure (reported).
bool vdm_ABAFil_InstanceCouplings(vdm_ABAFil* fil, vdm_ABAFilInstance* instance);
// Third scan, after the instance's properties: the part's equations and two-node constraints
// (one copy each in the main constraint case, under the next constraint numbers, their
// nodes the instance's) and its ties (their surfaces, name and interaction the instance's
// copies). False on failure (reported).
bool vdm_ABAFil_InstanceConstraints(vdm_ABAFil* fil, vdm_ABAFilInstance* instance);

// ------------------------------------------------------------------ named objects

// Find or create by name (case ignored; vdm_ABAFilNamed.cpp): a coordinate system, a
// material (named), a tabulated curve of a kind (kept under "name-kind", named after the
// plain name); a new object gets the next number of its kind as its id and is kept by
// number and by name. The object and its number; null (reported) without memory.
vis_CoordSys* vdm_ABAFil_CoordSys(vdm_ABAFil* fil, const char* name, int* number);
vis_MProp* vdm_ABAFil_Material(vdm_ABAFil* fil, const char* name, int* number);
vis_TCurve* vdm_ABAFil_Curve(vdm_ABAFil* fil, const char* name, const char* kind, int* number);
// The number of the amplitude of a name; 0 with code 10 "Amplitude not found" when the deck
// defines none.
int vdm_ABAFil_Amplitude(vdm_ABAFil* fil, const char* name);
// A new unnamed piecewise-linear curve (type 0) of nval values per abscissa through n
// points (x ascending or not; y point-major); its number, 0 on failure (reported).
int vdm_ABAFil_TableCurve(vdm_ABAFil* fil, int nval, int n, const double* x, const double* y);
// The element data of a kind (28 element local systems, 29 material orientations): made on
// first use (one vector per element, double precision, on the model's grid functions; the
// model's flag of that data set). Null on failure (reported).
vis_ElemDat* vdm_ABAFil_ElemData(vdm_ABAFil* fil, int kind);
// Names a section's element property "%s ELSET_%s" (keyword, set name; 80 characters kept)
// and gives it the number as its id (when not 0).
void vdm_ABAFil_SetPropName(vis_EProp* eprop, const char* keyword, const char* setname, int number);
// The material orientation of every element of a set from its local nodes a and b (1-based,
// the deck's order) and a rotation by the angle (degrees) about global axis 1, 2 or 3: -9
// when the element's first edge already runs from its local node 1 to node a and the angle
// is 0 (nothing stored), else -4 with the direction stored as the element's vector of the
// material-orientation data (element data 29, made on first use). The code of the last
// element; 0 for an empty set.
int vdm_ABAFil_NodeOrient(vdm_ABAFil* fil, vis_IdTran* set, int a, int b, int axis, double angle);

// ------------------------------------------------------------------ constraints and contact

// The interaction property (class 14) of a name, made under the next property number when
// there is none; null on failure (reported).
vis_EProp* vdm_ABAFil_Interaction(vdm_ABAFil* fil, const char* name, int* number);
// The kit freedom of an Abaqus degree of freedom: 1 to 6 as they are, 7 -> 9, 8 -> 10,
// 9 -> 8, 11 -> 7; 0 for none (10 and any other).
int vdm_ABAFil_MapDof(int dof);
// The mask of the kit freedoms (bit k - 1 for freedom k, at most `limit`) of the Abaqus
// freedoms first .. last (last 0: first alone). The range is clamped to the freedoms the map
// knows, so that no freedom shifts past the mask.
int vdm_ABAFil_DofMask(int first, int last, int limit);
// The reference node that parameter i names: an integer user id (node 0 when unknown) or a node set's first node (no such set: the place is reported, code 4, and false
// returned).
bool vdm_ABAFil_RefNode(vdm_ABAFil* fil, int i, int* node);
// The parameters of a keyword whose only one is "INPUT" (two letters; its data file is opened,
// failure reported with code 6); the others are logged. False when the keyword ends.
bool vdm_ABAFil_InputParams(vdm_ABAFil* fil);
// The model's multipoint-constraint case 1, made on first use; null on failure (reported).
vis_MCase* vdm_ABAFil_MCase(vdm_ABAFil* fil);
// The number of the next constraint of that case, counted; 0 when the count is exhausted
// (reported).
int vdm_ABAFil_NextMpc(vdm_ABAFil* fil);
// A new coupling element after the last: a point of n nodes, class 10, the property,
// association 12 := weighted, 4 := the system, 31 and 32 := "COUP" "LING", and the part id
// of its scope where kit parts come from instances. Its index, 0 on failure (reported).
int vdm_ABAFil_PointElement(vdm_ABAFil* fil, int n, const int* nodes, int property, int weighted, int system);

// ------------------------------------------------------------------ properties

// The kinds of element data: 28 element local systems (beam directions and normals), 29
// material orientations.
enum { VDM_ABAFIL_LOCALSYSTEMS = 28, VDM_ABAFIL_ORIENTATIONS = 29 };

// A user element type (vdm_ABAFil::userrows): its name, the number of its property (0 for
// a user element that is not linear) and its row: a point of n nodes, class 15.
struct vdm_ABAFilUserType
{
    char* name; // owned
    int property;
    vdm_ABAElemTypeRow row;
};
enum { VDM_ABAFIL_USERTYPE = 216 }; // the type number of the first user element type

// A growable array through the kit's allocation hooks (entries from 0).
template <typename T> struct vdm_ABAFilArray
{
    T* v = nullptr;
    int n = 0;
    int cap = 0;
    vdm_ABAFilArray() = default;
    vdm_ABAFilArray(const vdm_ABAFilArray&) = delete;
    vdm_ABAFilArray& operator=(const vdm_ABAFilArray&) = delete;
    ~vdm_ABAFilArray() { vsy_Free(v); }
    // Appends a value; false without memory (nothing reported).
    bool push(T value)
    {
        if (n == cap) {
            const int grown = cap > 0 ? (cap > 0x3fffffff ? -1 : 2 * cap) : 16;
            T* more = grown > 0 ? static_cast<T*>(vsy_ReallocArray(v, grown, sizeof(T))) : nullptr;
            if (!more)
                return false;
            v = more;
            cap = grown;
        }
        v[n++] = value;
        return true;
    }
};

// The text of a definition's entry (contact pairs, ties), whole, names having any length;
// empty when absent. False without memory (nothing reported).
bool vdm_ABAFil_EntryText(vsy_PropSet* def, const char* name, vdm_ABAFilArray<char>* text);

// The next data line of fields; lines the reader refused are passed over (logged). True
// when a line was read; false at the end of the data or on an error (the object's code).
bool vdm_ABAFil_DataLine(vdm_ABAFil* fil);
// The same for the rows of a table (material entries, layers, node values): blank lines
// between them are passed over, not read as rows of zeros.
bool vdm_ABAFil_EntryLine(vdm_ABAFil* fil);
// A data line that must be there: false (code 3 "Data line missing", or the reader's error)
// when there is none.
bool vdm_ABAFil_RequiredLine(vdm_ABAFil* fil);
// The entities that item 0 of the current line names: an id of the current node (element)
// hash (an unknown one is logged -8 and gives none) or a set (one of no such name: the
// place is reported, code 4, and false returned: the keyword ends). Calls `each` with every
// index (false from it ends the walk and is returned); charges a set's entries.
bool vdm_ABAFil_EachOfItem(vdm_ABAFil* fil, bool elements, bool (*each)(vdm_ABAFil*, int, void*), void* user);
// The same with a choice for a name of no set: VDM_ABAFIL_REFS tries it as an instance's
// name, a period and an id ("I1.25", never making a node); VDM_ABAFIL_LOGUNKNOWN logs (-8)
// what is still not found and goes on instead of ending the keyword.
enum { VDM_ABAFIL_REFS = 1, VDM_ABAFIL_LOGUNKNOWN = 2 };
bool vdm_ABAFil_EachOf(vdm_ABAFil* fil, bool elements, int how, bool (*each)(vdm_ABAFil*, int, void*), void* user);
// The keyword line of a supplement of the current section (*CENTROID, *SECTION POINTS,
// *SHEAR CENTER, *TRANSVERSE SHEAR STIFFNESS), whose parameters are all logged: the current
// section, null when there is none (the keyword is passed over) or when the data line that
// `line` asks for is missing (code 3).
vis_EProp* vdm_ABAFil_Supplement(vdm_ABAFil* fil, bool line);
// A new element property of the class (1..16) under the next property number, kept in the
// table by number; null (reported) on failure.
vis_EProp* vdm_ABAFil_NewProperty(vdm_ABAFil* fil, int eclass, int* number);
// The element set that parameter i names (scoped lookup); an unknown one is logged (-7)
// and null returned.
vis_IdTran* vdm_ABAFil_ParamElset(vdm_ABAFil* fil, int i);
// The element class (association 0) of the first element of a set; 0 for none.
int vdm_ABAFil_SetClass(vdm_ABAFil* fil, vis_IdTran* set);
// The vector as the element data of a kind on every element of a set (of the class, or of
// any class for 0), with element association 4 := code when it is not 0. False on failure
// (the object's code).
bool vdm_ABAFil_SetElemData(vdm_ABAFil* fil, vis_IdTran* set, int kind, const double v[3], int code);

// An orientation that a section names: the number of its system and, for one defined by
// element nodes, those nodes, the axis and the angle (degrees).
struct vdm_ABAFilOrient
{
    int system;
    bool nodes;
    int n1, n2, idir;
    double alpha;
};
// The orientation of a name, its system found or made (vdm_ABAFil_CoordSys); false on
// failure (reported).
bool vdm_ABAFil_Orientation(vdm_ABAFil* fil, const char* name, vdm_ABAFilOrient* o);
// Applies an orientation to the elements of a set: its code (the element-node evaluation of
// vdm_ABAFil_NodeOrient, -4 or -9, or the system's number) becomes value 5 of the property
// (when given) and element associations 13 and 4 of the set's elements, with 14 := 1; the
// model then has material orientations.
void vdm_ABAFil_ApplyOrient(vdm_ABAFil* fil, vis_EProp* prop, vis_IdTran* set, const vdm_ABAFilOrient& o);
