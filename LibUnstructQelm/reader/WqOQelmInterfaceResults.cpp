// The results of a reopened Qelm file, state by state: the result block of the requested
// result lists per state the values blocks to read; each values block belongs to the parts
// built from the element, face-set or node block that its "MapToBlockID" names, and its
// values are copied into those parts' results by item id, else by the node's index in its
// node block (node values) or by position. Derived results (components, magnitudes, von
// Mises and principal values of stored vectors and tensors) are computed from the values of
// their base result as they are copied.
#include <cfloat>
#include <cmath>
#include <functional>
#include <new>

#include "LibCore/gznAssert.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/base/WqProgress.h"
#include "LibUnstructGrid/base/WqTensor.h"
#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"
#include "LibUnstructQelm/reader/WqOQelmInterface_p.h"

using namespace qelm_reader;

// ---------------------------------------------------------------------------------------
// Shared helpers of results, derived results and queries

namespace qelm_reader {

// Tells which Qelm block a part's values come from for a mapping, its node block for node values
// and its element block for the three element mappings, and how many values the part holds: nodes,
// elements, element-node slots or faces. An unknown mapping leaves the defaults of PartItems.
PartItems ItemsOf(const WqDataFEMPart* part, int mapping)
{
    PartItems items;
    const WqDataFEMElements* elements = part->GetElements();
    switch (mapping) {
    case WQFEM_RESMAPPING_NODE:
        items.blockId = part->GetSourceReference(SOURCE_NODE_BLOCK);
        items.count = part->GetNumNodes();
        break;
    case WQFEM_RESMAPPING_ELEMENT:
        items.blockId = part->GetSourceReference(SOURCE_ELEMENT_BLOCK);
        items.count = elements ? elements->GetNumElements() : 0;
        break;
    case WQFEM_RESMAPPING_ELEMENT_NODE:
        items.blockId = part->GetSourceReference(SOURCE_ELEMENT_BLOCK);
        items.count = elements ? elements->GetNumNodeIndices() : 0;
        break;
    case WQFEM_RESMAPPING_ELEMENT_FACE:
        items.blockId = part->GetSourceReference(SOURCE_ELEMENT_BLOCK);
        items.count = elements ? elements->GetNumFaces(-1) : 0;
        break;
    default:
        break;
    }
    // A negative count from the part is clamped to zero, so callers can size arrays with it
    // directly.
    if (items.count < 0)
        items.count = 0;
    return items;
}

// Calls visit(j, t) for each part item j that has a value index t below numValues, where m is the
// part's item count. Element-node and face items pair with values by position; node and element
// items match by id when both the block and the part carry ids, else elements pair by position and
// nodes go through their source index in the node block.
void ForEachIndexedItem(const WqDataFEMPart* part, const QelmResultValuesBlock* block, int mapping, int m,
                        int numValues, const std::function<void(int, int)>& visit)
{
    // The range check drops items whose looked-up index falls outside the values, such as an id
    // the block does not list.
    auto use = [&](int j, int t) {
        if (t >= 0 && t < numValues)
            visit(j, t);
    };
    // Paired by position, only the first min(m, numValues) items are visited: with 10 items and 8
    // values, items 8 and 9 are never written and keep what their array held before.
    if (mapping != WQFEM_RESMAPPING_NODE && mapping != WQFEM_RESMAPPING_ELEMENT) {
        const int n = m < numValues ? m : numValues;
        for (int j = 0; j < n; ++j)
            visit(j, j);
        return;
    }
    const WqNodes* nodes = part->GetNodes();
    const WqDataFEMElements* elements = part->GetElements();
    const WqIntArray* itemIds = mapping == WQFEM_RESMAPPING_NODE ? (nodes ? nodes->GetIds() : nullptr)
                                                                  : (elements ? elements->GetElementIds() : nullptr);
    // Matching by id compares only the first min(m, id count) items of the part.
    if (block->GetIDs() && itemIds) {
        const int n = m < itemIds->GetCount() ? m : itemIds->GetCount();
        for (int j = 0; j < n; ++j)
            use(j, block->GetValueIndex((*itemIds)[j]));
        return;
    }
    int n = m < numValues ? m : numValues;
    if (mapping == WQFEM_RESMAPPING_ELEMENT) {
        for (int j = 0; j < n; ++j)
            visit(j, j);
        return;
    }
    // Nodes without ids use their source index, the node's position in its Qelm node block; a part
    // whose nodes have no source indices gets no values at all.
    const WqIntArray* sources = nodes ? nodes->GetSourceIndices() : nullptr;
    if (!sources)
        return;
    if (n > sources->GetCount())
        n = sources->GetCount();
    for (int j = 0; j < n; ++j)
        use(j, (*sources)[j]);
}

// A value counts as undefined when it is above kFloatUndefinedMarker, whether it came from a float
// or from a double.
bool IsUndefinedComponent(double value)
{
    return value > kFloatUndefinedMarker;
}

// Computes von Mises or one principal value of a six-component tensor ordered xx, yy, zz, xy, yz,
// zx. Any undefined component makes the result DBL_MAX.
double DeriveTensorScalar(int operation, const double tensor[6], bool engineering)
{
    for (int k = 0; k < 6; ++k)
        if (IsUndefinedComponent(tensor[k]))
            return DBL_MAX;
    // Von Mises takes the components as given; only the principal values below use the halved
    // shears.
    if (operation == WQ_DERIVE_VONMISES)
        return WqTensorVonMises(tensor, 6);
    double t[6] = {tensor[0], tensor[1], tensor[2], tensor[3], tensor[4], tensor[5]};
    // Engineering shears are halved into tensor shears before the principal values, so an
    // engineering xy of 0.02 enters as 0.01.
    if (engineering)
        t[3] *= 0.5, t[4] *= 0.5, t[5] *= 0.5;
    // The operation's offset from WQ_DERIVE_PRINCIPAL_1 picks the principal value, 0 to 2, so the
    // three principal operations must be consecutive.
    return WqTensorPrincipals(t, 6, operation - WQ_DERIVE_PRINCIPAL_1);
}

// Computes one principal direction of a six-component tensor scaled by its principal value, with
// the same halving of engineering shears as DeriveTensorScalar; undefined input, or an undefined
// direction or value, gives an all-DBL_MAX vector.
WqVector DeriveTensorVector(int operation, const double tensor[6], bool engineering)
{
    for (int k = 0; k < 6; ++k)
        if (IsUndefinedComponent(tensor[k]))
            return WqVector(DBL_MAX, DBL_MAX, DBL_MAX);
    double t[6] = {tensor[0], tensor[1], tensor[2], tensor[3], tensor[4], tensor[5]};
    if (engineering)
        t[3] *= 0.5, t[4] *= 0.5, t[5] *= 0.5;
    double values[3];
    WqVector directions[3];
    WqTensorPrincipalsAndDirections(t, values, directions);
    const int g = operation - WQ_DERIVE_PRINCIPAL_VECTOR_1;
    const WqVector& d = directions[g];
    if (d.x > WQ_UNDEFINED_LIMIT || d.y > WQ_UNDEFINED_LIMIT || d.z > WQ_UNDEFINED_LIMIT ||
        values[g] > WQ_UNDEFINED_LIMIT)
        return WqVector(DBL_MAX, DBL_MAX, DBL_MAX);
    // A principal value of 5 with direction (0, 1, 0) gives (0, 5, 0).
    return WqVector(d.x * values[g], d.y * values[g], d.z * values[g]);
}

} // namespace qelm_reader

