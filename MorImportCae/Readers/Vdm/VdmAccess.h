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
struct vdm_LMan;
struct vis_Connect;
struct vis_GridFun;
struct vis_RProp;
struct vis_State;
class VdmResultInfo;
class VdmResultSectionInfoManager;
class VdmStateLoader; // result reading and state loading
class WqIntArray;
class WqFloatArray;
class WqRealArray;
namespace gzn {
class Logger;
}

// Sorts the ids ascending and drops repeats. The part and type ids of a million elements are
// mostly a few values in a narrow range: they are marked in a mask of that range, in one
// pass, instead of being sorted.
void VdmSortUnique(std::vector<int>& ids);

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

    // The kit error handler and the pending error (process-wide). A report of code 0 is no
    // error: following an error it adds its line (where the error happened) to the error's
    // text; on its own it is a warning of the library, shown on the console as a "WARNING"
    // line (the first 50 of an open) and leaves nothing pending. An open or append that fails
    // with a text naming the file alone gets the reason put before it.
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
    // The element count of the current library (0 while not open).
    int elementCount() const;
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

    // The loader of whole result states; made by a successful open, null while closed.
    VdmStateLoader* stateLoader() const { return m_stateLoader; }

    // ---- result reading
    // Reads one result of one state: the values of the info's dataset for the entities
    // (0-based indices, or user ids when entitiesAreUserIds; null: every entity of the
    // state in order), one entity after the other, into `values`. With a section manager
    // only the section of that id is read, and elements that do not have it get undefined
    // values (the largest double); so do entities the kit marks undefined (OpenFOAM, or with
    // useDefinedStatus). Offsets, when given, receive each entity's first value position.
    // elementToNode reads the element values averaged onto the nodes (the entities are then
    // nodes). Stresses, strains and displacements are brought into the global system when
    // transformToGlobal is on; displacements from coordinates have the node's first
    // coordinates subtracted. The state is freed again whatever the outcome.
    // A whole result of single-precision values that the kit would deliver unchanged, read
    // into floats as they are (undefined entities as zeros, as readResult gives them); false,
    // nothing logged, when the result is not such a one (readResult then reads it).
    bool readPlainFloats(const VdmResultInfo* info, WqFloatArray& floats);
    // The same for one section of a single-precision element result that comes in sections
    // and that the kit would deliver unchanged: the values readResult gives for that section
    // (elements without it undefined), as floats. The dataset is read into the array's own
    // buffer and the section's values gathered at its front, so that the result is held
    // once, not as the kit's read buffer, its state and the doubles made from it.
    bool readPlainSectionFloats(int sectionId, const VdmResultInfo* info,
                                const VdmResultSectionInfoManager* sections, WqFloatArray& floats);
    bool readResult(int sectionId, const VdmResultInfo* info, const VdmResultSectionInfoManager* sections,
                    WqRealArray& values, const WqIntArray* entities, WqIntArray* offsets, bool entitiesAreUserIds,
                    bool elementToNode);
    // An element-node result's values averaged onto the nodes, node after node.
    bool readNodeAveraged(const VdmResultInfo* info, WqRealArray& values);
    // Loads the state of the dataset with that name (one match) into state(); false when
    // there is none or the library manager fails.
    bool loadState(const std::string& datasetName);
    // Ends the state objects of the last loadState (and the grid functions they use).
    void freeState();
    vis_State* state() const { return m_state; }
    // Brings a state whose values lie in coordinate systems by id (system 1) or in element
    // systems given by rotation angles (system 2) into the global system; other states are
    // left as they are. A kit failure is logged and the values stay as they were; true.
    bool configureStateForGlobalResults(vis_State* state, int entityType, int dataType);
    // Each entity's number of values and their total: what the kit stores for it, or when
    // it stores nothing the entity's layout (1, or the element's node count for element-node
    // data) times the values per entity. False for an entity that does not exist.
    bool entityValueCounts(vis_State* state, vis_Connect* connect, const WqIntArray* entities,
                           bool entitiesAreUserIds, int entityType, int subType, std::int64_t& total,
                           WqIntArray& counts);
    // A new node state averaged from an element state (ended by the caller); null on failure.
    vis_State* makeNodeState(vis_Connect* connect, vis_State* elementState);
    // Loads the rotation angles that the current result names into a new auxiliary state
    // and attaches it to the state; false when there are none.
    bool loadDirectionCosines(vdm_LMan* manager, vis_State* state);

    // The current library's connectivity; null when no library is open.
    vis_Connect* connect() const;

private:
    // Takes a pending kit error into m_lastKitError; true when there was one.
    bool takeKitError();
    // A grid function over the library's connectivity, kept until freeState; null without one.
    vis_GridFun* gridFun();
    // The 1-based index of entity i of the list (or i itself without one); 0 when it does
    // not exist.
    int entityIndex(vis_Connect* connect, const WqIntArray* entities, int i, bool userIds, int entityType,
                    int count) const;
    // A whole result read straight from its dataset when the kit would deliver the values
    // it reads unchanged (VdmAccessPlainRead.cpp): read, not such a result (nothing done;
    // the state load reads it), or out of memory.
    enum { kPlainRead, kPlainNotPlain, kPlainFailed };
    // With floats, a dataset of single-precision values is read into them as they are (the
    // doubles are left alone); other datasets are not plain then.
    int readPlainResult(int datasetIndexOfResult, const VdmResultInfo* info, WqRealArray& values,
                        WqFloatArray* floats = nullptr);
    // Logs an error of the result reading, the kit's pending text dropped, and frees the state.
    bool failRead(const std::string& text);

    VdmStateLoader* m_stateLoader = nullptr;
    vis_GridFun* m_gridFun = nullptr;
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
    // The last open's format gives some entities no values (OpenFOAM, EnSight's partial
    // variables): result reading asks each entity's defined status, so that those entities
    // are written undefined rather than 0.
    bool m_entitiesMayLackValues = false;
    bool m_keptMagnitudeSystems = false; // magnitudes or phases were left in local systems
    bool m_displacementFromCoordinates = false;
    bool m_transformToGlobal = true;
    int m_totalDatasetCount = 0;
    int m_baseDatasetCount = 0;
    std::vector<VdmRemeshEntry> m_remeshEntries;
    int m_currentRemesh = -1;
    std::string m_lastKitError;
};
