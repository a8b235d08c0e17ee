/*
 * Implements the interface directory, which owns prototypes and matches file lists or type ids
 * against them in registration order, and the data manager, which uses it to build databases.
 * AddCreateDatabase picks a type (detecting it when given 0), clones an interface from the
 * prototype, and wraps it in a new database. It then gives the database its file names, a unique
 * name taken from the first file, and an id before appending it to the reference-holding list. An
 * automatic id is the last one plus 1, or the smallest unused id when that one is taken.
 */
#include "LibUnstructGrid/database/WqODataManager.h"

#include "LibUnstructGrid/reader/WqODataInterface.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/storage/WqOFile.h"

#include <new>
#include <unordered_set>

// ---------------------------------------------------------------------------------------
// Interface directory

WqDataInterfaceDirectory::~WqDataInterfaceDirectory()
{
    // Destroys the registered prototypes, which the directory owns.
    m_prototypes.DeleteItemsFrom(0);
}

bool WqDataInterfaceDirectory::RegisterInterface(WqDataInterface* prototype)
{
    if (!prototype)
        return false;
    // A linear scan rejects a second prototype with an existing type id; the rejected prototype is
    // left with the caller.
    for (int i = 0; i < m_prototypes.GetCount(); ++i)
        if (m_prototypes[i] && m_prototypes[i]->GetTypeId() == prototype->GetTypeId())
            return false;
    return m_prototypes.Add(prototype) >= 0;
}

int WqDataInterfaceDirectory::AutoDetect(const WqStringArray& fileNames) const
{
    // The first prototype that accepts wins, so registration order decides which type claims files
    // that two prototypes would both open.
    for (int i = 0; i < m_prototypes.GetCount(); ++i)
        if (m_prototypes[i] && m_prototypes[i]->CanOpen(fileNames))
            return m_prototypes[i]->GetTypeId();
    // 0 is the "no type" value, which AddCreateDatabase treats as a detection failure.
    return 0;
}

