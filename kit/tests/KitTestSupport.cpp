/*
 * Implements the KitTest fixture and the file, gzip, attribute, frame and model-loading helpers
 * the kit's tests share. SetUp creates a HookState and points the kit's error handler and memory
 * hooks at CaptureReport and the counting functions, which record into it; TearDown detaches them,
 * deletes the state and checks that no tracked block is left. Each counting allocation goes
 * through FailNow, which counts it and decides from failAt and failLater whether to hand back
 * null. failAllocation arms that check, and forEachAllocationFailure drives it once for every
 * allocation an operation makes, comparing the live set before and after each run.
 */
#include "kit/tests/KitTestSupport.h"

#include "kit/datasets/vdm_Dataset.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_set>

namespace {

// Per-test state shared by the hooks and the fixture methods; it exists only between SetUp and
// TearDown.
struct HookState
{
    std::vector<KitReport> reports;
    // Blocks handed out by the hooks and not yet freed; its size at TearDown is the leak count.
    std::unordered_set<void*> live;
    // Counts every malloc and realloc that reaches the hooks, including the ones made to fail,
    // because FailNow increments before it decides.
    std::size_t allocations = 0;
    std::size_t lastSize = 0;
    // An absolute allocation number; failAllocation turns the relative k into it by adding the
    // count so far.
    std::size_t failAt = 0;      // allocation number that fails, 0 none
    bool failLater = false;
    // Set whenever FailNow hands back a failure; forEachAllocationFailure reads it to learn
    // whether the run reached the failing allocation.
    bool injected = false;
    bool checkLeaks = true;
};

// Null outside a test; CaptureReport checks it, while the memory hooks rely on being installed
// only while it is set.
HookState* g_state = nullptr;

// A null name is kept as hasName false with an empty name, and a null detail as "<null>", so
// expectReport can tell a missing name from an empty one and compare details as strings.
void CaptureReport(const char* name, int code, const char* detail)
{
    if (!g_state)
        return;
    KitReport r;
    r.hasName = name != nullptr;
    r.name = name ? name : "";
    r.code = code;
    r.detail = detail ? detail : "<null>";
    g_state->reports.push_back(r);
}

// With failAt 5, only the fifth allocation fails; with failLater, the fifth and every later one
// fail.
bool FailNow()
{
    ++g_state->allocations;
    if (g_state->failAt != 0 && (g_state->allocations == g_state->failAt ||
                                 (g_state->failLater && g_state->allocations > g_state->failAt))) {
        g_state->injected = true;
        return true;
    }
    return false;
}

void* CountingMalloc(std::size_t size)
{
    // The size is recorded before the failure check, so a test can read the size of a request that
    // was refused.
    g_state->lastSize = size;
    if (FailNow())
        return nullptr;
    void* p = std::malloc(size);
    if (p)
        g_state->live.insert(p);
    return p;
}

void* CountingRealloc(void* block, std::size_t size)
{
    g_state->lastSize = size;
    if (FailNow())
        return nullptr;
    // The old block leaves the set before realloc because realloc may move it; on success the new
    // pointer is tracked, and on failure the old block is still valid and goes back in. Blocks the
    // hooks never handed out stay untracked.
    const bool ours = g_state->live.erase(block) > 0;
    void* p = std::realloc(block, size);
    if (p && ours)
        g_state->live.insert(p);
    else if (!p && ours)
        g_state->live.insert(block);
    return p;
}

void CountingFree(void* block)
{
    // Erasing a pointer that is not in the set does nothing, so freeing an untracked block does
    // not disturb the count.
    g_state->live.erase(block);
    std::free(block);
}

} // namespace

void KitTest::SetUp()
{
    // The state exists before the handler and hooks are installed, so the first report or
    // allocation finds it.
    g_state = new HookState;
    vsy_ErrorSetHandler(CaptureReport);
    vsy_MemorySetHooks(CountingMalloc, CountingRealloc, CountingFree);
}

void KitTest::TearDown()
{
    // Flag and leak count are read before the state is deleted, and the hooks are removed before
    // the delete so no hook can touch freed state.
    const bool check = g_state->checkLeaks;
    const std::size_t leaked = g_state->live.size();
    vsy_ErrorSetHandler(nullptr);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);
    // Blocks still alive were allocated by malloc and are released by free: the defaults.
    delete g_state;
    g_state = nullptr;
    if (check) {
        EXPECT_EQ(leaked, 0u) << "blocks allocated through the kit were not freed";
    }
}

