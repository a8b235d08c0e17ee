#pragma once
// The base of the kit-backed readers. So far it holds the reader options that the CAE data
// source hands over before Init; the reading operations arrive with the kit bridge, and the
// two result-access switches then move into its access object.
#include "LibUnstructGrid/reader/WqOFEMReader.h"

#include <string>

class VdmReader : public WqFEMReader
{
public:
    VdmReader() = default;
    ~VdmReader() override = default;

    // The file test of the first file.
    bool CanOpen(const WqStringArray& files) override;
    // The capability flags every kit-backed reader shares; the format class adds its texts.
    bool GetReaderInfo(WqFEMReaderInfo& info) override;
    // Releases what Init opened; always true.
    bool Close() override;
    // The format's file test by name and content. Never throws; a file that cannot be read far
    // enough is refused.
    virtual bool isInterfaceFile(const std::wstring& path) = 0;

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
