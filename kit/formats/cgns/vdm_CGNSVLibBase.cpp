// The scan of one base of a CGNS file: the choice of the base, its descriptive data, units
// and iteration data, the families, the zone sizes and the running node numbering, the zone
// coordinates in every coordinate system, the merging of nodes across zone interfaces, and
// the model datasets defined afterwards.
#include <cgnslib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"

namespace {

// Reads one base of a CGNS file into a model: it picks the base (passing over an empty first
// base), collects the base's descriptive data, units and iteration data, reads families and zone
// sizes, then reads each zone's coordinates and turns cylindrical or spherical ones into Cartesian
// ones. Every zone's vertices get one running number across all zones; an equivalence table then
// merges vertices shared across interfaces into nodes, whose coordinates and multiplicities feed
// the element, hole, interface and boundary passes. vdm_CGNSVLib_Open must finish before
// vdm_CGNSVLib_DefModel, which publishes the nodes, elements, sets, coordinate systems and
// properties to the library. With a model given, the file only has to fit that model: no
// coordinates are read and the zones follow the model's parts.
const char* const kOpen = vdm_CGNSVLib_OpenName;

// Descriptive arrays of more values than this are left out: they describe, they are no model.
constexpr std::int64_t kMaxUserValues = std::int64_t(1) << 24;
// Iteration steps a base may list.
constexpr int kMaxSteps = 1 << 24;

// ---------------------------------------------------------------- descriptive data

// Where descriptive data go: the base's solution property or a zone's element property.
struct Target
{
    // Exactly one of sprop and eprop is set; add writes to sprop when it is set and to eprop
    // otherwise.
    vis_SProp* sprop = nullptr;
    vis_EProp* eprop = nullptr;
    // Counts the values stored without error. Callers read it after the scan to decide whether the
    // property is worth keeping.
    int added = 0;
    // Once set, every loop that feeds this target stops, and vdm_CGNSVLib_ReadUserValues reports a
    // memory failure.
    bool failed = false;

