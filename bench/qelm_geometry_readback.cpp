// bench-deps: LibUnstructQelm
// Reading the geometry and the results of a written Qelm file back must cost time linear in
// the model. Writes a hexahedral block of about n elements (node ids, connectivity by id,
// split into two parts on one node block) with a node scalar (by node-block place), a node
// vector (by node id) and an element tensor into a temporary Qelm file, reopens it through
// the Qelm data interface and times GetGeometry, the three results, the von Mises value
// derived from the tensor and a query of 10000 nodes; prints the times per element (flat
// columns mean linear cost).
#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlNamespace.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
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
#include <vector>

namespace {

// Callers hand over a freshly created block and never touch it again, so the reference taken here
// is the one the bench holds. The result of WriteBlock is returned so each call site can abort the
// model on a failed write.
template <class B>
bool Put(B* block)
{
    block->AddRef();
    const bool ok = block->WriteBlock();
    block->Release();
    return ok;
}

// A k x k x k block of hexahedra; the first half of the layers is part 1, the rest part 2.
bool WriteModel(const std::string& path, int k)
{
    // WQZIP_ACCESS_CREATE opens the path for a new file, and main removes any earlier g.qelm
    // first. Any failure here or below makes WriteModel return false and main exit with 1.
    QelmAccess access;
    if (!access.Open(WqString(path.c_str()), WQZIP_ACCESS_CREATE))
        return false;
    gzn::ref<gzn::XmlDocument> mainDoc = access.CreateMainDocument(WqString("bench"), WqString("bench"), 1, nullptr);
    access.WriteMainDocument(*mainDoc);
    {
        // The database lives in an inner scope, so it is destroyed after WriteTOC and before the
        // case document is added and the access closed.
        QelmDatabase db(&access);
        if (!db.Create(WqString("Db"), 1, WqString("")))
            return false;
        // p is the node count per edge: k = 50 gives p = 51 and 132651 nodes for 125000 hexahedra.
        const int p = k + 1;
        QelmNodeBlock* nodes = new QelmNodeBlock(&db, 10);
        WqVectorFloatArray xyz;
        WqIntArray ids;
        xyz.Alloc(p * p * p);
        ids.Alloc(p * p * p);
        for (int z = 0; z < p; ++z)
            for (int y = 0; y < p; ++y)
                for (int x = 0; x < p; ++x) {
                    xyz.Add(WqVectorFloat(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
                    // Ids are 1-based in x-fastest order, the same formula as the id lambda below,
                    // so connectivity written by id finds these nodes. With k = 2 and p = 3, node
                    // (1, 2, 1) gets 1 + 1 + 3 * (2 + 3 * 1) = 17.
                    ids.Add(1 + x + p * (y + p * z));
                }
        nodes->SetNodes(xyz, &ids);
        if (!Put(nodes))
            return false;
        auto id = [&](int x, int y, int z) { return 1 + x + p * (y + p * z); };
        for (int part = 0; part < 2; ++part) {
            QelmElementBlock* b = new QelmElementBlock(&db, 20 + part);
            b->SetNodeBlockID(10);
            // Connectivity entries are node ids from the ids array, not places in the node block.
            b->SetMapToNodeIDs(true);
            auto* g = new QelmElementBlockGroup();
            g->type = WQFEM_ELEM_HEXAHEDRON;
            // Part 0 takes the layers z < k / 2 and part 1 the rest: k = 5 splits into 2 layers
            // (50 elements) and 3 layers (75 elements).
            const int z0 = part == 0 ? 0 : k / 2, z1 = part == 0 ? k / 2 : k;
            g->count = (z1 - z0) * k * k;
            g->connectivity.Alloc(8 * g->count);
            for (int z = z0; z < z1; ++z)
                for (int y = 0; y < k; ++y)
                    for (int x = 0; x < k; ++x)
                        for (int c : {id(x, y, z), id(x + 1, y, z), id(x + 1, y + 1, z), id(x, y + 1, z), id(x, y, z + 1),
                                      id(x + 1, y, z + 1), id(x + 1, y + 1, z + 1), id(x, y + 1, z + 1)})
                            g->connectivity.Add(c);
            b->AddElementGroup(g);
            if (!Put(b))
                return false;
        }
        QelmGeometryBlock* geometry = new QelmGeometryBlock(&db, 30);
        geometry->SetGeometryCountPerState(1);
        QelmGeometryState* state = new QelmGeometryState(1, 1);
        for (int part = 0; part < 2; ++part) {
            QelmBlockRef r;
            r.partId = part + 1;
            r.blockId = 20 + part;
            // Geometry 0 of the state lists part 1 on element block 20 and part 2 on block 21;
            // these part ids match the part infos written below.
            state->AddBlockRef(0, r);
        }
        geometry->AddStateGeometry(state);
        if (!Put(geometry))
            return false;

        // Results of state 1: 1 node scalar, 2 node vector (with node ids, reversed), 3
        // element tensor of each part.
        const int numNodes = p * p * p;
        WqFloatArray scalars;
        scalars.Alloc(numNodes);
        WqVectorFloatArray vectors;
        vectors.Alloc(numNodes);
        WqIntArray vectorIds;
        vectorIds.Alloc(numNodes);
        // Node place i gets the scalar i and the vector (1, i, 0.5) with id numNodes - i. A reader
        // that maps by id must therefore give node id j the vector (1, numNodes - j, 0.5), while
        // the scalar follows node-block order.
        for (int i = 0; i < numNodes; ++i) {
            scalars.Add(static_cast<float>(i));
            vectors.Add(WqVectorFloat(1.0f, static_cast<float>(i), 0.5f));
            vectorIds.Add(numNodes - i);
        }
        QelmResultValuesBlock* s = new QelmResultValuesBlock(&db, 100);
        s->SetNumDimensions(1);
        // Blocks 100 and 101 both map onto node block 10; only the vector block carries ids.
        s->SetMapToBlockID(10);
        s->TakeFloats(scalars);
        QelmResultValuesBlock* v = new QelmResultValuesBlock(&db, 101);
        v->SetNumDimensions(3);
        v->SetMapToBlockID(10);
        v->TakeVectors(vectors, &vectorIds);
        if (!Put(s) || !Put(v))
            return false;
        for (int part = 0; part < 2; ++part) {
            // The count repeats each element block's g->count, k / 2 layers for part 0 and k - k /
            // 2 for part 1, so every element gets one tensor.
            const int count = (part == 0 ? k / 2 : k - k / 2) * k * k;
            WqFloatArray tensors;
            tensors.Alloc(6 * count);
            for (int e = 0; e < count; ++e)
                for (float c : {1.0f, 2.0f, 3.0f, 0.1f * (e % 7), 0.2f, 0.3f})
                    tensors.Add(c);
            QelmResultValuesBlock* t = new QelmResultValuesBlock(&db, 102 + part);
            t->SetNumDimensions(6);
            t->SetMapToBlockID(20 + part);
            t->TakeFloats(tensors);
            if (!Put(t))
                return false;
        }
        struct Def { int id, type, mapping; std::vector<int> blocks; const char* name; };
        // Result 3 lists one values block per part, 102 and 103 in part order. The result blocks
        // get ids 201 to 203.
        for (const Def& d : {Def{1, 1, 1, {100}, "S"}, Def{2, 2, 1, {101}, "V"}, Def{3, 5, 2, {102, 103}, "T"}}) {
            QelmResultBlock* r = new QelmResultBlock(&db, 200 + d.id);
            r->SetName(WqString(d.name));
            r->SetResultType(d.type);
            r->SetResultMapping(d.mapping);
            r->SetResultID(WqResultID(d.id, -1));
            QelmResultStateEntry* entry = new QelmResultStateEntry();
            // Every result has values only for state 1, the single state written to the state info
            // block.
            entry->stateId = 1;
            for (int b : d.blocks)
                entry->ids.Add(b);
            r->AddStateResult(entry);
            if (!Put(r))
                return false;
        }
        QelmGeometryInfoBlock* geometryInfo = new QelmGeometryInfoBlock(&db, 31);
        geometryInfo->SetGeometryCount(1);
        for (int part = 0; part < 2; ++part) {
            QelmPartInfo partInfo;
            partInfo.partId = part + 1;
            partInfo.partName = WqString(part == 0 ? "Lower" : "Upper");
            geometryInfo->AddPartInfo(0, partInfo);
        }
        if (!Put(geometryInfo))
            return false;
        QelmStateInfoBlock* states = new QelmStateInfoBlock(&db, 300);
        QelmStateInfo* info = new QelmStateInfo();
        info->id = 1;
        info->name = WqString("State 1");
        states->AddStateInfo(info);
        // The table of contents is written last, after every block it lists.
        if (!Put(states) || !db.WriteTOC())
            return false;
    }
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement("Case", -1, gzn::String(gzn::XML_NAMESPACE_URI));
    root->setAttributeInt("ID", 0);
    root->setAttributeString("Name", gzn::String("Case 0"));
    // DatabaseID 1 is the id the database was created with.
    root->setAttributeInt("DatabaseID", 1);
    root->setAttributeString("Folder", gzn::String("Case0"));
    root->setAttributeString("FullDatabase", "true");
    // AddCase runs first; if it fails, Close is skipped and the function reports failure.
    return access.AddCase(doc.p(), false) && access.Close();
}

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric or too small argument makes maxElements / 8 zero or negative, and the n > 0
    // condition then runs no rounds.
    const int maxElements = argc > 1 ? std::atoi(argv[1]) : 1000000;
    char t[] = "/tmp/qelm_geometry_bench_XXXXXX";
    const std::string dir = mkdtemp(t);
    std::printf("%10s %10s %14s %14s %14s %14s %14s %12s\n", "elements", "nodes", "geometry", "scalar", "vector",
                "tensor", "von Mises", "query ms");
    std::printf("%10s %10s %14s %14s %14s %14s %14s\n", "", "", "ns/elem", "ns/elem", "ns/elem", "ns/elem",
                "ns/elem");
    // With the default, the rounds ask for 125000, 250000, 500000 and 1000000 elements.
    for (int n = maxElements / 8; n <= maxElements && n > 0; n *= 2) {
        // k rounds the cube root, so the model has k³ elements, not n: 250000 gives k = 63 and
        // 250047 elements.
        const int k = static_cast<int>(std::lround(std::cbrt(static_cast<double>(n))));
        const std::string path = dir + "/g.qelm";
        // Each round writes the same path, so the previous round's file is removed before it is
        // created again.
        std::filesystem::remove(path);
        if (!WriteModel(path, k))
            return 1;
        WqDataQelmInterface qi;
        WqStringArray names;
        names.Add(WqString(path.c_str()));
        WqError error;
        if (!qi.Open(names, nullptr, &error))
            return 1;
        WqDataFEMGeometry* geometry = new WqDataFEMGeometry();
        geometry->AddRef();
        using Clock = std::chrono::steady_clock;
        auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
        Clock::time_point t = Clock::now();
        if (!qi.GetGeometry(WqFEMGeometrySpec(0, 1, 0), geometry, nullptr, &error))
            return 1;
        // Only GetGeometry falls inside this time; the metadata and the node count are read after
        // it.
        const double geometryTime = since(t);
        const int elements = k * k * k;
        // The node column sums the node counts of the two parts as the geometry reports them.
        const int nodes = geometry->GetPart(0)->GetNumNodes() + geometry->GetPart(1)->GetNumNodes();

        WqDatabaseMetaData* meta = new WqDatabaseMetaData();
        meta->AddRef();
        if (!qi.GetMetaData(meta, nullptr, &error))
            return 1;
        // The von Mises id is taken from the metadata's scalar infos by derive operation. If
        // several match, the last one wins; if none does, it stays -1.
        int vonMises = -1;
        const WqDataResultInfoINPArray& infos = meta->GetScalarResultInfos();
        for (int i = 0; i < infos.GetCount(); ++i)
            if (infos.Get(i)->GetDeriveOperation() == WQ_DERIVE_VONMISES)
                vonMises = infos.Get(i)->GetId();
        WqFEMResultSpec spec;
        spec.m_stateId = 1;
        // One spec serves all four timed reads; only m_resultId changes between them.
        spec.SetGeometry(geometry);
        // timed holds a reference to the fresh result for the call, times only the member-function
        // call through get, and returns -1 on failure. Failures are checked together after the
        // query, so every read is attempted first.
        auto timed = [&](auto* result, int id, auto get) {
            result->AddRef();
            spec.m_resultId = id;
            const Clock::time_point start = Clock::now();
            const bool ok = (qi.*get)(spec, result, nullptr, &error);
            const double seconds = since(start);
            result->Release();
            return ok ? seconds : -1.0;
        };
        const double scalarTime = timed(new WqDataScalarResult(), 1, &WqDataQelmInterface::GetScalar);
        const double vectorTime = timed(new WqDataVectorResult(), 2, &WqDataQelmInterface::GetVector);
        const double tensorTime = timed(new WqDataTensorResult(), 3, &WqDataQelmInterface::GetTensor);
        const double derivedTime = timed(new WqDataScalarResult(), vonMises, &WqDataQelmInterface::GetScalar);

        WqFEMQuerySpec query;
        query.m_geometryId = 0;
        query.m_itemType = 1;
        query.m_resultType = 1;
        query.m_resultIds.Add(1);
        query.m_stateIds.Add(1);
        query.SetGeometry(geometry);
        for (int i = 0; i < 10000; ++i) {
            WqFEMQueryItem item;
            item.partId = 1 + i % 2;
            // Parts alternate between 1 and 2, and the multiplier 7919 scatters ids across 1 to
            // nodes / 2 instead of walking them in order: with nodes = 1000, i = 3 gives 1 + 23757
            // % 500 = 258.
            item.itemId = 1 + (i * 7919) % (nodes / 2);
            query.AddItem(item);
        }
        WqDataValueCollection values;
        t = Clock::now();
        if (!qi.Query(query, &values, nullptr, &error))
            return 1;
        // The query time is printed in milliseconds, not per element, because the item count stays
        // at 10000 in every round.
        const double queryTime = since(t);
        if (scalarTime < 0 || vectorTime < 0 || tensorTime < 0 || derivedTime < 0)
            return 1;
        // Each per-element column is 1e9 times the seconds, divided by k³.
        std::printf("%10d %10d %14.1f %14.1f %14.1f %14.1f %14.1f %12.2f\n", elements, nodes,
                    1e9 * geometryTime / elements, 1e9 * scalarTime / elements, 1e9 * vectorTime / elements,
                    1e9 * tensorTime / elements, 1e9 * derivedTime / elements, 1e3 * queryTime);
        meta->Release();
        geometry->Release();
    }
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