namespace {

// The part results of a state: the list is cut or grown to the geometry's part count.
template <class Result>
void SizePartList(Result* result, int n)
{
    result->RemovePartsFrom(n);
}

// Returns the part result in slot i, first making sure the list reaches slot i and then creating
// and storing an empty part result when the slot is null, so later values blocks for the same part
// write into the same object.
template <class Result, class PartResult>
PartResult* PartSlot(Result* result, int i)
{
    if (result->GetNumParts() <= i)
        result->RemovePartsFrom(i + 1);
    PartResult* part = result->GetPart(i);
    if (!part) {
        part = new PartResult();
        result->SetPart(i, part);
    }
    return part;
}

// The scalar values array of a part result holding m values (a new one of undefined values
// when it holds another count).
WqRealArray* ScalarArray(WqDataPartScalarResult* part, int m)
{
    WqRealArray* values = part->GetValues();
    // An array that already holds m values is reused, so a second values block for the same part
    // writes over the matched items and leaves the others as the first block set them.
    if (values && values->GetCount() == m)
        return values;
    WqRealArray* fresh = new WqRealArray();
    // A count of zero stores an empty array without allocating; a failed allocation throws
    // bad_alloc, which RunResultRequest reports as out of memory.
    if (m > 0) {
        if (!fresh->Alloc(m, -1, true)) {
            delete fresh;
            throw std::bad_alloc();
        }
        // Every value starts undefined, so items that no values block reaches stay undefined.
        fresh->SetAll(DBL_MAX);
    }
    part->SetValues(fresh);
    return fresh;
}

// Returns the part's vector array if it already holds m vectors, otherwise stores a new one of m
// undefined vectors, with the same reuse and out-of-memory rules as ScalarArray.
WqVectorArray* VectorArray(WqDataPartVectorResult* part, int m)
{
    WqVectorArray* values = part->GetValues();
    if (values && values->GetCount() == m)
        return values;
    WqVectorArray* fresh = new WqVectorArray();
    if (m > 0) {
        if (!fresh->Alloc(m, -1, true)) {
            delete fresh;
            throw std::bad_alloc();
        }
        fresh->SetAll(WqVector(DBL_MAX, DBL_MAX, DBL_MAX));
    }
    part->SetValues(fresh);
    return fresh;
}

void FinishScalar(WqDataPartScalarResult* part, int mapping)
{
    // The float markers are converted before the range is computed, so the range is taken over the
    // converted values.
    part->ConvertFloatUndefined();
    part->ComputeRange();
    part->SetMapping(mapping);
}

void FinishVector(WqDataPartVectorResult* part, int mapping)
{
    // Same order as for scalars: markers first, then the range, then the mapping.
    part->ConvertFloatUndefined();
    part->ComputeRange();
    part->SetMapping(mapping);
}

// The coordinates of part node j (zero when the part has none there).
WqVector NodeCoordinate(const WqDataFEMPart* part, int j)
{
    const WqNodes* nodes = part->GetNodes();
    const WqVectorArray* c = nodes ? nodes->GetCoordinates() : nullptr;
    // An index outside the part's coordinates gives the origin, so an absolute position there is
    // used unchanged as the displacement.
    if (!c || j < 0 || j >= c->GetCount())
        return WqVector(0.0, 0.0, 0.0);
    return (*c)[j];
}

} // namespace

// =======================================================================================
// The frame of the per-state getters

struct WqDataQelmInterface::ResultRequest
{
    // Together with blockResultId this selects the result block; derived requests put the base
    // type and base id here.
    int resultType = 1;             // the result block looked up
    WqResultID blockResultId;       // its (result id, section id)
    // Shown by RunResultRequest once the part list has been prepared.
    const char* progressText = "";
    // The message when a values block cannot be loaded and how many placeholders it fills
    // (0; 1: the database id; 3: result id, section id, database id).
    const char* readFailText = "";
    // Any count other than 1 or 3 leaves the message unformatted.
    int readFailArgs = 3;
    // Always formatted with the result id, the section id and the database id.
    const char* applyFailText = "";
    bool missingStateIsEmpty = false;  // a state the block does not list: true, nothing filled
    // Element results read position values blocks; every other getter reads plain result values
    // blocks.
    int valuesBlockType = QELM_BLOCK_RESULT_VALUES;
    // When a referenced values block is missing, this decides whether error code 8 is set; the
    // message is logged and false returned either way. No getter here changes the default.
    bool codeOnMissingValues = true;
    std::function<void(int)> prepare;  // sizes the part list to the geometry's part count
    // Copies one loaded values block into the result, given the result block for its mapping,
    // displacement and strain flags; false aborts the request with code 8.
    std::function<bool(QelmBlock*, QelmResultBlock*)> apply;
};

