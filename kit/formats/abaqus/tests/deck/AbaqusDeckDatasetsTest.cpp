// The datasets of a read deck: the model's parameters and texts, coordinates in both
// precisions, kit parts named after the element sets of *ELEMENT (or one part with the
// part-ids option), the sets with their names, the global property, and the element and
// node data the library fills itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/state/vis_State.h"

namespace abaqus_deck_datasets_test {

namespace {

using AbaqusDeckDatasets = AbaqusDeckLibTest;

// Four nodes, a CPS4 plate in set PLATE, two T3D2 bars in BARS and one more bar with no ELSET. The
// node set ENDS lists node 4 before node 1.
const std::string kDeck = "*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n4, 0., 1.5, 0.\n"
                          "*ELEMENT, TYPE=CPS4, ELSET=PLATE\n1, 1, 2, 3, 4\n"
                          "*ELEMENT, TYPE=T3D2, ELSET=BARS\n2, 1, 2\n3, 2, 3\n"
                          "*ELEMENT, TYPE=T3D2\n4, 3, 4\n"
                          "*NSET, NSET=ENDS\n4, 1\n";

// The buffer starts empty, so an unwritten name comes back as "". The 81 characters hold 80
// characters and the terminator.
std::string PartName(vis_Connect* c, int id)
{
    char name[81] = "";
    vis_ConnectPartName(c, id, name);
    return name;
}

TEST_F(AbaqusDeckDatasets, TheModelAndItsSets)
{
    read(kDeck);
    const std::vector<int> parameters = values<int>("PARAMETER.INT.T");
    // The integer parameters are a fixed block of 200 words. Only the first 14 are checked; the
    // 14th, 13, matches the format the global property reports below.
    ASSERT_EQ(parameters.size(), 200u);
    EXPECT_EQ(std::vector<int>(parameters.begin(), parameters.begin() + 14),
              (std::vector<int>{4, 4, 2, 6, 0, 0, 0, 0, 0, 0, 2, 0, 0, 13}));
    const std::vector<int> words = values<int>("PARAMETER.HOL.T");
    ASSERT_EQ(words.size(), 200u);
    // The 200 text words are read as bytes. The first 80 bytes are the title, all zeros because
    // the deck has no title line. The next 16 bytes hold the program name padded with zero bytes.
    const char* text = reinterpret_cast<const char*>(words.data());
    EXPECT_EQ(std::string(text, 80), std::string(80, '\0')) << "no title";
    EXPECT_EQ(std::string(text + 80, 16), std::string("ABAQUS") + std::string(10, '\0'));
    // Single-precision coordinates are given in node order, three per node; all z values are 0.
    EXPECT_EQ(values<float>("X.N"), (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1.5f, 0}));
    EXPECT_EQ(values<int>("NID.N"), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(values<int>("EID.E"), (std::vector<int>{1, 2, 3, 4}));
    // The element sets of *ELEMENT name the kit parts of their elements.
    EXPECT_EQ(PartName(connect(), 1), "PLATE");
    EXPECT_EQ(PartName(connect(), 2), "BARS");
    // Bars 2 and 3 share the BARS part. Element 4 comes from an *ELEMENT without ELSET, so it
    // belongs to no part and its association is 0.
    EXPECT_EQ((std::vector<int>{elemAssoc(1, VIS_ASSOC_PART), elemAssoc(2, VIS_ASSOC_PART),
                                elemAssoc(3, VIS_ASSOC_PART), elemAssoc(4, VIS_ASSOC_PART)}),
              (std::vector<int>{1, 2, 2, 0}));
    EXPECT_EQ(attribute("SET.ELEM.T:1", "Name"), "PLATE");
    EXPECT_EQ(values<int>("SET.ELEM.T:1"), (std::vector<int>{1}));
    EXPECT_EQ(attribute("SET.ELEM.T:2", "Name"), "BARS");
    EXPECT_EQ(values<int>("SET.ELEM.T:2"), (std::vector<int>{2, 3}));
    EXPECT_EQ(attribute("SET.NODE.T:1", "Name"), "ENDS");
    // The set is listed as 4, 1 in the deck, yet its dataset gives the nodes as 1, 4.
    EXPECT_EQ(values<int>("SET.NODE.T:1"), (std::vector<int>{1, 4}));
    // The global property says which program wrote the model.
    char program[81] = "";
    // The global property keeps the program name as a string in slot 5 and the format integer in
    // slot 2.
    vis_GPropValueString(m_fil->gprop, 5, program);
    EXPECT_STREQ(program, "ABAQUS");
    int format = 0;
    vis_GPropValueInteger(m_fil->gprop, 2, &format);
    EXPECT_EQ(format, 13);
    // A dataset the library does not offer has index -1.
    EXPECT_GE(datasetIndex("GLOB.INT.T"), 0);
    EXPECT_EQ(datasetIndex("ERS.VEC.E"), -1) << "no element systems in this deck";
}

TEST_F(AbaqusDeckDatasets, OptionsForPrecisionAndParts)
{
    // The options are bits and combine with OR: doubles for the coordinates, and parts from
    // instances instead of from element sets.
    read(kDeck, VDM_ABAFIL_OPT_DOUBLE | VDM_ABAFIL_OPT_PARTIDS);
    EXPECT_EQ(values<double>("X.N"), (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1.5, 0}));
    // With parts from instances a flat deck is one part.
    EXPECT_EQ(PartName(connect(), 1), "PART-1-1");
    for (int e = 1; e <= 4; ++e)
        EXPECT_EQ(elemAssoc(e, VIS_ASSOC_PART), 1) << e;
    EXPECT_EQ(values<int>("PARTID.N"), (std::vector<int>{1, 1, 1, 1}));
    // With part ids on, the element sets no longer assign property ids, so every element keeps
    // property 0.
    EXPECT_EQ(elemAssoc(1, VIS_ASSOC_PROPERTY), 0) << "the sets are no property groups then";
}

// Element local systems, material orientations and nodal thicknesses are kept by keywords
// of later scans; their datasets are filled from the objects those keep.
TEST_F(AbaqusDeckDatasets, ElementAndNodeDataTheLibraryFills)
{
    // The model has one S3 shell on nodes 1 to 3 and one T3D2 bar on nodes 1 and 2. The element
    // data and thicknesses below are filled in by hand after the read.
    read("*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n*ELEMENT, TYPE=S3\n1, 1, 2, 3\n"
         "*ELEMENT, TYPE=T3D2\n2, 1, 2\n");
    // One element-data object is built with a vector for each of the two elements. It is stored in
    // the reader's element-data table under key 28, which the ERS.VEC.E dataset is filled from.
    vis_ElemDat* systems = vis_ElemDatBegin();
    vis_ElemDatSetObject(systems, 2070, m_fil->gridfun);
    vis_ElemDatDef(systems, 2, 4, 0, 1);
    const double vectors[2][3] = {{0.5, 0.25, 1}, {2, 3, 4}};
    vis_ElemDatSetDatadv(systems, 1, 1, vectors[0]);
    vis_ElemDatSetDatadv(systems, 2, 1, vectors[1]);
    vsy_HashTableInsert(m_fil->elemdat, 28, systems);
    // Nodal thicknesses are 0.25 times the node number: 0.25, 0.5 and 0.75 for nodes 1 to 3.
    m_fil->thickness = vis_StateBegin();
    vis_StateDef(m_fil->thickness, 3, 1, 0, 0);
    for (int node = 1; node <= 3; ++node) {
        const double t = 0.25 * node;
        vis_StateSetDatadv(m_fil->thickness, node, &t);
    }
    vdm_Library* library = m_fil->library;
    vdm_Dataset* dataset = nullptr;
    // The datasets are defined only after the objects exist, so the library fills them from those
    // objects. EMT.VEC.E has no stored object and comes out as zeros.
    vdm_LibraryDefOne(library, 1018, "ERS.VEC.E", 6, 2, 3, SYS_FLOAT, &dataset);
    vdm_LibraryDefOne(library, 1061, "EMT.VEC.E", 6, 2, 3, SYS_FLOAT, &dataset);
    vdm_LibraryDefOne(library, 1050, "THICKNESS.EL", 5, 5, 1, SYS_DOUBLE, &dataset);
    // Each element's vector becomes three floats, element 1's first: 0.5, 0.25, 1, then 2, 3, 4.
    EXPECT_EQ(values<float>("ERS.VEC.E"), (std::vector<float>{0.5f, 0.25f, 1, 2, 3, 4}));
    EXPECT_EQ(values<float>("EMT.VEC.E"), (std::vector<float>(6, 0.0f))) << "no orientations: zeros";
    // The shell's three corner thicknesses come first, then two zeros for the bar's two nodes,
    // five values in all.
    EXPECT_EQ(values<double>("THICKNESS.EL"), (std::vector<double>{0.25, 0.5, 0.75, 0, 0}))
        << "shell elements only";
}

} // namespace

