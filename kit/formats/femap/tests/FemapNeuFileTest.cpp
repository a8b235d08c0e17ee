// The neutral-file line reader: blocks between delimiter lines, record lines and fields,
// texts in one and two bytes, and the constant tables of the library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/formats/femap/tests/FemapTestFiles.h"
#include "kit/formats/femap/vdm_FEMAPTables.h"
#include "kit/formats/femap/vdm_NeuFile.h"

namespace femap_neu_file_test {

namespace {

// Reads a whole neutral file through vdm_NeuFile; TearDown ends the reader before the fixture's
// own teardown.
class FemapNeuFile : public FemapLibFixture
{
protected:
    void TearDown() override
    {
        vdm_NeuFileEnd(m_neu);
        FemapLibFixture::TearDown();
    }
    void openText(const std::string& text)
    {
        m_neu = vdm_NeuFileBegin();
        ASSERT_NE(m_neu, nullptr);
        // lineindex stays -1 until a line of a block is read.
        EXPECT_EQ(m_neu->lineindex, -1);
        int code = -1;
        vdm_NeuFileOpen(m_neu, write("f.neu", text).c_str(), &code);
        ASSERT_EQ(code, 0);
    }
    // Gives the next block's id, or 0 once no block is left.
    int next()
    {
        int id = -1;
        vdm_NeuFileNextBlock(m_neu, &id);
        return id;
    }
    vdm_NeuFile* m_neu = nullptr;
};

TEST_F(FemapNeuFile, FieldsParseLikeTheFormatWritesThem)
{
    const struct
    {
        const char* field;
        int integer;
        double real;
    } cases[] = {
        {"12", 12, 12.0},
        {"-1", -1, -1.0},
        {"1.5713624074338103D-08", 1, 1.5713624074338103e-08}, // Fortran exponent
        {"2.5d+02", 2, 250.0},
        {"-1.00000e+01", -1, -10.0},
        {"0.", 0, 0.0},
        {"abc", 0, 0.0},
        {"", 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(vdm_NeuFieldInt(c.field), c.integer);
        EXPECT_DOUBLE_EQ(vdm_NeuFieldDouble(c.field), c.real);
    }
    EXPECT_EQ(vdm_NeuFieldInt(nullptr), 0);
}

TEST_F(FemapNeuFile, RecordLinesAndFields)
{
    std::string wide = "1";
    for (int k = 2; k <= 21; ++k)
        wide += "," + std::to_string(k);
    // Block 100 holds a line of 21 fields, a line mixing commas, blanks and a double comma, an
    // empty line, then the closing delimiter.
    openText("   -1\n   100\n" + wide + "\n7,  8 9,,10\n\n   -1\n");
    ASSERT_EQ(next(), 100);
    int v[21] = {0};
    // The arguments are the line within the block, the first field and the count; the second line
    // of the block is not read yet.
    ASSERT_EQ(vdm_NeuFileGetInts(m_neu, 1, 0, 21, v), 0);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(v[k], k + 1);
    // Field 21 is dropped, so the last output stays as initialized.
    EXPECT_EQ(v[20], 0) << "a line keeps 20 fields";
    EXPECT_EQ(m_neu->nfields, 20);
    // Commas are blanks; a missing field reads 0.
    int w[5] = {-1, -1, -1, -1, -1};
    // The double comma makes no empty field: 7, 8, 9 and 10 are the four fields, and the fifth is
    // missing.
    ASSERT_EQ(vdm_NeuFileGetInts(m_neu, 2, 0, 5, w), 0);
    EXPECT_EQ(w[0], 7);
    EXPECT_EQ(w[1], 8);
    EXPECT_EQ(w[2], 9);
    EXPECT_EQ(w[3], 10);
    EXPECT_EQ(w[4], 0);
    // A line number at or before the current one reads the current line.
    int again = 0;
    ASSERT_EQ(vdm_NeuFileGetInt(m_neu, 1, 0, &again), 0);
    EXPECT_EQ(again, 7);
    // The empty line, then the block's end.
    ASSERT_EQ(vdm_NeuFileGetInt(m_neu, 3, 0, &again), 0);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(m_neu->length, 0);
    EXPECT_EQ(vdm_NeuFileGetInt(m_neu, 4, 0, &again), 1);
    EXPECT_EQ(m_neu->lineindex, -1);
    EXPECT_EQ(vdm_NeuFileGetInt(m_neu, 5, 0, &again), 1);
    // The file ends after the delimiter, so no block is left.
    EXPECT_EQ(next(), 0);
}

TEST_F(FemapNeuFile, BlocksAreFoundAfterReadAndSkippedBlocks)
{
    // 100 is read to its closing delimiter, 403 is left unread, 405 ends at "   -10", and
    // a file without a final line feed still gives its last block.
    openText("   -1\n   100\ntitle\n   -1\n   -1\n   403\n1,2,\n2,3,\n   -1\n   -1\n   405\n5,\n   -10\n"
             "   -1\n   -1\n   408\n9,");
    ASSERT_EQ(next(), 100);
    char text[VDM_NEUFILE_TEXT];
    // Block 100's title line reads as text, and its next line is the delimiter.
    EXPECT_EQ(vdm_NeuFileGetString(m_neu, 1, text), 0);
    int v = 0;
    EXPECT_EQ(vdm_NeuFileGetInt(m_neu, 2, 0, &v), 1);
    // next moves on from the end of block 100 to block 403.
    ASSERT_EQ(next(), 403);
    // Field 1 of "1,2," is 2; the rest of block 403 stays unread, and the next call skips it.
    ASSERT_EQ(vdm_NeuFileGetInt(m_neu, 1, 1, &v), 0);
    EXPECT_EQ(v, 2);
    ASSERT_EQ(next(), 405);
    ASSERT_EQ(vdm_NeuFileGetInt(m_neu, 1, 0, &v), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(vdm_NeuFileGetInt(m_neu, 2, 0, &v), 1) << "a line of three blanks and -10 ends the block";
    ASSERT_EQ(next(), 408);
    ASSERT_EQ(vdm_NeuFileGetInt(m_neu, 1, 0, &v), 0);
    EXPECT_EQ(v, 9);
    // Asked again at the end of the file, next keeps giving 0.
    EXPECT_EQ(next(), 0);
    EXPECT_EQ(next(), 0);
}

TEST_F(FemapNeuFile, TextsInOneAndTwoBytes)
{
    std::string wide;
    for (char c : std::string("AB"))
        wide += std::string(1, c) + std::string("\x01\0\0", 3);
    std::string bytes = "   -1\n   451\nPlain title   \n" + std::string("\xE4\xB8\x80\xE4", 4) + "\n" + wide +
                        "\n\n" + std::string(300, 'x') + "\n   -1\n";
    openText(bytes);
    ASSERT_EQ(next(), 451);
    char text[VDM_NEUFILE_TEXT];
    // A line of plain bytes returns 0 and is kept with its trailing blanks.
    EXPECT_EQ(vdm_NeuFileGetString(m_neu, 1, text), 0);
    EXPECT_STREQ(text, "Plain title   ");
    // Bytes of 128 and more: a two-byte text of its length.
    EXPECT_EQ(vdm_NeuFileGetString(m_neu, 2, text), 4 + 2);
    EXPECT_EQ(std::memcmp(text, "\xE4\xB8\x80\xE4", 4), 0);
    // Four-byte units (third and fourth bytes zero) keep their first two bytes.
    EXPECT_EQ(vdm_NeuFileGetString(m_neu, 3, text), 4 + 2);
    EXPECT_EQ(std::memcmp(text, "A\x01" "B\x01", 4), 0);
    // An empty line is a two-byte text of length 0.
    EXPECT_EQ(vdm_NeuFileGetString(m_neu, 4, text), 2);
    // A line of 300 characters is read as 255 and the rest as the next line.
    EXPECT_EQ(vdm_NeuFileGetString(m_neu, 5, text), 0);
    EXPECT_EQ(std::strlen(text), 80u);
    EXPECT_EQ(m_neu->length, 255);
    EXPECT_EQ(vdm_NeuFileGetString(m_neu, 6, text), 0);
    EXPECT_EQ(m_neu->length, 45);
    EXPECT_EQ(vdm_NeuFileGetString(m_neu, 7, text), -1);
}

TEST(FemapTables, RowCountsAndSampleRows)
{
    // Row counts of the topology, element, analysis and title tables.
    int n = 0;
    vdm_FEMAPTopoRows(&n);
    EXPECT_EQ(n, 17);
    vdm_FEMAPElemRows(&n);
    EXPECT_EQ(n, 28);
    vdm_FEMAPAnalysisRows(&n);
    EXPECT_EQ(n, 15);
    const vdm_FEMAPTitleRow* titles = vdm_FEMAPTitleRows(&n);
    EXPECT_EQ(n, 201);

    // Topology 14 has no row, which is why such an element gives no entity.
    EXPECT_EQ(vdm_FEMAPTopoRowOf(14), nullptr);
    const vdm_FEMAPTopoRow* hex20 = vdm_FEMAPTopoRowOf(12);
    ASSERT_NE(hex20, nullptr);
    EXPECT_EQ(hex20->shape, 7);
    EXPECT_EQ(hex20->maxi, 3);
    EXPECT_EQ(hex20->variant, 1);
    // File slots 13 .. 16 go to positions 17 .. 20 and slots 17 .. 20 to 13 .. 16.
    const int hexslots[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 13, 14, 15, 16};
    for (int s = 0; s < 20; ++s)
        EXPECT_EQ(hex20->slot[s], hexslots[s]) << s;
    const vdm_FEMAPTopoRow* tet10 = vdm_FEMAPTopoRowOf(10);
    // 0 marks a file slot with no node: the corners come from slots 1, 2, 3 and 5.
    const int tetslots[20] = {1, 2, 3, 0, 4, 0, 0, 0, 5, 6, 7, 0, 8, 9, 10, 0, 0, 0, 0, 0};
    for (int s = 0; s < 20; ++s)
        EXPECT_EQ(tet10->slot[s], tetslots[s]) << s;
    EXPECT_EQ(vdm_FEMAPTopoRowOf(13)->shape, VDM_FEMAP_RIGIDLIST);
    EXPECT_EQ(vdm_FEMAPTopoRowOf(17)->shape, -13);

    const vdm_FEMAPElemRow* spring = vdm_FEMAPElemRowOf(6);
    ASSERT_NE(spring, nullptr);
    EXPECT_STREQ(spring->name, "SPRING  ");
    EXPECT_EQ(spring->elemclass, 9);
    EXPECT_EQ(spring->subclass, 3);
    EXPECT_EQ(vdm_FEMAPElemRowOf(38)->subclass, 2);
    EXPECT_EQ(vdm_FEMAPElemRowOf(33)->elemclass, -1);
    EXPECT_EQ(vdm_FEMAPElemRowOf(4), nullptr);

    EXPECT_EQ(vdm_FEMAPAnalysisRowOf(2)->kind, 2);
    EXPECT_EQ(vdm_FEMAPAnalysisRowOf(7)->kind, 3);
    EXPECT_EQ(vdm_FEMAPAnalysisRowOf(21)->kind, 4);
    EXPECT_EQ(vdm_FEMAPAnalysisRowOf(13), nullptr);

    EXPECT_STREQ(titles[0].title, "Displacement");
    const vdm_FEMAPTitleRow& last = titles[n - 2];
    EXPECT_STREQ(last.title, "Plate Mid IntPrin Stress");
    EXPECT_EQ(last.rtype, 35);
    EXPECT_EQ(last.ncodes, 1);
    EXPECT_EQ(last.codes[0], 27);
    EXPECT_EQ(last.layer, -3);
    // The whole table is scanned; only the first title must be present, and the second one's
    // checks run only if it is found.
    bool found = false;
    for (int k = 0; k < n; ++k) {
        if (std::strcmp(titles[k].title, "Bar EndB Pl2 Shear Force") == 0) {
            found = true;
            EXPECT_EQ(titles[k].rtype, 94);
            EXPECT_EQ(titles[k].ncomp, 8);
            EXPECT_EQ(titles[k].slot, 5);
        }
        if (std::strcmp(titles[k].title, "Plate Bot MaxShear Strain") == 0) {
            EXPECT_EQ(titles[k].ncodes, 2);
            EXPECT_EQ(titles[k].codes[0], 26);
            EXPECT_EQ(titles[k].codes[1], 52);
            EXPECT_EQ(titles[k].layer, -1);
        }
    }
    EXPECT_TRUE(found);
}

} // namespace

} // namespace femap_neu_file_test
