/*
 * Tests the conversions from the grid library's integer codes into this module's error codes and
 * result enums, the value types ResultInfo, StateInfo and StateGroupInfo, and string conversion
 * both ways. Each conversion is checked twice: values in the table map to fixed results, and
 * values outside it fail an assert. AssertAction switches that assert between throwing
 * std::logic_error and continuing with a fallback. AssertAction puts back the previous action when
 * it leaves scope, so a throwing block followed by a continuing one restores the process setting
 * at the end of each test.
 */
#include "MorUnstructGrid/Error_p.h"
#include "MorUnstructGrid/model/ResultInfo.h"
#include "MorUnstructGrid/model/ResultTypes.h"
#include "MorUnstructGrid/StrConvert.h"

#include "LibCore/gznAssert.h"
#include "LibUnstructGrid/base/WqOError.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace error_and_result_info_test {

using namespace mor::ug;

namespace {

class AssertAction
{
public:
    explicit AssertAction(gzn::FailedAssertAction action) : m_previous(gzn::failedAssertAction())
    {
        gzn::setFailedAssertAction(action);
    }
    ~AssertAction() { gzn::setFailedAssertAction(m_previous); }

private:
    // The action in force before construction, which the destructor puts back.
    gzn::FailedAssertAction m_previous;
};

} // namespace

TEST(UgErrorCode, DatabaseCodesMapByTable)
{
    struct Row { int wq; ErrorCode expected; };
    // Codes 4 and 5 both map to ERR_FILE_OPEN, so the mapping is not one to one.
    const Row rows[] = {{0, ERR_NONE},        {1, ERR_UNSPECIFIED},    {2, ERR_GENERAL}, {3, ERR_FILE_NOT_FOUND},
                        {4, ERR_FILE_OPEN},   {5, ERR_FILE_OPEN},      {6, ERR_FILE_READ}, {7, ERR_FILE_TYPE},
                        {8, ERR_FILE_CONTENT}, {9, ERR_PASSWORD}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(errorCodeFromWq(row.wq), row.expected) << row.wq;
        WqError error;
        // A WqError is set with 2 in place of code 0, and only the rows with a non-zero code check
        // the WqError overload; a default WqError is checked separately for ERR_NONE.
        WqError::Set(&error, row.wq == 0 ? 2 : row.wq);
        if (row.wq != 0)
        {
            EXPECT_EQ(errorCodeFromWq(error), row.expected) << row.wq;
        }
    }
    EXPECT_EQ(errorCodeFromWq(WqError()), ERR_NONE);
}

TEST(UgErrorCode, UnknownCodeIsReportedAndNeverNoError)
{
    {
        AssertAction throwing(gzn::THROW);
        // 10 is one past the table. When asserts continue, every code outside the table, negative
        // ones included, maps to ERR_UNSPECIFIED and never to ERR_NONE.
        EXPECT_THROW(errorCodeFromWq(10), std::logic_error);
    }
    AssertAction go(gzn::CONTINUE);
    for (int code : {10, -1, 1000})
        EXPECT_EQ(errorCodeFromWq(code), ERR_UNSPECIFIED) << code;
}

TEST(UgErrorCode, NullErrorPointerIsIgnored)
{
    // A null target must leave no effect; a real Error then takes the converted password code.
    setErrorCode(nullptr, ERR_FILE_READ);
    Error e;
    EXPECT_EQ(e.code(), ERR_NONE);
    setErrorCode(&e, errorCodeFromWq(9));
    EXPECT_EQ(e.code(), ERR_PASSWORD);
}

TEST(UgResultTypes, ConversionTables)
{
    // Pairs of library value and expected enum value: 0 becomes 7, 4 and 5 swap, and the other
    // types keep their number.
    const int types[][2] = {{0, 7}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 4}, {6, 6}};
    for (auto& t : types)
        EXPECT_EQ(resultTypeFromWq(t[0]), t[1]) << t[0];
    // Mappings 1 to 4 and 99, and derive operations 0 to 18 and 99, pass through unchanged, while
    // the next value past each table fails below.
    for (int m : {1, 2, 3, 4, 99})
        EXPECT_EQ(resultMappingFromWq(m), m);
    for (int d = 0; d <= 18; ++d)
        EXPECT_EQ(deriveOperationFromWq(d), d);
    EXPECT_EQ(deriveOperationFromWq(99), 99);
    EXPECT_EQ(strainTypeFromWq(0), STRAIN_NONE);
    EXPECT_EQ(strainTypeFromWq(1), STRAIN_ENGINEERING);
    EXPECT_EQ(strainTypeFromWq(2), STRAIN_STANDARD);
}

