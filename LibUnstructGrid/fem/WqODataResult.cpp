/*
 * Keeps per-part finite-element results (scalar, vector, tensor, visibility and displacement) and
 * the state-level loops over them. Scalar, vector, tensor and displacement values can arrive as
 * single-precision arrays; the first call that needs doubles widens them once and then drops the
 * floats, and a scalar or vector range can be computed from whichever form is held. Node averages
 * are built from element, element-node or element-face values by walking the part's connectivity.
 * Displacements hold a reference-counted node set that is rescaled from the undisplaced part
 * nodes. State-level calls pair part result i with geometry part i. Any value above 1e308 counts
 * as undefined.
 */
#include "LibUnstructGrid/fem/WqODataResult.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/base/WqParallel.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"

namespace
{
constexpr double kUndefined = DBL_MAX;
// DBL_MAX, which is about 1.8e308, exceeds this threshold, so every value above 1e308 is treated
// as undefined, not only kUndefined itself. For a vector, one undefined component makes the whole
// vector undefined.
inline bool IsUndefined(double v) { return v > 1e308; }
inline bool IsUndefined(const WqVector& v) { return v.x > 1e308 || v.y > 1e308 || v.z > 1e308; }
inline WqVector UndefinedVector() { return WqVector(kUndefined, kUndefined, kUndefined); }
// The single-precision undefined marker as a double.
const double kFloatUndefined = double(2.99e38f);

// Widens the floats a result holds into its doubles, once: the floats go when the doubles
// could be made (out of memory, both stay as they are).
void WidenHeldFloats(WqFloatArray*& floats, WqRealArray& values)
{
    if (!floats)
        return;
    const int n = floats->GetCount();
    // When the allocation fails, the floats are still held, so the next call tries the widening
    // again.
    if (!values.Alloc(n, -1, true))
        return;
    const float* from = floats->GetData();
    double* to = values.GetData();
    for (int i = 0; i < n; ++i)
        to[i] = from[i];
    // floats refers to the caller's member, so nulling it here is what makes every later call
    // return at once.
    delete floats;
    floats = nullptr;
}

// Calls add(node) for every node that value number `position` of the mapping reaches, in
// the order the values of the mapping are laid out; returns the number of values consumed
// by the whole part. Node indices outside the node count are skipped.
template <class AddValue>
void WalkMapping(const WqDataFEMElements* pElements, int mapping, int valueCount, int nodeCount, AddValue add)
{
    if (!pElements)
        return;
    const int elementCount = pElements->GetNumElements();
    // position is the index of the next value in the result array. The loop ends once it reaches
    // valueCount, so a value array shorter than the connectivity is never read past its end.
    int position = 0;
    int faceNodes[WQ_MAX_POLYHEDRON_FACE_NODES];
    for (int e = 0; e < elementCount && position < valueCount; ++e)
    {
        const int n = pElements->GetNumElementNodes(e);
        // An element with no nodes yields no node list, but it still consumes its value or values
        // below, so later values stay aligned.
        const int* nodes = n > 0 ? pElements->GetElementNodes(e) : nullptr;
        switch (mapping)
        {
        // One value per element is credited to every node of that element. For example, a value of
        // 3 on a four-node quad is passed once to each of its four nodes.
        case WQFEM_RESMAPPING_ELEMENT:
            if (nodes)
                for (int j = 0; j < n; ++j)
                    if (nodes[j] >= 0 && nodes[j] < nodeCount)
                        add(position, nodes[j]);
            ++position;
            break;
        case WQFEM_RESMAPPING_ELEMENT_NODE:
            // One value per node slot. position advances even for a skipped slot, so for two
            // eight-node elements, values 0 to 7 go to the first element and 8 to 15 go to the
            // second.
            for (int j = 0; j < n && position < valueCount; ++j, ++position)
                if (nodes && nodes[j] >= 0 && nodes[j] < nodeCount)
                    add(position, nodes[j]);
            break;
        case WQFEM_RESMAPPING_ELEMENT_FACE:
        {
            const int faces = pElements->GetNumFaces(e);
            for (int k = 0; k < faces && position < valueCount; ++k, ++position)
            {
                // faceNodes has room for WQ_MAX_POLYHEDRON_FACE_NODES entries. Each face consumes
                // one value, which is credited to every valid node of that face.
                const int count = pElements->CollectFaceNodes(e, k, faceNodes);
                for (int j = 0; j < count; ++j)
                    if (faceNodes[j] >= 0 && faceNodes[j] < nodeCount)
                        add(position, faceNodes[j]);
            }
            break;
        }
        // Any other mapping, node mapping included, ends the walk without calling add.
        default:
            return;
        }
    }
}
} // namespace

