// Writing OUTPUT2 files: the record writer's framing (pieces of at most 4,098 words, record
// numbers, names, appending in either byte order and its refusals), kit models written and
// read back through the OUTPUT2 reader, and result states of every kind the writer takes,
// written at close and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/vdm_NASLibWrite.h"
#include "kit/formats/nastran/results/vdm_NASLibio.h"
#include "kit/formats/nastran/results/vdm_NASop2io.h"
#include "kit/formats/nastran/tests/results/Op2TestFiles.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_System.h"
#include "kit/tests/KitLibFixture.h"
#include "kit/writers/tests/WriterRoundTrip.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The records of a 32-bit file: each record's words between its two length words, which
// must agree.
std::vector<std::vector<std::int32_t>> Records(const std::string& bytes, bool swapped)
{
    std::vector<std::vector<std::int32_t>> out;
    std::size_t at = 0;
    const auto word = [&](std::size_t p) {
        std::int32_t v;
        std::memcpy(&v, bytes.data() + p, 4);
        if (swapped)
            vsy_Swap4(&v, 4);
        return v;
    };
    while (at + 4 <= bytes.size()) {
        const std::int32_t length = word(at);
        EXPECT_TRUE(length >= 0 && length % 4 == 0 && at + 8 + length <= bytes.size()) << "at " << at;
        if (!(length >= 0 && length % 4 == 0 && at + 8 + length <= bytes.size()))
            break;
        std::vector<std::int32_t> r;
        for (std::int32_t k = 0; k < length / 4; ++k)
            r.push_back(word(at + 4 + 4 * k));
        EXPECT_EQ(word(at + 4 + length), length) << "at " << at;
        out.push_back(r);
        at += 8 + length;
    }
    return out;
}

std::string Text(const std::vector<std::int32_t>& r)
{
    return std::string(reinterpret_cast<const char*>(r.data()), 4 * r.size());
}

std::int32_t F(float v)
{
    std::int32_t w;
    std::memcpy(&w, &v, 4);
    return w;
}

class NastranOp2Write : public KitLibTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            (std::string("op2write_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        m_fileName = "t.op2";
        m_type = VDM_NASLIB_OUTPUT2;
        m_lib = vdm_NASLibBegin();
        ASSERT_NE(m_lib, nullptr);
        m_df = vdm_DataFunBegin();
        vdm_NASLibDataFun(m_lib, m_df);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_NASLibEnd(m_lib);
        KitTest::TearDown();
    }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    // Opens the library for writing.
    void create(const std::string& file)
    {
        vdm_DataFunSetStatus(m_df, 2);
        vdm_DataFunOpen(m_df, 0, file.c_str(), VDM_NASLIB_OUTPUT2);
        ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    }
    int finish()
    {
        vdm_DataFunClose(m_df);
        const int code = vdm_DataFunError(m_df);
        vdm_DataFunSetStatus(m_df, 1);
        return code;
    }

    vdm_NASLib* m_lib = nullptr;
};

// ---------------------------------------------------------------- the record writer

