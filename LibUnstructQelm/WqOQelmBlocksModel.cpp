// Geometry, geometry-info, state-info and set blocks.
#include <climits>
#include <cstdint>
#include <new>

#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmBlocks_p.h"

namespace {

// Converts a WqString into the gzn string type taken by the XML setters; used for element and
// attribute names built from block data.
gzn::String G(const WqString& s) { return s.ToGznString(); }

} // namespace

// =======================================================================================
// Geometry

QelmGeometryState::QelmGeometryState(int stateId, int geometryCount) : m_stateId(stateId)
{
    // A negative count is clamped to zero so the casts to size_t below cannot turn it into a huge
    // size.
    if (geometryCount < 0)
        geometryCount = 0;
    // Each index starts with API id -1, meaning "none stored"; AssignGeometryIDs then derives an
    // id from the index's block list, and WriteBlock leaves the attribute out.
    m_apiGeometryIds.assign(static_cast<size_t>(geometryCount), -1);
    // One empty reference list per index, so an index valid for the id vector is valid here too.
    m_blockRefs.resize(static_cast<size_t>(geometryCount));
}

// An out-of-range index is ignored without any report.
void QelmGeometryState::SetAPIGeometryID(int index, int id)
{
    if (index >= 0 && index < GetGeometryCount())
        m_apiGeometryIds[static_cast<size_t>(index)] = id;
}

int QelmGeometryState::GetAPIGeometryID(int index) const
{
    if (index < 0 || index >= GetGeometryCount())
        return -1;
    return m_apiGeometryIds[static_cast<size_t>(index)];
}

// Returns false for an out-of-range index or when the list cannot grow; the list is unchanged in
// both cases.
bool QelmGeometryState::AddBlockRef(int index, const QelmBlockRef& ref)
{
    if (index < 0 || index >= GetGeometryCount())
        return false;
    try {
        m_blockRefs[static_cast<size_t>(index)].push_back(ref);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Yields 0 for a bad index, which lets GetBlockRef and GetBlockIDs use this one call as their
// index check as well.
int QelmGeometryState::GetNumBlockRefs(int index) const
{
    if (index < 0 || index >= GetGeometryCount())
        return 0;
    return static_cast<int>(m_blockRefs[static_cast<size_t>(index)].size());
}

// A bad index gives zero refs, so the check on i also rejects it; either failure returns a
// default-constructed reference.
QelmBlockRef QelmGeometryState::GetBlockRef(int index, int i) const
{
    if (i < 0 || i >= GetNumBlockRefs(index))
        return QelmBlockRef();
    return m_blockRefs[static_cast<size_t>(index)][static_cast<size_t>(i)];
}

// Returns the list by value, so callers cannot change the stored references through it.
std::vector<QelmBlockRef> QelmGeometryState::GetBlockRefs(int index) const
{
    if (index < 0 || index >= GetGeometryCount())
        return {};
    return m_blockRefs[static_cast<size_t>(index)];
}

// Block ids come out in reference order, one per reference, duplicates kept; AssignGeometryIDs
// compares these lists position by position, so order matters. The result is empty when there are
// no refs or Alloc fails.
WqIntArray QelmGeometryState::GetBlockIDs(int index) const
{
    WqIntArray ids;
    const int n = GetNumBlockRefs(index);
    if (n > 0 && ids.Alloc(n))
        for (const QelmBlockRef& r : m_blockRefs[static_cast<size_t>(index)])
            ids.Add(r.blockId);
    return ids;
}

// Returns the first reference whose part id matches, or a default reference when there is none or
// the index is bad.
QelmBlockRef QelmGeometryState::FindBlockRef(int index, int partId) const
{
    if (index >= 0 && index < GetGeometryCount())
        for (const QelmBlockRef& r : m_blockRefs[static_cast<size_t>(index)])
            if (r.partId == partId)
                return r;
    return QelmBlockRef();
}

// Replaces the whole list for the index; the vector is taken by value and moved in, so the
// caller's copy is consumed.
void QelmGeometryState::SetBlockRefs(int index, std::vector<QelmBlockRef> refs)
{
    if (index >= 0 && index < GetGeometryCount())
        m_blockRefs[static_cast<size_t>(index)] = std::move(refs);
}

QelmGeometryBlock::QelmGeometryBlock(QelmDatabase* database, int id) : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_GEOMETRY;
}

QelmGeometryBlock::~QelmGeometryBlock() = default;

// Drops the states and the distinct block lists; m_geometryCountPerState is kept. Since the
// distinct lists are gone, ids derived by the next AssignGeometryIDs are numbered from 0 again.
void QelmGeometryBlock::ReleaseData()
{
    m_states.clear();
    m_distinctLists.clear();
    m_dataLoaded = false;
}

bool QelmGeometryBlock::AddStateGeometry(QelmGeometryState* state)
{
    return QelmBlockAppend(m_states, state);
}

// A block holding exactly one state returns it for any requested id, so a single state serves
// every state; otherwise the first state with a matching id is returned, or nullptr.
QelmGeometryState* QelmGeometryBlock::FindStateGeometry(int stateId) const
{
    if (m_states.size() == 1)
        return m_states[0].get();
    for (const auto& s : m_states)
        if (s->GetStateID() == stateId)
            return s.get();
    return nullptr;
}

// Only the presence of the attribute on the root is reported; its value is ignored.
bool QelmGeometryBlock::HasGeometryCountPerState()
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    const gzn::XmlElement* root = GetRootElement(*doc);
    if (!root) {
        QELM_BLOCK_ERROR("Invalid XML");
        return false;
    }
    bool found = false;
    root->getAttributeString("GeometryCountPerState", gzn::String(), &found);
    return found;
}

