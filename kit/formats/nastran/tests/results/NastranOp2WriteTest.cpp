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
#include "kit/formats/nastran/results/op2/writer/vdm_NASLibWrite.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/results/op2/writer/vdm_NASop2io.h"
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

namespace nastran_op2_write_test {

namespace {

std::string ReadFile(const std::string& path)
{
    // Opens in binary mode so the record length words and float bits arrive byte for byte; a
    // missing file yields an empty string, which Records and Blocks then read as a file without
    // records.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The records of a 32-bit file: each record's words between its two length words, which
// must agree.
std::vector<std::vector<std::int32_t>> Records(const std::string& bytes, bool swapped)
{
    // Each OUTPUT2 record is framed as a byte count, that many bytes, and the same count again, so
    // a record of n words occupies 4n + 8 bytes.
    std::vector<std::vector<std::int32_t>> out;
    std::size_t at = 0;
    // Reads one 32-bit word at a byte offset, reversing its bytes when the file was written in the
    // other byte order; memcpy avoids an unaligned read from the string's buffer.
    const auto word = [&](std::size_t p) {
        std::int32_t v;
        std::memcpy(&v, bytes.data() + p, 4);
        if (swapped)
            vsy_Swap4(&v, 4);
        return v;
    };
    // Stops when fewer than four bytes remain, so trailing bytes that cannot hold a length word
    // are left unread.
    while (at + 4 <= bytes.size()) {
        const std::int32_t length = word(at);
        // A length is usable only if it is non-negative, a whole number of words and its closing
        // length word still lies inside the file; the first bad frame fails the test and ends the
        // scan instead of reading past the buffer.
        EXPECT_TRUE(length >= 0 && length % 4 == 0 && at + 8 + length <= bytes.size()) << "at " << at;
        if (!(length >= 0 && length % 4 == 0 && at + 8 + length <= bytes.size()))
            break;
        std::vector<std::int32_t> r;
        for (std::int32_t k = 0; k < length / 4; ++k)
            r.push_back(word(at + 4 + 4 * k));
        // The closing length word must repeat the opening one; a mismatch is reported with its
        // byte offset but the scan continues.
        EXPECT_EQ(word(at + 4 + length), length) << "at " << at;
        out.push_back(r);
        // Moves to the next frame: 4 bytes of opening length, the payload, 4 bytes of closing
        // length.
        at += 8 + length;
    }
    return out;
}

std::string Text(const std::vector<std::int32_t>& r)
{
    // Reinterprets the words as characters, four per word in memory order, so an 8-character name
    // stored in two words reads back as those 8 characters.
    return std::string(reinterpret_cast<const char*>(r.data()), 4 * r.size());
}

std::int32_t F(float v)
{
    // Returns the bit pattern of a float as an integer word, the form in which real values sit in
    // the records, so expected words can be compared exactly.
    std::int32_t w;
    std::memcpy(&w, &v, 4);
    return w;
}

// The data blocks of a labelled 32-bit file: name, header record and data records (the words
// of each record's pieces joined).
struct Block
{
    std::string name;
    std::vector<std::int32_t> header;
    std::vector<std::vector<std::int32_t>> records;
};
std::vector<Block> Blocks(const std::string& bytes, bool swapped = false)
{
    // Walks the records as described above: the label, then per block eleven header records, data
    // records made of pieces, and an end-of-block group, then the final key 0.
    const auto r = Records(bytes, swapped);
    std::vector<Block> out;
    // The label is eight records: key 3, the date, key 7, the tape id, key 2, the label text, -1
    // and 0.
    std::size_t k = 8; // the label
    // A block begins with key record 2 followed by its name; the eleven header records are key 2,
    // name, -1, key 7, the trailer, -2, key 1, 0, key n, the header and -3, which is why the
    // header words sit at k + 9.
    while (k + 11 <= r.size() && r[k] == std::vector<std::int32_t>{2}) {
        Block b;
        b.name = Text(r[k + 1]);
        b.header = r[k + 9];
        k += 11;
        // A data record opens with key 1 and a 0 start word; the block ends instead with key 1, 0,
        // 0, told apart by the third record being the single word 0.
        while (k + 2 < r.size() && r[k] == std::vector<std::int32_t>{1} && r[k + 2] != std::vector<std::int32_t>{0}) {
            std::vector<std::int32_t> words;
            k += 2;
            // Pieces are a positive key giving the piece's word count followed by its words; the
            // negative record number after the last piece ends the loop, and an empty record has
            // no pieces at all.
            while (k < r.size() && r[k].size() == 1 && r[k][0] > 0) {
                words.insert(words.end(), r[k + 1].begin(), r[k + 1].end());
                k += 2;
            }
            ++k; // the record number
            b.records.push_back(words);
        }
        // Skips the end-of-block group of key 1, 0 and 0.
        k += 3;
        out.push_back(b);
    }
    // After the last block only the closing key 0 may remain, so the count of records consumed
    // plus one must equal the file's record count.
    EXPECT_EQ(k + 1, r.size());
    return out;
}

class NastranOp2Write : public op2test::Op2LibTest
{
protected:
    NastranOp2Write() : Op2LibTest("op2write_") {}
    // Output files go under the fixture's directory, so every written file and its store file are
    // found by the same path.
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    // Opens the library for writing.
    void create(const std::string& file)
    {
        // The data function's status must be set before Open so that the OUTPUT2 library opens the
        // file for writing rather than reading.
        vdm_DataFunSetStatus(m_df, 2);
        vdm_DataFunOpen(m_df, 0, file.c_str(), VDM_NASLIB_OUTPUT2);
        ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    }
    int finish()
    {
        vdm_DataFunClose(m_df);
        const int code = vdm_DataFunError(m_df);
        // Resets the status to 1 so that later opens through the same data function start from
        // status 1 again.
        vdm_DataFunSetStatus(m_df, 1);
        return code;
    }
};

// ---------------------------------------------------------------- the record writer

TEST_F(NastranOp2Write, RecordsComeInPiecesOfAtMost4098Words)
{
    const std::string file = path("pieces.op2");
    vdm_NASop2io* w = vdm_NASop2ioBegin();
    ASSERT_NE(w, nullptr);
    // Mode 2 creates a new file; the other tests use mode 1 to open an existing file and add to
    // it.
    vdm_NASop2ioOpen(w, file.c_str(), 2);
    ASSERT_EQ(vsy_ObjectError(w), 0);
    // The label's three words are written as given: the first data record of the file below holds
    // 14, 12 and 2026.
    vdm_NASop2ioWriteLabel(w, 14, 12, 2026);
    const int trailer[7] = {101, 0, 2048, 8, 0, 0, 0};
    const int extra[2] = {77, 78};
    // The header name longer than 8 characters is cut to its first 8, and the two extra words
    // follow it in the header record.
    vdm_NASop2ioWriteDBHead(w, "MPT", trailer, "A-LONG-HEADER-NAME", 2, extra);
    std::vector<std::int32_t> words(10000);
    for (int k = 0; k < 10000; ++k)
        words[static_cast<std::size_t>(k)] = k;
    // Sizes chosen to hit each case of the piece split: 10000 words become 4098 + 4098 + 1804,
    // exactly one full piece, an empty record, and a short one.
    for (const int n : {10000, 4098, 0, 3}) {
        vdm_NASop2ioDataInit(w);
        // In two calls, so that a piece is filled across them.
        vdm_NASop2ioDataAdd(w, n / 3, words.data());
        // The second call starts where the first stopped (for 10000, at word 3333), so the words
        // must still come out in order and the first piece of 4098 is filled from both calls.
        vdm_NASop2ioDataAdd(w, n - n / 3, words.data() + n / 3);
        vdm_NASop2ioDataTerm(w);
    }
    vdm_NASop2ioWriteDBTail(w);
    // A second block checks that record numbering restarts per block.
    vdm_NASop2ioWriteDBHead(w, "NEXT", trailer, "NEXT", 0, nullptr);
    vdm_NASop2ioDataInit(w);
    vdm_NASop2ioDataAdd(w, 2, words.data());
    vdm_NASop2ioDataTerm(w);
    vdm_NASop2ioWriteDBTail(w);
    // WriteEOD appends the closing key 0 that the reader and RewindEOD look for.
    vdm_NASop2ioWriteEOD(w);
    vdm_NASop2ioClose(w);
    EXPECT_EQ(vsy_ObjectError(w), 0);
    vdm_NASop2ioEnd(w);
    // A clean run must leave the report text empty as well as the object's error at 0.
    EXPECT_EQ(reportText(), "");

    // The file is written in the host's byte order, so no swapping is needed to read it here.
    const auto r = Records(ReadFile(file), false);
    // The label.
    ASSERT_GE(r.size(), 10u);
    // Each key record holds a single word that is the word count of the record following it: 3 for
    // the date, 7 for the 28-character tape id, 2 for the 8-character label.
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
    // Key 7 announces the trailer, whose seven words are written back unchanged.
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{7});
    EXPECT_EQ(r[k++], (std::vector<std::int32_t>{101, 0, 2048, 8, 0, 0, 0}));
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{-2});
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{1});
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{0});
    // Key 4 announces the header of 2 name words plus the 2 extra words.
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
    // Record numbers run -4, -5, -6, -7, continuing after the header's -1, -2 and -3.
    record({4098, 4098, 1804}, -4);
    record({4098}, -5);
    record({}, -6);
    record({3}, -7);
    // Key 1, 0, 0 closes the first block.
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{1});
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{0});
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{0});
    // The next block numbers its records from -4 again; the file ends with key 0.
    k += 11;
    record({2}, -4);
    // Skips the second block's closing key 1, 0, 0 so the file's final key 0 is next.
    k += 3;
    EXPECT_EQ(r[k++], std::vector<std::int32_t>{0});
    // Nothing may follow the final key 0.
    EXPECT_EQ(k, r.size());
}

