#pragma once
// The fixture of the H3D library tests: a folder of the test's own for the fixtures it writes
// (platform/h3d/README.md) and an H3D library installed in an interface object.
#include <gtest/gtest.h>

#include <string>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/h3d/vdm_H3DLib.h"
#include "kit/tests/KitLibFixture.h"

class H3DLibTest : public KitLibTest
{
protected:
    void SetUp() override
    {
        KitLibTest::SetUp();
        m_dir = KitTestDirectory(
            (std::string("h3d_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        m_fileName = "model.h3d";
        m_type = VDM_H3DLIB_TYPE;
        m_lib = vdm_H3DLibBegin();
        m_df = vdm_DataFunBegin();
        ASSERT_NE(m_lib, nullptr);
        ASSERT_NE(m_df, nullptr);
        vdm_H3DLibDataFun(m_lib, m_df);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_H3DLibEnd(m_lib);
        KitLibTest::TearDown();
    }

    vdm_H3DLib* m_lib = nullptr;
};
