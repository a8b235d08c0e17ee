// The reading side of the Qelm container: the input is a .qelm archive, opened from memory;
// the main document, its cases and databases, every database's table of contents and every
// block listed there are read, and every entry is extracted.
#include "fuzz/FuzzSupport.h"

#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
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
    return 0;
}
