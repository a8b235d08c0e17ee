#pragma once
// Derived results (results computed from others) come from result calculators. The registry
// lists the calculator kinds that are available, each as a name and a factory; the result
// calculator manager of a database walks it to create the calculators that the database's
// results can feed.

#include "LibCore/gznObject.h"
#include "LibCore/gznString.h"

#include <vector>

class WqDatabaseMetaData;
class WqDataFEMModel;
struct WqResultID;

// One input of a calculator: a result kind (WqFEMResultType) and a result id.
struct WqResultCalculatorInput
{
    int resultType = 0;
    int resultId = -1;
};

// Computes one derived result, state by state, from results a reader delivers.
class WqResultCalculator : public gzn::Object
{
public:
    // True when every input the calculator needs is available in the meta data.
    virtual bool isCompatible(const WqDatabaseMetaData& metaData) = 0;
    // Display name, kind (WqFEMResultType) and mapping of the derived result.
    virtual gzn::String resultName() const = 0;
    virtual int resultType() const = 0;
    virtual int resultMapping() const = 0;
    virtual int inputCount() const = 0;
    virtual WqResultCalculatorInput input(int index) const = 0;
    // Computes the result for the model and stores it there under the given id pair.
    virtual bool compute(const WqResultID& resultId, bool averaging, WqDataFEMModel* model) = 0;
};

// Creates calculators of one kind.
class WqResultCalculatorFactory : public gzn::Object
{
public:
    virtual void createCalculator(gzn::ref<WqResultCalculator>& calculator) = 0;
};

class WqResultCalculatorRegistry : public gzn::Object
{
public:
    WqResultCalculatorRegistry() = default;
    ~WqResultCalculatorRegistry() override;

    // Appends an entry; the name is the calculator id text.
    void AddCalculator(const gzn::String& name, WqResultCalculatorFactory* factory);

    int GetNumCalculators() const { return static_cast<int>(m_entries.size()); }
    gzn::String GetCalculatorName(int index) const;
    // Lets the entry's factory create a calculator into the given reference.
    void CreateCalculator(gzn::ref<WqResultCalculator>& calculator, int index) const;

private:
    struct Entry
    {
        gzn::String name;
        gzn::ref<WqResultCalculatorFactory> factory;
    };
    std::vector<Entry> m_entries;
};
