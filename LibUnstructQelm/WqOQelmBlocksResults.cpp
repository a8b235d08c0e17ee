// Result, result-values and transformation blocks.
#include <climits>
#include <cstdint>
#include <new>

#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmBlocks_p.h"

namespace {

// Converts a WqString to the gzn string type the XML setters take.
gzn::String G(const WqString& s) { return s.ToGznString(); }

// Writes one "State" per entry in vector order. The "ResultValues" child is added only when the
// entry has ids, so an empty id list leaves no child.
void WriteStateEntries(gzn::XmlElement* root, const std::vector<std::unique_ptr<QelmResultStateEntry>>& entries)
{
    for (const auto& e : entries) {
        gzn::XmlElement* se = root->addChildElement("State");
        se->setAttributeInt("ID", e->stateId);
        if (!e->ids.IsEmpty())
            QelmBlockWriteIntList(se->addChildElement("ResultValues"), e->ids);
    }
}

// Replaces the vector's contents. An entry without "ResultValues" keeps an empty id list. A list
// that fails to parse, or a failed append, ends the read with false; entries appended before then
// remain.
bool ReadStateEntries(const gzn::XmlElement* root, std::vector<std::unique_ptr<QelmResultStateEntry>>& entries)
{
    entries.clear();
    for (const gzn::XmlElement* se = root->firstChildElement("State"); se; se = se->nextSiblingElement("State")) {
        std::unique_ptr<QelmResultStateEntry> e(new QelmResultStateEntry());
        e->stateId = se->getAttributeInt("ID", -1);
        if (const gzn::XmlElement* rv = se->firstChildElement("ResultValues"))
            if (!QelmBlockReadIntList(rv, &e->ids))
                return false;
        if (!QelmBlockAppend(entries, e.release()))
            return false;
    }
    return true;
}

} // namespace

// =======================================================================================
// Result block

bool QelmResultBlock::NameLess::operator()(const WqString& a, const WqString& b) const
{
    // Orders names by the low 16 bits of each wchar_t, then by length. "B" (0x42) sorts before "a"
    // (0x61). "ab" sorts before "abc", because their common prefix is equal and the shorter name
    // wins.
    const wchar_t* pa = a.GetPtr();
    const wchar_t* pb = b.GetPtr();
    const int na = a.GetLengthConst();
    const int nb = b.GetLengthConst();
    const int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        const unsigned ca = static_cast<unsigned>(pa[i]) & 0xFFFFu;
        const unsigned cb = static_cast<unsigned>(pb[i]) & 0xFFFFu;
        if (ca != cb)
            return ca < cb;
    }
    return na < nb;
}

QelmResultBlock::QelmResultBlock(QelmDatabase* database, int id) : QelmBlock(database, id)
{
    // Sets the type tag for result blocks.
    m_type = QELM_BLOCK_RESULTS;
}

QelmResultBlock::~QelmResultBlock() = default;

void QelmResultBlock::ReleaseData()
{
    // Clears only the state entries and the loaded flag. Name, types and attributes stay.
    m_stateEntries.clear();
    m_dataLoaded = false;
}

void QelmResultBlock::SetAttribute(const WqString& name, const WqString& value)
{
    m_attributes.emplace(name, value);
}

bool QelmResultBlock::AddStateResult(QelmResultStateEntry* entry)
{
    return QelmBlockAppend(m_stateEntries, entry);
}

WqString QelmResultBlock::GetAttributeValue(const WqString& name) const
{
    auto it = m_attributes.find(name);
    // A missing name yields an empty string, which looks the same as an attribute stored with an
    // empty value.
    return it == m_attributes.end() ? WqString("") : it->second;
}

std::vector<WqString> QelmResultBlock::GetAttributeNames() const
{
    // Names come in the container's iteration order, with room reserved for all of them up front.
    std::vector<WqString> names;
    names.reserve(m_attributes.size());
    for (const auto& kv : m_attributes)
        names.push_back(kv.first);
    return names;
}

QelmResultStateEntry* QelmResultBlock::FindStateResult(int stateId) const
{
    // A single entry with state id -1 serves every requested state, so FindStateResult(5) returns
    // it. Otherwise the first entry with a matching id is returned, or null.
    if (m_stateEntries.size() == 1 && m_stateEntries[0]->stateId == -1)
        return m_stateEntries[0].get();
    for (const auto& e : m_stateEntries)
        if (e->stateId == stateId)
            return e.get();
    return nullptr;
}