WqDataInterface* WqDataInterfaceDirectory::CreateInterface(int typeId) const
{
    for (int i = 0; i < m_prototypes.GetCount(); ++i)
        if (m_prototypes[i] && m_prototypes[i]->GetTypeId() == typeId)
            return m_prototypes[i]->CreateInstance();
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Data manager

WqDataManager::WqDataManager()
    : m_pDirectory(new WqDataInterfaceDirectory(this)),
      m_logger(gzn::LogManager::instance()->logger("mor.gzn.unstruct"))
{
}

WqDataManager::~WqDataManager()
{
    delete m_pDirectory;
    m_pDirectory = nullptr;
    m_logger.reset();
    m_databases.DeleteItemsFrom(0);
}

WqDatabase* WqDataManager::CreateDatabase(WqDataInterface* dataInterface)
{
    return new (std::nothrow) WqDatabase(dataInterface);
}

int WqDataManager::DetectInterfaceType(const WqStringArray& fileNames) const
{
    // An empty list returns 0 without asking any prototype.
    if (fileNames.GetCount() == 0)
        return 0;
    return m_pDirectory->AutoDetect(fileNames);
}

WqDatabase* WqDataManager::AddCreateDatabase(const WqString& fileName, int databaseId, int interfaceType)
{
    WqStringArray fileNames;
    fileNames.Add(fileName);
    return AddCreateDatabase(fileNames, databaseId, interfaceType);
}

WqDatabase* WqDataManager::AddCreateDatabase(const WqStringArray& fileNames, int databaseId, int interfaceType)
{
    try {
        int type = interfaceType;
        // Detection runs only when no type is given and there are files; type 0 with an empty list
        // fails just below.
        if (type == 0 && fileNames.GetCount() > 0)
            type = m_pDirectory->AutoDetect(fileNames);
        if (type == 0) {
            if (m_logger->level() >= 1)
                m_logger->error("Unable to auto-detect interface type", GZN_CODE_LOCATION);
            return nullptr;
        }
        WqDataInterface* dataInterface = m_pDirectory->CreateInterface(type);
        if (!dataInterface) {
            if (m_logger->level() >= 1)
                m_logger->error("Creation of interface failed", GZN_CODE_LOCATION);
            return nullptr;
        }
        WqDatabase* database = CreateDatabase(dataInterface);
        if (!database) {
            // The database was never built, so the interface is still owned here and must be
            // deleted to avoid leaking it.
            delete dataInterface;
            if (m_logger->level() >= 1)
                m_logger->error("Error creating database", GZN_CODE_LOCATION);
            return nullptr;
        }
        database->AddRef();  // held here until the list has its own
        database->SetFileNames(fileNames);
        // With no file names the base name is empty; MakeUniqueName then tries the bare name
        // first, then "name (2)", "name (3)" and so on.
        const WqString baseName = fileNames.GetCount() > 0 ? WqGetFileName(fileNames[0], true) : WqString(L"");
        database->SetName(MakeUniqueName(baseName, false, true));

        int id = databaseId;
        // Example: with m_lastId 4, the id is 5, but if a database already has 5, the smallest
        // unused id is taken, such as 0. Only automatic ids update m_lastId.
        if (id == -1) {
            id = m_lastId + 1;
            if (FindDatabaseIndex(id) >= 0)
                id = GetNewDatabaseId();
            m_lastId = id;
        }
        database->SetId(id);
        if (AddDatabase(database) < 0) {
            // The list did not take a reference, so this Release drops the one taken above.
            database->Release();
            if (m_logger->level() >= 1)
                m_logger->error("Error creating database", GZN_CODE_LOCATION);
            return nullptr;
        }
        // The list now holds its own reference, so dropping the local one leaves the database
        // alive and owned by the list.
        database->Release();
        return database;
    } catch (const std::bad_alloc&) {
        if (m_logger->level() >= 1)
            m_logger->error("Error creating database", GZN_CODE_LOCATION);
        return nullptr;
    }
}

int WqDataManager::AddDatabase(WqDatabase* database)
{
    return m_databases.Add(database);
}

int WqDataManager::FindDatabaseIndex(int databaseId) const
{
    for (int i = 0; i < m_databases.GetCount(); ++i)
        if (m_databases[i] && m_databases[i]->GetId() == databaseId)
            return i;
    return -1;
}

int WqDataManager::GetNewDatabaseId() const
{
    // Returns the smallest non-negative id that no listed database uses; for example, ids {0, 1,
    // 3} give 2.
    std::unordered_set<int> used;
    for (int i = 0; i < m_databases.GetCount(); ++i)
        if (m_databases[i])
            used.insert(m_databases[i]->GetId());
    int id = 0;
    while (used.count(id))
        ++id;
    return id;
}

WqString WqDataManager::MakeUniqueName(const WqString& baseName, bool numberedFirst, bool parentheses) const
{
    // The pattern "%ls (%d)" (or "%ls %d"), composed here without locale-dependent printing.
    auto candidateFor = [&](int number) {
        WqString text = baseName;
        text += parentheses ? L" (" : L" ";
        text += WqString::FromInt(number);
        if (parentheses)
            text += L")";
        return text;
    };
    // Existing names are copied into a hash set as std::wstring, with a null buffer mapped to an
    // empty string, so each candidate check is a set lookup.
    std::unordered_set<std::wstring> names;
    for (int i = 0; i < m_databases.GetCount(); ++i)
        if (const WqDatabase* database = m_databases[i]) {
            const WqString& name = database->GetName();
            names.insert(name.GetPtr() ? std::wstring(name.GetPtr(), static_cast<size_t>(name.GetLengthConst()))
                                       : std::wstring());
        }
    auto taken = [&](const WqString& candidate) {
        return names.count(candidate.GetPtr() ? std::wstring(candidate.GetPtr(),
                                                             static_cast<size_t>(candidate.GetLengthConst()))
                                              : std::wstring()) > 0;
    };
    // Numbering always continues from 2. For example, with base "model" and parentheses, if
    // "model" and "model (2)" are taken the result is "model (3)"; with numberedFirst, "model (1)"
    // is tried first.
    WqString candidate = numberedFirst ? candidateFor(1) : baseName;
    for (int number = 2; taken(candidate); ++number)
        candidate = candidateFor(number);
    return candidate;
}
