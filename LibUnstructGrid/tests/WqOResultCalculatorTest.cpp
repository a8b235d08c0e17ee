// The calculator registry and the per-database calculator manager, with test calculators.

#include "DatabaseTestSupport.h"
#include "LibUnstructGrid/database/WqOResultCalculatorManager.h"
#include "LibUnstructGrid/database/WqOResultCalculatorRegistry.h"

#include <stdexcept>

namespace wq_o_result_calculator_test {

using namespace dbtest;

namespace {

// Switches failed assertions to throwing while it lives and restores the previous action when
// destroyed, so a later test does not inherit the throwing mode.
class ScopedThrowAction
{
public:
    ScopedThrowAction() : m_previous(gzn::failedAssertAction()) { gzn::setFailedAssertAction(gzn::THROW); }
    ~ScopedThrowAction() { gzn::setFailedAssertAction(m_previous); }

private:
    gzn::FailedAssertAction m_previous;
};

// Everything a TestCalculator reports about itself; the tests copy one setup and adjust it per
// calculator.
struct CalculatorSetup
{
    bool compatible = true;
    int type = WQ_RESTYPE_SCALAR;
    int mapping = WQFEM_RESMAPPING_NODE;
    std::vector<WqResultCalculatorInput> inputs;
    const char* name = "Derived";
};

// A calculator whose answers come straight from its setup. compute only bumps the shared counter
// and records the id and model it was given.
class TestCalculator : public WqResultCalculator
{
public:
    TestCalculator(const CalculatorSetup& setup, int* computeCount) : m_setup(setup), m_computeCount(computeCount) {}
    bool isCompatible(const WqDatabaseMetaData&) override { return m_setup.compatible; }
    gzn::String resultName() const override { return m_setup.name; }
    int resultType() const override { return m_setup.type; }
    int resultMapping() const override { return m_setup.mapping; }
    int inputCount() const override { return static_cast<int>(m_setup.inputs.size()); }
    WqResultCalculatorInput input(int index) const override { return m_setup.inputs[static_cast<size_t>(index)]; }
    bool compute(const WqResultID& id, bool, WqDataFEMModel* model) override
    {
        ++*m_computeCount;
        lastId = id;
        lastModel = model;
        return true;
    }
    WqResultID lastId;
    WqDataFEMModel* lastModel = nullptr;

private:
    CalculatorSetup m_setup;
    int* m_computeCount;
};

// Each createCalculator call builds a new TestCalculator from the stored setup, and all of them
// share one compute counter.
class TestFactory : public WqResultCalculatorFactory
{
public:
    TestFactory(const CalculatorSetup& setup, int* computeCount) : m_setup(setup), m_computeCount(computeCount) {}
    void createCalculator(gzn::ref<WqResultCalculator>& calculator) override
    {
        calculator = new TestCalculator(m_setup, m_computeCount);
    }

private:
    CalculatorSetup m_setup;
    int* m_computeCount;
};

// A scalar result derived from vector result 7 and scalar result 2.
CalculatorSetup scalarFromVectorAndScalar()
{
    CalculatorSetup s;
    s.inputs = {{WQ_RESTYPE_VECTOR, 7}, {WQ_RESTYPE_SCALAR, 2}};
    return s;
}

} // namespace

TEST(WqResultCalculatorRegistry, EntriesAndFactories)
{
    LogScope log;
    gzn::ref<WqResultCalculatorRegistry> registry(new WqResultCalculatorRegistry);
    EXPECT_EQ(registry->GetNumCalculators(), 0);
    WqResultCalculatorManager manager;
    WqDatabaseMetaData md;
    manager.populateWithCompatibleResultCalculators(*registry, md);
    EXPECT_EQ(manager.GetNumEntries(), 0);

    int computed = 0;
    registry->AddCalculator("calc.a", new TestFactory(scalarFromVectorAndScalar(), &computed));
    // An entry with no factory is still counted and named; only creating a calculator from it
    // fails.
    registry->AddCalculator("calc.none", nullptr);
    EXPECT_EQ(registry->GetNumCalculators(), 2);
    EXPECT_EQ(registry->GetCalculatorName(0), gzn::String("calc.a"));
    gzn::ref<WqResultCalculator> calculator;
    registry->CreateCalculator(calculator, 0);
    ASSERT_TRUE(calculator.notNull());
    EXPECT_EQ(calculator->inputCount(), 2);

    // From here on a failed check throws std::logic_error, whose message names the condition that
    // failed.
    ScopedThrowAction throwing;
    try {
        registry->CreateCalculator(calculator, 1);
        FAIL() << "an entry without factory must fail the check";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("entry.factory.notNull()"), std::string::npos) << e.what();
    }
}

