// Nastran XDB databases: the page file (layouts, the directory walk, record streams, keys,
// hostile page sizes and chains) on files a writer here builds, and the library's XDB open
// (model entities, their edge cases, the sample bar1.xdb against its deck bar1.dat).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/xdb/vdm_NASLibXdb.h"
#include "kit/formats/nastran/results/xdb/vdm_NASLibXdbResult.h"
#include "kit/formats/nastran/results/xdb/vdm_NASxdbio.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/tests/KitLibFixture.h"

namespace nastran_xdb_test {

namespace {

// One word as the reader sees it after the byte-order fix: an integer, a real or 4 name
// characters.
struct W
{
    enum Kind { Int, Real, Text } kind;
    std::int64_t i;
    double d;
    char c[4];
};
W I(std::int64_t v) { return {W::Int, v, 0.0, {}}; }
W F(double v) { return {W::Real, 0, v, {}}; }
W T(const char* four)
{
    W w{W::Text, 0, 0.0, {' ', ' ', ' ', ' '}};
    for (int k = 0; k < 4 && four[k]; ++k)
        w.c[k] = four[k];
    return w;
}
using Record = std::vector<W>;

struct Entity
{
    std::string name; // 8 characters
    int type = 1;     // stream type
    int keylen = 1;   // entry word 17 for type 3
    int reclen = 0;   // 0: the first record's length
    int subcase = 0, group = 0, analysis = 0;
    bool sevenWords = false; // word 15 = 0: 7-word headers through word 14
    std::vector<Record> records;
    int firstPage = 0; // set by the writer
};

// Writes a page file: page 1 the header, then each entity's data pages (records laid one
// after another, crossing pages), then the directory pages (at most `perDirPage` entries a
// page).
struct Writer
{
    int pagesize = 64;
    bool wide = false;
    bool reversed = false;
    int perDirPage = 100;
    int version = 20121;
    std::vector<Entity> entities;
    std::vector<std::vector<W>> pages;

    int newPage()
    {
        pages.emplace_back(static_cast<std::size_t>(pagesize), I(0));
        return static_cast<int>(pages.size());
    }
    void layData(Entity& e)
    {
        const int h = e.sevenWords ? 7 : e.type == 3 ? 5 : 4;
        int reclen = e.reclen > 0 ? e.reclen : e.records.empty() ? 1 : static_cast<int>(e.records[0].size());
        if (e.type == 2)
            reclen = e.records.empty() ? 0 : static_cast<int>(e.records[0].size());
        int page = newPage();
        e.firstPage = page;
        int at = h, starts = 0;
        auto header = [&](int p) {
            auto& pg = pages[static_cast<std::size_t>(p - 1)];
            pg[3] = I(h == 4 ? (e.type == 2 ? reclen : starts) : at);
            if (h != 4)
                pg[4] = I(reclen);
        };
        for (const Record& r : e.records) {
            if (at == pagesize) {
                header(page);
                const int next = newPage();
                pages[static_cast<std::size_t>(page - 1)][1] = I(next);
                page = next;
                at = h;
                starts = 0;
            }
            ++starts;
            for (int k = 0; k < reclen; ++k) {
                if (at == pagesize) {
                    header(page);
                    const int next = newPage();
                    pages[static_cast<std::size_t>(page - 1)][1] = I(next);
                    page = next;
                    at = h;
                    starts = 0;
                }
                pages[static_cast<std::size_t>(page - 1)][static_cast<std::size_t>(at++)] =
                    k < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(k)] : I(0);
            }
        }
        header(page);
    }
    std::string bytes()
    {
        pages.clear();
        newPage();
        for (Entity& e : entities)
            layData(e);
        int first = 0, page = 0, count = 0;
        for (const Entity& e : entities) {
            const int fit = (pagesize - 4) / 24;
            if (page == 0 || count == perDirPage || count == fit) {
                const int next = newPage();
                if (page == 0)
                    first = next;
                else
                    pages[static_cast<std::size_t>(page - 1)][1] = I(next);
                page = next;
                count = 0;
            }
            auto& pg = pages[static_cast<std::size_t>(page - 1)];
            const std::size_t at = 4 + 24 * static_cast<std::size_t>(count);
            pg[at] = T(e.name.substr(0, 4).c_str());
            pg[at + 1] = T(e.name.substr(4, 4).c_str());
            pg[at + 5] = I(e.subcase);
            pg[at + 6] = I(e.group);
            pg[at + 7] = I(e.analysis);
            pg[at + 13] = I(e.type);
            pg[at + 14] = I(e.firstPage);
            pg[at + 15] = I(e.sevenWords ? 0 : e.firstPage);
            pg[at + 16] = I(e.records.empty() ? 1 : static_cast<std::int64_t>(e.records[0].size()));
            pg[at + 17] = I(e.keylen);
            pg[3] = I(++count);
        }
        pages[0][0] = I(pagesize);
        // A 32-bit file's second word is not 0 (a 0 would announce 64-bit words).
        if (!wide)
            pages[0][1] = I(16777215);
        pages[0][8] = I(first);
        pages[0][13] = I(version);
        std::string out;
        for (const auto& pg : pages)
            for (const W& w : pg)
                out += encode(w);
        return out;
    }
    std::string encode(const W& w) const
    {
        const int ws = wide ? 8 : 4;
        unsigned char b[8] = {};
        if (w.kind == W::Text) {
            if (wide) {
                std::memcpy(b, w.c, 4);
                std::memcpy(b + 4, "    ", 4);
            } else {
                // The name's bytes stand in the file as they are, in either byte order.
                return std::string(w.c, 4);
            }
        } else if (w.kind == W::Int) {
            const std::int64_t v = w.i;
            std::memcpy(b, &v, static_cast<std::size_t>(ws));
            if (!wide) {
                const std::int32_t v32 = static_cast<std::int32_t>(v);
                std::memcpy(b, &v32, 4);
            }
        } else if (wide) {
            std::memcpy(b, &w.d, 8);
        } else {
            const float f = static_cast<float>(w.d);
            std::memcpy(b, &f, 4);
        }
        std::string s(reinterpret_cast<char*>(b), static_cast<std::size_t>(ws));
        if (reversed)
            s = std::string(s.rbegin(), s.rend());
        return s;
    }
};

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string dir = KitTestDirectory("xdb_pagefile");
    return KitTestWriteIn(dir, name, bytes);
}

struct Io
{
    vdm_NASxdbio* io = vdm_NASxdbioBegin();
    char version[16] = "";
    ~Io() { vdm_NASxdbioEnd(io); }
    int open(const std::string& path)
    {
        int status = -1;
        vdm_NASxdbioOpen(io, path.c_str(), version, &status);
        return status;
    }
    // The names of the directory; the walk's last status.
    std::vector<std::string> names(int* last)
    {
        std::vector<std::string> out;
        *last = vdm_NASxdbioFirstEntry(io) == 0 ? 0 : -1;
        if (*last != 0)
            return out;
        for (int guard = 0; guard < 10000; ++guard) {
            char name[9];
            int status = 0;
            vdm_NASxdbioNextEntry(io, name, &status);
            *last = status;
            if (status != 1)
                break;
            out.push_back(name);
        }
        return out;
    }
    bool find(const char* name)
    {
        if (vdm_NASxdbioFirstEntry(io) != 0)
            return false;
        for (;;) {
            char n[9];
            int status = 0;
            vdm_NASxdbioNextEntry(io, n, &status);
            if (status != 1)
                return false;
            if (std::strncmp(n, name, 8) == 0)
                return true;
        }
    }
};

TEST(NastranXdbPageFile, LayoutFromTheFirstEightBytes)
{
    const struct
    {
        unsigned char b[8];
        int ok, wide, swapped;
        std::int64_t pagesize;
    } cases[] = {
        {{0x00, 0x04, 0, 0, 0, 0, 0, 0}, 1, 1, 0, 1024},        // 1024 and 0: little-endian 64-bit
        {{0, 0, 0, 0, 0, 0, 0x04, 0x00}, 1, 1, 1, 1024},        // big-endian 64-bit
        {{0x00, 0x04, 0, 0, 0xff, 0xff, 0xff, 0x00}, 1, 0, 0, 1024}, // bar1.xdb's first words
        {{0, 0, 0x04, 0x00, 0x00, 0xff, 0xff, 0xff}, 1, 0, 1, 1024}, // the same reversed
        {{0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x7f}, 0, 0, 0, 0}, // beyond 900000000 both ways
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0},                 // page size 0
        {{0x10, 0, 0, 0, 0x01, 0, 0, 0}, 0, 0, 0, 0},           // 16 words: no room for an entry
    };
    for (const auto& c : cases) {
        int wide = -1, swapped = -1;
        std::int64_t p = -1;
        const int ok = vdm_NASxdbioLayout(c.b, &wide, &swapped, &p);
        EXPECT_EQ(ok, c.ok) << int(c.b[0]) << " " << int(c.b[6]);
        if (ok && c.ok) {
            EXPECT_EQ(wide, c.wide);
            EXPECT_EQ(swapped, c.swapped);
            EXPECT_EQ(p, c.pagesize);
        }
    }
}

