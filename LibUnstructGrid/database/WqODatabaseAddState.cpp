// Loading one state of a database: models, their geometry (shared between states), sets,
// the asked-for results and the derived results.

#include "LibCore/gznTimer.h"
#include "LibUnstructGrid/fem/WqODataElementResult.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/reader/WqODataInterface.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/base/WqProgress.h"

#include <new>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace {

// Components and scale factors greater than this count as undefined; a value equal to it still
// counts as defined, because each test here uses a strict greater-than.
constexpr double kUndefinedValue = 1e308;

// Holds one reference to a freshly created result until the model takes its own.
template <class T>
class NewObject
{
public:
    // The reference taken here is dropped by the destructor at the end of the enclosing scope, so
    // a result the interface failed to fill is freed on every early return without the load code
    // tracking it.
    NewObject() : m_p(new T) { m_p->AddRef(); }
    ~NewObject() { m_p->Release(); }
    // Copying is deleted so that the single reference is released exactly once.
    NewObject(const NewObject&) = delete;
    NewObject& operator=(const NewObject&) = delete;
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }

private:
    T* m_p;
};

// A missing list counts as empty, so an absent request adds nothing to the work count and its loop
// runs zero times.
int countOf(const WqResultIDArray* list)
{
    return list ? list->GetCount() : 0;
}

// The same rule for plain id lists such as displacements, transformations and visibility results.
int countOf(const WqIntArray* list)
{
    return list ? list->GetCount() : 0;
}

// True when a part of the displacements holds a vector with a component above 1e308.
bool hasUndefinedDisplacement(const WqDataDisplacements& displacements)
{
    // Each part is checked on its own; a null part, or one without nodes or coordinates, is passed
    // over.
    for (int p = 0; p < displacements.GetNumParts(); ++p) {
        const WqDataPartDisplacements* part = displacements.GetPart(p);
        // Positions held as floats were made only from defined displacements.
        if (!part || part->GetFloatPositions())
            continue;
        const WqNodes* nodes = part->GetNodes();
        const WqVectorArray* vectors = nodes ? nodes->GetCoordinates() : nullptr;
        if (!vectors)
            continue;
        for (int i = 0; i < vectors->GetCount(); ++i) {
            // One component is enough: a vector whose y is infinite, or any value above 1e308,
            // makes the whole set undefined, and the first one found ends the scan.
            const WqVector& v = (*vectors)[i];
            if (v.x > kUndefinedValue || v.y > kUndefinedValue || v.z > kUndefinedValue)
                return true;
        }
    }
    // No part held an undefined component; this includes displacements with no parts at all.
    return false;
}

} // namespace

// Wraps AddStateUnchecked with the rollback of what it created and turns an allocation failure
// into a logged false.
bool WqDatabase::AddState(int stateId, const WqStateSpec& spec, bool reload, WqProgress* progress, WqError* error)
{
    if (LogsInfo())
        LogInfo(gzn::String("WqDatabase::AddState() called. Database ID: %1").arg(m_id), GZN_CODE_LOCATION);
    // Without an interface there is nothing to read; this returns success, and no state is
    // created.
    if (!m_pInterface)
        return true;

    // A failed call takes back what it created: a new state leaves the list again, new models
    // leave the state. Objects that were complete before the call stay.
    Created created;
    bool ok = false;
    // Only std::bad_alloc is caught here; it is logged like the explicit out-of-memory paths and
    // then handled like any other failed load.
    try {
        ok = AddStateUnchecked(stateId, spec, reload, progress, error, created);
    } catch (const std::bad_alloc&) {
        LogError(gzn::String("Out of memory loading state with ID: %1").arg(stateId), GZN_CODE_LOCATION);
        ok = false;
    }
    if (ok)
        return true;

    // The rollback is either-or: when the call created the state, removing the state takes its new
    // models with it, which is why AddStateUnchecked fills the model record only for a state that
    // already existed.
    if (created.state) {
        // A new state is the last entry of the list.
        for (int i = m_states.GetCount() - 1; i >= 0; --i)
            if (m_states[i] == created.state) {
                // The scan runs from the end because the new state was appended last; only the
                // first match from the end is removed.
                m_states.RemoveAt(i);
                break;
            }
    } else if (created.modelsOf) {
        // Each recorded model is searched for among the state's models from the end and removed
        // once; models that existed before the call are not in the record and stay, even when the
        // call already replaced their geometry or results.
        for (WqDataFEMModel* model : created.models)
            for (int m = created.modelsOf->GetNumModels() - 1; m >= 0; --m)
                if (created.modelsOf->GetModelAt(m) == model) {
                    created.modelsOf->RemoveModelAt(m);
                    break;
                }
    }
    // The reason is in the log and in the error holder where one was passed; the caller only sees
    // false.
    return false;
}