// ---------------------------------------------------------------------------------------
// Scalar part results

WqDataPartScalarResult::WqDataPartScalarResult() : m_pValues(new WqRealArray) {}

// The object owns all three arrays. The float array and the averages may be null here.
WqDataPartScalarResult::~WqDataPartScalarResult()
{
    delete m_pValues;
    delete m_pFloats;
    delete m_pNodeAverages;
}

// A const accessor that may still widen held floats, so the pointer it returns can differ in
// content from an earlier call.
WqRealArray* WqDataPartScalarResult::GetValues() const
{
    WidenHeldFloats(m_pFloats, *m_pValues);
    return m_pValues;
}

// Takes ownership of pFloats. Freeing the doubles makes the next GetValues widen the new floats,
// and the range is computed from the floats without widening them.
void WqDataPartScalarResult::SetFloatValues(WqFloatArray* pFloats)
{
    if (pFloats != m_pFloats)
    {
        delete m_pFloats;
        m_pFloats = pFloats;
    }
    m_pValues->Free();
    ComputeRange();
}

// Takes ownership of pValues and drops any held floats. A null argument empties the current array
// instead of storing null, so m_pValues is never null after this call.
void WqDataPartScalarResult::SetValues(WqRealArray* pValues)
{
    delete m_pFloats;
    m_pFloats = nullptr;
    if (!pValues)
        m_pValues->Free();
    else if (pValues != m_pValues)
    {
        delete m_pValues;
        m_pValues = pValues;
    }
    ComputeRange();
}

// Copies into the array the object already owns. It returns false when the resize or the copy
// fails, and the range is recomputed in either case.
bool WqDataPartScalarResult::CopyValues(const WqRealArray& values)
{
    delete m_pFloats;
    m_pFloats = nullptr;
    const int n = values.GetCount();
    bool ok = m_pValues->Resize(n, -1, true);
    if (ok && n > 0)
        ok = m_pValues->SetValues(values.GetData(), n, 0);
    ComputeRange();
    return ok;
}

// Widening runs first. If floats are still held afterwards, the widening failed and the size is
// left unchanged. A count of zero or less empties the array, but only a count of exactly 0 reports
// success.
bool WqDataPartScalarResult::SetNumValues(int count)
{
    GetValues();
    if (m_pFloats)
        return false;
    m_range.Reset();
    if (count <= 0)
    {
        m_pValues->Free();
        return count == 0;
    }
    const int before = m_pValues->GetCount();
    if (!m_pValues->Resize(count, -1, true))
        return false;
    // New slots are filled with kUndefined. For example, growing from 3 to 5 values leaves indices
    // 3 and 4 undefined.
    for (int i = before; i < count; ++i)
        (*m_pValues)[i] = kUndefined;
    // When the array started empty, every entry is the undefined value, so the reset range is kept
    // without a scan.
    if (before > 0)
        ComputeRange();
    return true;
}

// The range is maintained incrementally. Moving the current minimum or maximum outward updates it
// in place, but moving it inward, or making it undefined, forces a full rescan, since another
// index may now hold the extreme. For example, if the minimum is 2 at index 4, setting index 4 to
// 1 makes the minimum 1, while setting it to 5 rescans. An index outside the array is ignored.
void WqDataPartScalarResult::SetValue(int index, double value)
{
    GetValues();
    if (index < 0 || index >= m_pValues->GetCount())
        return;
    bool recompute = false;
    if (index == m_range.minIndex)
    {
        if (!IsUndefined(value) && value <= m_range.min)
            m_range.min = value;
        else
            recompute = true;
    }
    if (index == m_range.maxIndex)
    {
        if (!IsUndefined(value) && value >= m_range.max)
            m_range.max = value;
        else
            recompute = true;
    }
    (*m_pValues)[index] = value;
    if (recompute)
        ComputeRange();
    else
        m_range.Update(value, index, true);
}