TEST_F(NastranOp2Write, RecordsComeInPiecesOfAtMost4098Words)
{
    const std::string file = path("pieces.op2");
    vdm_NASop2io* w = vdm_NASop2ioBegin();
    ASSERT_NE(w, nullptr);
    vdm_NASop2ioOpen(w, file.c_str(), 2);
    ASSERT_EQ(vsy_ObjectError(w), 0);
    vdm_NASop2ioWriteLabel(w, 14, 12, 2026);
    const int trailer[7] = {101, 0, 2048, 8, 0, 0, 0};
    const int extra[2] = {77, 78};
    vdm_NASop2ioWriteDBHead(w, "MPT", trailer, "A-LONG-HEADER-NAME", 2, extra);
    std::vector<std::int32_t> words(10000);
    for (int k = 0; k < 10000; ++k)
        words[static_cast<std::size_t>(k)] = k;
    for (const int n : {10000, 4098, 0, 3}) {
        vdm_NASop2ioDataInit(w);
        // In two calls, so that a piece is filled across them.
        vdm_NASop2ioDataAdd(w, n / 3, words.data());
        vdm_NASop2ioDataAdd(w, n - n / 3, words.data() + n / 3);
        vdm_NASop2ioDataTerm(w);
    }
    vdm_NASop2ioWriteDBTail(w);
    vdm_NASop2ioWriteDBHead(w, "NEXT", trailer, "NEXT", 0, nullptr);
    vdm_NASop2ioDataInit(w);
    vdm_NASop2ioDataAdd(w, 2, words.data());
    vdm_NASop2ioDataTerm(w);
    vdm_NASop2ioWriteDBTail(w);
    vdm_NASop2ioWriteEOD(w);
    vdm_NASop2ioClose(w);
    EXPECT_EQ(vsy_ObjectError(w), 0);
    vdm_NASop2ioEnd(w);
    EXPECT_EQ(reportText(), "");

    const auto r = Records(ReadFile(file), false);
    // The label.
    ASSERT_GE(r.size(), 10u);
    EXPECT_EQ(r[0], std::vector<std::int32_t>{3});
    EXPECT_EQ(r[1], (std::vector<std::int32_t>{14, 12, 2026}));
    EXPECT_EQ(r[2], std::vector<std::int32_t>{7});
    EXPECT_EQ(Text(r[3]), "NASTRAN FORT TAPE ID CODE - ");
    EXPECT_EQ(r[4], std::vector<std::int32_t>{2});
    EXPECT_EQ(Text(r[5]), "XXXXXXXX");
    EXPECT_EQ(r[6], std::vector<std::int32_t>{-1});
    EXPECT_EQ(r[7], std::vector<std::int32_t>{0});
    // The header: the name padded to 8 characters, the header name cut to 8.
    std::size_t k = 8;
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{2});
    EXPECT_EQ(Text(r[k++]), "MPT     ");
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{-1});
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{7});
    EXPECT_EQ(r[k++], (std::vector<std::int32_t>{101, 0, 2048, 8, 0, 0, 0}));
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{-2});
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{1});
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{0});
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{4});
    const auto header = r[k++];
    ASSERT_EQ(header.size(), 4u);
    EXPECT_EQ(Text({header[0], header[1]}), "A-LONG-H");
    EXPECT_EQ(header[2], 77);
    EXPECT_EQ(header[3], 78);
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{-3});
    // Data records: key 1, the start word 0, pieces (key, words), the record number.
    const auto record = [&](const std::vector<int>& pieces, int number) {
        EXPECT_EQ(r[k++], std::vector<std::int32_t>{1});
        EXPECT_EQ(r[k++], std::vector<std::int32_t>{0});
        int next = 0;
        for (const int n : pieces) {
            EXPECT_EQ(r[k++], std::vector<std::int32_t>{n});
            ASSERT_EQ(r[k].size(), static_cast<std::size_t>(n));
            EXPECT_EQ(r[k].front(), next);
            EXPECT_EQ(r[k].back(), next + n - 1);
            next += n;
            ++k;
        }
        EXPECT_EQ(r[k++], std::vector<std::int32_t>{number});
    };
    record({4098, 4098, 1804}, -4);
    record({4098}, -5);
    record({}, -6);
    record({3}, -7);
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{1});
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{0});
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{0});
    // The next block numbers its records from -4 again; the file ends with key 0.
    k += 11;
    record({2}, -4);
    k += 3;
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{0});
    EXPECT_EQ(k, r.size());
}

