#pragma once
// The kit-backed reader of one format: what tells the formats apart (registry id, kit format
// code, description texts, file test, what Init and Close do on their own) stands in one row of
// the format table, and the format classes only pick their row. Formats with behaviour of their
// own override on top of this class.
#include "MorImportCae/Readers/Vdm/VdmReader.h"

#include <string>

struct vdm_DataFun;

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

// The format library of the reader kit that reads a format: its record is made by begin
// (null when memory is short), its operations installed into the kit interface object by
// install, and it is freed by end.
struct VdmKitLibrary
{
    void* (*begin)();
    void (*install)(void* library, vdm_DataFun* dataFun);
    void (*end)(void* library);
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
    const VdmKitLibrary* library; // null while the format's library is not part of the build
};

// The row of a format.
const VdmFormatInfo& vdmFormatInfo(VdmFormat format);

class VdmFormatReader : public VdmReader
{
public:
    explicit VdmFormatReader(VdmFormat format);
    // Closes the file before the library goes: the interface object still calls into it.
    ~VdmFormatReader() override;

    const VdmFormatInfo& formatInfo() const { return *m_info; }

    WqFEMReader* CreateInstance() override;
    bool GetReaderInfo(WqFEMReaderInfo& info) override;
    // Creates the format's library, opens the first file with the format code and initialises
    // the base; a failure of the base is handled as the format row says.
    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override;
    // Ends the library too when the format row says so; otherwise it lives until the
    // destructor. Always true.
    bool Close() override;
    bool isInterfaceFile(const std::wstring& path) override;

protected:
    // The end of Init while the format's kit library is not part of the build: logs that the
    // file cannot be read for that reason, sets code 5 and returns false.
    bool failLibraryNotBuilt(const WqStringArray& files, WqError* error);
    // Creates a new library record and installs it into the access object's interface object
    // (an earlier one is closed and ended first). False, nothing logged, when there is no
    // interface object, no library for the format or no memory.
    bool beginLibrary();
    // Closes the file and ends the library record when one is held.
    void endLibrary();
    void* library() const { return m_library; }
    // The kit format code the first file is opened with: the format row's.
    virtual int openFormatCode(const WqStringArray& files) const;
    // VdmReader::Init (without progress and error), with the format row's handling of a failure.
    bool initBase(const WqStringArray& files, WqError* error);
    // The first file's name in the kit's form (UTF-8); empty for an empty list.
    static std::string firstFileUtf8(const WqStringArray& files);

private:
    const VdmFormatInfo* m_info;
    void* m_library = nullptr;
};
