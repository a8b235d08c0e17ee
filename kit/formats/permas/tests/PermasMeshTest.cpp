// The mesh of PERMAS decks: the element-type table, nodes and elements with their node
// orders and associations, the sets with their rules, and the standard model datasets
// loaded back through the library manager.
#include <cstring>
#include <string>
#include <vector>

#include "kit/formats/permas/tests/PermasFixture.h"
#include "kit/formats/permas/vdm_PERMASElemTable.h"
#include "kit/model/objects/vis_Model.h"

namespace permas_mesh_test {

namespace {

using PermasMesh = PermasLibTest;

const vdm_PERMASElemType* Row(const char* name)
{
    for (const vdm_PERMASElemType& row : vdm_PERMAS_ElemTypes)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

std::string Words(int a, int b)
{
    // Rebuilds an element's type name from the associations 31 and 32 by copying each int's four
    // bytes in memory order into a nine-byte buffer. The zeroed last byte ends the string after at
    // most eight characters, so a name padded with blanks comes back as, for example, "TET10   ".
    char text[9] = {};
    std::memcpy(text, &a, 4);
    std::memcpy(text + 4, &b, 4);
    return text;
}

TEST(PermasElemTable, HoldsEveryTypeOnce)
{
    // The array's length, counted by sizeof, is checked apart from VDM_PERMAS_NUMELEMTYPES, which
    // bounds the pairwise loop below. With 225 names that loop makes 225*224/2 = 25200
    // comparisons.
    EXPECT_EQ(sizeof vdm_PERMAS_ElemTypes / sizeof vdm_PERMAS_ElemTypes[0], 225u);
    for (int i = 0; i < VDM_PERMAS_NUMELEMTYPES; ++i)
        for (int j = i + 1; j < VDM_PERMAS_NUMELEMTYPES; ++j)
            ASSERT_STRNE(vdm_PERMAS_ElemTypes[i].name, vdm_PERMAS_ElemTypes[j].name);
    struct Expect
    {
        const char* name;
        int shape, maxi, maxj, maxk, nodes, kind, special, map, twod;
    };
    // Each brace follows the field order of Expect. For example, TRIMS6 keeps 3 nodes of class 2
    // with map 1, and RINGX is a point (shape 0) with the 2D flag set.
    const Expect rows[] = {
        {"HEXE8", 7, 0, 0, 0, 8, 1, 0, 0, 0},      {"TET10", 4, 3, 0, 0, 10, 1, 0, 1, 0},
        {"PENTA18", 6, 3, 3, 3, 18, 1, 0, 2, 0},   {"QUAX8", 3, 3, 0, 0, 8, 1, 0, 1, 1},
        {"FLPYR5", 5, 0, 0, 0, 5, 1, 1, 0, 0},     {"TRIMS6", 2, 0, 0, 0, 3, 2, 0, 1, 0},
        {"FSCPIPE2", 1, 0, 0, 0, 2, 4, 0, 0, 0},   {"RINGX", 0, 1, 0, 0, 1, 5, 0, 0, 1},
        {"X2DAMP6", 1, 1, 0, 0, 1, 9, 5, 0, 0},    {"DCNTRL10", 0, 5, 0, 0, 5, 11, 0, 0, 0},
        {"PLOTA6", 2, 0, 0, 0, 3, 12, 0, 1, 0},    {"X2MASS6", 1, 0, 0, 0, 2, 13, 0, 0, 0},
        {"RBCEM2A9", 3, 3, 3, 0, 9, 14, 0, 0, 0},  {"CONTRL10", 0, 10, 0, 0, 10, 14, 0, 0, 0},
        {"FLWAVEX3", 1, 3, 0, 0, 3, 14, 0, 0, 1},  {"GKPNT18", 6, 3, 3, 3, 18, 14, 42, 2, 0},
    };
    for (const Expect& e : rows) {
        const vdm_PERMASElemType* row = Row(e.name);
        ASSERT_NE(row, nullptr) << e.name;
        // Comparing two vectors reports all nine fields at once on a mismatch, and the streamed
        // name shows which row failed.
        EXPECT_EQ((std::vector<int>{row->shape, row->maxi, row->maxj, row->maxk, row->numnodes, row->kind,
                                    row->special, row->map, row->twod}),
                  (std::vector<int>{e.shape, e.maxi, e.maxj, e.maxk, e.nodes, e.kind, e.special, e.map, e.twod}))
            << e.name;
    }
}

std::string Nodes(int first, int last)
{
    std::string out = "$COOR\n";
    for (int n = first; n <= last; ++n)
        out += std::to_string(n) + " " + std::to_string(n) + ".5 " + std::to_string(2 * n) + " -1e1\n";
    return out;
}

TEST_F(PermasMesh, ElementsTakeTheirTopologyOrderAndAssociations)
{
    // The deck covers a known type, a lower-case unknown type, a quoted type with a surplus node
    // 99, a name longer than eight characters, a 2D type, a type read with midsides, and a 20-node
    // hexahedron.
    read(Nodes(1, 20) +
         "$ELEMENT TYPE = TET10 ESET = SOLID\n5 1 2 3 4 5 6 7 8 9 10\n"
         "$ELEMENT TYPE = mytype\n6 11 12 13 14\n"
         "$ELEMENT TYPE = 'FSCPIPE2'\n7 1 2 99\n"
         "$ELEMENT TYPE = 'LONGTYPENAME'\n8 3\n"
         "$ELEMENT TYPE = QUAX8\n9 1 2 3 4 5 6 7 8\n"
         "$ELEMENT TYPE = TRIMS6\n10 1 2 3 4 5 6\n"
         "$ELEMENT TYPE = HEXE20\n11 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n");
    vis_Connect* c = connect();
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(c, element(5), &shape, &maxi, &maxj, &maxk);
    EXPECT_EQ((std::vector<int>{shape, maxi, maxj, maxk}), (std::vector<int>{4, 3, 0, 0}));
    // The table's map reorders TET10's nodes: corners 1 3 5 10 come first, then the midsides 2 4 6
    // 7 8 9.
    EXPECT_EQ(elementNodes(5), (std::vector<int>{1, 3, 5, 10, 2, 4, 6, 7, 8, 9}));
    EXPECT_EQ(elemAssoc(5, VIS_ASSOC_CLASS), 1);
    EXPECT_EQ(Words(elemAssoc(5, 31), elemAssoc(5, 32)), "TET10   ");

    // A type not in the table: a point element of the line's nodes, class 0.
    vis_ConnectTopology(c, element(6), &shape, &maxi, &maxj, &maxk);
    EXPECT_EQ((std::vector<int>{shape, maxi, maxj, maxk}), (std::vector<int>{0, 4, 0, 0}));
    EXPECT_EQ(elementNodes(6), (std::vector<int>{11, 12, 13, 14}));
    EXPECT_EQ(elemAssoc(6, VIS_ASSOC_CLASS), 0);
    EXPECT_EQ(Words(elemAssoc(6, 31), elemAssoc(6, 32)), "MYTYPE  ");
    // Nodes beyond a type's own are not used; eight characters of the name are kept.
    EXPECT_EQ(elementNodes(7), (std::vector<int>{1, 2}));
    EXPECT_EQ(elemAssoc(7, VIS_ASSOC_CLASS), 4);
    EXPECT_EQ(Words(elemAssoc(7, 31), elemAssoc(7, 32)), "FSCPIPE2");
    EXPECT_EQ(Words(elemAssoc(8, 31), elemAssoc(8, 32)), "LONGTYPE");
    // The 2D flag, the corner nodes of a type read with midsides, the hexahedron's map.
    EXPECT_EQ(elemAssoc(9, 25), 1);
    EXPECT_EQ(elementNodes(9), (std::vector<int>{1, 3, 5, 7, 2, 4, 6, 8}));
    // TRIMS6 lists six nodes, but its table row keeps three, so only the corners 1, 3 and 5
    // remain.
    EXPECT_EQ(elementNodes(10), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(elementNodes(11),
              (std::vector<int>{1, 3, 5, 7, 13, 15, 17, 19, 2, 4, 6, 8, 14, 16, 18, 20, 9, 10, 11, 12}));
    EXPECT_EQ(elemSet("SOLID"), (std::vector<int>{5}));
    int used = 0;
    // typesused keeps the full name, while the associations 31 and 32 hold only its first eight
    // characters.
    vsy_IntDictLookup(m_lib->typesused, "LONGTYPENAME", &used);
    EXPECT_EQ(used, 1);

    // The standard datasets give the same mesh to the library manager.
    vis_Model* model = KitTestLoadModel(m_df, c);
    KitTestEndModel(model);
    const std::vector<float> x = values<float>("X.N");
    // The 20 nodes with three coordinates each give 60 values. x[3..5] is node 2: 2.5, 4 and -10,
    // as made by Nodes.
    ASSERT_EQ(x.size(), 60u);
    EXPECT_EQ((std::vector<float>{x[3], x[4], x[5]}), (std::vector<float>{2.5f, 4.0f, -10.0f}));
}

TEST_F(PermasMesh, CoordinatesInDoublePrecision)
{
    // Node 1 has six numbers and node 2 has one. X.N keeps exactly three coordinates per node,
    // which the size of 6 for 2 nodes shows.
    read("$COOR\n1 0.1234567890123 1 2 9 9\n2 3\n$ELEMENT TYPE = PLOTL2\n1 1 2\n", VDM_PERMASLIB_OPT_DOUBLE);
    const std::vector<double> x = values<double>("X.N");
    ASSERT_EQ(x.size(), 6u);
    EXPECT_EQ(x[0], 0.1234567890123);
    EXPECT_EQ((std::vector<double>{x[3], x[4], x[5]}), (std::vector<double>{3, 0, 0})) << "missing coordinates are 0";
}

TEST_F(PermasMesh, SetsFollowTheirRules)
{
    read(Nodes(1, 6) + "$COOR NSET = TOP\n10 0 0 0\n11 0 0 0\n$COOR NSET = 'TOP'\n12 0 0 0\n" +
         "$ELEMENT TYPE = PLOTL2 ESET = A\n1 1 2\n2 2 3\n3 3 4\n"
         "$ELEMENT TYPE = PLOTL2 ESET = B\n4 4 5\n"
         "$ESET NAME = C RULE = BOOLEAN\nA AND NOT B\n"
         "$ESET NAME = B\n2 7\n"
         "$ESET NAME = AB RULE = BOOLEAN\nA OR B\n"
         "$ESET NAME = ANDSET RULE = BOOLEAN\nA AND B\n"
         "$ESET NAME = X RULE = BOOLEAN\nA XOR B\n"
         "$ESET NAME = NOTHING RULE = BOOLEAN\nA AND NEVER\n"
         "$NSET NAME = ALLN RULE = ALL\n"
         "$NSET NAME = R RULE = RANGE\n1 2\n3 5\n"
         "$NSET NAME = WIDE RULE = RANGE\n-2000000000 2000000000\n"
         "$NSET NAME = ITEMS\n1, 2 x 6\n"
         "$ESET NAME = ALLE RULE = BOOLEAN\nALLSETS OR NEVER\n"
         "$ESET NAME = ALLSETS RULE = ALL\n");
    EXPECT_EQ(nodeSet("TOP"), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(elemSet("A"), (std::vector<int>{1, 2, 3}));
    // B's own $ESET line "2 7" adds element 2 after B's element 4, and drops 7 because no element
    // has that number.
    EXPECT_EQ(elemSet("B"), (std::vector<int>{4, 2})) << "members of an unknown number are dropped";
    // C is declared before B gains element 2, yet C excludes 2. Boolean rules are therefore
    // evaluated after the whole deck is read.
    EXPECT_EQ(elemSet("C"), (std::vector<int>{1, 3})) << "B completed after C counts";
    EXPECT_EQ(elemSet("AB"), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(elemSet("ANDSET"), (std::vector<int>{2}));
    EXPECT_EQ(elemSet("X"), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(elemSet("NOTHING"), (std::vector<int>{}));
    EXPECT_EQ(elemSet("NEVER"), (std::vector<int>{})) << "an operand never defined stays empty";
    EXPECT_EQ(elemSet("ALLE"), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(nodeSet("ALLN"), (std::vector<int>{1, 2, 3, 4, 5, 6, 10, 11, 12}));
    // Only the last range line, 3 to 5, decides the set. The first line, 1 2, adds nothing.
    EXPECT_EQ(nodeSet("R"), (std::vector<int>{3, 4, 5})) << "the last line of a range counts";
    EXPECT_EQ(nodeSet("WIDE"), (std::vector<int>{1, 2, 3, 4, 5, 6, 10, 11, 12}));
    // The line "1, 2 x 6" yields the members 1, 2 and 6. The comma and the x add no numbers of
    // their own.
    EXPECT_EQ(nodeSet("ITEMS"), (std::vector<int>{1, 2, 6}));

    // The sets' datasets carry their names.
    EXPECT_EQ(attribute("SET.ELEM.T:3", "Name"), "C");
    EXPECT_EQ(values<int>("SET.ELEM.T:3"), (std::vector<int>{1, 3}));
    EXPECT_EQ(attribute("SET.NODE.T:1", "Name"), "TOP");
}

TEST_F(PermasMesh, ChainedRulesResolveWhateverTheirOrder)
{
    // S1 needs S2, S2 needs S3, ... the last one takes every element.
    std::string deck = Nodes(1, 3) + "$ELEMENT TYPE = PLOTL2\n1 1 2\n2 2 3\n$ESET NAME = ODD\n1\n";
    // Each S(i) depends on S(i+1), which is declared later, so resolution has to work down a chain
    // 300 deep. S300 holds {1, 2}. An odd i removes ODD, giving {2}, and an even i adds ODD back,
    // giving {1, 2}. That is why S299 and S1 hold {2}.
    const int n = 300;
    for (int i = 1; i < n; ++i)
        deck += "$ESET NAME = S" + std::to_string(i) + " RULE = BOOLEAN\nS" + std::to_string(i + 1) +
                (i % 2 ? " AND NOT ODD\n" : " OR ODD\n");
    deck += "$ESET NAME = S" + std::to_string(n) + " RULE = ALL\n";
    read(deck);
    EXPECT_EQ(elemSet("S300"), (std::vector<int>{1, 2}));
    EXPECT_EQ(elemSet("S299"), (std::vector<int>{2}));
    EXPECT_EQ(elemSet("S2"), (std::vector<int>{1, 2}));
    EXPECT_EQ(elemSet("S1"), (std::vector<int>{2}));
}

TEST_F(PermasMesh, CircularSetRulesFailTheOpen)
{
    // P and Q depend on each other, so neither can be resolved. The open fails with SYS_ERROR_FILE
    // and leaves opentype at 0.
    EXPECT_EQ(open(Nodes(1, 2) + "$ELEMENT TYPE = PLOTL2\n1 1 2\n"
                                 "$ESET NAME = P RULE = BOOLEAN\nQ OR Q\n"
                                 "$ESET NAME = Q RULE = BOOLEAN\nP AND P\n"),
              SYS_ERROR_FILE);
    expectReport("vdm_PERMASLibOpen", SYS_ERROR_FILE, "Unable to resolve set dependencies");
    EXPECT_EQ(m_lib->opentype, 0);
    // A set whose rule names only itself is a cycle of length one and fails the same way.
    EXPECT_EQ(open(Nodes(1, 2) + "$ELEMENT TYPE = PLOTL2\n1 1 2\n$NSET NAME = S RULE = BOOLEAN\nS AND S\n"),
              SYS_ERROR_FILE);
    expectReport("vdm_PERMASLibOpen", SYS_ERROR_FILE, "Unable to resolve set dependencies");
}

} // namespace

} // namespace permas_mesh_test