    void add(int ndim, const char* name, const int* dims, int datatype, const void* values)
    {
        if (sprop)
            vis_SPropAddUserValue(sprop, ndim, name, dims, datatype, values);
        else
            vis_EPropAddUserValue(eprop, ndim, name, dims, datatype, values);
        // The error is checked on the object just written after each add, so one bad value sets
        // failed while the values before it stay counted.
        const int code = sprop ? vsy_ObjectError(sprop) : vsy_ObjectError(eprop);
        if (code)
            failed = true;
        else
            ++added;
    }
    void text(const char* name, const char* value)
    {
        // The size includes the terminator, so "Euler" is stored as 6 characters of datatype 3,
        // the same code AddArray uses for Character arrays.
        const int dims[1] = {static_cast<int>(std::strlen(value)) + 1};
        add(1, name, dims, 3, value);
    }
};

// The data array a of the node cg_goto went to, as a user value named prefix/name.
void AddArray(Target& target, const char* prefix, int a, char* arrayName)
{
    DataType_t type = DataTypeNull;
    int ndim = 0;
    // CGNS allows at most 12 dimensions, so this buffer holds every size cg_array_info can report;
    // ndim outside 1..12 drops the array.
    cgsize_t cgdims[12] = {};
    if (cg_array_info(a, arrayName, &type, &ndim, cgdims) != CG_OK || ndim < 1 || ndim > 12)
        return;
    std::int64_t count = 1;
    int dims[12];
    // The product is formed in 64 bits and checked after each factor. A 3 by 4 array gives count
    // 12. An array with a size under 1, or more than 2^24 values, is skipped without marking a
    // failure.
    for (int d = 0; d < ndim; ++d) {
        if (cgdims[d] < 1)
            return;
        count *= cgdims[d];
        if (count > kMaxUserValues)
            return;
        dims[d] = static_cast<int>(cgdims[d]);
    }
    // kind is the datatype code passed to the target's add, and width is the size in bytes of one
    // stored value, used for the buffer.
    int kind = 0;
    std::size_t width = 0;
    switch (type) {
    case Integer: kind = 1, width = 4; break;
    case RealSingle: kind = 2, width = 4; break;
    case RealDouble: kind = 4, width = 8; break;
    case Character: kind = 3, width = 1; break;
    default: return;
    }
    // Texts get their terminator.
    char* values = static_cast<char*>(vsy_MallocArray(count + 1, width));
    // Only a failed allocation marks the target as failed. A failed read further down just leaves
    // the array out.
    if (!values) {
        target.failed = true;
        return;
    }
    if (cg_array_read(a, values) == CG_OK) {
        char name[2 * VDM_CGNSVLIB_NAME + 64];
        // The user value name is prefix/array, such as ReferenceState/Mach. snprintf cuts names
        // that are too long to fit.
        std::snprintf(name, sizeof name, "%s/%s", prefix, arrayName);
        if (kind == 3) {
            // The buffer has one spare slot, so the terminator fits. A character array of any
            // shape is stored as one flat text; a 2 by 8 array becomes a text of 17.
            values[count] = '\0';
            const int textdims[1] = {static_cast<int>(count) + 1};
            target.add(1, name, textdims, 3, values);
        } else {
            target.add(ndim, name, dims, kind, values);
        }
    }
    vsy_Free(values);
}

const char* GoverningName(int type)
{
    // Maps each CGNS governing equation type to its own name, and any other value to "Null".
    switch (type) {
    case GoverningEquationsUserDefined: return "UserDefined";
    case FullPotential: return "FullPotential";
    case Euler: return "Euler";
    case NSLaminar: return "NSLaminar";
    case NSTurbulent: return "NSTurbulent";
    case NSLaminarIncompressible: return "NSLaminarIncompressible";
    case NSTurbulentIncompressible: return "NSTurbulentIncompressible";
    default: return "Null";
    }
}

// The CGNS name of a model type among those its kind accepts; "Null" for any other.
const char* ModelName(int type, std::initializer_list<int> accepted)
{
    // The table is indexed by the ModelType_t value itself, so its order must follow that
    // enumeration.
    static const char* const names[] = {
        "Null", "UserDefined", "Ideal", "VanderWaals", "Constant", "PowerLaw", "SutherlandLaw", "ConstantPrandtl",
        "EddyViscosity", "ReynoldsStress", "ReynoldsStressAlgebraic", "Algebraic_BaldwinLomax",
        "Algebraic_CebeciSmith", "HalfEquation_JohnsonKing", "OneEquation_BaldwinBarth",
        "OneEquation_SpalartAllmaras", "TwoEquation_JonesLaunder", "TwoEquation_MenterSST", "TwoEquation_Wilcox",
        "CaloricallyPerfect", "ThermallyPerfect"};
    // UserDefined is taken for every kind of model, whatever its accepted list.
    if (type == ModelTypeUserDefined)
        return names[1];
    // A type counts only if it is in the kind's list and inside the table, so SutherlandLaw read
    // as a gas model gives "Null".
    for (int a : accepted)
        if (a == type && type >= 0 && type < static_cast<int>(sizeof names / sizeof names[0]))
            return names[type];
    return "Null";
}

// The base's simulation type, reference state and flow equation set.
void BaseValues(vdm_CGNSVLib* lib, Target& target)
{
    const int fn = lib->fileindex, B = lib->base;
    SimulationType_t sim = SimulationTypeNull;
    if (cg_simulation_type_read(fn, B, &sim) == CG_OK) {
        static const char* const names[] = {"Null", "UserDefined", "TimeAccurate", "NonTimeAccurate"};
        // The range check keeps an unexpected simulation type from indexing past the four names.
        if (sim >= 0 && sim <= 3)
            target.text("SimulationType", names[sim]);
    }
    // cg_state_read reads the description of the base's ReferenceState. The text is freed whether
    // or not the read succeeded.
    if (cg_goto(fn, B, "end") == CG_OK) {
        char* description = nullptr;
        if (cg_state_read(&description) == CG_OK && description)
            target.text("ReferenceState/ReferenceStateDescription", description);
        if (description)
            cg_free(description);
    }
    // Only the first ReferenceState_t node of the base is scanned.
    if (cg_goto(fn, B, "ReferenceState_t", 1, "end") == CG_OK) {
        int n = 0;
        if (cg_ndescriptors(&n) == CG_OK)
            for (int d = 1; d <= n && !target.failed; ++d) {
                char name[VDM_CGNSVLIB_NAME] = "";
                char* text = nullptr;
                if (cg_descriptor_read(d, name, &text) == CG_OK && text) {
                    char full[VDM_CGNSVLIB_NAME + 32];
                    std::snprintf(full, sizeof full, "ReferenceState/%s", name);
                    target.text(full, text);
                }
                if (text)
                    cg_free(text);
            }
        int narrays = 0;
        // The position is restored before every array, because the exponents lookup below moves
        // into the array's own DataArray_t node.
        if (cg_goto(fn, B, "ReferenceState_t", 1, "end") == CG_OK && cg_narrays(&narrays) == CG_OK)
            for (int a = 1; a <= narrays && !target.failed; ++a) {
                if (cg_goto(fn, B, "ReferenceState_t", 1, "end") != CG_OK)
                    break;
                char name[VDM_CGNSVLIB_NAME] = "";
                // name is filled by cg_array_info inside AddArray and is reused below to name the
                // exponents.
                AddArray(target, "ReferenceState", a, name);
                int numexp = 0;
                DataType_t type = DataTypeNull;
                if (cg_goto(fn, B, "ReferenceState_t", 1, "DataArray_t", a, "end") != CG_OK ||
                    cg_nexponents(&numexp) != CG_OK || cg_exponents_info(&type) != CG_OK)
                    continue;
                // Five exponents are stored, read in their stored precision. Eight doubles leave
                // room for either single or double values.
                double values[8] = {};
                if ((type != RealSingle && type != RealDouble) || cg_exponents_read(values) != CG_OK)
                    continue;
                char full[VDM_CGNSVLIB_NAME + 64];
                std::snprintf(full, sizeof full, "ReferenceState/%s/DimensionalExponents", name);
                const int dims[1] = {5};
                target.add(1, full, dims, type == RealSingle ? 2 : 4, values);
            }
    }
    // After cg_equationset_read, each flag is nonzero only when the equation set has that child
    // node.
    int dimension = 0, governing = 0, gas = 0, viscosity = 0, conductivity = 0, closure = 0, turbulence = 0;
    // Without a FlowEquationSet nothing of it is added, not even its dimension.
    if (cg_goto(fn, B, "end") != CG_OK ||
        cg_equationset_read(&dimension, &governing, &gas, &viscosity, &conductivity, &closure, &turbulence) != CG_OK)
        return;
    const int dims[1] = {1};
    // When the equation set exists, its dimension is always stored, as one integer.
    target.add(1, "FlowEquationSet/EquationDimension", dims, 1, &dimension);
    if (cg_goto(fn, B, "FlowEquationSet_t", 1, "end") != CG_OK)
        return;
    if (governing) {
        GoverningEquationsType_t type = GoverningEquationsNull;
        if (cg_governing_read(&type) == CG_OK)
            target.text("FlowEquationSet/GoverningEquations", GoverningName(type));
    }
    // Pairs the flag from cg_equationset_read with the node label cg_model_read needs, the name of
    // the user value, and the types that count as valid.
    struct Model
    {
        int flag;
        const char* label;
        const char* name;
        std::initializer_list<int> accepted;
    };
    const Model models[] = {
        {gas, "GasModel_t", "FlowEquationSet/GasModel", {Ideal, VanderWaals, CaloricallyPerfect, ThermallyPerfect}},
        {viscosity, "ViscosityModel_t", "FlowEquationSet/ViscosityModel", {Constant, PowerLaw, SutherlandLaw}},
        {conductivity, "ThermalConductivityModel_t", "FlowEquationSet/ThermalConductivityModel",
         {PowerLaw, SutherlandLaw, ConstantPrandtl}},
        {closure, "TurbulenceClosure_t", "FlowEquationSet/TurbulenceClosure",
         {EddyViscosity, ReynoldsStress, ReynoldsStressAlgebraic}},
        {turbulence, "TurbulenceModel_t", "FlowEquationSet/TurbulenceModel",
         {Algebraic_BaldwinLomax, Algebraic_CebeciSmith, HalfEquation_JohnsonKing, OneEquation_BaldwinBarth,
          OneEquation_SpalartAllmaras, TwoEquation_JonesLaunder, TwoEquation_MenterSST, TwoEquation_Wilcox}},
    };
    for (const Model& m : models) {
        ModelType_t type = ModelTypeNull;
        // A model is read only when its flag says the node exists. The goto is repeated for each
        // model so every read starts at the equation set.
        if (m.flag && cg_goto(fn, B, "FlowEquationSet_t", 1, "end") == CG_OK && cg_model_read(m.label, &type) == CG_OK)
            target.text(m.name, ModelName(type, m.accepted));
    }
}

// Goes to the base (z = 0) or zone z, then to its user data node u (u = 0: stays there).
int GotoUserData(vdm_CGNSVLib* lib, int z, int u)
{
    // z = 0 stands for the base itself. Any other z is a zone index counted from 1, as
    // vdm_CGNSVLib_ReadUserValues passes it.
    if (z == 0)
        return u == 0 ? cg_goto(lib->fileindex, lib->base, "end")
                      : cg_goto(lib->fileindex, lib->base, "UserDefinedData_t", u, "end");
    return u == 0 ? cg_goto(lib->fileindex, lib->base, "Zone_t", z, "end")
                  : cg_goto(lib->fileindex, lib->base, "Zone_t", z, "UserDefinedData_t", u, "end");
}

// ---------------------------------------------------------------- units

int MassUnit(int v)
{
    // Maps a CGNS mass unit to the code vis_UnitsSetBase takes. Null, UserDefined and any other
    // value all give the fallback code.
    switch (v) {
    case Kilogram: return 101;
    case Gram: return 102;
    case Slug: return 104;
    case PoundMass: return 103;
    default: return 109;
    }
}

int LengthUnit(int v)
{
    // Only these five lengths have codes of their own; every other CGNS length unit falls back to
    // the last code.
    switch (v) {
    case Meter: return 1;
    case Centimeter: return 2;
    case Millimeter: return 3;
    case Foot: return 9;
    case Inch: return 8;
    default: return 11;
    }
}

int TemperatureUnit(int v)
{
    // Same scheme for temperature: four known units, everything else the fallback code.
    switch (v) {
    case Kelvin: return 301;
    case Celsius: return 302;
    case Rankine: return 303;
    case Fahrenheit: return 304;
    default: return 305;
    }
}

int AngleUnit(int v)
{
    // Radian and Degree each get their own code; anything else gets the fallback.
    switch (v) {
    case Degree: return 402;
    case Radian: return 401;
    default: return 404;
    }
}

// The units of the node cg_goto went to, once per base.
int ReadUnits(vdm_CGNSVLib* lib)
{
    // The first units read for a base win. Open reads the base's own units before those of its
    // ReferenceState, so the base's units take precedence.
    if (lib->units)
        return 0;
    MassUnits_t mass = MassUnitsNull;
    LengthUnits_t length = LengthUnitsNull;
    TimeUnits_t time = TimeUnitsNull;
    TemperatureUnits_t temperature = TemperatureUnitsNull;
    AngleUnits_t angle = AngleUnitsNull;
    // When the read fails, units stay unset, so a later call on another node can still supply
    // them.
    if (cg_units_read(&mass, &length, &time, &temperature, &angle) != CG_OK)
        return 0;
    lib->units = vis_UnitsBegin();
    if (!lib->units)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Units");
    vis_UnitsSetBase(lib->units, 2, MassUnit(mass));
    vis_UnitsSetBase(lib->units, 1, LengthUnit(length));
    // Only Second has a code of its own; every other CGNS time unit falls back to the second code.
    vis_UnitsSetBase(lib->units, 3, time == Second ? 201 : 204);
    vis_UnitsSetBase(lib->units, 4, TemperatureUnit(temperature));
    vis_UnitsSetBase(lib->units, 6, AngleUnit(angle));
    // The result is not used, so a failure while setting the units does not stop the open.
    vsy_ObjectError(lib->units);
    return 0;
}

// ---------------------------------------------------------------- iteration data

// The base's iteration arrays: TimeValues, NumberOfZones and ZonePointers.
int ReadIterData(vdm_CGNSVLib* lib)
{
    const int fn = lib->fileindex, B = lib->base;
    char name[VDM_CGNSVLIB_NAME] = "";
    int nsteps = 0;
    // A base without iterative data, or with no steps, leaves numsteps at 0. Open then makes no
    // per-zone pointer tables.
    if (cg_biter_read(fn, B, name, &nsteps) != CG_OK || nsteps < 1) {
        lib->numsteps = 0;
        return 0;
    }
    // The limit is 2^24 steps. A larger count fails the open rather than being cut down.
    if (nsteps > kMaxSteps)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid number of steps= %d", nsteps);
    lib->numsteps = nsteps;
    lib->timevalues = static_cast<float*>(vsy_MallocArray(nsteps, sizeof(float)));
    lib->numberofzones = static_cast<int*>(vsy_MallocArray(nsteps, sizeof(int)));
    if (!lib->timevalues || !lib->numberofzones)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Iteration data");
    // Both arrays start at zero, so steps the file lists no value for read as 0.
    for (int k = 0; k < nsteps; ++k) {
        lib->timevalues[k] = 0;
        lib->numberofzones[k] = 0;
    }
    int narrays = 0;
    if (cg_goto(fn, B, "BaseIterativeData_t", 1, "end") != CG_OK || cg_narrays(&narrays) != CG_OK)
        return 0;
    for (int a = 1; a <= narrays; ++a) {
        DataType_t type = DataTypeNull;
        int ndim = 0;
        cgsize_t dims[12] = {};
        if (cg_array_info(a, name, &type, &ndim, dims) != CG_OK || ndim < 1 || ndim > 12)
            continue;
        std::int64_t count = 1;
        // The product stops at 0 as soon as a size is under 1 or the running product would pass
        // 2^24. A 2 by 5 array gives 10.
        for (int d = 0; d < ndim && count > 0; ++d)
            count = dims[d] < 1 || count * dims[d] > kMaxUserValues ? 0 : count * dims[d];
        if (count == 0)
            continue;
        const bool times = std::strcmp(name, "TimeValues") == 0;
        const bool zones = std::strcmp(name, "NumberOfZones") == 0;
        if (times || zones) {
            void* buffer = vsy_MallocArray(count, 4);
            if (!buffer)
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Iteration data");
            // cg_array_read_as converts to float or int, so a buffer 4 bytes wide fits either. On
            // a read error the array's values stay 0.
            if (cg_array_read_as(a, times ? RealSingle : Integer, buffer) == CG_OK)
                std::memcpy(times ? static_cast<void*>(lib->timevalues) : static_cast<void*>(lib->numberofzones),
                            buffer, static_cast<std::size_t>(count < nsteps ? count : nsteps) * 4);
            vsy_Free(buffer);
        } else if (std::strcmp(name, "ZonePointers") == 0 && type == Character && !lib->zonepointers) {
            lib->zonepointers = static_cast<char*>(vsy_MallocArray(count, 1));
            if (!lib->zonepointers)
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Iteration data");
            // On a failed read the buffer is freed and the pointer cleared, so the rest of the
            // code treats ZonePointers as absent.
            if (cg_array_read(a, lib->zonepointers) != CG_OK) {
                vsy_Free(lib->zonepointers);
                lib->zonepointers = nullptr;
            }
        }
        // The position is restored before the next array. If that fails, the remaining arrays are
        // skipped but the open goes on.
        if (cg_goto(fn, B, "BaseIterativeData_t", 1, "end") != CG_OK)
            break;
    }
    return 0;
}

// ---------------------------------------------------------------- families and zones

int ReadFamilies(vdm_CGNSVLib* lib)
{
    const int fn = lib->fileindex, B = lib->base;
    int n = 0;
    if (cg_nfamilies(fn, B, &n) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read number of families");
    if (n < 1)
        return 0;
    // Families are held counting from 0, while CGNS numbers them from 1, hence f + 1 in the reads.
    lib->families = static_cast<vdm_CGNSVLibFamily*>(vsy_MallocArray(n, sizeof(vdm_CGNSVLibFamily)));
    if (!lib->families)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Families");
    // numfamilies is set only once the array exists, so a failed allocation leaves no count
    // without storage.
    lib->numfamilies = n;
    for (int f = 0; f < n; ++f) {
        vdm_CGNSVLibFamily& family = lib->families[f];
        // Each entry is reset first, so a family without boundary conditions keeps an empty bcname
        // and a default bctype.
        family = vdm_CGNSVLibFamily{};
        if (cg_family_read(fn, B, f + 1, family.name, &family.numbc, &family.numgeo) != CG_OK)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read family info for family= %d",
                                     f + 1);
        // Only the first boundary condition of a family is read.
        if (family.numbc > 0) {
            BCType_t type = BCTypeNull;
            if (cg_fambc_read(fn, B, f + 1, 1, family.bcname, &type) != CG_OK)
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true,
                                         "Unable to read family info for family= %d", f + 1);
            family.bctype = type;
        }
    }
    return 0;
}