TEST(WqResultCalculatorManager, KeepsCompatibleCalculatorsWithRegistryPositionIds)
{
    LogScope log;
    int computed = 0;
    gzn::ref<WqResultCalculatorRegistry> registry(new WqResultCalculatorRegistry);
    CalculatorSetup incompatible = scalarFromVectorAndScalar();
    incompatible.compatible = false;
    CalculatorSetup vectorResult = scalarFromVectorAndScalar();
    vectorResult.type = WQ_RESTYPE_VECTOR;
    vectorResult.name = "Derived vector";
    // These are registry positions 0, 1 and 2; each derived result id is 4242000 plus the
    // position.
    registry->AddCalculator("first", new TestFactory(scalarFromVectorAndScalar(), &computed));
    registry->AddCalculator("second", new TestFactory(incompatible, &computed));
    registry->AddCalculator("third", new TestFactory(vectorResult, &computed));
    WqDatabaseMetaData md;
    // State 1 gives no result lists at all, while state 2 has empty scalar and vector lists.
    auto* nullLists = new WqDataStateInfo;
    nullLists->SetId(1);
    md.GetStateInfos().Add(nullLists);
    auto* emptyLists = new WqDataStateInfo;
    emptyLists->SetId(2);
    WqIntArray empty;
    emptyLists->SetScalarResultIds(&empty);
    emptyLists->SetVectorResultIds(&empty);
    md.GetStateInfos().Add(emptyLists);

    WqResultCalculatorManager manager;
    const std::string out = captureLog([&] { manager.populateWithCompatibleResultCalculators(*registry, md); });
    ASSERT_EQ(manager.GetNumEntries(), 2);
    // The incompatible second entry is skipped but keeps its position, so the third gets 4242002
    // and not 4242001.
    EXPECT_EQ(manager.GetEntryResultId(0), 4242000);
    EXPECT_EQ(manager.GetEntryResultId(1), 4242002);
    EXPECT_NE(out.find("Adding compatible result calculator, calculatorId: first, resultName: Derived"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Ignoring incompatible result calculator, calculatorId: second"), std::string::npos);

    // Adds one result info per manager entry to the meta data and appends each derived id to the
    // state lists that exist.
    manager.addDerivedResultInfos(&md);
    const WqDataResultInfo* scalar = md.FindResultInfo(WQ_RESTYPE_SCALAR, 4242000);
    ASSERT_NE(scalar, nullptr);
    EXPECT_TRUE(scalar->IsCalculated());
    EXPECT_TRUE(scalar->GetName() == WqString(L"Derived"));
    EXPECT_EQ(scalar->GetMapping(), WQFEM_RESMAPPING_NODE);
    ASSERT_NE(md.FindResultInfo(WQ_RESTYPE_VECTOR, 4242002), nullptr);
    // A description that states nothing for a kind gets no list; an empty list gets the ids.
    EXPECT_EQ(nullLists->GetScalarResultIds(), nullptr);
    ASSERT_NE(emptyLists->GetScalarResultIds(), nullptr);
    EXPECT_EQ(emptyLists->GetScalarResultIds()->GetCount(), 1);
    EXPECT_EQ((*emptyLists->GetScalarResultIds())[0], 4242000);
    EXPECT_EQ((*emptyLists->GetVectorResultIds())[0], 4242002);
    // Neither calculator yields a tensor, so the tensor list stays absent.
    EXPECT_EQ(emptyLists->GetTensorResultIds(), nullptr);
}

TEST(WqResultCalculatorManager, SplitsAskedResultsIntoNativeOnesAndCalculators)
{
    LogScope log;
    int computed = 0;
    gzn::ref<WqResultCalculatorRegistry> registry(new WqResultCalculatorRegistry);
    registry->AddCalculator("first", new TestFactory(scalarFromVectorAndScalar(), &computed));
    WqDatabaseMetaData md;
    WqResultCalculatorManager manager;
    manager.populateWithCompatibleResultCalculators(*registry, md);

    WqResultIDArray scalars;
    scalars.Add(WqResultID(4242000, 3));
    scalars.Add(WqResultID(2, 1));
    scalars.Add(WqResultID(4242000, -1));  // asked twice: run once
    WqStateSpec spec;
    spec.m_pScalarResults = &scalars;
    WqResultCalculatorManager::NativeResultIds native;
    WqResultCalculatorManager::CalculatorList calculators;
    // Native ids go to the per-kind lists and each derived id to the calculator list, which holds
    // one entry although two requests name it.
    manager.getRequiredNativeResultIds(spec, &native, &calculators);
    ASSERT_EQ(native.scalar.GetCount(), 2);
    // The natively requested scalar 2 at state 1 stays as it was asked; the calculator inputs,
    // scalar 2 and vector 7, are added with state -1.
    EXPECT_EQ(native.scalar.GetAt(0), WqResultID(2, 1));
    EXPECT_EQ(native.scalar.GetAt(1), WqResultID(2, -1));
    ASSERT_EQ(native.vector.GetCount(), 1);
    EXPECT_EQ(native.vector.GetAt(0), WqResultID(7, -1));
    EXPECT_EQ(native.tensor.GetCount(), 0);
    EXPECT_EQ(native.displacement.GetCount(), 0);
    ASSERT_EQ(calculators.size(), 1u);
    // The single calculator entry carries state -1 even though one request named state 3.
    EXPECT_EQ(calculators[0].second, WqResultID(4242000, -1));
}

TEST(WqResultCalculatorManager, InvalidInputKindIsReported)
{
    LogScope log;
    int computed = 0;
    CalculatorSetup visibilityInput;
    // Visibility is not an accepted input kind for a calculator.
    visibilityInput.inputs = {{WQ_RESTYPE_VISIBILITY, 1}};
    gzn::ref<WqResultCalculatorRegistry> registry(new WqResultCalculatorRegistry);
    registry->AddCalculator("bad", new TestFactory(visibilityInput, &computed));
    WqDatabaseMetaData md;
    WqResultCalculatorManager manager;
    {
        // Under CONTINUE the failed check is only reported, so the calculator is still registered
        // and the later split reaches the bad input.
        gzn::FailedAssertAction previous = gzn::failedAssertAction();
        gzn::setFailedAssertAction(gzn::CONTINUE);
        manager.populateWithCompatibleResultCalculators(*registry, md);  // accepted after the check
        gzn::setFailedAssertAction(previous);
    }
    ASSERT_EQ(manager.GetNumEntries(), 1);
    WqIntArray displacements;
    displacements.Add(4242000);
    WqStateSpec spec;
    // Here the derived id is requested as a displacement result.
    spec.m_pDisplacementResults = &displacements;
    WqResultCalculatorManager::NativeResultIds native;
    WqResultCalculatorManager::CalculatorList calculators;
    ScopedThrowAction throwing;
    // Resolving the visibility input fails a check, which now throws.
    EXPECT_THROW(manager.getRequiredNativeResultIds(spec, &native, &calculators), std::logic_error);
}

TEST(WqResultCalculatorManager, DatabaseRunsCalculatorsForAskedDerivedResults)
{
    LogScope log;
    int computed = 0;
    CalculatorSetup setup;
    setup.inputs = {{WQ_RESTYPE_VECTOR, VECTOR}, {WQ_RESTYPE_SCALAR, SCALAR_PLAIN}};
    gzn::ref<WqResultCalculatorRegistry> registry(new WqResultCalculatorRegistry);
    registry->AddCalculator("derived", new TestFactory(setup, &computed));
    FakeInterface* fake = new FakeInterface;
    WqDatabase* db = new WqDatabase(fake);
    // The test holds one reference and gives it up with Release at the end.
    db->AddRef();
    db->SetResultCalculatorRegistry(registry);
    // Opening builds the calculator manager from the registry and adds the derived result info to
    // the meta data.
    ASSERT_TRUE(db->Open());
    ASSERT_NE(db->GetResultCalculatorManager(), nullptr);
    EXPECT_NE(db->GetMetaData()->FindResultInfo(WQ_RESTYPE_SCALAR, 4242000), nullptr);

    WqResultIDArray scalars;
    scalars.Add(WqResultID(4242000, 2));
    WqStateSpec spec;
    spec.m_pScalarResults = &scalars;
    const std::string out = captureLog([&] { EXPECT_TRUE(db->AddState(12, spec, false)); });
    const std::vector<std::string> expected = {"scalar 1/-1", "vector 2"};
    // The fake records each native read it serves, and both calculator inputs were read once
    // before compute ran.
    EXPECT_EQ(fake->requests, expected);
    EXPECT_EQ(computed, 1);
    EXPECT_NE(out.find("Calculating result 'Derived' (resultId: 4242000)"), std::string::npos) << out;
    // Derived results are computed again on every call: no presence check.
    EXPECT_TRUE(db->AddState(12, spec, false));
    // The second call computes again but reads no more native data, so the request list stays at
    // two.
    EXPECT_EQ(computed, 2);
    EXPECT_EQ(fake->requests.size(), 2u);

    // An update of the meta data keeps the manager.
    WqResultCalculatorManager* manager = db->GetResultCalculatorManager();
    EXPECT_TRUE(db->UpdateMetaData());
    // The manager pointer is the same after the update, so its entries survive it.
    EXPECT_EQ(db->GetResultCalculatorManager(), manager);
    db->Release();
}

} // namespace wq_o_result_calculator_test