// For every state s and geometry index i this picks one id: the stored API id when it is
// non-negative, otherwise the position of an equal block-id list in m_distinctLists, appending the
// list when it is new. Those lists survive between calls, so derived ids stay stable until
// ReleaseData. Example: with count 1, state 0 listing blocks {3,5} and state 1 listing {3,5}, both
// get id 0; had state 1 listed {5,3}, it would get id 1, because lists are compared in order.
void QelmGeometryBlock::AssignGeometryIDs(std::vector<WqIntArray*>& perIndexIds, int numStates,
                                          std::vector<WqIntArray>* apiGeometryIds)
{
    const int count = m_geometryCountPerState;
    // On these conditions nothing is written, not even the resize of apiGeometryIds, so callers
    // must bound loops by the size they get back.
    if (count < 0 || static_cast<int>(perIndexIds.size()) < count || m_states.empty())
        return;
    // Null entries in perIndexIds are allowed and skipped here and below.
    for (int i = 0; i < count; ++i)
        if (perIndexIds[static_cast<size_t>(i)])
            perIndexIds[static_cast<size_t>(i)]->SetCount(0);
    // One empty array per state; a negative state count yields an empty vector.
    if (apiGeometryIds)
        apiGeometryIds->assign(static_cast<size_t>(numStates > 0 ? numStates : 0), WqIntArray());
    for (int s = 0; s < numStates; ++s) {
        // An empty m_states was refused above, so fewer than two means exactly one state, which
        // then serves every s. Otherwise states are taken by position, not by id, and the loop
        // stops at the first s past the stored states, leaving later arrays empty.
        const QelmGeometryState* rec = m_states.size() < 2 ? m_states[0].get()
                                       : s < static_cast<int>(m_states.size()) ? m_states[static_cast<size_t>(s)].get()
                                                                                : nullptr;
        if (!rec)
            break;
        for (int i = 0; i < count; ++i) {
            int geometryId = rec->GetAPIGeometryID(i);
            if (geometryId < 0) {
                const WqIntArray list = rec->GetBlockIDs(i);
                geometryId = -1;
                // Linear search: a known list matches only with the same length and equal ids at
                // every position.
                for (size_t d = 0; d < m_distinctLists.size(); ++d) {
                    const WqIntArray& known = m_distinctLists[d];
                    if (known.GetCount() != list.GetCount())
                        continue;
                    bool same = true;
                    for (int k = 0; same && k < list.GetCount(); ++k)
                        same = known[k] == list[k];
                    if (same) {
                        geometryId = static_cast<int>(d);
                        break;
                    }
                }
                // An unseen list becomes a new entry, and its position is the id.
                if (geometryId < 0) {
                    m_distinctLists.push_back(list);
                    geometryId = static_cast<int>(m_distinctLists.size()) - 1;
                }
            }
            // Each index collects the ids used for it across all states through AddUnique, while
            // the per-state array below keeps one id per index in index order.
            if (perIndexIds[static_cast<size_t>(i)])
                perIndexIds[static_cast<size_t>(i)]->AddUnique(geometryId);
            if (apiGeometryIds)
                (*apiGeometryIds)[static_cast<size_t>(s)].Add(geometryId);
        }
    }
}

