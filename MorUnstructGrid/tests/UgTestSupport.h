/*
 * Test support shared by the data-source tests. FakeInterface serves fixed meta data, geometry and
 * results from memory, in the place a file reader would fill, and records each result request in
 * requests. TestDataSource::open wraps a fresh FakeInterface in a WqDatabase, opens it, and on
 * success passes the database to setDatabase and builds the directory. failOpen and failScalar
 * make the open or the scalar read report an error code instead. AssertAction and LogScope set the
 * process-wide failed-assert action and logger for one scope, and captureLog returns what a block
 * printed.
 */
#pragma once
// A small in-memory input for the data-source tests: one model whose geometry (one hexahedron
// in one part) all states share, three states of which two form a group, and results of
// every kind the directory lists.
#include "MorUnstructGrid/DataSourceInterface.h"
#include "MorUnstructGrid/Error_p.h"
#include "MorUnstructGrid/StrConvert.h"

#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/reader/WqODataInterface.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/base/WqOError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ugtest {

// Ids shared by the fake data and the tests; several members share a value (1 is SCALAR_PRESSURE,
// STATE_A and GEOMETRY) and are told apart only by where they are used.
enum : int {
    SCALAR_PRESSURE = 1,    // sections 3 and 4
    SCALAR_TEMPERATURE = 2, // per element, no sections
    VECTOR_VELOCITY = 5,
    TENSOR_STRESS = 6,
    DISPLACEMENT = 7,
    GROUP = 10,
    STATE_A = 1,
    STATE_B = 2,
    STATE_C = 3,
    GEOMETRY = 1,
    PART = 11
};

class FakeInterface : public WqDataInterface
{
public:
    FakeInterface() : WqDataInterface(77) {}