// Name, type and sizes of zone z; its vertices are numbered after those of the zones before.
int ReadZoneInfo(vdm_CGNSVLib* lib, int z)
{
    // Zones are indexed from 1, matching CGNS. Open must already have read zone.indexdim, since
    // the structured branch below depends on it.
    vdm_CGNSVLibZone& zone = lib->zones[z];
    // In CGNS the vertex sizes come first: for a structured zone, indexdim of them, then the same
    // number of cell sizes; for an unstructured zone, size[0] is vertices and size[1] is cells.
    cgsize_t size[9] = {};
    if (cg_zone_read(lib->fileindex, lib->base, z, zone.name, size) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read information for zone= %d", z);
    ZoneType_t type = ZoneTypeNull;
    if (cg_zone_type(lib->fileindex, lib->base, z, &type) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read zone type for zone= %d", z);
    zone.zonetype = type;
    // firstnode is the count of vertices in the zones before this one. Zones of 100 and 50
    // vertices start at 0 and 100.
    zone.firstnode = lib->runningnodes;
    // The first three sizes are checked before every size is cut down to int.
    for (int k = 0; k < 3; ++k)
        if (size[k] > VDM_CGNSVLIB_MAXCOUNT)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Internal node limit of 2000000000 reached");
    for (int k = 0; k < 9; ++k)
        zone.size[k] = static_cast<int>(size[k]);
    // Sizes are products of up to three sizes: formed in 64 bits and checked before they are
    // kept. A structured zone's cells are its vertices less one in every direction (0 where
    // a direction is dropped), so that its elements never name a vertex it does not have.
    std::int64_t count = 0;
    if (type == Structured) {
        const int dim = zone.indexdim;
        if (dim < 1 || dim > 3)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid index dimension= %d for zone= %d",
                                     dim, z);
        count = 1;
        for (int d = 0; d < dim; ++d) {
            const std::int64_t vertices = size[d], cells = size[dim + d];
            // In a 5 by 4 vertex zone the cells may be at most 4 and 3, and count becomes 20.
            if (vertices < 1 || cells < 0 || cells > vertices - 1)
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid size of zone= %d", z);
            count *= vertices;
        }
    } else if (type == Unstructured) {
        if (size[0] < 1 || size[1] < 0)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid size of zone= %d", z);
        count = size[0];
    } else {
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid zone type= %d for zone= %d",
                                 static_cast<int>(type), z);
    }
    // The sum is formed in 64 bits, so the limit check cannot overflow int.
    if (count + lib->runningnodes > VDM_CGNSVLIB_MAXCOUNT)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Internal node limit of 2000000000 reached");
    // With a model given no coordinates are read, so no values back the sizes: the zones'
    // vertices together stay within a few times the model's nodes.
    if (lib->givenconnect) {
        int nodes = 0;
        vis_ConnectNumber(lib->givenconnect, 1, &nodes);
        // A given model of 1000 nodes allows at most 65024 zone vertices across all zones.
        if (count + lib->runningnodes > 64 * static_cast<std::int64_t>(nodes) + 1024)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid size of zone= %d", z);
    }
    // numverts is used by the coordinate readers to size and check their arrays. runningnodes ends
    // up as the total used for the equivalence table.
    zone.numverts = static_cast<int>(count);
    lib->runningnodes += zone.numverts;
    // Maps the zone's name to its index, for lookups by name elsewhere in the library.
    vsy_IntDictInsert(lib->zonenames, zone.name, z);
    vsy_ObjectError(lib->zonenames);
    return 0;
}

