// PERMAS result blocks and their values: decks written here with DISP, REAK, STRESSRES and
// X_ELSTRESS blocks (real and complex, layered SHELL4, TET10 element-node rows, FLA3 mid-node
// interpolation, RSYS links, several TIME and FREQUENCY states) read through the kit's
// dataset multiplexer and through the library's own interface, every value checked against
// the numbers the test wrote into the deck; the container table; hostile blocks.
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/permas/tests/PermasFixture.h"
#include "kit/formats/permas/vdm_PERMASResTable.h"
#include "kit/tests/KitTestLibrary.h"

namespace permas_result_test {

namespace {

using PermasResults = PermasLibTest;

// Ten nodes; a TET10 (10), a SHELL4 (20) and an FLA3 (30).
const std::string kModel = "$ENTER COMPONENT NAME = C1\n$STRUCTURE\n$COOR\n"
                           "1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n5 .5 0 0\n6 .5 .5 0\n7 0 .5 0\n"
                           "8 0 0 .5\n9 .5 0 .5\n10 0 .5 .5\n"
                           "$ELEMENT TYPE = TET10\n10 1 5 2 6 3 7 8 9 10 4\n"
                           "$ELEMENT TYPE = SHELL4\n20 1 2 3 4\n"
                           "$ELEMENT TYPE = FLA3\n30 1 2 5\n"
                           "$END STRUCTURE\n";

// A data line: the entity number and the values.
std::string Line(int number, const std::vector<float>& values)
{
    std::ostringstream out;
    out << number;
    for (float v : values)
        out << ' ' << v;
    out << '\n';
    return out.str();
}

std::vector<float> Sequence(int n, float first, float step = 1.0f)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        out.push_back(first + step * static_cast<float>(i));
    return out;
}

// Values of a deck, kept by the test to write the deck and to check what is read.
struct Deck
{
    std::vector<float> disp1 = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}; // node 1, TIME 1
    std::vector<float> disp3 = Sequence(6, 1.0f);                      // node 3, TIME 1
    std::vector<float> disp2 = Sequence(6, 7.0f);                      // node 2, TIME 2
    std::vector<float> reak4 = Sequence(6, -1.0f, -1.0f);              // node 4, TIME 1, RSYS 5
    std::vector<float> shell = Sequence(10, 21.0f);                    // SHELL4 20, two layers
    std::vector<float> tet = Sequence(60, 100.0f);                     // TET10 10, ten points
    std::vector<float> fla = {300.0f, 500.0f};                         // FLA3 30, corners
    std::vector<float> cplx = Sequence(18, 0.5f);                      // node 5, complex

    std::string text() const
    {
        return kModel + "$DATA DISP NCOL = 6 TIME = 1.0\n" + Line(1, disp1) + Line(3, disp3) +
               "$DATA DISP NCOL = 6 TIME = 2.0\n" + Line(2, disp2) +
               "$DATA REAK NCOL = 6 TIME = 1.0 RSYS = 5\n" + Line(4, reak4) +
               "$DATA X_ELSTRESS ELTYPE = SHELL4 NCOL = 10 TIME = 1.0\n" + Line(20, shell) +
               "$DATA X_ELSTRESS ELTYPE = TET10 NCOL = 60 TIME = 1.0\n" + Line(10, tet) +
               "$DATA STRESSRES ELTYPE = FLA3 NCOL = 2 TIME = 1.0\n" + Line(30, fla) +
               "$DATA DISP NCOL = 6 FREQUENCY = 12.5 MODE = 3 DATTYPE = COMPLEX\n" + Line(5, cplx) +
               "$DATA NOSUCH NCOL = 1\n1 1\n$DATA DISP DTYPE = MEAN NCOL = 6 TIME = 9.0\n1 1 1 1 1 1 1\n"
               "$DATA DISP TIME = 8.0\n1 1 1 1 1 1 1\n$EXIT COMPONENT\n$FIN\n";
    }

