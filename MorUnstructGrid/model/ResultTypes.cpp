/*
 * Maps the grid database's integer codes onto the public enums of ResultTypes.h, one function per
 * enum. Each function falls back to a fixed value after a failed check when the code is not in its
 * table.
 */
#include "MorUnstructGrid/model/ResultTypes.h"
#include "MorUnstructGrid/Assert_p.h"

namespace mor {
namespace ug {

// A switch over explicit cases rather than a cast, because the database numbering differs from the
// public one.
ResultType resultTypeFromWq(int wqResultType)
{
    switch (wqResultType)
    {
    case 0: return RESULT_NONE;
    case 1: return RESULT_SCALAR;
    case 2: return RESULT_VECTOR;
    case 3: return RESULT_DISPLACEMENT;
    case 4: return RESULT_VISIBILITY;
    case 5: return RESULT_SYMMETRIC_TENSOR;
    case 6: return RESULT_ELEMENT;
    default: break;
    }
    UG_ASSERT_TEXT(false, "0", "Unsupported result type");
    return RESULT_UNKNOWN;
}

// Any code not listed, for example 0, ends in the check and falls back to MAPPING_NODE rather than
// MAPPING_UNKNOWN.
ResultMapping resultMappingFromWq(int wqMapping)
{
    switch (wqMapping)
    {
    case 1: return MAPPING_NODE;
    case 2: return MAPPING_ELEMENT;
    case 3: return MAPPING_ELEMENT_NODE;
    case 4: return MAPPING_SURFACE;
    case 99: return MAPPING_UNKNOWN;
    default: break;
    }
    UG_ASSERT_TEXT(false, "0", "Unsupported result mapping type");
    return MAPPING_NODE;
}

ResultDeriveOperation deriveOperationFromWq(int wqOperation)
{
    // The cast is valid because these enum values equal the database codes. For example, 11
    // becomes DERIVE_VON_MISES, while 19 fails the check and gives DERIVE_NONE.
    if ((wqOperation >= 0 && wqOperation <= 18) || wqOperation == 99)
        return static_cast<ResultDeriveOperation>(wqOperation);
    UG_ASSERT_TEXT(false, "0", "Unsupported result derive operation");
    return DERIVE_NONE;
}

StrainType strainTypeFromWq(int wqStrainType)
{
    switch (wqStrainType)
    {
    // Database code 0 becomes STRAIN_NONE, whose public value is 99.
    case 0: return STRAIN_NONE;
    case 1: return STRAIN_ENGINEERING;
    case 2: return STRAIN_STANDARD;
    default: break;
    }
    UG_ASSERT_TEXT(false, "0", "Unsupported strain result type");
    return STRAIN_NONE;
}

} // namespace ug
} // namespace mor