// =======================================================================================
// Geometry ids and legacy geometry infos for the grid database's meta data

void QelmGeometryBlock::AssignGeometryIDs(std::vector<WqIntArray*>& perIndexIds, WqDataStateInfoINPArray& stateInfos)
{
    // Runs the id assignment with one output array per state, then copies each state's ids into
    // the matching state info.
    std::vector<WqIntArray> found;
    AssignGeometryIDs(perIndexIds, stateInfos.GetCount(), &found);
    // Bounded by both counts because the call above may return without filling found.
    for (int s = 0; s < stateInfos.GetCount() && s < static_cast<int>(found.size()); ++s) {
        WqDataStateInfo* info = stateInfos.Get(s);
        // Null state infos are skipped, and their ids are left as they were.
        if (!info)
            continue;
        info->GetGeometryIds() = found[static_cast<size_t>(s)];
        WqIntArray models;
        // The model id array is built with the same length as the state's geometry id array.
        models.SetSequence(found[static_cast<size_t>(s)].GetCount(), 0);
        info->GetModelIds() = models;
    }
}

// Builds at most one legacy geometry info, from the first State element only, with one part per
// child element. A missing State is not an error: it returns true and adds nothing.
bool QelmGeometryBlock::GetLegacyGeometryInfo(WqDataFEMGeometryInfoINPArray* infos, WqError* error)
{
    if (!infos)
        return false;
    return Guarded([&]() -> bool {
        gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
        const gzn::XmlElement* root = GetRootElement(*doc);
        if (!root) {
            QELM_BLOCK_ERROR("Invalid XML");
            return false;
        }
        const gzn::XmlElement* state = root->firstChildElement("State");
        if (!state)
            return true;
        std::unique_ptr<WqDataFEMGeometryInfo> info(new WqDataFEMGeometryInfo());
        // The info's geometry id is the current count of infos, which is the position it takes
        // when appended below.
        info->GetGeometryIds().Add(infos->GetCount());
        int parts = 0;
        for (const gzn::XmlElement* e = state->firstChildElement(); e; e = e->nextSiblingElement()) {
            // This child carries API ids, not a block, and is not turned into a part.
            if (e->name() == gzn::String("PandorAPIGeometryIDs"))
                continue;
            const int type = QelmBlockTypeFromName(WqString(e->name()));
            if (type != QELM_BLOCK_ELEMENTS && type != QELM_BLOCK_INDEXED_FACE_SET) {
                QELM_BLOCK_ERROR("Only Elements and Indexed face sets are allowed in geometry spec");
                // The error code is set only for a disallowed element type; other failures leave
                // error untouched.
                WqError::Set(error, 8);
                return false;
            }
            // A missing PartID defaults to the running part count. A negative one becomes that
            // count plus one. Example: the third part (parts = 2) with no PartID gets 2, and with
            // PartID="-5" gets 3.
            int partId = e->getAttributeInt("PartID", parts);
            if (partId < 0)
                partId = parts + 1;
            auto* part = new WqDataFEMPartInfo();
            part->SetId(partId);
            part->SetName(WqString(e->getAttributeString("PartName")));
            part->SetFlag(0);
            // On failure the partly built info is freed by the unique_ptr when the lambda returns.
            if (info->GetParts().Add(part) < 0)
                return false;
            ++parts;
        }
        // release hands the info to the array; the result reports whether Add gave a valid
        // position.
        return infos->Add(info.release()) >= 0;
    });
}

