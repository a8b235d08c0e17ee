/*
 * Builds the bytes of OpenFOAM test files and writes them to disk. The four binary list helpers
 * all go through one template that lays out each value's bytes in host order, reversed within each
 * value on request, so tests can produce both byte orders. Header gives the FoamFile preamble that
 * WriteControlDict and the tests put before a body. WriteFile and WriteGzip first create any
 * missing parent folders and report success as a bool.
 */
#include "kit/formats/openfoam/tests/OpenFOAMTestFiles.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "kit/system/vsy_ZFile.h"

namespace foamtest {

namespace {

// Each value's bytes are copied in host order; with swap they are reversed within the value, e.g.
// the int 1 on a little-endian host gives 01 00 00 00, swapped 00 00 00 01. Values are appended
// back to back with no count or separator.
template <typename T> std::string Raw(const std::vector<T>& values, bool swap)
{
    std::string out;
    for (const T& v : values) {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        if (swap)
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        out.append(bytes, sizeof(T));
    }
    return out;
}

} // namespace

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    // The error code is discarded: if the folders cannot be made, opening the stream fails and
    // false is returned.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteGzip(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    vsy_ZFile* file = vsy_ZFileBegin();
    // Starts nonzero so the write is skipped unless the open sets it to 0.
    int status = 1;
    vsy_ZFileOpen(file, path.c_str(), 2, &status);
    // Success needs the full byte count written.
    const bool ok = status == 0 && vsy_ZFileWrite(file, static_cast<std::int64_t>(bytes.size()), bytes.data()) ==
                                       static_cast<std::int64_t>(bytes.size());
    // Ended on every path, a failed open included.
    vsy_ZFileEnd(file);
    return ok;
}

std::string Header(const char* cls, const char* object, const char* format)
{
    return std::string("/*--------------------------------*- C++ -*----------------------------------*\\\n"
                       "| =========                 |                                                 |\n"
                       "\\*---------------------------------------------------------------------------*/\n"
                       "FoamFile\n{\n    version     2.0;\n    format      ") +
           format + ";\n    class       " + cls + ";\n    location    \"constant\";\n    object      " + object +
           ";\n}\n// * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * //\n\n";
}

std::string Labels32(const std::vector<int>& values, bool swap)
{
    return Raw(values, swap);
}

std::string Labels64(const std::vector<std::int64_t>& values, bool swap)
{
    return Raw(values, swap);
}

std::string Doubles(const std::vector<double>& values, bool swap)
{
    return Raw(values, swap);
}

std::string Floats(const std::vector<float>& values, bool swap)
{
    return Raw(values, swap);
}

bool WriteControlDict(const std::string& caseDir)
{
    return WriteFile(caseDir + "/system/controlDict",
                     Header("dictionary", "controlDict") + "application icoFoam;\nendTime 1;\n");
}

std::string SampleCase(const char* name)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/openfoam/" + name;
    // An empty string when the folder is missing, so tests can skip on it.
    return std::filesystem::is_directory(dir) ? dir : std::string();
}

} // namespace foamtest
