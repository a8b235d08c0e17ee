// The mesh of the OpenFOAM library: the times of the case and its remesh sub-libraries, the
// choice of the mesh directories a library reads, and the kit model built from them (nodes,
// cells classified from their faces, zones as parts, patches as face sets and boundary face
// elements, cell and point sets, processor boundaries merged).
//
// Every count, label and offset read from a file is checked before it indexes anything;
// arrays grow with the values actually read, so that a count word alone never sizes an
// allocation (a long list is sized once from its count only when the file can hold it).
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLibList.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLibio.h"
#include "kit/formatutil/vdm_Cell.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kOpen = "vdm_OpenFOAMLibOpen";

// Kit identifiers of the model's set datasets and element flags.
const int kElemSetId = 1019;
const int kNodeSetId = 1021;
const int kNodeFlags = 0x1;
const int kNodeFlagsDouble = 0x11;
const int kElemFlags = 1025;

// Element associations.
const int kAssocDomain = 42;
const int kFaceElementType = 14; // the interface element type of boundary faces

// Points are read in blocks of this many.
const int kPointBlock = 1000;
// Processor boundary faces of at most this many nodes are merged node by node.
const int kMergeFaceNodes = 256;

// ---------------------------------------------------------------------------------------
// Growable arrays through the kit's allocator.

using IntBuf = vdm_OpenFOAMLibInts;

// Thin wrapper over vdm_OpenFOAMLibIntsReserve: true when the array has room for `need` values; on
// a memory failure it returns false and the array keeps its values and size.
bool Reserve(IntBuf& b, std::int64_t need)
{
    return vdm_OpenFOAMLibIntsReserve(&b, need);
}

// Frees the values through the kit's allocator. Every IntBuf of this file starts as {} and is
// released here once it is done.
void Release(IntBuf& b)
{
    vdm_OpenFOAMLibIntsFree(&b);
}

// ---------------------------------------------------------------------------------------
// Reporting and tokens.

// Failures are reported under the operation in progress: the open, or a dataset read of
// moved points.
const char* ApiName(vdm_OpenFOAMLib* lib)
{
    // While a dataset read of moved points is running, lib->apiname holds its operation name. An
    // empty name means an open is in progress, and failures are then reported under kOpen.
    return lib->apiname[0] ? lib->apiname : kOpen;
}

// Records the code in lib->ierr and reports it. Because the code is returned, a caller can write
// `return Report(...)`, and later checks of lib->ierr see the failure.
int Report(vdm_OpenFOAMLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(ApiName(lib), code, detail);
    return code;
}

// Reports a format error that names the failing file by its path, for example "Invalid <path>
// file".
int ReportFile(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file)
{
    lib->ierr = SYS_ERROR_FORMAT;
    vsy_ErrorReportf(ApiName(lib), SYS_ERROR_FORMAT, "Invalid %s file", file->path);
    return SYS_ERROR_FORMAT;
}

// A memory failure with an empty detail. It goes through Report, so lib->ierr is set as well.
int MemoryFailure(vdm_OpenFOAMLib* lib)
{
    return Report(lib, SYS_ERROR_MEMORY, "");
}

// The next token; a token error has been reported (the flag is set).
int Next(vdm_OpenFOAMLib* lib)
{
    // The result is one of the VDM_OPENFOAM_TOKEN_* kinds. A word token stays in lib->io until it
    // is read or cleared, which is why word handling below clears it after use.
    return vdm_OpenFOAMLib_NextToken(lib);
}

// Short wrappers over the list helpers. Their results follow the conventions in
// vdm_OpenFOAMLibList.h; for example, ListStart returns 1, 0 or -1, and ReadLabels returns 0 to 3.
bool Binary(vdm_OpenFOAMLib* lib)
{
    return vdm_OpenFOAMLib_Binary(lib);
}

bool WordLabel(vdm_OpenFOAMLib* lib, std::int64_t* value)
{
    return vdm_OpenFOAMLib_WordLabel(lib, value);
}

bool WordReal(vdm_OpenFOAMLib* lib, double* value)
{
    return vdm_OpenFOAMLib_WordReal(lib, value);
}

bool OpenData(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file)
{
    return vdm_OpenFOAMLib_OpenData(lib, file);
}

int ListStart(vdm_OpenFOAMLib* lib, std::int64_t* count)
{
    return vdm_OpenFOAMLib_ListStart(lib, count);
}

int ReadLabels(vdm_OpenFOAMLib* lib, std::int64_t count, int rule, IntBuf& out)
{
    return vdm_OpenFOAMLib_ReadLabels(lib, count, rule, &out);
}

bool SkipStatement(vdm_OpenFOAMLib* lib)
{
    return vdm_OpenFOAMLib_SkipStatement(lib);
}

// ---------------------------------------------------------------------------------------
// The build.

// What the build keeps of one mesh directory.
struct MeshBuild
{
    // The directory being built. The passes fill its pointids, numpoints, cellids and numcells,
    // which later reads of point values and sets use.
    vdm_OpenFOAMLibMeshDir* dir = nullptr;
    // Stays 0 until ReadFaces succeeds. After that, facestart holds numfaces + 1 rising offsets
    // into facenodes, starting at 0.
    int numfaces = 0;
    IntBuf facestart = {}; // face f: nodes facestart[f] .. facestart[f+1]-1 of facenodes
    IntBuf facenodes = {}; // model node numbers
    // The size of the largest face, used to size the scratch buffers of BuildCells and AddPatches.
    int maxface = 0;       // nodes of its largest face
    // After ReadCells, owner[f] is a global element number (firstcell plus the file's label plus
    // 1). It holds exactly numfaces entries.
    IntBuf owner = {}; // per face: the owner's element number
    // Cut at the file's first -1 label. Any face at or beyond neighbour.n is a boundary face with
    // no neighbour.
    IntBuf neighbour = {}; // per internal face: the neighbour's element number
    // Example: two meshes of 10 and 6 cells get firstcell 0 and 10, so cell 0 of the second mesh
    // becomes element 11.
    int firstcell = 0; // element number of its cell 0 minus 1
    int numcells = 0;
    // Grown by ReadBoundary and freed by ReleaseBuild. lib->procpatches points into this array, so
    // those pointers are valid only until ReleaseBuild.
    vdm_OpenFOAMLibPatch* patches = nullptr;
    int numpatches = 0;
};

// State shared by the passes of vdm_OpenFOAMLib_ReadMesh: one MeshBuild per mesh directory read,
// in path order, plus the cell part table over all of them.
struct Build
{
    vdm_OpenFOAMLib* lib = nullptr;
    MeshBuild* meshes = nullptr;
    int nmeshes = 0;
    // Indexed by element number minus 1 across all meshes. It is filled by ReadCells and read by
    // BuildCells.
    IntBuf cellpart = {};   // per cell: its part (0 none)
    // The sum of the meshes' numcells so far. It is also the firstcell of the next mesh.
    int totalcells = 0;
};

// Frees every face store, label list and patch array of the build. It then empties
// lib->procpatches, because its values point into the patch arrays freed here.
void ReleaseBuild(Build& b)
{
    for (int m = 0; m < b.nmeshes; ++m) {
        Release(b.meshes[m].owner);
        Release(b.meshes[m].neighbour);
        Release(b.meshes[m].facestart);
        Release(b.meshes[m].facenodes);
        vsy_Free(b.meshes[m].patches);
    }
    vsy_Free(b.meshes);
    b.meshes = nullptr;
    b.nmeshes = 0;
    Release(b.cellpart);
    if (b.lib->procpatches)
        vsy_DictionaryClear(b.lib->procpatches);
}

// The node count of face f. It requires 0 <= f < numfaces; ReadFaces has checked that the offsets
// rise.
int FaceSize(const MeshBuild& mesh, int f)
{
    return mesh.facestart.v[f + 1] - mesh.facestart.v[f];
}

// Points into facenodes, which hold model node numbers rather than the file's point labels.
const int* FaceNodes(const MeshBuild& mesh, int f)
{
    return mesh.facenodes.v + mesh.facestart.v[f];
}

// Ends any earlier vector held in vec, so a second build replaces the numbering. vec then receives
// the new vector, or null when memory fails, and the caller must test the result.
vsy_IntVec* NewIds(vsy_IntVec*& vec)
{
    if (vec)
        vsy_IntVecEnd(vec);
    vec = vsy_IntVecBegin();
    if (vec)
        vsy_IntVecSetParami(vec, 1, 1); // local numbers from 0
    return vec;
}

// The value stored at position i of an id vector. The local is 0 before the call.
int IdAt(vsy_IntVec* vec, int i)
{
    int value = 0;
    vsy_IntVecGet(vec, i, &value);
    return value;
}

// ---------------------------------------------------------------------------------------
// Points.

// Reads a points file: calls put(i, xyz) for point i = 0, 1, ...; 0 or the code reported.
template <typename Put> int ReadPoints(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file, Put put)
{
    // Points are read from the file's data. The count word is optional in ascii, but a binary list
    // needs it because the raw values carry no delimiters.
    if (!OpenData(lib, file))
        return Report(lib, SYS_ERROR_FORMAT, "Invalid points file");
    std::int64_t count = -1;
    const int start = ListStart(lib, &count);
    if (start < 0)
        return lib->ierr;
    if (start == 0)
        return Report(lib, SYS_ERROR_FORMAT, "Invalid points file");
    if (Binary(lib)) {
        // The upper bound keeps count * 3 and every point index within int. For example, a count
        // of 800 million is rejected before anything is read.
        if (count < 0 || count > INT_MAX / 3)
            return Report(lib, SYS_ERROR_FORMAT, "Invalid binary points file");
        // -1 means that no file has yet fixed the width of a real. The probe looks at the 3 *
        // count values that follow; only the results 1 (float) and 2 (double) are accepted below.
        if (lib->scalarwidth == -1)
            vdm_OpenFOAMLibioProbeWidth(lib->io, static_cast<int>(count * 3), &lib->scalarwidth);
        if (lib->scalarwidth != 1 && lib->scalarwidth != 2)
            return Report(lib, SYS_ERROR_FORMAT, "Invalid binary points file");
        // Fixed block buffers of 3000 values each. A huge file therefore never needs a heap buffer
        // sized from its count word.
        double dbl[3 * kPointBlock];
        float flt[3 * kPointBlock];
        for (std::int64_t first = 0; first < count; first += kPointBlock) {
            // The last block may be partial. For example, a count of 2500 is read as blocks of
            // 1000, 1000 and 500 points.
            const int m = static_cast<int>(count - first > kPointBlock ? kPointBlock : count - first);
            int status = 0;
            if (lib->scalarwidth == 2)
                vdm_OpenFOAMLibioDatad(lib->io, "", 3 * m, dbl, &lib->byteorder, &status);
            else
                vdm_OpenFOAMLibioDataf(lib->io, "", 3 * m, flt, &lib->byteorder, &status);
            if (status != 0)
                return Report(lib, SYS_ERROR_FORMAT, "Invalid points file");
            for (int k = 0; k < m; ++k) {
                double x[3];
                for (int c = 0; c < 3; ++c)
                    x[c] = lib->scalarwidth == 2 ? dbl[3 * k + c] : flt[3 * k + c];
                // A nonzero result from put stops the read and is returned as it is. put has
                // already reported it.
                if (const int code = put(static_cast<int>(first + k), x))
                    return code;
            }
        }
        return 0;
    }
    // Ascii points are "( x y z )" groups repeated until the ")" that closes the list. Any other
    // token ends the read as an invalid file.
    for (int i = 0;; ++i) {
        int code = Next(lib);
        if (code == VDM_OPENFOAM_TOKEN_RPAREN)
            return 0;
        if (code == VDM_OPENFOAM_TOKEN_ERROR)
            return lib->ierr;
        // i == INT_MAX stops the read before the next point index would overflow.
        if (code != VDM_OPENFOAM_TOKEN_LPAREN || i == INT_MAX)
            return Report(lib, SYS_ERROR_FORMAT, "Invalid points file");
        double x[3];
        for (int c = 0; c < 3; ++c) {
            code = Next(lib);
            if (code == VDM_OPENFOAM_TOKEN_ERROR)
                return lib->ierr;
            if (code != VDM_OPENFOAM_TOKEN_WORD || !WordReal(lib, &x[c]))
                return Report(lib, SYS_ERROR_FORMAT, "Invalid points file");
        }
        code = Next(lib);
        if (code == VDM_OPENFOAM_TOKEN_ERROR)
            return lib->ierr;
        if (code != VDM_OPENFOAM_TOKEN_RPAREN)
            return Report(lib, SYS_ERROR_FORMAT, "Invalid points file");
        if (const int failed = put(i, x))
            return failed;
    }
}