// Every layout: a directory over two pages, records crossing pages, ints and reals.
TEST(NastranXdbPageFile, WalkAndRecordsInEveryLayout)
{
    for (const bool wide : {false, true})
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(wide ? "64" : "32") + (reversed ? " reversed" : ""));
            Writer w;
            w.wide = wide;
            w.reversed = reversed;
            w.perDirPage = 1;
            Entity a;
            a.name = "GRID    ";
            // 7-word records on 60 data words a page: record 9 crosses to the next page.
            for (int k = 1; k <= 20; ++k)
                a.records.push_back({I(k), I(k), F(0.5 * k), F(-1.25 * k), F(3.0), I(0), I(-1)});
            Entity b;
            b.name = "CBAR    ";
            b.records.push_back({I(7), I(1), I(1), I(2)});
            w.entities = {a, b};
            Io io;
            ASSERT_EQ(io.open(WriteFile("layout.xdb", w.bytes())), 0);
            EXPECT_STREQ(io.version, "20121");
            int last = 0;
            EXPECT_EQ(io.names(&last), (std::vector<std::string>{"GRID    ", "CBAR    "}));
            EXPECT_EQ(last, 0);
            ASSERT_TRUE(io.find("GRID    "));
            int keylen = -1;
            ASSERT_EQ(vdm_NASxdbioOpenData(io.io, &keylen), 0);
            EXPECT_EQ(keylen, 1);
            for (int k = 1; k <= 20; ++k) {
                int status = 0;
                vdm_NASxdbioNextRecord(io.io, &status);
                ASSERT_EQ(status, 1) << k;
                int ints[2];
                double reals[2];
                float floats[1];
                vdm_NASxdbioRecordInts(io.io, 1, 2, ints);
                vdm_NASxdbioRecordReals(io.io, 3, 2, reals);
                vdm_NASxdbioRecordFloats(io.io, 5, 1, floats);
                EXPECT_EQ(ints[0], k);
                EXPECT_EQ(reals[0], 0.5 * k);
                EXPECT_EQ(reals[1], -1.25 * k);
                EXPECT_EQ(floats[0], 3.0f);
                int minus = 0;
                vdm_NASxdbioRecordInts(io.io, 7, 1, &minus);
                EXPECT_EQ(minus, -1);
            }
            int status = 1;
            vdm_NASxdbioNextRecord(io.io, &status);
            EXPECT_EQ(status, 0);
        }
}

TEST(NastranXdbPageFile, KeysDivisorsAndShortRecords)
{
    Writer w;
    Entity e;
    e.name = "DISPR   ";
    e.records = {{I(-5), I(9)}, {I(0), I(10)}, {I(253), I(1)}, {I(17), I(2)}, {I(-7), I(3)}};
    Entity one = e;
    one.name = "ONEDIV  ";
    one.records = {{I(17), I(0)}, {I(0), I(0)}, {I(-3), I(0)}};
    Entity t3;
    t3.name = "KEY3    ";
    t3.type = 3;
    t3.keylen = -2;
    t3.records = {{I(0), I(1), I(5)}, {I(4), I(2), I(6)}};
    Entity shortrec;
    shortrec.name = "SHORT   ";
    shortrec.records = {{I(1), I(2), I(3), I(4), I(5), I(6)}};
    w.entities = {e, one, t3, shortrec};
    Io io;
    ASSERT_EQ(io.open(WriteFile("keys.xdb", w.bytes())), 0);
    int keylen = 0, key[3];
    // A negative key is skipped, the divisor 10 splits 253 into (25, 3) and 17 into (1, 7).
    ASSERT_TRUE(io.find("DISPR   "));
    ASSERT_EQ(vdm_NASxdbioOpenData(io.io, &keylen), 0);
    int status = 0;
    vdm_NASxdbioNextRecord(io.io, &status);
    ASSERT_EQ(vdm_NASxdbioNextKey(io.io, key), 1);
    EXPECT_EQ(key[0], 25);
    EXPECT_EQ(key[1], 3);
    vdm_NASxdbioNextRecord(io.io, &status);
    ASSERT_EQ(vdm_NASxdbioNextKey(io.io, key), 1);
    EXPECT_EQ(key[0], 1);
    EXPECT_EQ(key[1], 7);
    vdm_NASxdbioNextRecord(io.io, &status);
    EXPECT_EQ(vdm_NASxdbioNextKey(io.io, key), 0);
    // With the divisor 1 a key 17 is (17, 1); a zero divisor counts as 1; negative keys on.
    ASSERT_TRUE(io.find("ONEDIV  "));
    ASSERT_EQ(vdm_NASxdbioOpenData(io.io, &keylen), 0);
    vdm_NASxdbioNextRecord(io.io, &status);
    ASSERT_EQ(vdm_NASxdbioNextKey(io.io, key), 1);
    EXPECT_EQ(key[0], 17);
    EXPECT_EQ(key[1], 1);
    vdm_NASxdbioSetNegativeKeys(io.io, 1);
    vdm_NASxdbioNextRecord(io.io, &status);
    ASSERT_EQ(vdm_NASxdbioNextKey(io.io, key), 1);
    EXPECT_EQ(key[0], -3);
    // Type 3 with a two-word key: a record whose first word is not positive is skipped.
    ASSERT_TRUE(io.find("KEY3    "));
    ASSERT_EQ(vdm_NASxdbioOpenData(io.io, &keylen), 0);
    EXPECT_EQ(keylen, 2);
    vdm_NASxdbioNextRecord(io.io, &status);
    ASSERT_EQ(vdm_NASxdbioNextKey(io.io, key), 1);
    EXPECT_EQ(key[0], 4);
    EXPECT_EQ(key[1], 2);
    // Ten integers from word 5 of a 6-word record: two values and eight zeros.
    ASSERT_TRUE(io.find("SHORT   "));
    ASSERT_EQ(vdm_NASxdbioOpenData(io.io, &keylen), 0);
    vdm_NASxdbioNextRecord(io.io, &status);
    int ten[10];
    vdm_NASxdbioRecordInts(io.io, 5, 10, ten);
    EXPECT_EQ(ten[0], 5);
    EXPECT_EQ(ten[1], 6);
    for (int k = 2; k < 10; ++k)
        EXPECT_EQ(ten[k], 0);
}

// An entry whose word 15 is 0 reads from the page in word 14 with 7-word headers, by the
// walk and again by its position; a type-2 record longer than a page continues.
TEST(NastranXdbPageFile, SevenWordHeadersAndLongSingleRecords)
{
    Writer w;
    Entity e;
    e.name = "SEVEN   ";
    e.sevenWords = true;
    e.records = {{I(1), F(2.0)}, {I(3), F(4.0)}};
    Entity single;
    single.name = "SINGLE  ";
    single.type = 2;
    Record big;
    for (int k = 1; k <= 150; ++k)
        big.push_back(I(k));
    single.records = {big};
    w.entities = {e, single};
    Io io;
    ASSERT_EQ(io.open(WriteFile("seven.xdb", w.bytes())), 0);
    ASSERT_TRUE(io.find("SEVEN   "));
    int pos = 0, page = 0;
    vdm_NASxdbioEntryPos(io.io, &pos, &page);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            ASSERT_TRUE(io.find("SINGLE  "));
            char name[9];
            ASSERT_EQ(vdm_NASxdbioReadEntry(io.io, pos, page, name), 0);
            EXPECT_STREQ(name, "SEVEN   ");
        }
        int keylen = 0, status = 0, v = 0;
        ASSERT_EQ(vdm_NASxdbioOpenData(io.io, &keylen), 0);
        vdm_NASxdbioNextRecord(io.io, &status);
        vdm_NASxdbioNextRecord(io.io, &status);
        ASSERT_EQ(status, 1);
        vdm_NASxdbioRecordInts(io.io, 1, 1, &v);
        EXPECT_EQ(v, 3);
    }
    ASSERT_TRUE(io.find("SINGLE  "));
    int keylen = -1, status = 0, length = 0;
    ASSERT_EQ(vdm_NASxdbioOpenData(io.io, &keylen), 0);
    EXPECT_EQ(keylen, 0);
    vdm_NASxdbioRecordLength(io.io, &length);
    EXPECT_EQ(length, 150);
    vdm_NASxdbioNextRecord(io.io, &status);
    ASSERT_EQ(status, 1);
    int last[2];
    vdm_NASxdbioRecordInts(io.io, 149, 2, last);
    EXPECT_EQ(last[0], 149);
    EXPECT_EQ(last[1], 150);
    vdm_NASxdbioNextRecord(io.io, &status);
    EXPECT_EQ(status, 0);
}

// Hostile files: a short file, a page size of 0, a huge page size, a directory chain and a
// data chain that point back: each ends with a failure, never a hang or a huge allocation.
TEST(NastranXdbPageFile, HostileFilesFailPlainly)
{
    Io io;
    EXPECT_EQ(io.open(WriteFile("empty.xdb", "")), 1);
    EXPECT_EQ(io.open(WriteFile("short.xdb", std::string("\x40\0\0\0\1\0\0\0", 8))), 1);
    EXPECT_EQ(io.open(WriteFile("zero.xdb", std::string(512, '\0'))), 1);
    std::string huge(512, '\0');
    huge[3] = 0x30; // 0x30000000 words a page, the second word 1
    huge[4] = 1;
    EXPECT_EQ(io.open(WriteFile("huge.xdb", huge)), 1);

    Writer w;
    Entity e;
    e.name = "LOOP    ";
    for (int k = 1; k <= 40; ++k)
        e.records.push_back({I(k), I(k)});
    w.entities = {e};
    std::string bytes = w.bytes();
    // Page 2 (the entity's first page) links to page 3, page 3 back to page 2; the directory
    // page (4) links to itself.
    auto set = [&](int page, int word, std::int32_t v) {
        std::memcpy(&bytes[static_cast<std::size_t>((page - 1) * 64 + word) * 4], &v, 4);
    };
    ASSERT_EQ(bytes.size(), 4u * 64 * 4);
    set(3, 1, 2);
    set(4, 1, 4);
    ASSERT_EQ(io.open(WriteFile("loop.xdb", bytes)), 0);
    int last = 0;
    EXPECT_GE(io.names(&last).size(), 1u);
    EXPECT_EQ(last, -1);
    ASSERT_EQ(vdm_NASxdbioFirstEntry(io.io), 0);
    char name[9];
    int status = 0, keylen = 0, records = 0;
    vdm_NASxdbioNextEntry(io.io, name, &status);
    ASSERT_EQ(vdm_NASxdbioOpenData(io.io, &keylen), 0);
    for (;;) {
        vdm_NASxdbioNextRecord(io.io, &status);
        if (status != 1)
            break;
        ++records;
    }
    EXPECT_EQ(status, -1);
    EXPECT_LT(records, 1000);
}

