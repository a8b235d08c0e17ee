// bench-deps: LibUnstructQelm
// Reading precomputed items of a written Qelm file back must cost time linear in the surface.
// Writes a cutting plane of about n quadrilaterals (a k x k sheet with a node scalar and a
// node vector, a k x k sample grid), the same sheet as a generic item whose values are stored
// per polygon corner (expanded per triangle corner on reading), and a particle trace of n
// positions with times and scalars; reopens the file through the Qelm data interface and
// times the current plane, the legacy plane and the trace; prints the times per polygon
// (flat columns mean linear cost).
#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlNamespace.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/fem/WqOCutPlaneParameters.h"
#include "LibUnstructGrid/fem/WqOFeatureExtraction.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Each block is written once and the bench's reference released; callers do not use the pointer
// afterwards.
template <class B>
bool Put(B* block)
{
    block->AddRef();
    const bool ok = block->WriteBlock();
    block->Release();
    return ok;
}

// Both cut-plane items share this shape: one part on face set 2 over node block 1, with vector
// block 4. Only the fringe values block and its mapping differ: 3 with mapping 1 for the plane,
// and 5 with mapping 3 for the generic item.
QelmPrecomputedState* SheetState(int stateId, int fringes, int mapping)
{
    QelmPrecomputedState* s = new QelmPrecomputedState();
    s->stateId = stateId;
    QelmPrecomputedPart* part = new QelmPrecomputedPart();
    part->ifsBlockId = 2;
    part->nodeBlockId = 1;
    part->fringesResultBlockId = fringes;
    part->fringesResultMapping = mapping;
    part->vectorResultBlockId = 4;
    s->AddPart(part);
    return s;
}

bool WriteFile(const std::string& path, int k)
{
    QelmAccess access;
    if (!access.Open(WqString(path.c_str()), WQZIP_ACCESS_CREATE))
        return false;
    gzn::ref<gzn::XmlDocument> mainDoc = access.CreateMainDocument(WqString("bench"), WqString("bench"), 1, nullptr);
    access.WriteMainDocument(*mainDoc);
    {
        QelmDatabase db(&access);
        if (!db.Create(WqString("Db"), 1, WqString("")))
            return false;
        const int p = k + 1;
        // The sheet has p * p nodes in x-fastest order, node x + p * y; k = 1000 gives 1002001
        // nodes for a million quadrilaterals.
        const int numNodes = p * p;
        WqVectorFloatArray xyz;
        xyz.Alloc(numNodes);
        WqFloatArray scalars;
        scalars.Alloc(numNodes);
        WqVectorFloatArray vectors;
        vectors.Alloc(numNodes);
        for (int y = 0; y < p; ++y)
            for (int x = 0; x < p; ++x) {
                xyz.Add(WqVectorFloat(static_cast<float>(x), static_cast<float>(y), 0.0f));
                scalars.Add(static_cast<float>(x + y));
                vectors.Add(WqVectorFloat(1.0f, static_cast<float>(y), 0.0f));
            }
        QelmNodeBlock* nodes = new QelmNodeBlock(&db, 1);
        // No ids are stored, so connectivity and the trace address nodes by place.
        nodes->SetNodes(xyz, nullptr);
        QelmIndexedFaceSetBlock* ifs = new QelmIndexedFaceSetBlock(&db, 2);
        WqIntArray connects, starts;
        connects.Alloc(4 * k * k);
        starts.Alloc(k * k);
        WqFloatArray corners;
        corners.Alloc(4 * k * k);
        for (int y = 0; y < k; ++y)
            for (int x = 0; x < k; ++x) {
                // starts holds the offset of each polygon's first corner in connects: 0, 4, 8 and
                // so on.
                starts.Add(connects.GetCount());
                for (int c : {x + p * y, x + 1 + p * y, x + 1 + p * (y + 1), x + p * (y + 1)}) {
                    connects.Add(c);
                    // Each corner value is the node place itself, giving 4 k k values in connects
                    // order for block 5.
                    corners.Add(static_cast<float>(c));
                }
            }
        ifs->SetNodeBlockID(1);
        ifs->SetPolygons(connects, starts, nullptr);
        QelmResultValuesBlock* s = new QelmResultValuesBlock(&db, 3);
        s->TakeFloats(scalars);
        QelmResultValuesBlock* v = new QelmResultValuesBlock(&db, 4);
        v->SetNumDimensions(3);
        v->TakeVectors(vectors, nullptr);
        QelmResultValuesBlock* c = new QelmResultValuesBlock(&db, 5);
        c->TakeFloats(corners);
        WqFloatArray flags;
        flags.Alloc(numNodes);
        // Block 6 holds 1.0 at every node and serves as the grid's computed result.
        for (int i = 0; i < numNodes; ++i)
            flags.Add(1.0f);
        QelmResultValuesBlock* f = new QelmResultValuesBlock(&db, 6);
        f->TakeFloats(flags);
        // Nodes, faces and values go to the file before the items that refer to them.
        if (!Put(nodes) || !Put(ifs) || !Put(s) || !Put(v) || !Put(c) || !Put(f))
            return false;

        QelmPrecomputedCuttingPlaneBlock* plane = new QelmPrecomputedCuttingPlaneBlock(&db, 10);
        plane->SetCaseID(0);
        plane->SetCuttingPlaneID(1);
        QelmPrecomputedState* state = SheetState(1, 3, 1);
        // The sample grid reuses node block 1 as a p by p lattice, so numI * numJ equals the node
        // count and blocks 3 and 4 fit it.
        state->grid.nodeBlockId = 1;
        state->grid.numI = p;
        state->grid.numJ = p;
        state->grid.computedResultBlockId = 6;
        state->grid.scalarResultBlockId = 3;
        state->grid.vectorResultBlockId = 4;
        plane->AddState(state);
        QelmPrecomputedItemBlock* item = new QelmPrecomputedItemBlock(&db, 11);
        item->SetItemType(QELM_PRECOMPUTED_CUT_PLANE);
        // Item id 2 is what plane(2) requests below; plane block 10 answers id 1.
        item->SetItemID(2);
        item->SetCaseID(0);
        item->AddState(SheetState(-1, 5, 3));
        QelmPrecomputedParticleTraceGroupBlock* group = new QelmPrecomputedParticleTraceGroupBlock(&db, 12);
        group->SetCaseID(0);
        group->SetGroupID(0);
        QelmParticleTrace* trace = new QelmParticleTrace();
        // The trace reuses node block 1 for its positions and block 3 for both its times and its
        // scalars, so it has p * p points.
        trace->positionsBlockId = 1;
        trace->timeStampsBlockId = 3;
        trace->mapScalarsBlockId = 3;
        group->AddTrace(trace);
        if (!Put(plane) || !Put(item) || !Put(group) || !db.WriteTOC())
            return false;
    }
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement("Case", -1, gzn::String(gzn::XML_NAMESPACE_URI));
    root->setAttributeInt("ID", 0);
    root->setAttributeString("Name", gzn::String("Case 0"));
    root->setAttributeInt("DatabaseID", 1);
    root->setAttributeString("Folder", gzn::String("Case0"));
    return access.AddCase(doc.p(), false) && access.Close();
}

} // namespace

