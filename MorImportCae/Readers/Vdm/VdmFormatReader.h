#pragma once
// The kit-backed reader of one format: what tells the formats apart (registry id, kit format
// code, description texts, file test, what Init and Close do on their own) stands in one row of
// the format table, and the format classes only pick their row. Formats with behaviour of their
// own override on top of this class.
#include "MorImportCae/Readers/Vdm/VdmReader.h"

#include <string>

enum class VdmFormat
{
    NastranOp2,
    AbaqusFil,
    Cgns,
    AnsysRst,
    Femap,
    Ideas,
    NastranDat,
    Fluent,
    AbaqusInp,
    AnsysCdb,
    AbaqusOdb,
    LsDynaK,
    LsDynaD3plot,
    OpenFoam,
    Marc,
    Ptc,
    Ensight,
    HyperWorks,
    TecplotPlt,
    Count
};

// What Init does when the base initialisation fails after the file was opened.
enum class VdmInitFailure
{
    LogAndCode, // logs "Error initializing reader" and sets code 5
    LogOnly,    // logs, sets no code
    Silent,     // returns false only
};

struct VdmFormatInfo
{
    VdmFormat format;
    int registryId;
    int formatCode; // the kit format code the library opens the file with
    const wchar_t* description; // the type name
    const wchar_t* fileFilter;
    const wchar_t* tag;         // the short name
    const wchar_t* name;        // the interface name
    int value1;                 // the two integers after the capability flags
    int value2;
    VdmInitFailure onBaseInitFailure;
    bool closeEndsLibrary; // otherwise the library lives until the destructor
    bool (*fileTest)(const std::wstring& path);
    WqFEMReader* (*create)(); // a new reader of the format's class
};

// The row of a format.
const VdmFormatInfo& vdmFormatInfo(VdmFormat format);

class VdmFormatReader : public VdmReader
{
public:
    explicit VdmFormatReader(VdmFormat format);

    const VdmFormatInfo& formatInfo() const { return *m_info; }

    WqFEMReader* CreateInstance() override;
    bool GetReaderInfo(WqFEMReaderInfo& info) override;
    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override;
    bool isInterfaceFile(const std::wstring& path) override;

protected:
    // The end of Init while the format's kit library is not part of the build: logs that the
    // file cannot be read for that reason, sets code 5 and returns false.
    bool failLibraryNotBuilt(const WqStringArray& files, WqError* error);

private:
    const VdmFormatInfo* m_info;
};
