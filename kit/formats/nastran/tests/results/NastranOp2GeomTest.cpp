// The model blocks of OUTPUT2 files beyond grids and connections: element data (offsets,
// orientations, shell thicknesses, material angles and systems), the properties elements
// carry themselves, entry lengths found by look-ahead, cross-section and other property
// records, materials and bearing elements; and the samples' element data against their
// decks read by the bulk-data library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/tests/results/Op2TestFiles.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilSection.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/tests/KitLibFixture.h"

namespace nastran_op2_geom_test {

namespace {

using namespace op2test;

// Grids 11 to 15 and system 1 (rectangular, at the origin, its x axis along global y).
void Grids(Writer& w)
{
    std::vector<Word> grids = {I(4501), I(45), I(1)};
    const double xyz[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    for (int n = 0; n < 5; ++n) {
        const std::vector<Word> e = {I(11 + n), I(0), R(xyz[n][0]), R(xyz[n][1]), R(xyz[n][2]), I(-1), I(0), I(0)};
        grids.insert(grids.end(), e.begin(), e.end());
    }
    const std::vector<Word> cord = {I(2101), I(21), I(8), I(1), I(1), I(0), I(0), R(0), R(0), R(0),
                                    R(0),    R(0),  R(1), R(0), R(1), R(0)};
    w.block("GEOM1", {Writer::Record{{grids}, 0}, Writer::Record{{cord}, 0}});
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class NastranOp2GeomTest : public Op2LibTest
{
protected:
    NastranOp2GeomTest() : Op2LibTest("op2geom_") {}
    int index(int id)
    {
        int ix = 0;
        vis_IdTranIndex(m_lib->elemids, id, &ix);
        return ix;
    }
    int assoc(int type, int id)
    {
        int ix = index(id), v = 0;
        vis_ConnectElemAssoc(m_lib->connect, type, 1, &ix, &v);
        return v;
    }
    int nodeId(int nodeIndex)
    {
        int id = 0;
        vis_ConnectNodeAssoc(m_lib->connect, 10, 1, &nodeIndex, &id);
        return id;
    }
    // The element's node ids.
    std::vector<int> nodes(int id)
    {
        int n = 0, ix[64] = {0};
        vis_ConnectElemNode(m_lib->connect, index(id), &n, ix);
        std::vector<int> out;
        for (int k = 0; k < n; ++k)
            out.push_back(nodeId(ix[k]));
        return out;
    }
    // Where the element's first node lies in the element-node datasets.
    std::size_t firstNode(int id)
    {
        std::size_t at = 0;
        for (int e = 1; e < index(id); ++e) {
            int n = 0, ix[64];
            vis_ConnectElemNode(m_lib->connect, e, &n, ix);
            at += static_cast<std::size_t>(n);
        }
        return at;
    }
    vis_EProp* propOf(int id)
    {
        void* held = nullptr;
        vsy_HashTableLookup(m_lib->eprops, assoc(2, id), &held);
        return static_cast<vis_EProp*>(held);
    }
    std::vector<double> doubles(vis_EProp* prop, int type, int n)
    {
        std::vector<double> v(64, 0.0);
        vis_EPropValueDouble(prop, type, v.data());
        v.resize(static_cast<std::size_t>(n));
        return v;
    }
};

// Bars and beams keep their end offsets and orientations (a vector, a node); a concentrated
// mass, a grounded spring and a spring with its own stiffness carry their properties.
TEST_F(NastranOp2GeomTest, LineAndScalarElementsKeepTheirData)
{
    Writer w;
    w.label();
    Grids(w);
    const std::vector<Word> bar = {I(2408), I(24), I(180), I(201), I(1), I(11), I(12), R(0), R(1), R(0), I(1),
                                   I(0),    I(0),  R(0),   R(0),   R(0.5), R(0), R(0), R(0.5)};
    const std::vector<Word> beam = {I(5408), I(54), I(261), I(202), I(2), I(12), I(15), I(0), I(0), I(14),
                                    I(0),    I(0),  I(2),   I(0),   I(0), R(0.1), R(0), R(0), R(0), R(0), R(0)};
    const std::vector<Word> conm2 = {I(1501), I(15), I(64), I(301), I(13), I(0), R(2.5), R(0), R(0), R(0),
                                     R(1),    R(0.1), R(2), R(0.2), R(0.3), R(3)};
    const std::vector<Word> celas1 = {I(601), I(6), I(73), I(401), I(5), I(0), I(14), I(0), I(3)};
    const std::vector<Word> celas2 = {I(701), I(7), I(74), I(402), R(100), I(11), I(12), I(1), I(1), R(0.01), R(0)};
    w.block("GEOM2", {Writer::Record{{bar}, 0}, Writer::Record{{beam}, 0}, Writer::Record{{conm2}, 0},
                      Writer::Record{{celas1}, 0}, Writer::Record{{celas2}, 0}});
    w.endFile();
    read(w.bytes);
    ASSERT_EQ(m_lib->numelems, 5);
    // Offsets: three doubles per element node, end A at the first node, end B at the second.
    const std::vector<double> offsets = values<double>("OFFSET.VEC.EL");
    ASSERT_FALSE(offsets.empty());
    const std::size_t b = 3 * firstNode(201), m = 3 * firstNode(202);
    EXPECT_EQ(std::vector<double>(offsets.begin() + b, offsets.begin() + b + 6),
              (std::vector<double>{0, 0, 0.5, 0, 0, 0.5}));
    EXPECT_NEAR(offsets[m], 0.1, 1e-7);
    // The bar's vector; the beam's orientation node.
    const std::vector<float> systems = values<float>("ERS.VEC.E");
    ASSERT_GE(systems.size(), 3u * static_cast<std::size_t>(index(201)));
    const std::size_t s = 3 * static_cast<std::size_t>(index(201) - 1);
    EXPECT_EQ(std::vector<float>(systems.begin() + s, systems.begin() + s + 3), (std::vector<float>{0, 1, 0}));
    // (held as the node index once the model is built)
    EXPECT_EQ(nodeId(assoc(VIS_ASSOC_ORIENTNODE, 202)), 14);
    // CONM2: the mass and the inertia tensor (I11, I22, I33, -I21, -I32, -I31).
    vis_EProp* mass = propOf(301);
    ASSERT_NE(mass, nullptr);
    EXPECT_NEAR(doubles(mass, 51, 1)[0], 2.5, 1e-7);
    const std::vector<double> inertia = doubles(mass, 53, 6);
    const double want[6] = {1, 2, 3, -0.1, -0.3, -0.2};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(inertia[static_cast<std::size_t>(k)], want[k], 1e-7) << k;
    // A CELAS1 without its first node: a point on its second.
    EXPECT_EQ(nodes(401), (std::vector<int>{14}));
    // CELAS2: its own stiffness and components.
    vis_EProp* spring = propOf(402);
    ASSERT_NE(spring, nullptr);
    EXPECT_NEAR(doubles(spring, 47, 1)[0], 100.0, 1e-7);
    close();
}

// Shells: corner thicknesses and offsets, an angle word of 1024 standing for material system
// 1, and a CQUAD8 group written with two more words per entry than the table's 16 without a
// key length: the look-ahead finds the length, every entry keeps its nodes, and the extra
// words give the thickness flag and the material system.
TEST_F(NastranOp2GeomTest, ShellDataAndEntryLengths)
{
    Writer w;
    w.label();
    Grids(w);
    const std::vector<Word> tria = {I(5959), I(59), I(282), I(501), I(1), I(11), I(12), I(13), R(1024), R(0.05),
                                    I(0),    I(0),  I(0),   R(0.2), R(0.3), R(0.4)};
    std::vector<Word> quad8 = {I(4701), I(47), I(326)};
    for (int e = 0; e < 3; ++e) {
        const std::vector<Word> q = {I(601 + e), I(1), I(11), I(12), I(13), I(14), I(15), I(0), I(0), I(0),
                                     R(-1),      R(-1), R(-1), R(-1), R(0),  R(0),  I(1),  I(1)};
        quad8.insert(quad8.end(), q.begin(), q.end());
    }
    w.block("GEOM2", {Writer::Record{{tria}, 0}, Writer::Record{{quad8}, 0}});
    w.endFile();
    read(w.bytes);
    ASSERT_EQ(m_lib->numelems, 4);
    for (int e = 0; e < 3; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(nodes(601 + e).size(), 5u);
        EXPECT_EQ(nodes(601 + e)[0], 11);
        EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_MATFLAG, 601 + e), 1);
    }
    const std::vector<double> thick = values<double>("THICKNESS.EL");
    const std::size_t t = firstNode(501);
    ASSERT_GE(thick.size(), t + 3);
    EXPECT_NEAR(thick[t], 0.2, 1e-7);
    EXPECT_NEAR(thick[t + 1], 0.3, 1e-7);
    EXPECT_NEAR(thick[t + 2], 0.4, 1e-7);
    const std::vector<double> zoffs = values<double>("OFFSET.EL");
    ASSERT_GE(zoffs.size(), t + 1);
    EXPECT_NEAR(zoffs[t], 0.05, 1e-7);
    // System 1's x axis (global y) against the triangle's first edge (global x): 90 degrees.
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_MATFLAG, 501), 1);
    const std::vector<float> angles = values<float>("EMT.VEC.E");
    const std::size_t a = 3 * static_cast<std::size_t>(index(501) - 1);
    ASSERT_GE(angles.size(), a + 3);
    EXPECT_NEAR(angles[a], 90.0, 1e-4);
    close();
}

