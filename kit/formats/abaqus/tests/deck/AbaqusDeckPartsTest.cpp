// Decks of parts, an assembly and instances: each instance a placed copy of its part's mesh
// and sets under qualified names, the part ids of instances, the copies of the third scan
// (element associations, entity sets, surfaces, coordinate systems, properties, materials
// and orientations), and the decks refused for their scope keywords or names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"

namespace abaqus_deck_parts_test {

namespace {

class AbaqusDeckParts : public AbaqusDeckLibTest
{
protected:
    vdm_ABAFilInstance* record(const char* name)
    {
        void* found = nullptr;
        vsy_DictionaryLookup(m_fil->instances, name, &found);
        return static_cast<vdm_ABAFilInstance*>(found);
    }
    vdm_ABAFil* part(const char* name)
    {
        void* found = nullptr;
        vsy_DictionaryLookup(m_fil->parts, name, &found);
        return static_cast<vdm_ABAFil*>(found);
    }
    // The main index of a node (element) of an instance by its user id; 0 when absent.
    int nodeOf(const char* instance, int userid)
    {
        int index = 0;
        if (vdm_ABAFilInstance* r = record(instance))
            vsy_IntHashLookup(r->nodehash, userid, &index);
        return index;
    }
    int elemOf(const char* instance, int userid)
    {
        int index = 0;
        if (vdm_ABAFilInstance* r = record(instance))
            vsy_IntHashLookup(r->elemhash, userid, &index);
        return index;
    }
    std::vector<double> coords(int index)
    {
        std::vector<double> x(3, -99.0);
        if (index > 0)
            vis_ConnectCoordsdv(connect(), 1, &index, x.data());
        return x;
    }
    // The main node indices of an element.
    std::vector<int> elementNodes(int index)
    {
        int n = 0;
        std::vector<int> nodes(64);
        vis_ConnectElemNode(connect(), index, &n, nodes.data());
        nodes.resize(static_cast<std::size_t>(n));
        return nodes;
    }
    std::vector<int> indices(const std::string& name, bool elements) { return setIndices(name, elements); }
    std::string partName(int number)
    {
        void* text = nullptr;
        vsy_HashTableLookup(m_fil->partnames, number, &text);
        return text ? static_cast<const char*>(text) : "<none>";
    }
};

void ExpectNear(const std::vector<double>& got, const std::vector<double>& expected, const char* what)
{
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], expected[k], 1e-12) << what << " " << k;
}

// A part of three nodes, two bars, a node set and an internal element set.
const std::string kBeam = "*Part, name=Beam\n*Node\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n"
                          "*Element, type=T3D2, elset=Bars\n1, 1, 2\n2, 2, 3\n*Nset, nset=Ends\n3, 1\n"
                          "*Elset, elset=First, internal\n1\n*End Part\n";

