#pragma once
// Output files that appear under their name only when they are complete. This is the one place
// of the output's rules:
//  - the file is written under a temporary name in the output's folder (".<name>.<process>-
//    <number>.part", the name shortened so that the whole stays within the system's limit of
//    255 bytes), created exclusively through the folder's descriptor (so an output path as
//    long as the system takes works), and registered for the interrupt clean-up before it is
//    created, so that no interrupt at any moment leaves it behind;
//  - commit renames it over the output; before that the output's name is never touched, so a
//    failed or interrupted run leaves whatever was there (or nothing) exactly as it was;
//  - commit refuses to replace a file that this process has read (the output may never be an
//    input of the conversion), and an output name that is not a regular file.
#include <string>

namespace qplatform {

class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile();  // an output not committed is abandoned
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file beside utf8FinalName, open for reading and writing, and returns
    // its descriptor (which the caller closes before commit), or -1 with the system's reason.
    // The output's folder stays open until the file is committed or abandoned.
    int create(const std::string& utf8FinalName, std::string& reason);

    const std::string& finalName() const { return m_finalName; }
    // The temporary file's path (it may be longer than a path the system takes: the file is
    // reached through its folder's descriptor).
    const std::string& temporaryName() const { return m_temporaryName; }
    bool isActive() const { return !m_temporaryName.empty(); }

    // Renames the temporary file over the output. On failure the temporary file is removed,
    // the output's name is left as it was, and reason tells why.
    bool commit(std::string& reason);
    // Removes the temporary file; the output's name is left as it was.
    void abandon();

private:
    void forget();

    std::string m_finalName;
    std::string m_finalBase;     // the output's own name in its folder
    std::string m_temporaryName;
    std::string m_temporaryBase; // the temporary file's own name in the folder
    int m_folderFd = -1;         // the output's folder while a temporary file exists
    int m_cleanupSlot = -1;
};

// Whether an output of that name can be written, checked before any work: the name must not be
// a directory or another file that is not a regular file, and its folder must take a new file
// (a temporary file is created there and removed). False with the reason.
bool checkOutputFileUtf8(const char* utf8FinalName, std::string& reason);

// The temporary name of an output (as OutputFile::create tries first, with the given number).
std::string temporaryNameBeside(const std::string& utf8FinalName, unsigned long number);

} // namespace qplatform
