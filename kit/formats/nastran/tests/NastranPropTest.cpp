// The property builders of the Nastran libraries on dictionaries and a connectivity of the
// test's own: the keys, the values each builder writes, objects that update and replace,
// element-defined properties shared only by equal values, and the resolution that gives
// final ids, names and parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formats/nastran/tests/NastranPropValues.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/tests/KitTestSupport.h"

namespace nastran_prop_test {

namespace {

using namespace nasprop;

enum {
    kCHEXA = 0,
    kCQUAD4 = 3,
    kCBAR = 5,
    kCELAS1 = 8,
    kCELAS2 = 9,
    kCELAS4 = 11,
    kCMASS2 = 13,
    kCDAMP1 = 16,
    kCROD = 22,
    kCONM2 = 32,
    kCONROD = 33,
    kRBE1 = 40,
    kRBE3 = 42,
    kSUPER = 97
};

// The objects a model's builders make, and their end however far the test got.
struct Model
{
    vsy_Dictionary* dict = vsy_DictionaryBegin();
    vsy_Dictionary* scalars = vsy_DictionaryBegin();
    vsy_HashTable* table = vsy_HashTableBegin();
    vis_Connect* connect = vis_ConnectBegin();

    Model()
    {
        if (connect)
            vis_ConnectDef(connect, 0, 0);
    }
    ~Model()
    {
        if (table) {
            vsy_HashTableForEach(table, [](void* p) { vis_EPropEnd(static_cast<vis_EProp*>(p)); });
            vsy_HashTableEnd(table);
        }
        vdm_NASFil_PropEndAll(dict, scalars);
        if (dict)
            vsy_DictionaryEnd(dict);
        if (scalars)
            vsy_DictionaryEnd(scalars);
        if (connect)
            vis_ConnectEnd(connect);
    }
    bool made() const { return dict && scalars && table && connect; }

    // Element `index` of the code with property id pid, on nodes 1 ...
    void element(int index, int code, int pid)
    {
        const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
        int nodes[27] = {1, 2, 3, 4, 5, 6, 7, 8};
        int maxi = row->maxi == 3 ? 2 : row->maxi;
        vdm_NASFil_DefElem(connect, index, code, 100 + index, 0, pid, row->shape, maxi, 0, 0, nodes);
    }
};

class NastranPropTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m = new Model;
        ASSERT_TRUE(m->made());
        for (int n = 1; n <= 8; ++n) {
            const double x[3] = {static_cast<double>(n), 0.0, 0.0};
            vdm_NASFil_AddNode(m->connect, n, VDM_NASFIL_GRIDPOINT, n, 0, x, -1, 0, 0);
        }
    }
    void TearDown() override
    {
        delete m;
        KitTest::TearDown();
    }

    vis_EProp* prop(const char* card, int number, int pid)
    {
        vis_EProp* p = nullptr;
        vdm_NASFil_PropLookup(m->dict, card, number, pid, &p);
        return p;
    }
    vis_EProp* byId(int id)
    {
        void* p = nullptr;
        vsy_HashTableLookup(m->table, id, &p);
        return static_cast<vis_EProp*>(p);
    }
    int assoc(int type, int e)
    {
        int value = -999;
        vis_ConnectElemAssoc(m->connect, type, 1, &e, &value);
        return value;
    }
    int count(vsy_Dictionary* dict)
    {
        int n = -1;
        vsy_DictionaryCount(dict, &n);
        return n;
    }

    Model* m = nullptr;
};

std::string Key(const char* card, int number, int pid)
{
    char key[VDM_NASFIL_PROPKEY];
    vdm_NASFil_PropKey(card, number, pid, key);
    return key;
}

TEST_F(NastranPropTest, KeysPadCardNamesToEightCharacters)
{
    EXPECT_EQ(Key("PSHELL", 0, 12), "PSHELL   0 12");
    EXPECT_EQ(Key("PSHELL  ", 0, 12), "PSHELL   0 12");
    // The element table's seven-character "PSOLID " and the six of "SUPER " meet the keys the
    // builders make.
    EXPECT_EQ(Key("PSOLID ", 0, 5), Key("PSOLID  ", 0, 5));
    EXPECT_EQ(Key("SUPER ", 3, 0), "SUPER    3 0");
    EXPECT_EQ(Key(vdm_NASFil_ElemRow(kSUPER)->card, 3, 0), Key("SUPER ", 3, 0));
    EXPECT_EQ(Key("CBUSH1DNL", 1, -2), "CBUSH1DNL 1 -2");
}