// CQUAD4 groups of 14-word entries and of 15-word entries (the fifteenth word the material
// system) in files of 4-byte and 8-byte words, without a key length (the look-ahead decides)
// and with one: every entry keeps its id, property and nodes. The entries share their
// angle, offset and thickness words, as a mesh's shells usually do; in 8-byte words the
// low halves of 0.0 and 1.0 are alike, so only whole words tell the lengths apart.
TEST_F(NastranOp2GeomTest, QuadrilateralEntryLengthsInBothWordSizes)
{
    const struct
    {
        int wordsize, words, mcid;
        bool keyed;
    } cases[] = {
        {4, 14, 0, false}, {8, 14, 0, false}, {4, 15, 1, false}, {8, 15, 1, false},
        {4, 15, -1, false}, {8, 15, -1, false}, {4, 15, 1, true}, {8, 15, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wordsize << "-byte words, " << c.words << " words, system " << c.mcid
                                        << (c.keyed ? ", key length" : ""));
        Writer w(c.wordsize);
        w.label();
        Grids(w);
        std::vector<Word> quads = {I(2958), I(51), I(c.keyed ? 1510177 : 177)};
        for (int e = 0; e < 3; ++e) {
            std::vector<Word> q = {I(101 + e), I(7 + e), I(11), I(12), I(13), I(14)};
            const std::vector<Word> rest = {R(0), R(0), I(0), I(0), R(1), R(1), R(1), R(1)};
            q.insert(q.end(), rest.begin(), rest.end());
            if (c.words == 15)
                q.push_back(I(c.mcid));
            quads.insert(quads.end(), q.begin(), q.end());
        }
        w.block("GEOM2", {Writer::Record{{quads}, 0}});
        w.endFile();
        read(w.bytes);
        ASSERT_EQ(m_lib->numelems, 3);
        // System 1's x axis (global y) against the first edge (global x): 90 degrees; no
        // system and an angle word of 0: none.
        const bool system = c.words == 15 && c.mcid > 0;
        std::vector<float> angles = values<float>("EMT.VEC.E");
        if (!system && angles.empty())
            angles.assign(9, 0.0f);
        ASSERT_EQ(angles.size(), 9u);
        for (int e = 0; e < 3; ++e) {
            SCOPED_TRACE(101 + e);
            ASSERT_EQ(index(101 + e), e + 1);
            EXPECT_EQ(assoc(2, 101 + e), 7 + e);
            EXPECT_EQ(nodes(101 + e), (std::vector<int>{11, 12, 13, 14}));
            EXPECT_NEAR(angles[3 * e], system ? 90.0 : 0.0, 1e-4);
        }
        const std::vector<double> thick = values<double>("THICKNESS.EL");
        ASSERT_EQ(thick.size(), 12u);
        for (double t : thick)
            EXPECT_NEAR(t, 1.0, 1e-7);
        close();
    }
}