WqIntArray QelmResultBlock::GetStateIDs() const
{
    WqIntArray ids;
    // The ids come in entry order. The array stays empty when there are no entries or Alloc fails.
    if (!m_stateEntries.empty() && ids.Alloc(static_cast<int>(m_stateEntries.size())))
        for (const auto& e : m_stateEntries)
            ids.Add(e->stateId);
    return ids;
}

// Fallbacks are 1.0 for the scale factor, false for relative displacements, -1 for the ids,
// "Unknown" for the base result type and "None" for the derive operation. Each "Attribute" child
// goes through SetAttribute in document order. Always returns true.
bool QelmResultBlock::DoReadMetaData(const gzn::XmlElement* root)
{
    m_name = WqString(root->getAttributeString("Name"));
    m_resultType = QelmResultTypeFromText(WqString(root->getAttributeString("ResultType")));
    m_strainType = QelmStrainTypeFromText(WqString(root->getAttributeString("StrainType")));
    m_resultMapping = QelmMappingFromText(WqString(root->getAttributeString("ResultMapping")));
    m_resultId.resultId = root->getAttributeInt("ResultID", -1);
    m_resultId.sectionId = root->getAttributeInt("SectionID", -1);
    m_defaultScaleFactor = root->getAttributeFloat("DefaultScaleFactor", 1.0f);
    m_relativeDisplacements = root->getAttributeBool("RelativeDisplacements", false);
    m_baseResultId = root->getAttributeInt("BaseResultID", -1);
    m_baseResultType = QelmResultTypeFromText(WqString(root->getAttributeString("BaseResultType", "Unknown")));
    m_deriveOperation = QelmComponentFromText(WqString(root->getAttributeString("DeriveOperation", "None")));
    for (const gzn::XmlElement* a = root->firstChildElement("Attribute"); a; a = a->nextSiblingElement("Attribute"))
        SetAttribute(WqString(a->getAttributeString("Name")), WqString(a->getAttributeString("Value")));
    return true;
}

bool QelmResultBlock::ReadMetaData()
{
    return ReadMetaDataOnce(false);
}

bool QelmResultBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeString("Name", G(m_name));
    root->setAttributeString("ResultType", G(QelmResultTypeToText(m_resultType)));
    // A strain type of zero is not written at all.
    if (m_strainType != 0)
        root->setAttributeString("StrainType", G(QelmStrainTypeToText(m_strainType)));
    root->setAttributeString("ResultMapping", G(QelmMappingToText(m_resultMapping)));
    root->setAttributeInt("ResultID", m_resultId.resultId);
    root->setAttributeInt("SectionID", m_resultId.sectionId);
    root->setAttributeFloat("DefaultScaleFactor", m_defaultScaleFactor);
    root->setAttributeBool("RelativeDisplacements", m_relativeDisplacements);
    root->setAttributeInt("BaseResultID", m_baseResultId);
    root->setAttributeString("BaseResultType", G(QelmResultTypeToText(m_baseResultType)));
    root->setAttributeString("DeriveOperation", G(QelmComponentToText(m_deriveOperation)));
    // Writes one "Attribute" child per stored pair, in the container's order.
    for (const auto& kv : m_attributes) {
        gzn::XmlElement* a = root->addChildElement("Attribute");
        a->setAttributeString("Name", G(kv.first));
        a->setAttributeString("Value", G(kv.second));
    }
    WriteStateEntries(root, m_stateEntries);
    return WriteDescription(*doc);
}

