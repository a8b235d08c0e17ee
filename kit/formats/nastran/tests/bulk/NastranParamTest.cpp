// Parameters, solution settings, sets, contact cards, part names and the cards nothing
// interprets, through the library; the unit-system texts and the splitting of sets of
// unknown entity type, called directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"
#include "kit/formats/nastran/vdm_NASFilSets.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/model/objects/vis_Units.h"

namespace nastran_param_test {

namespace {

using nastest::CardText;
using nastest::Grids;

// Four grids from Grids, then one CQUAD4 element on grids 1 to 4 with its PSHELL, so each deck
// below has an element and a property behind the cards under test.
std::string Mesh()
{
    return Grids(4) + CardText("CQUAD4", {"1", "1", "1", "2", "3", "4"}) + CardText("PSHELL", {"1", "1", ".1"});
}

// Fixture over NastranLibTest. It adds readers for the user values of a solution property and for
// the integers of the global property.
class NastranParamTest : public NastranLibTest
{
protected:
    // The user values of a solution property: "name=value" each, a text, an int or a real.
    std::string userValues(int position)
    {
        vis_SProp* s = sprop(position);
        // No solution property, or one without user values, gives the empty text. The second
        // subcase in ParametersGoToThePropertiesAndTheUnits relies on this.
        if (!s || !s->user.uprop)
            return "";
        vis_UProp* u = s->user.uprop;
        std::string out;
        for (int k = 1; k <= u->num; ++k) {
            int count = 0, datatype = 0;
            // Each value's type is asked for with VIS_UPROP_DATA + k - 1, but the value getters
            // below take k itself, counting from 1.
            vis_UPropValueParams(u, VIS_UPROP_DATA + k - 1, &count, &datatype);
            out += std::string(u->values[k - 1].name) + "=";
            // Datatype 3 is read as text and quoted, 1 as an integer, and any other as a real.
            if (datatype == 3) {
                char text[64] = "";
                vis_UPropValueString(u, k, text);
                out += std::string("'") + text + "'";
            } else if (datatype == 1) {
                int v = 0;
                vis_UPropValueInteger(u, k, &v);
                out += std::to_string(v);
            } else {
                double v = 0.0;
                vis_UPropValueDouble(u, k, &v);
                // std::to_string prints a double with six decimals, so WTMASS .00259 shows as
                // 0.002590.
                out += std::to_string(v);
            }
            out += " ";
        }
        return out;
    }
    int gInt(int type)
    {
        // The -999 is returned whenever the call leaves v untouched, so an unset value reads as
        // -999 in the expectations.
        int v = -999;
        vis_GPropValueInteger(m_fil->gprop, type, &v);
        return v;
    }
};

TEST_F(NastranParamTest, ParametersGoToThePropertiesAndTheUnits)
{
    read("SOL 101\nCEND\nSUBCASE 1\nSUBCASE 2\nBEGIN BULK\n" + Mesh() + CardText("PARAM", {"POST", "-1"}) +
         CardText("PARAM", {"PRTMAXIM", "YES"}) + CardText("PARAM", {"WTMASS", ".00259"}) +
         CardText("PARAM", {"COUPMASS", "-1"}) + CardText("PARAM", {"INREL", "-2"}) +
         CardText("PARAM", {"AUTOSPC", "YES"}) + CardText("PARAM", {"UNITSYS", "MN-MM"}));
    // The PARAM cards are kept as user values of subcase 1 in card order, and AUTOSPC is absent
    // from them. Values 37, 17 and 24 of the solution properties reach both subcases.
    EXPECT_EQ(userValues(1), "POST=-1 PRTMAXIM='YES' WTMASS=0.002590 COUPMASS=-1 INREL=-2 UNITSYS='MN-MM' ");
    EXPECT_EQ(userValues(2), "");
    for (int position : {1, 2}) {
        EXPECT_DOUBLE_EQ(spropReal(position, 37), 0.00259);
        EXPECT_EQ(spropInt(position, 17), 1);
        EXPECT_EQ(spropInt(position, 24), 1);
    }
    // One PARAM also sets the global integer 22.
    EXPECT_EQ(gInt(22), 1);
    ASSERT_NE(m_fil->units, nullptr);
    int length = 0, mass = 0, temperature = 0;
    vis_UnitsGetBase(m_fil->units, VIS_UNITS_LENGTH, &length);
    vis_UnitsGetBase(m_fil->units, VIS_UNITS_MASS, &mass);
    vis_UnitsGetBase(m_fil->units, VIS_UNITS_TEMPERATURE, &temperature);
    // The UNITSYS text fills the file's units object. The same text goes through
    // vdm_NASFil_SetUnitSystem in UnitSystemTexts.
    EXPECT_EQ((std::vector<int>{length, mass, temperature}), (std::vector<int>{3, 101, 302}));
    EXPECT_GE(datasetIndex("UNITS.TYPE.T"), 0);
}

TEST_F(NastranParamTest, UnitSystemTexts)
{
    // Trailing blanks do not change the result: "N-MM-C  " and "N-MM-C" give the same bases. The
    // empty text gives the same bases as "SI".
    const struct
    {
        const char* text;
        int length, mass, temperature;
    } rows[] = {
        {"N-MM-C  ", 3, 105, 302},   {"LBF-IN      ", 8, 106, 304}, {"N-M-K  ", 1, 101, 301},
        {"N-MM  ", 3, 105, 302},     {"KGF-MM-R  ", 3, 108, 303},   {"KGF-M  ", 1, 107, 302},
        {"LBF-FT-K  ", 9, 104, 301}, {"PDL-FT  ", 9, 103, 304},     {"CN-CM-F  ", 2, 101, 304},
        {"SI  ", 1, 101, 301},       {"", 1, 101, 301},             {"N-MM-C", 3, 105, 302},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // Each row gets a fresh units object, so bases set by an earlier row cannot carry over.
        // The object is ended at the end of the row.
        vis_Units* units = vis_UnitsBegin();
        ASSERT_NE(units, nullptr);
        vdm_NASFil_SetUnitSystem(r.text, units);
        int got[3] = {0, 0, 0};
        vis_UnitsGetBase(units, VIS_UNITS_LENGTH, &got[0]);
        vis_UnitsGetBase(units, VIS_UNITS_MASS, &got[1]);
        vis_UnitsGetBase(units, VIS_UNITS_TEMPERATURE, &got[2]);
        EXPECT_EQ((std::vector<int>{got[0], got[1], got[2]}), (std::vector<int>{r.length, r.mass, r.temperature}));
        vis_UnitsEnd(units);
    }
}

TEST_F(NastranParamTest, EigenvalueAndNonlinearSettingsOfTheCurrentSubcase)
{
    read("SOL 103\nCEND\nSUBCASE 1\nBEGIN BULK\n" + Mesh() + CardText("EIGRL", {"1", "", "", "10"}));
    // An EIGRL whose fourth field is 10 and whose range fields are blank sets 34 to 2 and puts the
    // count 10 in value 1.
    EXPECT_EQ(spropInt(1, 34), 2);
    EXPECT_EQ(spropInt(1, 1), 10);
    EXPECT_EQ(spropInt(1, 39), 7);
    EXPECT_EQ(spropInt(1, 38), 6);
    close();
    read("SOL 103\nCEND\nSUBCASE 1\nBEGIN BULK\n" + Mesh() +
         CardText("EIGRL", {"1", "1.", "100.", "", "", "20", "", "MAX"}));
    // With a range of 1. to 100. and a blank count, 34 becomes 1 and the range goes to reals 11
    // and 12. MAX in the last field turns 39 from 7 to 8.
    EXPECT_EQ(spropInt(1, 34), 1);
    EXPECT_DOUBLE_EQ(spropReal(1, 11), 1.0);
    EXPECT_DOUBLE_EQ(spropReal(1, 12), 100.0);
    EXPECT_EQ(spropInt(1, 40), 20);
    EXPECT_EQ(spropInt(1, 39), 8);
    close();
    // EIGRL in a static subcase changes nothing; NLPARM sets the increments.
    read("SOL 101\nCEND\nSUBCASE 1\nBEGIN BULK\n" + Mesh() + CardText("EIGRL", {"1", "", "", "10"}) +
         CardText("NLPARM", {"1", "4", "", "", "", "", "", "YES"}));
    // In a static solution the EIGRL is dropped, so these values stay at the -999 that means
    // unset.
    EXPECT_EQ(spropInt(1, 34), -999);
    EXPECT_EQ(spropInt(1, 1), -999);
    // The real is the reciprocal of NLPARM's second field: 4 gives 1/4 = 0.25.
    EXPECT_DOUBLE_EQ(spropReal(1, 6), 0.25);
    EXPECT_EQ(spropInt(1, 16), 1);
    // The YES in the eighth field of NLPARM sets 26. Without it, 26 reads 0, as in the next deck.
    EXPECT_EQ(spropInt(1, 26), 1);
    close();
    read("SOL 101\nCEND\nSUBCASE 1\nBEGIN BULK\n" + Mesh() + CardText("NLPARM", {"1", "0"}));
    // A count of 0 gives 1.0, not a division by zero.
    EXPECT_DOUBLE_EQ(spropReal(1, 6), 1.0);
    EXPECT_EQ(spropInt(1, 26), 0);
}

TEST_F(NastranParamTest, Set1CardsBecomeNodeSets)
{
    read("BEGIN BULK\n" + Mesh() + CardText("SET1", {"7", "9", "8"}) + CardText("SET1", {"7", "1", "THRU", "5"}) +
         CardText("SET1", {"8", "2", "THRU", "2000000000"}) + CardText("SET1", {"9", "4", "3", "", "1"}));
    // Set 7 replaced by the range (grid 5 does not exist), as a node set of indices.
    ASSERT_EQ(m_fil->numnodegroups, 3);
    // Members are node indices. The THRU range keeps only grids that exist, so 1 THRU 5 gives 1 to
    // 4, and 2 THRU 2000000000 gives 2 to 4.
    EXPECT_EQ(group(false, 1), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(groupName(false, 1), "7");
    EXPECT_EQ(group(false, 2), (std::vector<int>{2, 3, 4}));
    // The listed order 4, 3 is kept, and the 1 after the blank field does not reach the set.
    EXPECT_EQ(group(false, 3), (std::vector<int>{4, 3}));
    EXPECT_EQ(m_fil->numelemgroups, 0);
    // The node sets are also given as a dataset, here SET.NODE.T:1.
    EXPECT_GE(datasetIndex("SET.NODE.T:1"), 0);
}

TEST_F(NastranParamTest, SetsOfUnknownTypeSplitByTheirMembers)
{
    vis_IdTran* nodes = vis_IdTranBegin();
    vis_IdTran* elems = vis_IdTranBegin();
    // Node ids equal their indices 1 to 10. Element ids are 101 to 110, and element index 11 has
    // id 5, so id 5 is both a node and an element.
    for (int i = 1; i <= 10; ++i)
        vis_IdTranSetId(nodes, i, i);
    for (int i = 1; i <= 10; ++i)
        vis_IdTranSetId(elems, i, 100 + i);
    vis_IdTranSetId(elems, 11, 5);
    vsy_HashTable* sets = vsy_HashTableBegin();
    vsy_HashTable* nodesets = vsy_HashTableBegin();
    vsy_HashTable* elemsets = vsy_HashTableBegin();
    auto make = [&](int number, const std::vector<int>& ids, int type, const char* name) {
        vis_IdTran* s = vis_IdTranBegin();
        for (int id : ids)
            vis_IdTranAddId(s, id);
        // Type 0 leaves the set's kind open, so the split decides it from the members. Type 4
        // makes set 5 an element set outright.
        vis_IdTranSetEntType(s, type, 0);
        if (name)
            vis_IdTranSetName(s, name);
        vsy_HashTableInsert(sets, number, s);
    };
    make(1, {1, 2, 3}, 0, "nodes");        // all node ids: a node set
    make(2, {101, 102, 103, 99}, 0, "e"); // three element ids, then neither: an element set of three
    make(3, {5}, 0, nullptr);              // node and element id: both, named by its number
    make(4, {}, 0, "empty");               // empty: both
    make(5, {1, 101}, 4, "typed");         // an element set by its type
    make(12, {7, 999}, 0, nullptr);        // more leading node ids: a node set, named 12
    int numnodesets = 0, numelemsets = 0;
    // A return of 0 is success. The output tables are keyed by each kind's own count from 1, and
    // their members are indices, not ids.
    ASSERT_EQ(vdm_NASFil_SplitSets(sets, nodes, elems, &numnodesets, nodesets, &numelemsets, elemsets), 0);
    // Looks up set number in table and returns its member ids. It gives an empty vector when there
    // is no such set, and then leaves name as it was.
    auto ids = [](vsy_HashTable* table, int number, std::string* name) {
        void* found = nullptr;
        vsy_HashTableLookup(table, number, &found);
        std::vector<int> out;
        auto* s = static_cast<vis_IdTran*>(found);
        if (!s)
            return out;
        int n = 0;
        vis_IdTranCount(s, 0, &n);
        for (int i = 1; i <= n; ++i) {
            int id = 0;
            vis_IdTranGetId(s, i, &id);
            out.push_back(id);
        }
        char text[256] = "";
        vis_IdTranGetName(s, text);
        *name = text;
        return out;
    };
    std::string name;
    EXPECT_EQ(numnodesets, 4);
    EXPECT_EQ(numelemsets, 4);
    // Node sets in source order: 1, 3, 4, 12 (indices); element sets 2, 3, 4, 5.
    EXPECT_EQ(ids(nodesets, 1, &name), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(name, "nodes");
    // Set 3 is named by its number because it had no name. Its id 5 gives node index 5 here and
    // element index 11 below.
    EXPECT_EQ(ids(nodesets, 2, &name), std::vector<int>{5});
    EXPECT_EQ(name, "3");
    EXPECT_TRUE(ids(nodesets, 3, &name).empty());
    EXPECT_EQ(ids(nodesets, 4, &name), std::vector<int>{7});
    EXPECT_EQ(name, "12");
    // Element set 1 is set 2's ids 101 to 103 as indices 1 to 3. The 99 after them is not kept.
    EXPECT_EQ(ids(elemsets, 1, &name), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ids(elemsets, 2, &name), std::vector<int>{11});
    EXPECT_EQ(ids(elemsets, 4, &name), std::vector<int>{1});
    EXPECT_EQ(name, "typed");
    // The sets in each of the three tables are ended before the table, and the two id maps after
    // them.
    for (vsy_HashTable* t : {sets, nodesets, elemsets}) {
        vsy_HashTableForEach(t, [](void* o) { vis_IdTranEnd(static_cast<vis_IdTran*>(o)); });
        vsy_HashTableEnd(t);
    }
    vis_IdTranEnd(nodes);
    vis_IdTranEnd(elems);
}

TEST_F(NastranParamTest, ContactCardsPartNamesAndUninterpretedCards)
{
    read("SOL 101\nCEND\nBEGIN BULK\n" + Mesh() + CardText("BCBODY", {"3", "3D", "DEFORM", "12"}) +
         CardText("BCPROP", {"4", "1", "ABC", "7", "", "9"}) + CardText("BCPARA", {"0", "NBODIES", "4", "ERROR", ".05"}) +
         "$HMNAME COMP                   1\"upper skin\"\n" + CardText("CBARAO", {"1", "1"}) + CardText("CYSYM", {"6"}));
    void* found = nullptr;
    // Contact bodies are kept in a hash table by BCBODY id, each as a property set with named
    // fields.
    vsy_HashTableLookup(m_fil->contactbodies, 3, &found);
    ASSERT_NE(found, nullptr);
    char text[64] = "";
    vsy_PropSetGetValue(static_cast<vsy_PropSet*>(found), "behav", text);
    EXPECT_STREQ(text, "DEFORM");
    int bsid = 0;
    vsy_PropSetGetValue(static_cast<vsy_PropSet*>(found), "bsid", &bsid);
    EXPECT_EQ(bsid, 12);
    found = nullptr;
    vsy_HashTableLookup(m_fil->contactprops, 4, &found);
    ASSERT_NE(found, nullptr);
    int pids[4] = {0, 0, 0, 0};
    // The buffer holds four integers, but only the first two property ids are checked: 1 and 7.
    vsy_PropSetGetValue(static_cast<vsy_PropSet*>(found), "pid", pids);
    EXPECT_EQ((std::vector<int>{pids[0], pids[1]}), (std::vector<int>{1, 7}));
    EXPECT_EQ(m_fil->numcontactbodies, 1);
    EXPECT_EQ(m_fil->numcontactprops, 1);
    // The BCPARA ERROR value .05 is stored in bcpara.
    EXPECT_DOUBLE_EQ(m_fil->bcpara, 0.05);
    char part[256] = "";
    vis_ConnectPartName(m_fil->connect, 1, part);
    // The $HMNAME COMP comment line names part 1.
    EXPECT_STREQ(part, "upper skin");
    // The CYSYM 6 is kept as the global integer 10.
    EXPECT_EQ(gInt(10), 6);
    // Only the unknown card is recorded (code -5, its line, its text).
    EXPECT_EQ(uninterpreted(), "-5 14 CBARAO|CBARAO  1       1\n");
}

} // namespace

} // namespace nastran_param_test
