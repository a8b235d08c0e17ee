#pragma once
// The base class every format reader implements. A reader knows nothing of the database: it
// answers requests by filling the reader-side containers, and its one caller, the FEM data
// interface, turns them into database objects. The caller owns every container it passes.
//
// Calling order: GetReaderInfo once; CanOpen on prototypes during detection (such a reader is
// never initialised); Init; GetMetaData (again after each successful AppendFiles); any number
// of geometry, result, set and query requests; Close (after which Init may run again).

#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/base/WqString.h"

class WqStringArray;
class WqProgress;
class WqError;

// A reader's description of itself. Bytes and ints are 0 when new.
class WqFEMReaderInfo {
public:
    WqString name;         // "STL Interface"
    WqString tag;          // "STL"; the data interface recognises the VTK readers by "vtu" and "vtm"
    WqString description;  // "STL File"
    WqString fileFilter;   // "*.stl;*.sla"
    unsigned char capability1 = 0;
    unsigned char capability2 = 0;
    unsigned char capability3 = 0;
    unsigned char supportsQuery = 0;  // the reader answers QueryResult itself
    unsigned char capability5 = 0;
    unsigned char capability6 = 0;
    unsigned char elementNodeResults = 0;
    unsigned char elementFaceResults = 0;
    unsigned char capability9 = 0;
    unsigned char metaDataFlag = 0;  // copied into the database meta data's reader flag
    int value1 = 0;
    int value2 = 0;

    bool GetSupportsQuery() const { return supportsQuery != 0; }
    bool GetElementNodeResults() const { return elementNodeResults != 0; }
    bool GetElementFaceResults() const { return elementFaceResults != 0; }
};

class WqFEMReader {
public:
    WqFEMReader() = default;
    virtual ~WqFEMReader() = default;
    WqFEMReader(const WqFEMReader&) = delete;
    WqFEMReader& operator=(const WqFEMReader&) = delete;

    // A new reader of the same concrete class, owned by the caller.
    virtual WqFEMReader* CreateInstance() = 0;
    virtual bool CanOpen(const WqStringArray& files);
    virtual bool GetReaderInfo(WqFEMReaderInfo& info);
    virtual bool Init(const WqStringArray& files, WqProgress* progress, WqError* error);
    // Adds files to an initialised reader; the base refuses quietly.
    virtual bool AppendFiles(const WqStringArray& files, int interfaceTypeId, WqProgress* progress, WqError* error);
    virtual bool Close();
    virtual bool GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error);
    virtual bool GetGeometry(const QelRGeometrySpec& spec, QelRGeometry& geometry, WqProgress* progress,
                             WqError* error);
    virtual bool GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress* progress, WqError* error);
    virtual bool GetDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement, WqProgress* progress,
                                  WqError* error);
    virtual bool GetTransformations(const QelRResultSpec& spec, QelRTransformation& transformation,
                                    WqProgress* progress, WqError* error);
    virtual bool GetVisibility(const QelRResultSpec& spec, QelRVisibility& visibility, WqProgress* progress,
                               WqError* error);
    virtual bool GetSet(int setId, QelRSet& set, WqProgress* progress, WqError* error);
    virtual bool QueryResult(const QelRQuerySpec& spec, QelRDataValueCollection& values, WqProgress* progress,
                             WqError* error);
};
