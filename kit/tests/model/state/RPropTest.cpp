/*
 * Checks the result property object. It covers the fixed table of value types with their names,
 * kinds and lengths, and the typed setters and getters that refuse a kind mismatch. It also covers
 * the parent and child type definition with its checks, and how dataset names are parsed into
 * fields and composed back from them after SetType. Errors are checked through the KitTest report
 * expectations, and allocation failures through failAllocation and forEachAllocationFailure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/system/vsy_Error.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/tests/KitTestSupport.h"

namespace r_prop_test {

namespace {

class KitRPropTest : public KitTest
{
};

std::string NameOf(vis_RProp* r)
{
    // Reads the dataset name into a buffer of VIS_RPROP_NAME characters and returns it as a
    // string.
    char name[VIS_RPROP_NAME];
    vis_RPropGetDatasetName(r, name);
    return name;
}

TEST_F(KitRPropTest, ValueTypesAreTheAttributeNames)
{
    vis_RProp* r = vis_RPropBegin();
    const char* const names[VIS_RPROP_NVALUE] = {
        "LoadFactor", "Frequency",   "Eigenvalue",   "Time",         "TimeStep",    "Amplitude",  "Phase",
        "GeneralizedMass", "LoadCase", "Contents",   "DataType",     "Complex",     "Title",      "Subtitle",
        "Subtitle1",  "Subtitle2",   "Subtitle3",    "Subtitle4",    "Label",       "Sublabel",   "Link.RotAng",
        "Link.Cid",   "Link.Complex", "Link.Section", "Link.Layers", "StrainType",  "DataSource", "Category",
        "Link.EntDof", "Link.Index", "Label1",       "Scalar",       "Scalar1",     "Scalar2",    "Scalar3"};
    for (int type = 0; type < VIS_RPROP_NVALUE; ++type) {
        char name[64];
        vis_RPropValueName(r, type, name);
        EXPECT_STREQ(name, names[type]);
        int length = -1, datatype = -1;
        vis_RPropValueParams(r, type, &length, &datatype);
        // Kind 2 goes with types 0 to 7, kind 1 with type 8, and kind 3 with the rest. The next
        // test shows that these take floats, integers and text respectively.
        EXPECT_EQ(datatype, type < 8 ? 2 : type == 8 ? 1 : 3) << type;
        // Text types hold 81 characters, which the next test shows to be 80 plus the terminator.
        EXPECT_EQ(length, type < 9 ? 1 : 81) << type;
        int flag = -1;
        vis_RPropValueFlag(r, type, &flag);
        EXPECT_EQ(flag, 0);
    }
    expectNoReport();
    // 35 lies past the last type and -1 below the first; every getter and setter must report an
    // enum error for them.
    for (int type : {35, -1}) {
        const std::string detail = "type= " + std::to_string(type);
        char name[64] = "kept";
        vis_RPropValueName(r, type, name);
        expectReport("vis_RPropValueName", SYS_ERROR_ENUM, detail.c_str());
        // A refused name call leaves the buffer as it was.
        EXPECT_STREQ(name, "kept");
        int length = 0, datatype = 0, flag = 0;
        vis_RPropValueParams(r, type, &length, &datatype);
        expectReport("vis_RPropValueParams", SYS_ERROR_ENUM, detail.c_str());
        vis_RPropValueFlag(r, type, &flag);
        expectReport("vis_RPropValueFlag", SYS_ERROR_ENUM, detail.c_str());
        vis_RPropSetValuec(r, type, "x");
        expectReport("vis_RPropSetValuec", SYS_ERROR_ENUM, detail.c_str());
    }
    // The object keeps the last error code.
    EXPECT_EQ(vsy_ObjectError(r), SYS_ERROR_ENUM);
    vis_RPropEnd(r);

    // Makes the next allocation fail, so creation returns null with a memory report.
    failAllocation(1);
    EXPECT_EQ(vis_RPropBegin(), nullptr);
    expectReport("RProp", SYS_ERROR_MEMORY, "Creation Failure");
}

TEST_F(KitRPropTest, ValuesAreSetAndReadByKind)
{
    vis_RProp* r = vis_RPropBegin();
    const float time = 2.5f;
    vis_RPropSetValuefv(r, 3, &time);
    const std::string hundred(100, 'a');
    // A 100-character title, which is read back below as 80 characters.
    vis_RPropSetValuec(r, 12, hundred.c_str());
    const int loadcase = 7;
    vis_RPropSetValueiv(r, 8, &loadcase);
    expectNoReport();

    // Kinds must match, for setters and getters alike; a refused setter changes nothing.
    vis_RPropSetValuec(r, 3, "1.0");
    expectReport("vis_RPropSetValuec", SYS_ERROR_OPERATION, "Improper data type, type= 3");
    vis_RPropSetValuefv(r, 8, &time);
    expectReport("vis_RPropSetValuefv", SYS_ERROR_OPERATION, "Improper data type, type= 8");
    vis_RPropSetValueiv(r, 12, &loadcase);
    expectReport("vis_RPropSetValueiv", SYS_ERROR_OPERATION, "Improper data type, type= 12");
    int i = 0;
    vis_RPropValueInteger(r, 3, &i);
    expectReport("vis_RPropValueInteger", SYS_ERROR_OPERATION, "Improper data type, type= 3");

    double d = 0;
    // A float value reads back as either double or float; the integer type reads only as an
    // integer.
    vis_RPropValueDouble(r, 3, &d);
    EXPECT_EQ(d, 2.5);
    float f = 0;
    vis_RPropValueFloat(r, 3, &f);
    EXPECT_EQ(f, 2.5f);
    vis_RPropValueInteger(r, 8, &i);
    EXPECT_EQ(i, 7);
    char text[VIS_RPROP_TEXT + 8];
    vis_RPropValueString(r, 12, text);
    EXPECT_EQ(std::string(text), std::string(80, 'a'));
    // An unset value leaves the output as it was and reports nothing.
    d = -3.0;
    // Type 1 was never set.
    vis_RPropValueDouble(r, 1, &d);
    EXPECT_EQ(d, -3.0);
    expectNoReport();

    int n = 0, types[VIS_RPROP_NVALUE];
    // The set types come back in ascending order.
    vis_RPropValueTypes(r, &n, types);
    EXPECT_EQ(std::vector<int>(types, types + n), (std::vector<int>{3, 8, 12}));

    // Def frees the values.
    vis_RPropDef(r, 1, 0);
    vis_RPropValueTypes(r, &n, types);
    EXPECT_EQ(n, 0);
    d = -3.0;
    // With the values freed, the double getter again leaves d alone.
    vis_RPropValueDouble(r, 3, &d);
    EXPECT_EQ(d, -3.0);
    vis_RPropEnd(r);

    // forEachAllocationFailure must return true for a body run under allocation failures. The body
    // returns at once when Begin fails.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vis_RProp* p = vis_RPropBegin();
        if (!p)
            return;
        const float v = 1.0f;
        vis_RPropSetValuefv(p, 0, &v);
        vis_RPropSetValuec(p, 9, "Stress");
        vis_RPropSetValuec(p, 10, "Tensor");
        vis_RPropEnd(p);
    }));
}

TEST_F(KitRPropTest, DefinitionAndTypeAreChecked)
{
    vis_RProp* r = vis_RPropBegin();
    // A fresh object has type -1, dataset -1 and domain 1.
    EXPECT_EQ(r->type, -1);
    EXPECT_EQ(r->dataset, -1);
    EXPECT_EQ(r->domain, 1);
    struct Case
    {
        int parent, child;
        bool ok;
    };
    // Accepted pairs are (10, 0), (15, 12) and (13, 1). Refused pairs are (5, 0), (4, 2) and (0,
    // 0); each refusal names both types in its report.
    const Case cases[] = {{10, 0, true}, {5, 0, false}, {15, 12, true}, {4, 2, false}, {0, 0, false}, {13, 1, true}};
    for (const Case& c : cases) {
        vis_RPropDef(r, c.parent, c.child);
        if (c.ok) {
            expectNoReport();
            EXPECT_EQ(r->parenttype, c.parent);
        } else {
            expectReport("vis_RPropDef", SYS_ERROR_ENUM,
                         ("parenttype= " + std::to_string(c.parent) + ", childtype= " + std::to_string(c.child)).c_str());
        }
    }
    // 185 is accepted. 186 and -1 are refused and leave 185 in place.
    vis_RPropSetType(r, 185);
    expectNoReport();
    vis_RPropSetType(r, 186);
    expectReport("vis_RPropSetType", SYS_ERROR_ENUM, "type= 186");
    vis_RPropSetType(r, -1);
    expectReport("vis_RPropSetType", SYS_ERROR_ENUM, "type= -1");
    EXPECT_EQ(r->type, 185);
    vis_RPropSetDataset(r, 17);
    int index = 0;
    vis_RPropGetDataset(r, &index);
    EXPECT_EQ(index, 17);
    // Def resets the dataset index to -1 but keeps the type.
    vis_RPropDef(r, 4, 1);
    vis_RPropGetDataset(r, &index);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(r->type, 185);
    vis_RPropEnd(r);
}

TEST_F(KitRPropTest, DatasetNamesAreKeptOrComposed)
{
    vis_RProp* r = vis_RPropBegin();
    const char* given = "HIST.S.[XX,YY,Ply7].I.Extra.SEC.TOP.EL:3:2";
    vis_RPropSetDatasetName(r, given);
    EXPECT_EQ(NameOf(r), given);
    int hist = 0, n = 0, codes[4];
    char text[VIS_RPROP_NAME];
    // Parsing the given name yields hist 1, type 35, two known components plus the text Ply7, imag
    // 1, the parts Extra, parent 4 with child 1, and the ids 3, 2, 0.
    vis_RPropGetHist(r, &hist);
    vis_RPropGetComp(r, &n, codes, text);
    EXPECT_EQ(hist, 1);
    EXPECT_EQ(r->type, 35);
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(text, "Ply7");
    EXPECT_EQ(r->imag, 1);
    EXPECT_STREQ(r->parts, "Extra");
    EXPECT_EQ(r->parenttype, 4);
    EXPECT_EQ(r->childtype, 1);
    int id1, id2, id3;
    vis_RPropGetIds(r, &id1, &id2, &id3);
    EXPECT_EQ(std::vector<int>({id1, id2, id3}), (std::vector<int>{3, 2, 0}));

    // From SetType on, the name is composed from the fields: no sections, no free parts.
    vis_RPropSetType(r, 1);
    EXPECT_EQ(NameOf(r), "HIST.D.[XX,YY,Ply7].I.EL:3:2");
    vis_RPropSetDatasetName(r, "TEMP.N:4");
    EXPECT_EQ(NameOf(r), "TEMP.N:4");
    vis_RPropSetType(r, 15);
    // Here a further SetType keeps the name that was set after the previous SetType.
    EXPECT_EQ(NameOf(r), "TEMP.N:4");

    // Room for four components; later known names are dropped, the name stays as given.
    const char* many = "S.[XX,YY,ZZ,XY,YZ,ZX].E";
    vis_RPropSetDatasetName(r, many);
    vis_RPropGetComp(r, &n, codes, text);
    // Six components are given, but only four codes are kept.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(NameOf(r), many);

    // At most 255 characters are kept.
    const std::string longName = "D." + std::string(300, 'Q') + ".N";
    vis_RPropSetDatasetName(r, longName.c_str());
    // A longer name is cut to its first 255 characters.
    EXPECT_EQ(NameOf(r), longName.substr(0, 255));
    vis_RPropEnd(r);
}

} // namespace

} // namespace r_prop_test