// The writer's file reads back through the OUTPUT2 record reader: label, headers, records.
TEST_F(NastranOp2Write, WrittenRecordsReadBack)
{
    const std::string file = path("read.op2");
    vdm_NASop2io* w = vdm_NASop2ioBegin();
    vdm_NASop2ioOpen(w, file.c_str(), 2);
    // The label date comes back from the reader as the same three words, 1, 2 and 2003.
    vdm_NASop2ioWriteLabel(w, 1, 2, 2003);
    const int trailer[7] = {1, 2, 3, 4, 5, 6, 7};
    vdm_NASop2ioWriteDBHead(w, "OUGV1", trailer, "OUGV1", 0, nullptr);
    // 9000 words span three pieces (4098, 4098, 804); the reader must join them into one record.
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
    // The tape id buffer holds the 28 characters and a terminator; the label buffer holds 8 and a
    // terminator.
    char tapeid[29], label[9], version[16] = "";
    float number = 0;
    vdm_NASLibioReadLabel(io, date, tapeid, label, &number, version, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(std::vector<int>(date, date + 3), (std::vector<int>{1, 2, 2003}));
    EXPECT_EQ(std::string(tapeid), "NASTRAN FORT TAPE ID CODE - ");
    char name[9];
    int t[7], h[4], recno = 0, end = 0;
    // The block name comes back padded with blanks to 8 characters.
    vdm_NASLibioReadHeader(io, name, t, h, &recno, &end);
    ASSERT_EQ(end, 0);
    EXPECT_EQ(std::string(name), "OUGV1   ");
    EXPECT_EQ(std::vector<int>(t, t + 7), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    std::vector<int> back(9001);
    int nread = 0, status = 0;
    // Asking for one word more than the record holds reads the whole record; status 1 marks that
    // the record ended before the request was filled.
    vdm_NASLibioRead(io, back.data(), 9001, 0, &nread, &status, &err);
    EXPECT_EQ(nread, 9000);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(back[8999], 3 * 8999);
    // With the only data record read, the next read reports status 2.
    vdm_NASLibioRead(io, back.data(), 1, 0, &nread, &status, &err);
    EXPECT_EQ(status, 2);
    // After the last block the header read reports the end of the file instead of a name.
    vdm_NASLibioReadHeader(io, name, t, h, &recno, &end);
    EXPECT_EQ(end, 1);
    vdm_NASLibioClose(io);
    // The reader object is released with vsy_Free after its Close.
    vsy_Free(io);
}

// Appending keeps a byte-reversed file's order; a 64-bit file, a file without its end key,
// a file open twice and an unknown mode are refused.
TEST_F(NastranOp2Write, AppendingKeepsTheFilesByteOrder)
{
    // A file of 4-byte words in the reversed byte order, holding one block FIRST, is the file to
    // append to.
    op2test::Writer reversed(4, true);
    reversed.label();
    reversed.block("FIRST", {op2test::Writer::Record{{op2test::Ints(3)}, 0}});
    reversed.endFile();
    const std::string file = write("reversed.op2", reversed.bytes);
    vdm_NASop2io* w = vdm_NASop2ioBegin();
    // Mode 1 opens the existing file; the writer must detect the reversed order from the file
    // itself and record it in its swapped flag.
    vdm_NASop2ioOpen(w, file.c_str(), 1);
    ASSERT_EQ(vsy_ObjectError(w), 0) << reportText();
    EXPECT_EQ(w->swapped, 1);
    const int trailer[7] = {101, 0, 0, 0, 0, 0, 0};
    // The single extra header word 5 lands in the header record right after the 8-character name,
    // where the reader later finds it as h[2].
    const int more[1] = {5};
    vdm_NASop2ioWriteDBHead(w, "SECOND", trailer, "SECOND", 1, more);
    // A float's bits and a negative integer check that real and integer words are both reversed as
    // plain 32-bit words.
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
    // Reading with swapping on must give valid frames throughout, including the appended blocks.
    const auto r = Records(ReadFile(file), true);
    ASSERT_FALSE(r.empty());
    // The file ends with key 0 after both appends.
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
        // A zero-size request with flag 1 moves over each data record without keeping its words;
        // the loop stops when the status is no longer 1, which ends the block's records.
        do
            vdm_NASLibioRead(io, words, 0, 1, &nread, &status, &err);
        while (status == 1 && err == 0);
        if (names.back() == "SECOND  ") {
            EXPECT_EQ(h[2], 5);
        }
    }
    // The block read from the original file comes first, followed by the two appended ones in the
    // order written.
    EXPECT_EQ(names, (std::vector<std::string>{"FIRST   ", "SECOND  ", "THIRD   "}));
    vdm_NASLibioClose(io);
    vsy_Free(io);

    // Refusals.
    op2test::Writer wide(8);
    wide.label();
    wide.endFile();
    const std::string widefile = write("wide.op2", wide.bytes);
    // A file that stops after a block header lacks the closing key 0, so it is refused for
    // appending as well.
    op2test::Writer open(4);
    open.label();
    open.header("FIRST");
    const std::string openfile = write("open.op2", open.bytes);
    const std::string none = path("none.op2");
    vdm_NASop2io* other = vdm_NASop2ioBegin();
    // Each refusal names the function, an error code and the message; none of them may leave the
    // writer open, so the next call can be tried on the same object.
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
    // A successful create leaves the object open, so a second Open on it is refused with error 8.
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

// ---------------------------------------------------------------- the model writer

struct Kind
{
    // The element card name is used only to label failures in the trace.
    const char* card; // what the reader makes of it (for the messages)
    // shape, maxi and maxj set the topology; feature, sub and plane become element associations
    // (class, association 12 and association 25); n is the node count.
    int shape, maxi, maxj, feature, sub, plane, n;
};

// Every element kind the model writer takes, and a pyramid, which it passes over.
const Kind kKinds[] = {
    {"CMASS1", VIS_SHAPE_POINT, 0, 0, 13, 0, 0, 1},  {"CONM2", VIS_SHAPE_POINT, 0, 0, 13, 1, 0, 1},
    {"CBEAM", VIS_SHAPE_LINE, 2, 0, 4, 0, 0, 2},     {"CONROD", VIS_SHAPE_LINE, 2, 0, 5, 0, 0, 2},
    {"CGAP", VIS_SHAPE_LINE, 2, 0, 7, 0, 0, 2},      {"CBUSH", VIS_SHAPE_LINE, 2, 0, 9, 3, 0, 2},
    {"CDAMP1", VIS_SHAPE_LINE, 2, 0, 9, 4, 0, 2},    {"CELAS1", VIS_SHAPE_LINE, 2, 0, 9, 0, 0, 2},
    {"CTRIA3", VIS_SHAPE_TRI, 2, 0, 2, 0, 0, 3},     {"CTRIA6", VIS_SHAPE_TRI, 3, 0, 2, 0, 0, 6},
    {"CTRIAX", VIS_SHAPE_TRI, 3, 0, 1, 0, 3, 6},     {"CQUAD4", VIS_SHAPE_QUAD, 2, 0, 2, 0, 0, 4},
    {"CQUAD8", VIS_SHAPE_QUAD, 3, 0, 2, 0, 0, 8},    {"CQUADX", VIS_SHAPE_QUAD, 3, 3, 1, 0, 3, 9},
    {"CTETRA", VIS_SHAPE_TET, 2, 0, 1, 0, 0, 4},     {"CPENTA", VIS_SHAPE_WED, 2, 0, 1, 0, 0, 6},
    {"CHEXA", VIS_SHAPE_HEX, 2, 0, 1, 0, 0, 8},      {"CHEXA20", VIS_SHAPE_HEX, 3, 0, 1, 0, 0, 20},
    {"CPENTA15", VIS_SHAPE_WED, 3, 0, 1, 0, 0, 15},  {"CPYRAM", VIS_SHAPE_PYR, 2, 0, 1, 0, 0, 5},
};
// The number of kinds is also the number of elements in the model below, one per kind.
const int kNumKinds = sizeof kKinds / sizeof kKinds[0];

// Nodes 1..60 at (k, k^2 / 7, -k / 3) with user ids 100 + k; element e (user id 10 + e) of
// kind e - 1 takes the nodes from 2e on, property 1 + e % 3 and material 7.
vis_Model* KindsModel()
{
    vis_Connect* c = vis_ConnectBegin();
    // 60 nodes suffice: element e takes nodes 2e to 2e + n - 1, so the largest, CHEXA20 as element
    // 18, uses nodes 36 to 55.
    vis_ConnectDef(c, 60, kNumKinds);
    for (int k = 1; k <= 60; ++k) {
        const double x[3] = {double(k), k * k / 7.0, -k / 3.0};
        vis_ConnectSetCoordsdv(c, k, x);
        // User ids 100 + k are what the reader knows the nodes by, so node 7 must come back under
        // id 107.
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, k, 100 + k);
    }
    for (int e = 1; e <= kNumKinds; ++e) {
        const Kind& k = kKinds[e - 1];
        // maxi 3 selects the quadratic form of a shape; CQUADX also sets maxj 3 for its nine
        // nodes.
        vis_ConnectSetTopology(c, e, k.shape, k.maxi, k.maxj, 0);
        int nodes[20];
        for (int i = 0; i < k.n; ++i)
            nodes[i] = 2 * e + i;
        vis_ConnectSetElemNode(c, e, nodes);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, k.feature);
        // Associations 12 and 25 are set from the kind's sub and plane columns, distinguishing
        // kinds that share a shape and class, such as CBUSH and CDAMP1.
        vis_ConnectSetElemAssoc(c, 12, e, k.sub);
        vis_ConnectSetElemAssoc(c, 25, e, k.plane);
        // Properties cycle through 1 + e % 3, so elements use properties 2, 3, 1, 2, ... in turn.
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, e, 1 + e % 3);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_MATERIAL, e, 7);
        // Element user ids are 10 + e, the ids under which the reader is asked for them.
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, 10 + e);
    }
    // Any error while defining the connectivity is caught here, before it could be mistaken for a
    // writer fault.
    EXPECT_EQ(vis_ConnectError(c), 0);
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    return model;
}