// Writes one State per stored state, each holding one Geometry element per index with its block
// references as children named by block type. GeometryCountPerState is always written, so
// ReadBlock reads this output through its counted branch.
bool QelmGeometryBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeInt("GeometryCountPerState", m_geometryCountPerState);
    for (const auto& s : m_states) {
        gzn::XmlElement* se = root->addChildElement("State");
        se->setAttributeInt("ID", s->GetStateID());
        for (int i = 0; i < m_geometryCountPerState; ++i) {
            gzn::XmlElement* ge = se->addChildElement("Geometry");
            ge->setAttributeInt("Index", i);
            // Only stored ids are written; ReadBlock reads an absent attribute as -1, that is,
            // none stored.
            if (s->GetAPIGeometryID(i) >= 0)
                ge->setAttributeInt("APIGeometryID", s->GetAPIGeometryID(i));
            for (const QelmBlockRef& r : s->GetBlockRefs(i)) {
                gzn::XmlElement* re = ge->addChildElement(G(QelmBlockTypeName(r.blockType)));
                re->setAttributeInt("BlockID", r.blockId);
                re->setAttributeInt("PartID", r.partId);
            }
        }
    }
    return WriteDescription(*doc);
}

namespace {

// A block reference element of a geometry description; false for a type that is neither
// an element block nor a face set.
bool ReadBlockRef(const gzn::XmlElement* e, QelmBlockRef* ref)
{
    const int type = QelmBlockTypeFromName(WqString(e->name()));
    if (type != QELM_BLOCK_ELEMENTS && type != QELM_BLOCK_INDEXED_FACE_SET)
        return false;
    ref->blockType = type;
    // A missing BlockID or PartID is read as -1.
    ref->blockId = e->getAttributeInt("BlockID", -1);
    ref->partId = e->getAttributeInt("PartID", -1);
    return true;
}

} // namespace

bool QelmGeometryBlock::ReadBlock()
{
    // Reads two layouts. With GeometryCountPerState, each State holds Geometry elements addressed
    // by Index. Without it, block references sit directly under State and all go to index 0 with a
    // count of 1. States are cleared first, so a failed read leaves only the states appended
    // before the failure.
    return ReadDescription(true, [&](const gzn::XmlElement* root) -> bool {
        m_states.clear();
        bool hasCount = false;
        m_geometryCountPerState = root->getAttributeInt("GeometryCountPerState", 1, &hasCount);
        if (!hasCount)
            m_geometryCountPerState = 1;
        // A count of zero passes and gives states with no geometry indices.
        if (m_geometryCountPerState < 0) {
            QELM_BLOCK_ERROR("Illegal Geometry Index specified in Geometry::State::Geometry block");
            return false;
        }
        if (hasCount) {
            // Every state writes one "Geometry" element per index: a count beyond the elements
            // of every state is refused before lists are made for it.
            int most = -1;
            // Counts Geometry elements per State and keeps the largest. Example: count 5 with
            // states holding 2 and 3 elements gives most = 3 and refuses the block. With no State
            // elements most stays -1 and the check is skipped. A state with fewer elements than
            // the count is still accepted, and its missing indices keep empty lists.
            for (const gzn::XmlElement* se = root->firstChildElement("State"); se; se = se->nextSiblingElement("State")) {
                int n = 0;
                for (const gzn::XmlElement* ge = se->firstChildElement("Geometry"); ge; ge = ge->nextSiblingElement("Geometry"))
                    ++n;
                if (n > most)
                    most = n;
            }
            if (most >= 0 && m_geometryCountPerState > most) {
                QELM_BLOCK_ERROR("Illegal Geometry Index specified in Geometry::State::Geometry block");
                return false;
            }
        }
        for (const gzn::XmlElement* se = root->firstChildElement("State"); se; se = se->nextSiblingElement("State")) {
            // A State without ID gets -1; every record gets as many index slots as the block-wide
            // count.
            std::unique_ptr<QelmGeometryState> rec(new QelmGeometryState(se->getAttributeInt("ID", -1), m_geometryCountPerState));
            if (hasCount) {
                for (const gzn::XmlElement* ge = se->firstChildElement("Geometry"); ge; ge = ge->nextSiblingElement("Geometry")) {
                    const int index = ge->getAttributeInt("Index", -1);
                    // A repeated Index is not refused: its references replace the earlier list,
                    // while an earlier API id stays unless the later element gives a non-negative
                    // one.
                    if (index < 0 || index >= m_geometryCountPerState) {
                        QELM_BLOCK_ERROR("Illegal Geometry Index specified in Geometry::State::Geometry block");
                        return false;
                    }
                    const int api = ge->getAttributeInt("APIGeometryID", -1);
                    if (api >= 0)
                        rec->SetAPIGeometryID(index, api);
                    std::vector<QelmBlockRef> refs;
                    // Every child of a Geometry element must be a block reference; any other
                    // element name fails the whole read.
                    for (const gzn::XmlElement* re = ge->firstChildElement(); re; re = re->nextSiblingElement()) {
                        QelmBlockRef ref;
                        if (!ReadBlockRef(re, &ref)) {
                            QELM_BLOCK_ERROR("Only Elements and Indexed face sets are allowed in geometry spec");
                            return false;
                        }
                        refs.push_back(ref);
                    }
                    rec->SetBlockRefs(index, std::move(refs));
                }
            } else {
                for (const gzn::XmlElement* re = se->firstChildElement(); re; re = re->nextSiblingElement()) {
                    // The legacy layout can carry this child next to the block references; it is
                    // skipped, as in GetLegacyGeometryInfo.
                    if (re->name() == gzn::String("PandorAPIGeometryIDs"))
                        continue;
                    QelmBlockRef ref;
                    if (!ReadBlockRef(re, &ref)) {
                        QELM_BLOCK_ERROR("Only Elements and Indexed face sets are allowed in geometry spec");
                        return false;
                    }
                    rec->AddBlockRef(0, ref);
                }
            }
            // The record is released to QelmBlockAppend; on failure the read stops with the states
            // appended so far.
            if (!QelmBlockAppend(m_states, rec.release()))
                return false;
        }
        return true;
    });
}

