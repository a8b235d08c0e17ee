// The values of one state: results (whole or of one section), displacements, the element
// visibility, element sets and single values for queries. The access object loads the kit
// state and copies its values into one array; the array's buffer is handed to the reader's
// containers as it is, so a state's values exist once beside the kit's own.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibCore/gznTimer.h"
#include "LibUnstructGrid/base/WqElementType.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmDataset.h"
#include "MorImportCae/Readers/Vdm/VdmReader.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "MorImportCae/Readers/Vdm/VdmResultSectionInfo.h"

namespace {

// Logs the message as an error when the logger's level admits errors and returns false in every
// case, so a caller can fail with a single `return Fail(...)`.
bool Fail(gzn::Logger* logger, const std::string& message)
{
    if (logger->level() >= gzn::Logger::LEVEL_ERROR)
        logger->error(gzn::String(message.c_str()), GZN_CODE_LOCATION);
    return false;
}

// The whole-result section id: -1 and every other negative id.
inline bool IsSectionRequest(int sectionId) { return sectionId >= 0; }

} // namespace

// Sets substituted when a substitute id is defined and the requested result id equals its
// resultId; the lookup then uses the substitute's stored sectionId as the result id, otherwise the
// requested id unchanged.
VdmResultInfo* VdmReader::findRequestedResultInfo(int stateId, int resultId, bool& substituted) const
{
    substituted = !m_substituteResultId.IsUndefined() && resultId == m_substituteResultId.resultId;
    return findResultInfo(stateId, substituted ? m_substituteResultId.sectionId : resultId);
}

// Section infos are tied to the remesh they were built for: a stale info with a section link is
// rebuilt, and a rebuild failure returns false before the stamp. An info without a link (negative)
// is only stamped with the current remesh index.
bool VdmReader::makeSectionsCurrent(VdmResultInfo* info)
{
    const int current = m_vdmAccess.currentRemesh();
    if (info->sectionsRemeshIndex() != current && info->sectionLink() >= 0 && !buildResultSectionsInfo(info))
        return false;
    info->setSectionsRemeshIndex(current);
    return true;
}

// ------------------------------------------------------------------------ results

bool VdmReader::GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress* /*progress*/,
                           WqError* /*error*/)
{
    // The timer and the debug flag are only used for the debug messages at the start and end.
    gzn::Timer timer;
    const bool debug = m_logger->level() >= gzn::Logger::LEVEL_DEBUG;
    if (debug)
        m_logger->debug("VdmReader::GetResults() called...", GZN_CODE_LOCATION);
    bool substituted = false;
    VdmResultInfo* info = findRequestedResultInfo(spec.stateId, spec.resultId, substituted);
    if (!info)
        return Fail(m_logger, "Error getting Vdm result info");
    // The section manager looked up next must describe the current mesh, so the sections are
    // brought up to date first.
    if (!makeSectionsCurrent(info))
        return Fail(m_logger, "Error reading result");
    // Only a section id of 0 or more reads one section; the manager can still be null, for example
    // when the result has no section link.
    const VdmResultSectionInfoManager* sections =
        IsSectionRequest(spec.sectionId) ? findSectionManager(info->sectionLink()) : nullptr;
    const int numRows = info->numRows();
    // A positive row count is needed because every later check and entity count divides by it.
    if (numRows < 1)
        return Fail(m_logger, "Error reading result");

    // A caller writing the values in single precision gets a plain single-precision result,
    // whole or one section of it, as the floats it is read as.
    if (spec.singlePrecision && !substituted) {
        WqFloatArray floats;
        const bool plain = sections ? m_vdmAccess.readPlainSectionFloats(spec.sectionId, info, sections, floats)
                                    : m_vdmAccess.readPlainFloats(info, floats);
        // A failed plain read, or floats that do not fill whole entities, is not an error: the
        // code falls through to the double-precision read below.
        if (plain && floats.GetCount() % numRows == 0) {
            QelRResultGroup* group = new (std::nothrow) QelRResultGroup;
            if (!group)
                return Fail(m_logger, "Error reading result");
            const int count = floats.GetCount();
            // The group takes the released buffer without a copy; for example 300 floats with 3
            // rows give 100 entities of 3 components.
            group->SetMallocFloats(floats.ReleaseData(), count / numRows, numRows);
            // AddGroup returns a negative value on failure; the group was never handed over then,
            // so it is deleted here.
            if (result.AddGroup(group) < 0) {
                delete group;
                return Fail(m_logger, "Error reading result");
            }
            return true;
        }
    }
    WqRealArray values;
    if (substituted) {
        // A substituted result is read averaged onto the nodes, and a requested section is then
        // cut out of those whole-result values.
        if (!m_vdmAccess.readNodeAveraged(info, values))
            return Fail(m_logger, "Error reading result");
        if (IsSectionRequest(spec.sectionId)) {
            WqRealArray section;
            if (!getResultSectionResults(info, spec.sectionId, numRows, values, section))
                return Fail(m_logger, "Error reading result");
            // After the swap, values holds only the section's values and the whole-result values
            // are released with section.
            values.Swap(section);
        }
    } else if (!m_vdmAccess.readResult(spec.sectionId, info, sections, values, nullptr, nullptr, false, false)) {
        return Fail(m_logger, "Error reading result");
    }
    const int count = values.GetCount();
    // Checked here because readResult's value count is not bound to the row count; a remainder
    // would split an entity across rows.
    if (count % numRows != 0)
        return Fail(m_logger, "Error reading result: the values do not fill whole entities");

    QelRResultGroup* group = new (std::nothrow) QelRResultGroup;
    if (!group)
        return Fail(m_logger, "Error reading result");
    // As in the float path, the released buffer is handed over unchanged, count / numRows entities
    // long.
    group->SetMallocData(values.ReleaseData(), count / numRows, numRows);
    if (result.AddGroup(group) < 0) {
        delete group;
        return Fail(m_logger, "Error reading result");
    }
    if (debug)
        m_logger->debug(gzn::String("VdmReader::GetResults() finished. Time used: %1").arg(timer.time(), 0, 'g', 6),
                        GZN_CODE_LOCATION);
    return true;
}