// Returns the values for the result's own mapping, the node averages for a node request (null
// until ComputeNodeAverages has produced them), and null for any other mapping.
WqRealArray* WqDataPartScalarResult::GetValues(int mapping) const
{
    if (mapping == m_mapping)
        return GetValues();
    if (mapping == WQFEM_RESMAPPING_NODE)
        return m_pNodeAverages;
    return nullptr;
}

void WqDataPartScalarResult::ComputeRange()
{
    // While floats are held, the range is taken from them directly, so computing it never forces
    // the widening.
    if (m_pFloats)
    {
        const float* floats = m_pFloats->GetData();
        m_range = WqRangeOf(m_pFloats->GetCount(), [floats](int i, double& v) {
            v = static_cast<double>(floats[i]);
            return true;
        });
        return;
    }
    const double* values = m_pValues->GetData();
    m_range = WqRangeOf(m_pValues->GetCount(), [values](int i, double& v) {
        v = values[i];
        return true;
    });
}

// After widening, any entry above the single-precision marker becomes kUndefined, so IsUndefined
// recognizes it. Entries already equal to kUndefined are left alone, so an array with nothing to
// convert skips the range rescan.
void WqDataPartScalarResult::ConvertFloatUndefined()
{
    GetValues();
    bool changed = false;
    const int n = m_pValues->GetCount();
    for (int i = 0; i < n; ++i)
        if ((*m_pValues)[i] > kFloatUndefined && (*m_pValues)[i] != kUndefined)
        {
            (*m_pValues)[i] = kUndefined;
            changed = true;
        }
    if (changed)
        ComputeRange();
}

// Every return path reports true. Whether averages were made is shown only by the node-mapped
// GetValues returning non-null. Any earlier averages are discarded first.
bool WqDataPartScalarResult::ComputeNodeAverages(const WqDataFEMPart* pPart)
{
    delete m_pNodeAverages;
    m_pNodeAverages = nullptr;
    m_nodeAverageRange.Reset();
    const int nodeCount = pPart ? pPart->GetNumNodes() : 0;
    const int valueCount = GetValues()->GetCount();
    // A node-mapped result needs no averages, because GetValues(WQFEM_RESMAPPING_NODE) already
    // returns its own values.
    if (nodeCount <= 0 || valueCount <= 0 || m_mapping == WQFEM_RESMAPPING_NODE)
        return true;
    try
    {
        WqRealArray* averages = new WqRealArray;
        if (!averages->Alloc(nodeCount, -1, true))
        {
            delete averages;
            return true;
        }
        averages->SetAll(0.0);
        std::vector<int> counter(size_t(nodeCount), 0);
        const double* values = m_pValues->GetData();
        double* sums = averages->GetData();
        // Defined values are summed and counted per node. For example, a node shared by two
        // elements whose element values are 3 and 5 ends with 4. A part without elements makes no
        // calls, so every node ends up undefined.
        WalkMapping(pPart->GetElements(), m_mapping, valueCount, nodeCount, [&](int position, int node) {
            const double v = values[position];
            if (IsUndefined(v))
                return;
            sums[node] += v;
            ++counter[node];
        });
        for (int i = 0; i < nodeCount; ++i)
            sums[i] = counter[i] > 0 ? sums[i] / counter[i] : kUndefined;
        m_pNodeAverages = averages;
    }
    catch (const std::bad_alloc&)
    {
        delete m_pNodeAverages;
        m_pNodeAverages = nullptr;
        return true;
    }
    const double* averages = m_pNodeAverages->GetData();
    m_nodeAverageRange = WqRangeOf(nodeCount, [averages](int i, double& v) {
        v = averages[i];
        return true;
    });
    return true;
}

