#pragma once
// File services shared by the format readers: the binary/text test, file sizes, NaN-safe
// range tests, opening by wide name and a directory search. The file tests of the readers run
// on every file the registry probes, so nothing here logs or throws: each service reports
// failure by its result and leaves the message to its caller.
#include "LibUnstructGrid/storage/WqOFile.h"
#include "LibUnstructGrid/base/WqString.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ReaderUtils {

// One running directory search: the matching names, gathered when the search starts, and the
// position of the next one.
class FileSearchHandle
{
public:
    FileSearchHandle() = default;
    ~FileSearchHandle() { close(); }
    FileSearchHandle(const FileSearchHandle&) = delete;
    FileSearchHandle& operator=(const FileSearchHandle&) = delete;

    bool isOpen() const { return m_open; }

private:
    friend WqString findFirstFile(FileSearchHandle& handle, const wchar_t* pattern);
    friend WqString findNextFile(FileSearchHandle& handle);
    friend bool closeFileSearch(FileSearchHandle& handle);

    void close()
    {
        m_open = false;
        m_names.clear();
        m_next = 0;
    }

    bool m_open = false;
    std::vector<WqString> m_names;
    std::size_t m_next = 0;
};

// True when the first 1024 bytes hold a byte 0x00..0x1F other than TAB, LF and CR, or 0xFF.
// cannotOpen (optional) is set to true when the file cannot be opened; the result is then false.
bool isBinaryFile(const WqString& path, bool* cannotOpen);
// The length of the file in bytes; 0 when it cannot be opened or measured.
int64_t fileSize(const wchar_t* path);
bool isFiniteInRange(double value, double min, double max);
bool isFiniteInRangeF(float value, float min, float max);
// Opens the file by its wide name with the wide mode ("rb"); null on failure. The caller closes it.
std::FILE* openFile(const WqString& path, const WqString& mode);
// The bytes the file system knows a name by (the platform's file-name encoding, so a name that is
// not UTF-8 comes back as it was given): what every name handed to the reader kit must be.
// Throws std::bad_alloc only.
std::string fileNameBytes(const WqString& name);

// A search for the pattern: a path whose last component may hold '*' and '?' (matched without
// ASCII case, as the file systems the formats come from do). Gives the first matching name
// (without directory), or an empty string when nothing matches. The names come in ascending
// order of their code units.
WqString findFirstFile(FileSearchHandle& handle, const wchar_t* pattern);
// The next matching name; empty when there is none.
WqString findNextFile(FileSearchHandle& handle);
// Ends the search; true.
bool closeFileSearch(FileSearchHandle& handle);

// '*' any run of characters, '?' any one character, ASCII letters without case.
bool matchesFilePattern(const wchar_t* name, const wchar_t* pattern);

} // namespace ReaderUtils
