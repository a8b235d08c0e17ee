#pragma once
// Shared pieces of the fuzz targets: a scratch folder of the process's own (on a memory file
// system when there is one), the split of one fuzz input into several files, and one whole
// conversion of a file as the converter runs it (open, every state, every result, export).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct vdm_DataFun;

namespace fuzz {

// The line that separates the files of one input: "file0\n--8<--\nfile1\n--8<--\n...".
extern const char* const kFileSeparator;

// The files of an input, in order (one file when the input holds no separator).
std::vector<std::string> splitFiles(const std::uint8_t* data, std::size_t size);

// The files of an input whose files carry their names: each one's first line is its name
// (only letters, digits, '.', '_' and '-' are kept, at most 64; an empty name becomes "f<i>").
// For readers that find their companions by name.
std::vector<std::pair<std::string, std::string>> splitNamedFiles(const std::uint8_t* data, std::size_t size);

// Places a named file of a Mechanica study "bracket" with the analysis "static1" in the
// scratch folder: the report (.rpt) and p-element file (.pnu) in the study folder, every
// other file in the analysis folder, a name beginning "step0001_" or "rms_" into that
// sub-folder of it.
void placeStudyFile(const std::string& name, const std::string& bytes);

// The scratch folder (created once, emptied by clearScratch(), which also forgets the files the
// previous input read); paths are "<folder>/<name>".
const std::string& scratchFolder();
std::string scratchPath(const std::string& name);
void clearScratch();
void writeScratchFile(const std::string& name, const std::string& bytes);

// Starts the components once and silences the loggers (QUENDOR_FUZZ_LOG=1 keeps them).
void startOnce();

// Reads every dataset of the library open in the interface object: its values (the buffer
// sized from the dataset's definition) and its attributes; failures are read and cleared.
void readAllDatasets(vdm_DataFun* datafun);

// Converts the file as the converter does, with the result files appended to it ("-append");
// true when a file was written. An input that ends with a result of either kind is fine: only
// crashes, hangs and leaks are findings.
bool convert(const std::string& inputPath, const std::vector<std::string>& appended = {});

} // namespace fuzz
