// What the open makes of a database's materials, sections and beam profiles: material and
// element properties and temperature curves, read back through the library's material,
// property and curve datasets.
#include "vdm/tests/OdbBridgeFixture.h"

#include <map>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"

namespace odb_bridge_props_test {

namespace {

// One material per edge case of the materials, in this order (ids 1 ...).
const char* const kMaterials = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "PART-1"
nodes 2
1 0 0 0
2 1 0 0
elements 1 type=B31 geometry=3 nodes=2
1 1 2
material "EMPTY"
material "STEEL"
elastic type=ISOTROPIC rows=1
210000.3 0.3
density rows=1
7.85e-9
conductivity type=ISOTROPIC rows=1
45.5
material "ISO-ORTHO-K"
elastic type=ISOTROPIC rows=1
100 0.25
conductivity type=ORTHOTROPIC rows=1
1 2 3
material "ISO-ANISO-K"
elastic type=ISOTROPIC rows=1
100 0.25
conductivity type=ANISOTROPIC rows=1
1 2 3 4 5 6
material "ORTHO"
elastic type=ORTHOTROPIC rows=1
1 2 3 4 5 6 7 8 9
material "ANISO"
elastic type=ANISOTROPIC rows=1
1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21
material "ENG"
elastic type=ENGINEERING_CONSTANTS rows=1
1 2 3 0.1 0.2 0.3 4 5 6
material "HOT"
elastic type=ISOTROPIC rows=1 temperature=yes
200 0.3 20
density rows=2 temperature=yes
1 20  2 100
specific-heat rows=2 temperature=yes
3 20  4 100
conductivity type=ISOTROPIC rows=3
5 6 7
material "HOTTER"
density rows=2 temperature=yes
8 20  9 100
elastic type=ISOTROPIC rows=2 temperature=yes
300 0.2 20  250 0.25 100
specific-heat rows=2 temperature=yes
10 20  11 100
conductivity type=ISOTROPIC rows=2 temperature=yes
1 20  4 100
material "NO-ROWS"
density rows=0
elastic type=ISOTROPIC rows=0
)FIXTURE";

// Sections of the six kinds and one of another kind, on a mesh whose two elements take the
// homogeneous solid and the composite shell by section assignments.
const char* const kSections = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
material "STEEL"
elastic type=ISOTROPIC rows=1
210000 0.3
material "ORTHO"
elastic type=ORTHOTROPIC rows=1
1 2 3 4 5 6 7 8 9
section "SOLID" kind=HomogeneousSolid material="STEEL"
section "NO-MATERIAL" kind=HomogeneousSolid material="UNOBTAINIUM"
section "CONNECTOR" kind=Connector
section "SHELL" kind=HomogeneousShell material="STEEL" thickness=2.5 int-points=3
section "NODAL" kind=HomogeneousShell material="ORTHO" thickness=2.5 thickness-type=NODAL_ANALYTICAL_FIELD
section "SKIN" kind=Membrane material="STEEL" thickness=0.5
section "PLY" kind=CompositeShell layers=3 symmetric=yes
0.1 3 "STEEL" 0
0.2 5 "ORTHO" 45
0.3 7 "UNOBTAINIUM" "Ori-1"
section "BLOCK" kind=CompositeSolid layers=2
1 1 "STEEL" 30
2 1 "ORTHO" -30
section "BEAM" kind=Beam profile="BOX" material="ORTHO" points=6
1 2  3 4  5 6  7 8  9 10  11 12
section "LOST-BEAM" kind=Beam profile="MISSING" material="STEEL" points=1
1 2
profile "BOX" kind=Box a=1 b=2 t1=0.1 t2=0.2 t3=0.3 t4=0.4
instance "PART-1"
nodes 8
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 0 0 1
6 1 0 1
7 1 1 1
8 0 1 1
elements 1 type=C3D8 geometry=16 nodes=8
1 1 2 3 4 5 6 7 8
elements 1 type=S4 geometry=11 nodes=4
2 5 6 7 8
element-set "BRICK" 1
1
element-set "SKIN" 1
2
section-assignment "BRICK" section="PREFIX01SOLID"
section-assignment "SKIN" section="PREFIX02PLY"
)FIXTURE";