// Shared frame of the getters: finds and reads the result block named by the request, lets prepare
// size the part list, then for each values block listed for the spec's state loads it, passes it
// to apply and releases its data. Missing blocks, unreadable blocks and failed applies end the
// request with an error, and allocation failures anywhere inside become error 6.
bool WqDataQelmInterface::RunResultRequest(const WqFEMResultSpec& spec, const ResultRequest& request,
                                           WqProgress* progress, WqError* error)
{
    const int rid = spec.m_resultId;
    const int sid = spec.m_sectionId;
    try {
        QelmResultBlock* block = FindResultBlock(request.resultType, request.blockResultId);
        if (!block)
            QELM_IF_FAIL(error, 8, gzn::String("Cannot find block for result (ID %1, section ID %2) (DB ID %3)")
                                       .arg(rid).arg(sid).arg(DatabaseId()));
        if (!block->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        WqDataFEMGeometry* geometry = spec.GetGeometry();
        // Without a geometry the part count is zero, so prepare empties the part list.
        const int n = geometry ? geometry->GetNumParts() : 0;
        request.prepare(n);
        WqProgress::SetText(progress, WqString(request.progressText));

        QelmResultStateEntry* entry = block->FindStateResult(spec.m_stateId);
        // A state the block does not list either leaves the prepared but unfilled result and
        // succeeds, or fails with code 8, as the request chooses.
        if (!entry) {
            if (request.missingStateIsEmpty)
                return true;
            QELM_IF_FAIL(error, 8, gzn::String("Cannot find result definition for state ID %1 (result ID %2, section "
                                               "ID %3) (DB ID %4)")
                                       .arg(spec.m_stateId).arg(rid).arg(sid).arg(DatabaseId()));
        }
        const int c = entry->ids.GetCount();
        for (int k = 0; k < c; ++k) {
            // The percentage is formed in 64 bits: with 4 values blocks the steps read 0, 25, 50
            // and 75 before the final 100; with none the loop is skipped.
            WqProgress::SetPercent(progress, static_cast<int>(static_cast<int64_t>(k) * 100 / c));
            const int valuesId = entry->ids[k];
            QelmBlock* values = m_database->GetBlockByID(request.valuesBlockType, valuesId);
            if (!values) {
                if (request.codeOnMissingValues)
                    WqError::Set(error, 8);
                QELM_IF_LOG(gzn::String("Could not find result values block (block ID %1) referenced by result block "
                                        "(block ID %2) (result ID %3, section ID %4) (DB ID %5)")
                                .arg(valuesId).arg(block->GetID()).arg(rid).arg(sid).arg(DatabaseId()));
                return false;
            }
            if (!values->ReadBlock()) {
                gzn::String text(request.readFailText);
                if (request.readFailArgs == 1)
                    text = text.arg(DatabaseId());
                else if (request.readFailArgs == 3)
                    text = text.arg(rid).arg(sid).arg(DatabaseId());
                QELM_IF_FAIL(error, 6, text);
            }
            if (!request.apply(values, block))
                QELM_IF_FAIL(error, 8, gzn::String(request.applyFailText).arg(rid).arg(sid).arg(DatabaseId()));
            // The values block's data is released right after it has been applied, so only one
            // values block is loaded at a time.
            values->ReleaseData();
        }
        WqProgress::SetPercent(progress, 100);
        return true;
    } catch (const std::bad_alloc&) {
        QELM_IF_FAIL(error, 6, gzn::String("Out of memory while reading block (DB ID %1)").arg(DatabaseId()));
    }
}

namespace {
// Three placeholders: result id, section id and database id.
const char* const kReadResults = "Error reading results (result ID %1, section ID %2) (DB ID %3)";
} // namespace

bool WqDataQelmInterface::GetScalar(const WqFEMResultSpec& spec, WqDataScalarResult* result, WqProgress* progress,
                                    WqError* error)
{
    // A derived scalar is redirected before the null check, since GetDerivedScalar makes the same
    // check itself.
    const WqDataResultInfo derived = FindDerivedResultInfo(WQ_RESTYPE_SCALAR, spec.m_resultId);
    if (derived.GetId() >= 0)
        return GetDerivedScalar(derived.GetSourceResultId(), derived.GetSourceResultType(),
                                derived.GetDeriveOperation(), spec, result, progress, error);
    if (!result)
        QELM_IF_FAIL(error, 2, gzn::String("No result object given (DB ID %1)").arg(DatabaseId()));
    ResultRequest r;
    r.resultType = WQ_RESTYPE_SCALAR;
    r.blockResultId = WqResultID(spec.m_resultId, spec.m_sectionId);
    r.progressText = "Getting Scalar Result...";
    r.readFailText = kReadResults;
    r.applyFailText = "Error applying scalar results from Qelm file. (result ID %1, section ID %2) (DB ID %3)";
    // A state without values yields a sized but empty result and success.
    r.missingStateIsEmpty = true;
    r.prepare = [&](int n) { SizePartList(result, n); };
    // The mapping comes from the result block, so all values blocks of the result share one
    // mapping.
    r.apply = [&](QelmBlock* values, QelmResultBlock* block) {
        return ApplyScalarValues(spec.GetGeometry(), static_cast<QelmResultValuesBlock*>(values),
                                 block->GetResultMapping(), result);
    };
    return RunResultRequest(spec, r, progress, error);
}

bool WqDataQelmInterface::GetVector(const WqFEMResultSpec& spec, WqDataVectorResult* result, WqProgress* progress,
                                    WqError* error)
{
    const WqDataResultInfo derived = FindDerivedResultInfo(WQ_RESTYPE_VECTOR, spec.m_resultId);
    if (derived.GetId() >= 0)
        return GetDerivedVector(derived.GetSourceResultId(), derived.GetSourceResultType(),
                                derived.GetDeriveOperation(), spec, result, progress, error);
    // Unlike scalars, a vector result whose block does not list the state fails with code 8.
    if (!result)
        QELM_IF_FAIL(error, 2, gzn::String("No result object given (DB ID %1)").arg(DatabaseId()));
    ResultRequest r;
    r.resultType = WQ_RESTYPE_VECTOR;
    r.blockResultId = WqResultID(spec.m_resultId, spec.m_sectionId);
    r.progressText = "Getting Vector Result...";
    r.readFailText = "Error reading block (DB ID %1)";
    r.readFailArgs = 1;
    r.applyFailText = "Error applying vector results from Qelm file. (result ID %1, section ID %2) (DB ID %3)";
    r.prepare = [&](int n) { SizePartList(result, n); };
    r.apply = [&](QelmBlock* values, QelmResultBlock* block) {
        return ApplyVectorValues(spec.GetGeometry(), static_cast<QelmResultValuesBlock*>(values),
                                 block->GetResultMapping(), result);
    };
    return RunResultRequest(spec, r, progress, error);
}

// Tensors have no derived lookup; the stored tensor result is read directly and a state without
// values leaves the result empty.
bool WqDataQelmInterface::GetTensor(const WqFEMResultSpec& spec, WqDataTensorResult* result, WqProgress* progress,
                                    WqError* error)
{
    if (!result)
        QELM_IF_FAIL(error, 2, gzn::String("No result object given (DB ID %1)").arg(DatabaseId()));
    ResultRequest r;
    r.resultType = WQ_RESTYPE_TENSOR;
    r.blockResultId = WqResultID(spec.m_resultId, spec.m_sectionId);
    r.progressText = "Getting Scalar Result...";
    r.readFailText = kReadResults;
    r.applyFailText = "Error applying scalar results from Qelm file. (result ID %1, section ID %2) (DB ID %3)";
    r.missingStateIsEmpty = true;
    r.prepare = [&](int n) { SizePartList(result, n); };
    r.apply = [&](QelmBlock* values, QelmResultBlock* block) {
        return ApplyTensorValues(spec.GetGeometry(), static_cast<QelmResultValuesBlock*>(values),
                                 block->GetResultMapping(), result);
    };
    return RunResultRequest(spec, r, progress, error);
}

bool WqDataQelmInterface::GetDisplacement(const WqFEMResultSpec& spec, WqDataDisplacements* result,
                                          WqProgress* progress, WqError* error)
{
    if (!result)
        QELM_IF_FAIL(error, 2, gzn::String("No result object given (DB ID %1)").arg(DatabaseId()));
    ResultRequest r;
    r.resultType = WQ_RESTYPE_DISPLACEMENT;
    r.blockResultId = WqResultID(spec.m_resultId, spec.m_sectionId);
    r.progressText = "Getting Displacement Result...";
    r.readFailText = "Error reading results";
    r.readFailArgs = 0;
    r.applyFailText = "Error applying displacement results from Qelm file. (result ID %1, section ID %2) (DB ID %3)";
    // Besides sizing the part list, the result takes the requested id before any values are
    // applied.
    r.prepare = [&](int n) {
        SizePartList(result, n);
        result->SetId(spec.m_resultId);
    };
    r.apply = [&](QelmBlock* values, QelmResultBlock* block) {
        // The result block's flag tells whether stored vectors are offsets to add to the
        // coordinates or absolute positions that replace them.
        return ApplyDisplacementValues(spec.GetGeometry(), static_cast<QelmResultValuesBlock*>(values), result,
                                       block->GetRelativeDisplacements());
    };
    return RunResultRequest(spec, r, progress, error);
}

bool WqDataQelmInterface::GetVisibility(const WqFEMResultSpec& spec, WqDataVisibilityResult* result,
                                        WqProgress* progress, WqError* error)
{
    if (!result)
        QELM_IF_FAIL(error, 2, gzn::String("No result object given (DB ID %1)").arg(DatabaseId()));
    ResultRequest r;
    r.resultType = WQ_RESTYPE_VISIBILITY;
    r.blockResultId = WqResultID(spec.m_resultId, spec.m_sectionId);
    r.progressText = "Getting Visibility Result...";
    r.readFailText = "Error reading results";
    r.readFailArgs = 0;
    r.applyFailText = "Error applying visibility results from Qelm file. (result ID %1, section ID %2) (DB ID %3)";
    r.prepare = [&](int n) {
        SizePartList(result, n);
        result->SetId(spec.m_resultId);
    };
    r.apply = [&](QelmBlock* values, QelmResultBlock*) {
        // Visibility ignores the result block's mapping; values are matched to parts by element
        // block only.
        return ApplyVisibilityValues(spec.GetGeometry(), static_cast<QelmResultValuesBlock*>(values), result);
    };
    return RunResultRequest(spec, r, progress, error);
}

bool WqDataQelmInterface::GetElementResult(const WqFEMResultSpec& spec, WqDataElementResult* result,
                                           WqProgress* progress, WqError* error)
{
    if (!result)
        QELM_IF_FAIL(error, 2, gzn::String("No result object given (DB ID %1)").arg(DatabaseId()));
    ResultRequest r;
    r.resultType = WQ_RESTYPE_ELEMENT;
    r.blockResultId = WqResultID(spec.m_resultId, spec.m_sectionId);
    r.progressText = "Getting Element Result...";
    r.readFailText = kReadResults;
    r.applyFailText = "Error applying element results from Qelm file. (result ID %1, section ID %2) (DB ID %3)";
    // Element results come from position values blocks, which hold located points rather than
    // per-item values.
    r.valuesBlockType = QELM_BLOCK_POSITION_RESULT_VALUES;
    r.prepare = [&](int n) {
        // After the cut, a shorter list gets a null entry in slot n - 1, so the list has a slot
        // for each geometry part.
        result->RemovePartsFrom(n);
        if (n > 0 && result->GetNumParts() < n)
            result->SetPart(n - 1, nullptr);
    };
    r.apply = [&](QelmBlock* values, QelmResultBlock*) {
        return ApplyElementResultValues(spec.GetGeometry(), static_cast<QelmPositionResultValuesBlock*>(values),
                                        result);
    };
    return RunResultRequest(spec, r, progress, error);
}

// =======================================================================================
// Apply operations

bool WqDataQelmInterface::ApplyScalarValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block, int mapping,
                                            WqDataScalarResult* result)
{
    // An unknown mapping stops with an assertion before anything is read.
    if (mapping == WQFEM_RESMAPPING_UNKNOWN)
        GZN_FAIL("Illegal mapping");
    // Missing inputs count as success with nothing applied.
    if (!geometry || !block || !result)
        return true;
    const int target = block->GetMapToBlockID();
    const WqFloatArray* floats = block->GetScalarOrTensorValues();
    WqFloatArray lengths;
    // A block with vectors but no floats gives a scalar per vector, its length: (3, 4, 0) gives 5.
    if (!floats) {
        // A vector block gives a scalar: the length of each vector.
        const WqVectorFloatArray* vectors = block->GetVectorValues();
        if (!vectors || vectors->GetCount() == 0)
            return true;
        if (!lengths.Alloc(vectors->GetCount(), -1, true))
            throw std::bad_alloc();
        for (int k = 0; k < vectors->GetCount(); ++k)
            lengths[k] = (*vectors)[k].GetLength();
        floats = &lengths;
    }
    if (floats->GetCount() == 0)
        return true;
    const WqFloatArray& f = *floats;
    // Each part whose source block for this mapping equals the block's target gets values; parts
    // mapped elsewhere are left as they are.
    for (int i = 0; i < geometry->GetNumParts(); ++i) {
        const WqDataFEMPart* part = geometry->GetPart(i);
        if (!part || !part->GetNodes())
            continue;
        const PartItems items = ItemsOf(part, mapping);
        if (items.blockId != target)
            continue;
        WqDataPartScalarResult* partResult = PartSlot<WqDataScalarResult, WqDataPartScalarResult>(result, i);
        WqRealArray& values = *ScalarArray(partResult, items.count);
        // Floats are widened to double as they are copied; undefined markers stay as they are
        // until FinishScalar converts them.
        ForEachIndexedItem(part, block, mapping, items.count, f.GetCount(),
                           [&](int j, int t) { values[j] = static_cast<double>(f[t]); });
        FinishScalar(partResult, mapping);
    }
    return true;
}

