#pragma once
// The grid library's file layer: files by wide name (opened through their UTF-8 form), text
// files read as bytes line by line, binary files that swap the byte order of what they read,
// byte-order helpers, access tests and the path splitting the readers use to find companion
// files.
//
// Paths: '\\' and '/' are both separators; paths this layer produces use '/', never a
// backslash. Text: bytes widen to the code unit of the same value (Latin-1), a CR right before
// an LF is dropped, a final line without LF counts, and lines may be of any length.

#include "LibUnstructGrid/base/WqString.h"

#include <cstdint>
#include <cstdio>

enum WqFileFlags {
    WQ_FILE_READ = 1,
    WQ_FILE_WRITE = 2,
    WQ_FILE_APPEND = 4,             // takes precedence over the other access bits
    WQ_FILE_TEXT = 8,
    WQ_FILE_CREATE = 16,            // with read and write: create or truncate
    WQ_FILE_UPDATE_EXISTING = 32,   // update an existing file, create it when missing
    WQ_FILE_UNICODE = 64,           // text in 16-bit units (UTF-16, little-endian by default)
};

class WqFile {
public:
    WqFile(const WqString& name, int flags);
    virtual ~WqFile();
    WqFile(const WqFile&) = delete;
    WqFile& operator=(const WqFile&) = delete;

    // Closes any open stream, then opens the file with the mode its flags select; false for
    // an empty name or when no stream was obtained.
    virtual bool Open();
    virtual void Close();
    // Reads count elements of elementSize bytes; the number of whole elements read.
    virtual int Read(void* buffer, int elementSize, int count);
    // Writes count elements of elementSize bytes; the number written.
    virtual int Write(const void* data, int elementSize, int count);

    bool IsOpen() const { return m_stream != nullptr; }
    std::FILE* GetStream() const { return m_stream; }
    const WqString& GetFileName() const { return m_name; }
    int GetFlags() const { return m_flags; }

    // The fopen mode the flags select on the first attempt ("" when no access is asked for);
    // retry is set when a failed attempt is repeated with 'w' in place of 'r'.
    static const char* GetOpenMode(int flags, bool* retry);

protected:
    std::FILE* m_stream = nullptr;
    WqString m_name;
    int m_flags = 0;
};

class WqASCIIFile : public WqFile {
public:
    WqASCIIFile(const WqString& name, int flags);
    ~WqASCIIFile() override;

    bool Open() override;
    void Close() override;

    bool IsEOF() const;
    bool SeekToEnd();
    // Reads one line into line, its line feed included (a CR before it is dropped).
    // maxChars < 0: unlimited; otherwise at most maxChars code units are kept and the rest of
    // the line is skipped. False at the end of the file (nothing read) or on a read error.
    bool readLine(WqString& line, int maxChars = -1);
    // Reads and drops text up to and including the next line feed; false at end of file.
    bool SkipLine();

private:
    // Next code unit (byte, or 16-bit unit in Unicode mode); -1 at end of file or on error.
    int GetUnit();
    void UngetUnit(int unit) { m_pending = unit; }

    int m_pending = -1;
    bool m_bigEndianUnits = false;
    wchar_t* m_lineBuffer = nullptr;
    size_t m_lineCapacity = 0;
};

class WqBinaryFile : public WqFile {
public:
    WqBinaryFile(const WqString& name, int flags, bool swapBytes = false);

    // Reads, then reverses the byte order of each element read when the swap flag is set
    // (not when a read error stopped the read short).
    int Read(void* buffer, int elementSize, int count) override;
    virtual void SetSwapBytes(bool swap) { m_swapBytes = swap ? 1 : 0; }
    virtual bool GetSwapBytes() const { return m_swapBytes != 0; }

private:
    int m_swapBytes = 0;
};

// Reverses the byte order inside each of count elements of elementSize bytes; sizes of 1 or
// above 32 are left untouched.
void WqSwapBytes(void* data, int elementSize, int count);
// Rewinds the stream, reads its first 4-byte word and rewinds again; true when the word with
// its bytes reversed lies in [low, high]; false when it cannot be read.
bool WqFileNeedsByteSwap(std::FILE* stream, int low, int high);
bool WqIsBigEndian();

// mode 0: readable; 1: writable; 2: readable and writable; 3: exists; else false.
bool WqFileAccess(const WqString& name, int mode);
// True when the name exists but is not a regular file (a directory, FIFO, device or socket),
// which no reader reads: opening such a name for reading fails.
bool WqFileIsNonRegular(const WqString& name);
// As WqFileAccess for existing files; a missing file is accessible only for writing (mode 1)
// into a writable directory ("." for a name without directory; a network path "//host..."
// only has to exist).
bool WqFileIsAccessible(const WqString& name, int mode);
// The length in bytes of an open file; 0 for a null stream or when it cannot be determined.
int64_t WqGetFileLength(std::FILE* stream);

// A companion file named by a fixed spelling: the path itself when it exists, else the entry of
// its directory whose name matches without ASCII case (the directory as given, '/'
// separators); a null string when there is none.
WqString WqFindFileNoCase(const WqString& path);

// Converts the separators of a path to the platform's own ('/'); the name is kept for the
// callers that prepare a path for the file system.
WqString WqToBackslashes(const WqString& path);
// The separator of the paths this library composes: "/".
WqString WqGetPathSeparator();
// The part after the last separator, double quotes removed; without keepExtension the text
// from its last '.' on is cut (unless that '.' is the first character). Null for a bare
// network prefix followed by a name ("\\\\name", "//name").
WqString WqGetFileName(const WqString& path, bool keepExtension);
// The part up to the last separator (with it when keepSeparator, else at least the first
// character), double quotes removed, separators as '/'; "" without separator.
WqString WqGetDirectory(const WqString& path, bool keepSeparator);
// The extension of the file name with its dot (".RST"); "" when none.
WqString WqGetFileExtension(const WqString& path);
