/*
 * Checks the dataset name grammar in both directions. vdm_DatasetNameDecompose splits a name into
 * type, history flag, result type code, component codes, leftover bracket text, complex flag,
 * section, extra word, entity, child and up to three ids. vdm_DatasetNameCompose builds a name
 * from such parts. Decompose and Compose wrap each call in guard-filled buffers, so any write past
 * VDM_DATASETNAME_MAX or past the component capacity fails the test. Table tests fix the exact
 * parse of hand-written names and the exact text of composed ones. A randomized round trip then
 * requires each composed name to decompose back into the parts that built it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/elements/results/vis_RType.h"

namespace dataset_name_test {

namespace {

// Every numeric field starts at -9 so a field the decomposer never writes is visible in a failure.
struct Parts
{
    std::string type;
    int hist = -9;
    int rtype = -9;
    std::vector<int> comps;
    std::string unknown;
    int iflag = -9;
    int section = -9;
    std::string extra;
    int entity = -9;
    int child = -9;
    int ids[3] = {-9, -9, -9};
};

// Decomposes into buffers that hold a guard band beyond their 256 bytes and a component
// array of `capacity` entries followed by guards: nothing may be written past either.
Parts Decompose(const std::string& name, int capacity = 7)
{
    // Every byte is set to the guard first; bytes past the outputs' limit must still hold it
    // afterwards.
    const char guard = '\x5a';
    char type[300], unknown[300], extra[300];
    std::memset(type, guard, sizeof type);
    std::memset(unknown, guard, sizeof unknown);
    std::memset(extra, guard, sizeof extra);
    // Four guard entries of -777 follow the capacity the decomposer is told about.
    std::vector<int> comps(capacity + 4, -777);
    Parts p;
    int ncomp = -9;
    vdm_DatasetNameDecompose(name.c_str(), type, &p.hist, &p.rtype, &ncomp, capacity, comps.data(),
                             unknown, &p.iflag, &p.section, extra, &p.entity, &p.child, &p.ids[0],
                             &p.ids[1], &p.ids[2]);
    // Each string output, terminator included, must stay below index VDM_DATASETNAME_MAX.
    for (int i = VDM_DATASETNAME_MAX; i < 300; ++i) {
        EXPECT_EQ(type[i], guard);
        EXPECT_EQ(unknown[i], guard);
        EXPECT_EQ(extra[i], guard);
    }
    for (int i = capacity; i < capacity + 4; ++i)
        EXPECT_EQ(comps[i], -777) << "component array overrun for " << name;
    // The reported count must lie within 0 to capacity; only that many leading entries are kept.
    EXPECT_TRUE(ncomp >= 0 && ncomp <= capacity) << ncomp;
    p.type = type;
    p.unknown = unknown;
    p.extra = extra;
    p.comps.assign(comps.begin(), comps.begin() + ncomp);
    return p;
}

int Code(const char* name)
{
    // Starts at -1 and returns whatever vis_RTypeFind leaves in it.
    int t = -1;
    vis_RTypeFind(name, &t);
    return t;
}
int Comp(const char* name)
{
    int c = -1;
    vis_CompFind(name, &c);
    return c;
}

// Expected parts of one name; rtype holds a type name that is looked up at run time.
struct DecomposeCase
{
    const char* name;
    const char* type;
    int hist;
    const char* rtype; // looked up; null: -1
    std::vector<int> comps;
    const char* unknown;
    int iflag;
    int section;
    const char* extra;
    int entity;
    int child;
    int id1, id2, id3;
};

TEST(KitDatasetName, DecomposeCases)
{
    // Component codes are looked up by name instead of being written as numbers.
    const int xx = Comp("XX"), yy = Comp("YY"), vm = Comp("VONMISES");
    // Sections read ALL as -4, BOT -1, TOP -2 and MID -3; digits are read up to the first
    // non-digit (so "7x" gives 7), and PLY gives 0. Known bracket entries become component codes,
    // and unknown ones are joined by commas into unknown. After a word that is not a result type
    // (ELEM, SET), the next word goes to extra. HIST. stays in the type but sets hist and looks up
    // the word after it.
    const DecomposeCase cases[] = {
        {"D.I.N", "D", 0, "D", {}, "", 1, 0, "", 1, 0, 0, 0, 0},
        {"ELEM.SECT.E:1", "ELEM", 0, nullptr, {}, "", 0, 0, "SECT", 4, 0, 1, 0, 0},
        {"HIST.X.CPR:3", "HIST.X", 1, "X", {}, "", 0, 0, "", 2600, 0, 3, 0, 0},
        {"MESH.L:7", "MESH", 0, nullptr, {}, "", 0, 0, "", 6002, 0, 7, 0, 0},
        {"S.SEC.ALL.EL", "S", 0, "S", {}, "", 0, -4, "", 4, 1, 0, 0, 0},
        {"S.SEC.BOT.EL", "S", 0, "S", {}, "", 0, -1, "", 4, 1, 0, 0, 0},
        {"S.SEC.TOP.EL:2", "S", 0, "S", {}, "", 0, -2, "", 4, 1, 2, 0, 0},
        {"S.SEC.MID.E", "S", 0, "S", {}, "", 0, -3, "", 4, 0, 0, 0, 0},
        {"S.SEC.12.EL", "S", 0, "S", {}, "", 0, 12, "", 4, 1, 0, 0, 0},
        {"S.SEC.7x.EL", "S", 0, "S", {}, "", 0, 7, "", 4, 1, 0, 0, 0},
        {"S.SEC.-3.EL", "S", 0, "S", {}, "", 0, -3, "", 4, 1, 0, 0, 0},
        {"S.SEC.PLY.EL", "S", 0, "S", {}, "", 0, 0, "", 4, 1, 0, 0, 0},
        {"S.[XX,YY,Section=TOP].EL", "S", 0, "S", {xx, yy}, "Section=TOP", 0, 0, "", 4, 1, 0, 0, 0},
        {"S.[a,VONMISES,b].I.SEC.TOP.Q.R.EIP:1:2:3", "S", 0, "S", {vm}, "a,b", 1, -2, "Q.R", 4, 12, 1, 2, 3},
        // "SEC" with a section and no "." after it ends everything.
        {"S.SEC.5", "S", 0, "S", {}, "", 0, 0, "", 0, 0, 0, 0, 0},
        {"S.I.SEC.5:4", "S", 0, "S", {}, "", 1, 0, "", 0, 0, 0, 0, 0},
        // No "." after the type: the whole name without its ids, nothing else.
        {"TEMP", "TEMP", 0, "TEMP", {}, "", 0, 0, "", 0, 0, 0, 0, 0},
        {"TEMP:5", "TEMP", 0, "TEMP", {}, "", 0, 0, "", 0, 0, 0, 0, 0},
        {"HIST.TIME", "HIST.TIME", 1, "TIME", {}, "", 0, 0, "", 0, 0, 0, 0, 0},
        {"HIST.TIME.T:1", "HIST.TIME", 1, "TIME", {}, "", 0, 0, "", 0, 0, 1, 0, 0},
        {"", "", 0, nullptr, {}, "", 0, 0, "", 0, 0, 0, 0, 0},
        // Every suffix, and one that is none.
        {"D.T", "D", 0, "D", {}, "", 0, 0, "", 0, 0, 0, 0, 0},
        {"D.N:3", "D", 0, "D", {}, "", 0, 0, "", 1, 0, 3, 0, 0},
        {"D.EE", "D", 0, "D", {}, "", 0, 0, "", 2, 0, 0, 0, 0},
        {"D.EEN", "D", 0, "D", {}, "", 0, 0, "", 2, 1, 0, 0, 0},
        {"D.EF", "D", 0, "D", {}, "", 0, 0, "", 3, 0, 0, 0, 0},
        {"D.EFN", "D", 0, "D", {}, "", 0, 0, "", 3, 1, 0, 0, 0},
        {"D.E", "D", 0, "D", {}, "", 0, 0, "", 4, 0, 0, 0, 0},
        {"D.EIP", "D", 0, "D", {}, "", 0, 0, "", 4, 12, 0, 0, 0},
        {"D.D", "D", 0, "D", {}, "", 0, 0, "", 10, 0, 0, 0, 0},
        {"D.PCL", "D", 0, "D", {}, "", 0, 0, "", 13, 0, 0, 0, 0},
        {"D.MOD", "D", 0, "D", {}, "", 0, 0, "", 14, 0, 0, 0, 0},
        {"D.PNL", "D", 0, "D", {}, "", 0, 0, "", 15, 0, 0, 0, 0},
        {"D.XYZ:4", "D", 0, "D", {}, "", 0, 0, "", 0, 0, 4, 0, 0},
        {"D.n", "D", 0, "D", {}, "", 0, 0, "", 0, 0, 0, 0, 0},
        {"ELEM.NODE.EL", "ELEM", 0, nullptr, {}, "", 0, 0, "NODE", 4, 1, 0, 0, 0},
        {"SET.ELEM.T:4", "SET", 0, nullptr, {}, "", 0, 0, "ELEM", 0, 0, 4, 0, 0},
        // Ids: missing positions give 0, a non-digit position 0, a minus sign a negative id,
        // more than three are ignored, the ":" must follow the last ".".
        {"D.N:3:7", "D", 0, "D", {}, "", 0, 0, "", 1, 0, 3, 7, 0},
        {"D.N:0:5", "D", 0, "D", {}, "", 0, 0, "", 1, 0, 0, 5, 0},
        {"D.N::5", "D", 0, "D", {}, "", 0, 0, "", 1, 0, 0, 5, 0},
        {"D.N:-2", "D", 0, "D", {}, "", 0, 0, "", 1, 0, -2, 0, 0},
        {"D.N:-2147483648:2147483647", "D", 0, "D", {}, "", 0, 0, "", 1, 0, INT_MIN, INT_MAX, 0},
        {"D.N:2147483648", "D", 0, "D", {}, "", 0, 0, "", 1, 0, 0, 0, 0},
        {"D.N:1:2:3:4", "D", 0, "D", {}, "", 0, 0, "", 1, 0, 1, 2, 3},
        {"D.N:x", "D", 0, "D", {}, "", 0, 0, "", 1, 0, 0, 0, 0},
        {"D.N:", "D", 0, "D", {}, "", 0, 0, "", 1, 0, 0, 0, 0},
        {"D:1.N", "D:1", 0, nullptr, {}, "", 0, 0, "", 1, 0, 0, 0, 0},
        // Brackets without a following "." or without their "]" stay within the name.
        {"D.[X]", "D", 0, "D", {0}, "", 0, 0, "", 0, 0, 0, 0, 0},
        {"D.[X,abc", "D", 0, "D", {0}, "abc", 0, 0, "", 0, 0, 0, 0, 0},
        {"D.[].N", "D", 0, "D", {}, "", 0, 0, "", 1, 0, 0, 0, 0},
    };
    // Each case is decomposed with the default capacity of 7 and every field is compared.
    for (const DecomposeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Parts p = Decompose(c.name);
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.hist, c.hist);
        EXPECT_EQ(p.rtype, c.rtype ? Code(c.rtype) : -1);
        EXPECT_EQ(p.comps, c.comps);
        EXPECT_EQ(p.unknown, c.unknown);
        EXPECT_EQ(p.iflag, c.iflag);
        EXPECT_EQ(p.section, c.section);
        EXPECT_EQ(p.extra, c.extra);
        EXPECT_EQ(p.entity, c.entity);
        EXPECT_EQ(p.child, c.child);
        EXPECT_EQ(p.ids[0], c.id1);
        EXPECT_EQ(p.ids[1], c.id2);
        EXPECT_EQ(p.ids[2], c.id3);
    }
}

TEST(KitDatasetName, DecomposeKeepsAsManyComponentsAsTheCallerHasRoomFor)
{
    // Seven known component names with one unknown entry among them.
    const std::string name = "S.[XX,YY,ZZ,abc,XY,YZ,ZX,VONMISES].EL:2";
    const int all[] = {4, 5, 6, 7, 8, 9, 10};
    for (int capacity : {0, 1, 4, 5, 7, 9}) {
        SCOPED_TRACE(capacity);
        const Parts p = Decompose(name, capacity);
        // Codes are kept in name order up to capacity; entries beyond it are dropped while
        // unknown, entity, child and the id are still read.
        const int kept = capacity < 7 ? capacity : 7;
        EXPECT_EQ(p.comps, std::vector<int>(all, all + kept));
        EXPECT_EQ(p.unknown, "abc");
        EXPECT_EQ(p.entity, 4);
        EXPECT_EQ(p.child, 1);
        EXPECT_EQ(p.ids[0], 2);
    }
}

TEST(KitDatasetName, DecomposeReadsOnlyTheFirst255Characters)
{
    // A name far beyond the grammar's length: outputs stay within their 256 bytes.
    std::string name = "S.[" + std::string(300, 'a') + "].EL:1";
    Parts p = Decompose(name);
    EXPECT_EQ(p.unknown, std::string(252, 'a'));
    EXPECT_EQ(p.entity, 0);
    // The long middle word and the trailing ":3" lie beyond the characters read, so extra and the
    // ids stay empty.
    name = "X." + std::string(400, 'q') + ".N:3";
    p = Decompose(name);
    EXPECT_EQ(p.type, "X");
    EXPECT_EQ(p.extra, "");
    EXPECT_EQ(p.ids[0], 0);
    EXPECT_EQ(Decompose(std::string(500, 'T')).type, std::string(255, 'T'));
}

std::string Compose(int hist, int rtype, std::vector<int> comps, const char* extra, int complexMode,
                    int entity, int child, int id1, int id2, int id3)
{
    // Eight guard bytes follow the VDM_DATASETNAME_MAX bytes the composer may use.
    char name[VDM_DATASETNAME_MAX + 8];
    std::memset(name, 0x5a, sizeof name);
    const int n = vdm_DatasetNameCompose(hist, rtype, static_cast<int>(comps.size()), comps.data(), extra,
                                         complexMode, entity, child, id1, id2, id3, name);
    for (int i = VDM_DATASETNAME_MAX; i < VDM_DATASETNAME_MAX + 8; ++i)
        EXPECT_EQ(name[i], 0x5a);
    // The return value must equal the length of the written name.
    EXPECT_EQ(n, static_cast<int>(std::strlen(name)));
    return name;
}

TEST(KitDatasetName, ComposeCases)
{
    // Result type 0 composes as "X" and 1 as "D"; hist adds "HIST.".
    EXPECT_EQ(Compose(0, 0, {}, nullptr, 0, 1, 0, 0, 0, 0), "X.N");
    EXPECT_EQ(Compose(1, 0, {}, nullptr, 0, 1, 0, 0, 0, 0), "HIST.X.N");
    EXPECT_EQ(Compose(0, 1, {}, nullptr, 0, 4, 1, 3, 7, 0), "D.EL:3:7");
    EXPECT_EQ(Compose(0, 1, {}, nullptr, 0, 4, 12, 3, 7, 9), "D.EIP:3:7:9");
    EXPECT_EQ(Compose(0, 1, {}, nullptr, 0, 4, 0, 3, 0, 0), "D.E:3");
    // Ids are written up to the last nonzero one, with zeros before it kept: (0, 5, 0) gives
    // ":0:5".
    EXPECT_EQ(Compose(0, 1, {}, nullptr, 0, 4, 0, 0, 5, 0), "D.E:0:5");
    EXPECT_EQ(Compose(0, 1, {}, nullptr, 0, 4, 0, -2, 0, 0), "D.E:-2");
    EXPECT_EQ(Compose(0, 1, {}, nullptr, 0, 4, 0, 0, 0, 4), "D.E:0:0:4");
    EXPECT_EQ(Compose(0, 1, {1, 2, 3}, nullptr, 0, 1, 0, 0, 0, 0), "D.[Y,Z,MAG].N");
    // A -1 component is skipped; extra text joins the component names inside the brackets, and
    // with neither there are no brackets.
    EXPECT_EQ(Compose(0, 1, {1, -1}, "abc", 0, 1, 0, 0, 0, 0), "D.[Y,abc].N");
    EXPECT_EQ(Compose(0, 1, {}, "abc", 0, 1, 0, 0, 0, 0), "D.[abc].N");
    EXPECT_EQ(Compose(0, 1, {-1}, "", 0, 1, 0, 0, 0, 0), "D.N");
    EXPECT_EQ(Compose(0, 1, {}, "", 0, 1, 0, 0, 0, 0), "D.N");
    // Modes 0, 5 and 6 omit the complex "I"; every other tested value, including -1 and 7, writes
    // it.
    for (int mode : {1, 2, 3, 4, -1, 7})
        EXPECT_EQ(Compose(0, 1, {}, nullptr, mode, 4, 1, 0, 0, 0), "D.I.EL") << mode;
    for (int mode : {0, 5, 6})
        EXPECT_EQ(Compose(0, 1, {}, nullptr, mode, 4, 1, 0, 0, 0), "D.EL") << mode;
    const struct {
        int entity, child;
        const char* name;
    } suffixes[] = {
        {0, 0, "D.T"},   {0, 5, "D.T"},    {1, 0, "D.N"},    {1, 1, "D.N"},     {2, 0, "D.EE"},
        {2, 1, "D.EEN"}, {2, 12, "D.EEN"}, {3, 0, "D.EF"},   {3, 1, "D.EFN"},   {4, 0, "D.E"},
        {4, 1, "D.EL"},  {4, 12, "D.EIP"}, {4, 2, "D"},      {5, 0, "D"},       {10, 0, "D.D"},
        {13, 0, "D.PCL"}, {14, 0, "D.MOD"}, {15, 0, "D.PNL"}, {2600, 0, "D"},   {6002, 0, "D"},
    };
    for (const auto& s : suffixes)
        EXPECT_EQ(Compose(0, 1, {}, nullptr, 0, s.entity, s.child, 0, 0, 0), s.name) << s.entity << " " << s.child;
    // A name beyond 255 characters is cut there.
    const std::string longText(300, 'w');
    // Type 35 composes as "S" and component 4 as "XX"; with 300 characters of extra the name stops
    // at 255.
    const std::string name = Compose(1, 35, {4}, longText.c_str(), 0, 4, 1, 1, 0, 0);
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(name.substr(0, 12), "HIST.S.[XX,w");
}

// Composition followed by decomposition gives the parts back, over generated names.
TEST(KitDatasetName, ComposedNamesDecomposeIntoTheirParts)
{
    // A fixed seed keeps the 4000 generated names the same on every run.
    std::mt19937 random(20240611);
    const struct {
        int entity, child;
    } places[] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {4, 12},
                  {10, 0}, {13, 0}, {14, 0}, {15, 0}};
    const char* const extras[] = {"", "abc", "Section=TOP", "Phase=90", "Harmonic=2,RotorSpeed=1.5e+02"};
    // Zero appears twice, so trailing zero ids, which compose to nothing, come up often.
    const int idValues[] = {0, 0, 1, 7, -2, -1000, 123456789, INT_MAX, INT_MIN};
    // Every named type (a blank row names none).
    std::vector<int> types;
    // Types whose name is a single blank are left out because they name nothing.
    for (int t = 0; t < VIS_RTYPE_MAX; ++t) {
        char name[32];
        vis_RTypeName(t, name);
        if (std::strcmp(name, " ") != 0)
            types.push_back(t);
    }
    for (int round = 0; round < 4000; ++round) {
        const int rtype = types[random() % types.size()];
        const int hist = static_cast<int>(random() % 2);
        std::vector<int> comps(random() % 6);
        for (int& c : comps)
            c = random() % 8 == 0 ? -1 : static_cast<int>(random() % VIS_COMP_MAX);
        const char* extra = extras[random() % 5];
        const int complexMode = static_cast<int>(random() % 7);
        const auto place = places[random() % 13];
        const int id1 = idValues[random() % 9], id2 = idValues[random() % 9], id3 = idValues[random() % 9];

        const std::string name = Compose(hist, rtype, comps, extra, complexMode, place.entity, place.child,
                                         id1, id2, id3);
        SCOPED_TRACE(name);
        const Parts p = Decompose(name);
        char typeName[32];
        vis_RTypeName(rtype, typeName);
        EXPECT_EQ(p.type, std::string(hist ? "HIST." : "") + typeName);
        EXPECT_EQ(p.hist, hist);
        EXPECT_EQ(p.rtype, rtype);
        std::vector<int> expected;
        for (int c : comps)
            if (c != -1)
                expected.push_back(c);
        EXPECT_EQ(p.comps, expected);
        // The extra passed to Compose comes back as the unknown bracket text, commas included.
        EXPECT_EQ(p.unknown, extra);
        EXPECT_EQ(p.iflag, complexMode != 0 && complexMode != 5 && complexMode != 6 ? 1 : 0);
        // Compose writes no section or extra word, so these always decompose to 0 and empty.
        EXPECT_EQ(p.section, 0);
        EXPECT_EQ(p.extra, "");
        EXPECT_EQ(p.entity, place.entity);
        EXPECT_EQ(p.child, place.child);
        // n is the position of the last nonzero id; ids after it are not written and decompose to
        // 0.
        const int n = id3 != 0 ? 3 : id2 != 0 ? 2 : id1 != 0 ? 1 : 0;
        EXPECT_EQ(p.ids[0], n >= 1 ? id1 : 0);
        EXPECT_EQ(p.ids[1], n >= 2 ? id2 : 0);
        EXPECT_EQ(p.ids[2], n >= 3 ? id3 : 0);
    }
}

} // namespace

} // namespace dataset_name_test