bool QelmResultBlock::ReadBlock()
{
    return ReadDescription(false, [&](const gzn::XmlElement* root) -> bool {
        // The result is not checked, since DoReadMetaData always returns true.
        DoReadMetaData(root);
        // An allocation failure while building entries is caught and turned into a false result,
        // so no exception leaves the lambda.
        try {
            if (!ReadStateEntries(root, m_stateEntries))
                return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    });
}

// =======================================================================================
// Result values

QelmResultValuesBlock::QelmResultValuesBlock(QelmDatabase* database, int id) : QelmBlock(database, id)
{
    // Sets the type tag for result-value blocks.
    m_type = QELM_BLOCK_RESULT_VALUES;
}

QelmResultValuesBlock::~QelmResultValuesBlock() = default;

void QelmResultValuesBlock::ReleaseData()
{
    // Frees both value arrays, the ids and the id index, so GetValueIndex and the getters see an
    // empty block until the next read.
    m_floats.Free();
    m_vectors.Free();
    m_idMap.reset();
    m_ids.reset();
    m_dataLoaded = false;
}

// A count below 1 is rejected. The index is dropped because the ids may change. With 1 or 6
// dimensions the float array holds count × dimensions entries, computed in 64 bits: 400000000
// items with 6 dimensions gives 2400000000, above INT_MAX, so Reserve fails. Any other dimension
// count sizes the vector array to count. With withIds set, an id array of count entries is created
// if none exists.
bool QelmResultValuesBlock::Reserve(int count, bool withIds, bool setCount)
{
    if (count < 1)
        return false;
    m_idMap.reset();
    if (m_numDimensions == 1 || m_numDimensions == 6) {
        const int64_t n = static_cast<int64_t>(count) * m_numDimensions;
        if (n > INT_MAX || !m_floats.Alloc(static_cast<int>(n), -1, setCount))
            return false;
    } else if (!m_vectors.Alloc(count, -1, setCount)) {
        return false;
    }
    if (withIds) {
        if (!m_ids)
            m_ids.reset(new WqIntArray());
        if (!m_ids->Alloc(count, -1, setCount))
            return false;
    }
    return true;
}

// The position indexes the flat float array. A tensor takes six floats, so position 13 with 6
// dimensions belongs to item 2. A negative itemId stores only the value.
bool QelmResultValuesBlock::SetScalarOrTensorValue(int position, float value, int itemId)
{
    if ((m_numDimensions != 1 && m_numDimensions != 6) || position < 0 || position >= m_floats.GetCount())
        return false;
    m_floats[position] = value;
    if (itemId < 0)
        return true;
    const int item = position / m_numDimensions;
    // Fails when there is no id array or it is too short, though the value has already been
    // stored.
    if (!m_ids || item >= m_ids->GetCount())
        return false;
    (*m_ids)[item] = itemId;
    // Dropping the index makes GetValueIndex rebuild it from the changed ids.
    m_idMap.reset();
    return true;
}

bool QelmResultValuesBlock::SetVectorValue(int position, const WqVectorFloat& vector, int itemId)
{
    // For vectors, the position is the item index itself, and ids use the same index.
    if (m_numDimensions != 3 || position < 0 || position >= m_vectors.GetCount())
        return false;
    m_vectors[position] = vector;
    if (itemId < 0)
        return true;
    if (!m_ids || position >= m_ids->GetCount())
        return false;
    (*m_ids)[position] = itemId;
    m_idMap.reset();
    return true;
}

// Setting the values replaces both value lists and the ids whole: a block filled again
// for another write keeps nothing of the earlier content.
bool QelmResultValuesBlock::SetValues(const float* values, int count, const int* ids)
{
    if (count <= 0 || !values)
        return false;
    m_idMap.reset();
    m_floats.SetCount(0);
    m_vectors.SetCount(0);
    // With 1 or 6 dimensions, the floats are copied as they are and items = count / dimensions; 12
    // floats with 6 dimensions make 2 items, so ids must point to 2 ints. Otherwise the floats are
    // grouped into triples and any remainder is dropped: count 7 gives 2 vectors, and the seventh
    // float is ignored.
    int items = count;
    if (m_numDimensions == 1 || m_numDimensions == 6) {
        if (!m_floats.Alloc(count, -1, true))
            return false;
        std::memcpy(m_floats.GetData(), values, static_cast<size_t>(count) * sizeof(float));
        items = count / m_numDimensions;
    } else {
        items = count / 3;
        if (items > 0) {
            if (!m_vectors.Alloc(items, -1, true))
                return false;
            for (int i = 0; i < items; ++i)
                m_vectors[i] = WqVectorFloat(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
        }
    }
    // Null ids drop any earlier id array, so the block then maps ids straight to positions.
    if (ids) {
        if (!m_ids)
            m_ids.reset(new WqIntArray());
        if (!m_ids->Alloc(items, -1, true))
            return false;
        if (items > 0)
            std::memcpy(m_ids->GetData(), ids, static_cast<size_t>(items) * sizeof(int));
    } else {
        m_ids.reset();
    }
    return true;
}

// Rejects empty input and blocks that are not scalar or tensor. The old buffer is freed before the
// swap, so the caller's array ends up empty and the block owns its data. The ids are dropped
// because they no longer match.
bool QelmResultValuesBlock::TakeFloats(WqFloatArray& floats)
{
    if ((m_numDimensions != 1 && m_numDimensions != 6) || floats.GetCount() <= 0)
        return false;
    m_idMap.reset();
    m_vectors.SetCount(0);
    m_floats.Free();
    m_floats.Swap(floats);
    m_ids.reset();
    return true;
}

bool QelmResultValuesBlock::SetVectors(const WqVectorFloatArray& vectors, const WqIntArray* ids)
{
    // A copy whose count differs from the source's is treated as failure before anything in the
    // block changes.
    WqVectorFloatArray copy(vectors);
    return copy.GetCount() == vectors.GetCount() && TakeVectors(copy, ids);
}

// Unlike TakeFloats, an empty vector array is accepted. The ids are copied by assignment, and null
// ids drop the old array.
bool QelmResultValuesBlock::TakeVectors(WqVectorFloatArray& vectors, const WqIntArray* ids)
{
    if (m_numDimensions != 3)
        return false;
    m_idMap.reset();
    m_floats.SetCount(0);
    m_vectors.Free();
    m_vectors.Swap(vectors);
    if (ids) {
        if (!m_ids)
            m_ids.reset(new WqIntArray());
        *m_ids = *ids;
    } else {
        m_ids.reset();
    }
    return true;
}

const WqFloatArray* QelmResultValuesBlock::GetScalarOrTensorValues() const
{
    // Returns null for a block of the other kind, so callers can test which getter applies.
    return (m_numDimensions == 1 || m_numDimensions == 6) ? &m_floats : nullptr;
}

const WqVectorFloatArray* QelmResultValuesBlock::GetVectorValues() const
{
    return m_numDimensions == 3 ? &m_vectors : nullptr;
}

// Converts each float vector to a WqVector at the same index. The target grows only when its
// capacity is too small. An empty source frees the target and still returns true.
bool QelmResultValuesBlock::CopyVectors(WqVectorArray* target) const
{
    if (!target)
        return false;
    const int n = m_vectors.GetCount();
    if (n == 0) {
        target->Free();
        return true;
    }
    if (target->GetCapacity() < n && !target->Resize(n))
        return false;
    for (int i = 0; i < n; ++i) {
        const WqVectorFloat& v = m_vectors[i];
        target->SetAt(i, WqVector(v.x, v.y, v.z));
    }
    return true;
}

// Counts items, not floats: 18 floats with 6 dimensions give 3 tensors. Any other dimension count
// gives 0.
int QelmResultValuesBlock::GetNumValues() const
{
    switch (m_numDimensions) {
    case 1: return m_floats.GetCount();
    case 3: return m_vectors.GetCount();
    case 6: return m_floats.GetCount() / 6;
    default: return 0;
    }
}

// Without ids, the id is the position itself when it is in range: with 10 values, id 4 gives 4 and
// id 10 gives -1. With ids, the index is built on the first lookup after any change. const_cast is
// used because the index is a cache.
int QelmResultValuesBlock::GetValueIndex(int id) const
{
    if (!m_ids)
        return (id >= 0 && id < GetNumValues()) ? id : -1;
    if (!m_idMap) {
        auto* self = const_cast<QelmResultValuesBlock*>(this);
        self->m_idMap.reset(new WqIntArrayIndex(m_ids.get()));
        self->m_idMap->Build();
    }
    return m_idMap->Find(id);
}

bool QelmResultValuesBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeInt("MapToBlockID", m_mapToBlockId);
    root->setAttributeInt("NumDimensions", m_numDimensions);
    // "WithID" records whether an ids file accompanies the values, and ReadBlock checks it.
    root->setAttributeBool("WithID", m_ids != nullptr);
    const WqString base = GetEntryName();
    bool ok = false;
    // A dimension count other than 1, 3 or 6 leaves ok false, so nothing is written.
    if (m_numDimensions == 1)
        ok = m_database->WriteDataFloat(base, m_floats);
    else if (m_numDimensions == 3)
        ok = m_database->WriteDataVector(base, m_vectors);
    else if (m_numDimensions == 6)
        ok = m_database->WriteDataTensor(base, m_floats);
    if (!ok)
        return false;
    // The ids file is named after the data entry with "-IDs" appended.
    const WqString idsName = base + WqString("-IDs");
    if (m_ids && !m_database->WriteDataInt(idsName, *m_ids, 1))
        return false;
    // Records the item count, not the float count, and an empty ids name when there are no ids.
    m_database->AddFileElement(root, base, static_cast<unsigned>(GetNumValues()), m_ids ? idsName : WqString(""));
    return WriteDescription(*doc);
}

bool QelmResultValuesBlock::ReadBlock()
{
    return ReadDescription(true, [&](const gzn::XmlElement* root) -> bool {
        // Clearing everything first keeps values from an earlier read out of a read that fails
        // part way.
        m_idMap.reset();
        m_ids.reset();
        m_floats.Free();
        m_vectors.Free();
        m_mapToBlockId = root->getAttributeInt("MapToBlockID", -1);
        // A missing "NumDimensions" reads as 1, meaning scalars.
        m_numDimensions = root->getAttributeInt("NumDimensions", 1);
        const bool withId = root->getAttributeBool("WithID", false);
        WqString fileName, idsName;
        int numItems = -1;
        // Supplies the data file name, the item count used to read it, and the ids file name.
        if (!m_database->ReadFileElement(root, &fileName, &numItems, &idsName)) {
            QELM_BLOCK_ERROR(gzn::String("Cannot get info from Xml (Result values block ID %1)").arg(m_id));
            return false;
        }
        bool ok = false;
        if (m_numDimensions == 1) {
            ok = m_database->ReadDataFloat(fileName, &m_floats, numItems);
        } else if (m_numDimensions == 3) {
            ok = m_database->ReadDataVector(fileName, &m_vectors, numItems);
        } else if (m_numDimensions == 6) {
            ok = m_database->ReadDataTensor(fileName, &m_floats, numItems);
        } else {
            QELM_BLOCK_ERROR("Illegal number of dimensions for result values");
            return false;
        }
        if (!ok) {
            QELM_BLOCK_ERROR("Error reading node data");
            return false;
        }
        // Ids are read only when "WithID" is true and a name is present. The index is then built
        // straight away, not lazily.
        if (withId && !idsName.IsBlank()) {
            m_ids.reset(new WqIntArray());
            if (!m_database->ReadDataInt(idsName, m_ids.get(), numItems)) {
                QELM_BLOCK_ERROR("Error reading result IDs");
                return false;
            }
            m_idMap.reset(new WqIntArrayIndex(m_ids.get()));
            m_idMap->Build();
        }
        return true;
    });
}

// =======================================================================================
// Transformation result values

QelmTransformationResultValuesBlock::QelmTransformationResultValuesBlock(QelmDatabase* database, int id)
    : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_TRANSFORMATION_RESULT_VALUES;
}