// ---------------------------------------------------------------------------------------
// Vector part results

WqDataPartVectorResult::WqDataPartVectorResult() {}

// Unlike the scalar result, the constructor allocates no double array, so m_pValues can be null
// until values are set or widened.
WqDataPartVectorResult::~WqDataPartVectorResult()
{
    delete m_pValues;
    delete m_pFloats;
    delete m_pNodeAverages;
}

// Widening builds a complete new array before the old one is replaced. If the nothrow allocation
// or Alloc fails, the floats stay, and the returned pointer may be null.
WqVectorArray* WqDataPartVectorResult::GetValues() const
{
    if (m_pFloats)
    {
        const int n = m_pFloats->GetCount();
        WqVectorArray* values = new (std::nothrow) WqVectorArray;
        if (values && values->Alloc(n, -1, true))
        {
            const WqVectorFloat* from = m_pFloats->GetData();
            WqVector* to = values->GetData();
            for (int i = 0; i < n; ++i)
                to[i] = WqVector(from[i].x, from[i].y, from[i].z);
            delete m_pValues;
            m_pValues = values;
            delete m_pFloats;
            m_pFloats = nullptr;
        }
        else
            delete values;
    }
    return m_pValues;
}

// Takes ownership of pFloats and drops the doubles, so the next GetValues widens the new floats.
void WqDataPartVectorResult::SetFloatValues(WqVectorFloatArray* pFloats)
{
    if (pFloats != m_pFloats)
    {
        delete m_pFloats;
        m_pFloats = pFloats;
    }
    delete m_pValues;
    m_pValues = nullptr;
    ComputeRange();
}

void WqDataPartVectorResult::SetValues(WqVectorArray* pValues)
{
    const bool hadFloats = m_pFloats != nullptr;
    delete m_pFloats;
    m_pFloats = nullptr;
    // Passing the array already held, with no floats, changes nothing, and the range is not
    // recomputed. A null pValues is stored as null.
    if (pValues == m_pValues && !hadFloats)
        return;
    if (pValues != m_pValues)
        delete m_pValues;
    m_pValues = pValues;
    ComputeRange();
}

WqVectorArray* WqDataPartVectorResult::GetValues(int mapping) const
{
    if (mapping == m_mapping)
        return GetValues();
    if (mapping == WQFEM_RESMAPPING_NODE)
        return m_pNodeAverages;
    return nullptr;
}

namespace
{
// Range of the lengths of the defined vectors, given as doubles or as floats (each
// component widened, as the doubles they would be).
template <class Array>
void VectorLengthRange(const Array* pValues, WqRange& range)
{
    range.Reset();
    if (!pValues)
        return;
    const auto* values = pValues->GetData();
    range = WqRangeOf(pValues->GetCount(), [values](int i, double& length2) {
        const auto& c = values[i];
        const WqVector v(c.x, c.y, c.z);
        if (IsUndefined(v))
            return false;
        length2 = v.x * v.x + v.y * v.y + v.z * v.z;
        return true;
    });
    // The square roots are taken only when the range holds defined lengths and its minimum is not
    // negative.
    if (!range.IsInvalid(false) && range.min >= 0)
    {
        range.min = std::sqrt(range.min);
        range.max = std::sqrt(range.max);
    }
}
} // namespace

void WqDataPartVectorResult::ComputeRange()
{
    if (m_pFloats)
        VectorLengthRange(m_pFloats, m_range);
    else
        VectorLengthRange(m_pValues, m_range);
}

// Returns when no double array can be produced. One component above the single-precision marker
// turns the whole vector into the undefined vector.
void WqDataPartVectorResult::ConvertFloatUndefined()
{
    if (!GetValues())
        return;
    bool changed = false;
    const int n = m_pValues->GetCount();
    for (int i = 0; i < n; ++i)
    {
        WqVector& v = (*m_pValues)[i];
        if ((v.x > kFloatUndefined || v.y > kFloatUndefined || v.z > kFloatUndefined) && v != UndefinedVector())
        {
            v = UndefinedVector();
            changed = true;
        }
    }
    if (changed)
        ComputeRange();
}

