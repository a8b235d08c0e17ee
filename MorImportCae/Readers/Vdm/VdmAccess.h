#pragma once
// The one object through which a kit-backed reader talks to a format library of the reader
// kit. It owns the kit interface object, whose slots the reader class fills with a format
// library's operations before it opens a file; from then on this object opens and closes
// the file, appends result files, finds and wraps datasets, answers questions about the
// model (sizes, element nodes and faces, part ids and names) and keeps the bookkeeping of
// remeshed models.
//
// Kit errors reach one process-wide handler, which keeps the last error text and a pending
// flag; the operations that can raise one take and clear it. The handler is installed by
// every construction; when the last access object of the process goes, the handler that was
// in force before the first one is put back.
//
// Datasets are numbered globally: 0 .. baseDatasetCount - 1 are the base library's; the
// datasets of remesh entry j follow from its firstDatasetIndex on.
//
// Single-threaded, like the kit.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LibUnstructGrid/base/WqString.h"
#include "MorImportCae/Readers/Vdm/VdmDataset.h"

struct vdm_DataFun;
struct vdm_Library;
struct vis_Connect;
struct vis_RProp;
struct vis_State;
class VdmStateLoader; // result reading and state loading
class WqIntArray;
namespace gzn {
class Logger;
}

// One remesh library, reached through a "REMESH.L:<n>" dataset of the base library.
struct VdmRemeshEntry
{
    std::int64_t datasetIndex = -1; // the library dataset's index in the base library
    int remeshNumber = -1;          // n of "REMESH.L:<n>"
    int firstDatasetIndex = -1;     // global index of the library's first dataset; -1 until counted
};

class VdmAccess
{
public:
    VdmAccess();
    virtual ~VdmAccess();
    VdmAccess(const VdmAccess&) = delete;
    VdmAccess& operator=(const VdmAccess&) = delete;

    // The interface object (also before opening: the reader classes install their
    // library's operations into it).
    vdm_DataFun* dataFun() const { return m_dataFun; }
    // The current library; null while not open.
    vdm_Library* library() const;
    bool isOpen() const { return m_isOpen; }

    // Opens a file with a kit format code (40, OpenFOAM: the case's "system/controlDict" in
    // the folder of the given marker file). A kit error fails the open and is logged as the
    // kit wrote it; the zero-length-dataset error alone is ignored.
    bool open(int type, const std::string& path);
    // Adds a result file to the open library; interfaceType is the registry id of the
    // reader that recognised it.
    bool append(int interfaceType, const std::string& path);
    // Always true; closing twice is harmless.
    bool close();

    // Datasets of the current library. The name is a search pattern ('*', '?' and
    // parentheses are wildcards): the index when exactly one dataset matches, else -1.
    int datasetIndex(const std::string& name) const;
    std::vector<int> findDatasets(const WqString& pattern) const;
    VdmDataset dataset(const std::string& name);
    VdmDataset datasetAt(int index);
    int numDatasets() const;

    // The kit error handler and the pending error (process-wide).
    static void kitErrorCallback(const char* name, int code, const char* detail);
    // False when no error is pending; otherwise copies the text out (when text is given),
    // clears the error and returns true.
    static bool kitErrorPending(std::string* text);
    // The kit error text that made the latest open, append or model query of this object
    // fail; empty after a success.
    const std::string& lastKitError() const { return m_lastKitError; }

    // Model queries on the connectivity of the current library. Indices are 0-based.
    bool prepareModel(int& nodeCount, int& elementCount, std::int64_t& connectivityLength, int& polyhedronCount,
                      std::vector<int>& shapes);
    bool modelSizes(int& nodeCount, int& elementCount, std::int64_t& connectivityLength, int& polyhedronCount,
                    std::vector<int>& shapes);
    bool elementNodes(int element, WqIntArray& nodes);
    int elementNodeCount(int element);
    bool elementFaces(int element, unsigned char& faceCount, std::vector<unsigned char>& faceNodeCounts,
                      std::vector<int>& faceNodes);
    // The 1-based node index of a node user id; 0 when unknown.
    int nodeIndex(int userId);
    std::vector<int> elementPartIds();
    WqString partName(int partId);

    // Remeshing.
    bool readRemesh();
    VdmRemeshEntry remeshEntry(int i) const { return m_remeshEntries[static_cast<std::size_t>(i)]; }
    int remeshCount() const { return static_cast<int>(m_remeshEntries.size()); }
    int remeshIndexOf(const std::string& datasetName) const;
    void selectRemesh(int i);
    void clearRemesh();
    int currentRemesh() const { return m_currentRemesh; }
    int totalDatasetCount() const { return m_totalDatasetCount; }
    int baseDatasetCount() const { return m_baseDatasetCount; }

    // Settings of the result reading (pushed by the reader before Init).
    void setDisplacementFromCoordinates(bool on) { m_displacementFromCoordinates = on; }
    bool displacementFromCoordinates() const { return m_displacementFromCoordinates; }
    void setTransformToGlobal(bool on) { m_transformToGlobal = on; }
    bool transformToGlobal() const { return m_transformToGlobal; }
    void setUseDefinedStatus(bool on) { m_useDefinedStatus = on; }
    bool useDefinedStatus() const { return m_useDefinedStatus; }
    bool isOpenFoam() const { return m_isOpenFoam; }

    // The loader of whole result states; null until result reading is available.
    VdmStateLoader* stateLoader() const { return m_stateLoader; }

private:
    vis_Connect* connect() const;
    // Takes a pending kit error into m_lastKitError; true when there was one.
    bool takeKitError();
    void endStates();

    VdmStateLoader* m_stateLoader = nullptr;
    vdm_DataFun* m_dataFun = nullptr;
    vis_State* m_state = nullptr;
    vis_State* m_auxState = nullptr;
    vis_RProp* m_resultProp = nullptr;
    vis_RProp* m_auxResultProp = nullptr;
    bool m_isOpen = false;
    std::map<int, WqString> m_partNames;
    gzn::Logger* m_logger;
    bool m_useDefinedStatus = false;
    bool m_isOpenFoam = false;
    bool m_displacementFromCoordinates = false;
    bool m_transformToGlobal = true;
    int m_totalDatasetCount = 0;
    int m_baseDatasetCount = 0;
    std::vector<VdmRemeshEntry> m_remeshEntries;
    int m_currentRemesh = -1;
    std::string m_lastKitError;
};