bool WqDataQelmInterface::ApplyVectorValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block, int mapping,
                                            WqDataVectorResult* result)
{
    // Same flow as scalars, but a block without vectors applies nothing.
    if (mapping == WQFEM_RESMAPPING_UNKNOWN)
        GZN_FAIL("Illegal mapping type");
    if (!geometry || !block || !result)
        return true;
    const int target = block->GetMapToBlockID();
    const WqVectorFloatArray* vectors = block->GetVectorValues();
    if (!vectors || vectors->GetCount() == 0)
        return true;
    const WqVectorFloatArray& v = *vectors;
    for (int i = 0; i < geometry->GetNumParts(); ++i) {
        const WqDataFEMPart* part = geometry->GetPart(i);
        if (!part || !part->GetNodes())
            continue;
        const PartItems items = ItemsOf(part, mapping);
        if (items.blockId != target)
            continue;
        WqDataPartVectorResult* partResult = PartSlot<WqDataVectorResult, WqDataPartVectorResult>(result, i);
        WqVectorArray& values = *VectorArray(partResult, items.count);
        ForEachIndexedItem(part, block, mapping, items.count, v.GetCount(), [&](int j, int t) {
            values[j] = WqVector(v[t].x, v[t].y, v[t].z);
        });
        FinishVector(partResult, mapping);
    }
    return true;
}