    WqDataInterfaceInfo GetInterfaceInfo() override { return WqDataInterfaceInfo(L"Fake", L"Fake", L"*.fake"); }
    bool CanOpen(const WqStringArray&) override { return true; }
    WqDataInterface* CreateInstance() override { return new FakeInterface; }
    // Fails with the file-type code when failOpen is set, which TestDataSource copies from its own
    // flag before opening; otherwise it marks the interface open.
    bool Open(const WqStringArray&, WqProgress*, WqError* error) override
    {
        if (failOpen)
        {
            WqError::Set(error, WQ_ERR_FILE_TYPE);
            return false;
        }
        return SetOpen();
    }
    bool GetMetaData(WqDatabaseMetaData* md, WqProgress*, WqError*) override
    {
        auto* model = new WqDataFEMModelInfo;
        model->SetId(1);
        model->SetName(L"Model");
        model->SetAvailable(true);
        md->GetModelInfos().Add(model);
        auto* geometry = new WqDataFEMGeometryInfo;
        geometry->GetGeometryIds().Add(GEOMETRY);
        auto* part = new WqDataFEMPartInfo;
        part->SetId(PART);
        part->SetName(L"Block");
        geometry->GetParts().Add(part);
        md->GetGeometryInfos().Add(geometry);

        // Only real states get model 1 and the geometry; the group entry carries neither and is
        // added between states A and B.
        auto addState = [&](int id, const wchar_t* name, int group, bool isGroup, double ref) {
            auto* s = new WqDataStateInfo;
            s->SetId(id);
            s->SetName(name);
            s->SetGroupId(group);
            s->SetGroup(isGroup);
            s->SetReferenceValue(ref);
            if (!isGroup)
            {
                s->GetModelIds().Add(1);
                s->GetGeometryIds().Add(GEOMETRY);
            }
            md->GetStateInfos().Add(s);
        };
        addState(STATE_A, L"Step 1", GROUP, false, 0.5);
        addState(GROUP, L"Load case", -1, true, 0.0);
        addState(STATE_B, L"Step 2", GROUP, false, 1.0);
        addState(STATE_C, L"Step 3", -1, false, 1.5);

        auto addResult = [&](int kind, int id, const wchar_t* name, int mapping, std::vector<int> sections) {
            auto* info = new WqDataResultInfo;
            info->SetId(id);
            info->SetName(name);
            info->SetType(kind);
            info->SetMapping(mapping);
            for (int s : sections)
                info->GetSectionIds().Add(s);
            md->GetResultInfos(kind)->Add(info);
            return info;
        };
        // Only pressure has sections, 3 and 4, and a section info with a name is added below for
        // each of them.
        addResult(WQ_RESTYPE_SCALAR, SCALAR_PRESSURE, L"Pressure", 1, {3, 4});
        addResult(WQ_RESTYPE_SCALAR, SCALAR_TEMPERATURE, L"Temperature", 2, {});
        addResult(WQ_RESTYPE_VECTOR, VECTOR_VELOCITY, L"Velocity", 1, {});
        addResult(WQ_RESTYPE_TENSOR, TENSOR_STRESS, L"Stress", 2, {});
        addResult(WQ_RESTYPE_DISPLACEMENT, DISPLACEMENT, L"Displacement", 1, {});
        for (int s : {3, 4})
        {
            auto* section = new WqDataResultSectionInfo;
            section->SetId(s);
            section->SetName(s == 3 ? L"Top" : L"Bottom");
            md->GetResultSectionInfos().Add(section);
        }
        return true;
    }
    bool GetGeometry(const WqFEMGeometrySpec& spec, WqDataFEMGeometry* geometry, WqProgress*, WqError*) override
    {
        // Counts geometry reads so tests can see how often geometry was fetched.
        ++geometryReads;
        auto* part = new WqDataFEMPart;
        part->SetId(PART);
        auto* nodes = new WqNodes(true);
        WqVectorArray coordinates;
        WqIntArray* ids = nodes->GetIds();
        for (int i = 0; i < 8; ++i)
        {
            // The three low bits of i give x, y and z; for example, i = 5 (binary 101) gives
            // corner (1, 0, 1). Node ids 100 to 107 are stored only when the node array keeps ids.
            coordinates.Add(WqVector(i & 1, (i >> 1) & 1, (i >> 2) & 1));
            if (ids)
                ids->Add(100 + i);
        }
        nodes->SetCoordinatesFrom(coordinates);
        part->SetNodes(nodes);
        auto* elements = new WqDataFEMElements;
        elements->Allocate(1, 8, false, false, false, 0, true);
        elements->SetSingleElementType(9);
        // Corner indices ordered around each face: 0, 1, 3, 2 walks the z = 0 face, since index 3
        // is (1, 1, 0) and index 2 is (0, 1, 0).
        const int hex[8] = {0, 1, 3, 2, 4, 5, 7, 6};
        elements->SetElementStart(0, 0);
        elements->SetElementNodes(0, 8, hex);
        part->SetElements(elements);
        geometry->AddPart(part);
        geometry->SetId(spec.m_geometryId);
        return true;
    }
    bool GetScalar(const WqFEMResultSpec& spec, WqDataScalarResult* result, WqProgress*, WqError* error) override
    {
        // Each request is recorded as kind, result id and section id, for example "scalar 1/3".
        requests.push_back("scalar " + std::to_string(spec.m_resultId) + "/" + std::to_string(spec.m_sectionId));
        if (failScalar)
        {
            WqError::Set(error, WQ_ERR_READ);
            return false;
        }
        // Temperature gets one value for the single element, and other scalars get one per node.
        // Values encode state, result and index: state 2, result 1, node 3 gives 213.
        const bool perElement = spec.m_resultId == SCALAR_TEMPERATURE;
        result->RemovePartsFrom(1);
        auto* part = new WqDataPartScalarResult;
        part->SetMapping(perElement ? WQFEM_RESMAPPING_ELEMENT : WQFEM_RESMAPPING_NODE);
        WqRealArray* values = new WqRealArray;
        for (int i = 0; i < (perElement ? 1 : 8); ++i)
            values->Add(spec.m_stateId * 100.0 + spec.m_resultId * 10.0 + i);
        part->SetValues(values);
        result->SetPart(0, part);
        return true;
    }
    bool GetVector(const WqFEMResultSpec& spec, WqDataVectorResult* result, WqProgress*, WqError*) override
    {
        requests.push_back("vector " + std::to_string(spec.m_resultId));
        result->RemovePartsFrom(1);
        auto* part = new WqDataPartVectorResult;
        WqVectorArray* values = new WqVectorArray;
        for (int i = 0; i < 8; ++i)
            values->Add(WqVector(spec.m_stateId, i, 0));
        part->SetValues(values);
        result->SetPart(0, part);
        return true;
    }
    bool GetTensor(const WqFEMResultSpec& spec, WqDataTensorResult* result, WqProgress*, WqError*) override
    {
        requests.push_back("tensor " + std::to_string(spec.m_resultId));
        result->RemovePartsFrom(1);
        auto* part = new WqDataPartTensorResult;
        part->SetTensorType(WQFEM_RESMAPPING_ELEMENT);
        WqRealArray* values = new WqRealArray;
        // One set of six values, 1 through 6.
        for (int i = 0; i < 6; ++i)
            values->Add(i + 1.0);
        part->SetValues(values);
        result->SetPart(0, part);
        return true;
    }
    bool GetDisplacement(const WqFEMResultSpec& spec, WqDataDisplacements* result, WqProgress*, WqError*) override
    {
        requests.push_back("displacement " + std::to_string(spec.m_resultId));
        result->RemovePartsFrom(1);
        auto* part = new WqDataPartDisplacements;
        auto* nodes = new WqNodes;
        WqVectorArray vectors;
        // Displacements are carried as node vectors, and every node moves 0.25 along x.
        for (int i = 0; i < 8; ++i)
            vectors.Add(WqVector(0.25, 0, 0));
        nodes->SetCoordinatesFrom(vectors);
        part->SetNodes(nodes);
        result->SetPart(0, part);
        return true;
    }

