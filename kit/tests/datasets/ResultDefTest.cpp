/*
 * Checks dataset naming and attribute helpers against literal expectations: abbreviated node and
 * element names, qualifier text, the name of a result's imaginary companion, descriptive
 * attributes, and the ResultDef constructors that size, name and tag a new dataset. Further tests
 * cover section component rows, fill and undefined-value helpers, text trimming, DOF digit flags,
 * a text-file check that rewinds its file, and freeing a hash of objects along with the
 * undefined-connection report. The helpers Type, Attributes and Name wrap the result-type lookup,
 * the attribute map and the dataset name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace result_def_test {

namespace {

class KitResultDefTest : public KitTest
{
};

// Stays -1 unless vis_RTypeFind writes a type.
int Type(const char* name)
{
    int type = -1;
    vis_RTypeFind(name, &type);
    return type;
}

// Maps each attribute name of the dataset to its value as text.
std::map<std::string, std::string> Attributes(vdm_Dataset* d)
{
    return KitDatasetAttributes(d);
}

std::string Name(vdm_Dataset* d)
{
    char name[VDM_DATASET_NAME];
    vdm_DatasetGetName(d, name);
    return name;
}

// The abbreviated element name holds the section, E or EL from elemnode, and the i, j, k indices
// joined by colons. Trailing zero indices are dropped but an inner zero is kept, as in
// "D.N:3:0:2". A section of -9 adds nothing.
TEST_F(KitResultDefTest, AbbreviatedNames)
{
    const int d = Type("D"), s = Type("S");
    struct Case
    {
        int section, elemnode, i, j, k;
        const char* node;
        const char* elem;
    };
    const Case cases[] = {
        {0, 0, 3, 0, 0, "D.N:3", "S.E:3"},
        {0, 0, 3, 1, 0, "D.N:3:1", "S.E:3:1"},
        {0, 0, 3, 0, 2, "D.N:3:0:2", "S.E:3:0:2"},
        {0, 0, 0, 0, 0, "D.N", "S.E"},
        {-2, 1, 2, 0, 0, "D.N:2", "S.SEC.TOP.EL:2"},
        {-1, 0, 0, 0, 0, "D.N", "S.SEC.BOT.E"},
        {-3, 1, 0, 0, 0, "D.N", "S.SEC.MID.EL"},
        {-4, 0, 1, 0, 0, "D.N:1", "S.SEC.ALL.1.E:1"},
        {5, 0, 1, 0, 0, "D.N:1", "S.SEC.5.E:1"},
        {-9, 0, 1, 0, 0, "D.N:1", "S.E:1"},
    };
    for (const Case& c : cases) {
        char name[256];
        vdm_DatasetNameNode(d, 1, nullptr, c.i, c.j, c.k, name);
        EXPECT_STREQ(name, c.node);
        vdm_DatasetNameElem(s, 1, c.section, c.elemnode, nullptr, c.i, c.j, c.k, name);
        EXPECT_STREQ(name, c.elem);
    }
    char name[256];
    // With 0 in place of 1, the longer name form is used and the suffix goes right after it; an
    // empty suffix adds nothing.
    vdm_DatasetNameNode(d, 0, "_X", 4, 0, 0, name);
    EXPECT_STREQ(name, "Disp_X.N:4");
    vdm_DatasetNameElem(s, 0, 0, 1, "", 0, 0, 0, name);
    EXPECT_STREQ(name, "Stre.EL");
}

TEST_F(KitResultDefTest, Qualifiers)
{
    // Kind 2 prints its value with %e, as 1500.0 becomes 1.500000e+03; every other kind prints the
    // integer 7.
    const char* expected[13] = {"Phase=7",       "Harmonic=7", "RotorSpeed=1.500000e+03", "Node=7",
                                "Material=7",    "Set=7",      "DesignCycle=7",           "Section=7",
                                "IntPnt=7",      "ContactPair=7", "Species=7",           "BoltSequence=7",
                                "Step=7"};
    for (int kind = 0; kind < 13; ++kind) {
        char text[256] = "";
        vdm_DatasetQualifier(kind, 7, 1500.0, text);
        EXPECT_STREQ(text, expected[kind]);
    }
    const char* sections[4] = {"Section=MID", "Section=TOP", "Section=BOT", "Section=0"};
    for (int v = -3; v <= 0; ++v) {
        char text[256] = "";
        // For kind 7, values -3, -2, -1 give MID, TOP, BOT and 0 gives the number.
        vdm_DatasetQualifier(7, v, 0, text);
        EXPECT_STREQ(text, sections[v + 3]);
    }
    char text[256] = "kept";
    // Kinds outside 0 to 12 leave the text as it was.
    vdm_DatasetQualifier(13, 1, 0, text);
    vdm_DatasetQualifier(-1, 1, 0, text);
    EXPECT_STREQ(text, "kept");
}

// The companion name puts "I." before the last dot-separated part. A dot inside brackets is not a
// separator, as "S.[a.b].EL" shows; the last three cases fix the result for names of other shapes.
TEST_F(KitResultDefTest, CompanionNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"D.N:3", "D.I.N:3"},
        {"HIST.S.EL", "HIST.S.I.EL"},
        {"S.[XX,YY].E:1:2", "S.[XX,YY].I.E:1:2"},
        {"S.[a.b].EL", "S.[a.b].I.EL"},
        {"HIST.X", "HIST."},
        {"X", ""},
        {"S.[XX", ""},
    };
    for (const auto& c : cases) {
        vdm_Dataset* d = vdm_DatasetBegin();
        vdm_DatasetSetName(d, c.first);
        char name[256];
        vdm_DatasetNameHist(d, name);
        EXPECT_STREQ(name, c.second) << c.first;
        vdm_DatasetEnd(d);
    }
}

TEST_F(KitResultDefTest, DescriptiveAttributes)
{
    const int s = Type("S");
    vdm_Dataset* d = vdm_DatasetBegin();
    vdm_DatasetDef(d, "S.E:3", 6, 6, 1, SYS_FLOAT);
    const int comps[2] = {-1, 0};
    vdm_DatasetSetContents(d, s, 1, comps, nullptr, 2);
    vdm_DatasetSetDataType(d, s, 6);
    vdm_DatasetSetComplex(d, 1, 1);
    vdm_DatasetSetDataSource(d, "OUG1");
    // An empty source does not replace "OUG1", an empty label 3 adds nothing, strain type 9 does
    // not replace Engineering, and a null description for 77 adds nothing.
    vdm_DatasetSetDataSource(d, "");
    vdm_DatasetSetLabel(d, 0, "Step 1");
    vdm_DatasetSetLabel(d, 2, "Increment 4");
    vdm_DatasetSetLabel(d, 3, "");
    vdm_DatasetSetSubtitle(d, 1, "Sub");
    vdm_DatasetSetScalarName(d, 2, "Damage");
    vdm_DatasetSetStrainType(d, 2);
    vdm_DatasetSetStrainType(d, 9);
    vdm_DatasetSetDescription(d, 2080, "Element Connectivity");
    vdm_DatasetSetDescription(d, 77, nullptr);
    vdm_DatasetAddAttValiv(d, "Ints", 2, comps);
    const float f[1] = {2.5f};
    vdm_DatasetAddAttValfv(d, "Time", 1, f);
    expectNoReport();
    std::map<std::string, std::string> a = Attributes(d);
    const std::map<std::string, std::string> expected = {
        {"Contents", "Stress - Vibration mode"},
        {"Category", "Vibration"},
        {"DataType", "Tensor"},
        {"Complex", "Real"},
        {"Link.Complex", "S.I.E:3"},
        {"DataSource", "OUG1"},
        {"Label", "Step 1"},
        {"Label2", "Increment 4"},
        {"Subtitle1", "Sub"},
        {"Scalar2", "Damage"},
        {"StrainType", "Engineering"},
        {"Model", "Mesh"},
        {"Description", "Element Connectivity"},
        {"Ints", "-1,0"},
        {"Time", "2.500000"},
    };
    // Real with imaginary flag set gives a Link.Complex to the companion name "S.I.E:3"; integer
    // values are joined by commas and floats print with %f.
    EXPECT_EQ(a, expected);
    vdm_DatasetEnd(d);

    // Analysis kinds without a mode note, the titles, an imaginary part without link.
    d = vdm_DatasetBegin();
    vdm_DatasetDef(d, "D.N", 3, 3, 1, SYS_FLOAT);
    vdm_DatasetSetContents(d, Type("D"), 0, nullptr, "Total", 3);
    vdm_DatasetSetComplex(d, -3, 1);
    vdm_DatasetSetTitles(d, "T", nullptr, "", "SL");
    a = Attributes(d);
    EXPECT_EQ(a["Contents"], "Total Displacement");
    EXPECT_EQ(a["Category"], "Static");
    EXPECT_EQ(a["Complex"], "Imaginary");
    EXPECT_EQ(a.count("Link.Complex"), 0u);
    EXPECT_EQ(a["Title"], "T");
    EXPECT_EQ(a["Sublabel"], "SL");
    // Five attributes only: the null and empty titles add nothing, and the imaginary part links to
    // no companion.
    EXPECT_EQ(a.size(), 5u);
    vdm_DatasetEnd(d);
    EXPECT_STREQ(vdm_AnalysisKindName(10), "RigidMode");
    // Kind 11 has no name and gives the empty string.
    EXPECT_STREQ(vdm_AnalysisKindName(11), "");
}

TEST_F(KitResultDefTest, ResultDefiners)
{
    const int s = Type("S"), d = Type("D");
    int xx[1] = {-1};
    vis_CompFind("XX", &xx[0]);
    vdm_Dataset* ds = nullptr;
    char buffer[VDM_DATASET_NAME];

    vdm_ResultDefNodeSec(0, d, 0, nullptr, nullptr, 1, 5, 2, 1, 3, 10, 3, 1, 0, &ds);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(Name(ds), "D.N:3:1");
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0, id = 0;
    vdm_DatasetInq(ds, buffer, &length, &rows, &columns, &type);
    // length is rows times columns: 3 × 10 = 30.
    EXPECT_EQ(length, 30);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 10);
    EXPECT_EQ(type, SYS_DOUBLECOMPLEX);
    vdm_DatasetGetId(ds, &id);
    EXPECT_EQ(id, d);
    std::map<std::string, std::string> a = Attributes(ds);
    EXPECT_EQ(a["Contents"], "Displacement - Vibration mode");
    EXPECT_EQ(a["DataType"], "Vector");
    EXPECT_EQ(a["Link.Cid"], "DOF.CID.N");
    EXPECT_EQ(a["Complex"], "RealImaginary");
    EXPECT_EQ(a.count("Link.Complex"), 0u);
    vdm_DatasetEnd(ds);

    // A history dataset of 4 steps, single precision, the real part linked to its partner.
    vdm_ResultDefNodeSec(4, d, 0, nullptr, nullptr, 0, 1, 0, 0, 3, 2, 1, 0, 0, &ds);
    EXPECT_EQ(Name(ds), "HIST.D.N:1");
    vdm_DatasetInq(ds, buffer, &length, &rows, &columns, &type);
    // History lengths are multiplied by the step count: 4 steps × 3 rows × 2 columns = 24.
    EXPECT_EQ(length, 24);
    EXPECT_EQ(type, SYS_FLOAT);
    a = Attributes(ds);
    EXPECT_EQ(a["Link.Complex"], "HIST.D.I.N:1");
    EXPECT_EQ(a.count("Link.Cid"), 0u);
    vdm_DatasetEnd(ds);

    // Element results with a section, a qualifier and the phase part.
    vdm_ResultDefElemSec(0, s, 1, xx, "Node=3", 0, 4, 0, 1, -2, 1, 5, 2, 0, 0, &ds);
    // XX and the qualifier go inside brackets along with Section=TOP from section -2, and ".I."
    // marks the phase part.
    EXPECT_EQ(Name(ds), "S.[XX,Node=3,Section=TOP].I.E:2");
    vdm_DatasetInq(ds, buffer, &length, &rows, &columns, &type);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(type, SYS_FLOAT);
    a = Attributes(ds);
    EXPECT_EQ(a["Complex"], "Phase");
    EXPECT_EQ(a["DataType"], "Scalar");
    EXPECT_EQ(a.count("Link.Cid"), 0u); // one value: no system
    vdm_DatasetEnd(ds);

    vdm_ResultDefElemNodeSec(0, s, 0, nullptr, "", 1, 0, 0, 2, -4, 6 * 20, 6, 3, 1, 0, 0, &ds);
    EXPECT_EQ(Name(ds), "S.EL:1");
    vdm_DatasetInq(ds, buffer, &length, &rows, &columns, &type);
    // Here 6 × 20 = 120 is passed straight in as the length.
    EXPECT_EQ(length, 120);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(type, SYS_DOUBLE);
    a = Attributes(ds);
    EXPECT_EQ(a["Structure"], "ElementNode");
    EXPECT_EQ(a["Link.Cid"], "EMT.CID.E");
    EXPECT_EQ(a["DataType"], "Tensor");
    vdm_DatasetEnd(ds);

    vdm_ResultDefElemIPSec(0, s, 0, nullptr, nullptr, 0, 0, 1, 1, 3, 48, 6, 1, 2, 0, 0, &ds);
    EXPECT_EQ(Name(ds), "S.[Section=3].EIP:2");
    a = Attributes(ds);
    EXPECT_EQ(a["Structure"], "ElementIP");
    EXPECT_EQ(a["Link.Cid"], "ERS.CID.E");
    EXPECT_EQ(a["Category"], "Buckling");
    vdm_DatasetEnd(ds);

    vdm_ResultDefGeneralSec(0, Type("PRES"), 0, nullptr, nullptr, 0, 0, 0, 0, 0, 3, 0, "ElementFaceNode", 12, 1, 12,
                            1, 0, 0, &ds);
    EXPECT_EQ(Name(ds), "PRES.EF:1");
    EXPECT_EQ(Attributes(ds)["Structure"], "ElementFaceNode");
    vdm_DatasetEnd(ds);

    vdm_ResultDefElem(s, 0, nullptr, nullptr, 0, 0, 0, 6, 4, 7, 0, 0, &ds);
    EXPECT_EQ(Name(ds), "S.E:7");
    vdm_DatasetEnd(ds);
    vdm_ResultDefNode(d, 0, nullptr, nullptr, 0, 0, 1, 6, 4, 7, 0, 0, &ds);
    EXPECT_EQ(Attributes(ds)["DataType"], "SixDof");
    EXPECT_EQ(Attributes(ds)["Link.Cid"], "DOF.CID.N");
    vdm_DatasetEnd(ds);

    vdm_ResultDefGlobal(0, Type("TEMP"), 0, nullptr, nullptr, -1, 1, 9, 2, 0, 0, &ds);
    EXPECT_EQ(Name(ds), "TEMP.PCL:2");
    vdm_DatasetInq(ds, buffer, &length, &rows, &columns, &type);
    EXPECT_EQ(type, SYS_INTEGER);
    EXPECT_EQ(Attributes(ds).size(), 2u);
    vdm_DatasetEnd(ds);

    vdm_ResultDefMatrix(Type("D_MAT"), 0, nullptr, nullptr, 4, SYS_DOUBLE, 0, 0, 1, 1, 0, 0, &ds);
    vdm_DatasetInq(ds, buffer, &length, &rows, &columns, &type);
    // A lower triangle of order 4 holds 4 × 5 / 2 = 10 values; the sparse form below takes its
    // length, 7, as given.
    EXPECT_EQ(length, 10);
    EXPECT_EQ(Attributes(ds)["Structure"], "LowerTriangle");
    vdm_DatasetEnd(ds);
    vdm_ResultDefMatrix(Type("D_MAT"), 0, nullptr, nullptr, 4, SYS_DOUBLE, 1, 7, 1, 1, 0, 0, &ds);
    vdm_DatasetInq(ds, buffer, &length, &rows, &columns, &type);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(Attributes(ds)["Structure"], "SparseLowerTriangle");
    vdm_DatasetEnd(ds);
    vdm_ResultDefMatrixRow(d, 0, nullptr, nullptr, SYS_COMPLEX, 4, 3, 1, 2, 0, &ds);
    EXPECT_EQ(Name(ds), "D.MOD:1:2");
    vdm_DatasetInq(ds, buffer, &length, &rows, &columns, &type);
    // 4 × 3 = 12 complex values.
    EXPECT_EQ(length, 12);
    EXPECT_EQ(type, SYS_COMPLEX);
    vdm_DatasetEnd(ds);
    expectNoReport();

    // The dataset is ended whatever step the failed allocation stopped at.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_Dataset* x = nullptr;
        vdm_ResultDefElemNodeSec(0, s, 1, xx, "Node=3", 1, 1, 2, 1, -1, 24, 6, 4, 1, 2, 3, &x);
        vdm_DatasetEnd(x);
    }));
}

TEST_F(KitResultDefTest, SectionComponents)
{
    vsy_CVect* rows = vsy_CVectBegin();
    const int kinds[6] = {2, 3, 5, 6, 11, 4};
    const std::vector<int> codes[6] = {{7, 8}, {7, 1, 8}, {7, 1}, {1, 8}, {7, 9, 1, 10, 8}, {4}};
    for (int r = 0; r < 6; ++r) {
        // Row r + 1 gets the packed layer positions for kinds[r], each carrying the number 3.
        vdm_ResultDefComponents(rows, r + 1, kinds[r], 3);
        int n = 0, values[8];
        vsy_CVectGet(rows, r + 1, &n, values);
        ASSERT_EQ(n, static_cast<int>(codes[r].size()));
        for (int i = 0; i < n; ++i) {
            int code = 0, number = 0;
            vis_LayPosUnpack(values[i], &code, &number);
            EXPECT_EQ(code, codes[r][i]);
            EXPECT_EQ(number, 3);
        }
    }
    vsy_CVectEnd(rows);
}

TEST_F(KitResultDefTest, FillsAndUndefinedValues)
{
    unsigned char bytes[64];
    struct Case
    {
        int datatype;
        std::size_t width;
    };
    // Width in bytes per value of each datatype; 5 and 0 have width 0, so nothing may be written.
    for (Case c : {Case{1, 4}, Case{2, 4}, Case{3, 4}, Case{4, 8}, Case{6, 8}, Case{7, 16}, Case{5, 0}, Case{0, 0}}) {
        std::memset(bytes, 0x55, sizeof bytes);
        vdm_UtilFillData(bytes, 3, c.datatype, 1);
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            ASSERT_EQ(bytes[i], i < 3 * c.width ? 0xff : 0x55) << c.datatype << " " << i;
        // Flag 0 writes zeros over 2 × width bytes.
        vdm_UtilFillData(bytes, 2, c.datatype, 0);
        for (std::size_t i = 0; i < 2 * c.width; ++i)
            ASSERT_EQ(bytes[i], 0);
    }
    std::uint64_t words[4] = {5, 5, 5, 5};
    EXPECT_EQ(vdm_UtilFillUndef8(words, 0), 0);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 5u);
    // The return equals the count passed, 0 or 3; the checks pin down which words each call
    // changes.
    EXPECT_EQ(vdm_UtilFillUndef8(words, 3), 3);
    EXPECT_EQ(words[2], ~std::uint64_t{0});
    EXPECT_EQ(words[3], 0u);

    double d[3] = {1.5, 0, -2};
    std::memset(&d[1], 0xff, sizeof(double));
    // A value whose bits are all ones becomes zero; others are left as they were.
    vdm_UtilUndefToZerod(d, 3);
    EXPECT_EQ(d[1], 0.0);
    EXPECT_EQ(d[2], -2.0);
    float f[2] = {1.5f, 0};
    std::memset(&f[0], 0xff, sizeof(float));
    vdm_UtilUndefToZerof(f, 2);
    EXPECT_EQ(f[0], 0.0f);
}

TEST_F(KitResultDefTest, TextFieldsAndDofDigits)
{
    char text[257];
    // Leading and trailing blanks are removed and the text stops at the newline.
    vdm_UtilTrimText("   NASTRAN  \nrest", 80, text);
    EXPECT_STREQ(text, "NASTRAN");
    // Only the first 6 characters, "  AB C", are looked at, giving "AB C".
    vdm_UtilTrimText("  AB CD  ", 6, text);
    EXPECT_STREQ(text, "AB C");
    vdm_UtilTrimText("    ", 4, text);
    EXPECT_STREQ(text, "");
    std::string longField(300, 'x');
    vdm_UtilTrimText(longField.c_str(), 300, text);
    // Output stops at 256 characters, hence a 257-byte buffer.
    EXPECT_EQ(std::strlen(text), 256u);

    struct Case
    {
        int code;
        std::vector<int> flags;
    };
    // 135 sets flags 1, 3 and 5 and 123456 sets all six; the other cases fix the result for digits
    // outside 1 to 6, a seven-digit code and zero.
    const Case cases[] = {{135, {1, 0, 1, 0, 1, 0}},
                          {123456, {1, 1, 1, 1, 1, 1}},
                          {7089, {0, 0, 0, 0, 0, 0}},
                          {1000002, {0, 1, 0, 0, 0, 0}},
                          {0, {0, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        int flags[6] = {9, 9, 9, 9, 9, 9};
        vdm_UtilDofDigits(c.code, flags);
        EXPECT_EQ(std::vector<int>(flags, flags + 6), c.flags) << c.code;
    }
}

TEST_F(KitResultDefTest, TextFileCheck)
{
    std::string dir = KitTestDirectory("ResultDefTextFileCheck");
    struct Case
    {
        std::string bytes;
        std::int64_t length;
        int code;
    };
    const Case cases[] = {
        {"BEGIN BULK\r\n\tGRID 1\n", 100, 0},
        {std::string("\0abc", 4), 4, SYS_ERROR_FORMAT},
        {std::string("ab\0c", 4), 4, 0},
        {"ab\x01", 3, SYS_ERROR_FORMAT},
        {"ab\x01", 2, 0}, // the byte beyond the length is not read
        {"", 10, SYS_ERROR_FORMAT},
        {"abc", 0, SYS_ERROR_FORMAT},
        {std::string(300, 'a') + "\x80", 400, 0}, // only 256 bytes are looked at
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = dir + "/f" + std::to_string(n++);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), out);
        std::fclose(out);
        std::FILE* in = std::fopen(path.c_str(), "rb");
        // The file is left at offset 2, and the check must leave it at 0 whichever result it
        // gives.
        std::fseek(in, 2, SEEK_SET);
        int code = -1;
        vdm_FileCheckText(in, c.length, &code);
        EXPECT_EQ(code, c.code) << n;
        EXPECT_EQ(std::ftell(in), 0);
        std::fclose(in);
    }
}

TEST_F(KitResultDefTest, SetTablesAndConnectionReports)
{
    vsy_HashTable* table = vsy_HashTableBegin();
    for (int key = 1; key <= 3; ++key) {
        vis_IdTran* set = vis_IdTranBegin();
        vis_IdTranSetId(set, 1, key * 10);
        // Key 2 gets no property, so the table holds sets with and without one; the test ends none
        // of them itself.
        if (key != 2) {
            vis_UProp* u = vis_UPropBegin();
            vis_UPropSetType(u, 1, "Colour", 1, 1);
            vis_UPropSetValuei(u, 1, key);
            vis_IdTranSetUProp(set, u);
        }
        vsy_HashTableInsert(table, key, set);
    }
    vdm_UtilFreeObjHash(table);
    vdm_UtilFreeObjHash(nullptr);

    vis_IdTran* ids = vis_IdTranBegin();
    vis_IdTranSetId(ids, 1, 101);
    vis_IdTranSetId(ids, 2, 102);
    // Index 2 maps to element 102 through the id table.
    EXPECT_EQ(vdm_UtilErrUndefConnect(ids, 2, 7, "vdm_NASLibOpen"), SYS_ERROR_OPERATION);
    expectReport("vdm_NASLibOpen", SYS_ERROR_OPERATION, "Undefined element connection, element= 102, index= 2, node= 7");
    // With no id table, the element printed is the index itself, 4.
    EXPECT_EQ(vdm_UtilErrUndefConnect(nullptr, 4, 1, "x"), SYS_ERROR_OPERATION);
    expectReport("x", SYS_ERROR_OPERATION, "Undefined element connection, element= 4, index= 4, node= 1");
    vis_IdTranEnd(ids);
}

} // namespace

} // namespace result_def_test
