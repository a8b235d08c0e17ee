/*
 * Describes how an element's result values divide into section points (sections, integration
 * points or shell layers) and numbers the sections a result offers. build reads one packed code
 * per model element, with the kind in the top byte and the point count in the low 24 bits, plus
 * optional per-point layer codes; it keeps one shared info per distinct description and maps each
 * element to its info. It then creates the numbered sections: one per point of the first
 * description found for each kind, with ids of link × 1000 plus a running number. Result reads
 * match an element's info against a section looked up by id through appliesTo; sectionIds and
 * appendSectionInfos pass the sections on to the reader.
 */
#include "MorImportCae/Readers/Vdm/VdmResultSectionInfo.h"

#include <algorithm>
#include <climits>
#include <map>
#include <new>
#include <set>
#include <string>
#include <utility>

namespace {

// Section ids of one link are link x 1000 + running number.
constexpr int kSectionsPerLink = 1000;

WqString Number(std::int64_t value)
{
    return WqString(std::to_string(value).c_str());
}

} // namespace

// ------------------------------------------------------------------------ one section info

bool VdmResultSectionInfo::isLayerKind(int kind)
{
    // The layer kinds are 1, 2, 3, 5, 6, 7, 8 and 11; 0 (sections) and 4 (integration points) are
    // not layer kinds.
    switch (kind) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 8: case 11: return true;
    default: return false;
    }
}

int VdmResultSectionInfo::layerKind(std::vector<int> positions)
{
    // Sorting and removing repeats make order and duplicates irrelevant: {8, 7, 7} becomes {7, 8},
    // which is kind 2.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    const auto is = [&positions](std::initializer_list<int> set) {
        return positions == std::vector<int>(set);
    };
    // A single distinct position is returned as the kind itself, so {1} gives 1 and {9} gives 9.
    if (positions.size() == 1)
        return positions[0];
    if (is({7, 8}))
        return 2;
    if (is({1, 7, 8}))
        return 3;
    if (is({1, 7}))
        return 5;
    if (is({1, 8}))
        return 6;
    if (is({1, 7, 8, 9, 10}))
        return 11;
    // Any other combination of positions gives -1.
    return -1;
}

WqString VdmResultSectionInfo::layerName(std::int64_t i, int kind)
{
    static const char* const kThree[] = {"Bot", "Mid", "Top"};
    static const char* const kFive[] = {"Bot", "Bot-Mid", "Mid", "Mid-Top", "Top"};
    // Names cycle through the layer's positions by point index: kind 3 at point 4 gives 4 % 3 = 1,
    // "Mid".
    if (i < 0)
        return WqString("Unknown layer name");
    switch (kind) {
    case 1: return WqString("Mid");
    case 7: return WqString("Bot");
    case 8: return WqString("Top");
    case 2: return WqString(i % 2 == 0 ? "Bot" : "Top");
    case 3: return WqString(kThree[i % 3]);
    case 5: case 9: return WqString(i % 2 == 0 ? "Bot" : "Mid");
    case 6: case 10: return WqString(i % 2 == 0 ? "Mid" : "Top");
    case 11: return WqString(kFive[i % 5]);
    default: return WqString("Unknown layer name");
    }
}

int VdmResultSectionInfo::layerNumber(std::int64_t i, int kind) const
{
    // Section points run layer after layer, each layer with the positions of its kind; the
    // layer ids name the layer of each point, so a point's own id is its layer.
    std::int64_t perLayer;
    switch (kind) {
    case 1: case 7: case 8: perLayer = 1; break;
    case 2: case 5: case 6: perLayer = 2; break;
    case 3: perLayer = 3; break;
    case 11: perLayer = 5; break;
    default: return -1;
    }
    // Kinds outside the table return -1 before the point index is looked at.
    if (i < 0)
        return -1;
    // A stored layer id takes precedence; without one the layer is counted, for example kind 2 at
    // point 5 gives 5 / 2 + 1 = 3.
    if (i < static_cast<std::int64_t>(m_layerIds.size()))
        return m_layerIds[static_cast<std::size_t>(i)];
    return static_cast<int>(std::min<std::int64_t>(i / perLayer + 1, INT_MAX));
}

