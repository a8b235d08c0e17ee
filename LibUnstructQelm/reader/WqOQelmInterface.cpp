/*
 * Implements the Qelm reader's opening and block lookups. Open splits an optional case id off the
 * file name, opens the archive through m_qelmAccess, checks the password, picks the case and its
 * database, and parses that database into m_database. The lookups scan m_database's blocks and
 * answer null or false while no database exists, so Open must succeed before they find anything.
 * The case id that Open stores in m_caseId limits legacy item lookups to the opened case. Failures
 * in Open go through QELM_IF_FAIL with the error codes listed in the header.
 */
#include "LibUnstructQelm/reader/WqOQelmInterface.h"

#include <climits>
#include <cstdlib>
#include <new>

#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/base/WqProgress.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/reader/WqOQelmInterface_p.h"

namespace {

// The case id after the '|' of an Open name: decimal with optional white space around it
// and anything after the number ignored. INT_MAX stands for "no number".
int ParseCaseId(const WqString& text)
{
    // A null text pointer counts as no number. Leading white space and one sign are skipped.
    // Parsing stops at the first non-digit, so "  12abc" gives 12, " -3" gives -3, and "x" or ""
    // gives INT_MAX.
    const wchar_t* p = text.GetPtr();
    if (!p)
        return INT_MAX;
    while (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n')
        ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+') {
        negative = *p == L'-';
        ++p;
    }
    if (*p < L'0' || *p > L'9')
        return INT_MAX;
    long long value = 0;
    while (*p >= L'0' && *p <= L'9') {
        value = value * 10 + (*p - L'0');
        // Checking after every digit keeps value at most INT_MAX * 10 + 9, far inside long long.
        // Because the magnitude is checked before the sign is applied, "-2147483648" is also
        // rejected.
        if (value > INT_MAX)
            return INT_MAX;  // does not fit: no usable case id
        ++p;
    }
    // A negative result such as -1 is allowed, and Open then treats it as "first case".
    return static_cast<int>(negative ? -value : value);
}

} // namespace

WqDataQelmInterface::WqDataQelmInterface()
    : WqDataInterface(WQ_INTERFACE_QELM),
      m_qelmAccess(new QelmAccess()),
      m_logger(gzn::LogManager::instance()->logger("mor.gzn.unstruct.qelm"))
{
}

WqDataQelmInterface::~WqDataQelmInterface()
{
    // The archive is closed before anything is freed. m_database was constructed with
    // m_qelmAccess, so it is deleted before the access object.
    if (!m_qelmAccess->IsClosed())
        m_qelmAccess->Close();
    delete m_database;
    m_database = nullptr;
    delete m_qelmAccess;
    m_password = WqString();
    m_derivedResultInfos.clear();
}

bool WqDataQelmInterface::LogOn() const
{
    // Messages are built only when the logger exists and is set to error level or above.
    return m_logger.p() && m_logger->level() >= gzn::Logger::LEVEL_ERROR;
}

int WqDataQelmInterface::DatabaseId() const
{
    return m_database ? m_database->GetID() : -1;
}

gzn::String WqDataQelmInterface::MaskedPassword(const WqString& password)
{
    return password.IsEmpty() ? gzn::String("") : gzn::String("********");
}

WqDataInterfaceInfo WqDataQelmInterface::GetInterfaceInfo()
{
    return WqDataInterfaceInfo(WqString(L"Qelm"), WqString(L"Qelm (Qel 2.x) File"), WqString(L"*.qelm"));
}

bool WqDataQelmInterface::CanOpen(const WqStringArray& fileNames)
{
    // Only the first name is checked, and any exception from the check becomes false.
    if (fileNames.GetCount() < 1)
        return false;
    try {
        return QelmAccess::IsQelmFileName(fileNames[0]);
    } catch (...) {
        return false;
    }
}

WqDataInterface* WqDataQelmInterface::CreateInstance()
{
    // Without memory this returns null rather than throwing.
    WqDataQelmInterface* created = new (std::nothrow) WqDataQelmInterface();
    if (created)
        created->CopySettings(*this);
    return created;
}

void WqDataQelmInterface::SetPassword(const WqString& password)
{
    m_password = password;
}

