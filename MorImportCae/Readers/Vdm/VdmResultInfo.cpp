/*
 * Holds the description of one result dataset. Setting the dataset name also sets the location,
 * load case and step read from the name. setDataType then turns the kit's DataType text, together
 * with the quantity group of that name, into a result kind, so it depends on the name already
 * being set. The record later writes the state label and fills the reader-side result description,
 * with the section ids of an optional section manager.
 */
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"

#include <new>
#include <vector>

#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmDataset.h"
#include "MorImportCae/Readers/Vdm/VdmResultSectionInfo.h"

VdmResultInfo::VdmResultInfo(int index) : m_index(index) {}

void VdmResultInfo::setDatasetName(const std::string& name)
{
    m_datasetName = name;
    // Overwrites any location, case or step set earlier with the values read from the name.
    m_location = VdmDataset::locationFromSuffix(name);
    m_caseIndex = VdmDataset::nameIndex(name, 1);
    m_stepIndex = VdmDataset::nameIndex(name, 2);
}

void VdmResultInfo::setDataType(const std::string& text)
{
    // The group is read from the dataset name, so setDatasetName must come first or the group
    // comes from an empty name.
    const int group = VdmDataset::quantityGroup(m_datasetName);
    if (text == "Scalar")
        m_resultKind = 1;
    else if (text == "Vector" || text == "SixDof")
        // Displacements deform the mesh at its nodes: a displacement vector elsewhere (an
        // EnSight "displacement per element") is a plain vector.
        m_resultKind = group == 0 && m_location == 1 ? 3 : 2;
    else if (text == "Tensor")
        m_resultKind = group == 3 ? 4 : group == 4 ? 5 : -99;
    else
        m_resultKind = -99; // "Scalars" (several scalar components) and the rest
}

std::string VdmResultInfo::baseName() const
{
    // find returns npos for a name without ':', so the whole name is returned.
    return m_datasetName.substr(0, m_datasetName.find(':'));
}

int VdmResultInfo::nameIndex(int n) const
{
    return VdmDataset::nameIndex(m_datasetName, n);
}

void VdmResultInfo::setProperty(const WqString& key, const WqString& value)
{
    m_properties.emplace(key, value);
}

WqString VdmResultInfo::property(const WqString& key) const
{
    const auto it = m_properties.find(key);
    return it == m_properties.end() ? WqString(L"") : it->second;
}

std::vector<WqString> VdmResultInfo::propertyNames() const
{
    std::vector<WqString> keys;
    keys.reserve(m_properties.size());
    for (const auto& entry : m_properties)
        keys.push_back(entry.first);
    return keys;
}

void VdmResultInfo::appendLocationSuffix()
{
    // Each call appends again, and a location without a suffix (-99) leaves the name unchanged.
    switch (m_location) {
    case 1: m_displayName += " [N]"; break;
    case 2: m_displayName += " [E]"; break;
    case 3: m_displayName += " [EN]"; break;
    case 4: m_displayName += " [EF]"; break;
    default: break;
    }
}

void VdmResultInfo::stateLabel(QelRStateInfo& state, int numLoadCases, bool stepInParentheses) const
{
    state.referenceType = m_stateKind;
    // An undefined state kind leaves the reference value as it was in state.
    if (m_stateKind != -99)
        state.referenceValue = static_cast<double>(m_stateValue);
    WqString suffix;
    // For step 3 of case 2: "(3)" in parentheses mode, " #3" with one load case, otherwise " #3
    // [2]".
    if (stepInParentheses)
        suffix = WqString::Format("(%d)", m_stepIndex);
    else if (numLoadCases == 1)
        suffix = WqString::Format(" #%d", m_stepIndex);
    else
        suffix = WqString::Format(" #%d [%d]", m_stepIndex, m_caseIndex);
    const double value = static_cast<double>(m_stateValue);
    switch (m_stateKind) {
    case 1: state.name = WqString::Format("Time %.5f ", value) + suffix; break;
    case 2: state.name = WqString::Format("Frequency %.5f ", value) + suffix; break;
    case 3: state.name = WqString::Format("Load Factor %.5f ", value) + suffix; break;
    default: state.name = WqString("Occurrence ") + suffix; break;
    }
}

bool VdmResultInfo::fillResultInfo(QelRResultInfo& info, const VdmResultSectionInfoManager* sections) const
{
    info.name = WqString(m_displayName.c_str());
    info.unitText = WqString(m_unitName.c_str());
    info.thirdText = WqString(m_typeName.c_str());
    info.componentCount = m_numRows;
    info.resultType = m_resultKind;
    info.strainType = m_strainKind;
    info.mappingType = m_location;
    // Displacements (3) and deleted-element flags (7) are both flagged as displacements.
    info.displacementFlag = m_resultKind == 3 || m_resultKind == 7 ? 1 : 0;
    for (const auto& entry : m_properties)
        info.AddProperty(entry.first, entry.second);
    if (!sections)
        return true;
    std::vector<int> ids;
    if (!sections->sectionIds(ids))
        return false;
    // No sections leaves sectionIds untouched and still succeeds.
    if (ids.empty())
        return true;
    WqIntArray list;
    if (!list.SetValues(ids.data(), static_cast<int>(ids.size())))
        return false;
    return info.sectionIds.Set(&list);
}
