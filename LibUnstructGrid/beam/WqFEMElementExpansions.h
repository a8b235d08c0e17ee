#pragma once
// The beam expansion data of one part's elements: the cross-section shapes (a shape's
// position is its cross-section index), and per element its cross-section index (-1
// none), its direction vector and its eccentricities.
#include <vector>

#include "LibUnstructGrid/base/WqVector.h"
#include "LibUnstructGrid/storage/WqOArray.h"

class WqBeamCrossSection;

class WqFEMElementExpansions
{
public:
    explicit WqFEMElementExpansions(int numEccentricitiesPerElement);
    ~WqFEMElementExpansions();

    // Sizes the per-element arrays; directions and eccentricities (0, 0, 0), indices -1
    // when resetIndices.
    bool Resize(int elementCount, bool resetIndices);
    // Takes ownership (a null shape is kept as a null entry); returns its index.
    int AddCrossSection(WqBeamCrossSection* shape);
    void SetCrossSectionIndex(int element, int index) { m_crossSectionIndex[element] = index; }
    void SetDirection(int element, const WqVector& direction) { m_directions[element] = direction; }
    void SetEccentricity(int element, int k, const WqVector& eccentricity)
    {
        (*m_eccentricities)[element * m_numEccentricitiesPerElement + k] = eccentricity;
    }

    int GetNumCrossSections() const { return static_cast<int>(m_shapes.size()); }
    WqBeamCrossSection* GetCrossSection(int index) const { return m_shapes[static_cast<size_t>(index)]; }
    const WqIntArray& GetCrossSectionIndices() const { return m_crossSectionIndex; }
    const WqVectorArray& GetDirections() const { return m_directions; }
    const WqVectorArray* GetEccentricities() const { return m_eccentricities; }
    int GetNumEccentricitiesPerElement() const { return m_numEccentricitiesPerElement; }

private:
    WqFEMElementExpansions(const WqFEMElementExpansions&) = delete;
    WqFEMElementExpansions& operator=(const WqFEMElementExpansions&) = delete;

    std::vector<WqBeamCrossSection*> m_shapes;
    WqIntArray m_crossSectionIndex;
    WqVectorArray m_directions;
    WqVectorArray* m_eccentricities = nullptr;
    int m_numEccentricitiesPerElement;
};
