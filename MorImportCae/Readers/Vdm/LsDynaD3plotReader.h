#pragma once
// LS-DYNA state databases (the d3plot family), kit-backed. The database stores the node
// coordinates of every state; they stand for the displacements, and GetDisplacements hands
// them over as the nodes' positions in the state.
#include "MorImportCae/Readers/Vdm/VdmFormatReader.h"

class LsDynaD3plotReader : public VdmFormatReader
{
public:
    LsDynaD3plotReader();

    // The coordinates of the requested state as one group of node positions.
    bool GetDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement, WqProgress* progress,
                          WqError* error) override;
};