WqString VdmResultSectionInfo::label(std::int64_t i) const
{
    // A section is numbered by its stored layer id when it has one for that point, otherwise by i
    // + 1.
    if (m_kind == 0) {
        const std::int64_t number = i >= 0 && i < static_cast<std::int64_t>(m_layerIds.size())
                                        ? m_layerIds[static_cast<std::size_t>(i)]
                                        : i + 1;
        return WqString("Section ") + Number(number);
    }
    if (m_kind == 4)
        return WqString("Int. Pnt. ") + Number(i + 1);
    if (isLayerKind(m_kind))
        return WqString("Layer ") + Number(layerNumber(i, m_kind)) + WqString(" Shell ") + layerName(i, m_kind);
    return WqString("Unknown Section ") + Number(i + 1);
}

bool VdmResultSectionInfo::appliesTo(const VdmResultSectionInfo& element) const
{
    // The wanted section's point index must exist in the element (index 2 does not apply to an
    // element with 2 points), and both infos must agree on being a layer kind or not.
    return m_index < element.m_count && isLayerKind(m_kind) == isLayerKind(element.m_kind);
}

bool VdmResultSectionInfo::operator<(const VdmResultSectionInfo& other) const
{
    if (m_sectionLink != other.m_sectionLink)
        return m_sectionLink < other.m_sectionLink;
    // Indices are compared as unsigned, so a negative index sorts after every non-negative one.
    if (m_index != other.m_index)
        return static_cast<std::uint64_t>(m_index) < static_cast<std::uint64_t>(other.m_index);
    return m_kind < other.m_kind;
}

// ------------------------------------------------------------------------ the manager

VdmResultSectionInfoManager::VdmResultSectionInfoManager(int sectionLink) : m_sectionLink(sectionLink) {}

VdmResultSectionInfoManager::~VdmResultSectionInfoManager()
{
    clear();
}

void VdmResultSectionInfoManager::clear()
{
    m_elementKinds.clear();
    m_elementKindIndex.clear();
    m_sections.DeleteItemsFrom(0);
}

