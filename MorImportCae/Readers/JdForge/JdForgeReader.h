#pragma once
// Transvalor forging and casting analyses (FORGE3, FORGE2, TFORM3, REM3D, THERCAST). An
// analysis is a folder of files: for every saved increment one block file per processor, named
// by a prefix, the increment number and an extension; a data file (".don") describing the run;
// die files; an initial mesh; marking grids. The user names one file of the set and the reader
// works out the rest.
//
// Data model: the reader owns its objects (YxForgeGeometry: the domains of one data file, the
// dies of one source, an initial mesh or a marking grid), an object owns its groups
// (YxForgeGeometryGroup: one domain or one die, one part of the output). A group keeps one
// result-file prefix per processor (a full path without increment number and extension).
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqVector.h"
#include "LibUnstructGrid/reader/WqOFEMReader.h"
#include "LibUnstructGrid/storage/WqOArray.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class JdForgeReader;
class ForgeTextFile;

// The kind of a file, of a group and of the analysis. The values are stored and compared as
// numbers.
enum JdForgeFileType
{
    FT_FG3 = 0,     // FORGE3 result file of one increment
    FT_FR3 = 1,     // TFORM3 result file of one increment
    FT_DIE = 2,     // geometry of one die
    FT_OUT = 3,     // ".out" file holding several dies
    FT_DR3 = 4,     // die result file of one increment (".dr3", ".dr2" in a FORGE2 analysis)
    FT_MRK = 5,     // marking grid
    FT_MAY = 6,     // initial mesh
    FT_IN3 = 7,     // REM3D result file of one increment
    FT_TH3 = 8,     // THERCAST result file of one increment
    FT_DON = 9,     // data file
    FT_FG2 = 10,    // FORGE2 result file of one increment
    FT_UNKNOWN = 11
};

// Kinds of files that exist once per increment.
bool JdForgeIsAnalysisType(int kind);
// Kinds of die sources.
bool JdForgeIsDieType(int kind);

// One domain of the work piece or one die.
class YxForgeGeometryGroup
{
public:
    explicit YxForgeGeometryGroup(JdForgeReader* reader) : m_pReader(reader) {}

    JdForgeReader* m_pReader;
    class YxForgeGeometry* m_pGeometry = nullptr;
    int32_t m_iFileType = FT_UNKNOWN;
    WqStringArray m_asPrefixes;  // one per processor, processor order
    WqString m_sName;            // display name of the part
    int32_t m_iSurfaceElementType = 2;  // triangles unless the meshes are hexahedral
    int32_t m_iVolumeElementType = 7;   // tetrahedra unless the meshes are hexahedral
};

// One object of the analysis.
class YxForgeGeometry
{
public:
    // The kind of the first group; FT_UNKNOWN without groups.
    int GetFileType() const;
    // Appends the group and makes this geometry its owner.
    YxForgeGeometryGroup* AddGroup(std::unique_ptr<YxForgeGeometryGroup> group);

    std::vector<std::unique_ptr<YxForgeGeometryGroup>> m_aGroups;
    bool m_bRemeshing = true;
};

// What one data file says about a run. Array entries are written by index; a gap holds empty
// texts.
struct YxForgeDataFileData
{
    WqString sProjectName;
    WqString sSimulationName;
    WqStringArray asResultPrefixes;  // per domain: folder + file prefix
    WqStringArray asObjectNames;     // per domain: display name
    WqString sOutDieFile;            // folder + ".out" die file
    WqStringArray asToolNames;       // entry n - 1 for die number n
    WqStringArray asToolFiles;       // folder + ".die" file, in order
    int32_t iNumProcessors = 1;
    int32_t iProcessorIndex = 0;
    int32_t iParallelProcesses = -1;
    WqString sParallelRootName;
};

class JdForgeReader : public WqFEMReader
{
public:
    // The largest processor or process count a run may declare.
    static constexpr int MAX_PROCESSORS = 10000;
    // Handles kept open before the open-file list is emptied.
    static constexpr std::size_t MAX_OPEN_FILES = 5;

    JdForgeReader();
    ~JdForgeReader() override;

    WqFEMReader* CreateInstance() override;
    // Releases the analysis: objects, increments, flags and open files. The folder, the project
    // and simulation names and the marking-grid lists stay.
    bool Close() override;

    // ---- File kinds and names ----
    static JdForgeFileType GetFileType(const WqString& path);
    WqString GetFileExtension(int kind) const;
    static WqString GetFilePrefix(const WqString& path);
    static WqString GetIncrementText(const WqString& name);
    // The result file of one increment of one processor of a group; "" when the group has no
    // prefix for that processor.
    WqString GetStateFileName(int increment, int processor, const YxForgeGeometryGroup* group) const;
    // prefix, the increment (five digits when the analysis pads them) and the extension.
    WqString GetIncrementFileName(const WqString& prefix, int increment, const WqString& extension) const;
    YxForgeGeometry* AddGeometry(int kind, const WqString& prefix, const WqString& name);
    YxForgeGeometryGroup* FindAnalysisGroup() const;
    WqString GetAnalysisPrefix() const;
    int CountDieGroups() const;
    // Keeps an opened file until the list holds more than MAX_OPEN_FILES handles, which then all
    // close; Close closes the rest.
    void AddOpenFile(std::FILE* file);