bool WqDataQelmInterface::ApplyTensorValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block, int mapping,
                                            WqDataTensorResult* result)
{
    if (mapping == WQFEM_RESMAPPING_UNKNOWN)
        GZN_FAIL("Illegal mapping type");
    if (!geometry || !block || !result)
        return true;
    const int target = block->GetMapToBlockID();
    const WqFloatArray* floats = block->GetScalarOrTensorValues();
    if (!floats || floats->GetCount() == 0)
        return true;
    const WqFloatArray& f = *floats;
    for (int i = 0; i < geometry->GetNumParts(); ++i) {
        const WqDataFEMPart* part = geometry->GetPart(i);
        if (!part || !part->GetNodes())
            continue;
        const PartItems items = ItemsOf(part, mapping);
        if (items.blockId != target)
            continue;
        WqDataPartTensorResult* partResult = PartSlot<WqDataTensorResult, WqDataPartTensorResult>(result, i);
        // Six doubles per item, counted in 64 bits; a size beyond INT32_MAX (400 million items
        // give 2.4 billion) is treated as out of memory.
        const int64_t size = static_cast<int64_t>(items.count) * 6;
        if (size > INT32_MAX)
            throw std::bad_alloc();
        WqRealArray* values = partResult->GetValues();
        // An array of the right size is reused as it is; otherwise a new one of undefined values
        // replaces it.
        if (!values || values->GetCount() != size) {
            values = new WqRealArray();
            if (size > 0) {
                if (!values->Alloc(static_cast<int>(size), -1, true)) {
                    delete values;
                    throw std::bad_alloc();
                }
                values->SetAll(DBL_MAX);
            }
            partResult->SetValues(values);
        }
        WqRealArray& out = *values;
        if (mapping == WQFEM_RESMAPPING_NODE || mapping == WQFEM_RESMAPPING_ELEMENT) {
            // Node and element tensors are matched like scalars, with the value count divided by
            // six, and tensor t copies floats 6t to 6t + 5: t = 3 reads floats 18 to 23.
            ForEachIndexedItem(part, block, mapping, items.count, f.GetCount() / 6, [&](int j, int t) {
                for (int c = 0; c < 6; ++c)
                    out[6 * j + c] = static_cast<double>(f[6 * t + c]);
            });
        } else {
            // Element-node and face tensors are copied flat from the start of the block, cut to
            // the shorter of the two arrays.
            const int n = static_cast<int>(size < f.GetCount() ? size : f.GetCount());
            for (int k = 0; k < n; ++k)
                out[k] = static_cast<double>(f[k]);
        }
        // The markers are converted here over the whole array, including values kept from earlier
        // blocks, since tensors have no finishing step.
        for (int k = 0; k < out.GetCount(); ++k)
            if (out[k] > kFloatUndefinedMarker)
                out[k] = DBL_MAX;
        partResult->SetTensorType(mapping);
    }
    return true;
}

bool WqDataQelmInterface::ApplyVisibilityValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block,
                                                WqDataVisibilityResult* result)
{
    // Visibility matches parts by their element block and pairs values with elements by position
    // only.
    if (!geometry || !block || !result)
        return true;
    const int target = block->GetMapToBlockID();
    const WqFloatArray* floats = block->GetScalarOrTensorValues();
    if (!floats || floats->GetCount() == 0)
        return true;
    const WqFloatArray& f = *floats;
    for (int i = 0; i < geometry->GetNumParts(); ++i) {
        const WqDataFEMPart* part = geometry->GetPart(i);
        if (!part || part->GetSourceReference(SOURCE_ELEMENT_BLOCK) != target)
            continue;
        const int e = part->GetNumElements();
        WqDataPartVisibilityResult* partResult =
            PartSlot<WqDataVisibilityResult, WqDataPartVisibilityResult>(result, i);
        WqUbyteArray& visible = *partResult->GetValues();
        // Each applied block rebuilds the part's flags with every element visible, so only this
        // block's values decide what is hidden.
        if (e > 0) {
            if (!visible.Alloc(e, -1, true))
                throw std::bad_alloc();
            visible.SetAll(1);
        } else {
            visible.Free();
        }
        const int n = e < f.GetCount() ? e : f.GetCount();
        // An element is hidden when its value is below 0.5: 0.0 hides it, 1.0 keeps it visible;
        // elements beyond the block's values stay visible.
        for (int j = 0; j < n; ++j)
            if (f[j] < 0.5f)
                visible[j] = 0;
    }
    return true;
}

bool WqDataQelmInterface::ApplyDisplacementValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block,
                                                  WqDataDisplacements* result, bool relative)
{
    // Displacements go to every part whose node block is the block's target, always with the node
    // mapping and the part's node count.
    if (!geometry || !block || !result)
        return true;
    const int target = block->GetMapToBlockID();
    const WqVectorFloatArray* vectors = block->GetVectorValues();
    if (!vectors || vectors->GetCount() == 0)
        return true;
    const WqVectorFloatArray& v = *vectors;
    for (int i = 0; i < geometry->GetNumParts(); ++i) {
        const WqDataFEMPart* part = geometry->GetPart(i);
        if (!part || !part->GetNodes() || part->GetSourceReference(SOURCE_NODE_BLOCK) != target)
            continue;
        WqDataPartDisplacements* partResult = PartSlot<WqDataDisplacements, WqDataPartDisplacements>(result, i);
        // Both kinds start from the part's own coordinates: with absolute positions a node
        // that gets no value stays where it is rather than holding an undefined position.
        WqNodes* moved = new WqNodes();
        if (const WqVectorArray* c = part->GetNodes()->GetCoordinates()) {
            if (!moved->SetCoordinatesFrom(*c)) {
                delete moved;
                throw std::bad_alloc();
            }
        }
        WqVectorArray* positions = moved->GetCoordinates();
        ForEachIndexedItem(part, block, WQFEM_RESMAPPING_NODE, part->GetNumNodes(), v.GetCount(), [&](int j, int t) {
            const WqVector d(v[t].x, v[t].y, v[t].z);
            WqVector& p = (*positions)[j];
            // A relative value is added to the coordinate, so (1, 2, 3) plus (0.1, 0, 0) gives
            // (1.1, 2, 3); an absolute value replaces it.
            p = relative ? WqVector(p.x + d.x, p.y + d.y, p.z + d.z) : d;
        });
        // The coordinates are announced as changed once after all writes, and the moved nodes are
        // then stored in the part result.
        moved->CoordinatesChanged();
        partResult->SetNodes(moved);
    }
    return true;
}

