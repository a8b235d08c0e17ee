// The ANSYS element type table and its lookups: row counts and sample rows, the keyoption
// rules, the degenerate forms and node-list conversions, midside trimming, face numbers and
// face value orders, per-node results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/writers/ansys/vis_ANSElem.h"

namespace ansys_elem_table_test {

namespace {

// A keyoption array with KEYOPT(k) = value (entry 0 unused).
std::vector<int> Keys(std::initializer_list<std::pair<int, int>> set)
{
    // Thirteen entries let KEYOPT(1) to KEYOPT(12) be set by their own numbers; every unset entry
    // stays 0.
    std::vector<int> k(13, 0);
    for (const auto& kv : set)
        k[static_cast<std::size_t>(kv.first)] = kv.second;
    return k;
}

TEST(AnsysElemTable, RowsAndSampleRows)
{
    int n = 0;
    vis_ANSElemMaxType(&n);
    // The reported maximum and the array length must both be 300, because type k is read at index
    // k - 1.
    EXPECT_EQ(n, 300);
    EXPECT_EQ(sizeof vis_ANSElemTable / sizeof vis_ANSElemTable[0], 300u);
    // The unused numbers hold zeros and no name; number 6 a single blank.
    const std::vector<int> unused = {
        6,   76,  85,  101, 102, 103, 104, 105, 112, 113, 114, 133, 134, 135, 137, 140, 149, 155, 159, 196, 197,
        198, 199, 206, 207, 210, 211, 219, 222, 224, 225, 228, 229, 234, 235, 241, 242, 243, 244, 245, 246, 247,
        248, 249, 250, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270,
        271, 274, 275, 276, 277, 280, 283, 284, 286, 287, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300};
    int used = 0;
    // Each number from 1 to 300 is checked. A listed number must have an all-zero row. Any other
    // number needs a name of 1 to 8 characters, which fits the 9-character buffer that
    // vis_ANSElemName fills below.
    for (int k = 1; k <= 300; ++k) {
        const vis_ANSElemRow& r = vis_ANSElemTable[k - 1];
        const bool isUnused = std::find(unused.begin(), unused.end(), k) != unused.end();
        if (!isUnused) {
            ++used;
            EXPECT_GT(std::strlen(r.name), 0u) << k;
            EXPECT_LE(std::strlen(r.name), 8u) << k;
        } else {
            EXPECT_STREQ(r.name, k == 6 ? " " : "") << k;
            EXPECT_EQ(r.shape + r.maxi + r.nodes + r.feature + r.system + r.flag, 0) << k;
        }
    }
    // The unused list has 83 numbers, so 300 - 83 = 217 rows are in use.
    EXPECT_EQ(used, 217);

    const struct {
        int type;
        const char* name;
        int shape, maxi, maxj, maxk, nodes, feature, spec, planar;
        int physics[5];
        int system, flag;
    } rows[] = {
        {1, "LINK1", 1, 2, 0, 0, 2, 5, 0, 1, {1, 0, 0, 0, 0}, -9, 0},
        {5, "SOLID5", 7, 2, 0, 0, 8, 1, 0, 0, {1, 1, 1, 1, 0}, 0, 0},
        {49, "CONTAC49", 3, 2, 0, 0, 4, 14, 1, 0, {1, 0, 0, 0, 0}, -9, 1},
        {50, "MATRIX50", -1, 0, 0, 0, 0, 15, 0, 0, {2, 2, 2, 2, 2}, 0, 0},
        {131, "SHELL131", 3, 2, 0, 0, 4, 2, 0, 0, {0, 1, 0, 0, 0}, -17, 0},
        {186, "SOLID186", 7, 3, 0, 0, 20, 1, 0, 0, {1, 0, 0, 0, 0}, 0, 0},
        {193, "INTER193", 3, 3, 2, 0, 6, 14, 42, 0, {1, 0, 0, 0, 0}, 0, 0},
        {204, "INTER204", 7, 3, 0, 2, 16, 14, 43, 0, {1, 0, 0, 0, 0}, 0, 0},
        {281, "SHELL281", 3, 3, 0, 0, 8, 2, 0, 0, {1, 0, 0, 0, 0}, -17, 0},
        {290, "ELBOW290", 1, 3, 0, 0, 3, 4, 0, 0, {1, 0, 0, 0, 0}, -9, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        const vis_ANSElemRow& t = vis_ANSElemTable[r.type - 1];
        EXPECT_STREQ(t.name, r.name);
        EXPECT_EQ(t.shape, r.shape);
        EXPECT_EQ(t.maxi, r.maxi);
        EXPECT_EQ(t.maxj, r.maxj);
        EXPECT_EQ(t.maxk, r.maxk);
        EXPECT_EQ(t.nodes, r.nodes);
        EXPECT_EQ(t.feature, r.feature);
        EXPECT_EQ(t.spec, r.spec);
        EXPECT_EQ(t.planar, r.planar);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(t.physics[k], r.physics[k]);
        EXPECT_EQ(t.system, r.system);
        EXPECT_EQ(t.flag, r.flag);
        // The buffer is filled with unterminated x characters beforehand, so a name that is not
        // written, or written without its terminator, fails the comparison.
        char name[9] = "xxxxxxxx";
        vis_ANSElemName(r.type, name);
        EXPECT_STREQ(name, r.name);
        int flag = -1;
        EXPECT_EQ(vis_ANSElemResultFlag(r.type, &flag), r.flag);
        // The five kinds are packed into decimal digits so that one comparison checks them all;
        // each sample value is 0 to 2, so no digit carries. For example, SOLID5's {1, 1, 1, 1, 0}
        // packs to 11110.
        int s = 0, th = 0, e = 0, m = 0, fl = 0;
        vis_ANSElemDofKinds(r.type, &s, &th, &e, &m, &fl);
        EXPECT_EQ(s * 10000 + th * 1000 + e * 100 + m * 10 + fl,
                  r.physics[0] * 10000 + r.physics[1] * 1000 + r.physics[2] * 100 + r.physics[3] * 10 + r.physics[4]);
    }
    // Numbers outside the table read as an unused row.
    for (const int type : {0, -3, 301, 1 << 30}) {
        EXPECT_STREQ(vis_ANSElemRowOf(type)->name, "");
        EXPECT_EQ(vis_ANSElemRowOf(type)->shape, 0);
    }
}

TEST(AnsysElemTable, NameLookup)
{
    int type = -1;
    EXPECT_EQ(vis_ANSElemLookup("SOLID185", &type), 185);
    EXPECT_EQ(type, 185);
    EXPECT_EQ(vis_ANSElemLookup("solid185", &type), 0); // exact, case-sensitive
    EXPECT_EQ(type, 0);
    // The empty name matches the first row whose name is empty, 76, and not row 6, whose name is a
    // blank. Names are compared whole, so "SHELL28" finds 28 and not 281 or 282.
    EXPECT_EQ(vis_ANSElemLookup("", &type), 76); // the first unused row
    EXPECT_EQ(vis_ANSElemLookup(" ", &type), 6);
    EXPECT_EQ(vis_ANSElemLookup("SHELL282", &type), 282);
    EXPECT_EQ(vis_ANSElemLookup("SHELL28", &type), 28);
}

TEST(AnsysElemTable, KeyoptionRules)
{
    int v = 0;
    // Membranes.
    vis_ANSElemFeature(181, Keys({{1, 1}}).data(), &v);
    EXPECT_EQ(v, 3);
    vis_ANSElemFeature(281, Keys({{1, 1}}).data(), &v);
    EXPECT_EQ(v, 3);
    vis_ANSElemFeature(181, Keys({{1, 0}}).data(), &v);
    EXPECT_EQ(v, 2);
    vis_ANSElemFeature(63, Keys({{1, 1}, {3, 2}}).data(), &v);
    EXPECT_EQ(v, 2);

    // Planar codes from KEYOPT(3), per negative row code.
    const struct {
        int type, k3, planar;
    } planar[] = {
        {182, 0, 2}, {182, 1, 3}, {182, 2, 1}, {182, 3, 2}, {182, 5, 1}, {182, 4, 0}, // -1
        {56, 0, 1},  {56, 2, 1},  {56, 1, 3},  {56, 3, 0},                            // -2
        {13, 0, 1},  {13, 1, 3},  {13, 2, 2},  {13, 3, 0},                            // -3
        {55, 0, 1},  {55, 1, 3},  {55, 2, 0},                                         // -4
        {25, 7, 4},  {185, 1, 0}, {1, 2, 1},                                          // rows 4, 0, 1
    };
    // A negative planar code in a row is resolved through KEYOPT(3), with one rule for each code.
    // Rows 25, 185 and 1 keep their own codes whatever KEYOPT(3) is.
    for (const auto& p : planar) {
        vis_ANSElemPlanar(p.type, Keys({{3, p.k3}}).data(), &v);
        EXPECT_EQ(v, p.planar) << p.type << " KEYOPT(3)=" << p.k3;
    }

    // COMBIN14's spec.
    const struct {
        int k2, k3, spec;
    } spec[] = {{0, 1, 8}, {0, 0, 1}, {0, 2, 1}, {0, 3, 0}, {3, 1, 0}, {8, 0, 0}, {9, 0, 0}, {-1, 1, 0}};
    // On row 14 only KEYOPT(2) = 0 gives a nonzero spec: KEYOPT(3) values 0, 1 and 2 give 1, 8 and
    // 1, and 3 gives 0. Row 174 with the same keys gives 1.
    for (const auto& s : spec) {
        vis_ANSElemSpec(14, Keys({{2, s.k2}, {3, s.k3}}).data(), &v);
        EXPECT_EQ(v, s.spec) << s.k2 << " " << s.k3;
    }
    vis_ANSElemSpec(174, Keys({{2, 0}, {3, 1}}).data(), &v);
    EXPECT_EQ(v, 1);

    // Element systems.
    const struct {
        int type, k, value, system;
    } systems[] = {{45, 4, 1, -9}, {45, 4, 0, 0}, {42, 1, 1, -9}, {64, 6, 1, -9}, {64, 4, 1, 0},
                   {181, 4, 1, -17}, {188, 1, 0, -9}, {185, 4, 1, 0}};
    // Each type reads its element system from one keyoption. Row 45 gives -9 with KEYOPT(4) = 1
    // and 0 with 0; row 64 reacts to KEYOPT(6) but not to KEYOPT(4); row 185 stays 0.
    for (const auto& s : systems) {
        vis_ANSElemResultSys(s.type, Keys({{s.k, s.value}}).data(), &v);
        EXPECT_EQ(v, s.system) << s.type;
    }
}

TEST(AnsysElemTable, Topologies)
{
    struct Topo
    {
        int shape, maxi, maxj, maxk, nodes, surface;
    };
    // Wraps vis_ANSElemTopology; the result starts zeroed, so an output that is not written reads
    // as 0.
    auto topo = [](int type, std::vector<int> keys, int code) {
        Topo t{};
        vis_ANSElemTopology(type, keys.data(), code, &t.shape, &t.maxi, &t.maxj, &t.maxk, &t.nodes, &t.surface);
        return t;
    };
    const struct {
        int type;
        std::vector<int> keys;
        int code;
        Topo want;
    } cases[] = {
        {185, Keys({}), 0, {7, 2, 0, 0, 8, 0}},
        {185, Keys({}), 7, {3, 2, 0, 0, 4, 0}}, // a coded shape wins over the row
        {185, Keys({}), 1, {1, 2, 0, 0, 2, 0}},
        {185, Keys({}), 2, {1, 3, 0, 0, 3, 0}},
        {185, Keys({}), 6, {2, 2, 0, 0, 3, 0}},
        {185, Keys({}), 8, {2, 3, 0, 0, 6, 0}},
        {185, Keys({}), 9, {3, 3, 0, 0, 8, 0}},
        {185, Keys({}), 5, {0, 1, 0, 0, 1, 0}},
        {110, Keys({{2, 1}}), 0, {3, 3, 0, 0, 8, 0}},
        {111, Keys({{2, 1}}), 0, {7, 3, 0, 0, 20, 0}},
        {139, Keys({{2, 1}}), 0, {1, 32, 0, 0, 32, 0}},
        {151, Keys({{4, 1}}), 0, {1, 2, 0, 0, 2, 1}},
        {151, Keys({{5, 1}}), 0, {1, 3, 0, 0, 3, 0}},
        {152, Keys({{4, 1}, {5, 1}}), 0, {3, 2, 0, 0, 4, 0}},
        {152, Keys({}), 0, {3, 3, 0, 0, 8, 1}},
        {153, Keys({{4, 1}}), 0, {1, 2, 0, 0, 2, 0}},
        {154, Keys({}), 0, {3, 3, 0, 0, 8, 0}},
        {156, Keys({{4, 0}}), 0, {1, 3, 0, 0, 3, 1}},
        {156, Keys({{4, 1}}), 0, {1, 2, 0, 0, 2, 1}},
        {156, Keys({{4, 2}}), 0, {1, 3, 0, 0, 3, 0}},
        {156, Keys({{4, 3}}), 0, {1, 2, 0, 0, 2, 0}},
        {183, Keys({{1, 1}}), 0, {2, 3, 0, 0, 6, 0}},
        {213, Keys({{1, 1}}), 0, {2, 3, 0, 0, 6, 0}},
        {272, Keys({{2, 5}}), 0, {7, 2, 0, 5, 20, 0}},
        {273, Keys({{2, 3}}), 0, {7, 3, 0, 3, 24, 0}},
        {273, Keys({{2, 1 << 29}}), 0, {7, 3, 0, 1 << 29, -1, 0}}, // a count beyond int
    };
    // A nonzero code overrides the row: on 185, code 7 gives shape 3 with 4 nodes instead of the
    // row's shape 7 with 8. For 272 and 273, KEYOPT(2) becomes maxk and multiplies the node count:
    // 4 * 5 = 20 and 8 * 3 = 24. A product beyond int, 8 * 2^29, gives -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " code " + std::to_string(c.code));
        const Topo t = topo(c.type, c.keys, c.code);
        EXPECT_EQ(t.shape, c.want.shape);
        EXPECT_EQ(t.maxi, c.want.maxi);
        EXPECT_EQ(t.maxj, c.want.maxj);
        EXPECT_EQ(t.maxk, c.want.maxk);
        EXPECT_EQ(t.nodes, c.want.nodes);
        EXPECT_EQ(t.surface, c.want.surface);
    }
}

TEST(AnsysElemTable, DegenerateForms)
{
    // For each form, counts is its number of positions and shapes is the kit shape of its
    // topology.
    const int counts[12] = {3, 4, 8, 8, 20, 8, 20, 8, 20, 6, 16, 16};
    const int shapes[12] = {1, 2, 2, 4, 4, 5, 5, 6, 6, 3, 6, 7};
    for (int f = 1; f <= 12; ++f) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, count = 0;
        int map[32];
        vis_ANSElemDegenTopology(f, &shape, &maxi, &maxj, &maxk);
        vis_ANSElemDegenMap(f, &count, map);
        EXPECT_EQ(shape, shapes[f - 1]) << f;
        EXPECT_EQ(count, counts[f - 1]) << f;
        // Every kit node of the form is reached.
        int nodes = 0;
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &nodes);
        std::vector<int> hit(static_cast<std::size_t>(nodes), 0);
        // Every entry must be a valid kit node index, and together the entries must cover all
        // nodes of the form's kit shape.
        for (int i = 0; i < count; ++i) {
            ASSERT_GE(map[i], 0);
            ASSERT_LT(map[i], nodes) << f;
            hit[static_cast<std::size_t>(map[i])] = 1;
        }
        for (int k = 0; k < nodes; ++k)
            EXPECT_EQ(hit[static_cast<std::size_t>(k)], 1) << "form " << f << " node " << k;
        int found = -1;
        vis_ANSElemDegenFind(shape, maxi, maxj, maxk, 186, &found);
        EXPECT_EQ(found, shape == 7 ? 0 : f); // the row's shape gives 0
    }
    int count = 0, map[32];
    // Form 0 is the identity map over all 32 positions.
    vis_ANSElemDegenMap(0, &count, map);
    EXPECT_EQ(count, 32);
    EXPECT_EQ(map[31], 31);
    // Form 9 maps 20 positions onto 15 kit nodes; a repeated entry such as 2, 2 or 14, 14 marks
    // positions collapsed onto one node.
    const int form9[20] = {0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 2, 8, 9, 10, 5, 11, 12, 13, 14, 14};
    vis_ANSElemDegenMap(9, &count, map);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(map[i], form9[i]);
    int form = -1;
    // The same Lagrange quadrilateral topology gives form 0 on row 93 and form 10 on row 186.
    // Shape 4 with order 4 matches no form.
    vis_ANSElemDegenFind(3, 3, 2, 0, 93, &form); // a Lagrange quadrilateral on a quadrilateral row
    EXPECT_EQ(form, 0);
    vis_ANSElemDegenFind(3, 3, 2, 0, 186, &form);
    EXPECT_EQ(form, 10);
    vis_ANSElemDegenFind(4, 4, 0, 0, 186, &form);
    EXPECT_EQ(form, 0);
}

