/*
 * Holds, for each quantity type, a base unit code, a conversion unit code and a factor, and
 * answers SI factors from fixed per-quantity tables of unit rows. Setters and getters check the
 * type first, and setters also check the code against the table's accepted column. On failure they
 * record SYS_ERROR_ENUM in ierr, report it and leave the object unchanged. Type 5 has no codes of
 * its own: it shares the temperature table and yields a row's offset instead of its factor, and
 * SetBase of type 4 resets its factor.
 */
#include "kit/model/objects/vis_Units.h"

#include "kit/system/vsy_Error.h"

namespace {

// One unit code of a quantity. The accepted column controls what SetBase and SetConv take, while
// GetSIFactor answers for every row.
struct UnitRow
{
    int code;
    double si; // the SI factor; for temperatures the factor of (value + offset)
    // Added before the factor is applied, and 0 in every row outside the temperature table.
    // Example: row 302 maps 20 to (20 + 273.15) * 1.0 = 293.15.
    double offset;
    int accepted;
};

const UnitRow kLength[] = {
    {1, 1.0, 0.0, 1},     {2, 0.01, 0.0, 1},    {3, 0.001, 0.0, 1},    {4, 1e-06, 0.0, 1},
    {5, 1e-09, 0.0, 0},   {6, 1e-10, 0.0, 0},   {7, 1000.0, 0.0, 0},   {8, 0.0254, 0.0, 1},
    {9, 0.3048, 0.0, 1},  {10, 1609.334, 0.0, 0}, {11, 1.0, 0.0, 1},   {12, 0.0, 0.0, 0},
};
const UnitRow kMass[] = {
    {101, 1.0, 0.0, 1},      {102, 0.001, 0.0, 1},   {103, 0.45359237, 0.0, 1},
    {104, 14.5939, 0.0, 1},  {105, 1000.0, 0.0, 1},  {106, 175.1268, 0.0, 1},
    {107, 9.80665, 0.0, 1},  {108, 9806.65, 0.0, 1}, {109, 1.0, 0.0, 1},
};
const UnitRow kTime[] = {
    {201, 1.0, 0.0, 1}, {202, 60.0, 0.0, 0}, {203, 3600.0, 0.0, 1}, {204, 1.0, 0.0, 1},
};
const UnitRow kTemperature[] = {
    {301, 1.0, 0.0, 1},
    {302, 1.0, 273.15, 1},
    {303, 0.5555555555555556, 0.0, 1},
    {304, 0.5555555555555556, 459.67, 1},
    {305, 1.0, 0.0, 1},
};
const UnitRow kAngle[] = {
    {401, 1.0, 0.0, 1},
    {402, 0.017453292519943295, 0.0, 1},
    {403, 6.283185307179586, 0.0, 0},
    {404, 1.0, 0.0, 1},
};
const UnitRow kQuantity7[] = {{501, 1.0, 0.0, 1}, {502, 1.0, 0.0, 1}};

// Searches a fixed table in order; N is deduced from the array, so the tables need no separate
// count.
template <int N>
const UnitRow* Find(const UnitRow (&rows)[N], int code)
{
    for (const UnitRow& row : rows)
        if (row.code == code)
            return &row;
    return nullptr;
}

// The row of a code in the table of quantity `type` (5 uses the temperature table).
const UnitRow* Row(int type, int code)
{
    switch (type) {
    case VIS_UNITS_LENGTH: return Find(kLength, code);
    case VIS_UNITS_MASS: return Find(kMass, code);
    case VIS_UNITS_TIME: return Find(kTime, code);
    case VIS_UNITS_TEMPERATURE:
    case VIS_UNITS_TEMPERATURE_OFFSET: return Find(kTemperature, code);
    case VIS_UNITS_ANGLE: return Find(kAngle, code);
    case VIS_UNITS_QUANTITY7: return Find(kQuantity7, code);
    default: return nullptr;
    }
}

// Quantities that have unit codes of their own.
bool HasUnit(int type) { return type >= 1 && type <= 7 && type != VIS_UNITS_TEMPERATURE_OFFSET; }

// Callers pass their own range test as ok, so types 1..7 and the subset that has unit codes share
// one reporting path.
bool BadType(vis_Units* units, const char* name, int type, bool ok)
{
    if (ok)
        return false;
    units->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
    return true;
}

// Checks type and code of SetBase and SetConv.
bool BadUnit(vis_Units* units, const char* name, int type, int code)
{
    // The type is checked first, so a bad type never reaches Row and only the type is reported.
    if (BadType(units, name, type, HasUnit(type)))
        return true;
    const UnitRow* row = Row(type, code);
    // A code missing from the table and a code whose accepted is 0 are refused alike, for example
    // length code 5 or time code 202.
    if (row && row->accepted)
        return false;
    units->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf(name, SYS_ERROR_ENUM, "value= %d", code);
    return true;
}

// The SI factor of a code of the quantity's table (type 5: the offset); false when the
// code is not in the table.
bool SIFactor(int type, int code, double* factor)
{
    const UnitRow* row = Row(type, code);
    if (!row)
        return false;
    *factor = type == VIS_UNITS_TEMPERATURE_OFFSET ? row->offset : row->si;
    return true;
}

} // namespace