// EPT before GEOM2: a material system for all elements becomes the one of every element made
// later; PBARL and PBEAML give their sections (the beam's end B from its station at 1).
TEST_F(NastranOp2GeomTest, SectionsAndMaterialSystemsOfTheProperties)
{
    // Files of 4-byte and 8-byte words in either byte order: the section type reads the same.
    for (const auto& form : {std::make_pair(4, false), std::make_pair(4, true), std::make_pair(8, false),
                             std::make_pair(8, true)}) {
    SCOPED_TRACE(form.first * 10 + form.second);
    Writer w(form.first, form.second);
    w.label();
    const std::vector<Word> pbarl = {I(9102), I(91), I(52), I(7), I(1), I(0), I(0), T("BAR "), T("    "),
                                     R(0.1),  R(0.2), R(0),  I(-1)};
    const std::vector<Word> pbeaml = {I(9202), I(92), I(53), I(8),  I(1),   I(0),   I(0),   T("BAR "),
                                      T("    "), I(0), R(0),  R(0.1), R(0.2), R(0),   I(0),   R(1),
                                      R(0.3),  R(0.4), R(0),  I(-1)};
    const std::vector<Word> systems = {I(9001), I(90), I(901), I(3), I(2), I(0), I(-1)};
    w.block("EPT", {Writer::Record{{pbarl}, 0}, Writer::Record{{pbeaml}, 0}, Writer::Record{{systems}, 0}});
    Grids(w);
    const std::vector<Word> bars = {I(2408), I(24), I(180), I(201), I(7),  I(11), I(12), R(0), R(1), R(0), I(1),
                                    I(0),    I(0),  R(0),   R(0),   R(0),  R(0),  R(0),  R(0), I(202), I(8),
                                    I(12),   I(15), R(0),   R(1),   R(0),  I(1),  I(0),  I(0), R(0), R(0), R(0),
                                    R(0),    R(0),  R(0)};
    w.block("GEOM2", {Writer::Record{{bars}, 0}});
    w.endFile();
    read(w.bytes);
    ASSERT_EQ(m_lib->numelems, 2);
    for (int id : {201, 202}) {
        EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_MATFLAG, id), 1) << id;
        EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_MATSYS, id), 3) << id;
    }
    const double a[3] = {0, 0.1, 0.2}, b[3] = {0, 0.3, 0.4};
    vdm_NASFilSection sa, sb;
    vdm_NASFil_SectionDims(a, 3, "BAR", 0, &sa);
    vdm_NASFil_SectionDims(b, 3, "BAR", 0, &sb);
    ASSERT_GE(sa.type, 0);
    for (int id : {201, 202}) {
        SCOPED_TRACE(id);
        vis_EProp* prop = propOf(id);
        ASSERT_NE(prop, nullptr);
        int type[64] = {0};
        vis_EPropValueInteger(prop, 81, type);
        EXPECT_EQ(type[0], sa.type);
        const std::vector<double> dims = doubles(prop, 82, 40);
        EXPECT_NEAR(dims[0], sa.dims[0], 1e-7);
        EXPECT_NEAR(dims[1], sa.dims[1], 1e-7);
        const vdm_NASFilSection& end = id == 202 ? sb : sa;
        EXPECT_NEAR(dims[20], end.dims[0], 1e-7);
        EXPECT_NEAR(dims[21], end.dims[1], 1e-7);
        // The stress points of the sections: C, D, E, F as (y, z) at end A, then at end B.
        for (int p = 0; p < 4; ++p) {
            const std::vector<double> point = doubles(prop, 30 + p, 4);
            EXPECT_NEAR(point[0], sa.points[2 * p], 1e-7) << p;
            EXPECT_NEAR(point[1], sa.points[2 * p + 1], 1e-7) << p;
            EXPECT_NEAR(point[2], end.points[2 * p], 1e-7) << p;
            EXPECT_NEAR(point[3], end.points[2 * p + 1], 1e-7) << p;
        }
    }
    close();
    }
}