// Resolves the state description, finds or creates the state, then for each model resolves its
// geometry, reads each requested result kind and runs the calculators. Everything it creates is
// noted in record for AddState; it returns false at the first failure, leaving whatever was
// already loaded in place.
bool WqDatabase::AddStateUnchecked(int stateId, const WqStateSpec& spec, bool reload, WqProgress* progress,
                                   WqError* error, Created& record)
{
    gzn::Timer timer;
    // lap.lapTime() is called both to restart before a step and to read the time after it, so each
    // logged time covers one step.
    gzn::Timer lap;

    // Result lists: with calculators, the asked-for derived results become their inputs.
    const WqResultIDArray* scalarList = spec.m_pScalarResults;
    const WqResultIDArray* vectorList = spec.m_pVectorResults;
    const WqResultIDArray* tensorList = spec.m_pTensorResults;
    const WqIntArray* displacementList = spec.m_pDisplacementResults;
    const WqResultIDArray* elementList = spec.m_pElementResults;
    const WqIntArray* transformationList = spec.m_pTransformations;
    const WqIntArray* visibilityList = spec.m_pVisibilityResults;
    WqResultCalculatorManager::NativeResultIds native;
    WqResultCalculatorManager::CalculatorList calculators;
    // Without a calculator manager the lists of the spec are used as they are.
    if (m_calculatorManager.notNull()) {
        // The manager fills native with the stored result ids to read and calculators with the
        // derived results that are computed after the reads.
        m_calculatorManager->getRequiredNativeResultIds(spec, &native, &calculators);
        // A kind that was not asked for is still read when a selected calculator needs it as an
        // input; dropping it would let the calculator run without its input.
        scalarList = spec.m_pScalarResults || native.scalar.GetCount() > 0 ? &native.scalar : nullptr;
        // Example: a spec with no vector list whose calculator needs a vector gets native.vector
        // with that id and reads it; a spec with a vector list but an empty native.vector gets an
        // empty list and reads no vectors.
        vectorList = spec.m_pVectorResults || native.vector.GetCount() > 0 ? &native.vector : nullptr;
        tensorList = spec.m_pTensorResults || native.tensor.GetCount() > 0 ? &native.tensor : nullptr;
        // Element, transformation and visibility lists do not go through the manager and stay as
        // the spec gives them.
        displacementList =
            spec.m_pDisplacementResults || native.displacement.GetCount() > 0 ? &native.displacement : nullptr;
    }

    // The state description: the one after the last loaded is tried first.
    WqDatabaseMetaData& metaData = *m_pMetaData;
    const WqDataStateInfoINPArray& stateInfos = metaData.GetStateInfos();
    int infoIndex = -1;
    // m_stateCursor starts at -2, so next is -1 on the first call and the lookup falls through to
    // FindIndex; loading states in meta data order then takes the fast path each time, e.g. after
    // the state at position 3, a call for the id at position 4 skips the search.
    const int next = m_stateCursor + 1;
    if (next >= 0 && next < stateInfos.GetCount() && stateInfos[next] && stateInfos[next]->GetId() == stateId)
        infoIndex = next;
    else
        infoIndex = stateInfos.FindIndex(stateId);
    // Nothing has been created yet, so this failure needs no rollback.
    if (infoIndex < 0) {
        LogError("No state found or specified", GZN_CODE_LOCATION);
        return false;
    }
    // The cursor moves even when the load fails later; that only changes which position is tried
    // first on the next call.
    m_stateCursor = infoIndex;
    const WqDataStateInfo& stateInfo = *stateInfos[infoIndex];

    // The state object.
    WqDataState* state = nullptr;
    // The same position is tried in the state list, which matches when states were added in meta
    // data order from the start; otherwise the list's id lookup is used.
    if (infoIndex < m_states.GetCount() && m_states[infoIndex] && m_states[infoIndex]->GetId() == stateId)
        state = m_states[infoIndex];
    else
        state = m_states.FindById(stateId);
    if (!state) {
        WqDataState* created = new WqDataState;
        created->SetId(stateId);
        // Add returns -1 when the list cannot grow, and then the state is neither referenced nor
        // linked, so deleting it directly is the only cleanup needed.
        if (m_states.Add(created) < 0) {
            delete created;
            LogError(gzn::String("Out of memory loading state with ID: %1").arg(stateId), GZN_CODE_LOCATION);
            return false;
        }
        state = created;
        // Recording the new state makes AddState remove it again on failure, together with any
        // models added to it.
        record.state = created;
        if (LogsInfo())
            LogInfo(gzn::String("Adding a new state with id: %1").arg(stateId), GZN_CODE_LOCATION);
    }

    // Without explicit model ids every model in the meta data is tried; models the state leaves
    // out or that are unavailable are skipped below.
    WqIntArray modelIds;
    if (spec.m_pModelIds)
        modelIds = *spec.m_pModelIds;
    else
        metaData.GetModelIds(modelIds);

    // One progress step per requested entry, counting entries with negative ids and entries
    // skipped later. Example: 3 scalars and 2 vectors give a workCount of 5.
    const int workCount = countOf(scalarList) + countOf(vectorList) + countOf(tensorList) + countOf(elementList) +
                          countOf(displacementList) + countOf(transformationList) + countOf(visibilityList);
    // Read once, so node averaging after scalar and vector loads and in every calculator follows
    // the same interface setting.
    const bool averaging = m_pInterface->GetAveraging();

    for (int mi = 0; mi < modelIds.GetCount(); ++mi) {
        const int modelId = modelIds[mi];
        lap.lapTime();

        // The geometry the model uses in this state.
        const int geometryId = StateGeometryId(stateInfo, modelId);
        // A model the state leaves out is skipped; one it includes without naming a geometry fails
        // the whole state, even when earlier models already loaded.
        if (geometryId == kNotInState)
            continue;
        if (geometryId < 0) {
            LogError("No geometry found or specified.", GZN_CODE_LOCATION);
            return false;
        }

        const WqDataFEMModelInfo* modelInfo = metaData.FindModelInfo(modelId);
        // Models missing from the meta data or not available are skipped silently, before any
        // model object is created.
        if (!modelInfo || !modelInfo->IsAvailable())
            continue;

        WqDataFEMModel* model = state->GetModel(modelId);
        if (!model) {
            WqDataFEMModel* created = new WqDataFEMModel;
            created->SetId(modelId);
            if (state->AddModel(created) < 0) {
                delete created;
                LogError(gzn::String("Out of memory loading state with ID: %1").arg(stateId), GZN_CODE_LOCATION);
                return false;
            }
            model = created;
            // Models are recorded only when the state existed before the call; for a new state
            // AddState drops the whole state instead.
            if (!record.state) {
                record.modelsOf = state;
                record.models.push_back(created);
            }
        }

        // The first 5 percent covers the lookups; the geometry then takes the range up to 50, or
        // up to 100 when no results are asked for.
        WqProgress::SetPercent(progress, 5);

        // Geometry: reused from another state when one has it, read otherwise.
        bool present = false;
        WqDataFEMGeometry* geometry = model->GetGeometry();
        // The model's own geometry is kept when its id matches; otherwise a geometry with the id
        // from any loaded state, or one kept by KeepGeometriesFor, is shared with this model.
        if (geometry && geometry->GetId() == geometryId) {
            present = true;
        } else if (WqDataFEMGeometry* found = FindGeometry(geometryId)) {
            model->SetGeometry(found);
            present = true;
            if (LogsInfo())
                LogInfo(gzn::String("Geometry reused from another state. GeoID: %1").arg(geometryId),
                        GZN_CODE_LOCATION);
        }
        int resultsStart = 5;
        // reload forces a fresh read even when a geometry was found; only this model is given the
        // new object, other models keep theirs.
        if (!present || reload) {
            NewObject<WqDataFEMGeometry> loaded;
            // Example: with results to load the geometry takes progress 5 to 50 and the results 50
            // to 100; with none it takes 5 to 100.
            resultsStart = workCount > 0 ? 50 : 100;
            const WqIntPair saved = WqProgress::BeginSubRange(progress, 5, resultsStart);
            const WqFEMGeometrySpec geometrySpec(geometryId, stateId, modelId);
            lap.lapTime();
            // On failure the fresh geometry is released by NewObject and the model keeps whatever
            // geometry it already had or was just given.
            if (!m_pInterface->GetGeometry(geometrySpec, loaded.get(), progress, error)) {
                LogError("Error getting geometry from interface", GZN_CODE_LOCATION);
                return false;
            }
            WqProgress::EndSubRange(progress, saved);
            if (LogsInfo())
                LogInfo(gzn::String("Geometry loaded from current interface. GeoID: %1 Time used: %2")
                            .arg(geometryId)
                            .arg(lap.lapTime()),
                        GZN_CODE_LOCATION);
            // The local reference is dropped when the block ends; the geometry now lives through
            // the model.
            model->SetGeometry(loaded.get());
        }

        // Integer division: 50 percent over 3 requests gives a step of 16, ending at 98; with more
        // requests than remaining percent the step is 0 and progress stays at resultsStart until
        // the final SetPercent.
        const int step = workCount > 0 ? (100 - resultsStart) / workCount : 0;
        int position = resultsStart;
        // Narrows the progress range for one request and moves on afterwards.
        auto beginRequest = [&]() {
            // Each request gets its own subrange, so progress the interface reports is mapped into
            // that request's share.
            const WqIntPair saved = WqProgress::BeginSubRange(progress, position, position + step);
            lap.lapTime();
            return saved;
        };
        // Only called after a successful read, so entries that are skipped leave the position
        // where it is.
        auto endRequest = [&](const WqIntPair& saved) {
            WqProgress::EndSubRange(progress, saved);
            position += step;
        };
        // The lap time is read even when info logging is off, so the next measurement starts from
        // here.
        auto logLoaded = [&](const char* label, const WqDataResultInfo* info, bool named) {
            const double seconds = lap.lapTime();
            if (!LogsInfo())
                return;
            if (named)
                LogInfo(gzn::String(label).arg(info->GetName().ToGznString()), GZN_CODE_LOCATION);
            LogInfo(gzn::String("Load time %2").arg(seconds), GZN_CODE_LOCATION);
        };

        // This sits inside the model loop, so with several models the same set ids are passed to
        // AddSets once per model.
        if (spec.m_pSets && spec.m_pSets->GetCount() > 0) {
            AddSets(*spec.m_pSets, error);  // a failed set load does not fail the state
            if (LogsInfo())
                LogInfo("Adding new sets", GZN_CODE_LOCATION);
        }

        // Checks a requested section against the result's sections; false after logging.
        auto checkSection = [&](const WqDataResultInfo& info, int sectionId) {
            // Example: a result with sections {1, 2} accepts section 2 and rejects 3; a result
            // without sections accepts only -1.
            const WqIntArray& sections = info.GetSectionIds();
            if (sections.GetCount() > 0) {
                if (sections.Find(sectionId) >= 0)
                    return true;
                if (const WqDataResultSectionInfo* section = metaData.FindResultSectionInfo(sectionId))
                    LogError(gzn::String("Section \"%1\" not available for result \"%2\"")
                                 .arg(section->GetName().ToGznString())
                                 .arg(info.GetName().ToGznString()),
                             GZN_CODE_LOCATION);
                else
                    LogError(gzn::String("Illegal result section specified: %1").arg(sectionId), GZN_CODE_LOCATION);
                return false;
            }
            if (sectionId != -1) {
                LogError(gzn::String("Section %1 specified for results with no section information: \"%2\"")
                             .arg(sectionId)
                             .arg(info.GetName().ToGznString()),
                         GZN_CODE_LOCATION);
                return false;
            }
            return true;
        };
        // An empty model list means the result applies to every model.
        auto inModel = [&](const WqIntArray& resultModels) {
            return resultModels.GetCount() == 0 || resultModels.Find(modelId) >= 0;
        };
        // A state whose description lists its results of a kind has only those: the others get
        // no values in it and are not asked of the interface (a field that a time step lacks).
        auto inState = [&](WqDataStateInfo::ListKind kind, int resultId) {
            // A state with no list for the kind has every result of that kind.
            const WqIntArray* listed = stateInfo.GetResultIds(kind);
            return !listed || listed->Find(resultId) >= 0;
        };
        // The spec carries the model's current geometry, which is the one resolved or read above.
        auto resultSpec = [&](int resultId, int sectionId) {
            WqFEMResultSpec rs;
            rs.m_stateId = stateId;
            rs.m_modelId = modelId;
            rs.m_resultId = resultId;
            rs.m_sectionId = sectionId;
            rs.SetGeometry(model->GetGeometry());
            return rs;
        };

        // Scalar, vector and tensor results load alike; each kind brings its meta data type, its
        // messages, whether its load flag applies, its interface and model calls and what follows
        // the load. False when the state fails.
        auto loadResults = [&](const WqResultIDArray* list, int resType, WqDataStateInfo::ListKind listKind,
                               const char* missingText,
                               const char* failedText, const char* loadedText, bool honoursLoadFlag, auto get,
                               auto find, auto remove, auto add, auto afterLoad) {
            // get, find, remove and add are member pointers, so one body serves three kinds; the
            // result type is the pointee of whatever find returns.
            for (int i = 0; i < countOf(list); ++i) {
                const WqResultID key = list->GetAt(i);
                // Negative ids are skipped and are not a failure.
                if (key.resultId < 0)
                    continue;
                const WqDataResultInfo* info = metaData.FindResultInfo(resType, key.resultId);
                if (!info) {
                    LogError(gzn::String(missingText).arg(key.resultId), GZN_CODE_LOCATION);
                    // A missing description or a bad section fails the whole state, while results
                    // outside the model, unflagged scalars and results the state lacks are only
                    // skipped.
                    return false;
                }
                if (!checkSection(*info, key.sectionId))
                    return false;
                if (!inModel(info->GetModelIds()) || (honoursLoadFlag && !info->GetLoadFlag()) ||
                    !inState(listKind, key.resultId))
                    continue;
                // Without reload an existing result is kept and not read again.
                if (!reload && (model->*find)(key))
                    continue;
                NewObject<std::remove_pointer_t<decltype((model->*find)(key))>> result;
                const WqIntPair saved = beginRequest();
                if (!(m_pInterface->*get)(resultSpec(key.resultId, key.sectionId), result.get(), progress, error)) {
                    LogError(failedText, GZN_CODE_LOCATION);
                    return false;
                }
                endRequest(saved);
                logLoaded(loadedText, info, true);
                // Runs node averaging for scalars and vectors when the interface averages; tensors
                // get nothing.
                afterLoad(result.get());
                // Removing before adding replaces an earlier result with the same key, so a reload
                // leaves one entry per key.
                result->SetResultID(key);
                (model->*remove)(key);
                (model->*add)(result.get());
            }
            return true;
        };
        auto averageNodes = [&](auto* result) {
            if (averaging)
                result->ComputeNodeAverages(model->GetGeometry());
        };
        // Only scalars honour the load flag of the meta data; vectors and tensors are read
        // whenever asked for.
        if (!loadResults(scalarList, WQ_RESTYPE_SCALAR, WqDataStateInfo::LIST_SCALAR,
                         "Could not find meta data for scalar result with ID: %1",
                         "Error getting scalar result", "Scalar result %1", true, &WqDataInterface::GetScalar,
                         &WqDataFEMModel::FindScalarResult, &WqDataFEMModel::RemoveScalarResult,
                         &WqDataFEMModel::AddScalarResult, averageNodes))
            return false;
        if (!loadResults(vectorList, WQ_RESTYPE_VECTOR, WqDataStateInfo::LIST_VECTOR,
                         "Could not find meta data for vector result with ID: %1",
                         "Error getting vector result", "Vector result %1", false, &WqDataInterface::GetVector,
                         &WqDataFEMModel::FindVectorResult, &WqDataFEMModel::RemoveVectorResult,
                         &WqDataFEMModel::AddVectorResult, averageNodes))
            return false;
        // Stored results are all read before the calculators run at the end of the model's pass,
        // so their native inputs are in the model by then.
        if (!loadResults(tensorList, WQ_RESTYPE_TENSOR, WqDataStateInfo::LIST_TENSOR,
                         "Could not find meta data for tensor result with ID: %1",
                         "Error getting tensor result", "Tensor result %1", false, &WqDataInterface::GetTensor,
                         &WqDataFEMModel::FindTensorResult, &WqDataFEMModel::RemoveTensorResult,
                         &WqDataFEMModel::AddTensorResult, [](WqDataTensorResult*) {}))
            return false;

        // Displacements.
        for (int i = 0; i < countOf(displacementList); ++i) {
            const int id = (*displacementList)[i];
            if (id < 0)
                continue;
            const WqDataResultInfo* info = metaData.FindResultInfo(WQ_RESTYPE_DISPLACEMENT, id);
            if (!info) {
                LogError(gzn::String("Could not find meta data for displacement result with ID: %1").arg(id),
                         GZN_CODE_LOCATION);
                return false;
            }
            // Displacements have no sections; their request always uses section -1.
            if (!inModel(info->GetModelIds()) || !inState(WqDataStateInfo::LIST_DISPLACEMENT, id))
                continue;
            if (!reload && model->FindDisplacements(id))
                continue;
            NewObject<WqDataDisplacements> result;
            const WqIntPair saved = beginRequest();
            if (!m_pInterface->GetDisplacement(resultSpec(id, -1), result.get(), progress, error)) {
                LogError("Error getting displacement result", GZN_CODE_LOCATION);
                return false;
            }
            endRequest(saved);
            logLoaded(nullptr, info, false);
            // The check runs after the read, so an undefined field fails the whole state instead
            // of being skipped.
            if (hasUndefinedDisplacement(*result.get())) {
                LogError("Undefined displacement results are not allowed.", GZN_CODE_LOCATION);
                return false;
            }
            result->SetId(id);
            model->RemoveDisplacements(id);
            model->AddDisplacements(result.get());
            // A stored factor is applied only when the id has one at a valid position and the
            // factor is defined; other ids get no scale call.
            const int at = m_displacementScaleIds.Find(id);
            if (at >= 0 && at < m_displacementScaleFactors.GetCount() &&
                !(m_displacementScaleFactors[at] > kUndefinedValue))
                model->SetDisplacementScaleFactor(m_displacementScaleFactors[at], id, WqUndefinedResultID);
        }

        // Transformations.
        for (int i = 0; i < countOf(transformationList); ++i) {
            const int id = (*transformationList)[i];
            if (id < 0)
                continue;
            const WqDataTransformationInfo* info = metaData.FindTransformationInfo(id);
            if (!info) {
                LogError(gzn::String("Could not find meta data for transformation result with ID: %1").arg(id),
                         GZN_CODE_LOCATION);
                return false;
            }
            // Transformations are filtered by model only, not by the state's description.
            if (!inModel(info->GetModelIds()))
                continue;
            if (!reload && model->FindTransformations(id))
                continue;
            NewObject<WqDataTransformations> result;
            const WqIntPair saved = beginRequest();
            if (!m_pInterface->GetTransformations(resultSpec(id, -1), result.get(), progress, error)) {
                LogError(gzn::String("Error reading transformations from state with ID: %1.").arg(stateId),
                         GZN_CODE_LOCATION);
                return false;
            }
            endRequest(saved);
            const double seconds = lap.lapTime();
            if (LogsInfo()) {
                LogInfo(gzn::String("Tranformation result %1").arg(info->GetName().ToGznString()), GZN_CODE_LOCATION);
                LogInfo(gzn::String("Load time %2").arg(seconds), GZN_CODE_LOCATION);
            }
            result->SetId(id);
            model->RemoveTransformations(id);
            model->AddTransformations(result.get());
        }

        // Visibility results (requested without the error holder).
        for (int i = 0; i < countOf(visibilityList); ++i) {
            const int id = (*visibilityList)[i];
            if (id < 0)
                continue;
            const WqDataResultInfo* info = metaData.FindResultInfo(WQ_RESTYPE_VISIBILITY, id);
            if (!info) {
                LogError(gzn::String("Could not find meta data for visibility result with ID: %1").arg(id),
                         GZN_CODE_LOCATION);
                return false;
            }
            // Visibility results are filtered by the state's description only, not by model.
            if (!inState(WqDataStateInfo::LIST_VISIBILITY, id))
                continue;
            if (!reload && model->FindVisibilityResult(id))
                continue;
            NewObject<WqDataVisibilityResult> result;
            const WqIntPair saved = beginRequest();
            // On failure the caller's error holder gets no reason from the interface; only the log
            // records it.
            if (!m_pInterface->GetVisibility(resultSpec(id, -1), result.get(), progress, nullptr)) {
                LogError(gzn::String("Error reading visibility result from state with ID: %1.").arg(stateId),
                         GZN_CODE_LOCATION);
                return false;
            }
            endRequest(saved);
            logLoaded("Visibility result %1", info, true);
            result->SetId(id);
            model->RemoveVisibilityResult(id);
            model->AddVisibilityResult(result.get());
        }

        // Element results.
        for (int i = 0; i < countOf(elementList); ++i) {
            const WqResultID key = elementList->GetAt(i);
            if (key.resultId < 0)
                continue;
            const WqDataResultInfo* info = metaData.FindResultInfo(WQ_RESTYPE_ELEMENT, key.resultId);
            if (!info) {
                LogError(gzn::String("Could not find meta data for element result with ID: %1 in state ID: %2")
                             .arg(key.resultId)
                             .arg(stateId),
                         GZN_CODE_LOCATION);
                return false;
            }
            if (!checkSection(*info, key.sectionId))
                return false;
            // Element results follow the same rules as scalars, apart from the load flag, and keep
            // their section in the key.
            if (!inModel(info->GetModelIds()) || !inState(WqDataStateInfo::LIST_ELEMENT, key.resultId))
                continue;
            if (!reload && model->FindElementResult(key))
                continue;
            NewObject<WqDataElementResult> result;
            const WqIntPair saved = beginRequest();
            if (!m_pInterface->GetElementResult(resultSpec(key.resultId, key.sectionId), result.get(), progress,
                                                error)) {
                LogError("Error getting element result", GZN_CODE_LOCATION);
                return false;
            }
            endRequest(saved);
            logLoaded("Element result %1", info, true);
            result->SetResultID(key);
            model->RemoveElementResult(key);
            model->AddElementResult(result.get());
        }

        // Derived results.
        for (const auto& entry : calculators) {
            if (LogsInfo())
                LogInfo(gzn::String("Calculating result '%1' (resultId: %2)")
                            .arg(entry.first->resultName())
                            .arg(entry.second.resultId),
                        GZN_CODE_LOCATION);
            // Each calculator works on this model in place after all of the model's reads, with
            // the same averaging setting as the reads.
            entry.first->compute(entry.second, averaging, model);
        }
    }

    // Set to 100 at the end, whatever rounding or skipped requests left the position at.
    WqProgress::SetPercent(progress, 100);
    if (LogsInfo())
        LogInfo(gzn::String("AddState() done. Time used: %1").arg(timer.time()), GZN_CODE_LOCATION);
    // True also when every model was skipped.
    return true;
}
