/*
 * Decides which registered result calculators a database can use and turns each one into a derived
 * result with its own id. populateWithCompatibleResultCalculators must run first: it fills
 * m_entries, which both addDerivedResultInfos and getRequiredNativeResultIds read.
 * addDerivedResultInfos then publishes one result description per entry and appends the derived
 * ids to the states' result lists. For each state load, getRequiredNativeResultIds splits the
 * asked-for results into ids to read and calculators to run, and adds every selected calculator's
 * inputs to the reads. An entry's id is the base plus its registry index, so dropping a calculator
 * never renumbers the others.
 */
#include "LibUnstructGrid/database/WqOResultCalculatorManager.h"

#include "LibCore/gznAssert.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/database/WqOStateSpec.h"

#include <map>
#include <set>

// The logger comes from the shared log manager under the library's category; only its level and
// info output are used here.
WqResultCalculatorManager::WqResultCalculatorManager()
    : m_logger(gzn::LogManager::instance()->logger("mor.gzn.unstruct"))
{
}

WqResultCalculatorManager::~WqResultCalculatorManager()
{
    m_logger.reset();
    m_entries.clear();
}

void WqResultCalculatorManager::populateWithCompatibleResultCalculators(const WqResultCalculatorRegistry& registry,
                                                                        const WqDatabaseMetaData& metaData)
{
    // Clearing first makes a repeated call replace the entries instead of appending duplicates
    // with the same ids.
    m_entries.clear();
    const int count = registry.GetNumCalculators();
    for (int i = 0; i < count; ++i) {
        const gzn::String calculatorId = registry.GetCalculatorName(i);
        gzn::ref<WqResultCalculator> calculator;
        registry.CreateCalculator(calculator, i);
        // A null calculator from the registry (bad index or missing factory) counts as
        // incompatible and is only logged.
        if (calculator.notNull() && calculator->isCompatible(metaData)) {
            const int mapping = calculator->resultMapping();
            const int resultType = calculator->resultType();
            const int inputCount = calculator->inputCount();
            GZN_ASSERT(mapping != WQFEM_RESMAPPING_UNKNOWN);
            GZN_ASSERT(resultType == WQ_RESTYPE_SCALAR || resultType == WQ_RESTYPE_VECTOR ||
                       resultType == WQ_RESTYPE_TENSOR || resultType == WQ_RESTYPE_DISPLACEMENT);
            GZN_ASSERT(inputCount > 0);
            for (int k = 0; k < inputCount; ++k) {
                const int inputType = calculator->input(k).resultType;
                GZN_ASSERT(inputType == WQ_RESTYPE_SCALAR || inputType == WQ_RESTYPE_VECTOR ||
                           inputType == WQ_RESTYPE_TENSOR || inputType == WQ_RESTYPE_DISPLACEMENT);
            }
            // The id uses the registry index i, not the position in m_entries, so gaps appear: if
            // index 1 is rejected, the entries get 4242000 and 4242002.
            m_entries.push_back(Entry{WQ_DERIVED_RESULT_ID_BASE + i, calculator});
            // Logging costs string formatting, so it is skipped unless the level is above 2.
            if (m_logger->level() > 2)
                m_logger->info(gzn::String("Adding compatible result calculator, calculatorId: %1, resultName: %2")
                                   .arg(calculatorId)
                                   .arg(calculator->resultName()),
                               GZN_CODE_LOCATION);
        } else {
            if (m_logger->level() > 2)
                m_logger->info(gzn::String("Ignoring incompatible result calculator, calculatorId: ") + calculatorId,
                               GZN_CODE_LOCATION);
        }
    }
}