int main(int argc, char** argv)
{
    const int maxPolygons = argc > 1 ? std::atoi(argv[1]) : 1000000;
    char t[] = "/tmp/qelm_precomputed_bench_XXXXXX";
    const std::string dir = mkdtemp(t);
    std::printf("%10s %14s %14s %14s\n", "polygons", "plane+grid", "legacy plane", "trace");
    std::printf("%10s %14s %14s %14s\n", "", "ns/polygon", "ns/polygon", "ns/polygon");
    for (int n = maxPolygons / 8; n <= maxPolygons && n > 0; n *= 2) {
        // k rounds the square root of n: 125000 gives k = 354 and 125316 polygons.
        const int k = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n))));
        const std::string path = dir + "/p.qelm";
        // The file is removed first, since every round writes the same path.
        std::filesystem::remove(path);
        if (!WriteFile(path, k))
            return 1;
        using Clock = std::chrono::steady_clock;
        auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
        // Each item on a freshly opened file, so that every one reads its blocks itself.
        auto plane = [&](int id) {
            WqDataQelmInterface qi;
            WqStringArray names;
            names.Add(WqString(path.c_str()));
            WqError error;
            // Open lies outside the timed span, and any failure returns -1 for the check after the
            // trace.
            if (!qi.Open(names, nullptr, &error))
                return -1.0;
            WqCutPlaneParameters parameters;
            parameters.SetId(id);
            WqFeatureExtractionResultPtrArray results;
            WqCutPlaneGrid* grid = nullptr;
            const Clock::time_point start = Clock::now();
            const bool ok = qi.GetCutPlane(parameters, 1, &results, &grid, nullptr, &error);
            const double seconds = since(start);
            // The grid handed back through the out parameter is deleted after timing.
            delete grid;
            return ok ? seconds : -1.0;
        };
        const double current = plane(1);
        const double legacy = plane(2);
        WqDataQelmInterface qi;
        WqStringArray names;
        names.Add(WqString(path.c_str()));
        WqError error;
        if (!qi.Open(names, nullptr, &error))
            return 1;
        WqParticleTraceData data;
        const Clock::time_point start = Clock::now();
        // Case 0 and group 0 are the ids the trace group was written with.
        if (!qi.GetParticleTrace(0, 0, WqParticleTraceParameters(), 1, &data, nullptr, &error))
            return 1;
        const double trace = since(start);
        if (current < 0 || legacy < 0)
            return 1;
        const int polygons = k * k;
        // All three columns divide by k * k, the trace included, though the trace has (k + 1)²
        // points.
        std::printf("%10d %14.1f %14.1f %14.1f\n", polygons, 1e9 * current / polygons, 1e9 * legacy / polygons,
                    1e9 * trace / polygons);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