// The points of a mesh become nodes of the model.
int AddPoints(Build& b, MeshBuild& mesh)
{
    vdm_OpenFOAMLib* lib = b.lib;
    vdm_OpenFOAMLibMeshDir* dir = mesh.dir;
    if (!NewIds(dir->pointids))
        return MemoryFailure(lib);
    dir->numpoints = 0;
    const int code = ReadPoints(lib, dir->points, [&](int i, const double* x) -> int {
        // Node numbers are global across all meshes. Each point takes the next lib->numnodes and
        // the next user id from lib->pointcounter, so both are checked before they are
        // incremented.
        if (lib->numnodes == INT_MAX || lib->pointcounter == INT_MAX)
            return Report(lib, SYS_ERROR_FORMAT, "Invalid points file");
        // Consecutive node numbers within a mesh are what let ReadFaces turn labels into nodes by
        // an offset.
        const int node = ++lib->numnodes;
        vsy_IntVecSet(dir->pointids, i, node);
        vis_ConnectSetCoordsdv(lib->connect, node, x);
        vis_ConnectSetNodeAssoc(lib->connect, VIS_ASSOC_USERID, node, ++lib->pointcounter);
        if (vsy_ObjectError(dir->pointids) || vis_ConnectError(lib->connect))
            return MemoryFailure(lib);
        // Counts only the points set so far. If the read fails, AppendFace and ReadSets still see
        // only ids that were set.
        dir->numpoints = i + 1;
        return 0;
    });
    return code;
}

// ---------------------------------------------------------------------------------------
// Faces.

// Appends one face of labels (local points, 0-based) to the mesh's face store as model
// nodes: 0, 1 for a label that is no point of the mesh (or a store beyond the int range), 2
// when memory fails.
int AppendFace(MeshBuild& mesh, const int* labels, int n)
{
    // The points' node numbers from 0: every point of the mesh was set.
    const int* ids = vsy_IntVecPtr(mesh.dir->pointids);
    const int npoints = mesh.dir->numpoints;
    // Checked before Reserve so that the face store and its offsets stay within the int range used
    // by facestart.
    if (mesh.facenodes.n + n > INT_MAX)
        return 1;
    if (!Reserve(mesh.facenodes, mesh.facenodes.n + n))
        return 2;
    for (int i = 0; i < n; ++i) {
        // A label must index a point of this mesh. Negative labels, labels at or past numpoints,
        // and a mesh with no ids are all rejected.
        if (labels[i] < 0 || labels[i] >= npoints || !ids)
            return 1;
        mesh.facenodes.v[mesh.facenodes.n + i] = ids[labels[i]];
    }
    mesh.facenodes.n += n;
    mesh.maxface = std::max(mesh.maxface, n);
    // The new end offset closes this face. facestart must already hold its leading 0, which
    // ReadFaces pushes before the first face.
    return vdm_OpenFOAMLibIntsPush(&mesh.facestart, static_cast<int>(mesh.facenodes.n)) ? 0 : 2;
}

