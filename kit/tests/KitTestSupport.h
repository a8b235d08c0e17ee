#pragma once
// The shared fixture of the kit's tests. The kit's error handler and allocation hooks are
// process-wide, so every test that looks at reports or allocations derives from KitTest:
// it installs a capturing handler and counting hooks for the test and restores the
// defaults afterwards.
//
//   class DatasetTest : public KitTest {};
//   TEST_F(DatasetTest, ...) {
//       ...
//       expectReport("vdm_DatasetDef", SYS_ERROR_VALUE, "type= 99");
//       failAllocation(1);                       // the next allocation returns null
//       EXPECT_EQ(vdm_DatasetBegin(), nullptr);
//       EXPECT_TRUE(forEachAllocationFailure([] { ...operation that allocates... }));
//   }
//
// At the end of each test every block allocated through the kit during the test must have
// been freed (call allowLeaks() in a test that hands blocks on on purpose).
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "kit/system/vsy_Error.h"

// One row of a table of failing calls: the report the call must make and the object whose
// error code must hold the code afterwards (null: the table's object).
struct KitFailure
{
    const char* name;
    int code;
    const char* detail;
    std::function<void()> call;
    void* object = nullptr;
};

struct KitReport
{
    bool hasName = false;
    std::string name;
    int code = 0;
    std::string detail;
};

class KitTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Reports received since the test started (or since clearReports).
    const std::vector<KitReport>& reports() const;
    void clearReports();
    // Expects exactly one report since the last check, with these items, and clears them.
    void expectReport(const char* name, int code, const char* detail);
    // Expects that nothing was reported since the last check.
    void expectNoReport();
    // Runs every row in order: exactly its report, and its code read (and cleared) from its
    // object's error code (the row's object, else `object`).
    void expectFailures(const std::vector<KitFailure>& failures, void* object);

    // Blocks currently allocated through the kit hooks during this test.
    std::size_t liveBlocks() const;
    // Allocations (malloc and realloc of a null block) and reallocations made so far.
    std::size_t allocationCount() const;
    // The byte size asked by the latest allocation or reallocation.
    std::size_t lastAllocationSize() const;
    // The k-th allocation or reallocation from now (1 = the next) returns null; with
    // andLater, every one after it too. 0 turns the injection off.
    void failAllocation(std::size_t k, bool andLater = false);
    // True once an injected failure has been returned since the last failAllocation.
    bool injectedFailure() const;
    void allowLeaks();

    // Runs `operation` once per allocation it makes, failing that allocation (and with
    // failLater every later one); after each run all blocks allocated by the run must be
    // freed again, except those that `cleanup` frees. Stops when a run completes without
    // meeting the injected failure. False (and a test failure) when a run leaked.
    bool forEachAllocationFailure(const std::function<void()>& operation,
                                  const std::function<void()>& cleanup = {},
                                  bool failLater = false);
};

// A directory under the build tree (in a folder of the running test's suite and name), empty
// at the start.
std::string KitTestDirectory(const char* name);

// Writes the bytes to the path (false when it cannot be written); the bytes of a file ("" when
// it cannot be read).
bool KitTestWriteFile(const std::string& path, const std::string& bytes);
std::string KitTestReadFile(const std::string& path);
// The bytes as a gzip stream (deflate with a gzip header), and a gzip stream's content (what
// inflates before an error or the end of the input).
std::string KitTestGzip(const std::string& bytes);
std::string KitTestGunzip(const std::string& packed);

// The first attribute of the dataset named exactly `name`; null when it has none (or for a
// null dataset).
struct vdm_Attribute;
struct vdm_Dataset;
vdm_Attribute* KitTestAttribute(vdm_Dataset* dataset, const char* name);

// Loads the model of the library open in the interface object through the library manager
// into a new model, expecting the manager's error 0 and the loaded mesh to be `own`'s: as many
// nodes and elements, the same coordinates and node lists. The model is handed back for
// further checks; end it with KitTestEndModel.
struct vdm_DataFun;
struct vis_Connect;
struct vis_Model;
vis_Model* KitTestLoadModel(vdm_DataFun* datafun, vis_Connect* own);
void KitTestEndModel(vis_Model* model);

// Expects the rows of a 3x3 matrix stored by rows to be unit vectors at right angles that
// form a right-handed frame (row 0 x row 1 = row 2), each to tol.
void ExpectRightHandedFrame(const double* rows, double tol, const std::string& what);