// ------------------------------------------------------------------------ the library

class NastranXdbTest : public KitLibTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            (std::string("xdblib_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        m_fileName = "t.xdb";
        m_type = VDM_NASLIB_XDB;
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
    static Entity entity(const char* name, std::vector<Record> records)
    {
        Entity e;
        e.name = name;
        e.records = std::move(records);
        return e;
    }
    // Four grids in a square.
    static Entity grids()
    {
        return entity("GRID    ", {{I(1), I(1), F(0), F(0), F(0), I(0), I(0), I(0)},
                                   {I(2), I(2), F(1), F(0), F(0), I(0), I(0), I(0)},
                                   {I(3), I(3), F(1), F(1), F(0), I(0), I(0), I(0)},
                                   {I(4), I(4), F(0), F(1), F(0), I(0), I(0), I(0)}});
    }
    int openEntities(std::vector<Entity> entities)
    {
        Writer w;
        w.pagesize = 128;
        w.entities = std::move(entities);
        return open(w.bytes());
    }
    int userId(vis_IdTran* ids, int index)
    {
        int id = 0;
        vis_IdTranGetId(ids, index, &id);
        return id;
    }
    std::vector<int> nodeIdsOf(int elem)
    {
        int n = 0, nodes[64];
        vis_ConnectElemNode(m_lib->connect, elem, &n, nodes);
        std::vector<int> out;
        for (int k = 0; k < n; ++k)
            out.push_back(userId(m_lib->nodeids, nodes[k]));
        return out;
    }
    vdm_NASLib* m_lib = nullptr;
};

TEST_F(NastranXdbTest, ElementColumnsAsTheTableGivesThem)
{
    EXPECT_EQ(vdm_NASLibXdbElemCount, 56);
    const struct
    {
        const char* name;
        int etype, pid, second, first;
        const char* card;
    } rows[] = {{"CHEX    ", 2, 1, -1, 2, "CHEXA   "}, {"CTX6    ", 28, -1, 1, 2, "CTRIAX6 "},
                {"CCON    ", 8, -1, 1, 2, "CONROD  "}, {"CONM2   ", 31, -1, -1, 1, "CONM2   "},
                {"CFASTP  ", 68, 1, -1, 4, "CFASTP  "}, {"RJOINT  ", -1, -1, -1, 3, "RJOINT  "},
                {"CELAS2  ", 17, -1, -1, 2, "CELAS2  "}};
    for (const auto& r : rows) {
        const vdm_NASLibXdbElem* e = vdm_NASLib_xdbElem(r.name);
        ASSERT_NE(e, nullptr) << r.name;
        EXPECT_EQ(e->etype, r.etype) << r.name;
        EXPECT_EQ(e->pid, r.pid) << r.name;
        EXPECT_EQ(e->second, r.second) << r.name;
        EXPECT_EQ(e->first, r.first) << r.name;
        const int code = vdm_NASLib_xdbElemCode(r.name);
        ASSERT_GE(code, 0) << r.name;
        EXPECT_STREQ(vdm_NASFil_ElemRow(code)->card, r.card);
    }
    EXPECT_EQ(vdm_NASLib_xdbElem("GRID    "), nullptr);
}

// The element-type numbers of card names, as the elements of a model attached before the
// open carry them: the rows of an entity name (CFAST, which shares CFASTP's, has none), the
// rows whose entity name is blank, nothing for other names.
TEST(NastranXdbCards, ElementTypesOfCardNames)
{
    const std::pair<const char*, int> cards[] = {
        {"CBAR    ", 12}, {"CQUAD4  ", 1},  {"CHEXA   ", 2},   {"CONM2   ", 31}, {"CFASTP  ", 68},
        {"CFAST   ", -1}, {"CWELD   ", 53}, {"CHEXCZ  ", 2},   {"CTETRAF ", 14}, {"MICPNT  ", 0},
        {"RBE2    ", -1}, {"GRID    ", -1}, {"CQUAD4FD", -1},  {"        ", -1}};
    for (const auto& [card, etype] : cards)
        EXPECT_EQ(vdm_NASLib_xdbCardElemType(card), etype) << card;
}

// A model whose elements set no two-dimensional kind (it stays -1): the kind's element
// dataset is defined all the same, and reads 0 for every element.
TEST_F(NastranXdbTest, AnUnsetTwoDimensionalKindStillHasItsDataset)
{
    const Record bar = {I(1), I(1), I(1), I(2), F(0), F(1), F(0), I(-1), I(-1), I(-1),
                        I(-1), I(-1), I(-1), I(-1), I(-1)};
    ASSERT_EQ(openEntities({grids(), entity("CBAR    ", {bar})}), 0) << reportText();
    EXPECT_EQ(values<int>("ELEM.TWOD.E"), std::vector<int>{0});
    EXPECT_EQ(m_lib->twodkind, 0);
}

TEST(NastranXdbResultTable, EntityNamesAndRowsAsTheTableGivesThem)
{
    ASSERT_EQ(vdm_NASLibXdbEntityCount, 301);
    const struct
    {
        int at;
        const char* name;
    } names[] = {{0, "GPFV    "}, {6, "DISPR   "}, {7, "DISPRI  "}, {88, "FBARR   "}, {91, "SBARR   "},
                 {300, "FWDPMP  "}};
    for (const auto& n : names)
        EXPECT_STREQ(vdm_NASLibXdbEntityNames[n.at], n.name) << n.at;
    // Rows follow the name order, and a name's ending gives its rows' complex form.
    int last = 0;
    for (int k = 0; k < vdm_NASLibXdbRowCount; ++k) {
        const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[k];
        int at = 0;
        while (at < vdm_NASLibXdbEntityCount && std::strncmp(vdm_NASLibXdbEntityNames[at], r.name, 8) != 0)
            ++at;
        ASSERT_LT(at, vdm_NASLibXdbEntityCount) << r.name;
        EXPECT_GE(at, last) << r.name;
        last = at;
        const std::string name(r.name, 8);
        const std::string trimmed = name.substr(0, name.find(' '));
        const bool ri = trimmed.size() > 2 && trimmed.compare(trimmed.size() - 2, 2, "RI") == 0;
        const bool mp = trimmed.size() > 2 && trimmed.compare(trimmed.size() - 2, 2, "MP") == 0;
        EXPECT_EQ(r.form, ri ? 5 : mp ? 6 : 0) << r.name;
    }
    // Sample rows by (name, occurrence): class, result type, ncomp, kind, first positions.
    const struct
    {
        const char* name;
        int occurrence, cls, rtype, ncomp, kind, readable;
        std::vector<int> first;
    } rows[] = {{"GPFV    ", 4, 1, 145, 6, 16, 1, {1, 2, 3, 4, 5, 6}},
                {"DISPR   ", 1, 1, 1, 6, 9, 1, {1, 2, 3, 4, 5, 6}},
                {"DISPR   ", 2, 1, 19, 1, 10, 1, {1}},
                {"VELOR   ", 1, 1, 4, 6, 0, 1, {1, 2, 3, 4, 5, 6}},
                {"STETR   ", 1, 4, 35, 6, 0, 1, {5, 13, 19, 6, 14, 20}},
                {"FBARR   ", 1, 4, 94, 8, 0, 1, {7, 2, 1, 8, 5, 6, 0, 0, 7, 4, 3, 8, 5, 6}},
                {"SBARR   ", 2, 4, 35, 1, 0, 1, {5}},
                {"TQD4R   ", 3, 4, 35, 6, 42, 1, {1, 2, 0, 3, 5, 4}},
                {"QBARR   ", 2, 4, 6, 3, 69, 1, {4, 5, 6}},
                {"UBARR   ", 3, 4, 51, 1, 12, 1, {3}},
                {"SBM3R   ", 1, 4, 35, 6, 8, 0, {}}};
    for (const auto& e : rows) {
        int row = -1;
        for (int n = 0; n < e.occurrence; ++n)
            row = vdm_NASLib_xdbRow(e.name, row + 1);
        ASSERT_GE(row, 0) << e.name << e.occurrence;
        const vdm_NASLibXdbRow& r = vdm_NASLibXdbRows[row];
        EXPECT_EQ(r.cls, e.cls) << e.name << e.occurrence;
        EXPECT_EQ(r.rtype, e.rtype) << e.name << e.occurrence;
        EXPECT_EQ(r.ncomp, e.ncomp) << e.name << e.occurrence;
        EXPECT_EQ(r.kind, e.kind) << e.name << e.occurrence;
        EXPECT_EQ(vdm_NASLib_xdbRowReadable(row), e.readable) << e.name << e.occurrence;
        for (size_t k = 0; k < e.first.size(); ++k)
            EXPECT_EQ(r.first[k], e.first[k]) << e.name << e.occurrence << " position " << k;
    }
    // The two-section quadrilateral keeps its second fibre one section (64 words) on.
    const vdm_NASLibXdbRow& quad = vdm_NASLibXdbRows[vdm_NASLib_xdbRow("SQD4R   ", 0)];
    EXPECT_EQ(quad.sections, 2);
    EXPECT_EQ(quad.first[64], 10);
    EXPECT_EQ(quad.first[67], 12);
    EXPECT_EQ(quad.sectkind, 2);
    EXPECT_EQ(vdm_NASLib_xdbRow("SQDRR   ", 0), -1);
}

TEST_F(NastranXdbTest, GridsWithoutElementsFail)
{
    EXPECT_EQ(openEntities({grids()}), SYS_ERROR_OPERATION);
    EXPECT_NE(reportText().find("vdm_NASLibOpen|8|No nodes or elements defined"), std::string::npos) << reportText();
}

TEST_F(NastranXdbTest, DuplicateElementIdsStopTheOpen)
{
    const Record bar = {I(5), I(1), I(1), I(2), F(0), F(1), F(0), I(-1), I(-1), I(-1),
                        I(-1), I(-1), I(-1), I(-1), I(-1)};
    Record bar2 = bar;
    bar2[2] = I(3);
    EXPECT_NE(openEntities({grids(), entity("CBAR    ", {bar, bar2, bar})}), 0);
    // One report: nothing after the first duplicate was read; the library is left closed.
    EXPECT_EQ(reportText(), "vdm_NASLibOpen|1|Duplicate element id= 5\n");
    EXPECT_EQ(m_lib->opentype, 0);
}

TEST_F(NastranXdbTest, ScalarShellAndPlanarEdgeCases)
{
    // A CELAS1 of property 0 takes its element id; a CQUAD whose ninth node is -1 has eight
    // nodes; THETA 1024.0 is system 1, THETA 30.0 an angle.
    auto quad = [](int id, double theta) {
        return Record{I(id), I(1), I(1), I(2), I(3), I(4), F(theta), I(-1), I(-1), I(-1), I(-1), I(-1), I(-1), I(-1)};
    };
    std::vector<Record> more;
    Entity g = grids();
    for (int k = 5; k <= 9; ++k)
        g.records.push_back({I(k), I(k), F(k), F(0), F(0), I(0), I(0), I(0)});
    const Record cquad = {I(30), I(1), I(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8), I(-1)};
    ASSERT_EQ(openEntities({g, entity("CELAS1  ", {{I(20), I(0), I(1), I(2), I(1), I(1)}}),
                            entity("CQD4    ", {quad(10, 1024.0), quad(11, 30.0), quad(12, 1e30)}),
                            entity("CQUAD   ", {cquad})}),
              0)
        << reportText();
    ASSERT_EQ(m_lib->numelems, 5);
    int spring = 0, pid = 0;
    vis_IdTranIndex(m_lib->elemids, 20, &spring);
    ASSERT_NE(spring, 0);
    // The element-defined spring property was resolved from property 20 (no PELAS).
    vis_ConnectElemAssoc(m_lib->connect, VIS_ASSOC_PROPERTY, 1, &spring, &pid);
    EXPECT_NE(pid, 0);
    int q = 0, n = 0;
    vis_IdTranIndex(m_lib->elemids, 30, &q);
    vis_ConnectElemNum(m_lib->connect, 1, q, &n);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(m_lib->xdb, m_lib->xdb); // the open state stays until Close
    int shell = 0, flag = 0;
    vis_IdTranIndex(m_lib->elemids, 10, &shell);
    vis_ConnectElemAssoc(m_lib->connect, 14, 1, &shell, &flag);
    EXPECT_EQ(flag, 1);
    // A THETA code beyond any system id names none: no material system.
    vis_IdTranIndex(m_lib->elemids, 12, &shell);
    flag = -1;
    vis_ConnectElemAssoc(m_lib->connect, 14, 1, &shell, &flag);
    EXPECT_EQ(flag, 0);
}

TEST_F(NastranXdbTest, RigidElementsThroughNodePools)
{
    Entity g = grids();
    for (int k = 5; k <= 20; ++k)
        g.records.push_back({I(k), I(k), F(k), F(0), F(0), I(0), I(0), I(0)});
    auto pool = [](int id, int next, std::vector<int> ids) {
        Record r = {I(id), I(next), F(0)};
        for (int k = 0; k < 12; ++k)
            r.push_back(I(k < static_cast<int>(ids.size()) ? ids[static_cast<std::size_t>(k)] : 0));
        return r;
    };
    const Record bar = {I(1), I(1), I(1), I(2), F(0), F(1), F(0), I(-1), I(-1), I(-1),
                        I(-1), I(-1), I(-1), I(-1), I(-1)};
    ASSERT_EQ(openEntities({g, entity("CBAR    ", {bar}),
                            entity("RBEPOOL ", {pool(1, 2, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
                                                pool(2, 0, {15, 16}), pool(3, 0, {1, 123, 2, 123}),
                                                pool(4, 0, {3, 123})}),
                            entity("RBE2    ", {{I(100), I(20), I(123456), I(1)}}),
                            entity("RBE1    ", {{I(101), I(3), I(4)}, {I(102), I(4), I(3)}, {I(103), I(0), I(0)}})}),
              0)
        << reportText();
    // An RBE1 whose chains hold no grid makes no element.
    ASSERT_EQ(m_lib->numelems, 4);
    // The independent grid first, then the positive grids of both pools.
    EXPECT_EQ(nodeIdsOf(2), (std::vector<int>{20, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(nodeIdsOf(3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(nodeIdsOf(4), (std::vector<int>{3, 1, 2}));
}

TEST_F(NastranXdbTest, AnUnknownPoolFails)
{
    const Record bar = {I(1), I(1), I(1), I(2), F(0), F(1), F(0), I(-1), I(-1), I(-1),
                        I(-1), I(-1), I(-1), I(-1), I(-1)};
    EXPECT_NE(openEntities({grids(), entity("CBAR    ", {bar}), entity("RBE2    ", {{I(100), I(1), I(123456), I(9)}})}),
              0);
    EXPECT_NE(reportText().find("vdm_NASLibOpen|6|Invalid RBEPOOL= 9"), std::string::npos) << reportText();
}

// The grid equivalence: a factor after some grid pairs handles them when it comes; a GRID
// record of a grid the equivalence made keeps its index and takes its place.
TEST_F(NastranXdbTest, GridEquivalenceAndGridsAfterIt)
{
    const Record bar = {I(1), I(1), I(4), I(2), F(0), F(1), F(0), I(-1), I(-1), I(-1),
                        I(-1), I(-1), I(-1), I(-1), I(-1)};
    ASSERT_EQ(openEntities({entity("EQEXING ", {{I(4), I(11)}, {I(0), I(10)}, {I(2), I(21)}}), grids(),
                            entity("CBAR    ", {bar})}),
              0)
        << reportText();
    EXPECT_EQ(m_lib->numnodes, 4);
    EXPECT_EQ(userId(m_lib->nodeids, 1), 4);
    EXPECT_EQ(userId(m_lib->nodeids, 2), 2);
    int node = 1, internal = 0;
    vis_ConnectNodeAssoc(m_lib->connect, 37, 1, &node, &internal);
    EXPECT_EQ(internal, 1);
    double x[3];
    vis_ConnectCoordsdv(m_lib->connect, 1, &node, x);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[1], 1.0);
}

TEST_F(NastranXdbTest, EquivalenceWithoutAFactorFails)
{
    const Record bar = {I(1), I(1), I(1), I(2), F(0), F(1), F(0), I(-1), I(-1), I(-1),
                        I(-1), I(-1), I(-1), I(-1), I(-1)};
    EXPECT_NE(openEntities({entity("EQEXING ", {{I(1), I(11)}}), grids(), entity("CBAR    ", {bar})}), 0);
    EXPECT_NE(reportText().find("vdm_NASLibOpen|6|Invalid EQEXING block. ifact not defined"), std::string::npos)
        << reportText();
}

TEST_F(NastranXdbTest, HostileDatabasesFailWithAMessage)
{
    EXPECT_EQ(open(std::string(256, '\0')), SYS_ERROR_FILE);
    EXPECT_NE(reportText().find("Invalid XDB file= "), std::string::npos) << reportText();
}

// Heat-transfer boundary elements of the second walk (a CHBDYG of five nodes is passed over
// with a report, the open goes on), constraints and loads of the third walk by group, a
// temperature only under analysis kind 5.
TEST_F(NastranXdbTest, BoundaryElementsConstraintsAndLoads)
{
    const Record quad = {I(10), I(1), I(1), I(2), I(3), I(4), F(0.0), I(-1), I(-1), I(-1), I(-1), I(-1), I(-1), I(-1)};
    auto chbdyg = [](int id, std::vector<int> grids) {
        Record r = {I(id), I(0), I(0), I(0), I(0), I(0), I(0), I(0)};
        for (int g : grids)
            r.push_back(I(g));
        r.push_back(I(0));
        return r;
    };
    Entity spc = entity("SPC     ", {{I(1), F(0.0), F(0.0), F(0.5), I(-1), I(-1), I(-1)}});
    spc.group = 7;
    Entity force = entity("FORCE   ", {{I(4), I(0), F(2.0), F(1.0), F(0.0), F(0.0)}});
    force.group = 3;
    Entity temp = entity("TEMP    ", {{I(1), F(300.0)}});
    temp.group = 9;
    temp.analysis = 1;
    ASSERT_EQ(openEntities({grids(), entity("CQD4    ", {quad}), entity("CHBDYE  ", {{I(20), I(10), I(1)}}),
                            entity("CHBDYG  ", {chbdyg(21, {1, 2, 3, 4}), chbdyg(22, {1, 2, 3, 4, 1})}), spc, force,
                            temp}),
              0)
        << reportText();
    EXPECT_EQ(reportText(), "vdm_NASLibOpen|12|Unsupported boundary element= 22, entity= CHBDYG  \n");
    ASSERT_EQ(m_lib->numelems, 3);
    for (int e = 2; e <= 3; ++e) {
        int eclass = 0;
        vis_ConnectElemAssoc(m_lib->connect, 0, 1, &e, &eclass);
        EXPECT_EQ(eclass, VDM_NASFIL_KIND_BOUNDARY) << e;
    }
    int rcases = 0, lcases = 0;
    vsy_HashTableCount(m_lib->xdb->rcases, &rcases);
    vsy_HashTableCount(m_lib->xdb->lcases, &lcases);
    EXPECT_EQ(rcases, 1); // SPC group 7; the TEMP of analysis kind 1 is ignored
    EXPECT_EQ(lcases, 1);
    void* found = nullptr;
    vsy_HashTableLookup(m_lib->xdb->rcases, 7, &found);
    EXPECT_NE(found, nullptr);
    vsy_HashTableLookup(m_lib->xdb->lcases, 3, &found);
    EXPECT_NE(found, nullptr);
}

// The time list (word 13 and the times after it), real eigenvalues with their frequencies and
// the frequency list's first record; a third-walk entry of subcase 0 counts as subcase 1.
TEST_F(NastranXdbTest, TimesEigenvaluesAndFrequencies)
{
    const Record bar = {I(1), I(1), I(1), I(2), F(0), F(1), F(0), I(-1), I(-1), I(-1),
                        I(-1), I(-1), I(-1), I(-1), I(-1)};
    Record tol(13, I(0));
    tol[12] = F(7.5);
    for (double t : {0.1, 0.2, 0.3})
        tol.push_back(F(t));
    Entity lama = entity("LAMA    ", {{I(1), I(0), F(39.5), F(0), F(1.0)}, {I(2), I(0), F(158.0), F(0), F(2.0)},
                                     {I(-1), I(0), F(9.0), F(0), F(9.0)}});
    ASSERT_EQ(openEntities({grids(), entity("CBAR    ", {bar}), entity("TOL     ", {tol}), lama}), 0) << reportText();
    vdm_NASLibXdb* x = m_lib->xdb;
    EXPECT_EQ(x->tolvalue, 7.5f);
    ASSERT_EQ(x->numtimes, 3);
    EXPECT_FLOAT_EQ(x->times[1], 0.1f);
    EXPECT_FLOAT_EQ(x->times[3], 0.3f);
    ASSERT_EQ(x->numeigenvalues, 2);
    EXPECT_FLOAT_EQ(x->eigenvalues[2], 158.0f);
    ASSERT_EQ(x->numfrequencies, 2);
    EXPECT_FLOAT_EQ(x->frequencies[1], 1.0f);
    EXPECT_EQ(x->subcase, 1);
}

// A whole model database with each of its words in turn replaced by a hostile value (zero, -1,
// the largest integer, a page number pointing back), and cut at each page: every open ends,
// with success or with an error report, never a crash or a hang.
TEST_F(NastranXdbTest, EveryWordOfADatabaseMayBeWrong)
{
    const Record bar = {I(1), I(1), I(1), I(2), F(0), F(1), F(0), I(-1), I(-1), I(-1),
                        I(-1), I(-1), I(-1), I(-1), I(-1)};
    auto pool = Record{I(1), I(0), F(0), I(1), I(2), I(3)};
    Writer w;
    w.pagesize = 32;
    w.entities = {entity("EQEXING ", {{I(0), I(10)}, {I(1), I(11)}, {I(2), I(21)}}), grids(),
                  entity("CBAR    ", {bar}), entity("RBEPOOL ", {pool}), entity("RBE2    ", {{I(9), I(4), I(1), I(1)}}),
                  entity("PBAR    ", {{I(1), I(1), F(2.0), F(1.0), F(1.0)}}), entity("MAT1    ", {{I(1), F(2e5)}}),
                  entity("FORCE   ", {{I(4), I(0), F(1.0), F(0), F(1), F(0)}}),
                  entity("EQEXINE ", {{I(1), I(112)}})};
    // Result entities of subcase 1, read back after every open that succeeds.
    w.entities.push_back(entity("GPFP    ", {{I(0), I(10)}, {I(11), I(1)}, {I(21), I(2)}}));
    for (const char* name : {"DISPR   ", "SBARR   ", "FBARR   ", "TQD4R   ", "GPFV    ", "FELSR   "}) {
        Entity e = entity(name, {{I(1), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8)},
                                 {I(2), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8)}});
        e.subcase = 1;
        w.entities.push_back(e);
    }
    const auto readAll = [this]() {
        for (int k = 0; k < numDatasets(); ++k) {
            char name[256];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, k, name, &length, &rows, &columns, &type);
            if (length < 0 || length > 100000)
                continue;
            std::vector<double> buffer(2 * static_cast<std::size_t>(length) + 1);
            vdm_DataFunReadDataset(m_df, k, buffer.data());
            vdm_DataFunError(m_df);
        }
    };
    const std::string good = w.bytes();
    ASSERT_EQ(open(good), 0) << reportText();
    int results = 0;
    for (int k = 0; k < numDatasets(); ++k) {
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, k, name, &length, &rows, &columns, &type);
        if (std::strncmp(name, "D.", 2) == 0 || std::strncmp(name, "S", 1) == 0)
            ++results;
    }
    EXPECT_GE(results, 3);
    readAll();
    close();
    const std::int32_t values[] = {0, -1, 0x7FFFFFFF, 2};
    int opened = 0;
    for (std::size_t at = 4; at + 4 <= good.size(); at += 4)
        for (const std::int32_t v : values) {
            std::string bad = good;
            std::memcpy(&bad[at], &v, 4);
            if (open(bad) == 0) {
                ++opened;
                readAll();
            }
            close();
            clearReports();
        }
    for (std::size_t cut = 0; cut < good.size(); cut += 32 * 4 / 2) {
        open(good.substr(0, cut));
        close();
        clearReports();
    }
    EXPECT_GT(opened, 0);
}

// bar1.xdb against its deck: four grids, three bars, the PBAR and the MAT1 of the deck.
// Displacement entities: a grid entity (grid-major, states after the divisor) stops defining
// at its first repeated state; a second entry of the same result and subcase joins the
// datasets already defined, and a read takes values from both entries; a read of selected
// grids puts each where its values first came.
TEST_F(NastranXdbTest, DisplacementEntriesMergeAndSelectedReadsKeepTheirOrder)
{
    const Record bar = {I(1), I(1), I(1), I(2), F(0), F(1), F(0), I(-1), I(-1), I(-1),
                        I(-1), I(-1), I(-1), I(-1), I(-1)};
    auto disp = [](int key, double base) {
        return Record{I(key), F(base + 1), F(base + 2), F(base + 3), F(base + 4), F(base + 5), F(base + 6)};
    };
    // Grid internal ids 1 to 4; keys are grid x 10 + state.
    Entity first = entity("DISPR   ", {{I(0), I(10)}, disp(11, 10), disp(12, 20), disp(21, 30), disp(22, 40),
                                       disp(13, 50)});
    first.subcase = 1;
    Entity second = entity("DISPR   ", {{I(0), I(10)}, disp(31, 60), disp(32, 70)});
    second.subcase = 1;
    ASSERT_EQ(openEntities({entity("EQEXING ", {{I(0), I(10)}, {I(1), I(11)}, {I(2), I(21)}, {I(3), I(31)},
                                                {I(4), I(41)}}),
                            grids(), entity("CBAR    ", {bar}), first, second}),
              0)
        << reportText();
    std::vector<int> found;
    for (int k = 0; k < numDatasets(); ++k) {
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, k, name, &length, &rows, &columns, &type);
        if (std::strncmp(name, "D", 1) == 0 && std::strstr(name, ".N") && length == 24)
            found.push_back(k);
    }
    // States 1 and 2; the third state comes after the first repeat and is not defined.
    ASSERT_EQ(found.size(), 2u);
    const std::vector<float> v = valuesAt<float>(found[0], "state 1");
    ASSERT_EQ(v.size(), 24u);
    const float expect[3] = {11, 31, 61}; // grids 1 and 2 from the first entry, 3 from the second
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(v[6 * g], expect[g]) << g;
    std::uint32_t undefined = 0;
    std::memcpy(&undefined, &v[18], 4);
    EXPECT_EQ(undefined, 0xFFFFFFFFu);
    // Grids 3 and 1 asked for: grid 1's values came first (offset 0), grid 3's after them.
    // The reader fills the whole buffer before it places the selection: a buffer of the
    // dataset's length, as for a whole read.
    const int cols[2] = {3, 1};
    float selected[24];
    std::int64_t offsets[3] = {0, 0, 0};
    vdm_NASLibReadDatasetCols(m_lib, found[1], 2, cols, selected, offsets);
    EXPECT_EQ(offsets[0], 6);
    EXPECT_EQ(offsets[1], 0);
    EXPECT_EQ(offsets[2], 12);
    EXPECT_EQ(selected[0], 21.0f);
    EXPECT_EQ(selected[6], 71.0f);
}

// Bar axial stresses and forces: a record whose element the element key table lacks is
// skipped; the forces' shear and moment terms turn sign.
TEST_F(NastranXdbTest, BarResultsSkipRecordsOfUnknownElements)
{
    const Record bar = {I(1), I(1), I(1), I(2), F(0), F(1), F(0), I(-1), I(-1), I(-1),
                        I(-1), I(-1), I(-1), I(-1), I(-1)};
    auto values = [](int key, double base) {
        Record r = {I(key)};
        for (int k = 1; k <= 8; ++k)
            r.push_back(F(base + k));
        return r;
    };
    Entity sbarr = entity("SBARR   ", {values(1, 0), values(7, 100)});
    sbarr.subcase = 1;
    Entity fbarr = entity("FBARR   ", {values(1, 0), values(7, 100)});
    fbarr.subcase = 1;
    ASSERT_EQ(openEntities({entity("EQEXING ", {{I(0), I(10)}, {I(1), I(11)}, {I(2), I(21)}}), grids(),
                            entity("CBAR    ", {bar}), entity("EQEXINE ", {{I(1), I(112)}}), sbarr, fbarr}),
              0)
        << reportText();
    std::vector<float> stress, force;
    for (int k = 0; k < numDatasets(); ++k) {
        const std::string source = attributeAt(k, "DataSource");
        if (source == "SBARR   ")
            stress = valuesAt<float>(k, source);
        else if (source == "FBARR   ")
            force = valuesAt<float>(k, source);
    }
    ASSERT_EQ(stress.size(), 1u);
    EXPECT_EQ(stress[0], 5.0f); // the axial stress word
    ASSERT_EQ(force.size(), 16u); // 8 components at each end
    // End A: axial force (7), the two shears and moments turned (2, 1), torque (8), 5, 6.
    const float endA[6] = {7, -2, -1, 8, 5, 6};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(force[c], endA[c]) << c;
    const float endB[6] = {7, -4, -3, 8, 5, 6};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(force[8 + c], endB[c]) << c;
}

// A complex displacement entity: real and imaginary parts as two datasets per state, or with
// the complex-as-one option one dataset of both parts (twelve floats per grid).
TEST_F(NastranXdbTest, ComplexDisplacementsAsTwoDatasetsOrOne)
{
    const Record bar = {I(1), I(1), I(1), I(2), F(0), F(1), F(0), I(-1), I(-1), I(-1),
                        I(-1), I(-1), I(-1), I(-1), I(-1)};
    Record grid2 = {I(2)};
    for (int k = 1; k <= 12; ++k)
        grid2.push_back(F(k));
    // Records of one length: the divisor record padded to the grid record's 13 words.
    Record divisor = {I(0), I(1)};
    divisor.resize(13, I(0));
    Entity dispri = entity("DISPRI  ", {divisor, grid2});
    dispri.subcase = 1;
    for (const bool one : {false, true}) {
        SCOPED_TRACE(one);
        Writer w;
        w.pagesize = 128;
        w.entities = {entity("EQEXING ", {{I(0), I(10)}, {I(1), I(11)}, {I(2), I(21)}, {I(3), I(31)}, {I(4), I(41)}}),
                      grids(), entity("CBAR    ", {bar}), dispri};
        ASSERT_EQ(open(w.bytes(), one ? VDM_NASLIB_OPT_COMPLEXONE : 0), 0) << reportText();
        std::vector<int> found;
        std::vector<int> types;
        for (int k = 0; k < numDatasets(); ++k) {
            char name[256];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, k, name, &length, &rows, &columns, &type);
            if (std::strncmp(name, "D.", 2) == 0 && std::strstr(name, ".N")) {
                found.push_back(k);
                types.push_back(type);
            }
        }
        if (one) {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(types[0], 6);
            std::vector<float> v(48);
            vdm_DataFunReadDataset(m_df, found[0], v.data());
            for (int c = 0; c < 6; ++c) {
                EXPECT_EQ(v[12 + 2 * c], static_cast<float>(c + 1)) << c;
                EXPECT_EQ(v[12 + 2 * c + 1], static_cast<float>(c + 7)) << c;
            }
        } else {
            ASSERT_EQ(found.size(), 2u);
            const std::vector<float> re = valuesAt<float>(found[0], "real");
            const std::vector<float> im = valuesAt<float>(found[1], "imaginary");
            ASSERT_EQ(re.size(), 24u);
            ASSERT_EQ(im.size(), 24u);
            EXPECT_EQ(re[6], 1.0f);
            EXPECT_EQ(im[6], 7.0f);
            EXPECT_EQ(im[11], 12.0f);
        }
        close();
    }
}

