// bench-deps: LibUnstructGrid
// Loading the states of a long result file: each state's scalar result is read through a
// data interface, the geometry is shared. Two ways of walking the states:
//  - keep: every state stays loaded (what a viewer does);
//  - export: a state is removed once the next one is loaded (what the export does).
// Prints the time per state for a growing number of states (a flat column means the cost is
// linear in the number of states) and, for the export walk, the most node values alive at
// once (it must not grow with the number of states).
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/reader/WqODataInterface.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Sum of the node counts of every CountedPart alive at this moment; the constructor adds and the
// destructor subtracts, so after a walk it shows how many node values are still held anywhere in
// the process.
std::atomic<long long> g_liveValues{0};

// Scalar result part that keeps its node count in g_liveValues for as long as it exists, which is
// how the export walk measures the values alive at once.
class CountedPart : public WqDataPartScalarResult
{
public:
    explicit CountedPart(int n) : m_n(n) { g_liveValues += n; }
    ~CountedPart() override { g_liveValues -= m_n; }

private:
    int m_n;
};

class BenchInterface : public WqDataInterface
{
public:
    BenchInterface(int states, int nodes) : WqDataInterface(1), m_states(states), m_nodes(nodes) {}
    WqDataInterfaceInfo GetInterfaceInfo() override { return WqDataInterfaceInfo(); }
    bool CanOpen(const WqStringArray&) override { return true; }
    // The copy gets the same state and node counts, but geometryReads is not copied and starts
    // again at zero.
    WqDataInterface* CreateInstance() override { return new BenchInterface(m_states, m_nodes); }
    bool Open(const WqStringArray&, WqProgress*, WqError*) override { return SetOpen(); }
    // Describes one model and one geometry (both id 1), a group state 0, then states 1 to m_states
    // each in group 0 using model 1 and geometry 1, and a single scalar result with id 1; for 3
    // states, four state infos are added.
    bool GetMetaData(WqDatabaseMetaData* md, WqProgress*, WqError*) override
    {
        auto* model = new WqDataFEMModelInfo;
        model->SetId(1);
        model->SetAvailable(true);
        md->GetModelInfos().Add(model);
        auto* geometry = new WqDataFEMGeometryInfo;
        geometry->GetGeometryIds().Add(1);
        md->GetGeometryInfos().Add(geometry);
        auto* group = new WqDataStateInfo;
        group->SetId(0);
        group->SetGroup(true);
        md->GetStateInfos().Add(group);
        for (int s = 1; s <= m_states; ++s) {
            auto* state = new WqDataStateInfo;
            state->SetId(s);
            state->SetGroupId(0);
            state->GetModelIds().Add(1);
            state->GetGeometryIds().Add(1);
            md->GetStateInfos().Add(state);
        }
        auto* result = new WqDataResultInfo;
        result->SetId(1);
        md->GetScalarResultInfos().Add(result);
        return true;
    }
    // One part whose m_nodes nodes sit on the x axis at x = 0, 1, ...; each call bumps
    // geometryReads, which the table prints to show how often the shared geometry is fetched.
    bool GetGeometry(const WqFEMGeometrySpec& spec, WqDataFEMGeometry* geometry, WqProgress*, WqError*) override
    {
        auto* part = new WqDataFEMPart;
        part->SetId(1);
        auto* nodes = new WqNodes;
        WqVectorArray coordinates;
        coordinates.Alloc(m_nodes, -1, false);
        for (int i = 0; i < m_nodes; ++i)
            coordinates.Add(WqVector(i, 0, 0));
        nodes->SetCoordinatesFrom(coordinates);
        part->SetNodes(nodes);
        geometry->AddPart(part);
        geometry->SetId(spec.m_geometryId);
        ++geometryReads;
        return true;
    }
    // Builds a fresh CountedPart for the requested state, so each loaded state adds m_nodes to the
    // live tally; value i is state id plus i, e.g. state 3 gives 3, 4, 5, ...
    bool GetScalar(const WqFEMResultSpec& spec, WqDataScalarResult* result, WqProgress*, WqError*) override
    {
        result->RemovePartsFrom(1);
        auto* part = new CountedPart(m_nodes);
        part->SetMapping(1);
        auto* values = new WqRealArray;
        values->Alloc(m_nodes, -1, true);
        for (int i = 0; i < m_nodes; ++i)
            (*values)[i] = spec.m_stateId + i;
        part->SetValues(values);
        result->SetPart(0, part);
        return true;
    }
    int geometryReads = 0;

private:
    int m_states;
    int m_nodes;
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv)
{
    // atoi yields 0 for text that is not a number, and the loop below then prints only the header.
    const int maxStates = argc > 1 ? std::atoi(argv[1]) : 8000;
    const int nodes = argc > 2 ? std::atoi(argv[2]) : 1000;
    std::printf("%8s %8s %14s %14s %16s %10s\n", "states", "nodes", "keep us/state", "export us/state",
                "peak live values", "geo reads");
    // Starts at an eighth of maxStates and doubles, so the default 8000 gives rows for 1000, 2000,
    // 4000 and 8000; a maxStates below 8 starts at 0 and prints no row.
    for (int states = maxStates / 8; states <= maxStates && states > 0; states *= 2) {
        WqResultIDArray scalars;
        scalars.Add(WqResultID(1, -1));
        WqStateSpec spec;
        // The spec keeps only a pointer, so scalars must live until both walks of this row are
        // done.
        spec.m_pScalarResults = &scalars;

        auto* keepInterface = new BenchInterface(states, nodes);
        auto* keep = new WqDatabase(keepInterface);
        keep->AddRef();
        keep->Open();
        auto t0 = std::chrono::steady_clock::now();
        // Only the loading of states is timed; every state stays loaded until Release.
        for (int s = 1; s <= states; ++s)
            keep->AddState(s, spec, false);
        auto t1 = std::chrono::steady_clock::now();
        keep->Release();

        auto* exportInterface = new BenchInterface(states, nodes);
        auto* exporting = new WqDatabase(exportInterface);
        exporting->AddRef();
        exporting->Open();
        long long peak = 0;
        auto t2 = std::chrono::steady_clock::now();
        // The peak is sampled after loading state s but before dropping s - 1, so two states are
        // counted; with 1000 nodes a flat walk peaks at 2000. Values left over from the keep walk
        // would also show here.
        for (int s = 1; s <= states; ++s) {
            exporting->AddState(s, spec, false);
            if (g_liveValues > peak)
                peak = g_liveValues;
            // Removes the previous state once the next is loaded; the last state stays until
            // Release.
            if (s > 1)
                exporting->GetStates().RemoveById(s - 1);
        }
        auto t3 = std::chrono::steady_clock::now();
        // Read before Release, after which the interface is not touched again.
        const int reads = exportInterface->geometryReads;
        exporting->Release();

        std::printf("%8d %8d %14.2f %14.2f %16lld %10d\n", states, nodes, 1e6 * Seconds(t0, t1) / states,
                    1e6 * Seconds(t2, t3) / states, peak, reads);
    }
    return 0;
}
