/*
 * Keeps the calculator kinds in order of addition, each index giving one name and one factory; the
 * manager walks these indices. An out-of-range index yields an empty name or a reset calculator
 * reference instead of failing.
 */
#include "LibUnstructGrid/database/WqOResultCalculatorRegistry.h"

#include "LibCore/gznAssert.h"

WqResultCalculatorRegistry::~WqResultCalculatorRegistry()
{
    for (Entry& entry : m_entries)
        entry.factory.reset();
}

void WqResultCalculatorRegistry::AddCalculator(const gzn::String& name, WqResultCalculatorFactory* factory)
{
    m_entries.push_back(Entry{name, factory});
}

gzn::String WqResultCalculatorRegistry::GetCalculatorName(int index) const
{
    if (index < 0 || index >= GetNumCalculators())
        return gzn::String();
    return m_entries[static_cast<size_t>(index)].name;
}

void WqResultCalculatorRegistry::CreateCalculator(gzn::ref<WqResultCalculator>& calculator, int index) const
{
    if (index < 0 || index >= GetNumCalculators()) {
        calculator.reset();
        return;
    }
    const Entry& entry = m_entries[static_cast<size_t>(index)];
    GZN_ASSERT(entry.factory.notNull());
    if (entry.factory.isNull()) {
        // Continuing after an ignored assertion must not call through a null factory.
        calculator.reset();
        return;
    }
    // The factory fills the caller's reference; the registry keeps no calculator itself.
    entry.factory->createCalculator(calculator);
}
