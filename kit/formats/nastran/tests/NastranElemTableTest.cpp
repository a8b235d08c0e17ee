// The Nastran element table: its rows by count and a sample of rows whole, every card of the
// bulk-data card table that names an element code naming the row of its own card, and the
// columns the builders rely on within their ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"

namespace nastran_elem_table_test {

namespace {

std::string Trimmed(const char* text)
{
    std::string s(text);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

TEST(NastranElemTable, RowsAsTranscribed)
{
    ASSERT_EQ(VDM_NASFIL_NUMELEMROWS, 148);
    EXPECT_EQ(sizeof vdm_NASFil_ElemTable / sizeof vdm_NASFil_ElemTable[0], 148u);
    EXPECT_EQ(vdm_NASFil_ElemRow(-1), nullptr);
    EXPECT_EQ(vdm_NASFil_ElemRow(148), nullptr);
    EXPECT_EQ(vdm_NASFil_ElemRow(147), &vdm_NASFil_ElemTable[147]);
    const struct
    {
        int code;
        const char* card;
        const char* xdb;
        const char* props[4];
        int shape, maxi, maxj, kind, special, twod, variant, csys, record, words, producer;
    } rows[] = {
        {0, "CHEXA   ", "CHEX    ", {"PSOLID  ", "PLSOLID ", "", ""}, 7, 3, 0, 1, 0, 0, 1, 0, 253, 22, 0},
        {3, "CQUAD4  ", "CQD4    ", {"PCOMPG  ", "PCOMP   ", "PSHELL  ", "PLPLANE "}, 3, 0, 0, 2, 0, 0, 0, -5, 177, 14, 0},
        {25, "CTRIAX6 ", "CTX6    ", {"", "", "", ""}, 2, 3, 0, 1, 0, 3, 2, 0, 107, 11, 0},
        {27, "CQUAD   ", "CQUAD   ", {"PLPLANE ", "", "", ""}, 3, 3, 3, 1, 0, 1, 2, 0, 507, 11, 0},
        {31, "CONM1   ", "CONM1   ", {"", "", "", ""}, 0, 1, 0, 13, 2, 0, 0, 0, 63, 24, 0},
        {43, "RSPLINE ", "", {"", "", "", ""}, 0, 2, 0, 10, 0, 0, 0, 0, 186, 3, 0},
        {56, "CWELD   ", "", {"", "", "", ""}, 1, 0, 0, 4, 2, 0, 0, -14, 569, 82, 2},
        {57, "CFAST   ", "CFASTP  ", {"PFAST   ", "", "", ""}, 1, 0, 0, 9, 3, 0, 0, -14, 566, 191, 0},
        {74, "CQUADX4 ", "", {"PSOLID ", "", "", ""}, 3, 2, 0, 1, 0, 3, 0, 0, 997, 7, 7},
        {90, "CPLSTN4  ", "", {"PPLANE  ", "", "", ""}, 3, 2, 0, 1, 0, 1, 0, 0, 981, 16, 7},
        {97, "SUPER   ", "", {"", "", "", ""}, 0, 0, 0, 15, 0, 0, 0, 0, -1, 0, 0},
        {122, "CBUSH1DNL", "", {"PBUSH1D ", "", "", ""}, 1, 0, 0, 9, 1, 0, 0, -4, 9899, 8, 7},
        {125, "CTRIARL ", "", {"PCOMPG  ", "PCOMP   ", "PSHELL  ", "PCOMPG1 "}, 2, 0, 0, 2, 0, 0, 0, -5, 1691, 13, 7},
        {140, "PLOTPYR ", "", {"", "", "", ""}, 5, 3, 0, 12, 0, 0, 0, 0, 676, 14, 0},
        {147, "Q4AERO  ", "", {"", "", "", ""}, 3, 0, 0, 3, 0, 0, 0, 0, 3002, 8, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        const vdm_NASFilElemRow& row = vdm_NASFil_ElemTable[r.code];
        EXPECT_STREQ(row.card, r.card);
        EXPECT_STREQ(row.xdb, r.xdb);
        for (int k = 0; k < VDM_NASFIL_ELEMPROPS; ++k)
            EXPECT_STREQ(row.props[k], r.props[k]) << k;
        const int got[] = {row.shape, row.maxi, row.maxj,  row.kind, row.special, row.twod,
                           row.variant, row.csys, row.code, row.words, row.producer};
        const int want[] = {r.shape, r.maxi, r.maxj, r.kind, r.special, r.twod,
                            r.variant, r.csys, r.record, r.words, r.producer};
        for (int k = 0; k < 11; ++k)
            EXPECT_EQ(got[k], want[k]) << "column " << k;
    }
}

TEST(NastranElemTable, ColumnsWithinTheirRangesAndTheCardTableAgrees)
{
    int producer7 = 0, plane = 0;
    for (int code = 0; code < VDM_NASFIL_NUMELEMROWS; ++code) {
        SCOPED_TRACE(code);
        const vdm_NASFilElemRow& row = vdm_NASFil_ElemTable[code];
        EXPECT_GE(std::strlen(row.card), 8u);
        EXPECT_GE(row.shape, VIS_SHAPE_POINT);
        EXPECT_LE(row.shape, VIS_SHAPE_HEX);
        EXPECT_TRUE(row.maxi >= 0 && row.maxi <= 3);
        EXPECT_TRUE(row.maxj == 0 || (row.maxj == 3 && row.maxi == 3));
        EXPECT_TRUE(row.kind >= 1 && row.kind <= 15);
        EXPECT_TRUE(row.variant >= 0 && row.variant <= 2);
        EXPECT_TRUE(row.producer == 0 || row.producer == 2 || row.producer == 7);
        producer7 += row.producer == 7;
        plane += row.twod != 0;
    }
    EXPECT_EQ(producer7, 52);
    EXPECT_EQ(plane, 34);
    // Every element card of the bulk-data card table passes the code of its own row, except
    // the cohesive solids, which are read as CHEXA and CPENTA, and CSHEAR and CWELD (whose
    // code is its pass), whose handlers know their codes; the heat-transfer boundaries (CHBDYE's
    // code is its pass), CONV and the "$UGSPE" lines know theirs too; the contact cards are
    // no elements.
    int checked = 0;
    for (int k = 0; k < vdm_NASFil_NumCards; ++k) {
        const vdm_NASFilCard& card = vdm_NASFil_Cards[k];
        const std::string name = card.name;
        if (card.pass != 1 || card.handler == nullptr || name == "GRDSET" || name == "GRID" || name == "SPOINT" ||
            name.compare(0, 4, "CORD") == 0 || name == "CSHEAR" || name == "CWELD" || name == "BAROR" ||
            name == "BEAMOR" || name.compare(0, 5, "CHBDY") == 0 || name == "CONV" || name == "VUGSPE" ||
            name.compare(0, 2, "BC") == 0)
            continue;
        SCOPED_TRACE(name);
        const std::string own = name == "CHEXCZ" ? "CHEXA" : name == "CPENTCZ" ? "CPENTA" : name;
        EXPECT_EQ(Trimmed(vdm_NASFil_ElemTable[card.code].card), own);
        ++checked;
    }
    EXPECT_EQ(checked, 71);
}

} // namespace

} // namespace nastran_elem_table_test