bool VdmReader::GetDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement,
                                 WqProgress* /*progress*/, WqError* /*error*/)
{
    // Displacements use no substitute and do not refresh the section infos; the manager is only
    // looked up for a section request.
    const VdmResultInfo* info = findResultInfo(spec.stateId, spec.resultId);
    if (!info)
        return Fail(m_logger, "Error getting Vdm result info");
    const VdmResultSectionInfoManager* sections =
        IsSectionRequest(spec.sectionId) ? findSectionManager(info->sectionLink()) : nullptr;
    // Translations, or translations followed by rotations: nothing else is a displacement.
    const int numRows = info->numRows();
    // A caller writing the displacements in single precision gets plain single-precision
    // values as the floats they are read as.
    if (spec.singlePrecision && !sections && (numRows == 3 || numRows == 6)) {
        WqFloatArray floats;
        if (m_vdmAccess.readPlainFloats(info, floats) && floats.GetCount() % numRows == 0) {
            // The flag passed is true only for 6 rows, i.e. translations followed by rotations.
            QelRDisplacementGroup* group = new (std::nothrow) QelRDisplacementGroup(numRows == 6);
            if (!group)
                return Fail(m_logger, "Error reading result");
            const int count = floats.GetCount();
            group->SetMallocFloats(floats.ReleaseData(), count / numRows);
            if (displacement.AddGroup(group) < 0) {
                delete group;
                return Fail(m_logger, "Error reading result");
            }
            return true;
        }
    }
    WqRealArray values;
    if (!m_vdmAccess.readResult(spec.sectionId, info, sections, values, nullptr, nullptr, false, false))
        return Fail(m_logger, "Error reading result");
    const int count = values.GetCount();
    // The row check also guards the division below; for example 600 values with 6 rows give 100
    // nodes, while 4 rows fail with the count in the message.
    if ((numRows != 3 && numRows != 6) || count % numRows != 0)
        return Fail(m_logger, "Error reading result: displacements need 3 or 6 values per node, the result has " +
                                  std::to_string(numRows));
    QelRDisplacementGroup* group = new (std::nothrow) QelRDisplacementGroup(numRows == 6);
    if (!group)
        return Fail(m_logger, "Error reading result");
    group->SetMallocData(values.ReleaseData(), count / numRows);
    if (displacement.AddGroup(group) < 0) {
        delete group;
        return Fail(m_logger, "Error reading result");
    }
    return true;
}

