// The OUTPUT2 record reader: word sizes and byte orders, the label and its variants, data-block
// headers, logical records with their pieces and start words, buffer growth and hostile
// lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/formats/nastran/tests/results/Op2TestFiles.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/system/vsy_Error.h"
#include "kit/tests/KitLibFixture.h"

namespace nastran_op2_record_test {

namespace {

using namespace op2test;

class Op2RecordTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            (std::string("op2rec_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        m_io = vdm_NASLibioBegin();
        ASSERT_NE(m_io, nullptr);
    }
    void TearDown() override
    {
        vdm_NASLibioClose(m_io);
        vsy_Free(m_io);
        KitTest::TearDown();
    }
    // Writes the file and opens it: the open's err.
    int open(const std::string& bytes, const std::string& name = "t.op2")
    {
        vdm_NASLibioClose(m_io);
        const std::string path = KitTestWriteIn(m_dir, name, bytes);
        int err = -1;
        vdm_NASLibioOpen(m_io, path.c_str(), &err);
        return err;
    }
    int label()
    {
        int err = -1;
        vdm_NASLibioReadLabel(m_io, m_date, m_tapeid, m_label, &m_version, m_versiontext, &err);
        return err;
    }
    std::string header(int* recno = nullptr, int* trailer0 = nullptr)
    {
        char name[9];
        int trailer[7], words[4], r = 0, end = 0;
        vdm_NASLibioReadHeader(m_io, name, trailer, words, &r, &end);
        if (recno)
            *recno = r;
        if (trailer0)
            *trailer0 = trailer[0];
        std::memcpy(m_headerwords, words, sizeof words);
        return end ? "<end>" : std::string(name);
    }
    struct Got
    {
        std::vector<int> words;
        int nread = 0, status = 0, err = 0;
    };
    Got read(int count, int finish = 0)
    {
        Got g;
        // Room for the request, and for a whole piece (a record with a start word gives one
        // piece a call whatever the count).
        g.words.assign(count > 4096 ? static_cast<std::size_t>(count) : 4096u, -777);
        vdm_NASLibioRead(m_io, g.words.data(), count, finish, &g.nread, &g.status, &g.err);
        g.words.resize(g.nread > 0 ? static_cast<std::size_t>(g.nread) : 0u);
        return g;
    }

    std::string m_dir;
    vdm_NASLibio* m_io = nullptr;
    int m_date[3] = {0, 0, 0};
    char m_tapeid[29] = "";
    char m_label[9] = "";
    float m_version = -1.0f;
    char m_versiontext[16] = "untouched";
    int m_headerwords[4] = {0, 0, 0, 0};
};

// A labelled file with one block whose records mix integers, reals and text.
std::string Mixed(int ws, bool swapped)
{
    Writer w(ws, swapped);
    w.label();
    Writer::Record a, b;
    a.pieces = {{I(1), I(-2), R(1.5), T("ABCD"), I(70000), R(-0.25)}};
    b.pieces = {{I(7), I(8), I(9), I(10)}, {R(2.5), I(12)}};
    w.block("OUGV1", {a, b}, {101, 2, 3, 4, 5, 6, 7}, {I(33), I(44)});
    w.endFile();
    return w.bytes;
}

struct Walked
{
    std::string name;
    std::vector<int> trailer, header;
    std::vector<int> ints;
    std::vector<double> reals;
    std::string text;
    std::vector<int> statuses;
};

TEST_F(Op2RecordTest, ByteReversedAndWideTwinsReadAlike)
{
    Walked walked[3];
    const int sizes[3] = {4, 4, 8};
    const bool swaps[3] = {false, true, false};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(open(Mixed(sizes[k], swaps[k])), 0);
        ASSERT_EQ(label(), 0);
        EXPECT_EQ(std::string(m_tapeid), "NASTRAN FORT TAPE ID CODE - ");
        EXPECT_EQ(std::string(m_label), "XXXXXXXX");
        EXPECT_EQ(m_date[0], 14);
        EXPECT_EQ(m_date[2], 2026);
        int param = -1;
        vdm_NASLibioGetParami(m_io, 1, &param);
        EXPECT_EQ(param, sizes[k] == 8 ? 1 : 0);
        vdm_NASLibioGetParami(m_io, 2, &param);
        EXPECT_EQ(param, swaps[k] ? 1 : 0);
        Walked& w = walked[k];
        char name[9];
        int trailer[7], words[4], recno = 0, end = 0;
        vdm_NASLibioReadHeader(m_io, name, trailer, words, &recno, &end);
        ASSERT_EQ(end, 0);
        w.name = name;
        w.trailer.assign(trailer, trailer + 7);
        w.header.assign(words, words + 4);
        Got g = read(6);
        w.ints = g.words;
        w.statuses.push_back(g.status);
        double d[6];
        vdm_NASLibioGetValuesd(m_io, 0, 6, d);
        w.reals = {d[2], d[5]};
        char text[5];
        vdm_NASLibioGetText(m_io, 3, 1, text);
        w.text = text;
        g = read(6, 1);
        w.statuses.push_back(g.status);
        g = read(10);
        w.ints.insert(w.ints.end(), g.words.begin(), g.words.end());
        w.statuses.push_back(g.status);
        float f[6];
        vdm_NASLibioGetValuesf(m_io, 0, 6, f);
        w.reals.push_back(f[4]);
        g = read(1);
        w.statuses.push_back(g.status);
        vdm_NASLibioReadHeader(m_io, name, trailer, words, &recno, &end);
        EXPECT_EQ(end, 1);
    }
    EXPECT_EQ(walked[0].name, "OUGV1   ");
    EXPECT_EQ(walked[0].trailer, (std::vector<int>{101, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(walked[0].header[2], 33);
    EXPECT_EQ(walked[0].header[3], 44);
    EXPECT_EQ(walked[0].ints[0], 1);
    EXPECT_EQ(walked[0].ints[1], -2);
    EXPECT_EQ(walked[0].ints[4], 70000);
    EXPECT_EQ(walked[0].reals, (std::vector<double>{1.5, -0.25, 2.5}));
    EXPECT_EQ(walked[0].text, "ABCD");
    // 6 words of 6 leave the record open; the next read meets its end; 10 words of the
    // second record give its 6 and its end; then the block's end.
    EXPECT_EQ(walked[0].statuses, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_EQ(walked[0].ints.size(), 12u);
    for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(walked[k].name, walked[0].name);
        EXPECT_EQ(walked[k].trailer, walked[0].trailer);
        // Integer words alike (text and real words differ as words by their nature).
        EXPECT_EQ(walked[k].header[2], walked[0].header[2]);
        EXPECT_EQ(walked[k].header[3], walked[0].header[3]);
        ASSERT_EQ(walked[k].ints.size(), walked[0].ints.size());
        for (std::size_t i : {0, 1, 4, 6, 7, 8, 9, 11})
            EXPECT_EQ(walked[k].ints[i], walked[0].ints[i]) << i;
        EXPECT_EQ(walked[k].reals, walked[0].reals);
        EXPECT_EQ(walked[k].text, walked[0].text);
        EXPECT_EQ(walked[k].statuses, walked[0].statuses);
    }
}

TEST_F(Op2RecordTest, RecordEndsBlockEndsAndPieces)
{
    Writer w;
    w.label();
    Writer::Record six, two, started;
    six.pieces = {Ints(6)};
    two.pieces = {Ints(4, 10), Ints(2, 20)};
    started.startword = 5;
    started.pieces = {Ints(3, 30), Ints(2, 40)};
    w.block("OES1X1", {six, six, two, started, six});
    w.endFile();
    ASSERT_EQ(open(w.bytes), 0);
    ASSERT_EQ(label(), 0);
    ASSERT_EQ(header(), "OES1X1  ");
    // 10 words of a record of 6: 6 and the record's end.
    Got g = read(10);
    EXPECT_EQ(g.nread, 6);
    EXPECT_EQ(g.status, 1);
    EXPECT_EQ(g.words, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Count 0 with the finish flag: to the end of the record.
    g = read(0, 1);
    EXPECT_EQ(g.status, 1);
    EXPECT_EQ(g.nread, 0);
    // Across pieces: 5 words of 4 + 2, then the rest.
    g = read(5);
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.words, (std::vector<int>{10, 11, 12, 13, 20}));
    g = read(-1);
    EXPECT_EQ(g.status, 0);
    g = read(1);
    EXPECT_EQ(g.status, 1);
    EXPECT_EQ(g.nread, 0);
    // A record with a start word: one piece (of n + 1 words) a call.
    g = read(100);
    EXPECT_EQ(g.words, (std::vector<int>{30, 31, 32}));
    EXPECT_EQ(g.status, 0);
    // The caller's array takes what it asked for; the value buffer the whole piece.
    g = read(1, 1);
    EXPECT_EQ(g.nread, 2);
    EXPECT_EQ(g.words, (std::vector<int>{40, -777}));
    int piece[2] = {0, 0};
    vdm_NASLibioGetValuesi(m_io, 0, 2, piece);
    EXPECT_EQ(piece[1], 41);
    EXPECT_EQ(g.status, 51);
    // Peek and saved positions serve the loaded record without moving.
    g = read(2);
    int peek[4] = {0, 0, 0, 0}, n = 0, status = -1;
    vdm_NASLibioSavePos(m_io);
    vdm_NASLibioPeek(m_io, peek, 4, &n, &status);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(peek[0], 3);
    EXPECT_EQ(status, 0);
    std::int64_t whole[4] = {0, 0, 0, 0};
    vdm_NASLibioPeekl(m_io, whole, 4, &n, &status);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::vector<std::int64_t>(whole, whole + 4), (std::vector<std::int64_t>{3, 4, 5, 6}));
    g = read(4);
    EXPECT_EQ(g.words, (std::vector<int>{3, 4, 5, 6}));
    vdm_NASLibioRestorePos(m_io);
    g = read(4, 1);
    EXPECT_EQ(g.words, (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(g.status, 1);
    vdm_NASLibioPeek(m_io, peek, 4, &n, &status);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(status, 1);
    // The block's end.
    g = read(3);
    EXPECT_EQ(g.status, 2);
    EXPECT_EQ(g.nread, 0);
    EXPECT_EQ(header(), "<end>");
    EXPECT_EQ(m_io->ierr, 0);
}

TEST_F(Op2RecordTest, PieceOfAStartWordRecordStaysWithinTheCallersRoom)
{
    Writer w;
    w.label();
    Writer::Record r;
    r.startword = 3;
    r.pieces = {Ints(10)};
    w.block("OUGV1", {r});
    w.endFile();
    ASSERT_EQ(open(w.bytes), 0);
    ASSERT_EQ(label(), 0);
    ASSERT_EQ(header(), "OUGV1   ");
    int words[3] = {0, 0, 0}, nread = 0, status = 0, err = 0;
    vdm_NASLibioRead(m_io, words, 3, 1, &nread, &status, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(nread, 10);
    EXPECT_EQ(status, 31);
    EXPECT_EQ(std::vector<int>(words, words + 3), (std::vector<int>{1, 2, 3}));
    int last = 0;
    vdm_NASLibioGetValuesi(m_io, 9, 1, &last);
    EXPECT_EQ(last, 10);
}

TEST_F(Op2RecordTest, ValuesOnlyFlagKeepsTheLastPieceFromTheCaller)
{
    for (int ws : {4, 8}) {
        SCOPED_TRACE(ws);
        Writer w(ws);
        w.label();
        Writer::Record r;
        r.pieces = {{R(1), R(2), R(3), R(4)}, {R(5), R(6)}};
        w.block("OUGV1", {r});
        w.endFile();
        ASSERT_EQ(open(w.bytes), 0);
        ASSERT_EQ(label(), 0);
        ASSERT_EQ(header(), "OUGV1   ");
        vdm_NASLibioSetParami(m_io, 1, 1);
        std::vector<int> words(6, -777);
        int nread = 0, status = 0, err = 0;
        vdm_NASLibioRead(m_io, words.data(), 6, 0, &nread, &status, &err);
        EXPECT_EQ(nread, 6);
        float f[6];
        vdm_NASLibioGetValuesf(m_io, 0, 6, f);
        EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
        // A 32-bit file leaves the caller's words of the last piece alone; a 64-bit file
        // ignores the flag.
        EXPECT_NE(words[3], -777);
        EXPECT_EQ(words[4] == -777, ws == 4);
    }
}

TEST_F(Op2RecordTest, LargePieceGrowsTheCapacityFirst)
{
    Writer w;
    w.label();
    Writer::Record r;
    r.pieces = {Ints(150000)};
    w.block("OUGV1", {r});
    w.endFile();
    ASSERT_EQ(open(w.bytes), 0);
    ASSERT_EQ(label(), 0);
    EXPECT_EQ(m_io->capacity, 100000);
    // 412,504 bytes a buffer at the initial capacity.
    EXPECT_EQ(m_io->room * 4, 412504);
    ASSERT_EQ(header(), "OUGV1   ");
    Got g = read(150000, 1);
    EXPECT_EQ(g.nread, 150000);
    EXPECT_EQ(g.status, 1);
    EXPECT_EQ(g.words[149999], 150000);
    EXPECT_EQ(m_io->capacity, 150000);
}

TEST_F(Op2RecordTest, UnlabelledAndCompactHeaders)
{
    Writer w;
    w.block("PVT0", {Writer::Record{{Ints(3)}, 0}});
    w.compactHeader("OUGV1", {1, 2, 3, 4});
    w.endFile();
    ASSERT_EQ(open(w.bytes), 0);
    EXPECT_EQ(m_io->unlabelled, 1);
    ASSERT_EQ(label(), 0);
    EXPECT_EQ(m_date[0], 0);
    EXPECT_EQ(std::string(m_tapeid), "");
    EXPECT_EQ(std::string(m_label), "");
    EXPECT_EQ(m_version, -1.0f);
    EXPECT_EQ(std::string(m_versiontext), "untouched");
    int variant = 0;
    vdm_NASLibioGetParami(m_io, 3, &variant);
    EXPECT_EQ(variant, 2);
    int recno = -9, t0 = 0;
    EXPECT_EQ(header(&recno), "PVT0    ");
    EXPECT_EQ(recno, 0);
    Got g = read(3, 1);
    EXPECT_EQ(g.words, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(read(1).status, 2);
    EXPECT_EQ(header(&recno, &t0), "OUGV1   ");
    EXPECT_EQ(recno, -1);
    EXPECT_EQ(t0, 1);
}

TEST_F(Op2RecordTest, LabelVariants)
{
    const struct
    {
        const char* label;
        std::vector<std::string> version;
        float number;
        const char* text;
        int variant;
    } cases[] = {
        {"NX2019.2", {}, 2019.201f, "2019.2", 7},
        {"OS2018.1", {}, 2018.1f, "2018.1", 6},
        {"SC2010.1", {}, 2010.1f, "2010.1", 7},
        {"2019.1  ", {}, 2019.1f, "2019.1", 7},
        {"XXXXXXXX", {}, 0.0f, "", 2},
        {"XXXXXXXX", {"  12", "   0", "   1"}, 12.01f, "12.0.1", 2},
        {"NX2019.2", {"  12", "   0", "   1"}, 12.01f, "12.0.1", 2},
    };
    for (const auto& c : cases) {
        for (int ws : {4, 8}) {
            SCOPED_TRACE(std::string(c.label) + " " + std::to_string(ws));
            Writer w(ws, ws == 8);
            w.label("NASTRAN FORT TAPE ID CODE - ", c.label, c.version);
            w.endFile();
            ASSERT_EQ(open(w.bytes), 0);
            ASSERT_EQ(label(), 0);
            EXPECT_EQ(std::string(m_label), c.label);
            EXPECT_FLOAT_EQ(m_version, c.number);
            EXPECT_EQ(std::string(m_versiontext), c.text);
            int variant = 0;
            vdm_NASLibioGetParami(m_io, 3, &variant);
            EXPECT_EQ(variant, c.variant);
        }
    }
}

TEST_F(Op2RecordTest, OpenRefusesWhatIsNoOutput2File)
{
    int err = -1;
    vdm_NASLibioOpen(m_io, (m_dir + "/none.op2").c_str(), &err);
    EXPECT_EQ(err, SYS_ERROR_FILE);
    Writer first;
    first.key(5);
    const std::string cases[] = {
        std::string("\x78\x56\x34\x12\0\0\0\0", 8), // no length word of 4 or 8
        first.bytes,                                // first key neither 3 nor 2
        std::string("\x04\0\0", 3),                 // cut short
        "",
    };
    for (const std::string& bytes : cases) {
        EXPECT_EQ(open(bytes), SYS_ERROR_FORMAT);
        EXPECT_EQ(m_io->file, nullptr);
    }
    // A label cut short, or with a misfit, is refused.
    Writer w;
    w.label();
    EXPECT_EQ(open(w.bytes.substr(0, 60)), 0);
    EXPECT_EQ(label(), SYS_ERROR_FORMAT);
    Writer bad;
    bad.key(3);
    bad.record({I(1), I(2)});
    EXPECT_EQ(open(bad.bytes), 0);
    EXPECT_EQ(label(), SYS_ERROR_FORMAT);
    // Parameter types other than 1 are refused.
    vdm_NASLibioSetParami(m_io, 2, 1);
    expectReport("vdm_NASLibioSetParami", SYS_ERROR_ENUM, "type= 2");
}

TEST_F(Op2RecordTest, HostileLengthsAreRefusedBeforeAnythingGrows)
{
    // A piece announced with 2^31 - 1 words: nothing is allocated for it.
    Writer w;
    w.label();
    w.header("OUGV1");
    w.key(1);
    w.record({I(0)});
    w.key(0x7FFFFFFF);
    w.record(Ints(4));
    ASSERT_EQ(open(w.bytes), 0);
    ASSERT_EQ(label(), 0);
    ASSERT_EQ(header(), "OUGV1   ");
    const std::size_t before = allocationCount();
    Got g = read(4);
    EXPECT_EQ(g.err, 1);
    EXPECT_EQ(allocationCount(), before);
    EXPECT_EQ(m_io->capacity, 100000);
    EXPECT_EQ(m_io->ierr, SYS_ERROR_FORMAT);
    // Once failed, reads fail at once.
    EXPECT_EQ(read(1).err, 1);

    // A request far beyond the file grows the buffers only to what the file holds.
    Writer v;
    v.label();
    v.block("OUGV1", {Writer::Record{{Ints(10)}, 0}});
    v.endFile();
    ASSERT_EQ(open(v.bytes), 0);
    ASSERT_EQ(label(), 0);
    ASSERT_EQ(header(), "OUGV1   ");
    int room[16], nread = 0, status = 0, err = 0;
    vdm_NASLibioRead(m_io, room, 0x7FFFFFF0, 0, &nread, &status, &err);
    EXPECT_EQ(nread, 10);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(m_io->capacity, 100000);

    // A record whose length words disagree with its key, and a header record longer than
    // the buffers' room: the header reader answers the end of the file.
    Writer x;
    x.label();
    x.key(2);
    x.rawRecord(12, Name("OUGV1"));
    ASSERT_EQ(open(x.bytes), 0);
    ASSERT_EQ(label(), 0);
    EXPECT_EQ(header(), "<end>");
    EXPECT_EQ(m_io->ierr, 0);
    Writer y;
    y.label();
    y.key(2);
    y.record(Name("OUGV1"));
    y.key(-1);
    y.key(7);
    y.record(Ints(7));
    y.key(-2);
    y.key(1);
    y.record({I(0)});
    y.key(100001);
    y.record(Ints(100001));
    y.key(-3);
    ASSERT_EQ(open(y.bytes), 0);
    ASSERT_EQ(label(), 0);
    EXPECT_EQ(header(), "<end>");
    EXPECT_EQ(m_io->capacity, 100000);
}

} // namespace

} // namespace nastran_op2_record_test
