#pragma once
// A kit-backed reader over the kit's test format library, for the tests of the reader base.
#include <string>

#include "LibUnstructGrid/base/WqString.h"
#include "MorImportCae/Readers/Vdm/VdmReader.h"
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
