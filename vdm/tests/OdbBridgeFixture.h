#pragma once
// The fixture of the output-database bridge's tests: an Abaqus result library in its interface
// object with the bridge installed, a folder of the test's own for the output-database
// fixtures it writes (platform/odbapi/README.md), and readers of what the open left in the
// library's connectivity and in the bridge's state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/tests/KitTestSupport.h"
#include "vdm/vdmodbState.h"

class OdbBridgeTest : public KitTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the text as a file of the test's folder; its path.
    std::string write(const std::string& name, const std::string& text);
    // Writes the fixture as model.odb and opens it with the options; the library's error.
    int open(const std::string& fixture, unsigned int options = 0);
    int openPath(const std::string& path);
    // Opens the file with the options in a library of its own and closes it again (for the
    // allocation-failure runs); the register is empty afterwards and the reports are cleared.
    void openAndCloseAlone(const std::string& path, unsigned int options);
    void close();

    vdm_odbState* state() const { return vdm_odb_State(m_lib); }
    vis_Connect* connect() const { return m_lib->connect; }
    int nodeAssoc(int type, int node) const;
    int elemAssoc(int type, int element) const;
    // Shape, maxi, maxj, maxk.
    std::vector<int> topology(int element) const;
    std::vector<int> elemNodes(int element) const;
    std::vector<double> coords(int node) const;
    // The layout of a layout id: n, then the n packed positions.
    std::vector<int> layout(int id) const;
    // The details of the reports so far, for failure messages.
    std::string reportTexts() const;
    // The datasets' names of the library's directory.
    std::vector<std::string> datasetNames() const;
    // The index of the dataset of the name in the library's directory; -1 when none.
    int datasetIndex(const std::string& name) const;

    std::string m_dir;
    vdm_ABALib* m_lib = nullptr;
    vdm_DataFun* m_df = nullptr;
};

// Packed layer position: code x 2^24 + number.
inline int LayPos(int code, int number)
{
    return code * 16777216 + number;
}
