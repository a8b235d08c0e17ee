#pragma once
// A kit-backed reader over the kit's test format library, its test fixture, and pieces of the
// models that the tests of the reader base publish.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LibCore/gznAssert.h"

#include "LibUnstructGrid/base/WqString.h"
#include "MorImportCae/Readers/Vdm/VdmReader.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/system/vsy_System.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

// It accepts the files whose names end in `suffix`.
class TestKitReader : public VdmReader
{
public:
    explicit TestKitReader(KitTestLib* lib, std::wstring suffix = L".test") : m_lib(lib), m_suffix(std::move(suffix))
    {
    }
    WqFEMReader* CreateInstance() override { return new TestKitReader(m_lib, m_suffix); }
    bool isInterfaceFile(const std::wstring& path) override
    {
        return path.size() >= m_suffix.size() &&
               path.compare(path.size() - m_suffix.size(), m_suffix.size(), m_suffix) == 0;
    }
    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override
    {
        if (files.GetCount() < 1)
            return false;
        KitTestLibDataFun(m_lib, m_vdmAccess.dataFun());
        if (!m_vdmAccess.open(99, "model.test"))
            return false;
        return VdmReader::Init(files, progress, error);
    }

    bool firstIndexAsStep = false;
    bool keepCases = false;
    bool ignoreCases = false;

    using VdmReader::getElementNodeCounts;
    using VdmReader::m_displacementFromCoordinates;
    using VdmReader::getResultSectionResults;
    using VdmReader::m_numElements;
    using VdmReader::m_numNodes;
    using VdmReader::m_substituteResultId;

protected:
    bool useFirstIndexAsStep() const override { return firstIndexAsStep; }
    bool keepCaseIndices() const override { return keepCases; }
    bool ignoreLoadCases() const override { return ignoreCases; }

private:
    KitTestLib* m_lib;
    std::wstring m_suffix;
};

// The test library and a reader over it; failed assertions throw.
class KitReaderTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_oldAction = gzn::failedAssertAction();
        gzn::setFailedAssertAction(gzn::THROW);
        lib = KitTestLibBegin();
        reader = std::make_unique<TestKitReader>(lib);
    }
    void TearDown() override
    {
        reader.reset();
        KitTestLibEnd(lib);
        gzn::setFailedAssertAction(m_oldAction);
        KitTest::TearDown();
    }

    gzn::FailedAssertAction m_oldAction = gzn::CONTINUE;
    KitTestLib* lib = nullptr;
    std::unique_ptr<TestKitReader> reader;
};

// Nodes 1..5 (user ids 101..105) at (1,2,3), (0,0,0), (1,0,0), (1,1,0), (0,1,0), node 1 in
// the coordinate system 9; room for `elements` elements, which the caller defines.
inline vis_Connect* KitTestFiveNodes(int elements)
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 5, elements);
    const double x[5][3] = {{1, 2, 3}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int n = 1; n <= 5; ++n) {
        vis_ConnectSetCoordsdv(c, n, x[n - 1]);
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, 100 + n);
    }
    vis_ConnectSetNodeAssoc(c, 4, 1, 9);
    return c;
}

// The coordinate system 9: axes turned 90 degrees about z (local x is global y).
struct KitTestTurnedSystem
{
    KitTestTurnedSystem()
    {
        vsy_HashTableDef(table, 4);
        const double origin[3] = {0, 0, 0}, axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
        vis_CoordSysDef(system, 1);
        vis_CoordSysSetOriginVectorsdv(system, origin, axes);
        vsy_HashTableInsert(table, 9, system);
    }
    ~KitTestTurnedSystem()
    {
        vis_CoordSysEnd(system);
        vsy_HashTableEnd(table);
    }
    KitTestTurnedSystem(const KitTestTurnedSystem&) = delete;
    KitTestTurnedSystem& operator=(const KitTestTurnedSystem&) = delete;

    vsy_HashTable* table = vsy_HashTableBegin();
    vis_CoordSys* system = vis_CoordSysBegin();
};

// Defines the kit's model datasets of a connectivity (unless modelDatasets is false) and of
// coordinate systems (when given) in the test library's current library, with their values
// read from them by the kit.
inline void KitTestLibDefineModel(KitTestLib* l, vis_Connect* c, vsy_HashTable* systems, bool modelDatasets = true)
{
    vdm_Library* library = l->current < 0 ? l->library : l->sublibraries[l->current].library;
    std::vector<std::vector<unsigned char>>& values =
        l->current < 0 ? l->values : l->sublibraries[l->current].values;
    int first = 0, last = 0;
    vdm_LibraryGetNumDataset(library, &first);
    if (modelDatasets)
        vdm_LibraryDefModel(c, library, 0, 0);
    if (systems)
        vdm_LibraryDefCoordSys(systems, library, 1);
    vdm_LibraryGetNumDataset(library, &last);
    values.resize(static_cast<std::size_t>(last));
    for (int i = first; i < last; ++i) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(library, i, &d);
        char name[VDM_DATASET_NAME];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0, id = 0, width = 0, served = 0;
        vdm_DatasetInq(d, name, &length, &rows, &columns, &type);
        vdm_DatasetGetId(d, &id);
        vsy_DataTypeSize(type, &width);
        std::vector<unsigned char>& out = values[static_cast<std::size_t>(i)];
        out.assign(static_cast<std::size_t>(length) * static_cast<std::size_t>(width), 0);
        vdm_DatasetReadModel(c, systems, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, id, 0, type == SYS_DOUBLE,
                             out.data(), length, &served);
    }
}