    // The expected buffers of each dataset, from the numbers above.
    std::vector<float> dispTime1() const
    {
        std::vector<float> out(60, 0.0f);
        std::copy(disp1.begin(), disp1.end(), out.begin());
        std::copy(disp3.begin(), disp3.end(), out.begin() + 12);
        return out;
    }
    std::vector<float> shellLayers() const
    {
        // The first layer from value columns 6 to 10, the second from 1 to 5; columns 1 to 5
        // of a layer fill components 1, 2, 4, 5 and 6.
        std::vector<float> out(12, 0.0f);
        const int targets[5] = {0, 1, 3, 4, 5};
        for (int c = 0; c < 5; ++c) {
            out[targets[c]] = shell[5 + c];
            out[6 + targets[c]] = shell[c];
        }
        return out;
    }
    std::vector<float> tetNodes() const
    {
        // Point p of the file is the TET10's file node p; the kit's node i is file node
        // map[i].
        const int map[10] = {0, 2, 4, 9, 1, 3, 5, 6, 7, 8};
        std::vector<float> out(17 * 6, 0.0f);
        for (int i = 0; i < 10; ++i)
            for (int c = 0; c < 6; ++c)
                out[6 * i + c] = tet[6 * map[i] + c];
        return out;
    }
    std::vector<float> flaNodes() const
    {
        // A three-node line lists its mid node between its ends.
        std::vector<float> out(17, 0.0f);
        out[14] = fla[0];
        out[16] = fla[1];
        out[15] = 0.5f * (fla[0] + fla[1]);
        return out;
    }
};