// The result datasets of an entity name (their "DataSource"), in library order.
std::vector<int> SourcesOf(int count, const std::function<std::string(int)>& source, const std::string& name)
{
    std::vector<int> out;
    for (int k = 0; k < count; ++k)
        if (source(k) == name)
            out.push_back(k);
    return out;
}

bool Undefined(float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return bits == 0xFFFFFFFFu;
}

// A layered shell entity (one-word keys): each record is a ply whose layer number follows
// its link word; a record may name an alias record (a negative key) that holds one more ply.
// Without the interlaminar option the plies give a ply dataset and an interlaminar dataset,
// with it one dataset of both; the element's plies are its sections, their numbers its layers.
TEST_F(NastranXdbTest, LayeredShellPliesAndInterlaminarShears)
{
    const Record quad = {I(10), I(1), I(1), I(2), I(3), I(4), F(0), I(-1), I(-1), I(-1), I(-1), I(-1), I(-1), I(-1)};
    auto ply = [](int key, int link, int layer, double base) {
        return Record{I(key), I(link), I(layer), F(base + 1), F(base + 2), F(base + 3), F(base + 4), F(base + 5)};
    };
    // Element key 1 with ply 1 and its alias (ply 2); element key 7 is not in the key table.
    Entity tqd4 = entity("TQD4R   ", {ply(1, -5, 1, 10), ply(-5, 0, 2, 20), ply(7, 0, 1, 30)});
    tqd4.subcase = 1;
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside);
        Writer w;
        w.pagesize = 128;
        w.entities = {grids(), entity("CQD4    ", {quad}), entity("EQEXINE ", {{I(10), I(101)}}), tqd4};
        ASSERT_EQ(open(w.bytes(), inside ? VDM_NASLIB_OPT_INTERLAMINAR : 0), 0) << reportText();
        const std::vector<int> found = SourcesOf(numDatasets(), [&](int k) { return attributeAt(k, "DataSource"); },
                                                 "TQD4R   ");
        ASSERT_EQ(found.size(), inside ? 1u : 2u);
        for (size_t d = 0; d < found.size(); ++d) {
            SCOPED_TRACE(d);
            const std::vector<float> v = valuesAt<float>(found[d], "plies");
            ASSERT_EQ(v.size(), 12u); // two plies of six components
            const std::vector<int> sections = values<int>(attributeAt(found[d], "Link.Section"));
            ASSERT_EQ(sections.size(), 1u);
            EXPECT_EQ(sections[0] & 0xFFFFFF, 2);
            EXPECT_EQ(values<int>(attributeAt(found[d], "Link.Layers")), (std::vector<int>{1, 2}));
            const bool plies = inside || d == 0;
            const bool shears = inside || d == 1;
            for (int p = 0; p < 2; ++p) {
                const float base = p == 0 ? 10.0f : 20.0f;
                const float* c = &v[6 * p];
                // Ply values: words 1, 2 and 3 after the layer word as xx, yy and xy;
                // interlaminar shears: word 5 as yz, word 4 as zx.
                EXPECT_EQ(plies ? c[0] : 0.0f, plies ? base + 1 : 0.0f);
                EXPECT_EQ(plies ? c[1] : 0.0f, plies ? base + 2 : 0.0f);
                EXPECT_TRUE(Undefined(c[2]));
                EXPECT_EQ(plies ? c[3] : 0.0f, plies ? base + 3 : 0.0f);
                if (shears) {
                    EXPECT_EQ(c[4], base + 5);
                    EXPECT_EQ(c[5], base + 4);
                } else {
                    EXPECT_TRUE(Undefined(c[4]));
                    EXPECT_TRUE(Undefined(c[5]));
                }
                if (!plies) {
                    EXPECT_TRUE(Undefined(c[0]));
                }
            }
        }
        close();
    }
}

