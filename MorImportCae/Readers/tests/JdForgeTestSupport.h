/*
 * Gives the forging reader's tests a way to set and read the reader's protected state, plus
 * helpers that convert between `std::string` and `WqString` and collect printed output.
 * `ForgeProbe` only forwards to members it inherits, so it adds no state of its own. `ForgeTest`
 * first runs the scratch folder's own `SetUp`, then points the probe's directory at that folder.
 * After that, `open` and `dir` both resolve names inside the folder.
 */
#pragma once
// What the forging reader's tests share: access to the reader's state, text helpers, and a
// scratch folder with a reader whose folder it is.
#include "MorImportCae/Readers/JdForge/JdForgeReader.h"
#include "MorImportCae/Readers/tests/ForgeFixture.h"
#include "MorImportCae/Readers/tests/ReaderTestSupport.h"

#include <functional>
#include <string>

// Access to the reader's state for the tests.
class ForgeProbe : public JdForgeReader
{
public:
    // A separator is appended so the reader can join file names straight onto the directory;
    // "/tmp/x" becomes "/tmp/x/".
    void setDirectory(const std::string& dir) { m_sDirectory = WqString((dir + "/").c_str()); }
    void setFileType(int kind) { m_iFileType = kind; }
    int fileType() const { return m_iFileType; }
    void setZeroPadded(bool padded) { m_bZeroPaddedIncrements = padded; }
    void setIncrements(std::initializer_list<int> increments)
    {
        // The array is freed first, so each call replaces any earlier list rather than extending
        // it.
        m_aiIncrements.Free();
        for (int i : increments)
            m_aiIncrements.Add(i);
    }
    // The stored flag is turned into a `bool` by comparing against zero, so any nonzero value
    // reads as true.
    bool swapBytes() const { return m_bSwapBytes != 0; }
    bool readError() const { return m_bReadError != 0; }
    std::size_t openFiles() const { return m_aOpenFiles.size(); }
    const std::vector<std::unique_ptr<YxForgeGeometry>>& geometries() const { return m_aGeometries; }
    const WqString& projectName() const { return m_sProjectName; }
    const WqIntArray& increments() const { return m_aiIncrements; }
    bool zeroPadded() const { return m_bZeroPaddedIncrements; }
    const WqString& directory() const { return m_sDirectory; }
};

// Each `wchar_t` is cast to `char`, so characters outside a single byte lose their high bits. The
// loop dereferences `GetPtr()`, so the string must hold a non-null buffer.
inline std::string narrow(const WqString& s)
{
    std::string out;
    for (const wchar_t* p = s.GetPtr(); *p; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

inline WqString wide(const std::string& s)
{
    return WqString(s.c_str());
}

// Relies on googletest's internal capture of standard output: whatever `run` prints is returned
// rather than shown.
inline std::string capture(const std::function<void()>& run)
{
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

using forgefixture::BlockWriter;

class ForgeTest : public ScratchDir
{
protected:
    void SetUp() override
    {
        ScratchDir::SetUp();
        reader.setDirectory(m_dir);
    }
    // The name is resolved with `path` and widened before the reader opens it, so the reader's own
    // directory plays no part in finding this file.
    std::FILE* open(const std::string& name) { return reader.OpenBlockFile(wide(path(name))); }
    // Ends with a separator, matching the form `setDirectory` stores, so tests can compare the two
    // as strings.
    std::string dir() const { return m_dir + "/"; }

    ForgeProbe reader;
};

