// Queries of a reopened Qelm file: the values of chosen nodes, elements, element nodes or
// element faces for several results and states, read from the values blocks of the results
// without loading whole fields. Derived results are queried through their base result and
// derived value by value, in double precision.
#include <cfloat>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

#include "LibCore/gznAssert.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/base/WqProgress.h"
#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"
#include "LibUnstructQelm/reader/WqOQelmInterface_p.h"

using namespace qelm_reader;

namespace {

// A stored float as a queried double: the float marker of an undefined value becomes the
// undefined double.
double ReadBack(float value)
{
    return IsUndefinedComponent(value) ? DBL_MAX : static_cast<double>(value);
}

} // namespace

// Validates the request, resolves the item indices, then walks every requested state and, within
// it, every requested result in the order of m_resultIds, appending records to values in that same
// order. Plain results are written straight into values; derived results are first gathered in a
// scratch collection as base values and then converted one record at a time.
bool WqDataQelmInterface::Query(const WqFEMQuerySpec& spec, WqDataValueCollection* values, WqProgress* progress,
                                WqError* error)
{
    // The geometry id is also used as the geometry index when items are resolved and as the
    // geometry id of each record, so only id 0 is accepted here.
    if (spec.m_geometryId != 0)
        QELM_IF_FAIL(error, 2, gzn::String("Only model ID 0 is available from the Qelm interface"));
    if (spec.m_itemType == WQFEM_RESMAPPING_UNKNOWN)
        QELM_IF_FAIL(error, 2, gzn::String("No mapping specified for query"));
    // A missing database and a missing output collection are reported with the same code and
    // message.
    if (!m_database || !values)
        QELM_IF_FAIL(error, 8, gzn::String("Cannot find result block (DB ID %1)").arg(DatabaseId()));
    try {
        WqProgress::SetText(progress, WqString(L"Processing Query..."));
        // The working copy receives the resolved part and item indices, so the caller's spec is
        // left as it was.
        WqFEMQuerySpec request(spec);
        ComputeIndices(&request, error);  // items it cannot resolve stay as given

        const int numResults = request.m_resultIds.GetCount();
        std::vector<int> baseIds, baseTypes, operations;
        // Three parallel lists indexed by the result's position e: the result id to read, its
        // stored type and the derive operation, with WQ_DERIVE_NONE for a result that is read as
        // it is stored.
        for (int e = 0; e < numResults; ++e) {
            const int r = request.m_resultIds[e];
            const WqDataResultInfo derived = FindDerivedResultInfo(request.m_resultType, r);
            // A derived entry is taken as found when its id is non-negative; otherwise the
            // requested id is itself a stored result of the requested type.
            if (derived.GetId() >= 0) {
                baseIds.push_back(derived.GetSourceResultId());
                baseTypes.push_back(derived.GetSourceResultType());
                operations.push_back(derived.GetDeriveOperation());
            } else {
                baseIds.push_back(r);
                baseTypes.push_back(request.m_resultType);
                operations.push_back(WQ_DERIVE_NONE);
            }
        }

        const int numStates = request.m_stateIds.GetCount();
        // The state-result pair count is formed in 64 bits so the product cannot overflow int, and
        // p counts the pairs started: with 3 states and 4 results there are 12 pairs, and the
        // seventh pair (p = 6) reports 50 percent. With no states or no results the loops never
        // run, so the division by zero is never reached.
        const int64_t pairs = static_cast<int64_t>(numStates) * numResults;
        int64_t p = 0;
        WqDataValueCollection temporary;
        for (int si = 0; si < numStates; ++si) {
            const int s = request.m_stateIds[si];
            for (int e = 0; e < numResults; ++e, ++p) {
                // The scratch collection holds only the base values of the current pair, so the
                // derivation below sees no records left over from an earlier result or state.
                temporary.Clear();
                // The per-pair copy carries the base result's type, so QueryBaseResultValues
                // checks the component count of the stored result and not that of the derived one.
                WqFEMQuerySpec typed(request);
                typed.m_resultType = baseTypes[static_cast<size_t>(e)];
                WqProgress::SetPercent(progress, static_cast<int>(p * 100 / pairs));
                const int baseId = baseIds[static_cast<size_t>(e)];
                const int operation = operations[static_cast<size_t>(e)];
                // The base result is looked up with the section of the request, so a derived
                // result and its base are expected to share a section.
                QelmResultBlock* block = FindResultBlock(typed.m_resultType, WqResultID(baseId, request.m_sectionId));
                if (!block)
                    QELM_IF_FAIL(error, 8, gzn::String("Cannot find result block (DB ID %1)").arg(DatabaseId()));
                if (!block->ReadBlock())
                    QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
                WqDataValueCollection* target = operation != WQ_DERIVE_NONE ? &temporary : values;
                QelmResultStateEntry* entry = block->FindStateResult(s);
                // A state that the result block does not list adds no records for this pair and is
                // not an error.
                if (!entry)
                    continue;
                // The state entry can list several values blocks, each tied to one mapped block;
                // QueryBaseResultValues skips every item whose part maps elsewhere, so each item
                // is normally answered by the values block of its own part.
                for (int k = 0; k < entry->ids.GetCount(); ++k) {
                    const int valuesId = entry->ids[k];
                    auto* valuesBlock = dynamic_cast<QelmResultValuesBlock*>(
                        m_database->GetBlockByID(QELM_BLOCK_RESULT_VALUES, valuesId));
                    if (!valuesBlock)
                        QELM_IF_FAIL(error, 8, gzn::String("Could not find result values block (block ID %1) referenced "
                                                           "by result block (block ID %2) (DB ID %3)")
                                                   .arg(valuesId).arg(block->GetID()).arg(DatabaseId()));
                    if (!valuesBlock->ReadBlock())
                        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
                    if (!QueryBaseResultValues(typed, target, valuesBlock, s, baseId))
                        QELM_IF_FAIL(error, 8, gzn::String("Error querying results from Qelm file."));
                    // The values data is released as soon as its items are copied, so at most one
                    // values block per pair stays loaded.
                    valuesBlock->ReleaseData();
                }
                if (operation == WQ_DERIVE_NONE)
                    continue;
                // Strain type 1 makes the tensor helpers halve the three shear components before
                // principal values and directions are computed.
                const bool engineering = block->GetStrainType() == 1;
                // Each scratch record becomes one output record that keeps its position, part,
                // item and state fields but carries the requested derived id instead of the base
                // id, so the caller sees the id it asked for.
                for (int k = 0; k < temporary.GetCount(); ++k) {
                    const WqDataValue* record = temporary.GetAt(k);
                    double scalar = DBL_MAX;
                    WqVector vector(DBL_MAX, DBL_MAX, DBL_MAX);
                    bool isScalar = true;
                    // DeriveQueryValue fails only for an operation it does not recognise;
                    // undefined inputs give undefined outputs instead of a failure.
                    if (!DeriveQueryValue(operation, record->GetValues(), &scalar, &vector, &isScalar, engineering))
                        QELM_IF_FAIL(error, 8, gzn::String("Error deriving queried results from Qelm file."));
                    WqDataValue derived(*record);
                    derived.m_resultId = request.m_resultIds[e];
                    WqRealArray out;
                    // A scalar derivation stores one value per record and a vector derivation
                    // stores three, in x, y, z order.
                    if (isScalar) {
                        out.Add(scalar);
                    } else {
                        out.Add(vector.x);
                        out.Add(vector.y);
                        out.Add(vector.z);
                    }
                    derived.SetValues(out);
                    values->Add(derived);
                }
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        QELM_IF_FAIL(error, 6, gzn::String("Out of memory while reading block (DB ID %1)").arg(DatabaseId()));
    }
}

// Fills partIndex and itemIndex of each query item from its ids. When the spec carries a geometry,
// the spec resolves its own items; without one, partIndex becomes partId minus 1 and itemIndex is
// looked up in the element or node block that the part's block reference names in the first state
// record of the Qelm geometry.
bool WqDataQelmInterface::ComputeIndices(WqFEMQuerySpec* spec, WqError* error)
{
    if (spec->GetGeometry())
        return spec->ResolveItems();
    if (!m_database)
        return false;
    const int mapping = spec->m_itemType;
    for (int i = 0; i < spec->GetNumItems(); ++i) {
        WqFEMQueryItem* item = spec->GetItem(i);
        // Part ids count from 1, so part id 1 becomes index 0; a negative part id leaves the given
        // part index in place.
        if (item->partId >= 0)
            item->partIndex = item->partId - 1;
        // Items without an id, and every item of a spec that names no state, keep the item index
        // they came with.
        if (spec->m_stateIds.GetCount() < 1 || item->itemId < 0)
            continue;
        QelmGeometryBlock* geometry = dynamic_cast<QelmGeometryBlock*>(m_database->GetGeometryBlock());
        if (!geometry)
            return false;
        if (!geometry->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        if (geometry->GetNumStateGeometries() < 1)
            QELM_IF_FAIL(error, 8, gzn::String("No states defined in database geometry. (DB ID %1)").arg(DatabaseId()));
        // The part entries of the first record serve every state.
        const QelmGeometryState* first = geometry->GetStateGeometry(0);
        // The spec's geometry id serves as the geometry index into the state record, and the item
        // is skipped when that index or the part index is out of range.
        const int index = spec->m_geometryId;
        if (index < 0 || index >= first->GetGeometryCount() || item->partIndex < 0 ||
            item->partIndex >= first->GetNumBlockRefs(index))
            continue;
        const QelmBlockRef ref = first->GetBlockRef(index, item->partIndex);
        int nodeBlockId = -1;
        if (ref.blockType == QELM_BLOCK_ELEMENTS) {
            auto* elements = dynamic_cast<QelmElementBlock*>(m_database->GetBlockByID(QELM_BLOCK_ELEMENTS, ref.blockId));
            if (!elements)
                QELM_IF_FAIL(error, 8, gzn::String("Element block (block ID %1) not found. (DB ID %1)").arg(ref.blockId));
            nodeBlockId = elements->GetNodeBlockID();
            // For element, element-node and element-face mappings the index comes from the element
            // block; an id the block does not know falls back to id minus 1, so element id 7
            // becomes index 6.
            if (mapping >= WQFEM_RESMAPPING_ELEMENT && mapping <= WQFEM_RESMAPPING_ELEMENT_FACE) {
                if (!elements->ReadBlock())
                    QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
                const int found = elements->GetElementIndex(item->itemId);
                item->itemIndex = found >= 0 ? found : item->itemId - 1;
            } else if (mapping != WQFEM_RESMAPPING_NODE) {
                GZN_FAIL("Illegal result mapping");
            }
        } else if (ref.blockType == QELM_BLOCK_INDEXED_FACE_SET) {
            auto* ifs = dynamic_cast<QelmIndexedFaceSetBlock*>(
                m_database->GetBlockByID(QELM_BLOCK_INDEXED_FACE_SET, ref.blockId));
            if (!ifs)
                QELM_IF_FAIL(error, 8, gzn::String("IFS block (block ID %1) not found. (DB ID %2)")
                                           .arg(ref.blockId).arg(DatabaseId()));
            if (!ifs->ReadBlock())
                QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
            nodeBlockId = ifs->GetNodeBlockID();
        } else {
            // A part whose reference is neither an element block nor a face set ends the
            // resolution with false, and the items after it stay unresolved.
            return false;
        }
        if (mapping == WQFEM_RESMAPPING_NODE) {
            auto* nodes = dynamic_cast<QelmNodeBlock*>(m_database->GetBlockByID(QELM_BLOCK_NODES, nodeBlockId));
            if (!nodes)
                QELM_IF_FAIL(error, 8, gzn::String("Node block (block ID %1) not found. (DB ID %2)")
                                           .arg(nodeBlockId).arg(DatabaseId()));
            if (!nodes->ReadBlock())
                QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
            // A node block with ids maps the node id to its index; without ids the nodes are taken
            // to be numbered from 1, so node id 12 becomes index 11.
            item->itemIndex = nodes->GetIDs() ? nodes->GetNodeIndex(item->itemId) : item->itemId - 1;
        }
    }
    return true;
}

// Returns the id that a values block must carry as its MapToBlockID to hold values of the given
// part in the given state: the part's element or face-set block for element mappings, or the node
// block behind it for the node mapping. Any missing database, geometry, state, geometry index or
// block gives -1, which never equals a valid target.
int WqDataQelmInterface::GetPartMapToBlockID(int partId, int geometryIndex, int mapping, int stateId)
{
    if (!m_database)
        return -1;
    QelmGeometryBlock* geometry = dynamic_cast<QelmGeometryBlock*>(m_database->GetGeometryBlock());
    if (!geometry || !geometry->ReadBlock())
        return -1;
    // Unlike ComputeIndices, which reads only the first state record, this lookup uses the record
    // of the queried state, so parts can map to other blocks from state to state.
    const QelmGeometryState* state = geometry->FindStateGeometry(stateId);
    if (!state || geometryIndex < 0 || geometryIndex >= state->GetGeometryCount() ||
        state->GetNumBlockRefs(geometryIndex) < 1)
        return -1;
    const QelmBlockRef ref = state->FindBlockRef(geometryIndex, partId);
    // For the element mappings the reference's own block id is returned, whatever kind of block it
    // is.
    if (mapping != WQFEM_RESMAPPING_NODE)
        return ref.blockId;
    if (ref.blockType == QELM_BLOCK_ELEMENTS) {
        auto* elements = dynamic_cast<QelmElementBlock*>(m_database->GetBlockByID(QELM_BLOCK_ELEMENTS, ref.blockId));
        return elements ? elements->GetNodeBlockID() : -1;
    }
    // Any reference that is not an element block is treated as a face set; when no face-set block
    // has that id the result is -1.
    auto* ifs = dynamic_cast<QelmIndexedFaceSetBlock*>(
        m_database->GetBlockByID(QELM_BLOCK_INDEXED_FACE_SET, ref.blockId));
    return ifs ? ifs->GetNodeBlockID() : -1;
}

// Appends one record for each query item whose part maps to this values block, using the block's
// ids, the part's node source indices or the element layout to find the item's value. Items of
// other parts are skipped without a record. Returns false when the block has no target, when the
// query's component count differs from the block's, or when the block cannot be read.
bool WqDataQelmInterface::QueryBaseResultValues(const WqFEMQuerySpec& spec, WqDataValueCollection* values,
                                                QelmResultValuesBlock* block, int stateId, int resultId)
{
    const int target = block->GetMapToBlockID();
    if (target < 0)
        return false;
    // The component count decides where values are read: 3 reads the vector array, while 1 or 6
    // reads the float array with that many floats per value.
    const int dimension = spec.GetNumComponents();
    if (dimension != block->GetNumDimensions()) {
        QELM_IF_LOG(gzn::String("Query dimension %1 not equal to result block dimension %2 (DB ID %3)")
                        .arg(dimension).arg(block->GetNumDimensions()).arg(DatabaseId()));
        return false;
    }
    const int mapping = spec.m_itemType;
    const WqDataFEMGeometry* geometry = spec.GetGeometry();
    const WqFloatArray* floats = block->GetScalarOrTensorValues();
    const WqVectorFloatArray* vectors = block->GetVectorValues();
    const int numValues = block->GetNumValues();
    // The block of each part asked about, looked up once per part (a lookup may read a block
    // description from the archive).
    std::unordered_map<int, int> blockOfPart;
    for (int i = 0; i < spec.GetNumItems(); ++i) {
        const WqFEMQueryItem& item = *spec.GetItem(i);
        auto known = blockOfPart.find(item.partId);
        // Parts are cached by part id with the block id they map to in this state; a -1 entry is
        // cached too, so parts without a mapping are not looked up again.
        if (known == blockOfPart.end())
            known = blockOfPart.emplace(item.partId, GetPartMapToBlockID(item.partId, spec.m_geometryId, mapping,
                                                                          stateId)).first;
        if (known->second != target)
            continue;
        if (!block->ReadBlock()) {
            QELM_IF_LOG(gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
            return false;
        }
        // When the block lacks the kind of array the component count needs, the item gets no
        // record at all, not an undefined one.
        if ((dimension == 3 && !vectors) || (dimension != 3 && !floats))
            continue;
        // A part is used only when a geometry is present and the part index is in range; without
        // it element-node and element-face items find no position.
        const WqDataFEMPart* part = geometry && item.partIndex >= 0 && item.partIndex < geometry->GetNumParts()
                                        ? geometry->GetPart(item.partIndex)
                                        : nullptr;
        const WqDataFEMElements* elements = part ? part->GetElements() : nullptr;

        // The value's position: by item id when the values carry ids; node values otherwise
        // sit at the node's index in its node block (the source index of a node of the
        // request's geometry, the item index itself when resolved without a geometry);
        // values of element nodes and faces follow their element's connectivity and faces.
        int t = -1;
        if (block->GetIDs()) {
            t = block->GetValueIndex(item.itemId);
        } else if (mapping == WQFEM_RESMAPPING_NODE && geometry) {
            const WqNodes* nodes = part ? part->GetNodes() : nullptr;
            const WqIntArray* sources = nodes ? nodes->GetSourceIndices() : nullptr;
            if (sources && item.itemIndex >= 0 && item.itemIndex < sources->GetCount())
                t = (*sources)[item.itemIndex];
        } else {
            t = item.itemIndex;
        }
        int64_t position = -1;
        // The value's index t becomes a position in the block: node and element values sit at t
        // itself; an element-node value sits at its element's connectivity start plus the
        // sub-index (start 8, sub-index 1 gives 9); a face value sits at the element's first face
        // plus the sub-index, and a negative first face means the element has no face values.
        if (t >= 0 && t < numValues) {
            switch (mapping) {
            case WQFEM_RESMAPPING_NODE:
            case WQFEM_RESMAPPING_ELEMENT:
                position = t;
                break;
            case WQFEM_RESMAPPING_ELEMENT_NODE:
                if (elements && t < elements->GetNumElements())
                    position = static_cast<int64_t>(elements->GetElementStarts()[t]) + item.subIndex;
                break;
            case WQFEM_RESMAPPING_ELEMENT_FACE:
                if (elements && t < elements->GetNumElements() && elements->GetFaceStart(t) >= 0)
                    position = static_cast<int64_t>(elements->GetFaceStart(t)) + item.subIndex;
                break;
            default:
                break;
            }
        }
        // A sub-index that runs past the block's values makes the position undefined, so the
        // record below carries undefined components instead of reading outside the array.
        if (position >= numValues)
            position = -1;

        WqDataValue record;
        record.m_geometryId = spec.m_geometryId;
        record.m_resultId = resultId;
        record.m_stateId = stateId;
        record.m_partId = item.partId;
        // An item asked for by index alone is numbered from 1, so index 4 is reported as item 5.
        record.m_itemNumber = item.itemId < 0 ? item.itemIndex + 1 : item.itemId;
        record.m_subIndex = item.subIndex;
        // An item without a position still gets a record, with all components undefined.
        if (dimension == 3) {
            if (position >= 0) {
                const WqVectorFloat& v = (*vectors)[static_cast<int>(position)];
                record.SetVectorValue(ReadBack(v.x), ReadBack(v.y), ReadBack(v.z));
            } else {
                record.SetVectorValue(DBL_MAX, DBL_MAX, DBL_MAX);
            }
        } else if (dimension == 1 || dimension == 6) {
            for (int c = 0; c < dimension; ++c)
                record.AddValue(position >= 0 ? ReadBack((*floats)[static_cast<int>(position * dimension + c)])
                                              : DBL_MAX);
        }
        values->Add(record);
    }
    return true;
}

// Turns one record of base values into a derived value: a single component, the length of the
// first three components, von Mises or a principal value of the six-component tensor, a principal
// direction scaled by its value, or the first three components as a vector. Returns false only for
// an unknown operation.
bool WqDataQelmInterface::DeriveQueryValue(int operation, const WqRealArray& values, double* scalar,
                                           WqVector* vector, bool* isScalar, bool engineering)
{
    *isScalar = true;
    // Components missing from the record read as undefined, so asking for Y from a one-value
    // record yields DBL_MAX.
    auto at = [&](int k) { return k < values.GetCount() ? values[k] : DBL_MAX; };
    auto undefinedIn = [&](int n) {
        for (int k = 0; k < n; ++k)
            if (at(k) > WQ_UNDEFINED_LIMIT)
                return true;
        return false;
    };
    double tensor[6];
    // The tensor copy turns every component above the undefined limit into DBL_MAX, so the tensor
    // helpers can detect undefined input with one rule.
    for (int k = 0; k < 6; ++k)
        tensor[k] = at(k) > WQ_UNDEFINED_LIMIT ? DBL_MAX : at(k);
    switch (operation) {
    case WQ_DERIVE_X:
    // Vector components and tensor normal components share slots 0 to 2; the shear components XY,
    // YZ and ZX sit in slots 3 to 5.
    case WQ_DERIVE_XX: *scalar = at(0); return true;
    case WQ_DERIVE_Y:
    case WQ_DERIVE_YY: *scalar = at(1); return true;
    case WQ_DERIVE_Z:
    case WQ_DERIVE_ZZ: *scalar = at(2); return true;
    case WQ_DERIVE_XY: *scalar = at(3); return true;
    case WQ_DERIVE_YZ: *scalar = at(4); return true;
    case WQ_DERIVE_ZX: *scalar = at(5); return true;
    // The length uses only the first three components and is undefined when any of them is; (3, 4,
    // 0) gives 5.
    case WQ_DERIVE_ALL:
        *scalar = undefinedIn(3) ? DBL_MAX : std::sqrt(at(0) * at(0) + at(1) * at(1) + at(2) * at(2));
        return true;
    case WQ_DERIVE_VONMISES:
    case WQ_DERIVE_PRINCIPAL_1:
    case WQ_DERIVE_PRINCIPAL_2:
    case WQ_DERIVE_PRINCIPAL_3: *scalar = DeriveTensorScalar(operation, tensor, engineering); return true;
    case WQ_DERIVE_PRINCIPAL_VECTOR_1:
    case WQ_DERIVE_PRINCIPAL_VECTOR_2:
    case WQ_DERIVE_PRINCIPAL_VECTOR_3:
        *isScalar = false;
        *vector = DeriveTensorVector(operation, tensor, engineering);
        return true;
    // The first three values are passed on as they are, so whatever the base stores, displacement
    // or position, is what the query returns.
    case WQ_DERIVE_DISPLACEMENT_VECTOR:
        *isScalar = false;
        *vector = WqVector(at(0), at(1), at(2));
        return true;
    default: return false;
    }
}
