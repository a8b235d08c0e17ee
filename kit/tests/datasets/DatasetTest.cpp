/*
 * Exercises the dataset object and the name utilities beside it. The dataset tests cover defining
 * a dataset and decoding its name into base, result type, section, entity type and indices,
 * refusing bad definitions, holding lengths past 32 bits, and growing integer parameters. They
 * also cover searching, copying and updating attributes, releasing attached pointers, and loading
 * one record from a byte stream. The fixture begins one dataset before each test and ends it
 * afterwards; tests check each report they expect through expectReport and most close with
 * expectNoReport. The free tests at the end call the name-parsing and table-lookup functions
 * directly, without a dataset.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_NameUtil.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace dataset_test {

namespace {

// Fixture holding the dataset each TEST_F works on; the report checks and allocation-failure
// helpers used in the tests come from KitTest.
class KitDatasetTest : public KitTest
{
protected:
    // The base set-up runs first, then the dataset begins; ASSERT_NE stops the test when creation
    // returned null, so no test body runs with a null dataset.
    void SetUp() override
    {
        KitTest::SetUp();
        ds = vdm_DatasetBegin();
        ASSERT_NE(ds, nullptr);
    }
    // Ends the dataset before the base tear-down; AllocationFailuresLeakNothing ends it itself and
    // sets ds to null, so this call then receives null.
    void TearDown() override
    {
        vdm_DatasetEnd(ds);
        KitTest::TearDown();
    }
    vdm_Dataset* ds = nullptr;
};

// Calls a name getter into a buffer first filled with '#', so an empty result can only come from a
// terminator the getter wrote, and returns the text up to that terminator.
std::string Text(void (*get)(vdm_Dataset*, char*), vdm_Dataset* ds)
{
    char buffer[VDM_DATASET_NAME];
    std::memset(buffer, '#', sizeof buffer);
    get(ds, buffer);
    return buffer;
}

// Each row gives a name and every part vdm_DatasetInqName must decode from it: "S.SEC.BOT.EL:1:2"
// yields base "S", section -1, entity type 4 with subtype 1, i=1 and j=2, while "SEC.TOP" and
// "SEC.ALL" give sections -2 and -4 and "SEC.5" gives 5 itself. A "HIST." prefix keeps two words
// in the base and sets hist, and names such as "ELEM.NODE.EL" or "SET.ELEM.T:4" give result type
// -1 with the second word as qualifier.
TEST_F(KitDatasetTest, NamesAreDecodedWhenSet)
{
    // Result types are looked up by name so the rows using d and s do not depend on their numeric
    // values.
    int d = -1;
    vis_RTypeFind("D", &d);
    int s = -1;
    vis_RTypeFind("S", &s);
    struct Case
    {
        const char* name;
        const char* base;
        int hist, rtype, section, enttype, subtype, i, j, k;
        const char* qualifier;
    } cases[] = {
        {"D.N:3", "D", 0, d, 0, 1, 0, 3, 0, 0, ""},
        {"S.SEC.BOT.EL:1:2", "S", 0, s, -1, 4, 1, 1, 2, 0, ""},
        {"S.SEC.TOP.EL:2", "S", 0, s, -2, 4, 1, 2, 0, 0, ""},
        {"E.SEC.5.EIP", "E", 0, 30, 5, 4, 12, 0, 0, 0, ""},
        {"HIST.TIME.T:2", "HIST.TIME", 1, 34, 0, 0, 0, 2, 0, 0, ""},
        {"PARAMETER", "PARAMETER", 0, -1, 0, 0, 0, 0, 0, 0, ""},
        {"ELEM.NODE.EL", "ELEM", 0, -1, 0, 4, 1, 0, 0, 0, "NODE"},
        {"SET.ELEM.T:4", "SET", 0, -1, 0, 0, 0, 4, 0, 0, "ELEM"},
        {"X.N", "X", 0, 0, 0, 1, 0, 0, 0, 0, ""},
        {"S.EFN:1:2:3", "S", 0, s, 0, 3, 1, 1, 2, 3, ""},
        {"S.SEC.ALL.EE", "S", 0, s, -4, 2, 0, 0, 0, 0, ""},
        {"CONTACT.STATUS.CPR:7", "CONTACT", 0, -1, 0, 2600, 0, 7, 0, 0, "STATUS"},
        {"REMESH.L:2", "REMESH", 0, -1, 0, 6002, 0, 2, 0, 0, ""},
        {"V.MOD", "V", 0, 4, 0, 14, 0, 0, 0, 0, ""},
    };
    // All rows reuse the fixture dataset; each vdm_DatasetDef replaces the name and the decoded
    // parts are read back right after it.
    for (const Case& c : cases) {
        vdm_DatasetDef(ds, c.name, 3, 3, 1, SYS_FLOAT);
        KitTestLibAddText(ds, "DataType", "Vector"); // so that the result type is given
        char base[VDM_DATASET_NAME], unknown[VDM_DATASET_NAME], qualifier[VDM_DATASET_NAME];
        int rtype, hist, ncomp, comps[VDM_DATASET_MAXCOMP], imag, section, enttype, subtype, i, j, k;
        vdm_DatasetInqName(ds, base, &rtype, &hist, &ncomp, comps, unknown, &imag, qualifier, &section,
                           &enttype, &subtype, &i, &j, &k);
        EXPECT_STREQ(base, c.base) << c.name;
        EXPECT_EQ(hist, c.hist) << c.name;
        EXPECT_EQ(rtype, c.rtype) << c.name;
        EXPECT_EQ(section, c.section) << c.name;
        EXPECT_EQ(enttype, c.enttype) << c.name;
        EXPECT_EQ(subtype, c.subtype) << c.name;
        EXPECT_EQ(i, c.i) << c.name;
        EXPECT_EQ(j, c.j) << c.name;
        EXPECT_EQ(k, c.k) << c.name;
        EXPECT_STREQ(qualifier, c.qualifier) << c.name;
        // None of these names has a bracketed component list or an ".I" word, so the component
        // count and the imaginary flag stay 0 on every row.
        EXPECT_EQ(ncomp, 0) << c.name;
        EXPECT_EQ(imag, 0) << c.name;
    }
    expectNoReport();
}

// A bracketed list splits into known components, stored as ids in their order, and unknown names,
// joined by commas in their order; the ".I" word sets the imaginary flag.
TEST_F(KitDatasetTest, ComponentsImaginaryFlagAndDecodeName)
{
    vdm_DatasetDef(ds, "D.[X,FOO,Z,BAR].I.N:3:7", 6, 2, 3, SYS_DOUBLE);
    int ncomp = -1;
    int comps[VDM_DATASET_MAXCOMP] = {};
    char unknown[VDM_DATASET_NAME];
    vdm_DatasetGetComponents(ds, &ncomp, comps, unknown);
    int x = -1, z = -1;
    vis_CompFind("X", &x);
    vis_CompFind("Z", &z);
    ASSERT_EQ(ncomp, 2);
    EXPECT_EQ(comps[0], x);
    EXPECT_EQ(comps[1], z);
    EXPECT_STREQ(unknown, "FOO,BAR");
    EXPECT_EQ(ds->imag, 1);

    // At most five known components are kept.
    vdm_DatasetSetName(ds, "S.[XX,YY,ZZ,XY,YZ,ZX,VONMISES].EL");
    // All seven names are known components, yet only five ids come back and none spills into the
    // unknown text, so the extra known ones are dropped.
    vdm_DatasetGetComponents(ds, &ncomp, comps, unknown);
    EXPECT_EQ(ncomp, 5);
    EXPECT_STREQ(unknown, "");

    char base[VDM_DATASET_NAME];
    int i = -1, j = -1, k = -1;
    vdm_DatasetSetName(ds, "D.[X].N:3:7");
    // Only the trailing ":3:7" is split off; the bracketed list stays in the base, and the absent
    // third index comes back as 0.
    vdm_DatasetDecodeName(ds, base, &i, &j, &k);
    EXPECT_STREQ(base, "D.[X].N");
    EXPECT_EQ(i, 3);
    EXPECT_EQ(j, 7);
    EXPECT_EQ(k, 0);

    // A null name leaves the dataset without name; the decoded parts stay.
    vdm_DatasetSetName(ds, nullptr);
    EXPECT_EQ(Text(vdm_DatasetGetName, ds), "");
    // The indices from the last decode remain stored, while a new vdm_DatasetDecodeName works on
    // the now empty name and yields an empty base and zero indices.
    vdm_DatasetGetIndices(ds, &i, &j, &k);
    EXPECT_EQ(i, 3);
    vdm_DatasetDecodeName(ds, base, &i, &j, &k);
    EXPECT_STREQ(base, "");
    EXPECT_EQ(i, 0);
    expectNoReport();
}

// A valid definition and identifier come first so each refused call can be checked for leaving
// them untouched; every refusal is reported under vdm_DatasetDef and also stays readable as the
// dataset's error code.
TEST_F(KitDatasetTest, DefinitionRefusals)
{
    vdm_DatasetDef(ds, "X.N", 30, 3, 10, SYS_FLOAT);
    vdm_DatasetSetId(ds, 1020);
    // Types 8, 9 and -1 are refused as enumeration errors while 5 and 14 pass further down, so the
    // accepted types are not one contiguous range; a 256-character name is too long, and 255
    // characters passes below.
    struct Bad
    {
        std::string name;
        int type;
        int code;
        const char* detail;
    } bad[] = {
        {"Y.N", 9, SYS_ERROR_ENUM, "type= 9"},
        {"Y.N", 8, SYS_ERROR_ENUM, "type= 8"},
        {"Y.N", -1, SYS_ERROR_ENUM, "type= -1"},
        {"", 2, SYS_ERROR_VALUE, "Blank dataset name"},
        {std::string(256, 'Y'), 2, SYS_ERROR_VALUE, "Dataset name too long"},
    };
    for (const Bad& b : bad) {
        vdm_DatasetDef(ds, b.name.c_str(), 5, 1, 5, b.type);
        expectReport("vdm_DatasetDef", b.code, b.detail);
        EXPECT_EQ(vsy_ObjectError(ds), b.code);
    }
    // A null name is refused exactly like an empty one.
    vdm_DatasetDef(ds, nullptr, 5, 1, 5, 2);
    expectReport("vdm_DatasetDef", SYS_ERROR_VALUE, "Blank dataset name");
    // vdm_DatasetSetName applies the same length limit as vdm_DatasetDef.
    vdm_DatasetSetName(ds, std::string(300, 'Z').c_str());
    expectReport("vdm_DatasetSetName", SYS_ERROR_VALUE, "Dataset name too long");

    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0, id = 0;
    // After all refusals the first definition is intact: "X.N", length 30, 3 rows, 10 columns,
    // SYS_FLOAT.
    vdm_DatasetInq(ds, name, &length, &rows, &columns, &type);
    EXPECT_STREQ(name, "X.N");
    EXPECT_EQ(length, 30);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 10);
    EXPECT_EQ(type, SYS_FLOAT);

    // Types 5 and 14 are accepted; the identifier and attributes survive a redefinition.
    KitTestLibAddText(ds, "Contents", "Coordinates");
    // 255 characters is the longest name accepted, one below the refused 256.
    vdm_DatasetDef(ds, std::string(255, 'W').c_str(), 7, 1, 7, 14);
    vdm_DatasetDef(ds, "Y.N", 7, 1, 7, 5);
    vdm_DatasetGetId(ds, &id);
    EXPECT_EQ(id, 1020);
    int natt = 0;
    vdm_DatasetGetNumAttributes(ds, &natt);
    EXPECT_EQ(natt, 1);
    expectNoReport();
}

// big is 3 << 31 = 6442450944, which equals 6 rows times 1 << 30 columns and exceeds any int, so
// the 64-bit getters keep it while the int inquiry has to refuse.
TEST_F(KitDatasetTest, LengthsBeyondThirtyTwoBits)
{
    const std::int64_t big = std::int64_t{3} << 31;
    vdm_DatasetDef(ds, "S.EL:1", big, 6, 1 << 30, SYS_DOUBLE);
    std::int64_t length = 0;
    vdm_DatasetGetLength(ds, &length);
    EXPECT_EQ(length, big);
    char name[VDM_DATASET_NAME];
    int ilength = -3, rows = 0, columns = 0, type = 0;
    // The int variant reports the overflow with the full value and leaves ilength at its -3 start,
    // yet rows is still filled with 6.
    vdm_DatasetInqi(ds, name, &ilength, &rows, &columns, &type);
    expectReport("vdm_DatasetInqi", SYS_ERROR_OVERFLOW, "length= 6442450944");
    EXPECT_EQ(ilength, -3);
    EXPECT_EQ(rows, 6);
    // Resize gives length 12 = 6 rows × 2 columns, which fits an int, so the same inquiry now
    // succeeds.
    vdm_DatasetResize(ds, 12, 6, 2);
    vdm_DatasetInqi(ds, name, &ilength, &rows, &columns, &type);
    EXPECT_EQ(ilength, 12);
    EXPECT_EQ(columns, 2);
    // 18 differs from 6 × 2 and is stored anyway, so vdm_DatasetSetLength does not tie the length
    // to rows times columns.
    vdm_DatasetSetLength(ds, 18);
    vdm_DatasetSetType(ds, 9); // not checked
    vdm_DatasetInq(ds, name, &length, &rows, &columns, &type);
    EXPECT_EQ(length, 18);
    EXPECT_EQ(type, 9);
    expectNoReport();
}

// Integer parameters are indexed from 0 and read as 0 before any is set. Setting index 1 grows the
// store to 4 entries; reads at 3 and even at 4, past the store, give 0, and setting an index
// already inside leaves the size at 4.
TEST_F(KitDatasetTest, IntegerParameters)
{
    int value = -1;
    vdm_DatasetGetInt(ds, 0, &value);
    EXPECT_EQ(value, 0);
    vdm_DatasetSetInt(ds, 1, 2);
    EXPECT_EQ(ds->numint, 4);
    vdm_DatasetGetInt(ds, 1, &value);
    EXPECT_EQ(value, 2);
    vdm_DatasetGetInt(ds, 3, &value);
    EXPECT_EQ(value, 0); // grown entries are zeros
    vdm_DatasetGetInt(ds, 4, &value);
    EXPECT_EQ(value, 0);
    vdm_DatasetSetInt(ds, 0, 9);
    EXPECT_EQ(ds->numint, 4);
    vdm_DatasetGetInt(ds, 0, &value);
    EXPECT_EQ(value, 9);
    // Negative indices are refused with a value error naming the index, and a refused read leaves
    // the output as it was (77).
    vdm_DatasetSetInt(ds, -1, 5);
    expectReport("vdm_DatasetSetInt", SYS_ERROR_VALUE, "nint= -1");
    value = 77;
    vdm_DatasetGetInt(ds, -2, &value);
    expectReport("vdm_DatasetGetInt", SYS_ERROR_VALUE, "nint= -2");
    EXPECT_EQ(value, 77);
    // An index one below INT_MAX makes the growth fail with a memory report, and the store keeps
    // its 4 entries.
    vdm_DatasetSetInt(ds, 0x7ffffffe, 1);
    expectReport("vdm_DatasetSetInt", SYS_ERROR_MEMORY, "nint= 2147483646");
    EXPECT_EQ(ds->numint, 4);
}

// Attributes are numbered 0 to 3 in the order added. "Link.*" matches 1 and 3, the bare "Link"
// matches no name exactly, and "(CD)*" selects DataType (0) and Contents (2) by their first
// letters.
TEST_F(KitDatasetTest, AttributeSearchByNameAndPattern)
{
    vdm_DatasetDef(ds, "S.EL:1", 6, 6, 1, SYS_FLOAT);
    KitTestLibAddText(ds, "DataType", "Tensor");
    KitTestLibAddText(ds, "Link.Index", "ELEM.IDX.E");
    KitTestLibAddText(ds, "Contents", "Stress");
    KitTestLibAddText(ds, "Link.Section", "SECT.E");
    int idx[4] = {-1, -1, -1, -1};
    int count = -1;
    vdm_DatasetSearchAttribute(ds, "Link.*", 4, idx, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[1], 3);
    vdm_DatasetSearchAttribute(ds, "Link", 4, idx, &count);
    EXPECT_EQ(count, 0);
    // With room for one index only the first match (1) is stored and count is 1, not 2; with room
    // 0 below, count is the full number of matches.
    vdm_DatasetSearchAttribute(ds, "Link.*", 1, idx, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(idx[0], 1);
    vdm_DatasetSearchAttribute(ds, "Contents", 4, idx, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(idx[0], 2);
    vdm_DatasetSearchAttribute(ds, "*", 0, idx, &count); // counts, stores nothing
    EXPECT_EQ(count, 4);
    vdm_DatasetSearchAttribute(ds, "(CD)*", 4, idx, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], 2);

    vdm_Attribute* att = nullptr;
    vdm_DatasetGetAttribute(ds, 3, &att);
    ASSERT_NE(att, nullptr);
    EXPECT_STREQ(att->name, "Link.Section");
    // Index 4 is one past the last attribute: a value error is reported and the output is set to
    // null, so att does not keep the previous result.
    vdm_DatasetGetAttribute(ds, 4, &att);
    expectReport("vdm_DatasetGetAttribute", SYS_ERROR_VALUE, "");
    EXPECT_EQ(att, nullptr);
    vdm_DatasetGetAttribute(ds, -1, &att);
    expectReport("vdm_DatasetGetAttribute", SYS_ERROR_VALUE, "");

    // A dataset without attributes finds nothing.
    vdm_Dataset* bare = vdm_DatasetBegin();
    vdm_DatasetSearchAttribute(bare, "*", 4, idx, &count);
    EXPECT_EQ(count, 0);
    vdm_DatasetEnd(bare);
    expectNoReport();
}

// Without attributes the result type is -1, the section 0, the complex mode 0 and the data type
// empty with index -1. After "DataType", "Link.Section" and "Complex" are added, "SECT.E" gives
// section -4, the same value "SEC.ALL" gives in a name, and "Tensor" maps to VIS_TENSOR.
TEST_F(KitDatasetTest, AttributesRefineTheDecodedParts)
{
    vdm_DatasetDef(ds, "S.EL", 6, 6, 1, SYS_FLOAT);
    int rtype = 0, section = 9, mode = -1, index = 0;
    char text[VDM_ATTRIBUTE_VALUE];
    vdm_DatasetGetResultType(ds, &rtype);
    EXPECT_EQ(rtype, -1); // no "DataType"
    vdm_DatasetGetSection(ds, &section);
    EXPECT_EQ(section, 0);
    vdm_DatasetGetComplex(ds, &mode);
    EXPECT_EQ(mode, 0);
    vdm_DatasetGetDataType(ds, text, &index);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(index, -1);

    KitTestLibAddText(ds, "DataType", "Tensor");
    KitTestLibAddText(ds, "Link.Section", "SECT.E");
    KitTestLibAddText(ds, "Complex", "Magnitude");
    vdm_DatasetGetResultType(ds, &rtype);
    // The getter agrees with the structure's rtype field once a data type is present.
    EXPECT_EQ(rtype, ds->rtype);
    EXPECT_GE(rtype, 0);
    vdm_DatasetGetSection(ds, &section);
    EXPECT_EQ(section, -4);
    vdm_DatasetGetComplex(ds, &mode);
    EXPECT_EQ(mode, VDM_COMPLEX_MAGNITUDE);
    vdm_DatasetGetDataType(ds, text, &index);
    EXPECT_STREQ(text, "Tensor");
    EXPECT_EQ(index, VIS_TENSOR);

    // A section in the name wins over "Link.Section".
    vdm_DatasetSetName(ds, "S.SEC.TOP.EL");
    // -2 is the "SEC.TOP" value, replacing the -4 taken from the attribute.
    vdm_DatasetGetSection(ds, &section);
    EXPECT_EQ(section, -2);
    expectNoReport();
}

// The copy takes name, sizes, type, identifier and attributes, but neither integer parameters nor
// the user pointer. Attributes the target already has stay in front: "Own" remains at index 0, so
// ds's "Contents" (its index 1) sits at index 2 in the copy.
TEST_F(KitDatasetTest, CopyTakesDefinitionIdentifierAndAttributes)
{
    vdm_DatasetDef(ds, "D.N:2", 30, 3, 10, SYS_FLOAT);
    vdm_DatasetSetId(ds, 1);
    KitTestLibAddText(ds, "DataType", "Vector");
    KitTestLibAddText(ds, "Contents", "Displacement");
    vdm_DatasetSetInt(ds, 1, 4);
    int user = 0;
    vdm_DatasetSetUserPtr(ds, &user);

    vdm_Dataset* copy = vdm_DatasetBegin();
    KitTestLibAddText(copy, "Own", "kept");
    vdm_DatasetCopy(copy, ds);
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0, id = 0, natt = 0, param = -1;
    vdm_DatasetInq(copy, name, &length, &rows, &columns, &type);
    EXPECT_STREQ(name, "D.N:2");
    EXPECT_EQ(length, 30);
    EXPECT_EQ(type, SYS_FLOAT);
    vdm_DatasetGetId(copy, &id);
    EXPECT_EQ(id, 1);
    vdm_DatasetGetNumAttributes(copy, &natt);
    EXPECT_EQ(natt, 3);
    vdm_Attribute* att = nullptr;
    vdm_DatasetGetAttribute(copy, 2, &att);
    char text[VDM_ATTRIBUTE_VALUE];
    vdm_AttributeString(att, text);
    EXPECT_STREQ(text, "Displacement");
    // The copied attribute is a separate object from the source's second entry, not the same
    // pointer.
    EXPECT_NE(att, static_cast<vdm_Attribute*>(ds->attributes->entries[1])); // a copy
    vdm_DatasetGetInt(copy, 1, &param);
    EXPECT_EQ(param, 0);
    void* pointer = &user;
    vdm_DatasetGetUserPtr(copy, &pointer);
    EXPECT_EQ(pointer, nullptr);

    // Copying a dataset onto itself leaves its two attributes as they are instead of appending
    // duplicates.
    vdm_DatasetCopy(ds, ds);
    vdm_DatasetGetNumAttributes(ds, &natt);
    EXPECT_EQ(natt, 2);
    vdm_DatasetEnd(copy);
    expectNoReport();

    // An attribute that was never defined cannot be copied: the copy is flagged with the
    // definition's refusal and ends before it.
    vdm_DatasetAddAttribute(ds, vdm_AttributeBegin());
    KitTestLibAddText(ds, "After", "not reached");
    copy = vdm_DatasetBegin();
    vdm_DatasetCopy(copy, ds);
    expectReport("vdm_AttributeDef", SYS_ERROR_ENUM, "type= 0");
    EXPECT_EQ(vsy_ObjectError(copy), SYS_ERROR_ENUM);
    // The two attributes are DataType and Contents, those ahead of the undefined one; "After"
    // never arrives.
    vdm_DatasetGetNumAttributes(copy, &natt);
    EXPECT_EQ(natt, 2);
    vdm_DatasetEnd(copy);
    // user is a local of this test while ds lives until TearDown, so the pointer to it is cleared
    // here.
    vdm_DatasetSetUserPtr(ds, nullptr);
    expectNoReport();
}

// Pointers handed to Release, in call order.
std::vector<void*> g_released;
void Release(void* p)
{
    g_released.push_back(p);
}

// Updating the data type of a dataset without one adds the attribute (code 1 gives "Vector"). On a
// dataset that has one, even an integer-typed one, it replaces it in place at index 1 between
// Contents and Units, so the count stays 3 with a single match.
TEST_F(KitDatasetTest, UpdatingTheDataTypeReplacesOrAddsTheAttribute)
{
    vdm_DatasetDef(ds, "S.EL:1", 6, 6, 1, SYS_FLOAT);
    char text[VDM_ATTRIBUTE_VALUE];
    int index = 0;
    vdm_DatasetUpdateDataType(ds, 1);
    vdm_DatasetGetDataType(ds, text, &index);
    EXPECT_STREQ(text, "Vector");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ds->numatt, 1);

    // An existing attribute is replaced in its place, also by a longer name or when it
    // was no text.
    vdm_Dataset* other = vdm_DatasetBegin();
    vdm_DatasetDef(other, "S.EL:2", 9, 9, 1, SYS_FLOAT);
    KitTestLibAddText(other, "Contents", "Stress");
    vdm_Attribute* wrong = vdm_AttributeBegin();
    vdm_AttributeDef(wrong, "DataType", 1, VDM_ATT_INTEGER);
    vdm_DatasetAddAttribute(other, wrong);
    KitTestLibAddText(other, "Units", "MPa");
    const struct
    {
        int code;
        const char* name;
    } cases[] = {{0, "Scalar"}, {3, "GeneralTensor"}, {4, " "}, {VIS_SCALARS + 64, "Scalars64"}};
    for (const auto& c : cases) {
        vdm_DatasetUpdateDataType(other, c.code);
        vdm_DatasetGetDataType(other, text, &index);
        EXPECT_STREQ(text, c.name);
        EXPECT_EQ(other->numatt, 3);
        int found = 0;
        int at = -1;
        vdm_DatasetSearchAttribute(other, "DataType", 3, &at, &found);
        EXPECT_EQ(found, 1);
        EXPECT_EQ(at, 1);
    }
    // -1 and VIS_SCALARS + 65 lie outside the table: each is reported with the code in the detail,
    // sets the error code, and leaves "Scalars64" in place, as checked after the loop.
    for (int code : {-1, VIS_SCALARS + 65}) {
        vdm_DatasetUpdateDataType(other, code);
        EXPECT_EQ(vsy_ObjectError(other), SYS_ERROR_ENUM);
        expectReport("vdm_DatasetUpdateDataType", SYS_ERROR_ENUM, ("type= " + std::to_string(code)).c_str());
    }
    vdm_DatasetGetDataType(other, text, &index);
    EXPECT_STREQ(text, "Scalars64");
    vdm_DatasetEnd(other);
    expectNoReport();
}

// A release callback runs only when a pointer is stored: with no user pointer nothing is released.
// The two releases arrive in the order of the free calls, and afterwards the user pointer reads as
// null.
TEST_F(KitDatasetTest, LibraryPointersAreReleasedByTheirFunction)
{
    int a = 0, b = 0;
    g_released.clear();
    vdm_DatasetFreeUserPtr(ds, Release);
    EXPECT_TRUE(g_released.empty());
    vdm_DatasetSetUserPtr(ds, &a);
    vdm_DatasetSetLibObject(ds, &b);
    void* p = nullptr;
    vdm_DatasetGetLibObject(ds, &p);
    EXPECT_EQ(p, &b);
    vdm_DatasetFreeUserPtr(ds, Release);
    vdm_DatasetFreeLibObject(ds, Release);
    ASSERT_EQ(g_released.size(), 2u);
    EXPECT_EQ(g_released[0], &a);
    EXPECT_EQ(g_released[1], &b);
    vdm_DatasetGetUserPtr(ds, &p);
    EXPECT_EQ(p, nullptr);
}

// Builds one record byte by byte in host order: a 4-byte zero, a 4-byte name size counting the
// terminator (6 for "D.N:1"), the name, an 8-byte length and 4-byte rows, columns and type, 34
// bytes in all. A load reports every byte used and decodes index 1 from the name.
TEST_F(KitDatasetTest, LoadReadsStreamRecords)
{
    std::vector<unsigned char> r;
    const auto put = [&r](const void* p, std::size_t n) {
        r.insert(r.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    const std::int32_t zero = 0, nameSize = 6, rows = 3, columns = 4, type = 2;
    const std::int64_t length = 12;
    put(&zero, 4);
    put(&nameSize, 4);
    put("D.N:1", 6);
    put(&length, 8);
    put(&rows, 4);
    put(&columns, 4);
    put(&type, 4);
    std::int64_t used = 0;
    vdm_DatasetLoad(ds, r.data(), static_cast<std::int64_t>(r.size()), 0, &used);
    EXPECT_EQ(used, static_cast<std::int64_t>(r.size()));
    EXPECT_EQ(Text(vdm_DatasetGetName, ds), "D.N:1");
    EXPECT_EQ(ds->length, 12);
    EXPECT_EQ(ds->columns, 4);
    EXPECT_EQ(ds->i, 1);
    expectNoReport();

    used = -1;
    // One byte short: truncation is reported and used stays -1, which it keeps through the two
    // later failures.
    vdm_DatasetLoad(ds, r.data(), static_cast<std::int64_t>(r.size()) - 1, 0, &used);
    expectReport("vdm_DatasetLoad", SYS_ERROR_FORMAT, "Dataset record truncated");
    EXPECT_EQ(used, -1);
    // Offset 13 = 4 + 4 + 5, right after the five name characters.
    r[13] = 'X'; // the terminator
    vdm_DatasetLoad(ds, r.data(), static_cast<std::int64_t>(r.size()), 0, &used);
    expectReport("vdm_DatasetLoad", SYS_ERROR_FORMAT, "Dataset name not terminated");
    const std::int32_t huge = 100000;
    // The name size at offset 4 becomes 100000, far beyond the record; the size is what gets
    // reported, although the terminator is still overwritten.
    std::memcpy(r.data() + 4, &huge, 4);
    vdm_DatasetLoad(ds, r.data(), static_cast<std::int64_t>(r.size()), 0, &used);
    expectReport("vdm_DatasetLoad", SYS_ERROR_FORMAT, "Dataset name size");
    EXPECT_EQ(used, -1);
}

TEST_F(KitDatasetTest, AllocationFailuresLeakNothing)
{
    // The fixture's dataset is ended first so the failing allocation hits the next
    // vdm_DatasetBegin, and ds is nulled so TearDown does not end the same dataset twice.
    vdm_DatasetEnd(ds);
    ds = nullptr;
    failAllocation(1);
    EXPECT_EQ(vdm_DatasetBegin(), nullptr);
    expectReport("Dataset", SYS_ERROR_MEMORY, "Creation Failure");
    // The lambda runs a definition, a copy and a data type update on a fresh dataset and has to
    // cope with any step failing: each begin may give null, and vdm_DatasetEnd(c) runs even when c
    // is null.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vdm_Dataset* d = vdm_DatasetBegin();
        if (!d)
            return;
        vdm_DatasetDef(d, "S.[XX,FOO].SEC.TOP.NODE.EL:3", 6, 6, 1, SYS_FLOAT);
        KitTestLibAddText(d, "DataType", "Tensor");
        KitTestLibAddText(d, "Contents", "Stress");
        vdm_DatasetSetInt(d, 2, 1);
        vdm_Dataset* c = vdm_DatasetBegin();
        if (c) {
            vdm_DatasetCopy(c, d);
            // A copy is whole or flagged.
            if (vsy_ObjectError(c) == 0 && d->numatt == 2)
                EXPECT_EQ(c->numatt, 2);
        }
        vdm_DatasetEnd(c);
        char before[VDM_ATTRIBUTE_VALUE];
        char text[VDM_ATTRIBUTE_VALUE];
        int index = 0;
        vdm_DatasetGetDataType(d, before, &index);
        vsy_ObjectError(d);
        vdm_DatasetUpdateDataType(d, VIS_SCALARS + 3);
        vdm_DatasetGetDataType(d, text, &index);
        // The new name, or the old value when the replacement could not be made.
        if (vsy_ObjectError(d) == 0)
            EXPECT_STREQ(text, "Scalars3");
        else
            EXPECT_STREQ(text, before);
        vdm_DatasetEnd(d);
    }));
    // Reports from the failing allocations are not checked one by one and are dropped here.
    clearReports();
}

// Colon-separated numbers at the end of the last dot-separated word are read as up to three
// indices. Empty fields give 0, a fourth number is ignored, and a lone trailing ":" is stripped; a
// number of more than twelve digits reads as 0 yet is still cut from the base.
TEST(KitNameUtil, ParseNameSplitsBaseAndIndices)
{
    struct Case
    {
        const char* name;
        const char* base;
        int i, j, k;
    } cases[] = {
        {"D.N:3:7", "D.N", 3, 7, 0},
        {"X.N", "X.N", 0, 0, 0},
        {"REMESH.L:", "REMESH.L", 0, 0, 0},
        {"S.EL:1:2:3:4", "S.EL", 1, 2, 3},
        {"S.EL::5", "S.EL", 0, 5, 0},
        {"HIST.X.T:12", "HIST.X.T", 12, 0, 0},
        {"A:1.B:2", "A:1.B", 2, 0, 0}, // the ":" after the last "."
        {"NAME:4", "NAME", 4, 0, 0},
        {"D.N:1234567890123", "D.N", 0, 0, 0}, // more than twelve digits
    };
    for (const Case& c : cases) {
        char base[VDM_DATASET_NAME];
        int i = -1, j = -1, k = -1;
        vdm_DatasetParseName(c.name, base, &i, &j, &k);
        EXPECT_STREQ(base, c.base) << c.name;
        EXPECT_EQ(i, c.i) << c.name;
        EXPECT_EQ(j, c.j) << c.name;
        EXPECT_EQ(k, c.k) << c.name;
    }
}

// A type is found by its stored four-character abbreviation (vis_RTypeAbbr with length 0),
// the text that writers of variable descriptions put in front of a variable's name, so that a
// reader finds every type written that way again. The description squeezed to four characters
// reads differently for 56 types (mass flux "MaFl" against "MaFx"); those texts name no type.
TEST(KitNameUtil, ResultTypesByTheirStoredAbbreviation)
{
    char abbr[256];
    char first[256];
    // Each type's stored abbreviation must lead back to a type no later than t with the same text,
    // so an abbreviation shared by several types resolves to the first of them.
    for (int t = 0; t < VIS_RTYPE_MAX; ++t) {
        vis_RTypeAbbr(t, 0, abbr);
        int index = -2;
        vdm_RTypeAbbrIndex(abbr, &index);
        ASSERT_GE(index, 0) << t;
        EXPECT_LE(index, t) << t;
        vis_RTypeAbbr(index, 0, first);
        EXPECT_STREQ(first, abbr) << t; // the first type of that abbreviation
    }
    // "Gap " with its trailing blank finds a type while "Gap" does not, so the text is compared
    // over all four characters.
    const struct
    {
        const char* text;
        int index;
    } cases[] = {
        {"MaFx", 14},  {"MaFl", -1}, {"Te1D", 63}, {"T1TD", -1}, {"SsED", 116}, {"Gap ", 144},
        {"Gap", -1},   {"dBel", 184}, {"Deci", -1}, {"StRa", 113}, {"Radi", 58}, {"Pres", 19},
    };
    for (const auto& c : cases) {
        int index = -2;
        vdm_RTypeAbbrIndex(c.text, &index);
        EXPECT_EQ(index, c.index) << c.text;
    }
}

TEST(KitNameUtil, TableLookups)
{
    int index = 0;
    vdm_ComplexModeIndex("Magnitude", &index);
    EXPECT_EQ(index, 2);
    vdm_ComplexModeIndex("MagnitudePhase", &index);
    EXPECT_EQ(index, 6);
    // A single blank is a table entry with index 0, not a miss.
    vdm_ComplexModeIndex(" ", &index);
    EXPECT_EQ(index, 0);
    vdm_ComplexModeIndex("Modulus", &index);
    EXPECT_EQ(index, 5);

    // "Scalars" gives 10 and "ScalarsN" gives 10 + N for N from 1 to 64 ("Scalars64" is 74); 65, a
    // leading zero, trailing text, lower case and the empty string all give -1.
    const struct
    {
        const char* text;
        int index;
    } dataTypes[] = {{"Scalar", 0},   {"Vector", 1},    {"Tensor", 2},     {" ", 4},
                     {"SixDof", 9},   {"Scalars", 10},  {"Scalars1", 11},  {"Scalars64", 74},
                     {"Scalars65", -1}, {"Scalars03", -1}, {"Scalars3x", -1}, {"vector", -1},
                     {"", -1}};
    for (const auto& c : dataTypes) {
        vdm_DataTypeIndex(c.text, &index);
        EXPECT_EQ(index, c.index) << c.text;
    }

    vdm_RTypeAbbrIndex("Disp", &index);
    EXPECT_EQ(index, 1);
    vdm_RTypeAbbrIndex("MaFx", &index);
    EXPECT_EQ(index, 14);
    // Only the four-character abbreviation is found; the full word gives -1.
    vdm_RTypeAbbrIndex("Displacement", &index);
    EXPECT_EQ(index, -1);

    char buffer[VDM_DATASET_NAME] = "unchanged";
    // An unknown group code leaves the buffer exactly as it was.
    vdm_GroupName(9999, buffer);
    EXPECT_STREQ(buffer, "unchanged");
    vdm_GroupName(2600, buffer);
    EXPECT_STREQ(buffer, "Contact Pairs");
    vdm_GroupName(2674, buffer);
    EXPECT_STREQ(buffer, "Global Properties");
    vdm_GroupName(2080, buffer);
    EXPECT_STREQ(buffer, "Mesh");
}

// The data type follows from the result type and the stored count: the vector type gives
// VIS_VECTOR for 3 or 9 values and VIS_SIXDOF for 6, and the tensor type gives VIS_TENSOR for 6.
// One value is VIS_SCALAR for each of the three types, and the other listed counts, including 2
// with result type -1, give VIS_SCALARS.
TEST(KitNameUtil, DataTypeOfStoredComponents)
{
    int d = -1, temp = -1, s = -1;
    vis_RTypeFind("D", &d);      // vector: three values
    vis_RTypeFind("TEMP", &temp); // scalar
    vis_RTypeFind("S", &s);      // tensor: six values
    const struct
    {
        int rtype, n, expected;
    } cases[] = {
        {d, 3, VIS_VECTOR}, {d, 6, VIS_SIXDOF}, {d, 4, VIS_SCALARS}, {d, 1, VIS_SCALAR},
        {d, 9, VIS_VECTOR}, {temp, 1, VIS_SCALAR}, {temp, 5, VIS_SCALARS}, {s, 6, VIS_TENSOR},
        {s, 3, VIS_SCALARS}, {s, 1, VIS_SCALAR}, {-1, 2, VIS_SCALARS},
    };
    for (const auto& c : cases) {
        int type = -7;
        vdm_DataTypeComponents(c.rtype, c.n, &type);
        EXPECT_EQ(type, c.expected) << c.rtype << " " << c.n;
    }
}

} // namespace

} // namespace dataset_test