// =======================================================================================
// Geometry info

QelmGeometryInfoBlock::QelmGeometryInfoBlock(QelmDatabase* database, int id) : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_GEOMETRY_INFO;
}

QelmGeometryInfoBlock::~QelmGeometryInfoBlock() = default;

void QelmGeometryInfoBlock::ReleaseData()
{
    m_partLists.clear();
    m_dataLoaded = false;
}

// Negative counts become zero. Resizing keeps existing lists below the new count and drops those
// above it.
void QelmGeometryInfoBlock::SetGeometryCount(int n)
{
    m_partLists.resize(static_cast<size_t>(n < 0 ? 0 : n));
}

void QelmGeometryInfoBlock::SetGeometryInfo(int index, const std::vector<QelmPartInfo>& parts)
{
    // An out-of-range index is ignored; the part list is copied in.
    if (index >= 0 && index < GetGeometryCount())
        m_partLists[static_cast<size_t>(index)] = parts;
}

std::vector<QelmPartInfo> QelmGeometryInfoBlock::GetGeometryInfo(int index) const
{
    if (index < 0 || index >= GetGeometryCount())
        return {};
    return m_partLists[static_cast<size_t>(index)];
}

// Returns false for a bad index or when the list cannot grow.
bool QelmGeometryInfoBlock::AddPartInfo(int index, const QelmPartInfo& part)
{
    if (index < 0 || index >= GetGeometryCount())
        return false;
    try {
        m_partLists[static_cast<size_t>(index)].push_back(part);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Only replaces an existing position; it never appends, and a bad index or position does nothing.
void QelmGeometryInfoBlock::SetPartInfo(int index, int position, const QelmPartInfo& part)
{
    if (index < 0 || index >= GetGeometryCount())
        return;
    auto& list = m_partLists[static_cast<size_t>(index)];
    if (position >= 0 && position < static_cast<int>(list.size()))
        list[static_cast<size_t>(position)] = part;
}

// A bad index or position yields a default-constructed part.
QelmPartInfo QelmGeometryInfoBlock::GetPartInfo(int index, int i) const
{
    if (index < 0 || index >= GetGeometryCount())
        return QelmPartInfo();
    const auto& list = m_partLists[static_cast<size_t>(index)];
    if (i < 0 || i >= static_cast<int>(list.size()))
        return QelmPartInfo();
    return list[static_cast<size_t>(i)];
}

bool QelmGeometryInfoBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    // The count written is the number of lists, so a reader of this output finds exactly one
    // Geometry element per announced index.
    root->setAttributeInt("GeometryCountPerState", GetGeometryCount());
    for (int i = 0; i < GetGeometryCount(); ++i) {
        gzn::XmlElement* ge = root->addChildElement("Geometry");
        ge->setAttributeInt("Index", i);
        for (const QelmPartInfo& p : m_partLists[static_cast<size_t>(i)]) {
            gzn::XmlElement* pe = ge->addChildElement("Part");
            pe->setAttributeInt("PartID", p.partId);
            pe->setAttributeString("PartName", G(p.partName));
            pe->setAttributeBool("BoundaryCondition", p.boundaryCondition);
        }
    }
    return WriteDescription(*doc);
}

bool QelmGeometryInfoBlock::ReadBlock()
{
    return ReadDescription(true, [&](const gzn::XmlElement* root) -> bool {
        // A missing attribute reads as -1 and is refused by the check below.
        const int count = root->getAttributeInt("GeometryCountPerState", -1);
        // Every geometry index is named by a "Geometry" element: more indices than elements
        // cannot be announced, which bounds the lists made for a hostile count.
        int elements = 0;
        for (const gzn::XmlElement* ge = root->firstChildElement("Geometry"); ge; ge = ge->nextSiblingElement("Geometry"))
            ++elements;
        // Example: a count of 3 with two Geometry elements is refused; a count of 0 with no
        // elements is accepted and yields no lists.
        if (count < 0 || count > elements) {
            QELM_BLOCK_ERROR("GeometryInfo::GeometryCountPerState invalid");
            return false;
        }
        // Clearing before resizing makes every list start empty; a resize alone would keep parts
        // left from earlier data.
        m_partLists.clear();
        SetGeometryCount(count);
        for (const gzn::XmlElement* ge = root->firstChildElement("Geometry"); ge; ge = ge->nextSiblingElement("Geometry")) {
            const int index = ge->getAttributeInt("Index", -1);
            // A repeated Index is not refused; its parts are appended to the same list.
            if (index < 0 || index >= count) {
                QELM_BLOCK_ERROR("GeometryInfo::Geometry::Index invalid");
                return false;
            }
            for (const gzn::XmlElement* pe = ge->firstChildElement("Part"); pe; pe = pe->nextSiblingElement("Part")) {
                QelmPartInfo p;
                p.partName = WqString(pe->getAttributeString("PartName"));
                // A missing PartID reads as -1, and a missing BoundaryCondition as false.
                p.partId = pe->getAttributeInt("PartID", -1);
                p.boundaryCondition = pe->getAttributeBool("BoundaryCondition", false);
                if (!AddPartInfo(index, p))
                    return false;
            }
        }
        return true;
    });
}

// =======================================================================================
// State info

QelmStateInfoBlock::QelmStateInfoBlock(QelmDatabase* database, int id) : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_STATE_INFO;
}

