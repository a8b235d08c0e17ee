#pragma once
// The base of the kit-backed readers. So far it holds the reader options that the CAE data
// source hands over before Init; the reading operations arrive with the kit bridge, and the
// two result-access switches then move into its access object.
#include "LibUnstructGrid/reader/WqOFEMReader.h"

class VdmReader : public WqFEMReader
{
public:
    VdmReader() = default;
    ~VdmReader() override = default;

    void clearElementTypeFilter() { m_elementTypeFilter = 0; }
    // Elements whose kit element-kind bit is in the filter are not read.
    void addElementTypeFilter(unsigned int bits) { m_elementTypeFilter |= bits; }
    unsigned int elementTypeFilter() const { return m_elementTypeFilter; }

    // Results that share a name get distinct names.
    void setUniqueResultNames(bool unique) { m_uniqueResultNames = unique; }
    bool uniqueResultNames() const { return m_uniqueResultNames; }

    void setUseDefinedStatus(bool on) { m_useDefinedStatus = on; }
    bool useDefinedStatus() const { return m_useDefinedStatus; }
    void setTransformToGlobal(bool on) { m_transformToGlobal = on; }
    bool transformToGlobal() const { return m_transformToGlobal; }

protected:
    unsigned int m_elementTypeFilter = 0;
    bool m_uniqueResultNames = false;
    bool m_useDefinedStatus = false;
    bool m_transformToGlobal = true;
};
