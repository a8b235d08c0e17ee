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
#include <functional>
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

// What a group read for one state: counts of the files of its processors and, built on demand,
// the volume face each surface element lies on.
struct YxForgeStateData
{
    int32_t iStateIndex = -1;
    int32_t iNumElements = 0;       // volume elements when there are any, else surface elements
    int32_t iConnectivitySize = 0;  // of the same elements
    std::vector<int> aiSurfaceToVolumeFace;  // per surface element; -1 where no volume face matches
    std::vector<int> aiProcessorNodeCounts;  // nodes of each processor's file
    // Elements of each processor's file: of the kind iNumElements counts, and surface elements.
    std::vector<int> aiProcessorElementCounts;
    std::vector<int> aiProcessorSurfaceCounts;
    int32_t iNumSurfaceElements = 0;
    int32_t iNumVolumeElements = 0;
    bool bElementsRead = false;  // the element counts above are known
};

// One domain of the work piece or one die.
class YxForgeGeometryGroup
{
public:
    explicit YxForgeGeometryGroup(JdForgeReader* reader) : m_pReader(reader) {}

    // The state whose mesh and record serve a state: the first for every state of an object
    // that does not remesh (its mesh stays that of the first increment and moves), the state
    // itself otherwise.
    int MapStateIndex(int stateIndex) const;
    // The record of a state: record 0 for every state of an object that does not remesh.
    YxForgeStateData* GetStateData(int stateIndex) const;
    YxForgeStateData* GetOrCreateStateData(int stateIndex);
    bool HasStateData(int stateIndex) const;
    // Reads the elements of the state unless the group holds them already.
    bool LoadElements(int stateIndex, int groupIndex, WqError* error);
    // For every surface element the number of the volume-element face it lies on.
    bool MapSurfaceToVolumeFaces(int stateIndex, int groupIndex, WqError* error);

    JdForgeReader* m_pReader;
    class YxForgeGeometry* m_pGeometry = nullptr;
    QelRElementGroup m_surfaceElements;  // of the state last loaded
    QelRElementGroup m_volumeElements;   // of the state last loaded
    int32_t m_iElementsStateIndex = -1;  // the state the two element groups hold; -1 none
    WqIntArray m_aiResultIndices;        // per accepted result section of the group's files: result id
    std::vector<std::unique_ptr<YxForgeStateData>> m_aStateData;  // by state index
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
    // Empties the result tables.
    void ClearResults();

    std::vector<std::unique_ptr<YxForgeGeometryGroup>> m_aGroups;
    // Per listed result: components (1, 3 or 6), location (1 nodes, 2 elements, 4 element faces)
    // and unit.
    WqIntArray m_aiResultComponents;
    WqIntArray m_aiResultLocations;
    WqIntArray m_aiDieSeparators;  // first node of every die, then one past the last node
    WqStringArray m_asResultUnits;
    bool m_bRemeshing = true;  // the mesh changes with the increments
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

    // ---- Opening an analysis ----
    // A data file that names result files, or a block file whose first record is a keyword.
    bool CanOpen(const WqStringArray& files) override;
    bool GetReaderInfo(WqFEMReaderInfo& info) override;
    // Works out the analysis from the first file: its objects, dies and increments.
    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override;
    // The increments for which the analysis has result files, ascending.
    bool FindAnalysisFiles(WqError* error);
    // Keeps the increments that "increment_range" lines of the folder's configuration file allow.
    void ClampStateIds(const WqString& folder, WqIntArray& increments);
    // One state for an initial mesh, else one per increment.
    int GetNumStates() const;

    // ---- Geometry ----
    bool GetGeometry(const QelRGeometrySpec& spec, QelRGeometry& geometry, WqProgress* progress,
                     WqError* error) override;
    // The nodes of all processors of a group for a state, in processor order; with a null node
    // group only their counts are taken. For a state that shares the mesh of another (an object
    // that does not remesh), each processor's count must be that of the mesh.
    bool GetResultFileNodes(YxForgeGeometryGroup* group, int stateIndex, QelRNodeGroup* nodes, int groupIndex,
                            WqError* error);
    // Fills the group's surface and volume element groups for the mesh of a state
    // (MapStateIndex), node numbers offset by the nodes of the processors before.
    bool GetResultFileElementsIntoGroup(YxForgeGeometryGroup* group, int stateIndex, int groupIndex, WqError* error);
    bool GetPartGeometry(YxForgeGeometryGroup* group, const QelRGeometrySpec& spec, QelRElementGroup& elements,
                         QelRNodeGroup& nodes, int groupIndex, WqError* error);
    bool GetInitialMeshGeometry(YxForgeGeometryGroup* group, const QelRGeometrySpec& spec, QelRElementGroup& elements,
                                QelRNodeGroup& nodes, WqError* error);
    // Tetrahedra and triangles, or hexahedra and quadrilaterals, never both.
    bool CheckElementType(WqError* error);

