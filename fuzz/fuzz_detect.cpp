// File detection: every registered reader's file test on the input, and the registry's choice
// among them. The input is a set of named files (fuzz/FuzzSupport.h): the name of the first,
// with its extension, is the name the tests see; the others stand beside it as the companions
// that some tests look for (series members, collections' data sets, result files).
#include "fuzz/FuzzSupport.h"

#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODataManager.h"
#include "LibUnstructGrid/reader/WqODataInterfaceCae.h"
#include "LibUnstructGrid/reader/WqOFEMReader.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/DataSourceCae_p.h"
#include "MorImportCae/ReaderRegistry.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const auto files = fuzz::splitNamedFiles(data, size);
    for (const auto& file : files)
        fuzz::writeScratchFile(file.first, file.second);
    const std::string path = fuzz::scratchPath(files[0].first);
    WqStringArray names;
    names.Add(WqString(std::wstring(path.begin(), path.end()).c_str()));

    int count = 0;
    const mor::imp::cae::ReaderTableRow* rows = mor::imp::cae::readerTable(&count);
    for (int i = 0; i < count; ++i)
    {
        std::unique_ptr<WqFEMReader> reader(rows[i].create(rows[i]));
        if (reader)
            reader->CanOpen(names);
    }
    mor::imp::cae::DataSourceCaePrivate::dataManager()->DetectInterfaceType(names);
    return 0;
}