// ---------------------------------------------------------------- coordinates

enum { kCartesian, kCylindricalZ, kSpherical, kCylindricalX };

// One component of zone z read in pieces into the zone's array (grown as values arrive).
int ReadComponent(vdm_CGNSVLib* lib, int z, int c, const char* name, DataType_t type, int component,
                  std::int64_t* have)
{
    vdm_CGNSVLibZone& zone = lib->zones[z];
    const bool single = type == RealSingle;
    // An unstructured zone is read as a single run of numverts values.
    const int dim = zone.zonetype == Structured ? zone.indexdim : 1;
    // Directions a zone does not have count as size 1, so the piece loop always sees three sizes.
    const int sizes[3] = {zone.size[0], dim > 1 ? zone.size[1] : 1, dim > 2 ? zone.size[2] : 1};
    const std::int64_t pieceValues = VDM_CGNSVLIB_PIECE;
    const std::int64_t total = zone.numverts;
    // The buffer holds at most one piece, kept in the file's precision, and is reused for every
    // piece.
    void* piece = vsy_MallocArray(total < pieceValues ? total : pieceValues, single ? sizeof(float) : sizeof(double));
    if (!piece)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Coordinates of zone= %d", z);
    int code = 0;
    vdm_CGNSVLib_ForPieces(dim, sizes, pieceValues, [&](const int* rmin, const int* rmax, std::int64_t count,
                                                        std::int64_t first) {
        cgsize_t lo[3] = {rmin[0], rmin[1], rmin[2]}, hi[3] = {rmax[0], rmax[1], rmax[2]};
        // CGNS converts on read, so asking for the stored precision gives exactly the values the
        // buffer is sized for.
        if (cg_coord_read(lib->fileindex, lib->base, z, name, single ? RealSingle : RealDouble, lo, hi, piece) !=
            CG_OK) {
            code = vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read coords for zone= %d, coord= %d",
                                     z, c - 1);
            // Returning false stops the piece loop, and code keeps the error for the caller.
            return false;
        }
        void* block = zone.coords;
        // The block grows only as far as this piece needs, capped at three doubles per vertex.
        // have tracks how many doubles it holds.
        if (!vdm_CGNSVLib_Grow(&block, have, 3 * (first + count), 3 * total, sizeof(double))) {
            code = vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Coordinates of zone= %d", z);
            return false;
        }
        zone.coords = static_cast<double*>(block);
        // Coordinates are stored interleaved, three per vertex. With first = 10 and component 1,
        // writing starts at coords[31] and steps by 3.
        double* out = zone.coords + 3 * first + component;
        if (single)
            for (std::int64_t i = 0; i < count; ++i)
                out[3 * i] = static_cast<const float*>(piece)[i];
        else
            for (std::int64_t i = 0; i < count; ++i)
                out[3 * i] = static_cast<const double*>(piece)[i];
        return true;
    });
    vsy_Free(piece);
    return code;
}

