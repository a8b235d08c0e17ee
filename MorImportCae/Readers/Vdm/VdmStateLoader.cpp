/*
 * Loads result datasets from the kit library and hands them out as flat double arrays, laid out
 * entity by entity. loadModel builds the shared objects once: a library manager, the model with
 * its connectivity, a grid function, the element coordinate-system ids, and one loader state and
 * result property that every read reuses. loadGlobal loads the model if it is not loaded yet,
 * loads a dataset into the loader state, and turns local values into global ones. System 1 uses
 * coordinate systems and ids, and system 2 uses rotation angles. readSections then copies the
 * values of every section, while readAtNodes first averages element values onto the nodes. clear
 * ends everything the loader owns; the destructor and each new loadModel call it.
 */
#include "MorImportCae/Readers/Vdm/VdmStateLoader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmAccess.h"
#include "MorImportCae/Readers/Vdm/VdmDataset.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/system/vsy_Error.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/model/state/vis_StateMap.h"

namespace {

// Value type of the result property that names the rotation-angle dataset ("Link.RotAng"),
// and the one that names the coordinate-system id dataset ("Link.Cid").
constexpr int kRotationAngleLink = 20;
constexpr int kSystemLink = 21;
// Value type of the result property that names the complex part ("Complex").
constexpr int kComplexValue = 11;
// Object type of a rotation-angle state attached to a state.
constexpr int kRotationAngleState = 2091;
// Association type of an entity's coordinate-system id.
constexpr int kSystemAssociation = 4;
// Map method: the plain mean of the elements around a node.
constexpr int kMapMean = 8;

// Looks the logger up by name on every call instead of caching it.
gzn::Logger* Log()
{
    return gzn::LogManager::instance()->logger(gzn::String("mor.comp.ImportCae"));
}

// Entity index k -> ids[k - 1] for the count entities; null when memory runs out.
vis_IdTran* SystemIds(const std::vector<int>& ids, int count)
{
    // Entity i gets ids[i - 1], so ids must hold at least count entries. For example, count 3 with
    // ids {7, 0, 9} gives entity 1 id 7, entity 2 id 0 and entity 3 id 9.
    vis_IdTran* idTran = vis_IdTranBegin();
    if (!idTran)
        return nullptr;
    vis_IdTranDef(idTran, count);
    for (int i = 1; i <= count; ++i)
        vis_IdTranSetId(idTran, i, ids[static_cast<std::size_t>(i - 1)]);
    // One error check after all ids are set; on error the half-built object is ended so nothing
    // leaks.
    if (vsy_ObjectError(idTran)) {
        vis_IdTranEnd(idTran);
        return nullptr;
    }
    return idTran;
}

// Nulls the caller's pointer, so a second call does nothing; clear and the error paths rely on
// this.
void EndState(vis_State*& state)
{
    if (state)
        vis_StateEnd(state);
    state = nullptr;
}

void EndProp(vis_RProp*& prop)
{
    if (prop)
        vis_RPropEnd(prop);
    prop = nullptr;
}

} // namespace

VdmStateLoader::VdmStateLoader(VdmAccess* owner) : m_owner(owner) {}

VdmStateLoader::~VdmStateLoader()
{
    clear();
}

void VdmStateLoader::clear()
{
    // Props and states end first, then the id translation, grid function, model and manager. The
    // connectivity and hash tables are only nulled, because they were fetched from the model and
    // are not ended separately.
    EndProp(m_loaderResultProp);
    EndProp(m_loaderAuxResultProp);
    EndState(m_loaderState);
    EndState(m_loaderAuxState);
    if (m_elementSystems)
        vis_IdTranEnd(m_elementSystems);
    m_elementSystems = nullptr;
    if (m_gridFun)
        vis_GridFunEnd(m_gridFun);
    m_gridFun = nullptr;
    if (m_model) {
        vis_ModelDelete(m_model);
        vis_ModelEnd(m_model);
    }
    m_model = nullptr;
    if (m_libraryManager)
        vdm_LManEnd(m_libraryManager);
    m_libraryManager = nullptr;
    m_connect = nullptr;
    m_coordSystems = nullptr;
    m_elementData = nullptr;
    m_elementCount = 0;
    m_maxElementNodes = 0;
    VdmAccess::kitErrorPending(nullptr); // what the ending objects reported belongs to nobody
}