bool VdmResultSectionInfoManager::build(const std::vector<int>& sectionCodes, const std::vector<int>& layerCodes,
                                        int modelElementCount)
{
    // Cleared first so that any failure below leaves the manager empty.
    clear();
    // Result reads index the element list by model element: it must have one entry each.
    if (modelElementCount < 0 || sectionCodes.size() != static_cast<std::size_t>(modelElementCount))
        return false;
    // Bounds the link so that the highest id, link × 1000 + 999, still fits in an int.
    if (m_sectionLink < 0 || m_sectionLink > (INT_MAX - (kSectionsPerLink - 1)) / kSectionsPerLink)
        return false;
    // The layer codes must cover the section points of every element.
    if (!layerCodes.empty()) {
        // The point counts of all elements are summed from the low 24 bits of their codes and
        // compared with the layer codes available.
        std::int64_t points = 0;
        for (int code : sectionCodes)
            points += code & 0xFFFFFF;
        if (points > static_cast<std::int64_t>(layerCodes.size()))
            return false;
    }
    try {
        m_elementKindIndex.resize(static_cast<std::size_t>(modelElementCount));
        // One representative per kind: the first element's info of that kind. Elements with
        // the same description share one info (a model has few), not one each.
        std::map<int, VdmResultSectionInfo> representatives;
        std::map<std::pair<std::pair<int, std::int64_t>, std::vector<int>>, int> distinct;
        // p runs through the layer codes across all elements, since each element's codes follow
        // those of the element before it.
        std::size_t p = 0;
        std::vector<int> positions;
        // One info is reused for every element; its kind, count and layer ids are set again on
        // each pass.
        VdmResultSectionInfo info;
        info.setSectionLink(m_sectionLink);
        for (int i = 0; i < modelElementCount; ++i) {
            const int code = sectionCodes[static_cast<std::size_t>(i)];
            info.setKind(code >> 24);
            info.setCount(code & 0xFFFFFF);
            const std::size_t count = static_cast<std::size_t>(code & 0xFFFFFF);
            std::vector<int> ids;
            if (!layerCodes.empty() && count > 0) {
                ids.resize(count);
                positions.resize(count);
                for (std::size_t k = 0; k < count; ++k, ++p) {
                    ids[k] = layerCodes[p] & 0xFFFFFF;
                    positions[k] = layerCodes[p] >> 24;
                }
                // Kind 0 with layer codes is replaced by the kind derived from the positions,
                // which may be -1.
                if (info.kind() == 0)
                    info.setKind(VdmResultSectionInfo::layerKind(positions));
            }
            info.setLayerIds(ids);
            const auto found = distinct.emplace(std::make_pair(std::make_pair(info.kind(), info.count()), std::move(ids)),
                                                static_cast<int>(m_elementKinds.size()));
            // A description not seen before gets the next index into m_elementKinds; a repeated
            // one reuses the stored index.
            if (found.second)
                m_elementKinds.push_back(std::make_unique<VdmResultSectionInfo>(info));
            m_elementKindIndex[static_cast<std::size_t>(i)] = found.first->second;
            // emplace keeps the first info of each kind, so later elements of that kind do not
            // change the numbered sections.
            representatives.emplace(info.kind(), info);
        }

        // The numbered sections, kinds in ascending order; an element kind without points
        // still gives one section.
        std::int64_t total = 0;
        for (const auto& entry : representatives)
            total += std::max<std::int64_t>(entry.second.count(), 1);
        // The running numbers must stay below 1000 to keep every id within this link's range; each
        // kind counts at least 1.
        if (total > kSectionsPerLink) {
            clear();
            return false;
        }
        int r = 0;
        // Kinds go in ascending order with r running across them: link 2 with kind 0 (3 points)
        // and kind 4 (2 points) gives ids 2000 to 2002 at indices 0 to 2, then 2003 and 2004 at
        // indices 0 and 1.
        for (const auto& entry : representatives) {
            const std::int64_t n = std::max<std::int64_t>(entry.second.count(), 1);
            for (std::int64_t s = 0; s < n; ++s, ++r) {
                auto* section = new VdmResultSectionInfo(entry.second);
                section->setIndex(s);
                section->setId(m_sectionLink * kSectionsPerLink + r);
                if (m_sections.Add(section) < 0) {
                    delete section;
                    clear();
                    return false;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    return true;
}

const VdmResultSectionInfo* VdmResultSectionInfoManager::elementSection(int element) const
{
    // An element outside the built range gives null, and a caller such as getResultSectionResults
    // stops there.
    if (element < 0 || static_cast<std::size_t>(element) >= m_elementKindIndex.size())
        return nullptr;
    return m_elementKinds[static_cast<std::size_t>(m_elementKindIndex[static_cast<std::size_t>(element)])].get();
}

const VdmResultSectionInfo* VdmResultSectionInfoManager::findById(int id) const
{
    // Linear search over the numbered sections; null entries are skipped.
    for (int i = 0; i < m_sections.GetCount(); ++i)
        if (m_sections[i] && m_sections[i]->id() == id)
            return m_sections[i];
    return nullptr;
}

bool VdmResultSectionInfoManager::sectionIds(std::vector<int>& ids) const
{
    try {
        ids.clear();
        ids.reserve(static_cast<std::size_t>(m_sections.GetCount()));
        for (int i = 0; i < m_sections.GetCount(); ++i)
            if (m_sections[i])
                ids.push_back(m_sections[i]->id());
    } catch (const std::bad_alloc&) {
        // Failure leaves ids empty rather than partly filled.
        ids.clear();
        return false;
    }
    return true;
}

bool VdmResultSectionInfoManager::appendSectionInfos(QelROwnedList<QelRSectionInfo>& infos) const
{
    try {
        // Only names already in the list when the call starts are collected here.
        std::set<WqString> held;
        for (int i = 0; i < infos.GetCount(); ++i)
            if (infos[i])
                held.insert(infos[i]->name);
        for (int i = 0; i < m_sections.GetCount(); ++i) {
            const VdmResultSectionInfo* section = m_sections[i];
            if (!section)
                continue;
            // Each section is labelled by its own point index, for example "Layer 1 Shell Bot".
            const WqString label = section->label(section->index());
            WqString name = label;
            // A clash with a collected name adds "-1", then "-2" and so on until the name is free.
            for (int k = 1; held.count(name) != 0; ++k)
                name = label + WqString("-") + WqString(std::to_string(k).c_str());
            auto* info = new QelRSectionInfo;
            info->id = section->id();
            info->name = name;
            if (infos.Add(info) < 0) {
                delete info;
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