int GotoNode(vdm_CGNSVLib* lib, int z, const char* nodeName)
{
    return cg_goto(lib->fileindex, lib->base, "Zone_t", z, nodeName, 0, "end");
}

// Array c (from 1) of a zone's coordinates node into component `component` of its vertices.
// The array must hold exactly one value per vertex.
int ReadNodeComponent(vdm_CGNSVLib* lib, int z, const char* nodeName, int c, DataType_t type, int component,
                      std::int64_t* have)
{
    vdm_CGNSVLibZone& zone = lib->zones[z];
    const bool single = type == RealSingle;
    const std::int64_t total = zone.numverts;
    char name[VDM_CGNSVLIB_NAME] = "";
    DataType_t stored = DataTypeNull;
    int ndim = 0;
    cgsize_t dims[12] = {};
    std::int64_t count = 1;
    // The array is read whole, not in pieces. Sizes are multiplied until one is under 1 or the
    // product already passes total, and both cases give 0.
    if (GotoNode(lib, z, nodeName) == CG_OK && cg_array_info(c, name, &stored, &ndim, dims) == CG_OK && ndim >= 1 &&
        ndim <= 12)
        for (int d = 0; d < ndim && count > 0; ++d)
            count = dims[d] < 1 || count > total ? 0 : count * dims[d];
    else
        count = 0;
    // A 4 by 5 array fits a zone of 20 vertices; one of 21 values, or of 0, fails the open.
    if (count != total)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Unable to read coords for zone= %d, coord= %d: %s holds %lld values for %lld vertices", z, c - 1, name,
                                 static_cast<long long>(count), static_cast<long long>(total));
    void* values = vsy_MallocArray(total, single ? sizeof(float) : sizeof(double));
    void* block = zone.coords;
    // The block is grown to its full size at once, since every vertex is written in a single pass.
    if (!values || !vdm_CGNSVLib_Grow(&block, have, 3 * total, 3 * total, sizeof(double))) {
        vsy_Free(values);
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Coordinates of zone= %d", z);
    }
    zone.coords = static_cast<double*>(block);
    if (GotoNode(lib, z, nodeName) != CG_OK || cg_array_read_as(c, single ? RealSingle : RealDouble, values) != CG_OK) {
        vsy_Free(values);
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read coords for zone= %d, coord= %d", z,
                                 c - 1);
    }
    // Same interleaving as ReadComponent: component c of vertex i goes to coords[3*i + component].
    double* out = zone.coords + component;
    for (std::int64_t i = 0; i < total; ++i)
        out[3 * i] = single ? static_cast<const float*>(values)[i] : static_cast<const double*>(values)[i];
    vsy_Free(values);
    return 0;
}