// ------------------------------------------------------------------------ shared helpers

vis_GridFun* VdmStateLoader::newGridFun(vis_Connect* connect)
{
    // Null when either the connectivity is missing or the grid function cannot be begun.
    if (!connect)
        return nullptr;
    vis_GridFun* gridFun = vis_GridFunBegin();
    if (gridFun)
        vis_ConnectGridFun(connect, gridFun);
    return gridFun;
}

vdm_LMan* VdmStateLoader::newManager(vdm_DataFun* dataFun)
{
    vdm_LMan* manager = vdm_LManBegin();
    if (!manager)
        return nullptr;
    vdm_LManSetParami(manager, LMAN_LIBCONNECT, 1);
    vdm_LManSetObject(manager, VDM_LMAN_DATAFUN, dataFun);
    return manager;
}

// Resolves the dataset by index, defines the property from the dataset's entity and sub type, and
// loads through the given manager. If no manager is given, it uses a temporary one that is ended
// afterwards. It succeeds only when neither the manager nor the state reports an error.
bool VdmStateLoader::loadState(vdm_DataFun* dataFun, vdm_LMan* manager, int datasetIndex, vis_State* state,
                               vis_RProp* resultProp)
{
    if (!dataFun || !state || !resultProp || datasetIndex < 0)
        return false;
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(dataFun, &library);
    vdm_Dataset* dataset = nullptr;
    if (library)
        vdm_LibraryGetDataset(library, datasetIndex, &dataset);
    if (!dataset)
        return false;
    int entityType = 0, subType = 0;
    vdm_DatasetGetEntType(dataset, &entityType, &subType);
    vis_RPropDef(resultProp, entityType, subType);
    vis_RPropSetDataset(resultProp, datasetIndex);
    if (vsy_ObjectError(resultProp))
        return false;
    // own is non-null only when this call created the manager; a manager passed in is borrowed and
    // never ended here.
    vdm_LMan* own = manager ? nullptr : newManager(dataFun);
    vdm_LMan* lman = manager ? manager : own;
    if (!lman)
        return false;
    vsy_ObjectError(lman);
    vdm_LManLoadState(lman, state, resultProp);
    // The result is taken before the temporary manager is ended, so its error is still readable.
    const bool ok = vsy_ObjectError(lman) == 0 && vsy_ObjectError(state) == 0;
    if (own)
        vdm_LManEnd(own);
    return ok;
}

