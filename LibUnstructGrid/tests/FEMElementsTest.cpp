#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/beam/WqFEMElementExpansions.h"
#include "LibUnstructGrid/storage/WqOSort.h"
#include "LibUnstructGrid/tests/FEMTestModels.h"

namespace fem_elements_test {

using femtest::ElementList;
using femtest::MakeElements;

namespace
{
const std::vector<int> kHex0 = {0, 1, 2, 3, 4, 5, 6, 7};
// Shares hex 0's face (1, 2, 6, 5), its face 3.
const std::vector<int> kHex1 = {1, 8, 9, 2, 5, 10, 11, 6};

std::vector<int> Neighbours(const WqDataFEMElements& e)
{
    const WqIntArray* p = e.GetFaceNeighbours();
    if (!p)
        return {};
    return std::vector<int>(p->GetData(), p->GetData() + p->GetCount());
}

struct Counted
{
    explicit Counted(WqDataFEMElements* p) : ptr(p) {}
    ~Counted() { ptr->Release(); }
    WqDataFEMElements* operator->() const { return ptr; }
    WqDataFEMElements& operator*() const { return *ptr; }
    WqDataFEMElements* ptr;
};
} // namespace

TEST(FEMElements, SingleHexahedronHasNoNeighbours)
{
    ElementList l;
    l.Add(9, kHex0);
    Counted e(MakeElements(l));
    EXPECT_EQ(e->GetNumFaces(-1), 6);
    e->ComputeNeighbourInformation();
    EXPECT_EQ(Neighbours(*e), std::vector<int>(6, -1));
    EXPECT_EQ(e->GetFaceStart(0), 0);
    int n = 5, f = 5;
    EXPECT_TRUE(e->GetFaceNeighbour(0, 2, n, &f));
    EXPECT_EQ(n, -1);
    EXPECT_EQ(f, -1);
}

TEST(FEMElements, TwoHexahedraSharingAFace)
{
    for (bool single : {false, true})
    {
        ElementList l;
        l.Add(9, kHex0);
        l.Add(9, kHex1);
        Counted e(MakeElements(l, single));
        e->ComputeNeighbourInformation();
        std::vector<int> expected(12, -1);
        expected[3] = 1;     // hex 0, face (1,2,6,5)
        expected[6 + 5] = 0; // hex 1, face (0,4,7,3) = nodes (1,5,6,2)
        EXPECT_EQ(Neighbours(*e), expected) << single;
        int n = -5, f = -5;
        ASSERT_TRUE(e->GetFaceNeighbour(0, 3, n, &f));
        EXPECT_EQ(n, 1);
        EXPECT_EQ(f, 5);
        ASSERT_TRUE(e->GetFaceNeighbour(1, 5, n, &f));
        EXPECT_EQ(n, 0);
        EXPECT_EQ(f, 3);
        EXPECT_EQ(e->GetFaceStart(1), 6);
        // Face index 255 means no face.
        EXPECT_FALSE(e->GetFaceNeighbour(1, WQFEM_NO_FACE, n, &f));
        EXPECT_EQ(n, -1);
    }
}

TEST(FEMElements, ShellsOnlySetTheNoVolumeFlag)
{
    ElementList l;
    l.Add(4, {0, 1, 2, 3});
    l.Add(15, {1, 4, 5, 2});
    l.Add(2, {2, 5, 6});
    Counted e(MakeElements(l));
    e->ComputeNeighbourInformation();
    EXPECT_TRUE(e->HasNoVolumeElements());
    EXPECT_EQ(e->GetFaceNeighbours(), nullptr);
    EXPECT_EQ(e->GetFaceStarts(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(e->GetFaceStart(i), i);
    int n = 7;
    EXPECT_FALSE(e->GetFaceNeighbour(0, 0, n));
    EXPECT_EQ(n, -1);
}

TEST(FEMElements, MixedShellsAndVolumes)
{
    // A quad lying on the shared face, a beam, and a tetrahedron on top of hex 1.
    ElementList l;
    l.Add(9, kHex0);
    l.Add(4, {1, 2, 6, 5});
    l.Add(0, {0, 1});
    l.Add(9, kHex1);
    l.Add(7, {5, 10, 11, 12}); // face (0,1,3) = (5,10,12) no; face (0,2,1) = (5,11,10)
    Counted e(MakeElements(l));
    EXPECT_EQ(e->GetNumFaces(-1), 6 + 1 + 0 + 6 + 4);
    e->ComputeNeighbourInformation();
    const std::vector<int> nb = Neighbours(*e);
    ASSERT_EQ(nb.size(), 17u);
    EXPECT_EQ(e->GetFaceStart(1), 6);
    EXPECT_EQ(e->GetFaceStart(2), -1);
    EXPECT_EQ(e->GetFaceStart(3), 7);
    EXPECT_EQ(e->GetFaceStart(4), 13);
    EXPECT_EQ(nb[3], 3);      // hex 0 face 3 -> hex 1 (element index 3)
    EXPECT_EQ(nb[6], -1);     // the quad is counted but never matched
    EXPECT_EQ(nb[7 + 5], 0);  // hex 1 face 5 -> hex 0
    // Tet face (0,2,1) = (5,11,10); hex 1 top face (4,5,6,7) = (5,10,11,6): different counts.
    EXPECT_EQ(std::count_if(nb.begin(), nb.end(), [](int v) { return v >= 0; }), 2);
    EXPECT_TRUE(e->HasVolumeElements());
}

TEST(FEMElements, TetrahedraAndPyramidShareATriangle)
{
    // Pyramid base (0,1,2,3), apex 4; tetrahedron on its face (1,2,4).
    ElementList l;
    l.Add(18, {0, 1, 2, 3, 4});
    l.Add(7, {1, 2, 4, 5});
    Counted e(MakeElements(l));
    e->ComputeNeighbourInformation();
    int n = -1, f = -1;
    ASSERT_TRUE(e->GetFaceNeighbour(0, 2, n, &f));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(f, 0); // tet face (0,2,1) = (1,4,2)
}

TEST(FEMElements, QuadraticFaceDoesNotMatchLinearFace)
{
    // Hex20 whose face 3 has the corners of hex 1's face 5 but eight nodes.
    std::vector<int> hex20(20);
    for (int i = 0; i < 20; ++i)
        hex20[i] = 100 + i;
    hex20[1] = 1;
    hex20[2] = 2;
    hex20[5] = 5;
    hex20[6] = 6;
    ElementList l;
    l.Add(10, hex20);
    l.Add(9, kHex1);
    Counted e(MakeElements(l));
    e->ComputeNeighbourInformation();
    EXPECT_EQ(Neighbours(*e), std::vector<int>(12, -1));
}

TEST(FEMElements, ThreeElementsOnOneFace)
{
    // i < j < k share the face (1,2,6,5): k gets i, i and j both get k.
    ElementList l;
    l.Add(9, kHex0);
    l.Add(9, kHex1);
    l.Add(9, {1, 20, 21, 2, 5, 22, 23, 6});
    Counted e(MakeElements(l));
    e->ComputeNeighbourInformation();
    const std::vector<int> nb = Neighbours(*e);
    EXPECT_EQ(nb[3], 2);
    EXPECT_EQ(nb[6 + 5], 2);
    EXPECT_EQ(nb[12 + 5], 0);
    EXPECT_EQ(std::count_if(nb.begin(), nb.end(), [](int v) { return v >= 0; }), 3);
}

TEST(FEMElements, ThreeHexahedraAroundOneEdge)
{
    // An L of three cells of a 2x2x1 lattice: the edge at the lattice centre carries
    // three elements; only faces that are shared whole match.
    const int nx = 2, ny = 2;
    ElementList l;
    int c[8];
    for (auto ij : {std::pair<int, int>{0, 0}, {1, 0}, {0, 1}})
    {
        femtest::HexCorners(ij.first, ij.second, 0, nx, ny, c);
        l.Add(9, std::vector<int>(c, c + 8));
    }
    Counted e(MakeElements(l));
    e->ComputeNeighbourInformation();
    const std::vector<int> nb = Neighbours(*e);
    std::vector<int> expected(18, -1);
    expected[3] = 1;      // cell (0,0) +x face -> cell (1,0)
    expected[4] = 2;      // cell (0,0) +y face -> cell (0,1)
    expected[6 + 5] = 0;  // cell (1,0) -x face
    expected[12 + 2] = 0; // cell (0,1) -y face
    EXPECT_EQ(nb, expected);
}

TEST(FEMElements, SecondComputationChangesNothing)
{
    ElementList l;
    l.Add(9, kHex0);
    l.Add(9, kHex1);
    Counted e(MakeElements(l));
    e->ComputeNeighbourInformation();
    const WqIntArray* first = e->GetFaceNeighbours();
    const std::vector<int> before = Neighbours(*e);
    // Change the connectivity: an earlier result stands until a reset.
    const int other[8] = {30, 31, 32, 33, 34, 35, 36, 37};
    e->SetElementNodes(1, 8, other);
    e->ComputeNeighbourInformation();
    EXPECT_EQ(e->GetFaceNeighbours(), first);
    EXPECT_EQ(Neighbours(*e), before);
}

TEST(FEMElements, EmptyObjectAndResetKeepExpansions)
{
    Counted e(new WqDataFEMElements);
    e->AddRef();
    EXPECT_EQ(e->GetNumFaces(-1), 0);
    EXPECT_EQ(e->GetSingleElementType(), 22);
    WqFEMElementExpansions* set = new WqFEMElementExpansions(0);
    set->AddCrossSection(nullptr);
    e->SetElementExpansion(set);
    ElementList l;
    l.Add(9, kHex0);
    Counted other(MakeElements(l));
    e->CopyFrom(*other);
    EXPECT_EQ(e->GetNumElements(), 1);
    e->SetNumElements(0);
    EXPECT_EQ(e->GetNumElements(), 0);
    EXPECT_EQ(e->GetElementExpansion(), set);
    const int before = e->GetModificationCount();
    e->Reset();
    EXPECT_EQ(e->GetModificationCount(), before + 2);
    EXPECT_EQ(e->GetElementExpansion(), set);
}

TEST(FEMElements, QueriesAndSizing)
{
    ElementList l;
    l.Add(9, kHex0);
    l.Add(4, {1, 2, 6, 5});
    Counted e(MakeElements(l));
    EXPECT_EQ(e->GetNumElementNodes(0), 8);
    EXPECT_EQ(e->GetNumElementNodes(1), 4);
    EXPECT_EQ(e->GetNumElementNodes(-1), 12);
    EXPECT_EQ(e->FindNodeEntry(1, 6), 10);
    EXPECT_EQ(e->FindNodeEntry(1, 7), -1);
    EXPECT_EQ(e->FindElementIndex(3), -1); // no ids
    WqIntArray face;
    ASSERT_TRUE(e->GetFaceNodes(0, 5, face));
    ASSERT_EQ(face.GetCount(), 4);
    EXPECT_EQ(face[0], 0);
    EXPECT_EQ(face[1], 4);
    EXPECT_EQ(face[2], 7);
    EXPECT_EQ(face[3], 3);
    EXPECT_FALSE(e->GetFaceNodes(0, WQFEM_NO_FACE, face));
    // Growing keeps the types and gives new elements no type.
    e->SetNumElements(3);
    EXPECT_EQ(e->GetNumElements(), 3);
    EXPECT_EQ(e->GetElementType(0), 9);
    EXPECT_EQ(e->GetElementType(1), 4);
    EXPECT_EQ(e->GetElementType(2), 22);
    WqIntArray props;
    props.Alloc(2, -1, true);
    EXPECT_FALSE(e->AddUserPropertyList(props)); // count differs
    props.Alloc(3, -1, true);
    props.SetAll(4);
    EXPECT_TRUE(e->AddUserPropertyList(props));
    EXPECT_EQ(e->GetNumUserPropertyLists(), 1);
    WqDataFEMElements* copy = e->Clone();
    ASSERT_NE(copy, nullptr);
    copy->AddRef();
    EXPECT_EQ(copy->GetNumElements(), 3);
    EXPECT_EQ(copy->GetElementType(1), 4);
    EXPECT_EQ(copy->GetNumUserPropertyLists(), 1);
    EXPECT_EQ(copy->GetModificationCount(), e->GetModificationCount());
    copy->Release();
}

namespace
{
// Two cubes side by side: a hexahedron and a cube given as a polyhedron sharing x = 1.
WqDataFEMElements* HexAndPolyhedronCube()
{
    ElementList l;
    l.Add(9, kHex0);
    // Polyhedron nodes: 1, 8, 9, 2, 5, 10, 11, 6 (local 0..7), faces as a hexahedron.
    l.Add(20, kHex1);
    WqDataFEMElements* e = MakeElements(l);
    const int counts[6] = {4, 4, 4, 4, 4, 4};
    const int faces[24] = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 0, 4, 7, 3};
    EXPECT_TRUE(e->AddPolyhedron(1, 6, counts, faces));
    EXPECT_TRUE(e->ComputePolyhedronOffsets());
    return e;
}
} // namespace

TEST(FEMElements, PolyhedronFacesAndNeighbours)
{
    Counted e(HexAndPolyhedronCube());
    EXPECT_EQ(e->GetNumFaces(1), 6);
    EXPECT_EQ(e->GetNumFaces(-1), 12);
    EXPECT_EQ(e->GetPolyhedronEdgeCounts()[0], 12);
    int n = 0;
    const uint8_t* local = e->GetPolyhedronFace(1, 5, n);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(local[0], 0);
    EXPECT_EQ(local[3], 3);
    e->ComputeNeighbourInformation();
    int nb = -1, f = -1;
    ASSERT_TRUE(e->GetFaceNeighbour(0, 3, nb, &f));
    EXPECT_EQ(nb, 1);
    EXPECT_EQ(f, 5);
}

TEST(FEMElements, OversizedPolyhedraAreRefused)
{
    ElementList l;
    std::vector<int> nodes(300);
    for (int i = 0; i < 300; ++i)
        nodes[i] = i;
    l.Add(20, std::vector<int>(nodes.begin(), nodes.begin() + 256));
    l.Add(20, nodes);
    Counted e(MakeElements(l));
    // Faces (0, 0, 1) give one edge each, so only the face count decides.
    std::vector<int> tri(255 * 3);
    for (int i = 0; i < 255 * 3; ++i)
        tri[i] = i % 3 == 2 ? 1 : 0;
    std::vector<int> threes(255, 3);
    EXPECT_FALSE(e->AddPolyhedron(0, 255, threes.data(), tri.data()));   // 255 faces
    // More than 255 edges cannot be recorded: faces (0, 1, 2) give two each.
    std::vector<int> tri2(254 * 3);
    for (int i = 0; i < 254 * 3; ++i)
        tri2[i] = i % 3;
    EXPECT_FALSE(e->AddPolyhedron(0, 254, threes.data(), tri2.data()));
    EXPECT_TRUE(e->AddPolyhedron(0, 254, threes.data(), tri.data()));    // 254 faces
    std::vector<int> big(256);
    for (int i = 0; i < 256; ++i)
        big[i] = i;
    int count = 256;
    EXPECT_FALSE(e->AddPolyhedron(0, 1, &count, big.data()));            // already set
    count = 256;
    EXPECT_FALSE(e->AddPolyhedron(1, 1, &count, big.data()));            // 256 nodes on a face, 300 nodes
    count = 3;
    const int outside[3] = {0, 1, 256};
    EXPECT_FALSE(e->AddPolyhedron(1, 1, &count, outside));                // element has 300 nodes: too many
    EXPECT_EQ(e->GetPolyhedronFaceCounts().size(), 1u);
    EXPECT_TRUE(e->ComputePolyhedronOffsets());
}

TEST(FEMElements, InconsistentPolyhedronDataIsRejected)
{
    Counted e(HexAndPolyhedronCube());
    // A local node number beyond the element's eight nodes.
    std::vector<uint8_t> faceNodes = e->GetPolyhedronFaceNodes();
    faceNodes[3] = 8;
    e->SetPolyhedronFaceNodes(faceNodes);
    EXPECT_FALSE(e->ComputePolyhedronOffsets());
    int n = 0;
    EXPECT_EQ(e->GetPolyhedronFace(1, 0, n), nullptr);
    // Fewer face node counts than faces.
    faceNodes[3] = 1;
    e->SetPolyhedronFaceNodes(faceNodes);
    e->SetPolyhedronFaceNodeCounts({4, 4});
    EXPECT_FALSE(e->ComputePolyhedronOffsets());
    // Faces of an unusable polyhedron stay unmatched.
    e->ComputeNeighbourInformation();
    EXPECT_EQ(Neighbours(*e), std::vector<int>(12, -1));
}

namespace
{
// Every face of the model with its sorted node set; faces of equal sets pair up.
std::vector<int> ReferenceNeighbours(const WqDataFEMElements& e)
{
    std::map<std::vector<int>, std::vector<int>> faces;
    std::vector<int> result(e.GetNumFaces(-1), -1);
    int face = 0;
    WqIntArray nodes;
    for (int i = 0; i < e.GetNumElements(); ++i)
        for (int k = 0; k < e.GetNumFaces(i); ++k, ++face)
        {
            e.GetFaceNodes(i, k, nodes);
            std::vector<int> key(nodes.GetData(), nodes.GetData() + nodes.GetCount());
            std::sort(key.begin(), key.end());
            faces[key].push_back(face);
        }
    std::vector<int> elementOf(result.size());
    for (int i = 0; i < e.GetNumElements(); ++i)
        for (int k = 0; k < e.GetNumFaces(i); ++k)
            elementOf[e.GetFaceStart(i) + k] = i;
    for (const auto& entry : faces)
        if (entry.second.size() == 2)
        {
            result[entry.second[0]] = elementOf[entry.second[1]];
            result[entry.second[1]] = elementOf[entry.second[0]];
        }
    return result;
}
} // namespace

TEST(FEMElements, ParallelRunEqualsSequentialRun)
{
    // A block of hexahedra with some doubled cells (three elements on a face) and
    // tetrahedra, so that chains of several faces and mixed types are exercised.
    const int nx = 24, ny = 20, nz = 18;
    ElementList l;
    int c[8];
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
            {
                femtest::HexCorners(i, j, k, nx, ny, c);
                l.Add(9, std::vector<int>(c, c + 8));
                if ((i + 2 * j + 3 * k) % 11 == 0)
                    l.Add(9, std::vector<int>(c, c + 8));
                if ((i * 7 + j) % 13 == 0)
                    l.Add(7, {c[1], c[2], c[5], 1000000 + i + 100 * j + 10000 * k});
            }
    std::vector<int> sequential, parallel;
    {
        tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        Counted e(MakeElements(l));
        e->ComputeNeighbourInformation();
        sequential = Neighbours(*e);
    }
    for (int run = 0; run < 3; ++run)
    {
        Counted e(MakeElements(l));
        e->ComputeNeighbourInformation();
        parallel = Neighbours(*e);
        ASSERT_EQ(parallel, sequential) << run;
    }
    EXPECT_GT(std::count_if(sequential.begin(), sequential.end(), [](int v) { return v >= 0; }), 10000);
}

TEST(FEMElements, BlockMatchesReferencePairing)
{
    Counted e(femtest::MakeHexBlock(17, 13, 11));
    e->ComputeNeighbourInformation();
    EXPECT_EQ(Neighbours(*e), ReferenceNeighbours(*e));
    // Interior faces: each cell has 6 faces, skin faces have no neighbour.
    const std::vector<int> nb = Neighbours(*e);
    const long skin = std::count(nb.begin(), nb.end(), -1);
    EXPECT_EQ(skin, 2L * (17 * 13 + 13 * 11 + 17 * 11));
}

TEST(FEMNodes, CoordinatesIdsAndBoundingBox)
{
    WqNodes* n = new WqNodes(true, false);
    n->AddRef();
    WqVectorArray* c = new WqVectorArray;
    c->Add(WqVector(1, -2, 3));
    c->Add(WqVector(-1, 5, 0));
    n->SetCoordinates(c);
    EXPECT_EQ(n->GetNumNodes(), 2);
    EXPECT_EQ(n->GetModificationCount(), 1);
    EXPECT_TRUE(n->IsBoundingBoxStale());
    WqVector lo, hi;
    n->GetBoundingBox(lo, hi);
    EXPECT_EQ(lo.x, -1);
    EXPECT_EQ(lo.y, -2);
    EXPECT_EQ(hi.y, 5);
    EXPECT_EQ(hi.z, 3);
    EXPECT_FALSE(n->IsBoundingBoxStale());
    EXPECT_EQ(n->FindNodeIndex(4), -1); // no ids set yet (empty list)
    WqIntArray* ids = new WqIntArray;
    ids->Add(10);
    ids->Add(4);
    ids->Add(4);
    n->SetIds(ids);
    EXPECT_EQ(n->FindNodeIndex(4), 1);
    n->Resize(3);
    EXPECT_EQ(n->GetNumNodes(), 3);
    EXPECT_EQ(n->GetIds()->GetCount(), 3);
    WqNodes* copy = new WqNodes;
    copy->AddRef();
    copy->CopyFrom(*n);
    EXPECT_EQ(copy->GetNumNodes(), 3);
    EXPECT_EQ(copy->GetModificationCount(), n->GetModificationCount());
    EXPECT_EQ((*copy->GetCoordinates())[0].z, 3);
    copy->Release();
    // An empty node set keeps the single-precision start values.
    n->Resize(0);
    n->GetBoundingBox(lo, hi);
    EXPECT_EQ(lo.x, double(1e30f));
    EXPECT_EQ(hi.x, -double(1e30f));
    n->Release();
}

TEST(FEMElements, BucketScanOnPlainThreadsMatches)
{
    // The bucket scan driven by plain threads over interleaved chunks of 200 buckets, so
    // that a race detector sees every hand-over (the task scheduler's library is not
    // instrumented). It must give what the computation itself gives.
    Counted e(femtest::MakeHexBlock(14, 12, 10));
    {
        tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        e->ComputeNeighbourInformation();
    }
    const std::vector<int> expected = Neighbours(*e);

    const int F = e->GetNumFaces(-1);
    const int B = F / 2;
    std::vector<int> neighbours(F);
    WqIntHashBuckets buckets;
    ASSERT_TRUE(buckets.Init(F, B));
    WqIntArray nodes;
    for (int i = 0; i < e->GetNumElements(); ++i)
        for (int k = 0; k < e->GetNumFaces(i); ++k)
        {
            const int face = e->GetFaceStart(i) + k;
            neighbours[face] = -(i + 2);
            ASSERT_TRUE(e->GetFaceNodes(i, k, nodes));
            long long sum = 0;
            for (int j = 0; j < nodes.GetCount(); ++j)
                sum += nodes[j];
            ASSERT_TRUE(buckets.Insert(int(sum % B), face));
        }
    WqProcessHashBucketsFunctor body(e.ptr, &buckets, neighbours.data());
    const int threads = 4;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int first = t * 200; first < B; first += threads * 200)
                body.ProcessBuckets(first, std::min(B, first + 200));
        });
    for (std::thread& th : pool)
        th.join();
    for (int& v : neighbours)
        if (v < 0)
            v = -1;
    EXPECT_EQ(neighbours, expected);
}

} // namespace fem_elements_test