template <class T> vsy_HashTable* Table(vis_Model* model, int type)
{
    // Returns the model's table of the given type, creating and attaching an empty one first, so
    // several objects inserted under one type share a single table.
    vsy_HashTable* table = nullptr;
    vis_ModelGetHashTable(model, type, &table);
    if (!table) {
        table = vsy_HashTableBegin();
        vis_ModelSetHashTable(model, type, table);
    }
    return table;
}

// Coordinate systems 1 (rectangular), 2 (cylindrical) and 4 (spherical, the angle from the
// axis as Nastran's); a solid, a shell
// and a beam property; an isotropic and an anisotropic material; a restraint case and a load
// case.
void AddModelObjects(vis_Model* model)
{
    for (const int type : {1, 2, 4}) {
        vis_CoordSys* cs = vis_CoordSysBegin();
        // Each system's origin x equals its id (1, 2 or 4) so the read-back check can tell the
        // systems apart.
        const double origin[3] = {1.0 * type, 2.0, 3.0};
        // x along global y, y along -x, z along z.
        const double cosines[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
        vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
        vis_CoordSysDef(cs, type);
        vis_CoordSysSetId(cs, type);
        vsy_HashTableInsert(Table<vis_CoordSys>(model, VIS_OBJ_COORDSYS), type, cs);
    }
    vis_EProp* solid = vis_EPropBegin();
    vis_EPropDef(solid, 1);
    // Value type 0 of each property is the material id 7, the one defined below.
    vis_EPropSetValuei(solid, 0, 7);
    vis_EPropSetValuei(solid, 5, 2);
    vis_EProp* shell = vis_EPropBegin();
    vis_EPropDef(shell, 2);
    vis_EPropSetValuei(shell, 0, 7);
    const double t[4] = {0.25, 0.25, 0.25, 0.25};
    vis_EPropSetValuedv(shell, 7, t);
    vis_EPropSetValuei(shell, 1, 7);
    // The shell carries its four corner thicknesses of 0.25 and a further value 0.5 under type 11.
    vis_EPropSetValued(shell, 11, 0.5);
    vis_EProp* beam = vis_EPropBegin();
    vis_EPropDef(beam, 4);
    vis_EPropSetValuei(beam, 0, 7);
    const double area[2] = {3.0, 4.0};
    // The beam gets two area values, 3 and 4; the read-back checks the first.
    vis_EPropSetValuedv(beam, 14, area);
    vsy_HashTable* props = Table<vis_EProp>(model, VIS_OBJ_EPROP);
    vsy_HashTableInsert(props, 1, solid);
    vsy_HashTableInsert(props, 2, shell);
    vsy_HashTableInsert(props, 3, beam);

    vis_MProp* iso = vis_MPropBegin();
    vis_MPropDef(iso, 0);
    // Young's modulus 210000 and Poisson's ratio 0.3; the writer derives the shear modulus from
    // these.
    vis_MPropSetValued(iso, 1, 210000.0);
    vis_MPropSetValued(iso, 2, 0.3);
    vis_MPropSetValued(iso, 0, 7.85e-9);
    vis_MPropSetValued(iso, 4, 1.2e-5);
    vis_MProp* aniso = vis_MPropBegin();
    vis_MPropDef(aniso, 3);
    // The 21 values 100 to 120 fill a full symmetric 6 x 6 matrix, one number per independent
    // term.
    double g[21];
    for (int k = 0; k < 21; ++k)
        g[k] = 100.0 + k;
    vis_MPropSetValuedv(aniso, 11, g);
    vis_MPropSetValued(aniso, 0, 2.5);
    vsy_HashTable* mats = Table<vis_MProp>(model, VIS_OBJ_MPROP);
    vsy_HashTableInsert(mats, 7, iso);
    vsy_HashTableInsert(mats, 8, aniso);

    vis_RCase* rc = vis_RCaseBegin();
    vis_RCaseSetId(rc, 5);
    // Node 1: freedoms 1, 3 and 5 fixed; node 2: 1 fixed, 2 and 3 prescribed apart.
    for (const int tag : {1, 3, 5})
        vis_RCaseSetSPCdv(rc, 1, tag, 1, nullptr, 0);
    vis_RCaseSetSPCdv(rc, 2, 1, 1, nullptr, 0);
    const double half = 0.5, quarter = 0.25;
    vis_RCaseSetSPCdv(rc, 2, 2, 2, &half, 0);
    vis_RCaseSetSPCdv(rc, 2, 3, 2, &quarter, 0);
    vsy_HashTableInsert(Table<vis_RCase>(model, VIS_OBJ_RCASE), 5, rc);

    void* gridfun = nullptr;
    // The load case must share the model's grid functions to resolve node indices for its loads.
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    vis_LCase* lc = vis_LCaseBegin();
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, gridfun);
    vis_LCaseSetId(lc, 9);
    const double force[3] = {1.0, 2.0, 3.0}, moment[3] = {-4.0, 0.0, 6.0}, accel[3] = {0.0, 0.0, -9.81};
    const double zero[3] = {0.0, 0.0, 0.0};
    // A force of (1, 2, 3) on node 3 and a moment of (-4, 0, 6) on node 4; the read-back finds
    // them under user ids 103 and 104.
    vis_LCaseSetConcdv(lc, 3, 1, force);
    vis_LCaseSetConcdv(lc, 4, 2, moment);
    // Only a translational acceleration of -9.81 along z is given; the other three vectors are
    // zero.
    vis_LCaseSetAcceldv(lc, accel, zero, zero, zero);
    vsy_HashTableInsert(Table<vis_LCase>(model, VIS_OBJ_LCASE), 9, lc);
}

// The element with a user id in the library's model: shape, order and node user ids.
std::string ElementOf(vdm_NASLib* lib, int id)
{
    int e = 0;
    // Translates the element's user id to its index in the library's connectivity; 0 means the
    // reader made no element with that id.
    vis_IdTranIndex(lib->elemids, id, &e);
    if (e == 0)
        return "none";
    int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0, nodes[64];
    vis_ConnectTopology(lib->connect, e, &shape, &maxi, &maxj, &maxk);
    vis_ConnectElemNode(lib->connect, e, &n, nodes);
    // Orders up to 2 are written as 2 on both sides of the comparison, so only the quadratic order
    // 3 is told apart from linear.
    std::string s = std::to_string(shape) + " " + std::to_string(maxi <= 2 ? 2 : maxi) + ":";
    for (int k = 0; k < n; ++k) {
        int user = 0;
        // Node indices are mapped back to user ids so the string compares with Expected, which is
        // built from user ids.
        vis_ConnectNodeAssoc(lib->connect, VIS_ASSOC_USERID, 1, &nodes[k], &user);
        s += " " + std::to_string(user);
    }
    return s;
}

std::string Expected(const Kind& k, int e)
{
    // For element e, node i is node 2e + i with user id 100 + 2e + i: the CTRIA3 at e = 9 gives
    // 118, 119, 120.
    std::string s = std::to_string(k.shape) + " " + std::to_string(k.maxi <= 2 ? 2 : k.maxi) + ":";
    for (int i = 0; i < k.n; ++i)
        s += " " + std::to_string(100 + 2 * e + i);
    return s;
}

