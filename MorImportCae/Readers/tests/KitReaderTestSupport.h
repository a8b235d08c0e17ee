#pragma once
// A kit-backed reader over the kit's test format library, for the tests of the reader base.
#include <cstdint>
#include <string>
#include <vector>

#include "LibUnstructGrid/base/WqString.h"
#include "MorImportCae/Readers/Vdm/VdmReader.h"
#include "kit/core/vdm_Dataset.h"
#include "kit/core/vdm_Library.h"
#include "kit/core/vdm_LibraryDef.h"
#include "kit/core/vsy_System.h"
#include "kit/model/vdm_DatasetReadModel.h"
#include "kit/tests/KitTestLibrary.h"

class TestKitReader : public VdmReader
{
public:
    explicit TestKitReader(KitTestLib* lib) : m_lib(lib) {}
    WqFEMReader* CreateInstance() override { return new TestKitReader(m_lib); }
    bool isInterfaceFile(const std::wstring& path) override
    {
        return path.size() >= 5 && path.compare(path.size() - 5, 5, L".test") == 0;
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
};

// Defines the kit's model datasets of a connectivity (and of coordinate systems, when given)
// in the test library's current library, with their values read from them by the kit.
inline void KitTestLibDefineModel(KitTestLib* l, vis_Connect* c, vsy_HashTable* systems)
{
    vdm_Library* library = l->current < 0 ? l->library : l->sublibraries[l->current].library;
    std::vector<std::vector<unsigned char>>& values =
        l->current < 0 ? l->values : l->sublibraries[l->current].values;
    int first = 0, last = 0;
    vdm_LibraryGetNumDataset(library, &first);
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
