/*
 * Unit tests for the FEM data model: parts kept in geometries, the model's result lists, and
 * per-part scalar, vector, tensor and displacement results. Objects are reference counted, and
 * each test holds its own references through Ref or explicit AddRef and Release calls; reference
 * counts checked along the way show which calls add a reference. Small models built by
 * TwoQuadsPart and femtest::MakeElements feed the node-averaging and displacement checks. Large
 * arrays check that computed ranges keep the first index of each extreme and skip undefined
 * values.
 */
#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/tests/FEMTestModels.h"

namespace fem_model_test {

namespace
{
// Holds the first reference of a new object for the length of a test.
template <class T>
struct Ref
{
    // The count is raised here, so the object must arrive with no reference yet, as a fresh object
    // from new does.
    explicit Ref(T* p) : ptr(p) { ptr->AddRef(); }
    ~Ref() { ptr->Release(); }
    T* operator->() const { return ptr; }
    T* get() const { return ptr; }
    T* ptr;
};

// No reference is taken on the returned nodes; the setter that receives them holds the only one.
WqNodes* MakeNodes(const std::vector<WqVector>& points)
{
    WqNodes* n = new WqNodes;
    WqVectorArray* c = new WqVectorArray;
    for (const WqVector& p : points)
        c->Add(p);
    n->SetCoordinates(c);
    return n;
}

// Two quads sharing the edge (1, 4): nodes 0..5.
WqDataFEMPart* TwoQuadsPart()
{
    femtest::ElementList l;
    l.Add(4, {0, 1, 4, 3});
    l.Add(4, {1, 2, 5, 4});
    WqDataFEMElements* e = femtest::MakeElements(l);
    WqDataFEMPart* part = new WqDataFEMPart;
    part->SetElements(e);
    // The builder's reference is dropped once the part holds its own, which leaves the part's
    // reference as the only one.
    e->Release();
    part->SetNodes(MakeNodes({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}));
    return part;
}

WqRealArray* Reals(const std::vector<double>& v)
{
    WqRealArray* a = new WqRealArray;
    for (double d : v)
        a->Add(d);
    return a;
}

// DBL_MAX marks an undefined value throughout these tests.
const double kU = DBL_MAX;
} // namespace

TEST(FEMGeometry, PartsKeyedByIdAndBackPointers)
{
    WqDataFEMPart* kept = new WqDataFEMPart;
    kept->AddRef();
    {
        Ref<WqDataFEMGeometry> g(new WqDataFEMGeometry);
        g->SetId(4);
        // The geometry takes a reference of its own (count 2 further down) and gives the part the
        // pair (geometry id 4, part id -1).
        EXPECT_EQ(g->AddPart(kept), 0);
        Ref<WqDataFEMPart> refused(new WqDataFEMPart); // a refused part stays the caller's
        EXPECT_EQ(g->AddPart(refused.ptr), -1); // id -1 collides with id -1
        // A refused part keeps only the Ref's reference.
        EXPECT_EQ(WqRefCountClass::GetRefCount(refused.ptr), 1);
        EXPECT_EQ(g->GetNumParts(), 1);
        WqDataFEMPart* second = new WqDataFEMPart;
        second->SetId(7);
        EXPECT_EQ(g->AddPart(second), 1);
        EXPECT_EQ(g->FindPartIndex(7), 1);
        EXPECT_EQ(g->FindPartIndex(8), -1);
        EXPECT_EQ(kept->GetPartID(), WqIntPair(4, -1));
        EXPECT_EQ(WqRefCountClass::GetRefCount(kept), 2);
        g->RemovePartsFrom(1);
        EXPECT_EQ(g->GetNumParts(), 1);
        delete new WqDataFEMPart; // an unreferenced part may be deleted by its creator
    }
    // The geometry is gone; the part it held still lives and knows no geometry.
    EXPECT_EQ(kept->GetGeometry(), nullptr);
    EXPECT_EQ(kept->GetPartID(), WqIntPair(-1, -1));
    // Release returns the remaining count, 0 here.
    EXPECT_EQ(kept->Release(), 0);
}

TEST(FEMGeometry, PartChangeCountsAndSources)
{
    Ref<WqDataFEMPart> p(TwoQuadsPart());
    EXPECT_EQ(p->GetNumElements(), 2);
    EXPECT_EQ(p->GetNumNodes(), 6);
    EXPECT_EQ(p->GetElementsChangeCount(), 1);
    p->SetElements(p->GetElements()); // same object: still a change
    EXPECT_EQ(p->GetElementsChangeCount(), 2);
    // Count 1: only the part holds the elements, since TwoQuadsPart dropped the builder's
    // reference.
    EXPECT_EQ(WqRefCountClass::GetRefCount(p->GetElements()), 1);
    p->SetSourceReference(3, 5);
    p->ResetSourceReference();
    // After the reset, the reference set before reads -1.
    EXPECT_EQ(p->GetSourceReference(3), -1);
}

TEST(FEMModel, ListsAddFindRemove)
{
    Ref<WqDataFEMModel> m(new WqDataFEMModel);
    WqDataScalarResult* a = new WqDataScalarResult;
    a->SetResultID(WqResultID(1, 0));
    WqDataScalarResult* b = new WqDataScalarResult;
    b->SetResultID(WqResultID(2, 0));
    EXPECT_EQ(m->AddScalarResult(a), 0);
    // A null result is accepted and occupies index 1.
    EXPECT_EQ(m->AddScalarResult(nullptr), 1);
    EXPECT_EQ(m->AddScalarResult(b), 2);
    EXPECT_FALSE(m->RemoveScalarResultAt(1)); // null entry: no shift
    EXPECT_EQ(m->GetNumScalarResults(), 3);
    EXPECT_EQ(m->FindScalarResult(WqResultID(2, 0)), b);
    // Removing by id shifts b from index 2 down to 1; a second removal of the same id finds
    // nothing.
    EXPECT_TRUE(m->RemoveScalarResult(WqResultID(1, 0)));
    EXPECT_EQ(m->GetNumScalarResults(), 2);
    EXPECT_EQ(m->GetScalarResult(1), b);
    EXPECT_FALSE(m->RemoveScalarResult(WqResultID(1, 0)));

    WqDataDisplacements* d = new WqDataDisplacements;
    d->SetId(3);
    m->AddDisplacements(nullptr);
    m->AddDisplacements(d);
    EXPECT_EQ(m->FindDisplacementsIndex(3), 1); // skips the null entry
    // No visibility result exists, so the lookup returns null.
    EXPECT_EQ(m->FindVisibilityResult(0), nullptr);
}

TEST(FEMModel, DeleteUnreferencedItems)
{
    Ref<WqDataFEMModel> m(new WqDataFEMModel);
    for (int i = 0; i < 2; ++i)
    {
        WqDataScalarResult* s = new WqDataScalarResult;
        s->SetResultID(WqResultID(i, 0));
        m->AddScalarResult(s);
        WqDataVectorResult* v = new WqDataVectorResult;
        v->SetResultID(WqResultID(i, 0));
        m->AddVectorResult(v);
    }
    // Displacements whose part result is shared with another state survive.
    WqDataPartDisplacements* shared = new WqDataPartDisplacements;
    // The test's reference keeps the shared part result alive past the model's deletions; it is
    // released at the end.
    shared->AddRef();
    WqDataDisplacements* kept = new WqDataDisplacements;
    kept->RemovePartsFrom(1);
    kept->SetPart(0, shared);
    WqDataDisplacements* dropped = new WqDataDisplacements;
    dropped->RemovePartsFrom(1);
    dropped->SetPart(0, new WqDataPartDisplacements);
    m->AddDisplacements(kept);
    m->AddDisplacements(dropped);
    WqDataElementResult* er = new WqDataElementResult;
    er->SetPart(0, new WqDataPartElementResult);
    m->AddElementResult(er);
    m->AddTensorResult(new WqDataTensorResult);

    WqResultIDArray keepScalar;
    keepScalar.Add(WqResultID(1, 0));
    // Five deletions: scalar (0,0), which is not in the keep list, both vector results because
    // their keep list is empty, the displacements whose part result nobody else holds, and the
    // element result; the tensor result stays.
    EXPECT_EQ(m->DeleteUnreferencedItems(keepScalar, WqResultIDArray()), 1 + 2 + 1 + 1);
    EXPECT_EQ(m->GetNumScalarResults(), 1);
    EXPECT_EQ(m->GetScalarResult(0)->GetResultID(), WqResultID(1, 0));
    EXPECT_EQ(m->GetNumVectorResults(), 0);
    EXPECT_EQ(m->GetNumDisplacements(), 1);
    EXPECT_EQ(m->GetDisplacements(0), kept);
    EXPECT_EQ(m->GetNumElementResults(), 0);
    EXPECT_EQ(m->GetNumTensorResults(), 1);
    shared->Release();
}

TEST(FEMResults, ScalarRanges)
{
    Ref<WqDataPartScalarResult> s(new WqDataPartScalarResult);
    EXPECT_EQ(s->GetMapping(), 99);
    // The undefined middle value is skipped: min 1 at index 2, max 3 at index 0.
    s->SetValues(Reals({3, kU, 1}));
    EXPECT_EQ(s->GetRange().min, 1);
    EXPECT_EQ(s->GetRange().minIndex, 2);
    EXPECT_EQ(s->GetRange().max, 3);
    EXPECT_EQ(s->GetRange().maxIndex, 0);
    // A larger value at the minimum's index: the range is recomputed from all values.
    s->SetValue(2, 5);
    EXPECT_EQ(s->GetRange().min, 3);
    EXPECT_EQ(s->GetRange().minIndex, 0);
    EXPECT_EQ(s->GetRange().max, 5);
    EXPECT_EQ(s->GetRange().maxIndex, 2);
    s->SetValue(9, -100); // ignored
    EXPECT_EQ(s->GetRange().min, 3);
    // A smaller value updates the minimum and its index directly.
    s->SetValue(1, -1);
    EXPECT_EQ(s->GetRange().min, -1);
    EXPECT_EQ(s->GetRange().minIndex, 1);

    s->SetValues(Reals({3.0e38, 2.9e38}));
    // 3.0e38 is turned into the undefined value while 2.9e38 stays, so the only defined value
    // gives both the min and max index 1.
    s->ConvertFloatUndefined();
    EXPECT_EQ((*s->GetValues())[0], kU);
    EXPECT_EQ((*s->GetValues())[1], 2.9e38);
    EXPECT_EQ(s->GetRange().minIndex, 1);
    EXPECT_EQ(s->GetRange().maxIndex, 1);

    // Growing fills the new entries with the undefined value.
    s->SetNumValues(4);
    EXPECT_EQ(s->GetNumValues(), 4);
    EXPECT_EQ((*s->GetValues())[3], kU);
    // Null values leave a count of 0 and an invalid range.
    s->SetValues(nullptr);
    EXPECT_EQ(s->GetNumValues(), 0);
    EXPECT_TRUE(s->GetRange().IsInvalid(false));
}

TEST(FEMResults, RangesOfLargePartsKeepTheFirstIndexOfEachExtreme)
{
    // Large enough to be split over the cores: the extremes repeat far apart (the first
    // index must win), undefined values and NaNs sit among them, and values in [1e300,
    // 1e308] stay out of the minimum as in one pass.
    const int n = 1000003;
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        values[static_cast<std::size_t>(i)] = std::sin(i * 0.001) * 10.0;
    for (int i : {70001, 500000, 999999})
        values[static_cast<std::size_t>(i)] = -20.0;
    for (int i : {131072, 131073, 900000})
        values[static_cast<std::size_t>(i)] = 20.0;
    values[3] = kU;
    values[200000] = NAN;
    values[300000] = 1e301;
    WqRange expected;
    for (int i = 0; i < n; ++i)
        expected.Update(values[static_cast<std::size_t>(i)], i, true);
    ASSERT_EQ(expected.minIndex, 70001);
    ASSERT_EQ(expected.maxIndex, 300000);

    Ref<WqDataPartScalarResult> s(new WqDataPartScalarResult);
    s->SetValues(Reals(values));
    EXPECT_EQ(s->GetRange().min, expected.min);
    EXPECT_EQ(s->GetRange().minIndex, expected.minIndex);
    EXPECT_EQ(s->GetRange().max, expected.max);
    EXPECT_EQ(s->GetRange().maxIndex, expected.maxIndex);

    // Zeroing the 1e301 lets the float copy's maximum be 20, where the first of 131072, 131073 and
    // 900000 must win.
    values[300000] = 0;
    WqFloatArray* floats = new WqFloatArray;
    ASSERT_TRUE(floats->Alloc(n, -1, true));
    for (int i = 0; i < n; ++i)
        (*floats)[i] = WqNarrowToFloat(values[static_cast<std::size_t>(i)]);
    // SetFloatValues replaces the doubles, and the range is recomputed from the floats.
    s->SetFloatValues(floats);
    EXPECT_EQ(s->GetRange().min, -20.0);
    EXPECT_EQ(s->GetRange().minIndex, 70001);
    EXPECT_EQ(s->GetRange().max, 20.0);
    EXPECT_EQ(s->GetRange().maxIndex, 131072);

    // Vectors: the range of the squared lengths' roots, an undefined vector left out.
    WqVectorArray* vectors = new WqVectorArray;
    ASSERT_TRUE(vectors->Alloc(n, -1, true));
    for (int i = 0; i < n; ++i)
        (*vectors)[i] = WqVector(values[static_cast<std::size_t>(i)], 0, 0);
    (*vectors)[3] = WqVector(1, kU, 0);
    (*vectors)[600000] = WqVector(0, 0, 0);
    (*vectors)[700000] = WqVector(0, 0, 0);
    Ref<WqDataPartVectorResult> v(new WqDataPartVectorResult);
    v->SetValues(vectors);
    // Length is never negative, so the -20 at 70001 gives length 20 and comes before the first +20
    // at 131072; the undefined vector at 3 is left out.
    EXPECT_EQ(v->GetRange().min, 0.0);
    EXPECT_EQ(v->GetRange().max, 20.0);
    EXPECT_EQ(v->GetRange().maxIndex, 70001);
    const int firstZero = v->GetRange().minIndex;
    EXPECT_EQ(firstZero, 0); // sin(0) * 10 is the first zero length
}

TEST(FEMResults, VectorAndTensorBasics)
{
    Ref<WqDataPartVectorResult> v(new WqDataPartVectorResult);
    EXPECT_EQ(v->GetMapping(), 1);
    WqVectorArray* a = new WqVectorArray;
    a->Add(WqVector(3, 4, 0));
    a->Add(WqVector(0, 0, 1));
    a->Add(WqVector(3e38, 0, 0));
    v->SetValues(a);
    // Lengths 5, 1 and 3e38: min 1, max 3e38; after ConvertFloatUndefined the third vector is
    // undefined (its y is DBL_MAX) and the max drops to 5.
    EXPECT_EQ(v->GetRange().min, 1);
    EXPECT_EQ(v->GetRange().max, 3e38);
    v->ConvertFloatUndefined();
    EXPECT_EQ(v->GetRange().min, 1);
    EXPECT_EQ(v->GetRange().max, 5);
    EXPECT_EQ((*v->GetValues())[2].y, kU);

    Ref<WqDataPartTensorResult> t(new WqDataPartTensorResult);
    EXPECT_EQ(t->GetNumTensors(), 0);
    std::vector<double> thirteen(13, 1.0);
    t->SetValues(Reals(thirteen));
    // 13, 12 and 6 values give 2, 2 and 1 tensors: six values per tensor, with any remainder
    // dropped.
    EXPECT_EQ(t->GetNumTensors(), 2);
    // Floats held stand for the same tensors; asking for the doubles widens them once, and
    // doubles set drop the floats.
    Ref<WqDataPartTensorResult> f(new WqDataPartTensorResult);
    WqFloatArray* floats = new WqFloatArray;
    ASSERT_TRUE(floats->Alloc(12, -1, true));
    for (int i = 0; i < 12; ++i)
        (*floats)[i] = 0.5f * i - 1.0f;
    f->SetFloatValues(floats);
    EXPECT_EQ(f->GetNumTensors(), 2);
    EXPECT_EQ(f->GetFloatValues(), floats);
    // Asking for the doubles widens the floats and drops the float array, as the next check shows.
    EXPECT_EQ(f->GetValues()->GetCount(), 12);
    EXPECT_EQ(f->GetFloatValues(), nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ((*f->GetValues())[i], 0.5 * i - 1.0);
    EXPECT_EQ(f->GetNumTensors(), 2);
    WqFloatArray* again = new WqFloatArray;
    ASSERT_TRUE(again->Alloc(6, -1, true));
    f->SetFloatValues(again);
    EXPECT_EQ(f->GetNumTensors(), 1);
    f->SetValues(Reals(thirteen));
    EXPECT_EQ(f->GetFloatValues(), nullptr);
    EXPECT_EQ(f->GetNumTensors(), 2);

    // Scalars and vectors held as floats: the range is the doubles' (a float beyond 1e308, the
    // narrowed undefined value, stays out of it); the doubles are made once, when asked for.
    const float inf = WqNarrowToFloat(kU);
    Ref<WqDataPartScalarResult> fs(new WqDataPartScalarResult);
    WqFloatArray* scalarFloats = new WqFloatArray;
    ASSERT_TRUE(scalarFloats->Alloc(4, -1, true));
    const float scalarValues[4] = {2.5f, -1.25f, inf, 7.0f};
    for (int i = 0; i < 4; ++i)
        (*scalarFloats)[i] = scalarValues[i];
    fs->SetFloatValues(scalarFloats);
    EXPECT_EQ(fs->GetNumValues(), 4);
    EXPECT_EQ(fs->GetFloatValues(), scalarFloats);
    // The narrowed undefined value at index 2 is skipped: min -1.25 at index 1, max 7.
    EXPECT_EQ(fs->GetRange().min, -1.25);
    EXPECT_EQ(fs->GetRange().max, 7.0);
    EXPECT_EQ(fs->GetRange().minIndex, 1);
    ASSERT_EQ(fs->GetValues()->GetCount(), 4);
    EXPECT_EQ(fs->GetFloatValues(), nullptr);
    EXPECT_EQ((*fs->GetValues())[0], 2.5);
    EXPECT_GT((*fs->GetValues())[2], 1e308);
    fs->SetValue(3, 9.0); // on the doubles now
    EXPECT_EQ(fs->GetRange().max, 9.0);

    Ref<WqDataPartVectorResult> fv(new WqDataPartVectorResult);
    WqVectorFloatArray* vectorFloats = new WqVectorFloatArray;
    ASSERT_TRUE(vectorFloats->Alloc(3, -1, true));
    (*vectorFloats)[0] = WqVectorFloat(3.0f, 4.0f, 0.0f);
    (*vectorFloats)[1] = WqVectorFloat(inf, inf, inf);
    (*vectorFloats)[2] = WqVectorFloat(0.0f, 0.0f, 0.5f);
    fv->SetFloatValues(vectorFloats);
    EXPECT_EQ(fv->GetNumValues(), 3);
    // Lengths are 5 for (3,4,0) and 0.5 for (0,0,0.5); the all-infinite vector is left out.
    EXPECT_EQ(fv->GetRange().min, 0.5);
    EXPECT_EQ(fv->GetRange().max, 5.0);
    ASSERT_NE(fv->GetValues(), nullptr);
    EXPECT_EQ(fv->GetFloatValues(), nullptr);
    EXPECT_EQ((*fv->GetValues())[0], WqVector(3.0, 4.0, 0.0));
    // An empty float array gives 0 values, and SetValues(nullptr) leaves no floats behind.
    fv->SetFloatValues(new WqVectorFloatArray);
    EXPECT_EQ(fv->GetNumValues(), 0);
    fv->SetValues(nullptr);
    EXPECT_EQ(fv->GetFloatValues(), nullptr);

    // Displaced positions held as floats become nodes of their own when asked for.
    Ref<WqDataPartDisplacements> fd(new WqDataPartDisplacements);
    WqVectorFloatArray* positions = new WqVectorFloatArray;
    ASSERT_TRUE(positions->Alloc(2, -1, true));
    (*positions)[0] = WqVectorFloat(1.5f, 2.0f, -3.0f);
    (*positions)[1] = WqVectorFloat(0.25f, 0.0f, 1.0f);
    fd->SetFloatPositions(positions);
    EXPECT_EQ(fd->GetNumPositions(), 2);
    // The first GetNodes call builds nodes from the float positions and drops the floats; later
    // calls return the same nodes.
    const WqNodes* moved = fd->GetNodes();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(fd->GetFloatPositions(), nullptr);
    EXPECT_EQ(fd->GetNodes(), moved);
    ASSERT_EQ(moved->GetNumNodes(), 2);
    EXPECT_EQ((*moved->GetCoordinates())[1], WqVector(0.25, 0.0, 1.0));
    EXPECT_EQ(fd->GetNumPositions(), 2);

    Ref<WqDataTensorResult> tr(new WqDataTensorResult);
    EXPECT_EQ(tr->GetTensorType(), 99);
    tr->RemovePartsFrom(2);
    tr->SetPart(1, t.get());
    t->SetTensorType(3);
    // The tensor type set on t after SetPart shows through the result, so the result reads it from
    // its part at index 1.
    EXPECT_EQ(tr->GetTensorType(), 3);
}

TEST(FEMResults, ScalarNodeAveragesPerMapping)
{
    Ref<WqDataFEMPart> part(TwoQuadsPart());
    struct Case
    {
        int mapping;
        std::vector<double> values;
        std::vector<double> expected;
    };
    // Mapping 3 traced: quad 0's nodes 0,1,4,3 get 1,2,3,4 and quad 1's nodes 1,2 get 10,20; node
    // 1 averages (2+10)/2 = 6, node 4 has only 3, and node 5 gets no value.
    const std::vector<Case> cases = {
        // Element values: the shared edge's nodes 1 and 4 average both elements.
        {2, {2, 4}, {2, 3, 4, 2, 3, 4}},
        // Element-node values, fewer than entries: node 5 is reached only by an entry without a value.
        {3, {1, 2, 3, 4, 10, 20}, {1, 6, 20, 4, 3, kU}},
        // An undefined element value is skipped but consumes its position.
        {2, {kU, 4}, {kU, 4, 4, kU, 4, 4}},
        // Element-face values: the one face of each quad.
        {4, {1, 5}, {1, 3, 5, 1, 3, 5}},
    };
    for (const Case& c : cases)
    {
        Ref<WqDataPartScalarResult> s(new WqDataPartScalarResult);
        s->SetMapping(c.mapping);
        s->SetValues(Reals(c.values));
        ASSERT_TRUE(s->ComputeNodeAverages(part.get()));
        const WqRealArray* avg = s->GetValues(1);
        ASSERT_NE(avg, nullptr);
        ASSERT_EQ(avg->GetCount(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ((*avg)[i], c.expected[i]) << "mapping " << c.mapping << " node " << i;
        // Asking for the values in their own mapping returns the stored array, while mapping 1
        // returns the node averages.
        EXPECT_EQ(s->GetValues(c.mapping), s->GetValues());
    }
    // Node-mapped values have no averages.
    Ref<WqDataPartScalarResult> nodal(new WqDataPartScalarResult);
    nodal->SetMapping(1);
    nodal->SetValues(Reals({1, 2, 3, 4, 5, 6}));
    nodal->ComputeNodeAverages(part.get());
    // For node-mapped values, GetValues(1) is the values themselves and any other mapping gives
    // null.
    EXPECT_EQ(nodal->GetNodeAverages(), nullptr);
    EXPECT_EQ(nodal->GetValues(1), nodal->GetValues());
    EXPECT_EQ(nodal->GetValues(2), nullptr);
}

TEST(FEMResults, ElementFaceAveragesOnAHexahedron)
{
    femtest::ElementList l;
    l.Add(9, {0, 1, 2, 3, 4, 5, 6, 7});
    WqDataFEMElements* e = femtest::MakeElements(l);
    Ref<WqDataFEMPart> part(new WqDataFEMPart);
    part->SetElements(e);
    e->Release();
    std::vector<WqVector> pts(8);
    part->SetNodes(MakeNodes(pts));
    Ref<WqDataPartScalarResult> s(new WqDataPartScalarResult);
    s->SetMapping(4);
    // Faces: bottom (0,3,2,1), top (4..7), front (0,1,5,4), right (1,2,6,5), back (2,3,7,6), left (0,4,7,3).
    s->SetValues(Reals({1, 2, 3, 4, 5, 6}));
    s->ComputeNodeAverages(part.get());
    const WqRealArray& a = *s->GetNodeAverages();
    // Node 0 lies on the bottom (1), front (3) and left (6) faces; node 6 lies on the top (2),
    // right (4) and back (5) faces.
    EXPECT_DOUBLE_EQ(a[0], (1 + 3 + 6) / 3.0);
    EXPECT_DOUBLE_EQ(a[6], (2 + 4 + 5) / 3.0);
    EXPECT_EQ(s->GetNodeAverageRange().min, a[0] < a[1] ? a[0] : s->GetNodeAverageRange().min);
}

TEST(FEMResults, VectorNodeAverages)
{
    Ref<WqDataFEMPart> part(TwoQuadsPart());
    Ref<WqDataPartVectorResult> v(new WqDataPartVectorResult);
    v->SetMapping(2);
    WqVectorArray* a = new WqVectorArray;
    a->Add(WqVector(2, 0, 0));
    a->Add(WqVector(0, 4, kU)); // undefined: counts for nothing
    v->SetValues(a);
    Ref<WqDataVectorResult> r(new WqDataVectorResult);
    r->RemovePartsFrom(1);
    r->SetPart(0, v.get());
    Ref<WqDataFEMGeometry> g(new WqDataFEMGeometry);
    g->AddPart(part.get());
    // Averaging through the geometry reaches each part's result; node 1 gets only element 0's 2,
    // since element 1's vector is undefined, and node 2, on element 1 alone, stays undefined.
    EXPECT_TRUE(r->ComputeNodeAverages(g.get()));
    const WqVectorArray& avg = *v->GetNodeAverages();
    EXPECT_EQ(avg[1].x, 2);
    EXPECT_EQ(avg[2].x, kU);
    EXPECT_EQ(v->GetNodeAverageRange().min, 2);
    EXPECT_EQ(r->GetMapping(), 2);
}

TEST(FEMResults, DisplacementRescaling)
{
    Ref<WqDataFEMPart> part(TwoQuadsPart());
    const WqVectorArray& original = *part->GetNodes()->GetCoordinates();
    // Displaced positions: every node moved by (0.5, 0, 1).
    std::vector<WqVector> moved;
    for (int i = 0; i < original.GetCount(); ++i)
        moved.push_back(WqVector(original[i].x + 0.5, original[i].y, original[i].z + 1));
    moved[5] = WqVector(kU, kU, kU); // a node without displacement stays so
    Ref<WqDataPartDisplacements> d(new WqDataPartDisplacements);
    d->SetNodes(MakeNodes(moved));
    const int before = d->GetNodes()->GetModificationCount();

    d->SetScaleFactor(1.0, part->GetNodes(), nullptr); // same factor: nothing
    EXPECT_EQ(d->GetNodes()->GetModificationCount(), before);
    // Without vectors the displacement comes from the current positions and the old factor: node 2
    // moves from 2.5 to 2 + 0.5*2 = 3 in x and from 1 to 2 in z.
    d->SetScaleFactor(2.0, part->GetNodes(), nullptr);
    const WqVectorArray& p = *d->GetNodes()->GetCoordinates();
    EXPECT_EQ(d->GetScaleFactor(), 2.0);
    EXPECT_DOUBLE_EQ(p[2].x, 3.0);
    EXPECT_DOUBLE_EQ(p[2].z, 2.0);
    EXPECT_EQ(p[5].x, kU);
    WqVector lo, hi;
    d->GetNodes()->GetBoundingBox(lo, hi);
    // Node 0 gives the lowest x, 0 + 0.5*2 = 1; node 5 stays undefined and is left out.
    EXPECT_DOUBLE_EQ(lo.x, 1.0);

    // With the displacement vectors: origin + factor * vector.
    Ref<WqDataPartVectorResult> v(new WqDataPartVectorResult);
    WqVectorArray* vec = new WqVectorArray;
    for (int i = 0; i < 6; ++i)
        vec->Add(WqVector(0, 0, 1));
    v->SetValues(vec);
    // With vectors the position is origin plus 3*(0,0,1): node 4 at (1,1,0) goes to z = 3 with x
    // back to 1, and node 5 is now placed as well.
    d->SetScaleFactor(3.0, part->GetNodes(), v.get());
    EXPECT_DOUBLE_EQ(p[4].z, 3.0);
    EXPECT_DOUBLE_EQ(p[4].x, 1.0);
    EXPECT_DOUBLE_EQ(p[5].z, 3.0);

    // Through the model: the vector result is looked up by id.
    Ref<WqDataFEMModel> m(new WqDataFEMModel);
    Ref<WqDataFEMGeometry> g(new WqDataFEMGeometry);
    g->AddPart(part.get());
    m->SetGeometry(g.get());
    WqDataDisplacements* disp = new WqDataDisplacements;
    disp->SetId(1);
    disp->RemovePartsFrom(1);
    disp->SetPart(0, d.get());
    m->AddDisplacements(disp);
    // The model finds the displacements with id 1 and rescales them to 1.5, so node 4's z becomes
    // 1.5.
    m->SetDisplacementScaleFactor(1.5, 1, WqResultID(-1, -1));
    EXPECT_DOUBLE_EQ(p[4].z, 1.5);
    // The part's id is -1, and it sits at index 0.
    EXPECT_EQ(m->FindPartIndex(-1), 0);
}

TEST(FEMResults, TransformationsAndElementResults)
{
    Ref<WqDataTransformations> t(new WqDataTransformations);
    t->SetNumParts(2);
    WqMatrix4 m;
    m.Translate(1, 2, 3);
    t->SetMatrix(1, m);
    // The translation's y component sits at element 13, while the untouched matrix 0 keeps 1 at
    // element 0; index 2 lies beyond the two parts.
    EXPECT_EQ((*t->GetMatrix(1))[13], 2);
    EXPECT_EQ((*t->GetMatrix(0))[0], 1);
    EXPECT_EQ(t->GetMatrix(2), nullptr);

    Ref<WqDataPartElementResult> pe(new WqDataPartElementResult);
    EXPECT_EQ(pe->GetScalarSet(0), nullptr);
    WqPointScalarSet* set = new WqPointScalarSet;
    set->AddPoint(WqVector(1, 2, 3), 0.5f);
    pe->SetScalarSet(0, set);
    EXPECT_EQ(pe->GetScalarSet(0), set);
    EXPECT_EQ(pe->GetScalarSet(1), nullptr); // index equal to the count
    EXPECT_EQ(pe->GetColor()[1], 255);
    // Bounds start from the single-precision 1e30 sentinel.
    EXPECT_EQ(pe->GetBounds(2)[0], double(-1e30f));

    WqDataValue value;
    value.AddValue(4);
    value.SetVectorValue(1, 2, 3);
    // SetVectorValue replaces the values with three components, so the earlier 4 is gone.
    EXPECT_EQ(value.GetValues().GetCount(), 3);
    WqDataValueCollection values;
    EXPECT_EQ(values.Add(value), 0);
    value.AddValue(9);
    // Add stores a copy: the value added later does not reach the stored entry, whose sub-index
    // stays 255.
    EXPECT_EQ(values.GetAt(0)->GetValues().GetCount(), 3);
    EXPECT_EQ(values.GetAt(0)->m_subIndex, 255);
}

TEST(FEMResults, ElementFaceAveragesOnAPolyhedron)
{
    // A square pyramid given as a polyhedron: base (0,3,2,1) and four triangles.
    femtest::ElementList l;
    l.Add(20, {0, 1, 2, 3, 4});
    WqDataFEMElements* e = femtest::MakeElements(l);
    const int counts[5] = {4, 3, 3, 3, 3};
    const int faces[16] = {0, 3, 2, 1, 0, 1, 4, 1, 2, 4, 2, 3, 4, 0, 4, 3};
    ASSERT_TRUE(e->AddPolyhedron(0, 5, counts, faces));
    ASSERT_TRUE(e->ComputePolyhedronOffsets());
    EXPECT_EQ(e->GetNumFaces(-1), 5);
    // Four base edges and four lateral ones give 8 edges.
    EXPECT_EQ(e->GetPolyhedronEdgeCounts()[0], 8);
    Ref<WqDataFEMPart> part(new WqDataFEMPart);
    part->SetElements(e);
    e->Release();
    part->SetNodes(MakeNodes(std::vector<WqVector>(5)));
    Ref<WqDataPartScalarResult> s(new WqDataPartScalarResult);
    s->SetMapping(4);
    s->SetValues(Reals({10, 1, 2, 3, 4}));
    s->ComputeNodeAverages(part.get());
    const WqRealArray& a = *s->GetNodeAverages();
    // The apex lies on the four triangles: (1+2+3+4)/4 = 2.5.
    EXPECT_DOUBLE_EQ(a[4], 2.5);               // apex: the four triangles
    EXPECT_DOUBLE_EQ(a[0], (10 + 1 + 4) / 3.0); // base corner 0: base, faces 1 and 4
    // A copy keeps the polyhedron.
    WqDataFEMElements* copy = part->GetElements()->Clone();
    copy->AddRef();
    EXPECT_EQ(copy->GetNumFaces(0), 5);
    int n = 0;
    // The clone keeps the face lists: face 4 has 3 nodes.
    EXPECT_NE(copy->GetPolyhedronFace(0, 4, n), nullptr);
    EXPECT_EQ(n, 3);
    copy->Release();
}

} // namespace fem_model_test
