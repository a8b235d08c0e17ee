#pragma once
// Files of OpenFOAM cases for the tests: headers, binary label and real lists, plain and
// gzip files written with their folders.
#include <cstdint>
#include <string>
#include <vector>

namespace foamtest {

// Writes the bytes, creating the folders above the file; false when it cannot.
bool WriteFile(const std::string& path, const std::string& bytes);
// The same as a gzip file (the name should end in ".gz").
bool WriteGzip(const std::string& path, const std::string& bytes);

// A FoamFile header as the solvers write it, with the banner comment before it.
std::string Header(const char* cls, const char* object, const char* format = "ascii");

// Raw binary values, little-endian or swapped.
std::string Labels32(const std::vector<int>& values, bool swap = false);
std::string Labels64(const std::vector<std::int64_t>& values, bool swap = false);
std::string Doubles(const std::vector<double>& values, bool swap = false);
std::string Floats(const std::vector<float>& values, bool swap = false);

// A minimal case: system/controlDict with a valid header.
bool WriteControlDict(const std::string& caseDir);

// The real sample cases, or "" when the test data are absent.
std::string SampleCase(const char* name);

} // namespace foamtest