QelmStateInfoBlock::~QelmStateInfoBlock() = default;

void QelmStateInfoBlock::ReleaseData()
{
    m_records.clear();
    m_dataLoaded = false;
}

bool QelmStateInfoBlock::AddStateInfo(QelmStateInfo* info)
{
    return QelmBlockAppend(m_records, info);
}

// Linear search returning the first record with the id, or nullptr.
QelmStateInfo* QelmStateInfoBlock::FindStateInfo(int id) const
{
    for (const auto& r : m_records)
        if (r->id == id)
            return r.get();
    return nullptr;
}

bool QelmStateInfoBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    // Each record becomes a State element, with a QelmExportInfo child holding the export flags
    // and the two id lists.
    for (const auto& r : m_records) {
        gzn::XmlElement* se = root->addChildElement("State");
        se->setAttributeInt("ID", r->id);
        se->setAttributeString("Name", G(r->name));
        se->setAttributeFloat("RefValue", r->refValue);
        se->setAttributeString("RefType", G(QelmReferenceTypeToText(r->refType)));
        se->setAttributeInt("ParentID", r->parentId);
        se->setAttributeBool("Group", r->group);
        gzn::XmlElement* ee = se->addChildElement("QelmExportInfo");
        ee->setAttributeBool("PolygonModel", r->polygonModel);
        ee->setAttributeBool("VisiblePartsOnly", r->visiblePartsOnly);
        ee->setAttributeBool("FirstOrderNodesOnly", r->firstOrderNodesOnly);
        QelmBlockWriteIntList(ee->addChildElement("VisibleSetIDs"), r->visibleSetIds);
        QelmBlockWriteIntList(ee->addChildElement("PartFlags"), r->partFlags);
    }
    return WriteDescription(*doc);
}

