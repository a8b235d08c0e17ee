#pragma once
// Materials of the Nastran libraries: six builders that turn the values of a material card
// into a kit material (vis_MProp) kept in a table keyed by material id. The bulk-data
// library calls them for its MATi cards, and for its MATTi cards with temperature-table ids
// in place of values into a second table; the Nastran result readers decode the same cards
// from their tables. The builders do not interpret what they store.
//
// One id, one object: the first card of an id creates the material with the builder's type
// (0 isotropic, fluid and thermal; 3 anisotropic and anisotropic thermal; 2 orthotropic),
// later cards of the id add to or overwrite its values and keep its type, except that an
// anisotropic thermal card makes it anisotropic (type 3, values kept). Objects are never
// removed or replaced, so what points at a material stays valid.
//
// Values (vis_MProp value types): a value written "when non-zero" is left as an earlier
// card stored it when the card gives 0.0 (a NaN counts as non-zero). Matrices follow the
// component order xx, yy, zz, xy, yz, zx, lower triangle row by row (entry (i, j), i >= j,
// at i (i + 1) / 2 + j); conductivities as (xx, xy, yy, xz, yz, zz).
//
// The table owns its objects (the caller ends them). A builder returns 0, or the code of a
// failure: SYS_ERROR_MEMORY when a new material cannot be made or entered (reported under
// the builder's name, nothing entered), or the code the object set refusing a value
// (reported by the object); the other values are still written.
struct vsy_HashTable;

enum {
    VDM_NASFIL_MAT_ISOTROPIC = 0,
    VDM_NASFIL_MAT_ORTHOTROPIC = 2,
    VDM_NASFIL_MAT_ANISOTROPIC = 3,
    VDM_NASFIL_MAT_HYPERELASTIC = 4
};

// The material of the id, created with the type when absent (entered under the id, its id
// set); null without memory (reported under `name`).
struct vis_MProp;
vis_MProp* vdm_NASFil_MatFind(vsy_HashTable* table, int mid, int type, const char* name);

// MAT1, MATT1: 1 E and 2 NU always, 3 G when non-zero (en = {E, NU, G}: a card's own shear
// modulus is kept, as E and NU do not always give it); 0 RHO; 4 A and 6 TREF when A is
// non-zero; 5 GE; 13 and 15 ST; 14 and 16 SC; 17 SS.
int vdm_NASFil_MatIsotropic(vsy_HashTable* table, int mid, const double en[3], double rho, double a, double tref,
                            double ge, double st, double sc, double ss);
// MAT10: 27 bulk modulus and 28 speed of sound always, 0 RHO when non-zero (GE not kept).
int vdm_NASFil_MatFluid(vsy_HashTable* table, int mid, double bulk, double rho, double c, double ge);
// MAT2, MAT9 and their MATT cards: 11 the 21 terms always; 0 RHO; 12 the six expansions and
// 6 TREF when any expansion is non-zero; 5 GE; stress limits as the isotropic builder.
int vdm_NASFil_MatAniso(vsy_HashTable* table, int mid, const double g[21], double rho, const double a[6], double tref,
                        double ge, double st, double sc, double ss);
// MAT3, MAT8, MAT11: 7 E, 8 NU, 9 G always; 10 the expansions and 6 TREF when any is
// non-zero; 0 RHO; 5 GE.
int vdm_NASFil_MatOrthotropic(vsy_HashTable* table, int mid, const double e[3], const double nu[3], const double g[3],
                              const double a[3], double rho, double tref, double ge);
// MAT4: 19 K always; 20 CP, 0 RHO, 21 H when non-zero.
int vdm_NASFil_MatThermal(vsy_HashTable* table, int mid, double k, double cp, double rho, double h);
// MAT5: 26 the six conductivities and 20 CP always; 0 RHO when non-zero.
int vdm_NASFil_MatThermalAniso(vsy_HashTable* table, int mid, const double k[6], double cp, double rho);

// The values of a MATi card (mode i = 1 .. 11; fields[k] the card's field k after its id,
// blank[k] whether it was left blank; VDM_NASFIL_MATFIELDS of each) with the derived values
// and defaults the card defines into the builder of its kind, on the table; `temp`: the
// card's MATTi twin (temperature-table ids in the places of the values: no derived values,
// no defaults). Shared by the bulk-data reader and the result readers, whose material
// records hold the card's fields in the same order. 0 or the builder's code; -1 for a mode
// without a card.
enum { VDM_NASFIL_MATFIELDS = 32 };
int vdm_NASFil_MatCard(vsy_HashTable* table, int mode, int mid, bool temp, const double* fields,
                       const unsigned char* blank);