bool WqDataQelmInterface::Close()
{
    // Closing only an open archive makes repeated Close calls harmless.
    if (!m_qelmAccess->IsClosed())
        m_qelmAccess->Close();
    // The base keeps the open flag; Close is the only place that clears it.
    WqDataInterface::Close();
    return true;
}

void WqDataQelmInterface::SetInterfaceOption(int) {}

void WqDataQelmInterface::ClearCache() {}

bool WqDataQelmInterface::Open(const WqStringArray& fileNames, WqProgress* progress, WqError* error)
{
    if (fileNames.GetCount() != 1)
        QELM_IF_FAIL(error, 2, gzn::String("Only one file supported, %1 supplied").arg(fileNames.GetCount()));

    WqString name = fileNames[0];
    int caseId = -1;
    // Example: "model.qelm | 7" gives the name "model.qelm" (trimmed) and the case id 7. "a.qelm|"
    // gives INT_MAX and fails with code 2. "a.qelm|-1" selects the first case.
    const int bar = name.Find(L'|');
    if (bar >= 0) {
        const WqString idText = name.Mid(bar + 1);
        name = name.Left(bar).GetTrimmed();
        caseId = ParseCaseId(idText);
        if (caseId == INT_MAX)
            QELM_IF_FAIL(error, 2, gzn::String("Could not parse case ID"));
    }

    // The file check runs on the name with the case suffix removed.
    WqStringArray single;
    single.Add(name);
    if (!CanOpen(single))
        QELM_IF_FAIL(error, 7, gzn::String("'%1' is not a .qelm file").arg(name.ToGznString()));

    WqProgress::SetText(progress, WqString(L"Opening Qelm file..."));

    // An archive left open by an earlier Open is closed first, so the same interface can be opened
    // again.
    if (!m_qelmAccess->IsClosed())
        m_qelmAccess->Close();
    if (!m_qelmAccess->Open(name, WQZIP_ACCESS_READONLY))
        QELM_IF_FAIL(error, 5, gzn::String("Error opening Qelm file"));

    // A password of only white space is not applied. A failure here returns false without setting
    // error.
    if (!m_password.IsBlank() && !m_qelmAccess->SetPassword(m_password))
        return false;  // the container has said why

    {
        // Reading the main document is the step that fails when the password is wrong, so its
        // failure is reported as code 9, with the password masked.
        gzn::ref<gzn::XmlDocument> main = gzn::XmlDocument::create();
        if (!m_qelmAccess->ReadAndValidateMainDocumentFile(main.p()))
            QELM_IF_FAIL(error, 9, gzn::String("Incorrect password '%1' set for password protected file.")
                                       .arg(MaskedPassword(m_password)));
    }

    int numDatabases = 0;
    int numCases = 0;
    // Both counts are read before either result is checked, and a failure of either one gives the
    // same error.
    const bool databasesRead = m_qelmAccess->GetNumDatabases(&numDatabases);
    const bool casesRead = m_qelmAccess->GetNumCases(&numCases);
    if (!databasesRead || !casesRead)
        QELM_IF_FAIL(error, 8, gzn::String("Error accessing file."));
    if (numDatabases < 1)
        QELM_IF_FAIL(error, 8, gzn::String("No databases found in file."));
    if (numCases < 1)
        QELM_IF_FAIL(error, 8, gzn::String("No cases found in file."));

    QelmInfoCase caseInfo;
    // Without a usable id, the first case is used, and its id becomes the stored case id.
    if (caseId < 0) {
        if (!m_qelmAccess->GetCase(0, &caseInfo))
            QELM_IF_FAIL(error, 8, gzn::String("Error getting first case."));
        caseId = caseInfo.id;
    } else {
        if (!m_qelmAccess->GetCaseByID(caseId, &caseInfo))
            QELM_IF_FAIL(error, 8, gzn::String("Error accessing file."));
        // A successful lookup may still return another case, so the id is compared.
        if (caseInfo.id != caseId)
            QELM_IF_FAIL(error, 8, gzn::String("The specified case does not exist (case ID %1)").arg(caseId));
    }

    if (caseInfo.databaseId < 0)
        QELM_IF_FAIL(error, 8, gzn::String("Invalid database ID in case"));

    QelmInfoDatabase databaseInfo;
    if (!m_qelmAccess->GetDatabaseByID(caseInfo.databaseId, &databaseInfo))
        QELM_IF_FAIL(error, 8, gzn::String("Invalid file structure"));
    if (databaseInfo.id != caseInfo.databaseId)
        QELM_IF_FAIL(error, 8, gzn::String("Did not find database with ID=%1").arg(caseInfo.databaseId));

    // The previous database is dropped before parsing. If a later step fails, the open flag and
    // m_caseId are not updated.
    delete m_database;
    m_database = new (std::nothrow) QelmDatabase(m_qelmAccess);
    if (!m_database)
        QELM_IF_FAIL(error, 6, gzn::String("Error parsing database"));
    bool parsed = false;
    try {
        // Running out of memory while parsing becomes error 6; other exceptions pass through.
        parsed = m_database->Parse(databaseInfo.documentPath, progress);
    } catch (const std::bad_alloc&) {
        parsed = false;
    }
    if (!parsed)
        QELM_IF_FAIL(error, 6, gzn::String("Error parsing database"));

    WqProgress::SetText(progress, WqString(L"Qelm file opened"));
    // The case id and the open flag are set only after every step has succeeded.
    m_caseId = caseId;
    SetOpen();
    return true;
}

