#pragma once
// What the parts of the CGNS library share: failure reports with the CGNS library's text,
// the reading of ranges of values in pieces, and the scan steps that the open, a further
// base and the tests call.
#include <cstdint>
#include <cstring>

#include "kit/system/vsy_Error.h"

#include "kit/formats/cgns/vdm_CGNSVLib.h"

struct vdm_Dataset;
struct vis_EProp;
struct vsy_IntDict;

// The report name of the scan routines.
extern const char* const vdm_CGNSVLib_OpenName;

// Values read from the file in one piece at most (a piece's buffer, and the growth of arrays
// that pieces fill): a count claimed by the file costs memory only as its values arrive.
enum { VDM_CGNSVLIB_PIECE = 1 << 20 };

// Sets the flag and reports under the name; the detail is formatted printf-style. With cgns
// set, "\nCGNS Error: " and the CGNS library's text follow. Returns the code.
int vdm_CGNSVLib_Fail(vdm_CGNSVLib* lib, const char* name, int code, bool cgns, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 5, 6)))
#endif
    ;

// Makes the CGNS library quiet (its warnings go nowhere; errors are read with cg_get_error)
// and, with a folder, makes it the search path for linked files. Once per file.
void vdm_CGNSVLib_Configure(const char* folder);

// How files are opened (vdm_CGNSVLibFile.cpp). The longest name the CGNS library is given: its
// longest message that holds a file name ("The file %s was written with a more recent version
// ...", 137 bytes besides the name) must fit its 200-byte buffer.
enum { VDM_CGNSVLIB_LIBNAME = 60 };
// Opens the file (status 1 reading, 2 writing) under a name the CGNS library can take; for
// reading, after its node tree was opened in a child process, and a file of CGNS 4 through a
// link file. Sets the file index, the names and (reading) the file's version. 0, or the code
// reported under `name`.
int vdm_CGNSVLib_OpenFile(vdm_CGNSVLib* lib, const char* name, const char* fileName);
// Closes the descriptors behind the names the CGNS library was given.
void vdm_CGNSVLib_CloseNames(vdm_CGNSVLib* lib);
// Where the node tree of a file is opened before the CGNS library reads it: 1 (the default) in a
// child process, so that a library that crashes on a damaged file ends the child only; 0 in
// the process itself (for the fuzz targets, whose sanitizers must see what happens there).
extern int vdm_CGNSVLib_IsolateOpen;
// A family name of a boundary condition in a file of CGNS 4.1 or later may be a path
// ("/Base/Family", "Base/Family"); one to a family of the base `basename` gives the family's
// name into `family` (33 bytes). False for a path to anything else (a family of a family, or of
// another base).
bool vdm_CGNSVLib_FamilyOfPath(const char* path, const char* basename, char* family);

// The node labels the CGNS library of version 3.4 knows (vdm_CGNSVLibTable.cpp).
enum { VDM_CGNSVLIB_NUMLABELS = 80 };
bool vdm_CGNSVLib_LabelKnown(const char* label);
const char* vdm_CGNSVLib_LabelAt(int index); // 0 .. 79, in byte order