// Builds one description per entry in the meta data's list for its result kind, then gives every
// state the derived ids of each kind it already lists.
void WqResultCalculatorManager::addDerivedResultInfos(WqDatabaseMetaData* metaData)
{
    GZN_ASSERT(metaData);
    if (!metaData)
        return;
    // The derived ids are gathered per kind first so that each state receives them in one pass
    // after all descriptions exist.
    WqIntArray scalarIds, vectorIds, tensorIds, displacementIds;
    for (const Entry& entry : m_entries) {
        const int type = entry.calculator->resultType();
        WqDataResultInfoINPArray* infos = metaData->GetResultInfos(type);
        WqIntArray* ids = nullptr;
        switch (type) {
        case WQ_RESTYPE_SCALAR: ids = &scalarIds; break;
        case WQ_RESTYPE_VECTOR: ids = &vectorIds; break;
        case WQ_RESTYPE_TENSOR: ids = &tensorIds; break;
        case WQ_RESTYPE_DISPLACEMENT: ids = &displacementIds; break;
        default: break;
        }
        if (!infos || !ids)
            continue;  // refused when the calculator was accepted
        WqDataResultInfo* info = new WqDataResultInfo;
        info->SetId(entry.resultId);
        info->SetCalculated(true);
        info->SetName(WqString(entry.calculator->resultName()));
        info->SetType(type);
        info->SetMapping(entry.calculator->resultMapping());
        // On success the collection owns the description; only on a negative return is it deleted
        // here.
        if (infos->Add(info) < 0) {
            delete info;  // the collection could not take it
            continue;
        }
        // Only ids whose description was accepted reach the states, so a state never names a
        // result the meta data lacks.
        ids->Add(entry.resultId);
    }
    WqDataStateInfoINPArray& states = metaData->GetStateInfos();
    for (int s = 0; s < states.GetCount(); ++s) {
        WqDataStateInfo* state = states[s];
        if (!state)
            continue;
        const std::pair<WqDataStateInfo::ListKind, const WqIntArray*> lists[] = {
            {WqDataStateInfo::LIST_SCALAR, &scalarIds},
            {WqDataStateInfo::LIST_VECTOR, &vectorIds},
            {WqDataStateInfo::LIST_TENSOR, &tensorIds},
            {WqDataStateInfo::LIST_DISPLACEMENT, &displacementIds}};
        // A state receives ids only for kinds whose list already exists on it; a null list stays
        // null.
        for (const auto& list : lists)
            if (state->GetResultIds(list.first))
                for (int i = 0; i < list.second->GetCount(); ++i)
                    state->AddResultId(list.first, (*list.second)[i]);
    }
}

// Derived ids in the spec are turned into their calculators and those calculators' inputs; all
// other ids pass through unchanged as native reads.
void WqResultCalculatorManager::getRequiredNativeResultIds(const WqStateSpec& spec,
                                                           NativeResultIds* allRequiredNativeResultIds,
                                                           CalculatorList* requiredCalculators)
{
    GZN_ASSERT(allRequiredNativeResultIds);
    GZN_ASSERT(requiredCalculators);
    if (!allRequiredNativeResultIds || !requiredCalculators)
        return;
    NativeResultIds& native = *allRequiredNativeResultIds;

    // Maps each derived id to its position in m_entries; ids are unique because each comes from a
    // distinct registry index.
    std::map<int, int> positionOfId;
    for (size_t i = 0; i < m_entries.size(); ++i)
        positionOfId.emplace(m_entries[i].resultId, static_cast<int>(i));

    // A set of positions runs each calculator once even when its id is asked in several lists or
    // sections, and visits calculators in entry order.
    std::set<int> selected;
    // The section id of a derived pair is dropped; only its result id selects the calculator.
    auto splitPairs = [&](const WqResultIDArray* asked, WqResultIDArray& out) {
        if (!asked)
            return;
        for (int i = 0; i < asked->GetCount(); ++i) {
            const WqResultID pair = asked->GetAt(i);
            auto it = positionOfId.find(pair.resultId);
            if (it != positionOfId.end())
                selected.insert(it->second);
            else
                out.Add(pair);
        }
    };
    splitPairs(spec.m_pScalarResults, native.scalar);
    splitPairs(spec.m_pVectorResults, native.vector);
    splitPairs(spec.m_pTensorResults, native.tensor);
    // Displacements are plain ids, not (result, section) pairs, so they cannot use the pair
    // lambda.
    if (spec.m_pDisplacementResults) {
        const WqIntArray& asked = *spec.m_pDisplacementResults;
        for (int i = 0; i < asked.GetCount(); ++i) {
            auto it = positionOfId.find(asked[i]);
            if (it != positionOfId.end())
                selected.insert(it->second);
            else
                native.displacement.Add(asked[i]);
        }
    }

    for (int position : selected) {
        const Entry& entry = m_entries[static_cast<size_t>(position)];
        const int inputCount = entry.calculator->inputCount();
        for (int k = 0; k < inputCount; ++k) {
            const WqResultCalculatorInput input = entry.calculator->input(k);
            switch (input.resultType) {
            // Inputs are read with section -1, and AddUnique keeps one copy when several
            // calculators share an input or it was already asked for with that section.
            case WQ_RESTYPE_SCALAR: native.scalar.AddUnique(WqResultID(input.resultId, -1)); break;
            case WQ_RESTYPE_VECTOR: native.vector.AddUnique(WqResultID(input.resultId, -1)); break;
            case WQ_RESTYPE_TENSOR: native.tensor.AddUnique(WqResultID(input.resultId, -1)); break;
            case WQ_RESTYPE_DISPLACEMENT: native.displacement.AddUnique(input.resultId); break;
            default: GZN_FAIL("Invalid result type"); break;
            }
        }
        // The calculator is paired with its derived id and section -1, whatever section the caller
        // asked for.
        requiredCalculators->emplace_back(entry.calculator, WqResultID(entry.resultId, -1));
    }
}