// The name and the values of every dataset of a library read through a reading function.
template <typename ReadFn> std::vector<float> ReadNamed(vdm_Library* library, const std::string& name, ReadFn read)
{
    int index = -1, count = 0;
    vdm_LibrarySearch(library, name.c_str(), 1, &index, &count);
    if (count != 1) {
        ADD_FAILURE() << "no dataset " << name;
        return {};
    }
    char text[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_LibraryInqDataset(library, index, text, &length, &rows, &columns, &type);
    std::vector<float> out(static_cast<std::size_t>(length) * (type == SYS_COMPLEX ? 2 : 1), -7.0f);
    read(index, out.data());
    return out;
}

TEST_F(PermasResults, TheContainerTableHoldsItsRows)
{
    int rows = 0;
    for (const vdm_PERMASContainer& c : vdm_PERMAS_Containers) {
        EXPECT_EQ(c.first, rows) << c.name;
        EXPECT_LE(c.count, VDM_PERMAS_MAXROWS) << c.name;
        rows += c.count;
    }
    EXPECT_EQ(rows, VDM_PERMAS_NUMRESROWS);
    EXPECT_STREQ(vdm_PERMAS_Containers[0].name, "ACCE");
    EXPECT_STREQ(vdm_PERMAS_Containers[VDM_PERMAS_NUMCONTAINERS - 1].name, "X_ELVE");
    int bycolumn = 0;
    for (const vdm_PERMASContainer& c : vdm_PERMAS_Containers) {
        bycolumn += c.bycolumn;
        if (std::strcmp(c.name, "STRESSRES") == 0) {
            EXPECT_EQ(c.count, 30);
            // SFM of the seven shell types: eight columns in a shuffled order.
            const vdm_PERMASResRow& r = vdm_PERMAS_ResRows[c.first + 11];
            EXPECT_STREQ(r.eltype, "QUAD4");
            EXPECT_EQ(r.rtype, 94);
            EXPECT_EQ(r.location, VDM_PERMASRES_ELEM);
            const short cols[8] = {1, 2, 3, 6, 7, 8, 5, 4};
            for (int j = 0; j < 8; ++j)
                EXPECT_EQ(r.cols[j], cols[j]);
        }
        if (std::strcmp(c.name, "DISP") == 0) {
            EXPECT_EQ(c.count, 5);
            const vdm_PERMASResRow& r = vdm_PERMAS_ResRows[c.first + 4]; // THICKNESS[INC] c10
            EXPECT_EQ(r.rtype, 39);
            EXPECT_EQ(r.nqual, 1);
            EXPECT_EQ(r.qual[0], 30);
            EXPECT_EQ(r.cols[0], 10);
        }
        if (std::strcmp(c.name, "PRINSTRESS") == 0) {
            const vdm_PERMASResRow& r = vdm_PERMAS_ResRows[c.first + 1]; // DIR_COS c4-12 -> 1-9
            EXPECT_STREQ(r.name, "STRESS");
            EXPECT_EQ(r.ncol, 9);
            EXPECT_EQ(r.cols[0], 4);
            EXPECT_EQ(r.targets[0], 1);
            EXPECT_EQ(r.targets[8], 9);
        }
        if (std::strcmp(c.name, "X_PLASTSTRN") == 0) {
            const vdm_PERMASResRow& r = vdm_PERMAS_ResRows[c.first + 2];
            EXPECT_STREQ(r.eltype, "!");
            EXPECT_EQ(r.flag, VDM_PERMASRES_LAYERS);
            EXPECT_EQ(r.qual[0], 34);
        }
    }
    EXPECT_EQ(bycolumn, 7);
}

// The deck is read by the kit's multiplexer for format code 49, behind a library of its own.
TEST_F(PermasResults, TheMultiplexerReadsTheDecksValues)
{
    vdm_PERMASLibPlexRegister();
    KitTestLib* test = KitTestLibBegin();
    test->build = [](KitTestLib* l) {
        const float v[1] = {1.0f};
        KitTestLibPublish(l, "OWN.T", 1, 1, SYS_FLOAT, v);
    };
    vdm_DataFun* tdf = vdm_DataFunBegin();
    KitTestLibDataFun(test, tdf);
    vdm_DataFunOpen(tdf, 0, "model.test", 99);
    ASSERT_EQ(vdm_DataFunError(tdf), 0);
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(tdf, &library);

    const Deck deck;
    const std::string path = write("model.dat", deck.text());
    vdm_Plex* plex = vdm_PlexBegin();
    vdm_PlexSetOffset(plex, 1);
    vdm_PlexAppend(plex, nullptr, library, path.c_str(), VDM_PLEX_PERMAS);
    ASSERT_EQ(vsy_ObjectError(plex), 0) << reportText();
    auto read = [&](int index, float* data) {
        vdm_PlexReadDataset(plex, index, data);
        EXPECT_EQ(vsy_ObjectError(plex), 0);
    };

    EXPECT_EQ(ReadNamed(library, "D.N:1:1", read), deck.dispTime1());
    std::vector<float> time2(60, 0.0f);
    std::copy(deck.disp2.begin(), deck.disp2.end(), time2.begin() + 6);
    EXPECT_EQ(ReadNamed(library, "D.N:1:2", read), time2);
    std::vector<float> reak(60, 0.0f);
    std::copy(deck.reak4.begin(), deck.reak4.end(), reak.begin() + 18);
    EXPECT_EQ(ReadNamed(library, "R.N:1:1", read), reak);
    // Node 4's reactions are given in system 5: a system table of the listed nodes.
    EXPECT_EQ(ReadNamed(library, "DOF.CID.N:1", [&](int index, float* data) {
                  std::vector<int> systems(10, -9);
                  vdm_PlexReadDataset(plex, index, systems.data());
                  for (int i = 0; i < 10; ++i)
                      data[i] = static_cast<float>(systems[static_cast<std::size_t>(i)]);
              }),
              (std::vector<float>{0, 0, 0, 5, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadNamed(library, "S.E:1:1", read), deck.shellLayers());
    EXPECT_EQ(ReadNamed(library, "S.EL:1:1", read), deck.tetNodes());
    EXPECT_EQ(ReadNamed(library, "SFM.[NORMAL].EL:1:1", read), deck.flaNodes());
    // The mode is the state of a frequency block; the imaginary parts lie two tokens after
    // the real ones.
    std::vector<float> real(60, 0.0f), imaginary(60, 0.0f);
    for (int c = 0; c < 6; ++c) {
        real[24 + c] = deck.cplx[3 * c];
        imaginary[24 + c] = deck.cplx[3 * c + 2];
    }
    EXPECT_EQ(ReadNamed(library, "D.N:1:3", read), real);
    EXPECT_EQ(ReadNamed(library, "D.I.N:1:3", read), imaginary);

    vdm_PlexEnd(plex);
    vdm_DataFunClose(tdf);
    vdm_DataFunEnd(tdf);
    KitTestLibEnd(test);
}

TEST_F(PermasResults, DatasetsCarryTheirStatesAndLinks)
{
    const Deck deck;
    read(deck.text());
    EXPECT_EQ(attribute("D.N:1:1", "DataSource"), "DISP");
    EXPECT_EQ(attribute("D.N:1:1", "Time"), std::to_string(1.0f));
    EXPECT_EQ(attribute("D.N:1:2", "Time"), std::to_string(2.0f));
    EXPECT_EQ(attribute("D.N:1:3", "Frequency"), std::to_string(12.5f));
    EXPECT_EQ(attribute("D.I.N:1:3", "Frequency"), std::to_string(12.5f));
    EXPECT_EQ(attribute("R.N:1:1", "Link.Cid"), "DOF.CID.N:1");
    EXPECT_EQ(attribute("S.E:1:1", "Link.Section"), "ELEM.SECT.E:1");
    EXPECT_EQ(attribute("S.EL:1:1", "Link.Section"), "");
    // The section dataset holds the layers of each element.
    EXPECT_EQ(values<int>("ELEM.SECT.E:1"), (std::vector<int>{0, 2, 0}));
    // Skipped: the unknown container, DTYPE other than ORIG and a block without NCOL; the
    // rows of TWIST, fluid, scalar and thickness values need element types the model lacks.
    EXPECT_EQ(datasetIndex("D.N:1:4"), -1);
    EXPECT_EQ(datasetIndex("D.N:1:5"), -1);
    EXPECT_EQ(datasetIndex("UNKNOWN.[TWIST].N:1:1"), -1);
    int phase = 0;
    vdm_DataFunGetInteger(m_df, 1, &phase);
    EXPECT_EQ(phase, 3);
    char text[VDM_PERMASLIB_TEXT] = "";
    vdm_DataFunGetString(m_df, 2, text);
    EXPECT_STREQ(text, "DISP");
}

TEST_F(PermasResults, UnlistedEntitiesStayZeroOrUndefined)
{
    const Deck deck;
    vdm_DataFunSetMode(m_df, 1, 1);
    read(deck.text());
    const std::vector<float> d = values<float>("D.N:1:1");
    ASSERT_EQ(d.size(), 60u);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &d[6], sizeof bits);
    EXPECT_EQ(bits, 0xFFFFFFFFu) << "node 2 is not listed";
    EXPECT_EQ(d[0], deck.disp1[0]);
    EXPECT_EQ(d[12], deck.disp3[0]);
}

TEST_F(PermasResults, ComplexBlocksGiveOneDatasetOnRequest)
{
    const Deck deck;
    read(deck.text(), VDM_PERMASLIB_OPT_COMPLEX);
    EXPECT_EQ(datasetIndex("D.I.N:1:3"), -1);
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(m_df, &library);
    const std::vector<float> pairs = ReadNamed(library, "D.N:1:3", [&](int index, float* data) {
        vdm_DataFunReadDataset(m_df, index, data);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
    });
    ASSERT_EQ(pairs.size(), 120u);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(pairs[48 + 2 * c], deck.cplx[3 * c]);
        EXPECT_EQ(pairs[48 + 2 * c + 1], deck.cplx[3 * c + 2]);
    }
}

TEST_F(PermasResults, SelectiveReadsPlaceEntitiesInFileOrder)
{
    const Deck deck;
    read(deck.text());
    const int index = datasetIndex("D.N:1:1");
    ASSERT_GE(index, 0);
    const int ids[3] = {3, 1, 9};
    std::vector<float> data(60, -1.0f);
    std::int64_t offsets[4] = {};
    vdm_DataFunReadDatasetCols(m_df, index, 3, ids, data.data(), offsets);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    // Node 1 comes first in the file, node 9 is not listed.
    EXPECT_EQ(offsets[0], 6);
    EXPECT_EQ(offsets[1], 0);
    EXPECT_EQ(offsets[2], -1);
    EXPECT_EQ(offsets[3], 12);
    EXPECT_EQ(std::vector<float>(data.begin(), data.begin() + 6), deck.disp1);
    EXPECT_EQ(std::vector<float>(data.begin() + 6, data.begin() + 12), deck.disp3);
    // A model dataset is read whole.
    std::vector<float> x(30);
    vdm_DataFunReadDatasetCols(m_df, datasetIndex("X.N"), 1, ids, x.data(), offsets);
    EXPECT_EQ(offsets[0], -2);
}

TEST_F(PermasResults, AResultsFileAppendedToAModelReadsOverItsMesh)
{
    vdm_PERMASLibPlexRegister();
    read(kModel);
    const int own = numDatasets();
    const std::string results =
        write("results.dat", "$DATA DISP NCOL = 6 TIME = 4.0\n" + Line(10, Sequence(6, 3.0f)));
    vdm_DataFunAppend(m_df, results.c_str(), VDM_PERMASLIB_TYPE);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    EXPECT_EQ(numDatasets(), own + 1);
    std::vector<float> expected(60, 0.0f);
    const std::vector<float> line = Sequence(6, 3.0f);
    std::copy(line.begin(), line.end(), expected.begin() + 54);
    EXPECT_EQ(values<float>("D.N:1:1"), expected);
}

// Hostile and odd blocks: each reads without a crash, and values go only where they belong.
TEST_F(PermasResults, HostileBlocksAreBounded)
{
    struct Case
    {
        const char* block;
        const char* dataset; // "" when no dataset may come of it
    };
    const Case cases[] = {
        // Layers of zero: NCOL shorter than one layer of the row.
        {"$DATA X_ELSTRESS ELTYPE = SHELL4 NCOL = 3\n20 1 2 3\n", ""},
        // A huge NCOL: columns beyond the line give no value.
        {"$DATA DISP NCOL = 2147483647\n1 1 2\n", "D.N:1"},
        {"$DATA DISP NCOL = -5\n1 1 2\n", ""},
        // Element-node rows without a known ELTYPE: the element's own nodes bound the points.
        {"$DATA X_ELSTRESS ELTYPE = NOSUCH NCOL = 600\n10 1 2 3\n", "S.EL:1"},
        {"$DATA X_ELSTRESS ELTYPE = HEXE27 NCOL = 162\n30 1 2 3 4 5 6 7\n", "S.EL:1"},
        // Entities the model does not have.
        {"$DATA DISP NCOL = 6\n99 1 2 3 4 5 6\n-1 1\nX 1\n", "D.N:1"},
        {"$DATA DISP NCOL = 6 TIME = x\n1 a b c\n", "D.N:1"},
    };
    read(kModel);
    const int model = numDatasets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        close();
        clearReports();
        ASSERT_EQ(open(kModel + c.block), 0) << reportText();
        if (!c.dataset[0]) {
            EXPECT_EQ(numDatasets(), model);
            continue;
        }
        EXPECT_GE(datasetIndex(c.dataset), 0);
        const std::vector<float> v = values<float>(c.dataset);
        EXPECT_FALSE(v.empty());
    }
    // A huge NCOL of a layered block: no more layers than the line has values for.
    close();
    clearReports();
    read(kModel + "$DATA X_ELSTRESS ELTYPE = SHELL4 NCOL = 2147483640\n20 1 2 3 4 5 6 7 8 9 10\n");
    EXPECT_EQ(values<float>("S.E:1").size(), 12u);
    EXPECT_EQ(values<int>("ELEM.SECT.E:1"), (std::vector<int>{0, 2, 0}));
    // The huge NCOL keeps the two values the line has.
    close();
    clearReports();
    read(kModel + "$DATA DISP NCOL = 2147483647\n1 1 2\n");
    const std::vector<float> d = values<float>("D.N:1");
    EXPECT_EQ(d[0], 1.0f);
    EXPECT_EQ(d[1], 2.0f);
    EXPECT_EQ(d[2], 0.0f);
}

TEST_F(PermasResults, BadDataParametersFailTheOpen)
{
    struct Case
    {
        const char* block;
        int code;
        const char* report;
    };
    const Case cases[] = {
        {"$DATA DISP NCOL\n", 12, "vdm_PERMASLibOpen|12|Invalid syntax for DATA NCOL"},
        {"$DATA DISP NCOL 6 TIME = 1\n", 12, "vdm_PERMASLibOpen|12|DATA NCOL not followed by ="},
        {"$DATA DISP NCOL = 6 RSYS = NOSUCH\n1 1\n", 6, "vdm_PERMASLibOpen|6|RSYS: Unknown system= NOSUCH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(open(kModel + c.block), c.code);
        EXPECT_NE(takeReports().find(c.report), std::string::npos);
    }
}

} // namespace

} // namespace permas_result_test