TEST_F(NastranOp2Write, ModelReadsBackWithItsEntities)
{
    vis_Model* model = KindsModel();
    AddModelObjects(model);
    const std::string file = path("model.op2");
    create(file);
    // Writing only the model stores no result states, so Close has no tables to write and no store
    // file is left.
    vdm_DataFunWriteModel(m_df, model);
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    EXPECT_EQ(m_lib->numnodes, 60);
    EXPECT_EQ(m_lib->numelems, kNumKinds);
    EXPECT_EQ(finish(), 0) << reportText();
    // The store file beside the output exists only while result states are held for writing.
    EXPECT_FALSE(std::filesystem::exists(file + ".vdm"));
    EXPECT_EQ(reportText(), "");

    // The written file is opened with the same library for reading; the counts it reports must
    // match what was written.
    ASSERT_EQ(openPath(file), 0) << reportText();
    clearReports();
    EXPECT_EQ(m_lib->numnodes, 60);
    for (int k = 1; k <= 60; ++k) {
        int ix = 0;
        vis_IdTranIndex(m_lib->nodeids, 100 + k, &ix);
        ASSERT_NE(ix, 0) << k;
        float x[3];
        // Coordinates are read back as floats, so the expectations are rounded to float as well.
        vis_ConnectCoords(m_lib->connect, 1, &ix, x);
        EXPECT_FLOAT_EQ(x[0], float(k));
        EXPECT_FLOAT_EQ(x[1], float(k * k / 7.0));
        EXPECT_FLOAT_EQ(x[2], float(-k / 3.0));
    }
    for (int e = 1; e <= kNumKinds; ++e) {
        const Kind& k = kKinds[e - 1];
        SCOPED_TRACE(k.card);
        // The pyramid is not written, so the reader has no element with its id.
        if (k.shape == VIS_SHAPE_PYR) {
            EXPECT_EQ(ElementOf(m_lib, 10 + e), "none");
            continue;
        }
        EXPECT_EQ(ElementOf(m_lib, 10 + e), Expected(k, e));
    }
    // Loads the full model from the file just read, so properties, materials and cases can be
    // compared.
    vis_Model* back = writertest::LoadModel(m_df);
    clearReports();
    const auto lookup = [&](int type, int id) {
        // A type whose table is missing, or an id not in it, yields null instead of failing.
        vsy_HashTable* table = nullptr;
        vis_ModelGetHashTable(back, type, &table);
        void* object = nullptr;
        if (table)
            vsy_HashTableLookup(table, id, &object);
        return object;
    };
    // Coordinate systems: type, origin and axes.
    for (const int type : {1, 2, 4}) {
        SCOPED_TRACE(type);
        auto* cs = static_cast<vis_CoordSys*>(lookup(VIS_OBJ_COORDSYS, type));
        ASSERT_NE(cs, nullptr);
        EXPECT_EQ(cs->type, type);
        double origin[3], cosines[9];
        vis_CoordSysGetOriginVectorsdv(cs, origin, cosines);
        // The origin and axes come back within 1e-6 of what was set, for each of the three system
        // types.
        EXPECT_NEAR(origin[0], type, 1e-6);
        EXPECT_NEAR(origin[1], 2.0, 1e-6);
        const double expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(cosines[k], expected[k], 1e-6) << k;
    }
    // Properties: class, material and values.
    const auto propInt = [&](int id, int type) {
        // Entries that the property does not have stay -1, so a missing value fails the comparison
        // instead of reading an undefined number.
        int v[4] = {-1, -1, -1, -1};
        if (auto* p = static_cast<vis_EProp*>(lookup(VIS_OBJ_EPROP, id)))
            vis_EPropValueInteger(p, type, v);
        return v[0];
    };
    const auto propDouble = [&](int id, int type) {
        double v[4] = {-1, -1, -1, -1};
        if (auto* p = static_cast<vis_EProp*>(lookup(VIS_OBJ_EPROP, id)))
            vis_EPropValueDouble(p, type, v);
        return v[0];
    };
    for (int id = 1; id <= 3; ++id) {
        auto* p = static_cast<vis_EProp*>(lookup(VIS_OBJ_EPROP, id));
        ASSERT_NE(p, nullptr) << id;
        int eclass = 0;
        vis_EPropGetClass(p, &eclass);
        // Properties 1 and 2 come back with classes 1 and 2, the beam property 3 with class 4.
        EXPECT_EQ(eclass, id == 3 ? 4 : id) << id;
        EXPECT_EQ(propInt(id, 0), 7) << id;
    }
    EXPECT_EQ(propInt(1, 5), 2);
    EXPECT_DOUBLE_EQ(propDouble(2, 7), 0.25);
    EXPECT_DOUBLE_EQ(propDouble(3, 14), 3.0);
    // Materials: the isotropic one with its shear modulus, the anisotropic matrix.
    auto* iso = static_cast<vis_MProp*>(lookup(VIS_OBJ_MPROP, 7));
    ASSERT_NE(iso, nullptr);
    double v[21] = {0};
    vis_MPropValueDouble(iso, 1, v);
    // Material values travel as single-precision words, so they are compared as floats.
    EXPECT_FLOAT_EQ(float(v[0]), 210000.0f);
    vis_MPropValueDouble(iso, 2, v);
    EXPECT_FLOAT_EQ(float(v[0]), 0.3f);
    vis_MPropValueDouble(iso, 0, v);
    EXPECT_FLOAT_EQ(float(v[0]), 7.85e-9f);
    auto* aniso = static_cast<vis_MProp*>(lookup(VIS_OBJ_MPROP, 8));
    ASSERT_NE(aniso, nullptr);
    vis_MPropValueDouble(aniso, 11, v);
    for (int k = 0; k < 21; ++k)
        EXPECT_FLOAT_EQ(float(v[k]), 100.0f + k) << k;
    // Constraints: node 101 fixed in 1, 3 and 5; node 102 in 1, and 2 and 3 by values.
    auto* rc = static_cast<vis_RCase*>(lookup(VIS_OBJ_RCASE, 5));
    ASSERT_NE(rc, nullptr);
    const auto tags = [&](int node) {
        // Lists each constrained freedom of a node as "tag=value " in the order the case returns
        // them, with fixed freedoms showing value 0.
        int count = 0, t[32];
        vis_RCaseSPCTag(rc, node, &count, t);
        std::string out;
        for (int k = 0; k < count; ++k) {
            int type = 0, master = 0;
            double value[2] = {0, 0};
            vis_RCaseSPCdv(rc, node, t[k], &type, value, &master);
            out += std::to_string(t[k]) + "=" + std::to_string(value[0]) + " ";
        }
        return out;
    };
    int n1 = 0, n2 = 0;
    vis_IdTranIndex(m_lib->nodeids, 101, &n1);
    vis_IdTranIndex(m_lib->nodeids, 102, &n2);
    // Node indices come from the reader's translation of user ids 101 and 102, since the read-back
    // case refers to the reader's nodes.
    EXPECT_EQ(tags(n1), "1=0.000000 3=0.000000 5=0.000000 ");
    EXPECT_EQ(tags(n2), "1=0.000000 2=0.500000 3=0.250000 ");
    // Loads: the force, the moment and the acceleration.
    auto* lc = static_cast<vis_LCase*>(lookup(VIS_OBJ_LCASE, 9));
    ASSERT_NE(lc, nullptr);
    int n3 = 0, n4 = 0;
    vis_IdTranIndex(m_lib->nodeids, 103, &n3);
    vis_IdTranIndex(m_lib->nodeids, 104, &n4);
    double f[6] = {0};
    // Type 1 reads the force vector and type 2 the moment vector that were set on nodes 3 and 4.
    vis_LCaseConcdv(lc, n3, 1, f);
    EXPECT_EQ(std::vector<double>(f, f + 3), (std::vector<double>{1.0, 2.0, 3.0}));
    vis_LCaseConcdv(lc, n4, 2, f);
    EXPECT_EQ(std::vector<double>(f, f + 3), (std::vector<double>{-4.0, 0.0, 6.0}));
    double t3[3], c3[3], o3[3], a3[3];
    vis_LCaseAcceldv(lc, t3, c3, o3, a3);
    EXPECT_NEAR(t3[2], -9.81, 1e-5);
    vis_ModelDelete(back);
    vis_ModelEnd(back);
    close();
    // The model built here is deleted after the library is closed, as are the read-back objects
    // above.
    vis_ModelDelete(model);
    vis_ModelEnd(model);
}