bool WqDataPartVectorResult::ComputeNodeAverages(const WqDataFEMPart* pPart)
{
    GetValues();
    // A zero or negative count returns before the old averages are cleared, so any earlier
    // averages remain in place.
    const int valueCount = GetNumValues();
    if (valueCount <= 0)
        return true;
    delete m_pNodeAverages;
    m_pNodeAverages = nullptr;
    m_nodeAverageRange.Reset();
    const int nodeCount = pPart ? pPart->GetNumNodes() : 0;
    // Unlike the scalar version, a part without elements returns here, with the averages already
    // cleared.
    if (nodeCount <= 0 || m_mapping == WQFEM_RESMAPPING_NODE || !pPart->GetElements())
        return true;
    try
    {
        WqVectorArray* averages = new WqVectorArray;
        if (!averages->Alloc(nodeCount, -1, true))
        {
            delete averages;
            return true;
        }
        averages->SetAll(WqVector(0, 0, 0));
        std::vector<int> counter(size_t(nodeCount), 0);
        const WqVector* values = m_pValues->GetData();
        WqVector* sums = averages->GetData();
        WalkMapping(pPart->GetElements(), m_mapping, valueCount, nodeCount, [&](int position, int node) {
            const WqVector& v = values[position];
            if (IsUndefined(v))
                return;
            sums[node].x += v.x;
            sums[node].y += v.y;
            sums[node].z += v.z;
            ++counter[node];
        });
        // Each component is divided by the same count. A node with no defined vector gets the
        // undefined vector.
        for (int i = 0; i < nodeCount; ++i)
        {
            if (counter[i] > 0)
            {
                sums[i].x /= counter[i];
                sums[i].y /= counter[i];
                sums[i].z /= counter[i];
            }
            else
                sums[i] = UndefinedVector();
        }
        m_pNodeAverages = averages;
    }
    catch (const std::bad_alloc&)
    {
        delete m_pNodeAverages;
        m_pNodeAverages = nullptr;
        return true;
    }
    // The range of the averages is taken over their lengths, the same way as for the values.
    VectorLengthRange(m_pNodeAverages, m_nodeAverageRange);
    return true;
}

// ---------------------------------------------------------------------------------------
// Tensor, visibility and displacement part results

WqDataPartTensorResult::WqDataPartTensorResult() : m_pValues(new WqRealArray) {}

WqDataPartTensorResult::~WqDataPartTensorResult()
{
    delete m_pValues;
    delete m_pFloats;
}

// Widens once, in the same way as the scalar result, and returns the owned array, which is never
// null.
WqRealArray* WqDataPartTensorResult::GetValues() const
{
    WidenHeldFloats(m_pFloats, *m_pValues);
    return m_pValues;
}

void WqDataPartTensorResult::SetFloatValues(WqFloatArray* pFloats)
{
    // Passing the float array already held returns early, so the doubles are not freed. Unlike the
    // scalar version, no range is kept here.
    if (pFloats == m_pFloats)
        return;
    delete m_pFloats;
    m_pFloats = pFloats;
    m_pValues->Free();
}

void WqDataPartTensorResult::SetValues(WqRealArray* pValues)
{
    delete m_pFloats;
    m_pFloats = nullptr;
    // A null argument empties the owned array, so m_pValues is never null.
    if (!pValues)
    {
        m_pValues->Free();
        return;
    }
    if (pValues != m_pValues)
    {
        delete m_pValues;
        m_pValues = pValues;
    }
}

WqDataPartVisibilityResult::WqDataPartVisibilityResult() : m_pValues(new WqUbyteArray) {}

WqDataPartVisibilityResult::~WqDataPartVisibilityResult()
{
    delete m_pValues;
}

WqDataPartDisplacements::WqDataPartDisplacements() {}

// The node set is released rather than deleted, because SetNodes may share it with other holders.
// The floats are owned outright.
WqDataPartDisplacements::~WqDataPartDisplacements()
{
    WqRefCountClass::ReleaseSafe(m_pNodes);
    delete m_pFloats;
}