vis_Units* vis_UnitsBegin()
{
    vis_Units* units = static_cast<vis_Units*>(vsy_Malloc(sizeof(vis_Units)));
    vis_Units_Construct(units);
    return units;
}

void vis_Units_Construct(vis_Units* units)
{
    if (!units) {
        vsy_ErrorReport("Units", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Index 0 and type 5 hold no unit code. Every other type starts at the first code of its
    // table.
    static const int kInitial[8] = {0, 1, 101, 201, 301, 0, 401, 501};
    units->ierr = SYS_ERROR_NONE;
    for (int type = 0; type < 8; ++type) {
        units->base[type] = kInitial[type];
        units->conv[type] = kInitial[type];
        // Type 5 starts at 0.0, the same value SetBase of type 4 writes. Index 0 is never read
        // through the checked accessors.
        units->factor[type] = type == VIS_UNITS_TEMPERATURE_OFFSET || type == 0 ? 0.0 : 1.0;
    }
}

void vis_UnitsEnd(vis_Units* units) { vsy_FreeObject(units); }

void vis_UnitsSetBase(vis_Units* units, int type, int code)
{
    if (BadUnit(units, "vis_UnitsSetBase", type, code))
        return;
    // Setting the base also resets the conversion unit and the factor, which discards earlier
    // SetConv and SetFactor calls, so those must come afterwards.
    units->base[type] = code;
    units->conv[type] = code;
    units->factor[type] = 1.0;
    // The temperature offset is cleared together with the base temperature unit.
    if (type == VIS_UNITS_TEMPERATURE)
        units->factor[VIS_UNITS_TEMPERATURE_OFFSET] = 0.0;
}

void vis_UnitsSetConv(vis_Units* units, int type, int code)
{
    if (BadUnit(units, "vis_UnitsSetConv", type, code))
        return;
    // Only the code changes; the factor is kept and is not derived from the two units.
    units->conv[type] = code;
}

void vis_UnitsSetFactor(vis_Units* units, int type, double factor)
{
    // Unlike the unit setters, this accepts type 5 and takes any factor value without checking it
    // against the codes.
    if (BadType(units, "vis_UnitsSetFactor", type, type >= 1 && type <= 7))
        return;
    units->factor[type] = factor;
}

void vis_UnitsGetBase(vis_Units* units, int type, int* code)
{
    if (BadType(units, "vis_UnitsGetBase", type, HasUnit(type)))
        return;
    *code = units->base[type];
}

void vis_UnitsGetConv(vis_Units* units, int type, int* code)
{
    if (BadType(units, "vis_UnitsGetConv", type, HasUnit(type)))
        return;
    *code = units->conv[type];
}

void vis_UnitsGetFactor(vis_Units* units, int type, double* factor)
{
    if (BadType(units, "vis_UnitsGetFactor", type, type >= 1 && type <= 7))
        return;
    *factor = units->factor[type];
}

void vis_UnitsGetBaseSIFactor(vis_Units* units, int type, double* factor)
{
    if (BadType(units, "vis_UnitsGetBaseSIFactor", type, type >= 1 && type <= 7))
        return;
    // base[5] holds no code, so type 5 reads the temperature base. SIFactor still receives type 5,
    // so it returns the offset.
    const int quantity = type == VIS_UNITS_TEMPERATURE_OFFSET ? VIS_UNITS_TEMPERATURE : type;
    // Base units are always codes of their quantity's table.
    SIFactor(type, units->base[quantity], factor);
}

void vis_UnitsGetSIFactor(vis_Units* units, int type, int code, double* factor)
{
    if (BadType(units, "vis_UnitsGetSIFactor", type, type >= 1 && type <= 7))
        return;
    // Any code in the table is answered here, accepted or not. A missing code leaves *factor
    // unwritten.
    if (!SIFactor(type, code, factor)) {
        units->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vis_UnitsGetSIFactor", SYS_ERROR_ENUM, "value= %d", code);
    }
}
