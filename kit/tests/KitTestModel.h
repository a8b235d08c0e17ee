#pragma once
// The kit tests' model: a small mesh with most of what a format library publishes, held in
// kit objects and published into a test library (kit/tests/KitTestLibrary.h) through the
// kit's model definers, with the values served from the same objects. Loaders are checked
// against the objects they were published from.
//
// Nodes 1 .. 12 on a 2 x 1 x 1 grid (x 0..2, y 0..1, z 0..1; node n = 1 + ix + 3 iy + 6 iz),
// user ids 100 + n. Elements (user ids 200 + e):
//   1, 2  hexahedra (class 1) on the two cells, material 1 and 2
//   3     blank (a gap in the numbering)
//   4     quadrilateral shell (class 2) on 1 2 5 4, thickness 0.5 + 0.01 k at its node k
//   5     quadrilateral shell on 2 3 6 5, result system kind 2 (csysid -2) with direction
//         (0, 1, 0), thicknesses 0.25 + 0.01 k, a stored normal on its face 1
//   6     polyhedron (a tetrahedron 1 2 4 7 as four closed face loops)
//   7     blank
// Node 3 has the result coordinate system 5. Coordinate systems 5 (type 1, origin 1 2 3,
// global axes) and 9 (type 2, origin 0 0 1, axes rotated 90 degrees about z); units
// (length 1 -> 2, mass 101, time 201, temperature 301 -> 302, angle 401, quantity 7
// 501); a global property (type 0: 7, type 3: "Test model", one user value "Solver" = 3);
// node set 3 {1 2 3} named "Base" with an int user value "Color" = 4; element set 5
// {1 2}; face set 7 {(1, 1), (2, 3)} named "Skin" of type 2; parts 1 "Left" and 2
// "Right"; model integer 42.
#include <vector>

#include "kit/tests/KitTestLibrary.h"

struct vis_Connect;
struct vis_GProp;
struct vis_Units;
struct vsy_HashTable;

struct KitTestModel
{
    vis_Connect* connect = nullptr;
    vsy_HashTable* csys = nullptr;
    vis_Units* units = nullptr;
    vis_GProp* gprop = nullptr;
    vsy_HashTable* nodesets = nullptr;
    vsy_HashTable* elemsets = nullptr;
    vsy_HashTable* entsets = nullptr;
    std::vector<double> thickness; // per element node, all elements one after the other
    std::vector<float> ers;        // three per element
    int param = 42;
};

// Node and element flags of vdm_LibraryDefModel that the fixture publishes: node systems
// (0x1), node types (0x2), double coordinates (0x10); element materials, properties and systems (0x1),
// element-defined systems (0x2), thicknesses (0x800), face normals (0x80000).
enum { KIT_TEST_MODEL_NODEFLAGS = 0x1 | 0x2 | 0x10, KIT_TEST_MODEL_ELEMFLAGS = 0x1 | 0x2 | 0x800 | 0x80000 };

KitTestModel* KitTestModelBegin();
void KitTestModelEnd(KitTestModel* model);
// Publishes the model into the library while it opens (call it from the library's build):
// the definers' datasets, each with its values; sets the library's entity counts.
void KitTestModelPublish(KitTestLib* lib, KitTestModel* model, int nodeflags = KIT_TEST_MODEL_NODEFLAGS,
                         int elemflags = KIT_TEST_MODEL_ELEMFLAGS);
// The values of a dataset of the library (by name) as published, to change them.
std::vector<unsigned char>* KitTestModelValues(KitTestLib* lib, const char* name);