// The float positions are converted into a new node set. The AddRef on it is the reference this
// object keeps. If the allocation or the resize fails, that reference is released, null is
// returned, and the floats stay for a later try.
WqNodes* WqDataPartDisplacements::GetNodes() const
{
    if (m_pFloats)
    {
        const int n = m_pFloats->GetCount();
        WqNodes* nodes = new (std::nothrow) WqNodes(false, false);
        if (!nodes)
            return nullptr;
        nodes->AddRef();
        if (!nodes->Resize(n) || (n > 0 && !nodes->GetCoordinates()))
        {
            nodes->Release();
            return nullptr;
        }
        const WqVectorFloat* from = m_pFloats->GetData();
        WqVector* to = n > 0 ? nodes->GetCoordinates()->GetData() : nullptr;
        for (int i = 0; i < n; ++i)
            to[i] = WqVector(from[i].x, from[i].y, from[i].z);
        // Notifies the node set that its coordinates changed after writing them directly through
        // GetCoordinates.
        nodes->CoordinatesChanged();
        WqRefCountClass::ReleaseSafe(m_pNodes);
        m_pNodes = nodes;
        delete m_pFloats;
        m_pFloats = nullptr;
    }
    return m_pNodes;
}

// Takes ownership of the float positions and drops the current node set, so the next GetNodes
// builds one from the floats.
void WqDataPartDisplacements::SetFloatPositions(WqVectorFloatArray* pPositions)
{
    if (pPositions != m_pFloats)
    {
        delete m_pFloats;
        m_pFloats = pPositions;
    }
    WqRefCountClass::ReleaseSafe(m_pNodes);
    m_pNodes = nullptr;
}

// Counts the positions without widening the floats.
int WqDataPartDisplacements::GetNumPositions() const
{
    if (m_pFloats)
        return m_pFloats->GetCount();
    return m_pNodes && m_pNodes->GetCoordinates() ? m_pNodes->GetCoordinates()->GetCount() : 0;
}

// Held floats are dropped even when the same node set is passed again. The new set gets its
// reference before the old one is released.
void WqDataPartDisplacements::SetNodes(WqNodes* pNodes)
{
    delete m_pFloats;
    m_pFloats = nullptr;
    if (pNodes == m_pNodes)
        return;
    WqRefCountClass::AddRefSafe(pNodes);
    WqRefCountClass::ReleaseSafe(m_pNodes);
    m_pNodes = pNodes;
}

// Works in two modes. Without a vector result, each displaced position is scaled about its
// undisplaced position by factor divided by the present factor. For example, original (0,0,0)
// displaced to (2,0,0) at factor 1 moves to (6,0,0) at factor 3. With a vector result, each
// position is rebuilt as the original plus factor times the vector.
void WqDataPartDisplacements::SetScaleFactor(double factor, const WqNodes* pUndisplaced,
                                             const WqDataPartVectorResult* pVectors)
{
    GetNodes();
    if (!m_pNodes || !pUndisplaced || !m_pNodes->GetCoordinates() || !pUndisplaced->GetCoordinates())
        return;
    WqVectorArray& displaced = *m_pNodes->GetCoordinates();
    const WqVectorArray& original = *pUndisplaced->GetCoordinates();
    // Only nodes present in both lists can be moved.
    int n = displaced.GetCount() < original.GetCount() ? displaced.GetCount() : original.GetCount();
    const WqVectorArray* vectors = pVectors ? pVectors->GetValues() : nullptr;
    if (!pVectors || !vectors)
    {
        const double present = m_scaleFactor;
        // A present factor of zero cannot be scaled from, so the call returns without storing the
        // new factor, and so does a factor equal to the present one.
        if (WqIsZero(present) || WqIsEqual(factor, present))
            return;
        const double k = factor / present;
        for (int i = 0; i < n; ++i)
        {
            WqVector& p = displaced[i];
            const WqVector& o = original[i];
            // A node without a displaced position keeps none.
            if (IsUndefined(p) || IsUndefined(o))
                continue;
            p = WqVector(o.x + k * (p.x - o.x), o.y + k * (p.y - o.y), o.z + k * (p.z - o.z));
        }
    }
    else
    {
        if (vectors->GetCount() < n)
            n = vectors->GetCount();
        for (int i = 0; i < n; ++i)
        {
            const WqVector& d = (*vectors)[i];
            const WqVector& o = original[i];
            if (IsUndefined(d) || IsUndefined(o))
                displaced[i] = UndefinedVector();
            else
                displaced[i] = WqVector(o.x + factor * d.x, o.y + factor * d.y, o.z + factor * d.z);
        }
    }
    // The factor is stored only after a rescale has run, so the next ratio rescale starts from it.
    // The bounding box is then recomputed for the moved positions.
    m_scaleFactor = factor;
    m_pNodes->CoordinatesChanged();
    m_pNodes->ComputeBoundingBox();
}

