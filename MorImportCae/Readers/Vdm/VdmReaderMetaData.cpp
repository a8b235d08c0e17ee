// The kit reader's meta data: model texts, element sets, one description per result dataset,
// result ids, load cases and states, result sections.
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <utility>

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmDataset.h"
#include "MorImportCae/Readers/Vdm/VdmReader.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "MorImportCae/Readers/Vdm/VdmResultSectionInfo.h"

namespace {

// Dataset names starting with this prefix are remesh libraries; createResultInfos scans their
// datasets through scanRemeshLibrary instead of treating the name itself as a result, comparing
// sizeof minus one characters so the terminating null is left out.
const char kRemeshPrefix[] = "REMESH.L:";

// Every byte up to and including the space, plus DEL, counts as trimmable; bytes above 0x7F are
// kept, which is why callers cast to unsigned char before calling.
bool IsBlankOrControl(unsigned char c)
{
    return c <= 0x20 || c == 0x7F;
}

// Every occurrence of `what` (without its leading blanks) removed, then blanks and control
// characters trimmed at both ends: "Stress - Vibration mode" and "- Vibration mode" alone
// lose the ending alike.
std::string CleanContents(std::string text, const char* ending)
{
    while (*ending == ' ')
        ++ending;
    const std::string what(ending);
    // The search resumes at the erase point, where the text after the removed occurrence now
    // begins, so no following character is skipped.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    // Trimming works on indices and takes one substring at the end; text made only of blanks or
    // controls leaves begin equal to end and yields an empty string.
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlankOrControl(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && IsBlankOrControl(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

// Order matters: getModelMetaData reads m_resultInfos before getResultMetaData rebuilds them,
// getResultSectionMetaData lists the section managers that the rebuild creates, and
// getStateMetaData numbers states from the case and step indices that the rebuild renumbered.
bool VdmReader::GetMetaData(QelRDatabaseInfo& info, WqProgress* /*progress*/, WqError* /*error*/)
{
    // The lambda logs only when the logger level admits errors, yet always returns false, so each
    // step can simply return fail(...).
    const auto fail = [this](const char* message) {
        if (m_logger->level() >= gzn::Logger::LEVEL_ERROR)
            m_logger->error(gzn::String(message), GZN_CODE_LOCATION);
        return false;
    };
    // Only std::bad_alloc is turned into a logged failure; the plain new calls in the helpers
    // throw it, while any other exception leaves this method.
    try {
        if (!getModelMetaData(&info))
            return fail("Error getting model metadata");
        info.analysisType = 4;
        if (!getFRGeometryMetaData(&info.geometries))
            return fail("Error getting geometry metadata");
        if (!getSetMetaData(&info.sets))
            return fail("Error getting set metadata");
        if (!getResultMetaData(&info.results))
            return fail("Error reading result metadata");
        if (!getResultSectionMetaData(&info.sections))
            return fail("Error reading result section metadata");
        if (!getStateMetaData(&info.states))
            return fail("Error reading result case (state) metadata");
    } catch (const std::bad_alloc&) {
        return fail("Out of memory reading the meta data");
    }
    return true;
}

bool VdmReader::getModelMetaData(QelRDatabaseInfo* info)
{
    if (!info)
        return false;
    // Both texts are cleared first, so with no titled dataset the model name and the third text
    // stay empty.
    info->modelName = WqString(L"");
    info->text3 = WqString(L"");
    // The descriptions of the previous build: the first dataset that carries a title.
    for (const VdmResultInfo* result : m_resultInfos) {
        const VdmDataset dataset = m_vdmAccess.dataset(result->datasetName());
        std::string title;
        // Datasets without a Title are skipped; the subtitle is taken only from the first titled
        // dataset, and a missing subtitle there keeps the text empty.
        if (!dataset.attributeString("Title", title))
            continue;
        info->modelName = WqString(title.c_str());
        std::string subtitle;
        if (dataset.attributeString("Subtitle", subtitle))
            info->text3 = WqString(subtitle.c_str());
        break;
    }
    return true;
}

bool VdmReader::getSetMetaData(QelROwnedList<QelRSetInfo>* sets)
{
    if (!sets)
        return false;
    // Only element set datasets are listed; the id is parsed from the text after the first colon,
    // e.g. "SET.ELEM.T:12" gives 12.
    for (int index : m_vdmAccess.findDatasets(WqString(L"SET.ELEM.T:*"))) {
        const VdmDataset dataset = m_vdmAccess.datasetAt(index);
        if (!dataset.isValid())
            continue;
        const std::string name = dataset.name();
        const int id = WqString(name.c_str() + std::min(name.size(), name.find(':') + 1)).ToInt(0);
        // When Add fails the list has not taken the set, so it is deleted here; sets added earlier
        // stay in the list.
        QelRSetInfo* set = new QelRSetInfo;
        set->id = id;
        set->itemType = 4;
        std::string text;
        // Without a Name attribute the set is named after its id, e.g. "Element set ID 12".
        set->name = dataset.attributeString("Name", text) ? WqString(text.c_str())
                                                          : WqString::Format("Element set ID %d", id);
        if (sets->Add(set) < 0) {
            delete set;
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------------------ result descriptions

bool VdmReader::readResultMetaData()
{
    // The mesh that the geometry last chose stays current: the model sizes are its.
    const int current = m_vdmAccess.currentRemesh();
    // Clearing the selection first lets createResultInfos walk the top-level datasets;
    // deleteResultInfos drops the infos of the previous build.
    m_vdmAccess.clearRemesh();
    deleteResultInfos();
    // The chain stops at the first failing step, but the remesh selection below is restored either
    // way.
    const bool ok = createResultInfos(m_vdmAccess.library()) && assignResultIds() && renumberStateIndices() &&
                    buildAllResultSections();
    // A saved value of -1 means no library was selected, so the selection is cleared rather than
    // set.
    if (current == -1)
        m_vdmAccess.clearRemesh();
    else
        m_vdmAccess.selectRemesh(current);
    return ok;
}

bool VdmReader::createResultInfos(vdm_Library* library)
{
    if (!library)
        return false;
    // count is the running index handed to each new info; it is shared with the remesh libraries
    // so indices continue across them.
    int count = 0;
    const int n = m_vdmAccess.numDatasets();
    const bool debug = m_logger->level() >= gzn::Logger::LEVEL_DEBUG;
    for (int i = 0; i < n; ++i) {
        const VdmDataset dataset = m_vdmAccess.datasetAt(i);
        if (!dataset.isValid())
            continue;
        const std::string name = dataset.name();
        if (debug)
            m_logger->debug(gzn::String("VDM : found dataset %1").arg(name.c_str()), GZN_CODE_LOCATION);
        bool ok;
        if (name.compare(0, sizeof kRemeshPrefix - 1, kRemeshPrefix) == 0) {
            // A library name that cannot be resolved, or a failing scan, ends the whole walk with
            // false.
            const int entry = m_vdmAccess.remeshIndexOf(name);
            ok = entry >= 0 && scanRemeshLibrary(entry, count);
        } else {
            ok = scanDataset(dataset, count, -1);
        }
        if (!ok)
            return false;
    }
    // Names are made unique only once every dataset, including those of the remesh libraries, has
    // been collected.
    makeResultNamesUnique();
    return true;
}

bool VdmReader::scanRemeshLibrary(int entry, int& count)
{
    // The selection is checked by reading it back; if it did not take, no dataset is scanned and
    // false is returned.
    m_vdmAccess.selectRemesh(entry);
    bool ok = m_vdmAccess.currentRemesh() == entry;
    const int n = ok ? m_vdmAccess.numDatasets() : 0;
    for (int i = 0; ok && i < n; ++i) {
        const VdmDataset dataset = m_vdmAccess.datasetAt(i);
        if (dataset.isValid())
            ok = scanDataset(dataset, count, entry);
    }
    // The selection is always cleared afterwards, because the caller goes on indexing top-level
    // datasets with datasetAt.
    m_vdmAccess.clearRemesh();
    return ok;
}

bool VdmReader::scanDataset(const VdmDataset& dataset, int& count, int remeshIndex)
{
    // Datasets whose suffix maps to location -99, or that are not result datasets, are skipped
    // without error.
    if (VdmDataset::locationFromSuffix(dataset.name()) == -99 ||
        !dataset.isResultDataset(m_displacementFromCoordinates))
        return true;
    VdmResultInfo* info = createResultInfo(dataset, count, remeshIndex);
    if (!info)
        return false;
    // An info whose display name came out empty is dropped without advancing count, so indices
    // stay dense.
    if (info->displayName().empty()) {
        delete info;
        return true;
    }
    m_resultInfos.push_back(info);
    ++count;
    // Kind 7 is described a second time as kind 1 under the next index; getResultMetaData relies
    // on this pair.
    if (info->resultKind() == 7) {
        // The deleted-element flags are offered as a scalar as well.
        VdmResultInfo* scalar = createResultInfo(dataset, count, remeshIndex);
        if (!scalar)
            return false;
        scalar->setResultKind(1);
        m_resultInfos.push_back(scalar);
        ++count;
    }
    return true;
}

VdmResultInfo* VdmReader::createResultInfo(const VdmDataset& dataset, int index, int remeshIndex)
{
    // Allocation uses nothrow, so a failure yields null, which scanDataset turns into false.
    VdmResultInfo* info = new (std::nothrow) VdmResultInfo(index);
    if (!info)
        return nullptr;
    const std::string name = dataset.name();
    info->setDatasetName(name);
    info->setNumEntities(dataset.numEntities());
    info->setNumRows(dataset.numRows());
    info->setLength(dataset.length());
    info->setRemeshIndex(remeshIndex);

    // Strain type and complex text are only collected in the loop and applied after it, once the
    // kind and display name are final.
    std::string strainType, complex;
    bool hasComplex = false;
    const int attributes = dataset.numAttributes();
    for (int a = 0; a < attributes; ++a) {
        const std::string key = dataset.attributeName(a);
        std::string text;
        float value = 0.0f;
        if (key == "Contents") {
            if (dataset.attributeString(a, text))
                info->setDisplayName(CleanContents(text, VdmDataset::kVibrationModeSuffix));
        } else if (key == "DataType") {
            if (dataset.attributeString(a, text))
                info->setDataType(text);
        } else if (key == "Time" || key == "Frequency" || key == VdmDataset::kLoadFactorAttribute) {
            if (dataset.attributeFloat(a, value)) {
                // Time maps to state kind 1, Frequency to 2 and the load factor to 3; if several
                // are present, the last one read wins.
                info->setStateKind(key == "Time" ? 1 : key == "Frequency" ? 2 : 3);
                info->setStateValue(value);
            }
        } else if (key == "StrainType") {
            if (dataset.attributeString(a, text))
                strainType = text;
        } else if (key == "Link.Section" || key == "Link.Layers") {
            if (dataset.attributeString(a, text)) {
                // The linked dataset name is resolved to an index in the library currently
                // selected, which is why remesh libraries are selected while they are scanned.
                const int link = m_vdmAccess.datasetIndex(text);
                if (key == "Link.Section")
                    info->setSectionLink(link);
                else
                    info->setLayersLink(link);
            }
        } else if (key == "Complex") {
            if (dataset.attributeString(a, text)) {
                complex = text;
                hasComplex = true;
            }
        }
    }
    // Datasets named "X.N..." get the name "Displacement" and kind 3, overriding whatever Contents
    // gave.
    if (name.compare(0, 3, "X.N") == 0) {
        info->setDisplayName("Displacement");
        info->setResultKind(3);
    }
    if (info->baseName() == "DELETED.E")
        info->setResultKind(7);
    // The complex text is appended without a space, e.g. "Displacement" with Complex "Imaginary"
    // becomes "Displacement(Imaginary)".
    if (hasComplex)
        info->setDisplayName(info->displayName() + "(" + complex + ")");
    // Only kind 5 gets a strain kind: "Engineering" gives 2, while any other text, or no
    // StrainType attribute, gives 1.
    if (info->resultKind() == 5)
        info->setStrainKind(strainType == "Engineering" ? 2 : 1);

    const int code = dataset.dataType();
    // A unit name is set only when a unit table is loaded, the kind is not -99 and the unit index
    // falls inside the table.
    if (!m_unitNames.empty() && info->resultKind() != -99) {
        const int unit = VdmResultInfo::unitIndexOfType(code);
        if (unit >= 0 && static_cast<std::size_t>(unit) < m_unitNames.size())
            info->setUnitName(m_unitNames[static_cast<std::size_t>(unit)]);
    }
    info->setTypeName(VdmResultInfo::resultTypeName(code));
    info->setCaseIndex(info->nameIndex(1));
    info->setStepIndex(info->nameIndex(2));
    // These -1 markers are filled in later by buildResultSectionsInfo, assignResultIds and
    // buildStates.
    info->setSectionsRemeshIndex(-1);
    info->setResultId(-1);
    info->setStateId(-1);
    return info;
}

// Example: two "Stress" infos at the same location make the second "Stress*"; at different
// locations both get a location suffix and the earlier one is re-keyed under its new name.
void VdmReader::makeResultNamesUnique()
{
    if (!m_uniqueResultNames)
        return;
    // The first info of each name so far: with many states of a result the names repeat,
    // and a map keeps the walk from being quadratic.
    std::map<std::string, std::size_t> first;
    for (std::size_t k = 0; k < m_resultInfos.size(); ++k) {
        VdmResultInfo* info = m_resultInfos[k];
        const auto match = first.find(info->displayName());
        if (match != first.end()) {
            const std::size_t j = match->second;
            VdmResultInfo* earlier = m_resultInfos[j];
            if (earlier->location() == info->location()) {
                info->displayName() += "*";
            } else {
                earlier->appendLocationSuffix();
                info->appendLocationSuffix();
                // The earlier entry now goes by its new name.
                first.erase(match);
                first.emplace(earlier->displayName(), j);
            }
        }
        // emplace leaves an existing key alone, so the map keeps the earliest index of each name.
        first.emplace(info->displayName(), k);
    }
}

bool VdmReader::assignResultIds()
{
    // Ids are dense and given in order of first appearance of each (section link, base name) pair,
    // e.g. (-1,"S"), (-1,"S"), (3,"S") receive 0, 0 and 1.
    std::map<std::pair<int, std::string>, int> ids;
    for (VdmResultInfo* info : m_resultInfos) {
        const auto key = std::make_pair(info->sectionLink(), info->baseName());
        const auto found = ids.find(key);
        if (found != ids.end()) {
            info->setResultId(found->second);
            continue;
        }
        // The map size before insertion is the next free id.
        const int id = static_cast<int>(ids.size());
        ids.emplace(key, id);
        info->setResultId(id);
        // The "Reader ID" property is set only on the first info of each id.
        info->setProperty(WqString(L"Reader ID"), WqString::Format("%d", id));
    }
    return true;
}

bool VdmReader::renumberStateIndices()
{
    if (m_resultInfos.empty())
        return true;
    // Unless case indices are kept, they are shifted so the lowest becomes 1: cases 0..4 become
    // 1..5, and a lowest case of 3 shifts everything by -2.
    if (!keepCaseIndices()) {
        int lowest = INT_MAX;
        for (const VdmResultInfo* info : m_resultInfos)
            lowest = std::min(lowest, info->caseIndex());
        if (lowest != 1) {
            // Shifting by 1 - lowest cannot overflow unless the highest case is near INT_MAX.
            const long long shift = 1LL - lowest;
            for (VdmResultInfo* info : m_resultInfos) {
                const long long shifted = info->caseIndex() + shift;
                if (shifted > INT_MAX)
                    return false;
                info->setCaseIndex(static_cast<int>(shifted));
            }
        }
    }
    // Case and step swap places when forced, or when no info has a step above 0: case 2 with step
    // 0 becomes case 0 with step 2.
    const bool anyStep = std::any_of(m_resultInfos.begin(), m_resultInfos.end(),
                                     [](const VdmResultInfo* info) { return info->stepIndex() > 0; });
    if (useFirstIndexAsStep() || !anyStep) {
        for (VdmResultInfo* info : m_resultInfos) {
            const int caseIndex = info->caseIndex();
            info->setCaseIndex(info->stepIndex());
            info->setStepIndex(caseIndex);
        }
    }
    // Steps run on over the remesh libraries: each library starts after the steps of the
    // libraries before it.
    int highest = -1;
    for (const VdmResultInfo* info : m_resultInfos)
        highest = std::max(highest, info->remeshIndex());
    // A highest value below 0 means every info is top-level, so no offsets are needed.
    if (highest < 0 || !remeshStepsRestart())
        return true;
    // Slot 0 holds the top-level infos (remesh -1) and slot r+1 holds library r, hence highest + 2
    // slots.
    std::vector<long long> lastStep(static_cast<std::size_t>(highest) + 2, 0);
    for (const VdmResultInfo* info : m_resultInfos) {
        long long& last = lastStep[static_cast<std::size_t>(info->remeshIndex() + 1)];
        last = std::max<long long>(last, info->stepIndex());
    }
    std::vector<long long> offset(lastStep.size(), 0);
    // Offsets are running sums of the last steps: a top level ending at step 5 and library 0 at
    // step 3 give library 0 an offset of 5 and library 1 an offset of 8, so step 2 of library 0
    // becomes 7.
    for (std::size_t r = 1; r < lastStep.size(); ++r)
        offset[r] = offset[r - 1] + lastStep[r - 1];
    for (VdmResultInfo* info : m_resultInfos) {
        const long long step = info->stepIndex() + offset[static_cast<std::size_t>(info->remeshIndex() + 1)];
        if (step > INT_MAX)
            return false;
        info->setStepIndex(static_cast<int>(step));
    }
    return true;
}

bool VdmReader::buildAllResultSections()
{
    // Only the first info of each section link builds its manager; infos without a link, or whose
    // link already has a manager, are passed over.
    for (VdmResultInfo* info : m_resultInfos) {
        if (info->sectionLink() < 0 || findSectionManager(info->sectionLink()))
            continue;
        // A result of a remesh library names the datasets of that library and describes its
        // elements.
        if (info->remeshIndex() == -1)
            m_vdmAccess.clearRemesh();
        else
            m_vdmAccess.selectRemesh(info->remeshIndex());
        // The library is selected before building so the section datasets and element count are
        // those of the info's mesh; a selection that does not take fails the build.
        if (m_vdmAccess.currentRemesh() != info->remeshIndex() || !buildResultSectionsInfo(info))
            return false;
    }
    return true;
}

bool VdmReader::buildResultSectionsInfo(VdmResultInfo* info)
{
    const bool logErrors = m_logger->level() >= gzn::Logger::LEVEL_ERROR;
    if (info->sectionLink() < 0) {
        if (logErrors)
            m_logger->error("Link.Section reference not found.", GZN_CODE_LOCATION);
        return false;
    }
    const VdmDataset dataset = m_vdmAccess.dataset(info->datasetName());
    std::string sectionName;
    if (!dataset.attributeString("Link.Section", sectionName)) {
        if (logErrors)
            m_logger->error(gzn::String("Error reading attribute 'Link.Section' in dataset %1")
                                .arg(info->datasetName().c_str()),
                            GZN_CODE_LOCATION);
        return false;
    }
    // An existing manager for the link is reused; otherwise a new one is created and kept in
    // m_sectionManagers.
    VdmResultSectionInfoManager* manager = findSectionManager(info->sectionLink());
    if (!manager) {
        manager = new VdmResultSectionInfoManager(info->sectionLink());
        m_sectionManagers.push_back(manager);
    }
    std::vector<int> sectionCodes, layerCodes;
    if (!m_vdmAccess.dataset(sectionName).read(sectionCodes))
        return false;
    // Layer codes are read only when the info has a layers link; otherwise build receives an empty
    // vector.
    if (info->layersLink() >= 0) {
        std::string layersName;
        if (!dataset.attributeString("Link.Layers", layersName)) {
            if (logErrors)
                m_logger->error(gzn::String("Error reading attribute 'Link.Layers' in dataset %1")
                                    .arg(info->datasetName().c_str()),
                                GZN_CODE_LOCATION);
            return false;
        }
        if (!m_vdmAccess.dataset(layersName).read(layerCodes))
            return false;
    }
    // The manager describes the elements of the current mesh, whichever result of the link
    // had it built: every result of the link knows for which mesh.
    if (!manager->build(sectionCodes, layerCodes, m_vdmAccess.elementCount())) {
        // A failed build clears the manager, which stays registered.
        manager->clear();
        return false;
    }
    // Every info sharing the link records the mesh the manager was built for.
    const int mesh = m_vdmAccess.currentRemesh();
    for (VdmResultInfo* other : m_resultInfos)
        if (other->sectionLink() == info->sectionLink())
            other->setSectionsRemeshIndex(mesh);
    info->setSectionsRemeshIndex(mesh);
    return true;
}

bool VdmReader::getResultMetaData(QelRResultInfoPtrArray* results)
{
    // readResultMetaData rebuilds all infos, ids, state indices and sections on each call.
    if (!results || !readResultMetaData())
        return false;
    // One description per result id, that of its first dataset; the kind it was described
    // with is kept. The deleted-element flags are the one result described twice: their
    // scalar copy shares their id (the database tells the two apart by kind), and without a
    // description of its own the flags would reach the database only as element visibility.
    std::map<int, int> described;
    for (const VdmResultInfo* info : m_resultInfos) {
        const auto found = described.find(info->resultId());
        if (found == described.end()) {
            described.emplace(info->resultId(), info->resultKind());
        } else if (found->second == 7 && info->resultKind() == 1) {
            found->second = 1; // the copy is described once, by its first dataset
        } else {
            continue;
        }
        QelRResultInfo* result = new QelRResultInfo;
        // Infos without a section link receive no manager here.
        if (!info->fillResultInfo(*result, findSectionManager(info->sectionLink()))) {
            delete result;
            return false;
        }
        // The id is set after fillResultInfo, so it is always the info's result id.
        result->id = info->resultId();
        if (results->Add(result) < 0) {
            delete result;
            return false;
        }
    }
    return true;
}

bool VdmReader::getResultSectionMetaData(QelROwnedList<QelRSectionInfo>* sections)
{
    if (!sections)
        return false;
    // Managers are appended in the order they were created.
    for (const VdmResultSectionInfoManager* manager : m_sectionManagers)
        if (!manager->appendSectionInfos(*sections))
            return false;
    return true;
}

bool VdmReader::buildStates()
{
    // The set removes duplicate (geometry, case, step) keys and orders them; id is fixed at 0 so
    // it never tells keys apart.
    std::set<VdmStateEntry> keys;
    for (const VdmResultInfo* info : m_resultInfos) {
        VdmStateEntry key;
        key.id = 0;
        key.geometryId = info->remeshIndex() + 1;
        key.caseIndex = info->caseIndex();
        key.stepIndex = info->stepIndex();
        keys.insert(key);
    }
    m_states.assign(keys.begin(), keys.end());
    std::map<VdmStateEntry, int> idOfKey;
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        // Each key is stored in the map before its id is set, so its map key keeps id 0 and
        // matches the lookup keys built below; ids run from 1000 in set order.
        idOfKey.emplace(m_states[i], 1000 + static_cast<int>(i));
        m_states[i].id = 1000 + static_cast<int>(i);
    }
    // Each info belongs to the state of its own geometry, case and step (two libraries can
    // hold equal case and step numbers when no step is numbered).
    for (VdmResultInfo* info : m_resultInfos) {
        VdmStateEntry key;
        key.id = 0;
        key.geometryId = info->remeshIndex() + 1;
        key.caseIndex = info->caseIndex();
        key.stepIndex = info->stepIndex();
        // operator[] always finds the key, since every info's key went into the set.
        info->setStateId(idOfKey[key]);
    }
    m_vdmAccess.clearRemesh();
    return true;
}

bool VdmReader::getStateMetaData(QelROwnedList<QelRStateInfo>* states)
{
    if (!states || !buildStates())
        return false;
    const std::vector<int> cases = loadCaseIds();
    // Without any info, a single state with id 1 named "Initial geometry" is listed.
    if (m_states.empty()) {
        QelRStateInfo* state = new QelRStateInfo;
        state->id = 1;
        state->name = WqString(L"Initial geometry");
        if (states->Add(state) < 0) {
            delete state;
            return false;
        }
        return true;
    }
    const bool ignoreCases = ignoreLoadCases();
    if (!ignoreCases) {
        const std::string typeName = getStateTypeName();
        // One group state per load case, named by the type name, a space and the case number, e.g.
        // case 3 ends in " 3".
        for (int c : cases) {
            QelRStateInfo* group = new QelRStateInfo;
            group->id = c;
            group->name = WqString((typeName + " " + std::to_string(c)).c_str());
            group->isGroup = true;
            if (states->Add(group) < 0) {
                delete group;
                return false;
            }
        }
    }
    // The first description of every state, in one walk.
    std::map<int, const VdmResultInfo*> firstOfState;
    std::map<int, std::vector<int>> idsOfState;
    for (const VdmResultInfo* info : m_resultInfos) {
        firstOfState.emplace(info->stateId(), info);
        idsOfState[info->stateId()].push_back(info->resultId());
    }
    for (const VdmStateEntry& entry : m_states) {
        const auto first = firstOfState.find(entry.id);
        // Every state came from some info's key, so a state without an info means the two lists
        // disagree and the method fails.
        if (first == firstOfState.end())
            return false;
        std::vector<int>& ids = idsOfState[entry.id];
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        QelRStateInfo* state = new QelRStateInfo;
        state->id = entry.id;
        WqIntArray resultIds, geometryIds, versions;
        bool ok = resultIds.SetValues(ids.data(), static_cast<int>(ids.size())) && state->SetResultIds(&resultIds);
        if (!ignoreCases)
            state->groupId = entry.caseIndex;
        // The label is taken from the first info of the state and depends on the number of load
        // cases and on whether states are grouped.
        first->second->stateLabel(*state, static_cast<int>(cases.size()), !ignoreCases);
        // Each state names one geometry, id 0, with the remesh slot (library index plus one) as
        // its version.
        ok = ok && geometryIds.Add(0) && versions.Add(entry.geometryId) &&
             state->SetGeometryIds(&geometryIds, &versions);
        // On failure only this state is deleted; states added before it stay in the list.
        if (!ok || states->Add(state) < 0) {
            delete state;
            return false;
        }
    }
    return true;
}
