#pragma once
// PTC Mechanica analyses (kit-backed). So far: the option set before Init.
#include "MorImportCae/Readers/Vdm/VdmReader.h"

class PtcReader : public VdmReader
{
public:
    void setCreateMissingTets(bool create) { m_createMissingTets = create; }
    bool createMissingTets() const { return m_createMissingTets; }

protected:
    bool m_createMissingTets = false;
};
