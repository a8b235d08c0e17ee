/*
 * Manages an indexed face set and converts it for drawing and input handling. The set owns its
 * offsets, node counts, ids and block data, and connectivity is kept as a copied member. Setting
 * offsets also sets the face count, and ComputeFaceNodeCounts derives the node counts from them.
 * GetFace resolves any face from the node counts and offsets, or from the uniform node count when
 * either is absent. IsValid and the two index converters are built on GetFace. The converters
 * validate first, then walk the faces twice: once to size the output, once to fill it. Also here:
 * conversion of node references into zero-based positions and filling of the date/time record.
 */
#include "LibUnstructGrid/storage/WqOIFS.h"

#include "LibCore/gznLogManager.h"
#include "LibCore/gznString.h"
#include "LibUnstructGrid/storage/WqOSort.h"
#include "platform/os/qpDateTime.h"

#include <cstdint>
#include <new>

namespace {

// Category under which the index conversions log their debug messages.
const char* const kLogCategory = "mor.gzn.unstruct";

// Fetches the logger from the manager on every call; nothing is cached here.
gzn::Logger* UnstructLogger()
{
    return gzn::LogManager::instance()->logger(gzn::String(kLogCategory));
}

} // namespace

WqIFS::WqIFS() = default;

// Deletes only the owned pointer members; the connectivity is a value member and goes with the
// object.
WqIFS::~WqIFS()
{
    delete m_faceOffsets;
    delete m_faceIds;
    delete m_blockData[0];
    delete m_blockData[1];
    delete m_faceNodeCounts;
}

void WqIFS::SetConnectivity(const WqIntArray& array)
{
    m_connectivity = array;
}

// The identity check lets the current array be set again without deleting it and keeping a
// dangling pointer. The face count follows the new offsets, so this overrides an earlier
// SetFaceCount.
void WqIFS::SetFaceOffsets(WqIntArray* offsets)
{
    if (offsets != m_faceOffsets)
        delete m_faceOffsets;
    m_faceOffsets = offsets;
    m_faceCount = offsets ? offsets->GetCount() : 0;
}

void WqIFS::SetFaceNodeCounts(WqUbyteArray* counts)
{
    if (counts != m_faceNodeCounts)
        delete m_faceNodeCounts;
    m_faceNodeCounts = counts;
}

void WqIFS::SetFaceIds(WqIntArray* ids)
{
    if (ids != m_faceIds)
        delete m_faceIds;
    m_faceIds = ids;
}

// Out-of-range slots still consume the array, so the caller never keeps ownership after the call.
void WqIFS::SetBlockData(int slot, WqArray* data)
{
    if (slot < 0 || slot > 1) {
        delete data;
        return;
    }
    if (data != m_blockData[slot])
        delete m_blockData[slot];
    m_blockData[slot] = data;
}

const WqArray* WqIFS::GetBlockData(int slot) const
{
    return (slot == 0 || slot == 1) ? m_blockData[slot] : nullptr;
}

bool WqIFS::ComputeFaceNodeCounts()
{
    // With no faces the existing counts stay and the call succeeds.
    if (m_faceCount == 0)
        return true;
    // The old counts are dropped before validation, so every failing path leaves the set without
    // counts.
    delete m_faceNodeCounts;
    m_faceNodeCounts = nullptr;
    if (!m_faceOffsets || m_faceOffsets->GetCount() < m_faceCount)
        return false;
    const int* off = m_faceOffsets->GetData();
    const int connCount = m_connectivity.GetCount();
    // Offsets must rise within the connectivity; a face holds at most 255 nodes.
    for (int f = 0; f < m_faceCount; ++f) {
        // Differences are taken in 64 bits so extreme offsets cannot overflow. Example: offsets
        // {0,3,7} with 10 connectivity entries give counts 3, 4, 3.
        const int64_t next = f + 1 < m_faceCount ? off[f + 1] : connCount;
        if (off[f] < 0 || off[f] > connCount || next < off[f] || next > connCount ||
            next - off[f] > 255)
            return false;
    }
    // nothrow new turns allocation failure into a false return instead of an exception.
    auto* counts = new (std::nothrow) WqUbyteArray;
    if (!counts)
        return false;
    if (!counts->Alloc(m_faceCount, -1, true)) {
        delete counts;
        return false;
    }
    unsigned char* c = counts->GetData();
    for (int f = 0; f < m_faceCount; ++f) {
        const int next = f + 1 < m_faceCount ? off[f + 1] : connCount;
        c[f] = static_cast<unsigned char>(next - off[f]);
    }
    m_faceNodeCounts = counts;
    return true;
}

