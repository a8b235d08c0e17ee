// Patran nodal and element result files: both layouts of a nodal file's second line, the
// components kept, records over several lines, the reports of the open and of the reading,
// appended through the multiplexer to a neutral-file model and to a real Abaqus model.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/patran/tests/PatranFixture.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

namespace patran_result_test {

namespace {

using PatranResult = PatranLibTest;

// One record: a node or element id and its values in file order.
struct Record
{
    int id;
    std::vector<double> values;
};

// One 13-column E field: 1.0 prints as " 1.000000E+00".
std::string Value(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%13.6E", v);
    return text;
}

// A nodal result file: line 2 in 9-column fields, or in 5-column fields.
std::string Nodal(int nwidth, const std::vector<Record>& records, bool narrow = false, int count = -1)
{
    // A negative count takes the number of records; passing one lets the second line disagree with
    // them.
    if (count < 0)
        count = static_cast<int>(records.size());
    std::string out = "NODAL RESULTS\n";
    char line[128];
    // The narrow layout uses fields of 5, 5, 15, 6 and 6 columns instead of 9, 9, 15, 9 and 9. The
    // count comes first and the column count last.
    if (narrow)
        std::snprintf(line, sizeof line, "%5d%5d%15.6E%6d%6d\n", count, 999, 1.0, 1, nwidth);
    else
        std::snprintf(line, sizeof line, "%9d%9d%15.6E%9d%9d\n", count, 999, 1.0, 1, nwidth);
    out += line;
    out += "SUBTITLE 1\nSUBTITLE 2\n";
    for (const Record& r : records) {
        out += pattest::Int(r.id);
        for (std::size_t k = 0; k < r.values.size(); ++k) {
            // Five values share the id's line, then five go on each line after, so twelve values
            // take lines of 5, 5 and 2.
            if (k >= 5 && (k - 5) % 5 == 0)
                out += "\n";
            out += Value(r.values[k]);
        }
        out += "\n";
    }
    return out;
}

std::string Elemental(int nwidth, const std::vector<Record>& records)
{
    // The column count sits in a 5-column field on the second line.
    std::string out = "ELEMENT RESULTS\n" + pattest::Int(nwidth, 5) + "\nSUB 1\nSUB 2\n";
    for (const Record& r : records) {
        out += pattest::Int(r.id) + pattest::Int(8) + "\n";
        for (std::size_t k = 0; k < r.values.size(); ++k) {
            out += Value(r.values[k]);
            // Six values go on each line, and the last line ends even when short.
            if (k % 6 == 5 || k + 1 == r.values.size())
                out += "\n";
        }
    }
    return out;
}

// Row(101, 3) is 101, 101.125, 101.25, so each value tells its id and column.
std::vector<double> Row(int id, int n)
{
    std::vector<double> v;
    for (int j = 0; j < n; ++j)
        v.push_back(id + 0.125 * j);
    return v;
}

// All bits set is the fill ReadDataset writes before reading; it stays wherever no record lands.
bool Undefined(float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return bits == 0xFFFFFFFFu;
}

TEST_F(PatranResult, NodalFilesAppendedToANeutralModel)
{
    struct Case
    {
        const char* what;
        int nwidth;
        bool narrow;
        int components;
    };
    // Twelve columns keep six components, the limit Construct sets; three and two columns keep all
    // of theirs.
    for (const Case& c : {Case{"three columns", 3, false, 3}, Case{"twelve columns", 12, false, 6},
                          Case{"narrow line 2", 2, true, 2}}) {
        SCOPED_TRACE(c.what);
        read(pattest::TwoHexes().end().out);
        const int before = numDatasets();
        std::vector<Record> records;
        for (int id = 101; id <= 111; ++id) // node 112 has no record
            records.push_back({id, Row(id, c.nwidth)});
        ASSERT_EQ(append(Nodal(c.nwidth, records, c.narrow)), 0) << reportText();
        expectNoReport();
        ASSERT_EQ(numDatasets(), before + 1);
        char name[256] = "";
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, before, name, &length, &rows, &columns, &type);
        EXPECT_EQ(rows, c.components);
        // One entry per component for each of the model's 12 nodes, whether it has a record or
        // not.
        EXPECT_EQ(length, 12 * c.components);
        const std::vector<float> v = valuesAt<float>(before, name);
        expectNoReport();
        for (int node = 1; node <= 11; ++node)
            for (int j = 0; j < c.components; ++j)
                EXPECT_FLOAT_EQ(v[(node - 1) * c.components + j], 100 + node + 0.125 * j);
        for (int j = 0; j < c.components; ++j)
            EXPECT_TRUE(Undefined(v[11 * c.components + j]));
        close();
    }
}

TEST_F(PatranResult, NodalFileReports)
{
    read(pattest::TwoHexes().end().out);
    std::vector<Record> thirteen;
    for (int id = 101; id <= 113; ++id)
        thirteen.push_back({id, Row(id, 1)});
    // Thirteen records for a 12-node model make the open fail.
    EXPECT_EQ(append(Nodal(1, thirteen)), SYS_ERROR_OPERATION);
    std::string text = takeReports();
    EXPECT_NE(text.find("vdm_PatLib_OpenNODAL|" + std::to_string(SYS_ERROR_OPERATION) + "|Incompatible model"),
              std::string::npos)
        << text;
    // Zero columns fail the file check.
    EXPECT_EQ(append(Nodal(0, {{101, {}}}), "zero.nod"), SYS_ERROR_FORMAT);
    text = takeReports();
    EXPECT_NE(text.find("vdm_PatLib_OpenNODAL|" + std::to_string(SYS_ERROR_FORMAT) + "|Initial file check"),
              std::string::npos)
        << text;
    const int before = numDatasets();
    // Node 999 is in no model, so the read reports it and stops there.
    ASSERT_EQ(append(Nodal(2, {{101, {1, 2}}, {102, {3, 4}}, {999, {5, 6}}, {104, {7, 8}}})), 0);
    ASSERT_EQ(numDatasets(), before + 1);
    std::vector<float> v(24);
    vdm_DataFunReadDataset(m_df, before, v.data());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    text = takeReports();
    EXPECT_NE(text.find("vdm_PatLibReadDataset|" + std::to_string(SYS_ERROR_VALUE) + "|Undefined node= 999"),
              std::string::npos)
        << text;
    EXPECT_FLOAT_EQ(v[0], 1);
    EXPECT_FLOAT_EQ(v[3], 4);
    // v[6] is node 104, after the bad record, so it keeps the fill, while node 102's last value
    // v[3] was read.
    EXPECT_TRUE(Undefined(v[6]));
    close();
}

TEST_F(PatranResult, ResultFileWithoutAModel)
{
    // A result file with no model to attach to is refused. Setting resultkind to 3 below takes the
    // elemental path instead of the nodal one.
    m_type = VDM_PATLIB_RESULT;
    EXPECT_EQ(open(Nodal(1, {{1, {1}}}), 0, "alone.nod"), SYS_ERROR_FORMAT);
    expectReport("vdm_PatLib_OpenNODAL", SYS_ERROR_FORMAT, "Nodal not appended");
    close();
    expectNoReport();
    m_lib->resultkind = 3;
    EXPECT_EQ(open(Elemental(1, {{1, {1}}}), 0, "alone.ele"), SYS_ERROR_FORMAT);
    expectReport("vdm_PatLib_OpenELEMENTAL", SYS_ERROR_FORMAT, "Elemental not appended");
    close();
}

TEST_F(PatranResult, ElementFiles)
{
    // The model comes from a second library; this one reads element files on it.
    vdm_PatLib* model = vdm_PatLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_PatLibDataFun(model, df);
    const std::string path = write("model.out", pattest::TwoHexes().end().out);
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_PATLIB_NEUTRAL);
    ASSERT_EQ(vdm_DataFunError(df), 0);
    m_type = VDM_PATLIB_RESULT;
    m_lib->resultkind = 3;
    struct Case
    {
        const char* what;
        std::string text;
        int code;
        int components;
        std::vector<std::vector<float>> expected; // per element; empty: undefined
    };
    // Values land by element index whatever the record order, so element 12's record coming first
    // still fills slot 2. A missing record leaves its slot undefined.
    const std::vector<Case> cases = {
        {"two columns", Elemental(2, {{12, {5, 6}}, {11, {7, 8}}}), 0, 2, {{7, 8}, {5, 6}}},
        {"eight columns", Elemental(8, {{11, Row(11, 8)}, {12, Row(12, 8)}}), 0, 6,
         {{11, 11.125f, 11.25f, 11.375f, 11.5f, 11.625f}, {12, 12.125f, 12.25f, 12.375f, 12.5f, 12.625f}}},
        {"short file", Elemental(1, {{12, {3}}}), 0, 1, {{}, {3}}},
        {"no columns", Elemental(0, {}), SYS_ERROR_FORMAT, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Close clears the given connect, so it is set again before every open.
        vdm_DataFunSetConnect(m_df, model->connect);
        const int code = open(c.text, 0, "result.ele");
        EXPECT_EQ(code, c.code);
        if (code != 0) {
            expectReport("vdm_PatLib_OpenELEMENTAL", SYS_ERROR_FORMAT, "Initial file check");
            close();
            continue;
        }
        int state = 0;
        vdm_DataFunGetInteger(m_df, 1, &state);
        // A result open leaves the state at opening, not open.
        EXPECT_EQ(state, VDM_PATLIB_STATE_OPENING);
        ASSERT_EQ(numDatasets(), 1);
        char name[256] = "";
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, 0, name, &length, &rows, &columns, &type);
        EXPECT_EQ(rows, c.components);
        std::vector<float> v = valuesAt<float>(0, name);
        expectNoReport();
        for (int e = 0; e < 2; ++e)
            for (int j = 0; j < c.components; ++j) {
                if (c.expected[e].empty())
                    EXPECT_TRUE(Undefined(v[e * c.components + j]));
                else
                    EXPECT_FLOAT_EQ(v[e * c.components + j], c.expected[e][j]);
            }
        close();
    }
    vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    vdm_PatLibEnd(model);
}

