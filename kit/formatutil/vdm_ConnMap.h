#pragma once
// Element node orders of the formats. Every format library numbers the nodes of its
// elements in its own order; the kit keeps element nodes and element-node values in its
// own (kit/elements/shapes/vis_Shape.h). A vdm_ConnMap holds, for one format, one map per shape
// (0 point .. 7 hexahedron) and variant (0..6): entry i of a map is the position, in the
// format's node list, of the kit's node i. A library selects its format code once
// (vdm_ConnMapSetFormat) and reorders every element it reads through the variant that its
// element kind belongs to; a model writer reorders back with the inverse.
//
// A fresh object holds the identity map (64 entries) everywhere. Every map knows how many
// kit nodes it covers and how long the format's node list is that it reads; the operations
// never use more entries than a map has (a larger count is cut to the map's length) and
// never read a format position beyond the list (see vdm_ConnMapTable.h). Shapes outside
// 0..7 and variants outside 0..6 use the identity. Nothing is reported after Begin.
// The object owns nothing but itself: free it with vsy_FreeObject.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

enum { VDM_CONNMAP_NUMSHAPES = 8, VDM_CONNMAP_NUMVARIANTS = 7, VDM_CONNMAP_MAXNODES = 64 };

struct vdm_ConnMap
{
    int ierr;   // reserved, always 0
    int format; // the selected format code, 0 at first
    const int* map[VDM_CONNMAP_NUMSHAPES][VDM_CONNMAP_NUMVARIANTS];
    int count[VDM_CONNMAP_NUMSHAPES][VDM_CONNMAP_NUMVARIANTS];  // kit nodes the map covers
    int source[VDM_CONNMAP_NUMSHAPES][VDM_CONNMAP_NUMVARIANTS]; // length of the format's list
};

// A new object with every map the identity; null (and a "Creation Failure" report) when
// memory runs out.
vdm_ConnMap* vdm_ConnMapBegin();
void vdm_ConnMap_Construct(vdm_ConnMap* connmap);

// Selects the maps of a library type code: 8, 9, 13 Abaqus; 10, 18, 33, 34 Nastran;
// 14 I-DEAS universal file; 15, 39, 46 PAM-CRASH; 16, 22 ANSYS; 19 FIDAP; 20 Patran;
// 26 CGNS; 27, 58 Marc; 37 FEMAP; 48 GMV; 49 PERMAS; 50 VTK legacy. Maps the code does not
// name are the identity (also every map for any other code), whatever an earlier code
// selected.
void vdm_ConnMapSetFormat(vdm_ConnMap* connmap, int format);

// Format order to kit order: destination[i] = source[map[i]] for i below the count. Shape
// 0 copies count values unchanged. Source and destination may be the same array.
void vdm_ConnMapApply(vdm_ConnMap* connmap, int n, int shape, int variant, const int* source,
                      int* destination);
// Kit order back to the format's: destination[map[i]] = source[i]; shape 0 copies.
// Source and destination may be the same array.
void vdm_ConnMapApplyInverse(vdm_ConnMap* connmap, int n, int shape, int variant,
                             const int* source, int* destination);
// vdm_ConnMapApply in place on at most 64 values; nothing for shape 0 or an identity map.
void vdm_ConnMapReorder(vdm_ConnMap* connmap, int n, int shape, int variant, int* values);
// The first n entries of the map (format position of each kit node).
void vdm_ConnMapGet(vdm_ConnMap* connmap, int n, int shape, int variant, int* destination);
// Blocks of `block` values, one per node: destination block i = source block map[i];
// shape 0 copies n blocks. Source and destination must not overlap.
void vdm_ConnMapApplyFaces(vdm_ConnMap* connmap, int n, int shape, int variant, int block,
                           const float* source, float* destination);
// One quadratic element (maxi 3, maxj = the low 16 bits of flags; vis_ShapeNumNode gives
// its n nodes) whose non-corner nodes may be missing: bit 16 + j of flags set means the
// j-th non-corner node in kit order is absent. The source holds the blocks of the present
// nodes only, in the format's order; the destination receives them in the kit's order,
// one after the other, the missing nodes left out. Shapes outside 0..7 write nothing.
// Source and destination must not overlap.
void vdm_ConnMapApplyElem(vdm_ConnMap* connmap, int shape, int flags, int variant, int block,
                          const float* source, float* destination);
