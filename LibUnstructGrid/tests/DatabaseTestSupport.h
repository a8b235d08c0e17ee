/*
 * Serves a fake data interface and small helpers for the database tests. FakeInterface builds
 * fixed meta data in GetMetaData: two models, two one-part geometries, state group 500 with its
 * numbered states, results of each kind, three sections and two sets. Each Get* request is counted
 * or logged in public fields for later checks. Public switches, set before a call, make open, meta
 * data, geometry, scalar or set B reads fail with an error code. The scalar, vector and
 * displacement parts it creates are counted types, so a test can check that every part was freed.
 */
#pragma once
// A small data interface for the database tests: two geometries, states that share them,
// results of every kind, counters of every request and switches that make a request fail.

#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/reader/WqODataInterface.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/base/WqProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <map>
#include <string>
#include <vector>

namespace dbtest {

// Objects whose number alive the memory tests watch.
inline std::atomic<int>& liveParts()
{
    // A function-local static in an inline function is one object in every translation unit that
    // includes this header. It is atomic, so constructors and destructors on any thread keep the
    // count exact.
    static std::atomic<int> n{0};
    return n;
}

// The constructor adds one to liveParts() and the destructor takes one away. A count back at its
// starting value after a test means every part made by the fake was destroyed.
class CountedPartScalarResult : public WqDataPartScalarResult
{
public:
    CountedPartScalarResult() { ++liveParts(); }
    ~CountedPartScalarResult() override { --liveParts(); }
};

class CountedPartVectorResult : public WqDataPartVectorResult
{
public:
    CountedPartVectorResult() { ++liveParts(); }
    ~CountedPartVectorResult() override { --liveParts(); }
};

class CountedPartDisplacements : public WqDataPartDisplacements
{
public:
    CountedPartDisplacements() { ++liveParts(); }
    ~CountedPartDisplacements() override { --liveParts(); }
};

// Result ids of the fake file.
enum : int {
    SCALAR_PLAIN = 1,      // no sections
    SCALAR_SECTIONED = 5,  // sections 0 and 1
    SCALAR_MODEL_2 = 9,    // exists in model 2 only
    // GetMetaData gives this result a load flag of false.
    SCALAR_NOT_LOADED = 10,
    VECTOR = 2,
    TENSOR = 3,
    DISPLACEMENT = 4,
    // Gets the fake's displacementScale field as its displacement scale, so a test sets the scale
    // before the meta data is read.
    DISPLACEMENT_SCALED = 14,
    ELEMENT = 6,
    TRANSFORMATION = 7,
    VISIBILITY = 8,
    // Both sets are listed in the meta data. Reading SET_B fails with WQ_ERR_NOT_FOUND while
    // failSetB is set.
    SET_A = 30,
    SET_B = 31
};

// States 10 to 10 + stateCount - 1 use geometry 1; state 100 uses geometry 2; state 200 has
// no model list; group 500 is a state group.
class FakeInterface : public WqDataInterface
{
public:
    // With the defaults, GetMetaData lists states 10 to 14, named Step 1 to Step 5.
    explicit FakeInterface(int typeId = 77, int stateCount = 5) : WqDataInterface(typeId), m_stateCount(stateCount) {}