TEST_F(NastranPropTest, ShellPropertiesUpdateTheirObject)
{
    // A shell that stands for the composite of its id makes nothing.
    EXPECT_EQ(vdm_NASFil_DefPSHELL(m->dict, 7, 100000007, 200000007, 0, 0, .1, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(count(m->dict), 0);
    // Blank ratios take their defaults; no NSM and no fibre distances.
    EXPECT_EQ(vdm_NASFil_DefPSHELL(m->dict, 5, 5, 5, 5, 0, .3, 0, 0, 0, 0, 0, 0, 0), 0);
    vis_EProp* p = prop("PSHELL", 0, 5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(eclass(p), 2);
    EXPECT_EQ(integer(p, 89), 0);
    EXPECT_EQ(integer(p, 0), 5);
    EXPECT_EQ(reals(p, 7, 4), std::vector<double>(4, .3));
    EXPECT_EQ(real(p, 10), 1.0);
    EXPECT_EQ(real(p, 9), 0.8333333333333334);
    EXPECT_EQ(flag(p, 11) + flag(p, 12) + flag(p, 13), 0);
    EXPECT_EQ(ints(p, 1, 1)[0] + ints(p, 2, 1)[0] + ints(p, 3, 1)[0], 10);
    // The shell form by the materials.
    const struct
    {
        int mid2, mid3, mid4, form;
    } forms[] = {{5, 5, 0, 0}, {5, 5, 6, 4}, {0, 5, 0, 4}, {5, 6, 0, 4}};
    for (const auto& f : forms) {
        EXPECT_EQ(vdm_NASFil_DefPSHELL(m->dict, 5, 5, f.mid2, f.mid3, f.mid4, .5, .2, 2., .5, 1, 1, -.1, .2), 0);
        EXPECT_EQ(prop("PSHELL", 0, 5), p) << "the same object, updated";
        EXPECT_EQ(integer(p, 89), f.form) << f.mid2 << " " << f.mid3 << " " << f.mid4;
    }
    EXPECT_EQ(count(m->dict), 1);
    EXPECT_EQ(reals(p, 7, 4), std::vector<double>(4, .5));
    EXPECT_EQ(real(p, 10), 2.0);
    EXPECT_EQ(real(p, 9), 0.5);
    EXPECT_EQ(reals(p, 11, 4), std::vector<double>(4, .2));
    EXPECT_EQ(real(p, 12), -.1);
    EXPECT_EQ(real(p, 13), .2);
    expectNoReport();
}

TEST_F(NastranPropTest, LaminatesByTheirPlyIds)
{
    const int ids[3] = {11, 12, 13}, mids[3] = {1, 2, 1};
    const double t[3] = {.1, .2, .3}, angles[3] = {0., 45., 90.};
    EXPECT_EQ(vdm_NASFil_DefPCOMP(m->dict, 2, 1, 0, .6, .1, .05, 3, nullptr, mids, t, angles, 0, 0), 0);
    vis_EProp* p = prop("PCOMP", 0, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(eclass(p), 2);
    EXPECT_EQ(integer(p, 89), 2);
    EXPECT_EQ(reals(p, 7, 4), std::vector<double>(4, .6));
    EXPECT_EQ(real(p, 101), .1);
    EXPECT_EQ(real(p, 11), .05);
    EXPECT_EQ(integer(p, 96), 3);
    EXPECT_EQ(ints(p, 99, 3), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(reals(p, 97, 3), (std::vector<double>{.1, .2, .3}));
    EXPECT_EQ(reals(p, 98, 3), (std::vector<double>{0., 45., 90.}));
    EXPECT_EQ(flag(p, 130), 0);
    // Ply ids: the kind names the card; a kind of neither makes nothing.
    EXPECT_EQ(vdm_NASFil_DefPCOMP(m->dict, 2, 1, 1, .6, 0, 0, 3, ids, mids, t, angles, 0, 0), 0);
    EXPECT_EQ(vdm_NASFil_DefPCOMP(m->dict, 2, 1, 2, .6, 0, 0, 3, ids, mids, t, angles, 0, 0), 0);
    EXPECT_EQ(vdm_NASFil_DefPCOMP(m->dict, 2, 1, 3, .6, 0, 0, 3, ids, mids, t, angles, 0, 0), 0);
    EXPECT_EQ(count(m->dict), 3);
    ASSERT_NE(prop("PCOMPG", 0, 1), nullptr);
    ASSERT_NE(prop("PCOMPG1", 0, 1), nullptr);
    EXPECT_EQ(ints(prop("PCOMPG", 0, 1), 130, 3), (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(flag(prop("PCOMPG", 0, 1), 11), 0) << "no NSM";
    // Solid laminates: the material system; the stacking direction as a user value unless 0.
    EXPECT_EQ(vdm_NASFil_DefPCOMP(m->dict, 1, 2, 1, .6, 0, 0, 3, ids, mids, t, angles, 4, 0), 0);
    p = prop("PCOMPS", 0, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(eclass(p), 1);
    EXPECT_EQ(integer(p, 5), 4);
    EXPECT_EQ(flag(p, 101), 0);
    EXPECT_EQ(flag(p, VIS_EPROP_USERCOUNT), 0);
    EXPECT_EQ(vdm_NASFil_DefPCOMP(m->dict, 1, 3, 1, .6, 0, 0, 3, ids, mids, t, angles, 0, 13), 0);
    EXPECT_EQ(integer(prop("PCOMPS", 0, 3), VIS_EPROP_USERCOUNT), 1);
    // No plies at all.
    EXPECT_EQ(vdm_NASFil_DefPCOMP(m->dict, 2, 4, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(integer(prop("PCOMP", 0, 4), 96), 0);
    expectNoReport();
}

TEST_F(NastranPropTest, LineAndGapPropertiesReplaceOrUpdate)
{
    const double points[16] = {1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, -1, -2, -1, -2};
    EXPECT_EQ(vdm_NASFil_DefPBAR(m->dict, 3, 1, 2., 3., 4., .5, 6., .8, .9, 0., points), 0);
    const double dims[40] = {.5, .25};
    const double nsm[2] = {.1, .2};
    // PBARL after PBAR of one id: one object with both.
    EXPECT_EQ(vdm_NASFil_DefBeamSection(m->dict, 0, 3, 1, 2, dims, nsm, 30., 0, 4, nullptr), 0);
    EXPECT_EQ(count(m->dict), 1);
    vis_EProp* p = prop("PBAR", 0, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(eclass(p), 4);
    EXPECT_EQ(reals(p, 14, 2), (std::vector<double>{2., 2.}));
    EXPECT_EQ(real(p, 16), 3.);
    EXPECT_EQ(real(p, 15), 4.);
    EXPECT_EQ(reals(p, 30, 4), (std::vector<double>{1, 2, 1, 2}));
    EXPECT_EQ(reals(p, 33, 4), (std::vector<double>{-1, -2, -1, -2}));
    EXPECT_EQ(integer(p, 81), 2);
    EXPECT_EQ(reals(p, 82, 2), (std::vector<double>{.5, .25}));
    EXPECT_EQ(reals(p, 11, 4), (std::vector<double>{.1, .2, 0, 0}));
    EXPECT_EQ(real(p, 104), 30.);
    EXPECT_EQ(flag(p, 102), 0);
    EXPECT_EQ(integer(p, 103), 4);

    // A rod with J = 0 is a truss without a cross-section type; with J a beam.
    EXPECT_EQ(vdm_NASFil_DefPROD(m->dict, 4, 1, .1, 0., 0., 1.), 0);
    p = prop("PROD", 0, 4);
    EXPECT_EQ(eclass(p), 5);
    EXPECT_EQ(flag(p, 81), 0);
    EXPECT_EQ(real(p, 14), .1);
    EXPECT_EQ(flag(p, 29), 0);
    EXPECT_EQ(real(p, 11), 1.);
    EXPECT_EQ(vdm_NASFil_DefPROD(m->dict, 4, 1, .1, .2, .3, 0.), 0);
    p = prop("PROD", 0, 4);
    EXPECT_EQ(eclass(p), 4);
    EXPECT_EQ(integer(p, 81), 0);
    EXPECT_EQ(real(p, 18), .2);
    EXPECT_EQ(real(p, 29), .3);
    EXPECT_EQ(count(m->dict), 2) << "the second PROD replaced the first";

    EXPECT_EQ(vdm_NASFil_DefPTUBE(m->dict, 5, 1, 2., .1, 3., 0.), 0);
    std::vector<double> tube = reals(prop("PTUBE", 0, 5), 82, 40);
    EXPECT_EQ(integer(prop("PTUBE", 0, 5), 81), 5);
    EXPECT_EQ((std::vector<double>{tube[0], tube[1], tube[2], tube[20], tube[21]}),
              (std::vector<double>{1., .1, 0., 1.5, .1}));

    // The gap's values 39 to 44 by TMAX.
    const struct
    {
        double tmax;
        std::vector<double> tail;
    } gaps[] = {{2., {.1, .1, .2, .2, 2., 30.}}, {-1., {.1, .2, .1, .2, 0., 0.}}, {-.5, {3, 3, 3, 3, 3, 30.}}};
    for (const auto& g : gaps) {
        EXPECT_EQ(vdm_NASFil_DefPGAP(m->dict, 6, .01, 5., 10., 20., 1., .1, .2, g.tmax, 3.), 0);
        p = prop("PGAP", 0, 6);
        EXPECT_EQ(eclass(p), 7);
        std::vector<double> tail;
        for (int type = 39; type <= 44; ++type)
            tail.push_back(real(p, type));
        EXPECT_EQ(tail, g.tail) << g.tmax;
        EXPECT_EQ(real(p, 36), 10.);
    }

    // Two PELAS of one id: the second replaces the first (which is ended).
    EXPECT_EQ(vdm_NASFil_DefPELAS(m->dict, 7, 100., 0., .5), 0);
    EXPECT_EQ(vdm_NASFil_DefPELAS(m->dict, 7, 200., .02, 0.), 0);
    p = prop("PELAS", 0, 7);
    EXPECT_EQ(real(p, 47), 200.);
    EXPECT_EQ(real(p, 137), .02);
    EXPECT_EQ(flag(p, 65), 0);
    expectNoReport();
}

TEST_F(NastranPropTest, ElementDefinedPropertiesShareOnlyEqualValues)
{
    int e = 0;
    auto spring = [&](int code, int pid, double k, double ge, int c1) {
        m->element(++e, code, pid);
        return vdm_NASFil_PropSpring(m->dict, m->scalars, m->connect, code, pid, k, ge, 0., c1, 1);
    };
    // Two equal CELAS2: one object, one key, one provisional id.
    EXPECT_EQ(spring(kCELAS2, 0, 1000., .02, 1), 0);
    EXPECT_EQ(spring(kCELAS2, 0, 1000., .02, 1), 0);
    EXPECT_EQ(count(m->scalars), 1);
    EXPECT_EQ(count(m->dict), 1);
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_PROVISIONAL, 1), 1);
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_PROVISIONAL, 2), 1);
    void* shared = nullptr;
    vsy_DictionaryLookup(m->scalars, "CELAS2 1000 0.02 0 1 1", &shared);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, prop("CELAS2", 1, 0));
    EXPECT_EQ(real(prop("CELAS2", 1, 0), 47), 1000.);
    EXPECT_EQ(integer(prop("CELAS2", 1, 0), 49), 1);
    // Springs that differ in the seventh digit (which "%e" would print alike) are apart.
    EXPECT_EQ(spring(kCELAS2, 0, 1000.0001, .02, 1), 0);
    EXPECT_EQ(spring(kCELAS2, 0, 1000.0002, .02, 1), 0);
    EXPECT_EQ(count(m->scalars), 3);
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_PROVISIONAL, 4), 3);
    EXPECT_EQ(real(prop("CELAS2", 3, 0), 47), 1000.0002);
    // CELAS1 of one property and components share an object without a stiffness of their own.
    EXPECT_EQ(spring(kCELAS1, 4, 0., 0., 2), 0);
    EXPECT_EQ(spring(kCELAS1, 4, 0., 0., 2), 0);
    vis_EProp* p = prop("CELAS1", 4, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(flag(p, 47), 0);
    EXPECT_EQ(count(m->scalars), 4);
    // A CELAS4 keeps its stiffness alone.
    EXPECT_EQ(spring(kCELAS4, 0, 5., .3, 6), 0);
    p = prop("CELAS4", 5, 0);
    EXPECT_EQ(real(p, 47), 5.);
    EXPECT_EQ(flag(p, 137) + flag(p, 49), 0);

    // Rigid elements are keyed on every entry: RBE1 elements that differ in their eleventh
    // entry have their own masks.
    std::vector<int> independent(12, 123), dependent(12, 456);
    m->element(++e, kRBE1, 0);
    EXPECT_EQ(vdm_NASFil_DefRigid(m->dict, m->scalars, m->connect, kRBE1, 12, independent.data(), dependent.data(),
                                  nullptr),
              0);
    independent[10] = 7;
    m->element(++e, kRBE1, 0);
    EXPECT_EQ(vdm_NASFil_DefRigid(m->dict, m->scalars, m->connect, kRBE1, 12, independent.data(), dependent.data(),
                                  nullptr),
              0);
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_PROVISIONAL, e - 1), 6);
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_PROVISIONAL, e), 7);
    p = prop("RBE1", 7, 0);
    EXPECT_EQ(eclass(p), 10);
    EXPECT_EQ(integer(p, 83), 12);
    EXPECT_EQ(ints(p, 85, 12)[10], 7);
    EXPECT_EQ(flag(p, 84), 0);
    const double weights[2] = {1., 2.};
    const int rbe3[2] = {63, 0}, rbe3dep[2] = {0, 7};
    m->element(++e, kRBE3, 0);
    EXPECT_EQ(vdm_NASFil_DefRigid(m->dict, m->scalars, m->connect, kRBE3, 2, rbe3, rbe3dep, weights), 0);
    EXPECT_EQ(reals(prop("RBE3", 8, 0), 84, 2), (std::vector<double>{1., 2.}));

    // A concentrated mass without offset and inertia stores its mass alone.
    const double zero[6] = {0, 0, 0, 0, 0, 0};
    m->element(++e, kCONM2, 0);
    EXPECT_EQ(vdm_NASFil_PropCONM2(m->dict, m->scalars, m->connect, 2.5, zero, zero), 0);
    p = prop("CONM2", 9, 0);
    EXPECT_EQ(eclass(p), 13);
    EXPECT_EQ(reals(p, 51, 3), std::vector<double>(3, 2.5));
    EXPECT_EQ(flag(p, 52) + flag(p, 53), 0);
    // Masses, dampers and rods of their own values.
    m->element(++e, kCMASS2, 0);
    EXPECT_EQ(vdm_NASFil_PropMass(m->dict, m->scalars, m->connect, kCMASS2, 0, 3., 1, 0), 0);
    EXPECT_EQ(real(prop("CMASS2", 10, 0), 51), 3.);
    m->element(++e, kCDAMP1, 9);
    EXPECT_EQ(vdm_NASFil_PropDamper(m->dict, m->scalars, m->connect, kCDAMP1, 9, 0., 1, 2), 0);
    EXPECT_EQ(flag(prop("CDAMP1", 11, 9), 48), 0);
    m->element(++e, kCONROD, 0);
    EXPECT_EQ(vdm_NASFil_PropCONROD(m->dict, m->scalars, m->connect, 1, .5, 0., 0., 0.), 0);
    EXPECT_EQ(eclass(prop("CONROD", 12, 0)), 5);

    // A superelement element takes its id as its user id and spells its card name.
    m->element(++e, kSUPER, 0);
    EXPECT_EQ(vdm_NASFil_PropSUPER(m->dict, m->scalars, m->connect, 42), 0);
    p = prop("SUPER ", 13, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(eclass(p), 15);
    EXPECT_EQ(integer(p, 126), 42);
    EXPECT_EQ(reals(p, 129, 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(assoc(VIS_ASSOC_USERID, e), 42);
    int words[2] = {assoc(VDM_NASFIL_ASSOC_NAMEA, e), assoc(VDM_NASFIL_ASSOC_NAMEB, e)};
    char spelled[8];
    std::memcpy(spelled, words, sizeof spelled);
    EXPECT_EQ(std::string(spelled, 8), std::string("SUPER \0\0", 8));
    // A code outside each family makes nothing.
    EXPECT_EQ(vdm_NASFil_PropSpring(m->dict, m->scalars, m->connect, kCQUAD4, 1, 1., 0., 0., 1, 1), 0);
    EXPECT_EQ(count(m->scalars), 13);
    expectNoReport();
}

// The resolution's cases in one model: a property id of two cards, a laminate before the
// shell of its id, an element-defined spring with the values of its PELAS, a solid's material
// system, an element whose property has no card, a rod of a truss property.
TEST_F(NastranPropTest, ResolutionGivesFinalIdsNamesAndParts)
{
    const double none[16] = {};
    const int mids[1] = {1};
    const double t[1] = {.2}, angles[1] = {0.};
    ASSERT_EQ(vdm_NASFil_DefPSHELL(m->dict, 5, 1, 1, 1, 0, .1, 0, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(vdm_NASFil_DefPBAR(m->dict, 5, 1, 1., 1., 1., 0., 1., 0., 0., 0., none), 0);
    ASSERT_EQ(vdm_NASFil_DefPSHELL(m->dict, 9, 1, 1, 1, 0, .1, 0, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(vdm_NASFil_DefPCOMP(m->dict, 2, 9, 0, .2, 0, 0, 1, nullptr, mids, t, angles, 0, 0), 0);
    ASSERT_EQ(vdm_NASFil_DefPSHELL(m->dict, 11, 1, 1, 1, 0, .4, 0, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(vdm_NASFil_DefPELAS(m->dict, 4, 250., .01, 0.), 0);
    ASSERT_EQ(vdm_NASFil_DefProperty(m->dict, "PSOLID", 7, 1, 1, 3, 0., 0.), 0);
    ASSERT_EQ(vdm_NASFil_DefPROD(m->dict, 6, 1, .1, 0., 0., 0.), 0);
    m->element(1, kCQUAD4, 5);
    m->element(2, kCBAR, 5);
    m->element(3, kCQUAD4, 9);
    m->element(4, kCELAS1, 4);
    ASSERT_EQ(vdm_NASFil_PropSpring(m->dict, m->scalars, m->connect, kCELAS1, 4, 0., 0., 0., 1, 1), 0);
    m->element(5, kCELAS2, 0);
    ASSERT_EQ(vdm_NASFil_PropSpring(m->dict, m->scalars, m->connect, kCELAS2, 0, 9., 0., 0., 1, 1), 0);
    m->element(6, kCHEXA, 7);
    m->element(7, kCQUAD4, 8);
    m->element(8, kCROD, 6);
    m->element(9, kCQUAD4, 11);
    vis_EProp* shell5 = prop("PSHELL", 0, 5);
    vis_EProp* bar5 = prop("PBAR", 0, 5);
    vis_EProp* composite = prop("PCOMP", 0, 9);
    vis_EProp* celas1 = prop("CELAS1", 1, 4);
    vis_EProp* celas2 = prop("CELAS2", 2, 0);
    vis_EProp* shell9 = prop("PSHELL", 0, 9);

    int systems = -1;
    ASSERT_EQ(vdm_NASFil_ResolveProps(m->dict, m->scalars, m->table, m->connect, &systems), 0);
    expectNoReport();
    EXPECT_EQ(count(m->dict), 0);
    EXPECT_EQ(count(m->scalars), 0);
    int held = 0;
    vsy_HashTableCount(m->table, &held);
    EXPECT_EQ(held, 10);
    // One of the two cards of ids 5 and 9 keeps it, the other and the element-defined
    // properties get ids above the largest property id, 11.
    EXPECT_TRUE((id(shell5) == 5) != (id(bar5) == 5));
    EXPECT_TRUE((id(composite) == 9) != (id(shell9) == 9));
    EXPECT_GT(id(celas1), 11);
    EXPECT_GT(id(celas2), 11);
    std::vector<int> ids;
    vsy_HashTableVisit(m->table, true, [&](int key, void* p) {
        EXPECT_EQ(key, id(static_cast<vis_EProp*>(p)));
        ids.push_back(key);
    });
    EXPECT_EQ(ids, (std::vector<int>{4, 5, 6, 7, 9, 11, 12, 13, 14, 15}));
    EXPECT_EQ(name(shell5), "PSHELL PID_5");
    EXPECT_EQ(name(bar5), "PBAR PID_5");
    EXPECT_EQ(name(celas1), "CELAS1 PID_4");
    EXPECT_EQ(name(celas2), "CELAS2 PID_" + std::to_string(id(celas2)));
    EXPECT_EQ(name(byId(11)), "PSHELL PID_11");

    // Elements point at the property of their kind, their parts named after it.
    const struct
    {
        int element;
        vis_EProp* property;
    } expected[] = {{1, shell5}, {2, bar5}, {3, composite}, {4, celas1}, {5, celas2}, {6, byId(7)}, {9, byId(11)}};
    for (const auto& x : expected) {
        SCOPED_TRACE(x.element);
        ASSERT_NE(x.property, nullptr);
        EXPECT_EQ(assoc(VIS_ASSOC_PROPERTY, x.element), id(x.property));
        EXPECT_EQ(assoc(VIS_ASSOC_PART, x.element), id(x.property));
        char part[VIS_NAME_SIZE] = "";
        vis_ConnectPartName(m->connect, id(x.property), part);
        EXPECT_EQ(part, name(x.property));
    }
    // The spring's stiffness and damping from its PELAS.
    EXPECT_EQ(real(celas1, 47), 250.);
    EXPECT_EQ(real(celas1, 137), .01);
    EXPECT_EQ(flag(celas1, 65), 0);
    // The solid's material system.
    EXPECT_EQ(systems, 1);
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_MATFLAG, 6), 1);
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_MATSYS, 6), 3);
    // No card of property 8: the element is left as it was.
    EXPECT_EQ(assoc(VIS_ASSOC_PROPERTY, 7), 8);
    char part[VIS_NAME_SIZE] = "x";
    vis_ConnectPartName(m->connect, 8, part);
    EXPECT_STREQ(part, "");
    // The rod of a truss property becomes a truss.
    EXPECT_EQ(assoc(VIS_ASSOC_CLASS, 8), 4);
    vdm_NASFil_ResolveRods(m->table, m->connect, 9);
    EXPECT_EQ(assoc(VIS_ASSOC_CLASS, 8), 5);
    EXPECT_EQ(assoc(VDM_NASFIL_ASSOC_SPECIAL, 8), 0);
    EXPECT_EQ(assoc(VIS_ASSOC_CLASS, 2), 4) << "a bar stays a beam";
}

// Every allocation of the builders and of the resolution may fail: the failing call gives
// the code, and nothing is left allocated once the model is ended.
TEST_F(NastranPropTest, EveryAllocationFailureLeavesNothing)
{
    delete m;
    m = nullptr;
    EXPECT_TRUE(forEachAllocationFailure([&] {
        Model model;
        if (!model.made())
            return;
        const double none[16] = {};
        const int mids[2] = {1, 2}, masks[2] = {63, 0};
        const double t[2] = {.1, .2}, angles[2] = {0., 90.};
        vdm_NASFil_DefPSHELL(model.dict, 5, 1, 1, 1, 0, .1, 0, 0, 0, 0, 0, 0, 0);
        vdm_NASFil_DefPBAR(model.dict, 5, 1, 1., 1., 1., 0., 1., 0., 0., 0., none);
        vdm_NASFil_DefPCOMP(model.dict, 2, 6, 0, .3, 0, 0, 2, nullptr, mids, t, angles, 0, 0);
        vdm_NASFil_DefPCOMP(model.dict, 1, 7, 1, .3, 0, 0, 2, mids, mids, t, angles, 0, 13);
        vdm_NASFil_DefPELAS(model.dict, 4, 1., 0., 0.);
        vdm_NASFil_DefPELAS(model.dict, 4, 2., 0., 0.);
        model.element(1, kCQUAD4, 5);
        model.element(2, kCELAS1, 4);
        vdm_NASFil_PropSpring(model.dict, model.scalars, model.connect, kCELAS1, 4, 0., 0., 0., 1, 1);
        model.element(3, kRBE3, 0);
        vdm_NASFil_DefRigid(model.dict, model.scalars, model.connect, kRBE3, 2, masks, masks, t);
        vdm_NASFil_ResolveProps(model.dict, model.scalars, model.table, model.connect, nullptr);
        clearReports();
    }));
}

} // namespace

} // namespace nastran_prop_test
