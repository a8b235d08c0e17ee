#pragma once
// Console output of the process: the log and trace lines go to standard output.
#include <cstddef>

namespace qplatform {

// Writes `length` bytes of `text` and, when asked, one line feed to standard output as one
// piece and flushes, so the line is complete before the call returns. Write failures
// (closed or full output) are ignored: a log line is never retried or buffered.
void writeStdout(const char* text, std::size_t length, bool addLineFeed);

// The same on standard error (assertion reports and prompts).
void writeStderr(const char* text, std::size_t length, bool addLineFeed);

// True when both standard input and standard error are terminals: only then may the
// process ask its user a question and wait for the answer.
bool isInteractive();

// Reads one line from standard input without its line end; false at end of input.
bool readStdinLine(char* buffer, std::size_t size);

} // namespace qplatform
