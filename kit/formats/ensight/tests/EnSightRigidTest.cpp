// Rigid bodies of EnSight cases: rigid-body files of both versions, Euler transform files,
// the transforms and the moved positions and rotation angles they give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/ensight/tests/EnSightTestFiles.h"
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/formats/ensight/vdm_EnSightLibInternal.h"
#include "kit/system/vsy_Error.h"

namespace en_sight_rigid_test {

namespace {

using namespace enstest;

// Two parts of the ASCII Gold encoding: part 1 "square" (nodes 1..4 at (1, 1, 0), (2, 0, 0),
// (3, 1, 0), (4, 0, 0)), part 2 "line" (nodes 5..7).
Geometry Mesh()
{
    Geometry g(Encoding::AsciiGold);
    g.part(1, "square");
    g.coordinates({1, 1, 0, 2, 0, 0, 3, 1, 0, 4, 0, 0});
    g.section("quad4", 1, {1, 2, 3, 4});
    g.part(2, "line");
    g.coordinates({5, 1, 0, 6, 0, 0, 7, 1, 0});
    g.section("bar2", 1, {1, 2});
    return g;
}

// An Euler transform file of one time (0.5) and the given titles, each with its row
// (translation x, y, z, e0, e1, e2, e3).
std::string Eet(const std::vector<std::pair<std::string, std::vector<float>>>& sets, float time = 0.5f)
{
    std::string text = "Ens_Euler\nNumTimes:\n1\nNumTrans:\n" + std::to_string(sets.size()) + "\nTitles:\n";
    for (const auto& s : sets)
        text += s.first + "\n";
    text += "Time Step: 1\n" + std::to_string(time) + "\n";
    for (const auto& s : sets) {
        for (float v : s.second)
            text += std::to_string(v) + " ";
        text += "\n";
    }
    return text;
}

const std::vector<float> kStill = {0, 0, 0, 1, 0, 0, 0};

class EnSightRigidTest : public EnSightLibFixture
{
protected:
    // Opens the mesh with the rigid-body file (and a vector variable per node when asked).
    int openRigid(const std::string& erb, const std::string& eet, bool vectors = false)
    {
        EXPECT_TRUE(write("r.erb", erb));
        EXPECT_TRUE(write("m.eet", eet));
        std::string rest = "rigid_body: r.erb\n";
        if (vectors) {
            DataFile v(Encoding::AsciiGold);
            v.text("velocity");
            for (int p = 1; p <= 2; ++p) {
                v.text("part");
                v.ints({p});
                v.text("coordinates");
                for (int c = 0; c < 3; ++c)
                    v.floats(std::vector<float>(p == 1 ? 4 : 3, 0.0f));
            }
            EXPECT_TRUE(write("v.dat", v.bytes));
            rest += "VARIABLE\nvector per node: velocity v.dat\n";
        }
        return openModel(Mesh(), rest);
    }
    std::string reportText()
    {
        std::string out;
        for (const KitReport& r : reports())
            out += r.name + "|" + std::to_string(r.code) + "|" + r.detail + "\n";
        return out;
    }
    vdm_EnSightRigid* rigid(int part)
    {
        void* value = nullptr;
        if (m_lib->rigidByPart)
            vsy_HashTableLookup(m_lib->rigidByPart, part, &value);
        return static_cast<vdm_EnSightRigid*>(value);
    }
};

TEST_F(EnSightRigidTest, VersionTwoEntriesBuildTheirMatrices)
{
    const std::string erb = "EnSight Rigid Body\nVERSION 2.0\nNUMBERS\n1\n"
                            "\"1-2\"\n4\nEUL: m.eet \"body\"\nTX: 5.0\nSZ: 2\nQQ: 7\n";
    ASSERT_EQ(openRigid(erb, Eet({{"body", kStill}})), 0) << reportText();
    EXPECT_EQ(m_lib->rigidVersion, 2);
    EXPECT_EQ(m_lib->rigidPartKind, 2);
    for (int part : {1, 2}) {
        SCOPED_TRACE(part);
        const vdm_EnSightRigid* r = rigid(part);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->eetTitle, "body");
        // After EUL the transforms build the post matrix: a translation along x by 5, then z
        // scaled by 2; the unknown line counts as one of the four.
        const float post[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(r->postMatrix[k], post[k]) << k;
            EXPECT_EQ(r->preMatrix[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
        }
    }
    // The transform's time is a state.
    EXPECT_GE(datasetIndex("X.[RIGID].N:1"), 0);
}

TEST_F(EnSightRigidTest, VersionOneEntriesByTheirFieldCounts)
{
    const std::string erb = "EnSight Rigid Body\nNUMBERS\n2\n"
                            "\"2, 4\" \"m.eet\" \"body\"\n"
                            "\"1\" \"m.eet\" \"body\" \"1.0\" \"xyz\" \"90\" \"0\" \"0\"\n";
    ASSERT_EQ(openRigid(erb, Eet({{"body", kStill}})), 0) << reportText();
    EXPECT_EQ(m_lib->rigidVersion, 1);
    for (int part : {2, 4}) {
        const vdm_EnSightRigid* r = rigid(part);
        ASSERT_NE(r, nullptr) << part;
        EXPECT_EQ(r->factor, 1.0f);
        EXPECT_STREQ(r->rotationOrder, "xyz");
        EXPECT_EQ(r->angles[0], 0.0f);
    }
    const vdm_EnSightRigid* one = rigid(1);
    ASSERT_NE(one, nullptr);
    EXPECT_FLOAT_EQ(one->angles[0], static_cast<float>(3.141592653589793 / 2));
    EXPECT_EQ(rigid(3), nullptr);
}

// The failures end the open with the file's message.
TEST_F(EnSightRigidTest, MalformedFilesFailTheOpen)
{
    const struct
    {
        const char* what;
        std::string erb, eet;
        int code;
        std::string detail;
    } cases[] = {
        {"five fields", "EnSight Rigid Body\nNUMBERS\n1\n\"1\" \"m.eet\" \"body\" \"1\" \"2\"\n", Eet({{"body", kStill}}),
         SYS_ERROR_FORMAT, "Invalid number of tokens detected"},
        {"a version that is no number", "EnSight Rigid Body\nVERSION abc\nNUMBERS\n1\n", Eet({{"body", kStill}}),
         SYS_ERROR_FORMAT, "Invalid version= abc in rigid body format file header"},
        {"a wrong header", "EnSight Rigid Bodies?\nNUMBERS\n0\n", Eet({{"body", kStill}}), SYS_ERROR_FORMAT,
         "Invalid rigid body format file header"},
        {"a wrong part description", "EnSight Rigid Body\nPARTS\n0\n", Eet({{"body", kStill}}), SYS_ERROR_FORMAT,
         "Invalid rigid body format file part description"},
        {"a short eet file", "EnSight Rigid Body\nNUMBERS\n1\n\"1\" \"m.eet\" \"body\"\n", "Ens_Euler\nNumTimes:\n3\n",
         SYS_ERROR_FORMAT, "Invalid eet format file"},
        {"an eet row of six numbers", "EnSight Rigid Body\nNUMBERS\n1\n\"1\" \"m.eet\" \"body\"\n",
         "Ens_Euler\nNumTimes:\n1\nNumTrans:\n1\nTitles:\nbody\nTime Step: 1\n0.5\n0 0 0 1 0 0\n", SYS_ERROR_FORMAT,
         "Invalid eet format file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(openRigid(c.erb, c.eet), c.code);
        bool found = false;
        for (const KitReport& r : reports())
            found = found || (r.name == "vdm_EnSightLibOpen" && r.code == c.code && r.detail == c.detail);
        EXPECT_TRUE(found) << reportText();
        clearReports();
    }
    // A missing eet file.
    ASSERT_TRUE(write("r.erb", "EnSight Rigid Body\nNUMBERS\n1\n\"1\" \"none.eet\" \"body\"\n"));
    EXPECT_EQ(openModel(Mesh(), "rigid_body: r.erb\n"), SYS_ERROR_FILE);
    bool found = false;
    for (const KitReport& r : reports())
        found = found || r.detail == "File " + path("none.eet") + " not found";
    EXPECT_TRUE(found) << reportText();
    clearReports();
}

// Version 1: factor 2 on an eet translation (1, 0, 0) moves part 1 by (2, 0, 0); part 2,
// without an entry, stays. Angles about z turn before the motion; the origin is subtracted
// and not added back.
TEST_F(EnSightRigidTest, VersionOnePositions)
{
    const struct
    {
        const char* what;
        std::string entry;
        float node2[3]; // where node 2 at (2, 0, 0) goes
    } cases[] = {
        {"a scaled translation", "\"1\" \"m.eet\" \"body\" \"2.0\"", {4, 0, 0}},
        {"a quarter turn about z", "\"1\" \"m.eet\" \"still\" \"1.0\" \"xyz\" \"0\" \"0\" \"90\"", {0, -2, 0}},
        {"an origin", "\"1\" \"m.eet\" \"still\" \"1.0\" \"1.0\" \"0\" \"0\"", {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string erb = "EnSight Rigid Body\nNUMBERS\n1\n" + c.entry + "\n";
        ASSERT_EQ(openRigid(erb, Eet({{"body", {1, 0, 0, 1, 0, 0, 0}}, {"still", kStill}})), 0) << reportText();
        const std::vector<float> x = readFloats("X.[RIGID].N:1");
        ASSERT_EQ(x.size(), 21u);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(x[3 + k], c.node2[k], 1e-5) << k;
        // Part 2 keeps its nodes: node 5 at (5, 1, 0).
        EXPECT_EQ(std::vector<float>(x.begin() + 12, x.begin() + 15), (std::vector<float>{5, 1, 0}));
        // A second read gives the cached transform's same values.
        EXPECT_EQ(readFloats("X.[RIGID].N:1"), x);
        vdm_DataFunClose(m_df);
    }
}

// Version 2: a quarter turn about z in the eet row gives the rotation angle vector
// (0, 0, 90) at the part's nodes; e0 a hair above 1 is taken as 1 (no turn, no NaN).
TEST_F(EnSightRigidTest, RotationAnglesInDegrees)
{
    const float h = static_cast<float>(std::sqrt(0.5));
    const std::string erb = "EnSight Rigid Body\nVERSION 2.0\nNUMBERS\n2\n\"1\"\n1\nEUL: m.eet turn\n"
                            "\"2\"\n1\nEUL: m.eet over\n";
    ASSERT_EQ(openRigid(erb, Eet({{"turn", {0, 0, 0, h, 0, 0, h}}, {"over", {0, 0, 0, 1.0000001f, 0, 0, 0}}}), true),
              0)
        << reportText();
    const std::vector<float> r = readFloats("ROT_ANG.N:1");
    ASSERT_EQ(r.size(), 21u);
    for (int n = 0; n < 4; ++n) {
        EXPECT_NEAR(r[3 * n], 0, 1e-4);
        EXPECT_NEAR(r[3 * n + 1], 0, 1e-4);
        EXPECT_NEAR(r[3 * n + 2], 90, 1e-3);
    }
    for (int n = 4; n < 7; ++n)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(r[3 * n + k], 0.0f) << n;
}

} // namespace

} // namespace en_sight_rigid_test