// Runs of equal keys make one record; a model without cases, properties and materials has
// GEOM1S and GEOM2S only; constraints sharing kind and value merge into one component code;
// an isotropic material's shear modulus.
TEST_F(NastranOp2Write, ModelBlocksAndTheirRecords)
{
    using writertest::Elem;
    // Three shell elements in the order triangle, quadrilateral, triangle, so the two triangles'
    // equal keys are not adjacent.
    vis_Model* model = writertest::ElemModel(
        6, {Elem{VIS_SHAPE_TRI, 2, {1, 2, 3}, 1}, Elem{VIS_SHAPE_QUAD, 2, {1, 2, 3, 4}, 1},
            Elem{VIS_SHAPE_TRI, 2, {3, 4, 5}, 1}});
    vis_Connect* c = writertest::ConnectOf(model);
    // Class 2 on all three elements makes them shells.
    for (int e = 1; e <= 3; ++e)
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, 2);
    const std::string plain = path("plain.op2");
    create(plain);
    vdm_DataFunWriteModel(m_df, model);
    EXPECT_EQ(finish(), 0) << reportText();
    auto blocks = Blocks(ReadFile(plain));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].name, "GEOM1S  ");
    EXPECT_EQ(Text({blocks[0].header[0], blocks[0].header[1]}), "GEOM1   ");
    EXPECT_EQ(blocks[1].name, "GEOM2S  ");
    // The header names differ from the block names: GEOM1 for GEOM1S and IGEOM2X for GEOM2S.
    EXPECT_EQ(Text({blocks[1].header[0], blocks[1].header[1]}), "IGEOM2X ");
    // The triangle, quadrilateral and triangle each make a record because the run of equal keys is
    // broken, and the 65535 triple closes the block.
    ASSERT_EQ(blocks[1].records.size(), 4u);
    const std::vector<std::int32_t> keys[4] = {{5959, 59, 282}, {2958, 51, 177}, {5959, 59, 282}, {65535, 65535, 65535}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(std::vector<std::int32_t>(blocks[1].records[k].begin(), blocks[1].records[k].begin() + 3), keys[k]);
    // The first triangle: id, property, nodes, the corner thicknesses (none given: 0).
    EXPECT_EQ(std::vector<std::int32_t>(blocks[1].records[0].begin() + 3, blocks[1].records[0].begin() + 8),
              (std::vector<std::int32_t>{11, 0, 101, 102, 103}));
    // A triangle entry takes 13 words after the three key words.
    EXPECT_EQ(blocks[1].records[0].size(), 3u + 13u);
    // Nodes: id, 0, coordinates, 0, 0, 0.
    EXPECT_EQ(blocks[0].records[0][3], 101);
    EXPECT_EQ(blocks[0].records[0][5], F(1.0f));

    // The same model is written again with a restraint case and a material, which adds GEOM4S and
    // MPT.
    vis_RCase* rc = vis_RCaseBegin();
    for (const int tag : {1, 3, 5})
        vis_RCaseSetSPCdv(rc, 2, tag, 1, nullptr, 0);
    const double v1 = 1.0, v2 = 2.0;
    // Node 3's freedoms 4 and 6 are prescribed with different values, 1 and 2, so they stay
    // separate entries.
    vis_RCaseSetSPCdv(rc, 3, 4, 2, &v1, 0);
    vis_RCaseSetSPCdv(rc, 3, 6, 2, &v2, 0);
    vsy_HashTable* rcases = vsy_HashTableBegin();
    vsy_HashTableInsert(rcases, 4, rc);
    vis_ModelSetHashTable(model, VIS_OBJ_RCASE, rcases);
    vis_MProp* m = vis_MPropBegin();
    vis_MPropDef(m, 0);
    vis_MPropSetValued(m, 1, 210000.0);
    vis_MPropSetValued(m, 2, 0.3);
    vsy_HashTable* mats = vsy_HashTableBegin();
    vsy_HashTableInsert(mats, 3, m);
    vis_ModelSetHashTable(model, VIS_OBJ_MPROP, mats);
    const std::string full = path("full.op2");
    create(full);
    vdm_DataFunWriteModel(m_df, model);
    EXPECT_EQ(finish(), 0) << reportText();
    blocks = Blocks(ReadFile(full));
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[2].name, "GEOM4S  ");
    EXPECT_EQ(blocks[3].name, "MPT     ");
    EXPECT_EQ(Text({blocks[3].header[0], blocks[3].header[1]}), "MPT     ");
    ASSERT_EQ(blocks[2].records.size(), 2u);
    // The record holds its three key words, then entries of set id 4, node user id, component code
    // and value.
    EXPECT_EQ(blocks[2].records[0], (std::vector<std::int32_t>{5501, 55, 16, 4, 102, 135, F(0.0f), 4, 103, 4,
                                                                F(1.0f), 4, 103, 6, F(2.0f)}));
    ASSERT_EQ(blocks[3].records.size(), 2u);
    const auto& mat = blocks[3].records[0];
    ASSERT_EQ(mat.size(), 3u + 12u);
    // The material entry is id 3 after the three key words 103, 1 and 77, and its value words
    // follow.
    EXPECT_EQ(std::vector<std::int32_t>(mat.begin(), mat.begin() + 4), (std::vector<std::int32_t>{103, 1, 77, 3}));
    float g = 0;
    std::memcpy(&g, &mat[5], 4);
    // Word 5 is the shear modulus E / (2 (1 + nu)) = 210000 / 2.6 = 80769.23.
    EXPECT_FLOAT_EQ(g, 80769.23f);
    vis_ModelDelete(model);
    vis_ModelEnd(model);
}

// GEOM3S word by word: a force, a scalar load of three words (set, point, value), and face
// pressures: on a solid its corner values with the face's first and third corner nodes, on a
// shell the negated value alone when every corner carries the same.
TEST_F(NastranOp2Write, LoadRecordsWordByWord)
{
    using writertest::Elem;
    vis_Model* model = writertest::ElemModel(
        12, {Elem{VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 1}, Elem{VIS_SHAPE_QUAD, 2, {9, 10, 11, 12}, 1}});
    vis_Connect* c = writertest::ConnectOf(model);
    // Class 1 makes the hexahedron a solid and class 2 the quadrilateral a shell, which selects
    // the two pressure forms.
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, 1, 1);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, 2, 2);
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    vis_LCase* lc = vis_LCaseBegin();
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, gridfun);
    const double force[3] = {1.0, 2.0, 3.0}, scalar = 7.5;
    vis_LCaseSetConcdv(lc, 1, 1, force);
    // Freedom 4 with a single value makes the scalar load of 7.5 on node 2.
    vis_LCaseSetConcdv(lc, 2, 4, &scalar);
    const double solid[4] = {1.0, 2.0, 3.0, 4.0}, shell[4] = {5.0, 5.0, 5.0, 5.0};
    // Distributed loads on face 1 of both elements: varying corner values 1 to 4 on the solid, an
    // even 5 on the shell.
    vis_LCaseSetDistdv(lc, 3, 1, 1, 2, solid);
    vis_LCaseSetDistdv(lc, 3, 2, 1, 2, shell);
    EXPECT_EQ(vsy_ObjectError(lc), 0) << reportText();
    vsy_HashTable* cases = vsy_HashTableBegin();
    vsy_HashTableInsert(cases, 3, lc);
    vis_ModelSetHashTable(model, VIS_OBJ_LCASE, cases);
    const std::string file = path("loads.op2");
    create(file);
    vdm_DataFunWriteModel(m_df, model);
    EXPECT_EQ(finish(), 0) << reportText();
    const std::vector<Block> blocks = Blocks(ReadFile(file));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2].name, "GEOM3S  ");
    const auto& r = blocks[2].records;
    ASSERT_EQ(r.size(), 4u);
    // The force entry: set 3, node 101, coordinate system 0, scale 1, then the vector (1, 2, 3).
    EXPECT_EQ(r[0], (std::vector<std::int32_t>{4201, 42, 18, 3, 101, 0, F(1.0f), F(1.0f), F(2.0f), F(3.0f)}));
    // The scalar load entry: set 3, point 102, value 7.5.
    EXPECT_EQ(r[1], (std::vector<std::int32_t>{5701, 57, 27, 3, 102, F(7.5f)}));
    int num = 0, corners[4] = {0};
    // The corners of face 1 of a linear hexahedron come back as zero-based node positions, so 101
    // + corner is the user id of that corner node.
    vis_ShapeFaceCorn(VIS_SHAPE_HEX, 2, 0, 0, 1, &num, corners);
    ASSERT_EQ(num, 4);
    // Each pressure entry is 12 words: set, element, four values, two grids and four zero words;
    // the shell entry has the single value -5 and zeros.
    EXPECT_EQ(r[2], (std::vector<std::int32_t>{7209, 72, 299, 3, 11, F(1.0f), F(2.0f), F(3.0f), F(4.0f),
                                                101 + corners[0], 101 + corners[2], 0, 0, 0, 0, 3, 12, F(-5.0f), 0,
                                                0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r[3], (std::vector<std::int32_t>{65535, 65535, 65535}));
    vis_ModelDelete(model);
    vis_ModelEnd(model);
}

// ---------------------------------------------------------------- the result writer

// A result to store: entity types, data type, result type, identifiers and per-entity values
// (element-node results: the values of every node of the element in turn).
struct Result
{
    int parent, child, datatype, rtype, id1, id2;
    // One vector of values per entity; an empty one leaves that entity without data.
    std::vector<std::vector<float>> values;
    float time = 0.0f;
    float frequency = 0.0f;
    // With complex set, each entity's values alternate real and imaginary parts.
    bool complex = false; // values as (real, imaginary) pairs, frequency domain
};

// A hexahedron (1), a tetrahedron (2) and a wedge (3) of class 1, a quadrilateral (4) and a
// triangle (5) shell, a bar (6) and a rod (7): 16 nodes.
vis_Model* ResultModel()
{
    using writertest::Elem;
    vis_Model* model = writertest::ElemModel(
        16, {Elem{VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 1}, Elem{VIS_SHAPE_TET, 2, {5, 6, 7, 9}, 1},
             Elem{VIS_SHAPE_WED, 2, {1, 2, 3, 10, 11, 12}, 1}, Elem{VIS_SHAPE_QUAD, 2, {10, 11, 12, 13}, 1},
             Elem{VIS_SHAPE_TRI, 2, {12, 13, 14}, 1}, Elem{VIS_SHAPE_LINE, 2, {14, 15}, 1},
             Elem{VIS_SHAPE_LINE, 2, {15, 16}, 1}});
    vis_Connect* c = writertest::ConnectOf(model);
    // Classes 1, 2, 4 and 5 select solid, shell and the two line kinds, which decide the tables
    // and entry forms written.
    const int classes[7] = {1, 1, 1, 2, 2, 4, 5};
    for (int e = 1; e <= 7; ++e)
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, classes[e - 1]);
    return model;
}

class NastranOp2WriteResults : public NastranOp2Write
{
protected:
    int store(vis_Model* model, const Result& r)
    {
        void* gridfun = nullptr;
        vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
        vis_State* state = vis_StateBegin();
        // The state needs the model's grid functions; a state without them is refused by the
        // writer.
        vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridfun);
        const int n = static_cast<int>(r.values.size());
        vis_StateDef(state, n, r.parent, r.child, r.datatype);
        // Complex mode 5 makes the state take the interleaved real and imaginary values stored
        // below.
        if (r.complex)
            vis_StateSetComplexMode(state, 5);
        for (int i = 1; i <= n; ++i)
            if (!r.values[static_cast<std::size_t>(i - 1)].empty())
                vis_StateSetData(state, i, r.values[static_cast<std::size_t>(i - 1)].data());
        vis_RProp* rprop = vis_RPropBegin();
        vis_RPropDef(rprop, r.parent, r.child);
        vis_RPropSetType(rprop, r.rtype);
        // The first id is the state's identifier, which becomes the subcase in the IDENT record
        // and the first number in the read-back name, as in D.N:2:1.
        rprop->ids[0] = r.id1;
        rprop->ids[1] = r.id2;
        // A zero time or frequency is taken as absent, so the property gets no such value and the
        // approach stays static.
        if (r.time != 0.0f)
            vis_RPropSetValuefv(rprop, 3, &r.time);
        if (r.frequency != 0.0f)
            vis_RPropSetValuefv(rprop, 1, &r.frequency);
        if (r.complex)
            rprop->domain = 2;
        // Stores the state; tables are written only when the library is closed.
        vdm_DataFunWriteState(m_df, rprop, state);
        vis_RPropEnd(rprop);
        vis_StateEnd(state);
        return vdm_DataFunError(m_df);
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        // Collects the names of all datasets the library currently publishes, in index order.
        for (int k = 0; k < numDatasets(); ++k) {
            char name[256] = "";
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, k, name, &length, &rows, &columns, &type);
            out.push_back(name);
        }
        return out;
    }
};