// A superelement placed in its parent: the parent's placement record (superelement 1, its
// grids 21, 22, 23 on the parent's 11, 12, 14) gives the parent an element of the three
// parent grids, and the member library of the superelement's part puts the translation, the
// superelement's first point and the rotation into that element's property.
TEST_F(NastranOp2GeomTest, SuperelementPlacedInItsParent)
{
    Writer w;
    w.label();
    auto grids = [](const std::vector<std::pair<int, std::vector<double>>>& list) {
        std::vector<Word> out = {I(4501), I(45), I(1)};
        for (const auto& [id, x] : list) {
            const std::vector<Word> e = {I(id), I(0), R(x[0]), R(x[1]), R(x[2]), I(-1), I(0), I(0)};
            out.insert(out.end(), e.begin(), e.end());
        }
        return out;
    };
    const std::vector<Word> place = {I(4507), I(45), I(457), I(1), I(21), I(22), I(23), I(11), I(12), I(14)};
    w.block("GEOM1S", {Writer::Record{{grids({{11, {0, 0, 0}}, {12, {1, 0, 0}}, {13, {1, 1, 0}}, {14, {0, 1, 0}}})}, 0},
                       Writer::Record{{place}, 0}});
    const std::vector<Word> quad = {I(2958), I(51), I(177), I(101), I(7), I(11), I(12), I(13), I(14), R(0), R(0),
                                    I(0),    I(0),  R(1),   R(1),   R(1), R(1)};
    w.block("GEOM2S", {Writer::Record{{quad}, 0}});
    w.block("GEOM1S", {Writer::Record{{grids({{21, {10, 0, 0}}, {22, {10, 1, 0}}, {23, {9, 0, 0}}})}, 0}});
    const std::vector<Word> rod = {I(3001), I(30), I(48), I(201), I(1), I(21), I(22)};
    w.block("GEOM2S", {Writer::Record{{rod}, 0}});
    w.endFile();
    read(w.bytes);
    ASSERT_EQ(m_lib->nummembers, 1);
    ASSERT_EQ(m_lib->numelems, 2);
    // The superelement element: class 15 over the three parent grids.
    int super = 0;
    for (int e = 1; e <= 2; ++e) {
        int kind = 0;
        vis_ConnectElemAssoc(m_lib->connect, 0, 1, &e, &kind);
        if (kind == 15)
            super = e;
    }
    ASSERT_GT(super, 0);
    int n = 0, ix[8] = {0};
    vis_ConnectElemNode(m_lib->connect, super, &n, ix);
    ASSERT_EQ(n, 3);
    EXPECT_EQ((std::vector<int>{nodeId(ix[0]), nodeId(ix[1]), nodeId(ix[2])}), (std::vector<int>{11, 12, 14}));
    // The member's model is built when it is first reached.
    vdm_DataFunLibDataset(m_df, 1, m_lib->memberidx[0]);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    vdm_DataFunLibDataset(m_df, 2, 0);
    int pid = 0;
    vis_ConnectElemAssoc(m_lib->connect, 2, 1, &super, &pid);
    void* held = nullptr;
    vsy_HashTableLookup(m_lib->eprops, pid, &held);
    ASSERT_NE(held, nullptr);
    vis_EProp* prop = static_cast<vis_EProp*>(held);
    const std::vector<double> translation = doubles(prop, 127, 3), point = doubles(prop, 128, 3),
                              rotation = doubles(prop, 129, 9);
    EXPECT_EQ(translation, (std::vector<double>{-10, 0, 0}));
    EXPECT_EQ(point, (std::vector<double>{10, 0, 0}));
    // The superelement's y direction goes to the parent's x, its -x to the parent's y.
    const double want[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(rotation[static_cast<std::size_t>(k)], want[k], 1e-9) << k;
    close();
}

// Spot welds of patches (four grids on side A, three on side B) become elements of the
// seven grids with their patches; a CHBDYE names side 1 of a quadrilateral and a CHBDYG an
// AREA4 surface: both become boundary elements (class 14, subclass 6) over the band of
// their four grids taken twice.
TEST_F(NastranOp2GeomTest, ConnectorsAndBoundaryElements)
{
    Writer w;
    w.label();
    Grids(w);
    const std::vector<Word> quad = {I(2958), I(51), I(177), I(101), I(7), I(11), I(12), I(13), I(14), R(0), R(0),
                                    I(0),    I(0),  R(1),   R(1),   R(1), R(1)};
    // Two welds whose entries carry one word more than the table's 27 (a 0, which cannot be
    // the id of the next).
    std::vector<Word> weld = {I(5501), I(55), I(559)};
    for (int id : {801, 802}) {
        const std::vector<Word> head = {I(id), I(3), I(15), I(0), I(0), I(0), I(43), I(0)};
        weld.insert(weld.end(), head.begin(), head.end());
        for (int k = 0; k < 8; ++k)
            weld.push_back(I(k < 4 ? 11 + k : 0));
        for (int k = 0; k < 8; ++k)
            weld.push_back(I(k < 3 ? 12 + k : 0));
        for (int k = 0; k < 4; ++k)
            weld.push_back(I(0));
    }
    const std::vector<Word> chbdye = {I(4101), I(41), I(405), I(701), I(101), I(1), I(0), I(0), I(0), I(0)};
    std::vector<Word> chbdyg = {I(4201), I(42), I(406), I(702), I(0), I(5), I(0), I(0), I(0), I(0), I(0)};
    for (int k = 0; k < 8; ++k)
        chbdyg.push_back(I(k < 4 ? 11 + k : 0));
    w.block("GEOM2", {Writer::Record{{quad}, 0}, Writer::Record{{weld}, 0}, Writer::Record{{chbdye}, 0},
                      Writer::Record{{chbdyg}, 0}});
    w.endFile();
    read(w.bytes);
    ASSERT_EQ(m_lib->numelems, 5);
    for (int id : {801, 802})
        EXPECT_EQ(nodes(id), (std::vector<int>{11, 12, 13, 14, 12, 13, 14})) << id;
    EXPECT_NE(m_lib->elemflags & 0x40, 0);
    // The boundary elements, and they alone, are in the third id translation.
    for (int id : {101, 701, 702, 801}) {
        int ix = 0;
        vis_IdTranIndex(m_lib->elemids3, id, &ix);
        EXPECT_EQ(ix, id > 700 && id < 800 ? index(id) : 0) << id;
    }
    for (int id : {701, 702}) {
        SCOPED_TRACE(id);
        ASSERT_GT(index(id), 0);
        EXPECT_EQ(assoc(VIS_ASSOC_CLASS, id), 14);
        EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_SPECIAL, id), 6);
        const std::vector<int> band = nodes(id);
        ASSERT_EQ(band.size(), 8u);
        EXPECT_EQ(std::vector<int>(band.begin(), band.begin() + 4), std::vector<int>(band.begin() + 4, band.end()));
    }
    close();
}