// A material of temperature curves, to add to the sections.
const char* const kHot = "material \"HOT\"\n"
                         "density rows=2 temperature=yes\n1 20  2 100\n"
                         "elastic type=ANISOTROPIC rows=2 temperature=yes\n"
                         "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 20\n"
                         "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 100\n";

// Kit objects loaded from the library's datasets into a table, ended with it.
template <typename T, void (*End)(T*)> struct Loaded
{
    vsy_HashTable* table = vsy_HashTableBegin();
    ~Loaded()
    {
        vsy_HashTableForEach(table, [](void* object) { End(static_cast<T*>(object)); });
        vsy_HashTableEnd(table);
    }
    T* operator[](int id) const
    {
        void* object = nullptr;
        vsy_HashTableLookup(table, id, &object);
        return static_cast<T*>(object);
    }
    int count() const
    {
        int n = 0;
        vsy_HashTableCount(table, &n);
        return n;
    }
};

typedef Loaded<vis_MProp, vis_MPropEnd> Materials;
typedef Loaded<vis_EProp, vis_EPropEnd> Properties;
typedef Loaded<vis_TCurve, vis_TCurveEnd> Curves;

double Single(double value)
{
    return static_cast<float>(value);
}

} // namespace

class OdbBridgeProps : public OdbBridgeTest
{
protected:
    void load(Materials& materials)
    {
        ASSERT_GE(datasetIndex("MATL.T"), 0);
        vdm_LManLoadMProp(m_df, m_lib->library, materials.table, datasetIndex("MATL.T"));
    }
    void load(Properties& properties)
    {
        ASSERT_GE(datasetIndex("PROP.T"), 0);
        vdm_LManLoadEProp(m_df, m_lib->library, properties.table, datasetIndex("PROP.T"));
    }
    void load(Curves& curves)
    {
        ASSERT_GE(datasetIndex("FUNC.T"), 0);
        vdm_LManLoadTCurve(m_df, m_lib->library, curves.table, datasetIndex("FUNC.T"));
    }
    // Opens a fixture of one beam section "B" of the profile statement's profile "P"; the
    // section's property as the datasets give it back.
    vis_EProp* beamOf(const std::string& profile, Properties& properties)
    {
        const std::string fixture = "QUENDOR-ODB-FIXTURE 1\nsection \"B\" kind=Beam profile=\"P\"\nprofile \"P\" " +
                                    profile + "\ninstance \"PART-1\"\nnodes 2\n1 0 0 0\n2 1 0 0\n"
                                              "elements 1 type=B31 geometry=3 nodes=2\n1 1 2\n";
        EXPECT_EQ(open(fixture), 0) << profile << "\n" << reportTexts();
        load(properties);
        return properties[1];
    }
};

// The value flag of a material value: 0 unset, 1 stored, 2 a curve id.
int Flag(vis_MProp* mprop, int type)
{
    int flag = -1;
    vis_MPropValueFlag(mprop, type, &flag);
    return flag;
}

std::vector<double> Values(vis_MProp* mprop, int type, int count)
{
    std::vector<double> values(static_cast<std::size_t>(count), -99.0);
    vis_MPropValueDouble(mprop, type, values.data());
    return values;
}

int CurveId(vis_MProp* mprop, int type)
{
    int id = -1;
    vis_MPropValueId(mprop, type, &id);
    return id;
}

