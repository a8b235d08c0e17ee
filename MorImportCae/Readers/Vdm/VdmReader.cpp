#include "MorImportCae/Readers/Vdm/VdmReader.h"

#include "LibUnstructGrid/storage/WqOArray.h"

bool VdmReader::CanOpen(const WqStringArray& files)
{
    if (files.GetCount() < 1)
        return false;
    const wchar_t* first = files.GetAt(0).GetPtr();
    try
    {
        return isInterfaceFile(std::wstring(first ? first : L""));
    }
    catch (...)
    {
        return false;
    }
}

bool VdmReader::GetReaderInfo(WqFEMReaderInfo& info)
{
    info.capability1 = 0;
    info.capability2 = 0;
    info.capability3 = 0;
    info.supportsQuery = 1;
    info.capability5 = 1;
    info.capability6 = 0;
    info.elementNodeResults = 1;
    return true;
}

bool VdmReader::Close()
{
    return true;
}
