/*
 * Implements the per-element beam expansion store: the destructor frees the eccentricity array and
 * every owned shape, Resize sizes and resets the per-element arrays, and AddCrossSection appends a
 * shape whose position becomes its index.
 */
#include "LibUnstructGrid/beam/WqFEMElementExpansions.h"

#include "LibUnstructGrid/beam/WqBeamCrossSection.h"

WqFEMElementExpansions::WqFEMElementExpansions(int numEccentricitiesPerElement)
    : m_numEccentricitiesPerElement(numEccentricitiesPerElement)
{
}

WqFEMElementExpansions::~WqFEMElementExpansions()
{
    delete m_eccentricities;
    for (WqBeamCrossSection* shape : m_shapes)
        delete shape;
}

bool WqFEMElementExpansions::Resize(int elementCount, bool resetIndices)
{
    // A negative count is treated as 0, so the arrays end up empty instead of being given a
    // negative size.
    const int n = elementCount > 0 ? elementCount : 0;
    m_crossSectionIndex.Resize(n, -1, true);
    m_directions.Resize(n, -1, true);
    for (int i = 0; i < n; ++i) {
        if (resetIndices)
            m_crossSectionIndex[i] = -1;
        m_directions[i] = WqVector(0, 0, 0);
    }
    // The eccentricity array is created only when elements carry eccentricities, so
    // GetEccentricities stays null otherwise.
    if (m_numEccentricitiesPerElement > 0) {
        if (!m_eccentricities)
            m_eccentricities = new WqVectorArray();
        // The product is taken in 64 bits; for example, 1,000,000,000 elements with 3
        // eccentricities each exceeds INT32_MAX, and the array is then sized to 0 instead of to a
        // wrapped count.
        const int64_t count = static_cast<int64_t>(n) * m_numEccentricitiesPerElement;
        const int c = count > INT32_MAX ? 0 : static_cast<int>(count);
        m_eccentricities->Resize(c, -1, true);
        for (int i = 0; i < c; ++i)
            (*m_eccentricities)[i] = WqVector(0, 0, 0);
    }
    return true;
}

int WqFEMElementExpansions::AddCrossSection(WqBeamCrossSection* shape)
{
    m_shapes.push_back(shape);
    return static_cast<int>(m_shapes.size()) - 1;
}