bool QelmStateInfoBlock::ReadBlock()
{
    return ReadDescription(true, [&](const gzn::XmlElement* root) -> bool {
        // Records are cleared first, so a failed append leaves only the records read so far.
        m_records.clear();
        for (const gzn::XmlElement* se = root->firstChildElement("State"); se; se = se->nextSiblingElement("State")) {
            std::unique_ptr<QelmStateInfo> r(new QelmStateInfo());
            r->id = se->getAttributeInt("ID", -1);
            r->name = WqString(se->getAttributeString("Name"));
            // An absent RefValue is read as FLT_MAX.
            r->refValue = se->getAttributeFloat("RefValue", FLT_MAX);
            r->refType = QelmReferenceTypeFromText(WqString(se->getAttributeString("RefType")));
            r->parentId = se->getAttributeInt("ParentID", -1);
            r->group = se->getAttributeBool("Group", false);
            // Without a QelmExportInfo child the export fields keep whatever the QelmStateInfo
            // constructor gives them. With the child, an absent PolygonModel reads as true and the
            // other two flags as false.
            if (const gzn::XmlElement* ee = se->firstChildElement("QelmExportInfo")) {
                r->polygonModel = ee->getAttributeBool("PolygonModel", true);
                r->visiblePartsOnly = ee->getAttributeBool("VisiblePartsOnly", false);
                r->firstOrderNodesOnly = ee->getAttributeBool("FirstOrderNodesOnly", false);
                // A missing list element leaves that list as constructed.
                if (const gzn::XmlElement* l = ee->firstChildElement("VisibleSetIDs"))
                    QelmBlockReadIntList(l, &r->visibleSetIds);
                if (const gzn::XmlElement* l = ee->firstChildElement("PartFlags"))
                    QelmBlockReadIntList(l, &r->partFlags);
            }
            if (!QelmBlockAppend(m_records, r.release()))
                return false;
        }
        return true;
    });
}

// =======================================================================================
// Set

QelmSetBlock::QelmSetBlock(QelmDatabase* database, int id) : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_SET;
}

QelmSetBlock::~QelmSetBlock() = default;

// Only the item arrays are freed. The groups, with their block ids and types, stay, as does
// m_totalNumItems, so GetTotalNumItems can still answer from the metadata.
void QelmSetBlock::ReleaseData()
{
    for (auto& g : m_itemGroups)
        g->items.Free();
    m_dataLoaded = false;
}

bool QelmSetBlock::AddItemGroup(QelmSetItemGroup* group)
{
    return QelmBlockAppend(m_itemGroups, group);
}