// The values of an element property value (all rows; none when it holds none), read as
// doubles or ints.
template <typename T, void (*Read)(vis_EProp*, int, T*)> std::vector<T> ValuesOf(vis_EProp* eprop, int type)
{
    int nval = 0, rows = 0, datatype = 0;
    vis_EPropValueParams(eprop, type, &nval, &rows, &datatype);
    int flag = 0;
    vis_EPropValueFlag(eprop, type, &flag);
    if (flag != 1 || nval <= 0 || rows <= 0)
        return {};
    std::vector<T> values(static_cast<std::size_t>(nval * rows));
    Read(eprop, type, values.data());
    return values;
}

std::vector<double> Doubles(vis_EProp* eprop, int type)
{
    return ValuesOf<double, vis_EPropValueDouble>(eprop, type);
}

std::vector<int> Ints(vis_EProp* eprop, int type)
{
    return ValuesOf<int, vis_EPropValueInteger>(eprop, type);
}

// The 40 beam dimensions of the values given for the first end, repeated for the second.
std::vector<double> BothEnds(std::vector<double> first)
{
    first.resize(20, 0.0);
    std::vector<double> both = first;
    both.insert(both.end(), first.begin(), first.end());
    return both;
}

TEST_F(OdbBridgeProps, MaterialsTakeTheirTypesAndValues)
{
    ASSERT_EQ(open(kMaterials), 0) << reportTexts();
    expectNoReport();
    Materials m;
    load(m);
    ASSERT_EQ(m.count(), 10);

    // Names and ids in the database's order.
    const char* const names[] = {"EMPTY", "STEEL", "ISO-ORTHO-K", "ISO-ANISO-K", "ORTHO",
                                 "ANISO", "ENG",   "HOT",         "HOTTER",      "NO-ROWS"};
    for (int id = 1; id <= 10; ++id) {
        char name[VIS_NAME_SIZE] = "";
        vis_MPropGetName(m[id], name);
        EXPECT_STREQ(name, names[id - 1]);
    }
    // Material types.
    const std::vector<int> types = {0, 0, 2, 3, 3, 3, 2, 0, 0, 0};
    for (int id = 1; id <= 10; ++id)
        EXPECT_EQ(m[id]->type, types[static_cast<std::size_t>(id - 1)]) << names[id - 1];

    // No behaviour: no value.
    int count = -1;
    vis_MPropValueList(m[1], &count, nullptr);
    EXPECT_EQ(count, 0);

    // Isotropic: E and nu rounded to single precision, density, conductivity 19.
    EXPECT_EQ(Values(m[2], 1, 1), std::vector<double>{Single(210000.3)});
    EXPECT_EQ(Values(m[2], 2, 1), std::vector<double>{Single(0.3)});
    EXPECT_EQ(Values(m[2], 0, 1), std::vector<double>{7.85e-9});
    EXPECT_EQ(Values(m[2], 19, 1), std::vector<double>{Single(45.5)});

    // Isotropic elasticity with orthotropic conductivity: the three-component forms.
    const double g = Single(100) / ((Single(0.25) + 1.0) * 2.0);
    EXPECT_EQ(Values(m[3], 7, 3), (std::vector<double>{100, 100, 100}));
    EXPECT_EQ(Values(m[3], 8, 3), (std::vector<double>{0.25, 0.25, 0.25}));
    EXPECT_EQ(Values(m[3], 9, 3), (std::vector<double>{g, g, g}));
    EXPECT_EQ(Values(m[3], 25, 3), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Flag(m[3], 1), 0);

    // Isotropic elasticity with anisotropic conductivity: the isotropic D, its coupling terms 0.
    const double e = 100, nu = 0.25;
    const double d11 = (1 - nu) * e / ((1 - 2 * nu) * (1 + nu)), d21 = d11 * nu / (1 - nu);
    EXPECT_EQ(Values(m[4], 11, 21), (std::vector<double>{d11, d21, d11, d21, d21, d11, 0, 0, 0, g, 0,
                                                         0,   0,   0,   g,   0,   0,   0, 0, 0, g}));
    EXPECT_EQ(Values(m[4], 26, 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    // Orthotropic: the nine constants, D44 = D1212, D55 = D2323, D66 = D1313.
    EXPECT_EQ(Values(m[5], 11, 21), (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 0, 0, 7, 0,
                                                         0, 0, 0, 9, 0, 0, 0, 0, 0, 8}));
    // Anisotropic: c7..c10 row 4 (12), c11..c15 row 6 (13), c16..c19 and c21 row 5 (23), c20 D65.
    EXPECT_EQ(Values(m[6], 11, 21), (std::vector<double>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 16,
                                                         17, 18, 19, 21, 11, 12, 13, 14, 20, 15}));
    // Engineering constants: type 2, no elastic value.
    vis_MPropValueList(m[7], &count, nullptr);
    EXPECT_EQ(count, 0);

    // A dependent table of one row is stored directly; a table that does not depend on the
    // temperature gives its first row whatever its rows.
    EXPECT_EQ(Flag(m[8], 1), 1);
    EXPECT_EQ(Values(m[8], 1, 1), std::vector<double>{200});
    EXPECT_EQ(Values(m[8], 19, 1), std::vector<double>{5});
    // Tables without rows give nothing.
    vis_MPropValueList(m[10], &count, nullptr);
    EXPECT_EQ(count, 0);
    close();
}