bool WqIFS::GetFace(int f, int* start, int* nodeCount) const
{
    if (f < 0 || f >= m_faceCount)
        return false;
    int n;
    // Per-face counts win over the uniform count.
    if (m_faceNodeCounts) {
        if (f >= m_faceNodeCounts->GetCount())
            return false;
        n = m_faceNodeCounts->GetData()[f];
    } else {
        n = m_uniformNodeCount;
    }
    int64_t s;
    if (m_faceOffsets) {
        if (f >= m_faceOffsets->GetCount())
            return false;
        s = m_faceOffsets->GetData()[f];
    } else {
        // Without offsets, faces of 1 to 4 nodes lie back to back. Example: uniform 3, face 5
        // starts at 15 and needs 18 entries. Other uniform counts make every face start at 0.
        s = (m_uniformNodeCount >= 1 && m_uniformNodeCount <= 4)
                ? static_cast<int64_t>(f) * m_uniformNodeCount
                : 0;
    }
    // s + n is evaluated in 64 bits, so a huge offset cannot wrap past the bound.
    if (n < 0 || n > 255 || s < 0 || s + n > m_connectivity.GetCount())
        return false;
    if (start)
        *start = static_cast<int>(s);
    if (nodeCount)
        *nodeCount = n;
    return true;
}