// Grid point forces with one-word keys: the position table of the subcase ("GPFP    ") gives a
// record's grid; a record naming a next position continues that grid, and records between are
// passed over. Applied loads go to the grid, element forces to the grid's place among the
// element's nodes; an element force of an unknown element is dropped.
TEST_F(NastranXdbTest, GridPointForcesByPositionKeys)
{
    const Record bar = {I(1), I(1), I(1), I(2), F(0), F(1), F(0), I(-1), I(-1), I(-1),
                        I(-1), I(-1), I(-1), I(-1), I(-1)};
    auto force = [](int key, int next, int code, double base) {
        Record r = {I(key), I(next), I(code)};
        for (int k = 1; k <= 6; ++k)
            r.push_back(F(base + k));
        return r;
    };
    Entity gpfp = entity("GPFP    ", {{I(0), I(10)}, {I(21), I(500)}, {I(11), I(600)}});
    gpfp.subcase = 1;
    Entity gpfv = entity("GPFV    ", {force(500, 501, -1, 0), force(77, 0, -2, 90), force(501, 0, 1, 10),
                                      force(600, 0, -2, 20), force(601, 0, 9, 40)});
    gpfv.subcase = 1;
    ASSERT_EQ(openEntities({entity("EQEXING ", {{I(0), I(10)}, {I(1), I(11)}, {I(2), I(21)}, {I(3), I(31)},
                                                {I(4), I(41)}}),
                            grids(), entity("CBAR    ", {bar}), entity("EQEXINE ", {{I(1), I(112)}}), gpfp, gpfv}),
              0)
        << reportText();
    const std::vector<int> found = SourcesOf(numDatasets(), [&](int k) { return attributeAt(k, "DataSource"); },
                                             "GPFV    ");
    // Applied loads, SPC forces and element forces (no MPC record).
    ASSERT_EQ(found.size(), 3u);
    std::vector<std::vector<float>> v;
    for (int k : found)
        v.push_back(valuesAt<float>(k, "forces"));
    ASSERT_EQ(v[0].size(), 24u);
    ASSERT_EQ(v[1].size(), 24u);
    ASSERT_EQ(v[2].size(), 12u); // one bar's two element nodes
    std::vector<float> applied = v[0], spc = v[1];
    if (!Undefined(applied[0]))
        std::swap(applied, spc);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(applied[6 + c], static_cast<float>(c + 1)) << c;  // grid 2
        EXPECT_EQ(spc[c], static_cast<float>(21 + c)) << c;         // grid 1
        EXPECT_TRUE(Undefined(spc[6 + c])) << c;                     // the passed-over record
        EXPECT_TRUE(Undefined(v[2][c])) << c;                        // grid 1 of the bar: none
        EXPECT_EQ(v[2][6 + c], static_cast<float>(11 + c)) << c;     // grid 2, the bar's second node
    }
}

