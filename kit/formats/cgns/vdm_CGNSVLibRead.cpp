// The dataset read of the CGNS library: the model datasets from the model objects, the
// model's parameters and texts by the library, and the results from the file: every field of
// a result dataset's source list read and placed on the model's nodes or elements, moved
// coordinates of a moving grid on the nodes.
#include <cgnslib.h>

#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/formats/cgns/vdm_CGNSVLibSource.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

namespace {

const char* const kRead = "vdm_CGNSVLibReadDataset";

// Where the values of a read go: the buffer of `columns` entities of `rows` values.
struct Target
{
    void* data;
    int datatype; // 2 single, 4 double
    int rows;
    int columns;
    bool fill;    // undefined markers are in use
};

bool Undefined(const Target& t, std::int64_t at)
{
    if (t.datatype == 4) {
        std::uint64_t bits;
        std::memcpy(&bits, static_cast<const double*>(t.data) + at, 8);
        return bits == ~std::uint64_t(0);
    }
    std::uint32_t bits;
    std::memcpy(&bits, static_cast<const float*>(t.data) + at, 4);
    return bits == ~std::uint32_t(0);
}

// Value c of entity e (from 1); the entity's other values lose their undefined markers first.
void Put(const Target& t, int e, int c, double v)
{
    const std::int64_t at = static_cast<std::int64_t>(e - 1) * t.rows;
    if (t.fill)
        for (int r = 0; r < t.rows; ++r)
            if (Undefined(t, at + r)) {
                if (t.datatype == 4)
                    static_cast<double*>(t.data)[at + r] = 0;
                else
                    static_cast<float*>(t.data)[at + r] = 0;
            }
    if (t.datatype == 4)
        static_cast<double*>(t.data)[at + c] = v;
    else
        static_cast<float*>(t.data)[at + c] = static_cast<float>(v);
}

// The model node of a zone node index; 0 when there is none.
int NodeOf(vdm_CGNSVLib* lib, std::int64_t key)
{
    if (key < 1 || key > lib->runningnodes || !lib->equivalence)
        return 0;
    int m = 0;
    vis_IdTranGetId(lib->equivalence, static_cast<int>(key), &m);
    return m;
}

// One entry of a source list: field f of solution s of zone z as component c. 0 or the code.
int ReadField(vdm_CGNSVLib* lib, vdm_CGNSVLib* L, int z, int s, int f, int c, const Target& t)
{
    std::snprintf(lib->progress, sizeof lib->progress, "zoneid= %d, solutionid= %d, fieldid= %d, component= %d", z, s,
                  f, c);
    if (!L || z < 1 || z > L->numzones || !L->zones || c < 0 || c >= t.rows)
        return 0;
    L->fillmode = lib->fillmode;
    const int fn = L->fileindex, B = L->base;
    const vdm_CGNSVLibZone& zone = L->zones[z];
    ZoneType_t zonetype = ZoneTypeNull;
    char zonename[VDM_CGNSVLIB_NAME], solname[VDM_CGNSVLIB_NAME], fieldname[VDM_CGNSVLIB_NAME] = "";
    cgsize_t size[9];
    GridLocation_t location = GridLocationNull;
    DataType_t type = DataTypeNull;
    if (cg_zone_type(fn, B, z, &zonetype) != CG_OK || cg_zone_read(fn, B, z, zonename, size) != CG_OK ||
        cg_sol_info(fn, B, z, s, solname, &location) != CG_OK || cg_field_info(fn, B, z, s, f, &type, fieldname) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kRead, SYS_ERROR_FILE, true, "Unable to read %s for zone= %d, sol= %d", fieldname,
                                 z, s);
    int rind[6] = {0, 0, 0, 0, 0, 0};
    if (cg_goto(fn, B, "Zone_t", z, "FlowSolution_t", s, "end") != CG_OK || cg_rind_read(rind) != CG_OK)
        for (int& r : rind)
            r = 0;
    const bool vertex = location == Vertex;
    const bool structured = zonetype == Structured;
    const int dim = structured ? (zone.indexdim >= 1 && zone.indexdim <= 3 ? zone.indexdim : 1) : 1;
    // The values the zone holds in every direction, past the low rind planes.
    int extent[3] = {1, 1, 1};
    std::int64_t count = 1;
    if (structured) {
        for (int d = 0; d < dim; ++d) {
            extent[d] = zone.size[d] - (vertex ? 0 : 1);
            count *= extent[d] > 0 ? extent[d] : 0;
        }
    } else {
        extent[0] = vertex ? zone.numverts : zone.numelems;
        count = extent[0];
    }
    if (count != (vertex ? zone.numverts : zone.numelems) || count < 1)
        return 0;
    // The field must hold the range read: a field smaller than its zone is refused, one larger
    // is read only as far as the zone goes.
    {
        char name[VDM_CGNSVLIB_NAME] = "";
        DataType_t stored = DataTypeNull;
        int ndim = 0;
        cgsize_t dims[12] = {};
        bool fits = cg_goto(fn, B, "Zone_t", z, "FlowSolution_t", s, "end") == CG_OK &&
                    cg_array_info(f, name, &stored, &ndim, dims) == CG_OK && ndim >= dim && ndim <= 12;
        for (int d = 0; fits && d < dim; ++d)
            fits = rind[2 * d] >= 0 && rind[2 * d + 1] >= 0 &&
                   static_cast<std::int64_t>(dims[d]) >=
                       static_cast<std::int64_t>(extent[d]) + rind[2 * d] + rind[2 * d + 1];
        if (!fits)
            return vdm_CGNSVLib_Fail(lib, kRead, SYS_ERROR_FILE, false,
                                     "Unable to read %s for zone= %d, sol= %d: it holds fewer values than its zone",
                                     fieldname, z, s);
    }
    const std::int64_t most = VDM_CGNSVLIB_PIECE;
    double* piece = static_cast<double*>(vsy_MallocArray(count < most ? count : most, sizeof(double)));
    if (!piece)
        return vdm_CGNSVLib_Fail(lib, kRead, SYS_ERROR_MEMORY, false, "Values of %s", fieldname);
    int code = 0;
    vdm_CGNSVLib_ForPieces(dim, extent, VDM_CGNSVLIB_PIECE, [&](const int* rmin, const int* rmax, std::int64_t n,
                                                                std::int64_t first) {
        // The CGNS library indexes the zone's own values from 1 and places the rind planes
        // around them (its core rind indexing): the range asked for passes over them.
        cgsize_t lo[3] = {1, 1, 1}, hi[3] = {1, 1, 1};
        for (int d = 0; d < dim; ++d) {
            lo[d] = rmin[d];
            hi[d] = rmax[d];
        }
        if (cg_field_read(fn, B, z, s, fieldname, RealDouble, lo, hi, piece) != CG_OK) {
            code = vdm_CGNSVLib_Fail(lib, kRead, SYS_ERROR_FILE, true, "Unable to read %s for zone= %d, sol= %d",
                                     fieldname, z, s);
            return false;
        }
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t k = first + i + 1;
            const int e = vertex ? NodeOf(L, zone.firstnode + k) : vdm_CGNSVLib_ZoneElement(L, z, static_cast<int>(k));
            if (e >= 1 && e <= t.columns)
                Put(t, e, c, piece[i]);
        }
        return true;
    });
    vsy_Free(piece);
    return code;
}