QelmTransformationResultValuesBlock::~QelmTransformationResultValuesBlock() = default;

bool QelmTransformationResultValuesBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    // No data file is written: the target block id, its type name and the matrix are all stored in
    // the description.
    root->setAttributeInt("MapToBlockID", m_mapToBlockId);
    root->setAttributeString("MapToBlockType", G(QelmBlockTypeName(m_mapToBlockType)));
    QelmBlockWriteMatrix(root, m_matrix);
    return WriteDescription(*doc);
}

bool QelmTransformationResultValuesBlock::ReadBlock()
{
    return ReadDescription(true, [&](const gzn::XmlElement* root) -> bool {
        m_mapToBlockId = root->getAttributeInt("MapToBlockID", -1);
        // The target type is stored by name and mapped back through QelmBlockTypeFromName.
        m_mapToBlockType = QelmBlockTypeFromName(WqString(root->getAttributeString("MapToBlockType")));
        QelmBlockReadMatrix(root, &m_matrix);
        return true;
    });
}

// =======================================================================================
// Transformation results

QelmTransformationResultsBlock::QelmTransformationResultsBlock(QelmDatabase* database, int id)
    : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_TRANSFORMATION_RESULTS;
}

QelmTransformationResultsBlock::~QelmTransformationResultsBlock() = default;