// Laminates of the newer producers: PCOMPG with its global ply ids, PCOMPS a solid laminate
// whose stacking direction -1 stands for 13.
TEST_F(NastranOp2GeomTest, LaminatesWithPlyIds)
{
    Writer w;
    w.label("NASTRAN FORT TAPE ID CODE - ", "NX2019.2");
    Grids(w);
    std::vector<Word> pcompg = {I(15006), I(150), I(604), I(21), I(0), R(0), R(0), I(0), I(0), I(0), I(0)};
    for (int k = 0; k < 3; ++k) {
        const std::vector<Word> ply = {I(1001 + k), I(3), R(0.1 * (k + 1)), R(30.0 * k), I(0)};
        pcompg.insert(pcompg.end(), ply.begin(), ply.end());
    }
    pcompg.push_back(I(-1));
    std::vector<Word> pcomps = {I(9903), I(99), I(903), I(22), I(4), I(-1), I(0), I(0), I(0), I(0), I(0)};
    for (int k = 0; k < 2; ++k) {
        const std::vector<Word> ply = {I(2001 + k), I(5), R(0.5), R(90.0 * k), I(0), I(0), I(0), I(0)};
        pcomps.insert(pcomps.end(), ply.begin(), ply.end());
    }
    pcomps.push_back(I(-1));
    w.block("EPT", {Writer::Record{{pcompg}, 0}, Writer::Record{{pcomps}, 0}});
    const std::vector<Word> quad = {I(2958), I(51), I(177), I(101), I(21), I(11), I(12), I(13), I(14), R(0), R(0),
                                    I(0),    I(0),  R(1),   R(1),   R(1), R(1)};
    w.block("GEOM2", {Writer::Record{{quad}, 0}});
    w.endFile();
    read(w.bytes);
    ASSERT_EQ(m_lib->variant, 7);
    vis_EProp* shell = propOf(101);
    ASSERT_NE(shell, nullptr);
    int n[64] = {0}, ids[64] = {0};
    vis_EPropValueInteger(shell, 96, n);
    EXPECT_EQ(n[0], 3);
    vis_EPropValueInteger(shell, 130, ids);
    EXPECT_EQ(std::vector<int>(ids, ids + 3), (std::vector<int>{1001, 1002, 1003}));
    EXPECT_NEAR(doubles(shell, 7, 1)[0], 0.6, 1e-6);
    void* held = nullptr;
    vsy_HashTableLookup(m_lib->eprops, 22, &held);
    ASSERT_NE(held, nullptr);
    vis_EProp* solid = static_cast<vis_EProp*>(held);
    vis_EPropValueInteger(solid, 96, n);
    EXPECT_EQ(n[0], 2);
    int system[64] = {0};
    vis_EPropValueInteger(solid, 5, system);
    EXPECT_EQ(system[0], 4);
    close();
}

