/*
 * Adapts a finite-element reader to the database interface by opening files through it, reading
 * and checking its meta data, and turning its geometry, results, sets and queries into the
 * database's own forms. GetMetaData stores the reader's database description and fills m_builder,
 * which maps database ids to reader geometries, instances and results. Later calls need both, so
 * the expected order is Open, GetMetaData, GetGeometry, and then the result, set and query calls
 * on that geometry. Each part keeps the indices of its source nodes and elements, and the numbers
 * of its element group and node group. Results use these to find each part item's value in the
 * reader's answer. Every reader call runs through CallReader, so an exception from the reader only
 * makes the request fail.
 */
#include "LibUnstructGrid/reader/WqODataInterfaceFEM.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "LibCore/gznAssert.h"
#include "LibCore/gznLogManager.h"
#include "LibCore/gznTimer.h"
#include "LibUnstructGrid/reader/QelRElementTypes_p.h"
#include "platform/os/qpProcess.h"
#include "LibUnstructGrid/fem/WqODataFEMGeometry.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/fem/WqODataState.h"
#include "LibUnstructGrid/database/WqODatabaseMetaData.h"
#include "LibUnstructGrid/storage/WqOIFS.h"
#include "LibUnstructGrid/fem/WqOMergeNodes.h"
#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/base/WqParallel.h"
#include "LibUnstructGrid/base/WqProgress.h"
#include "LibUnstructGrid/base/WqTensor.h"

