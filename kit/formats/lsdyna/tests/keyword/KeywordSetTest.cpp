// The sets of keyword decks (the second pass): lists, generated ranges and general sets of
// nodes, parts and elements, their names and titles, ids that name nothing, the forms that
// are not read, and the set datasets they become.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordDeck.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordFixture.h"

namespace keyword_set_test {

namespace {

class KeywordSets : public KeywordLibTest
{
protected:
    // The members of a set dataset as user ids, ascending ("SET.NODE.T:k", "SET.ELEM.T:k").
    std::vector<int> nodeSet(int key) { return ids("SET.NODE.T:" + std::to_string(key), false); }
    std::vector<int> elemSet(int key) { return ids("SET.ELEM.T:" + std::to_string(key), true); }
    // The classes of an element set's members, in the order of elemSet.
    std::vector<std::string> classes(int key)
    {
        std::vector<std::pair<int, std::string>> members;
        for (int index : values<int>("SET.ELEM.T:" + std::to_string(key)))
            members.push_back({assocAt(index, VIS_ASSOC_USERID),
                               vdm_D3DFil_Class(assocAt(index, VDM_D3DFIL_ASSOC_CLASS))->name});
        std::sort(members.begin(), members.end());
        std::vector<std::string> out;
        for (const auto& m : members)
            out.push_back(m.second);
        return out;
    }

private:
    std::vector<int> ids(const std::string& dataset, bool elements)
    {
        std::vector<int> out;
        for (int index : values<int>(dataset)) {
            int id = 0;
            if (elements)
                id = assocAt(index, VIS_ASSOC_USERID);
            else
                vis_ConnectNodeAssoc(connect(), VIS_ASSOC_USERID, 1, &index, &id);
            out.push_back(id);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::vector<int> Range(int first, int last)
{
    std::vector<int> out;
    for (int id = first; id <= last; ++id)
        out.push_back(id);
    return out;
}

// Nodes 1 to 50; shells 1 to 3 of part 1 on nodes 1 to 8; solids 1 and 2 (the shells' ids)
// of part 2 on nodes 11 to 22.
const std::string kMesh = "*KEYWORD\n*NODE\n" + NodeRange(1, 50) + "*ELEMENT_SHELL\n" + IntCard({1, 1, 1, 2, 3, 4}) +
                          IntCard({2, 1, 3, 4, 5, 6}) + IntCard({3, 1, 5, 6, 7, 8}) + "*ELEMENT_SOLID\n" +
                          IntCard({1, 2, 11, 12, 13, 14, 15, 16, 17, 18}) +
                          IntCard({2, 2, 15, 16, 17, 18, 19, 20, 21, 22});

TEST_F(KeywordSets, ListsTakeTheirIdsUpToTheFirstZero)
{
    read(kMesh +                                                      // lines 1-59
         "*SET_NODE_LIST\n" + IntCard({1}, 10) +                      // 60, 61
         IntCard({10, 11, 0, 12}, 10) +                               // 62
         IntCard({99, 13}, 10) +                                      // 63: 99 names no node
         "*SET_SHELL_LIST\n" + IntCard({3}, 10) +                     // 64, 65
         IntCard({1, 2, 77}, 10) +                                    // 66: 77 names no shell
         "*SET_PART_LIST\n" + IntCard({4}, 10) + IntCard({2, 9}, 10) + // 67-69
         "*SET_SOLID\n" + IntCard({5}, 10) + IntCard({1}, 10) +       // 70-72: not read
         "*END\n");
    EXPECT_EQ(nodeSet(1), Ints({10, 11, 13}));
    EXPECT_EQ(attribute("SET.NODE.T:1", "Name"), "Sid 1");
    // Solids 1 and 2 carry the shells' ids: a shell set holds the shells.
    EXPECT_EQ(elemSet(3), Ints({1, 2}));
    EXPECT_EQ(classes(3), (std::vector<std::string>{"SHELL", "SHELL"}));
    EXPECT_EQ(attribute("SET.ELEM.T:3", "Name"), "SHELL 3");
    // A part set holds the elements of its parts (part 9 has none).
    EXPECT_EQ(elemSet(4), Ints({1, 2}));
    EXPECT_EQ(classes(4), (std::vector<std::string>{"SOLID", "SOLID"}));
    EXPECT_EQ(attribute("SET.ELEM.T:4", "Name"), "part 4");
    EXPECT_LT(datasetIndex("SET.ELEM.T:5"), 0);
    EXPECT_EQ(unhandled(), Ints({63, 66, 70}));
    EXPECT_EQ(m_fil->nodesetcount, 1);
    EXPECT_EQ(m_fil->elemsetcount, 2) << "the shell and the part set";
    EXPECT_EQ(m_fil->partsetcount, 1);
}

// Ranges walk the ids that exist: a range of two billion numbers costs what it holds.
TEST_F(KeywordSets, RangesEnterWhatExistsInThem)
{
    read(kMesh + "*SET_NODE_LIST_GENERATE\n" + IntCard({1}, 10) + IntCard({1, 100}, 10) +
         "*SET_NODE_LIST_GENERATE\n" + IntCard({2}, 10) + IntCard({1, 2147483647, 0, 0, 40, 45}, 10) +
         "*SET_NODE_LIST_GENERATE\n" + IntCard({3}, 10) + IntCard({5, 7, 20, 21, 0, 0}, 10) + IntCard({9, 8}, 10) +
         "*SET_PART_LIST_GENERATE\n" + IntCard({4}, 10) + IntCard({-999999999, 2147483647}, 10) +
         "*SET_PART_LIST_GENERATE\n" + IntCard({5}, 10) + IntCard({2, 2}, 10) +
         "*SET_SOLID_GENERATE\n" + IntCard({6}, 10) + IntCard({2, 2147483647}, 10) +
         "*SET_SHELL_LIST_GENERATE\n" + IntCard({7}, 10) + IntCard({2, 3}, 10) + "*END\n");
    EXPECT_EQ(nodeSet(1), Range(1, 50));
    EXPECT_EQ(nodeSet(2), Range(1, 50)) << "pairs end at the first whose first id is 0";
    std::vector<int> both = {5, 6, 7, 20, 21};
    EXPECT_EQ(nodeSet(3), both) << "a range from 9 down to 8 holds nothing";
    EXPECT_EQ(elemSet(4), Ints({1, 1, 2, 2, 3}));
    EXPECT_EQ(classes(5), (std::vector<std::string>{"SOLID", "SOLID"}));
    EXPECT_EQ(elemSet(6), Ints({2}));
    EXPECT_EQ(classes(6), (std::vector<std::string>{"SOLID"}));
    EXPECT_EQ(elemSet(7), Ints({2, 3}));
    EXPECT_EQ(classes(7), (std::vector<std::string>{"SHELL", "SHELL"}));
    EXPECT_TRUE(unhandled().empty());
}

TEST_F(KeywordSets, GeneralSetsEnterAndTakeOut)
{
    read(kMesh +                                                                 // 1-59
         "*SET_NODE_GENERAL\n" + IntCard({1}, 10) +                              // 60, 61
         "NODE               5         6\n" + "     DNODE         6\n" +         // 62, 63
         "*SET_NODE_GENERAL\n" + IntCard({2}, 10) + "PART               1\n" +    // 64-66
         "DNODE,1,2\n" +                                                         // 67
         "*SET_NODE_GENERAL\n" + IntCard({3}, 10) + "ALL\n" + "DNODE              3\n" + // 68-71
         "*SET_NODE_GENERAL\n" + IntCard({4}, 10) + "NODE               1\n" +    // 72-74
         "BOX                1\n" + "NODE               2\n" +                   // 75, 76: the box ends it
         "*SET_NODE_GENERAL\n" + IntCard({5}, 10) + "NODE              41        99\n" + // 77-79
         "ELEM               1\n" + "SEGMENT            1\n" +                   // 80, 81: passed over
         "*SET_SHELL_GENERAL\n" + IntCard({6}, 10) + "ALL\n" + "DELEM              2\n" + // 82-85
         "*SET_SOLID_GENERAL\n" + IntCard({7}, 10) + "PART               1\n" +   // 86-88
         "ELEM               1         3\n" + "NODE               1\n" +          // 89, 90
         "*SET_SOLID_GENERAL\n" + IntCard({8}, 10) + "DBOX\n" +                  // 91-93
         "*END\n");
    EXPECT_EQ(nodeSet(1), Ints({5}));
    EXPECT_EQ(nodeSet(2), Range(3, 8)) << "the nodes of part 1's shells, 1 and 2 taken out";
    std::vector<int> all = Range(1, 50);
    all.erase(all.begin() + 2);
    EXPECT_EQ(nodeSet(3), all);
    EXPECT_EQ(nodeSet(4), Ints({1}));
    EXPECT_EQ(nodeSet(5), Ints({41}));
    EXPECT_EQ(elemSet(6), Ints({1, 3}));
    EXPECT_EQ(classes(6), (std::vector<std::string>{"SHELL", "SHELL"}));
    // Part 1 gives its shells; ELEM takes solids only (shell 3 is none).
    EXPECT_EQ(elemSet(7), Ints({1, 1, 2, 3}));
    EXPECT_EQ(classes(7), (std::vector<std::string>{"SHELL", "SOLID", "SHELL", "SHELL"}));
    EXPECT_LT(datasetIndex("SET.ELEM.T:8"), 0) << "an empty set has no dataset";
    EXPECT_EQ(unhandled(), Ints({75, 93}));
}

TEST_F(KeywordSets, TitlesNamesAndSharedKeys)
{
    const std::string longTitle(100, 'x');
    read(kMesh +                                                                  // 1-59
         "*SET_NODE_LIST_TITLE\n  the top nodes   \n" + IntCard({1}, 10) + IntCard({1, 2}, 10) + // 60-63
         "*SET_PART_LIST_TITLE\n" + longTitle + "\n" + IntCard({2}, 10) + IntCard({1}, 10) +     // 64-67
         "*SET_SHELL_LIST\n" + IntCard({2}, 10) + IntCard({3}, 10) +                  // 68-70: key 2 is a part set
         "*SET_SHELL_LIST\n" + IntCard({3}, 10) + IntCard({3}, 10) +                  // 71-73
         "*SET_PART_LIST\n" + IntCard({3}, 10) + IntCard({2}, 10) +                   // 74-76: key 3 is a shell set
         "*SET_SOLID_GENERAL_TITLE\n" + IntCard({4}, 10) + "ALL\n" +                  // 77-79: not read
         "*SET_NODE_COLUMN\n" + IntCard({5}, 10) + IntCard({1}, 10) +                 // 80-82: not read
         "*SET_NODE_LIST\n" + IntCard({1}, 10) + IntCard({3}, 10) + "*END\n");         // 83-85: adds to set 1
    EXPECT_EQ(attribute("SET.NODE.T:1", "Name"), "  the top nodes");
    EXPECT_EQ(nodeSet(1), Ints({1, 2, 3}));
    EXPECT_EQ(attribute("SET.ELEM.T:2", "Name"), longTitle.substr(0, 80));
    EXPECT_EQ(classes(2), (std::vector<std::string>{"SHELL", "SHELL", "SHELL"}));
    EXPECT_EQ(classes(3), (std::vector<std::string>{"SHELL"}));
    EXPECT_EQ(unhandled(), Ints({69, 75, 77, 80}));
    EXPECT_EQ(m_fil->partsetcount, 1);
}

// Set ids and member ids take the offsets of an *INCLUDE_TRANSFORM.
TEST_F(KeywordSets, IncludedSetsTakeTheirOffsets)
{
    write("sets.k", "*SET_NODE_LIST\n" + IntCard({1}, 10) + IntCard({1, 2}, 10) + "*SET_PART_LIST_GENERATE\n" +
                        IntCard({2}, 10) + IntCard({1, 1}, 10) + "*SET_SHELL_LIST\n" + IntCard({3}, 10) +
                        IntCard({2}, 10) + "*END\n");
    read(kMesh + "*INCLUDE_TRANSFORM\nsets.k\n" + IntCard({10, 1, 0, 0, 100, 0, 0}, 10) + IntCard({0}, 10) +
         RealCard({1, 1, 1, 1}) + IntCard({0}, 10) + "*END\n");
    EXPECT_EQ(nodeSet(101), Ints({11, 12}));
    EXPECT_EQ(elemSet(102), Ints({1, 2, 3}));
    EXPECT_EQ(elemSet(103), Ints({3}));
    EXPECT_EQ(classes(103), (std::vector<std::string>{"SHELL"}));
}

} // namespace

} // namespace keyword_set_test