// The coordinates of step k of every zone of a moving grid; nodes that no zone moves keep
// their model coordinates. 0 or the code.
int ReadGridMotion(vdm_CGNSVLib* lib, int k, const Target& t)
{
    vis_Connect* given = lib->givenconnect;
    lib->givenconnect = nullptr;
    int code = 0;
    std::int64_t before = 0;
    for (int z = 1; z <= lib->numzones && code == 0; ++z) {
        vdm_CGNSVLibZone& zone = lib->zones[z];
        void* name = nullptr;
        if (zone.gridptrs)
            vsy_HashTableLookup(zone.gridptrs, k, &name);
        if (name && static_cast<const char*>(name)[0] != '\0') {
            vsy_Free(zone.coords);
            zone.coords = nullptr;
            code = vdm_CGNSVLib_ReadCoords(lib, z, static_cast<const char*>(name));
            if (code == 0 && zone.coords)
                for (std::int64_t v = 0; v < zone.numverts; ++v) {
                    const int m = NodeOf(lib, before + v + 1);
                    if (m >= 1 && m <= t.columns)
                        for (int q = 0; q < 3 && q < t.rows; ++q)
                            Put(t, m, q, zone.coords[3 * v + q]);
                }
            vsy_Free(zone.coords);
            zone.coords = nullptr;
        }
        before += zone.numverts;
    }
    lib->givenconnect = given;
    if (code != 0)
        return code;
    if (lib->connect && t.rows == 3)
        for (int m = 1; m <= t.columns; ++m)
            if (Undefined(t, 3 * static_cast<std::int64_t>(m - 1))) {
                double x[3] = {0, 0, 0};
                vis_ConnectCoordsdv(lib->connect, 1, &m, x);
                for (int q = 0; q < 3; ++q) {
                    if (t.datatype == 4)
                        static_cast<double*>(t.data)[3 * static_cast<std::int64_t>(m - 1) + q] = x[q];
                    else
                        static_cast<float*>(t.data)[3 * static_cast<std::int64_t>(m - 1) + q] = static_cast<float>(x[q]);
                }
            }
    return 0;
}

} // namespace

