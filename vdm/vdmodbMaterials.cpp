// The materials of an output database: each becomes a kit material property with its
// elasticity, density, specific heat and conductivity; a behaviour given at more than one
// temperature becomes a piecewise-linear temperature curve that the material value names.
//
// Tables come from the database's API: a row may be shorter than its behaviour's type says
// (missing constants read as 0), and a table may be empty (no value).
#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodbState.h"

namespace {

// Material types.
enum { kIsotropic = 0, kOrthotropic = 2, kAnisotropic = 3 };

// Material value types and their doubles.
enum {
    kDensity = 0,
    kYoung = 1,
    kPoisson = 2,
    kYoungs = 7,
    kPoissons = 8,
    kShears = 9,
    kStiffness = 11,
    kConductivity = 19,
    kSpecificHeat = 20,
    kConductivities = 25,
    kConductivityMatrix = 26
};
enum { kMaxDoubles = 21 };

// Positions in the packed lower triangle of a symmetric matrix (rows and columns from 1).
constexpr int Packed(int i, int j)
{
    return i >= j ? (i - 1) * i / 2 + j - 1 : (j - 1) * j / 2 + i - 1;
}

// Doubles of kit memory, released with the scope.
struct Doubles
{
    double* values = nullptr;
    Doubles() = default;
    Doubles(const Doubles&) = delete;
    Doubles& operator=(const Doubles&) = delete;
    ~Doubles() { vsy_Free(values); }
    bool allocate(std::int64_t count)
    {
        values = static_cast<double*>(vsy_MallocArray(count > 0 ? count : 1, sizeof(double)));
        return values != nullptr;
    }
};

// One behaviour's table as the values take it: its rows, whether they end in a temperature,
// where that temperature stands, and whether its constants are rounded to single precision.
struct Table
{
    const odb_SequenceSequenceDouble* rows;
    bool dependent;
    int constants;
    bool single;