// =======================================================================================
// Block lookups

QelmResultBlock* WqDataQelmInterface::FindResultBlock(int resultType, const WqResultID& resultId)
{
    if (!m_database)
        return nullptr;
    // This is a linear scan that returns the first match by type and id. The data of the block is
    // not read.
    const int n = m_database->GetNumBlocks(QELM_BLOCK_RESULTS);
    for (int i = 0; i < n; ++i) {
        QelmResultBlock* block = dynamic_cast<QelmResultBlock*>(m_database->GetBlock(QELM_BLOCK_RESULTS, i));
        if (block && block->GetResultType() == resultType && block->GetResultID() == resultId)
            return block;
    }
    return nullptr;
}

template <class Block>
Block* WqDataQelmInterface::FindCurrentPrecomputedBlock(int blockType, int id, WqError* error,
                                                        int (Block::*idOf)() const)
{
    if (!m_database)
        return nullptr;
    const int n = m_database->GetNumBlocks(blockType);
    for (int i = 0; i < n; ++i) {
        Block* block = dynamic_cast<Block*>(m_database->GetBlock(blockType, i));
        if (!block)
            continue;
        // Each candidate is read before its id can be compared, so a scan reads every block up to
        // the match. The first block that cannot be read ends the search with error 6, even if a
        // later block would match.
        if (!block->ReadBlock()) {
            WqError::Set(error, 6);
            QELM_IF_LOG(gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
            return nullptr;
        }
        const int itemId = (block->*idOf)();
        // An item id of -1 falls back to the block's own id. For example, a block with
        // GetCuttingPlaneID() == -1 and GetID() == 3 matches id 3.
        if (itemId == id || (itemId == -1 && block->GetID() == id))
            return block;
    }
    return nullptr;
}

QelmPrecomputedCuttingPlaneBlock* WqDataQelmInterface::GetPrecomputedCuttingPlaneBlock(int id, WqError* error)
{
    return FindCurrentPrecomputedBlock<QelmPrecomputedCuttingPlaneBlock>(
        QELM_BLOCK_PRECOMPUTED_CUTTING_PLANE, id, error, &QelmPrecomputedCuttingPlaneBlock::GetCuttingPlaneID);
}

QelmPrecomputedIsosurfaceBlock* WqDataQelmInterface::GetPrecomputedIsosurfaceBlock(int id, WqError* error)
{
    return FindCurrentPrecomputedBlock<QelmPrecomputedIsosurfaceBlock>(
        QELM_BLOCK_PRECOMPUTED_ISOSURFACE, id, error, &QelmPrecomputedIsosurfaceBlock::GetIsosurfaceID);
}

QelmPrecomputedIsovolumeBlock* WqDataQelmInterface::GetPrecomputedIsovolumeBlock(int id, WqError* error)
{
    return FindCurrentPrecomputedBlock<QelmPrecomputedIsovolumeBlock>(
        QELM_BLOCK_PRECOMPUTED_ISOVOLUME, id, error, &QelmPrecomputedIsovolumeBlock::GetIsovolumeID);
}

QelmPrecomputedItemBlock* WqDataQelmInterface::ReadPrecomputedItemBlock(int index, const int* idInMessage, bool* failed)
{
    *failed = false;
    // m_database is not checked here, because callers test it first. A block of another class
    // gives null with failed left false.
    QelmPrecomputedItemBlock* block =
        dynamic_cast<QelmPrecomputedItemBlock*>(m_database->GetBlock(QELM_BLOCK_PRECOMPUTED_ITEM, index));
    if (block && !block->ReadBlock()) {
        QELM_IF_LOG(gzn::String("Unable to read precomputed item block (block ID %1) (DB ID %2)")
                        .arg(idInMessage ? *idInMessage : block->GetID())
                        .arg(DatabaseId()));
        *failed = true;
        return nullptr;
    }
    return block;
}

QelmPrecomputedItemBlock* WqDataQelmInterface::GetPrecomputedItemBlock(QelmPrecomputedType type, int itemId)
{
    if (!m_database)
        return nullptr;
    const int n = m_database->GetNumBlocks(QELM_BLOCK_PRECOMPUTED_ITEM);
    for (int i = 0; i < n; ++i) {
        bool failed = false;
        // The message names the item asked for.
        QelmPrecomputedItemBlock* block = ReadPrecomputedItemBlock(i, &itemId, &failed);
        if (failed)
            return nullptr;
        // Legacy item blocks match only when they belong to the case that Open selected.
        if (block && block->GetItemType() == static_cast<int>(type) && block->GetItemID() == itemId &&
            block->GetCaseID() == m_caseId)
            return block;
    }
    return nullptr;
}

bool WqDataQelmInterface::HasPrecomputedOfKind(int blockType, int itemType)
{
    if (!m_database)
        return false;
    // Any current block of that kind counts without being read. Otherwise the legacy item blocks
    // are read one by one, and the first unreadable block answers false.
    if (m_database->GetNumBlocks(blockType) > 0)
        return true;
    const int n = m_database->GetNumBlocks(QELM_BLOCK_PRECOMPUTED_ITEM);
    for (int i = 0; i < n; ++i) {
        bool failed = false;
        // The message names the block itself.
        QelmPrecomputedItemBlock* block = ReadPrecomputedItemBlock(i, nullptr, &failed);
        if (failed)
            return false;
        if (block && block->GetItemType() == itemType)
            return true;
    }
    return false;
}

bool WqDataQelmInterface::HasPrecomputedCuttingPlanes()
{
    return HasPrecomputedOfKind(QELM_BLOCK_PRECOMPUTED_CUTTING_PLANE, QELM_PRECOMPUTED_CUT_PLANE);
}

bool WqDataQelmInterface::HasPrecomputedIsosurfaces()
{
    return HasPrecomputedOfKind(QELM_BLOCK_PRECOMPUTED_ISOSURFACE, QELM_PRECOMPUTED_ISOSURFACE);
}

bool WqDataQelmInterface::HasPrecomputedIsovolumes()
{
    return HasPrecomputedOfKind(QELM_BLOCK_PRECOMPUTED_ISOVOLUME, QELM_PRECOMPUTED_ISOVOLUME);
}

bool WqDataQelmInterface::HasPrecomputedItems()
{
    if (!m_database)
        return false;
    // Only block counts are compared, so no block is read. Particle trace groups are counted only
    // here.
    static const int kinds[] = {QELM_BLOCK_PRECOMPUTED_ITEM, QELM_BLOCK_PRECOMPUTED_CUTTING_PLANE,
                                QELM_BLOCK_PRECOMPUTED_ISOSURFACE, QELM_BLOCK_PRECOMPUTED_ISOVOLUME,
                                QELM_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP};
    for (int kind : kinds)
        if (m_database->GetNumBlocks(kind) > 0)
            return true;
    return false;
}
