// Starting and stopping the API, the register of open databases, opening and upgrading.
#include "platform/odbapi/odbRecords_p.h"

#include "platform/os/qpFile.h"
#include "platform/os/qpFileInfo.h"
#include "platform/os/qpFileNames.h"
#include "platform/os/qpOutputFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>

namespace odbapi {
namespace detail {

namespace {

// Fixtures are text files written by tests; anything larger is not one.
const long long MAX_FIXTURE_BYTES = 0x7fffffffLL;
// The upgrade check reads at most this many bytes; a shorter result means the whole file was read,
// which readFixtureHeader is told through its complete flag.
const std::size_t HEADER_BYTES = 256;

// The mutex guards both fields in openOdb, Odb, close and the start and stop calls; open owns each
// database, keyed by the path text as passed, until close or odb_finalizeAPI removes it.
struct ApiState
{
    std::mutex mutex;
    bool initialized = false;
    std::map<std::string, std::unique_ptr<odb_Odb>> open;
};

ApiState& api()
{
    static ApiState* state = new ApiState; // outlives every static destructor that might use it
    return *state;
}

// Opening, creating, upgrading and the upgrade check call this first; it throws nex_Exception
// before odb_initializeAPI and again after odb_finalizeAPI.
void requireInitialized()
{
    if (!api().initialized)
        throw nex_Exception(odb_String("The output-database API has not been initialized (odb_initializeAPI)."));
}

// An open regular file, closed at the end of the scope.
class InputFile
{
public:
    // Throws with the platform's reason when the path cannot be opened for reading, so a
    // constructed InputFile always holds an open stream.
    explicit InputFile(const std::string& path) : m_path(path)
    {
        // Only regular files open for reading (see qpFile.h).
        m_file = qplatform::openFileUtf8(path.c_str(), "rb");
        if (!m_file)
            throw nex_Exception(odb_String("Cannot open file " + path + ": " + qplatform::fileReadProblemUtf8(path.c_str()) +
                                           "."));
        m_size = qplatform::streamLength(m_file);
        // A negative length means the size could not be found; the stream is closed here because a
        // throwing constructor never runs the destructor.
        if (m_size < 0)
        {
            std::fclose(m_file);
            throw nex_Exception(odb_String("Cannot read file " + path + "."));
        }
    }
    ~InputFile() { std::fclose(m_file); }

    // Up to `count` bytes from the start.
    std::string read(std::size_t count)
    {
        // Reads from the stream's current position, the start for a fresh InputFile; a short count
        // without a stream error means end of file, and the string is trimmed to what arrived.
        std::string bytes(count, '\0');
        const std::size_t n = std::fread(&bytes[0], 1, count, m_file);
        if (n < count && std::ferror(m_file))
            throw nex_Exception(odb_String("Cannot read file " + m_path + "."));
        bytes.resize(n);
        return bytes;
    }

