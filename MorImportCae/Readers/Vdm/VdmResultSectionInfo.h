#pragma once
// Result sections and layers of kit results. Element results of shells and composites carry
// several values per element: one per section, integration point or layer position. The kit
// describes them with two integer datasets linked from a result: "Link.Section" (one code
// per element: section kind in the high byte, number of section points in the low 24 bits)
// and "Link.Layers" (one code per section point of all elements in element order: layer
// position in the high byte, layer id in the low 24 bits).
//
// The manager turns these codes into the numbered sections that the output shows (ids
// link x 1000 + running number, labels such as "Layer 1 Shell Bot") and keeps each
// element's own description, so that a read of one section can tell which elements have it.
//
// Kinds: 0 numbered sections, 4 integration points, the layer kinds 1 (mid), 7 (bottom),
// 8 (top), 2 (bottom/top), 3 (bottom/mid/top), 5 (bottom/mid), 6 (mid/top), 11 (five
// positions), 9 and 10 (two further layer sets), -1 a layer set that matches no rule.
#include <cstdint>
#include <memory>
#include <vector>

#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"

class VdmResultSectionInfo
{
public:
    VdmResultSectionInfo() = default;

    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    std::int64_t count() const { return m_count; }
    void setCount(std::int64_t count) { m_count = count; }
    std::int64_t index() const { return m_index; }
    void setIndex(std::int64_t index) { m_index = index; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    const std::vector<int>& layerIds() const { return m_layerIds; }
    void setLayerIds(const std::vector<int>& ids) { m_layerIds = ids; }
    int sectionLink() const { return m_sectionLink; }
    void setSectionLink(int link) { m_sectionLink = link; }

    // The display label of section point i of this info's kind.
    WqString label(std::int64_t i) const;
    // "Bot", "Mid", "Top", "Bot-Mid", "Mid-Top" or "Unknown layer name".
    static WqString layerName(std::int64_t i, int kind);
    // The layer id of section point i (without layer ids the layer its position falls in,
    // counted from 1); -1 for kinds without layers.
    int layerNumber(std::int64_t i, int kind) const;
    // Whether this numbered section exists in an element with that own description.
    bool appliesTo(const VdmResultSectionInfo& element) const;

    static bool isLayerKind(int kind);
    // The kind of a set of layer position codes (any order, repeats allowed).
    static int layerKind(std::vector<int> positions);

    // By section link, then index (unsigned), then kind.
    bool operator<(const VdmResultSectionInfo& other) const;

private:
    int m_kind = 0;
    std::int64_t m_count = 0;
    std::int64_t m_index = -1;
    int m_id = -1;
    std::vector<int> m_layerIds;
    int m_sectionLink = -1;
};

using VdmResultSectionInfoPtrArray = WqTemplateIPArray_NRP<VdmResultSectionInfo>;

class VdmResultSectionInfoManager
{
public:
    explicit VdmResultSectionInfoManager(int sectionLink);
    ~VdmResultSectionInfoManager();
    VdmResultSectionInfoManager(const VdmResultSectionInfoManager&) = delete;
    VdmResultSectionInfoManager& operator=(const VdmResultSectionInfoManager&) = delete;

    // Builds from the values of the "Link.Section" dataset (one per element) and of the
    // "Link.Layers" dataset (possibly empty). Fails, leaving the manager empty, when the
    // section codes are not one per model element (modelElementCount), when the layer
    // codes do not cover every element's section points, when the section ids would leave
    // this link's range of 1000, or when memory runs out.
    bool build(const std::vector<int>& sectionCodes, const std::vector<int>& layerCodes, int modelElementCount);
    void clear();

    int sectionLink() const { return m_sectionLink; }
    int elementCount() const { return static_cast<int>(m_elementKindIndex.size()); }
    // Element i's own description; null outside the elements.
    const VdmResultSectionInfo* elementSection(int element) const;
    const VdmResultSectionInfoPtrArray& sections() const { return m_sections; }
    // The first numbered section with that id, or null.
    const VdmResultSectionInfo* findById(int id) const;
    // The ids of the numbered sections in order; false when memory runs out.
    bool sectionIds(std::vector<int>& ids) const;
    // Appends one record per numbered section with its id and label; a label already held
    // by a record of the list before the call gets "-1", "-2", ... until it is new.
    bool appendSectionInfos(QelROwnedList<QelRSectionInfo>& infos) const;

private:
    // Each element's own description: an index into the distinct descriptions.
    std::vector<std::unique_ptr<VdmResultSectionInfo>> m_elementKinds;
    std::vector<int> m_elementKindIndex;
    VdmResultSectionInfoPtrArray m_sections;
    int m_sectionLink;
};
