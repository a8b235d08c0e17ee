// The reading side of the Qelm container: the input is a .qelm archive, opened from memory;
// the main document, its cases and databases, every database's table of contents and every
// block listed there are read, and every entry is extracted. The same bytes are then opened
// as a file through the Qelm data source (first and second case), which reads the meta data
// and loads the first state.
#include "fuzz/FuzzSupport.h"

#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "MorCore/values/DataStateSpec.h"
#include "MorUnstructGrid/DataSourceQelm.h"
#include "platform/zip/qzipArchive.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    QelmZipMemFile* memory = new QelmZipMemFile;
    memory->AddRef();
    memory->GetMemFile()->bytes().assign(data, data + size);
    {
        QelmAccess access;
        if (access.Open(memory, WQZIP_ACCESS_READONLY))
        {
            int cases = 0;
            if (access.GetNumCases(&cases))
            {
                for (int i = 0; i < cases && i < 16; ++i)
                {
                    QelmInfoCase info;
                    if (access.GetCase(i, &info))
                    {
                        gzn::ref<gzn::XmlDocument> document = gzn::XmlDocument::create();
                        access.ReadXmlFile(info.documentPath, document.p());
                    }
                }
            }
            int databases = 0;
            if (access.GetNumDatabases(&databases))
            {
                for (int i = 0; i < databases && i < 4; ++i)
                {
                    QelmInfoDatabase info;
                    if (!access.GetDatabaseByID(i + 1, &info) || info.id < 0)
                        continue;
                    QelmDatabase database(&access);
                    if (!database.Parse(info.documentPath, nullptr))
                        continue;
                    for (int type = 0; type < QELM_NUM_BLOCK_TYPES; ++type)
                        for (int b = 0; b < database.GetNumBlocks(type); ++b)
                            if (QelmBlock* block = database.GetBlock(type, b))
                                block->ReadBlock();
                }
            }
            WqString digest;
            access.CreateDigitalSignature(&digest);
            access.Close();
        }
    }
    WqRefCountClass::ReleaseSafe(memory);

    // The zip layer on its own: every entry extracted (to nowhere).
    qzip::MemFile raw;
    raw.bytes().assign(data, data + size);
    qzip::Archive zip;
    if (zip.open(&raw, qzip::OpenMode::ReadOnly))
    {
        for (std::size_t i = 0; i < zip.entryCount() && zip.isOpen(); ++i)
            zip.extract(i, [](const std::uint8_t*, std::size_t) { return true; }, 65536);
        zip.close();
    }
    // Through the data source, as a written file is reopened.
    fuzz::writeScratchFile("input.qelm", std::string(reinterpret_cast<const char*>(data), size));
    for (std::uint64_t caseIndex = 0; caseIndex < 2; ++caseIndex)
    {
        mor::PtrRef<mor::ug::DataSourceQelm> source(new mor::ug::DataSourceQelm(999));
        mor::ug::Error error;
        if (!source->openCase(fuzz::scratchPath("input.qelm").c_str(), caseIndex, &error))
            continue;
        const WqDatabaseMetaData* meta = source->wqDatabase() ? source->wqDatabase()->GetMetaData() : nullptr;
        if (meta && meta->GetStateInfos().GetCount() > 0 && meta->GetStateInfos().Get(0))
            source->loadState(meta->GetStateInfos().Get(0)->GetId(), mor::ug::DataStateSpec(), &error);
        source->close();
    }
    return 0;
}