TEST_F(OdbBridgeProps, TemperatureCurvesAreNumberedBehaviourAfterBehaviour)
{
    ASSERT_EQ(open(kMaterials), 0) << reportTexts();
    Materials m;
    load(m);
    Curves c;
    load(c);
    // HOT: density 1, specific heat 2; HOTTER: elastic E 3 and nu 4 (before its density though
    // the fixture lists the density first), density 5, specific heat 6, conductivity 7.
    ASSERT_EQ(c.count(), 7);
    EXPECT_EQ(CurveId(m[8], 0), 1);
    EXPECT_EQ(CurveId(m[8], 20), 2);
    EXPECT_EQ(CurveId(m[9], 1), 3);
    EXPECT_EQ(CurveId(m[9], 2), 4);
    EXPECT_EQ(CurveId(m[9], 0), 5);
    EXPECT_EQ(CurveId(m[9], 20), 6);
    EXPECT_EQ(CurveId(m[9], 19), 7);
    EXPECT_EQ(Flag(m[9], 1), 2);

    const auto points = [&](int id) {
        vis_TCurve* curve = c[id];
        std::vector<double> out;
        if (!curve)
            return out;
        int type = -1, nval = 0;
        vis_TCurveInq(curve, &type, &nval);
        EXPECT_EQ(type, 0);
        for (int p = 0; p < curve->npts; ++p) {
            out.push_back(curve->x[p]);
            for (int k = 0; k < nval; ++k)
                out.push_back(curve->y[p * nval + k]);
        }
        return out;
    };
    EXPECT_EQ(points(1), (std::vector<double>{20, 1, 100, 2}));
    EXPECT_EQ(points(2), (std::vector<double>{20, 3, 100, 4}));
    EXPECT_EQ(points(3), (std::vector<double>{20, 300, 100, 250}));
    EXPECT_EQ(points(4), (std::vector<double>{20, Single(0.2), 100, Single(0.25)}));
    EXPECT_EQ(points(7), (std::vector<double>{20, 1, 100, 4}));
    close();
}