// The node ids of an Abaqus input deck's *Node section, read on their own.
std::vector<int> DeckNodeIds(const std::string& path)
{
    std::ifstream in(path);
    std::vector<int> ids;
    std::string line;
    bool nodes = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '*') {
            // "*Node" opens the section unless a blank follows it, and any other keyword closes
            // it.
            nodes = line.rfind("*Node", 0) == 0 && line.rfind("*Node ", 0) != 0;
            continue;
        }
        if (nodes && !line.empty())
            ids.push_back(std::stoi(line.substr(0, line.find(','))));
    }
    return ids;
}

TEST_F(PatranResult, NodalFileOnARealAbaqusModel)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/";
    const std::vector<int> ids = DeckNodeIds(dir + "hex_C3D8.inp");
    // Skipped when the deck is absent.
    if (ids.empty())
        GTEST_SKIP() << "no test data";
    ASSERT_EQ(ids.size(), 8u);
    vdm_ABALib* aba = vdm_ABALibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_ABALibDataFun(aba, df);
    vdm_DataFunOpen(df, 0, (dir + "hex_C3D8.fil").c_str(), VDM_ABALIB_FIL);
    ASSERT_EQ(vdm_DataFunError(df), 0) << reportText();
    clearReports();
    int before = 0;
    vdm_DataFunGetNumDatasets(df, &before);
    // Records in reverse id order, three columns each.
    std::vector<Record> records;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        records.push_back({*it, Row(*it * 10, 3)});
    // The nodal file is appended through the Abaqus library's function set, so the multiplexer
    // places it after the Abaqus datasets.
    vdm_DataFunAppend(df, write("hex.nod", Nodal(3, records)).c_str(), VDM_PATLIB_RESULT);
    ASSERT_EQ(vdm_DataFunError(df), 0) << reportText();
    int after = 0;
    vdm_DataFunGetNumDatasets(df, &after);
    ASSERT_EQ(after, before + 1);
    std::vector<float> v(24);
    vdm_DataFunReadDataset(df, before, v.data());
    ASSERT_EQ(vdm_DataFunError(df), 0) << reportText();
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(df, &c);
    ASSERT_NE(c, nullptr);
    for (int node = 1; node <= 8; ++node) {
        int id = 0;
        // Association 10 turns a node index into an id. The records were written in reverse, yet
        // each index gets its own id's values.
        vis_ConnectNodeAssoc(c, 10, 1, &node, &id);
        for (int j = 0; j < 3; ++j)
            EXPECT_FLOAT_EQ(v[(node - 1) * 3 + j], id * 10 + 0.125 * j);
    }
    vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    vdm_ABALibEnd(aba);
}

} // namespace

} // namespace patran_result_test
