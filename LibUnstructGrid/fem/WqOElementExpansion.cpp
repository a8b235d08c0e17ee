#include "LibUnstructGrid/fem/WqOElementExpansion.h"

WqElementExpansionSet::~WqElementExpansionSet()
{
    // Shapes are deleted through their virtual destructor, then the lists go.
    m_expansions.DeleteItemsFrom(0, -1);
    m_vectors.Free();
    m_integers.Free();
}

int WqElementExpansionSet::AddExpansion(WqElementExpansion* pExpansion)
{
    return m_expansions.Add(pExpansion);
}