    WqDataInterfaceInfo GetInterfaceInfo() override { return WqDataInterfaceInfo(L"Fake", L"Fake File", L"*.fake"); }
    bool CanOpen(const WqStringArray& fileNames) override
    {
        // An empty list cannot be opened.
        if (fileNames.GetCount() == 0)
            return false;
        // A null first name is handled as an empty string and so is refused by the suffix check.
        std::wstring name(fileNames[0].GetPtr() ? fileNames[0].GetPtr() : L"");
        // Compares the last five characters exactly, so "a.fake" is accepted and "a.FAKE" is not.
        return name.size() >= 5 && name.compare(name.size() - 5, 5, L".fake") == 0;
    }
    WqDataInterface* CreateInstance() override
    {
        // The clone is built fresh with the same type id and state count. Its counters, recorded
        // requests and failure switches start at their defaults, because CopySettings is the base
        // class's and knows none of these fields.
        FakeInterface* clone = new FakeInterface(GetTypeId(), m_stateCount);
        clone->CopySettings(*this);
        return clone;
    }
    bool Open(const WqStringArray&, WqProgress*, WqError* error) override
    {
        // Counted before the failure check, so a failed open also counts.
        ++opens;
        if (failOpen) {
            WqError::Set(error, WQ_ERR_OPEN);
            return false;
        }
        return SetOpen();
    }
    bool GetMetaData(WqDatabaseMetaData* md, WqProgress*, WqError* error) override
    {
        // Counted before the failure check, like opens.
        ++metaDataReads;
        if (failMetaData) {
            WqError::Set(error, WQ_ERR_READ);
            return false;
        }
        // Model 1 is always available; model 2 only while model2Available is set.
        for (int m = 1; m <= 2; ++m) {
            auto* model = new WqDataFEMModelInfo;
            model->SetId(m);
            model->SetName(m == 1 ? L"Model 1" : L"Model 2");
            model->SetAvailable(m == 1 || model2Available);
            md->GetModelInfos().Add(model);
        }
        // The part ids here match those GetGeometry gives: partIdOfGeometry1 (11 unless a test
        // changes it) for geometry 1, and 21 for geometry 2.
        for (int g = 1; g <= 2; ++g) {
            auto* geometry = new WqDataFEMGeometryInfo;
            geometry->GetGeometryIds().Add(g);
            auto* part = new WqDataFEMPartInfo;
            part->SetId(g == 1 ? partIdOfGeometry1 : 21);
            geometry->GetParts().Add(part);
            md->GetGeometryInfos().Add(geometry);
        }
        // Every state made here belongs to group 500, the group record added just below.
        auto addState = [&](int id, const wchar_t* name, std::vector<int> models, std::vector<int> geometries) {
            auto* state = new WqDataStateInfo;
            state->SetId(id);
            state->SetName(name);
            state->SetGroupId(500);
            for (int m : models)
                state->GetModelIds().Add(m);
            for (int g : geometries)
                state->GetGeometryIds().Add(g);
            md->GetStateInfos().Add(state);
        };
        auto* group = new WqDataStateInfo;
        group->SetId(500);
        group->SetGroup(true);
        group->SetName(L"Group");
        md->GetStateInfos().Add(group);
        // The ids start at 10 + stateIdShift. With shift 3 and five states they are 13 to 17,
        // while the names stay Step 1 to Step 5. Each of these states names models 1 and 2 and
        // geometries 1 and 2.
        for (int i = 0; i < m_stateCount; ++i) {
            const std::wstring name = L"Step " + std::to_wstring(i + 1);
            addState(10 + i + stateIdShift, name.c_str(), {1, 2}, {1, 2});
        }
        // Three fixed states follow the numbered ones: 100 names model 1 and geometry 2 only, 200
        // names nothing, and 300 names geometry -1.
        addState(100, L"Other geometry", {1}, {2});
        addState(200, L"No models", {}, {});
        addState(300, L"Negative geometry", {1}, {-1});

        // Returns the new info so a caller can set one more property on it, as the not-loaded and
        // scaled results below do.
        auto addResult = [&](int kind, int id, const wchar_t* name, std::vector<int> sections = {},
                             std::vector<int> models = {}) {
            auto* info = new WqDataResultInfo;
            info->SetId(id);
            info->SetName(name);
            info->SetType(kind);
            for (int s : sections)
                info->GetSectionIds().Add(s);
            for (int m : models)
                info->GetModelIds().Add(m);
            // Added to the list of its own kind through GetResultInfos(kind). A kind whose list is
            // missing is not handled here.
            md->GetResultInfos(kind)->Add(info);
            return info;
        };
        addResult(WQ_RESTYPE_SCALAR, SCALAR_PLAIN, L"Pressure");
        addResult(WQ_RESTYPE_SCALAR, SCALAR_SECTIONED, L"Stress", {0, 1});
        addResult(WQ_RESTYPE_SCALAR, SCALAR_MODEL_2, L"Model 2 only", {}, {2});
        addResult(WQ_RESTYPE_SCALAR, SCALAR_NOT_LOADED, L"Skipped")->SetLoadFlag(false);
        addResult(WQ_RESTYPE_VECTOR, VECTOR, L"Velocity");
        addResult(WQ_RESTYPE_TENSOR, TENSOR, L"Strain");
        addResult(WQ_RESTYPE_DISPLACEMENT, DISPLACEMENT, L"Displacement");
        addResult(WQ_RESTYPE_DISPLACEMENT, DISPLACEMENT_SCALED, L"Scaled")->SetDisplacementScale(displacementScale);
        addResult(WQ_RESTYPE_ELEMENT, ELEMENT, L"Particles");
        addResult(WQ_RESTYPE_VISIBILITY, VISIBILITY, L"Visible");
        // Transformations have their own info type and list, so they are not added through
        // addResult.
        auto* transformation = new WqDataTransformationInfo;
        transformation->SetId(TRANSFORMATION);
        transformation->SetName(L"Rotation");
        md->GetTransformationInfos().Add(transformation);
        // Section 2 is described, but no result lists it; SCALAR_SECTIONED lists only 0 and 1.
        for (int s = 0; s <= 2; ++s) {
            auto* section = new WqDataResultSectionInfo;
            section->SetId(s);
            section->SetName(s == 0 ? L"Top" : s == 1 ? L"Bottom" : L"Middle");
            md->GetResultSectionInfos().Add(section);
        }
        for (int id : {SET_A, SET_B}) {
            auto* set = new WqDataSetInfo;
            set->SetId(id);
            set->SetName(id == SET_A ? L"A" : L"B");
            md->GetSetInfos().Add(set);
        }
        // Set 99 has no name and is listed only while extraSet is set.
        if (extraSet) {
            auto* set = new WqDataSetInfo;
            set->SetId(99);
            md->GetSetInfos().Add(set);
        }
        return true;
    }
    bool GetGeometry(const WqFEMGeometrySpec& spec, WqDataFEMGeometry* geometry, WqProgress* progress,
                     WqError* error) override
    {
        // Counted per geometry id and before the failure check. The progress range and the spec
        // are recorded even when the read then fails.
        ++geometryReads[spec.m_geometryId];
        if (progress)
            geometryRange = WqIntPair(progress->GetRangeMin(), progress->GetRangeMax());
        lastGeometrySpec = spec;
        if (failGeometry) {
            WqError::Set(error, WQ_ERR_READ);
            return false;
        }
        // One part of kNodes nodes on the x axis at 0, 1, 2 and 3, with the same part id the meta
        // data gives that geometry.
        auto* part = new WqDataFEMPart;
        part->SetId(spec.m_geometryId == 1 ? partIdOfGeometry1 : 21);
        auto* nodes = new WqNodes(true);
        WqVectorArray coordinates;
        for (int i = 0; i < kNodes; ++i)
            coordinates.Add(WqVector(i, 0, 0));
        nodes->SetCoordinatesFrom(coordinates);
        part->SetNodes(nodes);
        geometry->AddPart(part);
        geometry->SetId(spec.m_geometryId);
        return true;
    }
    bool GetSet(const WqFEMSetSpec& spec, WqDataSet*, WqProgress*, WqError* error) override
    {
        ++setReads;
        // Stays -1 until the first GetSet call.
        lastSetGeometryCount = spec.GetNumGeometries();
        if (spec.m_setId == SET_B && failSetB) {
            WqError::Set(error, WQ_ERR_NOT_FOUND);
            return false;
        }
        return true;
    }
    bool GetScalar(const WqFEMResultSpec& spec, WqDataScalarResult* result, WqProgress* progress,
                   WqError* error) override
    {
        if (progress)
            resultRanges.emplace_back(progress->GetRangeMin(), progress->GetRangeMax());
        // Logged as "scalar <result>/<section>", for example "scalar 5/1".
        requests.push_back("scalar " + std::to_string(spec.m_resultId) + "/" + std::to_string(spec.m_sectionId));
        lastGeometryOfRequest = spec.GetGeometry();
        if (failScalar) {
            WqError::Set(error, WQ_ERR_READ);
            return false;
        }
        // The result is cut back to one part before part 0 is set, so a result object used for
        // several requests ends with exactly one part.
        result->RemovePartsFrom(1);
        auto* part = new CountedPartScalarResult;
        part->SetMapping(WQFEM_RESMAPPING_NODE);
        WqRealArray* values = new WqRealArray;
        for (int i = 0; i < kNodes; ++i)
            values->Add(spec.m_stateId + i);
        part->SetValues(values);
        result->SetPart(0, part);
        return true;
    }
    bool GetVector(const WqFEMResultSpec& spec, WqDataVectorResult* result, WqProgress*, WqError*) override
    {
        // Vector, tensor, transformation, visibility and element requests never fail. Only vectors
        // and displacements also fill in a part.
        requests.push_back("vector " + std::to_string(spec.m_resultId));
        result->RemovePartsFrom(1);
        auto* part = new CountedPartVectorResult;
        WqVectorArray* values = new WqVectorArray;
        for (int i = 0; i < kNodes; ++i)
            values->Add(WqVector(1, 2, 3));
        part->SetValues(values);
        result->SetPart(0, part);
        return true;
    }
    bool GetTensor(const WqFEMResultSpec& spec, WqDataTensorResult*, WqProgress*, WqError*) override
    {
        requests.push_back("tensor " + std::to_string(spec.m_resultId));
        return true;
    }
    bool GetDisplacement(const WqFEMResultSpec& spec, WqDataDisplacements* result, WqProgress*, WqError*) override
    {
        requests.push_back("displacement " + std::to_string(spec.m_resultId) + "/" + std::to_string(spec.m_sectionId));
        result->RemovePartsFrom(1);
        auto* part = new CountedPartDisplacements;
        auto* nodes = new WqNodes;
        WqVectorArray vectors;
        for (int i = 0; i < kNodes; ++i)
            vectors.Add(WqVector(0.5, 0, 0));
        // While undefinedDisplacement is set, the second node's y component becomes DBL_MAX and
        // the other nodes keep (0.5, 0, 0).
        if (undefinedDisplacement)
            vectors[1] = WqVector(0, DBL_MAX, 0);
        nodes->SetCoordinatesFrom(vectors);
        part->SetNodes(nodes);
        result->SetPart(0, part);
        return true;
    }
    bool GetTransformations(const WqFEMResultSpec& spec, WqDataTransformations*, WqProgress*, WqError*) override
    {
        requests.push_back("transformation " + std::to_string(spec.m_resultId));
        return true;
    }
    bool GetVisibility(const WqFEMResultSpec& spec, WqDataVisibilityResult*, WqProgress*, WqError* error) override
    {
        requests.push_back("visibility " + std::to_string(spec.m_resultId));
        // Keeps the error pointer the caller passed. The field starts at the marker value 1, which
        // this class never dereferences, so a test can tell a call with a null error from no call
        // at all.
        visibilityErrorHolder = error;
        return true;
    }
    bool GetElementResult(const WqFEMResultSpec& spec, WqDataElementResult*, WqProgress*, WqError*) override
    {
        requests.push_back("element " + std::to_string(spec.m_resultId));
        return true;
    }

