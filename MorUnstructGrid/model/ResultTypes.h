#pragma once
// The public result enumerations of the data-source model and their conversions from the
// grid database's codes. Values are stored as int.
namespace mor {
namespace ug {

enum ResultType
{
    RESULT_SCALAR = 1,
    RESULT_VECTOR = 2,
    RESULT_DISPLACEMENT = 3,
    RESULT_SYMMETRIC_TENSOR = 4,
    RESULT_VISIBILITY = 5,
    RESULT_ELEMENT = 6,
    RESULT_NONE = 7,
    RESULT_UNKNOWN = 99
};

// The values equal the database's mapping codes.
enum ResultMapping
{
    MAPPING_NODE = 1,
    MAPPING_ELEMENT = 2,
    MAPPING_ELEMENT_NODE = 3,
    MAPPING_SURFACE = 4,
    MAPPING_UNKNOWN = 99
};

// How a derived result follows from its base result; the values equal the database's.
enum ResultDeriveOperation
{
    DERIVE_NONE = 0,
    DERIVE_X = 1,
    DERIVE_Y = 2,
    DERIVE_Z = 3,
    DERIVE_MAGNITUDE = 4,
    DERIVE_XX = 5,
    DERIVE_YY = 6,
    DERIVE_ZZ = 7,
    DERIVE_XY = 8,
    DERIVE_YZ = 9,
    DERIVE_ZX = 10,
    DERIVE_VON_MISES = 11,
    DERIVE_PRINCIPAL_1 = 12,
    DERIVE_PRINCIPAL_2 = 13,
    DERIVE_PRINCIPAL_3 = 14,
    DERIVE_PRINCIPAL_VECTOR_1 = 15,
    DERIVE_PRINCIPAL_VECTOR_2 = 16,
    DERIVE_PRINCIPAL_VECTOR_3 = 17,
    DERIVE_DISPLACEMENT_VECTOR = 18,
    DERIVE_UNKNOWN = 99
};

enum StrainType
{
    STRAIN_ENGINEERING = 1,
    STRAIN_STANDARD = 2,
    STRAIN_NONE = 99
};

// Each conversion reports a value outside its table as a failed check and gives its
// fallback: result type 99, mapping 1, derive operation 0, strain type 99.
// The database numbers tensor 5 and visibility 4 where the public numbering has 4 and 5,
// and "none" is 0 in the database and 7 here.
ResultType resultTypeFromWq(int wqResultType);
ResultMapping resultMappingFromWq(int wqMapping);
ResultDeriveOperation deriveOperationFromWq(int wqOperation);
StrainType strainTypeFromWq(int wqStrainType);

} // namespace ug
} // namespace mor