// ---------------------------------------------------------------------------------------
// State-level results

bool WqDataScalarResult::ComputeNodeAverages(const WqDataFEMGeometry* pGeometry)
{
    // Part i of the result is averaged against part i of the geometry, up to the shorter of the
    // two lists. A null part on either side is skipped.
    bool ok = true;
    const int parts = pGeometry ? pGeometry->GetNumParts() : 0;
    for (int i = 0; i < GetNumParts() && i < parts; ++i)
        if (GetPart(i) && pGeometry->GetPart(i))
            ok = GetPart(i)->ComputeNodeAverages(pGeometry->GetPart(i)) && ok;
    return ok;
}

bool WqDataVectorResult::ComputeNodeAverages(const WqDataFEMGeometry* pGeometry)
{
    bool ok = true;
    const int parts = pGeometry ? pGeometry->GetNumParts() : 0;
    for (int i = 0; i < GetNumParts() && i < parts; ++i)
        if (GetPart(i) && pGeometry->GetPart(i))
            ok = GetPart(i)->ComputeNodeAverages(pGeometry->GetPart(i)) && ok;
    return ok;
}

// Reports the tensor type of the first non-null part, and WQFEM_RESMAPPING_UNKNOWN when the result
// has no non-null part.
int WqDataTensorResult::GetTensorType() const
{
    for (int i = 0; i < GetNumParts(); ++i)
        if (GetPart(i))
            return GetPart(i)->GetTensorType();
    return WQFEM_RESMAPPING_UNKNOWN;
}

// Each displacement part is rescaled against the nodes of the geometry part at the same index, and
// against the vector part at that index when pVectors is given.
void WqDataDisplacements::SetScaleFactor(double factor, const WqDataFEMGeometry* pGeometry,
                                         const WqDataVectorResult* pVectors)
{
    const int parts = pGeometry ? pGeometry->GetNumParts() : 0;
    for (int i = 0; i < GetNumParts() && i < parts; ++i)
    {
        WqDataPartDisplacements* p = GetPart(i);
        const WqDataFEMPart* part = pGeometry->GetPart(i);
        if (p && part)
            p->SetScaleFactor(factor, part->GetNodes(), pVectors ? pVectors->GetPart(i) : nullptr);
    }
}

// A count of zero or less frees the matrices and succeeds. Otherwise it returns false when the
// allocation fails.
bool WqDataTransformations::SetNumParts(int count)
{
    if (count <= 0)
    {
        m_matrices.Free();
        return true;
    }
    if (!m_matrices.Alloc(count, -1, true))
        return false;
    // Fresh matrices read as identities rather than as zeros.
    m_matrices.SetAll(WqMatrix4());
    return true;
}

// An index outside the allocated matrices is ignored.
void WqDataTransformations::SetMatrix(int partIndex, const WqMatrix4& matrix)
{
    if (partIndex >= 0 && partIndex < m_matrices.GetCount())
        m_matrices[partIndex] = matrix;
}

// Returns null for an index outside the matrices, so callers must check the result before using
// it.
const WqMatrix4* WqDataTransformations::GetMatrix(int partIndex) const
{
    if (partIndex < 0 || partIndex >= m_matrices.GetCount())
        return nullptr;
    return &m_matrices[partIndex];
}
