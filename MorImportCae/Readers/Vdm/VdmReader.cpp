/*
 * Covers the reader's lifecycle and its lookups over the meta data. The constructor binds the
 * logger. Init reads the model sizes and the units once a format class has opened the first file.
 * AppendFiles hands more files to the open library and repeats that Init. Close drops the library
 * state but keeps the states, which only the destructor clears. Each lookup walks the result
 * descriptions or the states linearly; those returning distinct values sort and deduplicate them.
 */
#include "MorImportCae/Readers/Vdm/VdmReader.h"

#include "MorImportCae/Readers/ReaderUtils.h"

#include <algorithm>
#include <climits>
#include <new>

#include "LibCore/gznLogManager.h"
#include "LibCore/gznTimer.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "MorImportCae/Readers/Vdm/VdmResultSectionInfo.h"

// Geometry decides first, so sorting groups the states by mesh: {case 1, step 2, geometry 0} comes
// before {case 0, step 1, geometry 1}.
bool VdmStateEntry::operator<(const VdmStateEntry& o) const
{
    if (geometryId != o.geometryId)
        return geometryId < o.geometryId;
    if (caseIndex != o.caseIndex)
        return caseIndex < o.caseIndex;
    if (stepIndex != o.stepIndex)
        return stepIndex < o.stepIndex;
    return id < o.id;
}

// Compares the same four fields as operator<, so two entries are equal exactly when neither is
// less than the other.
bool VdmStateEntry::operator==(const VdmStateEntry& o) const
{
    return id == o.id && caseIndex == o.caseIndex && stepIndex == o.stepIndex && geometryId == o.geometryId;
}

VdmReader::VdmReader()
    : m_logger(gzn::LogManager::instance()->logger(gzn::String("mor.comp.ImportCae")))
{
}

VdmReader::~VdmReader()
{
    // Inside the destructor this call resolves to VdmReader::Close, never to a derived class's
    // override.
    Close();
    m_states.clear();
    deleteResultInfos();
}

bool VdmReader::CanOpen(const WqStringArray& files)
{
    // Only the first file is tested; an empty list is refused without a file test.
    if (files.GetCount() < 1)
        return false;
    const wchar_t* first = files.GetAt(0).GetPtr();
    // Building the path may throw; anything thrown counts as a refusal. A null name is tested as
    // an empty path.
    try {
        return isInterfaceFile(std::wstring(first ? first : L""));
    } catch (...) {
        return false;
    }
}

bool VdmReader::GetReaderInfo(WqFEMReaderInfo& info)
{
    // Fixed flags shared by every kit-backed reader; the texts are filled in by the format class.
    info.capability1 = 0;
    info.capability2 = 0;
    info.capability3 = 0;
    info.supportsQuery = 1;
    info.capability5 = 1;
    info.capability6 = 0;
    info.elementNodeResults = 1;
    return true;
}

bool VdmReader::Init(const WqStringArray& /*files*/, WqProgress* /*progress*/, WqError* /*error*/)
{
    gzn::Timer timer;
    // The level is checked once so that no debug text is built when debug logging is off.
    const bool debug = m_logger->level() >= gzn::Logger::LEVEL_DEBUG;
    if (debug)
        m_logger->debug("VdmReader::Init() called.", GZN_CODE_LOCATION);
    // The result is ignored: Init still returns true, and GetGeometry re-reads the sizes later
    // because m_modelSizesValid stays false.
    readModelSizes(true);
    m_vdmAccess.setDisplacementFromCoordinates(m_displacementFromCoordinates);
    readUnits();
    if (debug)
        m_logger->debug(gzn::String("VdmReader::Init() finished. Time used: %1").arg(timer.time(), 0, 'g', 6),
                        GZN_CODE_LOCATION);
    return true;
}