// Rigid elements whose nodes follow their entries as streams: CRBE1 pieces of two words up
// to -1 (after -3 every piece is passed over), CRBE3 its word 3, then groups after -1 whose
// first two words are passed over (after -2 every word), up to -3.
TEST_F(NastranOp2GeomTest, RigidElementsOfNodeStreams)
{
    Writer w;
    w.label();
    Grids(w);
    const std::vector<Word> crbe1 = {I(6664), I(66), I(6664), I(901), I(0), I(0), I(11), I(123), I(12), I(123),
                                     I(-3),   I(0),  I(13),   I(0),   I(-1), I(0)};
    const std::vector<Word> crbe3 = {I(6663), I(66), I(6663), I(902), I(0), I(15), I(0), I(-1), I(123), R(1), I(11),
                                     I(12),   I(-2), I(13),   I(-3)};
    w.block("GEOM2", {Writer::Record{{crbe1}, 0}, Writer::Record{{crbe3}, 0}});
    w.endFile();
    read(w.bytes);
    ASSERT_EQ(m_lib->numelems, 2);
    EXPECT_EQ(nodes(901), (std::vector<int>{11, 12}));
    EXPECT_EQ(nodes(902), (std::vector<int>{15, 11, 12}));
    close();
}

// An axisymmetric triangle makes the model two-dimensional with its planar kind (3) and
// keeps its material angle (word 9 of the CTRIAX6 entry).
TEST_F(NastranOp2GeomTest, AxisymmetricElementsMakeTheModelTwoDimensional)
{
    Writer w;
    w.label();
    Grids(w);
    const std::vector<Word> ctriax6 = {I(10701), I(107), I(107), I(601), I(3), I(11), I(12), I(13),
                                       I(14),    I(15),  I(12),  R(30),  I(0), I(0)};
    w.block("GEOM2", {Writer::Record{{ctriax6}, 0}});
    w.endFile();
    read(w.bytes);
    ASSERT_EQ(m_lib->numelems, 1);
    EXPECT_EQ(m_lib->dimension, 2);
    EXPECT_EQ(m_lib->twodkind, 3);
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_TWOD, 601), 3);
    EXPECT_EQ(assoc(VIS_ASSOC_MATERIAL, 601), 3);
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_MATFLAG, 601), 1);
    EXPECT_NE(m_lib->elemflags & 0x8, 0);
    close();
}