    // Sums the per-id counts in geometryReads.
    int totalGeometryReads() const
    {
        int n = 0;
        for (const auto& entry : geometryReads)
            n += entry.second;
        return n;
    }

    static constexpr int kNodes = 4;
    int m_stateCount;
    int opens = 0;
    int metaDataReads = 0;
    int setReads = 0;
    int lastSetGeometryCount = -1;
    std::map<int, int> geometryReads;
    std::vector<std::string> requests;
    WqFEMGeometrySpec lastGeometrySpec;
    // Stays (-1, -1) until a geometry read gets a progress object.
    WqIntPair geometryRange{-1, -1};
    std::vector<std::pair<int, int>> resultRanges;
    const WqDataFEMGeometry* lastGeometryOfRequest = nullptr;
    WqError* visibilityErrorHolder = reinterpret_cast<WqError*>(1);
    bool failOpen = false;
    bool failMetaData = false;
    bool failGeometry = false;
    bool failScalar = false;
    bool failSetB = false;
    bool undefinedDisplacement = false;
    bool model2Available = false;
    bool extraSet = false;
    // Added to every numbered state id in GetMetaData.
    int stateIdShift = 0;
    int partIdOfGeometry1 = 11;
    float displacementScale = 1.0f;
};

// A fresh process-wide log manager with "mor.gzn.unstruct" at info level, for one test.
class LogScope
{
public:
    // The new manager is handed to setInstance for the length of the scope. Only the
    // "mor.gzn.unstruct" logger gets the given level, info by default.
    explicit LogScope(int level = gzn::Logger::LEVEL_INFO)
    {
        gzn::LogManager::setInstance(new gzn::LogManager);
        gzn::LogManager::instance()->logger("mor.gzn.unstruct")->setLevel(level);
    }
    // Clears the process-wide instance, so log calls made after the scope do not reach this test's
    // manager.
    ~LogScope() { gzn::LogManager::setInstance(nullptr); }
};

// Runs f with standard output captured and returns what it wrote.
template <typename F>
std::string captureLog(F&& f)
{
    // Uses gtest's internal capture, so only what f writes to standard output is returned.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

inline int countOccurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    // Each search resumes after the end of the last match, so matches never overlap: "aaaa" holds
    // "aa" twice, not three times.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace dbtest