    // ---- Block files ----
    int32_t ReadInt4(std::FILE* file);
    bool SkipBlock(std::FILE* file);
    bool ReadBlockToChar(std::FILE* file, WqString& text);
    bool ReadFloatBlock(std::FILE* file, float* values, int count, const WqString& type);
    bool ReadFloatBlock(std::FILE* file, double* values, int count, const WqString& type);
    bool ReadFloatBlock(std::FILE* file, WqVector* values, int count, const WqString& type);
    // count: the room of values on entry (in tensors), the number stored on return.
    bool ReadFloatBlock(std::FILE* file, WqSymmetricTensor* values, int& count, const WqString& type);
    static WqString GetHeaderValue(const WqString& header, const WqString& key);
    // keywords: alternatives separated by '|'.
    bool FindKeywordBlock(std::FILE* file, const WqString& keywords, WqString* found);
    // Without consuming anything: true when the next block's length holds exactly count items
    // of itemBytes (integer division, as the float blocks count) and the file holds the block.
    // Callers check a block this way before they size memory by a count taken from a header.
    bool CheckBlockLength(std::FILE* file, int64_t count, int itemBytes);
    std::FILE* OpenStateResultFile(int stateIndex, int processor, int groupIndex);
    std::FILE* OpenDieResultFile(int stateIndex);
    WqString GetDieResultFileName(int increment) const;
    // Opens a block file for binary reading and finds its byte order; null on failure.
    std::FILE* OpenBlockFile(const WqString& path);

    // ---- Data files ----
    bool ReadDataFile(const WqString& path, YxForgeDataFileData& data, WqError* error);
    bool ReadIncrementDataFile(ForgeTextFile& file, YxForgeDataFileData& data, int subDomains, WqError* error);
    bool ReadObjectBlockDataFile(ForgeTextFile& file, YxForgeDataFileData& data, WqError* error);
    static bool ReadDataLine(ForgeTextFile* file, WqString& line);

    // ---- Domains, parallel runs and dies ----
    bool ReadParallelInfoFromDataFile(const WqString& path, WqError* error);
    bool ReadParallelInfoFrom_LANCE_DAT(const WqString& path, WqError* error);
    bool FindParallelInfoFromDataFiles(const WqString& path, bool& found, WqError* error);
    bool AddParallelFiles(const WqStringArray& names, WqError* error);
    bool OpenDataFile(const WqString& path, YxForgeGeometry** geometry, WqError* error);
    bool Find_DR3_Die(WqError* error);
    bool Add_OUT_DieGeometry(const WqString& outPath, const WqString& projectName, const WqString& simulationName,
                             const WqStringArray* dieNames, WqError* error);
    bool FindDieFiles();
    bool FindOutDieFile();
    WqStringArray SortDieFilesByDataFile(const WqStringArray& files);
    bool RemoveGeometries(int kind, WqStringArray* names);

protected:
    // Close without deleting the objects.
    void Reset();
    void CloseOpenFiles();
    // The names (without folder) that a search for the pattern finds, sorted.
    static std::vector<WqString> FindFiles(const WqString& pattern);
    // A companion file: the path itself when it exists, else its spelling without case; the
    // path unchanged when neither exists.
    static WqString FindCompanionFile(const WqString& path);
    void LogError(const gzn::String& message, const gzn::CodeLocation& location) const;
    // Reads the next value of the float block being read (see the block reader).
    class BlockValues;
    bool ReadScalarBlock(std::FILE* file, double* doubles, float* floats, int valuesPerItem, int count,
                         const WqString& type);
    bool ReadLeadingLength(std::FILE* file, int32_t& length);
    // The leading length and the value width of a float block of that type (false and a
    // message for a type other than "RE4" and "RE8").
    bool BeginFloatBlock(std::FILE* file, const WqString& type, int32_t& length, int& width);
    // Passes over what is left of the payload and reads the trailing length.
    void EndFloatBlock(std::FILE* file, int32_t length, int64_t bytesRead);

    unsigned char m_bSwapBytes = 0;
    unsigned char m_bReadError = 0;
    WqString m_sDirectory;  // folder of the input, with its separator
    int32_t m_iFileType = FT_FG3;
    bool m_bZeroPaddedIncrements = false;
    WqString m_sProjectName;
    WqString m_sSimulationName;
    std::vector<std::unique_ptr<YxForgeGeometry>> m_aGeometries;
    WqIntArray m_aiIncrements;
    WqStringArray m_asMarkingGridFiles;
    WqStringArray m_asAddedMarkingGrids;
    std::vector<std::FILE*> m_aOpenFiles;
    gzn::Logger* m_pLogger;
};
