/*
 * Fixture for the block tests. SetUp creates a new container file in a temporary directory and
 * writes its main document. NewDb adds a database, and Reparse reads that database back into a
 * second QelmDatabase that uses the same open access. Raw, Exists, Put and PutInts reach container
 * entries by name. LogCapture holds capture of standard output for one scope, and BlockRef holds a
 * reference to a block for one scope.
 */
#pragma once
// Shared fixture of the database and block tests: an open container with one database,
// raw access to its entries and capture of the error lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "LibCore/xml/gznXmlDocument.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"

class QelmDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char t[] = "/tmp/qelm_blocks_XXXXXX";
        // mkdtemp replaces the X's in the buffer in place, and dir keeps a copy of the generated
        // path.
        dir = mkdtemp(t);
        access.reset(new QelmAccess());
        ASSERT_TRUE(access->Open(WqString((dir + "/t.qelm").c_str()), WQZIP_ACCESS_CREATE));
        gzn::ref<gzn::XmlDocument> mainDoc = access->CreateMainDocument(WqString("Quendor"), WqString("Quendor"), 1, nullptr);
        ASSERT_TRUE(mainDoc.notNull());
        ASSERT_TRUE(access->WriteMainDocument(*mainDoc));
    }

    void TearDown() override
    {
        // Both databases were built on access.get(), so they are destroyed before the access
        // object, and the container is closed before its directory is removed. The error_code
        // overload keeps remove_all from throwing.
        parsed.reset();
        db.reset();
        access.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A new database folder written into the container.
    QelmDatabase* NewDb(bool ascii, int id = 1)
    {
        db.reset(new QelmDatabase(access.get()));
        db->SetWriteAsciiData(ascii);
        EXPECT_TRUE(db->Create(WqString("Db"), id, WqString("source")));
        return db.get();
    }

    // The database parsed back from the container.
    QelmDatabase* Reparse()
    {
        // With no database written yet, Reparse falls back to the default folder name. The result
        // of Parse is kept in parsedOk, so tests check it apart from the returned pointer.
        const WqString folder = db ? db->GetFolder() : WqString("Database001");
        parsed.reset(new QelmDatabase(access.get()));
        parsedOk = parsed->Parse(folder + WqString("\\Database.xml"), nullptr);
        return parsed.get();
    }

    std::string Raw(const std::string& name)
    {
        QelmZipRawData raw;
        // A failed read returns a marker string instead of an empty one, so a missing entry is
        // visible in failure messages.
        if (!access->ReadDataRaw(WqString(name.c_str()), &raw))
            return std::string("<missing>");
        return std::string(reinterpret_cast<const char*>(raw.data), raw.size);
    }

    bool Exists(const std::string& name) { return access->FileExists(WqString(name.c_str())); }

    void Put(const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(access->WriteDataRaw(WqString(name.c_str()), bytes.data(), static_cast<unsigned>(bytes.size()), true));
    }

    void PutInts(const std::string& name, const std::vector<int>& v)
    {
        // Each int is written as its in-memory bytes, four bytes per entry.
        Put(name, std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4));
    }

    std::string dir;
    std::unique_ptr<QelmAccess> access;
    std::unique_ptr<QelmDatabase> db;
    std::unique_ptr<QelmDatabase> parsed;
    bool parsedOk = false;
};

// Error lines written while it lives.
class LogCapture {
public:
    LogCapture() { ::testing::internal::CaptureStdout(); }
    ~LogCapture()
    {
        // If Text was never called, the destructor ends the capture itself. Text fetches the
        // output once and caches it, so later calls return the same text.
        if (!m_done)
            ::testing::internal::GetCapturedStdout();
    }
    std::string Text()
    {
        if (!m_done) {
            m_text = ::testing::internal::GetCapturedStdout();
            m_done = true;
        }
        return m_text;
    }

private:
    bool m_done = false;
    std::string m_text;
};

template <class T>
class BlockRef {
public:
    // The reference is added on construction and released on destruction, so a block created with
    // new lives until the end of the enclosing scope.
    explicit BlockRef(T* b) : m_b(b)
    {
        if (m_b)
            m_b->AddRef();
    }
    ~BlockRef()
    {
        if (m_b)
            m_b->Release();
    }
    T* operator->() const { return m_b; }
    T* get() const { return m_b; }

private:
    T* m_b;
};

inline std::string Narrow(const WqString& s)
{
    std::string out;
    // Each wide character is cut to a single byte, which keeps ASCII text intact. A null pointer
    // gives an empty string.
    for (const wchar_t* p = s.GetPtr(); p && *p; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

inline WqIntArray Ints(std::initializer_list<int> v)
{
    WqIntArray a;
    for (int x : v)
        a.Add(x);
    return a;
}

inline std::vector<int> Vec(const WqIntArray& a)
{
    return std::vector<int>(a.GetData(), a.GetData() + a.GetCount());
}