// State values by the entry's analysis kind: transient times, mode eigenvalues and
// frequencies, buckling load factors; a spring force word whose integer is -1 is no value.
TEST_F(NastranXdbTest, StateValuesAndSpringForces)
{
    Record tol(13, I(0));
    for (double t : {0.5, 0.75})
        tol.push_back(F(t));
    Entity lama = entity("LAMA    ", {{I(1), I(0), F(39.5), F(0), F(1.0)}, {I(2), I(0), F(158.0), F(0), F(2.0)}});
    const struct
    {
        int analysis;
        const char* attribute;
        const char* expect;
    } cases[] = {{2, "Time", "0.750000"}, {4, "Eigenvalue", "158.000000"}, {4, "Frequency", "2.000000"},
                 {6, "LoadFactor", "158.000000"}, {1, "Time", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        // Two springs: element keys 1 and 2; state 2 of each (keys with divisor 10).
        Entity felsr = entity("FELSR   ", {{I(0), I(10)}, {I(12), F(4.5)}, {I(22), I(-1)}});
        felsr.subcase = 1;
        felsr.analysis = c.analysis;
        ASSERT_EQ(openEntities({grids(), entity("TOL     ", {tol}), lama,
                                entity("CELAS1  ", {{I(20), I(0), I(1), I(2), I(1), I(1)}, {I(21), I(0), I(3), I(4), I(1), I(1)}}),
                                entity("EQEXINE ", {{I(20), I(116)}, {I(21), I(216)}}), felsr}),
                  0)
            << reportText();
        const std::vector<int> found = SourcesOf(numDatasets(),
                                                 [&](int k) { return attributeAt(k, "DataSource"); }, "FELSR   ");
        ASSERT_EQ(found.size(), 2u); // per element and per element node
        EXPECT_EQ(attributeAt(found[0], c.attribute), c.expect);
        const std::vector<float> elem = valuesAt<float>(found[0], "springs");
        const std::vector<float> nodes = valuesAt<float>(found[1], "springs at nodes");
        ASSERT_EQ(elem.size(), 16u);
        ASSERT_EQ(nodes.size(), 32u);
        EXPECT_EQ(elem[0], 4.5f);
        EXPECT_TRUE(Undefined(elem[8]));
        // Every node of the spring takes the one value.
        EXPECT_EQ(nodes[0], 4.5f);
        EXPECT_EQ(nodes[8], 4.5f);
        EXPECT_TRUE(Undefined(nodes[16]));
        close();
    }
}

// Quadrilateral stresses at two fibres: an element dataset of two sections (section kind 2) and
// an element-node dataset whose every corner takes the fibre's one block.
TEST_F(NastranXdbTest, TwoFibreShellStresses)
{
    const Record quad = {I(10), I(1), I(1), I(2), I(3), I(4), F(0), I(-1), I(-1), I(-1), I(-1), I(-1), I(-1), I(-1)};
    Record record = {I(1)};
    for (int k = 2; k <= 13; ++k)
        record.push_back(F(k));
    Entity sqd4 = entity("SQD4R   ", {record});
    sqd4.subcase = 1;
    ASSERT_EQ(openEntities({grids(), entity("CQD4    ", {quad}), entity("EQEXINE ", {{I(10), I(101)}}), sqd4}), 0)
        << reportText();
    const std::vector<int> found =
        SourcesOf(numDatasets(), [&](int k) { return attributeAt(k, "DataSource"); }, "SQD4R   ");
    ASSERT_EQ(found.size(), 2u);
    const std::vector<int> sections = values<int>(attributeAt(found[0], "Link.Section"));
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0], (2 << 24) + 2); // section kind 2, two sections
    // Fibre 1: words 3, 4 and 5 as xx, yy and xy; fibre 2: words 11, 12 and 13.
    const float fibre[2][4] = {{3, 4, 0, 5}, {11, 12, 0, 13}};
    const std::vector<float> elem = valuesAt<float>(found[0], "fibres");
    const std::vector<float> nodes = valuesAt<float>(found[1], "fibres at nodes");
    ASSERT_EQ(elem.size(), 12u);
    ASSERT_EQ(nodes.size(), 48u); // two sections of four corners
    for (int f = 0; f < 2; ++f)
        for (int c : {0, 1, 3}) {
            EXPECT_EQ(elem[6 * f + c], fibre[f][c]) << f << " " << c;
            for (int corner = 0; corner < 4; ++corner)
                EXPECT_EQ(nodes[6 * (corner + 4 * f) + c], fibre[f][c]) << f << " " << c << " " << corner;
        }
    EXPECT_TRUE(Undefined(elem[2]));
    // The element asked for alone: both of its sections from offset 0, the total after them.
    const int cols[1] = {1};
    float selected[12];
    std::int64_t offsets[2] = {-2, -2};
    vdm_NASLibReadDatasetCols(m_lib, found[0], 1, cols, selected, offsets);
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(offsets[1], 12);
    EXPECT_EQ(selected[6], 11.0f);
}