void QelmTransformationResultsBlock::ReleaseData()
{
    // Clears the state entries and the loaded flag. The name and result id stay.
    m_stateEntries.clear();
    m_dataLoaded = false;
}

bool QelmTransformationResultsBlock::AddState(QelmResultStateEntry* entry)
{
    return QelmBlockAppend(m_stateEntries, entry);
}

// Unlike FindStateResult, there is no single -1 entry serving all states: only an exact id
// matches, and the first match wins.
QelmResultStateEntry* QelmTransformationResultsBlock::FindState(int stateId) const
{
    for (const auto& e : m_stateEntries)
        if (e->stateId == stateId)
            return e.get();
    return nullptr;
}

bool QelmTransformationResultsBlock::DoReadMetaData(const gzn::XmlElement* root)
{
    // A missing name reads as empty and a missing result id as -1. Always returns true.
    m_name = WqString(root->getAttributeString("Name"));
    m_resultId = root->getAttributeInt("ResultID", -1);
    return true;
}

bool QelmTransformationResultsBlock::ReadMetaData()
{
    return ReadMetaDataOnce(true);
}

bool QelmTransformationResultsBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeString("Name", G(m_name));
    root->setAttributeInt("ResultID", m_resultId);
    WriteStateEntries(root, m_stateEntries);
    return WriteDescription(*doc);
}

bool QelmTransformationResultsBlock::ReadBlock()
{
    return ReadDescription(true, [&](const gzn::XmlElement* root) -> bool {
        DoReadMetaData(root);
        // An allocation failure while reading entries becomes a false result instead of an
        // exception.
        try {
            if (!ReadStateEntries(root, m_stateEntries))
                return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    });
}