    // Counters and switches that tests read or set directly.
    int geometryReads = 0;
    std::vector<std::string> requests;
    bool failOpen = false;
    bool failScalar = false;
};

// A data source over a fake input, opened like the concrete data sources open theirs.
class TestDataSource : public mor::ug::DataSourceInterface
{
public:
    explicit TestDataSource(int id = 999) : DataSourceInterface(id) {}

    bool open(const mor::Str& path, mor::ug::Error* error) override
    {
        // A new FakeInterface is created on each open. fake keeps a raw pointer to it, which is
        // set back to null when opening fails.
        fake = new FakeInterface;
        fake->failOpen = failOpen;
        WqDatabase* database = new WqDatabase(fake);
        // The reference taken here keeps the database alive through Open and is released at the
        // end of open in both branches.
        WqRefCountClass::AddRefSafe(database);
        database->SetId(id());
        database->SetFileName(mor::ug::toWqString(path));
        WqError wqError;
        const bool ok = database->Open(nullptr, &wqError);
        if (ok)
        {
            setDatabase(database);
            createDirectory();
        }
        else
        {
            fake = nullptr;
            // The library code is converted to this module's ErrorCode; the tests pass a null
            // error here.
            mor::ug::setErrorCode(error, mor::ug::errorCodeFromWq(wqError.GetCode()));
        }
        WqRefCountClass::ReleaseSafe(database);
        return ok;
    }
    void close() override
    {
        // Closes only when a database was set, so calling close before a successful open does
        // nothing.
        if (wqDatabase())
            wqDatabase()->Close();
    }

    FakeInterface* fake = nullptr; // owned by the database
    bool failOpen = false;
};

// Sets the process-wide failed-assert action for one scope and restores the previous action on
// destruction, so nested scopes unwind in order.
class AssertAction
{
public:
    explicit AssertAction(gzn::FailedAssertAction action) : m_previous(gzn::failedAssertAction())
    {
        gzn::setFailedAssertAction(action);
    }
    ~AssertAction() { gzn::setFailedAssertAction(m_previous); }

private:
    gzn::FailedAssertAction m_previous;
};

// A fresh process-wide log manager for one test, with the data-source category at a level.
class LogScope
{
public:
    // Replaces the process-wide log manager and sets the level of one category. The destructor
    // clears the instance, so later tests do not see this manager.
    explicit LogScope(int level)
    {
        gzn::LogManager::setInstance(new gzn::LogManager);
        gzn::LogManager::instance()->logger("mor.comp.UnstructGrid")->setLevel(level);
    }
    ~LogScope() { gzn::LogManager::setInstance(nullptr); }
};

// Runs f while googletest captures standard output and returns what was printed; the log checks
// rely on log messages going to standard output.
template <typename F>
std::string captureLog(F&& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

} // namespace ugtest