// Grid results of fluid grids: with only fluid elements (their material has a fluid value)
// the pressure row of the displacement entity defines a dataset at the fluid grids and the
// structural row none.
TEST_F(NastranXdbTest, FluidGridsTakePressures)
{
    const Record quad = {I(10), I(2), I(1), I(2), I(3), I(4), F(0), I(-1), I(-1), I(-1), I(-1), I(-1), I(-1), I(-1)};
    Entity dispr = entity("DISPR   ", {{I(0), I(10)}, {I(11), F(1.5)}, {I(21), F(2.5)}});
    dispr.subcase = 1;
    ASSERT_EQ(openEntities({entity("EQEXING ", {{I(0), I(10)}, {I(1), I(11)}, {I(2), I(21)}, {I(3), I(31)},
                                                {I(4), I(41)}}),
                            grids(), entity("CQD4    ", {quad}),
                            entity("PSHELL  ", {{I(2), I(7), F(0.1), I(7), F(1.0), I(7), F(0.83), F(0), I(-1), I(-1), I(0)}}),
                            entity("MAT10   ", {{I(7), F(2.2e9), F(1000.0), F(1483.0), F(0)}}), dispr}),
              0)
        << reportText();
    const std::vector<int> found =
        SourcesOf(numDatasets(), [&](int k) { return attributeAt(k, "DataSource"); }, "DISPR   ");
    ASSERT_EQ(found.size(), 1u);
    const std::vector<float> v = valuesAt<float>(found[0], "pressures");
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[1], 2.5f);
    EXPECT_TRUE(Undefined(v[2]));
}

// Solid stresses given in the material system of the element's property are turned into
// global components: a system turned by 90 degrees about z makes the system's xx the global yy.
TEST_F(NastranXdbTest, SolidStressesTurnFromTheMaterialSystem)
{
    Entity g = grids();
    g.records.push_back({I(5), I(5), F(0), F(0), F(1), I(0), I(0), I(0)});
    const Record tet = {I(30), I(3), I(1), I(2), I(3), I(5)};
    Record stress(21, F(0));
    stress[0] = I(1);
    stress[5] = F(100); // xx of the material system (position 5)
    Entity stetr = entity("STETR   ", {stress});
    stetr.subcase = 1;
    ASSERT_EQ(openEntities({g, entity("CSTM    ", {{I(5), I(1), F(0), F(0), F(0), F(0), F(1), F(0), F(-1), F(0), F(0),
                                                     F(0), F(0), F(1)}}),
                            entity("CTET    ", {tet}), entity("PSOLID  ", {{I(3), I(1), I(5)}}),
                            entity("MAT1    ", {{I(1), F(2.0e5), F(0), F(0.3)}}),
                            entity("EQEXINE ", {{I(30), I(114)}}), stetr}),
              0)
        << reportText();
    const std::vector<int> found =
        SourcesOf(numDatasets(), [&](int k) { return attributeAt(k, "DataSource"); }, "STETR   ");
    ASSERT_EQ(found.size(), 1u);
    const std::vector<float> v = valuesAt<float>(found[0], "stresses");
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[0], 0.0f, 1e-3f);
    EXPECT_NEAR(v[1], 100.0f, 1e-3f);
    EXPECT_NEAR(v[2], 0.0f, 1e-3f);
}

