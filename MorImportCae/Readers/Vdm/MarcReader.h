#pragma once
// Marc post files (kit-backed). So far: the option set before Init.
#include "MorImportCae/Readers/Vdm/VdmFormatReader.h"

class MarcReader : public VdmFormatReader
{
public:
    MarcReader() : VdmFormatReader(VdmFormat::Marc) {}

    // Adds nodal stress results ("Stress (ID %d) (nodes)") to the meta data.
    void setAddNodalStress(bool add) { m_addNodalStress = add; }
    bool addNodalStress() const { return m_addNodalStress; }

protected:
    bool m_addNodalStress = false;
};