// Entity type 1 means nodes; any other value counts elements (connectivity number 4). The buffer
// holds count + 1 ints, and only the first count go into the translation. For example, 100
// elements give a buffer of 101 ints, and entities 1 to 100 get ids[0] to ids[99].
vis_IdTran* VdmStateLoader::newSystemIds(vis_Connect* connect, int entityType)
{
    if (!connect)
        return nullptr;
    const bool nodes = entityType == 1;
    int count = 0;
    vis_ConnectNumber(connect, nodes ? 1 : 4, &count);
    // A count of zero still builds a translation, just an empty one; only a negative count fails.
    if (count < 0)
        return nullptr;
    std::vector<int> ids;
    try {
        ids.assign(static_cast<std::size_t>(count) + 1, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (nodes)
        vis_ConnectNodeAssocArray(connect, kSystemAssociation, ids.data());
    else
        vis_ConnectElemAssocArray(connect, kSystemAssociation, ids.data());
    return SystemIds(ids, count);
}

// Returns a dataset index only when the result's "Link.Cid" flag is set, the name contains ':' and
// the library search finds exactly one match. For example, a name without ':' returns -1 before
// any search, and two matches also give -1.
int VdmStateLoader::ownSystemDataset(vdm_DataFun* dataFun, vis_RProp* resultProp)
{
    vdm_Library* library = nullptr;
    if (dataFun)
        vdm_DataFunGetLibrary(dataFun, &library);
    if (!library || !resultProp)
        return -1;
    int flag = 0;
    vis_RPropValueFlag(resultProp, kSystemLink, &flag);
    if (!flag)
        return -1;
    char name[VIS_RPROP_TEXT + 1] = {};
    vis_RPropValueString(resultProp, kSystemLink, name);
    if (!std::strchr(name, ':'))
        return -1;
    int index = -1, count = 0;
    vdm_LibrarySearch(library, name, 1, &index, &count);
    return count == 1 ? index : -1;
}

// True only for the three exact complex-part names; any other part, or no "Complex" value at all,
// gives false. loadGlobal skips the transformation when this is true.
bool VdmStateLoader::magnitudeOrPhase(vis_RProp* resultProp)
{
    int flag = 0;
    if (resultProp)
        vis_RPropValueFlag(resultProp, kComplexValue, &flag);
    if (!flag)
        return false;
    char text[VIS_RPROP_TEXT + 1] = {};
    vis_RPropValueString(resultProp, kComplexValue, text);
    return std::strcmp(text, "Magnitude") == 0 || std::strcmp(text, "Phase") == 0 ||
           std::strcmp(text, "MagnitudePhase") == 0;
}

// Without a dataset of its own, the ids come from the connectivity. With one, the dataset must be
// integer and its length must equal the entity count. For example, 500 elements and a dataset of
// length 499 give null, with no fallback to the connectivity ids.
vis_IdTran* VdmStateLoader::resultSystemIds(vdm_DataFun* dataFun, vis_RProp* resultProp, vis_Connect* connect,
                                            int entityType)
{
    const int own = ownSystemDataset(dataFun, resultProp);
    if (own < 0)
        return newSystemIds(connect, entityType);
    int count = 0;
    if (connect)
        vis_ConnectNumber(connect, entityType == 1 ? 1 : 4, &count);
    char name[1024] = {}; // room for any dataset name
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DataFunInqDataset(dataFun, own, name, &length, &rows, &columns, &type);
    if (vdm_DataFunError(dataFun) || type != SYS_INTEGER || count < 1 || length != count)
        return nullptr;
    std::vector<int> ids;
    try {
        ids.assign(static_cast<std::size_t>(count), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    vdm_DataFunReadDataset(dataFun, own, ids.data());
    if (vdm_DataFunError(dataFun))
        return nullptr;
    return SystemIds(ids, count);
}

// Both outputs are nulled first, so the caller sees null on every failed path.
bool VdmStateLoader::loadRotationAngles(vdm_DataFun* dataFun, vdm_LMan* manager, vis_RProp* resultProp,
                                        vis_GridFun* gridFun, vis_State** angles, vis_RProp** anglesProp)
{
    *angles = nullptr;
    *anglesProp = nullptr;
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(dataFun, &library);
    if (!library || !resultProp)
        return false;
    char pattern[VIS_RPROP_TEXT + 1] = {};
    int flag = 0;
    vis_RPropValueFlag(resultProp, kRotationAngleLink, &flag);
    if (!flag)
        return false;
    vis_RPropValueString(resultProp, kRotationAngleLink, pattern);
    int index = -1, count = 0;
    vdm_LibrarySearch(library, pattern, 1, &index, &count);
    // When several datasets match, the index the search returned is used; no match is reported to
    // the kit's error system and fails.
    if (count < 1 || index < 0) {
        vsy_ErrorReportf("VdmStateLoader", SYS_ERROR_VALUE, "Dataset not found= %s", pattern);
        return false;
    }
    vis_State* state = vis_StateBegin();
    vis_RProp* prop = vis_RPropBegin();
    // On success the caller takes ownership of the state and property. On any failure both are
    // ended; EndState and EndProp accept the null that a failed Begin leaves.
    if (state && prop) {
        vis_StatePre(state, 4);
        vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridFun);
        if (loadState(dataFun, manager, index, state, prop)) {
            *angles = state;
            *anglesProp = prop;
            return true;
        }
    }
    EndState(state);
    EndProp(prop);
    return false;
}

// Builds a node state over every node of the connectivity and fills it with vis_StateMap from the
// element state, using the plain mean. The caller owns the result; null is returned when either
// state reports an error.
vis_State* VdmStateLoader::newNodeState(vis_Connect* connect, vis_GridFun* gridFun, vis_State* source)
{
    if (!connect || !gridFun || !source)
        return nullptr;
    int nodes = 0;
    vis_ConnectNumber(connect, 1, &nodes);
    int count = 0, entityType = 0, subType = 0, dataType = 0;
    vis_StateInq(source, &count, &entityType, &subType, &dataType);
    vis_State* state = vis_StateBegin();
    if (!state)
        return nullptr;
    // The source's own data type: a tensor state for tensors, as other types must keep
    // their number of values per point to be mapped at all.
    vis_StateDef(state, nodes, 1, 0, dataType);
    vis_StateSetParami(state, VIS_STATE_MAPMETHOD, kMapMean);
    vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridFun);
    vis_StateSetDerive(state, dataType);
    vis_StateMap(state, source, nullptr);
    vis_StateSetSection(state, 0);
    if (vsy_ObjectError(state) || vsy_ObjectError(source)) {
        vis_StateEnd(state);
        return nullptr;
    }
    return state;
}

// ------------------------------------------------------------------------ the loader's model

bool VdmStateLoader::loadModel()
{
    // Starts from an empty loader, so a reload never mixes objects of two models. Each failure
    // below clears again, and m_model is non-null only after full success; loadGlobal tests
    // exactly that.
    clear();
    vdm_DataFun* dataFun = m_owner ? m_owner->dataFun() : nullptr;
    if (!dataFun || !m_owner->isOpen())
        return false;
    m_libraryManager = newManager(dataFun);
    m_model = vis_ModelBegin();
    if (!m_libraryManager || !m_model) {
        clear();
        return false;
    }
    vdm_LManLoadModel(m_libraryManager, m_model);
    if (vsy_ObjectError(m_libraryManager)) {
        clear();
        return false;
    }
    void* object = nullptr;
    vis_ModelGetObject(m_model, VIS_OBJ_CONNECT, &object);
    m_connect = static_cast<vis_Connect*>(object);
    if (!m_connect) {
        clear();
        return false;
    }
    // m_elementCount later bounds how many entities readSections copies.
    vis_ConnectNumber(m_connect, 4, &m_elementCount);
    vis_ConnectMaxElemNode(m_connect, &m_maxElementNodes);
    m_gridFun = newGridFun(m_connect);
    vis_ModelGetHashTable(m_model, VIS_OBJ_COORDSYS, &m_coordSystems);
    vis_ModelGetHashTable(m_model, VIS_OBJ_ELEMDAT, &m_elementData);
    // These are the connectivity ids used for every system-1 read whose result has no ids of its
    // own.
    m_elementSystems = newSystemIds(m_connect, 4);
    m_loaderState = vis_StateBegin();
    m_loaderResultProp = vis_RPropBegin();
    if (!m_gridFun || !m_elementSystems || !m_loaderState || !m_loaderResultProp) {
        clear();
        return false;
    }
    // The loader state is prepared once for elements and reused by every read.
    vis_StatePre(m_loaderState, 4);
    vis_StateSetObject(m_loaderState, VIS_OBJ_GRIDFUN, m_gridFun);
    // Kit errors raised while the model loaded are dropped, so the first read's check sees only
    // its own.
    VdmAccess::kitErrorPending(nullptr);
    return true;
}

// Loads the model on first use. Results in other systems, or complex magnitude or phase parts,
// come back as loaded without transformation.
bool VdmStateLoader::loadGlobal(const VdmDataset& dataset)
{
    if (!dataset.isValid())
        return false;
    if (!m_model && !loadModel())
        return false;
    const int index = dataset.index();
    if (!loadState(m_owner->dataFun(), m_libraryManager, index, m_loaderState, m_loaderResultProp))
        return false;
    vis_StateSetDerive(m_loaderState, 2);
    vis_StateSetSection(m_loaderState, 0);
    if (vsy_ObjectError(m_loaderState))
        return false;

    int system = 0;
    vis_StateGetSystem(m_loaderState, &system);
    if ((system != 1 && system != 2) || magnitudeOrPhase(m_loaderResultProp))
        return true;
    vis_StateSetObject(m_loaderState, VIS_OBJ_GRIDFUN, m_gridFun);
    // A result that names its own system ids takes those, for this read only.
    std::unique_ptr<vis_IdTran, void (*)(vis_IdTran*)> ownSystems(nullptr, vis_IdTranEnd);
    if (system == 1) {
        vis_IdTran* systems = m_elementSystems;
        if (ownSystemDataset(m_owner->dataFun(), m_loaderResultProp) >= 0) {
            int entityType = 0, subType = 0, count = 0, dataType = 0;
            vis_StateInq(m_loaderState, &count, &entityType, &subType, &dataType);
            ownSystems.reset(resultSystemIds(m_owner->dataFun(), m_loaderResultProp, m_connect, entityType));
            systems = ownSystems.get();
        }
        vis_StateSetHashTable(m_loaderState, VIS_OBJ_COORDSYS, m_coordSystems);
        vis_StateSetHashTable(m_loaderState, VIS_OBJ_ELEMDAT, m_elementData);
        vis_StateSetObject(m_loaderState, VIS_OBJ_IDTRAN, systems);
    } else {
        // The previous read's angle state is ended here. The new one stays as a member because the
        // loader state refers to it until the next read or clear.
        EndState(m_loaderAuxState);
        EndProp(m_loaderAuxResultProp);
        if (loadRotationAngles(m_owner->dataFun(), m_libraryManager, m_loaderResultProp, m_gridFun,
                               &m_loaderAuxState, &m_loaderAuxResultProp))
            vis_StateSetObject(m_loaderState, kRotationAngleState, m_loaderAuxState);
    }
    vis_StateTransform(m_loaderState, 0, nullptr);
    vis_StateSetDerive(m_loaderState, 2);
    // Puts the shared ids back so the loader state does not keep a pointer to ownSystems, which is
    // ended on return.
    if (ownSystems)
        vis_StateSetObject(m_loaderState, VIS_OBJ_IDTRAN, m_elementSystems);
    std::string text;
    // The bitwise | evaluates both sides, so the pending kit text is always fetched and cleared,
    // even when the state already reports an error.
    if (VdmAccess::kitErrorPending(&text) | (vsy_ObjectError(m_loaderState) != 0)) {
        // The values stay in their local systems; the read goes on, as the result reading does.
        Log()->error(gzn::String(("Error setting up local > global transformation. Vdm : " + text).c_str()),
                     GZN_CODE_LOCATION);
    }
    return true;
}

// Sums sections × nodes × derived values over each entity; nodes count only for element-node
// results (sub type 1, not nodes). For example, 2 elements with 3 sections, 4 nodes and 6 values
// give 144. The sum fails on negative counts or above INT_MAX, since the array is allocated with
// an int.
bool VdmStateLoader::totalValueCount(vis_State* state, int entityType, int subType, std::int64_t& total) const
{
    total = 0;
    int count = 0, parent = 0, child = 0, dataType = 0;
    vis_StateInq(state, &count, &parent, &child, &dataType);
    int perValue = 0;
    vis_StateNumDerive(state, &perValue);
    for (int i = 1; i <= count; ++i) {
        int data = 0, points = 0, sections = 0;
        vis_StateDataNum(state, i, &data, &points, &sections);
        const int nodes = entityType != 1 && subType == 1 ? vis_GridFun_NumElemNode(m_gridFun, i) : 1;
        if (sections < 0 || nodes < 0 || perValue < 0)
            return false;
        total += static_cast<std::int64_t>(sections) * nodes * perValue;
        if (total > INT_MAX)
            return false;
    }
    return true;
}

// Writes one block per entity, back to back, using the same size formula as totalValueCount;
// entities whose size is 0 or less add nothing.
bool VdmStateLoader::copyValues(vis_State* state, int count, int subType, WqRealArray& values) const
{
    int perValue = 0;
    vis_StateNumDerive(state, &perValue);
    int most = 0, mostPoints = 0, mostSections = 0;
    vis_StateDataMax(state, &most, &mostPoints, &mostSections);
    std::vector<double> work;
    const std::int64_t total = values.GetCount();
    double* out = values.GetData();
    std::int64_t p = 0;
    for (int i = 1; i <= count; ++i) {
        int data = 0, points = 0, sections = 0;
        vis_StateDataNum(state, i, &data, &points, &sections);
        const int nodes = subType == 1 ? vis_GridFun_NumElemNode(m_gridFun, i) : 1;
        const std::int64_t n = static_cast<std::int64_t>(sections) * nodes * perValue;
        if (n <= 0)
            continue;
        // Stops before any block would run past the allocated array.
        if (n > total - p)
            return false;
        // When the kit delivers exactly the layout's count, it writes straight into the output.
        if (data == n) {
            vis_StateDatadv(state, 1, &i, out + p);
        } else {
            // The kit delivers another count than the layout asks: through a buffer that
            // holds any entity's delivery, and only the entity's own share is kept.
            try {
                // The buffer is reused across entities and sized to the largest of the state's
                // maximum, this delivery and the block. For example, data 8 and n 6 give 8
                // doubles, and the first 6 are kept.
                work.assign(static_cast<std::size_t>(std::max<std::int64_t>({most, data, n})), 0.0);
            } catch (const std::bad_alloc&) {
                return false;
            }
            vis_StateDatadv(state, 1, &i, work.data());
            std::memcpy(out + p, work.data(), static_cast<std::size_t>(n) * sizeof(double));
        }
        p += n;
    }
    // A single error check on the state covers every vis_StateDatadv call above.
    return vsy_ObjectError(state) == 0;
}

void VdmStateLoader::logFailure(const VdmDataset& dataset) const
{
    // Fetches and clears the pending kit error, so its text is logged once and not seen again by
    // the next read.
    std::string text;
    VdmAccess::kitErrorPending(&text);
    std::string line = "Error loading state from dataset " + dataset.name();
    if (!text.empty())
        line += ". Vdm : " + text;
    Log()->error(gzn::String(line.c_str()), GZN_CODE_LOCATION);
}

// ------------------------------------------------------------------------ reads

bool VdmStateLoader::readSections(const VdmDataset& dataset, WqRealArray& values)
{
    // Sizes the array from every entity the state holds, but copies at most the model's element
    // count.
    if (!dataset.isValid())
        return false;
    if (!loadGlobal(dataset)) {
        logFailure(dataset);
        return false;
    }
    int count = 0, entityType = 0, subType = 0, dataType = 0;
    vis_StateInq(m_loaderState, &count, &entityType, &subType, &dataType);
    std::int64_t total = 0;
    if (!totalValueCount(m_loaderState, entityType, subType, total) ||
        !values.Alloc(static_cast<int>(total), -1, true) ||
        !copyValues(m_loaderState, std::min(count, m_elementCount), subType, values)) {
        logFailure(dataset);
        return false;
    }
    // Clears kit errors left on success, so the next read starts clean.
    VdmAccess::kitErrorPending(nullptr);
    return true;
}

bool VdmStateLoader::readAtNodes(const VdmDataset& dataset, WqRealArray& values)
{
    if (!dataset.isValid())
        return false;
    if (!loadGlobal(dataset)) {
        logFailure(dataset);
        return false;
    }
    // The node state lives only for this read and is ended on every path below.
    vis_State* nodeState = newNodeState(m_connect, m_gridFun, m_loaderState);
    std::int64_t total = 0;
    int count = 0, entityType = 0, subType = 0, dataType = 0;
    if (nodeState)
        vis_StateInq(nodeState, &count, &entityType, &subType, &dataType);
    // Entity type 1 and sub type 0 give one block of derived values per node.
    const bool ok = nodeState && totalValueCount(nodeState, 1, 0, total) &&
                    values.Alloc(static_cast<int>(total), -1, true) &&
                    copyValues(nodeState, count, 0, values);
    EndState(nodeState);
    if (!ok) {
        logFailure(dataset);
        return false;
    }
    VdmAccess::kitErrorPending(nullptr);
    return true;
}