// MAT5 conductivities in lower-triangle order; a DYNAMICS bearing element between two grids.
TEST_F(NastranOp2GeomTest, ThermalMaterialsAndBearings)
{
    Writer w;
    w.label();
    Grids(w);
    const std::vector<Word> quad = {I(2958), I(51), I(177), I(101), I(7), I(11), I(12), I(13), I(14), R(0), R(0),
                                    I(0),    I(0),  R(1),   R(1),   R(1), R(1)};
    w.block("GEOM2", {Writer::Record{{quad}, 0}});
    const std::vector<Word> mat5 = {I(2003), I(20), I(235), I(9), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8),
                                    R(0)};
    w.block("MPT", {Writer::Record{{mat5}, 0}});
    std::vector<Word> cbear = {I(5601), I(56), I(569), I(901), I(3), I(11), I(15)};
    for (int k = 0; k < 6; ++k)
        cbear.push_back(I(0));
    w.block("DYNAMICS", {Writer::Record{{cbear}, 0}});
    w.endFile();
    read(w.bytes);
    void* held = nullptr;
    vsy_HashTableLookup(m_lib->materials, 9, &held);
    ASSERT_NE(held, nullptr);
    double k[64] = {0};
    vis_MPropValueDouble(static_cast<vis_MProp*>(held), 26, k);
    EXPECT_EQ(std::vector<double>(k, k + 6), (std::vector<double>{1, 2, 4, 3, 5, 6}));
    ASSERT_EQ(m_lib->numelems, 2);
    EXPECT_EQ(nodes(901), (std::vector<int>{11, 15}));
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(m_lib->connect, index(901), &shape, &maxi, &maxj, &maxk);
    EXPECT_EQ(shape, 1);
    close();
}

// The datasets of a file opened through a library: name -> its values as doubles (floats
// and integers widened), empty when absent.
std::map<std::string, std::vector<double>> Datasets(vdm_DataFun* df, const std::vector<std::string>& names)
{
    std::map<std::string, std::vector<double>> out;
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(df, &library);
    for (const std::string& name : names) {
        int indices[2] = {-1, -1}, count = 0;
        vdm_LibrarySearch(library, name.c_str(), 2, indices, &count);
        if (count != 1)
            continue;
        char text[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, indices[0], text, &length, &rows, &columns, &type);
        std::vector<double> v(static_cast<std::size_t>(length));
        if (type == 4) {
            vdm_DataFunReadDataset(df, indices[0], v.data());
        } else if (type == 2 || type == 1) {
            std::vector<std::int32_t> raw(static_cast<std::size_t>(length));
            vdm_DataFunReadDataset(df, indices[0], raw.data());
            for (std::size_t k = 0; k < raw.size(); ++k) {
                if (type == 2) {
                    float f = 0.0f;
                    std::memcpy(&f, &raw[k], 4);
                    v[k] = f;
                } else {
                    v[k] = raw[k];
                }
            }
        }
        EXPECT_EQ(vdm_DataFunError(df), 0) << name;
        out[name] = v;
    }
    return out;
}

// plate.op2 and static_solid_shell_bar.op2 hold the element data of their decks: the
// orientation vectors of bars and beams, the end offsets, the shell thicknesses and offsets
// and the material directions, by element id, equal those of the decks read by the
// bulk-data library (the file's single-precision reals within their precision).
TEST_F(NastranOp2GeomTest, SampleElementDataAreTheDecks)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    int ran = 0;
    const std::vector<std::string> perElem = {"ERS.VEC.E", "EMT.VEC.E"};
    const std::vector<std::string> perNode = {"THICKNESS.EL", "OFFSET.EL", "OFFSET.VEC.EL"};
    for (const char* name : {"plate", "static_solid_shell_bar"}) {
        SCOPED_TRACE(name);
        const std::string op2 = dir + name + ".op2", deck = dir + name + ".bdf";
        if (ReadFile(op2).empty() || ReadFile(deck).empty())
            continue;
        ++ran;
        std::vector<std::string> names = {"EID.E"};
        names.insert(names.end(), perElem.begin(), perElem.end());
        names.insert(names.end(), perNode.begin(), perNode.end());
        // Per element id: the values of each dataset (3 per element, or 1 or 3 per node).
        using Values = std::map<std::string, std::map<int, std::vector<double>>>;
        auto byElement = [&](vdm_DataFun* df, vis_Connect* connect) {
            const auto sets = Datasets(df, names);
            Values out;
            const std::vector<double>& ids = sets.at("EID.E");
            for (const auto& [dsname, v] : sets) {
                if (dsname == "EID.E")
                    continue;
                const bool node = dsname != "ERS.VEC.E" && dsname != "EMT.VEC.E";
                const std::size_t width = dsname == "OFFSET.VEC.EL" || !node ? 3 : 1;
                std::size_t at = 0;
                for (std::size_t e = 0; e < ids.size(); ++e) {
                    int n = 1, ix[64];
                    if (node)
                        vis_ConnectElemNode(connect, static_cast<int>(e + 1), &n, ix);
                    const std::size_t count = width * static_cast<std::size_t>(n);
                    if (at + count > v.size())
                        break;
                    out[dsname][static_cast<int>(ids[e])] = std::vector<double>(v.begin() + at, v.begin() + at + count);
                    at += count;
                }
            }
            return out;
        };
        ASSERT_EQ(openPath(op2), 0) << reportText();
        clearReports();
        const Values fromOp2 = byElement(m_df, m_lib->connect);
        close();
        vdm_NASFil* fil = vdm_NASFilBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        vdm_NASFilDataFun(fil, df);
        vdm_DataFunOpen(df, 0, deck.c_str(), VDM_NASFIL_TYPE);
        ASSERT_EQ(vdm_DataFunError(df), 0) << reportText();
        const Values fromDeck = byElement(df, fil->connect);
        vdm_DataFunClose(df);
        vdm_DataFunEnd(df);
        vdm_NASFilEnd(fil);
        clearReports();
        int compared = 0;
        for (const auto& [dsname, elems] : fromDeck) {
            SCOPED_TRACE(dsname);
            ASSERT_EQ(fromOp2.count(dsname), 1u);
            const auto& mine = fromOp2.at(dsname);
            for (const auto& [id, want] : elems) {
                ASSERT_EQ(mine.count(id), 1u) << id;
                const std::vector<double>& got = mine.at(id);
                ASSERT_EQ(got.size(), want.size()) << id;
                for (std::size_t k = 0; k < want.size(); ++k)
                    EXPECT_NEAR(got[k], want[k], 1e-5 * std::max(1.0, std::fabs(want[k]))) << id << " " << k;
                ++compared;
            }
        }
        EXPECT_GT(compared, 0);
    }
    if (ran == 0)
        GTEST_SKIP() << "no decks and OUTPUT2 samples in " << dir;
}

} // namespace

