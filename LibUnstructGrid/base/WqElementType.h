#pragma once
// The grid library's element types (0..22) and their constant table: node counts,
// faces as lists of local node numbers (the list order gives the face orientation),
// the volume flag, names, edges and the tessellation of faces into triangles.
//
// Local node numbers index an element's own connectivity entries. Type 20
// (polyhedron) has no fixed topology: its faces come from per-element data; type 21
// marks an unsupported element; type 22 means "no type".

#include "LibUnstructGrid/base/WqString.h"

enum WqFEMElementType
{
    WQFEM_ELEM_BEAM = 0,
    WQFEM_ELEM_BEAM_3 = 1,
    WQFEM_ELEM_TRIANGLE = 2,
    WQFEM_ELEM_TRIANGLE_6 = 3,
    WQFEM_ELEM_QUAD = 4,
    WQFEM_ELEM_QUAD_8 = 5,
    WQFEM_ELEM_QUAD_9 = 6,
    WQFEM_ELEM_TETRAHEDRON = 7,
    WQFEM_ELEM_TETRAHEDRON_10 = 8,
    WQFEM_ELEM_HEXAHEDRON = 9,
    WQFEM_ELEM_HEXAHEDRON_20 = 10,
    WQFEM_ELEM_PENTAHEDRON = 11,
    WQFEM_ELEM_PENTAHEDRON_15 = 12,
    WQFEM_ELEM_BRICK = 13,
    WQFEM_ELEM_THICK_SHELL = 14,
    WQFEM_ELEM_SHELL = 15,
    WQFEM_ELEM_RIGID_SHELL = 16,
    WQFEM_ELEM_POINT = 17,
    WQFEM_ELEM_PYRAMID = 18,
    WQFEM_ELEM_PYRAMID_13 = 19,
    WQFEM_ELEM_POLYHEDRON = 20,
    WQFEM_ELEM_UNKNOWN = 21,
    WQFEM_ELEM_NULL = 22,
    WQFEM_ELEM_TYPE_COUNT = 23
};

// The face index that means "no face".
constexpr int WQFEM_NO_FACE = 255;
// Room for local node numbers in a face record.
constexpr int WQFEM_MAX_FACE_NODES = 100;

struct WqFEMTessellationRecord
{
    signed char sourceFace;     // -1 for line and point primitives
    unsigned char vertexCount;  // 1 to 3
    unsigned char nodes[8];     // local node numbers, unused ones 0
};

struct WqFEMFaceRecord
{
    unsigned char nodeCount;
    unsigned char nodes[WQFEM_MAX_FACE_NODES];
};

struct WqFEMElementTypeInfo
{
    int type;  // equal to the record's index
    unsigned char nodeCount;
    unsigned char cornerNodeCount;
    unsigned char triangleCount;  // records in the tessellation list
    unsigned char indexCount;
    unsigned char faceCount;
    unsigned char faceNodeTotal;
    unsigned char edgeCount;
    unsigned char volume;  // 1: takes part in the face-neighbour computation
    const char* name;
    const char* keyword;
    const WqFEMTessellationRecord* tessellation;
    const WqFEMFaceRecord* faces;
    const WqFEMFaceRecord* cornerFaces;  // faces restricted to corner nodes
    const unsigned char (*edges)[2];     // corner-node pairs
};

extern const WqFEMElementTypeInfo WqFEMElementTypeTable[WQFEM_ELEM_TYPE_COUNT];

inline bool WqIsValidElementType(int type)
{
    return type >= 0 && type < WQFEM_ELEM_TYPE_COUNT;
}

// The record of a type; null outside 0..22.
const WqFEMElementTypeInfo* WqGetElementTypeInfo(int type);
// The type's name; a type outside 0..22 gets the name of type 21 ("Unknown").
WqString WqGetElementTypeName(int type);
// The type whose name equals the text exactly (case and blanks count); 21 when none.
int WqGetElementTypeFromName(const WqString& name);

// Table lookups that answer 0 / false / null for a type outside 0..22 and for a face
// index at or above the type's face count (WQFEM_NO_FACE included).
int WqGetElementNodeCount(int type);
int WqGetElementFaceCount(int type);
bool WqIsVolumeElementType(int type);
const WqFEMFaceRecord* WqGetElementFace(int type, int face);
int WqGetElementFaceNodeCount(int type, int face);
const unsigned char* WqGetElementFaceNodes(int type, int face);