namespace {

// The streams of a property or material of a kind, as the library manager reads them.
template <typename T>
std::vector<int> Stream(T* object, int kind, void (*size)(T*, int, int*), void (*save)(T*, int, void*))
{
    int n = 0;
    // The size call gives the count n of doubles in the stream.
    size(object, kind, &n);
    // Doubles take two words each.
    std::vector<int> words(static_cast<std::size_t>(n) * 2 + 1, 0);
    // The buffer is zeroed before the save, so words the save leaves untouched compare equal
    // between the two objects.
    save(object, kind, words.data());
    return words;
}

// Returns null when the table itself is null or the id is not found.
template <typename T> T* Find(vsy_HashTable* table, int id)
{
    void* found = nullptr;
    if (table)
        vsy_HashTableLookup(table, id, &found);
    return static_cast<T*>(found);
}

// A model of every kind of property: the library manager loads equal materials, element
// properties, curves and systems from the datasets, and the elements' orientations,
// directions and nodal thicknesses.
TEST_F(AbaqusDeckDatasets, PropertiesRoundTripThroughTheLibraryManager)
{
    // The deck has a composite shell, a pipe beam and a point mass. Its Steel material has elastic
    // data at two temperatures. It also has two orientations, a cylindrical transform on all nodes
    // and a nodal thickness of 0.5.
    read("*NODE\n1, 0., 0., 0.\n2, 2., 0., 0.\n3, 2., 3., 0.\n4, 0., 3., 0.\n*ELEMENT, TYPE=S4R, ELSET=SHELL\n"
         "1, 1, 2, 3, 4\n*ELEMENT, TYPE=B31, ELSET=BEAM\n2, 1, 2\n*ELEMENT, TYPE=MASS, ELSET=POINT\n3, 3\n"
         "*NSET, NSET=ALL\n1, 2, 3, 4\n*Orientation, name=Ori\n0.,1.,0., -1.,0.,0.\n3, 30.\n"
         "*Orientation, name=Nodal, definition=offset to nodes\n4, 2\n3, 90.\n"
         "*Transform, nset=All, type=C\n0.,0.,0., 0.,0.,1.\n"
         "*Material, name=Steel\n*Elastic\n210000., 0.3, 20.\n200000., 0.3, 200.\n*Density\n7.8E-9\n"
         "*Shell Section, elset=Shell, composite, orientation=Nodal\n0.5, 3, Steel, 45.\n0.5, 3, Steel, -45.\n"
         "*Beam Section, elset=Beam, material=Steel, section=PIPE\n10., 1.\n0., 1., 0.\n*Section Points\n1., 2.\n"
         "*Rotary Inertia, elset=Point, orientation=Ori\n1., 2., 3., 4., 5., 6.\n"
         "*Nodal Thickness\nAll, 0.5\n");
    // The library manager builds a second, separate model from the datasets alone. Each object in
    // it is then compared with the object the reader keeps under the same id.
    vdm_LMan* lman = vdm_LManBegin();
    vis_Model* model = vis_ModelBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, m_df);
    vdm_LManLoadModel(lman, model);
    EXPECT_EQ(vsy_ObjectError(lman), 0);
    EXPECT_TRUE(reports().empty()) << reportText();
    vsy_HashTable *eprops = nullptr, *mprops = nullptr, *curves = nullptr, *systems = nullptr, *elemdat = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_EPROP, &eprops);
    vis_ModelGetHashTable(model, VIS_OBJ_MPROP, &mprops);
    vis_ModelGetHashTable(model, VIS_OBJ_FPROP, &curves);
    vis_ModelGetHashTable(model, VIS_OBJ_COORDSYS, &systems);
    vis_ModelGetHashTable(model, VIS_OBJ_ELEMDAT, &elemdat);
    int count = 0, loaded = 0;
    // The reader keeps three element properties. The loaded model must hold as many.
    EXPECT_EQ(vsy_HashTableCount(m_fil->eprops, &count), 3);
    EXPECT_EQ(vsy_HashTableCount(eprops, &loaded), count);
    // For each of the reader's properties, the loaded copy must have the same name, the same value
    // types in the same slot order, and equal streams of kinds 1 to 3.
    vsy_HashTableVisit(m_fil->eprops, true, [&](int id, void* value) {
        auto* own = static_cast<vis_EProp*>(value);
        vis_EProp* copy = Find<vis_EProp>(eprops, id);
        EXPECT_NE(copy, nullptr) << id;
        if (!copy)
            return;
        EXPECT_EQ(name(copy), name(own)) << id;
        // The same types hold values (the slots' order is that of their first stores), the
        // same values.
        int n[2] = {}, types[2][VIS_EPROP_NUMTYPES + 5] = {};
        vis_EPropValueList(copy, &n[0], types[0]);
        vis_EPropValueList(own, &n[1], types[1]);
        EXPECT_EQ(std::vector<int>(types[0], types[0] + n[0]), std::vector<int>(types[1], types[1] + n[1])) << id;
        for (int kind = 1; kind < 4; ++kind)
            EXPECT_EQ(Stream(copy, kind, vis_EPropStreamSize, vis_EPropStreamSave),
                      Stream(own, kind, vis_EPropStreamSize, vis_EPropStreamSave))
                << id << " " << kind;
    });
    // The material is looked up by the upper-case name, although the deck writes Steel.
    vis_MProp* steel = material("STEEL");
    int steelId = 0;
    vis_MPropGetId(steel, &steelId);
    vis_MProp* loadedSteel = Find<vis_MProp>(mprops, steelId);
    ASSERT_NE(loadedSteel, nullptr);
    for (int kind = 1; kind < 3; ++kind)
        EXPECT_EQ(Stream(loadedSteel, kind, vis_MPropStreamSize, vis_MPropStreamSave),
                  Stream(steel, kind, vis_MPropStreamSize, vis_MPropStreamSave));
    // The curve behind the material's first value must load with the same points.
    const int modulus = curveOf(steel, 1);
    EXPECT_EQ(points(Find<vis_TCurve>(curves, modulus)), points(curve(modulus)));
    // Systems: the orientations' frames and the nodes' cylindrical system.
    EXPECT_EQ(vsy_HashTableCount(m_fil->csys, &count), 3);
    vsy_HashTableVisit(m_fil->csys, true, [&](int id, void* value) {
        auto* copy = Find<vis_CoordSys>(systems, id);
        EXPECT_NE(copy, nullptr) << id;
        if (!copy)
            return;
        auto* own = static_cast<vis_CoordSys*>(value);
        // Each system is compared as twelve doubles, an origin and three vectors, within 1e-6.
        double a[12], b[12];
        vis_CoordSysGetOriginVectorsdv(own, a, a + 3);
        vis_CoordSysGetOriginVectorsdv(copy, b, b + 3);
        for (int k = 0; k < 12; ++k)
            EXPECT_NEAR(a[k], b[k], 1e-6) << id << " " << k;
        EXPECT_EQ(copy->type, own->type) << id;
    });
    // The elements' data: orientation codes and systems, beam directions, nodal thicknesses.
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    ASSERT_NE(c, nullptr);
    // For each element, the loaded model's associations of these four types must equal the
    // reader's.
    for (int e = 1; e <= 3; ++e)
        for (int type : {13, 14, static_cast<int>(VIS_ASSOC_CSYS), static_cast<int>(VIS_ASSOC_PROPERTY)}) {
            int a = 0, b = 0;
            vis_ConnectElemAssoc(c, type, 1, &e, &a);
            vis_ConnectElemAssoc(connect(), type, 1, &e, &b);
            EXPECT_EQ(a, b) << e << " " << type;
        }
    // *Transform covers set All, which holds all four nodes, so every node must carry a nonzero
    // system.
    for (int v = 1; v <= 4; ++v) {
        int a = 0, b = 0;
        vis_ConnectNodeAssoc(c, VIS_ASSOC_CSYS, 1, &v, &a);
        vis_ConnectNodeAssoc(connect(), VIS_ASSOC_CSYS, 1, &v, &b);
        EXPECT_EQ(a, b) << v;
        EXPECT_NE(a, 0);
    }
    // The element data under keys 28 and 29 must match for each of the three elements in three
    // components.
    for (int key : {28, 29}) {
        auto* own = Find<vis_ElemDat>(m_fil->elemdat, key);
        auto* copy = Find<vis_ElemDat>(elemdat, key);
        ASSERT_NE(own, nullptr) << key;
        ASSERT_NE(copy, nullptr) << key;
        for (int e = 1; e <= 3; ++e) {
            double a[3] = {}, b[3] = {};
            vis_ElemDatDatadv(own, e, 1, a);
            vis_ElemDatDatadv(copy, e, 1, b);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(a[k], b[k], 1e-6) << key << " " << e;
        }
    }
    // In the loaded model, the element data under key 2 gives the shell's four corner thicknesses,
    // each 0.5 from *Nodal Thickness.
    auto* thickness = Find<vis_ElemDat>(elemdat, 2);
    ASSERT_NE(thickness, nullptr);
    double t[4] = {};
    vis_ElemDatDatadv(thickness, 1, 1, t);
    EXPECT_EQ(std::vector<double>(t, t + 4), std::vector<double>(4, 0.5));
    // The model's objects are deleted before the model itself is ended, and the manager is ended
    // last.
    vis_ModelDelete(model);
    vis_ModelEnd(model);
    vdm_LManEnd(lman);
}

} // namespace

} // namespace abaqus_deck_datasets_test