// The writer's file reads back through the OUTPUT2 record reader: label, headers, records.
TEST_F(NastranOp2Write, WrittenRecordsReadBack)
{
    const std::string file = path("read.op2");
    vdm_NASop2io* w = vdm_NASop2ioBegin();
    vdm_NASop2ioOpen(w, file.c_str(), 2);
    vdm_NASop2ioWriteLabel(w, 1, 2, 2003);
    const int trailer[7] = {1, 2, 3, 4, 5, 6, 7};
    vdm_NASop2ioWriteDBHead(w, "OUGV1", trailer, "OUGV1", 0, nullptr);
    std::vector<std::int32_t> words(9000);
    for (int k = 0; k < 9000; ++k)
        words[static_cast<std::size_t>(k)] = 3 * k;
    vdm_NASop2ioDataInit(w);
    vdm_NASop2ioDataAdd(w, 9000, words.data());
    vdm_NASop2ioDataTerm(w);
    vdm_NASop2ioWriteDBTail(w);
    vdm_NASop2ioWriteEOD(w);
    vdm_NASop2ioClose(w);
    vdm_NASop2ioEnd(w);

    vdm_NASLibio* io = vdm_NASLibioBegin();
    int err = 0;
    vdm_NASLibioOpen(io, file.c_str(), &err);
    ASSERT_EQ(err, 0);
    int date[3];
    char tapeid[29], label[9], version[16] = "";
    float number = 0;
    vdm_NASLibioReadLabel(io, date, tapeid, label, &number, version, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(std::vector<int>(date, date + 3), (std::vector<int>{1, 2, 2003}));
    EXPECT_EQ(std::string(tapeid), "NASTRAN FORT TAPE ID CODE - ");
    char name[9];
    int t[7], h[4], recno = 0, end = 0;
    vdm_NASLibioReadHeader(io, name, t, h, &recno, &end);
    ASSERT_EQ(end, 0);
    EXPECT_EQ(std::string(name), "OUGV1   ");
    EXPECT_EQ(std::vector<int>(t, t + 7), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    std::vector<int> back(9001);
    int nread = 0, status = 0;
    vdm_NASLibioRead(io, back.data(), 9001, 0, &nread, &status, &err);
    EXPECT_EQ(nread, 9000);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(back[8999], 3 * 8999);
    vdm_NASLibioRead(io, back.data(), 1, 0, &nread, &status, &err);
    EXPECT_EQ(status, 2);
    vdm_NASLibioReadHeader(io, name, t, h, &recno, &end);
    EXPECT_EQ(end, 1);
    vdm_NASLibioClose(io);
    vsy_Free(io);
}

// Appending keeps a byte-reversed file's order; a 64-bit file, a file without its end key,
// a file open twice and an unknown mode are refused.
TEST_F(NastranOp2Write, AppendingKeepsTheFilesByteOrder)
{
    op2test::Writer reversed(4, true);
    reversed.label();
    reversed.block("FIRST", {op2test::Writer::Record{{op2test::Ints(3)}, 0}});
    reversed.endFile();
    const std::string file = write("reversed.op2", reversed.bytes);
    vdm_NASop2io* w = vdm_NASop2ioBegin();
    vdm_NASop2ioOpen(w, file.c_str(), 1);
    ASSERT_EQ(vsy_ObjectError(w), 0) << reportText();
    EXPECT_EQ(w->swapped, 1);
    const int trailer[7] = {101, 0, 0, 0, 0, 0, 0};
    const int more[1] = {5};
    vdm_NASop2ioWriteDBHead(w, "SECOND", trailer, "SECOND", 1, more);
    const std::int32_t data[5] = {10, 20, 30, F(1.5f), -7};
    vdm_NASop2ioDataInit(w);
    vdm_NASop2ioDataAdd(w, 5, data);
    vdm_NASop2ioDataTerm(w);
    vdm_NASop2ioWriteDBTail(w);
    vdm_NASop2ioWriteEOD(w);
    // Rewinding before the end key and adding a third block works the same way.
    vdm_NASop2ioRewindEOD(w);
    vdm_NASop2ioWriteDBHead(w, "THIRD", trailer, "THIRD", 0, nullptr);
    vdm_NASop2ioDataInit(w);
    vdm_NASop2ioDataAdd(w, 1, data);
    vdm_NASop2ioDataTerm(w);
    vdm_NASop2ioWriteDBTail(w);
    vdm_NASop2ioWriteEOD(w);
    vdm_NASop2ioClose(w);
    EXPECT_EQ(vsy_ObjectError(w), 0);
    EXPECT_EQ(reportText(), "");

    // Every length word and integer reads in the reversed order; the caller's words stay.
    EXPECT_EQ(data[0], 10);
    const auto r = Records(ReadFile(file), true);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back(), std::vector<std::int32_t>{0});
    bool found = false;
    for (const auto& rec : r)
        if (rec.size() == 5 && rec[0] == 10 && rec[1] == 20 && rec[4] == -7)
            found = true;
    EXPECT_TRUE(found);
    vdm_NASLibio* io = vdm_NASLibioBegin();
    int err = 0;
    vdm_NASLibioOpen(io, file.c_str(), &err);
    ASSERT_EQ(err, 0);
    int date[3];
    char tapeid[29], label[9], version[16] = "";
    float number = 0;
    vdm_NASLibioReadLabel(io, date, tapeid, label, &number, version, &err);
    std::vector<std::string> names;
    for (;;) {
        char name[9];
        int t[7], h[4], recno = 0, end = 0;
        vdm_NASLibioReadHeader(io, name, t, h, &recno, &end);
        if (end)
            break;
        names.push_back(name);
        int words[8], nread = 0, status = 0;
        do
            vdm_NASLibioRead(io, words, 0, 1, &nread, &status, &err);
        while (status == 1 && err == 0);
        if (names.back() == "SECOND  ")
            EXPECT_EQ(h[2], 5);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"FIRST   ", "SECOND  ", "THIRD   "}));
    vdm_NASLibioClose(io);
    vsy_Free(io);

    // Refusals.
    op2test::Writer wide(8);
    wide.label();
    wide.endFile();
    const std::string widefile = write("wide.op2", wide.bytes);
    op2test::Writer open(4);
    open.label();
    open.header("FIRST");
    const std::string openfile = write("open.op2", open.bytes);
    const std::string none = path("none.op2");
    vdm_NASop2io* other = vdm_NASop2ioBegin();
    expectFailures(
        {
            {"vdm_NASop2ioOpen", 6, ("File " + widefile + " is not op2 format").c_str(),
             [&] { vdm_NASop2ioOpen(other, widefile.c_str(), 1); }},
            {"vdm_NASop2ioOpen", 6, ("File " + openfile + " is not op2 format").c_str(),
             [&] { vdm_NASop2ioOpen(other, openfile.c_str(), 1); }},
            {"vdm_NASop2ioOpen", 6, ("Unable to open file " + none).c_str(),
             [&] { vdm_NASop2ioOpen(other, none.c_str(), 1); }},
            {"vdm_NASop2ioOpen", 2, "mode= 3", [&] { vdm_NASop2ioOpen(other, none.c_str(), 3); }},
            {"vdm_NASop2ioRewindEOD", 8, "NASop2io not open", [&] { vdm_NASop2ioRewindEOD(other); }},
        },
        other);
    vdm_NASop2ioOpen(other, path("new.op2").c_str(), 2);
    expectFailures({{"vdm_NASop2ioOpen", 8, "NASop2io is already open",
                     [&] { vdm_NASop2ioOpen(other, none.c_str(), 2); }}},
                   other);
    // A file that does not end with the key 0 cannot be rewound.
    vdm_NASop2ioWriteLabel(other, 1, 1, 2000);
    vdm_NASop2ioDataInit(other);
    expectFailures({{"vdm_NASop2ioRewindEOD", 6, "File is not op2 format", [&] { vdm_NASop2ioRewindEOD(other); }}},
                   other);
    vdm_NASop2ioClose(other);
    vdm_NASop2ioEnd(other);
    vdm_NASop2ioEnd(w);
}

} // namespace
