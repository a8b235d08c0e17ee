// The single-line commands of ANSYS input files and what the library builds from them:
// coordinate systems, real constants, target shapes, degenerate forms, property
// combinations, shell thicknesses, sections, tables, units and materials, as small input
// texts; and the elements, properties and materials of the .cdb samples against the files'
// own lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/ansys/tests/input/AnsysInputFixture.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/containers/vsy_List.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/ansys/vis_ANSElem.h"

namespace ansys_input_commands_test {

namespace {

using Doubles = std::vector<double>;

// Nodes 1 .. n at (k, k % 2, z) by N commands.
std::string Nodes(int n, double z = 1.0)
{
    // Each line is "N,id,x,y,z" with x = k and y = k % 2, the integers by std::to_string and z
    // with six decimals. For k = 2 and the default z this gives "N,2,2,0,1.000000", so the even
    // nodes lie at y = 0 and the odd ones at y = 1.
    std::string out;
    for (int k = 1; k <= n; ++k)
        out += "N," + std::to_string(k) + "," + std::to_string(k) + "," + std::to_string(k % 2) + "," +
               std::to_string(z) + "\n";
    return out;
}

// Helpers that read back what a deck built, through the data function m_df and the reader state
// m_fil. Each test first reads a deck with read, open or openPath and then inspects the result.
// close must come before the next deck is read in the same test.
class AnsysInputCommandsTest : public AnsysInputLibTest
{
protected:
    // The connection object is fetched again on each call, so it always matches the deck most
    // recently read. It is null if vdm_DataFunGetObject sets nothing.
    vis_Connect* connect()
    {
        vis_Connect* c = nullptr;
        vdm_DataFunGetObject(m_df, &c);
        return c;
    }
    // The result is {shape, maxi, node count}; maxj and maxk are read but dropped. For example, a
    // linear eight-node brick gives {7, 2, 8} and a collapsed pyramid gives {5, 2, 5}.
    std::vector<int> topology(int index)
    {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(connect(), index, &shape, &maxi, &maxj, &maxk);
        vis_ConnectNumElemNode(connect(), index, &n);
        return {shape, maxi, n};
    }
    // The user ids of an element's nodes, in the kit's order.
    std::vector<int> nodeIds(int index)
    {
        int n = 0;
        // There is room for 64 node indices, and the largest element in these tests has 20. Only
        // the first n entries written by vis_ConnectElemNode are used.
        std::vector<int> nodes(64);
        vis_ConnectElemNode(connect(), index, &n, nodes.data());
        std::vector<int> ids;
        for (int k = 0; k < n; ++k) {
            int id = 0;
            // The connection returns internal node indices. nodeids maps each one back to the user
            // id that appeared on the N command, so tests can compare against the deck's own
            // numbers.
            vis_IdTranGetId(m_fil->nodeids, nodes[static_cast<std::size_t>(k)], &id);
            ids.push_back(id);
        }
        return ids;
    }
    // Queries a single element's association of the given type and returns 0 when it has none. The
    // tests use type 2 as the element's property id and type 3 as its part.
    int assoc(int type, int index)
    {
        int v = 0;
        vis_ConnectElemAssoc(connect(), type, 1, &index, &v);
        return v;
    }
    // The entity indices of a node or element component, in order.
    std::vector<int> members(bool nodes, const char* name)
    {
        // value stays null for an unknown name, so n stays 0 and the result is empty. A missing
        // component and an empty one therefore look alike here, and
        // ComponentOfAnEmptySelectionIsEmpty checks that a component exists with a direct
        // dictionary lookup.
        void* value = nullptr;
        vsy_DictionaryLookup(nodes ? m_fil->nodecompnames : m_fil->elemcompnames, name, &value);
        std::vector<int> out;
        int n = 0;
        if (value)
            vis_IdTranCount(static_cast<vis_IdTran*>(value), 0, &n);
        // The component's translation table is read from position 1 to n. Each entry is an entity
        // index, given in the order the selection held them.
        for (int k = 1; k <= n; ++k) {
            int index = 0;
            vis_IdTranGetId(static_cast<vis_IdTran*>(value), k, &index);
            out.push_back(index);
        }
        return out;
    }
    // Returns null when the number has no material. Tests assert non-null before dereferencing the
    // result, for example to read ->type.
    vis_MProp* material(int number)
    {
        void* value = nullptr;
        vsy_HashTableLookup(m_fil->mprops, number, &value);
        return static_cast<vis_MProp*>(value);
    }
    vis_EProp* property(int id)
    {
        void* value = nullptr;
        vsy_HashTableLookup(m_fil->eprops, id, &value);
        return static_cast<vis_EProp*>(value);
    }
    vis_TCurve* function(int id)
    {
        void* value = nullptr;
        vsy_HashTableLookup(m_fil->tcurves, id, &value);
        return static_cast<vis_TCurve*>(value);
    }
    // A curve's points as x0, y0, x1, y1, ...
    Doubles points(vis_TCurve* curve)
    {
        Doubles out;
        if (!curve)
            return out;
        // Each point emits its abscissa followed by its nval ordinates, which are stored row by
        // row at y[p * nval + c]. A curve with three values per point and two points therefore
        // yields 2 × (1 + 3) = 8 numbers.
        for (int p = 0; p < curve->npts; ++p) {
            out.push_back(curve->x[p]);
            for (int c = 0; c < curve->nval; ++c)
                out.push_back(curve->y[p * curve->nval + c]);
        }
        return out;
    }
    Doubles materialValues(int number, int type, int n)
    {
        // The -1 fill shows a missing material or value apart from a real zero.
        // vis_MPropValueDouble writes into out, so n must cover the value's width: 1 for a scalar,
        // 3 for the orthotropic moduli.
        Doubles out(static_cast<std::size_t>(n), -1.0);
        if (vis_MProp* m = material(number))
            vis_MPropValueDouble(m, type, out.data());
        return out;
    }
    // n at least the value's size (4 for a thickness).
    Doubles propertyValues(int id, int type, int n)
    {
        // Same -1 convention as materialValues. vis_EPropValueDouble writes the whole value into
        // out, so n must be at least its length (4 corner thicknesses for type 7, one entry per
        // layer for type 97).
        Doubles out(static_cast<std::size_t>(n), -1.0);
        if (vis_EProp* p = property(id))
            vis_EPropValueDouble(p, type, out.data());
        return out;
    }
    std::vector<int> warningCodes()
    {
        std::vector<int> out;
        // atoi reads each warning's leading integer and stops at the first non-digit. The tests
        // compare these numbers with VDM_ANSFIL_* codes, and a text with no leading number becomes
        // 0.
        for (const std::string& w : warnings())
            out.push_back(std::atoi(w.c_str()));
        return out;
    }
};

TEST_F(AnsysInputCommandsTest, CoordinateSystems)
{
    // CSYS,5 without LOCAL,5: warning -8 and system 5 stays the current nodal system; LOCAL
    // makes system 11 cylindrical at its origin.
    read("ET,1,185\n" + Nodes(8) +
         "LOCAL,11,1,1.0,2.0,3.0\n"
         "CSYS,5\n"
         "E,1,2,3,4,5,6,7,8\n");
    // The reader still records 5 as the current system even though LOCAL never defined it; the
    // undefined system shows up only as the single warning.
    EXPECT_EQ(m_fil->curcsys, 5);
    EXPECT_EQ(warningCodes(), std::vector<int>{VDM_ANSFIL_UNKNOWN});
    void* value = nullptr;
    vsy_HashTableLookup(m_fil->coordsys, 11, &value);
    ASSERT_NE(value, nullptr);
    auto* cs = static_cast<vis_CoordSys*>(value);
    // LOCAL's second field, 1, selects a cylindrical system, which the kit stores as type 2. The
    // three following fields become the origin checked below.
    EXPECT_EQ(cs->type, 2);
    double origin[3], cosines[9];
    vis_CoordSysGetOriginVectorsdv(cs, origin, cosines);
    EXPECT_EQ(Doubles(origin, origin + 3), (Doubles{1.0, 2.0, 3.0}));
    close();
    // A LOCAL number of 10 or less is an improper value.
    EXPECT_NE(open("ET,1,185\n" + Nodes(8) + "LOCAL,10,0\nE,1,2,3,4,5,6,7,8\n"), 0);
    EXPECT_NE(reportText().find("Improper value, keyword= LOCAL, value= 10"), std::string::npos) << reportText();
}

TEST_F(AnsysInputCommandsTest, RealConstants)
{
    read("ET,1,185\n" + Nodes(8) +
         "R,2,2.0,,4.0\n"
         "RMORE,5.0,6.0\n"
         "R,3,0.1,TEXT\n"
         "R,R5.0,4,,3,7.0,8.0\n"
         "E,1,2,3,4,5,6,7,8\n");
    // values[0] is skipped and count constants follow from values[1]. A set that does not exist
    // gives {-1}, which cannot be mistaken for stored zeros.
    auto set = [&](int n) {
        void* value = nullptr;
        vsy_HashTableLookup(m_fil->reals, n, &value);
        auto* r = static_cast<vdm_ANSFilReal*>(value);
        return r ? Doubles(r->values + 1, r->values + 1 + r->count) : Doubles{-1};
    };
    // R,2 gives 2.0, an empty field read as 0.0, and 4.0. RMORE then appends 5.0 and 6.0 as
    // constants 4 and 5, giving five values.
    EXPECT_EQ(set(2), (Doubles{2.0, 0.0, 4.0, 5.0, 6.0}));
    EXPECT_EQ(set(3), Doubles{-1}) << "a text value stores nothing";
    // In R,R5.0,4,,3,7.0,8.0 the 3 is the starting location, so 7 and 8 become constants 3 and 4.
    // Constants 1 and 2, never given, are 0.
    EXPECT_EQ(set(4), (Doubles{0.0, 0.0, 7.0, 8.0}));
    // There is one warning in total for the deck; RMORE and the R5.0 form add none.
    EXPECT_EQ(warningCodes(), std::vector<int>{VDM_ANSFIL_UNKNOWN});
}

TEST_F(AnsysInputCommandsTest, TargetShapesAndDegenerateForms)
{
    read("ET,1,185\n" + Nodes(8) +
         // nodes 5 to 8 one node: a pyramid
         "E,1,2,3,4,5,5,5,5\n"
         // the target shape applies to every element type while current
         "TSHAP,TRIA\n"
         "E,1,2,3\n"
         "TSHAP,TRI6\n"
         "E,1,2,3,4,5,6\n"
         "TSHAP,QUAD\n"
         "E,1,2,3,4\n"
         "TSHAP,NONE\n"
         "E,1,2,3,4,5,6,7,8\n");
    // Five E commands make five elements, and each TSHAP changes only the elements that follow it.
    ASSERT_EQ(m_fil->numelems, 5);
    // E,1,2,3,4,5,5,5,5 repeats node 5 in positions M to P. This collapses the brick to shape 5,
    // still linear (maxi 2), with the five distinct nodes 1 to 5.
    EXPECT_EQ(topology(1), (std::vector<int>{5, 2, 5}));
    EXPECT_EQ(assoc(15, 1), 6);
    EXPECT_EQ(nodeIds(1), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(topology(2), (std::vector<int>{2, 2, 3})) << "TRIA: a three-node triangle";
    EXPECT_EQ(topology(3), (std::vector<int>{2, 3, 6})) << "TRI6: a six-node triangle";
    EXPECT_EQ(topology(4), (std::vector<int>{3, 2, 4})) << "QUAD: a four-node quadrilateral";
    // After TSHAP,NONE the type's own shape returns: a full linear brick of eight nodes.
    EXPECT_EQ(topology(5), (std::vector<int>{7, 2, 8}));
}

TEST_F(AnsysInputCommandsTest, SharedPropertiesAndShellThickness)
{
    read("ET,1,185\nET,2,63\n" + Nodes(8) +
         "R,1,2.0,0.0\n"
         "R,3,0.5\n"
         "TYPE,1\nMAT,1\nREAL,3\nSECNUM,0\n"
         "E,1,2,3,4,5,6,7,8\n"
         "E,1,2,3,4,5,6,7,8\n"
         "TYPE,2\nREAL,1\n"
         "E,1,2,3,4\n");
    // Material 1, real set 3 and no section: one property, id 3.
    EXPECT_EQ(assoc(2, 1), 3);
    // The second element has the same TYPE, MAT, REAL and SECNUM as the first, so it reuses
    // property 3 instead of creating another.
    EXPECT_EQ(assoc(2, 2), 3);
    ASSERT_NE(property(3), nullptr);
    int eclass = 0;
    vis_EPropGetClass(property(3), &eclass);
    EXPECT_EQ(eclass, 1);
    // SHELL63 with R1 = 2 and R2 .. R4 0: thickness 2 at every corner.
    const int shell = assoc(2, 3);
    EXPECT_EQ(shell, 1);
    // Value type 7 holds one thickness per corner. R,1,2.0,0.0 gives R1 = 2 with the rest zero, so
    // every corner gets 2.
    EXPECT_EQ(propertyValues(shell, 7, 4), (Doubles{2.0, 2.0, 2.0, 2.0}));
    int material = 0;
    // Integer value 0 of the property is the material number, taken from the MAT,1 that was
    // current for all three elements.
    vis_EPropValueInteger(property(shell), 0, &material);
    EXPECT_EQ(material, 1);
    // THICKNESS.EL has one entry per element node: 8 + 8 zeros for the two bricks, then 4 values
    // of 2 for the shell. That makes 20 in all.
    EXPECT_EQ(values<double>("THICKNESS.EL"), (Doubles{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2}));
}

TEST_F(AnsysInputCommandsTest, Sections)
{
    read("ET,1,181\n" + Nodes(4) +
         "SECTYPE,2,SHELL,,Plate\n"
         "SECBLOCK,2\n"
         "0.25,0,45.0,3\n"
         "0.5,7,0.0,5\n"
         "SECTYPE,5,BEAM,RECT\n"
         "SECDATA,0.1,0.2\n"
         "SECTYPE,6,SOIL\n"
         "SECNUM,2\nMAT,4\nREAL,9\n"
         "E,1,2,3,4\n");
    // A SECNUM names the element's property, so the section number 2 becomes the property id and
    // REAL,9 is not used for it.
    const int id = assoc(2, 1);
    EXPECT_EQ(id, 2) << "the section's number";
    vis_EProp* p = property(id);
    ASSERT_NE(p, nullptr);
    char name[VIS_NAME_SIZE] = {};
    vis_EPropGetName(p, name);
    EXPECT_STREQ(name, "Plate");
    // Type 97 lists the layer thicknesses in SECBLOCK order, taken from the first field of each
    // layer line.
    EXPECT_EQ(propertyValues(id, 97, 2), (Doubles{0.25, 0.5}));
    // The total thickness is the sum of the layers: 0.25 + 0.5 = 0.75.
    EXPECT_EQ(propertyValues(id, 7, 4)[0], 0.75);
    int materials[2] = {};
    // Type 99 gives the material of each layer, taken from the second field of each layer line.
    vis_EPropValueInteger(p, 99, materials);
    EXPECT_EQ(materials[0], 4) << "a layer material 0 is the element's";
    EXPECT_EQ(materials[1], 7);
    void* value = nullptr;
    vsy_HashTableLookup(m_fil->sections, 5, &value);
    ASSERT_NE(value, nullptr);
    Doubles dims(40, -1.0);
    // The RECT beam's dimensions are read as type 82 into 40 slots. The checks expect the SECDATA
    // values in slots 0 and 1, the first one repeated in slot 20, and slot 2 zero.
    vis_EPropValueDouble(static_cast<vis_EProp*>(value), 82, dims.data());
    EXPECT_EQ(dims[0], 0.1);
    EXPECT_EQ(dims[1], 0.2);
    EXPECT_EQ(dims[20], 0.1);
    EXPECT_EQ(dims[2], 0.0);
    char beam[VIS_NAME_SIZE] = {};
    vis_EPropGetName(static_cast<vis_EProp*>(value), beam);
    // The SECTYPE line gave no name, so the section is named from its kind and number.
    EXPECT_STREQ(beam, "BEAM SECID_5");
    EXPECT_EQ(warningCodes(), std::vector<int>{VDM_ANSFIL_UNKNOWN}) << "SOIL is no section type";
    close();
    // A section keeps 4096 layers; the records of the others are read past.
    std::string layers = "SECTYPE,3,SHELL\nSECBLOCK,4100\n";
    for (int k = 0; k < 4100; ++k)
        layers += "0.001,1,0.0,3\n";
    read("ET,1,181\n" + Nodes(4) + layers + "SECNUM,3\nE,1,2,3,4\n");
    vsy_HashTableLookup(m_fil->sections, 3, &value);
    ASSERT_NE(value, nullptr);
    int n = 0;
    vis_EPropValueInteger(static_cast<vis_EProp*>(value), 96, &n);
    // Type 96 is the layer count, capped at 4096.
    EXPECT_EQ(n, 4096);
    // No warning means the four extra layer lines were read as data, not as commands. The element
    // after them is also still read.
    EXPECT_TRUE(warnings().empty()) << "no layer record read as a command";
    EXPECT_EQ(m_fil->numelems, 1);
}

TEST_F(AnsysInputCommandsTest, ParametersAndTables)
{
    // *SET,X,2 makes N,X create node 2. The substr keeps Nodes(8) from "N,3" onward, and node 1 is
    // added by hand, so all eight nodes exist without N,2.
    read("ET,1,185\n"
         "*SET,X,2\n"
         "N,X,0,0,0\n" +
         Nodes(8).substr(Nodes(8).find("N,3")) + "N,1,0,0,0\n"
         "*DIM,T,TABLE,3,1,1\n"
         "*PREAD,T\n"
         "0 1 2 3\n"
         "0 10 20 30\n"
         "END\n"
         "*DIM,U,TABLE,3,1,1\n"
         "*PREAD,U\n"
         "0 1 2\n"
         "END\n"
         "E,1,2,3,4,5,6,7,8\n");
    int index = 0;
    vis_IdTranIndex(m_fil->nodeids, 2, &index);
    EXPECT_NE(index, 0) << "node 2 made through the parameter";
    // Table T is function 1. Its first line holds a leading 0 and the abscissae 1 2 3, and its
    // second line a 0 and the values 10 20 30.
    EXPECT_EQ(points(function(1)), (Doubles{1, 10, 2, 20, 3, 30}));
    // Points not given are 0 (the curve keeps its points in the order of their abscissae).
    EXPECT_EQ(points(function(2)), (Doubles{0, 0, 1, 0, 2, 0}));
    close();
    // Table sizes beyond what the file can hold size nothing.
    EXPECT_NE(open("ET,1,185\n" + Nodes(8) + "*DIM,T,TABLE,2000000000,1000,1\nE,1,2,3,4,5,6,7,8\n"), 0);
    EXPECT_NE(reportText().find("Improper value, keyword= *DIM"), std::string::npos);
}

TEST_F(AnsysInputCommandsTest, Units)
{
    struct Case
    {
        const char* label;
        int length, mass, temperature;
    };
    // Each label is read as its own deck and closed before the next. The /UNITS line comes after
    // the element, so it is accepted late in the file.
    for (const Case& c : {Case{"BFT", 9, 104, 304}, Case{"SI", 1, 101, 301}, Case{"MPA", 3, 105, 302}}) {
        read("ET,1,185\n" + Nodes(8) + "E,1,2,3,4,5,6,7,8\n/UNITS," + c.label + "\n");
        ASSERT_NE(m_fil->units, nullptr) << c.label;
        int v = 0;
        // vis_UnitsGetBase queries base kinds 1, 2, 4 and 7, and each label expects its own
        // length, mass and temperature codes. Kind 7 is 501 for all three labels.
        vis_UnitsGetBase(m_fil->units, 1, &v);
        EXPECT_EQ(v, c.length) << c.label;
        vis_UnitsGetBase(m_fil->units, 2, &v);
        EXPECT_EQ(v, c.mass) << c.label;
        vis_UnitsGetBase(m_fil->units, 4, &v);
        EXPECT_EQ(v, c.temperature) << c.label;
        vis_UnitsGetBase(m_fil->units, 7, &v);
        EXPECT_EQ(v, 501) << c.label;
        close();
    }
}

TEST_F(AnsysInputCommandsTest, Materials)
{
    read("ET,1,185\n" + Nodes(8) + "E,1,2,3,4,5,6,7,8\n"
         "MP,EX,1,2E5\n"
         "MP,DENS,1,7.8\n"
         "MP,EX,2,1\n"
         "MP,EY,2,2\n"
         "MPTEMP,1,20,100\n"
         "MPDATA,EX,3,1,2.0E5,1.9E5\n"
         "MP,EX,4,10,0.5\n");
    // Isotropic, with the default Poisson ratio.
    ASSERT_NE(material(1), nullptr);
    // EX and DENS alone give type 0, isotropic.
    EXPECT_EQ(material(1)->type, 0);
    EXPECT_EQ(materialValues(1, 1, 1), Doubles{2e5});
    // The deck sets no NUXY, yet the ratio reads 0.3.
    EXPECT_EQ(materialValues(1, 2, 1), Doubles{0.3});
    // Value type 0 holds the density.
    EXPECT_EQ(materialValues(1, 0, 1), Doubles{7.8});
    // Orthotropic: the moduli as one triple.
    ASSERT_NE(material(2), nullptr);
    // Different EX and EY make material 2 type 2.
    EXPECT_EQ(material(2)->type, 2);
    // Type 7 holds the moduli EX, EY and EZ; EZ was never given, so it is 0.
    EXPECT_EQ(materialValues(2, 7, 3), (Doubles{1.0, 2.0, 0.0}));
    // A table of two temperatures: a function of two points.
    int id = 0;
    // MPDATA over the two MPTEMP temperatures does not store a constant. Value 1 instead holds the
    // id of a function, which must be nonzero.
    vis_MPropValueId(material(3), 1, &id);
    ASSERT_NE(id, 0);
    EXPECT_EQ(points(function(id)), (Doubles{20, 2e5, 100, 1.9e5}));
    // A polynomial over the table's temperatures.
    vis_MPropValueId(material(4), 1, &id);
    // MP,EX,4,10,0.5 is the polynomial 10 + 0.5·T. At T = 20 it gives 10 + 10 = 20, and at T = 100
    // it gives 10 + 50 = 60, which is sampled at the table's temperatures.
    EXPECT_EQ(points(function(id)), (Doubles{20, 20, 100, 60}));
}

TEST_F(AnsysInputCommandsTest, OrthotropicMaterials)
{
    read("ET,1,185\n" + Nodes(8) + "E,1,2,3,4,5,6,7,8\n"
         "MPTEMP,1,20,100\n"
         "MPDATA,EX,5,1,1.0,2.0\n"
         "MPDATA,EY,5,1,3.0,4.0\n"
         "MPTEMP\n"
         "MP,EX,6,2.0\n"
         "MP,EY,6,4.0\n"
         "MP,NUXY,6,0.3\n");
    // Moduli over two temperatures: one function of three values per point, EZ missing as 0.
    ASSERT_NE(material(5), nullptr);
    EXPECT_EQ(material(5)->type, 2);
    int id = 0;
    vis_MPropValueId(material(5), 7, &id);
    ASSERT_NE(id, 0);
    // At each temperature the function holds the triple (EX, EY, EZ): (1, 3, 0) at 20 and (2, 4,
    // 0) at 100.
    EXPECT_EQ(points(function(id)), (Doubles{20, 1, 3, 0, 100, 2, 4, 0}));
    // The minor Poisson ratio NUXY becomes the major one: NUXY times EX over EY.
    EXPECT_EQ(materialValues(6, 8, 3), (Doubles{0.3 * 2.0 / 4.0, 0.0, 0.0}));
}

TEST_F(AnsysInputCommandsTest, IncompatibleTemperatureDependency)
{
    EXPECT_NE(open("ET,1,185\n" + Nodes(8) + "E,1,2,3,4,5,6,7,8\nMPTEMP,1,20,100\nMPDATA,EX,1,1,5.0\n"), 0);
    EXPECT_NE(reportText().find("Incompatible temperature dependency for EX,1"), std::string::npos) << reportText();
}

TEST_F(AnsysInputCommandsTest, SelectionsAndComponents)
{
    read("ET,1,185\n" + Nodes(12) +
         "MAT,1\nE,1,2,3,4,5,6,7,8\n"
         "MAT,2\nE,1,2,3,4,5,6,7,8\nE,1,2,3,4,5,6,7,8\n"
         "NSEL,S,NODE,,1,3\n"
         "NSEL,R,NODE,,5,11,2\n"
         "CM,NODES,NODE\n"
         "ESEL,S,MAT,,2\n"
         "CM,MAT2,ELEM\n"
         "ESEL,INVE\n"
         "CM,OTHERS,ELEM\n"
         "ESEL,S,ELEM,,NOSUCH\n");
    // R behaves as S: the earlier selection is cleared.
    EXPECT_EQ(members(true, "NODES"), (std::vector<int>{5, 7, 9, 11}));
    // ESEL,S,MAT,,2 picks elements 2 and 3, the two made under MAT,2.
    EXPECT_EQ(members(false, "MAT2"), (std::vector<int>{2, 3}));
    // INVE flips the current element selection, leaving element 1.
    EXPECT_EQ(members(false, "OTHERS"), (std::vector<int>{1}));
    // The missing component in both passes; CM belongs to the first pass.
    EXPECT_EQ(warningCodes(), (std::vector<int>{VDM_ANSFIL_MISSING, VDM_ANSFIL_UNHANDLED, VDM_ANSFIL_UNHANDLED,
                                                VDM_ANSFIL_UNHANDLED, VDM_ANSFIL_MISSING}));
    close();
    // NSEL comes before any node exists, so the reader reports it as out of place and open fails.
    EXPECT_NE(open("ET,1,185\nNSEL,ALL\n" + Nodes(8) + "E,1,2,3,4,5,6,7,8\n"), 0);
    EXPECT_NE(reportText().find("Command out of place, keyword= NSEL"), std::string::npos) << reportText();
}

// A component made on a selection that chose nothing is empty; only a deck that never
// selects gives every entity. The restraints of "ALL" follow the same rule.
TEST_F(AnsysInputCommandsTest, ComponentOfAnEmptySelectionIsEmpty)
{
    read("ET,1,185\n" + Nodes(8) +
         "E,1,2,3,4,5,6,7,8\nE,1,2,3,4,5,6,7,8\n"
         "CM,BEFORE,ELEM\n"         // no selection command yet: both elements
         "CM,NBEFORE,NODE\n"        // all 8 nodes
         "ESEL,S,ELEM,,99\n"        // no element 99: nothing chosen
         "CM,MISSED,ELEM\n"
         "ESEL,ALL\n"
         "ESEL,U,ELEM,,2\n"
         "CM,FIRST,ELEM\n"
         "NSEL,NONE\n"
         "CM,NOTHING,NODE\n"
         "D,ALL,UX,1.0\n");
    // No selection command has run yet, so CM takes every element and every node.
    EXPECT_EQ(members(false, "BEFORE"), (std::vector<int>{1, 2}));
    EXPECT_EQ(members(true, "NBEFORE"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    void* missed = nullptr;
    vsy_DictionaryLookup(m_fil->elemcompnames, "MISSED", &missed);
    // The lookup goes straight to the dictionary because members() would also return {} for a name
    // that is missing.
    EXPECT_NE(missed, nullptr) << "the empty component exists";
    EXPECT_EQ(members(false, "MISSED"), std::vector<int>{});
    // ESEL,ALL restores both elements, then U drops element 2.
    EXPECT_EQ(members(false, "FIRST"), std::vector<int>{1});
    EXPECT_EQ(members(true, "NOTHING"), std::vector<int>{});
    // D,ALL on the empty node selection restrains no node.
    void* value = nullptr;
    vsy_HashTableLookup(m_fil->rcases, 1, &value);
    ASSERT_NE(value, nullptr);
    // Restraint case 1 exists, but D,ALL with nothing selected leaves type 0, no restraint, on tag
    // 1 of every node.
    for (int node = 1; node <= 8; ++node) {
        int type = -1, master = 0;
        double v[2] = {};
        vis_RCaseSPCdv(static_cast<vis_RCase*>(value), node, 1, &type, v, &master);
        EXPECT_EQ(type, 0) << node;
    }
}

// The first selection command starts from every entity: adding keeps them all, unselecting
// leaves the others.
TEST_F(AnsysInputCommandsTest, FirstSelectionStartsFromEveryEntity)
{
    read("ET,1,185\n" + Nodes(8) + "E,1,2,3,4,5,6,7,8\nE,1,2,3,4,5,6,7,8\n"
         "NSEL,A,NODE,,3\nCM,ADDED,NODE\n"
         "ESEL,STAT\nCM,STATE,ELEM\n"
         "ESEL,U,ELEM,,1\nCM,LEFT,ELEM\n");
    // NSEL,A is the first selection, so it starts from all eight nodes, and adding node 3 changes
    // nothing.
    EXPECT_EQ(members(true, "ADDED"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // ESEL,STAT leaves the selection as it is: both elements.
    EXPECT_EQ(members(false, "STATE"), (std::vector<int>{1, 2}));
    EXPECT_EQ(members(false, "LEFT"), std::vector<int>{2});
    close();
    read("ET,1,185\n" + Nodes(8) + "E,1,2,3,4,5,6,7,8\n"
         "NSEL,U,NODE,,2,7\nCM,KEPT,NODE\n");
    EXPECT_EQ(members(true, "KEPT"), (std::vector<int>{1, 8}));
}

TEST_F(AnsysInputCommandsTest, RestraintsLoadsAndSolutions)
{
    read("ET,1,185\n" + Nodes(8) + "E,1,2,3,4,5,6,7,8\n"
         "/TITLE,Two steps\n"
         "ANTYPE,STATIC\n"
         "NSEL,S,NODE,,1,3\n"
         "D,ALL,ALL\n"
         "D,8,UZ,0.25\n"
         "OUTRES,NSOL\n"
         "F,4,FX,10.0\n"
         "SOLVE\n"
         "F,5,FY,2.0\n"
         "SOLVE\n"
         "ANTYPE,3\n");
    // D,ALL,ALL on a structural model: degrees of freedom 1 to 6 of the selected nodes.
    void* value = nullptr;
    vsy_HashTableLookup(m_fil->rcases, 1, &value);
    ASSERT_NE(value, nullptr);
    auto* r = static_cast<vis_RCase*>(value);
    // Nodes 1 to 3 are selected and get type 1 on tags 1 to 6. Node 4 lies outside the selection
    // and stays at type 0.
    for (int node = 1; node <= 4; ++node)
        for (int tag = 1; tag <= 6; ++tag) {
            int type = -1, master = 0;
            double v[2] = {};
            vis_RCaseSPCdv(r, node, tag, &type, v, &master);
            EXPECT_EQ(type, node <= 3 ? 1 : 0) << node << " " << tag;
        }
    int type = 0, master = 0;
    double v[2] = {};
    // D,8,UZ,0.25 restrains tag 3 of node 8 with a value, giving type 2 and v[0] = 0.25.
    vis_RCaseSPCdv(r, 8, 3, &type, v, &master);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(v[0], 0.25);
    // Case 2 also holds the loads of case 1.
    auto force = [&](int c, int node) {
        void* found = nullptr;
        vsy_HashTableLookup(m_fil->lcases, c, &found);
        Doubles f(3, -1.0);
        if (found)
            vis_LCaseConcdv(static_cast<vis_LCase*>(found), node, 1, f.data());
        return f;
    };
    EXPECT_EQ(force(1, 4), (Doubles{10, 0, 0}));
    // The force on node 4 from before the first SOLVE is still present in case 2.
    EXPECT_EQ(force(2, 4), (Doubles{10, 0, 0}));
    EXPECT_EQ(force(2, 5), (Doubles{0, 2, 0}));
    // Each SOLVE closes a load case, giving 2. The restraints do not change between the solves, so
    // they share one case.
    EXPECT_EQ(m_fil->numlcases, 2);
    EXPECT_EQ(m_fil->numrcases, 1);
    // Two solution properties; ANTYPE,3 records -8 and leaves the analysis.
    int count = 0;
    vsy_ListCount(m_fil->sprops, &count);
    ASSERT_EQ(count, 2);
    // The analysis set by ANTYPE,STATIC stays 1 after the rejected ANTYPE,3.
    EXPECT_EQ(m_fil->analysis, 1);
    EXPECT_EQ(warningCodes(), std::vector<int>{VDM_ANSFIL_UNKNOWN});
    vis_SProp* first = nullptr;
    vis_SProp* second = nullptr;
    vsy_ListGet(m_fil->sprops, 0, reinterpret_cast<void**>(&first));
    vsy_ListGet(m_fil->sprops, 1, reinterpret_cast<void**>(&second));
    ASSERT_TRUE(first && second);
    int i = 0;
    // Each solution property points to its cases: the first to restraint case 1 through value 8,
    // and the second to load case 2 through value 3.
    vis_SPropValueInteger(first, 8, &i);
    EXPECT_EQ(i, 1) << "restraint case";
    vis_SPropValueInteger(second, 3, &i);
    EXPECT_EQ(i, 2) << "load case";
    vis_SPropValueInteger(second, 22, &i);
    EXPECT_EQ(i, 2);
    vis_SPropValueInteger(first, 0, &i);
    EXPECT_EQ(i, 1) << "structural";
    int results[2] = {};
    // OUTRES,NSOL makes value 31 of the first solution property {1, 15}.
    vis_SPropValueInteger(first, 31, results);
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 15);
    char title[VIS_NAME_SIZE] = {};
    // Value 19 of the first solution property holds the /TITLE text.
    vis_SPropValueString(first, 19, title);
    EXPECT_STREQ(title, "Two steps");
}

TEST_F(AnsysInputCommandsTest, ConstraintsCoupledSetsAndRotatedNodes)
{
    read("ET,1,185\n" + Nodes(8) + "E,1,2,3,4,5,6,7,8\n"
         "LOCAL,12,0,0,0,0,90\n"
         "CSYS,12\n"
         "NROTAT,2,4\n"
         "CSYS,0\n"
         "M,5,UX\n"
         "CP,R5.0,1,7,UY,1,2,3\n"
         "CP,R5.0,1,7,UY,4\n"
         "CE,1,0.5,1,UX,1.0,2,UY,-1.0\n"
         "CE,HIGH,,3,UZ,2.0\n"
         "CECMOD,1,0.75\n"
         "CE,R5.0,DEFI,2,4,0.0\n"
         "CE,R5.0,,5,ROTX,3.0,6,ROTY,4.0\n");
    // NROTAT rotates nodes 2 to 4 while CSYS,12 is current, so their nodal system is 12. Nodes 1
    // and 5 stay in system 0.
    for (int node = 1; node <= 5; ++node) {
        int system = 0;
        vis_ConnectNodeAssoc(connect(), 4, 1, &node, &system);
        EXPECT_EQ(system, node >= 2 && node <= 4 ? 12 : 0) << node;
    }
    void* value = nullptr;
    vsy_HashTableLookup(m_fil->rcases, 1, &value);
    ASSERT_NE(value, nullptr);
    auto* r = static_cast<vis_RCase*>(value);
    auto spc = [&](int node, int tag) {
        int type = -1, master = 0;
        double v[2] = {};
        vis_RCaseSPCdv(r, node, tag, &type, v, &master);
        return std::vector<int>{type, master};
    };
    // M,5,UX marks node 5's tag 1 as VIS_RCASE_VALUE with no master.
    EXPECT_EQ(spc(5, 1), (std::vector<int>{VIS_RCASE_VALUE, 0})) << "a master freedom";
    // Coupled set 1 on UY (tag 2) makes node 1, the first in its list, the master of nodes 2 and
    // 3. The second CP line adds node 4 to the same set.
    EXPECT_EQ(spc(2, 2), (std::vector<int>{VIS_RCASE_MASTER, 1}));
    EXPECT_EQ(spc(3, 2), (std::vector<int>{VIS_RCASE_MASTER, 1}));
    EXPECT_EQ(spc(4, 2), (std::vector<int>{VIS_RCASE_MASTER, 1})) << "a set seen before keeps its master";
    ASSERT_NE(m_fil->mcase, nullptr);
    auto equation = [&](int index) {
        int n = 0, nodes[8] = {}, tags[8] = {};
        double coefficients[8] = {}, rhs = -1.0;
        // Fills the node count, the nodes, the tags, the coefficients and the right-hand side of
        // equation index. Eight slots cover the largest equation here.
        vis_MCaseMPCdv(m_fil->mcase, index, &n, nodes, tags, coefficients, &rhs);
        Doubles out{rhs};
        for (int k = 0; k < n; ++k) {
            out.push_back(nodes[k]);
            out.push_back(tags[k]);
            out.push_back(coefficients[k]);
        }
        return out;
    };
    // CE,1 gives two terms, CE,HIGH appends node 3's UZ term to set 1, and CECMOD,1 sets the
    // constant to 0.75. The result is 0.75 = 1.0·u1(UX) − 1.0·u2(UY) + 2.0·u3(UZ).
    EXPECT_EQ(equation(1), (Doubles{0.75, 1, 1, 1.0, 2, 2, -1.0, 3, 3, 2.0}));
    // Equation 4 has a constant of 0 and tags 4 and 5 for ROTX and ROTY, with coefficients 3 and
    // 4.
    EXPECT_EQ(equation(4), (Doubles{0.0, 5, 4, 3.0, 6, 5, 4.0}));
}

TEST_F(AnsysInputCommandsTest, BodyPartsFromComments)
{
    read("ET,1,185\n" + Nodes(8) +
         "/COM, Elements for Body 3 Wheel\n"
         "E,1,2,3,4,5,6,7,8\n",
         VDM_ANSFIL_OPT_BODYPARTS);
    // With VDM_ANSFIL_OPT_BODYPARTS, the /COM line makes the following element part 3 and names
    // that part from the rest of the comment.
    EXPECT_EQ(assoc(3, 1), 3);
    char name[VIS_NAME_SIZE] = {};
    vis_ConnectPartName(connect(), 3, name);
    EXPECT_STREQ(name, "Wheel");
}

TEST_F(AnsysInputCommandsTest, ElementLoadsRigidRegionsAndMeshElements)
{
    read("ET,1,185\nET,2,63\nET,3,200\nKEYOPT,3,1,6\n" + Nodes(8) +
         "TYPE,1\nE,1,2,3,4,5,6,7,8\n"
         "TYPE,2\nE,1,2,3,4\n"
         "TYPE,3\nE,5,6,7,8\n"
         "CERIG,1,5,UXYZ\n"
         "CERIG,2,6,RXYZ\n"
         "SFE,1,1,PRES,,10.0\n"
         "SFE,2,1,PRES,,5.0\n"
         "BFE,1,1,HGEN,3.0\n");
    // The three E commands make elements 1 to 3, and the two CERIG lines add elements 4 and 5, one
    // for each dependent node.
    ASSERT_EQ(m_fil->numelems, 5);
    EXPECT_EQ(nodeIds(3), (std::vector<int>{5, 6, 7, 8}));
    // The MESH200 element with KEYOPT(1) 6 becomes a linear four-node quadrilateral.
    EXPECT_EQ(topology(3), (std::vector<int>{3, 2, 4})) << "MESH200 with KEYOPT(1) 6";
    // Rigid regions: two-node elements of class 10 whose property holds the freedoms.
    for (int e : {4, 5}) {
        EXPECT_EQ(topology(e), (std::vector<int>{0, 2, 2})) << e;
        EXPECT_EQ(assoc(0, e), 10) << e;
        vis_EProp* p = property(assoc(2, e));
        ASSERT_NE(p, nullptr) << e;
        int masks[2] = {};
        vis_EPropValueInteger(p, 86, masks);
        // The second mask is a bit per freedom: UXYZ gives 1 + 2 + 4 = 7, and RXYZ gives 8 + 16 +
        // 32 = 56.
        EXPECT_EQ(masks[1], e == 4 ? 7 : 56) << "translations, then rotations";
    }
    // A rigid element joins the master node from CERIG's first field to its dependent node: 1,
    // then 5.
    EXPECT_EQ(nodeIds(4), (std::vector<int>{1, 5}));
    void* value = nullptr;
    vsy_HashTableLookup(m_fil->lcases, 1, &value);
    ASSERT_NE(value, nullptr);
    auto* l = static_cast<vis_LCase*>(value);
    // Face 1 of the brick and of the shell; the shell's pressure on its face 1 is negated.
    for (int e : {1, 2}) {
        int face = 1, kind = 0, number = 0;
        // Converts ANSYS face 1 of element type 185 or 63 into the kit's load kind and face
        // number. The test requires kind 3 for both.
        vis_ANSElemFaceNumber(0, e == 1 ? 185 : 63, 0, &face, &kind, &number);
        ASSERT_EQ(kind, 3);
        Doubles p(4, -1.0);
        // Reads the pressure (type 2) on that face at its four nodes; the shell's value comes back
        // as −5.
        vis_LCaseDistdv(l, kind, e, number, 2, 0, p.data());
        EXPECT_EQ(p, Doubles(4, e == 1 ? 10.0 : -5.0)) << e;
    }
    Doubles heat(8, -1.0);
    // BFE HGEN on element 1 gives a heat load of 3.0 at each of the brick's eight nodes.
    vis_LCaseElemdv(l, 1, 2, heat.data());
    EXPECT_EQ(heat, Doubles(8, 3.0));
}

TEST_F(AnsysInputCommandsTest, SurfaceEffectElementsTakeTractions)
{
    read("ET,1,154\nKEYOPT,1,4,1\n" + Nodes(4) +
         "E,1,2,3,4\n"
         "SFE,1,5,PRES,,10.0,0.0,0.0,2.0\n"
         "SFE,1,1,PRES,,3.0\n"
         "SFE,1,2,PRES,,7.0\n");
    void* value = nullptr;
    vsy_HashTableLookup(m_fil->lcases, 1, &value);
    ASSERT_NE(value, nullptr);
    auto* l = static_cast<vis_LCase*>(value);
    // The SURF154 element with KEYOPT(4) 1 maps face 5 to a kind and a number in the same way.
    // Type 1 then reads three traction components at each of four nodes, and type 2 reads the
    // pressure.
    int face = 5, kind = 0, number = 0;
    vis_ANSElemFaceNumber(0, 154, 0, &face, &kind, &number);
    Doubles traction(12, -1.0), pressure(4, -1.0);
    vis_LCaseDistdv(l, kind, 1, number, 1, 0, traction.data());
    vis_LCaseDistdv(l, kind, 1, number, 2, 0, pressure.data());
    EXPECT_EQ(traction, (Doubles{0, 0, 10, 0, 0, 10, 0, 0, 10, 0, 0, 10})) << "10 along the unit vector (0, 0, 1)";
    EXPECT_EQ(pressure, Doubles(4, 3.0)) << "face 1 a pressure; face 2 no load";
}

// Every dataset of a model with systems, sections, properties, materials, functions, cases,
// constraints and solutions reads, in the layout its definition gives.
TEST_F(AnsysInputCommandsTest, EveryDatasetOfTheModelReads)
{
    read("ET,1,185\nET,2,63\nET,3,181\n" + Nodes(8) +
         "LOCAL,11,1,1,2,3\nESYS,11\nR,1,2.0\n*DIM,T,TABLE,2,1,1\n*PREAD,T\n0 1 2\n0 5 6\nEND\n"
         "TYPE,1\nE,1,2,3,4,5,6,7,8\nESYS,0\nTYPE,2\nREAL,1\nE,1,2,3,4\nTYPE,3\nSECNUM,2\nE,5,6,7,8\n"
         "CERIG,1,8,ALL\n"
         "/UNITS,SI\nSECTYPE,2,SHELL\nSECDATA,0.5,1\n"
         "MPTEMP,1,20,100\nMPDATA,EX,1,1,2.0E5,1.9E5\nMP,EX,2,1\nMP,EY,2,2\n"
         "D,ALL,ALL\nD,8,UZ,%T%\nCP,R5.0,1,7,UY,1,2\nCE,1,0.5,1,UX,1.0,2,UY,-1.0\n"
         "F,4,FX,10.0\nSFE,1,1,PRES,,10.0\nBFE,1,1,HGEN,3.0\nOUTRES,ALL\nSOLVE\nF,5,FY,2.0,1.0\nSOLVE\n");
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(m_df, &library);
    const int n = numDatasets();
    ASSERT_GT(n, 20);
    std::vector<std::string> names;
    for (int index = 0; index < n; ++index) {
        char name[256] = {};
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, index, name, &length, &rows, &columns, &type);
        names.push_back(name);
        // Room for the widest values (complex doubles, the second load case's), and nothing
        // written past the dataset's length.
        std::vector<unsigned char> buffer(static_cast<std::size_t>(length) * 16 + 64, 0xAB);
        vdm_DataFunReadDataset(m_df, index, buffer.data());
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
        for (std::size_t b = static_cast<std::size_t>(length) * 16; b < buffer.size(); ++b)
            ASSERT_EQ(buffer[b], 0xAB) << name;
    }
    // The model must read with no report of any kind.
    EXPECT_EQ(reportText(), "");
    for (const char* wanted : {"MATL.T", "PROP.T", "SOLN.T", "FUNC.T", "REST.COMP.N:1", "MPC.NODE.T:1",
                               "THICKNESS.EL"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
}

// An element line of (19i8): material, type, real, section, system, two zeros, the shape
// flag, the node count, 0, the id and the nodes.
std::string ElementLine(int type, int shape, int id, const std::vector<int>& nodes)
{
    // Right-justifies a value in an 8-column field, so f(10) is six spaces and "10". Values wider
    // than 8 are not truncated.
    auto f = [](int v) {
        const std::string t = std::to_string(v);
        return std::string(t.size() < 8 ? 8 - t.size() : 0, ' ') + t;
    };
    // There are 11 leading fields, with the section and system fields fixed at 1 and 0. The node
    // count comes from the list, and the nodes follow on the same line.
    std::string out = f(1) + f(type) + f(1) + f(1) + f(0) + f(0) + f(0) + f(shape) +
                      f(static_cast<int>(nodes.size())) + f(0) + f(id);
    for (int n : nodes)
        out += f(n);
    return out + "\n";
}

TEST_F(AnsysInputCommandsTest, TargetsTakeTheTopologyOfTheirUnderlyingElement)
{
    read("ET,1,185\nET,2,170\nET,3,169\n" + Nodes(8) +
         "EBLOCK,19,SOLID,3,3\n(19i8)\n" + ElementLine(1, 0, 10, {1, 2, 3, 4, 5, 6, 7, 8}) +
         ElementLine(2, -10, 11, {5, 6, 7, 8}) + ElementLine(3, -10, 12, {2, 3}) + "      -1\n");
    ASSERT_EQ(m_fil->numelems, 3);
    // Association 17 keeps the EBLOCK shape flag of −10.
    EXPECT_EQ(assoc(17, 2), -10);
    // The target over nodes 5 to 8 takes the form of the brick's face: a linear quadrilateral.
    EXPECT_EQ(topology(2), (std::vector<int>{3, 2, 4})) << "a face of the brick";
    // The 169 element over nodes 2 and 3 becomes a two-node line.
    EXPECT_EQ(topology(3), (std::vector<int>{1, 2, 2})) << "an edge of the brick";
    EXPECT_EQ(nodeIds(2), (std::vector<int>{5, 6, 7, 8}));
}

// ---------------------------------------------------------------- samples

const std::string kDir = std::string(QUENDOR_TESTDATA_DIR) + "/ansys/";

// Trailing carriage returns are stripped, so files with CRLF endings parse like plain ones. The
// tests skip when this returns no lines.
std::vector<std::string> Lines(const std::string& file)
{
    std::vector<std::string> out;
    std::istringstream in(KitTestReadFile(kDir + file));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

// Splits on commas and trims the spaces around each field, so an all-space field becomes empty. A
// trailing comma does not add a final empty field.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) {
        field.erase(0, field.find_first_not_of(' '));
        field.erase(field.find_last_not_of(' ') + 1);
        out.push_back(field);
    }
    return out;
}

// The value of an "MPDATA,R5.0,1,Lab,MAT,1,value" line of a file.
double Mpdata(const std::vector<std::string>& lines, const std::string& label)
{
    for (const std::string& line : lines) {
        const std::vector<std::string> f = Split(line);
        if (f.size() >= 7 && f[0] == "MPDATA" && f[3] == label)
            return std::atof(f[6].c_str());
    }
    return -1.0;
}

TEST_F(AnsysInputCommandsTest, SolidCellsOfTheSampleFollowTheirNodeLists)
{
    const std::vector<std::string> lines = Lines("all_solid_cells.cdb");
    if (lines.empty())
        GTEST_SKIP() << "no test data";
    // The EBLOCK's elements as the file gives them: 19 fields of 8 per line, 11 before the
    // first eight nodes, the other twelve on the next line.
    std::vector<std::vector<int>> given;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].rfind("EBLOCK", 0) != 0)
            continue;
        // j starts after the EBLOCK line and its format line and steps two lines per element. The
        // loop stops at a line whose first field is negative, the −1 terminator.
        for (std::size_t j = k + 2; j + 1 < lines.size() && std::atoi(lines[j].c_str()) >= 0; j += 2) {
            std::vector<int> nodes;
            // The first line's nodes start at column 88, which is 11 fields of 8 columns. The next
            // line supplies the remaining twelve.
            for (std::size_t at = 11 * 8; at + 8 <= lines[j].size(); at += 8)
                nodes.push_back(std::atoi(lines[j].substr(at, 8).c_str()));
            for (std::size_t at = 0; at + 8 <= lines[j + 1].size(); at += 8)
                nodes.push_back(std::atoi(lines[j + 1].substr(at, 8).c_str()));
            given.push_back(nodes);
        }
    }
    // The sample's EBLOCK holds four 20-node elements.
    ASSERT_EQ(given.size(), 4u);
    ASSERT_EQ(openPath(kDir + "all_solid_cells.cdb"), 0) << reportText();
    clearReports();
    // The ANSYS positions of the kit nodes of each 20-node form (I J K L M N O P, then the
    // midside nodes Q R S T U V W X Y Z A B): a brick's own order, and for the collapsed
    // forms the first position of each distinct node of the tetrahedron, pyramid and wedge.
    const std::vector<int> tet = {0, 1, 2, 4, 8, 9, 11, 16, 17, 18};
    const std::vector<int> pyramid = {0, 1, 2, 3, 4, 8, 9, 10, 11, 16, 17, 18, 19};
    const std::vector<int> wedge = {0, 1, 2, 4, 5, 6, 8, 9, 11, 12, 13, 15, 16, 17, 18};
    std::vector<int> brick(20);
    for (int k = 0; k < 20; ++k)
        brick[static_cast<std::size_t>(k)] = k;
    for (std::size_t e = 0; e < given.size(); ++e) {
        const std::vector<int>& g = given[e];
        ASSERT_EQ(g.size(), 20u);
        // The forms from the repeated nodes: K = L a tetrahedron or a wedge (tetrahedron when
        // M .. P are one node), else M .. P one node a pyramid, else a brick.
        const bool top = g[4] == g[5] && g[5] == g[6] && g[6] == g[7];
        // For example, K = L with M to P one node gives a tetrahedron of ten nodes, taken at
        // positions I J K M Q R T Y Z A.
        const std::vector<int>& order = g[2] == g[3] ? (top ? tet : wedge) : top ? pyramid : brick;
        // The chosen vector is identified by its address, giving shapes 4, 6, 5 and 7 for the
        // tetrahedron, wedge, pyramid and brick.
        const int shape = &order == &tet ? 4 : &order == &wedge ? 6 : &order == &pyramid ? 5 : 7;
        std::vector<int> want;
        for (int p : order)
            want.push_back(g[static_cast<std::size_t>(p)]);
        const int index = static_cast<int>(e) + 1;
        EXPECT_EQ(topology(index)[0], shape) << index;
        // maxi 3 means the element keeps its midside nodes, so it is quadratic.
        EXPECT_EQ(topology(index)[1], 3) << index;
        EXPECT_EQ(nodeIds(index), want) << index;
    }
}

TEST_F(AnsysInputCommandsTest, MaterialsAndPropertiesOfTheSamples)
{
    const std::vector<std::string> hex = Lines("HexBeam.cdb");
    const std::vector<std::string> mesh = Lines("hypermesh.cdb");
    if (hex.empty() || mesh.empty())
        GTEST_SKIP() << "no test data";

    ASSERT_EQ(openPath(kDir + "HexBeam.cdb"), 0) << reportText();
    clearReports();
    ASSERT_NE(material(1), nullptr);
    EXPECT_EQ(material(1)->type, 0);
    // The reader's modulus, Poisson ratio and density must equal the MPDATA values found directly
    // in the file.
    EXPECT_EQ(materialValues(1, 1, 1), Doubles{Mpdata(hex, "EX")});
    EXPECT_EQ(materialValues(1, 2, 1), Doubles{Mpdata(hex, "NUXY")});
    EXPECT_EQ(materialValues(1, 0, 1), Doubles{Mpdata(hex, "DENS")});
    close();

    ASSERT_EQ(openPath(kDir + "hypermesh.cdb"), 0) << reportText();
    clearReports();
    EXPECT_EQ(materialValues(1, 1, 1), Doubles{Mpdata(mesh, "EX")});
    EXPECT_EQ(materialValues(1, 2, 1), Doubles{Mpdata(mesh, "NUXY")});
    EXPECT_EQ(materialValues(1, 0, 1), Doubles{Mpdata(mesh, "DENS")});
    // SHELL181 of real set 1, whose RLBLOCK line gives the thickness as its first constant.
    double thickness = 0.0;
    for (std::size_t k = 0; k + 3 < mesh.size(); ++k)
        if (mesh[k].rfind("RLBLOCK", 0) == 0)
            thickness = std::atof(mesh[k + 3].substr(16, 16).c_str());
    ASSERT_GT(thickness, 0.0);
    EXPECT_EQ(propertyValues(1, 7, 4), (Doubles{thickness, thickness, thickness, thickness}));
    // "CM, PSHELL_1, ELEM" with nothing selected: every element.
    void* comp = nullptr;
    vsy_DictionaryLookup(m_fil->elemcompnames, "PSHELL_1", &comp);
    ASSERT_NE(comp, nullptr);
    int members = 0;
    vis_IdTranCount(static_cast<vis_IdTran*>(comp), 0, &members);
    // No selection precedes the CM, so the component counts every element of the model.
    EXPECT_EQ(members, m_fil->numelems);
    const Doubles nodal = values<double>("THICKNESS.EL");
    // 320 values are four corner thicknesses for each of 80 elements, and every one must equal the
    // RLBLOCK thickness.
    EXPECT_EQ(nodal.size(), 80u * 4u);
    EXPECT_TRUE(std::all_of(nodal.begin(), nodal.end(), [&](double v) { return v == thickness; }));
}

} // namespace

} // namespace ansys_input_commands_test