const std::vector<KitReport>& KitTest::reports() const
{
    return g_state->reports;
}

void KitTest::clearReports()
{
    g_state->reports.clear();
}

void KitTest::expectReport(const char* name, int code, const char* detail)
{
    // ASSERT_EQ leaves this method on a count mismatch, so the reports are not cleared in that
    // case.
    ASSERT_EQ(g_state->reports.size(), 1u) << "expected one report from " << (name ? name : "<null>");
    const KitReport& r = g_state->reports.front();
    EXPECT_EQ(r.hasName, name != nullptr);
    if (name) {
        EXPECT_EQ(r.name, name);
    }
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.detail, detail);
    g_state->reports.clear();
}

void KitTest::expectNoReport()
{
    for (const KitReport& r : g_state->reports)
        ADD_FAILURE() << "unexpected report: " << r.name << " " << r.code << " " << r.detail;
    g_state->reports.clear();
}

void KitTest::expectFailures(const std::vector<KitFailure>& failures, void* object)
{
    for (const KitFailure& f : failures) {
        SCOPED_TRACE(std::string(f.name) + ": " + f.detail);
        // Each row must make exactly one report, which expectReport checks and clears before the
        // next row runs.
        f.call();
        expectReport(f.name, f.code, f.detail);
        EXPECT_EQ(vsy_ObjectError(f.object ? f.object : object), f.code);
    }
}

std::size_t KitTest::liveBlocks() const
{
    return g_state->live.size();
}

std::size_t KitTest::allocationCount() const
{
    return g_state->allocations;
}

std::size_t KitTest::lastAllocationSize() const
{
    return g_state->lastSize;
}

void KitTest::failAllocation(std::size_t k, bool andLater)
{
    // With 10 allocations made so far, k = 1 sets failAt to 11, the very next one; k = 0 disarms.
    g_state->failAt = k == 0 ? 0 : g_state->allocations + k;
    g_state->failLater = andLater;
    g_state->injected = false;
}

bool KitTest::injectedFailure() const
{
    return g_state->injected;
}

void KitTest::allowLeaks()
{
    g_state->checkLeaks = false;
}

bool KitTest::forEachAllocationFailure(const std::function<void()>& operation,
                                       const std::function<void()>& cleanup, bool failLater)
{
    // Run k fails the operation's k-th allocation. The loop ends on the first leak, returning
    // false, or on the first run that never met the injection, returning true, because the
    // operation then made fewer than k allocations.
    for (std::size_t k = 1;; ++k) {
        // A copy of the live set before the run, so only blocks allocated by this run and not
        // freed by cleanup count as leaked.
        const std::unordered_set<void*> before = g_state->live;
        failAllocation(k, failLater);
        operation();
        // Read before failAllocation(0), which clears the flag.
        const bool met = g_state->injected;
        failAllocation(0);
        if (cleanup)
            cleanup();
        std::size_t leaked = 0;
        for (void* p : g_state->live)
            if (!before.count(p))
                ++leaked;
        if (leaked != 0) {
            ADD_FAILURE() << "failing allocation " << k << " leaked " << leaked << " block(s)";
            return false;
        }
        if (!met)
            return true;
    }
}

std::string KitTestDirectory(const char* name)
{
    namespace fs = std::filesystem;
    // Tests run side by side in separate processes and the folder is emptied on every call:
    // the running test's suite and name keep the folders of two tests apart, even when both
    // ask for one name.
    fs::path dir = fs::path(QUENDOR_BINARY_DIR) / "kit" / "testdirs";
    // Outside a running test the suite and test levels are left out of the path.
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
        dir = dir / test->test_suite_name() / test->name();
    dir /= name;
    std::error_code ec;
    // Errors go into ec and are ignored, so a failure shows up only when the caller uses the
    // directory.
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    return dir.string();
}

bool KitTestWriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write is false when the file could not be opened or written.
    return static_cast<bool>(out);
}

