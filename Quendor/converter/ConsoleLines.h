#pragma once
// Console lines of the converter. A line end is a newline followed by a flush, so that every
// line is out before the next step (and before an interrupt can end the process).
#include <cstdio>
#include <string>

#include "MorCore/Str.h"

// The bytes of a text as the user wrote them (file names round-trip exactly; see
// platform/os/qpFileNames.h).
std::string bytesOf(const mor::Str& text);

void writeTo(std::FILE* stream, const std::string& text);
void lineEnds(std::FILE* stream, int count);
// The text and line ends on standard output.
void printLine(const std::string& text, int lineEndCount = 1);

// Seconds as the default floating-point output writes them (six significant digits), in the C
// locale.
std::string secondsText(double seconds);