namespace {

// A reader is foreign code working on hostile input: whatever it throws ends its request.
template <class F>
bool CallReader(F&& call)
{
    // Any exception, std::bad_alloc included, becomes a plain false, so callers cannot tell a
    // thrown error from a refused request. Each caller logs its own message and returns failure.
    try {
        return call();
    } catch (...) {
        // Swallowing everything here means no reader exception crosses into the database code; the
        // request ends as if the reader had returned false.
        return false;
    }
}

// Values above WQ_UNDEFINED_LIMIT mark undefined data. A NaN compares false, so this test treats a
// NaN as defined.
bool IsUndefined(double v)
{
    return v > WQ_UNDEFINED_LIMIT;
}

// Only reader mappings 1 through 4 are stored as they are; every other value, 0 or 5 for example,
// becomes WQFEM_RESMAPPING_UNKNOWN.
int StoredMapping(int readerMapping)
{
    return readerMapping >= 1 && readerMapping <= 4 ? readerMapping : WQFEM_RESMAPPING_UNKNOWN;
}

// Moves every item i to position destination[i] (a permutation of 0 .. count - 1), following
// its cycles; destination is left bitwise inverted.
template <class T>
void PermuteInPlace(T* items, int* destination, int count)
{
    // Example: items [a,b,c] with destination [2,0,1]. From i=0 a is carried to slot 2, c to slot
    // 1 and b to slot 0, giving [b,c,a]. Each visited entry is replaced by its bitwise complement,
    // which is negative even for 0 (~0 is -1), so later starts skip cycles already moved.
    for (int i = 0; i < count; ++i) {
        if (destination[i] < 0)
            continue;
        // Carrying one item around the cycle moves each item exactly once and needs no second
        // buffer the size of the array.
        T carried = items[i];
        int j = destination[i];
        destination[i] = ~j;
        while (j != i) {
            std::swap(carried, items[j]);
            const int next = destination[j];
            destination[j] = ~next;
            j = next;
        }
        items[i] = carried;
    }
}

// Reorders items so that item k becomes the former item source[k] (source null: nothing
// moves). False, nothing moved, unless source is a permutation of 0 .. count - 1.
template <class T>
bool GatherInPlace(T* items, const int* source, int count)
{
    // A null source means the identity, so nothing moves and the call succeeds.
    if (!source)
        return true;
    // The first pass only validates the permutation: out of range or repeated entries fail before
    // any item moves, so a false return leaves items untouched.
    std::vector<bool> done(static_cast<size_t>(count), false);
    for (int k = 0; k < count; ++k) {
        const int s = source[k];
        if (s < 0 || s >= count || done[static_cast<size_t>(s)])
            return false;
        done[static_cast<size_t>(s)] = true;
    }
    // The same flags are reused to mark positions already filled while the cycles are followed.
    done.assign(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        if (done[static_cast<size_t>(i)])
            continue;
        // Example: items [a,b,c] with source [2,0,1]. From i=0: items[0]=c, then items[2]=b, then
        // source[1] is 0, the start, so items[1] takes the saved a. The result is [c,a,b], and
        // item k is the former item source[k].
        const T first = items[i];
        for (int j = i;;) {
            done[static_cast<size_t>(j)] = true;
            const int s = source[j];
            if (s == i) {
                items[j] = first;
                break;
            }
            items[j] = items[s];
            j = s;
        }
    }
    return true;
}

// The node count an element takes in a part: the type's, or its span for polyhedra (an
// unsupported element takes none).
int PartNodeCount(const QelRElementGroup& group, int element)
{
    // A polyhedron's node count is its span, with a negative span taken as 0. Fixed types use the
    // type table. This count sizes connectivity, element-node lists and the take-over checks, so
    // all of them must agree.
    const int type = group.GetElementType(element);
    if (type == QELR_POLYHEDRON_ELEMENT_TYPE)
        return std::max(0, group.GetElementSpan(element));
    if (type == QELR_UNKNOWN_ELEMENT_TYPE)
        return 0;
    return QelRTypeNodeCount(type);
}

// Whether the derive operation gives an item's first component as it stands.
bool TakesFirstComponent(int op)
{
    // These operations read c[0] unchanged, so values for them can stay in the reader's single
    // precision.
    return op == WQ_DERIVE_NONE || op == WQ_DERIVE_X || op == WQ_DERIVE_XX;
}

// A float of the reader as the export writes it once widened and narrowed again: itself,
// but for a signalling NaN, which the widening quiets.
inline float Quiet(float f)
{
    // Only a NaN fails f == f. Other floats come back bit for bit, so only NaNs pay for the round
    // trip through double.
    return f == f ? f : WqNarrowToFloat(static_cast<double>(f));
}

void QuietNaNs(float* values, int64_t n)
{
    // n is 64-bit so that 3 * count floats of vector results cannot overflow.
    for (int64_t i = 0; i < n; ++i)
        values[i] = Quiet(values[i]);
}

// Turns the floats of every group of an answer into doubles; false when out of memory.
bool WidenAnswer(QelRResult& answer)
{
    // Null groups are skipped. It stops at the first group that fails, and groups widened before
    // that stay widened.
    for (int g = 0; g < answer.GetNumGroups(); ++g)
        if (QelRResultGroup* group = answer.GetGroup(g); group && !group->WidenFloats())
            return false;
    return true;
}

// How many leading components of an item the derive operation reads (INT_MAX: the stride
// does not suit the operation at all). The XY component of a 3-component (2D) tensor is its
// third value.
int ComponentsNeeded(int op, int stride)
{
    // Example: XY reads c[2] of a 2D tensor with stride 3, so it needs 3 components, and c[3] of a
    // 3D tensor, so it needs 4. Von Mises on stride 4 gives INT_MAX, so the caller's check base +
    // needed > stride fails and no value is derived.
    switch (op) {
    case WQ_DERIVE_NONE:
    case WQ_DERIVE_X:
    case WQ_DERIVE_XX:
        return 1;
    case WQ_DERIVE_Y:
    case WQ_DERIVE_YY:
        return 2;
    case WQ_DERIVE_Z:
    case WQ_DERIVE_ALL:
    case WQ_DERIVE_ZZ:
        return 3;
    case WQ_DERIVE_XY:
        return stride == 3 ? 3 : 4;
    case WQ_DERIVE_YZ:
        return 5;
    case WQ_DERIVE_ZX:
        return 6;
    case WQ_DERIVE_VONMISES:
    case WQ_DERIVE_PRINCIPAL_1:
    case WQ_DERIVE_PRINCIPAL_2:
    case WQ_DERIVE_PRINCIPAL_3:
        return stride == 3 || stride == 6 ? stride : INT_MAX;
    default:
        return INT_MAX;
    }
}

// The scalar value of a derive operation over one item's components c (stride values of a
// tensor; for the other operations at least ComponentsNeeded values).
double DeriveScalar(int op, const double* c, int stride, int readerStrainType)
{
    // c points at the item's components after the section offset has been applied. The caller has
    // already checked that ComponentsNeeded(op, stride) of them exist.
    switch (op) {
    case WQ_DERIVE_NONE:
    case WQ_DERIVE_X:
    case WQ_DERIVE_XX:
        return c[0];
    case WQ_DERIVE_Y:
    case WQ_DERIVE_YY:
        return c[1];
    case WQ_DERIVE_Z:
    case WQ_DERIVE_ZZ:
        return c[2];
    case WQ_DERIVE_ALL:
        // Example: (3, 4, 0) gives 5. Any undefined component makes the magnitude undefined
        // instead of a huge number.
        if (IsUndefined(c[0]) || IsUndefined(c[1]) || IsUndefined(c[2]))
            return WQ_UNDEFINED_VALUE;
        return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    case WQ_DERIVE_XY:
        // A 2D tensor is stored as (xx, yy, xy), so its shear is the third value.
        return stride == 3 ? c[2] : c[3];
    case WQ_DERIVE_YZ:
        return c[4];
    case WQ_DERIVE_ZX:
        return c[5];
    case WQ_DERIVE_VONMISES:
        return WqTensorVonMises(c, stride);
    case WQ_DERIVE_PRINCIPAL_1:
    case WQ_DERIVE_PRINCIPAL_2:
    case WQ_DERIVE_PRINCIPAL_3: {
        // The components are copied so that halving shear strains never changes the reader's
        // buffer, which may be cached and serve other requests.
        double t[6];
        for (int i = 0; i < stride; ++i)
            t[i] = c[i];
        // Shear components start at index 3 for six components and at index 2 for three. Example:
        // an engineering xy of 0.2 becomes 0.1 before the principals are computed. Undefined
        // entries are left as they are.
        if (readerStrainType == 2) {
            // Engineering shear strains are twice the tensor components.
            for (int i = stride == 6 ? 3 : 2; i < stride; ++i)
                if (!IsUndefined(t[i]))
                    t[i] *= 0.5;
        }
        // The three principal operations are consecutive, so the subtraction gives the principal
        // index 0, 1 or 2.
        return WqTensorPrincipals(t, stride, op - WQ_DERIVE_PRINCIPAL_1);
    }
    default:
        GZN_ASSERT(0);
        return WQ_UNDEFINED_VALUE;
    }
}

// Principal direction idx of a tensor, scaled by its principal value.
WqVector PrincipalVector(const double* c, int stride, int idx)
{
    // Values start undefined, so an entry the solver does not set counts as undefined below.
    double values[3] = {WQ_UNDEFINED_VALUE, WQ_UNDEFINED_VALUE, WQ_UNDEFINED_VALUE};
    WqVector directions[3];
    if (stride == 6) {
        WqTensorPrincipalsAndDirections(c, values, directions);
    } else {
        // A 2D tensor has only two principal values, so index 2 has no direction.
        if (idx > 1)
            return WqUndefinedVector;
        WqTensorPrincipals2D(c, values, directions);
    }
    // The first principal value is checked as well as the requested one, so a failed solve gives
    // an undefined vector for every index.
    if (IsUndefined(values[0]) || IsUndefined(values[idx]))
        return WqUndefinedVector;
    return directions[idx] * values[idx];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Element container of the interface

WqDataFEMInterfaceElements::~WqDataFEMInterfaceElements()
{
    // The container owns both lists; the node source run is a plain int and needs no release.
    delete m_pElementNodeSourceIndices;
    delete m_pElementFaceSourceIndices;
}

// The run is cleared with the lists, so a reused container cannot answer an old run.
void WqDataFEMInterfaceElements::Reset()
{
    delete m_pElementNodeSourceIndices;
    delete m_pElementFaceSourceIndices;
    m_pElementNodeSourceIndices = nullptr;
    m_pElementFaceSourceIndices = nullptr;
    m_elementNodeSourceRun = -1;
    WqDataFEMElements::Reset();
}

// A missing list counts as not ascending. Empty and one-entry lists are ascending, and the test is
// strict, so repeated indices are not ascending.
bool WqDataFEMInterfaceElements::SourcesAscending() const
{
    const WqIntArray* sources = GetSourceIndices();
    if (!sources)
        return false;
    // The answer is cached per array pointer and count, so repeated set lookups on the same part
    // scan the sources only once.
    if (sources != m_pAscendingFor || sources->GetCount() != m_ascendingCount) {
        const int* v = sources->GetData();
        bool ascending = true;
        for (int i = 1; i < sources->GetCount() && ascending; ++i)
            ascending = v[i - 1] < v[i];
        m_pAscendingFor = sources;
        m_ascendingCount = sources->GetCount();
        m_ascending = ascending;
    }
    return m_ascending;
}

// The allocation is nothrow and every failure returns null after deleting the partial copy. The
// base data comes through CopyFrom and both owned lists are copied deeply, so the copy never
// shares a list with the original.
WqDataFEMElements* WqDataFEMInterfaceElements::Clone() const
{
    WqDataFEMInterfaceElements* copy = new (std::nothrow) WqDataFEMInterfaceElements;
    if (!copy)
        return nullptr;
    bool ok = copy->CopyFrom(*this);
    // The run is copied even when CopyFrom failed, because the copy is deleted in that case
    // anyway.
    copy->m_elementNodeSourceRun = m_elementNodeSourceRun;
    if (ok && m_pElementNodeSourceIndices) {
        copy->m_pElementNodeSourceIndices = new (std::nothrow) WqIntArray(*m_pElementNodeSourceIndices);
        ok = copy->m_pElementNodeSourceIndices != nullptr;
    }
    if (ok && m_pElementFaceSourceIndices) {
        copy->m_pElementFaceSourceIndices = new (std::nothrow) WqIntArray(*m_pElementFaceSourceIndices);
        ok = copy->m_pElementFaceSourceIndices != nullptr;
    }
    if (!ok) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// Ownership of list passes to the container. Passing the list already held is not treated as a
// replacement and does not delete it. A list and a run are exclusive, so setting a list drops any
// run.
void WqDataFEMInterfaceElements::SetElementNodeSourceIndices(WqIntArray* list)
{
    if (list != m_pElementNodeSourceIndices)
        delete m_pElementNodeSourceIndices;
    m_pElementNodeSourceIndices = list;
    m_elementNodeSourceRun = -1;
}

// The list is dropped first, which also resets the run; only then is the new start stored. Any
// negative start means no run.
void WqDataFEMInterfaceElements::SetElementNodeSourceRun(int first)
{
    SetElementNodeSourceIndices(nullptr);
    m_elementNodeSourceRun = first < 0 ? -1 : first;
}

// Same ownership rule as the node list: the old face list is deleted unless it is the one passed
// again.
void WqDataFEMInterfaceElements::SetElementFaceSourceIndices(WqIntArray* list)
{
    if (list != m_pElementFaceSourceIndices)
        delete m_pElementFaceSourceIndices;
    m_pElementFaceSourceIndices = list;
}

// ---------------------------------------------------------------------------------------------
// Construction, life cycle, meta data

WqDataFEMInterface::WqDataFEMInterface(WqFEMReader* reader, int typeId)
    : WqDataInterface(typeId),
      m_pReader(reader),
      m_logger(gzn::LogManager::instance()->logger(gzn::String("mor.gzn.unstruct"))),
      m_builder(m_logger)
{
    // The reader info is allocated even when the reader is missing, so GetInterfaceInfo and later
    // calls never find it null. A failed query is only logged and leaves the info
    // default-constructed.
    GZN_ASSERT(m_pReader);
    m_pReaderInfo = new WqFEMReaderInfo;
    if (!m_pReader || !CallReader([&] { return m_pReader->GetReaderInfo(*m_pReaderInfo); }))
        Error(L"Error getting reader info.");
}

WqDataFEMInterface::~WqDataFEMInterface()
{
    // The reader is closed before it is deleted. Close also frees cached answers and the database
    // description.
    Close();
    delete m_pReader;
    delete m_pReaderInfo;
    ClearCache();
}

// Messages below the logger's error level are dropped before the text is converted.
void WqDataFEMInterface::Error(const WqString& message) const
{
    if (m_logger && m_logger->level() >= gzn::Logger::LEVEL_ERROR)
        m_logger->error(message.ToGznString(), GZN_CODE_LOCATION);
}

void WqDataFEMInterface::Info(const WqString& message) const
{
    // Info messages are logged only when the level is above warning.
    if (m_logger && m_logger->level() > gzn::Logger::LEVEL_WARNING)
        m_logger->info(message.ToGznString(), GZN_CODE_LOCATION);
}

WqDataInterfaceInfo WqDataFEMInterface::GetInterfaceInfo()
{
    GZN_ASSERT(m_pReaderInfo);
    if (!m_pReaderInfo)
        return WqDataInterfaceInfo();
    return WqDataInterfaceInfo(m_pReaderInfo->name, m_pReaderInfo->description, m_pReaderInfo->fileFilter);
}

bool WqDataFEMInterface::CanOpen(const WqStringArray& fileNames)
{
    GZN_ASSERT(m_pReader);
    return m_pReader && CallReader([&] { return m_pReader->CanOpen(fileNames); });
}

// The new interface gets a reader instance of its own and owns it, with the settings of this
// interface. If the interface cannot be allocated, the reader is deleted here.
WqDataInterface* WqDataFEMInterface::CreateInstance()
{
    GZN_ASSERT(m_pReader);
    if (!m_pReader)
        return nullptr;
    WqFEMReader* reader = nullptr;
    try {
        reader = m_pReader->CreateInstance();
    } catch (...) {
        reader = nullptr;
    }
    if (!reader)
        return nullptr;
    WqDataFEMInterface* copy = new (std::nothrow) WqDataFEMInterface(reader, GetTypeId());
    if (!copy) {
        delete reader;
        return nullptr;
    }
    copy->CopySettings(*this);
    return copy;
}

// A previous database is closed first. The reader's Init reports into the 10 to 90 percent part of
// the progress, and the interface counts as open only after Init succeeds.
bool WqDataFEMInterface::Open(const WqStringArray& fileNames, WqProgress* progress, WqError* error)
{
    GZN_ASSERT(m_pReader);
    if (!m_pReader)
        return false;
    gzn::Timer timer;
    Info(L"WqDataFEMInterface::Open called.");
    if (!Close()) {
        Error(L"Error closing before open.");
        return false;
    }
    WqProgress::SetPercent(progress, 10);
    // Every return after this point must end the sub range, so the caller's progress scale is
    // restored.
    const WqIntPair saved = WqProgress::BeginSubRange(progress, 10, 90);
    if (!CallReader([&] { return m_pReader->Init(fileNames, progress, error); })) {
        WqProgress::EndSubRange(progress, saved);
        Error(L"Error initing reader object.");
        return false;
    }
    SetOpen();
    WqProgress::EndSubRange(progress, saved);
    WqProgress::SetPercent(progress, 100);
    Info(WqString(gzn::String("WqDataFEMInterface::Open finished.. Total time used %1").arg(timer.time())));
    return true;
}

bool WqDataFEMInterface::AppendFiles(const WqStringArray& fileNames, int detectedTypeId, WqProgress* progress,
                                     WqError* error)
{
    // Appending needs no open check here; the reader decides whether files can be appended.
    return m_pReader && CallReader([&] { return m_pReader->AppendFiles(fileNames, detectedTypeId, progress, error); });
}

// Local state is cleared even if the reader fails to close, so a later Open starts clean; the
// failure only shows in the return value.
bool WqDataFEMInterface::Close()
{
    ClearCache();
    m_builder.ClearMaps();
    delete m_pReaderDatabaseInfo;
    m_pReaderDatabaseInfo = nullptr;
    bool ok = true;
    if (m_pReader && !CallReader([&] { return m_pReader->Close(); })) {
        Error(L"Error closing reader.");
        ok = false;
    }
    WqDataInterface::Close();
    return ok;
}

void WqDataFEMInterface::ClearCache()
{
    for (auto& entry : m_resultCache)
        delete entry.second;
    m_resultCache.clear();
}

// Any nonzero option keeps reader answers in m_resultCache. It also turns off the single-precision
// requests, because a kept answer may serve requests that need doubles.
void WqDataFEMInterface::SetInterfaceOption(int option)
{
    m_keepResults = option != 0;
}

namespace {

// Cuts the names and texts of a reader's meta data to QELR_MAX_NAME_LENGTH characters and
// counts what it cut; the first one cut is kept to be shown.
class NameBound
{
public:
    // Null entries in every list are skipped. Section names of results are cut as well as the
    // separate section list.
    void Apply(QelRDatabaseInfo& info)
    {
        for (WqString* text : {&info.modelName, &info.fileName, &info.text3, &info.text4})
            Cut(*text, "model text");
        for (int g = 0; g < info.geometries.GetCount(); ++g) {
            QelRGeometryInfo* geometry = info.geometries[g];
            if (!geometry)
                continue;
            Cut(geometry->name, "geometry name");
            Cut(geometry->text2, "geometry text");
            for (int k = 0; k < geometry->elementGroups.GetCount(); ++k) {
                QelRElementGroupInfo* group = geometry->elementGroups[k];
                if (!group)
                    continue;
                Cut(group->name, "part name");
                Cut(group->text2, "part text");
                for (QelRPartInfo& part : group->parts)
                    Cut(part.name, "part name");
            }
        }
        for (int i = 0; i < info.states.GetCount(); ++i)
            if (QelRStateInfo* state = info.states[i])
                Cut(state->name, "state name");
        for (int i = 0; i < info.results.GetCount(); ++i) {
            QelRResultInfo* result = info.results[i];
            if (!result)
                continue;
            Cut(result->name, "result name");
            Cut(result->unitText, "unit text");
            Cut(result->thirdText, "result text");
            for (auto& section : result->sectionNames)
                Cut(section.second, "section name");
        }
        for (int i = 0; i < info.sections.GetCount(); ++i)
            if (QelRSectionInfo* section = info.sections[i])
                Cut(section->name, "section name");
        for (int i = 0; i < info.properties.GetCount(); ++i) {
            QelRPropertyInfo* property = info.properties[i];
            if (!property)
                continue;
            Cut(property->name, "property name");
            for (int j = 0; j < property->values.GetCount(); ++j)
                if (QelRPropertyValueInfo* value = property->values[j])
                    Cut(value->name, "property value name");
        }
        for (int i = 0; i < info.sets.GetCount(); ++i) {
            QelRSetInfo* set = info.sets[i];
            if (!set)
                continue;
            Cut(set->name, "set name");
            Cut(set->text2, "set text");
        }
    }

    // The warning for what was cut; empty when nothing was.
    WqString Warning() const
    {
        // Only the first cut is described, followed by the total when more than one name was cut.
        if (m_count == 0)
            return WqString();
        WqString text = WqString::Format(L"A %hs of %d characters is cut to its first %d: \"%ls ...\"", m_what,
                                         m_length, QELR_MAX_NAME_LENGTH, m_shown.GetPtr());
        if (m_count > 1)
            text += WqString::Format(L" (%d names and texts cut in all)", m_count);
        return text;
    }

private:
    // Every cut increments the count, but only the first keeps its kind, original length and first
    // 40 characters for the warning.
    void Cut(WqString& text, const char* what)
    {
        const int length = text.GetLengthConst();
        if (length <= QELR_MAX_NAME_LENGTH)
            return;
        if (m_count++ == 0) {
            m_what = what;
            m_length = length;
            m_shown = text.Left(40);
        }
        text = text.Left(QELR_MAX_NAME_LENGTH);  // a copy of its own: the long buffer goes
    }

    int m_count = 0;
    const char* m_what = "";
    int m_length = 0;
    WqString m_shown;
};

}  // namespace

// Cached answers and builder maps are discarded first because ids may change when meta data is
// read again, for example after files are appended.
bool WqDataFEMInterface::GetMetaData(WqDatabaseMetaData* metaData, WqProgress* progress, WqError* error)
{
    GZN_ASSERT(m_pReader);
    GZN_ASSERT(metaData);
    if (!m_pReader || !metaData)
        return false;
    ClearCache();
    m_builder.ClearMaps();
    delete m_pReaderDatabaseInfo;
    m_pReaderDatabaseInfo = nullptr;

    WqProgress::SetPercent(progress, 10);
    const WqIntPair saved = WqProgress::BeginSubRange(progress, 10, 80);
    QelRDatabaseInfo* info = new (std::nothrow) QelRDatabaseInfo;
    // On failure the new description is deleted and the old one stays cleared, so IsReady reports
    // false.
    if (!info || !CallReader([&] { return m_pReader->GetMetaData(*info, progress, error); })) {
        WqProgress::EndSubRange(progress, saved);
        Error(L"Error getting meta data from reader.");
        delete info;
        return false;
    }
    WqProgress::EndSubRange(progress, saved);
    bool anyGeometry = false;
    // At least one non-null geometry and one non-null state must exist, or nothing can be built
    // from the meta data.
    for (int i = 0; i < info->geometries.GetCount() && !anyGeometry; ++i)
        anyGeometry = info->geometries[i] != nullptr;
    if (!anyGeometry) {
        Error(L"No geometry meta data present.");
        delete info;
        return false;
    }
    bool anyState = false;
    for (int i = 0; i < info->states.GetCount() && !anyState; ++i)
        anyState = info->states[i] != nullptr;
    if (!anyState) {
        Error(L"No result case (state) meta data present.");
        delete info;
        return false;
    }
    WqProgress::SetPercent(progress, 80);
    // Names come from the input files: none may size what the conversion keeps and writes.
    NameBound bound;
    // Names are bounded before the builder sees them, so the database only receives names cut to
    // QELR_MAX_NAME_LENGTH.
    bound.Apply(*info);
    const WqString cut = bound.Warning();
    if (!cut.IsEmpty() && m_logger && m_logger->level() >= gzn::Logger::LEVEL_WARNING)
        m_logger->warning(cut.ToGznString(), GZN_CODE_LOCATION);
    // The interface owns the description from here until the next GetMetaData or Close.
    m_pReaderDatabaseInfo = info;
    metaData->SetReaderFlag(m_pReaderInfo && m_pReaderInfo->metaDataFlag != 0);

    // For readers tagged vtm or vtu, the builder's result id base is the number of results with
    // more than one component. Example: three such results give base 3.
    if (m_pReaderInfo && (m_pReaderInfo->tag == L"vtm" || m_pReaderInfo->tag == L"vtu")) {
        int multi = 0;
        for (int i = 0; i < info->results.GetCount(); ++i)
            if (info->results[i] && info->results[i]->componentCount > 1)
                ++multi;
        m_builder.SetResultIdBase(multi);
    }
    if (!m_builder.Build(*info, *metaData))
        return false;

    // These flags must be set before GetGeometry, because ComputeElementBases and CreateElements
    // read them to build the element-node and element-face source lists. They start from the
    // reader's own capability and are raised by any result using either mapping.
    m_elementNodeIndices = m_pReaderInfo && m_pReaderInfo->GetElementNodeResults();
    m_elementFaceIndices = m_pReaderInfo && m_pReaderInfo->GetElementFaceResults();
    for (int i = 0; i < info->results.GetCount(); ++i) {
        const QelRResultInfo* result = info->results[i];
        if (!result)
            continue;
        if (result->mappingType == QELR_MAPTYPE_ELEMENT_NODES)
            m_elementNodeIndices = true;
        if (result->mappingType == QELR_MAPTYPE_ELEMENT_FACES)
            m_elementFaceIndices = true;
    }
    WqProgress::SetPercent(progress, 100);
    return true;
}

namespace {

// The first entry of a reader list with the id; null when there is none.
template <class Info, class List>
const Info* FindReaderEntry(const List& list, int id)
{
    // The search is linear and returns the first match. Null entries are skipped, and duplicate
    // ids resolve to the earliest entry.
    for (int i = 0; i < list.GetCount(); ++i)
        if (list[i] && list[i]->id == id)
            return list[i];
    return nullptr;
}

}  // namespace

const QelRGeometryInfo* WqDataFEMInterface::FindReaderGeometryInfo(int readerGeometryId) const
{
    GZN_ASSERT(m_pReaderDatabaseInfo);
    if (!m_pReaderDatabaseInfo)
        return nullptr;
    return FindReaderEntry<QelRGeometryInfo>(m_pReaderDatabaseInfo->geometries, readerGeometryId);
}

const QelRResultInfo* WqDataFEMInterface::FindReaderResultInfo(int readerResultId) const
{
    GZN_ASSERT(m_pReaderDatabaseInfo);
    if (!m_pReaderDatabaseInfo)
        return nullptr;
    return FindReaderEntry<QelRResultInfo>(m_pReaderDatabaseInfo->results, readerResultId);
}

const QelRSetInfo* WqDataFEMInterface::FindReaderSetInfo(int setId) const
{
    GZN_ASSERT(m_pReaderDatabaseInfo);
    if (!m_pReaderDatabaseInfo)
        return nullptr;
    return FindReaderEntry<QelRSetInfo>(m_pReaderDatabaseInfo->sets, setId);
}

bool WqDataFEMInterface::IsReady() const
{
    // Result requests need the reader, its info and the database description, not just an open
    // state.
    return IsOpen() && m_pReader && m_pReaderInfo && m_pReaderDatabaseInfo;
}

// ---------------------------------------------------------------------------------------------
// Geometry

namespace {

// Checks the structure of an element group against its node group; types outside the table
// become "unknown" (21). Returns an empty text when the group is sound, else the reason.
WqString CheckElementGroup(QelRElementGroup& group, int groupIndex)
{
    // The checks run in order: counts, buffers, element types, element starts, each element's
    // fixed node count against the connectivity, then user property lists. The group is modified,
    // because out-of-table types are rewritten to unknown.
    const int n = group.GetNumElements();
    const int cc = group.GetConnectivityCount();
    if (n < 0 || cc < 0)
        return WqString::Format(L"Element group %d has negative counts", groupIndex);
    if ((n > 0 && !group.GetElementStarts()) || (cc > 0 && !group.GetConnectivity()))
        return WqString::Format(L"Element group %d has no element starts or connectivity", groupIndex);
    if (group.elementType < 0 || group.elementType > 22)
        group.elementType = QELR_UNKNOWN_ELEMENT_TYPE;
    if (group.HasElementTypes()) {
        // The reader's type array is written through const_cast, so later calls on this group see
        // the clamped types.
        int* types = const_cast<int*>(group.GetElementTypes());
        for (int e = 0; e < n; ++e)
            if (types[e] < 0 || types[e] > 22)
                types[e] = QELR_UNKNOWN_ELEMENT_TYPE;
    }
    // Starts must not decrease and must lie within the connectivity; equal starts are allowed for
    // elements with no nodes.
    int previous = 0;
    for (int e = 0; e < n; ++e) {
        const int start = group.GetElementStart(e);
        if (start < previous || start > cc)
            return WqString::Format(L"Element group %d: the start %d of element %d is decreasing or outside the "
                                    L"connectivity of %d entries",
                                    groupIndex, start, e, cc);
        previous = start;
        const int type = group.GetElementType(e);
        const int count = type == QELR_POLYHEDRON_ELEMENT_TYPE || type == QELR_UNKNOWN_ELEMENT_TYPE
                              ? 0
                              : QelRTypeNodeCount(type);
        // Widened to 64 bits so that start + count cannot overflow. Example: an element of 4 nodes
        // at start 6 in a connectivity of 8 needs positions up to 10 and fails.
        if (static_cast<int64_t>(start) + count > cc)
            return WqString::Format(L"Element group %d: element %d needs %d nodes from position %d, beyond the "
                                    L"connectivity of %d entries",
                                    groupIndex, e, count, start, cc);
    }
    for (int j = 0; j < group.GetNumUserPropertyLists(); ++j) {
        const WqIntArray* list = group.GetUserPropertyList(j);
        if (!list || list->GetCount() < n)
            return WqString::Format(L"Element group %d: user property list %d is shorter than the element count",
                                    groupIndex, j);
    }
    return WqString();
}

// Checks the polyhedron data of a group whose connectivity is already checked; numbers the
// face nodes when the reader has not done it.
WqString CheckPolyhedra(QelRElementGroup& group, int groupIndex)
{
    // Nothing is checked unless at least one element is a polyhedron.
    const int n = group.GetNumElements();
    bool any = false;
    for (int e = 0; e < n && !any; ++e)
        any = group.GetElementType(e) == QELR_POLYHEDRON_ELEMENT_TYPE;
    if (!any)
        return WqString();
    const WqString bad = WqString::Format(L"Element group %d holds inconsistent polyhedron data", groupIndex);
    const int polyCount = group.PolyhedronCount();
    if (polyCount <= 0 || group.GetElementPolyhedron().size() < static_cast<size_t>(n))
        return bad;
    // Face-local node numbers are computed when the reader lacks them; a failed computation fails
    // the group.
    if (!group.HasPolyhedronFaceLocalNodes() && !group.ComputePolyhedronFaceLocalNodes())
        return bad;
    const std::vector<uint8_t>& faceCounts = group.GetPolyhedronFaceCounts();
    const std::vector<uint8_t>& faceNodeCounts = group.GetFaceNodeCounts();
    const std::vector<uint8_t>& localNodes = group.GetPolyhedronFaceLocalNodes();
    const size_t pc = static_cast<size_t>(polyCount);
    if (faceCounts.size() < pc || group.GetPolyhedronFirstFaces().size() < pc ||
        group.GetPolyhedronFirstFaceNodes().size() < pc)
        return bad;
    // Each polyhedron may belong to one element only. A second element pointing at the same one is
    // rejected.
    std::vector<char> used(pc, 0);
    for (int e = 0; e < n; ++e) {
        if (group.GetElementType(e) != QELR_POLYHEDRON_ELEMENT_TYPE)
            continue;
        const int p = group.GetElementPolyhedron()[static_cast<size_t>(e)];
        if (p < 0 || p >= polyCount || used[static_cast<size_t>(p)])
            return bad;
        used[static_cast<size_t>(p)] = 1;
        const int faces = faceCounts[static_cast<size_t>(p)];
        const int span = group.GetElementSpan(e);
        // Face counts must fit 1 to 254, and a polyhedron needs at least one node.
        if (faces < 1 || faces > 254 || span < 1)
            return bad;
        const int64_t firstFace = group.GetPolyhedronFirstFace(p);
        int64_t node = group.GetPolyhedronFirstFaceNode(p);
        if (firstFace < 0 || node < 0 || firstFace + faces > static_cast<int64_t>(faceNodeCounts.size()))
            return bad;
        for (int f = 0; f < faces; ++f) {
            const int count = faceNodeCounts[static_cast<size_t>(firstFace + f)];
            if (count < 1 || node + count > static_cast<int64_t>(localNodes.size()))
                return bad;
            // Local node numbers index the element's own node span, so each must be below the
            // span. Example: a span of 8 allows local nodes 0 to 7.
            for (int k = 0; k < count; ++k)
                if (localNodes[static_cast<size_t>(node + k)] >= span)
                    return bad;
            node += count;
        }
    }
    return WqString();
}

}  // namespace

// The database geometry id is mapped to the reader's geometry and instance. Each element group is
// checked, its connectivity converted, and the group cut into parts that are added to geometry.
// Each part keeps its element group in source reference 3 and its node group in reference 4 for
// later result lookups.
bool WqDataFEMInterface::GetGeometry(const WqFEMGeometrySpec& spec, WqDataFEMGeometry* geometry, WqProgress* progress,
                                     WqError* error)
{
    GZN_ASSERT(geometry);
    GZN_ASSERT(m_pReader);
    GZN_ASSERT(IsOpen());
    if (!geometry || !m_pReader || !IsOpen())
        return false;
    if (!m_pReaderDatabaseInfo) {
        Error(L"Cannot get geometry, interface not initialized.");
        return false;
    }
    WqIntPair saved = WqProgress::BeginSubRange(progress, 0, 30);
    int readerGeometryId = -1;
    int instanceId = -1;
    m_builder.GetReaderGeometry(spec.m_geometryId, readerGeometryId, instanceId);
    QelRGeometrySpec readerSpec;
    readerSpec.stateId = spec.m_stateId;
    readerSpec.geometryId = readerGeometryId;
    readerSpec.geometryInstanceId = instanceId;
    std::unique_ptr<QelRGeometry> answer(new (std::nothrow) QelRGeometry);
    // The reader fills its answer in the first 30 percent of the progress.
    if (!answer || !CallReader([&] { return m_pReader->GetGeometry(readerSpec, *answer, progress, error); })) {
        WqProgress::EndSubRange(progress, saved);
        Error(L"Error getting geometry from FEM reader");
        return false;
    }
    WqProgress::EndSubRange(progress, saved);
    const QelRGeometryInfo* geoInfo = FindReaderGeometryInfo(readerGeometryId);
    // The part id mapper comes from the builder's meta data, so it is required before any part can
    // get an id.
    const groupToApiPartIdMapper* mapper = geoInfo ? m_builder.GetPartIdMapper(geoInfo) : nullptr;
    if (!geoInfo || !mapper) {
        Error(WqString::Format(L"The reader's meta data does not describe geometry %d", readerGeometryId));
        return false;
    }
    WqProgress::SetPercent(progress, 30);
    const int groupCount = answer->GetNumElementGroups();
    // The loop indexes geoInfo->elementGroups by group number, so the reader may not deliver more
    // groups than the description lists.
    if (groupCount > geoInfo->elementGroups.GetCount()) {
        Error(WqString::Format(L"The reader delivered %d element groups for geometry %d, whose description lists %d",
                               groupCount, readerGeometryId, geoInfo->elementGroups.GetCount()));
        return false;
    }
    // Each group gets an equal share of the remaining 70 percent. Example: 4 groups give 17.5
    // each, so group 2 reports into 65 to 82.
    const double h = groupCount > 0 ? 70.0 / groupCount : 70.0;
    double partTime = 0.0;
    gzn::Timer timer;

    // Sorted order of a node group's ids, reused while consecutive groups share it.
    std::vector<int> sortIndex;
    // The sort index is recomputed only when the node group changes between consecutive element
    // groups.
    int sortedNodeGroup = -1;
    // How many element groups use each node group: the part of a group that is not cut may
    // take over the buffers of the reader's answer instead of copying them, its nodes only
    // when no other group uses them.
    std::vector<int> nodeGroupUsers(static_cast<size_t>(std::max(0, answer->GetNumNodeGroups())), 0);
    // Counts come before the loop because the last part of a group may take over its node buffer
    // only when this count is 1.
    for (int g = 0; g < groupCount; ++g) {
        const QelRElementGroup* group = answer->GetElementGroup(g);
        if (group && group->nodeGroupIndex >= 0 && group->nodeGroupIndex < answer->GetNumNodeGroups())
            ++nodeGroupUsers[static_cast<size_t>(group->nodeGroupIndex)];
    }

    // Vectors and maps here may throw std::bad_alloc; it becomes a logged failure.
    try {
        for (int g = 0; g < groupCount; ++g) {
            QelRElementGroup* group = answer->GetElementGroup(g);
            if (!group) {
                Error(WqString(gzn::String("Element group at index %1 does not exist").arg(g)));
                return false;
            }
            const QelRElementGroupInfo* groupInfo = geoInfo->elementGroups[g];
            const QelRNodeGroup* nodeGroup = answer->GetNodeGroup(group->nodeGroupIndex);
            if (!nodeGroup) {
                Error(WqString(gzn::String("Node group at index %1 does not exist").arg(group->nodeGroupIndex)));
                return false;
            }
            const int nodeCount = nodeGroup->GetNumNodes();
            if (nodeCount < 0 || (nodeCount > 0 && !nodeGroup->GetCoordinates())) {
                Error(WqString::Format(L"Node group %d holds no coordinates", group->nodeGroupIndex));
                return false;
            }
            WqString problem = CheckElementGroup(*group, g);
            if (!problem.IsEmpty()) {
                Error(problem);
                return false;
            }
            const int cc = group->GetConnectivityCount();
            std::vector<int> converted;
            int* connectivity = group->GetConnectivity();
            // When the connectivity holds node ids, the ids are converted in a copy, which leaves
            // the reader's buffer alone. Pointing connectivity at the copy also prevents the
            // take-over of the reader's connectivity below, which compares against the group's own
            // buffer.
            if (group->connectivityHoldsNodeIds && cc > 0) {
                converted.assign(connectivity, connectivity + cc);
                bool ok = nodeGroup->HasIds() && nodeCount > 0;
                if (ok && sortedNodeGroup != group->nodeGroupIndex) {
                    const int* ids = nodeGroup->GetIds();
                    sortIndex.resize(static_cast<size_t>(nodeCount));
                    for (int i = 0; i < nodeCount; ++i)
                        sortIndex[static_cast<size_t>(i)] = i;
                    std::stable_sort(sortIndex.begin(), sortIndex.end(),
                                     [ids](int a, int b) { return ids[a] < ids[b]; });
                    sortedNodeGroup = group->nodeGroupIndex;
                }
                if (ok)
                    ok = WqConvertIDsToIndices(nodeGroup->GetIds(), sortIndex.data(), nodeCount, converted.data(), cc);
                if (!ok) {
                    Error(L"Unable to convert node IDs to indices");
                    return false;
                }
                connectivity = converted.data();
            }
            // After conversion every entry must index the node group; this guards every later
            // coordinate and marker access.
            for (int k = 0; k < cc; ++k) {
                if (connectivity[k] < 0 || connectivity[k] >= nodeCount) {
                    Error(WqString::Format(L"Element group %d refers to node %d; its node group holds %d nodes", g,
                                           connectivity[k], nodeCount));
                    return false;
                }
            }
            // Merging rewrites connectivity in place: either the converted copy or the reader's
            // own buffer.
            if (group->mergeCoincidentNodes && cc > 0 && nodeCount > 0) {
                std::vector<WqVector> positions(static_cast<size_t>(nodeCount));
                const double* xyz = nodeGroup->GetCoordinates();
                for (int i = 0; i < nodeCount; ++i)
                    positions[static_cast<size_t>(i)] = WqVector(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
                WqMergeCoincidentNodes(connectivity, cc, positions.data(), nodeCount);
            }
            problem = CheckPolyhedra(*group, g);
            if (!problem.IsEmpty()) {
                Error(problem);
                return false;
            }

            // Cut the group into parts.
            const int elementCount = group->GetNumElements();
            // Listed parts come from the meta data. An element whose part id is not listed, or
            // whose index lies beyond partIds, belongs to no part and is dropped.
            const bool listed = groupInfo && !groupInfo->parts.empty();
            std::vector<std::vector<int>> partElements;
            if (listed) {
                partElements.resize(groupInfo->parts.size());
                std::unordered_map<int, int> position;
                for (size_t k = 0; k < groupInfo->parts.size(); ++k)
                    position.emplace(groupInfo->parts[k].id, static_cast<int>(k));
                const int limit = std::min(elementCount, static_cast<int>(group->partIds.size()));
                for (int i = 0; i < limit; ++i) {
                    auto it = position.find(group->partIds[static_cast<size_t>(i)]);
                    if (it != position.end())
                        partElements[static_cast<size_t>(it->second)].push_back(i);
                }
            }
            const int partCount = listed ? static_cast<int>(partElements.size()) : 1;
            // One part of every element (in order, as listed) is the whole group: the part
            // takes the group's buffers over as they stand, as an unlisted group's does.
            const bool whole = listed && partCount == 1 && partElements[0].size() == static_cast<size_t>(elementCount);
            // The element node and face bases are computed only when element-node or element-face
            // results exist.
            if (!group->ComputeElementBases(m_elementNodeIndices || m_elementFaceIndices)) {
                Error(WqString::Format(L"Element group %d is too large", g));
                return false;
            }
            // One marker array serves every part of the group. Each part marks with ~p, which
            // differs from other parts' markers and from the non-negative part-local indices
            // stored later, so it needs no reset between parts.
            std::vector<int> usedNodes(static_cast<size_t>(nodeCount), 0);

            const WqIntPair groupRange = WqProgress::BeginSubRange(
                progress, static_cast<int>(30 + g * h), static_cast<int>(30 + g * h + h));
            // A group cut into parts makes its largest part last: that part may then take the
            // group's buffers over (nothing made after it reads them) instead of copying them.
            // The parts are added in their own order all the same.
            int last = partCount - 1;
            // Ties keep the earlier part, since only a strictly larger part replaces the
            // candidate.
            if (listed && !whole)
                for (int p = 0; p < partCount; ++p)
                    if (partElements[static_cast<size_t>(p)].size() > partElements[static_cast<size_t>(last)].size())
                        last = p;
            std::vector<WqDataFEMPart*> made(static_cast<size_t>(partCount), nullptr);
            // The guard releases the reference taken at each AddRef on every exit from the group,
            // failures included.
            struct MadeParts
            {
                std::vector<WqDataFEMPart*>& parts;
                ~MadeParts()
                {
                    for (WqDataFEMPart* part : parts)
                        if (part)
                            part->Release();
                }
            } madeParts{made};
            for (int step = 0; step < partCount; ++step) {
                // Parts are made in index order with last moved to the end. Example: 4 parts with
                // last 1 give the order 0, 2, 3, 1.
                const int p = step < last ? step : step == partCount - 1 ? last : step + 1;
                WqProgress::SetTextFormat(progress, L"Processing part %d (of %d) in group %d (of %d)", p + 1, partCount,
                                          g + 1, groupCount);
                timer.restart();
                const int* list = listed && !whole ? partElements[static_cast<size_t>(p)].data() : nullptr;
                const int count = listed ? static_cast<int>(partElements[static_cast<size_t>(p)].size()) : elementCount;
                // Only the last part, and only when no other element group uses the node group,
                // may take the reader's coordinate buffer; every other part copies.
                QelRNodeGroup* nodesFrom =
                    p == last && nodeGroupUsers[static_cast<size_t>(group->nodeGroupIndex)] == 1
                        ? answer->GetNodeGroup(group->nodeGroupIndex)
                        : nullptr;
                // Connectivity can only be taken when it is still the group's own buffer, not a
                // converted copy.
                QelRElementGroup* connectivityFrom =
                    p == last && connectivity == group->GetConnectivity() ? group : nullptr;
                WqDataFEMPart* part = CreateFEMPartFromElementGroup(*nodeGroup, *group, connectivity, list, count,
                                                                    usedNodes.data(), p, nodesFrom, connectivityFrom);
                if (!part) {
                    WqProgress::EndSubRange(progress, groupRange);
                    Error(WqString(gzn::String("Error creating part %1 in group %2").arg(p).arg(g)));
                    return false;
                }
                partTime += timer.time();
                // The mapper gives the part id from the group and part index.
                part->SetId(mapper->GetPartId(g, p));
                part->SetSourceReference(3, g);
                part->SetSourceReference(4, group->nodeGroupIndex);
                part->AddRef();
                made[static_cast<size_t>(p)] = part;
                WqProgress::SetStep(progress, step + 1, partCount);
            }
            // Parts are added in index order after all exist, so the order of creation does not
            // change the geometry. A duplicate part id fails the whole request.
            for (int p = 0; p < partCount; ++p) {
                WqDataFEMPart* part = made[static_cast<size_t>(p)];
                const int added = geometry->AddPart(part);
                const int id = part->GetId();
                if (added < 0) {
                    WqProgress::EndSubRange(progress, groupRange);
                    Error(WqString(gzn::String("Error adding part. There are two parts within one geometry with the "
                                               "same ID: %1. GeoID: %2")
                                       .arg(id)
                                       .arg(readerGeometryId)));
                    return false;
                }
            }
            WqProgress::SetPercent(progress, 100);
            WqProgress::EndSubRange(progress, groupRange);
        }
    } catch (const std::bad_alloc&) {
        Error(L"Out of memory while converting the geometry");
        return false;
    }
    // The database id is set only after every group succeeded.
    geometry->SetId(spec.m_geometryId);
    // The reader's geometry was the largest thing this process freed so far; its pages go
    // back to the system rather than lie idle in the heap under the state that follows
    // (unless the process keeps freed memory for the state's results to reuse).
    answer.reset();
    qplatform::releaseFreeMemory();
    WqProgress::SetText(progress, L"Geometry conversion complete");
    WqProgress::SetPercent(progress, 100);
    Info(WqString(gzn::String("WqDataFEMInterface::GetGeometry() CreateFEMPartFromElementGroup() accumulated time: %1")
                      .arg(partTime)));
    return true;
}

WqDataFEMPart* WqDataFEMInterface::CreateFEMPartFromElementGroup(const QelRNodeGroup& nodeGroup,
                                                                 const QelRElementGroup& elementGroup,
                                                                 const int* connectivity, const int* elementList,
                                                                 int count, int* usedNodes, int partIndex,
                                                                 QelRNodeGroup* nodesFrom,
                                                                 QelRElementGroup* connectivityFrom)
{
    // An empty part gets a plain WqDataFEMElements, not the interface container; LookupItems
    // answers zero items for it.
    if (count == 0) {
        WqDataFEMPart* part = new (std::nothrow) WqDataFEMPart;
        WqDataFEMElements* elements = new (std::nothrow) WqDataFEMElements;
        WqNodes* nodes = new (std::nothrow) WqNodes(false, false);
        if (!part || !elements || !nodes) {
            delete part;
            delete elements;
            delete nodes;
            return nullptr;
        }
        part->SetElements(elements);
        part->SetNodes(nodes);
        return part;
    }
    // connectivity is the converted copy or the group's buffer, already bounds-checked by
    // GetGeometry.
    GZN_ASSERT(connectivity || elementGroup.GetConnectivityCount() == 0);
    GZN_ASSERT(usedNodes);
    if (!usedNodes)
        return nullptr;
    WqDataFEMInterfaceElements* elements =
        CreateElements(elementGroup, connectivity, elementList, count, connectivityFrom);
    if (!elements)
        return nullptr;
    int* conn = elements->GetNodeIndices().GetData();
    const int entries = elements->GetNumNodeIndices();
    const int marker = ~partIndex;
    int distinct = 0;
    // Counts the distinct nodes the part's elements use, marking each with this part's marker.
    for (int k = 0; k < entries; ++k) {
        const int node = conn[k];
        if (usedNodes[node] != marker) {
            usedNodes[node] = marker;
            ++distinct;
        }
    }
    // The coordinates are taken over when the node group's buffer came from std::malloc:
    // reordered in place into the part's numbering rather than copied.
    const int nodeCount = nodeGroup.GetNumNodes();
    // Taking requires the node group to be the one handed over, at least one used node, and a
    // buffer from std::malloc.
    const bool takeNodes = nodesFrom == &nodeGroup && distinct > 0 && nodeGroup.IsMallocData();
    if (takeNodes) {
        // The nodes no element uses follow the used ones, so that the numbering is a
        // permutation of the whole group.
        int unused = distinct;
        for (int i = 0; i < nodeCount; ++i)
            if (usedNodes[i] != marker)
                usedNodes[i] = unused++;
    }
    WqNodes* nodes = new (std::nothrow) WqNodes(nodeGroup.HasIds(), true);
    // When coordinates are taken, they are adopted later, so only the source indices and ids are
    // sized here.
    const bool sized =
        takeNodes ? nodes && nodes->GetSourceIndices()->Resize(distinct, -1, true) &&
                        (!nodes->GetIds() || nodes->GetIds()->Resize(distinct, -1, true))
                  : nodes && (distinct == 0 || nodes->Resize(distinct));
    // Every array the fill loop writes must exist and be large enough, or the part is abandoned.
    if (!sized ||
        (distinct > 0 && (!nodes->GetCoordinates() || (!takeNodes && nodes->GetCoordinates()->GetCount() < distinct) ||
                          !nodes->GetSourceIndices() || nodes->GetSourceIndices()->GetCount() < distinct ||
                          (nodeGroup.HasIds() && (!nodes->GetIds() || nodes->GetIds()->GetCount() < distinct))))) {
        delete nodes;
        delete elements;
        return nullptr;
    }
    if (distinct > 0) {
        WqVector* coordinates = takeNodes ? nullptr : nodes->GetCoordinates()->GetData();
        int* sources = nodes->GetSourceIndices()->GetData();
        int* ids = nodeGroup.HasIds() ? nodes->GetIds()->GetData() : nullptr;
        const double* xyz = nodeGroup.GetCoordinates();
        const int* nodeIds = nodeGroup.GetIds();
        int next = 0;
        // The first use of a node gives it the next part index and records its source; later uses
        // read the stored index. The connectivity is rewritten to part-local numbers either way.
        for (int k = 0; k < entries; ++k) {
            const int node = conn[k];
            if (usedNodes[node] == marker) {
                if (coordinates) {
                    const double* c = xyz + 3 * static_cast<size_t>(node);
                    coordinates[next] = WqVector(c[0], c[1], c[2]);
                }
                sources[next] = node;
                if (ids)
                    ids[next] = nodeIds[node];
                usedNodes[node] = next;
                conn[k] = next;
                ++next;
            } else {
                conn[k] = usedNodes[node];
            }
        }
        if (takeNodes) {
            static_assert(sizeof(WqVector) == 3 * sizeof(double), "a node is three doubles");
            // The node group gives up its buffer here. The permutation brings the used nodes to
            // the front in part order, and it leaves usedNodes inverted.
            WqVector* xyzTaken = reinterpret_cast<WqVector*>(nodesFrom->TakeMallocData());
            PermuteInPlace(xyzTaken, usedNodes, nodeCount);
            if (distinct < nodeCount) {
                // The unused nodes sit at the end: give their memory back.
                void* shrunk = std::realloc(xyzTaken, sizeof(WqVector) * static_cast<size_t>(distinct));
                // A failed realloc keeps the full buffer, which stays valid; only distinct entries
                // are adopted.
                if (shrunk)
                    xyzTaken = static_cast<WqVector*>(shrunk);
            }
            nodes->GetCoordinates()->Adopt(xyzTaken, distinct);
        }
        // Called after coordinates are written or adopted, for both paths.
        nodes->CoordinatesChanged();
    }
    WqDataFEMPart* part = new (std::nothrow) WqDataFEMPart;
    if (!part) {
        delete nodes;
        delete elements;
        return nullptr;
    }
    part->SetElements(elements);
    part->SetNodes(nodes);
    return part;
}

// The elements are listed by list, or taken as the whole group when list is null, in which case
// count must equal the group's element count. The result is an interface container with the
// connectivity copied or taken, types, ids, user properties, source indices, and optionally
// element-node, element-face and polyhedron data.
WqDataFEMInterfaceElements* WqDataFEMInterface::CreateElements(const QelRElementGroup& group, const int* connectivity,
                                                               const int* list, int count,
                                                               QelRElementGroup* connectivityFrom)
{
    GZN_ASSERT(list || count == group.GetNumElements());
    if (!list && count != group.GetNumElements())
        return nullptr;
    int64_t size = 0;
    // A group of one fixed type needs no walk. Example: 1000 elements of a 4-node type give 4000
    // entries.
    if (!list && !group.HasElementTypes() && group.elementType != QELR_POLYHEDRON_ELEMENT_TYPE &&
        group.elementType != QELR_UNKNOWN_ELEMENT_TYPE) {
        size = static_cast<int64_t>(count) * QelRTypeNodeCount(group.elementType);
    } else {
        for (int i = 0; i < count; ++i)
            size += PartNodeCount(group, list ? list[i] : i);
    }
    // The counts of the arrays are int, so a larger part cannot be built.
    if (size > INT_MAX)
        return nullptr;
    // The group's connectivity is the part's as it stands when every element's nodes follow
    // the previous element's: a buffer from std::malloc is then taken over, not copied. The
    // last part made of a group may take it over too when each listed element's nodes lie
    // at or after their place in the part: they are moved to the front in place.
    bool take = connectivityFrom == &group && connectivity == group.GetConnectivity() &&
                (list || size == group.GetConnectivityCount()) && size > 0 && group.PolyhedronCount() == 0 &&
                group.IsMallocConnectivity();
    // For a listed part every element must start at or after its new position, so moving it
    // forward never overwrites an entry still to be moved. Example: 3-node elements at starts 3
    // and 9 move to 0 and 3. A later element's start is at least its own new position, which lies
    // beyond this element's new range.
    for (int i = 0, total = 0; take && i < count; ++i) {
        const int w = list ? list[i] : i;
        const int a = PartNodeCount(group, w);
        take = list ? group.GetElementStart(w) >= total &&
                          static_cast<int64_t>(group.GetElementStart(w)) + a <= group.GetConnectivityCount()
                    : group.GetElementStart(i) == total;
        total += a;
    }
    // Entries are moved only for a listed part. An unlisted part takes the buffer as it stands.
    int* moved = take && list ? connectivityFrom->GetConnectivity() : nullptr;
    std::unique_ptr<WqDataFEMInterfaceElements> elements(new (std::nothrow) WqDataFEMInterfaceElements);
    // When the buffer is taken, no connectivity is allocated; Adopt supplies it at the end.
    if (!elements ||
        !elements->Allocate(count, take ? 0 : static_cast<int>(size), group.HasElementTypes(), group.HasElementIds(),
                            true, group.GetNumUserPropertyLists(), true))
        return nullptr;
    if (!group.HasElementTypes())
        elements->SetSingleElementType(group.elementType);
    int* conn = elements->GetNodeIndices().GetData();
    int* starts = elements->GetElementStarts().GetData();
    int* types = group.HasElementTypes() && elements->GetElementTypes() ? elements->GetElementTypes()->GetData() : nullptr;
    int* ids = group.HasElementIds() && elements->GetElementIds() ? elements->GetElementIds()->GetData() : nullptr;
    int* sources = elements->GetSourceIndices() ? elements->GetSourceIndices()->GetData() : nullptr;
    int total = 0;
    // The source index of part element i is the group's element index w; result lookups rely on
    // it.
    for (int i = 0; i < count; ++i) {
        const int w = list ? list[i] : i;
        const int type = group.GetElementType(w);
        if (types)
            types[i] = type;
        const int a = PartNodeCount(group, w);
        starts[i] = total;
        if (a > 0 && !take)
            std::copy(connectivity + group.GetElementStart(w), connectivity + group.GetElementStart(w) + a,
                      conn + total);
        else if (a > 0 && moved)
            std::memmove(moved + total, moved + group.GetElementStart(w), sizeof(int) * static_cast<size_t>(a));
        if (ids)
            ids[i] = group.GetElementId(w);
        for (int j = 0; j < group.GetNumUserPropertyLists(); ++j)
            elements->SetUserProperty(j, i, group.GetUserProperty(j, w));
        if (sources)
            sources[i] = w;
        total += a;
    }
    elements->SetNumElements(count);

    if (m_elementNodeIndices || m_elementFaceIndices) {
        // The lists are counted first and filled in place: on a large part, growing them
        // and copying them over left holes of several times their size in the heap.
        int64_t nodeSlots = 0;
        int64_t faceSlots = 0;
        // Unknown elements take no faces, matching their node count of 0.
        const auto facesOf = [&group](int w) {
            return group.GetElementType(w) == QELR_UNKNOWN_ELEMENT_TYPE ? 0 : group.GetNumElementFaces(w);
        };
        // Whether the element nodes' positions rise by one throughout, from nodeRunFirst.
        bool nodeRun = true;
        int64_t nodeRunFirst = -1;
        for (int i = 0; i < count; ++i) {
            const int w = list ? list[i] : i;
            if (m_elementNodeIndices) {
                const int n = PartNodeCount(group, w);
                if (n > 0) {
                    const int64_t base = group.GetElementNodeBase(w);
                    if (nodeRunFirst < 0)
                        nodeRunFirst = base;
                    // Example: node bases 10, 14, 18 with 4 nodes each form one run from 10 and
                    // need no list; bases 10 and 20 break the run.
                    nodeRun = nodeRun && base == nodeRunFirst + nodeSlots;
                }
                nodeSlots += n;
            }
            if (m_elementFaceIndices)
                faceSlots += facesOf(w);
        }
        // The lists are indexed by int, so slot counts past INT_MAX fail the part.
        if (nodeSlots > INT_MAX || faceSlots > INT_MAX)
            return nullptr;
        // A run replaces the node list entirely, and its last position must still fit int.
        if (nodeSlots > 0 && nodeRun && nodeRunFirst >= 0 && nodeRunFirst + nodeSlots <= INT_MAX) {
            elements->SetElementNodeSourceRun(static_cast<int>(nodeRunFirst));
            nodeSlots = 0;
        }
        std::unique_ptr<WqIntArray> nodeList(nodeSlots > 0 ? new (std::nothrow) WqIntArray : nullptr);
        std::unique_ptr<WqIntArray> faceList(faceSlots > 0 ? new (std::nothrow) WqIntArray : nullptr);
        // Lists are allocated to the exact counts before filling, so the fill writes without
        // growing.
        if ((nodeSlots > 0 && (!nodeList || !nodeList->Alloc(static_cast<int>(nodeSlots), -1, true))) ||
            (faceSlots > 0 && (!faceList || !faceList->Alloc(static_cast<int>(faceSlots), -1, true))))
            return nullptr;
        int* nodeAt = nodeList ? nodeList->GetData() : nullptr;
        int* faceAt = faceList ? faceList->GetData() : nullptr;
        // Each element's slots are its base plus 0 to n - 1, in part order, matching the counts
        // above.
        for (int i = 0; i < count; ++i) {
            const int w = list ? list[i] : i;
            if (nodeAt) {
                const int base = group.GetElementNodeBase(w);
                for (int j = 0, n = PartNodeCount(group, w); j < n; ++j)
                    *nodeAt++ = base + j;
            }
            if (faceAt) {
                const int base = group.GetElementFaceBase(w);
                for (int k = 0, n = facesOf(w); k < n; ++k)
                    *faceAt++ = base + k;
            }
        }
        if (nodeList)
            elements->SetElementNodeSourceIndices(nodeList.release());
        if (faceList)
            elements->SetElementFaceSourceIndices(faceList.release());
    }

    if (group.PolyhedronCount() > 0) {
        // Polyhedra are numbered 0, 1, ... in part order. Other elements keep index -1.
        std::vector<int> polyIndex(static_cast<size_t>(count), -1);
        std::vector<uint8_t> facesPerPoly;
        std::vector<uint8_t> faceNodes;
        std::vector<uint8_t> nodesPerFace;
        int c = 0;
        const std::vector<uint8_t>* localNodes =
            group.HasPolyhedronFaceLocalNodes() ? &group.GetPolyhedronFaceLocalNodes() : nullptr;
        // Without face-local nodes nothing is copied and c stays 0; CheckPolyhedra has already
        // computed them for any group holding polyhedra.
        for (int i = 0; i < count && localNodes; ++i) {
            const int w = list ? list[i] : i;
            if (group.GetElementType(w) != QELR_POLYHEDRON_ELEMENT_TYPE)
                continue;
            const int p = group.GetElementPolyhedron()[static_cast<size_t>(w)];
            polyIndex[static_cast<size_t>(i)] = c++;
            const int faces = group.GetPolyhedronFaceCounts()[static_cast<size_t>(p)];
            facesPerPoly.push_back(static_cast<uint8_t>(faces));
            int node = group.GetPolyhedronFirstFaceNode(p);
            const int firstFace = group.GetPolyhedronFirstFace(p);
            for (int f = 0; f < faces; ++f) {
                const uint8_t n = group.GetFaceNodeCounts()[static_cast<size_t>(firstFace + f)];
                nodesPerFace.push_back(n);
                for (int k = 0; k < n; ++k)
                    faceNodes.push_back((*localNodes)[static_cast<size_t>(node + k)]);
                node += n;
            }
        }
        if (c > 0) {
            elements->ResizePolyhedronData(c);
            elements->SetPolyhedronIndices(polyIndex);
            elements->SetPolyhedronFaceCounts(facesPerPoly);
            elements->SetPolyhedronFaceNodes(faceNodes);
            elements->SetPolyhedronFaceNodeCounts(nodesPerFace);
            // The offsets come from the counts just set; a failure abandons the part.
            if (!elements->ComputePolyhedronOffsets())
                return nullptr;
        }
    }
    // The take happens after the loop has moved the entries forward, so the adopted buffer already
    // holds the part's connectivity at its front.
    if (take) {
        const int held = group.GetConnectivityCount();
        int* taken = connectivityFrom->TakeMallocConnectivity();
        // The entries of the elements not listed sit at the end: give their memory back.
        if (moved && size < held)
            if (void* shrunk = std::realloc(taken, sizeof(int) * static_cast<size_t>(size)))
                taken = static_cast<int*>(shrunk);
        elements->GetNodeIndices().Adopt(taken, static_cast<int>(size));
    }
    return elements.release();
}

// ---------------------------------------------------------------------------------------------
// Results

bool WqDataFEMInterface::LookupItems(int mapping, const WqDataFEMPart* part, const WqIntArray** list, int* first,
                                     int* count, int* groupIndex)
{
    *list = nullptr;
    *first = 0;
    // Outputs: the part's source list, or with no list the first source index of a run; the item
    // count; and the reader group, element group for element mappings, node group for node
    // results. Unknown mappings return false.
    if (!part)
        return false;
    const WqDataFEMElements* elements = part->GetElements();
    const int elementCount = elements ? elements->GetNumElements() : 0;
    switch (mapping) {
    case QELR_MAPTYPE_NODES: {
        const WqNodes* nodes = part->GetNodes();
        *list = nodes ? nodes->GetSourceIndices() : nullptr;
        *count = nodes ? nodes->GetNumNodes() : 0;
        *groupIndex = part->GetSourceReference(4);
        return true;
    }
    case QELR_MAPTYPE_ELEMENTS:
    case QELR_MAPTYPE_ELEMENT_NODES:
    case QELR_MAPTYPE_ELEMENT_FACES: {
        *groupIndex = part->GetSourceReference(3);
        // An empty part has a plain element container: it answers zero items.
        if (elementCount == 0) {
            *count = 0;
            return true;
        }
        // Element mappings need the interface container for its source lists; any other container
        // answers zero items.
        const WqDataFEMInterfaceElements* own = dynamic_cast<const WqDataFEMInterfaceElements*>(elements);
        GZN_ASSERT(own);
        if (!own) {
            *count = 0;
            return true;
        }
        if (mapping == QELR_MAPTYPE_ELEMENTS) {
            *list = own->GetSourceIndices();
            *count = elementCount;
        } else if (mapping == QELR_MAPTYPE_ELEMENT_NODES) {
            *list = own->GetElementNodeSourceIndices();
            // A part with a node run instead of a list reports the run's start in first, so
            // SourceOf counts from it.
            if (!*list && own->GetElementNodeSourceRun() >= 0)
                *first = own->GetElementNodeSourceRun();
            *count = own->GetNumNodeIndices();
        } else {
            *list = own->GetElementFaceSourceIndices();
            *count = *list ? (*list)->GetCount() : own->GetNumFaces(-1);
        }
        return true;
    }
    default:
        return false;
    }
}

// Answers are cached by spec when m_keepResults is set; a cached answer stays owned by the cache.
// owned is set only when the caller must delete the answer.
QelRResult* WqDataFEMInterface::FetchResult(const QelRResultSpec& spec, const char* readerMessage, WqProgress* progress,
                                            WqError* error, bool* owned)
{
    *owned = false;
    auto it = m_resultCache.find(spec);
    if (it != m_resultCache.end())
        return it->second;
    QelRResult* answer = new (std::nothrow) QelRResult;
    if (!answer || !CallReader([&] { return m_pReader->GetResults(spec, *answer, progress, error); })) {
        delete answer;
        Error(WqString(readerMessage));
        return nullptr;
    }
    if (m_keepResults) {
        try {
            // If the cache insert throws std::bad_alloc, the answer is handed back as owned, so
            // the request still succeeds.
            m_resultCache.emplace(spec, answer);
            return answer;
        } catch (const std::bad_alloc&) {
        }
    }
    *owned = true;
    return answer;
}

namespace {

// The source index of item i of a part (undefined: -1): from the list, or without one
// position first + i.
inline int SourceOf(const WqIntArray* list, int first, int i)
{
    // Example: with no list and first 100, item 5 maps to 105. With a list, an index beyond it
    // gives -1, which callers treat as undefined.
    if (!list)
        return first + i;
    return i < list->GetCount() ? (*list)[i] : -1;
}

// Fills a part's single-precision vectors item by item: item k from the reader's item
// SourceOf(k) through fetch, undefined where the part's item has no reader item.
template <class Fetch>
bool FillFloatVectors(WqVectorFloatArray& out, int count, const WqIntArray* list, int first, int items, Fetch fetch)
{
    // Each k is written exactly once, so the pieces of WqForPieces never touch each other's
    // entries.
    if (count > 0 && !out.AllocForOverwrite(count))
        return false;
    const float undefined = WqNarrowToFloat(WQ_UNDEFINED_VALUE);
    WqVectorFloat* to = out.GetData();
    WqForPieces(count, [&](int from, int end) {
        for (int k = from; k < end; ++k) {
            const int s = SourceOf(list, first, k);
            to[k] = s >= 0 && s < items ? fetch(s) : WqVectorFloat(undefined, undefined, undefined);
        }
    });
    return true;
}

// A part whose items are one run of a reader group's items: items [first, first + count).
struct ItemRun {
    // part is the index of the part in the geometry.
    int part;
    int first;
    int count;
};

// Values copied out of a handed-over buffer before its tail is given back (32 MB).
constexpr size_t kHandOverSlice = size_t(4) << 20;

// The runs of the parts that take items from an answer, in part order, when every such part
// takes a run of six-component items of one group whose values came from std::malloc, and
// the runs follow each other through the group without overlapping (the group's index in
// *groupOut); empty otherwise. Parts that take nothing (no items, no group) are left out, as
// the conversion leaves them.
template <class Lookup>
std::vector<ItemRun> TensorRuns(const QelRResult& answer, int partCount, const Lookup& lookup, int* groupOut)
{
    // Example: part 0 with list [0..9] and part 1 with a run from 10 of 5 items give runs (0, 0,
    // 10) and (1, 10, 5). Gaps between runs are allowed; overlaps and out-of-order runs are not.
    std::vector<ItemRun> runs;
    int& common = *groupOut;
    common = -1;
    int end = 0;
    for (int i = 0; i < partCount; ++i) {
        const WqIntArray* list = nullptr;
        int runFirst = 0;
        int count = 0;
        int groupIndex = -1;
        if (!lookup(i, &list, &runFirst, &count, &groupIndex) || count == 0)
            continue;
        const QelRResultGroup* group = answer.GetGroup(groupIndex);
        if (!group)
            continue;
        // A group whose double buffer did not come from std::malloc cannot be handed over, unless
        // it holds floats.
        if ((common >= 0 && groupIndex != common) || group->GetNumComponents() != 6 ||
            !((group->GetValues() && group->IsMallocData()) || group->GetFloats()))
            return {};
        common = groupIndex;
        const int items = group->GetNumItems();
        // A listed part's run starts at its first source and must continue one by one, as the loop
        // below checks.
        const int first = list ? (list->GetCount() > 0 ? (*list)[0] : -1) : runFirst;
        // The test count > items - first avoids computing first + count, which could overflow.
        if (first < end || count > items - first || (list && list->GetCount() < count))
            return {};
        if (list)
            for (int k = 1; k < count; ++k)
                if ((*list)[k] != first + k)
                    return {};
        runs.push_back({i, first, count});
        end = first + count;
    }
    return runs;
}

// A part's tensors, in doubles or, handed over as such, in floats.
inline void SetTensorValues(WqDataPartTensorResult* part, WqRealArray* values) { part->SetValues(values); }
// handOver picks the overload from the element type of its buffer: floats are set as float values.
inline void SetTensorValues(WqDataPartTensorResult* part, WqFloatArray* values) { part->SetFloatValues(values); }

struct ResultRequest {
    const WqDFIResultSource* source = nullptr;
    const QelRResultInfo* info = nullptr;
    QelRResultSpec readerSpec;
    WqDataFEMGeometry* geometry = nullptr;
};

}  // namespace

// Parts are converted in order, stopping at the first failure. Progress runs from 70 to 100; with
// no parts the loop never divides by partCount.
template <class ConvertPart>
bool WqDataFEMInterface::ConvertParts(int partCount, WqProgress* progress, const ConvertPart& convertPart) const
{
    const WqIntPair range = WqProgress::BeginSubRange(progress, 70, 100);
    bool ok = true;
    try {
        for (int i = 0; i < partCount && ok; ++i) {
            WqProgress::SetPercent(progress, i * 100 / partCount);
            ok = convertPart(i);
        }
    } catch (const std::bad_alloc&) {
        Error(L"Out of memory while converting a result");
        ok = false;
    }
    WqProgress::EndSubRange(progress, range);
    if (ok)
        WqProgress::SetPercent(progress, 100);
    return ok;
}

// The macro declares request and savedRange in the calling method and relies on spec and progress
// being in scope. Its own failures return before the sub range opens; after it, every return must
// end savedRange.
#define WQ_RESULT_REQUEST_START(resultPtr, assertText, notInitMessage)                                       \
    GZN_ASSERT(resultPtr);                                                                                  \
    if (!(resultPtr))                                                                                      \
        return false;                                                                                      \
    if (!IsReady()) {                                                                                      \
        Error(WqString(notInitMessage));                                                                   \
        return false;                                                                                      \
    }                                                                                                      \
    ResultRequest request;                                                                                 \
    request.geometry = spec.GetGeometry();                                                                 \
    GZN_ASSERT(request.geometry);                                                                          \
    if (!request.geometry)                                                                                 \
        return false;                                                                                      \
    request.source = m_builder.GetResultSource(spec.m_resultId);                                           \
    request.readerSpec.stateId = spec.m_stateId;                                                           \
    request.readerSpec.modelId = spec.m_modelId;                                                           \
    request.readerSpec.resultId = request.source ? request.source->readerResultId : -1;                    \
    request.readerSpec.sectionId = spec.m_sectionId;                                                       \
    request.info = FindReaderResultInfo(request.readerSpec.resultId);                                      \
    if (!request.source || !request.info) {                                                                \
        Error(WqString::Format(L"The database result %d is unknown to the reader", spec.m_resultId));       \
        return false;                                                                                      \
    }                                                                                                      \
    WqProgress::SetPercent(progress, 10);                                                                  \
    WqIntPair savedRange = WqProgress::BeginSubRange(progress, 10, 70);

// The reader's answer is fetched, then each part's scalar is taken from item SourceOf(k) at the
// section's offset, through the derive operation. The result stays in floats, is narrowed, or is
// kept in doubles depending on what the reader gave and what will be written.
bool WqDataFEMInterface::GetScalar(const WqFEMResultSpec& spec, WqDataScalarResult* result, WqProgress* progress,
                                   WqError* error)
{
    WQ_RESULT_REQUEST_START(result, "pResult", "Cannot get scalar result, interface not initialized.")
    // Values loaded only to be written in single precision stay the reader's floats where
    // each is taken as it stands; anything derived from them is computed in doubles.
    const int op = request.source->deriveOperation;
    // Floats are asked for only when no cache can share the answer and the operation reads c[0]
    // unchanged.
    request.readerSpec.singlePrecision = GetSinglePrecisionResults() && !m_keepResults && TakesFirstComponent(op);
    bool owned = false;
    QelRResult* answer = FetchResult(request.readerSpec, "Error getting results from reader.", progress, error, &owned);
    WqProgress::EndSubRange(progress, savedRange);
    if (!answer)
        return false;
    // The holder deletes an owned answer on every exit; a cached answer stays with the cache.
    std::unique_ptr<QelRResult> holder(owned ? answer : nullptr);
    WqProgress::SetPercent(progress, 70);
    const int partCount = request.geometry->GetNumParts();
    // Parts beyond the geometry's count are removed, so a reused result object matches the
    // geometry.
    result->RemovePartsFrom(partCount);
    const int mapping = request.info->mappingType;
    // Example: 12 components in 2 sections at offset 1 give base 6, the start of the second
    // section's components.
    const int sections = std::max(1, request.info->GetVectorsPerItem());
    const int offset = request.source->componentOffset;
    // Derived values are computed in doubles, so the answer is widened only when the operation is
    // not a plain first component.
    if (!TakesFirstComponent(op) && !WidenAnswer(*answer)) {
        Error(L"Out of memory while converting a result");
        return false;
    }
    return ConvertParts(partCount, progress, [&](int i) {
        const WqDataFEMPart* part = request.geometry->GetPart(i);
        const WqIntArray* list = nullptr;
        int first = 0;
        int count = 0;
        int groupIndex = -1;
        if (!LookupItems(mapping, part, &list, &first, &count, &groupIndex) || count == 0)
            return true;
        const QelRResultGroup* group = answer->GetGroup(groupIndex);
        if (!group)
            return true;
        const int stride = group->GetNumComponents();
        const int items = group->GetNumItems();
        const int base = offset * (stride / sections);
        const float* floats = group->GetFloats();
        // Example: XY on stride 6 at base 0 needs 4 of 6 and passes; Von Mises on stride 4 needs
        // INT_MAX and fails. The sum is 64-bit, so INT_MAX cannot overflow.
        if (items > 0 && ((!group->GetValues() && !floats) || stride < 1 ||
                          static_cast<int64_t>(base) + ComponentsNeeded(op, stride) > stride)) {
            Error(WqString::Format(L"Result group %d of reader result %d holds %d components per item, too few "
                                   L"for the requested component",
                                   groupIndex, request.readerSpec.resultId, stride));
            return false;
        }
        WqDataPartScalarResult* partResult = result->GetPart(i);
        if (!partResult) {
            partResult = new WqDataPartScalarResult;
            result->SetPart(i, partResult);
        }
        partResult->SetMapping(StoredMapping(mapping));
        // The only part of an answer made for this request takes the reader's values over
        // when they are its own, item for item, just in another order.
        QelRResultGroup* own = answer->GetGroup(groupIndex);
        // Taking over the reader's buffer requires an owned answer serving a single part, one
        // component per item, every item used, and a list that covers them.
        const bool takeAll = owned && partCount == 1 && stride == 1 && base == 0 && count == items &&
                             (list ? list->GetCount() >= count : first == 0);
        if (floats) {
            auto values = std::make_unique<WqFloatArray>();
            // The floats are reordered into part order in place, then taken. If the list is not a
            // permutation, nothing moves and the values are copied.
            if (takeAll && GatherInPlace(const_cast<float*>(floats), list ? list->GetData() : nullptr, count)) {
                float* taken = own->TakeMallocFloats();
                QuietNaNs(taken, count);
                values->Adopt(taken, count);
            } else {
                if (!values->AllocForOverwrite(count))
                    return false;
                float* out = values->GetData();
                WqForPieces(count, [&](int from, int end) {
                    for (int k = from; k < end; ++k) {
                        const int s = SourceOf(list, first, k);
                        out[k] = s >= 0 && s < items ? Quiet(floats[static_cast<size_t>(s) * stride + base])
                                                     : WqNarrowToFloat(WQ_UNDEFINED_VALUE);
                    }
                });
            }
            partResult->SetFloatValues(values.release());
            return true;
        }
        WqRealArray* values = new WqRealArray;
        // Taking doubles also requires a plain first component and a malloc buffer, since derived
        // values cannot be stored in place.
        if (takeAll && TakesFirstComponent(op) && own->IsMallocData() &&
            GatherInPlace(own->GetValues(), list ? list->GetData() : nullptr, count)) {
            values->Adopt(own->TakeMallocData(), count);
            partResult->SetValues(values);
            return true;
        }
        const double* data = group->GetValues();
        // Doubles only to be written in single precision are narrowed here, as the write
        // would narrow them: the state holds half the memory until it is written.
        if (request.readerSpec.singlePrecision) {
            delete values;
            auto narrowed = std::make_unique<WqFloatArray>();
            if (!narrowed->AllocForOverwrite(count))
                return false;
            float* out = narrowed->GetData();
            WqForPieces(count, [&](int from, int end) {
                for (int k = from; k < end; ++k) {
                    const int s = SourceOf(list, first, k);
                    out[k] = WqNarrowToFloat(s >= 0 && s < items
                                                 ? DeriveScalar(op, data + static_cast<size_t>(s) * stride + base, stride,
                                                                request.info->strainType)
                                                 : WQ_UNDEFINED_VALUE);
                }
            });
            partResult->SetFloatValues(narrowed.release());
            return true;
        }
        // Undefined items get WQ_UNDEFINED_VALUE instead of failing the part.
        if (!values->Alloc(count, -1, true)) {
            delete values;
            return false;
        }
        double* to = values->GetData();
        WqForPieces(count, [&](int from, int end) {
            for (int k = from; k < end; ++k) {
                const int s = SourceOf(list, first, k);
                to[k] = s >= 0 && s < items ? DeriveScalar(op, data + static_cast<size_t>(s) * stride + base, stride,
                                                           request.info->strainType)
                                            : WQ_UNDEFINED_VALUE;
            }
        });
        partResult->SetValues(values);
        return true;
    });
}

// Plain vectors are copied or taken from the reader's components. Stress and strain tensors give
// principal directions scaled by their principal values.
bool WqDataFEMInterface::GetVector(const WqFEMResultSpec& spec, WqDataVectorResult* result, WqProgress* progress,
                                   WqError* error)
{
    WQ_RESULT_REQUEST_START(result, "pResult", "Cannot get vector result, interface not initialized.")
    // As for scalars: vectors loaded only to be written in single precision stay the reader's
    // floats where each is taken as it stands.
    request.readerSpec.singlePrecision = GetSinglePrecisionResults() && !m_keepResults;
    bool owned = false;
    QelRResult* answer = FetchResult(request.readerSpec, "Error getting result from reader.", progress, error, &owned);
    WqProgress::EndSubRange(progress, savedRange);
    if (!answer)
        return false;
    std::unique_ptr<QelRResult> holder(owned ? answer : nullptr);
    WqProgress::SetPercent(progress, 70);
    const int partCount = request.geometry->GetNumParts();
    result->RemovePartsFrom(partCount);
    const int resType = request.info->resultType;
    // Tensor results must ask for a principal vector; other results must be displacements or plain
    // vectors.
    const bool tensor = resType == QELR_RESTYPE_STRESS_TENSOR || resType == QELR_RESTYPE_STRAIN_TENSOR;
    const int op = request.source->deriveOperation;
    if (tensor) {
        GZN_ASSERT(op >= WQ_DERIVE_PRINCIPAL_VECTOR_1 && op <= WQ_DERIVE_PRINCIPAL_VECTOR_3);
        if (op < WQ_DERIVE_PRINCIPAL_VECTOR_1 || op > WQ_DERIVE_PRINCIPAL_VECTOR_3)
            return false;
    } else {
        GZN_ASSERT(op == WQ_DERIVE_DISPLACEMENT_VECTOR || op == WQ_DERIVE_NONE);
        GZN_ASSERT(resType == QELR_RESTYPE_DISPLACEMENT || resType == QELR_RESTYPE_VECTOR);
        if ((op != WQ_DERIVE_DISPLACEMENT_VECTOR && op != WQ_DERIVE_NONE) ||
            (resType != QELR_RESTYPE_DISPLACEMENT && resType != QELR_RESTYPE_VECTOR))
            return false;
    }
    const int mapping = request.info->mappingType;
    const int sections = std::max(1, request.info->GetVectorsPerItem());
    const int offset = request.source->componentOffset;
    // Floats serve plain vectors of three components; anything else is made from doubles.
    bool plain = !tensor && sections == 1 && offset == 0 && answer->GetNumGroups() > 0;
    for (int g = 0; plain && g < answer->GetNumGroups(); ++g)
        if (const QelRResultGroup* group = answer->GetGroup(g))
            plain = group->GetNumComponents() == 3;
    if (!plain && !WidenAnswer(*answer)) {
        Error(L"Out of memory while converting a result");
        return false;
    }
    return ConvertParts(partCount, progress, [&](int i) {
        const WqDataFEMPart* part = request.geometry->GetPart(i);
        const WqIntArray* list = nullptr;
        int first = 0;
        int count = 0;
        int groupIndex = -1;
        if (!LookupItems(mapping, part, &list, &first, &count, &groupIndex))
            return true;
        const QelRResultGroup* group = answer->GetGroup(groupIndex);
        if (!group)
            return true;
        const int stride = group->GetNumComponents();
        const int items = group->GetNumItems();
        // Example: stride 2 in one section gives w 2, a 2D vector whose z is set to 0 below.
        const int w = stride / sections;
        const int base = offset * w;
        const float* floats = group->GetFloats();
        bool fits = !(items > 0 && !group->GetValues() && !floats);
        if (tensor)
            fits = fits && (stride == 3 || stride == 6);
        else
            fits = fits && w >= 2 && static_cast<int64_t>(base) + std::min(w, 3) <= stride;
        if (!fits) {
            Error(WqString::Format(L"Result group %d of reader result %d holds %d components per item, which do "
                                   L"not make the requested vector",
                                   groupIndex, request.readerSpec.resultId, stride));
            return false;
        }
        WqDataPartVectorResult* partResult = result->GetPart(i);
        if (!partResult) {
            partResult = new WqDataPartVectorResult;
            result->SetPart(i, partResult);
        }
        partResult->SetMapping(StoredMapping(mapping));
        QelRResultGroup* own = answer->GetGroup(groupIndex);
        if (floats) {
            // Only plain vectors of three components come as floats.
            static_assert(sizeof(WqVectorFloat) == 3 * sizeof(float), "a vector is three floats");
            auto values = std::make_unique<WqVectorFloatArray>();
            // Same take-over conditions as for scalars, with three floats per vector reordered as
            // whole vectors.
            if (owned && partCount == 1 && count == items && count > 0 &&
                (list ? list->GetCount() >= count : first == 0) &&
                GatherInPlace(reinterpret_cast<WqVectorFloat*>(const_cast<float*>(floats)),
                              list ? list->GetData() : nullptr, count)) {
                float* taken = own->TakeMallocFloats();
                QuietNaNs(taken, 3 * static_cast<int64_t>(count));
                values->Adopt(reinterpret_cast<WqVectorFloat*>(taken), count);
            } else {
                if (!FillFloatVectors(*values, count, list, first, items, [&](int s) {
                        const float* c = floats + static_cast<size_t>(s) * 3;
                        return WqVectorFloat(Quiet(c[0]), Quiet(c[1]), Quiet(c[2]));
                    }))
                    return false;
            }
            partResult->SetFloatValues(values.release());
            return true;
        }
        WqVectorArray* values = new WqVectorArray;
        // As for scalars: the reader's own vectors are taken over, reordered in place.
        static_assert(sizeof(WqVector) == 3 * sizeof(double), "a vector is three doubles");
        // Doubles are taken only for plain three-component vectors with no sections or offset.
        if (owned && partCount == 1 && !tensor && stride == 3 && w == 3 && base == 0 && count == items && count > 0 &&
            own->IsMallocData() && (list ? list->GetCount() >= count : first == 0) &&
            GatherInPlace(reinterpret_cast<WqVector*>(own->GetValues()), list ? list->GetData() : nullptr, count)) {
            values->Adopt(reinterpret_cast<WqVector*>(own->TakeMallocData()), count);
            partResult->SetValues(values);
            return true;
        }
        const double* data = group->GetValues();
        // As for scalars: plain vectors only to be written in single precision are narrowed here.
        if (request.readerSpec.singlePrecision && !tensor) {
            delete values;
            auto narrowed = std::make_unique<WqVectorFloatArray>();
            if (!FillFloatVectors(*narrowed, count, list, first, items, [&](int s) {
                    const double* c = data + static_cast<size_t>(s) * stride + base;
                    return WqVectorFloat(WqNarrowToFloat(c[0]), WqNarrowToFloat(c[1]),
                                         w >= 3 ? WqNarrowToFloat(c[2]) : 0.0f);
                }))
                return false;
            partResult->SetFloatValues(narrowed.release());
            return true;
        }
        if (count > 0 && !values->Alloc(count, -1, true)) {
            delete values;
            return false;
        }
        WqVector* to = values->GetData();
        WqForPieces(count, [&](int from, int end) {
            for (int k = from; k < end; ++k) {
                const int s = SourceOf(list, first, k);
                if (s < 0 || s >= items) {
                    to[k] = WqUndefinedVector;
                    continue;
                }
                // A tensor is read from the item's start, since principal vectors use all of its
                // components.
                const double* c = data + static_cast<size_t>(s) * stride;
                if (tensor) {
                    to[k] = PrincipalVector(c, stride, op - WQ_DERIVE_PRINCIPAL_VECTOR_1);
                } else {
                    c += base;
                    to[k] = w >= 3 ? WqVector(c[0], c[1], c[2]) : WqVector(c[0], c[1], 0.0);
                }
            }
        });
        partResult->SetValues(values);
        return true;
    });
}

// A tensor answer made for this request whose parts form consecutive runs of one group is handed
// over in place. Any other answer is widened and copied part by part, and 2D tensors are expanded
// to six components.
bool WqDataFEMInterface::GetTensor(const WqFEMResultSpec& spec, WqDataTensorResult* result, WqProgress* progress,
                                   WqError* error)
{
    WQ_RESULT_REQUEST_START(result, "pResult", "Cannot get tensor result, interface not initialized.")
    // Values loaded only to be written in single precision may stay floats when the reader
    // has them so; a kept answer serves others too and is asked for in doubles.
    request.readerSpec.singlePrecision = GetSinglePrecisionResults() && !m_keepResults;
    bool owned = false;
    QelRResult* answer = FetchResult(request.readerSpec, "Error getting result from reader.", progress, error, &owned);
    WqProgress::EndSubRange(progress, savedRange);
    if (!answer)
        return false;
    std::unique_ptr<QelRResult> holder(owned ? answer : nullptr);
    WqProgress::SetPercent(progress, 70);
    const int partCount = request.geometry->GetNumParts();
    result->RemovePartsFrom(partCount);
    const int mapping = request.info->mappingType;
    // An answer made for this request whose buffer holds the parts' tensors one after the
    // other is handed over rather than copied, so that the largest result of a state does not
    // exist twice. Floats stay floats, and each part shares its piece of the buffer, which
    // goes when the last part lets go of it. Doubles are written as floats by taking them
    // over and narrowing them in place, which a shared piece does not allow: their parts are
    // taken from the last, each copied out of the buffer's tail, which is then given back, and
    // the first part keeps what is left.
    int runsGroup = -1;
    // Runs are looked for only in an owned answer, since a cached one must stay intact.
    const std::vector<ItemRun> runs =
        owned ? TensorRuns(
                    *answer, partCount,
                    [&](int i, const WqIntArray** list, int* first, int* count, int* groupIndex) {
                        return LookupItems(mapping, request.geometry->GetPart(i), list, first, count, groupIndex);
                    },
                    &runsGroup)
              : std::vector<ItemRun>();
    const auto handOver = [&](auto* taken) {
        using T = std::remove_pointer_t<decltype(taken)>;
        using Array = std::conditional_t<std::is_same<T, float>::value, WqFloatArray, WqRealArray>;
        // Buffers taken from the group came from std::malloc, so they are freed with std::free on
        // any exit before adoption.
        std::unique_ptr<T, void (*)(void*)> buffer(taken, std::free);
        // Keeps the first n values of the buffer and gives the rest back (a failed shrink
        // keeps the whole buffer, which stays valid).
        const auto shrink = [&buffer](size_t n) {
            // A request to keep nothing is ignored, so the buffer is never reallocated to zero
            // bytes.
            if (n < 1)
                return;
            if (void* kept = std::realloc(buffer.get(), n * sizeof(T))) {
                buffer.release();
                buffer.reset(static_cast<T*>(kept));
            }
        };
        const int last = static_cast<int>(runs.size()) - 1;
        // Float pieces share one buffer through owner, so no float is copied. The buffer is freed
        // when the last part's array lets go.
        if constexpr (std::is_same<T, float>::value) {
            float* base = buffer.release();
            std::shared_ptr<void> owner;
            try {
                owner = std::shared_ptr<void>(base, std::free);  // frees base itself if it throws
            } catch (const std::bad_alloc&) {
                Error(L"Out of memory while converting a result");
                return false;
            }
            return ConvertParts(last + 1, progress, [&](int n) {
                const ItemRun& run = runs[static_cast<size_t>(n)];
                WqDataPartTensorResult* partResult = result->GetPart(run.part);
                if (!partResult) {
                    partResult = new WqDataPartTensorResult;
                    result->SetPart(run.part, partResult);
                }
                partResult->SetTensorType(StoredMapping(mapping));
                auto values = std::make_unique<WqFloatArray>();
                // Each run starts at run.first * 6 floats into the shared buffer and spans 6 *
                // run.count floats.
                values->ShareData(base + static_cast<size_t>(run.first) * 6, 6 * run.count, owner);
                SetTensorValues(partResult, values.release());
                return true;
            });
        }
        return ConvertParts(last + 1, progress, [&](int n) {
            // Runs are handled from the last to the first. The buffer's tail can then be given
            // back after each copy, and the first run is adopted from what is left.
            const ItemRun& run = runs[static_cast<size_t>(last - n)];
            WqDataPartTensorResult* partResult = result->GetPart(run.part);
            if (!partResult) {
                partResult = new WqDataPartTensorResult;
                result->SetPart(run.part, partResult);
            }
            partResult->SetTensorType(StoredMapping(mapping));
            Array* values = new Array;
            const T* from = buffer.get() + static_cast<size_t>(run.first) * 6;
            // The first run is moved to the buffer's front when it does not start there, then the
            // buffer is cut to its size and adopted.
            if (n == last) {
                if (run.first > 0)
                    std::memmove(buffer.get(), from, static_cast<size_t>(run.count) * 6 * sizeof(T));
                shrink(static_cast<size_t>(run.count) * 6);
                values->Adopt(buffer.release(), 6 * run.count);
            } else {
                if (!values->Alloc(6 * run.count, -1, true)) {
                    delete values;
                    return false;
                }
                // From the run's end backwards a slice at a time, each slice given back once
                // copied: the run's values exist about once, not in the buffer and the copy.
                const size_t head = static_cast<size_t>(run.first) * 6;
                // The slice is 4M doubles or 8M floats, the same 32 MB either way.
                const size_t slice = kHandOverSlice * sizeof(double) / sizeof(T);
                for (size_t left = static_cast<size_t>(run.count) * 6; left > 0;) {
                    const size_t n = std::min(slice, left);
                    left -= n;
                    // buffer.get() is read again for every slice because the realloc in shrink may
                    // move the block.
                    std::memcpy(values->GetData() + left, buffer.get() + head + left, n * sizeof(T));
                    // Example: with runs (0, 100) and (100, 50), the second run copies 300 values
                    // from offset 600 and cuts the buffer to 600. The first then adopts those 600
                    // without moving.
                    shrink(head + left);
                }
            }
            SetTensorValues(partResult, values);
            return true;
        });
    };
    // runsGroup holds the group shared by every run.
    if (!runs.empty()) {
        QelRResultGroup* group = answer->GetGroup(runsGroup);
        // Doubles for a caller that writes single precision would only be narrowed on the way
        // out: narrowed now, the state holds them at half the size.
        if (request.readerSpec.singlePrecision && !group->GetFloats())
            group->NarrowToFloats();
        // The buffer is taken from the group, so the answer no longer frees it; handOver now owns
        // it.
        return group->GetFloats() ? handOver(group->TakeMallocFloats()) : handOver(group->TakeMallocData());
    }
    // Anything else is converted from doubles.
    if (!WidenAnswer(*answer)) {
        Error(L"Out of memory while converting a result");
        return false;
    }
    return ConvertParts(partCount, progress, [&](int i) {
        const WqDataFEMPart* part = request.geometry->GetPart(i);
        const WqIntArray* list = nullptr;
        int first = 0;
        int count = 0;
        int groupIndex = -1;
        if (!LookupItems(mapping, part, &list, &first, &count, &groupIndex) || count == 0)
            return true;
        const QelRResultGroup* group = answer->GetGroup(groupIndex);
        if (!group)
            return true;
        const int stride = group->GetNumComponents();
        const int items = group->GetNumItems();
        if ((stride != 3 && stride != 6) || (items > 0 && !group->GetValues())) {
            Error(WqString::Format(L"Result group %d of reader result %d holds %d components per item; a tensor "
                                   L"needs 3 or 6",
                                   groupIndex, request.readerSpec.resultId, stride));
            return false;
        }
        WqDataPartTensorResult* partResult = result->GetPart(i);
        if (!partResult) {
            partResult = new WqDataPartTensorResult;
            result->SetPart(i, partResult);
        }
        partResult->SetTensorType(StoredMapping(mapping));
        WqRealArray* values = new WqRealArray;
        if (!values->Alloc(6 * count, -1, true)) {
            delete values;
            return false;
        }
        double* out = values->GetData();
        const double* data = group->GetValues();
        for (int k = 0; k < count; ++k, out += 6) {
            const int s = SourceOf(list, first, k);
            if (s < 0 || s >= items) {
                std::fill(out, out + 6, WQ_UNDEFINED_VALUE);
                continue;
            }
            const double* c = data + static_cast<size_t>(s) * stride;
            // Example: a 2D tensor (1, 2, 3) becomes (1, 2, 0, 3, 0, 0).
            if (stride == 6) {
                std::copy(c, c + 6, out);
            } else {
                // A 2D tensor (xx, yy, xy) in the database's six-component order.
                out[0] = c[0];
                out[1] = c[1];
                out[2] = 0.0;
                out[3] = c[2];
                out[4] = 0.0;
                out[5] = 0.0;
            }
        }
        partResult->SetValues(values);
        return true;
    });
}

// Each part's node positions are displaced by the reader's vectors, which are found through the
// node source indices and the node group in reference 4. Groups of six components hold two vectors
// per node, and the offset picks one of them.
bool WqDataFEMInterface::GetDisplacement(const WqFEMResultSpec& spec, WqDataDisplacements* result,
                                         WqProgress* progress, WqError* error)
{
    WQ_RESULT_REQUEST_START(result, "pResult", "Cannot get displacement result, interface not initialized.")
    if (request.info->GetMappingType() != QELR_MAPTYPE_NODES) {
        WqProgress::EndSubRange(progress, savedRange);
        Error(WqString::Format(L"The displacement result %d is not mapped to nodes", request.readerSpec.resultId));
        return false;
    }
    // Displacements loaded only to be written in single precision may come as the floats the
    // reader holds: each is widened as it is added, exactly as a widened answer would be.
    request.readerSpec.singlePrecision = GetSinglePrecisionResults() && !m_keepResults;
    std::unique_ptr<QelRDisplacement> answer(new (std::nothrow) QelRDisplacement);
    if (!answer ||
        !CallReader([&] { return m_pReader->GetDisplacements(request.readerSpec, *answer, progress, error); })) {
        WqProgress::EndSubRange(progress, savedRange);
        Error(L"Error getting result from reader.");
        return false;
    }
    WqProgress::EndSubRange(progress, savedRange);
    WqProgress::SetPercent(progress, 70);
    const int partCount = request.geometry->GetNumParts();
    result->RemovePartsFrom(partCount);
    // The result id is set before conversion, so it is set even when a part fails.
    result->SetId(spec.m_resultId);
    const int offset = request.source->componentOffset;
    return ConvertParts(partCount, progress, [&](int i) {
        const WqDataFEMPart* part = request.geometry->GetPart(i);
        if (!part)
            return true;
        const QelRDisplacementGroup* group = answer->GetGroup(part->GetSourceReference(4));
        if (!group)
            return true;
        WqDataPartDisplacements* partResult = result->GetPart(i);
        if (!partResult) {
            partResult = new WqDataPartDisplacements;
            result->SetPart(i, partResult);
        }
        const WqNodes* nodes = part->GetNodes();
        if (!nodes || nodes->GetNumNodes() == 0)
            return true;
        const int nodeCount = nodes->GetNumNodes();
        WqNodes* displaced = new WqNodes(false, false);
        // A group with no nodes leaves the part undisplaced as a copy of its own nodes.
        if (group->GetNumNodes() == 0) {
            displaced->CopyFrom(*nodes);
            partResult->SetNodes(displaced);
            return true;
        }
        const int comps = group->GetNumComponents();
        // Example: six components at offset 1 read node 4's values from 3 * (1 + 8) = 27, its
        // second vector.
        const int step = comps == 6 ? 2 : 1;
        if ((!group->GetValues() && !group->GetFloats()) || (comps != 3 && comps != 6) || offset >= step) {
            delete displaced;
            Error(WqString::Format(L"Displacement group %d holds %d components per node, which do not make the "
                                   L"requested displacement",
                                   part->GetSourceReference(4), comps));
            return false;
        }
        const WqVector* own = nodes->GetCoordinates()->GetData();
        const WqIntArray* sources = nodes->GetSourceIndices();
        // Displacements loaded only to be written in single precision keep the displaced
        // positions as the floats they are written as, unless a node has none (which the
        // database refuses, from the doubles).
        if (const float* floats = group->GetFloats(); floats && request.readerSpec.singlePrecision) {
            auto positions = std::make_unique<WqVectorFloatArray>();
            if (!positions->Alloc(nodeCount, -1, true)) {
                delete displaced;
                return false;
            }
            WqVectorFloat* to = positions->GetData();
            bool defined = true;
            for (int j = 0; j < nodeCount && defined; ++j) {
                const int s = SourceOf(sources, 0, j);
                defined = s >= 0 && s < group->GetNumNodes();
                if (!defined)
                    break;
                const float* t = floats + 3 * (static_cast<size_t>(offset) + static_cast<size_t>(s) * step);
                const WqVector v(t[0], t[1], t[2]);
                defined = !v.IsUndefined();
                // Vectors are taken as absolute positions or added to the part's own coordinates,
                // as the group states.
                const WqVector p = group->absolutePositions ? v : v + own[j];
                to[j] = WqVectorFloat(WqNarrowToFloat(p.x), WqNarrowToFloat(p.y), WqNarrowToFloat(p.z));
            }
            if (defined) {
                delete displaced;
                partResult->SetFloatPositions(positions.release());
                return true;
            }
        }
        if (!displaced->Resize(nodeCount) || !displaced->GetCoordinates()) {
            delete displaced;
            return false;
        }
        WqVector* out = displaced->GetCoordinates()->GetData();
        // Generic over double and float pointers, so floats are widened as they are read.
        const auto displace = [&](const auto* data) {
            for (int j = 0; j < nodeCount; ++j) {
                const int s = SourceOf(sources, 0, j);
                if (s < 0 || s >= group->GetNumNodes()) {
                    out[j] = WqUndefinedVector;
                    continue;
                }
                const auto* t = data + 3 * (static_cast<size_t>(offset) + static_cast<size_t>(s) * step);
                WqVector v(t[0], t[1], t[2]);
                if (v.IsUndefined())
                    out[j] = WqUndefinedVector;
                else
                    out[j] = group->absolutePositions ? v : v + own[j];
            }
        };
        if (group->GetValues())
            displace(group->GetValues());
        else
            displace(group->GetFloats());
        displaced->CoordinatesChanged();
        partResult->SetNodes(displaced);
        return true;
    });
}

// Each element of a part gets one byte of the reader's visibility, found through the element
// source indices in element group reference 3.
bool WqDataFEMInterface::GetVisibility(const WqFEMResultSpec& spec, WqDataVisibilityResult* result,
                                       WqProgress* progress, WqError* error)
{
    WQ_RESULT_REQUEST_START(result, "pResult", "Cannot get visibility result, interface not initialized.")
    std::unique_ptr<QelRVisibility> answer(new (std::nothrow) QelRVisibility);
    if (!answer ||
        !CallReader([&] { return m_pReader->GetVisibility(request.readerSpec, *answer, progress, error); })) {
        WqProgress::EndSubRange(progress, savedRange);
        Error(L"Error getting visibility from reader.");
        return false;
    }
    WqProgress::EndSubRange(progress, savedRange);
    WqProgress::SetPercent(progress, 70);
    const int partCount = request.geometry->GetNumParts();
    result->SetId(spec.m_resultId);
    result->RemovePartsFrom(partCount);
    return ConvertParts(partCount, progress, [&](int i) {
        const WqDataFEMPart* part = request.geometry->GetPart(i);
        if (!part || part->GetNumElements() < 1)
            return true;
        const WqDataFEMElements* elements = part->GetElements();
        const WqDataFEMInterfaceElements* own = dynamic_cast<const WqDataFEMInterfaceElements*>(elements);
        GZN_ASSERT(own);
        if (!own)
            return true;
        const QelRVisibilityGroup* group = answer->GetGroup(part->GetSourceReference(3));
        if (!group)
            return true;
        const int count = elements->GetNumElements();
        const WqIntArray* sources = own->GetSourceIndices();
        // Every source must lie within the group before anything is allocated, so a short group
        // fails the part without leaving a partial result.
        for (int e = 0; e < count; ++e) {
            const int s = SourceOf(sources, 0, e);
            if (s < 0 || s >= group->GetNumItems() || !group->GetValues()) {
                Error(WqString::Format(L"Visibility group %d holds %d values, fewer than its element group has "
                                       L"elements",
                                       part->GetSourceReference(3), group->GetNumItems()));
                return false;
            }
        }
        WqDataPartVisibilityResult* partResult = result->GetPart(i);
        if (!partResult) {
            partResult = new WqDataPartVisibilityResult;
            result->SetPart(i, partResult);
        }
        WqUbyteArray* values = partResult->GetValues();
        if (!values->Alloc(count, -1, true))
            return false;
        for (int e = 0; e < count; ++e)
            (*values)[e] = group->GetValues()[SourceOf(sources, 0, e)];
        return true;
    });
}

// Each part gets the reader matrix of its element group, reference 3; a missing part or group
// index out of range gets the identity. No percent is set for the conversion.
bool WqDataFEMInterface::GetTransformations(const WqFEMResultSpec& spec, WqDataTransformations* result,
                                            WqProgress* progress, WqError* error)
{
    WQ_RESULT_REQUEST_START(result, "pTransformations", "Cannot get displacement result, interface not initialized")
    std::unique_ptr<QelRTransformation> answer(new (std::nothrow) QelRTransformation);
    if (!answer ||
        !CallReader([&] { return m_pReader->GetTransformations(request.readerSpec, *answer, progress, error); })) {
        WqProgress::EndSubRange(progress, savedRange);
        Error(L"Error getting transformations from reader");
        return false;
    }
    const int partCount = request.geometry->GetNumParts();
    // Zero parts may fail to set without failing the request.
    if (!result->SetNumParts(partCount) && partCount > 0) {
        WqProgress::EndSubRange(progress, savedRange);
        return false;
    }
    const WqMatrix4 identity;
    for (int i = 0; i < partCount; ++i) {
        const WqDataFEMPart* part = request.geometry->GetPart(i);
        if (!part) {
            result->SetMatrix(i, identity);
            continue;
        }
        const int g = part->GetSourceReference(3);
        GZN_ASSERT(g >= 0);
        result->SetMatrix(i, g >= 0 && g < answer->GetNumMatrices() ? answer->GetMatrix(g) : identity);
    }
    result->SetId(spec.m_resultId);
    WqProgress::EndSubRange(progress, savedRange);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sets and queries

namespace {

// The two set item types GetSet accepts, compared with the reader's itemType.
const int kItemNode = 1;
const int kItemElement = 4;

// The scalar a query gets from n doubles: the derive operation when the doubles suffice for
// it, else undefined.
double QueryScalar(int op, const double* c, int n, int strainType)
{
    // Example: Y with one value needs 2 and gives undefined instead of reading past the values.
    if (n < 1 || ComponentsNeeded(op, n) > n)
        return WQ_UNDEFINED_VALUE;
    return DeriveScalar(op, c, n, strainType);
}

void SetQueryVector(WqDataValue& value, const double* c, int n)
{
    // Missing components are filled with undefined; two values give an undefined z.
    value.SetVectorValue(n > 0 ? c[0] : WQ_UNDEFINED_VALUE, n > 1 ? c[1] : WQ_UNDEFINED_VALUE,
                         n > 2 ? c[2] : WQ_UNDEFINED_VALUE);
}

}  // namespace

// A part item and sub index are turned into the reader's item index. Nodes and elements use the
// item directly, element nodes use the element's start plus the sub index, and element faces use
// the faces of all earlier elements plus the sub index. Sub index 255 counts as 0.
int WqDataFEMInterface::LookupItemSource(int mapping, const WqDataFEMPart* part, int item, int subIndex,
                                         int* groupIndex)
{
    const WqIntArray* list = nullptr;
    int first = 0;
    int count = 0;
    *groupIndex = -1;
    if (!LookupItems(mapping, part, &list, &first, &count, groupIndex) || item < 0)
        return -1;
    const int sub = subIndex == 255 ? 0 : subIndex;
    int position = item;
    if (mapping == QELR_MAPTYPE_ELEMENT_NODES || mapping == QELR_MAPTYPE_ELEMENT_FACES) {
        const WqDataFEMElements* elements = part->GetElements();
        if (!elements || item >= elements->GetNumElements())
            return -1;
        if (mapping == QELR_MAPTYPE_ELEMENT_NODES) {
            position = elements->GetElementStarts()[item] + sub;
        } else {
            int64_t faces = 0;
            // Example: elements with 6, 6 and 5 faces, item 2 with sub index 3, give position 15.
            for (int e = 0; e < item; ++e)
                faces += elements->GetNumFaces(e);
            if (faces + sub > INT_MAX)
                return -1;
            position = static_cast<int>(faces) + sub;
        }
    }
    if (position < 0 || position >= count)
        return -1;
    return SourceOf(list, first, position);
}

// Reader set items are gathered into sorted lists per database geometry and group, then matched
// against each part's node or element sources. Matches become set items of part id and index
// within the part. Three matching strategies are used, depending on list size and density.
bool WqDataFEMInterface::GetSet(const WqFEMSetSpec& spec, WqDataSet* set, WqProgress* progress, WqError* error)
{
    GZN_ASSERT(set);
    if (!set || !m_pReader)
        return false;
    if (!m_pReaderDatabaseInfo) {
        Error(L"Cannot get set, interface not initialized.");
        return false;
    }
    const QelRSetInfo* setInfo = FindReaderSetInfo(spec.m_setId);
    // Only node and element sets can be matched to part sources.
    if (!setInfo || (setInfo->itemType != kItemElement && setInfo->itemType != kItemNode)) {
        Error(WqString::Format(L"The set %d is unknown to the reader or holds neither nodes nor elements",
                               spec.m_setId));
        return false;
    }
    WqProgress::SetPercent(progress, 5);
    const WqIntPair saved = WqProgress::BeginSubRange(progress, 5, 70);
    std::unique_ptr<QelRSet> answer(new (std::nothrow) QelRSet);
    if (!answer || !CallReader([&] { return m_pReader->GetSet(spec.m_setId, *answer, progress, error); })) {
        WqProgress::EndSubRange(progress, saved);
        Error(L"Error getting set from reader.");
        return false;
    }
    WqProgress::EndSubRange(progress, saved);
    WqProgress::SetPercent(progress, 70);
    try {
        std::map<std::pair<int, int>, std::vector<int>> lists;
        const QelRSetItem* items = answer->GetItems();
        std::vector<int>* current = nullptr;
        for (int i = 0; i < answer->GetNumItems() && items; ++i) {
            const QelRSetItem& it = items[i];
            // Runs of items with the same geometry, instance and group share one list lookup.
            if (i == 0 || it.geometryId != items[i - 1].geometryId ||
                it.geometryInstanceId != items[i - 1].geometryInstanceId || it.groupIndex != items[i - 1].groupIndex) {
                int apiGeo = m_builder.FindApiGeometryId(it.geometryId, it.geometryInstanceId);
                // A geometry that no state names by instance is mapped without one: a reader
                // naming an instance of it (a mesh-only model's version 0) means that geometry.
                if (apiGeo < 0)
                    apiGeo = m_builder.FindApiGeometryId(it.geometryId, -1);
                // std::map keeps references valid as it grows, so current stays usable across
                // later inserts.
                current = &lists[std::make_pair(apiGeo, it.groupIndex)];
            }
            current->push_back(it.item);
        }
        // Every strategy below needs sorted lists. A list exists only once an item was pushed, so
        // none is empty.
        for (auto& entry : lists)
            if (!std::is_sorted(entry.second.begin(), entry.second.end())) // readers mostly list items in order
                std::sort(entry.second.begin(), entry.second.end());
        std::map<std::pair<int, int>, std::vector<bool>> masks;
        WqProgress::SetPercent(progress, 75);
        set->SetId(spec.m_setId);
        set->SetItemType(setInfo->itemType);
        const bool elementSet = setInfo->itemType == kItemElement;
        for (int g = 0; g < spec.GetNumGeometries(); ++g) {
            const WqDataFEMGeometry* geometry = spec.GetGeometry(g);
            GZN_ASSERT(geometry);
            if (!geometry)
                continue;
            for (int p = 0; p < geometry->GetNumParts(); ++p) {
                const WqDataFEMPart* part = geometry->GetPart(p);
                if (!part)
                    continue;
                const WqIntArray* sources = nullptr;
                int group = -1;
                if (elementSet) {
                    sources = part->GetElements() ? part->GetElements()->GetSourceIndices() : nullptr;
                    group = part->GetSourceReference(3);
                } else {
                    sources = part->GetNodes() ? part->GetNodes()->GetSourceIndices() : nullptr;
                    group = part->GetSourceReference(4);
                }
                if (group < 0 || !sources)
                    continue;
                auto found = lists.find(std::make_pair(geometry->GetId(), group));
                if (found == lists.end())
                    continue;
                const std::vector<int>& list = found->second;
                // Room for what the part can add (at most the list, at most its items), grown
                // at least twofold so that many small parts do not copy the items each time.
                std::vector<WqDataSetItem>& items = set->GetItems();
                // Example: a part with 50 sources and a list of 200 can add at most 50 items.
                const std::size_t most = items.size() + std::min(list.size(), static_cast<std::size_t>(sources->GetCount()));
                if (most > items.capacity())
                    items.reserve(std::max(most, 2 * items.capacity()));
                // A short list on a part whose sources rise is searched item by item.
                const auto* own =
                    elementSet ? dynamic_cast<const WqDataFEMInterfaceElements*>(part->GetElements()) : nullptr;
                // Only element parts with the interface container can use the ascending cache.
                // lower_bound gives the element's index within the part directly.
                if (own && list.size() < static_cast<std::size_t>(sources->GetCount()) && own->SourcesAscending()) {
                    const int* first = sources->GetData();
                    const int* last = first + sources->GetCount();
                    for (int item : list) {
                        const int* at = std::lower_bound(first, last, item);
                        if (at != last && *at == item)
                            set->AddItem(WqDataSetItem(part->GetPartID(), static_cast<int>(at - first)));
                    }
                    continue;
                }
                // A long list over a dense range is looked up in a mask of its range, built once
                // for all the parts that search it (a binary search each grows with the list).
                const std::int64_t low = list.front();
                const std::int64_t range = static_cast<std::int64_t>(list.back()) - low + 1;
                // Example: 100 items from 1000 to 2599 span 1600, which is within 16 times the
                // count, so a mask is used. It is built once per key and shared by every part that
                // searches it.
                if (list.size() > 64 && range <= 16 * static_cast<std::int64_t>(list.size())) {
                    std::vector<bool>& mask = masks[found->first];
                    if (mask.empty()) {
                        mask.assign(static_cast<std::size_t>(range), false);
                        for (int item : list)
                            mask[static_cast<std::size_t>(item - low)] = true;
                    }
                    for (int j = 0; j < sources->GetCount(); ++j) {
                        const std::int64_t at = (*sources)[j] - low;
                        if (at >= 0 && at < range && mask[static_cast<std::size_t>(at)])
                            set->AddItem(WqDataSetItem(part->GetPartID(), j));
                    }
                    continue;
                }
                // The general case costs one binary search per source of the part.
                for (int j = 0; j < sources->GetCount(); ++j)
                    if (std::binary_search(list.begin(), list.end(), (*sources)[j]))
                        set->AddItem(WqDataSetItem(part->GetPartID(), j));
            }
        }
    } catch (const std::bad_alloc&) {
        Error(L"Out of memory while converting a set");
        return false;
    }
    WqProgress::SetPercent(progress, 100);
    return true;
}

bool WqDataFEMInterface::Query(const WqFEMQuerySpec& spec, WqDataValueCollection* values, WqProgress* progress,
                               WqError* error)
{
    GZN_ASSERT(m_pReaderInfo);
    if (!m_pReaderInfo)
        return false;
    // The caller's spec is copied so that resolving items never changes it.
    WqFEMQuerySpec query(spec);
    if (m_pReaderInfo->GetSupportsQuery())
        return PerformReaderQuery(query, values, progress, error);
    return PerformInterfaceQuery(query, values, progress, error);
}

// The query is translated into one reader query: result ids mapped to reader ids, and items turned
// into reader groups and item indices, or passed by id. The answer is indexed and read back into
// one value per state, result and item, in that order of loops.
bool WqDataFEMInterface::PerformReaderQuery(const WqFEMQuerySpec& queryIn, WqDataValueCollection* values,
                                            WqProgress* progress, WqError* error)
{
    GZN_ASSERT(values);
    if (!values || !m_pReader || !m_pReaderInfo || !m_pReaderDatabaseInfo)
        return false;
    WqFEMQuerySpec query(queryIn);
    const WqDataFEMGeometry* geometry = query.GetGeometry();
    if (!geometry || !query.ResolveItems()) {
        Error(L"The query has no geometry to resolve its items in");
        return false;
    }
    try {
        QelRQuerySpec readerQuery;
        int G = -1;
        int I = -1;
        m_builder.GetReaderGeometry(geometry->GetId(), G, I);
        readerQuery.stateIds = query.m_stateIds;
        readerQuery.sectionId = query.m_sectionId;
        for (int r = 0; r < query.m_resultIds.GetCount(); ++r) {
            const WqDFIResultSource* source = m_builder.GetResultSource(query.m_resultIds[r]);
            if (!source) {
                Error(WqString::Format(L"The database result %d is unknown to the reader", query.m_resultIds[r]));
                return false;
            }
            // Reader ids are inserted in sorted order, so resultIds[0] is the lowest reader id.
            readerQuery.resultIds.InsertSorted(source->readerResultId);
        }
        if (readerQuery.resultIds.GetCount() == 0) {
            Error(L"The query names no result");
            return false;
        }
        const QelRResultInfo* first = FindReaderResultInfo(readerQuery.resultIds[0]);
        // Items are located in node or element groups depending on the mapping of the lowest
        // reader result.
        const bool nodeItems = first && first->mappingType == QELR_MAPTYPE_NODES;
        readerQuery.items.resize(static_cast<size_t>(query.GetNumItems()));
        for (int k = 0; k < query.GetNumItems(); ++k) {
            const WqFEMQueryItem* item = query.GetItem(k);
            const WqDataFEMPart* part = geometry->GetPart(item->partIndex >= 0 && item->partIndex < geometry->GetNumParts()
                                                             ? item->partIndex
                                                             : 0);
            // An item naming no part fails the whole query.
            if (!part || item->partIndex < 0 || item->partIndex >= geometry->GetNumParts()) {
                Error(WqString::Format(L"Query item %d names no part of the geometry", k));
                return false;
            }
            QelRQueryItem& out = readerQuery.items[static_cast<size_t>(k)];
            out.geometryId = G;
            out.geometryInstanceId = I;
            out.groupIndex = part->GetSourceReference(nodeItems ? 4 : 3);
            out.subIndex = item->subIndex;
            // Items without an index are passed to the reader by id; indexed items are mapped
            // through the part's sources.
            if (item->itemIndex < 0) {
                out.byId = 1;
                out.item = item->itemId;
            } else {
                int group = -1;
                out.byId = 0;
                out.item = LookupItemSource(nodeItems ? QELR_MAPTYPE_NODES : QELR_MAPTYPE_ELEMENTS, part,
                                            item->itemIndex, 255, &group);
            }
        }
        WqProgress::SetPercent(progress, 10);
        const WqIntPair saved = WqProgress::BeginSubRange(progress, 10, 80);
        QelRDataValueCollection answer;
        if (!CallReader([&] { return m_pReader->QueryResult(readerQuery, answer, progress, error); })) {
            WqProgress::EndSubRange(progress, saved);
            Error(L"Error querying result from reader.");
            return false;
        }
        WqProgress::EndSubRange(progress, saved);
        WqProgress::SetPercent(progress, 80);
        const WqIntPair range = WqProgress::BeginSubRange(progress, 80, 100);
        // The total only scales progress; with no states, a single state is assumed.
        const int64_t total = static_cast<int64_t>(query.GetNumItems()) * query.m_resultIds.GetCount() *
                              std::max(1, query.m_stateIds.GetCount());
        // The answer's entries by (result, state, group, item), so that each record finds its
        // values without scanning the whole answer; criteria left open fall back to the scan.
        struct KeyHash {
            size_t operator()(const std::tuple<int, int, int, int>& k) const
            {
                // The four keys are mixed by multiply and xor.
                size_t h = static_cast<size_t>(std::get<0>(k));
                h = h * 1000003u ^ static_cast<size_t>(std::get<1>(k));
                h = h * 1000003u ^ static_cast<size_t>(std::get<2>(k));
                return h * 1000003u ^ static_cast<size_t>(std::get<3>(k));
            }
        };
        std::unordered_map<std::tuple<int, int, int, int>, std::vector<int>, KeyHash> index;
        for (int i = 0; i < answer.GetNumValues(); ++i) {
            const QelRDataValue* v = answer.GetValue(i);
            if (v)
                index[std::make_tuple(v->resultId, v->stateId, v->groupIndex, v->item)].push_back(i);
        }
        auto lookup = [&](int resultId, int stateId, int group, int item, unsigned char sub, WqRealArray& out) {
            // Any negative criterion falls back to the answer's own scan. Sub index 255 matches
            // every sub index in the index path.
            if (resultId < 0 || stateId < 0 || group < 0 || item < 0) {
                answer.Lookup(resultId, stateId, group, item, sub, out);
                return;
            }
            auto found = index.find(std::make_tuple(resultId, stateId, group, item));
            if (found == index.end())
                return;
            for (int i : found->second) {
                const QelRDataValue* v = answer.GetValue(i);
                if (sub == 255 || v->subIndex == sub)
                    out.AddArray(v->values);
            }
        };
        int64_t done = 0;
        for (int si = 0; si < query.m_stateIds.GetCount(); ++si) {
            const int s = query.m_stateIds[si];
            for (int ri = 0; ri < query.m_resultIds.GetCount(); ++ri) {
                const int r = query.m_resultIds[ri];
                const WqDFIResultSource* source = m_builder.GetResultSource(r);
                const QelRResultInfo* info = FindReaderResultInfo(source->readerResultId);
                const bool nodeResult = info && info->mappingType == QELR_MAPTYPE_NODES;
                for (int k = 0; k < query.GetNumItems(); ++k, ++done) {
                    if (total > 0)
                        WqProgress::SetPercent(progress, static_cast<int>(done * 100 / total));
                    const WqFEMQueryItem* item = query.GetItem(k);
                    const WqDataFEMPart* part = geometry->GetPart(item->partIndex);
                    // The group is taken per result mapping, node group for node results and
                    // element group otherwise.
                    const int g = part->GetSourceReference(nodeResult ? 4 : 3);
                    WqDataValue value;
                    value.m_geometryId = query.m_geometryId;
                    value.m_resultId = r;
                    value.m_stateId = s;
                    value.m_subIndex = item->subIndex;
                    WqRealArray found;
                    const QelRQueryItem& readerItem = readerQuery.items[static_cast<size_t>(k)];
                    lookup(source->readerResultId, s, g, readerItem.item, item->subIndex, found);
                    // By-id items report their id, or index + 1, and the query's part id; indexed
                    // items report the item id and the part's own id.
                    if (readerItem.byId) {
                        value.m_itemNumber = item->itemId >= 0 ? item->itemId : item->itemIndex + 1;
                        value.m_partId = item->partId;
                    } else {
                        value.m_itemNumber = item->itemId;
                        value.m_partId = part->GetId();
                    }
                    const int n = found.GetCount();
                    // Scalars are derived and vectors padded with undefined; tensors keep every
                    // value the reader gave.
                    switch (source->kind) {
                    case WQ_RESTYPE_SCALAR:
                        value.AddValue(QueryScalar(source->deriveOperation, found.GetData(), n,
                                                   info ? info->strainType : QELR_UNSET_ENUM));
                        break;
                    case WQ_RESTYPE_VECTOR:
                    case WQ_RESTYPE_DISPLACEMENT:
                        SetQueryVector(value, found.GetData(), n);
                        break;
                    case WQ_RESTYPE_TENSOR:
                        value.SetValues(found);
                        break;
                    default:
                        break;
                    }
                    values->Add(value);
                }
            }
        }
        WqProgress::EndSubRange(progress, range);
    } catch (const std::bad_alloc&) {
        Error(L"Out of memory while answering a query");
        return false;
    }
    WqProgress::SetPercent(progress, 100);
    return true;
}

// Queries are answered without reader support by fetching whole results per state and picking each
// item's components. Items the answer does not cover get undefined values.
bool WqDataFEMInterface::PerformInterfaceQuery(const WqFEMQuerySpec& queryIn, WqDataValueCollection* values,
                                               WqProgress* progress, WqError* error)
{
    GZN_ASSERT(values);
    if (!values || !m_pReader || !m_pReaderInfo)
        return false;
    WqFEMQuerySpec query(queryIn);
    const WqDataFEMGeometry* geometry = query.GetGeometry();
    if (!geometry || !query.ResolveItems()) {
        Error(L"The query has no geometry to resolve its items in");
        return false;
    }
    try {
        const int resultCount = query.m_resultIds.GetCount();
        std::vector<int> readerIds(static_cast<size_t>(resultCount), -1);
        for (int r = 0; r < resultCount; ++r) {
            const WqDFIResultSource* source = m_builder.GetResultSource(query.m_resultIds[r]);
            readerIds[static_cast<size_t>(r)] = source ? source->readerResultId : -1;
        }
        std::vector<int> order(static_cast<size_t>(resultCount));
        for (int r = 0; r < resultCount; ++r)
            order[static_cast<size_t>(r)] = r;
        // A stable sort puts equal reader ids next to each other; with m_keepResults the later
        // ones find the answer in the cache.
        std::stable_sort(order.begin(), order.end(), [&readerIds](int a, int b) {
            return readerIds[static_cast<size_t>(a)] < readerIds[static_cast<size_t>(b)];
        });
        WqProgress::SetPercent(progress, 10);
        const WqIntPair whole = WqProgress::BeginSubRange(progress, 10, 100);
        const int stateCount = query.m_stateIds.GetCount();
        for (int p = 0; p < stateCount; ++p) {
            const int s = query.m_stateIds[p];
            const QelRStateInfo* state = nullptr;
            // The state is found by id in the reader's description; an unknown state fails the
            // query.
            for (int i = 0; m_pReaderDatabaseInfo && i < m_pReaderDatabaseInfo->states.GetCount() && !state; ++i)
                if (m_pReaderDatabaseInfo->states[i] && m_pReaderDatabaseInfo->states[i]->id == s)
                    state = m_pReaderDatabaseInfo->states[i];
            if (!state) {
                WqProgress::EndSubRange(progress, whole);
                Error(L"Inconsistent data.");
                return false;
            }
            int G = -1;
            int I = -1;
            m_builder.GetReaderGeometry(geometry->GetId(), G, I);
            // Every queried state must hold the query's geometry and instance.
            if (!state->HasGeometry(G, I)) {
                WqProgress::EndSubRange(progress, whole);
                Error(L"The item could not be found in at least one of the specified states");
                return false;
            }
            // Example: 4 states give state 1 the range 25 to 50.
            const WqIntPair stateRange =
                WqProgress::BeginSubRange(progress, p * 100 / stateCount, (p + 1) * 100 / stateCount);
            for (int r : order) {
                const int readerId = readerIds[static_cast<size_t>(r)];
                if (readerId == -1)
                    continue;
                const WqDFIResultSource* source = m_builder.GetResultSource(query.m_resultIds[r]);
                const QelRResultInfo* info = FindReaderResultInfo(readerId);
                if (!info)
                    continue;
                QelRResultSpec readerSpec;
                readerSpec.stateId = s;
                readerSpec.modelId = query.m_geometryId;
                readerSpec.resultId = readerId;
                readerSpec.sectionId = query.m_sectionId;
                bool owned = false;
                QelRResult* answer =
                    FetchResult(readerSpec, "Error getting results from reader.", progress, error, &owned);
                if (!answer) {
                    WqProgress::EndSubRange(progress, stateRange);
                    WqProgress::EndSubRange(progress, whole);
                    return false;
                }
                // The holder deletes an owned answer once this result's items are done.
                std::unique_ptr<QelRResult> holder(owned ? answer : nullptr);
                for (int k = 0; k < query.GetNumItems(); ++k) {
                    const WqFEMQueryItem* item = query.GetItem(k);
                    const WqDataFEMPart* part = item->partIndex >= 0 && item->partIndex < geometry->GetNumParts()
                                                    ? geometry->GetPart(item->partIndex)
                                                    : nullptr;
                    WqDataValue value;
                    value.m_geometryId = query.m_geometryId;
                    value.m_resultId = query.m_resultIds[r];
                    value.m_stateId = s;
                    value.m_partId = item->partId;
                    value.m_itemNumber = item->itemId >= 0 ? item->itemId : item->itemIndex + 1;
                    value.m_subIndex = item->subIndex;
                    // An item the reader's answer does not cover gets undefined values.
                    int groupIndex = -1;
                    // Items are mapped by this result's own mapping, so node and element results
                    // can share one query.
                    const int sourceIndex =
                        part ? LookupItemSource(info->mappingType, part, item->itemIndex, item->subIndex, &groupIndex)
                             : -1;
                    const QelRResultGroup* group = answer->GetGroup(groupIndex);
                    const double* c = nullptr;
                    int n = 0;
                    // Only a group holding doubles with the source in range gives components;
                    // anything else leaves c null and the value undefined.
                    if (group && group->GetValues() && sourceIndex >= 0 && sourceIndex < group->GetNumItems()) {
                        n = group->GetNumComponents();
                        c = group->GetValues() + static_cast<size_t>(sourceIndex) * n;
                    }
                    // Tensor and other kinds add a record without values.
                    switch (source->kind) {
                    case WQ_RESTYPE_SCALAR:
                        value.AddValue(c ? QueryScalar(source->deriveOperation, c, n, info->strainType)
                                         : WQ_UNDEFINED_VALUE);
                        break;
                    case WQ_RESTYPE_VECTOR:
                    case WQ_RESTYPE_DISPLACEMENT:
                        SetQueryVector(value, c, c ? n : 0);
                        break;
                    default:
                        break;
                    }
                    values->Add(value);
                }
            }
            WqProgress::EndSubRange(progress, stateRange);
            WqProgress::SetPercent(progress, (p + 1) * 100 / stateCount);
        }
        WqProgress::EndSubRange(progress, whole);
    } catch (const std::bad_alloc&) {
        Error(L"Out of memory while answering a query");
        return false;
    }
    WqProgress::SetPercent(progress, 100);
    return true;
}
