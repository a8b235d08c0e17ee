// bench-deps: LibUnstructQelm
// Reading the geometry of a written Qelm file back must cost time linear in the model.
// Writes a hexahedral block of about n elements (node ids, connectivity by id, split into
// two parts on one node block) into a temporary Qelm file, reopens it through the Qelm data
// interface and times GetGeometry; prints the time per element (a flat column means linear
// cost).
#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlNamespace.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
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
        QelmNodeBlock* nodes = new QelmNodeBlock(&db, 10);
        WqVectorFloatArray xyz;
        WqIntArray ids;
        xyz.Alloc(p * p * p);
        ids.Alloc(p * p * p);
        for (int z = 0; z < p; ++z)
            for (int y = 0; y < p; ++y)
                for (int x = 0; x < p; ++x) {
                    xyz.Add(WqVectorFloat(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
                    ids.Add(1 + x + p * (y + p * z));
                }
        nodes->SetNodes(xyz, &ids);
        if (!Put(nodes))
            return false;
        auto id = [&](int x, int y, int z) { return 1 + x + p * (y + p * z); };
        for (int part = 0; part < 2; ++part) {
            QelmElementBlock* b = new QelmElementBlock(&db, 20 + part);
            b->SetNodeBlockID(10);
            b->SetMapToNodeIDs(true);
            auto* g = new QelmElementBlockGroup();
            g->type = WQFEM_ELEM_HEXAHEDRON;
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
            state->AddBlockRef(0, r);
        }
        geometry->AddStateGeometry(state);
        if (!Put(geometry) || !db.WriteTOC())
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
    const int maxElements = argc > 1 ? std::atoi(argv[1]) : 1000000;
    char t[] = "/tmp/qelm_geometry_bench_XXXXXX";
    const std::string dir = mkdtemp(t);
    std::printf("%10s %10s %14s\n", "elements", "nodes", "read ns/elem");
    for (int n = maxElements / 8; n <= maxElements && n > 0; n *= 2) {
        const int k = static_cast<int>(std::lround(std::cbrt(static_cast<double>(n))));
        const std::string path = dir + "/g.qelm";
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
        const auto t0 = std::chrono::steady_clock::now();
        if (!qi.GetGeometry(WqFEMGeometrySpec(0, 1, 0), geometry, nullptr, &error))
            return 1;
        const auto t1 = std::chrono::steady_clock::now();
        const int elements = k * k * k;
        const int nodes = geometry->GetPart(0)->GetNumNodes() + geometry->GetPart(1)->GetNumNodes();
        std::printf("%10d %10d %14.1f\n", elements, nodes,
                    1e9 * std::chrono::duration<double>(t1 - t0).count() / elements);
        geometry->Release();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
