#pragma once
// Files by name: names are handed over in their UTF-8 form.
//
// Every file the conversion reads is opened here, so the rules for input files hold for every
// reader in one place:
//  - a name opened for reading must be a regular file: a directory, FIFO, device or socket is
//    refused at once (a FIFO without blocking), so no reader waits on or spins through one;
//  - every file opened for reading through openFileUtf8 (the readers' way in) is remembered,
//    so that the output can be refused when it names one of them (see wasOpenedForReadingUtf8).
#include <cstdio>
#include <string>

namespace qplatform {

// The system's text of an error number, in English and starting lower case ("no such file or
// directory"), for error lines.
std::string systemErrorText(int errorNumber);

// Opens the file named by UTF-8 text with a C stdio mode ("rb", "wb", ...); null on failure.
// A read-only mode ("r", "rb") opens regular files only (see above).
std::FILE* openFileUtf8(const char* utf8Name, const char* mode);

// Opens a regular file for reading and returns its descriptor (closed by the caller), or -1
// with errno set. Not remembered as read: for the container, which reads back what it wrote.
int openRegularFileForReadingUtf8(const char* utf8Name);

// Why the name cannot be opened for reading, as a short text for an error line ("no such file
// or directory", "not a regular file", "is a directory", "permission denied", ...); empty when
// it names a readable regular file.
std::string fileReadProblemUtf8(const char* utf8Name);

// True when the name exists but is not a regular file (a directory, FIFO, device or socket):
// a name that no reader may read.
bool isNonRegularFileUtf8(const char* utf8Name);

// True when the name leads to a file (same device and file number) that this process has
// opened for reading through openFileUtf8.
bool wasOpenedForReadingUtf8(const char* utf8Name);

// Forgets the files opened for reading so far: for a process that runs one conversion after
// another, each of which may write what an earlier one read.
void forgetFilesOpenedForReading();

} // namespace qplatform