int vdm_CGNSVLib_ReadResult(vdm_CGNSVLib* lib, vdm_Dataset* dataset, void* data)
{
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    void* pointer = nullptr;
    vdm_DatasetGetUserPtr(dataset, &pointer);
    vdm_CGNSVLibSource* list = static_cast<vdm_CGNSVLibSource*>(pointer);
    if (!list || rows < 1 || columns < 1 || length != static_cast<std::int64_t>(rows) * columns ||
        (datatype != SYS_FLOAT && datatype != SYS_DOUBLE))
        return 0;
    int numcomp = 0, state = 0, a = 0, b = 0;
    vis_StateInq(list, &numcomp, &state, &a, &b);
    // A moving grid's position dataset lists zones without solutions.
    vdm_CGNSVLib* L = nullptr;
    int z = 0, s = 0, f = 0, c = 0;
    vdm_CGNSVLibSourceInitIter(list);
    vdm_CGNSVLibSourceNextIter(list, &L, &z, &s, &f, &c);
    const bool positions = L && s == 0;
    const Target t{data, datatype, rows, columns, positions || lib->fillmode != 0};
    if (t.fill)
        vdm_UtilFillData(data, length, datatype, 1);
    if (positions)
        return ReadGridMotion(lib, state, t);
    for (; L && !lib->interrupt; vdm_CGNSVLibSourceNextIter(list, &L, &z, &s, &f, &c))
        if (const int code = ReadField(lib, L, z, s, f, c, t))
            return code;
    return 0;
}

int vdm_CGNSVLib_ReadDataset(vdm_CGNSVLib* lib, int idst, void* data)
{
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, idst, &dataset);
    if (!dataset) {
        vsy_ObjectError(lib->library);
        return SYS_ERROR_VALUE;
    }
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    int id = 0, first = 0, second = 0, third = 0;
    vdm_DatasetGetId(dataset, &id);
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    if (datatype == 0)
        return SYS_ERROR_OPERATION; // a further base's library dataset holds no values
    vdm_UtilFillData(data, length, datatype, 0);
    // Results carry their source lists; their identifiers are result types, not model datasets.
    void* list = nullptr;
    vdm_DatasetGetUserPtr(dataset, &list);
    if (list)
        return vdm_CGNSVLib_ReadResult(lib, dataset, data);
    int served = 0;
    if (const int code = vdm_DatasetReadModel(lib->connect, lib->coordsys, lib->nodesets, lib->elemsets,
                                              lib->facesets, nullptr, lib->eprops, nullptr, nullptr, nullptr,
                                              lib->lcases, nullptr, nullptr,
                                              nullptr, lib->sprops, lib->gprop, lib->units, id, first,
                                              lib->doublecoords, data, length, &served))
        return code;
    if (served)
        return 0;
    if (id == VDM_CGNSVLIB_READ_MODELINT) {
        int* values = static_cast<int*>(data);
        if (length >= 14) {
            values[0] = lib->numnodes;
            values[1] = lib->numelems;
            values[2] = 3;
            values[3] = 0;
            values[8] = 5;
            values[9] = 0;
            values[10] = 0;
            values[11] = 0;
            values[13] = VDM_CGNSVLIB_TYPE;
        }
    } else if (id == VDM_CGNSVLIB_READ_MODELTEXT) {
        vdm_UtilModelTexts(data, length, lib->basename, "CGNS", lib->versiontext, "", "");
    }
    return 0;
}
