/*
 * Tests the result-type, component, qualifier and data-type tables of vis_RType.h through small
 * wrappers that turn each out-parameter call into a return value. Text queries write into a
 * 256-character buffer. Integer queries start from -99, so a call that leaves its output untouched
 * shows up as -99 rather than as a plausible value. The tests first check sample rows exactly,
 * then sweep every code below VIS_RTYPE_MAX or VIS_COMP_MAX for format rules, counts and name
 * round trips, and finally probe out-of-range codes, squeezed abbreviations and label assembly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/elements/results/vis_RType.h"

namespace result_type_test {

namespace {

// Each text wrapper copies the C string into std::string; the buffer assumes every result,
// terminator included, stays within 256 characters.
std::string Name(int type)
{
    char text[256];
    vis_RTypeName(type, text);
    return text;
}
std::string Desc(int type)
{
    char text[256];
    vis_RTypeDesc(type, text);
    return text;
}
// An n of 0 asks for the stored four-character abbreviation, while a positive n asks for one
// squeezed from the description, as the abbreviation test traces.
std::string Abbr(int type, int n)
{
    char text[256];
    vis_RTypeAbbr(type, n, text);
    return text;
}
int DataType(int type)
{
    // -99 lies outside every tabled data type and component count, so an output the call never
    // wrote fails any comparison.
    int d = -99;
    vis_RTypeDataType(type, &d);
    return d;
}
int NumComp(int type)
{
    int n = -99;
    vis_RTypeNumComp(type, &n);
    return n;
}
int FindType(const char* name)
{
    int t = -99;
    vis_RTypeFind(name, &t);
    return t;
}
std::string CompName(int comp)
{
    char text[256];
    vis_CompName(comp, text);
    return text;
}
std::string CompDesc(int comp)
{
    char text[256];
    vis_CompDesc(comp, text);
    return text;
}
int FindComp(const char* name)
{
    int c = -99;
    vis_CompFind(name, &c);
    return c;
}

// One expected table row: a code plus the value each of the five result-type queries returns for
// it.
struct TypeRow
{
    int code;
    const char* name;
    const char* desc;
    const char* abbr;
    int dataType;
    int numComp;
};

TEST(KitResultTypes, TableHasItsRowsAndSampleRowsHoldExactly)
{
    // The sweeps below loop up to these constants, so the sizes are pinned first.
    EXPECT_EQ(VIS_RTYPE_MAX, 186);
    // Strings compare exactly, so the trailing blanks in "Load Vector ", "Gap " and
    // "REACTION_PROGRESS " belong to the stored text; codes 96 and 138 are blank rows.
    const TypeRow rows[] = {
        {0, "X", "Position", "Posi", 1, 3},
        {1, "D", "Displacement", "Disp", 1, 3},
        {15, "TEMP", "Temperature", "Temp", 0, 1},
        {20, "D_MAT", "Damping Matrix", "DMat", 7, 1},
        {28, "UNKNOWN", "Unknown", "Unkn", 0, 1},
        {35, "S", "Stress", "Stre", 2, 6},
        {37, "V_GRAD", "Velocity Gradient", "VGrd", 3, 9},
        {42, "SCALARS", "Scalars", "Slrs", 10, 1},
        {47, "SDV", "Solution Dependent Variable", "SoDV", 10, 1},
        {52, "K_MAT", "Stiffness Matrix", "KMat", 7, 1},
        {54, "L_VEC", "Load Vector ", "LVec", 1, 3},
        {63, "TEMP_DOT", "Temperature 1st Time Derivative", "Te1D", 0, 1},
        {65, "COND_MAT", "Conductivity Matrix", "HMat", 7, 1},
        {94, "SFM", "Stress and Moment Resultant", "SaMR", 5, 8},
        {95, "SEK", "Strain and Curvature", "StaC", 5, 8},
        {96, " ", " ", " ", 0, 1},
        {113, "E_RATE", "Strain Rate", "StRa", 2, 6},
        {120, "DIR_COS", "Direction Cosine Matrix", "DiCM", 3, 9},
        {138, " ", " ", " ", 0, 1},
        {144, "GAP", "Gap", "Gap ", 0, 1},
        {155, "REACTION_PROGRESS ", "Reaction Progress", "RePr", 0, 1},
        {157, "ROT_ANG", "Rotation Angle Vector", "RoAV", 1, 3},
        {177, "STRENGTH_RATIO", "Strength Ratio", "StRa", 10, 1},
        {183, "FORCE", "Force", "Forc", 1, 3},
        {184, "DECIBEL", "Decibel", "dBel", 0, 1},
        {185, "PROBABILITY", "Probability", "Prob", 0, 1},
    };
    for (const TypeRow& r : rows) {
        // Tags every failure inside the loop with the row's code.
        SCOPED_TRACE(r.code);
        EXPECT_EQ(Name(r.code), r.name);
        EXPECT_EQ(Desc(r.code), r.desc);
        EXPECT_EQ(Abbr(r.code, 0), r.abbr);
        EXPECT_EQ(DataType(r.code), r.dataType);
        EXPECT_EQ(NumComp(r.code), r.numComp);
    }
}

TEST(KitResultTypes, EveryRowIsNamedOrBlankAndDataTypesCountAsTabled)
{
    int blank = 0;
    // Indexed by data type 0 to 10; the ASSERT before the increment stops the test before an
    // out-of-range index could be written.
    int perDataType[11] = {};
    for (int t = 0; t < VIS_RTYPE_MAX; ++t) {
        const std::string name = Name(t);
        const std::string abbr = Abbr(t, 0);
        if (name == " ") {
            ++blank;
            EXPECT_EQ(Desc(t), " ") << t;
            EXPECT_EQ(abbr, " ") << t;
        } else {
            EXPECT_FALSE(name.empty()) << t;
            EXPECT_LE(name.size(), 31u) << t;
            EXPECT_LE(Desc(t).size(), 31u) << t;
            // Named rows always carry exactly four characters, which is why "Gap " is padded with
            // a blank.
            EXPECT_EQ(abbr.size(), 4u) << t;
        }
        const int d = DataType(t);
        ASSERT_TRUE(d >= 0 && d <= 10) << t;
        ++perDataType[d];
    }
    EXPECT_EQ(blank, 20);
    EXPECT_EQ(perDataType[1], 34);
    EXPECT_EQ(perDataType[2], 4);
    EXPECT_EQ(perDataType[3], 2);
    EXPECT_EQ(perDataType[5], 2);
    EXPECT_EQ(perDataType[7], 5);
    EXPECT_EQ(perDataType[10], 5);
    // The tabled non-scalar counts sum to 34+4+2+2+5+5 = 52, so data type 0 takes the other 134 of
    // the 186 rows, blank rows included.
    EXPECT_EQ(perDataType[0], 186 - 52);
}

TEST(KitResultTypes, FindMatchesNamesExactly)
{
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"S", 35}, {"TEMP", 15}, {"X", 0}, {"PROBABILITY", 185},
        // Trailing blanks and case count.
        {"REACTION_PROGRESS", -1}, {"REACTION_PROGRESS ", 155}, {"S ", -1}, {"s", -1}, {"Temp", -1},
        // A blank is the first blank row; an empty text names nothing.
        {" ", 96}, {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindType(c.name), c.type) << '"' << c.name << '"';
    // Every named code must be found at its own index, which also proves no two names collide;
    // blank rows are skipped because " " finds only row 96.
    for (int t = 0; t < VIS_RTYPE_MAX; ++t) {
        const std::string name = Name(t);
        if (name != " ") {
            EXPECT_EQ(FindType(name.c_str()), t) << name;
        }
    }
}

TEST(KitResultTypes, AbbreviationSqueezesTheDescriptionWhenALengthIsGiven)
{
    // Worked cases for description "External Applied Force": with 6 characters each of the three
    // words gives two; with 10 the first word gives four and the others three.
    EXPECT_EQ(Abbr(1, 4), "Disp");
    EXPECT_EQ(Abbr(2, 6), "ExApFo");
    EXPECT_EQ(Abbr(2, 10), "ExteAppFor");
    // A description that fits only loses its blanks.
    EXPECT_EQ(Abbr(2, 30), "ExternalAppliedForce");
    EXPECT_EQ(Abbr(54, 20), "LoadVector");
    // A blank row squeezes to empty text.
    EXPECT_EQ(Abbr(96, 4), "");
}

TEST(KitResultTypes, CodesOutsideTheTableAreHarmless)
{
    // Code -1 is singled out: its description is "NONE" while its name stays empty.
    EXPECT_EQ(Desc(-1), "NONE");
    EXPECT_EQ(Name(-1), "");
    for (int n : {0, 4, 12})
        EXPECT_EQ(Abbr(-1, n), "");
    for (int t : {-2, 186, 100000, -100000}) {
        EXPECT_EQ(Name(t), "") << t;
        EXPECT_EQ(Desc(t), "") << t;
        EXPECT_EQ(Abbr(t, 0), "") << t;
        // Out-of-range codes report data type 0 with one component, the same answers as a plain
        // scalar row.
        EXPECT_EQ(DataType(t), 0) << t;
        EXPECT_EQ(NumComp(t), 1) << t;
    }
    EXPECT_EQ(CompName(193), "");
    EXPECT_EQ(CompName(-1), "");
    EXPECT_EQ(CompDesc(-7), "");
}

TEST(KitComponents, TableHasItsRowsAndSampleRowsHoldExactly)
{
    EXPECT_EQ(VIS_COMP_MAX, 193);
    const struct {
        int code;
        const char* name;
        const char* desc;
    } rows[] = {
        {0, "X", "X Component"},        {3, "MAG", "Magnitude"},
        {9, "ZX", "ZX Component"},      {10, "VONMISES", "Von Mises"},
        {42, "PK", "Piola-Kirchhoff"},  {96, "MEAMPRES", "Mean Pressure"},
        {106, "CRM", "CRMS"},           {142, "ASYM", "ASymmetric"},
        {162, "CIRCULATORY_FORCES", "Circulatory Forces"},
        {181, "AWEIGHT", "A Weighted"}, {192, "AERO", "Aeroelastic"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(CompName(r.code), r.name) << r.code;
        EXPECT_EQ(CompDesc(r.code), r.desc) << r.code;
    }
    // Component names must hold no blanks or the characters . , [ ] : and must round-trip through
    // FindComp at their own code.
    for (int c = 0; c < VIS_COMP_MAX; ++c) {
        const std::string name = CompName(c);
        EXPECT_FALSE(name.empty()) << c;
        EXPECT_EQ(name.find_first_of(" .,[]:"), std::string::npos) << name;
        EXPECT_LE(CompDesc(c).size(), 31u) << c;
        EXPECT_EQ(FindComp(name.c_str()), c) << name;
    }
    // The lookup is exact: case and a trailing blank both make it fail.
    EXPECT_EQ(FindComp("VONMISES"), 10);
    EXPECT_EQ(FindComp("Phase"), -1);
    EXPECT_EQ(FindComp("vonmises"), -1);
    EXPECT_EQ(FindComp("XX "), -1);
    EXPECT_EQ(FindComp(""), -1);
}

TEST(KitComponents, QualifierKeywordsAndTheirValueTypes)
{
    const char* const names[] = {"Phase",   "Harmonic",    "RotorSpeed", "Node",    "Material",
                                 "Set",     "DesignCycle", "Section",    "IntPnt",  "ContactPair",
                                 "Species", "BoltSequence", "Step"};
    // names[] holds 13 entries, matching the 13 qualifiers probed here; only index 2, RotorSpeed,
    // reports value type 2, and the rest report 1.
    for (int i = 0; i < VIS_COMPQUAL_MAX; ++i) {
        char text[256];
        int valueType = -1;
        vis_CompQualName(i, text, &valueType);
        EXPECT_STREQ(text, names[i]);
        EXPECT_EQ(valueType, i == 2 ? 2 : 1) << i;
        // Keywords are no component names.
        EXPECT_EQ(FindComp(text), -1) << text;
    }
    // Pre-filled with "x" so the empty result proves the call wrote to the buffer; index 13 is the
    // first code past the qualifiers and yields value type 0.
    char text[256] = "x";
    int valueType = -1;
    vis_CompQualName(13, text, &valueType);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(valueType, 0);
}

// Passes the initializer list's size and pointer as the component array, so an empty list sends a
// count of 0.
std::string Label(int type, std::initializer_list<int> comps, const char* extra)
{
    char label[256];
    vis_RTypeLabel(type, static_cast<int>(comps.size()), comps.begin(), extra, label);
    return label;
}

TEST(KitResultTypes, LabelJoinsComponentsExtraTextAndDescription)
{
    // Components are joined by ", ", the extra text follows, and the description comes last after
    // a blank; a component of -1 is skipped, and a null extra counts the same as an empty one.
    EXPECT_EQ(Label(1, {0, 1}, nullptr), "X Component, Y Component Displacement");
    EXPECT_EQ(Label(1, {-1, 1}, ""), "Y Component Displacement");
    EXPECT_EQ(Label(1, {}, "abc"), "abc Displacement");
    EXPECT_EQ(Label(35, {10}, "Section=TOP"), "Von Mises, Section=TOP Stress");
    EXPECT_EQ(Label(35, {}, nullptr), "Stress");
    // Type 28 drops its own "Unknown" description once a component or extra text is present, and
    // falls back to it only when both are absent.
    EXPECT_EQ(Label(28, {0}, nullptr), "X Component");
    EXPECT_EQ(Label(28, {}, "abc"), "abc");
    EXPECT_EQ(Label(28, {}, nullptr), "Unknown");
    EXPECT_EQ(Label(28, {-1}, ""), "Unknown");
    // A long extra text is cut at 255 characters.
    const std::string longText(400, 'q');
    const std::string label = Label(1, {0}, longText.c_str());
    // The label is cut at 255 characters, which with its terminator exactly fills the
    // 256-character buffer.
    EXPECT_EQ(label.size(), 255u);
    EXPECT_EQ(label.substr(0, 13), "X Component, ");
}

TEST(KitDataTypes, NamesLabelsAndValuesPerEntity)
{
    const struct {
        int dataType;
        const char* name;
        int values;
    } rows[] = {
        {0, "Scalar", 1},          {1, "Vector", 3},           {2, "Tensor", 6},
        {3, "GeneralTensor", 9},   {4, " ", 0},                {5, "ElementResult", 8},
        {6, "DiagonalMatrix", 1},  {7, "SymmetricMatrix", 1},  {8, "UnsymmeticMatrix", 1},
        {9, "SixDof", 6},          {10, "Scalars", 1},         {11, "Scalars1", 1},
        {42, "Scalars32", 32},     {74, "Scalars64", 64},      {75, "", 65},
        {266, "", 256},            {267, "", 0},               {-1, "", 0},
    };
    for (const auto& r : rows) {
        // Pre-filled with "?" so each case proves the call wrote its text.
        char text[256] = "?";
        vis_DataTypeName(r.dataType, text);
        EXPECT_STREQ(text, r.name) << r.dataType;
        int n = -1;
        // From type 11 the names run "ScalarsN" with N = type - 10, up to 74 giving 64 values;
        // from 75 to 266 the name is empty while the count keeps rising, 75 giving 65 and 266
        // giving 256; 267 and -1 give nothing.
        vis_DataTypeNumVals(r.dataType, &n);
        EXPECT_EQ(n, r.values) << r.dataType;
    }

    const struct {
        int dataType;
        int index;
        const char* label;
    } labels[] = {
        {0, 1, "s"},         {0, 2, " "},          {1, 3, "z"},         {2, 1, "xx"},
        {2, 6, "zx"},        {2, 7, " "},          {3, 2, "xy"},        {3, 9, "zz"},
        {4, 1, " "},         {5, 1, "Nxx/Nxx"},    {5, 4, "Mxx/Torque"}, {5, 8, "Qyz/"},
        {6, 1, " "},         {7, 3, " "},          {8, 2, "xy"},        {9, 4, "rx"},
        {9, 6, "rz"},        {9, 10, " "},         {10, 1, "s1"},       {12, 3, "s3"},
        {266, 256, "s256"},  {1, 0, " "},          {1, 11, " "},        {-3, 1, " "},
    };
    for (const auto& l : labels) {
        char text[256] = "?";
        // Indices are 1-based: index 0, an index past the type's value count, and an unknown type
        // each give " ".
        vis_DataTypeCompLabel(l.dataType, l.index, text);
        EXPECT_STREQ(text, l.label) << l.dataType << " " << l.index;
    }
}

} // namespace

} // namespace result_type_test
