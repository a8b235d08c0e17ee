#pragma once
// The unit system of a model: for each physical quantity the unit its values are given in
// (the base unit), a unit to convert to (the conversion unit) and a conversion factor, and
// the SI factor of every unit code the kit knows.
//
// Quantities (the type argument):
//   1 length, 2 mass, 3 time, 4 temperature, 5 temperature offset (factors only),
//   6 angle, 7 a seventh quantity with two unit codes, both of SI factor 1.
// Unit codes: length 1..12, mass 101..109, time 201..204, temperature 301..305,
// angle 401..404, quantity 7 501..502. Only some
// may become base or conversion units: length 1, 2, 3, 4, 8, 9, 11; mass 101..109; time
// 201, 203, 204; temperature 301..305; angle 401, 402, 404; quantity 7 501, 502.
// A temperature in kelvin is (value + offset) * factor; the SI "factor" of type 5 is the
// offset of a temperature code.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

enum {
    VIS_UNITS_LENGTH = 1,
    VIS_UNITS_MASS = 2,
    VIS_UNITS_TIME = 3,
    VIS_UNITS_TEMPERATURE = 4,
    VIS_UNITS_TEMPERATURE_OFFSET = 5,
    VIS_UNITS_ANGLE = 6,
    VIS_UNITS_QUANTITY7 = 7
};

struct vis_Units
{
    int ierr;
    int base[8];      // by quantity type (1..4, 6, 7 used); initial 1, 101, 201, 301, -, 401, 501
    int conv[8];      // the same for the conversion units
    double factor[8]; // by quantity type 1..7; initial 1.0, the temperature offset (5) 0.0
};

vis_Units* vis_UnitsBegin();
void vis_Units_Construct(vis_Units* units);
void vis_UnitsEnd(vis_Units* units);

// Base unit := code, conversion unit := code, factor := 1.0 (temperature: offset := 0.0).
// A code the quantity does not accept: SYS_ERROR_ENUM "value= %d"; a type other than 1,
// 2, 3, 4, 6, 7: SYS_ERROR_ENUM "type= %d".
void vis_UnitsSetBase(vis_Units* units, int type, int code);
// Conversion unit := code; the same checks.
void vis_UnitsSetConv(vis_Units* units, int type, int code);
// Factor of a quantity 1..7 (5: the temperature offset).
void vis_UnitsSetFactor(vis_Units* units, int type, double factor);
// Types 1, 2, 3, 4, 6, 7.
void vis_UnitsGetBase(vis_Units* units, int type, int* code);
void vis_UnitsGetConv(vis_Units* units, int type, int* code);
// Types 1..7.
void vis_UnitsGetFactor(vis_Units* units, int type, double* factor);
// The SI factor of the quantity's current base unit (5: the offset of the base temperature
// unit).
void vis_UnitsGetBaseSIFactor(vis_Units* units, int type, double* factor);
// The SI factor of a code of the quantity's table (5: the offset of a temperature code);
// a code outside the table: SYS_ERROR_ENUM "value= %d".
void vis_UnitsGetSIFactor(vis_Units* units, int type, int code, double* factor);