std::vector<std::vector<float>> Values(int n, int per, float scale)
{
    // Entity i gets values scale (i + 1) + 0.25 k; with scale 2 and three values, node 3 holds 6,
    // 6.25 and 6.5.
    std::vector<std::vector<float>> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < per; ++k)
            v[static_cast<std::size_t>(i)].push_back(scale * (i + 1) + 0.25f * k);
    return v;
}

// The element-node tensors stored: element e (from 0), node n, component k: 10 e + n + k / 8.
std::vector<std::vector<float>> Tensors()
{
    std::vector<std::vector<float>> tensors;
    // Node counts of the seven elements in order: hexahedron 8, tetrahedron 4, wedge 6,
    // quadrilateral 4, triangle 3, bar 2, rod 2.
    const int counts[7] = {8, 4, 6, 4, 3, 2, 2};
    for (int e = 0; e < 7; ++e) {
        std::vector<float> v;
        for (int n = 0; n < counts[e]; ++n)
            for (int k = 0; k < 6; ++k)
                v.push_back(10.0f * e + n + 0.125f * k);
        tensors.push_back(v);
    }
    return tensors;
}

// States of every kind the writer takes, stored, written at close and read back.
TEST_F(NastranOp2WriteResults, EveryKindReadsBack)
{
    vis_Model* model = ResultModel();
    const std::string file = path("res.op2");
    create(file);
    vdm_DataFunWriteModel(m_df, model);
    // Grid-point vectors (displacements for two states, velocities, accelerations, applied
    // and reaction forces) and scalars (temperatures and heat flows).
    ASSERT_EQ(store(model, {1, 0, VIS_VECTOR, 1, 1, 0, Values(16, 3, 1.0f)}), 0) << reportText();
    ASSERT_EQ(store(model, {1, 0, VIS_VECTOR, 1, 2, 0, Values(16, 3, 2.0f)}), 0) << reportText();
    // Result types 4, 5, 2 and 3 with scales equal to the type, so each table's values identify
    // which state they came from.
    for (const int rtype : {4, 5, 2, 3})
        ASSERT_EQ(store(model, {1, 0, VIS_VECTOR, rtype, 1, 0, Values(16, 3, 1.0f * rtype)}), 0) << reportText();
    for (const int rtype : {15, 81, 119})
        ASSERT_EQ(store(model, {1, 0, VIS_SCALAR, rtype, 1, 0, Values(16, 1, 1.0f * rtype)}), 0) << reportText();
    // Element-node stresses and strains; element energies, gradients and fluxes.
    ASSERT_EQ(store(model, {4, 1, VIS_TENSOR, 35, 1, 0, Tensors()}), 0) << reportText();
    ASSERT_EQ(store(model, {4, 1, VIS_TENSOR, 30, 1, 0, Tensors()}), 0) << reportText();
    ASSERT_EQ(store(model, {4, 0, VIS_SCALAR, 98, 1, 0, Values(7, 1, 3.0f)}), 0) << reportText();
    ASSERT_EQ(store(model, {4, 0, VIS_VECTOR, 70, 1, 0, Values(7, 3, 5.0f)}), 0) << reportText();
    ASSERT_EQ(store(model, {4, 0, VIS_VECTOR, 6, 1, 0, Values(7, 3, 6.0f)}), 0) << reportText();
    // Stored states are held in the store file until Close writes them.
    EXPECT_TRUE(std::filesystem::exists(file + ".vdm"));
    EXPECT_EQ(finish(), 0) << reportText();
    EXPECT_FALSE(std::filesystem::exists(file + ".vdm"));
    EXPECT_EQ(reportText(), "");

    // The blocks, in the order written.
    std::vector<std::string> blocks;
    for (const Block& b : Blocks(ReadFile(file)))
        blocks.push_back(b.name);
    // Structural tables come in the order stored, the three OUGV1 blocks being displacements,
    // velocities and accelerations; the thermal tables TOUGV1, OQG1, OPG1 and HOEF1 follow the
    // energies, so the written order differs from the storing order.
    EXPECT_EQ(blocks, (std::vector<std::string>{"GEOM1S  ", "GEOM2S  ", "OUGV1   ", "OUGV1   ", "OUGV1   ",
                                                "OPG1    ", "OQG1    ", "OES1X   ", "OSTR1   ", "ONRGY1  ",
                                                "TOUGV1  ", "OQG1    ", "OPG1    ", "HOEF1   "}));

    ASSERT_EQ(openPath(file), 0) << reportText();
    clearReports();
    // Grid-point tables: six values per node, the stored ones first.
    const struct
    {
        const char* name;
        float scale;
        int per;
    } nodal[] = {{"D.N:1:1", 1, 3},   {"D.N:2:1", 2, 3},  {"V.N:1:1", 4, 3},           {"A.N:1:1", 5, 3},
                 {"XF.N:1:1", 2, 3},  {"R.N:1:1", 3, 3},  {"TEMP.N:1:1", 15, 1},       {"R_HEAT_FLOW.N:1:1", 81, 1},
                 {"XF_HEAT_FLOW.N:1:1", 119, 1}};
    for (const auto& c : nodal) {
        SCOPED_TRACE(c.name);
        const std::vector<float> v = values<float>(c.name);
        // Vector tables hold six values per node with the three stored ones first; scalar tables
        // hold one.
        const std::size_t stride = c.per == 3 ? 6 : 1;
        ASSERT_EQ(v.size(), 16 * stride);
        for (std::size_t n = 0; n < 16; ++n)
            for (int k = 0; k < c.per; ++k)
                EXPECT_FLOAT_EQ(v[n * stride + k], c.scale * (n + 1) + 0.25f * k) << n;
    }
    // Stresses and strains: the solids' corner values as stored; the quadrilateral's
    // in-plane components at its corners; the triangle's centre value at every corner.
    const std::vector<std::vector<float>> tensors = Tensors();
    for (const char* name : {"S.EL:1:1", "E.EL:1:1"}) {
        SCOPED_TRACE(name);
        const std::vector<float> v = values<float>(name);
        // At least the solids' 18 nodes plus two sections of the quadrilateral's 4 corners and the
        // triangle's 3, six components each.
        ASSERT_GE(v.size(), (8u + 4u + 6u + 4u * 2 + 3u * 2) * 6u);
        std::size_t at = 0;
        // The three solids come back exactly as stored, node by node.
        for (int e = 0; e < 3; ++e)
            for (const float x : tensors[static_cast<std::size_t>(e)])
                EXPECT_FLOAT_EQ(v[at++], x) << "element " << e + 1;
        // The quadrilateral is read as two sections of four corners; only the in-plane components
        // 0, 1 and 3 are compared with the stored corner values.
        for (int section = 0; section < 2; ++section)
            for (int n = 0; n < 4; ++n) {
                const float* t = &tensors[3][static_cast<std::size_t>(6 * n)];
                EXPECT_FLOAT_EQ(v[at], t[0]);
                EXPECT_FLOAT_EQ(v[at + 1], t[1]);
                EXPECT_FLOAT_EQ(v[at + 3], t[3]);
                at += 6;
            }
        // The triangle's centre value is the mean of its corners 40, 41 and 42, which is 41, and
        // it is written to all three corners of both sections.
        for (int k = 0; k < 2 * 3; ++k, at += 6)
            EXPECT_FLOAT_EQ(v[at], 41.0f);
    }
    // Energies with their share of the total; gradients and fluxes.
    const std::vector<float> energy = values<float>("SE.E:1:1");
    const std::vector<float> percent = values<float>("SE_PERCENT.E:1:1");
    ASSERT_EQ(energy.size(), 7u);
    ASSERT_EQ(percent.size(), 7u);
    for (int e = 0; e < 7; ++e) {
        EXPECT_FLOAT_EQ(energy[static_cast<std::size_t>(e)], 3.0f * (e + 1));
        // The energies 3, 6, ..., 21 total 84, so element 1 holds 3 x 100 / 84, about 3.571
        // percent.
        EXPECT_NEAR(percent[static_cast<std::size_t>(e)], 3.0 * (e + 1) * 100.0 / 84.0, 1e-4);
    }
    const std::vector<float> gradient = values<float>("TEMP_GRAD.E:1:1");
    const std::vector<float> flux = values<float>("HEAT_FLUX.E:1:1");
    ASSERT_EQ(gradient.size(), 21u);
    ASSERT_EQ(flux.size(), 21u);
    // Gradients and fluxes are three values per element in element order, as stored.
    for (std::size_t e = 0; e < 7; ++e)
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(gradient[3 * e + k], 5.0f * (e + 1) + 0.25f * k);
            EXPECT_FLOAT_EQ(flux[3 * e + k], 6.0f * (e + 1) + 0.25f * k);
        }
    close();
    vis_ModelDelete(model);
    vis_ModelEnd(model);
}