    int count() const { return rows->size(); }
    // Value k of row r; 0 past the row's end.
    double at(int r, int k) const
    {
        const odb_SequenceDouble& row = rows->get(r);
        const double value = k < row.size() ? row.get(k) : 0.0;
        return single ? static_cast<double>(static_cast<float>(value)) : value;
    }
    double temperature(int r) const { return at(r, constants); }
};

// Computes the nval doubles of a value from row r of the table.
typedef void (*RowValues)(const Table& table, int r, double* out);

// Stores one value of the material: as a temperature curve of the rows when the table is
// temperature dependent and has more than one row, else the first row's doubles (through the
// single-precision setter when single is set). Nothing for an empty table. 0, or the code of a
// failure reported.
int StoreValue(vdm_ABALib* lib, vis_MProp* mprop, int type, int nval, const Table& table, RowValues values,
               bool single)
{
    const int n = table.count();
    if (n == 0)
        return 0;
    if (table.dependent && n > 1) {
        Doubles temperatures, points;
        if (!temperatures.allocate(n) || !points.allocate(static_cast<std::int64_t>(n) * nval))
            return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Temperature curves");
        for (int r = 0; r < n; ++r) {
            temperatures.values[r] = table.temperature(r);
            values(table, r, points.values + static_cast<std::int64_t>(r) * nval);
        }
        int id = 0;
        if (const int code = vdm_odb_AddTempCurve(lib, nval, n, temperatures.values, points.values, &id))
            return code;
        vis_MPropSetValueId(mprop, type, id);
        return 0;
    }
    double first[kMaxDoubles];
    values(table, 0, first);
    if (single)
        vis_MPropSetValuef(mprop, type, static_cast<float>(first[0]));
    else
        vis_MPropSetValuedv(mprop, type, first);
    return 0;
}

// ---- Row values of the elastic behaviours.

void YoungOf(const Table& t, int r, double* out)
{
    out[0] = t.at(r, 0);
}

void PoissonOf(const Table& t, int r, double* out)
{
    out[0] = t.at(r, 1);
}

void YoungsOf(const Table& t, int r, double* out)
{
    out[0] = out[1] = out[2] = t.at(r, 0);
}

void PoissonsOf(const Table& t, int r, double* out)
{
    out[0] = out[1] = out[2] = t.at(r, 1);
}

void ShearsOf(const Table& t, int r, double* out)
{
    const double e = t.at(r, 0), nu = t.at(r, 1);
    out[0] = out[1] = out[2] = e / ((nu + 1.0) * 2.0);
}

void IsotropicStiffnessOf(const Table& t, int r, double* out)
{
    const double e = t.at(r, 0), nu = t.at(r, 1);
    for (int k = 0; k < 21; ++k)
        out[k] = 0.0;
    const double d11 = (1.0 - nu) * e / ((1.0 - 2.0 * nu) * (1.0 + nu));
    const double d21 = d11 * nu / (1.0 - nu);
    const double g = e / ((nu + 1.0) * 2.0);
    out[Packed(1, 1)] = out[Packed(2, 2)] = out[Packed(3, 3)] = d11;
    out[Packed(2, 1)] = out[Packed(3, 1)] = out[Packed(3, 2)] = d21;
    out[Packed(4, 4)] = out[Packed(5, 5)] = out[Packed(6, 6)] = g;
}

// Row (D1111, D1122, D2222, D1133, D2233, D3333, D1212, D1313, D2323); rows and columns 4, 5
// and 6 of D are the components 12, 23 and 13.
void OrthotropicStiffnessOf(const Table& t, int r, double* out)
{
    for (int k = 0; k < 21; ++k)
        out[k] = 0.0;
    for (int k = 0; k < 6; ++k)
        out[k] = t.at(r, k);
    out[Packed(4, 4)] = t.at(r, 6);
    out[Packed(6, 6)] = t.at(r, 7);
    out[Packed(5, 5)] = t.at(r, 8);
}

// Row of 21 constants: the 11, 22, 33 block, then the rows of 12, 13 and 23 as the table lists
// them.
void AnisotropicStiffnessOf(const Table& t, int r, double* out)
{
    static const int kTarget[21] = {
        Packed(1, 1), Packed(2, 1), Packed(2, 2), Packed(3, 1), Packed(3, 2), Packed(3, 3), Packed(4, 1),
        Packed(4, 2), Packed(4, 3), Packed(4, 4), Packed(6, 1), Packed(6, 2), Packed(6, 3), Packed(6, 4),
        Packed(6, 6), Packed(5, 1), Packed(5, 2), Packed(5, 3), Packed(5, 4), Packed(6, 5), Packed(5, 5)};
    for (int k = 0; k < 21; ++k)
        out[kTarget[k]] = t.at(r, k);
}

// ---- Row values of the scalar behaviours and of the conductivities.

void FirstOf(const Table& t, int r, double* out)
{
    out[0] = t.at(r, 0);
}

void SameThreeOf(const Table& t, int r, double* out)
{
    out[0] = out[1] = out[2] = t.at(r, 0);
}

void SameDiagonalOf(const Table& t, int r, double* out)
{
    const double k = t.at(r, 0);
    const double values[6] = {k, 0.0, k, 0.0, 0.0, k};
    std::memcpy(out, values, sizeof values);
}

void ThreeOf(const Table& t, int r, double* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = t.at(r, k);
}

void DiagonalOf(const Table& t, int r, double* out)
{
    const double values[6] = {t.at(r, 0), 0.0, t.at(r, 1), 0.0, 0.0, t.at(r, 2)};
    std::memcpy(out, values, sizeof values);
}

void SixOf(const Table& t, int r, double* out)
{
    for (int k = 0; k < 6; ++k)
        out[k] = t.at(r, k);
}

bool Is(const odb_String& text, const char* word)
{
    return std::strcmp(text.cStr(), word) == 0;
}

Table TableOf(const kmaO_Behaviour& behaviour, int constants, bool single)
{
    return Table{&behaviour.table(), behaviour.temperatureDependency(), constants, single};
}

// The material type that the elastic and conductivity behaviours call for.
int MaterialType(const kmaO_Elastic& elastic, const kmaO_Conductivity& conductivity)
{
    int t = kIsotropic;
    if (elastic.hasValue()) {
        const odb_String type = elastic.type();
        if (Is(type, "ENGINEERING_CONSTANTS") || Is(type, "LAMINA"))
            t = kOrthotropic;
        else if (Is(type, "ORTHOTROPIC") || Is(type, "ANISOTROPIC"))
            t = kAnisotropic;
    }
    if (conductivity.hasValue()) {
        const odb_String type = conductivity.type();
        if (Is(type, "ORTHOTROPIC") && t < kOrthotropic)
            t = kOrthotropic;
        else if (Is(type, "ANISOTROPIC"))
            t = kAnisotropic;
    }
    return t;
}

// The elastic values of a material of type t. Engineering constants and lamina tables set the
// type only.
int ElasticValues(vdm_ABALib* lib, vis_MProp* mprop, int t, const kmaO_Elastic& elastic)
{
    const odb_String type = elastic.type();
    if (Is(type, "ISOTROPIC")) {
        const Table table = TableOf(elastic, 2, true);
        if (t == kIsotropic) {
            if (const int code = StoreValue(lib, mprop, kYoung, 1, table, YoungOf, true))
                return code;
            return StoreValue(lib, mprop, kPoisson, 1, table, PoissonOf, true);
        }
        if (t == kOrthotropic) {
            if (const int code = StoreValue(lib, mprop, kYoungs, 3, table, YoungsOf, false))
                return code;
            if (const int code = StoreValue(lib, mprop, kPoissons, 3, table, PoissonsOf, false))
                return code;
            return StoreValue(lib, mprop, kShears, 3, table, ShearsOf, false);
        }
        return StoreValue(lib, mprop, kStiffness, 21, table, IsotropicStiffnessOf, false);
    }
    if (Is(type, "ORTHOTROPIC"))
        return StoreValue(lib, mprop, kStiffness, 21, TableOf(elastic, 9, true), OrthotropicStiffnessOf, false);
    if (Is(type, "ANISOTROPIC"))
        return StoreValue(lib, mprop, kStiffness, 21, TableOf(elastic, 21, true), AnisotropicStiffnessOf, false);
    return 0;
}

int ConductivityValues(vdm_ABALib* lib, vis_MProp* mprop, int t, const kmaO_Conductivity& conductivity)
{
    const odb_String type = conductivity.type();
    if (Is(type, "ISOTROPIC")) {
        const Table table = TableOf(conductivity, 1, false);
        if (t == kIsotropic)
            return StoreValue(lib, mprop, kConductivity, 1, table, FirstOf, true);
        if (t == kOrthotropic)
            return StoreValue(lib, mprop, kConductivities, 3, table, SameThreeOf, false);
        return StoreValue(lib, mprop, kConductivityMatrix, 6, table, SameDiagonalOf, false);
    }
    if (Is(type, "ORTHOTROPIC")) {
        const Table table = TableOf(conductivity, 3, false);
        if (t == kOrthotropic)
            return StoreValue(lib, mprop, kConductivities, 3, table, ThreeOf, false);
        return StoreValue(lib, mprop, kConductivityMatrix, 6, table, DiagonalOf, false);
    }
    if (Is(type, "ANISOTROPIC"))
        return StoreValue(lib, mprop, kConductivityMatrix, 6, TableOf(conductivity, 6, false), SixOf, false);
    return 0;
}

// A new material property under the next material id and the material's name; null (failure
// reported) when it cannot be made or kept.
vis_MProp* NewMaterial(vdm_ABALib* lib, vdm_odbState* st, const char* name)
{
    vis_MProp* mprop = vis_MPropBegin();
    if (!mprop) {
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Materials");
        return nullptr;
    }
    if (vdm_odb_Keep(st->mprops, st->nummprops + 1, mprop, [](void* p) { vis_MPropEnd(static_cast<vis_MProp*>(p)); })) {
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Materials");
        return nullptr;
    }
    ++st->nummprops;
    vsy_DictionaryInsert(st->mpropsbyname, name, mprop);
    vis_MPropSetId(mprop, st->nummprops);
    vis_MPropSetName(mprop, name);
    if (vsy_ObjectError(st->mpropsbyname) || vsy_ObjectError(mprop)) {
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Materials");
        return nullptr;
    }
    return mprop;
}

int ReadMaterial(vdm_ABALib* lib, vdm_odbState* st, const char* name, const kmaO_Material& material)
{
    vis_MProp* mprop = NewMaterial(lib, st, name);
    if (!mprop)
        return lib->ierr;
    const kmaO_Elastic elastic = material.elastic();
    const kmaO_Conductivity conductivity = material.conductivity();
    const int t = MaterialType(elastic, conductivity);
    vis_MPropDef(mprop, t);
    if (elastic.hasValue()) {
        if (const int code = ElasticValues(lib, mprop, t, elastic))
            return code;
    }
    const kmaO_Density density = material.density();
    if (density.hasValue()) {
        if (const int code = StoreValue(lib, mprop, kDensity, 1, TableOf(density, 1, false), FirstOf, false))
            return code;
    }
    const kmaO_SpecificHeat specificHeat = material.specificHeat();
    if (specificHeat.hasValue()) {
        if (const int code =
                StoreValue(lib, mprop, kSpecificHeat, 1, TableOf(specificHeat, 1, false), FirstOf, false))
            return code;
    }
    if (conductivity.hasValue()) {
        if (const int code = ConductivityValues(lib, mprop, t, conductivity))
            return code;
    }
    // The kit reported what it refused; only memory ends the open.
    if (vsy_ObjectError(mprop) == SYS_ERROR_MEMORY)
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Materials");
    return 0;
}

} // namespace

