#pragma once
// Shared pieces of the import tests: small in-test readers and console capture.
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/reader/WqOFEMReader.h"
#include "LibUnstructGrid/base/WqString.h"

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace importtest {

// Everything written to standard output (file descriptor 1) while the function runs.
inline std::string captureStdout(const std::function<void()>& run)
{
    std::fflush(stdout);
    char path[] = "/tmp/importtest_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
    {
        run();
        return std::string();
    }
    const int saved = dup(1);
    dup2(fd, 1);
    run();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    if (FILE* f = std::fopen(path, "rb"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        std::fclose(f);
    }
    close(fd);
    unlink(path);
    return out;
}

inline bool endsWith(const WqString& text, const wchar_t* suffix)
{
    const std::wstring t(text.GetPtr() ? text.GetPtr() : L"");
    const std::wstring s(suffix);
    return t.size() >= s.size() && t.compare(t.size() - s.size(), s.size(), s) == 0;
}

// Accepts a file whose name ends with its suffix; describes itself by that suffix.
class SuffixReader : public WqFEMReader
{
public:
    explicit SuffixReader(const wchar_t* suffix, const wchar_t* name = L"Suffix") : m_suffix(suffix), m_name(name) {}

    WqFEMReader* CreateInstance() override { return new SuffixReader(m_suffix, m_name); }
    bool CanOpen(const WqStringArray& files) override
    {
        return files.GetCount() > 0 && endsWith(files.GetAt(0), m_suffix);
    }
    bool GetReaderInfo(WqFEMReaderInfo& info) override
    {
        info.name = WqString(m_name);
        info.tag = WqString(m_suffix);
        info.description = WqString(m_name);
        info.fileFilter = WqString(L"*") + WqString(m_suffix);
        return true;
    }

private:
    const wchar_t* m_suffix;
    const wchar_t* m_name;
};

} // namespace importtest