// Cartesian coordinates from cylindrical or spherical ones; radius and angles are taken in
// single precision.
void ToCartesian(double* x, std::int64_t n, int system)
{
    // Works in place on interleaved triples. Cartesian input is left unchanged.
    for (std::int64_t i = 0; i < n; ++i, x += 3) {
        const double a = static_cast<float>(x[0]), b = static_cast<float>(x[1]), c = static_cast<float>(x[2]);
        switch (system) {
        // Here a is R and b is theta; z stays as read.
        case kCylindricalZ: x[0] = a * std::cos(b), x[1] = a * std::sin(b); break;
        case kSpherical:
            // Here a is R, b is the angle about z and c is the angle from the z axis. R = 2, b =
            // 0, c = π/2 gives (2, 0, 0).
            x[0] = a * std::cos(b) * std::sin(c), x[1] = a * std::sin(b) * std::sin(c), x[2] = a * std::cos(c);
            break;
        // x stays as read, b is theta and c is R. R = 1 at theta = 0 gives y = 0, z = 1.
        case kCylindricalX: x[1] = c * std::sin(b), x[2] = c * std::cos(b); break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------- model datasets

// The three systems results may be given in: 3 cylindrical about z, 2 spherical, 4
// cylindrical about x.
int DefCoordSystems(vdm_CGNSVLib* lib)
{
    struct System
    {
        int kind;
        int type;
        bool aboutX;
    };
    // kind is the key results use to name a system; type is passed on to vis_CoordSysDef.
    for (const System& s : {System{3, 2, false}, System{2, 3, false}, System{4, 2, true}}) {
        vis_CoordSys* cs = vis_CoordSysBegin();
        if (!cs)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Coordinate systems");
        if (s.aboutX) {
            const double origin[3] = {0, 0, 0};
            // These direction cosines swap the x and z axes, so the cylindrical system's axis lies
            // along global x.
            const double cosines[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
            vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
        }
        vis_CoordSysDef(cs, s.type);
        vsy_HashTableInsert(lib->coordsys, s.kind, cs);
        // When the insert fails, the system just made is ended here. Systems already inserted stay
        // in the table.
        if (vsy_ObjectError(lib->coordsys)) {
            vis_CoordSysEnd(cs);
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Coordinate systems");
        }
    }
    // Publishes all three systems together once the table is complete.
    vdm_LibraryDefCoordSys(lib->coordsys, lib->library, lib->doublecoords);
    return 0;
}

} // namespace

// ---------------------------------------------------------------- descriptive data

int vdm_CGNSVLib_ReadUserValues(vdm_CGNSVLib* lib, int target, void* property)
{
    // target 0 stands for the base, and property must then be a vis_SProp. Any other target is a
    // zone index, and property must be a vis_EProp.
    Target t;
    if (target == 0)
        t.sprop = static_cast<vis_SProp*>(property);
    else
        t.eprop = static_cast<vis_EProp*>(property);
    // Simulation type, reference state and equation set belong to the base alone.
    if (target == 0)
        BaseValues(lib, t);
    int n = 0;
    if (!t.failed && GotoUserData(lib, target, 0) == CG_OK && cg_nuser_data(&n) == CG_OK)
        for (int u = 1; u <= n && !t.failed; ++u) {
            char node[VDM_CGNSVLIB_NAME] = "";
            int narrays = 0;
            // The position is reset to the parent before each node, because reading arrays moves
            // it into the previous user data node.
            if (GotoUserData(lib, target, 0) != CG_OK || cg_user_data_read(u, node) != CG_OK ||
                GotoUserData(lib, target, u) != CG_OK || cg_narrays(&narrays) != CG_OK)
                continue;
            for (int a = 1; a <= narrays && !t.failed; ++a) {
                if (GotoUserData(lib, target, u) != CG_OK)
                    break;
                char name[VDM_CGNSVLIB_NAME] = "";
                // The user data node's name becomes the prefix, so values are named node/array.
                AddArray(t, node, a, name);
            }
        }
    // Any failure is reported as a memory error with the code set on lib. The caller then gets -1
    // and returns lib->ierr.
    if (t.failed) {
        vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Descriptive data");
        return -1;
    }
    // The number of values added. Open ends a base property that received none.
    return t.added;
}

// ---------------------------------------------------------------- coordinates

int vdm_CGNSVLib_ReadCoords(vdm_CGNSVLib* lib, int z, const char* nodeName)
{
    const int fn = lib->fileindex, B = lib->base;
    vdm_CGNSVLibZone& zone = lib->zones[z];
    int ncoords = 0;
    char zonename[VDM_CGNSVLIB_NAME];
    cgsize_t size[9];
    ZoneType_t type = ZoneTypeNull;
    // Only the coordinate count and zone type are used here; the name and sizes read are not.
    if (cg_zone_read(fn, B, z, zonename, size) != CG_OK || cg_ncoords(fn, B, z, &ncoords) != CG_OK ||
        cg_zone_type(fn, B, z, &type) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read ncoords for zone= %d", z);
    // A moving grid's coordinates node holds arrays of its own: their names say what they are.
    if (nodeName && (GotoNode(lib, z, nodeName) != CG_OK || cg_narrays(&ncoords) != CG_OK))
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read ncoords for zone= %d", z);
    if (ncoords < 1 || ncoords > 3)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid number of coordinates= %d", ncoords);
    char names[3][VDM_CGNSVLIB_NAME] = {};
    DataType_t types[3] = {};
    int bits[3] = {};
    int all = 0;
    static const char* const known[] = {"CoordinateX", "CoordinateY", "CoordinateZ",
                                        "CoordinateR", "CoordinateTheta", "CoordinatePhi"};
    for (int c = 0; c < ncoords; ++c) {
        int ndim = 0;
        cgsize_t dims[12] = {};
        // The names come from the node's array info for a moving grid, or from the zone's
        // coordinate info otherwise.
        if (nodeName ? GotoNode(lib, z, nodeName) != CG_OK || cg_array_info(c + 1, names[c], &types[c], &ndim, dims) != CG_OK
                     : cg_coord_info(fn, B, z, c + 1, &types[c], names[c]) != CG_OK)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read coord info for zone= %d, coord= %d",
                                     z, c + 1);
        // Each known name gets a bit: X 1, Y 2, Z 4, R 8, Theta 16, Phi 32. Unknown names get 0,
        // and a repeated name sets the same bit again.
        for (int k = 0; k < 6; ++k)
            if (std::strcmp(names[c], known[k]) == 0)
                bits[c] = 1 << k;
        all |= bits[c];
    }
    int system = kCartesian;
    // Below 8 only X, Y, Z or unknown names appear. Cylindrical about z is Z+Theta 20, R+Theta 24
    // or R+Theta+Z 28. Spherical is Theta+Phi 48 or R+Theta+Phi 56. Cylindrical about x is X+R 9,
    // X+Theta 17 or X+R+Theta 25.
    if (all < 8)
        system = kCartesian;
    else if (all == 20 || all == 24 || all == 28)
        system = kCylindricalZ;
    else if (all == 48 || all == 56)
        system = kSpherical;
    else if (all == 9 || all == 17 || all == 25)
        system = kCylindricalX;
    else if (ncoords == 1)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid coordinate component %s", names[0]);
    else if (ncoords == 2)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid coordinate components %s, %s", names[0],
                                 names[1]);
    else
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "Invalid coordinate components %s, %s, %s",
                                 names[0], names[1], names[2]);
    // With a model given, the names are only checked; no values are read.
    if (lib->givenconnect)
        return 0;
    std::int64_t have = 0;
    for (int c = 0; c < ncoords; ++c) {
        // The component each name fills in its system; a name of none is not read.
        int component = -1;
        switch (system) {
        // In cylindrical about x the R array fills slot 2 and Theta slot 1, which is the order
        // ToCartesian's x branch reads them in.
        case kCartesian: component = bits[c] == 1 ? 0 : bits[c] == 2 ? 1 : bits[c] == 4 ? 2 : -1; break;
        case kCylindricalZ: component = bits[c] == 8 ? 0 : bits[c] == 16 ? 1 : bits[c] == 4 ? 2 : -1; break;
        case kSpherical: component = bits[c] == 8 ? 0 : bits[c] == 16 ? 1 : bits[c] == 32 ? 2 : -1; break;
        case kCylindricalX: component = bits[c] == 1 ? 0 : bits[c] == 16 ? 1 : bits[c] == 8 ? 2 : -1; break;
        default: break;
        }
        if (component < 0)
            continue;
        // The first failing component ends the read of this zone with its error code.
        if (const int code = nodeName ? ReadNodeComponent(lib, z, nodeName, c + 1, types[c], component, &have)
                                      : ReadComponent(lib, z, c + 1, names[c], types[c], component, &have))
            return code;
    }
    // A zone whose names fill no component still has its vertices, at the origin. Its first
    // coordinate is read all the same, and dropped: the zone's size is only what the file
    // holds values for, never a size alone.
    if (have == 0) {
        if (const int code = nodeName ? ReadNodeComponent(lib, z, nodeName, 1, types[0], 0, &have)
                                      : ReadComponent(lib, z, 1, names[0], types[0], 0, &have))
            return code;
        for (std::int64_t k = 0; k < have; ++k)
            zone.coords[k] = 0;
    }
    void* block = zone.coords;
    // After this, the block holds three slots for every vertex, which ToCartesian reads in full.
    if (!vdm_CGNSVLib_Grow(&block, &have, 3 * static_cast<std::int64_t>(zone.numverts),
                           3 * static_cast<std::int64_t>(zone.numverts), sizeof(double)))
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Coordinates of zone= %d", z);
    zone.coords = static_cast<double*>(block);
    // Conversion happens per zone, before vertices are merged into nodes, so nodes always get
    // Cartesian coordinates.
    ToCartesian(zone.coords, zone.numverts, system);
    return 0;
}

// ---------------------------------------------------------------- the base scan

int vdm_CGNSVLib_Open(vdm_CGNSVLib* lib)
{
    const int fn = lib->fileindex;
    // The connectivity: the given one, or one of the library's own.
    if (lib->givenconnect) {
        lib->connect = lib->givenconnect;
    } else {
        lib->connect = vis_ConnectBegin();
        if (!lib->connect)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Connect");
        if (lib->doublecoords)
            vis_ConnectPre(lib->connect, 4);
        vis_ConnectDef(lib->connect, 0, 0);
    }
    lib->gridfun = vis_GridFunBegin();
    // The grid function object is attached to whichever connectivity is in use.
    if (!lib->gridfun)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Grid functions");
    vis_ConnectGridFun(lib->connect, lib->gridfun);

    if (lib->base > lib->numbases)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Base not found");
    int nzones = 0;
    if (cg_nzones(fn, lib->base, &nzones) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read number of zones");
    // firstbase is recorded only when there is no parent.
    if (nzones > 0) {
        if (!lib->parent)
            lib->firstbase = lib->base;
    } else if (lib->base == 1 && lib->numbases > 1 && !lib->parent) {
        for (int b = 2; b <= lib->numbases && nzones < 1; ++b) {
            if (cg_nzones(fn, b, &nzones) != CG_OK)
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read number of zones");
            if (nzones > 0)
                lib->base = lib->firstbase = b;
        }
        if (nzones < 1)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, false, "No zones found");
    } else {
        // A base without zones: the caller says what that means.
        return 0;
    }
    const int B = lib->base;
    char basename[VDM_CGNSVLIB_NAME] = "";
    // celldim and physdim come from this read; physdim decides below whether axisymmetry is looked
    // for.
    if (cg_base_read(fn, B, basename, &lib->celldim, &lib->physdim) != CG_OK)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read information base information");
    // The name is left-justified and padded with spaces to at least 80 characters.
    std::snprintf(lib->basename, sizeof lib->basename, "%-80s", basename);
    vis_GPropSetValuec(lib->gprop, 3, lib->basename);

    // The descriptive data of the base that is read (not of a base without zones passed over).
    vis_SProp* sprop = vis_SPropBegin();
    if (!sprop)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Solution property");
    vis_SPropDef(sprop, 1);
    vis_SPropSetValuei(sprop, 0, 5);
    // A positive count keeps the property. Zero ends it. A negative count means the error is
    // already recorded, so lib->ierr is returned.
    const int values = vdm_CGNSVLib_ReadUserValues(lib, 0, sprop);
    if (values > 0) {
        vsy_ListAppend(lib->sprops, sprop);
        if (vsy_ObjectError(lib->sprops)) {
            vis_SPropEnd(sprop);
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Solution property");
        }
    } else {
        vis_SPropEnd(sprop);
        if (values < 0)
            return lib->ierr;
    }

    int nunits = 0;
    // The base's units come first. ReadUnits keeps the first set it gets, so the ReferenceState's
    // units are used only when the base has none.
    if (cg_goto(fn, B, "end") == CG_OK && cg_nunits(&nunits) == CG_OK && nunits > 0)
        if (const int code = ReadUnits(lib))
            return code;
    if (cg_goto(fn, B, "ReferenceState_t", 1, "end") == CG_OK && cg_nunits(&nunits) == CG_OK && nunits > 0)
        if (const int code = ReadUnits(lib))
            return code;
    float point[2], axis[2];
    // Axisymmetry is looked for only in 2-D bases; the point and axis read are not kept.
    if (lib->physdim == 2 && cg_axisym_read(fn, B, point, axis) == CG_OK)
        lib->axisym = 3;
    if (const int code = ReadIterData(lib))
        return code;

    // The array has nzones + 1 entries, so zone z sits at index z and entry 0 stays zeroed.
    lib->zones = static_cast<vdm_CGNSVLibZone*>(vsy_MallocArray(static_cast<std::int64_t>(nzones) + 1,
                                                                sizeof(vdm_CGNSVLibZone)));
    if (!lib->zones)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Zones");
    for (int z = 0; z <= nzones; ++z)
        lib->zones[z] = vdm_CGNSVLibZone{};
    lib->numzones = nzones;
    for (int z = 1; z <= nzones; ++z) {
        vdm_CGNSVLibZone& zone = lib->zones[z];
        // indexdim is needed before ReadZoneInfo runs, which is why it is read in its own loop
        // first.
        if (cg_index_dim(fn, B, z, &zone.indexdim) != CG_OK)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read information for zone= %d", z);
        // The per-zone iteration pointer tables exist only when the base has iteration steps.
        if (lib->numsteps > 0) {
            zone.solutionptrs = vsy_IntDictBegin();
            zone.gridptrs = vsy_HashTableBegin();
            zone.zoneptrs = vsy_HashTableBegin();
            if (!zone.solutionptrs || !zone.gridptrs || !zone.zoneptrs)
                return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Iteration pointers");
        }
    }
    if (const int code = ReadFamilies(lib))
        return code;
    // The zones must be read in order, because each zone's firstnode is the running total left by
    // the zones before it.
    for (int z = 1; z <= nzones; ++z)
        if (const int code = ReadZoneInfo(lib, z))
            return code;

    // Coordinates. Without a given model every zone must have them: a zone without any has
    // no vertices to place.
    int total = 0;
    for (int z = 1; z <= nzones; ++z) {
        int n = 0;
        if (cg_ncoords(fn, B, z, &n) != CG_OK)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_FILE, true, "Unable to read ncoords for zone= %d", z);
        total += n > 0 ? n : 0;
    }
    // Coordinates are read when there is no given model, or when any zone has coordinates. With a
    // model given, ReadCoords then only checks them.
    if (total != 0 || !lib->givenconnect) {
        for (int z = 1; z <= nzones; ++z) {
            std::snprintf(lib->progress, sizeof lib->progress, "zonename= %s, Coordinates", lib->zones[z].name);
            if (const int code = vdm_CGNSVLib_ReadCoords(lib, z, nullptr))
                return code;
        }
    } else {
        // Results of a file that holds no mesh for a model given: the zones follow its parts.
        int nelem = 0;
        vis_ConnectNumber(lib->givenconnect, 4, &nelem);
        // One extra slot keeps the allocation non-empty when the model has no elements.
        int* parts = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(nelem) + 1, sizeof(int)));
        if (!parts)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Zones");
        if (nelem > 0)
            vis_ConnectElemAssocArray(lib->givenconnect, 3, parts);
        int before = 0;
        lib->givenlayout = 1;
        for (int z = 1; z <= nzones; ++z) {
            int count = 0;
            // A zone's elements are those whose part id equals its index. Parts {1, 1, 2} give
            // zone 1 elements 0 to 1 and zone 2 element 2.
            for (int e = 0; e < nelem; ++e)
                count += parts[e] == z;
            lib->zones[z].firstnode = 0;
            lib->zones[z].firstelem = before;
            lib->zones[z].numelems = count;
            before += count;
        }
        vsy_Free(parts);
    }

    // Nodes: zone vertices merged across interfaces, numbered by their lowest zone node index.
    vis_IdTranDef(lib->equivalence, lib->runningnodes);
    if (vsy_ObjectError(lib->equivalence))
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Node equivalence");
    for (int z = 1; z <= nzones; ++z)
        if (const int code = vdm_CGNSVLib_ReadZoneConn(lib, z))
            return code;
    int numnodes = 0;
    // Merged vertices form one class. The number of classes is the node count of a model made from
    // the file.
    vis_IdTranEquClass(lib->equivalence, &numnodes);
    if (vsy_ObjectError(lib->equivalence))
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Node equivalence");
    if (lib->givenconnect) {
        vis_ConnectNumber(lib->givenconnect, 1, &lib->numnodes);
    } else {
        lib->numnodes = numnodes;
        // Both arrays are indexed by node number from 1, and slot 0 is left unused.
        lib->multiplicity = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(numnodes) + 1, sizeof(int)));
        lib->nodecoords = static_cast<double*>(vsy_MallocArray(3 * (static_cast<std::int64_t>(numnodes) + 1),
                                                               sizeof(double)));
        if (!lib->multiplicity || !lib->nodecoords)
            return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Nodes");
        for (int m = 0; m <= numnodes; ++m)
            lib->multiplicity[m] = 0;
        for (std::int64_t k = 0; k < 3 * (static_cast<std::int64_t>(numnodes) + 1); ++k)
            lib->nodecoords[k] = 0;
        // Counts how many zone vertices fall on each node. A node on an interface between two
        // zones gets 2.
        for (int k = 1; k <= lib->runningnodes; ++k) {
            int m = 0;
            vis_IdTranGetId(lib->equivalence, k, &m);
            if (m > 0 && m <= numnodes)
                ++lib->multiplicity[m];
        }
    }

    // Elements and parts, zone by zone, then the interface elements.
    lib->runningnodes = 0;
    lib->numelems = 0;
    for (int z = 1; z <= nzones; ++z) {
        if (const int code = vdm_CGNSVLib_ReadZone(lib, z))
            return code;
        // An interrupt ends the open early with 0 and a model that is only partly built.
        if (lib->interrupt)
            return 0;
    }
    if (!lib->givenconnect) {
        if (lib->numnodes > 0) {
            if (lib->doublecoords) {
                // The offset of 3 skips the unused slot of node 0.
                vis_ConnectSetCoordsArraydv(lib->connect, lib->numnodes, lib->nodecoords + 3);
            } else {
                float* x = static_cast<float*>(vsy_MallocArray(3 * static_cast<std::int64_t>(lib->numnodes),
                                                               sizeof(float)));
                if (!x)
                    return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_MEMORY, false, "Nodes");
                for (std::int64_t k = 0; k < 3 * static_cast<std::int64_t>(lib->numnodes); ++k)
                    x[k] = static_cast<float>(lib->nodecoords[3 + k]);
                vis_ConnectSetCoordsArray(lib->connect, lib->numnodes, x);
                vsy_Free(x);
            }
            if (const int code = vis_ConnectError(lib->connect))
                return vdm_CGNSVLib_Fail(lib, kOpen, code, false, "Nodes");
        }
        // Node coordinates are no longer needed once passed to the connectivity. Holes and
        // interface elements come after the nodes.
        vsy_Free(lib->nodecoords);
        lib->nodecoords = nullptr;
        for (int z = 1; z <= nzones; ++z)
            if (const int code = vdm_CGNSVLib_ReadZoneHoles(lib, z))
                return code;
        if (const int code = vdm_CGNSVLib_AddInterfaceElems(lib))
            return code;
    }
    if (lib->polygonal && !lib->givenconnect)
        vis_ConnectPolyUpdate(lib->connect);
    if (lib->givenconnect)
        vis_ConnectNumber(lib->givenconnect, 4, &lib->numelems);
    // The multiplicities are freed only after the zone, hole and interface passes have run.
    vsy_Free(lib->multiplicity);
    lib->multiplicity = nullptr;
    if (const int code = vis_ConnectError(lib->connect))
        return vdm_CGNSVLib_Fail(lib, kOpen, code, false, "Elements");
    // Fails when the base yields no nodes or no elements, whether they come from the file or from
    // the given model.
    if (lib->numnodes < 1 || lib->numelems < 1)
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_OPERATION, false, "No nodes or elements defined");
    // Boundary conditions are read last, once every element exists.
    for (int z = 1; z <= nzones; ++z)
        if (const int code = vdm_CGNSVLib_ReadZoneBC(lib, z))
            return code;
    return 0;
}

