#pragma once
// What one conversion of the direct output-database route shares between its stages: the
// writer objects of the output file, the open output database, the choices of the command line,
// the counters that hand out ids, and the tables that tie the database's instance-local labels
// to the parts written.
#include <map>
#include <set>
#include <vector>

#include "MorCore/RefCountedObject.h"
#include "MorCore/Str.h"
#include "MorQelm/writer/Case.h"
#include "MorQelm/writer/Database.h"
#include "MorQelm/writer/File.h"
#include "MorQelm/writer/blocks/ResultBlock.h"
#include "MorQelm/writer/blocks/StateInfoBlock.h"

class odb_Odb;

// One written part. Complete parts are only read (also from several threads at once).
struct OdbPartRecord
{
    int partIndex = 0;                     // parts recorded before this one
    int partId = 0;                        // also the id of its element block, node block and geometry entry
    std::map<int, int> nodeIndexByLabel;   // position in the part's node block (nodes by increasing label)
    std::map<int, int> elementIndexByLabel; // position in the part's element block
    int elementCount = 0;
    int nodeCount = 0;
    int connectivityCount = 0;             // element-node slots of the part
    std::vector<int> elementNodeOffsets;   // per element: its first element-node slot
    std::vector<int> elementNodeLabels;    // per element-node slot: the label of its node
};

class OdbExportSession
{
public:
    // Creates the output file object; nothing is written yet.
    explicit OdbExportSession(const mor::Str& databaseName);
    // Releases the blocks, the case, the database and the file, in that order.
    ~OdbExportSession();

    void setParallel(bool parallel) { this->parallel = parallel; }
    void setVerbose(bool verbose) { this->verbose = verbose; }
    void setSurfaceOnly(bool surfaceOnly) { this->surfaceOnly = surfaceOnly; }
    void setLastFramePerStep(bool lastFramePerStep) { this->lastFramePerStep = lastFramePerStep; }
    void setResultFilter(bool hasResultFilter) { this->hasResultFilter = hasResultFilter; }
    void setResultPatterns(const std::vector<mor::Str>& patterns) { resultPatterns = patterns; }
    void setStepFilter(bool hasStepFilter) { this->hasStepFilter = hasStepFilter; }
    void setStepNumbers(const std::vector<int>& numbers) { stepNumbers = numbers; }
    void setFrameFilter(bool hasFrameFilter) { this->hasFrameFilter = hasFrameFilter; }
    void setFrameNumbers(const std::vector<int>& numbers) { frameNumbers = numbers; }

    mor::PtrRef<mor::qelm::File> file;
    mor::Str databaseName;                  // the database read; also the name of the output's database
    mor::PtrRef<mor::qelm::Database> database;
    mor::PtrRef<mor::qelm::Case> outputCase;
    odb_Odb* odb = nullptr;                 // belongs to the output-database API
    bool verbose = false;
    bool parallel = true;
    bool surfaceOnly = false;
    std::set<int> unsupportedElementGeometries;
    std::set<int> unsupportedDataTypes;
    std::set<int> unsupportedPositions;
    // Widths of local coordinate systems that are not quaternions (values written unrotated).
    std::set<int> unsupportedOrientationWidths;
    // Element values for which their element has no slot (more values than nodes), skipped.
    long long skippedElementValues = 0;
    bool lastFramePerStep = false;
    bool hasResultFilter = false;
    std::vector<mor::Str> resultPatterns;
    bool hasStepFilter = false;
    std::vector<int> stepNumbers;           // one-based
    bool hasFrameFilter = false;
    std::vector<int> frameNumbers;          // one-based
    std::map<int, OdbPartRecord> parts;     // by part id
    int nextGroupId = -1;
    int nextStateId = -1;
    int nextResultId = -1;
    int nextResultValuesBlockId = -1;
    int nextSetBlockId = -1;
    mor::PtrRef<mor::qelm::StateInfoBlock> stateInfoBlock;
    std::map<mor::Str, mor::PtrRef<mor::qelm::ResultBlock>> resultBlocks; // by result key
    std::set<int> resultBlocksWithValues; // ids of the result blocks that list values of a state
    std::map<mor::Str, std::map<int, int>> elementPartsByInstance;             // element label -> part id
    std::map<mor::Str, std::map<int, std::vector<int>>> nodePartsByInstance;   // node label -> part ids
    std::map<int, int> nodeIndexByLabel; // position in the current instance's node sequence

private:
    OdbExportSession(const OdbExportSession&) = delete;
    OdbExportSession& operator=(const OdbExportSession&) = delete;
};
