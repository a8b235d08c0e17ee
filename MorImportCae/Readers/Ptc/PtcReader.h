#pragma once
// PTC Mechanica analyses (kit-backed). So far: the option set before Init.
#include "MorImportCae/Readers/Vdm/VdmFormatReader.h"

class PtcReader : public VdmFormatReader
{
public:
    PtcReader() : VdmFormatReader(VdmFormat::Ptc) {}

    void setCreateMissingTets(bool create) { m_createMissingTets = create; }
    bool createMissingTets() const { return m_createMissingTets; }

protected:
    bool m_createMissingTets = false;
};
