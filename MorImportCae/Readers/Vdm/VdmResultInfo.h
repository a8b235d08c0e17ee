#pragma once
// The description of one result dataset of the reader kit, that is one result in one state:
// which dataset holds it, its layout, the kind of quantity, its names, the state, load case
// and step it belongs to and the section and layer datasets that qualify it. The kit reader
// base makes one per result dataset while it scans the library; the record turns itself into
// the reader-side result description and names its state.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LibUnstructGrid/base/WqString.h"

struct QelRResultInfo;
struct QelRStateInfo;
class VdmResultSectionInfoManager;

class VdmResultInfo
{
public:
    explicit VdmResultInfo(int index);

    int index() const { return m_index; }

    const std::string& datasetName() const { return m_datasetName; }
    // Also sets the location from the name's suffix (".N" 1, ".E" 2, ".EL" 3, else -99) and
    // the load case and step from its first two ":" indices.
    void setDatasetName(const std::string& name);
    int remeshIndex() const { return m_remeshIndex; }
    void setRemeshIndex(int v) { m_remeshIndex = v; }
    std::string& displayName() { return m_displayName; }
    const std::string& displayName() const { return m_displayName; }
    void setDisplayName(const std::string& v) { m_displayName = v; }
    const std::string& unitName() const { return m_unitName; }
    void setUnitName(const std::string& v) { m_unitName = v; }
    const std::string& typeName() const { return m_typeName; }
    void setTypeName(const std::string& v) { m_typeName = v; }
    int numRows() const { return m_numRows; }
    void setNumRows(int v) { m_numRows = v; }
    int numEntities() const { return m_numEntities; }
    void setNumEntities(int v) { m_numEntities = v; }
    std::int64_t length() const { return m_length; }
    void setLength(std::int64_t v) { m_length = v; }
    // 1 nodes, 2 elements, 3 element nodes, 4 element faces, -99 other.
    int location() const { return m_location; }
    void setLocation(int v) { m_location = v; }
    // 1 scalar, 2 vector, 3 displacement, 4 stress tensor, 5 strain tensor, 7 deleted-element
    // flags, -99 not supported.
    int resultKind() const { return m_resultKind; }
    void setResultKind(int v) { m_resultKind = v; }
    // Sets the result kind from the text of the "DataType" attribute.
    void setDataType(const std::string& text);
    int strainKind() const { return m_strainKind; }
    void setStrainKind(int v) { m_strainKind = v; }
    // 1 time, 2 frequency, 3 load factor, -99 none.
    int stateKind() const { return m_stateKind; }
    void setStateKind(int v) { m_stateKind = v; }
    float stateValue() const { return m_stateValue; }
    void setStateValue(float v) { m_stateValue = v; }
    int resultId() const { return m_resultId; }
    void setResultId(int v) { m_resultId = v; }
    int stateId() const { return m_stateId; }
    void setStateId(int v) { m_stateId = v; }
    int sectionsRemeshIndex() const { return m_sectionsRemeshIndex; }
    void setSectionsRemeshIndex(int v) { m_sectionsRemeshIndex = v; }
    int sectionLink() const { return m_sectionLink; }
    void setSectionLink(int v) { m_sectionLink = v; }
    int layersLink() const { return m_layersLink; }
    void setLayersLink(int v) { m_layersLink = v; }
    int caseIndex() const { return m_caseIndex; }
    void setCaseIndex(int v) { m_caseIndex = v; }
    int stepIndex() const { return m_stepIndex; }
    void setStepIndex(int v) { m_stepIndex = v; }

    // The dataset name up to its first ':'.
    std::string baseName() const;
    // The n-th ":" index of the dataset name (0 when it has fewer, -1 without ':').
    int nameIndex(int n) const;

    // A key already present keeps its value.
    void setProperty(const WqString& key, const WqString& value);
    // Empty when absent.
    WqString property(const WqString& key) const;
    // Keys in ascending order.
    std::vector<WqString> propertyNames() const;

    // Appends " [N]", " [E]", " [EN]" or " [EF]" by location to the display name.
    void appendLocationSuffix();
    // Writes the state's reference type and value and its name, e.g. "Time 0.25000 (3)".
    void stateLabel(QelRStateInfo& state, int numLoadCases, bool stepInParentheses) const;
    // Fills the reader-side result description; false when the section ids cannot be listed.
    bool fillResultInfo(QelRResultInfo& info, const VdmResultSectionInfoManager* sections) const;

    // Display name of a kit result-type code; empty for codes without one.
    static std::string resultTypeName(int code);
    // Index into the reader's unit names: 0 length, 1 mass, 3 temperature, -1 no unit.
    static int unitIndexOfType(int code);

private:
    std::string m_datasetName;
    int m_index;
    int m_remeshIndex = -1;
    std::string m_displayName;
    std::string m_unitName;
    std::string m_typeName;
    int m_numRows = 0;
    int m_numEntities = 0;
    std::int64_t m_length = 0;
    int m_location = -99;
    int m_resultKind = -99;
    int m_strainKind = -99;
    int m_stateKind = -99;
    float m_stateValue = -1.0f;
    int m_resultId = -1;
    int m_stateId = -1;
    int m_sectionsRemeshIndex = -1;
    int m_sectionLink = -1;
    int m_layersLink = -1;
    int m_caseIndex = -1;
    int m_stepIndex = -1;
    std::map<WqString, WqString> m_properties;
};
