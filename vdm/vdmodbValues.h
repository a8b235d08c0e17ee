#pragma once
// Copying one value of a field output's bulk data into a result buffer: the zero rule (a value
// v with -1e-20 <= v <= 1e-20 is written as 0, tested in double precision), the combine modes
// of outputs that several field outputs feed, the complex RealImaginary layout (slot t becomes
// 2t for the real part and 2t + 1 for the imaginary part, taken from the conjugate data when
// the block has it), the reorder of tensor components into the kit's order and the section
// resultants of shells and beams in the kit's eight-slot element layout.
//
// Each family exists per source precision (F single, D double); exactly one of the two
// buffers (single or double precision) is given, already at the entity's first slot. Nothing
// is allocated; the caller keeps every slot written inside the entity's run.

// Combine modes: 0 or negative replace; 1 the larger magnitude; 2 the signed rule; 3 sum;
// 4 the larger value.
enum { VDM_ODB_COMBINE_REPLACE = 0, VDM_ODB_COMBINE_MAGNITUDE = 1, VDM_ODB_COMBINE_SIGNED = 2,
       VDM_ODB_COMBINE_SUM = 3, VDM_ODB_COMBINE_LARGER = 4 };
// The complex mode whose values take two slots each.
enum { VDM_ODB_COMPLEX_REALIMAGINARY = 5 };

// Generic copiers: the value's min(width, rows) components from source[start ...] to the slots
// from the first component slot (1-based) on, merged by the combine mode; a section kind other
// than 0 hands the value to the resultant mapper instead (at the first slot).
void vdm_odb_CopyValuesF(const float* source, const float* conjugate, long long start, int first, int rows,
                         int width, float* fbuf, double* dbuf, int sectionKind, int combine, int complexMode);
void vdm_odb_CopyValuesD(const double* source, const double* conjugate, long long start, int first, int rows,
                         int width, float* fbuf, double* dbuf, int sectionKind, int combine, int complexMode);

// Element copiers: the value of sub-entity `sub` (1-based) at base + (sub - 1) x rows (twice
// that in mode RealImaginary), its components reordered by the tensor class (0 full 3-D
// tensor, 1 surface, 2 planar, 3 not a tensor); with section mode 0 component i takes the map's
// entry first - 1 + i, otherwise entry i. A positive section mode writes only values of that
// section index (or of a negative one); 0 and -4 write every value. Replaces, never merges.
void vdm_odb_CopyElemValuesF(const float* source, const float* conjugate, long long start, int sectionMode,
                             int sectionIndex, float* fbuf, double* dbuf, long long base, int sub, int tensorClass,
                             int first, int rows, int width, int sectionKind, int complexMode);
void vdm_odb_CopyElemValuesD(const double* source, const double* conjugate, long long start, int sectionMode,
                             int sectionIndex, float* fbuf, double* dbuf, long long base, int sub, int tensorClass,
                             int first, int rows, int width, int sectionKind, int complexMode);

// Resultant mappers: section kind 1 shell forces or strains, 2 shell moments or curvatures,
// -1 beam forces or strains, -2 beam moments or curvatures (the second one negated) into slots
// 0 .. 7 of the element result at buf.
void vdm_odb_MapResultantsFF(float* buf, const float* source, const float* conjugate, long long start, int kind,
                             int complexMode);
void vdm_odb_MapResultantsFD(double* buf, const float* source, const float* conjugate, long long start, int kind,
                             int complexMode);
void vdm_odb_MapResultantsDF(float* buf, const double* source, const double* conjugate, long long start, int kind,
                             int complexMode);
void vdm_odb_MapResultantsDD(double* buf, const double* source, const double* conjugate, long long start, int kind,
                             int complexMode);

// The kit slot of source component i (0-based) of a tensor class; -1 beyond the class's
// components.
int vdm_odb_ComponentSlot(int tensorClass, int i);
