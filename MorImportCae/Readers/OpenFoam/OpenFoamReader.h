#pragma once
// OpenFOAM cases (kit-backed). So far: the two options set before Init.
#include "MorImportCae/Readers/Vdm/VdmFormatReader.h"

class OpenFoamReader : public VdmFormatReader
{
public:
    OpenFoamReader() : VdmFormatReader(VdmFormat::OpenFoam) {}

    // Boundary faces stay in the geometry as their patches' parts.
    void setKeepBoundaryFaces(bool keep) { m_keepBoundaryFaces = keep; }
    bool keepBoundaryFaces() const { return m_keepBoundaryFaces; }
    // Every cell result gets a node-mapped copy named with " [node]".
    void setAddNodeResults(bool add) { m_addNodeResults = add; }
    bool addNodeResults() const { return m_addNodeResults; }

protected:
    bool m_keepBoundaryFaces = true;
    bool m_addNodeResults = true;
};