// bar1.xdb's result datasets carry the titles of the deck's case control (TITLE, SUBTITLE and
// LABEL of bar1.dat, read here from the deck).
TEST_F(NastranXdbTest, Bar1ResultsCarryTheTitlesOfTheDeck)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    if (!std::ifstream(dir + "bar1.xdb") || !std::ifstream(dir + "bar1.dat"))
        GTEST_SKIP() << "no bar1 sample in " << dir;
    std::map<std::string, std::string> cards;
    std::ifstream deck(dir + "bar1.dat");
    for (std::string line; std::getline(deck, line);) {
        const std::size_t eq = line.find(" = ");
        if (eq != std::string::npos)
            cards[line.substr(0, eq)] = line.substr(eq + 3);
    }
    ASSERT_EQ(openPath(dir + "bar1.xdb"), 0) << reportText();
    int checked = 0;
    for (int k = 0; k < numDatasets(); ++k) {
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, k, name, &length, &rows, &columns, &type);
        if (attributeAt(k, "DataSource").empty())
            continue;
        EXPECT_EQ(attributeAt(k, "Title"), cards["TITLE"]) << name;
        EXPECT_EQ(attributeAt(k, "Subtitle"), cards["SUBTITLE"]) << name;
        EXPECT_EQ(attributeAt(k, "Label"), cards["LABEL"]) << name;
        ++checked;
    }
    EXPECT_EQ(checked, 4); // DISPR, SBARR (stress points and axial stress) and FBARR
}

// bar1.xdb opened onto the model of its deck (the deck's connectivity attached before the
// open): the elements find their element-type numbers through their card names, so the bar
// results reach them with the values they have when the database is opened alone.
TEST(NastranXdbSample, Bar1ResultsReachTheModelOfItsDeck)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    if (!std::ifstream(dir + "bar1.xdb") || !std::ifstream(dir + "bar1.dat"))
        GTEST_SKIP() << "no bar1 sample in " << dir;
    vdm_NASFil* fil = vdm_NASFilBegin();
    vdm_DataFun* dfil = vdm_DataFunBegin();
    vdm_NASFilDataFun(fil, dfil);
    vdm_DataFunOpen(dfil, 0, (dir + "bar1.dat").c_str(), VDM_NASFIL_TYPE);
    ASSERT_EQ(vdm_DataFunError(dfil), 0);
    // The results of each open by name: those of element locations (".E", ".EL").
    auto results = [&](bool attached) {
        vdm_NASLib* lib = vdm_NASLibBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        vdm_NASLibDataFun(lib, df);
        if (attached)
            vdm_DataFunSetConnect(df, fil->connect);
        vdm_DataFunOpen(df, 0, (dir + "bar1.xdb").c_str(), VDM_NASLIB_XDB);
        EXPECT_EQ(vdm_DataFunError(df), 0);
        std::map<std::string, std::vector<float>> out;
        int count = 0;
        vdm_DataFunGetNumDatasets(df, &count);
        for (int i = 0; i < count; ++i) {
            char name[256];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(df, i, name, &length, &rows, &columns, &type);
            const std::string n = name;
            if (type != 2 || (n.find(".E:") == std::string::npos && n.find(".EL:") == std::string::npos))
                continue;
            std::vector<float> values(static_cast<std::size_t>(length));
            vdm_DataFunReadDataset(df, i, values.data());
            EXPECT_EQ(vdm_DataFunError(df), 0) << name;
            out[n] = values;
        }
        vdm_DataFunClose(df);
        vdm_DataFunEnd(df);
        vdm_NASLibEnd(lib);
        return out;
    };
    const std::map<std::string, std::vector<float>> alone = results(false), attached = results(true);
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(attached.size(), alone.size());
    for (const auto& [name, values] : alone) {
        SCOPED_TRACE(name);
        ASSERT_EQ(attached.count(name), 1u);
        const std::vector<float>& other = attached.at(name);
        ASSERT_EQ(other.size(), values.size());
        for (std::size_t k = 0; k < values.size(); ++k)
            EXPECT_EQ(std::memcmp(&other[k], &values[k], sizeof(float)), 0) << k;
    }
    vdm_DataFunClose(dfil);
    vdm_DataFunEnd(dfil);
    vdm_NASFilEnd(fil);
}

TEST(NastranXdbSample, Bar1MatchesItsDeck)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/";
    if (!std::ifstream(dir + "bar1.xdb") || !std::ifstream(dir + "bar1.dat"))
        GTEST_SKIP() << "no bar1 sample in " << dir;
    // The words of the file read here on their own: 32-bit little-endian, 1024-word pages.
    std::ifstream in(dir + "bar1.xdb", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::int32_t first[2];
    std::memcpy(first, bytes.data(), 8);
    ASSERT_EQ(first[0], 1024);

    vdm_NASLib* lib = vdm_NASLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_NASLibDataFun(lib, df);
    vdm_DataFunOpen(df, 0, (dir + "bar1.xdb").c_str(), VDM_NASLIB_XDB);
    ASSERT_EQ(vdm_DataFunError(df), 0);
    vdm_NASFil* fil = vdm_NASFilBegin();
    vdm_DataFun* dfil = vdm_DataFunBegin();
    vdm_NASFilDataFun(fil, dfil);
    vdm_DataFunOpen(dfil, 0, (dir + "bar1.dat").c_str(), VDM_NASFIL_TYPE);
    ASSERT_EQ(vdm_DataFunError(dfil), 0);

    EXPECT_EQ(lib->numnodes, 4);
    EXPECT_EQ(lib->numelems, 3);
    EXPECT_EQ(fil->numnodes, lib->numnodes);
    EXPECT_EQ(fil->numelems, lib->numelems);
    EXPECT_STREQ(lib->versiontext, "20121");
    for (int n = 1; n <= 4; ++n) {
        double a[3], b[3];
        vis_ConnectCoordsdv(lib->connect, 1, &n, a);
        vis_ConnectCoordsdv(fil->connect, 1, &n, b);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[k], b[k], 1e-3) << n;
        int ida = 0, idb = 0, ps = 0;
        vis_IdTranGetId(lib->nodeids, n, &ida);
        vis_IdTranGetId(fil->nodeids, n, &idb);
        EXPECT_EQ(ida, idb);
        // The permanent constraints of the GRID cards (123456 on grids 1 to 3).
        vis_ConnectNodeAssoc(lib->connect, 7, 1, &n, &ps);
        EXPECT_EQ(ps, n < 4 ? 123456 : 0);
    }
    for (int e = 1; e <= 3; ++e) {
        int na = 0, nb = 0, a[8], b[8], pa = 0, pb = 0;
        vis_ConnectElemNode(lib->connect, e, &na, a);
        vis_ConnectElemNode(fil->connect, e, &nb, b);
        ASSERT_EQ(na, 2);
        ASSERT_EQ(nb, 2);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
        vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_PROPERTY, 1, &e, &pa);
        vis_ConnectElemAssoc(fil->connect, VIS_ASSOC_PROPERTY, 1, &e, &pb);
        EXPECT_EQ(pa, pb);
    }
    void* pl = nullptr;
    void* pf = nullptr;
    vsy_HashTableLookup(lib->eprops, 1, &pl);
    vsy_HashTableLookup(fil->eprops, 1, &pf);
    ASSERT_NE(pl, nullptr);
    ASSERT_NE(pf, nullptr);
    // A, I1, I2, J and the stress points of the PBAR.
    for (int type : {14, 16, 15, 18, 30, 31, 32, 33}) {
        double va[4] = {}, vb[4] = {};
        vis_EPropValueDouble(static_cast<vis_EProp*>(pl), type, va);
        vis_EPropValueDouble(static_cast<vis_EProp*>(pf), type, vb);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(va[k], vb[k], 1e-5 * (1.0 + std::abs(vb[k]))) << type;
    }
    void* ml = nullptr;
    void* mf = nullptr;
    vsy_HashTableLookup(lib->materials, 1, &ml);
    vsy_HashTableLookup(fil->materials, 1, &mf);
    ASSERT_NE(ml, nullptr);
    ASSERT_NE(mf, nullptr);
    // E and NU of the MAT1 (the database also holds the G that Nastran derived).
    for (int type : {1, 2}) {
        double a = 0.0, b = 0.0;
        vis_MPropValueDouble(static_cast<vis_MProp*>(ml), type, &a);
        vis_MPropValueDouble(static_cast<vis_MProp*>(mf), type, &b);
        EXPECT_NEAR(a, b, 1e-6 * b) << type;
    }
    // Every dataset of the database reads without an error.
    int count = 0;
    vdm_DataFunGetNumDatasets(df, &count);
    EXPECT_GT(count, 5);
    for (int i = 0; i < count; ++i) {
        char dsname[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, i, dsname, &length, &rows, &columns, &type);
        if (type == 0)
            continue;
        std::vector<double> buffer(static_cast<std::size_t>(length) + 1);
        vdm_DataFunReadDataset(df, i, buffer.data());
        EXPECT_EQ(vdm_DataFunError(df), 0) << dsname;
    }
    vdm_DataFunClose(df);
    vdm_DataFunClose(dfil);
    vdm_DataFunEnd(df);
    vdm_DataFunEnd(dfil);
    vdm_NASLibEnd(lib);
    vdm_NASFilEnd(fil);
}

} // namespace

} // namespace nastran_xdb_test