namespace {
bool HasEntries(vsy_HashTable* table)
{
    // A table with no entries, or a count that cannot be read, gives false.
    int n = 0;
    vsy_HashTableCount(table, &n);
    return n > 0;
}
} // namespace

int vdm_CGNSVLib_DefModel(vdm_CGNSVLib* lib)
{
    // An empty base 1 in a file of several bases is not an error here; nothing is defined for it.
    if (lib->numnodes < 1 || lib->numelems < 1) {
        if (lib->numbases >= 2 && lib->base == 1)
            return 0;
        return vdm_CGNSVLib_Fail(lib, kOpen, SYS_ERROR_OPERATION, false, "No nodes or elements defined");
    }
    // Boundary elements are classified and element sets collected before anything is published to
    // the library.
    if (const int code = vdm_CGNSVLib_ClassifyBoundaryElems(lib))
        return code;
    if (const int code = vdm_CGNSVLib_CollectElemSets(lib))
        return code;
    if (const int code = DefCoordSystems(lib))
        return code;
    if (!lib->givenconnect) {
        // Node systems are published even while no node has one yet: results in cylindrical or
        // spherical systems give the nodes theirs.
        int system = 0;
        const int first = 1;
        // Reads node 1's association. When it is 0, it is set for the definition and reset
        // afterwards, so the node systems are published even before results give them.
        vis_ConnectNodeAssoc(lib->connect, 4, 1, &first, &system);
        if (system == 0)
            vis_ConnectSetNodeAssoc(lib->connect, 4, 1, 1);
        vdm_LibraryDefModel(lib->connect, lib->library, (lib->doublecoords ? 0x10 : 0) | 0x1, 0x410);
        if (system == 0)
            vis_ConnectSetNodeAssoc(lib->connect, 4, 1, 0);
        if (lib->numfacesets > 0)
            vdm_LibraryDefSetEnt(lib->facesets, lib->library);
        if (lib->numnodesets > 0)
            vdm_LibraryDefSet(lib->nodesets, lib->library, 1021);
        if (lib->numelemsets > 0 || HasEntries(lib->elemsets))
            vdm_LibraryDefSet(lib->elemsets, lib->library, 1019);
    }
    // One load case dataset is defined for each id from 1 to numlcases.
    for (int id = 1; id <= lib->numlcases; ++id)
        vdm_LibraryDefLCase(lib->library, lib->lcases, id, 6, lib->numnodes, lib->numelems);
    vdm_LibraryDefEProp(lib->eprops, lib->library);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    if (lib->units)
        vdm_LibraryDefUnits(lib->units, lib->library);
    int nsprops = 0;
    vsy_ListCount(lib->sprops, &nsprops);
    if (nsprops > 0)
        vdm_LibraryDefSProp(lib->sprops, lib->library);
    // A library error is stored in lib->ierr and returned directly, with no message added.
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return code;
    }
    if (const int code = vis_ConnectError(lib->connect))
        return vdm_CGNSVLib_Fail(lib, kOpen, code, false, "Model datasets");
    return 0;
}