TEST(AnsysElemTable, NodeListsOfDegenerateElements)
{
    // A 20-node brick stored as form 5 becomes a 10-node tetrahedron; back, its 20 positions
    // repeat the collapsed corners.
    int ansys[20] = {11, 12, 13, 13, 14, 14, 14, 14, 15, 16, 13, 17, 14, 14, 14, 14, 18, 19, 20, 20};
    int kit[10] = {};
    // Direction 0 collects 20 positions into the form's 10 kit nodes; direction 1 below spreads
    // them back over the repeated positions.
    vis_ANSElemNodeMap(0, 5, 20, ansys, kit);
    const int want[10] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(kit[k], want[k]);
    int back[20] = {};
    vis_ANSElemNodeMap(1, 5, 10, back, kit);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(back[i], ansys[i]) << i;

    // A corner is given by the first nonzero position that maps to it: SOLID186 tetrahedra
    // hold corner L (14) at position S (10), which maps to corner K as well, and K stays 13;
    // both readers build their elements through this one map.
    int written[20] = {11, 12, 13, 13, 14, 14, 14, 14, 15, 16, 14, 17, 14, 14, 14, 14, 18, 19, 20, 20};
    int tet[10] = {};
    vis_ANSElemNodeMap(0, 5, 20, written, tet);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(tet[k], want[k]) << k;

    // A zero never overwrites a corner; midside positions take what they are given.
    int tri[8] = {1, 2, 3, 0, 4, 0, 0, 6};
    int out[6] = {-1, -1, -1, -1, -1, -1};
    // The expected output shows zeros landing in midside slots while corners keep the first
    // nonzero id.
    vis_ANSElemNodeMap(0, 3, 8, tri, out);
    const int triwant[6] = {1, 2, 3, 4, 0, 6};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(out[k], triwant[k]) << k;

    // Form 0 copies.
    int a[3] = {7, 8, 9}, b[3] = {};
    // Form 0 copies the n entries unchanged.
    vis_ANSElemNodeMap(0, 0, 3, a, b);
    EXPECT_EQ(b[2], 9);

    // Per-node doubles: blocks of two through form 4 (8 positions, 4 tetrahedron nodes).
    double src[16], dst[8] = {}, again[16] = {};
    for (int i = 0; i < 16; ++i)
        src[i] = 100 + i;
    int map[32], count = 0;
    vis_ANSElemDegenMap(4, &count, map);
    // Position p holds 100 + 2p and 101 + 2p. Kit node 2 reads 106, so position 3 is the last one
    // mapped to it; kit node 3 reads 114, from position 7.
    vis_ANSElemNodeDatadv(0, 4, 8, 2, src, dst); // scatter: the last position of a kit node wins
    EXPECT_EQ(dst[0], 100);
    EXPECT_EQ(dst[4], 106);
    EXPECT_EQ(dst[6], 114);
    // The gather writes each kit node's values into every position mapped to it, so position 2
    // also gets 106 from kit node 2.
    vis_ANSElemNodeDatadv(1, 4, 8, 2, again, dst); // gather
    EXPECT_EQ(again[2 * 7], 114);
    EXPECT_EQ(again[2 * 2], 106);
}

