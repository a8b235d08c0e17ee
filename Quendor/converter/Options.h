#pragma once
// The options of one run of the converter, as the command line gives them, and the usage text.
#include <vector>

#include "MorCore/Str.h"

class Options
{
public:
    const mor::Str& inputFile() const { return m_inputFile; }
    const std::vector<mor::Str>& appendFiles() const { return m_appendFiles; }
    const mor::Str& outputFile() const { return m_outputFile; }
    bool isOdbDirect() const { return m_odbDirect; }
    bool isVdmodb() const { return m_vdmodb; }
    bool uniqueResultNames() const { return m_uniqueResultNames; }
    bool isSilent() const { return m_silent; }
    bool isUpgradeOnly() const { return m_upgradeOnly; }
    bool hasResultFilter() const { return m_hasResultFilter; }
    bool hasStepFilter() const { return m_hasStepFilter; }
    bool hasFrameFilter() const { return m_hasFrameFilter; }
    bool isParallel() const { return m_parallel; }
    bool lastStatePerGroup() const { return m_lastStatePerGroup; }
    bool isVerbose() const { return m_verbose; }
    bool isSurfaceOnly() const { return m_surfaceOnly; }
    const std::vector<mor::Str>& resultPatterns() const { return m_resultPatterns; }
    const std::vector<int>& stepIndices() const { return m_stepIndices; }
    const std::vector<int>& frameIndices() const { return m_frameIndices; }

    // Stores the two route flags and clears every other flag and list; the file names stay.
    void resetOptions(bool odbDirect, bool vdmodb)
    {
        m_odbDirect = odbDirect;
        m_vdmodb = vdmodb;
        m_uniqueResultNames = false;
        m_silent = false;
        m_upgradeOnly = false;
        m_hasResultFilter = false;
        m_hasStepFilter = false;
        m_hasFrameFilter = false;
        m_parallel = odbDirect;
        m_lastStatePerGroup = false;
        m_verbose = false;
        m_surfaceOnly = false;
        m_resultPatterns.clear();
        m_stepIndices.clear();
        m_frameIndices.clear();
    }

private:
    friend bool parseCommandLine(Options& options, int argc, char** argv);

    mor::Str m_inputFile;
    std::vector<mor::Str> m_appendFiles;
    mor::Str m_outputFile;
    bool m_odbDirect = false;
    bool m_vdmodb = false;
    bool m_uniqueResultNames = false;
    bool m_silent = false;
    bool m_upgradeOnly = false;
    bool m_hasResultFilter = false;
    bool m_hasStepFilter = false;
    bool m_hasFrameFilter = false;
    bool m_parallel = false;
    bool m_lastStatePerGroup = false;
    bool m_verbose = false;
    bool m_surfaceOnly = false;
    std::vector<mor::Str> m_resultPatterns;
    std::vector<int> m_stepIndices;
    std::vector<int> m_frameIndices;
};

// Fills the options from the command line (the converter's entry); on an error prints its
// message and returns false.
bool parseCommandLine(Options& options, int argc, char** argv);

// Prints the usage text, a line each.
void printUsage();