TEST_F(AbaqusDeckParts, TwoInstancesOfOnePartCopyItsMeshAndSetsTwice)
{
    const std::string deck = kBeam + "*Assembly, name=Assembly\n*Instance, name=I1, part=Beam\n*End Instance\n"
                                     "*Instance, name=I2, part=Beam\n10., 0., 0.\n*End Instance\n"
                                     "*Nset, nset=Tips\nI1.3, I2.3\n*Nset, nset=Both, instance=I2\n1, 2\n"
                                     "*Elset, elset=All\nI1.Bars, I2.2\n*End Assembly\n";
    read(deck);
    EXPECT_EQ(numNodes(), 6);
    EXPECT_EQ(numElems(), 4);
    const double part[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    for (int id = 1; id <= 3; ++id) {
        const double* x = part[id - 1];
        ExpectNear(coords(nodeOf("I1", id)), {x[0], x[1], x[2]}, "I1");
        ExpectNear(coords(nodeOf("I2", id)), {x[0] + 10, x[1], x[2]}, "I2 moved by its translation");
        EXPECT_NE(nodeOf("I1", id), nodeOf("I2", id));
    }
    EXPECT_EQ(elementNodes(elemOf("I2", 2)), (std::vector<int>{nodeOf("I2", 2), nodeOf("I2", 3)}));
    // Each instance's copies of the part's sets, and the sets of the assembly that name them.
    EXPECT_EQ(indices("ASSEMBLY.I1.ENDS", false), (std::vector<int>{nodeOf("I1", 1), nodeOf("I1", 3)}));
    EXPECT_EQ(indices("ASSEMBLY.I2.ENDS", false), (std::vector<int>{nodeOf("I2", 1), nodeOf("I2", 3)}));
    EXPECT_EQ(indices("ASSEMBLY.I2.BARS", true), (std::vector<int>{elemOf("I2", 1), elemOf("I2", 2)}));
    EXPECT_EQ(indices("ASSEMBLY.TIPS", false), (std::vector<int>{nodeOf("I1", 3), nodeOf("I2", 3)}));
    EXPECT_EQ(indices("ASSEMBLY.BOTH", false), (std::vector<int>{nodeOf("I2", 1), nodeOf("I2", 2)}));
    EXPECT_EQ(indices("ASSEMBLY.ALL", true),
              (std::vector<int>{elemOf("I1", 1), elemOf("I1", 2), elemOf("I2", 2)}));
    EXPECT_EQ(indices("ASSEMBLY.I1.FIRST", true), std::vector<int>{-1}) << "internal in the part, internal here";
    // Without parts from instances each instance's property of the part is a kit part of its
    // own, named after the instance and the set.
    const int e1 = elemOf("I1", 1), e3 = elemOf("I2", 1);
    int p1 = 0, p3 = 0;
    vis_ConnectElemAssoc(connect(), VIS_ASSOC_PROPERTY, 1, &e1, &p1);
    vis_ConnectElemAssoc(connect(), VIS_ASSOC_PROPERTY, 1, &e3, &p3);
    EXPECT_NE(p1, 0);
    EXPECT_NE(p1, p3);
    EXPECT_EQ(partName(p1), "I1.BARS");
    EXPECT_EQ(partName(p3), "I2.BARS");
    close();

    // With internal sets kept; then with parts from instances.
    read(deck, VDM_ABAFIL_OPT_INTERNALSETS);
    EXPECT_EQ(indices("ASSEMBLY.I1.FIRST", true), std::vector<int>{elemOf("I1", 1)});
    close();
    vdm_DataFunSetOptions(m_df, VDM_ABAFIL_OPT_PARTIDS);
    read(deck);
    EXPECT_EQ(values<int>("PARTID.N"), (std::vector<int>{1, 1, 1, 2, 2, 2}));
    int n = 0;
    vis_ConnectNumPart(connect(), &n);
    ASSERT_EQ(n, 2);
    char name[81] = "";
    vis_ConnectPartName(connect(), 2, name);
    EXPECT_STREQ(name, "I2");
    int property = -1;
    vis_ConnectElemAssoc(connect(), VIS_ASSOC_PROPERTY, 1, &e1, &property);
    EXPECT_EQ(property, 0) << "the sets are no property groups then";
}

TEST_F(AbaqusDeckParts, InstancesArePlacedByTranslationThenRotation)
{
    const std::string part = "*Part, name=P\n*Node\n1, 0., 0., 0.\n2, 1., 0., 0.\n*Element, type=T3D2\n1, 1, 2\n"
                             "*End Part\n";
    read(part + "*Assembly, name=A\n*Instance, name=T, part=P\n1., 2., 3.\n*End Instance\n"
                "*Instance, name=R, part=P\n1., 0., 0.\n0., 0., 0., 0., 0., 1., 90.\n5., 5., 5.\n"
                "*Node\n9, 1., 0., 0.\n*End Instance\n"
                "*Instance, name=S, part=P\n0., 0., 0.\n1., 0., 0., 1., 0., 2., 180.\n*End Instance\n"
                "*Instance, name=Z, part=P\n0., 0., 0.\n1., 0., 0., 1., 0., 0., 45.\n*End Instance\n*End Assembly\n");
    // A translation moves every node.
    ExpectNear(coords(nodeOf("T", 1)), {1, 2, 3}, "T 1");
    ExpectNear(coords(nodeOf("T", 2)), {2, 2, 3}, "T 2");
    // 90 degrees about z after the translation (1, 0, 0); a third data line changes nothing.
    vdm_ABAFilInstance* r = record("R");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::vector<double>(r->translation, r->translation + 3), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(std::vector<double>(r->pointb, r->pointb + 3), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(r->angle, 90.0);
    ExpectNear(coords(nodeOf("R", 1)), {0, 1, 0}, "R 1");
    ExpectNear(coords(nodeOf("R", 2)), {0, 2, 0}, "R 2");
    ExpectNear(coords(nodeOf("R", 9)), {0, 2, 0}, "a node of the instance's block is placed too");
    // Half a turn about the axis through (1, 0, 0) along z.
    ExpectNear(coords(nodeOf("S", 1)), {2, 0, 0}, "S 1");
    ExpectNear(coords(nodeOf("S", 2)), {1, 0, 0}, "S 2");
    // An axis of no length turns nothing.
    ExpectNear(coords(nodeOf("Z", 2)), {1, 0, 0}, "Z 2");
}

TEST_F(AbaqusDeckParts, PartIdsOfInstancesAndTheAssembly)
{
    vdm_DataFunSetOptions(m_df, VDM_ABAFIL_OPT_PARTIDS);
    read(kBeam + "*Assembly, name=Top\n*Instance, name=I1, part=Beam\n*End Instance\n"
                 "*Node\n100, 5., 5., 5.\n101, 6., 5., 5.\n*Element, type=T3D2\n100, 100, 101\n*End Assembly\n");
    // The instance first, then the assembly level where its nodes and elements are defined.
    EXPECT_EQ(values<int>("PARTID.N"), (std::vector<int>{1, 1, 1, 2, 2}));
    char name[81] = "";
    vis_ConnectPartName(connect(), 1, name);
    EXPECT_STREQ(name, "I1");
    vis_ConnectPartName(connect(), 2, name);
    EXPECT_STREQ(name, "TOP");
}

// What the elements of a part make of the model: a two-dimensional formulation.
TEST_F(AbaqusDeckParts, APlanePartMakesTheModelTwoDimensional)
{
    read("*Part, name=Plate\n*Node\n1, 0., 0.\n2, 1., 0.\n3, 1., 1.\n4, 0., 1.\n*Element, type=CPS4\n1, 1, 2, 3, 4\n"
         "*End Part\n*Assembly, name=A\n*Instance, name=I, part=Plate\n*End Instance\n*End Assembly\n");
    const std::vector<int> parameters = values<int>("PARAMETER.INT.T");
    ASSERT_GE(parameters.size(), 11u);
    EXPECT_EQ(parameters[2], 2);
    EXPECT_EQ(parameters[10], 2) << "plane stress";
    EXPECT_EQ(elemAssoc(1, VDM_ABA_ASSOC_FEATWOD), 2);
    EXPECT_EQ(elemAssoc(1, VIS_ASSOC_CLASS), 1);
}

// Names are held whole however long: the assembly's, the instance's and a set's together.
TEST_F(AbaqusDeckParts, LongNamesAreHeldWhole)
{
    const std::string a(200, 'A'), i(200, 'I'), s(200, 'S');
    read("*Part, name=P\n*Node, nset=" + s + "\n1, 0., 0., 0.\n2, 1., 0., 0.\n*Element, type=T3D2\n1, 1, 2\n"
         "*End Part\n*Assembly, name=" + a + "\n*Instance, name=" + i + ", part=P\n*End Instance\n"
         "*Nset, nset=Q\n" + i + ".2\n*End Assembly\n");
    EXPECT_EQ(nset(a + "." + i + "." + s), (std::vector<int>{1, 2}));
    EXPECT_EQ(nset(a + ".Q"), (std::vector<int>{2}));
    ASSERT_NE(record(i.c_str()), nullptr);
    EXPECT_EQ(std::string(record(i.c_str())->name), i);
}

// The third scan copies what later keywords build in a part: here put into the part's own
// object just before the third scan meets the first instance.
TEST_F(AbaqusDeckParts, PropertiesSystemsOrientationsAndSurfacesAreCopiedPerInstance)
{
    static bool injected;
    injected = false;
    m_fil->progress = [](vdm_ABAFil* fil, std::int64_t) {
        const std::string position = fil->position;
        if (injected || position.compare(0, 6, "pass 2") != 0 ||
            position.compare(position.size() - 8, 8, "INSTANCE") != 0)
            return;
        injected = true;
        void* found = nullptr;
        vsy_DictionaryLookup(fil->parts, "BEAM", &found);
        auto* p = static_cast<vdm_ABAFil*>(found);
        // Property 1 (the set BARS of *ELEMENT) of material STEEL in system 1; a node in system 1.
        vis_EProp* property = vis_EPropBegin();
        vis_EPropDef(property, 1);
        vis_EPropSetValuei(property, 0, 1);
        vis_EPropSetValuei(property, 5, 1);
        vsy_HashTableInsert(p->eprops, 1, property);
        int id = 0;
        vis_MProp* steel = vdm_ABAFil_Material(p, "STEEL", &id);
        vis_MPropDef(steel, 0);
        vis_MPropSetValued(steel, 0, 7.8);
        vis_CoordSys* system = vdm_ABAFil_CoordSys(p, "SYS", &id);
        const double origin[3] = {1, 0, 0}, cosines[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        vis_CoordSysSetOriginVectorsdv(system, origin, cosines);
        vis_CoordSysDef(system, 1);
        int node = 2;
        vis_ConnectSetNodeAssoc(p->connect, VIS_ASSOC_CSYS, node, id);
        // The orientation of bar 1; entity sets of faces, one of them internal, and surfaces.
        vis_ElemDat* orientations = vdm_ABAFil_ElemData(p, 29);
        const double along[3] = {1, 0, 0};
        vis_ElemDatSetDatadv(orientations, 1, 1, along);
        for (int k = 1; k <= 2; ++k) {
            vis_IdTran* faces = vis_IdTranBegin();
            vis_IdTranSetEntType(faces, 4, 3);
            vis_IdTranSetName(faces, k == 1 ? "SIDE" : "HIDDEN");
            vis_IdTranSetUserInt(faces, k == 2 ? 1 : 0);
            vis_IdTranAddId(faces, 2);
            vis_IdTranSetEnt(faces, 1, 2);
            vsy_HashTableInsert(p->entsets, k, faces);
            p->entsetcount = k;
            vsy_DictionaryInsert(p->surfaces, k == 1 ? "SIDE" : "HIDDEN", faces);
        }
        void* ends = nullptr;
        vsy_DictionaryLookup(p->nodesetnames, "ENDS", &ends);
        vsy_DictionaryInsert(p->surfaces, "ENDS", ends);
        vsy_DblVec* weights = vsy_DblVecBegin();
        vsy_DblVecSet(weights, 1, 0.25);
        vsy_DblVecSet(weights, 2, 0.75);
        vsy_DictionaryInsert(p->surfweights, "ENDS", weights);
    };
    read(kBeam + "*Assembly, name=A\n*Instance, name=I1, part=Beam\n*End Instance\n"
                 "*Instance, name=I2, part=Beam\n0., 0., 0.\n0., 0., 0., 0., 0., 1., 90.\n*End Instance\n"
                 "*End Assembly\n");
    m_fil->progress = nullptr;
    ASSERT_TRUE(injected);
    // One property per instance, both of the one material, shared by its name.
    const int e1 = elemOf("I1", 1), e2 = elemOf("I2", 1);
    int p1 = 0, p2 = 0;
    vis_ConnectElemAssoc(connect(), VIS_ASSOC_PROPERTY, 1, &e1, &p1);
    vis_ConnectElemAssoc(connect(), VIS_ASSOC_PROPERTY, 1, &e2, &p2);
    EXPECT_EQ(std::vector<int>({p1, p2}), std::vector<int>({1, 2}));
    int count = 0;
    EXPECT_EQ(vsy_HashTableCount(m_fil->mprops, &count), 1);
    int material = 0, materials[2] = {0, 0}, systems[2] = {0, 0};
    vis_MProp* steel = vdm_ABAFil_Material(m_fil, "STEEL", &material);
    double density = 0;
    vis_MPropValueDouble(steel, 0, &density);
    EXPECT_EQ(density, 7.8);
    for (int k = 0; k < 2; ++k) {
        void* found = nullptr;
        vsy_HashTableLookup(m_fil->eprops, k + 1, &found);
        ASSERT_NE(found, nullptr);
        vis_EPropValueInteger(static_cast<vis_EProp*>(found), 0, &materials[k]);
        vis_EPropValueInteger(static_cast<vis_EProp*>(found), 5, &systems[k]);
    }
    EXPECT_EQ(materials[0], material);
    EXPECT_EQ(materials[1], material);
    // One system per instance, placed as its nodes are: the origin (1, 0, 0) turned to (0, 1, 0).
    ASSERT_NE(systems[0], systems[1]);
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->csys, systems[1], &found);
    ASSERT_NE(found, nullptr);
    double origin[3], cosines[9];
    vis_CoordSysGetOriginVectorsdv(static_cast<vis_CoordSys*>(found), origin, cosines);
    ExpectNear(std::vector<double>(origin, origin + 3), {0, 1, 0}, "origin");
    ExpectNear(std::vector<double>(cosines, cosines + 3), {0, 1, 0}, "x axis");
    int n2 = nodeOf("I2", 2), s2 = 0;
    vis_ConnectNodeAssoc(connect(), VIS_ASSOC_CSYS, 1, &n2, &s2);
    EXPECT_EQ(s2, systems[1]) << "the node's system is its instance's copy";
    // The orientation turned with its instance.
    found = nullptr;
    vsy_HashTableLookup(m_fil->elemdat, 29, &found);
    ASSERT_NE(found, nullptr);
    double v[3];
    vis_ElemDatDatadv(static_cast<vis_ElemDat*>(found), e2, 1, v);
    ExpectNear(std::vector<double>(v, v + 3), {0, 1, 0}, "orientation");
    EXPECT_EQ(m_fil->hasorient, 1);
    // Entity sets and surfaces under the instances' names; the internal one is gone.
    for (const char* instance : {"I1", "I2"}) {
        const std::string side = std::string("A.") + instance + ".SIDE";
        void* surface = nullptr;
        vsy_DictionaryLookup(m_fil->surfaces, side.c_str(), &surface);
        ASSERT_NE(surface, nullptr) << side;
        int element = 0, face = 0;
        vis_IdTranGetId(static_cast<vis_IdTran*>(surface), 1, &element);
        vis_IdTranGetEnt(static_cast<vis_IdTran*>(surface), 1, &face);
        EXPECT_EQ(element, elemOf(instance, 2));
        EXPECT_EQ(face, 2);
        surface = nullptr;
        vsy_DictionaryLookup(m_fil->surfaces, (std::string("A.") + instance + ".HIDDEN").c_str(), &surface);
        EXPECT_EQ(surface, nullptr) << "an internal set is no surface of the model";
        const std::string ends = std::string("A.") + instance + ".ENDS";
        surface = nullptr;
        vsy_DictionaryLookup(m_fil->surfaces, ends.c_str(), &surface);
        void* nodes = nullptr;
        vsy_DictionaryLookup(m_fil->nodesetnames, ends.c_str(), &nodes);
        EXPECT_EQ(surface, nodes);
        void* weights = nullptr;
        vsy_DictionaryLookup(m_fil->surfweights, ends.c_str(), &weights);
        ASSERT_NE(weights, nullptr);
        double w = 0;
        vsy_DblVecGet(static_cast<vsy_DblVec*>(weights), 2, &w);
        EXPECT_EQ(w, 0.75);
    }
    EXPECT_NE(datasetIndex("SET.ELEM.FACE.T:1"), -1);
    EXPECT_NE(datasetIndex("MATL.ID.T"), -1);
    EXPECT_NE(datasetIndex("PROP.ID.T"), -1);
}

// A part's node surface (made in the second scan), a coupling on it (completed after the
// deck), a distributing coupling (made over in the third scan) and a kinematic coupling
// (made in the third scan), placed twice: every instance has its own copies, on its own
// nodes, with its own properties.
TEST_F(AbaqusDeckParts, NodeSurfacesAndCouplingsOfAPartReachEveryInstance)
{
    const std::string deck =
        "*Part, name=Plate\n*Node\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n4, 0., 1., 0.\n5, 0.5, 0.5, 1.\n"
        "6, 0.5, 0.5, -1.\n*Element, type=S4, elset=Skin\n1, 1, 2, 3, 4\n*Element, type=DCOUP3D, elset=DC\n2, 6\n"
        "*Surface, type=NODE, name=Edge\n1, 2.\n2\n3\n"
        "*Coupling, ref node=5, surface=Edge, constraint name=Clamp\n*Distributing, weighting method=UNIFORM\n"
        "*Distributing Coupling, elset=DC\n3, 1.\n4, 1.\n*Kinematic Coupling, ref node=6\n1, 1, 3\n2, 1, 3\n"
        "*End Part\n"
        "*Assembly, name=A\n*Instance, name=I1, part=Plate\n*End Instance\n"
        "*Instance, name=I2, part=Plate\n10., 0., 0.\n*End Instance\n*End Assembly\n";
    read(deck);
    // Two shells, two distributing couplings, then, made after the instances' first copies,
    // two kinematic couplings and two surface couplings.
    ASSERT_EQ(numElems(), 8);
    std::vector<int> properties;
    for (const char* instance : {"I1", "I2"}) {
        SCOPED_TRACE(instance);
        // The node surface under the instance's name, on the instance's nodes, with its weights.
        const std::string edge = std::string("A.") + instance + ".EDGE";
        EXPECT_EQ(setIndices(edge, false, m_fil->surfaces),
                  (std::vector<int>{nodeOf(instance, 1), nodeOf(instance, 2), nodeOf(instance, 3)}));
        void* found = nullptr;
        vsy_DictionaryLookup(m_fil->surfweights, edge.c_str(), &found);
        ASSERT_NE(found, nullptr);
        double w[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            vsy_DblVecGet(static_cast<vsy_DblVec*>(found), k + 1, &w[k]);
        EXPECT_EQ(std::vector<double>(w, w + 3), (std::vector<double>{2, 1, 1}));
        // The distributing coupling: the instance's point of its reference node and nodes 3, 4.
        const int dc = elemOf(instance, 2);
        EXPECT_EQ(elementNodes(dc), (std::vector<int>{nodeOf(instance, 6), nodeOf(instance, 3), nodeOf(instance, 4)}));
        int number = 0;
        vis_ConnectElemAssoc(connect(), VIS_ASSOC_PROPERTY, 1, &dc, &number);
        ASSERT_NE(property(number), nullptr);
        EXPECT_EQ(ints(property(number), 83), (std::vector<int>{2}));
        properties.push_back(number);
    }
    // Each instance's kinematic coupling (the part's element lines made none), and then its
    // surface coupling, on its instance's reference node and surface nodes: weights 1 times
    // the surface's 2, 1, 1, the last one dropped. The part's coupling elements are copied
    // instance by instance.
    for (int e : {5, 7}) {
        const char* instance = e == 5 ? "I1" : "I2";
        SCOPED_TRACE(instance);
        EXPECT_EQ(elementNodes(e), (std::vector<int>{nodeOf(instance, 6), nodeOf(instance, 1), nodeOf(instance, 2)}));
        int number = 0;
        vis_ConnectElemAssoc(connect(), VIS_ASSOC_PROPERTY, 1, &e, &number);
        ASSERT_NE(property(number), nullptr);
        EXPECT_EQ(ints(property(number), 86), (std::vector<int>{0, 7}));
        properties.push_back(number);
    }
    for (int e : {6, 8}) {
        const char* instance = e == 6 ? "I1" : "I2";
        SCOPED_TRACE(instance);
        const std::vector<int> nodes = elementNodes(e);
        EXPECT_EQ(nodes, (std::vector<int>{nodeOf(instance, 5), nodeOf(instance, 1), nodeOf(instance, 2),
                                           nodeOf(instance, 3)}));
        int number = 0, cls = 0, weighted = 0;
        vis_ConnectElemAssoc(connect(), VIS_ASSOC_PROPERTY, 1, &e, &number);
        vis_ConnectElemAssoc(connect(), VIS_ASSOC_CLASS, 1, &e, &cls);
        vis_ConnectElemAssoc(connect(), 12, 1, &e, &weighted);
        EXPECT_EQ(cls, 10);
        EXPECT_EQ(weighted, 1);
        vis_EProp* coupling = property(number);
        ASSERT_NE(coupling, nullptr);
        EXPECT_EQ(ints(coupling, 83), (std::vector<int>{3}));
        const std::vector<double> weights = reals(coupling, 84);
        ASSERT_GE(weights.size(), 3u);
        EXPECT_EQ(std::vector<double>(weights.begin(), weights.begin() + 3), (std::vector<double>{0, 2, 1}));
        EXPECT_EQ(partName(number), std::string("COUPLING ") + instance + ".CLAMP");
        properties.push_back(number);
    }
    std::sort(properties.begin(), properties.end());
    EXPECT_EQ(std::unique(properties.begin(), properties.end()), properties.end()) << "a property per copy";
    // The copies placed with their instances: the reference node of I2 moved by 10 along x.
    ExpectNear(coords(elementNodes(8)[0]), {10.5, 0.5, 1.0}, "reference node of I2");
    // Both surfaces are node sets of the model's datasets.
    EXPECT_NE(datasetIndex("SET.NODE.T:1"), -1);
    EXPECT_NE(datasetIndex("SET.NODE.T:2"), -1);
    close();

    // With kit parts from instances each copy belongs to its instance's part.
    vdm_DataFunSetOptions(m_df, VDM_ABAFIL_OPT_PARTIDS);
    read(deck);
    for (int e : {5, 6, 7, 8}) {
        const int shell = elemOf(e <= 6 ? "I1" : "I2", 1);
        int part = 0, expected = -1;
        vis_ConnectElemAssoc(connect(), VIS_ASSOC_PART, 1, &e, &part);
        vis_ConnectElemAssoc(connect(), VIS_ASSOC_PART, 1, &shell, &expected);
        EXPECT_EQ(part, expected) << e;
        EXPECT_NE(part, 0) << e;
    }
}

// A part's sections, orientation and nodal thicknesses, placed twice: each instance has
// its own property, named after the instance, its own turned system, and its layers, curves
// and materials in the model's numbers.
TEST_F(AbaqusDeckParts, SectionsOfPartsAreCopiedPerInstance)
{
    read("*Part, name=Plate\n*Node\n1, 0., 0., 0.\n2, 2., 0., 0.\n3, 2., 3., 0.\n4, 0., 3., 0.\n"
         "*Element, type=S4R\n1, 1, 2, 3, 4\n2, 1, 2, 3, 4\n*Elset, elset=Layup\n1\n*Elset, elset=Table\n2\n"
         "*Nset, nset=Corners\n1, 3\n*Orientation, name=Ori\n1.,0.,0., 0.,1.,0.\n"
         "*Shell Section, elset=Layup, composite, orientation=Ori\n0.5, 3, Carbon, 0.\n0.25, 3, Glass, 90.\n"
         "*Shell General Section, elset=Table\n1.,2.,3.,4.,5.,6.,7.,8.\n9.,10.,11.,12.,13.,14.,15.,16.\n"
         "17.,18.,19.,20.,21.\n0.,0.,0.,0.,0.,0.\n1., 1., 20.\n2., 2., 80.\n*Nodal Thickness\nCorners, 0.2\n"
         "*End Part\n*Assembly, name=A\n*Instance, name=I1, part=Plate\n*End Instance\n"
         "*Instance, name=I2, part=Plate\n0., 0., 0.\n0., 0., 0., 0., 0., 1., 90.\n*End Instance\n*End Assembly\n"
         "*Material, name=Carbon\n*Elastic\n100., 0.3\n");
    int count = 0;
    EXPECT_EQ(vsy_HashTableCount(m_fil->eprops, &count), 4) << "two sections, two instances";
    const int layup[2] = {elemOf("I1", 1), elemOf("I2", 1)}, table[2] = {elemOf("I1", 2), elemOf("I2", 2)};
    int properties[2][2] = {}, systems[2] = {}, curves[2] = {};
    for (int k = 0; k < 2; ++k) {
        vis_ConnectElemAssoc(connect(), VIS_ASSOC_PROPERTY, 1, &layup[k], &properties[k][0]);
        vis_ConnectElemAssoc(connect(), VIS_ASSOC_PROPERTY, 1, &table[k], &properties[k][1]);
        vis_EProp* composite = property(properties[k][0]);
        ASSERT_NE(composite, nullptr);
        // The layers' materials are the model's, shared by name and defined after the assembly.
        int carbon = 0, glass = 0;
        ASSERT_NE(vdm_ABAFil_Material(m_fil, "CARBON", &carbon), nullptr);
        ASSERT_NE(vdm_ABAFil_Material(m_fil, "GLASS", &glass), nullptr);
        EXPECT_EQ(ints(composite, 99), std::vector<int>({carbon, glass})) << k;
        // The orientation: a system of the instance, for the property and the elements.
        systems[k] = ints(composite, 5).at(0);
        int element[2] = {};
        vis_ConnectElemAssoc(connect(), 13, 1, &layup[k], &element[0]);
        vis_ConnectElemAssoc(connect(), VIS_ASSOC_CSYS, 1, &layup[k], &element[1]);
        EXPECT_EQ(element[0], systems[k]) << k;
        EXPECT_EQ(element[1], systems[k]) << k;
        // The general section's tables: copies among the model's curves.
        vis_EProp* general = property(properties[k][1]);
        ASSERT_NE(general, nullptr);
        curves[k] = curveOf(general, 90);
        EXPECT_EQ(points(curve(curves[k])).first, std::vector<double>({20, 80})) << k;
    }
    EXPECT_EQ(partName(properties[0][0]), "SHELLSECTION I1.LAYUP");
    EXPECT_EQ(partName(properties[1][1]), "SHELLGENERALSECTION I2.TABLE");
    EXPECT_NE(systems[0], systems[1]);
    EXPECT_NE(curves[0], curves[1]);
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->csys, systems[1], &found);
    ASSERT_NE(found, nullptr);
    double origin[3], axes[9];
    vis_CoordSysGetOriginVectorsdv(static_cast<vis_CoordSys*>(found), origin, axes);
    ExpectNear(std::vector<double>(axes, axes + 3), {0, 1, 0}, "x axis turned with the instance");
    vis_MProp* carbon = material("CARBON");
    EXPECT_EQ(reals(carbon, 1), std::vector<double>({100}));
    // The corners' thickness at both copies of the corners.
    EXPECT_EQ(m_fil->hasthickness, 1);
    const std::vector<double> thickness = values<double>("THICKNESS.EL");
    ASSERT_EQ(thickness.size(), 16u);
    for (int e = 0; e < 4; ++e) {
        EXPECT_EQ(thickness[static_cast<std::size_t>(4 * e)], 0.2) << e;
        EXPECT_EQ(thickness[static_cast<std::size_t>(4 * e + 2)], 0.2) << e;
    }
}

// A section inside an instance block names the set once, with the instance as its scope.
TEST_F(AbaqusDeckParts, SectionsOfInstanceBlocksNameTheirParts)
{
    read("*Part, name=Empty\n*End Part\n*Assembly, name=Assembly\n*Instance, name=I1, part=Empty\n*Node\n"
         "1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n*Element, type=CPS3\n1, 1, 2, 3\n*Elset, elset=Set-1\n1\n"
         "*Solid Section, elset=Set-1, material=M\n0.1,\n*End Instance\n*End Assembly\n");
    EXPECT_EQ(propertyOf(1), 1);
    EXPECT_EQ(partName(1), "SOLIDSECTION I1.SET-1");
    EXPECT_EQ(name(property(1)), "SOLIDSECTION ELSET_SET-1");
    EXPECT_EQ(reals(property(1), 7), std::vector<double>(4, 0.1));
}

// Every allocation of a read of parts, instances, parameters and amplitudes may fail: the
// read ends with an error and the library frees all it made.
TEST_F(AbaqusDeckParts, ReadingUnderAllocationFailures)
{
    const std::string path =
        write("deck.inp", "*Parameter\nw = 2.0\nh = w * 3\n" + kBeam +
                              "*Assembly, name=A\n*Instance, name=I1, part=Beam\n<h>, 0., 0.\n*End Instance\n"
                              "*Instance, name=I2, part=Beam\n0., 0., 0.\n0., 0., 0., 0., 0., 1., 90.\n*End Instance\n"
                              "*Nset, nset=Tips\nI1.3, I2.3\n*End Assembly\n*Amplitude, name=Ramp\n0., 0., 1., <w>\n");
    EXPECT_TRUE(readsUnderEachAllocationFailure(path));
    clearReports();
    const std::size_t before = allocationCount();
    EXPECT_EQ(openPath(path), 0) << reportText();
    EXPECT_GT(allocationCount() - before, 500u) << "the runs above met that many allocations";
    EXPECT_EQ(numNodes(), 6);
}

TEST_F(AbaqusDeckParts, ScopeKeywordsAndNamesThatCannotBeRead)
{
    const std::string at = "-|0|filename:" + m_dir + "/deck.inp, line:";
    const std::string part = "*Part, name=P\n*Node\n1, 0., 0., 0.\n2, 1., 0., 0.\n*Element, type=T3D2\n1, 1, 2\n";
    struct Case
    {
        std::string deck;
        int error;
        std::string reports;
    };
    const std::vector<Case> cases = {
        {"*Part, name=A.B\n", SYS_ERROR_FORMAT,
         "vdm_ABAFilOpen|12|Part A.B has invalid period in name\n" + at + "1\n-|0|card image:*Part, name=A.B\n"},
        {"*Part\n", SYS_ERROR_VALUE, "vdm_ABAFilOpen|1|keyword= PART, parameter= NAME\n" + at + "1\n-|0|card image:*Part\n"},
        {part + "*Part, name=Q\n", SYS_ERROR_FORMAT,
         "vdm_ABAFil_ReadInput|12|PART detected inside PART P\n" + at + "7\n-|0|card image:*Part, name=Q\n"},
        {part + "*Instance, name=I, part=P\n", SYS_ERROR_FORMAT,
         "vdm_ABAFil_ReadInput|12|INSTANCE detected inside PART P\n" + at + "7\n-|0|card image:*Instance, name=I, part=P\n"},
        {part + "*Assembly, name=A\n", SYS_ERROR_FORMAT,
         "vdm_ABAFil_ReadInput|12|ASSEMBLY detected inside PART P\n" + at + "7\n-|0|card image:*Assembly, name=A\n"},
        {part, SYS_ERROR_FORMAT, "vdm_ABAFil_ReadInput|12|END PART missing for PART P\n"},
        {part + "*End Part\n*Assembly\n", SYS_ERROR_VALUE,
         "vdm_ABAFilOpen|1|keyword= ASSEMBLY, parameter= NAME\n" + at + "8\n-|0|card image:*Assembly\n"},
        {part + "*End Part\n*Assembly, name=A\n*Instance, name=I.1, part=P\n", SYS_ERROR_FORMAT,
         "vdm_ABAFilOpen|12|Instance I.1 has invalid period in name\n" + at +
             "9\n-|0|card image:*Instance, name=I.1, part=P\n"},
        {part + "*End Part\n*Assembly, name=A\n*Instance, name=I\n", SYS_ERROR_VALUE,
         "vdm_ABAFilOpen|1|keyword= INSTANCE, parameter= PART\n" + at + "9\n-|0|card image:*Instance, name=I\n"},
        {part + "*End Part\n*Assembly, name=A\n*Instance, name=I, part=NOPE\n*End Instance\n", SYS_ERROR_VALUE,
         "vdm_ABAFilOpen|1|Part not found, keyword= INSTANCE, part= NOPE\n" + at +
             "9\n-|0|card image:*Instance, name=I, part=NOPE\n"},
        {"*Part, name=P\n*Node, nset=S.1\n1, 0., 0., 0.\n*End Part\n", SYS_ERROR_FORMAT,
         "vdm_ABAFil_ReadInput|12|Set S.1 in part P has invalid period in name\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        EXPECT_EQ(open(c.deck), c.error);
        EXPECT_EQ(takeReports(), c.reports);
        close();
    }
    // Lines of nothing but parts may not ask for the memory of thousands of empty models.
    std::string parts;
    for (int k = 0; k < 5000; ++k)
        parts += "*Part, name=P" + std::to_string(k) + "\n*End Part\n";
    EXPECT_EQ(open(parts + kBeam), SYS_ERROR_VALUE);
    ASSERT_EQ(reports().size(), 3u);
    EXPECT_EQ(reports()[0].detail, "Improper value, keyword= PART");
    clearReports();
    close();
    // Nor may instances multiply a part without end: a part of 100,000 generated nodes placed
    // twenty times by twenty short lines.
    std::string instances = "*Part, name=P\n*Node\n1, 0., 0., 0.\n100000, 1., 0., 0.\n*NGEN\n1, 100000, 1\n"
                            "*Element, type=T3D2\n1, 1, 2\n*End Part\n*Assembly, name=A\n";
    for (int k = 0; k < 20; ++k)
        instances += "*Instance, name=I" + std::to_string(k) + ", part=P\n*End Instance\n";
    EXPECT_EQ(open(instances + "*End Assembly\n"), SYS_ERROR_VALUE);
    ASSERT_EQ(reports().size(), 3u);
    EXPECT_EQ(reports()[0].detail, "Improper value, keyword= INSTANCE");
    clearReports();
    close();
    // After the first scan an instance must exist: assembly-qualified names are reduced to it.
    read(kBeam + "*Assembly, name=A\n*Instance, name=I1, part=Beam\n*End Instance\n*End Assembly\n");
    EXPECT_EQ(vdm_ABAFil_Instance(m_fil, "A.I1.ENDS"), record("I1"));
    EXPECT_EQ(vdm_ABAFil_Instance(m_fil, "A.NOPE.ENDS"), nullptr);
    expectReport("vdm_ABAFilOpen", SYS_ERROR_FORMAT, "Instance NOPE not found");
    m_fil->ierr = 0;
}

} // namespace

} // namespace abaqus_deck_parts_test
