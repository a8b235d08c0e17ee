#pragma once
// Conversions between the writer API's enumerations and the numbers of the Qelm format and
// the grid library. An unknown input is logged and gives a fixed fallback.
#include "MorQelm/writer/blocks/Block.h"
#include "MorQelm/writer/blocks/ElementBlock.h"
#include "MorQelm/writer/blocks/ResultBlock.h"
#include "MorQelm/writer/blocks/SetBlock.h"
#include "MorQelm/writer/blocks/StateInfoBlock.h"

namespace mor {
namespace qelm {

class Convert
{
public:
    // The format's block type number (QelmBlockType); 999999 for INVALID_BLOCK and unknown
    // values (only these are logged).
    static int apiQelmBlockTypeFromBinaryId(Block::BlockType blockType);
    // The grid library's element type (0..22); 21 (unknown) for unknown values.
    static int elementTypeFromBinaryId(ElementBlock::ElementType elementType);
    // WqFEMResultType; 1 (scalar) for unknown values.
    static int apiResultTypeFromBinaryId(ResultBlock::ResultType resultType);
    // From WqFEMResultType; SCALAR for 0, 4, 6 and unknown values.
    static ResultBlock::ResultType apiBinaryIdFromResultType(int wqResultType);
    // WqFEMResultMappingType; 99 for unknown values.
    static int apiResultMappingTypeFromBinaryId(ResultBlock::ResultMapping resultMapping);
    // From WqFEMResultMappingType; NODE_MAPPING for 99 and unknown values.
    static ResultBlock::ResultMapping apiBinaryIdFromResultMappingType(int wqResultMapping);
    // WqFEMStrainType; 0 for unknown values.
    static int strainTypeFromBinaryId(ResultBlock::StrainType strainType);
    // WqFEMReferenceType; 3 (other) for unknown values.
    static int referenceValueTypeFromBinaryId(StateInfoBlock::ReferenceValueType referenceValueType);
    // From WqItemType: 4 (element) gives ELEMENT_ITEMS, 0..13 otherwise OTHER_ITEMS, and so
    // do unknown values.
    static SetBlock::ItemType binaryIdFromSetItemType(int wqItemType);
};

} // namespace qelm
} // namespace mor