std::string KitTestReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string KitTestGzip(const std::string& bytes)
{
    z_stream stream{};
    // 16 + MAX_WBITS asks zlib for a gzip header and trailer instead of the zlib wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    // deflateBound plus a margin sizes the buffer so that one Z_FINISH call can finish the stream;
    // any other status yields an empty string.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(status == Z_STREAM_END ? stream.total_out : 0);
    deflateEnd(&stream);
    return out;
}

std::string KitTestGunzip(const std::string& packed)
{
    z_stream stream{};
    // 16 + MAX_WBITS makes inflate expect the gzip wrapper.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::string();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    char chunk[65536];
    int status = Z_OK;
    // Inflates in 64 KiB chunks while inflate returns Z_OK; Z_STREAM_END, an error or a stalled
    // Z_BUF_ERROR ends the loop, and what inflated so far is kept.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    return out;
}

vdm_Attribute* KitTestAttribute(vdm_Dataset* dataset, const char* name)
{
    if (!dataset)
        return nullptr;
    int index = -1, count = 0;
    // The attribute is fetched only when the search found at least one match.
    vdm_DatasetSearchAttribute(dataset, name, 1, &index, &count);
    vdm_Attribute* attribute = nullptr;
    if (count > 0)
        vdm_DatasetGetAttribute(dataset, index, &attribute);
    return attribute;
}

void ExpectRightHandedFrame(const double* d, double tol, const std::string& what)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Row dot products: 1 for a row with itself, 0 between different rows.
            const double dot = d[3 * i] * d[3 * j] + d[3 * i + 1] * d[3 * j + 1] + d[3 * i + 2] * d[3 * j + 2];
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, tol) << what << " rows " << i << "," << j;
        }
    }
    // Row 0 cross row 1 compared with row 2, one component at a time; for the identity, (1,0,0) x
    // (0,1,0) = (0,0,1), the third row.
    EXPECT_NEAR(d[1] * d[5] - d[2] * d[4], d[6], tol) << what;
    EXPECT_NEAR(d[2] * d[3] - d[0] * d[5], d[7], tol) << what;
    EXPECT_NEAR(d[0] * d[4] - d[1] * d[3], d[8], tol) << what;
}

vis_Model* KitTestLoadModel(vdm_DataFun* datafun, vis_Connect* own)
{
    vdm_LMan* lman = vdm_LManBegin();
    vis_Model* model = vis_ModelBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, datafun);
    vdm_LManLoadModel(lman, model);
    EXPECT_EQ(vsy_ObjectError(lman), 0);
    // The manager is ended once the load is done, and the model alone is handed back.
    vdm_LManEnd(lman);
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* loaded = static_cast<vis_Connect*>(object);
    EXPECT_NE(loaded, nullptr);
    if (!loaded || !own)
        return model;
    int nn = 0, ne = 0, ownnodes = 0, ownelems = 0;
    vis_ConnectInq(loaded, &nn, &ne);
    vis_ConnectInq(own, &ownnodes, &ownelems);
    EXPECT_EQ(nn, ownnodes);
    EXPECT_EQ(ne, ownelems);
    // Coordinates must match exactly, with no tolerance, for the nodes both meshes have.
    for (int n = 1; n <= nn && n <= ownnodes; ++n) {
        double a[3] = {}, b[3] = {};
        vis_ConnectCoordsdv(loaded, 1, &n, a);
        vis_ConnectCoordsdv(own, 1, &n, b);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(a[k], b[k]) << "node " << n;
    }
    std::vector<int> a, b;
    for (int e = 1; e <= ne && e <= ownelems; ++e) {
        // The same steps fill a from the loaded mesh and b from own; a negative node count is
        // clamped to an empty list.
        for (auto [c, nodes] : {std::pair<vis_Connect*, std::vector<int>*>{loaded, &a}, {own, &b}}) {
            int n = 0;
            vis_ConnectNumElemNode(c, e, &n);
            nodes->assign(static_cast<std::size_t>(n > 0 ? n : 0), 0);
            vis_ConnectElemNode(c, e, &n, nodes->data());
        }
        EXPECT_EQ(a, b) << "element " << e;
    }
    return model;
}

void KitTestEndModel(vis_Model* model)
{
    vis_ModelDelete(model);
    vis_ModelEnd(model);
}