// The box of index ranges [1, size[d]] (d < indexdim) in pieces of at most `piece` values that
// follow each other in the box's order (first index fastest): calls piece(rmin, rmax, count,
// first) for each, first being the 0-based position of the piece's first value; stops at the
// first call that returns false. False when a call did.
template <typename Piece>
bool vdm_CGNSVLib_ForPieces(int indexdim, const int* size, std::int64_t piece, Piece&& call)
{
    int rmin[3] = {1, 1, 1}, rmax[3] = {1, 1, 1};
    const int n0 = size[0];
    const int n1 = indexdim > 1 ? size[1] : 1;
    const int n2 = indexdim > 2 ? size[2] : 1;
    const std::int64_t plane = static_cast<std::int64_t>(n0) * n1;
    if (n0 < 1 || n1 < 1 || n2 < 1)
        return true;
    if (plane <= piece) {
        // Whole planes at a time.
        const std::int64_t planes = piece / plane;
        for (std::int64_t k = 1; k <= n2; k += planes) {
            const std::int64_t k1 = k + planes - 1 < n2 ? k + planes - 1 : n2;
            rmin[0] = 1, rmax[0] = n0, rmin[1] = 1, rmax[1] = n1;
            rmin[2] = static_cast<int>(k), rmax[2] = static_cast<int>(k1);
            if (!call(rmin, rmax, plane * (k1 - k + 1), plane * (k - 1)))
                return false;
        }
        return true;
    }
    if (n0 <= piece) {
        // Whole rows of one plane at a time.
        const std::int64_t rows = piece / n0;
        for (std::int64_t k = 1; k <= n2; ++k)
            for (std::int64_t j = 1; j <= n1; j += rows) {
                const std::int64_t j1 = j + rows - 1 < n1 ? j + rows - 1 : n1;
                rmin[0] = 1, rmax[0] = n0;
                rmin[1] = static_cast<int>(j), rmax[1] = static_cast<int>(j1);
                rmin[2] = rmax[2] = static_cast<int>(k);
                if (!call(rmin, rmax, static_cast<std::int64_t>(n0) * (j1 - j + 1), plane * (k - 1) + n0 * (j - 1)))
                    return false;
            }
        return true;
    }
    // Pieces of one row.
    for (std::int64_t k = 1; k <= n2; ++k)
        for (std::int64_t j = 1; j <= n1; ++j)
            for (std::int64_t i = 1; i <= n0; i += piece) {
                const std::int64_t i1 = i + piece - 1 < n0 ? i + piece - 1 : n0;
                rmin[0] = static_cast<int>(i), rmax[0] = static_cast<int>(i1);
                rmin[1] = rmax[1] = static_cast<int>(j);
                rmin[2] = rmax[2] = static_cast<int>(k);
                if (!call(rmin, rmax, i1 - i + 1, plane * (k - 1) + n0 * (j - 1) + (i - 1)))
                    return false;
            }
    return true;
}

// Grows a block of `have` elements of `width` bytes to hold at least `need` of them (doubling,
// at most `most`); false (the block unchanged) when memory runs out.
bool vdm_CGNSVLib_Grow(void** block, std::int64_t* have, std::int64_t need, std::int64_t most, std::size_t width);

// A growable array of plain values through the kit's allocation hooks.
template <typename T> struct vdm_CGNSVLibArray
{
    T* data = nullptr;
    std::int64_t count = 0;
    std::int64_t cap = 0;

    ~vdm_CGNSVLibArray() { vsy_Free(data); }
    bool reserve(std::int64_t n)
    {
        void* block = data;
        if (!vdm_CGNSVLib_Grow(&block, &cap, n, INT64_MAX / static_cast<std::int64_t>(sizeof(T)), sizeof(T)))
            return false;
        data = static_cast<T*>(block);
        return true;
    }
    bool push(const T& v)
    {
        if (count == cap && !reserve(count + 1))
            return false;
        data[count++] = v;
        return true;
    }
};

// The base scan of the current base on the open file (vdm_CGNSVLibBase.cpp): 0, or the code
// reported under "vdm_CGNSVLibOpen".
int vdm_CGNSVLib_Open(vdm_CGNSVLib* lib);
// Defines the model datasets after the scan: 0 or the code.
int vdm_CGNSVLib_DefModel(vdm_CGNSVLib* lib);
// Descriptive data of the base (target 0) into a solution property, or of zone z into an
// element property: the number of values added, -1 after a failure (reported).
int vdm_CGNSVLib_ReadUserValues(vdm_CGNSVLib* lib, int target, void* property);
// Coordinates of zone z into its array (three doubles per vertex, cartesian); with a node
// name, from that GridCoordinates node. 0 or the code.
int vdm_CGNSVLib_ReadCoords(vdm_CGNSVLib* lib, int z, const char* nodeName);

// Zone interfaces of zone z (vdm_CGNSVLibConn.cpp): merges or records node pairs. 0 or the code.
int vdm_CGNSVLib_ReadZoneConn(vdm_CGNSVLib* lib, int z);
// A pair of zone node indices with an interface key (0 merge, -1 kept interface, > 0 periodic).
int vdm_CGNSVLib_AddNodePair(vdm_CGNSVLib* lib, int a, int b, int key);
// The interface elements of the recorded pairs, after the zones' elements. 0 or the code.
int vdm_CGNSVLib_AddInterfaceElems(vdm_CGNSVLib* lib);