bool VdmReader::readModelSizes(bool prepare)
{
    std::int64_t length = 0;
    // prepare is true only from Init; GetGeometry passes false after switching meshes, so only the
    // plain size query runs then.
    const bool read = prepare ? m_vdmAccess.prepareModel(m_numNodes, m_numElements, length, m_numPolyhedra,
                                                         m_elementShapes)
                              : m_vdmAccess.modelSizes(m_numNodes, m_numElements, length, m_numPolyhedra,
                                                       m_elementShapes);
    // Kept even before the check; the failure branch below resets it to 0.
    m_connectivityLength = length;
    // The counts come from the file: they must fit together before anything is sized by them.
    const bool fits = m_numNodes >= 0 && m_numElements >= 0 && m_numPolyhedra >= 0 &&
                      m_numPolyhedra <= m_numElements && length >= 0 && length <= INT_MAX &&
                      m_elementShapes.size() == static_cast<std::size_t>(m_numElements);
    if (!fits) {
        if (m_logger->level() >= gzn::Logger::LEVEL_ERROR)
            m_logger->error(gzn::String("The model's sizes do not fit together (nodes %1, elements %2, shapes %3, "
                                        "connectivity %4)")
                                .arg(m_numNodes)
                                .arg(m_numElements)
                                .arg(static_cast<long long>(m_elementShapes.size()))
                                .arg(static_cast<long long>(length)),
                            GZN_CODE_LOCATION);
        // Zeroing the counts means that anything later sized by them allocates nothing, even when
        // a caller ignores the return value.
        m_numNodes = m_numElements = m_numPolyhedra = 0;
        m_connectivityLength = 0;
        m_elementShapes.clear();
    }
    m_modelSizesValid = read && fits;
    return m_modelSizesValid;
}

bool VdmReader::AppendFiles(const WqStringArray& files, int interfaceTypeId, WqProgress* progress, WqError* error)
{
    // Files are appended in list order. A failure stops the loop at once, leaving the earlier
    // files appended.
    for (int i = 0; i < files.GetCount(); ++i) {
        std::string name;
        try {
            name = ReaderUtils::fileNameBytes(files.GetAt(i));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!m_vdmAccess.append(interfaceTypeId, name))
            return false;
    }
    // The qualified call skips a format class's Init, so the library is not opened again; only the
    // sizes and the units are read anew.
    return VdmReader::Init(files, progress, error);
}

void VdmReader::deleteResultInfos()
{
    // The descriptions are owned here; the vector is cleared so that a second call deletes nothing
    // twice.
    for (VdmResultInfo* info : m_resultInfos)
        delete info;
    m_resultInfos.clear();
}

void VdmReader::deleteSectionManagers()
{
    for (VdmResultSectionInfoManager* manager : m_sectionManagers)
        delete manager;
    m_sectionManagers.clear();
}

bool VdmReader::Close()
{
    // Resetting the substitute keeps a later session from redirecting result ids. Clearing
    // m_modelSizesValid makes the next GetGeometry read the sizes again.
    m_vdmAccess.close();
    deleteSectionManagers();
    m_substituteResultId.SetUndefined();
    deleteResultInfos();
    m_modelSizesValid = false;
    return true;
}

// ------------------------------------------------------------------------ lookups

VdmResultInfo* VdmReader::findResultInfo(int stateId, int resultId) const
{
    // Returns the first match in vector order.
    for (VdmResultInfo* info : m_resultInfos)
        if (info->stateId() == stateId && info->resultId() == resultId)
            return info;
    return nullptr;
}

VdmResultInfo* VdmReader::findResultInfoByState(int stateId) const
{
    for (VdmResultInfo* info : m_resultInfos)
        if (info->stateId() == stateId)
            return info;
    return nullptr;
}

std::vector<int> VdmReader::resultIdsOfState(int stateId) const
{
    // Several descriptions of one state can carry the same result id. For example, {5, 2, 5}
    // becomes {2, 5}.
    std::vector<int> ids;
    for (const VdmResultInfo* info : m_resultInfos)
        if (info->stateId() == stateId)
            ids.push_back(info->resultId());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

VdmResultSectionInfoManager* VdmReader::findSectionManager(int sectionLink) const
{
    for (VdmResultSectionInfoManager* manager : m_sectionManagers)
        if (manager->sectionLink() == sectionLink)
            return manager;
    return nullptr;
}

int VdmReader::maxResultId() const
{
    // Starting at -1 is what an empty list returns.
    int most = -1;
    for (const VdmResultInfo* info : m_resultInfos)
        most = std::max(most, info->resultId());
    return most;
}

int VdmReader::stateIdOf(int caseIndex, int stepIndex) const
{
    // The states are searched in stored order; the first match wins.
    for (const VdmStateEntry& state : m_states)
        if (state.caseIndex == caseIndex && state.stepIndex == stepIndex)
            return state.id;
    return -1;
}

std::vector<int> VdmReader::loadCaseIds() const
{
    // One entry per state, then sorted and deduplicated: cases {2, 0, 2} give {0, 2}.
    std::vector<int> ids;
    for (const VdmStateEntry& state : m_states)
        ids.push_back(state.caseIndex);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}