TEST(AnsysElemTable, MidsideNodes)
{
    // All midside ids 0: linear.
    int ids[20] = {1, 2, 3, 4, 0, 0, 0, 0};
    // A quadratic quadrilateral whose four midside ids are all 0 becomes linear with 4 nodes.
    int nodes = 8, maxi = 3, maxj = 0;
    vis_ANSElemMidside(VIS_SHAPE_QUAD, &nodes, &maxi, &maxj, ids);
    EXPECT_EQ(maxi, 2);
    EXPECT_EQ(nodes, 4);
    // The third midside id alone 0: stays quadratic with bit 18; the others close up.
    int ids2[8] = {1, 2, 3, 4, 5, 6, 0, 8};
    nodes = 8, maxi = 3, maxj = 0;
    vis_ANSElemMidside(VIS_SHAPE_QUAD, &nodes, &maxi, &maxj, ids2);
    EXPECT_EQ(maxi, 3);
    EXPECT_EQ(maxj, 1 << 18);
    EXPECT_EQ(nodes, 7);
    EXPECT_EQ(ids2[6], 8);
    int masked = 0;
    vis_ShapeNumNode(VIS_SHAPE_QUAD, maxi, maxj, 0, &masked);
    EXPECT_EQ(masked, 7);
    // None 0: nothing changes; linear elements are left alone.
    int ids3[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    nodes = 10, maxi = 3, maxj = 0;
    vis_ANSElemMidside(VIS_SHAPE_TET, &nodes, &maxi, &maxj, ids3);
    EXPECT_EQ(nodes, 10);
    EXPECT_EQ(maxj, 0);
    nodes = 4, maxi = 2;
    vis_ANSElemMidside(VIS_SHAPE_TET, &nodes, &maxi, &maxj, ids3);
    EXPECT_EQ(nodes, 4);
    // The layered hexahedron of form 12 keeps its 16 nodes.
    int ids4[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    nodes = 16, maxi = 3, maxj = 0;
    vis_ANSElemMidside(VIS_SHAPE_HEX, &nodes, &maxi, &maxj, ids4);
    EXPECT_EQ(nodes, 16);
    EXPECT_EQ(maxj, 0);

    // Trimming: a point keeps its non-zero ids; a quadratic line without midside becomes linear.
    int p[4] = {0, 5, 0, 6};
    int n = 0;
    maxi = 1;
    vis_ANSElemTrim(VIS_SHAPE_POINT, 4, p, &maxi, &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(maxi, 2);
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(p[1], 6);
    // A quadratic line whose midside id is 0 becomes linear; with all three ids set it stays
    // quadratic.
    int l[3] = {1, 2, 0};
    maxi = 3;
    vis_ANSElemTrim(VIS_SHAPE_LINE, 3, l, &maxi, &n);
    EXPECT_EQ(maxi, 2);
    EXPECT_EQ(n, 2);
    int l2[3] = {1, 2, 3};
    maxi = 3;
    vis_ANSElemTrim(VIS_SHAPE_LINE, 3, l2, &maxi, &n);
    EXPECT_EQ(maxi, 3);
    EXPECT_EQ(n, 3);
}

TEST(AnsysElemTable, FaceNumbers)
{
    const struct {
        int type, form, face, kind, number;
    } forward[] = {
        {181, 0, 1, 3, 1}, {181, 0, 2, 3, 1}, {181, 0, 3, 2, 1}, {181, 0, 4, 2, 2}, {181, 0, 6, 2, 4},
        {185, 0, 1, 3, 1}, {185, 0, 2, 3, 3}, {185, 0, 6, 3, 2}, {185, 4, 3, 3, 4}, {185, 4, 4, 3, 0},
        {185, 8, 2, 3, 3}, {185, 6, 6, 3, 0}, {187, 0, 3, 3, 4}, {188, 0, 3, 2, 1}, {188, 0, 4, 3, 0},
        {182, 0, 3, 2, 3}, {182, 2, 3, 2, 0}, {182, 2, 4, 2, 3}, {154, 0, 1, 3, 1}, {151, 0, 1, 2, 1},
        {185, 0, 7, 3, 0},
    };
    // Direction 0 turns a face number into a kit kind and number; number 0 means the form has no
    // such face, as with face 7 of 185.
    for (const auto& f : forward) {
        int face = f.face, kind = 0, number = -1;
        vis_ANSElemFaceNumber(0, f.type, f.form, &face, &kind, &number);
        EXPECT_EQ(kind, f.kind) << f.type << " form " << f.form << " face " << f.face;
        EXPECT_EQ(number, f.number) << f.type << " form " << f.form << " face " << f.face;
    }
    const struct {
        int type, form, kind, number, face;
    } reverse[] = {
        {185, 0, 3, 2, 6}, {185, 0, 3, 6, 3}, {187, 0, 3, 3, 4}, {185, 4, 3, 3, 5}, {182, 2, 2, 3, 4},
        {182, 0, 2, 3, 3}, {185, 8, 3, 2, 6}, {181, 0, 2, 4, 4},
    };
    // Direction 1 turns a kit kind and number back into a face number; the kit number for a given
    // face can differ between forms, as 185 forms 0 and 8 show.
    for (const auto& r : reverse) {
        int face = -1, kind = r.kind, number = r.number;
        vis_ANSElemFaceNumber(1, r.type, r.form, &face, &kind, &number);
        EXPECT_EQ(face, r.face) << r.type << " form " << r.form << " number " << r.number;
    }
}

TEST(AnsysElemTable, FaceValueOrders)
{
    int count = 0, order[20];
    // The count is the number of value positions on the face, and it is 0 for a face that does not
    // exist.
    vis_ANSElemFaceOrder(181, 0, 2, 1, &count, order);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(order[0], 1);
    vis_ANSElemFaceOrder(186, 5, 2, 1, &count, order); // a quadratic form
    EXPECT_EQ(order[0], 2);
    vis_ANSElemFaceOrder(187, 0, 3, 1, &count, order);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[2], 0);
    vis_ANSElemFaceOrder(185, 4, 3, 1, &count, order);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[3], 1);
    vis_ANSElemFaceOrder(185, 0, 3, 5, &count, order);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(order[0], 3);
    vis_ANSElemFaceOrder(185, 0, 3, 7, &count, order); // no such face
    EXPECT_EQ(count, 0);
    vis_ANSElemFaceOrder(181, 0, 3, 1, &count, order);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(order[3], 3);
    vis_ANSElemFaceOrder(181, 2, 3, 1, &count, order); // the form's positions
    EXPECT_EQ(count, 4);
    EXPECT_EQ(order[3], 2);

    // Scatter of the values of hexahedron face 1 into its face nodes, then back.
    double ansys[4] = {10, 11, 12, 13}, kit[4] = {}, back[4] = {};
    // In the scatter, the first face value lands on kit face node 3 and the second on node 0; the
    // gather puts them back in their original order.
    vis_ANSElemFaceDatadv(0, 185, 0, 3, 1, 1, ansys, kit);
    EXPECT_EQ(kit[3], 10);
    EXPECT_EQ(kit[0], 11);
    vis_ANSElemFaceDatadv(1, 185, 0, 3, 1, 1, back, kit);
    EXPECT_EQ(back[0], 10);
    EXPECT_EQ(back[3], 13);
}

TEST(AnsysElemTable, PerNodeResults)
{
    // Form 8 (a wedge in 8 positions): repeated kit nodes take their first position.
    double src[8], dst[6] = {};
    for (int i = 0; i < 8; ++i)
        src[i] = i;
    // Form 8 has 8 positions and 6 kit nodes; positions 3 and 7 repeat earlier kit nodes, so their
    // values are not used.
    vis_ANSElemNodeResults(8, 6, 0, 8, 1, src, dst);
    const double want[6] = {0, 1, 2, 4, 5, 6};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(dst[k], want[k]) << k;
    // Without a form, masked midside positions are skipped and the rest close up.
    double q[8] = {0, 1, 2, 3, 4, 5, 6, 7}, qd[7] = {};
    // The mask bit drops position 5, and the values after it move up one slot, giving 7 results.
    vis_ANSElemNodeResults(0, 4, 1 << 17, 8, 1, q, qd);
    const double qwant[7] = {0, 1, 2, 3, 4, 6, 7};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(qd[k], qwant[k]) << k;
    // A form with a masked kit node: form 3 (a quadratic triangle) without its second midside.
    double t[8] = {0, 1, 2, 3, 4, 5, 6, 7}, td[5] = {};
    // With both a form and a mask, the expected output keeps positions 0, 1, 2, 4 and 7.
    vis_ANSElemNodeResults(3, 3, 1 << 17, 8, 1, t, td);
    const double twant[5] = {0, 1, 2, 4, 7};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(td[k], twant[k]) << k;
}

} // namespace

} // namespace ansys_elem_table_test