int vdm_odb_AddTempCurve(vdm_ABALib* lib, int nval, int npts, const double* temperatures, const double* values,
                         int* id)
{
    vdm_odbState* st = vdm_odb_State(lib);
    vis_TCurve* curve = vis_TCurveBegin();
    if (!curve)
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Temperature curves");
    if (vdm_odb_Keep(st->tcurves, st->numtcurves + 1, curve,
                     [](void* p) { vis_TCurveEnd(static_cast<vis_TCurve*>(p)); }))
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Temperature curves");
    *id = ++st->numtcurves;
    vis_TCurveSetId(curve, *id);
    vis_TCurveDef(curve, 0, nval);
    vis_TCurveSetPWLineardv(curve, npts, temperatures, values);
    if (vsy_ObjectError(curve) == SYS_ERROR_MEMORY)
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Temperature curves");
    return 0;
}

int vdm_odb_ReadMaterials(vdm_ABALib* lib, odb_Odb& odb)
{
    vdm_odbState* st = vdm_odb_State(lib);
    kmaO_ApiExtension extension;
    odb.extendApi(0, extension);
    kmaO_MaterialContainerIT it(extension.materials());
    for (it.first(); !it.isDone(); it.next()) {
        if (const int code = ReadMaterial(lib, st, it.currentKey().cStr(), it.currentValue()))
            return code;
    }
    return 0;
}
