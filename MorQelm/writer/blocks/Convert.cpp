/*
 * Translates the API's enum values into the numbers of the format and grid libraries, and a few of
 * them back again. Each translation is a small table of pairs that lookUp scans. An unmatched
 * input is logged with its value and replaced by a fixed fallback that differs per translation.
 * The item-type translation instead tests ranges directly.
 */
#include "MorQelm/writer/blocks/Convert.h"

#include "LibUnstructGrid/base/WqElementType.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "MorQelm/writer/blocks/ApiLog_p.h"

namespace mor {
namespace qelm {

namespace {

// One translation entry; the enum values are stored as plain ints.
struct Pair
{
    int from;
    int to;
};

// The value paired with `from`, or `fallback` with the message (filled with the input) logged.
template <size_t N>
int lookUp(const Pair (&table)[N], int from, int fallback, const char* message)
{
    // Linear scan in table order; the first matching entry wins.
    for (const Pair& p : table)
        if (p.from == from)
            return p.to;
    // The message's %1 is filled with the unmatched input value.
    QELM_API_ERROR(gzn::String(message).arg(from));
    return fallback;
}

// Every Block::BlockType value has an entry, INVALID_BLOCK included.
const Pair kBlockTypes[] = {{Block::NODES, QELM_BLOCK_NODES},
                            {Block::ELEMENTS, QELM_BLOCK_ELEMENTS},
                            {Block::GEOMETRY, QELM_BLOCK_GEOMETRY},
                            {Block::GEOMETRY_INFO, QELM_BLOCK_GEOMETRY_INFO},
                            {Block::RESULT, QELM_BLOCK_RESULTS},
                            {Block::RESULT_VALUES, QELM_BLOCK_RESULT_VALUES},
                            {Block::TRANSFORMATION_RESULT, QELM_BLOCK_TRANSFORMATION_RESULTS},
                            {Block::TRANSFORMATION_RESULT_VALUES, QELM_BLOCK_TRANSFORMATION_RESULT_VALUES},
                            {Block::STATE_INFO, QELM_BLOCK_STATE_INFO},
                            {Block::SET, QELM_BLOCK_SET},
                            {Block::INVALID_BLOCK, QELM_BLOCK_INVALID}};

// Forward only; element types have no translation back.
const Pair kElementTypes[] = {{ElementBlock::POINTS, WQFEM_ELEM_POINT},
                              {ElementBlock::BEAMS, WQFEM_ELEM_BEAM},
                              {ElementBlock::BEAMS_3, WQFEM_ELEM_BEAM_3},
                              {ElementBlock::TRIANGLES, WQFEM_ELEM_TRIANGLE},
                              {ElementBlock::TRIANGLES_6, WQFEM_ELEM_TRIANGLE_6},
                              {ElementBlock::QUADS, WQFEM_ELEM_QUAD},
                              {ElementBlock::QUADS_8, WQFEM_ELEM_QUAD_8},
                              {ElementBlock::QUADS_9, WQFEM_ELEM_QUAD_9},
                              {ElementBlock::PYRAMIDS, WQFEM_ELEM_PYRAMID},
                              {ElementBlock::PYRAMIDS_13, WQFEM_ELEM_PYRAMID_13},
                              {ElementBlock::TETRAHEDRONS, WQFEM_ELEM_TETRAHEDRON},
                              {ElementBlock::TETRAHEDRONS_10, WQFEM_ELEM_TETRAHEDRON_10},
                              {ElementBlock::HEXAHEDRONS, WQFEM_ELEM_HEXAHEDRON},
                              {ElementBlock::HEXAHEDRONS_20, WQFEM_ELEM_HEXAHEDRON_20},
                              {ElementBlock::PENTAHEDRONS, WQFEM_ELEM_PENTAHEDRON},
                              {ElementBlock::PENTAHEDRONS_15, WQFEM_ELEM_PENTAHEDRON_15},
                              {ElementBlock::POLYHEDRONS, WQFEM_ELEM_POLYHEDRON},
                              {ElementBlock::UNKNOWN_ELEMENTS, WQFEM_ELEM_UNKNOWN}};

// Covers every API result type, NO_RESULT_TYPE included.
const Pair kResultTypes[] = {{ResultBlock::NO_RESULT_TYPE, WQ_RESTYPE_NONE},
                             {ResultBlock::SCALAR, WQ_RESTYPE_SCALAR},
                             {ResultBlock::VECTOR, WQ_RESTYPE_VECTOR},
                             {ResultBlock::DISPLACEMENT, WQ_RESTYPE_DISPLACEMENT},
                             {ResultBlock::TENSOR, WQ_RESTYPE_TENSOR}};
// Has no entry for WQ_RESTYPE_NONE, so that value is logged and comes back as SCALAR.
const Pair kResultTypesBack[] = {{WQ_RESTYPE_SCALAR, ResultBlock::SCALAR},
                                 {WQ_RESTYPE_VECTOR, ResultBlock::VECTOR},
                                 {WQ_RESTYPE_DISPLACEMENT, ResultBlock::DISPLACEMENT},
                                 {WQ_RESTYPE_TENSOR, ResultBlock::TENSOR}};

// Covers UNKNOWN_MAPPING as well as the four real mappings.
const Pair kMappings[] = {{ResultBlock::UNKNOWN_MAPPING, WQFEM_RESMAPPING_UNKNOWN},
                          {ResultBlock::NODE_MAPPING, WQFEM_RESMAPPING_NODE},
                          {ResultBlock::ELEMENT_MAPPING, WQFEM_RESMAPPING_ELEMENT},
                          {ResultBlock::ELEMENT_NODE_MAPPING, WQFEM_RESMAPPING_ELEMENT_NODE},
                          {ResultBlock::ELEMENT_FACE_MAPPING, WQFEM_RESMAPPING_ELEMENT_FACE}};
// Has no entry for WQFEM_RESMAPPING_UNKNOWN, so that value is logged and comes back as
// NODE_MAPPING.
const Pair kMappingsBack[] = {{WQFEM_RESMAPPING_NODE, ResultBlock::NODE_MAPPING},
                              {WQFEM_RESMAPPING_ELEMENT, ResultBlock::ELEMENT_MAPPING},
                              {WQFEM_RESMAPPING_ELEMENT_NODE, ResultBlock::ELEMENT_NODE_MAPPING},
                              {WQFEM_RESMAPPING_ELEMENT_FACE, ResultBlock::ELEMENT_FACE_MAPPING}};

// STANDARD maps to the tensor strain of the grid library.
const Pair kStrainTypes[] = {{ResultBlock::NO_STRAIN, WQ_STRAIN_NONE},
                             {ResultBlock::ENGINEERING, WQ_STRAIN_ENGINEERING},
                             {ResultBlock::STANDARD, WQ_STRAIN_TENSOR}};

// Forward only; a reference type outside these four falls back to WQ_REFTYPE_OTHER.
const Pair kReferenceTypes[] = {{StateInfoBlock::TIME, WQ_REFTYPE_TIME},
                                {StateInfoBlock::FREQUENCY, WQ_REFTYPE_FREQUENCY},
                                {StateInfoBlock::LOAD_CASE, WQ_REFTYPE_LOADCASE},
                                {StateInfoBlock::OTHER, WQ_REFTYPE_OTHER}};

// The grid library's item kinds run from 0 to 13; 4 is the element.
constexpr int kWqItemElement = 4;
// With kWqItemElement this bounds the valid inputs to 0 through 13.
constexpr int kWqItemTypeCount = 14;

} // namespace

int Convert::apiQelmBlockTypeFromBinaryId(Block::BlockType blockType)
{
    // An unlisted value gives QELM_BLOCK_INVALID after the log.
    return lookUp(kBlockTypes, blockType, QELM_BLOCK_INVALID, "Invalid type id %1 given (Block::BlockType).");
}

int Convert::elementTypeFromBinaryId(ElementBlock::ElementType elementType)
{
    // An unlisted value gives WQFEM_ELEM_UNKNOWN after the log.
    return lookUp(kElementTypes, elementType, WQFEM_ELEM_UNKNOWN, "Invalid type id %1 given (ElementBlock::ElementType)");
}

int Convert::apiResultTypeFromBinaryId(ResultBlock::ResultType resultType)
{
    // An unlisted input falls back to SCALAR, not to WQ_RESTYPE_NONE.
    return lookUp(kResultTypes, resultType, WQ_RESTYPE_SCALAR, "Invalid type id %1 given (ResultBlock::ResultType).");
}

ResultBlock::ResultType Convert::apiBinaryIdFromResultType(int wqResultType)
{
    // The cast only ever receives a ResultBlock value, either from the table or from the fallback.
    return static_cast<ResultBlock::ResultType>(
        lookUp(kResultTypesBack, wqResultType, ResultBlock::SCALAR, "Invalid type enum %1 given (WqFEMResultType)."));
}

int Convert::apiResultMappingTypeFromBinaryId(ResultBlock::ResultMapping resultMapping)
{
    // An unlisted mapping gives WQFEM_RESMAPPING_UNKNOWN.
    return lookUp(kMappings, resultMapping, WQFEM_RESMAPPING_UNKNOWN,
                  "Invalid type id %1 given (WqFEMResultMappingType).");
}

ResultBlock::ResultMapping Convert::apiBinaryIdFromResultMappingType(int wqResultMapping)
{
    // As with result types, every value reaching the cast is a ResultBlock mapping.
    return static_cast<ResultBlock::ResultMapping>(lookUp(kMappingsBack, wqResultMapping, ResultBlock::NODE_MAPPING,
                                                          "Invalid type enum %1 given (WqFEMResultMappingType)."));
}

int Convert::strainTypeFromBinaryId(ResultBlock::StrainType strainType)
{
    // An unlisted strain type gives WQ_STRAIN_NONE.
    return lookUp(kStrainTypes, strainType, WQ_STRAIN_NONE, "Invalid type id %1 given (ResultBlock::StrainType).");
}

int Convert::referenceValueTypeFromBinaryId(StateInfoBlock::ReferenceValueType referenceValueType)
{
    // An unlisted reference type gives WQ_REFTYPE_OTHER.
    return lookUp(kReferenceTypes, referenceValueType, WQ_REFTYPE_OTHER,
                  "Invalid type id %1 given (StateInfoBlock::ReferenceValueType).");
}

SetBlock::ItemType Convert::binaryIdFromSetItemType(int wqItemType)
{
    // The element kind is tested first, so it never reaches the range check.
    if (wqItemType == kWqItemElement)
        return SetBlock::ELEMENT_ITEMS;
    // Any other kind in range becomes OTHER_ITEMS silently; one out of range is logged and still
    // becomes OTHER_ITEMS. For example, 7 gives OTHER_ITEMS with no log, and 20 gives OTHER_ITEMS
    // with an error.
    if (wqItemType < 0 || wqItemType >= kWqItemTypeCount)
        QELM_API_ERROR(gzn::String("Invalid type enum %1 given (WqItemType).").arg(wqItemType));
    return SetBlock::OTHER_ITEMS;
}

} // namespace qelm
} // namespace mor
