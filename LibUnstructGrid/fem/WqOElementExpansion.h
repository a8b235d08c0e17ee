#pragma once

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"

// One beam cross-section shape swept along an element. The shapes themselves are
// filled in by the legacy property layer; the element container only owns them.
class WqElementExpansion
{
public:
    WqElementExpansion() {}
    virtual ~WqElementExpansion() {}

private:
    WqElementExpansion(const WqElementExpansion&) = delete;
    WqElementExpansion& operator=(const WqElementExpansion&) = delete;
};

// The cross-section shapes of an element container, with the per-element vectors and
// integers that place them. Destroying the set deletes every shape it holds.
class WqElementExpansionSet
{
public:
    WqElementExpansionSet() {}
    virtual ~WqElementExpansionSet();

    // Takes ownership of the shape; returns its index or -1.
    int AddExpansion(WqElementExpansion* pExpansion);
    int GetNumExpansions() const { return m_expansions.GetCount(); }
    WqElementExpansion* GetExpansion(int index) const { return m_expansions[index]; }

    WqVectorArray& GetVectors() { return m_vectors; }
    WqIntArray& GetIntegers() { return m_integers; }

private:
    WqElementExpansionSet(const WqElementExpansionSet&) = delete;
    WqElementExpansionSet& operator=(const WqElementExpansionSet&) = delete;

    WqAIP<WqElementExpansion*, WqANRC> m_expansions;
    WqVectorArray m_vectors;
    WqIntArray m_integers;
};