// The faces of a mesh into its own face store: the offsets and node labels as read (a
// compact list's offsets are kept as they are), the labels turned into model nodes in place.
int ReadFaces(Build& b, MeshBuild& mesh)
{
    vdm_OpenFOAMLib* lib = b.lib;
    const vdm_OpenFOAMLibFile* file = mesh.dir->faces;
    // Stays 0 on every failure, so later passes never walk a half-read face store.
    mesh.numfaces = 0;
    if (!file || !OpenData(lib, file))
        return Report(lib, SYS_ERROR_FORMAT, "Invalid faces file");
    std::int64_t count = -1;
    const int start = ListStart(lib, &count);
    if (start < 0)
        return lib->ierr;
    if (start == 0)
        return Report(lib, SYS_ERROR_FORMAT, "Invalid faces file");
    // Scratch buffer for one ascii face. It is reused for every face and released once at the end.
    IntBuf labels = {};
    int failed = 0; // 1 invalid, 2 memory, or a token error (the flag is set)
    // A compact list holds two lists: the face offsets (one more than the faces) and then all node
    // labels back to back.
    if (std::strcmp(file->cls, "faceCompactList") == 0) {
        // Offsets (count + 1 of them), then the node labels of all faces.
        const int r = ReadLabels(lib, count, 2, mesh.facestart);
        IntBuf& offsets = mesh.facestart;
        IntBuf& nodes = mesh.facenodes;
        std::int64_t ncount = -1;
        int r2 = 0;
        if (r == 0) {
            // The node-label list follows the offset list. It is read only when the offsets were
            // read cleanly.
            const int s = ListStart(lib, &ncount);
            r2 = s == 1 ? ReadLabels(lib, ncount, 0, nodes) : 1;
        }
        // A reported token error wins over every other result, so lib->ierr is returned unchanged.
        // A memory failure in either list comes next. After that the offsets must begin with 0 and
        // count at most INT_MAX faces.
        if (lib->ierr)
            failed = 4;
        else if (r == 3 || r2 == 3)
            failed = 2;
        else if (r != 0 || r2 != 0 || offsets.n < 1 || offsets.v[0] != 0 || offsets.n - 1 > INT_MAX)
            failed = 1;
        // The faces follow one another in the node labels: the offsets only have to rise
        // within them. The labels become model nodes in one pass, in place.
        for (std::int64_t i = 0; failed == 0 && i + 1 < offsets.n; ++i) {
            // Each offset must be at least the one before it, and none may pass the number of
            // labels read. For example, offsets 0, 3, 7 need at least 7 labels.
            if (offsets.v[i + 1] < offsets.v[i] || offsets.v[i + 1] > nodes.n)
                failed = 1;
            else
                mesh.maxface = std::max(mesh.maxface, offsets.v[i + 1] - offsets.v[i]);
        }
        // Only labels up to the last offset belong to faces. Any labels after it are dropped when
        // nodes.n is set to `used`.
        const std::int64_t used = failed == 0 ? offsets.v[offsets.n - 1] : 0;
        const int* ids = failed == 0 ? vsy_IntVecPtr(mesh.dir->pointids) : nullptr;
        const int npoints = mesh.dir->numpoints;
        // At least one point is needed to convert labels into nodes.
        if (failed == 0 && used > 0 && (!ids || npoints < 1))
            failed = 1;
        // When the first and last point ids are npoints - 1 apart, as AddPoints numbers them, a
        // label's node is ids[0] plus the label, and no lookup is needed.
        if (failed == 0 && used > 0 && ids[npoints - 1] - ids[0] == npoints - 1) {
            // The points were numbered one after the other (AddPoints): a label's node is
            // the first point's plus the label.
            const int first = ids[0];
            unsigned outside = 0;
            int* v = nodes.v;
            for (std::int64_t j = 0; j < used; ++j) {
                // Casting to unsigned turns a negative label into a huge value, so one comparison
                // rejects both signs. For example, -1 becomes 4294967295, which is not below
                // npoints.
                const unsigned label = static_cast<unsigned>(v[j]);
                outside |= label >= static_cast<unsigned>(npoints) ? 1u : 0u;
                // The value is written before `outside` is tested. A single out-of-range label
                // fails the whole list, so the written values are never used in that case.
                v[j] = first + static_cast<int>(label);
            }
            failed = outside ? 1 : 0;
        } else {
            // The general path looks up each label in the point ids and stops at the first label
            // outside 0..npoints-1.
            for (std::int64_t j = 0; failed == 0 && j < used; ++j) {
                const int label = nodes.v[j];
                if (label < 0 || label >= npoints)
                    failed = 1;
                else
                    nodes.v[j] = ids[label];
            }
        }
        if (failed == 0)
            nodes.n = used;
    } else if (!vdm_OpenFOAMLibIntsPush(&mesh.facestart, 0)) {
        // In the regular list form, facestart gets its leading 0 first, and AppendFace pushes each
        // face's end offset after it.
        failed = 2;
    } else {
        for (;;) {
            int code = Next(lib);
            if (code == VDM_OPENFOAM_TOKEN_RPAREN)
                break;
            // Each face is "n ( labels )", or "( labels )" without a count. n stays -1 when the
            // count word is absent, and ReadLabels then reads up to the ")".
            std::int64_t n = -1;
            if (code == VDM_OPENFOAM_TOKEN_WORD) {
                if (!WordLabel(lib, &n) || n < 0) {
                    failed = 1;
                    break;
                }
                code = Next(lib);
            }
            if (code != VDM_OPENFOAM_TOKEN_LPAREN) {
                failed = code == VDM_OPENFOAM_TOKEN_ERROR ? 4 : 1;
                break;
            }
            labels.n = 0;
            // Rule 1 is the start rule vdm_OpenFOAMLibioDatai uses for the labels of a single
            // face.
            const int r = ReadLabels(lib, n, 1, labels);
            if (r != 0 || lib->ierr) {
                // Failure codes in order: 4 after a token error (already reported), 2 when memory
                // fails, 1 for any malformed list.
                failed = lib->ierr ? 4 : r == 3 ? 2 : 1;
                break;
            }
            // AppendFace returns 0, 1 or 2, so its result can go straight into failed.
            failed = labels.n > INT_MAX ? 1 : AppendFace(mesh, labels.v, static_cast<int>(labels.n));
            if (failed)
                break;
        }
    }
    Release(labels);
    if (failed == 4)
        return lib->ierr;
    if (failed == 2)
        return MemoryFailure(lib);
    // Fewer than one offset means not even the leading 0 was stored.
    if (failed == 1 || mesh.facestart.n < 1 || mesh.facestart.n - 1 > INT_MAX)
        return Report(lib, SYS_ERROR_FORMAT, "Invalid faces file");
    // The offsets number one more than the faces. For example, offsets 0, 4, 8 describe 2 faces.
    mesh.numfaces = static_cast<int>(mesh.facestart.n - 1);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Owner, neighbour, cell zones, boundary.

// A label list file (owner, neighbour, sets); every label increased by 1. 0 or the code
// reported ("Invalid <path> file").
int ReadLabelFile(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file, IntBuf& out)
{
    // The buffer is reused across files (ReadSets), so earlier labels are discarded first.
    out.n = 0;
    if (!OpenData(lib, file))
        return ReportFile(lib, file);
    std::int64_t count = -1;
    const int start = ListStart(lib, &count);
    if (start < 0)
        return lib->ierr;
    if (start == 0)
        return ReportFile(lib, file);
    const int r = ReadLabels(lib, count, 0, out);
    if (lib->ierr)
        return lib->ierr;
    if (r == 3)
        return MemoryFailure(lib);
    if (r == 2) {
        // Binary labels before any file told their width.
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(ApiName(lib), SYS_ERROR_VALUE, "Invalid %s file", file->path);
        return SYS_ERROR_VALUE;
    }
    if (r != 0)
        return ReportFile(lib, file);
    // Adding 1 makes the file's -1 marker 0 and label 0 into 1. INT_MAX is left as it is to avoid
    // overflow; such a label still fails the range checks of its callers.
    for (std::int64_t i = 0; i < out.n; ++i)
        out.v[i] = out.v[i] == INT_MAX ? INT_MAX : out.v[i] + 1;
    return 0;
}

// The number after "nCells:" in an owner file's note; -1 when there is none.
int NoteCells(const char* note)
{
    // Example: a note "nPoints:8 nCells:1 nFaces:6" gives 1. A note without the key, or without a
    // number after it, gives -1.
    const char* at = std::strstr(note, "nCells:");
    if (!at)
        return -1;
    int value = -1;
    // Skips the seven characters of "nCells:" and reads the number after them.
    if (std::sscanf(at + 7, "%d", &value) != 1)
        return -1;
    return value;
}

// The cell labels of one zone as read, 0-based, because ReadLabels does not add 1.
struct Zone
{
    IntBuf cells = {};
};

// Frees a zone and its labels. It is used as the destructor of the zones dictionary and for zones
// that are not kept.
void EndZone(void* object)
{
    Zone* zone = static_cast<Zone*>(object);
    Release(zone->cells);
    vsy_Free(zone);
}

// The cell zones of a mesh, name -> Zone; what reads before an unexpected token is kept.
int ReadCellZones(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file, vsy_Dictionary* zones)
{
    // A file that cannot be opened simply yields no zones and no error.
    if (!OpenData(lib, file))
        return 0;
    std::int64_t count = -1;
    // A list start that is malformed but not a token error returns 0 with no zones, so the mesh is
    // read as one region part.
    if (ListStart(lib, &count) != 1)
        return lib->ierr;
    char name[VDM_OPENFOAMLIBIO_WORD];
    for (;;) {
        // Each entry is "name { ... }". Anything else ends the scan, and the zones read so far are
        // kept.
        if (Next(lib) != VDM_OPENFOAM_TOKEN_WORD)
            break;
        vdm_OpenFOAMLibioGetWord(lib->io, name);
        if (Next(lib) != VDM_OPENFOAM_TOKEN_LBRACE)
            break;
        Zone* zone = static_cast<Zone*>(vsy_Malloc(sizeof(Zone)));
        if (!zone)
            return MemoryFailure(lib);
        *zone = Zone();
        // ok turns false at the first malformed entry. read records that a cellLabels list was
        // taken, because a zone without labels is not kept.
        bool ok = true, read = false;
        for (;;) {
            const int code = Next(lib);
            if (code == VDM_OPENFOAM_TOKEN_RBRACE)
                break;
            if (code != VDM_OPENFOAM_TOKEN_WORD) {
                ok = false;
                break;
            }
            // Only the cellLabels key is read. Any other key is passed over as a whole statement,
            // including nested dictionaries and binary lists.
            if (std::strcmp(lib->io->word, "cellLabels") != 0) {
                vdm_OpenFOAMLibioClearWord(lib->io);
                if (!SkipStatement(lib)) {
                    ok = false;
                    break;
                }
                continue;
            }
            vdm_OpenFOAMLibioClearWord(lib->io);
            // [List <label>] count ( labels )
            int c = Next(lib);
            // An optional "List<label>" prefix. The type can arrive as one word ending in ">", for
            // example "label>", or as a word followed by a separate ">" token.
            if (c == VDM_OPENFOAM_TOKEN_WORD && std::strcmp(lib->io->word, "List") == 0) {
                vdm_OpenFOAMLibioClearWord(lib->io);
                if (Next(lib) != VDM_OPENFOAM_TOKEN_LANGLE || Next(lib) != VDM_OPENFOAM_TOKEN_WORD) {
                    ok = false;
                    break;
                }
                const bool closed = lib->io->wordlen > 0 && lib->io->word[lib->io->wordlen - 1] == '>';
                vdm_OpenFOAMLibioClearWord(lib->io);
                if (!closed && Next(lib) != VDM_OPENFOAM_TOKEN_RANGLE) {
                    ok = false;
                    break;
                }
                c = Next(lib);
            }
            std::int64_t n = -1;
            // The count word is required here and must be non-negative, and the list's "(" must
            // follow it.
            if (c != VDM_OPENFOAM_TOKEN_WORD || !WordLabel(lib, &n) || n < 0 ||
                Next(lib) != VDM_OPENFOAM_TOKEN_LPAREN) {
                ok = false;
                break;
            }
            // Labels are appended, so a second cellLabels key in the same zone adds to the first.
            const int r = ReadLabels(lib, n, 0, zone->cells);
            if (r == 3) {
                EndZone(zone);
                return MemoryFailure(lib);
            }
            if (r != 0) {
                ok = false;
                break;
            }
            read = true;
            if (Next(lib) != VDM_OPENFOAM_TOKEN_SEMICOLON) {
                ok = false;
                break;
            }
        }
        // Only a zone that read a non-empty list without a token error is kept. A later zone of
        // the same name replaces the earlier one, and the earlier one is freed.
        if (read && zone->cells.n > 0 && !lib->ierr) {
            void* earlier = nullptr;
            vsy_DictionaryLookup(zones, name, &earlier);
            if (earlier)
                EndZone(earlier);
            vsy_DictionaryInsert(zones, name, zone);
            // On a failed insert the zone is not owned by the dictionary, so it is freed here.
            if (vsy_ObjectError(zones)) {
                EndZone(zone);
                return MemoryFailure(lib);
            }
        } else {
            EndZone(zone);
        }
        if (!ok)
            break;
    }
    return lib->ierr;
}

// One word followed by ";" into the text; false otherwise.
bool ValueWord(vdm_OpenFOAMLib* lib, char* text, int size)
{
    // Reads a "key value;" pair after the key. The value is copied and cut to `size`, and the word
    // is cleared so that the next token can be read.
    if (Next(lib) != VDM_OPENFOAM_TOKEN_WORD)
        return false;
    vsy_StringCopyN(lib->io->word, text, size);
    vdm_OpenFOAMLibioClearWord(lib->io);
    return Next(lib) == VDM_OPENFOAM_TOKEN_SEMICOLON;
}

int ReadBoundary(Build& b, MeshBuild& mesh, int meshindex)
{
    vdm_OpenFOAMLib* lib = b.lib;
    const vdm_OpenFOAMLibFile* file = mesh.dir->boundary;
    // A mesh without a boundary file has no patches, and this is not an error.
    if (!file)
        return 0;
    if (!OpenData(lib, file))
        return Report(lib, SYS_ERROR_FORMAT, "Invalid boundary file");
    std::int64_t count = -1;
    const int start = ListStart(lib, &count);
    if (start < 0)
        return lib->ierr;
    if (start == 0)
        return Report(lib, SYS_ERROR_FORMAT, "Invalid boundary file");
    int capacity = 0;
    for (;;) {
        int code = Next(lib);
        if (code == VDM_OPENFOAM_TOKEN_RPAREN)
            break;
        if (code == VDM_OPENFOAM_TOKEN_ERROR)
            return lib->ierr;
        if (code != VDM_OPENFOAM_TOKEN_WORD)
            return Report(lib, SYS_ERROR_FORMAT, "Invalid boundary file");
        // The patch array grows 8, 16, 32 and so on. The first patch reserves 8 entries.
        if (mesh.numpatches == capacity) {
            const int grown = capacity < 8 ? 8 : capacity * 2;
            void* p = vsy_ReallocArray(mesh.patches, grown, sizeof(vdm_OpenFOAMLibPatch));
            if (!p)
                return MemoryFailure(lib);
            mesh.patches = static_cast<vdm_OpenFOAMLibPatch*>(p);
            capacity = grown;
        }
        vdm_OpenFOAMLibPatch& patch = mesh.patches[mesh.numpatches];
        // Each patch starts zeroed. Its processor comes from the points file, and the relative
        // match tolerance defaults to 1e-7 until the file gives one.
        std::memset(&patch, 0, sizeof patch);
        vdm_OpenFOAMLibioGetWord(lib->io, patch.name);
        patch.processor = mesh.dir->points ? mesh.dir->points->processor : -1;
        patch.matchtolerance = 1e-7;
        patch.meshdir = mesh.dir;
        patch.mesh = meshindex;
        if (Next(lib) != VDM_OPENFOAM_TOKEN_LBRACE)
            return Report(lib, SYS_ERROR_FORMAT, "Invalid boundary file");
        for (;;) {
            code = Next(lib);
            if (code == VDM_OPENFOAM_TOKEN_RBRACE)
                break;
            if (code == VDM_OPENFOAM_TOKEN_ERROR)
                return lib->ierr;
            if (code != VDM_OPENFOAM_TOKEN_WORD)
                return Report(lib, SYS_ERROR_FORMAT, "Invalid boundary file");
            char key[VDM_OPENFOAMLIBIO_WORD];
            vdm_OpenFOAMLibioGetWord(lib->io, key);
            char value[VDM_OPENFOAMLIBIO_WORD];
            bool ok = true;
            if (std::strcmp(key, "type") == 0) {
                // type and physicalType are copied and cut to the size of their fields.
                ok = ValueWord(lib, patch.type, sizeof patch.type);
            } else if (std::strcmp(key, "physicalType") == 0) {
                ok = ValueWord(lib, patch.physicaltype, sizeof patch.physicaltype);
            } else if (std::strcmp(key, "nFaces") == 0 || std::strcmp(key, "startFace") == 0) {
                // v stays -1 when the value is not a number, so the range check below rejects the
                // patch even if ValueWord succeeded.
                int v = -1;
                ok = ValueWord(lib, value, sizeof value) && std::sscanf(value, "%d", &v) == 1;
                (key[0] == 'n' ? patch.nfaces : patch.startface) = v;
            } else if (std::strcmp(key, "matchTolerance") == 0) {
                double v = 0;
                ok = ValueWord(lib, value, sizeof value);
                if (ok) {
                    // from_chars reads a real without depending on the locale. Only a non-negative
                    // tolerance is accepted.
                    const std::from_chars_result r = std::from_chars(value, value + std::strlen(value), v);
                    ok = r.ec == std::errc() && v >= 0;
                    patch.matchtolerance = v;
                }
            } else {
                // Any other key is passed over with its value, which may be a dictionary or a
                // binary list.
                ok = SkipStatement(lib);
            }
            if (lib->ierr)
                return lib->ierr;
            if (!ok)
                return Report(lib, SYS_ERROR_FORMAT, "Invalid boundary file");
        }
        // The patch's faces must be faces of the mesh.
        if (patch.nfaces < 0 || patch.startface < 0 ||
            static_cast<std::int64_t>(patch.startface) + patch.nfaces > mesh.numfaces)
            return Report(lib, SYS_ERROR_FORMAT, "Invalid boundary file");
        // Counted only after its face range passed the check. For example, with 100 faces,
        // startFace 90 and nFaces 10 is accepted, but nFaces 11 is rejected.
        ++mesh.numpatches;
    }
    return 0;
}

// The part of a name: an existing part of that name, or a new one.
int PartNamed(vdm_OpenFOAMLib* lib, const char* name)
{
    // A linear search over the existing parts by name. The first part with an equal name is
    // reused.
    int n = 0;
    vis_ConnectNumPart(lib->connect, &n);
    char partname[VDM_OPENFOAMLIB_TEXT + 8];
    for (int k = 1; k <= n; ++k) {
        int id = 0;
        vis_ConnectPartIdName(lib->connect, k, &id, partname);
        if (std::strcmp(partname, name) == 0)
            return id;
    }
    // A new id is above both the running counter and the current number of parts. For example,
    // with 3 parts and partcounter 5, the new part is 6.
    const int id = lib->partcounter + 1 > n + 1 ? lib->partcounter + 1 : n + 1;
    vis_ConnectSetPartName(lib->connect, id, name);
    lib->partcounter = id;
    return id;
}

// The part of a region's cells, made on first use.
int RegionPart(vdm_OpenFOAMLib* lib, const char* region)
{
    // Parts of regions are remembered by region name. A stored value of 0 means that none has been
    // made yet.
    int part = 0;
    vsy_IntDictLookup(lib->regionparts, region, &part);
    if (part > 0)
        return part;
    // The part takes the next counter value and the region's name.
    part = ++lib->partcounter;
    vis_ConnectSetPartName(lib->connect, part, region);
    vsy_IntDictInsert(lib->regionparts, region, part);
    return part;
}

// Owner and neighbour, cell zones, cell numbers and parts, and the boundary of one mesh.
int ReadCells(Build& b, MeshBuild& mesh, int meshindex)
{
    vdm_OpenFOAMLib* lib = b.lib;
    vdm_OpenFOAMLibMeshDir* dir = mesh.dir;
    // Without an owner file no face has a cell, so the mesh is reported as an invalid faces file.
    if (!dir->owner)
        return Report(lib, SYS_ERROR_FORMAT, "Invalid faces file");
    if (const int code = ReadLabelFile(lib, dir->owner, mesh.owner))
        return code;
    if (dir->neighbour) {
        if (const int code = ReadLabelFile(lib, dir->neighbour, mesh.neighbour))
            return code;
    }
    // The neighbour list ends at its first -1.
    for (std::int64_t i = 0; i < mesh.neighbour.n; ++i)
        if (mesh.neighbour.v[i] == 0) {
            // After ReadLabelFile added 1, a -1 label reads as 0. The list is cut there, and faces
            // from that index on have no neighbour.
            mesh.neighbour.n = i;
            break;
        }
    // Every face has an owner; internal faces come first.
    if (mesh.owner.n < mesh.numfaces)
        return ReportFile(lib, dir->owner);
    // A neighbour list longer than the faces cannot belong to this mesh.
    if (mesh.neighbour.n > mesh.numfaces)
        return ReportFile(lib, dir->neighbour);

    vsy_Dictionary* zones = vsy_DictionaryBegin();
    if (!zones)
        return MemoryFailure(lib);
    // A zone read failure is kept in code, and the cell numbering below is skipped when it is set.
    int code = dir->cellzones ? ReadCellZones(lib, dir->cellzones, zones) : 0;
    int zonecount = 0;
    vsy_DictionaryCount(zones, &zonecount);

    // The number of cells: the owner's note, else the largest label; never more than the
    // faces could bound.
    int largest = 0;
    // Every owner label must be at least 0 in the file, which is 1 after the shift. The largest
    // one gives a lower bound on the cell count.
    for (int f = 0; f < mesh.numfaces; ++f) {
        if (mesh.owner.v[f] < 1) {
            // An error from the zones comes first and is not overwritten by this one.
            code = code ? code : ReportFile(lib, dir->owner);
            break;
        }
        if (mesh.owner.v[f] > largest)
            largest = mesh.owner.v[f];
    }
    for (std::int64_t f = 0; code == 0 && f < mesh.neighbour.n; ++f)
        if (mesh.neighbour.v[f] < 1)
            code = ReportFile(lib, dir->neighbour);
    // The count in the owner file's note is used when present. Neighbour labels count toward the
    // largest only when no note exists; neighbours past the note's count are rejected further
    // down.
    int n = NoteCells(dir->owner->note);
    if (n < 0)
        for (std::int64_t f = 0; f < mesh.neighbour.n; ++f)
            if (mesh.neighbour.v[f] > largest)
                largest = mesh.neighbour.v[f];
    if (n < largest)
        n = largest;
    // Each face bounds at most two cells, so more than twice the faces cannot be right. The
    // running total over all meshes must also stay within int.
    if (code == 0 && (static_cast<std::int64_t>(n) > 2 * static_cast<std::int64_t>(mesh.numfaces) ||
                      static_cast<std::int64_t>(b.totalcells) + n > INT_MAX))
        code = ReportFile(lib, dir->owner);

    if (code == 0) {
        mesh.firstcell = b.totalcells;
        mesh.numcells = n;
        b.totalcells += n;
        dir->numcells = n;
        // Without zones, every cell of the mesh goes to its region's part. With zones, cells that
        // belong to no zone keep part 0 and get no part association.
        const int part = zonecount == 0 ? RegionPart(lib, dir->points->region) : 0;
        // Cell i of this mesh becomes element firstcell + i + 1, and cellpart grows to cover all
        // cells read so far.
        if (!NewIds(dir->cellids) || !Reserve(b.cellpart, b.totalcells))
            code = MemoryFailure(lib);
        for (int i = 0; code == 0 && i < n; ++i) {
            vsy_IntVecSet(dir->cellids, i, mesh.firstcell + i + 1);
            b.cellpart.v[mesh.firstcell + i] = part;
        }
        // Set even after a failure. ReleaseBuild frees the buffer by its pointer, not its count.
        b.cellpart.n = b.totalcells;
        if (code == 0 && vsy_ObjectError(dir->cellids))
            code = MemoryFailure(lib);
    }
    if (code == 0 && zonecount > 0) {
        const char* name = nullptr;
        void* value = nullptr;
        vsy_DictionaryInitIterOrder(zones);
        // Zones are taken in dictionary order. A cell in several zones ends in the part of the
        // last zone that names it.
        for (vsy_DictionaryNextIter(zones, &name, &value); name; vsy_DictionaryNextIter(zones, &name, &value)) {
            const Zone* zone = static_cast<const Zone*>(value);
            const int part = PartNamed(lib, name);
            for (std::int64_t i = 0; i < zone->cells.n; ++i) {
                const int cell = zone->cells.v[i];
                // Zone labels are 0-based. Labels outside the mesh's cells are passed over without
                // an error.
                if (cell >= 0 && cell < n)
                    b.cellpart.v[mesh.firstcell + cell] = part;
            }
        }
    }
    // The zones are freed on every path before the code is checked.
    vsy_DictionaryForEach(zones, EndZone);
    vsy_DictionaryEnd(zones);
    if (code)
        return code;

    for (std::int64_t f = 0; f < mesh.neighbour.n; ++f) {
        // n is final here, so a neighbour label above it names a cell that no owner bounds.
        if (mesh.neighbour.v[f] > n) {
            lib->ierr = SYS_ERROR_OPERATION;
            vsy_ErrorReportf(ApiName(lib), SYS_ERROR_OPERATION, "Neighbor list references cell= %d with no owner",
                             mesh.neighbour.v[f]);
            return SYS_ERROR_OPERATION;
        }
        // Turns local labels into global element numbers. For example, with firstcell 10, file
        // label 3 became 4 and now becomes 14, which is the element given to cell 3.
        mesh.neighbour.v[f] += mesh.firstcell;
    }
    for (int f = 0; f < mesh.numfaces; ++f)
        mesh.owner.v[f] += mesh.firstcell;
    // Owner entries past the faces are dropped, so owner.n equals numfaces from here on.
    mesh.owner.n = mesh.numfaces;
    // The boundary is read last, because its check of patch ranges needs numfaces.
    return ReadBoundary(b, mesh, meshindex);
}

// ---------------------------------------------------------------------------------------
// Cell shapes and node lists.

// The face kind of vis_ShapeAddFace for a face of n nodes.
int FaceKind(int n)
{
    // The face-kind code for vis_ShapeAddFace, chosen by node count: 2 nodes give 1, 3 nodes give
    // 2, and any other count gives 3.
    return n == 2 ? 1 : n == 3 ? 2 : 3;
}

// Adds a face to a cell's node list: the owner receives it reversed, the neighbour as
// stored (each then sees its normal pointing inwards); a polyhedron receives the face's
// closed loop.
// The same for a cell's node list of count entries and its shape (face: room for n + 1).
void PlaceFace(int shape, bool owner, const int* nodes, int n, int count, int* list, int* face)
{
    // A polyhedron receives each face as a closed polygon of n + 1 nodes. The face buffer must
    // therefore hold n + 1 values, which is why the scratch buffer reserves MaxFaceSize + 1.
    if (shape == VIS_SHAPE_POLYHEDRON) {
        for (int i = 0; i < n; ++i)
            face[i] = owner ? nodes[n - 1 - i] : nodes[i];
        face[n] = face[0];
        vis_ShapeAddFace(shape, VIS_SHAPE_POLYGON, n + 1, face, count, list);
        return;
    }
    // A neighbour takes the face as stored.
    if (owner)
        for (int i = 0; i < n; ++i)
            face[i] = nodes[n - 1 - i];
    // Only owner faces use the reversed copy. A neighbour face is passed straight from the face
    // store.
    vis_ShapeAddFace(shape, FaceKind(n), n, owner ? face : nodes, count, list);
}

// Used in the mending pass to add one face to a cell that was redefined as a polyhedron. Cells
// without a node list are left alone.
void AddFaceTo(vis_Connect* connect, int cell, bool owner, const int* nodes, int n, IntBuf& scratch)
{
    int count = 0;
    int* list = nullptr;
    vis_ConnectElemNodePtr(connect, cell, &count, &list);
    if (!list || count < 1)
        return;
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(connect, cell, &shape, &maxi, &maxj, &maxk);
    PlaceFace(shape, owner, nodes, n, count, list, scratch.v);
}

// Empties the node list of a redefined cell, so that the faces added afterwards start from an
// empty list.
void ZeroList(vis_Connect* connect, int cell)
{
    int count = 0;
    int* list = nullptr;
    vis_ConnectElemNodePtr(connect, cell, &count, &list);
    if (list && count > 0)
        vsy_IntZero(list, count);
}

// The largest face over all built meshes. It sizes the scratch and work buffers.
int MaxFaceSize(const Build& b)
{
    int most = 0;
    for (int m = 0; m < b.nmeshes; ++m)
        most = std::max(most, b.meshes[m].maxface);
    return most;
}

// Runs fn(nodes, size, owner, neighbour) over every face of the built meshes.
template <typename Fn> void ForEachFace(const Build& b, Fn fn)
{
    // owner and neighbour are global element numbers by now, and neighbour is 0 for a boundary
    // face.
    for (int m = 0; m < b.nmeshes; ++m) {
        const MeshBuild& mesh = b.meshes[m];
        for (int f = 0; f < mesh.numfaces; ++f)
            fn(FaceNodes(mesh, f), FaceSize(mesh, f), mesh.owner.v[f],
               f < mesh.neighbour.n ? mesh.neighbour.v[f] : 0);
    }
}

int BuildCells(Build& b)
{
    vdm_OpenFOAMLib* lib = b.lib;
    vis_Connect* connect = lib->connect;
    const int ncells = b.totalcells;
    // Also covers a build where every mesh has zero cells.
    if (ncells < 1)
        return Report(lib, SYS_ERROR_OPERATION, "No nodes or elements detected");
    // The cells (bounded by the faces) become elements 1..ncells: their tables sized once.
    vis_ConnectReserveElems(connect, ncells);
    if (vis_ConnectError(connect))
        return MemoryFailure(lib);
    IntBuf scratch = {};
    // One more value than the largest face, for the closing node PlaceFace adds for polyhedra.
    if (!Reserve(scratch, static_cast<std::int64_t>(MaxFaceSize(b)) + 1))
        return MemoryFailure(lib);
    // Broken cells are found while the cells are built and mended after all of them.
    unsigned char* broken = static_cast<unsigned char*>(vsy_MallocArray(static_cast<std::int64_t>(ncells) + 1, 1));
    if (!broken) {
        Release(scratch);
        return MemoryFailure(lib);
    }
    vsy_ByteZero(broken, static_cast<std::int64_t>(ncells) + 1);
    int nbroken = 0;

    // Cell by cell, with the cell's faces gathered first (its owned and neighboured faces in
    // face order, each with its side): the cell is classified from them, given its shape
    // and receives them at once, so that the classification needs one cell's record only
    // and the node list is looked up once per cell.
    const bool decomposed = lib->numprocessors > 0;
    int code = 0;
    IntBuf first = {}, sides = {}, counts = {};
    const int** faces = nullptr;
    std::int64_t room = 0; // of counts and faces
    // c walks the element numbers across the meshes in order, matching the firstcell each mesh was
    // given in ReadCells.
    for (int m = 0, c = 1; m < b.nmeshes && code == 0; ++m) {
        const MeshBuild& mesh = b.meshes[m];
        const int processor = mesh.dir->points->processor;
        // The sides of the mesh's cells, cell by cell: 2f for the owner of face f, 2f+1 for
        // its neighbour (unsigned: f is any int). Positions in them are ints.
        const std::int64_t nsides = static_cast<std::int64_t>(mesh.numfaces) + mesh.neighbour.n;
        // Each face gives one side to its owner and, if it is internal, one to its neighbour. The
        // total must fit int, because positions in sides are ints.
        if (nsides > INT_MAX || !Reserve(first, static_cast<std::int64_t>(mesh.numcells) + 1) ||
            !Reserve(sides, nsides)) {
            code = MemoryFailure(lib);
            break;
        }
        // A counting sort: owner minus firstcell is the cell index plus 1, so cell i's face count
        // collects at first[i + 1].
        vsy_IntZero(first.v, static_cast<std::int64_t>(mesh.numcells) + 1);
        for (int f = 0; f < mesh.numfaces; ++f) {
            ++first.v[mesh.owner.v[f] - mesh.firstcell];
            if (f < mesh.neighbour.n)
                ++first.v[mesh.neighbour.v[f] - mesh.firstcell];
        }
        // Counts at i+1 become the starts at i.
        int most = 0;
        // Turns the counts into starts and sets first[numcells] to the total. For example, cells
        // with 3, 2 and 4 faces give 0, 3, 5, 9.
        for (int i = 0, at = 0; i <= mesh.numcells; ++i) {
            const int count = i < mesh.numcells ? first.v[i + 1] : 0;
            first.v[i] = at;
            at += count;
            most = std::max(most, count);
        }
        // faces and counts grow to the most faces of any single cell, and are reused for every
        // cell and every mesh.
        if (most > room) {
            const int** grown = static_cast<const int**>(vsy_ReallocArray(faces, most, sizeof(const int*)));
            if (grown)
                faces = grown;
            if (!grown || !Reserve(counts, most)) {
                code = MemoryFailure(lib);
                break;
            }
            room = most;
        }
        for (int f = 0; f < mesh.numfaces; ++f) {
            // Side 2f is the owner side and 2f + 1 the neighbour side. The unsigned arithmetic
            // keeps 2f defined for any f, and the side is read back with an unsigned shift.
            const unsigned side = 2u * static_cast<unsigned>(f);
            // first[cell] is advanced as each side is placed. For the example above, after the
            // fill first holds 3, 5, 9, 9.
            sides.v[first.v[mesh.owner.v[f] - mesh.firstcell - 1]++] = static_cast<int>(side);
            if (f < mesh.neighbour.n)
                sides.v[first.v[mesh.neighbour.v[f] - mesh.firstcell - 1]++] = static_cast<int>(side + 1);
        }
        // The fill moved every start to the next cell's: cell i's sides start at first[i-1].
        for (int i = 0; i < mesh.numcells && code == 0; ++i, ++c) {
            // After the fill, cell i's sides run from first[i - 1] (or 0 for cell 0) up to
            // first[i].
            const int begin = i > 0 ? first.v[i - 1] : 0;
            const int end = first.v[i];
            for (int k = begin; k < end; ++k) {
                const int f = static_cast<int>(static_cast<unsigned>(sides.v[k]) >> 1);
                counts.v[k - begin] = FaceSize(mesh, f);
                faces[k - begin] = FaceNodes(mesh, f);
            }
            int shape = 0, length = 0;
            // The cell's shape and length come from its face sizes and node lists alone. length
            // matters only for polygons and polyhedra.
            vdm_CellClassify(end - begin, counts.v, faces, &shape, &length);
            const bool poly = shape == VIS_SHAPE_POLYGON || shape == VIS_SHAPE_POLYHEDRON;
            // A polygon or polyhedron needs at least 2 entries and no more than the connectivity
            // can store.
            if (poly && (length < 2 || length > VIS_CONNECT_MAXPOLYNODES)) {
                // A cell without faces, or with more than a polyhedron can hold.
                code = ReportFile(lib, mesh.dir->owner);
                break;
            }
            vis_ConnectSetTopology(connect, c, shape, poly ? length : 0, 0, 0);
            // Part 0 means no part, so no association is set.
            if (b.cellpart.v[c - 1] > 0)
                vis_ConnectSetElemAssoc(connect, VIS_ASSOC_PART, c, b.cellpart.v[c - 1]);
            // Processors are numbered from 0 in the files and from 1 in the domain association.
            if (decomposed && processor >= 0)
                vis_ConnectSetElemAssoc(connect, kAssocDomain, c, processor + 1);
            if (vis_ConnectError(connect)) {
                code = MemoryFailure(lib);
                break;
            }
            // The cell's node list, looked up once: emptied, given the cell's faces, checked.
            int count = 0;
            int* list = nullptr;
            vis_ConnectElemNodePtr(connect, c, &count, &list);
            // The list is zeroed and each face is placed into it. Any entry still below 1
            // afterwards means the faces did not fill the shape's nodes, and the cell is marked
            // broken.
            bool complete = list && count > 0;
            if (complete) {
                vsy_IntZero(list, count);
                for (int k = begin; k < end; ++k) {
                    const int f = static_cast<int>(static_cast<unsigned>(sides.v[k]) >> 1);
                    // An even side is the owner side, and the owner receives the face reversed.
                    const bool owner = (sides.v[k] & 1) == 0;
                    PlaceFace(shape, owner, FaceNodes(mesh, f), FaceSize(mesh, f), count, list, scratch.v);
                }
                for (int i = 0; i < count && complete; ++i)
                    complete = list[i] >= 1;
            }
            if (!complete) {
                broken[c] = 1;
                ++nbroken;
            }
        }
    }
    Release(first);
    Release(sides);
    Release(counts);
    vsy_Free(faces);
    // On failure every buffer is freed before returning. The elements defined so far stay in the
    // connectivity.
    if (code) {
        vsy_Free(broken);
        Release(scratch);
        return code;
    }

    // A cell whose faces did not fit its shape (a face turned the wrong way, a wedge whose
    // quadrilaterals do not meet its triangles) becomes the polyhedron of its faces.
    if (nbroken > 0) {
        IntBuf lengths = {};
        if (!Reserve(lengths, static_cast<std::int64_t>(ncells) + 1)) {
            vsy_Free(broken);
            Release(scratch);
            return MemoryFailure(lib);
        }
        vsy_IntZero(lengths.v, static_cast<std::int64_t>(ncells) + 1);
        ForEachFace(b, [&](const int*, int size, int owner, int neighbour) {
            const std::int64_t add = static_cast<std::int64_t>(size) + 1;
            // A broken cell's length is the sum of its faces' sizes plus one closing node each,
            // capped at INT_MAX. For example, 2 triangles and 3 quadrilaterals give 2*4 + 3*5 =
            // 23.
            if (broken[owner])
                lengths.v[owner] = static_cast<int>(std::min<std::int64_t>(lengths.v[owner] + add, INT_MAX));
            if (neighbour > 0 && broken[neighbour])
                lengths.v[neighbour] =
                    static_cast<int>(std::min<std::int64_t>(lengths.v[neighbour] + add, INT_MAX));
        });
        // Redefinition is switched on only while broken cells get their new polyhedron topology,
        // and switched off again afterwards.
        vis_ConnectSetParami(connect, VIS_CONNECT_REDEFINE, 1);
        for (int c = 1; c <= ncells && code == 0; ++c) {
            if (!broken[c])
                continue;
            // A length over the polyhedron limit cannot be stored. Within this cap the sum cannot
            // overflow.
            if (lengths.v[c] > VIS_CONNECT_MAXPOLYNODES) {
                code = Report(lib, SYS_ERROR_FORMAT, "Invalid faces file");
                break;
            }
            vis_ConnectSetTopology(connect, c, VIS_SHAPE_POLYHEDRON, lengths.v[c], 0, 0);
            // The new list is emptied before the second pass adds the cell's faces to it.
            ZeroList(connect, c);
            if (vis_ConnectError(connect))
                code = MemoryFailure(lib);
        }
        vis_ConnectSetParami(connect, VIS_CONNECT_REDEFINE, 0);
        if (code == 0)
            ForEachFace(b, [&](const int* nodes, int size, int owner, int neighbour) {
                if (broken[owner])
                    AddFaceTo(connect, owner, true, nodes, size, scratch);
                if (neighbour > 0 && broken[neighbour])
                    AddFaceTo(connect, neighbour, false, nodes, size, scratch);
            });
        Release(lengths);
    }
    vsy_Free(broken);
    Release(scratch);
    if (code)
        return code;
    // Runs once, after every polyhedron has its faces.
    vis_ConnectPolyUpdate(connect);
    // From here on, elements 1..ncells are the cells; boundary face elements added later take
    // numbers after them.
    lib->numcells = ncells;
    lib->numelems = ncells;
    if (vis_ConnectError(connect))
        return MemoryFailure(lib);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Sets.

vis_IdTran* NewSet(const char* name, int parenttype, int childtype)
{
    // A set of entities of parenttype, with child entities of childtype (0 when the set holds
    // plain ids), named `name`.
    vis_IdTran* set = vis_IdTranBegin();
    if (!set)
        return nullptr;
    vis_IdTranSetEntType(set, parenttype, childtype);
    vis_IdTranSetName(set, name);
    return set;
}

// The set of a name in a table and its name dictionary, made on first use with the next
// number; null when memory fails.
vis_IdTran* NamedSet(vsy_HashTable* table, vsy_Dictionary* names, int* counter, const char* name, int parenttype,
                     int ident)
{
    // Names are unique per table. A second file or patch with the same name adds to the set found
    // here.
    void* found = nullptr;
    vsy_DictionaryLookup(names, name, &found);
    if (found)
        return static_cast<vis_IdTran*>(found);
    vis_IdTran* set = NewSet(name, parenttype, 0);
    if (!set)
        return nullptr;
    // The set's number in the table is counter + 1. Its ident is that number unless the caller
    // gives one, as AddPatches does to match a part.
    const int number = *counter + 1;
    vis_IdTranSetIdent(set, ident > 0 ? ident : number);
    vsy_HashTableInsert(table, number, set);
    vsy_DictionaryInsert(names, name, set);
    // If either insert failed, both are undone and the set is ended, and the counter is not
    // advanced.
    if (vsy_ObjectError(table) || vsy_ObjectError(names)) {
        vsy_HashTableRemove(table, number);
        vsy_DictionaryRemove(names, name);
        vis_IdTranEnd(set);
        return nullptr;
    }
    *counter = number;
    return set;
}

// Finds the built mesh of a file by its mesh directory path. Files of meshes this library did not
// read yield null.
const MeshBuild* BuiltMesh(const Build& b, const char* path)
{
    for (int m = 0; m < b.nmeshes; ++m)
        if (path && std::strcmp(b.meshes[m].dir->path, path) == 0)
            return &b.meshes[m];
    return nullptr;
}

int ReadSets(Build& b)
{
    vdm_OpenFOAMLib* lib = b.lib;
    // The files are visited in path order; the dictionary is not changed meanwhile.
    // The set files in path order.
    int count = 0;
    // The set files are filtered in place into the front of the same array, so the array freed at
    // the end is the one returned here.
    vdm_OpenFOAMLibFile** list = reinterpret_cast<vdm_OpenFOAMLibFile**>(vdm_OpenFOAMLib_SortedValues(lib->files, &count));
    if (!list)
        return MemoryFailure(lib);
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(list[i]->cls, "cellSet") == 0 || std::strcmp(list[i]->cls, "pointSet") == 0)
            list[n++] = list[i];
    int code = 0;
    IntBuf labels = {};
    for (int i = 0; i < n && code == 0; ++i) {
        vdm_OpenFOAMLibFile* file = list[i];
        const MeshBuild* mesh = BuiltMesh(b, file->meshdir);
        if (!mesh)
            continue;
        // The labels come back raised by 1, which is undone below.
        if ((code = ReadLabelFile(lib, file, labels)) != 0)
            break;
        // Only cellSet and pointSet files are left in the list, so the first letter tells them
        // apart.
        const bool cells = file->cls[0] == 'c';
        // Cell sets are element sets with entity type 4, and point sets are node sets with type 1.
        // Sets of the same object name from several meshes, such as processors, fill one set.
        vis_IdTran* set = cells ? NamedSet(lib->elemsets, lib->elemsetnames, &lib->numelemsets, file->object, 4, 0)
                                : NamedSet(lib->nodesets, lib->nodesetnames, &lib->numnodesets, file->object, 1, 0);
        if (!set) {
            code = MemoryFailure(lib);
            break;
        }
        vsy_IntVec* ids = cells ? mesh->dir->cellids : mesh->dir->pointids;
        // A label must be a cell or point of its own mesh. The first label outside that range
        // fails the whole read.
        const int limit = cells ? mesh->numcells : mesh->dir->numpoints;
        for (std::int64_t k = 0; k < labels.n; ++k) {
            const int label = labels.v[k] - 1;
            if (label < 0 || label >= limit) {
                code = ReportFile(lib, file);
                break;
            }
            // The mesh-local label is turned into its model element or node number.
            vis_IdTranAddId(set, IdAt(ids, label));
        }
        if (code == 0 && vsy_ObjectError(set))
            code = MemoryFailure(lib);
    }
    Release(labels);
    vsy_Free(list);
    return code;
}

// ---------------------------------------------------------------------------------------
// Patches.

bool Contains(const char* text, const char* part)
{
    // True when `part` occurs anywhere in `text`.
    return std::strstr(text, part) != nullptr;
}

// 1 when the name is exactly "procBoundary<a>to<b>"; a and b are set when the name starts so.
int ExactProcessorPatch(const char* name, int* a, int* b)
{
    *a = *b = -1;
    // sscanf also accepts names that merely start this way. Formatting the numbers back and
    // comparing rejects the rest. For example, "procBoundary0to1throughinlet" returns 0 with a = 0
    // and b = 1.
    if (std::sscanf(name, "procBoundary%dto%d", a, b) != 2)
        return 0;
    char rebuilt[VDM_OPENFOAMLIB_NAME + 32];
    vsy_StringFormat(rebuilt, sizeof rebuilt, "procBoundary%dto%d", *a, *b);
    // The comparison also rejects forms sscanf would accept but that do not print back the same,
    // such as "procBoundary01to1".
    return std::strcmp(rebuilt, name) == 0 ? 1 : 0;
}

// The local face of a cell whose nodes are those of the patch face; 0 when none.
int MatchFace(vis_Connect* connect, int cell, const int* nodes, int n, int* cellnodes)
{
    int nfaces = 0;
    // Compares the patch face with each face of the cell. cellnodes must have room for the cell's
    // largest face.
    vis_ConnectElemNum(connect, 3, cell, &nfaces);
    for (int k = 1; k <= nfaces; ++k) {
        int m = 0;
        vis_ConnectElemCon(connect, 3, cell, k, &m, cellnodes);
        // Counts must be equal. With equal counts, every cell-face node found among the patch
        // nodes means the same node set in any order.
        if (m != n)
            continue;
        bool all = true;
        for (int i = 0; i < m && all; ++i) {
            bool found = false;
            for (int j = 0; j < n && !found; ++j)
                found = nodes[j] == cellnodes[i];
            all = found;
        }
        if (all)
            return k;
    }
    return 0;
}

// A boundary face element for face `local` of a cell (or, without a matching face, for the
// patch face itself); its element number, 0 when it could not be made (the connectivity
// has reported why).
int AddFaceElement(vdm_OpenFOAMLib* lib, int cell, int local, const int* nodes, int n, IntBuf& work)
{
    vis_Connect* connect = lib->connect;
    // The new element takes the next number. lib->numelems advances only when the element was
    // made.
    const int element = lib->numelems + 1;
    int shape = 0, maxi = 0, maxj = 0;
    int count = 0;
    int* list = work.v;
    // With a matching cell face, the shape and nodes come from the cell, so the element follows
    // the cell's face orientation.
    if (local > 0) {
        vis_ConnectElemTopo(connect, 3, cell, local, &shape, &maxi, &maxj);
        vis_ConnectElemCon(connect, 3, cell, local, &count, list);
    } else {
        count = n;
        for (int i = 0; i < n; ++i)
            list[i] = nodes[i];
        // Without a match, the patch face's own nodes are used, and its shape is chosen by node
        // count.
        shape = n == 3 ? VIS_SHAPE_TRI : n == 4 ? VIS_SHAPE_QUAD : VIS_SHAPE_POLYGON;
        maxi = 0;
        if (shape == VIS_SHAPE_POLYGON)
            list[count++] = nodes[0];
    }
    // A polygon's node list is closed by repeating its first node unless it is already closed.
    // maxi is then the count including that node; for example, 5 nodes become 6.
    if (shape == VIS_SHAPE_POLYGON) {
        if (count > 0 && list[count - 1] != list[0])
            list[count++] = list[0];
        maxi = count;
        maxj = 0;
    }
    if (count < 1)
        return 0;
    // maxj is passed on only for shapes taken from a cell face. A polygon gets 0.
    vis_ConnectSetTopology(connect, element, shape, maxi, shape == VIS_SHAPE_POLYGON ? 0 : maxj, 0);
    vis_ConnectSetElemNode(connect, element, list);
    if (vis_ConnectError(connect))
        return 0;
    lib->numelems = element;
    return element;
}

// A face-element set owns its vdm_OpenFOAMLibPatchSet record, which is freed with it.
void EndPatchSet(void* object)
{
    vis_IdTran* set = static_cast<vis_IdTran*>(object);
    void* record = nullptr;
    vis_IdTranGetUserPtr(set, &record);
    vsy_Free(record);
    vis_IdTranEnd(set);
}

int AddPatches(Build& b, MeshBuild& mesh)
{
    vdm_OpenFOAMLib* lib = b.lib;
    vis_Connect* connect = lib->connect;
    vdm_OpenFOAMLibMeshDir* dir = mesh.dir;
    // Processor and region come from the mesh's points file. They are stored in each face-element
    // set's record and used for the processor patch keys.
    const int processor = dir->points->processor;
    const char* region = dir->points->region;
    IntBuf work = {};
    int maxnodes = 0;
    // work must hold a cell face in MatchFace, which is bounded by the element node maximum, and a
    // patch face plus its closing node in AddFaceElement.
    vis_ConnectMaxElemNode(connect, &maxnodes);
    if (!Reserve(work, static_cast<std::int64_t>(maxnodes) + MaxFaceSize(b) + 2))
        return MemoryFailure(lib);
    // The patch start and size dictionaries of a mesh directory are created on first use and kept
    // in the directory.
    if (!dir->patchstart)
        dir->patchstart = vsy_IntDictBegin();
    if (!dir->patchsize)
        dir->patchsize = vsy_IntDictBegin();
    int code = dir->patchstart && dir->patchsize ? 0 : MemoryFailure(lib);
    for (int p = 0; p < mesh.numpatches && code == 0; ++p) {
        vdm_OpenFOAMLibPatch& patch = mesh.patches[p];
        // Empty patches get no sets and no entries.
        if (patch.nfaces == 0)
            continue;
        // A "procBoundary...through<name>" patch is not treated as a processor patch; it joins the
        // face set of the name after "through". For example, "procBoundary0to1throughinlet" groups
        // with "inlet".
        const char* through = std::strstr(patch.name, "through");
        const bool processorPatch = Contains(patch.name, "procBoundary") && !through;
        const char* group = Contains(patch.name, "procBoundary") && through ? through + 7 : patch.name;
        int a = -1, bnum = -1;
        const int exact = ExactProcessorPatch(patch.name, &a, &bnum);

        // The face set of the group.
        void* found = nullptr;
        // One face set per group name, shared by the patches of every mesh with that group.
        vsy_DictionaryLookup(lib->facesetnames, group, &found);
        vis_IdTran* faceset = static_cast<vis_IdTran*>(found);
        if (!faceset) {
            faceset = NewSet(group, 4, 3);
            if (!faceset) {
                code = MemoryFailure(lib);
                break;
            }
            // The set belongs to its table (or list) once it is stored there.
            if (lib->procapart && processorPatch) {
                vsy_ListAppend(lib->apartsets, faceset);
                if (vsy_ObjectError(lib->apartsets)) {
                    vis_IdTranEnd(faceset);
                    code = MemoryFailure(lib);
                    break;
                }
            } else {
                vis_IdTranSetIdent(faceset, lib->numfacesets + 1);
                vsy_HashTableInsert(lib->facesets, lib->numfacesets + 1, faceset);
                if (vsy_ObjectError(lib->facesets)) {
                    vis_IdTranEnd(faceset);
                    code = MemoryFailure(lib);
                    break;
                }
                ++lib->numfacesets;
            }
            // The name is inserted on both paths, so later patches of the group find the set.
            vsy_DictionaryInsert(lib->facesetnames, group, faceset);
            if (vsy_ObjectError(lib->facesetnames)) {
                code = MemoryFailure(lib);
                break;
            }
        }
        // Keyed "region name", so MergeProcessors can find the opposite patch. The value points
        // into mesh.patches and is valid until ReleaseBuild.
        if (processorPatch) {
            char key[2 * VDM_OPENFOAMLIB_NAME + 2];
            vsy_StringFormat(key, sizeof key, "%s %s", region, patch.name);
            vsy_DictionaryInsert(lib->procpatches, key, &patch);
        }

        // Boundary face elements, their set and their face-element set.
        vis_IdTran* elemset = nullptr;
        vis_IdTran* faceelemset = nullptr;
        int part = 0;
        // Boundary face elements are made when the library asks for them, except for exact
        // processor patches while those are kept apart.
        const bool elements = lib->boundaryfaces && !(lib->procapart && exact);
        if (lib->boundaryfaces) {
            // Exact processor names and names that are not processor names keep the patch name. A
            // "through" name uses the text after "through".
            const char* setname = exact || a < 0 ? patch.name : (through ? through + 7 : patch.name);
            vdm_OpenFOAMLibPatchSet* record =
                static_cast<vdm_OpenFOAMLibPatchSet*>(vsy_Malloc(sizeof(vdm_OpenFOAMLibPatchSet)));
            faceelemset = NewSet(setname, 4, 0);
            if (!record || !faceelemset) {
                vsy_Free(record);
                if (faceelemset)
                    vis_IdTranEnd(faceelemset);
                code = MemoryFailure(lib);
                break;
            }
            vsy_StringCopyN(setname, record->name, static_cast<int>(sizeof record->name));
            // patchflag records whether elements were made for this set, with the mesh's processor
            // and region.
            record->patchflag = elements ? 1 : 0;
            record->processor = processor;
            vsy_StringCopyN(region, record->region, static_cast<int>(sizeof record->region));
            vis_IdTranSetUserPtr(faceelemset, record);
            vsy_HashTableInsert(lib->faceelemsets, lib->numfaceelemsets + 1, faceelemset);
            if (vsy_ObjectError(lib->faceelemsets)) {
                EndPatchSet(faceelemset);
                code = MemoryFailure(lib);
                break;
            }
            ++lib->numfaceelemsets;
            if (elements) {
                void* known = nullptr;
                vsy_DictionaryLookup(lib->elemsetnames, setname, &known);
                elemset = static_cast<vis_IdTran*>(known);
                if (!elemset) {
                    // A new element set takes the next part number as its ident, and the part gets
                    // the set's name. An existing set gives its ident back as the part.
                    part = lib->partcounter + 1;
                    elemset = NamedSet(lib->elemsets, lib->elemsetnames, &lib->numelemsets, setname, 4, part);
                    if (!elemset) {
                        code = MemoryFailure(lib);
                        break;
                    }
                    lib->partcounter = part;
                    vis_ConnectSetPartName(connect, part, setname);
                } else {
                    vis_IdTranGetIdent(elemset, &part);
                }
            }
            // The patch's first entry in the group face set, 1-based. It is counted before this
            // patch's faces are added, so earlier patches of the group come first.
            int first = 0;
            vis_IdTranCount(faceset, 0, &first);
            vsy_IntDictInsert(dir->patchstart, patch.name, first + 1);
            vsy_IntDictInsert(dir->patchsize, patch.name, patch.nfaces);
        }

        // The faces.
        for (int k = 0; k < patch.nfaces && code == 0; ++k) {
            // Patch faces lie in startface..startface + nfaces - 1, which ReadBoundary checked
            // against numfaces.
            const int f = patch.startface + k;
            const int cell = mesh.owner.v[f];
            const int n = FaceSize(mesh, f);
            // local is 0 when no face of the owner cell has the same nodes, for example when the
            // cell was classified with faces differing from the stored ones.
            const int local = MatchFace(connect, cell, FaceNodes(mesh, f), n, work.v);
            int entries = 0;
            // Each entry pairs the owner element with its local face number, appended after the
            // set's current entries.
            vis_IdTranCount(faceset, 0, &entries);
            vis_IdTranSetId(faceset, entries + 1, cell);
            vis_IdTranSetEnt(faceset, entries + 1, local);
            if (elements) {
                const int element = AddFaceElement(lib, cell, local, FaceNodes(mesh, f), n, work);
                // A failed element takes the connectivity's error when there is one, otherwise an
                // operation error. In both cases it is stored in lib->ierr.
                if (element == 0) {
                    const int failed = vis_ConnectError(connect);
                    code = lib->ierr = failed ? failed : SYS_ERROR_OPERATION;
                    break;
                }
                // Each boundary face element gets the face element type on association 0, its
                // set's part, and its domain when it belongs to a processor.
                vis_ConnectSetElemAssoc(connect, 0, element, kFaceElementType);
                vis_ConnectSetElemAssoc(connect, VIS_ASSOC_PART, element, part);
                if (processor >= 0)
                    vis_ConnectSetElemAssoc(connect, kAssocDomain, element, processor + 1);
                vis_IdTranAddId(elemset, element);
                vis_IdTranAddId(faceelemset, element);
            }
            if (vis_ConnectError(connect) || vsy_ObjectError(faceset) || (elemset && vsy_ObjectError(elemset)) ||
                (faceelemset && vsy_ObjectError(faceelemset)))
                code = MemoryFailure(lib);
        }
        if (code)
            break;
        // The set's "Spec": 3 walls, 0 empty and plain patches, 14 any other type; processor
        // types keep theirs.
        if (std::strcmp(patch.type, "wall") == 0)
            vis_IdTranSetSpec(faceset, 3);
        else if (std::strcmp(patch.type, "empty") == 0 || std::strcmp(patch.type, "patch") == 0)
            vis_IdTranSetSpec(faceset, 0);
        else if (!Contains(patch.type, "processor"))
            vis_IdTranSetSpec(faceset, 14);
    }
    Release(work);
    return code;
}

// ---------------------------------------------------------------------------------------
// Processor boundaries.

// The root of a node in the merge map (every entry names a smaller node, 0 at a root).
int Root(vis_IdTran* map, int node)
{
    // Follows links down to a node that names no smaller node. A stored value not below the node
    // is treated as a root, so the walk always ends.
    for (;;) {
        int next = 0;
        vis_IdTranGetId(map, node, &next);
        if (next == 0 || next >= node)
            return node;
        node = next;
    }
}

// Puts two nodes into one class: the larger root then names the smaller one.
bool LinkNodes(vis_IdTran* map, int c, int d)
{
    // Joins two classes. The larger root is pointed at the smaller, so each class is named by its
    // smallest node. For example, after linking 7 with 3 and then 9 with 7, both 7 and 9 lead to
    // 3. Returns false when the two nodes already share a root.
    const int rc = Root(map, c), rd = Root(map, d);
    if (rc == rd)
        return false;
    vis_IdTranSetId(map, rc > rd ? rc : rd, rc > rd ? rd : rc);
    return true;
}

int MergeProcessors(Build& b)
{
    vdm_OpenFOAMLib* lib = b.lib;
    int count = 0;
    vsy_DictionaryCount(lib->procpatches, &count);
    // Merging happens only when the whole decomposed case is read as one model and processor
    // patches were recorded.
    if (lib->domain > 0 || count == 0)
        return 0;
    vis_Connect* connect = lib->connect;
    vis_IdTran* map = vis_IdTranBegin();
    if (!map)
        return MemoryFailure(lib);
    // The map covers every node number, and an entry of 0 means no link.
    vis_IdTranDef(map, lib->numnodes);
    double box[6] = {0, 0, 0, 0, 0, 0};
    vis_ConnectExtentdv(connect, nullptr, box);
    // The tolerance scales with the smallest side of the model's bounding box. For example, a 2 x
    // 1 x 0.5 box with tolerance 1e-7 gives 5e-8, so squared distances up to 2.5e-15 match.
    double base = box[3] - box[0];
    for (int k = 1; k < 3; ++k)
        if (box[3 + k] - box[k] < base)
            base = box[3 + k] - box[k];

    bool linked = false;
    int code = 0;
    const char* key = nullptr;
    void* value = nullptr;
    vsy_DictionaryInitIterOrder(lib->procpatches);
    for (vsy_DictionaryNextIter(lib->procpatches, &key, &value); key && code == 0;
         vsy_DictionaryNextIter(lib->procpatches, &key, &value)) {
        const vdm_OpenFOAMLibPatch* first = static_cast<const vdm_OpenFOAMLibPatch*>(value);
        char region[VDM_OPENFOAMLIB_NAME + 1];
        int a = -1, c = -1;
        // Each pair is handled once, from the key whose first processor is not lower. For example,
        // "fluid procBoundary1to0" is handled, and "fluid procBoundary0to1" is found as its
        // opposite.
        if (std::sscanf(key, "%256s procBoundary%dto%d", region, &a, &c) != 3 || a < c)
            continue;
        char rebuilt[2 * VDM_OPENFOAMLIB_NAME + 2];
        // Formatting the key back rejects keys that only start like a processor patch.
        vsy_StringFormat(rebuilt, sizeof rebuilt, "%s procBoundary%dto%d", region, a, c);
        if (std::strcmp(rebuilt, key) != 0)
            continue;
        char opposite[2 * VDM_OPENFOAMLIB_NAME + 2];
        vsy_StringFormat(opposite, sizeof opposite, "%s procBoundary%dto%d", region, c, a);
        void* other = nullptr;
        vsy_DictionaryLookup(lib->procpatches, opposite, &other);
        if (!other)
            continue;
        const vdm_OpenFOAMLibPatch* second = static_cast<const vdm_OpenFOAMLibPatch*>(other);
        const double tolerance = base * first->matchtolerance;
        const double tol2 = tolerance * tolerance;
        // Faces are paired by position in the two patches, up to the shorter patch.
        const int nfaces = first->nfaces < second->nfaces ? first->nfaces : second->nfaces;
        for (int k = 0; k < nfaces; ++k) {
            const MeshBuild& mesh1 = b.meshes[first->mesh];
            const MeshBuild& mesh2 = b.meshes[second->mesh];
            const int* n1 = FaceNodes(mesh1, first->startface + k);
            const int* n2 = FaceNodes(mesh2, second->startface + k);
            const int m1 = FaceSize(mesh1, first->startface + k), m2 = FaceSize(mesh2, second->startface + k);
            // Faces of more nodes than a cell face has in practice are not paired node by node
            // (the search is quadratic in them).
            if (m1 > kMergeFaceNodes || m2 > kMergeFaceNodes)
                continue;
            // Each node of the first face is linked to the nearest node of the paired face, but
            // only if that node lies within the tolerance and is a different node.
            for (int i = 0; i < m1; ++i) {
                double p[3];
                vis_ConnectCoordsdv(connect, 1, &n1[i], p);
                int best = 0;
                double bestd = 0;
                for (int j = 0; j < m2; ++j) {
                    double q[3];
                    vis_ConnectCoordsdv(connect, 1, &n2[j], q);
                    const double d = (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                     (p[2] - q[2]) * (p[2] - q[2]);
                    if (best == 0 || d < bestd) {
                        best = n2[j];
                        bestd = d;
                    }
                }
                if (best != 0 && best != n1[i] && bestd <= tol2)
                    linked = LinkNodes(map, n1[i], best) || linked;
            }
        }
        if (vsy_ObjectError(map))
            code = MemoryFailure(lib);
    }
    // Without any link, the map is dropped and the model stays as it is.
    if (code || !linked) {
        vis_IdTranEnd(map);
        return code;
    }
    // The connectivity is merged by the class map.
    vis_ConnectMergeIdTran(connect, map);
    if (vis_ConnectError(connect)) {
        vis_IdTranEnd(map);
        return MemoryFailure(lib);
    }
    // Node sets follow the new numbers.
    int key2 = 0;
    void* set = nullptr;
    vsy_HashTableInitIter(lib->nodesets);
    // Each entry of every node set is replaced by what the map holds for its node after the merge.
    for (vsy_HashTableNextIter(lib->nodesets, &key2, &set); set; vsy_HashTableNextIter(lib->nodesets, &key2, &set)) {
        vis_IdTran* nodes = static_cast<vis_IdTran*>(set);
        int n = 0;
        vis_IdTranCount(nodes, 0, &n);
        for (int i = 1; i <= n; ++i) {
            int old = 0, now = 0;
            vis_IdTranGetId(nodes, i, &old);
            vis_IdTranGetId(map, old, &now);
            vis_IdTranSetId(nodes, i, now);
        }
    }
    // The node count is read back from the connectivity after the merge.
    vis_ConnectNumber(connect, 1, &lib->numnodes);
    // The map is kept so that later point values follow the merged numbers
    // (vdm_OpenFOAMLib_ReadPointValues).
    lib->nodemerge = map;
    return 0;
}

// ---------------------------------------------------------------------------------------

bool TimeDirectoryFile(const vdm_OpenFOAMLibFile* file)
{
    // True for a file that lies in a time directory.
    return file && file->timeflag;
}

// The mesh directories in ascending path order.
int SortedMeshDirs(vdm_OpenFOAMLib* lib, vdm_OpenFOAMLibMeshDir*** out, int* n)
{
    *out = reinterpret_cast<vdm_OpenFOAMLibMeshDir**>(vdm_OpenFOAMLib_SortedValues(lib->meshdirs, n));
    // The caller frees the array with vsy_Free, and must not change lib->meshdirs while using it.
    return *out ? 0 : MemoryFailure(lib);
}

int CompareFloat(const void* a, const void* b)
{
    // Compares floats without subtracting them, for qsort.
    const float x = *static_cast<const float*>(a), y = *static_cast<const float*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

} // namespace

int vdm_OpenFOAMLib_FindTimes(vdm_OpenFOAMLib* lib)
{
    // The times are rebuilt from scratch on every call.
    vsy_Free(lib->times);
    lib->times = nullptr;
    lib->numtimes = 0;
    int count = 0;
    vsy_DictionaryCount(lib->files, &count);
    // At least one slot, so that an empty file dictionary still gets an allocation.
    float* times = static_cast<float*>(vsy_MallocArray(count > 0 ? count : 1, sizeof(float)));
    if (!times)
        return MemoryFailure(lib);
    int n = 0;
    const char* key = nullptr;
    void* value = nullptr;
    vsy_DictionaryInitIter(lib->files);
    for (vsy_DictionaryNextIter(lib->files, &key, &value); key && n < count;
         vsy_DictionaryNextIter(lib->files, &key, &value)) {
        const vdm_OpenFOAMLibFile* file = static_cast<const vdm_OpenFOAMLibFile*>(value);
        if (file->timeflag)
            times[n++] = file->time;
    }
    std::qsort(times, static_cast<std::size_t>(n), sizeof(float), CompareFloat);
    int distinct = 0;
    // Sorted times are deduplicated in place. For example, 0.5, 0, 0.5, 1 sorts to 0, 0.5, 0.5, 1
    // and keeps 0, 0.5, 1.
    for (int i = 0; i < n; ++i)
        if (distinct == 0 || times[distinct - 1] != times[i])
            times[distinct++] = times[i];
    lib->times = times;
    lib->numtimes = distinct;
    lib->timesflag = distinct > 0 ? 1 : 0;
    // The mesh time starts at the earliest time. meshintime is set below when a complete mesh lies
    // in that time directory.
    lib->meshtime = distinct > 0 ? times[0] : 0.0f;
    lib->meshintime = 0;

    // Time directories with a complete mesh: the earliest supplies the top mesh, each later
    // one a remesh sub-library.
    vdm_OpenFOAMLibMeshDir** dirs = nullptr;
    int ndirs = 0;
    if (const int code = SortedMeshDirs(lib, &dirs, &ndirs))
        return code;
    unsigned char* remesh = static_cast<unsigned char*>(vsy_MallocArray(distinct > 0 ? distinct : 1, 1));
    if (!remesh) {
        vsy_Free(dirs);
        return MemoryFailure(lib);
    }
    vsy_ByteZero(remesh, distinct > 0 ? distinct : 1);
    for (int d = 0; d < ndirs; ++d) {
        const vdm_OpenFOAMLibMeshDir* dir = dirs[d];
        // A remesh needs a complete mesh: points, faces, owner and neighbour, with the points in a
        // time directory.
        if (!dir->points || !dir->faces || !dir->owner || !dir->neighbour || !TimeDirectoryFile(dir->points))
            continue;
        // A mesh at the earliest time is read by this library itself.
        if (dir->points->time == lib->meshtime) {
            lib->meshintime = 1;
            continue;
        }
        // Each later time with a mesh is flagged once, whatever number of mesh directories it
        // holds.
        const int t = vdm_OpenFOAMLib_TimePosition(lib, dir->points->time);
        if (t >= 0)
            remesh[t] = 1;
    }
    vsy_Free(dirs);
    int code = 0;
    for (int t = 0; t < distinct && code == 0; ++t) {
        if (!remesh[t])
            continue;
        // Remeshes are added in ascending time order and numbered from 1. The new sub-library is
        // the last entry of lib->remeshdatasets.
        code = vdm_OpenFOAMLib_AddRemesh(lib, t + 1, times[t]);
        if (code == 0) {
            void* object = nullptr;
            vdm_DatasetGetLibObject(lib->remeshdatasets[lib->numremesh - 1], &object);
            vdm_OpenFOAMLib* sub = static_cast<vdm_OpenFOAMLib*>(object);
            // The sub-library reads only the mesh directories of its own time.
            sub->meshintime = 1;
            sub->meshtime = times[t];
        }
    }
    vsy_Free(remesh);
    return code;
}

int vdm_OpenFOAMLib_TimePosition(const vdm_OpenFOAMLib* lib, float time)
{
    int lo = 0, hi = lib->numtimes;
    while (lo < hi) {
        // Binary search for the first time not below `time`. It requires lib->times to be sorted
        // ascending, as FindTimes leaves it.
        const int mid = lo + (hi - lo) / 2;
        if (lib->times[mid] < time)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Only an exact match counts. For example, with times 0, 0.5, 1, the time 0.5 gives 1 and 0.7
    // gives -1.
    return lo < lib->numtimes && lib->times[lo] == time ? lo : -1;
}

int vdm_OpenFOAMLib_SkipMesh(vdm_OpenFOAMLib* lib, vdm_OpenFOAMLibMeshDir* dir)
{
    // Returns 1 when the directory is not read by this library. A directory without points is
    // never read.
    if (!dir->points)
        return 1;
    if (lib->multiregion && dir->regionmesh)
        return 1;
    // Sub-libraries and libraries with a mesh in a time directory read only directories at their
    // mesh time. Other libraries read only directories outside time directories.
    if (lib->parent || lib->meshintime) {
        if (!dir->points->timeflag || dir->points->time != lib->meshtime)
            return 1;
    } else if (dir->points->timeflag) {
        return 1;
    }
    // A case with more than one processor reads only processor directories.
    if (lib->numprocessors > 1 && dir->points->processor < 0)
        return 1;
    return 0;
}

vdm_OpenFOAMLibMeshDir* vdm_OpenFOAMLib_ModelMesh(vdm_OpenFOAMLib* lib, int processor, const char* region)
{
    if (!lib->meshdirs)
        return nullptr;
    vdm_OpenFOAMLibMeshDir* best = nullptr;
    const char* key = nullptr;
    void* value = nullptr;
    vsy_DictionaryInitIterOrder(lib->meshdirs);
    for (vsy_DictionaryNextIter(lib->meshdirs, &key, &value); key;
         vsy_DictionaryNextIter(lib->meshdirs, &key, &value)) {
        vdm_OpenFOAMLibMeshDir* dir = static_cast<vdm_OpenFOAMLibMeshDir*>(value);
        if (vdm_OpenFOAMLib_SkipMesh(lib, dir) || !dir->pointids)
            continue;
        // The first directory in path order that this library reads and has numbered points, with
        // the given processor and region.
        if (dir->points->processor == processor && std::strcmp(dir->points->region, region) == 0 && !best)
            best = dir;
    }
    return best;
}

int vdm_OpenFOAMLib_ReadPointValues(vdm_OpenFOAMLib* lib, vdm_OpenFOAMLibFile* file,
                                    vdm_OpenFOAMLibMeshDir* numbering, int dbl, void* buffer, std::int64_t length)
{
    // Without a numbering, nothing is written and 0 is returned.
    if (!numbering || !numbering->pointids)
        return 0;
    float* fbuf = static_cast<float*>(buffer);
    double* dbuf = static_cast<double*>(buffer);
    const int npoints = numbering->numpoints;
    return ReadPoints(lib, file, [&](int i, const double* x) -> int {
        // Points beyond the numbering's count are ignored.
        if (i >= npoints)
            return 0;
        int node = IdAt(numbering->pointids, i);
        // After a processor merge, each node is replaced by its merged number.
        if (lib->nodemerge) {
            int merged = 0;
            vis_IdTranGetId(lib->nodemerge, node, &merged);
            node = merged;
        }
        // Node k fills values 3(k-1) to 3(k-1)+2. For example, node 5 fills values 12 to 14. Nodes
        // outside `length` are skipped without an error.
        const std::int64_t at = 3 * (static_cast<std::int64_t>(node) - 1);
        if (node < 1 || at + 3 > length)
            return 0;
        for (int c = 0; c < 3; ++c) {
            if (dbl)
                dbuf[at + c] = x[c];
            else
                fbuf[at + c] = static_cast<float>(x[c]);
        }
        return 0;
    });
}

int vdm_OpenFOAMLib_ReadMesh(vdm_OpenFOAMLib* lib)
{
    Build b;
    b.lib = lib;
    // The list of apart processor face sets is made once and kept in the library.
    if (!lib->apartsets && !(lib->apartsets = vsy_ListBegin()))
        return MemoryFailure(lib);
    vdm_OpenFOAMLibMeshDir** dirs = nullptr;
    int ndirs = 0;
    if (const int code = SortedMeshDirs(lib, &dirs, &ndirs))
        return code;
    // One MeshBuild per mesh directory at most, and at least one slot so that an empty dictionary
    // still gets an allocation.
    b.meshes = static_cast<MeshBuild*>(vsy_MallocArray(ndirs > 0 ? ndirs : 1, sizeof(MeshBuild)));
    if (!b.meshes) {
        vsy_Free(dirs);
        return MemoryFailure(lib);
    }
    // 1. The meshes the library reads (with one more try without regions), and their points.
    for (int attempt = 0; attempt < 2 && b.nmeshes == 0; ++attempt) {
        if (attempt == 1) {
            if (!lib->multiregion)
                break;
            lib->multiregion = 0;
        }
        for (int d = 0; d < ndirs; ++d)
            if (!vdm_OpenFOAMLib_SkipMesh(lib, dirs[d])) {
                // Each entry is value-initialised, so every buffer starts empty before the passes
                // fill it.
                b.meshes[b.nmeshes] = MeshBuild();
                b.meshes[b.nmeshes++].dir = dirs[d];
            }
    }
    vsy_Free(dirs);
    int code = 0;
    if (b.nmeshes == 0)
        code = Report(lib, SYS_ERROR_OPERATION, "No nodes or elements detected");
    // The points of every mesh come first, so each mesh's nodes follow the previous mesh's nodes,
    // and every face can map its labels to nodes.
    for (int m = 0; m < b.nmeshes && code == 0; ++m)
        code = AddPoints(b, b.meshes[m]);
    // 2. Faces.
    for (int m = 0; m < b.nmeshes && code == 0; ++m)
        code = ReadFaces(b, b.meshes[m]);
    // 3. Cells, zones and patches.
    for (int m = 0; m < b.nmeshes && code == 0; ++m)
        code = ReadCells(b, b.meshes[m], m);
    // 4. Cell shapes.
    if (code == 0)
        code = BuildCells(b);
    // 5. Sets; 6. patches; 7. processor boundaries.
    if (code == 0)
        code = ReadSets(b);
    // Patches come after the cell shapes, because MatchFace reads the cells' faces and the
    // boundary elements are numbered after the cells.
    for (int m = 0; m < b.nmeshes && code == 0; ++m)
        code = AddPatches(b, b.meshes[m]);
    // The merge needs the patches recorded by AddPatches and the face stores, so it runs before
    // ReleaseBuild frees them.
    if (code == 0)
        code = MergeProcessors(b);
    // The build is released on every path, and lib->procpatches is emptied with it.
    ReleaseBuild(b);
    if (code)
        return code;
    // 8. The model datasets.
    vis_ConnectNumber(lib->connect, 1, &lib->numnodes);
    vis_ConnectNumber(lib->connect, 4, &lib->numelems);
    if (lib->numnodes < 1 || lib->numelems < 1)
        return Report(lib, SYS_ERROR_OPERATION, "No nodes or elements detected");
    // The node flags depend on whether the library keeps double coordinates.
    vdm_LibraryDefModel(lib->connect, lib->library, lib->doublecoords ? kNodeFlagsDouble : kNodeFlags, kElemFlags);
    if (lib->numelemsets > 0)
        vdm_LibraryDefSet(lib->elemsets, lib->library, kElemSetId);
    if (lib->numnodesets > 0)
        vdm_LibraryDefSet(lib->nodesets, lib->library, kNodeSetId);
    // Face sets are always defined, even when there are none.
    vdm_LibraryDefSetEnt(lib->facesets, lib->library);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    // Any error collected while defining the datasets is reported under the current operation.
    if (const int failed = vsy_ObjectError(lib->library))
        return Report(lib, failed, "");
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return 0;
}

// The face-element sets own their records.
void vdm_OpenFOAMLib_EndPatchSet(void* set)
{
    // The destructor that frees face-element sets in the library's tables, each with the record it
    // owns.
    EndPatchSet(set);
}