    std::string readAll()
    {
        // Files above MAX_FIXTURE_BYTES are refused before any memory is taken; the size found at
        // construction is then read in one call, and fewer bytes than that means the file shrank
        // meanwhile.
        if (m_size > MAX_FIXTURE_BYTES)
            throw nex_Exception(odb_String(m_path + " is too large for an output-database fixture."));
        std::string bytes = read(static_cast<std::size_t>(m_size));
        if (bytes.size() != static_cast<std::size_t>(m_size))
            throw nex_Exception(odb_String("Cannot read file " + m_path + ": it ended early."));
        return bytes;
    }

private:
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::string m_path;
    std::FILE* m_file = nullptr;
    long long m_size = 0;
};

// Fills bytes before parsing, so a caller such as upgradeOdb keeps the raw text; running out of
// memory while reading or parsing becomes a nex_Exception naming the path.
std::unique_ptr<DatabaseRecord> readDatabase(const std::string& path, std::string& bytes)
{
    try
    {
        bytes = InputFile(path).readAll();
        return readFixture(path, bytes);
    }
    catch (const std::bad_alloc&)
    {
        throw nex_Exception(odb_String("Not enough memory to read " + path + "."));
    }
}

// Writes the bytes as the file `path`, through a temporary file beside it: nothing is left
// under the name (nor beside it) on failure.
void writeReplacing(const std::string& path, const std::string& bytes)
{
    // create gives a descriptor for the temporary file, or a negative value and a reason.
    qplatform::OutputFile output;
    std::string reason;
    const int fd = output.create(path, reason);
    if (fd < 0)
        throw odb_Exception(odb_String("Cannot write " + path + ": " + reason + "."));
    std::size_t written = 0;
    // Writes may be partial, so the loop resumes at the first unwritten byte; EINTR retries, while
    // an error or a zero-byte write ends the loop with written short.
    while (written < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // errno is saved before close, which may overwrite it; the message uses the write's error for
    // a short write and close's error otherwise.
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (written < bytes.size() || !closed)
    {
        // abandon discards the temporary file, so a failed write leaves nothing behind.
        output.abandon();
        throw odb_Exception(odb_String("Cannot write " + path + ": " +
                                       qplatform::systemErrorText(written < bytes.size() ? error : errno) + "."));
    }
    // A failed commit is reported with its own reason.
    if (!output.commit(reason))
        throw odb_Exception(odb_String("Cannot write " + path + ": " + reason + "."));
}

} // namespace

} // namespace detail
} // namespace odbapi

using odbapi::detail::Builder;
using odbapi::detail::checked;

void odb_initializeAPI()
{
    std::lock_guard<std::mutex> lock(odbapi::detail::api().mutex);
    odbapi::detail::api().initialized = true;
}

// Clearing the register destroys every database it owns, so references returned by openOdb or Odb
// dangle after this call.
void odb_finalizeAPI()
{
    std::lock_guard<std::mutex> lock(odbapi::detail::api().mutex);
    odbapi::detail::api().open.clear();
    odbapi::detail::api().initialized = false;
}

// Only the first HEADER_BYTES are read: a 100-byte file arrives whole and is passed as complete, a
// larger one as a prefix.
bool isUpgradeRequiredForOdb(const odb_String& path, SMABasStringMode)
{
    odbapi::detail::requireInitialized();
    odbapi::detail::InputFile file(path.cStr());
    const std::string bytes = file.read(odbapi::detail::HEADER_BYTES);
    const bool complete = bytes.size() < odbapi::detail::HEADER_BYTES;
    return odbapi::detail::readFixtureHeader(path.cStr(), bytes.data(), bytes.size(), complete).upgradeRequired;
}

void upgradeOdb(const odb_String& oldPath, const odb_String& newPath, SMABasStringMode)
{
    try
    {
        odbapi::detail::requireInitialized();
        const std::string from = oldPath.cStr();
        const std::string to = newPath.cStr();
        // Upgrading onto the source itself is refused, whether the two paths are the same text or
        // two names for one file.
        if (from == to || qplatform::isSameFileUtf8(from.c_str(), to.c_str()))
            throw odb_Exception(odb_String("The upgraded copy of " + from + " cannot replace the database itself."));
        std::string bytes;
        // The parsed record is dropped; the read only proves the fixture sound and fills bytes.
        odbapi::detail::readDatabase(from, bytes); // the whole fixture must be sound
        const odbapi::detail::FixtureHeader header =
            odbapi::detail::readFixtureHeader(from, bytes.data(), bytes.size(), true);
        // The first line is rebuilt from the current signature and version, and every byte after
        // the old first line is copied unchanged.
        std::string upgraded = std::string(odbapi::FIXTURE_SIGNATURE) + " " + std::to_string(odbapi::FIXTURE_VERSION);
        upgraded.append(bytes, header.firstLineLength, std::string::npos);
        odbapi::detail::writeReplacing(to, upgraded);
    }
    catch (const odb_Exception&)
    {
        // odb_Exception passes through unchanged; a nex_Exception from the helpers becomes an
        // odb_Exception with the same text, so errors reach callers as odb_Exception.
        throw;
    }
    catch (const nex_Exception& e)
    {
        throw odb_Exception(e.text());
    }
    catch (const std::bad_alloc&)
    {
        throw odb_Exception(odb_String("Not enough memory to upgrade " + std::string(oldPath.cStr()) + "."));
    }
}

odb_Odb& openOdb(const odb_String& path, bool readOnly, bool readInternalSets, SMABasStringMode)
{
    odbapi::detail::ApiState& state = odbapi::detail::api();
    // The lock is held through the whole file read, so opens run one at a time.
    std::lock_guard<std::mutex> lock(state.mutex);
    odbapi::detail::requireInitialized();
    const std::string name = path.cStr();
    // Writable opens are refused outright.
    if (!readOnly)
        throw nex_Exception(odb_String("Cannot open " + name + " for writing: this build opens databases only for "
                                                               "reading."));
    // A path already open returns the same object; readInternalSets can turn internalSetsRead on
    // for it but never off.
    const auto open = state.open.find(name);
    if (open != state.open.end())
    {
        if (readInternalSets)
            Builder::record(*open->second).internalSetsRead = true;
        return *open->second;
    }
    std::string bytes;
    std::unique_ptr<odbapi::detail::DatabaseRecord> record = odbapi::detail::readDatabase(name, bytes);
    // An old fixture is refused before anything is registered; upgradeOdb must write a new copy
    // first.
    if (record->upgradeRequired)
        throw nex_Exception(odb_String(name + " was written by an older release of the output-database API and "
                                              "must be upgraded before it can be opened (upgradeOdb)."));
    record->internalSetsRead = readInternalSets;
    std::unique_ptr<odb_Odb> database(Builder::database(std::move(record)));
    odb_Odb& result = *database;
    // The reference taken before the move stays valid, since the register now owns the object
    // until close or odb_finalizeAPI.
    state.open.emplace(name, std::move(database));
    return result;
}

odb_Odb& Odb(const odb_String& name, const odb_String& analysisTitle, const odb_String&, const odb_String& path,
             SMABasStringMode)
{
    odbapi::detail::ApiState& state = odbapi::detail::api();
    std::lock_guard<std::mutex> lock(state.mutex);
    odbapi::detail::requireInitialized();
    // An empty path falls back to the name; when both are empty, creation is refused.
    const std::string file = path.empty() ? name.cStr() : path.cStr();
    if (file.empty())
        throw odb_Exception(odb_String("A new database needs a path."));
    if (state.open.count(file))
        throw odb_Exception(odb_String("Cannot create " + file + ": it is open."));
    std::unique_ptr<odbapi::detail::DatabaseRecord> record = odbapi::detail::newDatabaseRecord(file);
    record->readOnly = false;
    record->title = analysisTitle.cStr();
    // These pointers into the record are set before it is handed over; moving the unique_ptr does
    // not move the record itself, so they stay valid.
    record->assemblyRecord.database = record.get();
    record->assemblyRecord.internalSetsRead = &record->internalSetsRead;
    // Nothing is written here; the file is written only by save.
    std::unique_ptr<odb_Odb> database(Builder::database(std::move(record)));
    odb_Odb& result = *database;
    state.open.emplace(file, std::move(database));
    return result;
}

void odb_Odb::save(const odb_String& path, SMABasStringMode)
{
    // Databases from openOdb are read-only and cannot be saved; those from Odb can.
    if (m_record->readOnly)
        throw odb_Exception(odb_String("Cannot save " + m_record->path + ": it is open for reading."));
    // An empty path saves over the database's own path.
    const std::string target = path.empty() ? m_record->path : path.cStr();
    try
    {
        odbapi::detail::writeReplacing(target, odbapi::detail::writeFixture(*m_record));
    }
    catch (const std::bad_alloc&)
    {
        throw odb_Exception(odb_String("Not enough memory to save " + target + "."));
    }
}

odb_Odb::odb_Odb(std::unique_ptr<odbapi::detail::DatabaseRecord> record) : m_record(std::move(record)) {}

odb_Odb::~odb_Odb() = default;

odb_String odb_Odb::name() const
{
    return m_record->name;
}

odb_String odb_Odb::path() const
{
    return m_record->path;
}

bool odb_Odb::isReadOnly() const
{
    return m_record->readOnly;
}

odb_String odb_Odb::analysisTitle() const
{
    return m_record->title;
}

const odb_JobData& odb_Odb::jobData() const
{
    return m_record->jobData;
}

odb_Assembly& odb_Odb::rootAssembly()
{
    return m_record->rootAssembly;
}

const odb_Assembly& odb_Odb::constRootAssembly() const
{
    return m_record->rootAssembly;
}

const odb_StepRepository& odb_Odb::steps() const
{
    return m_record->steps;
}

const odb_SectionCategoryRepository& odb_Odb::sectionCategories() const
{
    return m_record->sectionCategories;
}

bool odb_Odb::hasSectorDefinition() const
{
    return m_record->hasSectorDefinition;
}

const odb_SectorDefinition& odb_Odb::sectorDefinition() const
{
    // Callers should check hasSectorDefinition first; without a definition this throws.
    if (!m_record->hasSectorDefinition)
        throw nex_Exception(odb_String("Database " + m_record->name + " has no sector definition."));
    return m_record->sectorDefinition;
}

const odb_ConstraintRepository& odb_Odb::constraints() const
{
    return m_record->constraints;
}

void odb_Odb::close()
{
    odbapi::detail::ApiState& state = odbapi::detail::api();
    std::unique_ptr<odb_Odb> self;
    {
        // The entry is moved out under the lock and destroyed after the lock is released, so the
        // database's destructor runs without holding the mutex; a database not in the register is
        // left as it is.
        std::lock_guard<std::mutex> lock(state.mutex);
        for (auto it = state.open.begin(); it != state.open.end(); ++it)
        {
            if (it->second.get() == this)
            {
                self = std::move(it->second);
                state.open.erase(it);
                break;
            }
        }
    }
    // `self` deletes this database here.
}

// ---------------------------------------------------------------------------------------------
// Constraints.

odb_String odb_Constraint::subTypeIdentifier() const
{
    return checked(m_record, "constraint").subType;
}

bool odb_Constraint::isDisplayBody() const
{
    return checked(m_record, "constraint").displayBody;
}

bool odb_Constraint::hasValue() const
{
    return checked(m_record, "constraint").hasValue;
}

odb_DisplayBody::odb_DisplayBody(const odb_Constraint& constraint) : odb_Constraint(constraint)
{
    const odbapi::detail::ConstraintRecord& record = checked(m_record, "constraint");
    // Only constraints flagged as display bodies convert; any other throws, naming the constraint.
    if (!record.displayBody)
        throw nex_Exception(odb_String("Constraint \"" + record.name + "\" is not a display body."));
}

odb_String odb_DisplayBody::instanceName() const
{
    return checked(m_record, "display body").instanceName;
}

int odb_DisplayBody::referenceNodeLabel(int index) const
{
    return checked(m_record, "display body").referenceLabels[index];
}

odb_String odb_DisplayBody::referenceNodeInstanceName(int index) const
{
    return checked(m_record, "display body").referenceInstances[index];
}