// A non-negative stored total wins. With nothing loaded and no groups the size is unknown and
// INT_MAX is returned. Otherwise the counts are summed in 64 bits and capped at INT_MAX, so large
// sets cannot overflow.
int QelmSetBlock::GetTotalNumItems() const
{
    if (m_totalNumItems >= 0)
        return m_totalNumItems;
    if (!m_dataLoaded && m_itemGroups.empty())
        return INT_MAX;
    int64_t sum = 0;
    for (const auto& g : m_itemGroups)
        sum += g->items.GetCount();
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

bool QelmSetBlock::DoReadMetaData(const gzn::XmlElement* root)
{
    m_setId = root->getAttributeInt("SetID", -1);
    m_name = WqString(root->getAttributeString("Name"));
    m_itemsSpecifiedAsIds = root->getAttributeBool("ItemsSpecifiedAsIDs", false);
    // A missing TotalNumItems reads as 0, and GetTotalNumItems then returns 0 instead of summing
    // the groups.
    m_totalNumItems = root->getAttributeInt("TotalNumItems", 0);
    // ItemType defaults to "Element" and is lowercased and trimmed before the check, so " ELEMENT
    // " passes while any other type fails the read.
    const WqString itemType = WqString(root->getAttributeString("ItemType", "Element")).GetLower().GetTrimmed();
    if (!(itemType == WqString("element"))) {
        QELM_BLOCK_ERROR("Only element sets are supported");
        return false;
    }
    return true;
}

bool QelmSetBlock::ReadMetaData()
{
    return ReadMetaDataOnce(true);
}

bool QelmSetBlock::WriteBlock()
{
    if (m_itemType != 4) {
        QELM_BLOCK_ERROR("Only element sets are supported");
        return false;
    }
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeInt("SetID", m_setId);
    root->setAttributeString("Name", G(m_name));
    root->setAttributeBool("ItemsSpecifiedAsIDs", m_itemsSpecifiedAsIds);
    root->setAttributeInt("TotalNumItems", GetTotalNumItems());
    root->setAttributeString("ItemType", "Element");
    // Each group's data entry is named from the block's entry name plus the group's 1-based
    // position, padded to at least four digits. Example: base "S" and the third group give
    // "S-0003". g also advances for empty groups, so names follow group positions.
    const WqString base = GetEntryName();
    int g = 0;
    for (const auto& grp : m_itemGroups) {
        ++g;
        gzn::XmlElement* ie = root->addChildElement("Items");
        ie->setAttributeInt("BlockID", grp->blockId);
        ie->setAttributeString("BlockType", G(QelmBlockTypeName(grp->blockType)));
        // Empty groups still get an Items element with their block id and type, but no data entry
        // and no file element.
        if (grp->items.IsEmpty())
            continue;
        const WqString name = base + WqString::Format("-%.4d", g);
        if (!m_database->WriteDataInt(name, grp->items, 1))
            return false;
        // The file element added to the Items element records the data name and item count;
        // ReadBlock reads them back with ReadFileElement.
        m_database->AddFileElement(ie, name, static_cast<unsigned>(grp->items.GetCount()), WqString(""));
    }
    return WriteDescription(*doc);
}

bool QelmSetBlock::ReadBlock()
{
    // Metadata is read and checked first, so a wrong item type fails before any group is built;
    // groups are cleared after that check.
    return ReadDescription(true, [&](const gzn::XmlElement* root) -> bool {
        if (!DoReadMetaData(root))
            return false;
        m_itemGroups.clear();
        for (const gzn::XmlElement* ie = root->firstChildElement("Items"); ie; ie = ie->nextSiblingElement("Items")) {
            std::unique_ptr<QelmSetItemGroup> grp(new QelmSetItemGroup());
            grp->blockId = ie->getAttributeInt("BlockID", -1);
            grp->blockType = QelmBlockTypeFromName(WqString(ie->getAttributeString("BlockType")));
            // Only element blocks are accepted as item groups; any other type fails the whole
            // read.
            if (grp->blockType != QELM_BLOCK_ELEMENTS) {
                QELM_BLOCK_ERROR("Only element sets are supported");
                return false;
            }
            WqString fileName;
            int n = -1;
            // Data is read only when the Items element has a file element. Without one the group
            // is kept with no items, which matches WriteBlock leaving empty groups without data; a
            // failed data read is an error.
            if (m_database->ReadFileElement(ie, &fileName, &n, nullptr) &&
                !m_database->ReadDataInt(fileName, &grp->items, n)) {
                QELM_BLOCK_ERROR("Error reading set data");
                return false;
            }
            // The group is released to QelmBlockAppend; on failure the read stops with the groups
            // appended so far.
            if (!QelmBlockAppend(m_itemGroups, grp.release()))
                return false;
        }
        return true;
    });
}