bool VdmReader::GetVisibility(const QelRResultSpec& spec, QelRVisibility& visibility, WqProgress* /*progress*/,
                              WqError* /*error*/)
{
    gzn::Timer timer;
    const bool debug = m_logger->level() >= gzn::Logger::LEVEL_DEBUG;
    if (debug)
        m_logger->debug("VdmReader::GetVisibility() called...", GZN_CODE_LOCATION);
    VdmResultInfo* info = findResultInfo(spec.stateId, spec.resultId);
    if (!info)
        return Fail(m_logger, "Error getting Vdm visibility result info");
    // Stamped without a rebuild because visibility is always read as the whole result, section id
    // -1, with no section manager.
    info->setSectionsRemeshIndex(m_vdmAccess.currentRemesh());
    WqRealArray values;
    if (!m_vdmAccess.readResult(-1, info, nullptr, values, nullptr, nullptr, false, false))
        return Fail(m_logger, "Error reading visibility result");
    QelRVisibilityGroup* group = new (std::nothrow) QelRVisibilityGroup;
    // Deleting a null group is harmless, so both failures share this cleanup.
    if (!group || !group->Allocate(m_numElements)) {
        delete group;
        return Fail(m_logger, "Error reading visibility result");
    }
    // An element flagged deleted (1) is hidden. Elements the flags do not reach, and flags
    // that are no flag (undefined or out of range), leave the element visible.
    unsigned char* bytes = group->GetValues();
    // Reads stop at the shorter of the value count and the element count; any elements beyond the
    // values get 0.0 and stay visible.
    const int n = std::min(values.GetCount(), m_numElements);
    for (int e = 0; e < m_numElements; ++e) {
        const double v = e < n ? values[e] : 0.0;
        // Only values in [1, 2) hide an element: 1.0 gives 0 (hidden), while 0.0, 2.5 and NaN give
        // 1 (visible), since NaN fails both comparisons.
        bytes[e] = v >= 1.0 && v < 2.0 ? 0 : 1;
    }
    if (visibility.AddGroup(group) < 0) {
        delete group;
        return Fail(m_logger, "Error reading visibility result");
    }
    if (debug)
        m_logger->debug(gzn::String("VdmReader::GetVisibility() finished. Time used: %1").arg(timer.time(), 0, 'g', 6),
                        GZN_CODE_LOCATION);
    return true;
}

bool VdmReader::GetSet(int setId, QelRSet& set, WqProgress* /*progress*/, WqError* /*error*/)
{
    // The dataset name is the set id appended to a fixed element-set prefix.
    const std::string name = "SET.ELEM.T:" + std::to_string(setId);
    std::vector<int> indices;
    if (!m_vdmAccess.dataset(name).read(indices))
        return Fail(m_logger, "Error reading dataset " + name);
    // The stored values are 1-based element indices of the current mesh.
    for (int index : indices)
        if (index < 1 || index > m_numElements)
            return Fail(m_logger, "Error reading dataset " + name + ": element " + std::to_string(index) +
                                      " is not in the model");
    // The item count is passed to SetItems as an int.
    if (indices.size() > static_cast<std::size_t>(INT_MAX))
        return Fail(m_logger, "Error reading dataset " + name);
    QelRSetItem* items = new (std::nothrow) QelRSetItem[indices.size()];
    if (!items)
        return Fail(m_logger, "Error reading dataset " + name);
    // The instance id is the current remesh index plus one, so remesh 0 gives instance 1.
    const int version = m_vdmAccess.currentRemesh() + 1;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        items[i].geometryId = 0;
        items[i].geometryInstanceId = version;
        items[i].groupIndex = 0;
        // Stored indices are 1-based, items 0-based: element index 5 becomes item 4.
        items[i].item = indices[i] - 1;
    }
    set.SetItems(items, static_cast<int>(indices.size()));
    return true;
}

// ------------------------------------------------------------------------ queries