TEST_F(OdbBridgeProps, SectionsOfTheSixKinds)
{
    ASSERT_EQ(open(kSections), 0) << reportTexts();
    expectNoReport();
    Properties p;
    load(p);
    // The connector takes no id: SOLID 1, NO-MATERIAL 2, SHELL 3, NODAL 4, SKIN 5, PLY 6,
    // BLOCK 7, BEAM 8, LOST-BEAM 9.
    ASSERT_EQ(p.count(), 9);
    const char* const names[] = {"SOLID", "NO-MATERIAL", "SHELL", "NODAL", "SKIN", "", "", "BEAM", "LOST-BEAM"};
    const int classes[] = {1, 1, 2, 2, 3, 2, 1, 4, 4};
    for (int id = 1; id <= 9; ++id) {
        char name[VIS_NAME_SIZE] = "";
        vis_EPropGetName(p[id], name);
        EXPECT_STREQ(name, names[id - 1]) << id;
        int eclass = 0;
        vis_EPropGetClass(p[id], &eclass);
        EXPECT_EQ(eclass, classes[id - 1]) << id;
    }

    EXPECT_EQ(Ints(p[1], 0), std::vector<int>{1});
    EXPECT_EQ(Ints(p[2], 0), std::vector<int>{}) << "no material id for an unknown material";

    // Homogeneous shells: one layer with its integration points, wall type 0; the thickness
    // only when it is uniform.
    EXPECT_EQ(Ints(p[3], 96), std::vector<int>{1});
    EXPECT_EQ(Ints(p[3], 100), std::vector<int>{3});
    EXPECT_EQ(Ints(p[3], 89), std::vector<int>{0});
    EXPECT_EQ(Doubles(p[3], 7), (std::vector<double>{2.5, 2.5, 2.5, 2.5}));
    EXPECT_EQ(Ints(p[4], 0), std::vector<int>{2});
    EXPECT_EQ(Ints(p[4], 100), std::vector<int>{5});
    EXPECT_EQ(Doubles(p[4], 7), std::vector<double>{});
    EXPECT_EQ(Ints(p[4], 89), std::vector<int>{0});

    // Membrane: material and thickness.
    EXPECT_EQ(Ints(p[5], 0), std::vector<int>{1});
    EXPECT_EQ(Doubles(p[5], 7), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));

    // Symmetric composite shell of three layers: six, mirrored; the named angle is 0, the
    // unknown material 0.
    EXPECT_EQ(Ints(p[6], 89), std::vector<int>{2});
    EXPECT_EQ(Ints(p[6], 96), std::vector<int>{6});
    EXPECT_EQ(Ints(p[6], 99), (std::vector<int>{1, 2, 0, 0, 2, 1}));
    EXPECT_EQ(Ints(p[6], 100), (std::vector<int>{3, 5, 7, 7, 5, 3}));
    EXPECT_EQ(Doubles(p[6], 97), (std::vector<double>{0.1, 0.2, 0.3, 0.3, 0.2, 0.1}));
    EXPECT_EQ(Doubles(p[6], 98), (std::vector<double>{0, 45, 0, 0, 45, 0}));
    EXPECT_EQ(Ints(p[6], 0), std::vector<int>{});

    // Composite solid: never mirrored.
    EXPECT_EQ(Ints(p[7], 89), std::vector<int>{2});
    EXPECT_EQ(Ints(p[7], 96), std::vector<int>{2});
    EXPECT_EQ(Ints(p[7], 99), (std::vector<int>{1, 2}));
    EXPECT_EQ(Doubles(p[7], 98), (std::vector<double>{30, -30}));

    // Beam: its profile, material and the first four of six output points at both ends.
    EXPECT_EQ(Ints(p[8], 81), std::vector<int>{2});
    EXPECT_EQ(Ints(p[8], 0), std::vector<int>{2});
    EXPECT_EQ(Doubles(p[8], 30), (std::vector<double>{1, 2, 1, 2}));
    EXPECT_EQ(Doubles(p[8], 33), (std::vector<double>{7, 8, 7, 8}));
    // A beam whose profile the database lacks: material and points, no section.
    EXPECT_EQ(Ints(p[9], 81), std::vector<int>{});
    EXPECT_EQ(Doubles(p[9], 82), std::vector<double>{});
    EXPECT_EQ(Ints(p[9], 0), std::vector<int>{1});
    EXPECT_EQ(Doubles(p[9], 30), (std::vector<double>{1, 2, 1, 2}));
    EXPECT_EQ(Doubles(p[9], 31), std::vector<double>{});

    // Sections name the parts of their ids; a section assignment finds its section by the
    // name after the 8-character prefix, and the composite (unnamed) keeps its part's name.
    char part[VIS_NAME_SIZE] = "";
    vis_ConnectPartName(connect(), 8, part);
    EXPECT_STREQ(part, "BEAM");
    vis_ConnectPartName(connect(), 6, part);
    EXPECT_STREQ(part, "PLY");
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, 1), 1);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, 2), 6);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PART, 2), 6);
    vis_ConnectPartName(connect(), 1, part);
    EXPECT_STREQ(part, "SOLID");
    int count = 0;
    vsy_HashTableCount(state()->eprops, &count);
    EXPECT_EQ(count, 9) << "the assignments made no property of their own";
    close();
}