// What GEOM2 and MPT bring into the model: the element classes, the fluid and structural
// element counts, quadratic elements, orientation grids and thermal materials.
TEST_F(NastranOp2GeomTest, PresenceFlagsAndElementCounts)
{
    Writer w;
    w.label();
    Grids(w);
    const std::vector<Word> quad = {I(2958), I(51), I(177), I(101), I(7), I(11), I(12), I(13), I(14), R(0), R(0),
                                    I(0),    I(0),  R(1),   R(1),   R(1), R(1)};
    // A fluid tetrahedron without mid-side nodes, and one with them (grids 11 to 15 repeat).
    std::vector<Word> tets = {I(9301), I(93), I(9993)};
    for (const std::vector<Word>& t :
         {std::vector<Word>{I(301), I(8), I(11), I(12), I(13), I(15), I(0), I(0), I(0), I(0), I(0), I(0)},
          std::vector<Word>{I(302), I(8), I(11), I(12), I(13), I(15), I(11), I(12), I(13), I(14), I(15), I(14)}})
        tets.insert(tets.end(), t.begin(), t.end());
    // A bar oriented by grid 14 (flag 2) and a rod.
    const std::vector<Word> bar = {I(2408), I(24), I(180), I(201), I(1), I(11), I(12), I(14), R(0), R(0), I(2),
                                   I(0),    I(0),  R(0),   R(0),   R(0), R(0), R(0), R(0)};
    const std::vector<Word> rod = {I(3001), I(30), I(48), I(401), I(2), I(12), I(15)};
    w.block("GEOM2", {Writer::Record{{quad}, 0}, Writer::Record{{tets}, 0}, Writer::Record{{bar}, 0},
                      Writer::Record{{rod}, 0}});
    const std::vector<Word> mat4 = {I(2103), I(21), I(234), I(5), R(1), R(2), R(3), R(4), R(0), R(0), R(0),
                                    R(0),    R(0),  R(0)};
    w.block("MPT", {Writer::Record{{mat4}, 0}});
    w.endFile();
    read(w.bytes);
    ASSERT_EQ(m_lib->numelems, 5);
    EXPECT_EQ(m_lib->numacoustic, 2);
    EXPECT_EQ(m_lib->numstructural, 3);
    // Entry 0 heat boundary, 1 continuum, 2 shells, 4 lines, 5 rod-like, 7 gaps.
    EXPECT_EQ(std::vector<int>(m_lib->elemkinds, m_lib->elemkinds + 8), (std::vector<int>{0, 1, 1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(m_lib->hasquadratic, 1);
    EXPECT_EQ(m_lib->hasorientgrid, 1);
    EXPECT_EQ(m_lib->hasdefaultsys, 1);
    EXPECT_EQ(m_lib->hasbush1d, 0);
    EXPECT_EQ(m_lib->hasconnector, 0);
    EXPECT_EQ(m_lib->thermalmats, 1);
    close();
}

} // namespace nastran_op2_geom_test
