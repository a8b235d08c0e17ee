#pragma once
// What the tests of a format library share once the library is installed in an interface
// object (m_df, set by the derived fixture with the format code m_type and a file name
// m_fileName): opening files of the format, the reports as text, and the library's datasets
// by name with their values and text attributes. Test files are written into a folder of the
// test's own (m_dir, set by the derived fixture) with KitTestWriteIn.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/tests/KitTestSupport.h"

// Writes the bytes to <dir>/<name> (sub-folders made); the path.
inline std::string KitTestWriteIn(const std::string& dir, const std::string& name, const std::string& bytes)
{
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

class KitLibTest : public KitTest
{
protected:
    // Writes the bytes to <folder>/<name> (sub-folders made); the path.
    std::string write(const std::string& name, const std::string& bytes) { return KitTestWriteIn(m_dir, name, bytes); }
    // Writes a file of the library's format (named m_fileName unless another name is given)
    // and opens it with the library's format code m_type, options first; the library's error
    // code. Reports are left for the test to look at.
    int open(const std::string& bytes, int options = 0, const std::string& name = "")
    {
        return openPath(write(name.empty() ? m_fileName : name, bytes), options);
    }
    int openPath(const std::string& path, int options = 0)
    {
        if (options)
            vdm_DataFunSetOptions(m_df, options);
        vdm_DataFunOpen(m_df, 0, path.c_str(), m_type);
        return vdm_DataFunError(m_df);
    }
    // Opens a file that must read without a report.
    void read(const std::string& bytes, int options = 0)
    {
        ASSERT_EQ(open(bytes, options), 0) << reportText();
        ASSERT_TRUE(reports().empty()) << reportText();
    }
    void close()
    {
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
    }

    // Every report since the last check, one a line: "name|code|detail" ("-" for no name).
    std::string reportText()
    {
        std::string out;
        for (const KitReport& r : reports())
            out += (r.hasName ? r.name : "-") + "|" + std::to_string(r.code) + "|" + r.detail + "\n";
        return out;
    }
    std::string takeReports()
    {
        const std::string out = reportText();
        clearReports();
        return out;
    }

    int numDatasets()
    {
        int n = -1;
        vdm_DataFunGetNumDatasets(m_df, &n);
        return n;
    }
    // The dataset of a name: its index (-1 when the library has none).
    int datasetIndex(const std::string& name)
    {
        vdm_Library* library = nullptr;
        vdm_DataFunGetLibrary(m_df, &library);
        int indices[2] = {-1, -1}, count = 0;
        vdm_LibrarySearch(library, name.c_str(), 2, indices, &count);
        return count == 1 ? indices[0] : -1;
    }
    // The values of a dataset as T (the dataset's own value size), read through the
    // interface; empty when there is no such dataset.
    template <typename T> std::vector<T> values(const std::string& name) { return valuesAt<T>(datasetIndex(name), name); }
    // The same by index (empty for -1); the name labels a failure.
    template <typename T> std::vector<T> valuesAt(int index, const std::string& name)
    {
        if (index < 0)
            return {};
        char dsname[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, index, dsname, &length, &rows, &columns, &type);
        std::vector<T> out(static_cast<std::size_t>(length));
        vdm_DataFunReadDataset(m_df, index, out.data());
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
        return out;
    }
    // A text attribute of a dataset ("" when absent); a float attribute as std::to_string
    // prints its first value.
    std::string attribute(const std::string& dataset, const std::string& name)
    {
        return attributeAt(datasetIndex(dataset), name);
    }
    std::string attributeAt(int index, const std::string& name)
    {
        vdm_Library* library = nullptr;
        vdm_DataFunGetLibrary(m_df, &library);
        int count = 0;
        vdm_LibraryGetNumAttributes(library, index, &count);
        for (int a = 0; a < count; ++a) {
            char attname[256] = "";
            int length = 0, type = 0;
            vdm_LibraryInqAttribute(library, index, a, attname, &length, &type);
            if (name != attname)
                continue;
            std::vector<char> buffer(4 * static_cast<std::size_t>(length) + 260, '\0');
            vdm_LibraryGetAttValue(library, index, a, buffer.data());
            if (type == 2) {
                float value = 0.0f;
                std::memcpy(&value, buffer.data(), sizeof value);
                return std::to_string(value);
            }
            return std::string(buffer.data());
        }
        return "";
    }

    std::string m_dir;
    std::string m_fileName; // of open and read
    int m_type = 0;         // the format code of open and read
    vdm_DataFun* m_df = nullptr;
};