TEST_F(OdbBridgeProps, BeamProfilesBecomeSectionTypesAndDimensions)
{
    struct Case
    {
        const char* profile;
        int type;
        std::vector<double> dimensions; // of the first end; empty: no value 82
        double rotation;                // 0: no value 104
        double offset;                  // 0: no value 23
    };
    const std::vector<Case> cases = {
        {"kind=Circular r=2", 5, {2}, 0, 0},
        {"kind=Box a=1 b=2 t1=0.1 t2=0.2 t3=0.3 t4=0.4", 2, {1, 2, 0.4, 0.2, 0.3, 0.1}, 0, 0},
        {"kind=Box a=1 b=2 t1=0.1 t2=0.2 t3=0.3 t4=0.4 uniform-thickness=yes", 2, {1, 2, 0.1, 0.1, 0.1, 0.1}, 0, 0},
        {"kind=I l=0.25 h=1 b1=0.5 b2=0.6 t1=0.1 t2=0.2 t3=0.3", 4, {0.5, 0.6, 1, 0.1, 0.2, 0.3}, 0, 0.25},
        {"kind=I l=0.25 h=1 b1=0 b2=0.6 t1=0 t2=0.2 t3=0.3", 11, {0.6, 1, 0.2, 0.3}, 0, 0.25},
        {"kind=I l=0.5 h=1 b1=0.5 b2=0 t1=0.1 t2=0 t3=0.3", 11, {0.5, 1, 0.1, 0.3}, 180, 0},
        {"kind=I l=0.5 h=1 b1=0 b2=0 t1=0 t2=0 t3=0.3", 11, {0, 1, 0, 0.3}, 0, 0},
        {"kind=Pipe r=3 t=0.5", 6, {3, 0.5}, 0, 0},
        {"kind=Rectangular a=1 b=2", 8, {1, 2}, 0, 0},
        {"kind=Trapezoidal a=1 b=2 c=3", 9, {1, 3, 2}, 0, 0},
        {"kind=Hexagonal r=4 t=0.25", 10, {4, 0.25}, 0, 0},
        {"kind=L a=1 b=2 t1=0.1 t2=0.2", 3, {1, 2, 0.1, 0.2}, 0, 0},
        {"kind=T b=1 h=2 l=0.5 tf=0.1 tw=0.2", 11, {1, 2, 0.1, 0.2}, 0, 0.5},
    };
    for (const Case& c : cases) {
        Properties p;
        vis_EProp* beam = beamOf(c.profile, p);
        ASSERT_NE(beam, nullptr) << c.profile;
        EXPECT_EQ(Ints(beam, 81), std::vector<int>{c.type}) << c.profile;
        EXPECT_EQ(Doubles(beam, 82), BothEnds(c.dimensions)) << c.profile;
        EXPECT_EQ(Doubles(beam, 104), c.rotation != 0 ? std::vector<double>{c.rotation} : std::vector<double>{})
            << c.profile;
        EXPECT_EQ(Doubles(beam, 23), c.offset != 0 ? (std::vector<double>{c.offset, c.offset}) : std::vector<double>{})
            << c.profile;
        EXPECT_EQ(Doubles(beam, 14), std::vector<double>{}) << c.profile;
        close();
    }
}