bool WqIFS::IsValid() const
{
    const int* conn = m_connectivity.GetData();
    for (int f = 0; f < m_faceCount; ++f) {
        int s = 0, n = 0;
        if (!GetFace(f, &s, &n))
            return false;
        // A zero-node face passes, since it reads no entries.
        for (int k = 0; k < n; ++k)
            if (conn[s + k] < 0)
                return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

gzn::ref<gzn::Array<unsigned int>> WqIFSToLineIndices(const WqIFS* ifs,
                                                      gzn::Array<unsigned int>* lineIds)
{
    // Validating first lets the later GetFace calls ignore their results.
    if (!ifs || ifs->GetFaceCount() <= 0 || !ifs->IsValid())
        return gzn::ref<gzn::Array<unsigned int>>();
    const int faces = ifs->GetFaceCount();
    const int* conn = ifs->GetConnectivity().GetData();
    const WqIntArray* ids = ifs->GetFaceIds();
    // First pass counts two-node faces so the output is sized exactly once.
    size_t lines = 0;
    for (int f = 0; f < faces; ++f) {
        int s = 0, n = 0;
        ifs->GetFace(f, &s, &n);
        if (n == 2)
            ++lines;
    }
    if (lines == 0)
        return gzn::ref<gzn::Array<unsigned int>>();
    // Any bad_alloc yields a null result. lineIds is assigned only after the loop, so it is then
    // left untouched.
    try {
        gzn::ref<gzn::Array<unsigned int>> out(new gzn::Array<unsigned int>());
        out->resize(lines * 2);
        std::vector<unsigned int> lineFaceIds;
        if (lineIds)
            lineFaceIds.reserve(lines);
        unsigned int* p = out->ptr();
        for (int f = 0; f < faces; ++f) {
            int s = 0, n = 0;
            ifs->GetFace(f, &s, &n);
            if (n != 2)
                continue;
            *p++ = static_cast<unsigned int>(conn[s]);
            *p++ = static_cast<unsigned int>(conn[s + 1]);
            if (lineIds) {
                // An id array shorter than the face count gives the sentinel for the uncovered
                // faces only.
                const bool haveId = ids && f < ids->GetCount();
                lineFaceIds.push_back(haveId ? static_cast<unsigned int>(ids->GetData()[f])
                                             : 4294967295u);
            }
        }
        if (lineIds)
            lineIds->assign(lineFaceIds);
        return out;
    } catch (const std::bad_alloc&) {
        return gzn::ref<gzn::Array<unsigned int>>();
    }
}

gzn::ref<gzn::Array<unsigned int>> WqIFSToTriangleIndices(const WqIFS* ifs,
                                                          gzn::Array<unsigned int>* triangleFaceIds,
                                                          gzn::Array<unsigned int>* triangleCorners)
{
    if (!ifs || ifs->GetFaceCount() <= 0 || !ifs->IsValid())
        return gzn::ref<gzn::Array<unsigned int>>();
    const int faces = ifs->GetFaceCount();
    const int* conn = ifs->GetConnectivity().GetData();
    const WqIntArray* ids = ifs->GetFaceIds();
    // Counters are 64-bit so the 32-bit limit check below cannot itself overflow. Example: faces
    // of 4 and 3 nodes give 2 + 1 = 3 triangles, 9 indices and 7 corners.
    uint64_t triangles = 0;
    uint64_t corners = 0;
    for (int f = 0; f < faces; ++f) {
        int s = 0, n = 0;
        ifs->GetFace(f, &s, &n);
        if (n >= 3)
            triangles += static_cast<uint64_t>(n - 2);
        // Every face adds its nodes to the corner total, lines and points included, matching how k
        // advances below.
        corners += static_cast<uint64_t>(n);
    }
    // Corner positions and indices are 32-bit unsigned in the drawables.
    if (triangles == 0 || corners > 0xFFFFFFFFull || triangles * 3 > 0xFFFFFFFFull)
        return gzn::ref<gzn::Array<unsigned int>>();
    try {
        gzn::ref<gzn::Array<unsigned int>> out(new gzn::Array<unsigned int>());
        out->resize(static_cast<size_t>(triangles * 3));
        std::vector<unsigned int> faceIds;
        std::vector<unsigned int> cornerList;
        if (triangleFaceIds)
            faceIds.reserve(static_cast<size_t>(triangles));
        if (triangleCorners)
            cornerList.reserve(static_cast<size_t>(triangles * 3));
        unsigned int* p = out->ptr();
        uint64_t k = 0;  // position of the face's first corner in the corner list
        for (int f = 0; f < faces; ++f) {
            int s = 0, n = 0;
            ifs->GetFace(f, &s, &n);
            if (n >= 3) {
                const unsigned int id =
                    (ids && f < ids->GetCount()) ? static_cast<unsigned int>(ids->GetData()[f])
                                                 : static_cast<unsigned int>(f);
                // Example: face 0 has 2 nodes and face 1 has 4; face 1's base is 2, and its
                // triangles have corners (2,3,4) and (2,4,5).
                const unsigned int base = static_cast<unsigned int>(k);
                // Fan around the face's first node: a face of n nodes yields n - 2 triangles.
                for (int i = 0; i + 2 < n; ++i) {
                    *p++ = static_cast<unsigned int>(conn[s]);
                    *p++ = static_cast<unsigned int>(conn[s + i + 1]);
                    *p++ = static_cast<unsigned int>(conn[s + i + 2]);
                    if (triangleFaceIds)
                        faceIds.push_back(id);
                    if (triangleCorners) {
                        cornerList.push_back(base);
                        cornerList.push_back(base + static_cast<unsigned int>(i) + 1);
                        cornerList.push_back(base + static_cast<unsigned int>(i) + 2);
                    }
                }
            }
            k += static_cast<uint64_t>(n);
        }
        if (triangleFaceIds && !faceIds.empty())
            triangleFaceIds->assign(faceIds);
        if (triangleCorners && !cornerList.empty())
            triangleCorners->assign(cornerList);
        return out;
    } catch (const std::bad_alloc&) {
        return gzn::ref<gzn::Array<unsigned int>>();
    }
}

// ---------------------------------------------------------------------------------------------

bool WqArrayOneToZeroBased(int* values, int count)
{
    if (!values || count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        // Computed in 64 bits; only INT32_MIN itself reaches below the int range and is clamped.
        // Example: 1 becomes 0; 0 becomes -1, which is stored before the false return.
        const int64_t v = static_cast<int64_t>(values[i]) - 1;
        values[i] = static_cast<int>(v < INT32_MIN ? INT32_MIN : v);
        if (v < 0) {
            gzn::Logger* log = UnstructLogger();
            // The message is built only when the logger level is at least 4.
            if (log->level() >= 4)
                log->debug(gzn::String("Index below zero : %1. Node : %2")
                               .arg(static_cast<long long>(v))
                               .arg(i),
                           GZN_CODE_LOCATION);
            return false;
        }
    }
    return true;
}

bool WqConvertIDsToIndices(const int* ids, const int* sortIndex, int idCount, int* values,
                           int valueCount)
{
    // An empty id list or empty value list counts as failure, not success.
    if (!ids || !sortIndex || !values || valueCount <= 0 || idCount <= 0)
        return false;
    for (int i = 0; i < valueCount; ++i) {
        // The search runs over sortIndex positions 0 to idCount - 1; the value stored is sortIndex
        // at the found position.
        const int p = WqBinarySearchIndexed(ids, sortIndex, values[i], 0, idCount - 1);
        if (p < 0) {
            gzn::Logger* log = UnstructLogger();
            if (log->level() >= 4)
                log->debug(gzn::String("Refers to node with user defined ID = %1. No such ID exists.")
                               .arg(values[i]),
                           GZN_CODE_LOCATION);
            return false;
        }
        // Values before a failing one are already converted; the rest keep their ids.
        values[i] = sortIndex[p];
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Copies field by field; both time functions fill the record only through here.
void CopyCalendar(const qplatform::CalendarTime& t, WqDateTime* d)
{
    d->year = t.year;
    d->month = t.month;
    d->day = t.day;
    d->hour = t.hour;
    d->minute = t.minute;
    d->second = t.second;
    d->millisecond = t.millisecond;
}

} // namespace

bool WqGetCurrentDateTime(WqDateTime* dateTime, bool local)
{
    // On failure the record is left unchanged.
    if (!dateTime)
        return false;
    qplatform::CalendarTime t{};
    if (!qplatform::currentCalendarTime(local, t))
        return false;
    CopyCalendar(t, dateTime);
    return true;
}

bool WqGetDateTimeAt(long long unixMilliseconds, WqDateTime* dateTime, bool local)
{
    if (!dateTime)
        return false;
    qplatform::CalendarTime t{};
    // The platform call converts the milliseconds; a false from it leaves the record as it was.
    if (!qplatform::calendarTimeAt(unixMilliseconds, local, t))
        return false;
    CopyCalendar(t, dateTime);
    return true;
}