// The tables word by word: one OUGV1 block holds both displacement states (IDENT and data
// record each); energy groups end with the totals entry; a bar entry starts with its id word
// and says its real length; without any stored state Close writes no table and leaves no
// store.
TEST_F(NastranOp2WriteResults, TablesWordByWord)
{
    vis_Model* model = ResultModel();
    const std::string file = path("words.op2");
    create(file);
    vdm_DataFunWriteModel(m_df, model);
    // Two displacement states, an element-node stress, element energies and shell thicknesses go
    // into one file.
    ASSERT_EQ(store(model, {1, 0, VIS_VECTOR, 1, 1, 0, Values(16, 3, 1.0f)}), 0) << reportText();
    ASSERT_EQ(store(model, {1, 0, VIS_VECTOR, 1, 2, 0, Values(16, 3, 2.0f)}), 0) << reportText();
    ASSERT_EQ(store(model, {4, 1, VIS_TENSOR, 35, 1, 0, Tensors()}), 0) << reportText();
    ASSERT_EQ(store(model, {4, 0, VIS_SCALAR, 98, 1, 0, Values(7, 1, 3.0f)}), 0) << reportText();
    // Shell thicknesses: 0.2 at the quadrilateral's nodes, 0.4 at the triangle's.
    std::vector<std::vector<float>> thickness(7);
    thickness[3] = {0.2f, 0.2f, 0.2f, 0.2f};
    thickness[4] = {0.4f, 0.4f, 0.4f};
    // Thickness (type 39) is an element-node scalar given only on the two shells; it makes no
    // table of its own here but sets the fibre distances of their stresses.
    ASSERT_EQ(store(model, {4, 1, VIS_SCALAR, 39, 0, 0, thickness}), 0) << reportText();
    EXPECT_EQ(finish(), 0) << reportText();
    const std::vector<Block> blocks = Blocks(ReadFile(file));
    // The five blocks are the two model blocks, OUGV1, OES1X and ONRGY1; the thickness state adds
    // none.
    ASSERT_EQ(blocks.size(), 5u);
    const Block& oug = blocks[2];
    EXPECT_EQ(oug.name, "OUGV1   ");
    // Header words 2 to 6 of the displacement block are checked as written; the first two are not
    // compared.
    EXPECT_EQ(oug.header, (std::vector<std::int32_t>{oug.header[0], oug.header[1], 12, 18, 3, 0, 1}));
    // Both displacement states share one OUGV1 block as an IDENT record and a data record each.
    ASSERT_EQ(oug.records.size(), 4u);
    for (int s = 0; s < 2; ++s) {
        const auto& ident = oug.records[static_cast<std::size_t>(2 * s)];
        ASSERT_EQ(ident.size(), 146u);
        // Approach 1 written as 10 x 1 + 2 = 12; word 3 holds the state id and word 9 the 8 words
        // of each entry.
        EXPECT_EQ(ident[0], 12); // statics
        EXPECT_EQ(ident[1], 1);
        EXPECT_EQ(ident[3], s + 1);
        EXPECT_EQ(ident[9], 8);
        const auto& data = oug.records[static_cast<std::size_t>(2 * s + 1)];
        // Each grid entry is 8 words: grid id 10 + 2, type 1 and six values.
        ASSERT_EQ(data.size(), 16u * 8u);
        // Grid user id 101 written as 101 x 10 + 2 = 1012.
        EXPECT_EQ(data[0], 101 * 10 + 2);
        EXPECT_EQ(data[1], 1);
        // The first value of node 1 is its stored x, scale x 1, which is 1 in state 1 and 2 in
        // state 2.
        EXPECT_EQ(data[2], F(1.0f * (s + 1)));
    }
    // Stresses: groups by type code (rod 1, bar 34, hexahedron 67, wedge 68, triangle 74,
    // quadrilateral 144, tetrahedron 39 sorted: 1, 34, 39, 67, 68, 74, 144).
    const Block& oes = blocks[3];
    EXPECT_EQ(oes.name, "OES1X   ");
    std::vector<int> codes;
    // Every second record is an IDENT record, whose word 2 holds the element type code of the
    // group.
    for (std::size_t r = 0; r < oes.records.size(); r += 2)
        codes.push_back(oes.records[r][2]);
    EXPECT_EQ(codes, (std::vector<int>{1, 34, 39, 67, 68, 74, 144}));
    // Bars are the second group, so their IDENT and data records are the third and fourth of the
    // block.
    const auto& barIdent = oes.records[2];
    EXPECT_EQ(barIdent[9], 17);
    EXPECT_EQ(barIdent[10], 1);
    const auto& bar = oes.records[3];
    ASSERT_EQ(bar.size(), 17u);
    // The bar is element 6 with user id 16, written as 16 x 10 + 2.
    EXPECT_EQ(bar[0], 16 * 10 + 2);
    // The bar's first end has the stored tensor 50 + 0.125 k, its second end 51 + 0.125 k, so
    // words 1 and 9 start the two ends.
    EXPECT_EQ(bar[1], F(50.0f));
    EXPECT_EQ(bar[9], F(51.0f));
    // The rod group is written with its IDENT record but an empty data record.
    EXPECT_TRUE(oes.records[1].empty()); // rods: no entries
    // Fibre distances at half the thickness: the triangle's centre, the quadrilateral's
    // centre and first corner.
    const auto real = [](std::int32_t w) {
        float v;
        std::memcpy(&v, &w, 4);
        return v;
    };
    // Triangle group data is the twelfth record: thickness 0.4 gives fibre distances -0.2 and +0.2
    // at the centre's two layers.
    EXPECT_FLOAT_EQ(real(oes.records[11][1]), -0.2f);
    EXPECT_FLOAT_EQ(real(oes.records[11][9]), 0.2f);
    const auto& quad = oes.records[13];
    // The quadrilateral's entry is 19 words for its centre (id, the text CEN/, the corner count 4
    // and two layers of 8) and 17 words for each of its four corners.
    ASSERT_EQ(quad.size(), 19u + 17u * 4u);
    EXPECT_EQ(Text({quad[1]}), "CEN/");
    EXPECT_EQ(quad[2], 4);
    EXPECT_EQ(quad[3], F(-0.1f));
    EXPECT_EQ(quad[11], F(0.1f));
    // The first corner entry starts with the grid id 110, the user id of the quadrilateral's first
    // node.
    EXPECT_EQ(quad[19], 110);
    // Thickness 0.2 at the quadrilateral's nodes gives fibre distances of plus and minus 0.1.
    EXPECT_EQ(quad[20], F(-0.1f));
    // Energies: each group closes with 1000000000, its sum, 0, -1.
    const Block& energy = blocks[4];
    EXPECT_EQ(energy.name, "ONRGY1  ");
    // Seven groups of IDENT and data records, one per element type.
    ASSERT_EQ(energy.records.size(), 14u);
    const auto& hexa = energy.records[7];
    // The group's element name is taken from IDENT words 5 and 6.
    EXPECT_EQ(Text({energy.records[6][5], energy.records[6][6]}), "HEXA    ");
    // One element entry of four words, then the four-word totals entry.
    ASSERT_EQ(hexa.size(), 8u);
    // Energy 3 is element 1's stored value; the totals entry repeats it because the hexahedron is
    // alone in its group.
    EXPECT_EQ(hexa[0], 11 * 10 + 2);
    EXPECT_EQ(hexa[1], F(3.0f));
    EXPECT_EQ(std::vector<std::int32_t>(hexa.begin() + 4, hexa.end()),
              (std::vector<std::int32_t>{1000000000, F(3.0f), 0, F(-1.0f)}));

    // No state stored: no table, no store.
    const std::string none = path("none.op2");
    // The same library is opened for writing again; without stored states, Close writes only the
    // model.
    create(none);
    vdm_DataFunWriteModel(m_df, model);
    EXPECT_EQ(finish(), 0) << reportText();
    EXPECT_EQ(Blocks(ReadFile(none)).size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(none + ".vdm"));
    vis_ModelDelete(model);
    vis_ModelEnd(model);
}