    // ---- Dies and marking grids ----
    bool ReadDieSeparators(YxForgeGeometry* geometry, int stateIndex, WqError* error);
    bool GetDR3DieGeometry(YxForgeGeometry* geometry, const QelRGeometrySpec& spec, QelRGeometry& out,
                           WqError* error);
    bool Get_OUT_DieGeometry(YxForgeGeometry* geometry, const QelRGeometrySpec& spec, QelRGeometry& out,
                             WqError* error);
    // A text file of node and triangle lines (".die", ".mrk").
    bool ReadTriangularMesh(const WqString& path, QelRNodeGroup* nodes, QelRElementGroup* elements, int unused,
                            bool die, WqError* error);
    WqString GetMarkingGridFileName(int stateIndex, const WqString& prefix) const;

    // ---- Meta data ----
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error) override;
    bool GetResultMetaData(QelRResultInfoPtrArray& results, WqError* error);
    bool BuildStateInfos(QelROwnedList<QelRStateInfo>& states);
    void BuildGeometryInfos(QelRDatabaseInfo& info);
    static WqString GetResultName(const WqString& header);
    // False when the first ".INFO" section of the first result file (or die result file) says
    // "remeshing = 0".
    bool HasRemeshing(bool die);
    WqString GetAnalysisDescription() const;

    // ---- Results ----
    bool GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress* progress, WqError* error) override;
    bool GetDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement, WqProgress* progress,
                          WqError* error) override;
    bool GetTransformations(const QelRResultSpec& spec, QelRTransformation& transformation, WqProgress* progress,
                            WqError* error) override;
    bool GetPartResults(YxForgeGeometry* geometry, const QelRResultSpec& spec, QelRResult& result, WqError* error);
    bool GetDieResults(YxForgeGeometry* geometry, const QelRResultSpec& spec, QelRResult& result, WqError* error);
    bool ReadGroupResult(YxForgeGeometry* geometry, YxForgeGeometryGroup* group, const QelRResultSpec& spec,
                         QelRResultGroup& values, int groupIndex, WqError* error);

    // The id of the geometry displacement of an object that does not remesh.
    static constexpr int GEOMETRY_DISPLACEMENT_ID = 999999;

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
    // Bytes of a value of a float type: 8 for "RE8", 4 for "RE4", 0 for any other.
    static int GetFloatWidth(const WqString& type);
    // keywords: alternatives separated by '|'. False at the end of the sections; FileDamaged then
    // tells whether they ended anywhere but at the end of the file.
    bool FindKeywordBlock(std::FILE* file, const WqString& keywords, WqString* found);
    bool FileDamaged() const { return m_bFileDamaged != 0; }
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
    // How a result section is listed: its components, location and name suffix; false when the
    // section is not a result the reader lists (hidden, or of a shape it does not read).
    static bool AcceptResultSection(const WqString& keyword, const WqString& header, bool dieFile, int& dimension,
                                    int& location, const wchar_t*& suffix);
    // Moves behind the header of the accepted result section with that local index; false when
    // the file has no such section.
    bool FindResultSection(std::FILE* file, bool dieFile, int localIndex, WqString& keyword, WqString& header);
    // The result file of a group's processor for a state (the die result file for die groups).
    std::FILE* OpenGroupFile(const YxForgeGeometryGroup* group, int stateIndex, int processor, int groupIndex);
    // Reads the element block of a ".CONNECTIONS" section: its node numbers as written.
    bool ReadConnections(std::FILE* file, int count, int nodesPerElement, std::vector<int>& nodes, WqError* error);
    YxForgeGeometry* GetGeometryAt(int index, WqError* error) const;
    YxForgeGeometry* FindFirstGeometry(bool (*test)(int kind)) const;
    bool OpenAnalysis(const WqStringArray& files, WqError* error);
    bool ReadMetaData(QelRDatabaseInfo& info, WqError* error);
    bool ReadResults(const QelRResultSpec& spec, QelRResult& result, WqError* error);
    bool ReadDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement, WqError* error);
    bool ReadTransformations(const QelRResultSpec& spec, QelRTransformation& transformation, WqError* error);
    bool ReadGeometry(const QelRGeometrySpec& spec, QelRGeometry& geometry, WqError* error);
    // The element type of a ".CONNECTIONS" section's TYPE for a group: its surface type for
    // "2D", its volume type for "3D"; -1 for any other.
    static int GetSectionElementType(const WqString& type, const YxForgeGeometryGroup* group);
    // Runs an operation that sizes memory from the files: running out of memory is its failure.
    bool Guarded(const char* operation, WqError* error, const std::function<bool()>& run) const;
    // Logs the failure and stores its code.
    bool Fail(const gzn::String& message, int code, WqError* error, const gzn::CodeLocation& location) const;
    // The same, handing the file the operation read to the open-file list first.
    bool Fail(std::FILE* file, const gzn::String& message, int code, WqError* error, const gzn::CodeLocation& location);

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
    unsigned char m_bFileDamaged = 0;  // the last keyword search ended inside a block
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
