#pragma once
// The field values of an output database's result datasets (vdmodbFields.cpp) and the column
// selection of column reads (vdmodbColumns.cpp).
// Errors, allocation and object conventions: kit/system/vsy_Error.h. The functions that take
// API objects may throw the API's exceptions; the read's guard catches them.
#include <cstdint>

struct vdm_ABALib;
struct vdm_ABAVar;
struct vdm_Dataset;
struct vdm_odbState;
struct vis_Group;
struct vis_IdTran;
class odb_FieldBulkData;
class odb_FieldOutput;

// The column selection of one entity type: the selected entities (entry k the k-th requested
// entity, 0 for an invalid one), per part its ODB set (odb_Set*, owned) and flag, and whether
// the whole field output is to be read.
struct vdm_odbColumns
{
    vis_IdTran* selected;
    void** sets;
    int* flags;
    int numparts;
    int whole;
};

// The selection of entity type 1 (nodes) or 4 (elements); null before the first column read.
vdm_odbColumns* vdm_odb_Columns(vdm_odbState* st, int entityType);
// Turns the requested entities into one ODB set per instance ("zph-%d", created in the root
// assembly of the open database and never saved), reused while the same list is asked for
// again: 1 when the read may go on, 0 when no requested entity is valid. A root-assembly entity,
// or a label the database rejects ("Invalid element label", "Invalid node label"), makes the
// read take the whole field output; a part whose set fails otherwise is not read.
int vdm_odb_ColumnSets(vdm_ABALib* lib, int entityType, int ncols, const int* cols, vis_IdTran* link);
// Releases both selections (the close).
void vdm_odb_EndColumns(vdm_odbState* st);

// Reads the field values of a result dataset (kinds 3000, 2000, 4000, 5116, -2, -4 to -8) of the
// record's step and frame into the buffer of `reals` slots, prepared by the caller (zeroed, or
// the undefined marker; whole reads: the offset table made). ncols 0: a whole read; otherwise
// count[0 .. ncols] receive the column offsets (every entry -1 on entry, count[ncols] 0).
void vdm_odb_ReadFieldValues(vdm_ABALib* lib, vdm_Dataset* dataset, vdm_ABAVar* var, int kind, void* data,
                             std::int64_t reals, int ncols, std::int64_t* count, vis_IdTran* link,
                             vis_IdTran* sections, vis_Group* sectgroup, int complexMode, int undefined);

// Tensor class of an ODB data type: 3 scalar and vector, 1 surface, 2 planar, 0 others.
void vdm_odb_TensorClass(int type, int* tensorClass);
// The rotation matrix (row-major) of a stored local system, a quaternion (width 4: x, y, z,
// w) or planar rotation (width 2: z, w): its columns are the local axes (odbLocalSystem.h).
void vdm_odb_QuatToMatrix(int width, const double* q, double* m);
// The block's section point (1 when none) and whether its elements are shells or beams.
void vdm_odb_BlockSectionInfo(vdm_ABALib* lib, const odb_FieldBulkData& block, int* point, int* shell, int* beam);
// Which element positions (0 centroid, 1 integration point, 2 element nodal) of the range hold
// values, and whether some element has integration-point values only.
void vdm_odb_ScanPositions(vdm_ABALib* lib, const odb_FieldOutput& field, const int range[2], int present[3],
                           int* needed);
// The subset at a position; integration points become the centroid (option 0x1000) or the
// element nodes.
void vdm_odb_PositionSubset(vdm_ABALib* lib, const odb_FieldOutput& field, int position, odb_FieldOutput& result);
