#pragma once
// Path helpers of the converter. Both '\\' and '/' separate folders; the later of the two ends
// the folder part.
#include <cstddef>
#include <string>

#include "MorCore/Str.h"

// The position of the last separator; std::wstring::npos without one.
std::size_t lastSeparator(const std::wstring& path);

// The file-name part of a path (double quotes removed); without keepExtension cut before its last '.'.
mor::Str fileName(const mor::Str& path, bool keepExtension);

// The extension of the file-name part, from its last '.' on (dot included); empty without one.
mor::Str fileExtension(const mor::Str& path);

// The folder part of a path (double quotes removed), with its separator when asked; without any
// separator: empty, or "./" (here) when the separator is asked for.
mor::Str directoryOf(const mor::Str& path, bool withSeparator);

bool fileExists(const mor::Str& path);