bool WqDataQelmInterface::ApplyElementResultValues(WqDataFEMGeometry* geometry, QelmPositionResultValuesBlock* block,
                                                   WqDataElementResult* result)
{
    if (!geometry || !block || !result)
        return true;
    const int target = block->GetMapToBlockID();
    const int dimension = block->GetDimension();
    const WqIntArray& elementIndices = block->GetElementIndices();
    const WqVectorFloatArray& positions = block->GetPositions();
    const WqFloatArray& scalars = block->GetScalarResults();
    const WqVectorFloatArray& vectors = block->GetVectorResults();
    const WqIntArray& types = block->GetVectorTypes();
    // A position is used only when every list it needs has an entry for it.
    int count = positions.GetCount();
    if (elementIndices.GetCount() < count)
        count = elementIndices.GetCount();
    // Scalar blocks, dimension 1, also need a scalar per position; any other dimension needs a
    // vector and a vector type. With 10 positions, 10 element indices and 7 scalars, 7 points are
    // used.
    if (dimension == 1) {
        if (scalars.GetCount() < count)
            count = scalars.GetCount();
    } else {
        if (vectors.GetCount() < count)
            count = vectors.GetCount();
        if (types.GetCount() < count)
            count = types.GetCount();
    }
    for (int i = 0; i < geometry->GetNumParts(); ++i) {
        const WqDataFEMPart* part = geometry->GetPart(i);
        if (!part || part->GetSourceReference(SOURCE_ELEMENT_BLOCK) != target)
            continue;
        WqDataPartElementResult* partResult = result->GetPart(i);
        // Color and scaling factor are taken from the block only when the part result is created;
        // an existing part result keeps its own.
        if (!partResult) {
            partResult = new WqDataPartElementResult();
            const gzn::Color3ub color = block->GetVectorColor();
            partResult->SetColor(color.r(), color.g(), color.b());
            partResult->SetFactor(block->GetScalingFactor());
            result->SetPart(i, partResult);
        }
        const int e = part->GetNumElements();
        if (dimension == 1)
            partResult->SetNumScalarSets(e);
        else
            partResult->SetNumVectorSets(e);
        for (int j = 0; j < count; ++j) {
            // Element indices are indices into the part's elements, not element ids; those outside
            // the part's element count are skipped.
            const int element = elementIndices[j];
            if (element < 0 || element >= e)
                continue;
            const WqVectorFloat& p = positions[j];
            const WqVector position(p.x, p.y, p.z);
            if (dimension == 1) {
                WqPointScalarSet* set = partResult->GetScalarSet(element);
                if (!set) {
                    set = new WqPointScalarSet();
                    partResult->SetScalarSet(element, set);
                }
                // Points accumulate in the element's set, so several positions of one element all
                // end up in the same set.
                set->AddPoint(position, scalars[j]);
            } else {
                WqPointVectorSet* set = partResult->GetVectorSet(element);
                if (!set) {
                    set = new WqPointVectorSet();
                    partResult->SetVectorSet(element, set);
                }
                const WqVectorFloat& w = vectors[j];
                set->AddPoint(position, WqVector(w.x, w.y, w.z), types[j]);
            }
        }
    }
    return true;
}

// =======================================================================================
// Transformations

