#pragma once
// The fixtures of the ANSYS input tests: the line reader alone over files written into a
// folder of the test's own, and the input library installed in an interface object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/ansys/input/vdm_ANSFil.h"
#include "kit/formats/ansys/input/vdm_ANSFilio.h"
#include "kit/tests/KitLibFixture.h"
#include "kit/tests/KitTestSupport.h"

// The line reader alone.
class AnsysInputReaderTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            ("ansys_io_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
        m_io = vdm_ANSFilioBegin();
        ASSERT_NE(m_io, nullptr);
    }
    void TearDown() override
    {
        vdm_ANSFilioEnd(m_io);
        KitTest::TearDown();
    }
    // Writes the file and opens it; the open's status.
    int open(const std::string& bytes)
    {
        int status = -1;
        vdm_ANSFilioOpen(m_io, KitTestWriteIn(m_dir, "input.cdb", bytes).c_str(), &status);
        return status;
    }
    int read(int mode = VDM_ANSFILIO_FREE)
    {
        vdm_ANSFilioSetMode(m_io, mode);
        int status = 0;
        vdm_ANSFilioRead(m_io, &status);
        return status;
    }
    // The fields of the current record as upper-case texts.
    std::vector<std::string> texts()
    {
        int n = 0;
        vdm_ANSFilioNumFields(m_io, &n);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            char text[VDM_ANSFILIO_FIELD];
            vdm_ANSFilioFieldText(m_io, i, text);
            out.emplace_back(text);
        }
        return out;
    }
    int kind(int i)
    {
        int k = -1;
        vdm_ANSFilioFieldType(m_io, i, &k);
        return k;
    }
    int integer(int i)
    {
        int v = -1;
        vdm_ANSFilioFieldInt(m_io, i, &v);
        return v;
    }
    double real(int i)
    {
        double v = -1;
        vdm_ANSFilioFieldDouble(m_io, i, &v);
        return v;
    }
    // Reads a format line and makes it the format in force; the status.
    int format(const std::string& text)
    {
        EXPECT_EQ(open(text + "\n"), 0);
        const int status = read(VDM_ANSFILIO_FORMAT);
        if (status == VDM_ANSFILIO_FORMATLINE) {
            int n = 0, kinds[VDM_ANSFILIO_MAXFORMAT], widths[VDM_ANSFILIO_MAXFORMAT];
            vdm_ANSFilioGetFormat(m_io, &n, kinds, widths);
            EXPECT_EQ(vdm_ANSFilioSetFormat(m_io, n, kinds, widths), 1);
        }
        return status;
    }

    std::string m_dir;
    vdm_ANSFilio* m_io = nullptr;
};

// The library, through its interface object (files written as "input.cdb").
class AnsysInputLibTest : public KitLibTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            ("ansys_lib_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
        m_fileName = "input.cdb";
        m_type = VDM_ANSFIL_TYPE;
        m_fil = vdm_ANSFilBegin();
        ASSERT_NE(m_fil, nullptr);
        m_df = vdm_DataFunBegin();
        vdm_ANSFilDataFun(m_fil, m_df);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_ANSFilEnd(m_fil);
        KitTest::TearDown();
    }
    // The warnings as "code@line".
    std::vector<std::string> warnings()
    {
        int n = 0;
        vdm_DataFunGetInteger(m_df, -1, &n);
        std::vector<int> codes(static_cast<std::size_t>(n) + 1), lines(static_cast<std::size_t>(n) + 1);
        vdm_DataFunGetInteger(m_df, -3, codes.data());
        vdm_DataFunGetInteger(m_df, -2, lines.data());
        std::vector<std::string> out;
        for (int k = 0; k < n; ++k)
            out.push_back(std::to_string(codes[k]) + "@" + std::to_string(lines[k]));
        return out;
    }

    vdm_ANSFil* m_fil = nullptr;
};
