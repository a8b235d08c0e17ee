/*
 * Opens an Abaqus output database through the kit's Abaqus library. Init first checks that every
 * output-database library is on the path, then opens the file. When that open fails and the
 * library's upgrade value is not zero, it writes an upgraded copy, starts a fresh library and
 * opens the copy instead. The path that finally opened is what initBase receives, so later reads
 * and the reported file name follow the upgraded copy.
 */
#include "MorImportCae/Readers/Vdm/AbaqusOdbReader.h"

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/base/WqProgress.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOFile.h"
#include "MorCore/BannerCredit.h"
#include "MorImportCae/Readers/ReaderUtils.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "platform/odbapi/odbLibraries.h"
#include "platform/os/qpFileNames.h"

namespace {

// The libraries of the output-database API, in the order they are checked.
const wchar_t* const g_odbLibraries[] = {
    L"ABQSMAAbuBasicUtils.dll", L"ABQSMABasCoreUtils.dll", L"ABQSMABasShared.dll", L"ABQSMAOdbApi.dll",
    L"ABQSMAOdbAttrEO.dll",     L"ABQSMAOdbCore.dll",      L"ABQSMAOdbDdbOdb.dll", L"ABQSMABasAlloc.dll",
};

// Option bits of the Abaqus library for output databases read by this reader.
constexpr int kOdbOptions = 0x402000;

// Shared logger of the CAE import, used for every message of this file.
gzn::Logger* readerLogger()
{
    return gzn::LogManager::instance()->logger("mor.comp.ImportCae");
}

} // namespace

bool WqABAODBdllsOK(gzn::Logger* logger)
{
    // Every name is checked rather than stopping at the first missing one, so one run logs all
    // missing libraries.
    bool all = true;
    for (const wchar_t* name : g_odbLibraries)
    {
        if (odb_libraryFound(name))
            continue;
        all = false;
        if (logger)
            logger->error(gzn::String("Abaqus ODB DLL: '") + gzn::String(name) + gzn::String("' not found in path."),
                          GZN_CODE_LOCATION);
    }
    if (!all && logger)
        logger->error(gzn::String("Please contact ") + gzn::String(mor::SUPPORT_CONTACT) +
                          gzn::String(" to get the necessary Abaqus ODB libraries."),
                      GZN_CODE_LOCATION);
    return all;
}

WqString AbaqusOdbReader::upgradedName(const WqString& path)
{
    // Built from the directory part, the base name without extension, the suffix and the original
    // extension, so only the base name changes and the copy lands beside the input.
    WqString name = WqGetDirectory(path, true);
    name += WqGetFileName(path, false);
    name += WqString(L"_upg");
    name += WqGetFileExtension(path);
    return name;
}

bool AbaqusOdbReader::beginOdbLibrary()
{
    // beginLibrary sets up the library, and the options go onto the data function only after that,
    // so each new library, including the one started after an upgrade, carries them.
    if (!beginLibrary())
        return false;
    vdm_DataFunSetOptions(m_vdmAccess.dataFun(), kOdbOptions);
    return true;
}

bool AbaqusOdbReader::Init(const WqStringArray& files, WqProgress* progress, WqError* error)
{
    gzn::Logger* logger = readerLogger();
    // The library check comes before the file count is looked at, so a missing library is reported
    // even for an empty file list.
    if (!WqABAODBdllsOK(logger))
    {
        logger->error("ODB file not loaded: Abaqus ODB DLLs missing.", GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_OPEN);
        return false;
    }
    if (files.GetCount() < 1 || !beginOdbLibrary())
        return false;
    std::string path = firstFileUtf8(files);
    if (!m_vdmAccess.open(formatInfo().formatCode, path))
    {
        // Clears the data function's error flag left by the failed open, so the steps below do not
        // inherit it.
        vdm_DataFunError(m_vdmAccess.dataFun());
        int upgrade = 0;
        // The value read here decides the path: zero ends Init as a read error, and any other
        // value goes on to write an upgraded copy.
        vdm_ABALibGetInteger(static_cast<vdm_ABALib*>(library()), -1, &upgrade);
        if (upgrade == 0)
        {
            logger->error("Error opening file. Might need conversion", GZN_CODE_LOCATION);
            WqError::Set(error, WQ_ERR_READ);
            return false;
        }

        const WqString input = files.GetAt(0);
        const WqString upgraded = upgradedName(input);
        const std::string upgradedPath = ReaderUtils::fileNameBytes(upgraded);
        WqProgress::SetText(progress, WqString(L"Upgrading ODB file..."));
        vdm_ABALibUpgrade(static_cast<vdm_ABALib*>(library()), path.c_str(), upgradedPath.c_str());
        std::string kitError;
        // A report raised through the kit's error handler during the upgrade is taken here, so it
        // is logged with this failure and not left for a later call to find.
        const bool reported = VdmAccess::kitErrorPending(&kitError);
        if (vdm_DataFunError(m_vdmAccess.dataFun()) != 0 || reported)
        {
            if (reported)
                logger->error(gzn::String::fromUtf8(kitError.c_str()), GZN_CODE_LOCATION);
            logger->error("Error upgrading file.", GZN_CODE_LOCATION);
            WqError::Set(error, WQ_ERR_OPEN);
            return false;
        }
        logger->warning(gzn::String("ODB file '%1' is an old file and has been converted to: '%2'.")
                            .arg(gzn::String(qplatform::decodeFileNameUtf8(path.c_str()).c_str()))
                            .arg(gzn::String(upgraded.GetPtr())),
                        GZN_CODE_LOCATION);
        WqError::Set(error, WQ_ERR_NOT_FOUND); // the file read is not the one named
        // The library that met the old database is replaced by a fresh one for the new file.
        if (!beginOdbLibrary() || !m_vdmAccess.open(formatInfo().formatCode, upgradedPath))
        {
            logger->error("Error opening file.", GZN_CODE_LOCATION);
            WqError::Set(error, WQ_ERR_OPEN);
            return false;
        }
        // From here on the reader works on the upgraded copy, and initBase registers that name
        // instead of the input.
        path = upgradedPath;
    }
    WqStringArray opened;
    opened.Add(WqString(qplatform::decodeFileNameUtf8(path.c_str()).c_str()));
    return initBase(opened, error);
}
