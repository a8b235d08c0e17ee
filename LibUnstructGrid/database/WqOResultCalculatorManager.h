#pragma once
// The per-database part of the derived results: when the database opens it keeps the
// calculators that the meta data can feed and publishes one result description per
// calculator; when a state is loaded it splits the asked-for results into those to read
// and the calculators to run, adding the calculators' inputs to the reading.

#include "LibCore/gznLogManager.h"
#include "LibCore/gznObject.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/database/WqOResultCalculatorRegistry.h"
#include "LibUnstructGrid/base/WqValueTypes.h"

#include <utility>
#include <vector>

class WqDatabaseMetaData;
class WqStateSpec;

// Derived result ids are this base plus the calculator's position in the registry.
constexpr int WQ_DERIVED_RESULT_ID_BASE = 4242000;

class WqResultCalculatorManager : public gzn::Object
{
public:
    // The results to read from the interface so that the asked-for results and the
    // inputs of the selected calculators are present.
    struct NativeResultIds
    {
        WqResultIDArray scalar;
        WqResultIDArray vector;
        WqResultIDArray tensor;
        WqIntArray displacement;
    };
    using CalculatorList = std::vector<std::pair<gzn::ref<WqResultCalculator>, WqResultID>>;

    WqResultCalculatorManager();
    ~WqResultCalculatorManager() override;

    void populateWithCompatibleResultCalculators(const WqResultCalculatorRegistry& registry,
                                                 const WqDatabaseMetaData& metaData);
    void addDerivedResultInfos(WqDatabaseMetaData* metaData);
    // Appends to the lists (the caller passes empty ones).
    void getRequiredNativeResultIds(const WqStateSpec& spec, NativeResultIds* allRequiredNativeResultIds,
                                    CalculatorList* requiredCalculators);

    int GetNumEntries() const { return static_cast<int>(m_entries.size()); }
    int GetEntryResultId(int index) const { return m_entries[static_cast<size_t>(index)].resultId; }
    WqResultCalculator* GetEntryCalculator(int index) const { return m_entries[static_cast<size_t>(index)].calculator.p(); }

private:
    struct Entry
    {
        int resultId;
        gzn::ref<WqResultCalculator> calculator;
    };
    std::vector<Entry> m_entries;
    gzn::ref<gzn::Logger> m_logger;
};
