#pragma once
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

// A scratch folder per test, removed afterwards.
class VtkScratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vtkreader_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    std::string write(const std::string& name, const std::string& content)
    {
        std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string m_dir;
};
