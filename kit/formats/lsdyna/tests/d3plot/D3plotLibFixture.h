#pragma once
// The fixture of the d3plot library tests: a library installed in an interface object, a
// folder of the test's own for the databases it writes, and reads of datasets by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLib.h"
#include "kit/formats/lsdyna/tests/d3plot/D3plotTestFiles.h"
#include "kit/tests/KitTestSupport.h"

class D3plotLibFixture : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            ("d3plot_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
        m_lib = vdm_D3DLibBegin();
        ASSERT_NE(m_lib, nullptr);
        m_df = vdm_DataFunBegin();
        vdm_D3DLibDataFun(m_lib, m_df);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_D3DLibEnd(m_lib);
        KitTest::TearDown();
    }

    // Writes the family into the test's folder and opens its first member; the error code.
    int open(const d3test::Family& family, const std::string& name = "d3plot", int format = VDM_D3DLIB_D3PLOT)
    {
        return openPath(family.write(m_dir, name).front(), format);
    }
    int openPath(const std::string& path, int format = VDM_D3DLIB_D3PLOT)
    {
        vdm_DataFunOpen(m_df, 0, path.c_str(), format);
        return vdm_DataFunError(m_df);
    }
    // A folder of its own for one case of the test, empty at the start.
    std::string folder(const std::string& name)
    {
        return KitTestDirectory(
            ("d3plot_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name)
                .c_str());
    }
    // Closes what is open and clears the flag and the reports, for the next case of a test.
    void closeQuietly()
    {
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
        clearReports();
    }

    vdm_Library* library()
    {
        vdm_Library* library = nullptr;
        vdm_DataFunGetLibrary(m_df, &library);
        return library;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        int n = 0;
        vdm_DataFunGetNumDatasets(m_df, &n);
        for (int k = 0; k < n; ++k) {
            char name[VDM_DATASET_NAME] = "";
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, k, name, &length, &rows, &columns, &type);
            out.push_back(name);
        }
        return out;
    }
    // The index of the dataset of that exact name, -1 when none.
    int find(const std::string& name)
    {
        const std::vector<std::string> all = names();
        for (std::size_t k = 0; k < all.size(); ++k)
            if (all[k] == name)
                return static_cast<int>(k);
        return -1;
    }
    vdm_Dataset* dataset(const std::string& name)
    {
        vdm_Dataset* ds = nullptr;
        const int k = find(name);
        if (k >= 0)
            vdm_LibraryGetDataset(library(), k, &ds);
        return ds;
    }
    // The dataset's values (4-byte values: floats; ints through readInts).
    std::vector<float> read(const std::string& name)
    {
        return readAs<float>(name);
    }
    std::vector<int> readInts(const std::string& name)
    {
        return readAs<int>(name);
    }
    template <class T>
    std::vector<T> readAs(const std::string& name)
    {
        const int k = find(name);
        EXPECT_GE(k, 0) << name;
        if (k < 0)
            return {};
        char n[VDM_DATASET_NAME];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, k, n, &length, &rows, &columns, &type);
        std::vector<T> values(static_cast<std::size_t>(length) * (type == SYS_COMPLEX ? 2 : 1));
        vdm_DataFunReadDataset(m_df, k, values.data());
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
        return values;
    }
    // The first value of a real attribute of the dataset; NaN when absent.
    float attribute(const std::string& name, const char* attribute);
    std::string textAttribute(const std::string& name, const char* attribute);

    std::string m_dir;
    vdm_D3DLib* m_lib = nullptr;
    vdm_DataFun* m_df = nullptr;
};