TEST(UgResultTypes, ValuesOutsideTablesFailAndFallBack)
{
    {
        AssertAction throwing(gzn::THROW);
        // Each is the first value past its table; when asserts continue, each gives the fallback
        // asserted further down.
        EXPECT_THROW(resultTypeFromWq(7), std::logic_error);
        EXPECT_THROW(resultMappingFromWq(5), std::logic_error);
        EXPECT_THROW(deriveOperationFromWq(19), std::logic_error);
        EXPECT_THROW(strainTypeFromWq(3), std::logic_error);
    }
    AssertAction go(gzn::CONTINUE);
    EXPECT_EQ(resultTypeFromWq(7), RESULT_UNKNOWN);
    EXPECT_EQ(resultMappingFromWq(5), MAPPING_NODE);
    EXPECT_EQ(deriveOperationFromWq(19), DERIVE_NONE);
    EXPECT_EQ(strainTypeFromWq(3), STRAIN_NONE);
}

TEST(UgResultInfo, DefaultsAndCopies)
{
    ResultInfo info;
    EXPECT_EQ(info.type(), RESULT_UNKNOWN);
    EXPECT_EQ(info.id(), -1);
    EXPECT_FALSE(info.isValid());
    ResultInfo copy(info);
    EXPECT_FALSE(copy.isValid());
    EXPECT_EQ(info.baseResultType(), RESULT_NONE);
    EXPECT_EQ(info.strainType(), STRAIN_NONE);

    ResultInfo a(RESULT_SCALAR, 4, "Stress", MAPPING_ELEMENT);
    a.setAttribute("b", "1");
    a.setAttribute("a", "2");
    // Setting b a second time does not replace the first value, so the copy still reads 1 for b.
    // The copy also does not see c, which is added to a afterwards.
    a.setAttribute("b", "3");
    a.setSectionIds({7, 9});
    ResultInfo b = a;
    a.setAttribute("c", "x");
    ASSERT_EQ(b.attributes().size(), 2u);
    EXPECT_TRUE(b.attributes().begin()->first == mor::Str("a"));
    EXPECT_TRUE(b.attributes().at("b") == mor::Str("1"));
    EXPECT_EQ(b.sectionIds(), (std::vector<int>{7, 9}));
    // Self-assignment must keep id and name intact.
    b = b;
    EXPECT_EQ(b.id(), 4);
    EXPECT_TRUE(b.name() == mor::Str("Stress"));
}

TEST(UgResultInfo, TrackResultIdRecordsLargest)
{
    // Passing false only reads the tracked value for a type. Creating a ResultInfo raises it to
    // one past the largest id seen: id before+40 gives before+41, and a later id 0 leaves it
    // there. Passing true with before+50 returns before+50, and visibility fails an assert and
    // returns -1.
    const int before = trackResultId(RESULT_VECTOR, 0, false);
    ResultInfo big(RESULT_VECTOR, before + 40, "v", MAPPING_NODE);
    EXPECT_EQ(trackResultId(RESULT_VECTOR, 0, false), before + 41);
    ResultInfo small(RESULT_VECTOR, 0, "w", MAPPING_NODE);
    EXPECT_EQ(trackResultId(RESULT_VECTOR, 0, false), before + 41);
    EXPECT_EQ(trackResultId(RESULT_VECTOR, before + 50, true), before + 50);
    AssertAction go(gzn::CONTINUE);
    EXPECT_EQ(trackResultId(RESULT_VISIBILITY, 3, true), -1);
}

TEST(UgStateGroupInfo, AddsInOrderAndReportsRepeats)
{
    StateGroupInfo g(10, "Group");
    // Ids keep insertion order (3 before 1), not sorted order.
    g.addStateId(3);
    g.addStateId(1);
    {
        AssertAction throwing(gzn::THROW);
        EXPECT_THROW(g.addStateId(3), std::logic_error);
    }
    AssertAction go(gzn::CONTINUE);
    g.addStateId(3);
    ASSERT_EQ(g.stateCount(), 3u); // the repeat is appended all the same
    EXPECT_EQ(g.stateId(0), 3);
    EXPECT_EQ(g.stateId(1), 1);
    StateInfo s(2, "S", 0.5);
    StateInfo t(s);
    EXPECT_EQ(t.id(), 2);
    EXPECT_EQ(StateGroupInfo().id(), -1);
}

TEST(UgStrConvert, RoundTrip)
{
    // Two characters above the ASCII range check that the round trip is not limited to single-byte
    // text; an empty WqString must give an empty Str.
    const wchar_t text[] = {L'a', 0x00E9, 0x4E2D, 0};
    WqString w(text);
    mor::Str s = toStr(w);
    EXPECT_EQ(s.toStdWString(), std::wstring(text));
    EXPECT_TRUE(toWqString(s) == w);
    EXPECT_TRUE(toStr(WqString()).isEmpty());
}

} // namespace error_and_result_info_test