bool WqDataQelmInterface::GetTransformations(const WqFEMResultSpec& spec, WqDataTransformations* result,
                                             WqProgress* progress, WqError* error)
{
    // A missing database or result object is reported with the same not-found message as a missing
    // block.
    if (!m_database || !result)
        QELM_IF_FAIL(error, 8, gzn::String("Transformation result block (block ID %1) not found. (DB ID %2)")
                                   .arg(spec.m_resultId).arg(DatabaseId()));
    QelmTransformationResultsBlock* block = nullptr;
    const int numBlocks = m_database->GetNumBlocks(QELM_BLOCK_TRANSFORMATION_RESULTS);
    // Blocks are searched in order, reading only their metadata, and the first whose result id
    // matches is used.
    for (int i = 0; i < numBlocks && !block; ++i) {
        auto* candidate = dynamic_cast<QelmTransformationResultsBlock*>(
            m_database->GetBlock(QELM_BLOCK_TRANSFORMATION_RESULTS, i));
        if (candidate && candidate->ReadMetaData() && candidate->GetResultID() == spec.m_resultId)
            block = candidate;
    }
    if (!block)
        QELM_IF_FAIL(error, 8, gzn::String("Transformation result block (block ID %1) not found. (DB ID %2)")
                                   .arg(spec.m_resultId).arg(DatabaseId()));
    if (!block->ReadBlock())
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    WqDataFEMGeometry* geometry = spec.GetGeometry();
    const int n = geometry ? geometry->GetNumParts() : 0;
    // A failed part-count change is an error only when parts are wanted.
    if (!result->SetNumParts(n) && n > 0)
        QELM_IF_FAIL(error, 6, gzn::String("Out of memory while reading block (DB ID %1)").arg(DatabaseId()));
    WqMatrix4 identity;
    identity.SetIdentity();
    // Every part starts with the identity, so parts that no values block names stay untransformed.
    for (int i = 0; i < n; ++i)
        result->SetMatrix(i, identity);
    WqProgress::SetText(progress, WqString(L"Getting Transformation Result..."));
    result->SetId(spec.m_resultId);

    // A state the transformation block does not list is an error, unlike scalar results.
    QelmResultStateEntry* entry = block->FindState(spec.m_stateId);
    if (!entry)
        QELM_IF_FAIL(error, 8, gzn::String("Cannot find transformation result definition (result ID %1) for state ID "
                                           "%2 (DB ID %3)")
                                   .arg(spec.m_resultId).arg(spec.m_stateId).arg(DatabaseId()));
    const int c = entry->ids.GetCount();
    for (int k = 0; k < c; ++k) {
        WqProgress::SetPercent(progress, static_cast<int>(static_cast<int64_t>(k) * 100 / c));
        const int valuesId = entry->ids[k];
        auto* values = dynamic_cast<QelmTransformationResultValuesBlock*>(
            m_database->GetBlockByID(QELM_BLOCK_TRANSFORMATION_RESULT_VALUES, valuesId));
        if (!values)
            QELM_IF_FAIL(error, 8, gzn::String("Could not find transformation result values block (block ID %1) "
                                               "referenced by transformation result (result ID %2) (DB ID %3)")
                                       .arg(valuesId).arg(spec.m_resultId).arg(DatabaseId()));
        if (!values->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        const int mapTo = values->GetMapToBlockID();
        const int mapType = values->GetMapToBlockType();
        for (int i = 0; i < n; ++i) {
            const WqDataFEMPart* part = geometry->GetPart(i);
            if (!part)
                continue;
            // A part takes the matrix when its element block or its face-set block, according to
            // the values block's map type, is the target; a later values block for the same part
            // replaces an earlier matrix.
            if ((mapType == QELM_BLOCK_ELEMENTS && part->GetSourceReference(SOURCE_ELEMENT_BLOCK) == mapTo) ||
                (mapType == QELM_BLOCK_INDEXED_FACE_SET && part->GetSourceReference(SOURCE_IFS_BLOCK) == mapTo))
                result->SetMatrix(i, values->GetMatrix());
        }
        values->ReleaseData();
    }
    WqProgress::SetPercent(progress, 100);
    return true;
}

// =======================================================================================
// Derived results

WqDataResultInfo WqDataQelmInterface::FindDerivedResultInfo(int resultType, int resultId) const
{
    // Linear scan of the derived result entries; the first with the same type and id wins, and a
    // default info is returned when none matches.
    for (const WqDataResultInfo& info : m_derivedResultInfos)
        if (info.GetType() == resultType && info.GetId() == resultId)
            return info;
    return WqDataResultInfo();
}

// Reads the base result's block, of the base type and base id in the requested section, through
// the common frame and derives each value while applying it. The relative-displacement and
// engineering-strain flags come from the base block.
bool WqDataQelmInterface::GetDerivedScalar(int baseResultId, int baseResultType, int operation,
                                           const WqFEMResultSpec& spec, WqDataScalarResult* result,
                                           WqProgress* progress, WqError* error)
{
    if (!result)
        QELM_IF_FAIL(error, 2, gzn::String("No result object given (DB ID %1)").arg(DatabaseId()));
    ResultRequest r;
    r.resultType = baseResultType;
    r.blockResultId = WqResultID(baseResultId, spec.m_sectionId);
    r.progressText = "Getting Scalar Result...";
    r.readFailText = kReadResults;
    r.applyFailText = "Error applying derived scalar results from Qelm file. (result ID %1, section ID %2) (DB ID %3)";
    r.missingStateIsEmpty = true;
    r.prepare = [&](int n) { SizePartList(result, n); };
    r.apply = [&](QelmBlock* values, QelmResultBlock* block) {
        return ApplyDerivedScalarValues(spec.GetGeometry(), static_cast<QelmResultValuesBlock*>(values),
                                        baseResultType, operation, block->GetResultMapping(), result,
                                        block->GetRelativeDisplacements(), block->GetStrainType() == 1);
    };
    return RunResultRequest(spec, r, progress, error);
}

// Same frame as GetDerivedScalar, producing vectors such as principal directions or displacement
// vectors.
bool WqDataQelmInterface::GetDerivedVector(int baseResultId, int baseResultType, int operation,
                                           const WqFEMResultSpec& spec, WqDataVectorResult* result,
                                           WqProgress* progress, WqError* error)
{
    if (!result)
        QELM_IF_FAIL(error, 2, gzn::String("No result object given (DB ID %1)").arg(DatabaseId()));
    ResultRequest r;
    r.resultType = baseResultType;
    r.blockResultId = WqResultID(baseResultId, spec.m_sectionId);
    r.progressText = "Getting Scalar Result...";
    r.readFailText = kReadResults;
    r.applyFailText = "Error applying derived vector results from Qelm file. (result ID %1, section ID %2) (DB ID %3)";
    r.missingStateIsEmpty = true;
    r.prepare = [&](int n) { SizePartList(result, n); };
    r.apply = [&](QelmBlock* values, QelmResultBlock* block) {
        return ApplyDerivedVectorValues(spec.GetGeometry(), static_cast<QelmResultValuesBlock*>(values),
                                        baseResultType, operation, block->GetResultMapping(), result,
                                        block->GetRelativeDisplacements(), block->GetStrainType() == 1);
    };
    return RunResultRequest(spec, r, progress, error);
}

namespace {

// The base values of a values block: vectors for vector and displacement bases, the floats in
// groups of six otherwise. Null when the block holds the other kind.
struct BaseValues
{
    // Set for vector and displacement bases; otherwise null.
    const WqVectorFloatArray* vectors = nullptr;
    const WqFloatArray* floats = nullptr;
    // The number of base values: vectors, or groups of six floats.
    int count = 0;
};

BaseValues BaseValuesOf(const QelmResultValuesBlock* block, int baseResultType)
{
    BaseValues base;
    if (baseResultType == WQ_RESTYPE_VECTOR || baseResultType == WQ_RESTYPE_DISPLACEMENT) {
        base.vectors = block->GetVectorValues();
        base.count = base.vectors ? base.vectors->GetCount() : 0;
    } else {
        base.floats = block->GetScalarOrTensorValues();
        // Every non-vector base, scalar ones included, is read in groups of six floats, so 60
        // floats give 10 base values.
        base.count = base.floats ? base.floats->GetCount() / 6 : 0;
    }
    return base;
}

// Copies the six components of base value t, floats 6t to 6t + 5, as doubles.
void TensorAt(const WqFloatArray& f, int t, double out[6])
{
    for (int c = 0; c < 6; ++c)
        out[c] = static_cast<double>(f[6 * t + c]);
}

// Narrows a derived double back to float: undefined values and values above FLT_MAX become
// FLT_MAX, values below -FLT_MAX become -FLT_MAX, so 1e40 gives FLT_MAX and -1e40 gives -FLT_MAX.
float Narrow(double value)
{
    if (value > WQ_UNDEFINED_LIMIT || value > static_cast<double>(FLT_MAX))
        return FLT_MAX;  // undefined after the conversion of the float marker
    if (value < -static_cast<double>(FLT_MAX))
        return -FLT_MAX;
    return static_cast<float>(value);
}

} // namespace

// Fills the scalar results of every part whose source block matches the values block, deriving
// each matched base value with the operation as it is copied. Unknown operations fill undefined
// values and raise an assertion once all parts are done.
bool WqDataQelmInterface::ApplyDerivedScalarValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block,
                                                   int baseResultType, int operation, int mapping,
                                                   WqDataScalarResult* result, bool relative, bool engineering)
{
    if (!geometry || !block || !result)
        return true;
    const int target = block->GetMapToBlockID();
    const BaseValues base = BaseValuesOf(block, baseResultType);
    if (base.count == 0)
        return true;
    // A displacement base without the relative flag stores absolute positions, which are turned
    // into displacements below.
    const bool absolute = baseResultType == WQ_RESTYPE_DISPLACEMENT && !relative;
    bool unhandled = false;
    // The derived value of base value t at part item j; an absolute position is turned into
    // a displacement with the coordinates of the node the value belongs to (item j).
    auto derive = [&](const WqDataFEMPart* part, int j, int t) -> float {
        if (base.vectors) {
            const WqVectorFloat& v = (*base.vectors)[t];
            // Any undefined vector component makes the derived value the float undefined marker.
            if (IsUndefinedComponent(v.x) || IsUndefinedComponent(v.y) || IsUndefinedComponent(v.z))
                return FLT_MAX;
            // A stored position (1.5, 2, 3) at node coordinate (1, 2, 3) gives an X displacement
            // of 0.5.
            const WqVector c = absolute ? NodeCoordinate(part, j) : WqVector(0.0, 0.0, 0.0);
            switch (operation) {
            case WQ_DERIVE_X: return absolute ? Narrow(double(v.x) - c.x) : v.x;
            case WQ_DERIVE_Y: return absolute ? Narrow(double(v.y) - c.y) : v.y;
            case WQ_DERIVE_Z: return absolute ? Narrow(double(v.z) - c.z) : v.z;
            // The length is computed in float, after the coordinate has been subtracted for
            // absolute positions.
            case WQ_DERIVE_ALL: {
                float x = v.x, y = v.y, z = v.z;
                if (absolute) {
                    x -= static_cast<float>(c.x);
                    y -= static_cast<float>(c.y);
                    z -= static_cast<float>(c.z);
                }
                return std::sqrt(x * x + y * y + z * z);
            }
            default: break;
            }
        } else {
            double tensor[6];
            TensorAt(*base.floats, t, tensor);
            const float* c = &(*base.floats)[6 * t];
            // X to Z read the first three floats of the group and XX to ZX all six, so XY reads
            // the fourth float; these return the stored float, undefined markers included.
            if (operation >= WQ_DERIVE_X && operation <= WQ_DERIVE_Z)
                return c[operation - WQ_DERIVE_X];
            if (operation == WQ_DERIVE_ALL)
                return IsUndefinedComponent(c[0]) || IsUndefinedComponent(c[1]) || IsUndefinedComponent(c[2])
                           ? FLT_MAX
                           : std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            if (operation >= WQ_DERIVE_XX && operation <= WQ_DERIVE_ZX)
                return c[operation - WQ_DERIVE_XX];
            // Von Mises and principal values are computed in double and narrowed back to float.
            if (operation == WQ_DERIVE_VONMISES ||
                (operation >= WQ_DERIVE_PRINCIPAL_1 && operation <= WQ_DERIVE_PRINCIPAL_3))
                return Narrow(DeriveTensorScalar(operation, tensor, engineering));
        }
        // Any other operation flags the failure, reported once after all parts, and gives the
        // float undefined marker.
        unhandled = true;
        return FLT_MAX;
    };
    for (int i = 0; i < geometry->GetNumParts(); ++i) {
        const WqDataFEMPart* part = geometry->GetPart(i);
        if (!part || !part->GetNodes())
            continue;
        // The mapping is checked only for parts with nodes, so a geometry without such parts never
        // reaches the assertion.
        if (mapping == WQFEM_RESMAPPING_UNKNOWN)
            GZN_FAIL("Illegal mapping");
        const PartItems items = ItemsOf(part, mapping);
        if (items.blockId != target)
            continue;
        WqDataPartScalarResult* partResult = PartSlot<WqDataScalarResult, WqDataPartScalarResult>(result, i);
        WqRealArray& values = *ScalarArray(partResult, items.count);
        // The derived float is widened here, and FinishScalar later converts its markers.
        ForEachIndexedItem(part, block, mapping, items.count, base.count,
                           [&](int j, int t) { values[j] = static_cast<double>(derive(part, j, t)); });
        FinishScalar(partResult, mapping);
    }
    if (unhandled)
        GZN_FAIL("Unhandled derive operation");
    return true;
}

