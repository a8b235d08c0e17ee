// bench-deps: LibUnstructGrid
//
// A generated block of hexahedra (default 100 x 100 x 100, one million cells) delivered by an
// in-memory reader through the FEM data interface: time of the geometry request (checks,
// part building, node gathering) and of a node-mapped vector result with its derived X and
// magnitude scalars, and the peak resident memory.
// Usage: bench_reader_interface [cells per edge]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/BenchMemory.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/reader/WqODataInterfaceFEM.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"

namespace
{
// An in-memory reader that builds an n x n x n block of hexahedra with one node vector result. It
// ignores file names and specs, and CreateInstance hands out copies with the same n, so every
// instance yields the same model.
class BlockReader : public WqFEMReader
{
public:
    explicit BlockReader(int n) : m_n(n) {}
    WqFEMReader* CreateInstance() override { return new BlockReader(m_n); }
    bool GetReaderInfo(WqFEMReaderInfo& info) override
    {
        info.name = L"Block";
        return true;
    }
    bool Init(const WqStringArray&, WqProgress*, WqError*) override { return true; }
    bool Close() override { return true; }
    // The metadata lists one geometry with one element group, one state, and the result V with
    // three components mapped to nodes. Each object is created here and added to info.
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress*, WqError*) override
    {
        QelRGeometryInfo* geometry = new QelRGeometryInfo;
        geometry->id = 1;
        QelRElementGroupInfo* group = new QelRElementGroupInfo;
        group->id = 1;
        geometry->elementGroups.Add(group);
        info.geometries.Add(geometry);
        QelRStateInfo* state = new QelRStateInfo;
        state->id = 1;
        info.states.Add(state);
        QelRResultInfo* result = new QelRResultInfo;
        result->id = 1;
        result->name = L"V";
        result->resultType = QELR_RESTYPE_VECTOR;
        result->componentCount = 3;
        result->mappingType = QELR_MAPTYPE_NODES;
        info.results.Add(result);
        return true;
    }
    bool GetGeometry(const QelRGeometrySpec&, QelRGeometry& geometry, WqProgress*, WqError*) override
    {
        const int n = m_n;
        // s is the node count per edge, and node (i, j, k) sits at place (k * s + j) * s + i; n =
        // 100 gives s = 101 and 1030301 nodes.
        const int s = n + 1;
        QelRNodeGroup* nodes = new QelRNodeGroup;
        // A failed allocation makes GetGeometry return false, and main then exits with 1.
        if (!nodes->Allocate(s * s * s, false))
            return false;
        for (int k = 0; k < s; ++k)
            for (int j = 0; j < s; ++j)
                for (int i = 0; i < s; ++i)
                    nodes->SetCoordinates((k * s + j) * s + i, i, j, k);
        geometry.AddNodeGroup(nodes);
        QelRElementGroup* cells = new QelRElementGroup;
        const int count = n * n * n;
        if (!cells->Allocate(count, 8 * count, 0, false, false))
            return false;
        cells->elementType = 9;
        cells->nodeGroupIndex = 0;
        int e = 0;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i, ++e) {
                    // b is the cell's lowest corner; adding 1 steps in i, s steps in j and s * s
                    // steps in k. With n = 2 and s = 3, cell (1, 1, 0) has b = 4 and corners 4, 5,
                    // 8, 7, 13, 14, 17, 16.
                    const int b = (k * s + j) * s + i;
                    const int c[8] = {b, b + 1, b + s + 1, b + s, b + s * s, b + s * s + 1, b + s * s + s + 1,
                                      b + s * s + s};
                    // Every cell has eight corners, so element e starts at 8 * e in the
                    // connectivity.
                    cells->SetElementStart(e, 8 * e);
                    for (int q = 0; q < 8; ++q)
                        cells->SetConnectivityEntry(8 * e + q, c[q]);
                }
        geometry.AddElementGroup(cells);
        return true;
    }
    bool GetResults(const QelRResultSpec&, QelRResult& result, WqProgress*, WqError*) override
    {
        const int s = m_n + 1;
        QelRResultGroup* group = new QelRResultGroup;
        if (!group->Allocate(s * s * s, 3, false))
            return false;
        // Values are filled three per node, with i * 0.001 at flat place i; the same array is
        // returned for any spec.
        for (int i = 0; i < 3 * s * s * s; ++i)
            group->GetValues()[i] = i * 0.001;
        result.AddGroup(group);
        return true;
    }

private:
    int m_n;
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}
}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100;
    // The cap keeps 3 * s * s * s within int: at 400 it is 3 * 401³ = 193443603.
    if (n < 1 || n > 400) {
        std::fprintf(stderr, "cells per edge must be 1 to 400\n");
        return 1;
    }
    WqDataFEMInterface dataInterface(new BlockReader(n), 1);
    WqStringArray files;
    WqDatabaseMetaData* metaData = new WqDatabaseMetaData;
    metaData->AddRef();
    // The in-memory reader needs no files, so an empty list is passed.
    if (!dataInterface.Open(files, nullptr, nullptr) || !dataInterface.GetMetaData(metaData, nullptr, nullptr))
        return 1;
    WqDataFEMGeometry* geometry = new WqDataFEMGeometry;
    geometry->AddRef();
    auto start = std::chrono::steady_clock::now();
    if (!dataInterface.GetGeometry(WqFEMGeometrySpec(1, 1, 1), geometry, nullptr, nullptr))
        return 1;
    const double geometryTime = Seconds(start);

    // The option is set after the geometry timing and before any result is requested.
    dataInterface.SetInterfaceOption(1);
    start = std::chrono::steady_clock::now();
    // The loop runs over every scalar info the metadata lists but requests only places 0 and 3,
    // and both requests fall within one time.
    for (int k = 0; k < metaData->GetScalarResultInfos().GetCount(); ++k) {
        const int id = metaData->GetScalarResultInfos()[k]->GetId();
        if (k != 0 && k != 3)
            continue;  // X and the magnitude
        WqFEMResultSpec spec;
        spec.m_stateId = 1;
        spec.m_modelId = 1;
        spec.m_resultId = id;
        spec.SetGeometry(geometry);
        WqDataScalarResult* result = new WqDataScalarResult;
        result->AddRef();
        if (!dataInterface.GetScalar(spec, result, nullptr, nullptr))
            return 1;
        result->Release();
    }
    const double resultTime = Seconds(start);
    // The element count is n³, at most 64000000 under the cap, and the peak memory comes from
    // BenchPeakKiB.
    std::printf("cells %d: geometry %.3f s, two derived scalars %.3f s, peak memory %ld kB\n", n * n * n, geometryTime,
                resultTime, BenchPeakKiB());
    geometry->Release();
    metaData->Release();
    return 0;
}
