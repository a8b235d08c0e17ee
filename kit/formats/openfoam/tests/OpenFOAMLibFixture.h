#pragma once
// The fixture of the OpenFOAM library tests: a library installed in an interface object, a
// folder of the test's own for the cases it builds, and the scan's records by path.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/formats/openfoam/tests/OpenFOAMBlockMesh.h"
#include "kit/formats/openfoam/tests/OpenFOAMTestFiles.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"
#include "kit/tests/KitTestSupport.h"

class OpenFOAMLibFixture : public KitTest
{
protected:
    explicit OpenFOAMLibFixture(const char* prefix) : m_prefix(prefix) {}

    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            (m_prefix + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
        m_lib = vdm_OpenFOAMLibBegin();
        ASSERT_NE(m_lib, nullptr);
        m_df = vdm_DataFunBegin();
        vdm_OpenFOAMLibDataFun(m_lib, m_df);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_OpenFOAMLibEnd(m_lib);
        KitTest::TearDown();
    }

    // A file of the test's case folder, by its path below it.
    bool write(const std::string& relative, const std::string& bytes)
    {
        return foamtest::WriteFile(m_dir + "/" + relative, bytes);
    }
    bool writeField(const std::string& relative, const char* cls = "volScalarField")
    {
        const std::size_t slash = relative.find_last_of('/');
        const std::string object = relative.substr(slash == std::string::npos ? 0 : slash + 1);
        return write(relative, foamtest::Header(cls, object.c_str()) + "dimensions [0 0 0 0 0 0 0];\n");
    }
    // A block of n x 1 x 1 hexahedra as the mesh of a polyMesh folder below the case folder.
    bool writeMesh(const std::string& relative = "constant/polyMesh", bool binary = false, int n = 1)
    {
        foamtest::BlockMesh mesh;
        mesh.nx = n;
        mesh.build();
        return foamtest::WriteBlockMesh(mesh, m_dir + "/" + relative, binary);
    }
    // Opens the case of a folder (the test's own by default); the library's error.
    int openCase(const std::string& caseDir = "", int domain = 0)
    {
        const std::string dir = caseDir.empty() ? m_dir : caseDir;
        vdm_DataFunOpen(m_df, domain, (dir + "/system/controlDict").c_str(), VDM_OPENFOAMLIB_TYPE);
        return vdm_DataFunError(m_df);
    }

    // The index of the dataset of a name in the library the interface acts on; -1 when none.
    int datasetIndex(const std::string& name) const
    {
        int count = 0;
        vdm_DataFunGetNumDatasets(m_df, &count);
        for (int i = 0; i < count; ++i) {
            char dsname[VDM_DATASET_NAME];
            std::int64_t length = 0;
            int rows = 0, columns = 0, datatype = 0;
            vdm_DataFunInqDataset(m_df, i, dsname, &length, &rows, &columns, &datatype);
            if (name == dsname)
                return i;
        }
        return -1;
    }

    // The scan's file records by their path below the case folder.
    std::map<std::string, const vdm_OpenFOAMLibFile*> files(const std::string& caseDir = "") const
    {
        const std::string prefix = (caseDir.empty() ? m_dir : caseDir) + "/";
        std::map<std::string, const vdm_OpenFOAMLibFile*> out;
        if (!m_lib->files)
            return out;
        const char* name = nullptr;
        void* value = nullptr;
        vsy_DictionaryInitIter(m_lib->files);
        for (vsy_DictionaryNextIter(m_lib->files, &name, &value); name;
             vsy_DictionaryNextIter(m_lib->files, &name, &value)) {
            std::string path = name;
            if (path.compare(0, prefix.size(), prefix) == 0)
                path = path.substr(prefix.size());
            out[path] = static_cast<const vdm_OpenFOAMLibFile*>(value);
        }
        return out;
    }
    const vdm_OpenFOAMLibMeshDir* meshDir(const std::string& relative) const
    {
        void* value = nullptr;
        if (m_lib->meshdirs)
            vsy_DictionaryLookup(m_lib->meshdirs, (m_dir + "/" + relative).c_str(), &value);
        return static_cast<const vdm_OpenFOAMLibMeshDir*>(value);
    }

    std::string m_prefix;
    std::string m_dir;
    vdm_OpenFOAMLib* m_lib = nullptr;
    vdm_DataFun* m_df = nullptr;
};