// Fills the vector results of every part whose source block matches the values block: principal
// directions scaled by their values from tensor bases, or displacement vectors. An unknown
// operation fills undefined vectors and asserts once all parts are done.
bool WqDataQelmInterface::ApplyDerivedVectorValues(WqDataFEMGeometry* geometry, QelmResultValuesBlock* block,
                                                   int baseResultType, int operation, int mapping,
                                                   WqDataVectorResult* result, bool relative, bool engineering)
{
    if (!geometry || !block || !result)
        return true;
    const int target = block->GetMapToBlockID();
    const BaseValues base = BaseValuesOf(block, baseResultType);
    if (base.count == 0)
        return true;
    const bool absolute = baseResultType == WQ_RESTYPE_DISPLACEMENT && !relative;
    const WqVector undefined(DBL_MAX, DBL_MAX, DBL_MAX);
    bool unhandled = false;
    auto derive = [&](const WqDataFEMPart* part, int j, int t) -> WqVector {
        // Principal vectors come only from tensor bases; with a vector base these operations fall
        // through to the unhandled case.
        if (base.floats && operation >= WQ_DERIVE_PRINCIPAL_VECTOR_1 && operation <= WQ_DERIVE_PRINCIPAL_VECTOR_3) {
            double tensor[6];
            TensorAt(*base.floats, t, tensor);
            return DeriveTensorVector(operation, tensor, engineering);
        }
        if (operation == WQ_DERIVE_DISPLACEMENT_VECTOR) {
            // The vector is the stored vector, or the first three floats of the tensor group for a
            // non-vector base.
            const WqVectorFloat v = base.vectors ? (*base.vectors)[t]
                                                 : WqVectorFloat((*base.floats)[6 * t], (*base.floats)[6 * t + 1],
                                                                 (*base.floats)[6 * t + 2]);
            if (IsUndefinedComponent(v.x) || IsUndefinedComponent(v.y) || IsUndefinedComponent(v.z))
                return undefined;
            WqVector w(v.x, v.y, v.z);
            if (absolute) {
                const WqVector c = NodeCoordinate(part, j);
                // Absolute positions become displacements by subtracting the node's coordinate,
                // with the origin used for nodes out of range.
                w = WqVector(w.x - c.x, w.y - c.y, w.z - c.z);
            }
            return w;
        }
        unhandled = true;
        return undefined;
    };
    for (int i = 0; i < geometry->GetNumParts(); ++i) {
        const WqDataFEMPart* part = geometry->GetPart(i);
        if (!part || !part->GetNodes())
            continue;
        if (mapping == WQFEM_RESMAPPING_UNKNOWN)
            GZN_FAIL("Illegal mapping");
        const PartItems items = ItemsOf(part, mapping);
        if (items.blockId != target)
            continue;
        WqDataPartVectorResult* partResult = PartSlot<WqDataVectorResult, WqDataPartVectorResult>(result, i);
        WqVectorArray& values = *VectorArray(partResult, items.count);
        ForEachIndexedItem(part, block, mapping, items.count, base.count,
                           [&](int j, int t) { values[j] = derive(part, j, t); });
        FinishVector(partResult, mapping);
    }
    if (unhandled)
        GZN_FAIL("Unhandled derive operation");
    return true;
}