// Boundary conditions of zone z as node, element-face and element sets and load cases
// (vdm_CGNSVLibBC.cpp). 0 or the code.
int vdm_CGNSVLib_ReadZoneBC(vdm_CGNSVLib* lib, int z);
// Lower-dimensional elements on a vertex condition become interface elements of its zone
// type; then the marked boundary elements are gathered into element sets. 0 or the code.
int vdm_CGNSVLib_ClassifyBoundaryElems(vdm_CGNSVLib* lib);
int vdm_CGNSVLib_CollectElemSets(vdm_CGNSVLib* lib);

// Elements, parts and node placement of zone z (vdm_CGNSVLibZone.cpp). 0 or the code.
int vdm_CGNSVLib_ReadZone(vdm_CGNSVLib* lib, int z);
// The overset holes of zone z marked (association iblank) on the model's nodes or elements,
// once every node has its coordinates. 0 or the code.
int vdm_CGNSVLib_ReadZoneHoles(vdm_CGNSVLib* lib, int z);
// The row of an element type in a file of the version: a row of the table, or for polygon
// codes (above 22 before 3.0, above the library's highest type from 3.0) a polygon row of
// t - 22 nodes written into `polygon`. Null for a type the library cannot read.
const vdm_CGNSVLibElemRow* vdm_CGNSVLib_ElemType(int type, float version, vdm_CGNSVLibElemRow* polygon);

// Result datasets of the current base (vdm_CGNSVLibSolution.cpp), after the model datasets:
// the state mode, every zone's solutions, then the result systems. 0 or the code.
int vdm_CGNSVLib_DefResults(vdm_CGNSVLib* lib);
// 2 when any zone has two solutions at Vertex or two at CellCenter, else 1.
int vdm_CGNSVLib_StateMode(vdm_CGNSVLib* lib);
// The result datasets of zone z's solutions (and of its moving grid). 0 or the code.
int vdm_CGNSVLib_ReadSolutions(vdm_CGNSVLib* lib, int z);
// Cylindrical or spherical results: "Link.Cid" and the nodes' systems; two kinds fail. 0 or the code.
int vdm_CGNSVLib_SetResultSystems(vdm_CGNSVLib* lib);
// The source lists and the state and result dictionaries freed.
void vdm_CGNSVLib_FreeResults(vdm_CGNSVLib* lib);
// The result system kind of the component bits of a base name (1 X, 2 Y, 4 Z, 8 R, 16 Theta,
// 32 Phi): 2 spherical, 3 cylindrical about z, 4 cylindrical about x, else 1 cartesian.
int vdm_CGNSVLib_CompSystem(int bits);
// The bits of the name's trailing component tokens or-ed into the dictionary under its base name.
void vdm_CGNSVLib_CollectComponents(const char* name, vsy_IntDict* components);
// The name split into base name (VDM_CGNSVLIB_NAME bytes), values per entity (1, 3 or 6),
// component index and result system kind. A name whose tokens make no component keeps them.
void vdm_CGNSVLib_ParseFieldName(const char* name, vsy_IntDict* components, char* base, int* ncomp, int* index,
                                 int* kind);
// The values of a result dataset's fields (or of a moving grid's coordinates) placed on the
// model's nodes or elements (vdm_CGNSVLibRead.cpp). 0 or the code.
int vdm_CGNSVLib_ReadResult(vdm_CGNSVLib* lib, vdm_Dataset* dataset, void* data);

// The iteration data of the solutions written (status 2), at close. 0 or the code.
int vdm_CGNSVLib_WriteIterData(vdm_CGNSVLib* lib);

// Frees what the model of the current base holds (vdm_CGNSVLib.cpp): datasets, zones,
// tables and objects; closes the file when the library opened it.
void vdm_CGNSVLib_FreeModel(vdm_CGNSVLib* lib);
// Fills the buffer of one of the library's model datasets (vdm_CGNSVLibRead.cpp). 0 or the code.
int vdm_CGNSVLib_ReadDataset(vdm_CGNSVLib* lib, int idst, void* data);
