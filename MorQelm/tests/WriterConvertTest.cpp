// The writer API's enumerations against the format's and the grid library's numbers.
#include <gtest/gtest.h>

#include "MorQelm/tests/WriterTestSupport.h"
#include "MorQelm/writer/blocks/Convert.h"

namespace writer_convert_test {

using namespace mor::qelm;
using namespace writertest;

namespace {

// Runs a conversion; its result and whether it logged the expected text.
template <typename F>
std::pair<int, std::string> run(F&& f)
{
    // The result is cast to int so conversions returning different enum types fit one row type.
    int result = 0;
    const std::string log = captured([&] { result = static_cast<int>(f()); });
    return {result, log};
}

} // namespace

TEST(WriterConvert, KnownValuesFollowTheTables)
{
    startComponents();
    struct Row
    {
        const char* what;
        // Captureless lambdas convert to plain function pointers, which is what lets rows of
        // different conversions share one array.
        int (*convert)(int);
        int from;
        int to;
    };
    const Row rows[] = {
        // block types: RESULT and RESULT_VALUES are crossed
        {"block", [](int v) { return Convert::apiQelmBlockTypeFromBinaryId(Block::BlockType(v)); }, Block::NODES, 0},
        {"block", [](int v) { return Convert::apiQelmBlockTypeFromBinaryId(Block::BlockType(v)); }, Block::ELEMENTS, 2},
        {"block", [](int v) { return Convert::apiQelmBlockTypeFromBinaryId(Block::BlockType(v)); }, Block::GEOMETRY_INFO, 18},
        {"block", [](int v) { return Convert::apiQelmBlockTypeFromBinaryId(Block::BlockType(v)); }, Block::RESULT, 5},
        {"block", [](int v) { return Convert::apiQelmBlockTypeFromBinaryId(Block::BlockType(v)); }, Block::RESULT_VALUES, 4},
        {"block", [](int v) { return Convert::apiQelmBlockTypeFromBinaryId(Block::BlockType(v)); }, Block::TRANSFORMATION_RESULT, 15},
        {"block", [](int v) { return Convert::apiQelmBlockTypeFromBinaryId(Block::BlockType(v)); }, Block::SET, 11},
        {"block", [](int v) { return Convert::apiQelmBlockTypeFromBinaryId(Block::BlockType(v)); }, Block::INVALID_BLOCK, 999999},
        // element types
        {"element", [](int v) { return Convert::elementTypeFromBinaryId(ElementBlock::ElementType(v)); }, ElementBlock::POINTS, 17},
        {"element", [](int v) { return Convert::elementTypeFromBinaryId(ElementBlock::ElementType(v)); }, ElementBlock::BEAMS, 0},
        {"element", [](int v) { return Convert::elementTypeFromBinaryId(ElementBlock::ElementType(v)); }, ElementBlock::PYRAMIDS, 18},
        {"element", [](int v) { return Convert::elementTypeFromBinaryId(ElementBlock::ElementType(v)); }, ElementBlock::PYRAMIDS_13, 19},
        {"element", [](int v) { return Convert::elementTypeFromBinaryId(ElementBlock::ElementType(v)); }, ElementBlock::TETRAHEDRONS, 7},
        {"element", [](int v) { return Convert::elementTypeFromBinaryId(ElementBlock::ElementType(v)); }, ElementBlock::PENTAHEDRONS_15, 12},
        {"element", [](int v) { return Convert::elementTypeFromBinaryId(ElementBlock::ElementType(v)); }, ElementBlock::POLYHEDRONS, 20},
        {"element", [](int v) { return Convert::elementTypeFromBinaryId(ElementBlock::ElementType(v)); }, ElementBlock::UNKNOWN_ELEMENTS, 21},
        // result types and back (tensor is 5 in the grid library)
        {"result", [](int v) { return Convert::apiResultTypeFromBinaryId(ResultBlock::ResultType(v)); }, ResultBlock::NO_RESULT_TYPE, 0},
        {"result", [](int v) { return Convert::apiResultTypeFromBinaryId(ResultBlock::ResultType(v)); }, ResultBlock::DISPLACEMENT, 3},
        {"result", [](int v) { return Convert::apiResultTypeFromBinaryId(ResultBlock::ResultType(v)); }, ResultBlock::TENSOR, 5},
        {"result back", [](int v) { return int(Convert::apiBinaryIdFromResultType(v)); }, 2, ResultBlock::VECTOR},
        {"result back", [](int v) { return int(Convert::apiBinaryIdFromResultType(v)); }, 5, ResultBlock::TENSOR},
        // mappings and back
        {"mapping", [](int v) { return Convert::apiResultMappingTypeFromBinaryId(ResultBlock::ResultMapping(v)); }, ResultBlock::UNKNOWN_MAPPING, 99},
        {"mapping", [](int v) { return Convert::apiResultMappingTypeFromBinaryId(ResultBlock::ResultMapping(v)); }, ResultBlock::ELEMENT_NODE_MAPPING, 3},
        {"mapping", [](int v) { return Convert::apiResultMappingTypeFromBinaryId(ResultBlock::ResultMapping(v)); }, ResultBlock::ELEMENT_FACE_MAPPING, 4},
        {"mapping back", [](int v) { return int(Convert::apiBinaryIdFromResultMappingType(v)); }, 2, ResultBlock::ELEMENT_MAPPING},
        {"mapping back", [](int v) { return int(Convert::apiBinaryIdFromResultMappingType(v)); }, 3, ResultBlock::ELEMENT_NODE_MAPPING},
        // strain and reference types, set item types
        {"strain", [](int v) { return Convert::strainTypeFromBinaryId(ResultBlock::StrainType(v)); }, ResultBlock::NO_STRAIN, 0},
        {"strain", [](int v) { return Convert::strainTypeFromBinaryId(ResultBlock::StrainType(v)); }, ResultBlock::STANDARD, 2},
        {"reference", [](int v) { return Convert::referenceValueTypeFromBinaryId(StateInfoBlock::ReferenceValueType(v)); }, StateInfoBlock::LOAD_CASE, 2},
        {"item", [](int v) { return int(Convert::binaryIdFromSetItemType(v)); }, 4, SetBlock::ELEMENT_ITEMS},
        {"item", [](int v) { return int(Convert::binaryIdFromSetItemType(v)); }, 0, SetBlock::OTHER_ITEMS},
        {"item", [](int v) { return int(Convert::binaryIdFromSetItemType(v)); }, 13, SetBlock::OTHER_ITEMS},
    };
    for (const Row& row : rows) {
        // Each known value must convert to the table's number with nothing logged at all.
        const auto r = run([&] { return row.convert(row.from); });
        EXPECT_EQ(r.first, row.to) << row.what << " " << row.from;
        EXPECT_EQ(r.second, "") << row.what << " " << row.from;
    }
}

TEST(WriterConvert, EveryRefusedValueIsLoggedAndFallsBack)
{
    startComponents();
    struct Row
    {
        int (*convert)(int);
        int from;
        int fallback;
        const char* message;
    };
    // Each lambda wraps one conversion so the rows can name it briefly; the int cast and enum cast
    // fit every row to int(int).
    auto block = [](int v) { return Convert::apiQelmBlockTypeFromBinaryId(Block::BlockType(v)); };
    auto element = [](int v) { return Convert::elementTypeFromBinaryId(ElementBlock::ElementType(v)); };
    auto result = [](int v) { return Convert::apiResultTypeFromBinaryId(ResultBlock::ResultType(v)); };
    auto resultBack = [](int v) { return int(Convert::apiBinaryIdFromResultType(v)); };
    auto mapping = [](int v) { return Convert::apiResultMappingTypeFromBinaryId(ResultBlock::ResultMapping(v)); };
    auto mappingBack = [](int v) { return int(Convert::apiBinaryIdFromResultMappingType(v)); };
    auto strain = [](int v) { return Convert::strainTypeFromBinaryId(ResultBlock::StrainType(v)); };
    auto reference = [](int v) { return Convert::referenceValueTypeFromBinaryId(StateInfoBlock::ReferenceValueType(v)); };
    auto item = [](int v) { return int(Convert::binaryIdFromSetItemType(v)); };
    // The inputs are API values, so element 18 is rejected here even though PYRAMIDS converts to
    // the format number 18.
    const Row rows[] = {
        {block, 11, 999999, "Invalid type id 11 given (Block::BlockType)."},
        {block, -1, 999999, "Invalid type id -1 given (Block::BlockType)."},
        {element, 18, 21, "Invalid type id 18 given (ElementBlock::ElementType)"},
        {element, -1, 21, "Invalid type id -1 given (ElementBlock::ElementType)"},
        {result, 4, 1, "Invalid type id 4 given (ResultBlock::ResultType)."},
        {result, -2, 1, "Invalid type id -2 given (ResultBlock::ResultType)."},
        {resultBack, 0, ResultBlock::SCALAR, "Invalid type enum 0 given (WqFEMResultType)."},
        {resultBack, 4, ResultBlock::SCALAR, "Invalid type enum 4 given (WqFEMResultType)."},
        {resultBack, 6, ResultBlock::SCALAR, "Invalid type enum 6 given (WqFEMResultType)."},
        {mapping, 2, 99, "Invalid type id 2 given (WqFEMResultMappingType)."},
        {mapping, 5, 99, "Invalid type id 5 given (WqFEMResultMappingType)."},
        {mappingBack, 99, ResultBlock::NODE_MAPPING, "Invalid type enum 99 given (WqFEMResultMappingType)."},
        {mappingBack, 0, ResultBlock::NODE_MAPPING, "Invalid type enum 0 given (WqFEMResultMappingType)."},
        {strain, 5, 0, "Invalid type id 5 given (ResultBlock::StrainType)."},
        {strain, 2, 0, "Invalid type id 2 given (ResultBlock::StrainType)."},
        {reference, 4, 3, "Invalid type id 4 given (StateInfoBlock::ReferenceValueType)."},
        {reference, -1, 3, "Invalid type id -1 given (StateInfoBlock::ReferenceValueType)."},
        {item, 14, SetBlock::OTHER_ITEMS, "Invalid type enum 14 given (WqItemType)."},
        {item, -1, SetBlock::OTHER_ITEMS, "Invalid type enum -1 given (WqItemType)."},
    };
    for (const Row& row : rows) {
        const auto r = run([&] { return row.convert(row.from); });
        EXPECT_EQ(r.first, row.fallback) << row.message;
        // Every refusal returns its fallback, logs its message exactly once, and marks the log
        // with the ERROR prefix.
        EXPECT_EQ(countOf(r.second, row.message), 1) << r.second;
        EXPECT_TRUE(contains(r.second, "ERROR: ")) << r.second;
    }
}

} // namespace writer_convert_test
