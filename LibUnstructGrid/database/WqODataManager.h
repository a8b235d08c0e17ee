#pragma once
// The opened databases of the process and the directory of data-interface types that can
// open files. Given file names, the manager finds the interface type that accepts them,
// creates a fresh interface of that type, wraps it in a new database and gives the database
// its files, a unique display name and an id. It does not open the database.

#include "LibCore/gznLogManager.h"
#include "LibCore/gznObject.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqString.h"

class WqDatabase;
class WqDataInterface;
class WqDataManager;

// The prototypes of the interface types, in registration order (which is detection order).
class WqDataInterfaceDirectory
{
public:
    explicit WqDataInterfaceDirectory(WqDataManager* owner) : m_pOwner(owner) {}
    ~WqDataInterfaceDirectory();

    // Takes ownership; refused (false, not stored, not deleted) when a prototype with the same
    // type id is registered or the array cannot grow.
    bool RegisterInterface(WqDataInterface* prototype);
    // The type id of the first prototype that accepts the file list; 0 when none does.
    int AutoDetect(const WqStringArray& fileNames) const;
    // A new interface cloned from the prototype of the type; null when there is none.
    WqDataInterface* CreateInterface(int typeId) const;
    int GetNumInterfaces() const { return m_prototypes.GetCount(); }
    WqDataInterface* GetInterface(int index) const { return m_prototypes.GetAt(index); }
    WqDataManager* GetOwner() const { return m_pOwner; }

private:
    WqDataInterfaceDirectory(const WqDataInterfaceDirectory&) = delete;
    WqDataInterfaceDirectory& operator=(const WqDataInterfaceDirectory&) = delete;

    WqDataManager* m_pOwner;
    WqAIP<WqDataInterface*, WqANRC> m_prototypes;
};

// The databases, in creation order; one reference per database.
class WqDatabaseINPArray : public WqAIP<WqDatabase*, WqARC>
{
};

class WqDataManager : public WqRefCountClass
{
public:
    WqDataManager();
    ~WqDataManager() override;

    // A new database that owns the interface; null only when memory runs out.
    virtual WqDatabase* CreateDatabase(WqDataInterface* dataInterface);

    // type 0: detect. id -1: assign one. Null on failure (see the log).
    WqDatabase* AddCreateDatabase(const WqStringArray& fileNames, int databaseId = -1, int interfaceType = 0);
    WqDatabase* AddCreateDatabase(const WqString& fileName, int databaseId = -1, int interfaceType = 0);
    int DetectInterfaceType(const WqStringArray& fileNames) const;
    int AddDatabase(WqDatabase* database);
    int FindDatabaseIndex(int databaseId) const;
    int GetNewDatabaseId() const;
    WqString MakeUniqueName(const WqString& baseName, bool numberedFirst, bool parentheses) const;

    int GetNumDatabases() const { return m_databases.GetCount(); }
    WqDatabase* GetDatabase(int index) const { return m_databases.GetAt(index); }
    // Releases the list's reference to the database at the position.
    bool RemoveDatabase(int index) { return m_databases.RemoveAt(index); }
    // Releases every database of the list.
    void RemoveAllDatabases() { m_databases.DeleteItemsFrom(0); }
    WqDataInterfaceDirectory* GetInterfaceDirectory() const { return m_pDirectory; }
    int GetLastId() const { return m_lastId; }

private:
    WqDataManager(const WqDataManager&) = delete;
    WqDataManager& operator=(const WqDataManager&) = delete;

    WqDatabaseINPArray m_databases;
    WqDataInterfaceDirectory* m_pDirectory;
    int m_lastId = 0;
    gzn::ref<gzn::Logger> m_logger;
};