bool VdmReader::QueryResult(const QelRQuerySpec& spec, QelRDataValueCollection& values, WqProgress* /*progress*/,
                            WqError* /*error*/)
{
    // Container growth throws bad_alloc, and the failed Adds below throw it too, so every
    // out-of-memory case ends in the one message at the catch.
    try {
        // The element types, and the element ids for items named by id, when first needed.
        std::vector<int> types;
        // Built once from the element ids the first time an element is named by id, and then
        // reused for every state and result.
        std::unordered_map<int, int> elementOfId;
        bool haveTypes = false, haveIds = false;
        const int itemCount = spec.GetNumItems();
        // Each state is combined with each result, and the items are regrouped for each pair
        // because the entity kind depends on the result.
        for (int si = 0; si < spec.stateIds.GetCount(); ++si) {
            const int stateId = spec.stateIds[si];
            for (int ri = 0; ri < spec.resultIds.GetCount(); ++ri) {
                const int resultId = spec.resultIds[ri];
                bool substituted = false;
                VdmResultInfo* info = findRequestedResultInfo(stateId, resultId, substituted);
                if (!info)
                    return Fail(m_logger, "Error reading the result");
                if (!makeSectionsCurrent(info))
                    return Fail(m_logger, "Error reading the result");
                const VdmResultSectionInfoManager* sections =
                    IsSectionRequest(spec.sectionId) ? findSectionManager(info->sectionLink()) : nullptr;

                // Results read at nodes (node results, and the element-node result averaged
                // onto the nodes in place of the result asked for) are asked for by node;
                // every other result by element.
                const bool atNodes = substituted || info->location() == 1;
                const int entityCount = atNodes ? m_numNodes : m_numElements;
                const int location = atNodes ? 1 : info->location();
                // Element types are loaded at most once, and only when a result is read per
                // element node or per element face; this failure returns false without logging.
                if ((location == 3 || location == 4) && !haveTypes) {
                    types.assign(static_cast<std::size_t>(m_numElements), WQFEM_ELEM_UNKNOWN);
                    if (m_numElements > 0 && !getElementTypes(types.data()))
                        return false;
                    haveTypes = true;
                }

                // The items grouped by entity, entities in order of first appearance.
                WqIntArray entities;
                std::vector<std::vector<int>> subEntities;
                std::vector<int> itemOfEntity; // the item number the answer names it by
                std::unordered_map<int, int> slotOfEntity;
                for (int k = 0; k < itemCount; ++k) {
                    const QelRQueryItem& item = spec.item(k);
                    int entity = item.item;
                    if (item.IsItemReferencedById()) {
                        if (atNodes) {
                            // Node ids map to 1-based indices; an unknown id gives a negative
                            // entity, which the range check below rejects.
                            entity = m_vdmAccess.nodeIndex(item.item) - 1;
                        } else {
                            if (!haveIds) {
                                std::vector<int> ids;
                                if (!getElementIds(ids))
                                    return Fail(m_logger, "Error reading the element ids");
                                // emplace keeps the first element of a repeated id, so the lowest
                                // element index wins.
                                for (std::size_t e = 0; e < ids.size(); ++e)
                                    elementOfId.emplace(ids[e], static_cast<int>(e));
                                haveIds = true;
                            }
                            const auto found = elementOfId.find(item.item);
                            entity = found == elementOfId.end() ? -1 : found->second;
                        }
                    }
                    if (entity < 0 || entity >= entityCount)
                        return Fail(m_logger, "Error reading result: the query names " +
                                                  std::string(atNodes ? "node " : "element ") +
                                                  std::to_string(item.item) + ", which the model does not hold");
                    // emplace returns the existing slot for a repeated entity; for example items
                    // (node 5, sub 0), (node 7, sub 0), (node 5, sub 2) give entities [5, 7] with
                    // sub-entities [[0, 2], [0]].
                    const auto slot = slotOfEntity.emplace(entity, static_cast<int>(subEntities.size()));
                    if (slot.second) {
                        if (!entities.Add(entity))
                            throw std::bad_alloc();
                        subEntities.emplace_back();
                        // The answer names each entity by the item number of its first query item,
                        // as given (an id or an index).
                        itemOfEntity.push_back(item.item);
                    }
                    subEntities[static_cast<std::size_t>(slot.first->second)].push_back(item.subIndex);
                }
                // A query with no items reads nothing for this pair.
                if (entities.GetCount() == 0)
                    continue;

                WqRealArray read;
                WqIntArray offsets;
                // The offsets are allocated with room for one more than the entity count;
                // readResult fills one begin per entity and the total is appended after it.
                if (!offsets.Alloc(entities.GetCount() + 1, -1, true))
                    throw std::bad_alloc();
                offsets.SetCount(entities.GetCount());
                if (!m_vdmAccess.readResult(spec.sectionId, info, sections, read, &entities, &offsets, false,
                                            substituted))
                    return Fail(m_logger, "Error reading result");
                // With the total at the end, offsets[k + 1] - offsets[k] is the value count of
                // entity k, for the last entity too.
                if (!offsets.Add(read.GetCount()))
                    throw std::bad_alloc();

                for (int k = 0; k < entities.GetCount(); ++k) {
                    const int entity = entities[k];
                    int parts = 1;
                    if (location == 3 || location == 4) {
                        const int type = types[static_cast<std::size_t>(entity)];
                        // An element-node value block splits into one part per node of the
                        // element, an element-face block into one part per face.
                        parts = location == 3 ? WqGetElementNodeCount(type) : WqGetElementFaceCount(type);
                        if (parts < 1 && location == 3)
                            parts = m_vdmAccess.elementNodeCount(entity); // polyhedra and unknown types
                        if (parts < 1)
                            parts = 1;
                    }
                    const int begin = offsets[k];
                    const int length = offsets[k + 1] - begin;
                    // Values are split evenly over the parts: 24 values for an 8-node element give
                    // 3 values per node.
                    const int perPart = length / parts;
                    for (int b : subEntities[static_cast<std::size_t>(k)]) {
                        // A sub-index of 255 selects part 0; the answer still carries 255 as its
                        // sub-index.
                        const int part = b == 255 ? 0 : b;
                        if (part >= parts)
                            return Fail(m_logger, "Error reading result: the query names sub-entity " +
                                                      std::to_string(b) + " of an entity with " +
                                                      std::to_string(parts));
                        QelRDataValue value;
                        value.stateId = stateId;
                        value.resultId = resultId;
                        value.geometryId = spec.sectionId;
                        value.geometryInstanceId = 0;
                        value.groupIndex = 0;
                        value.item = itemOfEntity[static_cast<std::size_t>(k)];
                        value.subIndex = static_cast<unsigned char>(b);
                        // An entity that read no values still gets an answer, without values.
                        if (perPart > 0 &&
                            !value.values.SetValues(read.GetData() + begin + perPart * part, perPart))
                            throw std::bad_alloc();
                        if (values.Add(value) < 0)
                            throw std::bad_alloc();
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return Fail(m_logger, "Out of memory answering the query");
    }
    return true;
}

// ------------------------------------------------------------------------ sections

bool VdmReader::getResultSectionResults(const VdmResultInfo* info, int sectionId, int numRows,
                                        const WqRealArray& values, WqRealArray& out)
{
    // Only element results (2) and element-node results (3) can be cut into sections here.
    const int location = info->location();
    if (location != 2 && location != 3)
        return Fail(m_logger, "Unsupported result mapping type while getting section results");
    const VdmResultSectionInfoManager* manager = findSectionManager(info->sectionLink());
    const VdmResultSectionInfo* wanted = manager ? manager->findById(sectionId) : nullptr;
    // The manager must hold one entry per model element, because elements are matched to it by
    // index.
    if (!wanted || numRows < 1 || manager->elementCount() != m_numElements)
        return false;
    std::vector<int> nodeCounts;
    // The output has one block per element: numRows values for element results, and for
    // element-node results numRows values per node, numRows × the connectivity length in all.
    std::int64_t size = static_cast<std::int64_t>(numRows) * m_numElements;
    if (location == 3) {
        if (!getElementNodeCounts(nodeCounts) || nodeCounts.size() != static_cast<std::size_t>(m_numElements))
            return false;
        size = static_cast<std::int64_t>(numRows) * m_connectivityLength;
    }
    if (size > INT_MAX || !out.Alloc(static_cast<int>(size), -1, true))
        return false;
    // in walks the input, which holds every section point of an element one after another, while
    // at walks the output, which holds one block per element.
    const std::int64_t available = values.GetCount();
    std::int64_t in = 0, at = 0;
    for (int e = 0; e < m_numElements; ++e) {
        const VdmResultSectionInfo* own = manager->elementSection(e);
        const std::int64_t block =
            static_cast<std::int64_t>(numRows) * (location == 3 ? nodeCounts[static_cast<std::size_t>(e)] : 1);
        if (!own || at + block > size)
            return false;
        if (wanted->appliesTo(*own)) {
            // The wanted section's block sits at its index within the element's points; for
            // example with 6 rows and 4 nodes (block 24), index 1 of 3 points starts 24 values
            // after in, and in then advances 72.
            const std::int64_t from = in + block * wanted->index();
            if (from < in || from + block > available)
                return false; // the values do not hold what the sections describe
            std::copy(values.GetData() + from, values.GetData() + from + block, out.GetData() + at);
        } else {
            // Elements the wanted section does not apply to are filled with DBL_MAX.
            std::fill(out.GetData() + at, out.GetData() + at + block, DBL_MAX);
        }
        in += block * own->count();
        at += block;
    }
    return true;
}
