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
//
// Properties, curves and surfaces: materials 1 "Steel" (isotropic) and 2 "Ply" (orthotropic,
// a value given by curve 3); element properties 10 "Solid" (class 1, material 1) and 20
// "Skin" (class 2, corner thicknesses, a text, a user value); solution properties at
// positions 1 (static, titled) and 2 (frequencies); curves 3 (one value per point, five
// points with a step, scale and shift factors), 4 (two values per point) and 6 (type 1,
// no points); analytic surfaces 1 (plane), 2 (ruled segments, named) and 5 (NURBS with a
// trim loop).
// Cases: restraint case 1 "Supports" (fixed, prescribed with table id and derivative type,
// tied to a master; element restraints) and 2 (complex, with table ids); constraint case 1
// (equations of 3 and 2 terms with a right-hand side, a tie: unequal sizes); initial
// conditions 1 (values of tags 1 and 2 at every node, rates of tag 3 at nodes 2 and 7);
// load case 1 "Loads" (temperatures at every node, node heat, scalar and vector, forces
// with table ids, a force with a moment, body forces and heat generation on elements,
// pressure on faces and edges, traction and convection on faces, accelerations) and 2
// (complex: pressure on faces and a force, with table ids); contact pairs 1 "Tied" (master
// faces, slave nodes with areas, settings) and 2 (master analytic surface 1, slave edges,
// a co-simulation region). The grid functions of the mesh belong to the fixture.
#include <vector>

#include "kit/tests/KitTestLibrary.h"

struct vis_Connect;
struct vis_GProp;
struct vis_GridFun;
struct vis_Units;
struct vsy_HashTable;
struct vsy_List;

struct KitTestModel
{
    vis_Connect* connect = nullptr;
    vsy_HashTable* csys = nullptr;
    vis_Units* units = nullptr;
    vis_GProp* gprop = nullptr;
    vsy_HashTable* nodesets = nullptr;
    vsy_HashTable* elemsets = nullptr;
    vsy_HashTable* entsets = nullptr;
    vis_GridFun* gridfun = nullptr;
    vsy_HashTable* mprop = nullptr;
    vsy_HashTable* eprop = nullptr;
    vsy_List* sprop = nullptr;
    vsy_HashTable* tcurve = nullptr;
    vsy_HashTable* asurf = nullptr;
    vsy_HashTable* rcase = nullptr;
    vsy_HashTable* mcase = nullptr;
    vsy_HashTable* icase = nullptr;
    vsy_HashTable* lcase = nullptr;
    vsy_HashTable* cpair = nullptr;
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
