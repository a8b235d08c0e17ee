#pragma once
// The fixture of the Abaqus library tests: a library installed in an interface object and a
// folder of the test's own for the files it writes.
#include <gtest/gtest.h>

#include <string>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/abaqus/tests/results/AbaqusTestFiles.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/tests/KitTestSupport.h"

class AbaqusLibFixture : public KitTest
{
protected:
    // prefix names the test's folder, ahead of the test's name
    explicit AbaqusLibFixture(const char* prefix) : m_prefix(prefix) {}

    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            (m_prefix + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
        m_lib = vdm_ABALibBegin();
        ASSERT_NE(m_lib, nullptr);
        m_df = vdm_DataFunBegin();
        vdm_ABALibDataFun(m_lib, m_df);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_ABALibEnd(m_lib);
        KitTest::TearDown();
    }

    // Writes the bytes as job.fil in the test's folder and opens it; the library's error.
    int open(const std::string& bytes)
    {
        const std::string path = m_dir + "/job.fil";
        EXPECT_TRUE(abqtest::WriteFile(path, bytes));
        return openPath(path);
    }
    int openPath(const std::string& path)
    {
        vdm_DataFunOpen(m_df, 0, path.c_str(), VDM_ABALIB_FIL);
        return vdm_DataFunError(m_df);
    }
    // The library's progress text.
    std::string progress()
    {
        char text[VDM_ABALIB_PROGRESS] = "unset";
        vdm_DataFunGetString(m_df, 2, text);
        return text;
    }

    std::string m_prefix;
    std::string m_dir;
    vdm_ABALib* m_lib = nullptr;
    vdm_DataFun* m_df = nullptr;
};
