#pragma once
// File names given on the command line and the checks made on them.
//
// A name arrives as the bytes of an argument (UTF-8 by convention, but any bytes are possible
// on Linux) and is held in 16-bit code units. The conversion here goes both ways without loss,
// so that the file-system calls always see the very bytes the user typed:
//  - well-formed UTF-8 gives its code points; a code point above 0xFFFF gives a surrogate pair;
//  - every byte that is not part of a well-formed sequence gives the unit 0xDC00 + byte
//    (0xDC80..0xDCFF), a lone low surrogate that well-formed UTF-8 never produces;
//  - encoding turns a surrogate pair back into its four bytes and a lone 0xDC80..0xDCFF back
//    into its byte.
#include <string>

namespace qplatform {

// Decodes the bytes of a NUL-terminated argument into code units (see above); null gives empty.
std::wstring decodeFileNameUtf8(const char* bytes);

// Encodes code units back into bytes (see above). Units other than those produced by
// decodeFileNameUtf8 are encoded as UTF-8 of their value (a lone surrogate as three bytes).
std::string encodeFileNameUtf8(const std::wstring& units);

// True when a file of that name exists (any kind).
bool fileExistsUtf8(const char* utf8Name);

// True when the process may read the file of that name.
bool fileReadableUtf8(const char* utf8Name);

// True when both names lead to the same existing file (same device and file number, so hard
// links and symbolic links count as the same file). False when either does not exist.
bool isSameFileUtf8(const char* utf8NameA, const char* utf8NameB);

} // namespace qplatform
