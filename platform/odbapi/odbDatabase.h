#pragma once
// Output databases: starting and stopping the API, the upgrade of databases written by an
// older release, opening a database and what an open database offers.
//
// This is a stand-in of the analysis program's output-database API. It reads output-database
// fixtures: text files of its own format (README.md in this folder), written by tests. Anything
// else, a real output database included, makes it throw nex_Exception with a text that says so.
#include <cstddef>
#include <memory>

#include "platform/odbapi/odbResults.h"

namespace odbapi {
namespace detail {
struct ConstraintRecord;
struct DatabaseRecord;
} // namespace detail
} // namespace odbapi

class odb_ApiExtension;

class odb_JobData
{
public:
    odb_JobData() = default;
    odb_JobData(const odb_String& version, const odb_String& creationTime)
        : m_version(version), m_creationTime(creationTime)
    {
    }
    // The release that wrote the database, as blank-separated words.
    const odb_String& version() const { return m_version; }
    const odb_String& creationTime() const { return m_creationTime; }

private:
    odb_String m_version;
    odb_String m_creationTime;
};

// Cyclic symmetry of a database: the number of sectors and two points on the symmetry axis.
class odb_SectorDefinition
{
public:
    int numSectors() const { return m_numSectors; }
    // Two points of three floats on the symmetry axis.
    const odb_SequenceSequenceFloat& symmetryAxis() const { return m_symmetryAxis; }

private:
    friend class odbapi::detail::Builder;

    int m_numSectors = 0;
    odb_SequenceSequenceFloat m_symmetryAxis;
};

// A constraint of a database. Fixtures hold display bodies only: a part instance that is drawn
// as a rigid body moved by up to three reference nodes.
class odb_Constraint
{
public:
    odb_Constraint() = default;

    // The kind of constraint (odb_DisplayBody::typeIdentifier() for a display body).
    odb_String subTypeIdentifier() const;
    bool isDisplayBody() const;
    // False for a constraint that is declared without its definition.
    bool hasValue() const;

protected:
    friend class odbapi::detail::Builder;
    explicit odb_Constraint(const odbapi::detail::ConstraintRecord* record) : m_record(record) {}

    const odbapi::detail::ConstraintRecord* m_record = nullptr;
};

class odb_DisplayBody : public odb_Constraint
{
public:
    // The display body that a constraint is; throws nex_Exception when it is another kind.
    explicit odb_DisplayBody(const odb_Constraint& constraint);

    static odb_String typeIdentifier() { return odb_String("DisplayBody"); }
    // The instance drawn as the body.
    odb_String instanceName() const;
    // The labels of the reference nodes, -1 where there is none, and the instances they belong
    // to (empty: the root assembly).
    int referenceNode1Label() const { return referenceNodeLabel(0); }
    int referenceNode2Label() const { return referenceNodeLabel(1); }
    int referenceNode3Label() const { return referenceNodeLabel(2); }
    odb_String referenceNode1InstanceName() const { return referenceNodeInstanceName(0); }
    odb_String referenceNode2InstanceName() const { return referenceNodeInstanceName(1); }
    odb_String referenceNode3InstanceName() const { return referenceNodeInstanceName(2); }

private:
    int referenceNodeLabel(int index) const;
    odb_String referenceNodeInstanceName(int index) const;
};

typedef odb_Repository<odb_Constraint> odb_ConstraintRepository;
typedef odb_Repository<odb_SectionCategory> odb_SectionCategoryRepository;

// An open output database. It belongs to the API: it lives until close() or odb_finalizeAPI.
class odb_Odb
{
public:
    ~odb_Odb();

    odb_String name() const;
    odb_String path() const;
    bool isReadOnly() const;
    odb_String analysisTitle() const;
    const odb_JobData& jobData() const;
    odb_Assembly& rootAssembly();
    const odb_Assembly& constRootAssembly() const;
    const odb_StepRepository& steps() const;
    const odb_SectionCategoryRepository& sectionCategories() const;
    bool hasSectorDefinition() const;
    // Throws nex_Exception when the database has no sector definition.
    const odb_SectorDefinition& sectorDefinition() const;
    const odb_ConstraintRepository& constraints() const;
    // Extends the API for this database: apiType 0 with a material extension, 1 with a section
    // extension (odbExtensions.h); the extension's containers are then filled from the database.
    void extendApi(int apiType, odb_ApiExtension& extension);

    // Closes the database: this object and every handle into it are gone afterwards.
    void close();

    // Writing a database made by Odb (a database open for reading throws odb_Exception): save
    // writes it as a fixture at its path (or the given one) through a temporary file beside it.
    void save(const odb_String& path = odb_String(), SMABasStringMode mode = 0);
    odb_Part& Part(const odb_String& name, odb_Enum::odb_DimensionEnum dimension, int partType);
    odb_Step& Step(const odb_String& name, const odb_String& description, odb_Enum::odb_DomainEnum domain,
                   double timePeriod, const odb_String& previousStepName, const odb_String& procedure,
                   double totalTime, bool nlgeom);
    odb_SectionCategory& SectionCategory(const odb_String& name, const odb_String& description);

private:
    friend class odbapi::detail::Builder;
    explicit odb_Odb(std::unique_ptr<odbapi::detail::DatabaseRecord> record);
    odb_Odb(const odb_Odb&) = delete;
    odb_Odb& operator=(const odb_Odb&) = delete;

    std::unique_ptr<odbapi::detail::DatabaseRecord> m_record;
};

// Starts the API; call it before anything else. Calling it again does nothing.
void odb_initializeAPI();
// Closes every open database and stops the API.
void odb_finalizeAPI();

// True when the database was written by an older release and must be upgraded before it can be
// opened. Reads only the file's first line.
bool isUpgradeRequiredForOdb(const odb_String& path, SMABasStringMode mode = 0);
// Writes an upgraded copy of the database at newPath (replacing a file of that name); the
// database itself is left as it is. Failures throw odb_Exception; nothing is left at newPath then.
void upgradeOdb(const odb_String& oldPath, const odb_String& newPath, SMABasStringMode mode = 0);
// Opens a database. Opening a path that is open already hands back the same database. With
// readInternalSets the set repositories of the database list its internal sets from then on,
// also when they are not asked for.
odb_Odb& openOdb(const odb_String& path, bool readOnly = true, bool readInternalSets = false,
                 SMABasStringMode mode = 0);
// Creates a new, empty database to be written at path (saved by odb_Odb::save); it is open
// (openOdb hands it back) until it is closed. A path open already throws odb_Exception.
odb_Odb& Odb(const odb_String& name, const odb_String& analysisTitle, const odb_String& description,
             const odb_String& path, SMABasStringMode mode = 0);

namespace odbapi {

// The first word of every output-database fixture; a file whose first bytes are not this word
// (followed by a blank) is not a fixture.
extern const char* const FIXTURE_SIGNATURE;
// The fixture version this build reads and writes.
const int FIXTURE_VERSION = 1;

// True when the first bytes of a file (at least the signature's length of them) are those of an
// output-database fixture.
bool looksLikeFixture(const char* firstBytes, std::size_t count);

} // namespace odbapi