// Heat fluxes alone: the fluxes decide which elements have values (gradients 0); states
// without a model give tables of IDENT records only; a state without grid functions is
// refused; End on a library open for writing closes the output and removes the store.
TEST_F(NastranOp2WriteResults, FluxesAloneAndTheEdges)
{
    vis_Model* model = ResultModel();
    const std::string file = path("flux.op2");
    create(file);
    vdm_DataFunWriteModel(m_df, model);
    std::vector<std::vector<float>> some = Values(7, 3, 6.0f);
    // The tetrahedron gets no flux, so HOEF1 must leave it out.
    some[1].clear(); // the tetrahedron has no flux
    ASSERT_EQ(store(model, {4, 0, VIS_VECTOR, 6, 1, 0, some}), 0) << reportText();
    vis_State* bare = vis_StateBegin();
    vis_RProp* rprop = vis_RPropBegin();
    // A state with no grid functions is refused with error 5 and a message naming the GridFun
    // object.
    expectFailures({{"vdm_NASLibWriteState", 5, "GridFun object", [&] { vdm_DataFunWriteState(m_df, rprop, bare); }}},
                   m_lib);
    vis_RPropEnd(rprop);
    vis_StateEnd(bare);
    EXPECT_EQ(finish(), 0) << reportText();
    const std::vector<Block> blocks = Blocks(ReadFile(file));
    // The model blocks and HOEF1; the refused state added nothing.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2].name, "HOEF1   ");
    int entries = 0;
    for (std::size_t r = 1; r < blocks[2].records.size(); r += 2) {
        const auto& d = blocks[2].records[r];
        // HOEF1 entries are 10 words each; the checks read word 3 as a zero gradient value and
        // word 6 as a non-zero flux value.
        ASSERT_EQ(d.size() % 10, 0u);
        for (std::size_t at = 0; at < d.size(); at += 10, ++entries) {
            // The tetrahedron, user id 12, would appear as 12 x 10 + 2 = 122.
            EXPECT_NE(d[at], 12 * 10 + 2); // the tetrahedron
            EXPECT_EQ(d[at + 3], 0);
            EXPECT_NE(d[at + 6], 0);
        }
    }
    // Six of the seven elements have fluxes.
    EXPECT_EQ(entries, 6);
    ASSERT_EQ(openPath(file), 0) << reportText();
    clearReports();
    const std::vector<float> flux = values<float>("HEAT_FLUX.E:1:1");
    ASSERT_EQ(flux.size(), 21u);
    EXPECT_FLOAT_EQ(flux[0], 6.0f);
    // Element 3, the wedge, holds flux 6 x 3 = 18 in its first value.
    EXPECT_FLOAT_EQ(flux[6], 18.0f);
    close();

    // States without a model: IDENT records and empty data records.
    const std::string bareFile = path("bare.op2");
    // No model is written to this file, but the state still uses the model's grid functions to be
    // stored.
    create(bareFile);
    ASSERT_EQ(store(model, {1, 0, VIS_VECTOR, 1, 1, 0, Values(16, 3, 1.0f)}), 0) << reportText();
    EXPECT_EQ(finish(), 0) << reportText();
    const std::vector<Block> bareBlocks = Blocks(ReadFile(bareFile));
    ASSERT_EQ(bareBlocks.size(), 1u);
    EXPECT_EQ(bareBlocks[0].name, "OUGV1   ");
    ASSERT_EQ(bareBlocks[0].records.size(), 2u);
    EXPECT_EQ(bareBlocks[0].records[0].size(), 146u);
    // Without a written model there are no grids to name, so the data record is empty.
    EXPECT_TRUE(bareBlocks[0].records[1].empty());
    EXPECT_FALSE(std::filesystem::exists(bareFile + ".vdm"));
    // The reader takes it as a file of the right form without a model.
    EXPECT_EQ(openPath(bareFile), 8);
    EXPECT_EQ(reportText(), "vdm_NASLib_OpenOUTPUT2|8|No nodes or elements defined\n");
    clearReports();
    close();

    // End while open for writing.
    const std::string ended = path("ended.op2");
    create(ended);
    vdm_DataFunWriteModel(m_df, model);
    ASSERT_EQ(store(model, {1, 0, VIS_VECTOR, 1, 1, 0, Values(16, 3, 1.0f)}), 0) << reportText();
    EXPECT_TRUE(std::filesystem::exists(ended + ".vdm"));
    // Ending the library while writing closes the file and removes the store; a new library is
    // attached to the same data function so the fixture's teardown has one.
    vdm_NASLibEnd(m_lib);
    m_lib = vdm_NASLibBegin();
    vdm_NASLibDataFun(m_lib, m_df);
    EXPECT_FALSE(std::filesystem::exists(ended + ".vdm"));
    // The closed file holds only the two model blocks.
    EXPECT_EQ(Blocks(ReadFile(ended)).size(), 2u);
    vis_ModelDelete(model);
    vis_ModelEnd(model);
}

// The approach code follows what the result property carries: modes (a frequency) give
// approach 2 with the eigenvalue, transient states (a time) approach 6 with the time,
// frequency-domain states approach 5 with the frequency; complex values travel as real and
// imaginary parts in one entry of 14 words.
TEST_F(NastranOp2WriteResults, ApproachesAndComplexValues)
{
    vis_Model* model = ResultModel();
    const struct
    {
        float frequency, time;
        bool complex;
        std::vector<std::int32_t> ident; // words 0 to 9
    } cases[] = {
        {10.0f, 0.0f, false, {22, 1, 0, 1, 0, F(float(39.47841760435743 * 100.0)), 0, 0, 1, 8}},
        {0.0f, 0.5f, false, {62, 1, 0, 1, F(0.5f), 0, 0, 0, 1, 8}},
        {5.0f, 0.0f, true, {52, 1001, 0, 1, F(5.0f), 0, 0, 0, 2, 14}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(run);
        const std::string file = path("a" + std::to_string(run++) + ".op2");
        create(file);
        vdm_DataFunWriteModel(m_df, model);
        // Complex states store six values per node: three real and imaginary pairs.
        Result r{1, 0, VIS_VECTOR, 1, 1, 0, Values(16, c.complex ? 6 : 3, 1.0f)};
        r.frequency = c.frequency;
        r.time = c.time;
        r.complex = c.complex;
        ASSERT_EQ(store(model, r), 0) << reportText();
        EXPECT_EQ(finish(), 0) << reportText();
        const auto blocks = Blocks(ReadFile(file));
        ASSERT_EQ(blocks.size(), 3u);
        const auto& ident = blocks[2].records[0];
        EXPECT_EQ(std::vector<std::int32_t>(ident.begin(), ident.begin() + 10), c.ident);
        const auto& data = blocks[2].records[1];
        // Real entries are 8 words per node, complex entries 14: id, type, six real parts and six
        // imaginary parts.
        ASSERT_EQ(data.size(), 16u * (c.complex ? 14u : 8u));
        if (!c.complex)
            continue;
        // Real parts in words 2-4, imaginary parts in words 8-10.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(data[static_cast<std::size_t>(2 + k)], F(1.0f + 0.5f * k));
            EXPECT_EQ(data[static_cast<std::size_t>(8 + k)], F(1.25f + 0.5f * k));
        }
        ASSERT_EQ(openPath(file), 0) << reportText();
        clearReports();
        const std::vector<float> real = values<float>("D.N:1:1");
        const std::vector<float> imaginary = values<float>("D.I.N:1:1");
        // Each part comes back as a dataset of six values per node, 16 x 6 = 96.
        ASSERT_EQ(real.size(), 96u);
        ASSERT_EQ(imaginary.size(), 96u);
        for (std::size_t n = 0; n < 16; ++n)
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_FLOAT_EQ(real[6 * n + k], n + 1.0f + 0.5f * k);
                EXPECT_FLOAT_EQ(imaginary[6 * n + k], n + 1.25f + 0.5f * k);
            }
        // The frequency travels with the read-back dataset as an attribute.
        EXPECT_EQ(attribute("D.N:1:1", "Frequency"), "5.000000");
        close();
    }

    // Imaginary parts stored as a dataset of their own, named by the real part's
    // "Link.Complex".
    const std::string file = path("linked.op2");
    create(file);
    vdm_DataFunWriteModel(m_df, model);
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    char imagName[VIS_RPROP_NAME] = "";
    // The imaginary part (1) is stored first so that its dataset name is known when the real part
    // (0) names it.
    for (const int part : {1, 0}) {
        vis_State* state = vis_StateBegin();
        vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridfun);
        vis_StateDef(state, 16, 1, 0, VIS_VECTOR);
        for (int n = 1; n <= 16; ++n) {
            // Node n's real part is (n, 0.5, -n), its imaginary part (n + 1, 0.5, -2n).
            const float v[3] = {float(n) + part, 0.5f, -float(n) * (part ? 2 : 1)};
            vis_StateSetData(state, n, v);
        }
        vis_RProp* rprop = vis_RPropBegin();
        vis_RPropDef(rprop, 1, 0);
        vis_RPropSetType(rprop, 1);
        rprop->ids[0] = 1;
        rprop->domain = 2;
        const float frequency = 7.0f;
        vis_RPropSetValuefv(rprop, 1, &frequency);
        if (part == 1) {
            // Marking the property as imaginary gives it the dataset name that the real part then
            // refers to.
            rprop->imag = 1;
            vis_RPropGetDatasetName(rprop, imagName);
        } else {
            // Value 22 names the imaginary part's dataset, which joins the two stored states into
            // one complex table.
            vis_RPropSetValuec(rprop, 22, imagName);
        }
        vdm_DataFunWriteState(m_df, rprop, state);
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportText();
        vis_RPropEnd(rprop);
        vis_StateEnd(state);
    }
    EXPECT_EQ(finish(), 0) << reportText();
    const auto blocks = Blocks(ReadFile(file));
    ASSERT_EQ(blocks.size(), 3u);
    // The two stored states make a single IDENT and data record, with the complex table code 1001.
    ASSERT_EQ(blocks[2].records.size(), 2u);
    EXPECT_EQ(blocks[2].records[0][1], 1001);
    const auto& data = blocks[2].records[1];
    ASSERT_EQ(data.size(), 16u * 14u);
    // Node 1 gives real parts 1 and -1 in words 2 and 4, imaginary parts 2 and -2 in words 8 and
    // 10.
    EXPECT_EQ(data[2], F(1.0f));
    EXPECT_EQ(data[4], F(-1.0f));
    EXPECT_EQ(data[8], F(2.0f));
    EXPECT_EQ(data[10], F(-2.0f));
    vis_ModelDelete(model);
    vis_ModelEnd(model);
}

} // namespace

} // namespace nastran_op2_write_test