TEST_F(OdbBridgeProps, GeneralizedArbitraryAndUnknownProfiles)
{
    {
        // The six section properties for both ends, nothing else.
        Properties p;
        vis_EProp* beam = beamOf("kind=Generalized area=1 i11=2 i12=3 i22=4 j=5 gammaO=7 gammaW=6", p);
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(Ints(beam, 81), std::vector<int>{0});
        const std::map<int, double> values = {{14, 1}, {15, 2}, {16, 4}, {17, 3}, {18, 5}, {25, 6}};
        for (const auto& v : values)
            EXPECT_EQ(Doubles(beam, v.first), (std::vector<double>{v.second, v.second})) << v.first;
        EXPECT_EQ(Doubles(beam, 82), std::vector<double>{});
        close();
    }
    {
        // A profile of a kind this build does not know: a general section of zeros.
        Properties p;
        vis_EProp* beam = beamOf("kind=Channel", p);
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(Ints(beam, 81), std::vector<int>{0});
        EXPECT_EQ(Doubles(beam, 14), (std::vector<double>{0, 0}));
        EXPECT_EQ(Doubles(beam, 25), (std::vector<double>{0, 0}));
        close();
    }
    {
        // Three points, two segments: thicknesses and points repeated for the second end.
        Properties p;
        vis_EProp* beam = beamOf("kind=Arbitrary rows=3 0 0  1 0 0.1  1 1 0.2", p);
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(Ints(beam, 81), std::vector<int>{23});
        EXPECT_EQ(Doubles(beam, 82), BothEnds({}));
        EXPECT_EQ(Ints(beam, 118), std::vector<int>{2});
        EXPECT_EQ(Doubles(beam, 119), (std::vector<double>{0.1, 0.2, 0.1, 0.2}));
        EXPECT_EQ(Doubles(beam, 120), (std::vector<double>{0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1}));
        close();
    }
    {
        // Without rows there are no segments (a count of -1 would be stored otherwise).
        Properties p;
        vis_EProp* beam = beamOf("kind=Arbitrary rows=0", p);
        ASSERT_NE(beam, nullptr);
        expectNoReport();
        EXPECT_EQ(Ints(beam, 81), std::vector<int>{23});
        EXPECT_EQ(Ints(beam, 118), std::vector<int>{});
        EXPECT_EQ(Doubles(beam, 120), std::vector<double>{});
        close();
    }
    {
        // One point: no segment, the point at both ends.
        Properties p;
        vis_EProp* beam = beamOf("kind=Arbitrary rows=1 2 3", p);
        ASSERT_NE(beam, nullptr);
        expectNoReport();
        EXPECT_EQ(Ints(beam, 118), std::vector<int>{0});
        EXPECT_EQ(Doubles(beam, 119), std::vector<double>{});
        EXPECT_EQ(Doubles(beam, 120), (std::vector<double>{2, 3, 2, 3}));
        close();
    }
}

TEST_F(OdbBridgeProps, PropertyDatasetsComeBeforeTheCurves)
{
    ASSERT_EQ(open(std::string(kSections) + kHot), 0) << reportTexts();
    const int materials = datasetIndex("MATL.T"), properties = datasetIndex("PROP.T"), curves = datasetIndex("FUNC.T");
    EXPECT_GE(materials, 0);
    EXPECT_LT(materials, properties);
    EXPECT_LT(properties, curves);
    close();
}

TEST_F(OdbBridgeProps, MemoryFailuresWhileReadingPropertiesEndTheOpenCleanly)
{
    const std::string path = write("props.odb", std::string(kSections) + kHot +
                                                    "profile \"P\" kind=Arbitrary rows=2 0 0 1 1 0.5\n"
                                                    "section \"B\" kind=Beam profile=\"P\"\n");
    const auto openAndClose = [&] { openAndCloseAlone(path, 0); };
    EXPECT_TRUE(forEachAllocationFailure(openAndClose));
}

} // namespace odb_bridge_props_test
