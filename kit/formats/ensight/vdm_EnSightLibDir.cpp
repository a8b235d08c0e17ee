// What an open EnSight case offers: its states (one per distinct time value of its time
// sets), one model per distinct geometry step (the root's, and a child library for every
// later step unless only the coordinates change), the measured-particle counts, and the
// dataset directory of variable, particle and changing-coordinate datasets. Also the opener
// of data files, which finds the steps of a file that holds several (its "FILE_INDEX", or
// its "BEGIN TIME STEP" lines).
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/formats/ensight/vdm_EnSightLibInternal.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/formats/ensight/vdm_EnSightStream.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"
#include "platform/os/qpFileInfo.h"

namespace {

// Builds the case's state table from every time-set time plus the rigid-transform times, reads one
// geometry per model step into this library or into child libraries, then gathers dataset entries
// (rigid transforms, measured particles, variables, changing coordinates) into one list that is
// sorted, stripped of duplicate keys and defined into the owning library's directory.
// vdm_EnSightLib_States has to run first: StateOf returns 0 until it has built the time index, and
// CountMeasured writes into the particle counts it allocates. The root library holds what the
// whole case shares: file sets, format, byte order and a cache of step offsets per data file name.
// Data files are opened through vdm_EnSightLib_OpenData, which seeks to a step's offset when the
// file holds a file-set series. kOpen is the reporter name used for open errors.
const char* const kOpen = "vdm_EnSightLibOpen";

// Records a memory error on the library and reports it. It returns false so bool functions and
// step visitors can end with `return NoMemory(lib)`.
bool NoMemory(vdm_EnSightLib* lib)
{
    lib->errorCode = SYS_ERROR_MEMORY;
    vsy_ErrorReport(kOpen, SYS_ERROR_MEMORY, "Creation Failure");
    return false;
}

// A null text is copied as an empty string, so callers can treat a null result as a failed
// allocation.
char* Dup(const char* text)
{
    return vsy_StringDup(text ? text : "");
}

// Number 0 means "no time set" and gives null without a lookup. The result is also null when the
// table is absent or lacks the number.
vdm_EnSightTimeSet* TimeSet(vdm_EnSightLib* lib, int number)
{
    void* value = nullptr;
    if (lib->timeSets && number != 0)
        vsy_HashTableLookup(lib->timeSets, number, &value);
    return static_cast<vdm_EnSightTimeSet*>(value);
}

// Same rules as TimeSet, applied to the file-set table.
vdm_EnSightFileSet* FileSet(vdm_EnSightLib* lib, int number)
{
    void* value = nullptr;
    if (lib->fileSets && number != 0)
        vsy_HashTableLookup(lib->fileSets, number, &value);
    return static_cast<vdm_EnSightFileSet*>(value);
}

// The files of a file set: file j has the index indices[j] and holds Steps(j) steps; a set
// of no file indices is one file of index 0.
int FileCount(const vdm_EnSightFileSet* f)
{
    // A set without indices counts as one file.
    return f->numIndices > 0 ? f->numIndices : 1;
}
int FileIndex(const vdm_EnSightFileSet* f, int j)
{
    return f->numIndices > 0 ? f->indices[j] : 0;
}
// Files past the given step counts hold 0 steps, except the set with neither indices nor counts,
// which is one file of one step. Example: 3 indices and 2 counts give file 2 no steps.
int FileSteps(const vdm_EnSightFileSet* f, int j)
{
    if (j < f->numStepCounts)
        return f->stepCounts[j];
    return f->numIndices == 0 && f->numStepCounts == 0 ? 1 : 0;
}

// One step of a time set: its index k in the set, its file and its position in that file.
struct Step
{
    // Index into the time set's times and fileNumbers.
    int k;
    char* file;   // owned by the walk; valid during the visit
    // Zero-based step within its file; always 0 when there is no file set.
    int position; // in a single-file series
    // Without a file set this is the time set's file number; with one it is the file's index.
    int number;   // the number that named the file
};

// Visits the steps of a time set for a file pattern, with a file set or without; a visit
// returning false stops the walk. False when a file name cannot be made or a visit fails.
template <typename Visit>
bool ForEachStep(vdm_EnSightLib* lib, const vdm_EnSightTimeSet* t, int fileSet, const char* pattern, Visit visit)
{
    // Without a file set each step has its own file, named from the pattern and the step's file
    // number. That name is freed right after its visit.
    const vdm_EnSightFileSet* f = FileSet(lib, fileSet);
    if (!f) {
        for (int k = 0; k < t->numSteps; ++k) {
            Step s{k, nullptr, 0, t->fileNumbers[k]};
            vdm_EnSightLib_FileName(pattern, s.number, &s.file);
            if (!s.file)
                return NoMemory(lib);
            const bool go = visit(s);
            vsy_Free(s.file);
            if (!go)
                return false;
        }
        return true;
    }
    // With a file set the files are walked in order and their steps are dealt out to consecutive
    // time-set steps until the time set runs out; steps left over in the files are not visited.
    // Example: indices {5,6} with counts {2,3} and a 4-step time set give k0 and k1 at positions 0
    // and 1 of file 5, and k2 and k3 at positions 0 and 1 of file 6.
    int k = 0;
    for (int j = 0; j < FileCount(f) && k < t->numSteps; ++j) {
        char* file = nullptr;
        vdm_EnSightLib_FileName(pattern, FileIndex(f, j), &file);
        if (!file)
            return NoMemory(lib);
        const int steps = FileSteps(f, j);
        for (int p = 0; p < steps && k < t->numSteps; ++p, ++k) {
            Step s{k, file, p, FileIndex(f, j)};
            if (!visit(s)) {
                // The shared name of this file is freed here because the inner loop is left early.
                vsy_Free(file);
                return false;
            }
        }
        vsy_Free(file);
    }
    return true;
}

// ---------------------------------------------------------------- step offsets

std::uint32_t Swap32(std::uint32_t v)
{
    // Reverses the byte order of a 32-bit word.
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

// Random-access reads over an open file whose size is known. Each call seeks first, so calls may
// come in any order.
struct RawFile
{
    std::FILE* f;
    std::int64_t size;
    int swap;

    bool At(std::int64_t offset, void* out, std::size_t n) const
    {
        // Fails unless all n bytes lie inside [0, size) and the seek and read both succeed, so
        // nothing is ever read past the end.
        return offset >= 0 && offset + static_cast<std::int64_t>(n) <= size && qplatform::streamSeek(f, offset, SEEK_SET) &&
               std::fread(out, 1, n, f) == n;
    }
    bool Int32(std::int64_t offset, int* v, int order) const
    {
        std::uint32_t w = 0;
        if (!At(offset, &w, 4))
            return false;
        // Order 1 reverses the bytes; any other order keeps them as read.
        if (order == 1)
            w = Swap32(w);
        *v = static_cast<int>(w);
        return true;
    }
    bool Int64(std::int64_t offset, std::int64_t* v, int order) const
    {
        std::uint32_t w[2] = {0, 0};
        if (!At(offset, w, 8))
            return false;
        std::uint64_t u;
        // Reversing each word and exchanging the two gives the full 8-byte reversal.
        if (order == 1)
            u = (static_cast<std::uint64_t>(Swap32(w[0])) << 32) | Swap32(w[1]);
        else
            std::memcpy(&u, w, 8);
        *v = static_cast<std::int64_t>(u);
        return true;
    }
    // The line that starts at the offset (at most 255 characters), terminated.
    bool Line(std::int64_t offset, char* line) const
    {
        if (offset < 0 || offset >= size || !qplatform::streamSeek(f, offset, SEEK_SET))
            return false;
        int n = 0;
        // Stops at a line feed, the end of the file or 255 characters, so the buffer must hold
        // 256. The stream is left just past what was read, which AsciiIndex relies on through
        // streamTell.
        for (int c; n < 255 && (c = std::fgetc(f)) != EOF && c != '\n';)
            line[n++] = static_cast<char>(c);
        line[n] = '\0';
        return true;
    }
};

bool ScanInt64(const char* text, std::int64_t* value)
{
    const char* p = text;
    // Skips blanks and tabs and one sign, and fails when no digit follows. Reading stops at the
    // first non-digit, so trailing text is ignored.
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    std::int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Gives up with false before another digit could overflow.
        if (v > (INT64_MAX - 9) / 10)
            return false;
        v = v * 10 + (*p - '0');
    }
    *value = negative ? -v : v;
    return true;
}

// Offsets of a text file's FILE_INDEX; false when it has none.
bool AsciiIndex(const RawFile& r, std::int64_t* found, int* count, std::int64_t** offsets)
{
    // The last 12 bytes must hold "FILE_INDEX" either at their start or one byte later.
    char tail[12];
    if (r.size < 34 || !r.At(r.size - 12, tail, 12))
        return false;
    int at = -1;
    if (std::memcmp(tail, "FILE_INDEX", 10) == 0)
        at = 0;
    else if (std::memcmp(tail + 1, "FILE_INDEX", 10) == 0)
        at = 1;
    if (at < 0)
        return false;
    *found = 1;
    char line[256];
    std::int64_t index = 0;
    int n = 0;
    // The line starting 34 bytes before the end (32 when the marker sits one byte later) gives the
    // offset of the index. The index's first line holds the count, which must lie between 0 and
    // the file size. Any failure here returns true with no offsets.
    if (!r.Line(r.size - (at == 0 ? 34 : 32), line) || !ScanInt64(line, &index) || !r.Line(index, line) ||
        !vdm_EnSightStreamScanInt(line, static_cast<std::int64_t>(std::strlen(line)), &n) || n < 0 ||
        n > r.size)
        return true;
    // At least one element is allocated, so a count of 0 still gets a list.
    std::int64_t* list = static_cast<std::int64_t*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(std::int64_t)));
    if (!list)
        return true;
    // The offsets follow one per line. After each Line call the stream stands at the start of the
    // next line.
    std::int64_t position = qplatform::streamTell(r.f);
    for (int k = 0; k < n; ++k) {
        if (!r.Line(position, line) || !ScanInt64(line, &list[k])) {
            vsy_Free(list);
            return true;
        }
        position = qplatform::streamTell(r.f);
    }
    *count = n;
    *offsets = list;
    return true;
}

// Binary FILE_INDEX: the count at `index` + `skip`, then the offsets of `width` bytes each,
// with `gap` bytes of record markers before each (Fortran: the count's closing marker and the
// offset's leading one, 8; C binary 0).
bool BinaryList(const RawFile& r, std::int64_t index, int skip, int width, int gap, int order, int expected,
                int* count, std::int64_t** offsets)
{
    int n = 0;
    // The count must lie between 0 and expected, the step total of the file set. Otherwise this
    // returns false so callers can try the 32-bit layout.
    if (!r.Int32(index + skip, &n, order) || n < 0 || n > expected)
        return false;
    std::int64_t* list = static_cast<std::int64_t*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(std::int64_t)));
    if (!list)
        return false;
    // The first offset follows the count's 4 bytes and one gap, and each later one follows after
    // width + gap bytes. Example, Fortran with 8-byte offsets: skip 4 and gap 8 put the count at
    // index+4, the first offset at index+16 and the next at index+32.
    std::int64_t at = index + skip + 4 + gap;
    for (int k = 0; k < n; ++k, at += width + gap) {
        int v32 = 0;
        std::int64_t v = 0;
        const bool ok = width == 8 ? r.Int64(at, &v, order) : r.Int32(at, &v32, order);
        if (!ok) {
            vsy_Free(list);
            return false;
        }
        list[k] = width == 8 ? v : v32;
    }
    *count = n;
    *offsets = list;
    return true;
}

// C binary layout: the last 80 bytes are text starting with "FILE_INDEX", and the 8 bytes before
// them hold the index offset. The byte order chosen here is written back through swap, which is
// the root's byteSwap.
bool CIndex(const RawFile& r, int* swap, int expected, std::int64_t* found, int* count, std::int64_t** offsets)
{
    char text[80];
    const std::int64_t e = r.size - 80;
    if (e < 8 || !r.At(e, text, 80) || !vdm_EnSightLib_Begins(text, "FILE_INDEX", true))
        return false;
    *found = 1;
    std::int64_t index = 0;
    if (*swap == -1) {
        // With the byte order unknown, native order is tried first and then swapped. The accepted
        // order is the one whose offset lands within expected*8 + 24 bytes before the marker.
        // Example: expected 10 and e 10000 accept offsets 9896 to 10000. If neither order fits,
        // the marker still counts as found but no offsets come back.
        const std::int64_t low = e - (static_cast<std::int64_t>(expected) * 8 + 24);
        if (r.Int64(e - 8, &index, 0) && index >= low && index <= e)
            *swap = 0;
        else if (r.Int64(e - 8, &index, 1) && index >= low && index <= e)
            *swap = 1;
        else
            return true;
    } else if (!r.Int64(e - 8, &index, *swap)) {
        return true;
    }
    // Tries 8-byte offsets first. If that fails, the last 4 bytes before the marker are read as a
    // 32-bit index offset with 4-byte entries. True either way, because the marker was found.
    if (BinaryList(r, index, 0, 8, 0, *swap, expected, count, offsets))
        return true;
    int index32 = 0;
    if (r.Int32(e - 4, &index32, *swap))
        BinaryList(r, index32, 0, 4, 0, *swap, expected, count, offsets);
    return true;
}

bool FortranIndex(const RawFile& r, int* swap, int expected, std::int64_t* found, int* count,
                  std::int64_t** offsets)
{
    if (r.size < 100)
        return false;
    // With the order unknown, the 4-byte word 88 bytes before the end must read 80 in one order;
    // that word is the leading marker of the final 80-byte text record at size-84. If it reads 80
    // in neither order, found is still set, so no scan follows.
    if (*swap == -1) {
        int word = 0;
        if (r.Int32(r.size - 88, &word, 0) && word == 80)
            *swap = 0;
        else if (r.Int32(r.size - 88, &word, 1) && word == 80)
            *swap = 1;
        else {
            *found = 1; // nothing found and nothing scanned
            return true;
        }
    }
    char text[80];
    // When the marker text is missing this returns false, which makes the caller scan the file.
    if (!r.At(r.size - 84, text, 80) || !vdm_EnSightLib_Begins(text, "FILE_INDEX", true))
        return false;
    *found = 1;
    std::int64_t index = 0;
    // The index offset's record sits just before the text record: 8 bytes at size-100, or 4 bytes
    // at size-96. A skip of 4 steps over the leading marker of the count's record.
    if (r.Int64(r.size - 100, &index, *swap) && BinaryList(r, index, 4, 8, 8, *swap, expected, count, offsets))
        return true;
    int index32 = 0;
    if (r.Int32(r.size - 96, &index32, *swap))
        BinaryList(r, index32, 4, 4, 8, *swap, expected, count, offsets);
    return true;
}

// Offsets found by the text "BEGIN TIME STEP" (any letter case).
void ScanSteps(const RawFile& r, int format, int* count, std::int64_t** offsets)
{
    static const char kText[] = "BEGIN TIME STEP";
    const int len = static_cast<int>(sizeof kText) - 1;
    if (!qplatform::streamSeek(r.f, 0, SEEK_SET))
        return;
    int cap = 0, n = 0;
    std::int64_t* list = nullptr;
    int matched = 0;
    bool afterText = false; // a text file: waiting for the line feed after a match
    unsigned char block[4096];
    std::int64_t position = 0;
    // Reads the whole file from its start in 4096-byte blocks. matched carries a partial match
    // across block boundaries, and letters are upper-cased before comparing.
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, r.f)) > 0; position += static_cast<std::int64_t>(got)) {
        for (std::size_t i = 0; i < got; ++i) {
            const std::int64_t at = position + static_cast<std::int64_t>(i);
            char c = static_cast<char>(block[i]);
            std::int64_t offset = -1;
            if (afterText) {
                if (c == '\n') {
                    offset = at + 1;
                    afterText = false;
                }
            } else {
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                if (c == kText[matched]) {
                    if (++matched == len) {
                        matched = 0;
                        // For a text file the offset is the start of the line after the match. For
                        // binary it is a fixed distance from the match's last character. When the
                        // text opens a record at s, its last character is at s+14, so 66 lands at
                        // s+80, just past an 80-byte record; 70 also skips that record's closing
                        // 4-byte marker.
                        if (format == VDM_ENSIGHTLIB_ASCII)
                            afterText = true;
                        else
                            offset = at + (format == VDM_ENSIGHTLIB_FORTRAN ? 70 : 66);
                    }
                } else {
                    matched = 0;
                }
            }
            // Positions past the file size are dropped.
            if (offset < 0 || offset > r.size)
                continue;
            // The list starts at 16 and doubles. On allocation failure the function returns with
            // nothing set, so the caller's count stays 0.
            if (n == cap) {
                const int grown = cap ? 2 * cap : 16;
                void* more = vsy_ReallocArray(list, grown, sizeof(std::int64_t));
                if (!more) {
                    vsy_Free(list);
                    return;
                }
                list = static_cast<std::int64_t*>(more);
                cap = grown;
            }
            list[n++] = offset;
        }
    }
    *count = n;
    *offsets = list;
}

// Frees one cached offsets record and its list; it is also the callback that frees each dictionary
// value.
void EndOffsets(void* object)
{
    vdm_EnSightOffsets* o = static_cast<vdm_EnSightOffsets*>(object);
    vsy_Free(o->offsets);
    vsy_Free(o);
}

// ---------------------------------------------------------------- states

// A total order of floats that sorts them as values (-0 before +0, NaNs at the ends).
std::uint32_t OrderKey(float v)
{
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    // Negative floats get every bit flipped and the others get the sign bit set, so comparing keys
    // as unsigned matches numeric order. Example: -1.0f (0xBF800000) becomes 0x407FFFFF, and 1.0f
    // (0x3F800000) becomes 0xBF800000.
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

// The raw bit pattern, used to tell times apart exactly in the time index and when removing
// duplicates. So 0 and -0 become separate states.
int Bits(float v)
{
    int b;
    std::memcpy(&b, &v, 4);
    return b;
}

// ---------------------------------------------------------------- directory entries

// Variable types by description.
struct NameType
{
    const char* name;
    int type;
    int comp; // -1: none
};
// Compared exactly, letter case included, with a variable's whole description. A comp of -1 leaves
// the components untouched, and the last entry sets a single component.
const NameType kNameTypes[] = {
    {"velocity", 4, -1},     {"VELOCITY", 4, -1},     {"Velocity", 4, -1},    {"vel", 4, -1},
    {"Vel", 4, -1},          {"VEL", 4, -1},          {"pressure", 19, -1},   {"PRESSURE", 19, -1},
    {"Pressure", 19, -1},    {"pres", 19, -1},        {"Pres", 19, -1},       {"PRES", 19, -1},
    {"P", 19, -1},           {"p", 19, -1},           {"temperature", 15, -1}, {"TEMPERATURE", 15, -1},
    {"Temperature", 15, -1}, {"temp", 15, -1},        {"Temp", 15, -1},       {"TEMP", 15, -1},
    {"T", 15, -1},           {"t", 15, -1},           {"displacement", 1, -1}, {"DISPLACEMENT", 1, -1},
    {"Displacement", 1, -1}, {"disp", 1, -1},         {"Disp", 1, -1},        {"DISP", 1, -1},
    {"strain", 30, -1},      {"STRAIN", 30, -1},      {"Strain", 30, -1},     {"stress", 35, -1},
    {"STRESS", 35, -1},      {"Stress", 35, -1},      {"DENSITY", 8, -1},     {"density", 8, -1},
    {"DENS", 8, -1},         {"dens", 8, -1},         {"CP", 89, -1},         {"cp", 89, -1},
    {"VISC", 9, -1},         {"visc", 9, -1},         {"VIS", 9, -1},         {"vis", 9, -1},
    {"static_pressure", 19, 83},
};

// Variable types of the description table (option 0x400).
struct DescType
{
    const char* name;
    int type;
};
// Used instead of kNameTypes when useDescTable is set; a description with no match gets type 0.
const DescType kDescTypes[] = {
    {"TE", 28}, {"P", 19},  {"T", 15},   {"SVEL", 4}, {"CO01", 28}, {"VIS", 28},
    {"ED", 28}, {"COND", 10}, {"DENS", 8}, {"PTER", 28}, {"LAMV", 28}, {"CP", 89},
};

// A growable array of owned entries. Add stamps each entry's order with its position, which
// KeyLess uses as the final tie-break.
struct Entries
{
    vdm_EnSightDsInfo** list = nullptr;
    int count = 0;
    int cap = 0;
};

bool Add(vdm_EnSightLib* lib, Entries& e, vdm_EnSightDsInfo* info)
{
    // Add always takes ownership: a null entry is reported as a memory error, and an entry that
    // cannot be stored is freed. Capacity starts at 64 and doubles.
    if (!info)
        return NoMemory(lib);
    if (e.count == e.cap) {
        const int cap = e.cap ? 2 * e.cap : 64;
        void* grown = vsy_ReallocArray(e.list, cap, sizeof(vdm_EnSightDsInfo*));
        if (!grown) {
            vdm_EnSightDsInfoEnd(info);
            return NoMemory(lib);
        }
        e.list = static_cast<vdm_EnSightDsInfo**>(grown);
        e.cap = cap;
    }
    info->order = e.count;
    e.list[e.count++] = info;
    return true;
}

void FreeEntries(Entries& e)
{
    for (int k = 0; k < e.count; ++k)
        vdm_EnSightDsInfoEnd(e.list[k]);
    vsy_Free(e.list);
    e.list = nullptr;
    e.count = e.cap = 0;
}

// The name of an entry without indices: its type, components, bracket text and location;
// changing coordinates and particle data are told apart from variables of those names.
void KeyName(const vdm_EnSightDsInfo* info, bool changing, char* name)
{
    if (changing) {
        // Changing-coordinate entries get a fixed name, so they never share a key with a variable
        // whose composed name would match.
        std::strcpy(name, "X.NSYS_RES_X");
        return;
    }
    // Measured positions (type 0) and ids (type 36) with no description get fixed names as well.
    if (info->location == VDM_ENSIGHTLIB_MEASURED && (info->typeCode == 0 || info->typeCode == 36) &&
        info->description[0] == '\0') {
        std::strcpy(name, info->typeCode == 0 ? "X.PCL" : "ID.PCL");
        return;
    }
    // All other names are composed from the type, the components, the base name and the location.
    vdm_DatasetNameCompose(0, info->typeCode, info->numComponents, info->components, info->baseName, 0,
                           info->location, 0, 0, 0, 0, name);
}

// An entry with its name composed once, so sorting compares strings instead of composing names
// again.
struct Keyed
{
    vdm_EnSightDsInfo* info;
    char name[VDM_DATASETNAME_MAX];
};

// Orders by name index, state, name and complex part, then by creation order, so among entries of
// equal key the last made sorts last.
bool KeyLess(const Keyed& a, const Keyed& b)
{
    if (a.info->nameIndex != b.info->nameIndex)
        return a.info->nameIndex < b.info->nameIndex;
    if (a.info->state != b.info->state)
        return a.info->state < b.info->state;
    const int c = std::strcmp(a.name, b.name);
    if (c != 0)
        return c < 0;
    if (a.info->complexPart != b.info->complexPart)
        return a.info->complexPart < b.info->complexPart;
    return a.info->order < b.info->order;
}

// The key of KeyLess without the creation order.
bool SameKey(const Keyed& a, const Keyed& b)
{
    return a.info->nameIndex == b.info->nameIndex && a.info->state == b.info->state &&
           std::strcmp(a.name, b.name) == 0 && a.info->complexPart == b.info->complexPart;
}

// The type, components and bracket text of a variable, and its name index.
void VariableType(vdm_EnSightLib* lib, const vdm_EnSightVar* v, vdm_EnSightDsInfo* info)
{
    const char* d = v->description ? v->description : "";
    // With the description table only an exact match sets the type; the base name and name index
    // stay as NewEntry left them.
    if (lib->useDescTable) {
        info->typeCode = 0;
        for (const DescType& t : kDescTypes)
            if (std::strcmp(t.name, d) == 0) {
                info->typeCode = t.type;
                break;
            }
        return;
    }
    // A name-table match sets the type, and possibly one component, and leaves the base name
    // empty.
    for (const NameType& t : kNameTypes)
        if (std::strcmp(t.name, d) == 0) {
            info->typeCode = t.type;
            if (t.comp >= 0) {
                info->numComponents = 1;
                info->components[0] = t.comp;
            }
            return;
        }
    // An unknown description becomes the base name, with type unknown; the caller detects a failed
    // copy through the null base name.
    info->typeCode = VIS_RTYPE_UNKNOWN;
    vsy_Free(info->baseName);
    info->baseName = Dup(d);
    const char* colon = std::strchr(d, ':');
    int index = 0;
    // Text after a colon that parses as an integer becomes the name index. Only then is the type
    // looked for: the first type whose 4-character abbreviation begins the description sets it.
    if (!colon || !vdm_EnSightStreamScanInt(colon + 1, static_cast<std::int64_t>(std::strlen(colon + 1)), &index))
        return;
    info->nameIndex = index;
    for (int t = 0; t < VIS_RTYPE_MAX; ++t) {
        char abbr[256];
        vis_RTypeAbbr(t, 4, abbr);
        if (std::strlen(abbr) == 4 && std::strncmp(d, abbr, 4) == 0) {
            info->typeCode = t;
            break;
        }
    }
}

// A fresh entry with copies of the description and file (null taken as empty) and with its kind
// and location set. On allocation failure the entry is freed and null returned.
vdm_EnSightDsInfo* NewEntry(const char* description, const char* file, int kind, int location)
{
    vdm_EnSightDsInfo* info = vdm_EnSightDsInfoBegin();
    if (!info)
        return nullptr;
    vsy_Free(info->description);
    vsy_Free(info->file);
    info->description = Dup(description);
    info->file = Dup(file);
    info->kind = kind;
    info->location = location;
    if (!info->description || !info->file) {
        vdm_EnSightDsInfoEnd(info);
        return nullptr;
    }
    return info;
}

// An entry of a variable (and its imaginary part) for one step.
bool AddVariable(vdm_EnSightLib* lib, Entries& e, const vdm_EnSightVar* v, const char* file, const char* imagFile,
                 int state, int step, int fileSet)
{
    // A complex variable gives two entries: part 1 from file and part 2 from imagFile. A real
    // variable gives one entry with complexPart 0.
    for (int part = 0; part < (v->complex ? 2 : 1); ++part) {
        vdm_EnSightDsInfo* info = NewEntry(v->description, part == 0 ? file : imagFile, v->kind, v->location);
        if (!info)
            return NoMemory(lib);
        VariableType(lib, v, info);
        if (!info->baseName) {
            vdm_EnSightDsInfoEnd(info);
            return NoMemory(lib);
        }
        info->complexPart = v->complex ? part + 1 : 0;
        info->state = state;
        info->step = step;
        info->fileSet = fileSet;
        info->hasFrequency = v->hasFrequency;
        info->frequency = v->frequency;
        // Particle counts apply only to states 1..numStates, and only after the counts have been
        // allocated.
        info->particles = state > 0 && state <= lib->numStates && lib->particleCount ? lib->particleCount[state] : 0;
        if (!Add(lib, e, info))
            return false;
    }
    return true;
}

bool AddVariables(vdm_EnSightLib* lib, Entries& e)
{
    // Variables are looked up by number from 1 to numVariables; missing numbers are skipped.
    for (int number = 1; number <= lib->numVariables; ++number) {
        void* value = nullptr;
        vsy_HashTableLookup(lib->variables, number, &value);
        const vdm_EnSightVar* v = static_cast<const vdm_EnSightVar*>(value);
        if (!v)
            continue;
        const vdm_EnSightTimeSet* t = TimeSet(lib, v->timeSet);
        // A variable without a time set gives entries at state 0.
        if (!t) {
            if (!AddVariable(lib, e, v, v->file, v->imagFile, 0, 0, 0))
                return false;
            continue;
        }
        // An unknown file-set number is treated as no file set.
        const int fileSet = FileSet(lib, v->fileSet) ? v->fileSet : 0;
        char* imag = nullptr;
        const bool ok = ForEachStep(lib, t, fileSet, v->file, [&](const Step& s) {
            const int state = vdm_EnSightLib_StateOf(lib, t->times[s.k]);
            // Measured variables are skipped at steps where CountMeasured found no particles, so
            // the counts have to be filled first.
            if (v->location == VDM_ENSIGHTLIB_MEASURED && (!lib->particleCount || lib->particleCount[state] == 0))
                return true;
            // The previous imaginary file name is freed before each step, and the last one after
            // the walk.
            vsy_Free(imag);
            imag = nullptr;
            // The imaginary part's file is named by the same number as the real part's.
            if (v->complex) {
                vdm_EnSightLib_FileName(v->imagFile, s.number, &imag);
                if (!imag)
                    return NoMemory(lib);
            }
            // The step position is kept only inside a file set, where it picks the step within the
            // shared file.
            return AddVariable(lib, e, v, s.file, imag, state, fileSet ? s.position : 0, fileSet);
        });
        vsy_Free(imag);
        if (!ok)
            return false;
    }
    return true;
}

// The library a dataset of the state belongs to: that of the latest geometry step not after
// the state.
vdm_EnSightLib* Owner(vdm_EnSightLib* lib, int state)
{
    // With no geometry steps, or when only coordinates change, every dataset belongs to this
    // library.
    if (!lib->stepState || lib->changeCoordsOnly)
        return lib;
    int owner = 0;
    // Takes the last step k whose state is not after the given one; state 0 keeps step 0. Example:
    // stepState {1,4,7} and state 5 give step 1, and so the child library found under key 1.
    for (int k = 0; k < lib->numSteps; ++k)
        if (state > 0 && lib->stepState[k] <= state)
            owner = k;
    if (owner == 0)
        return lib;
    void* child = nullptr;
    vsy_HashTableLookup(lib->children, owner, &child);
    // A missing child falls back to this library.
    return child ? static_cast<vdm_EnSightLib*>(child) : lib;
}

// The description line of the geometry without its trailing blanks (at least one character
// of a line that has any).
void Trimmed(const char* line, char* out)
{
    int n = static_cast<int>(std::strlen(line));
    // n > 1 keeps the first character even when it is a blank. out must hold the line's length
    // plus one.
    while (n > 1 && line[n - 1] == ' ')
        --n;
    std::memcpy(out, line, static_cast<std::size_t>(n));
    out[n] = '\0';
}

// Defines one entry as a dataset of its owning library and takes the entry over: on every path it
// either becomes the dataset's user pointer or is freed. Returns false only on a memory error.
bool Define(vdm_EnSightLib* lib, vdm_EnSightDsInfo* info)
{
    vdm_EnSightLib* owner = Owner(lib, info->state);
    // Values per point: 3 for vectors, 6 for symmetric tensors, 9 for asymmetric tensors, 1
    // otherwise.
    const int values = info->kind == VDM_ENSIGHTLIB_VECTOR       ? 3
                       : info->kind == VDM_ENSIGHTLIB_TENSOR     ? 6
                       : info->kind == VDM_ENSIGHTLIB_TENSORASYM ? 9
                                                                 : 1;
    // Real data gives 0. Combined complex data gives 5 for both parts; otherwise the real part
    // gives 1 and the imaginary part 3.
    const int complex = info->complexPart == 0 ? 0 : lib->complexCombined ? 5 : info->complexPart == 1 ? 1 : 3;
    // With a name index, that index comes first, the state second and there is no bracket text.
    // Otherwise the state comes first and the base name is the bracket text.
    const int i = info->nameIndex ? info->nameIndex : info->state;
    const int j = info->nameIndex ? info->state : 0;
    const char* bracket = info->nameIndex ? nullptr : info->baseName;
    vdm_Dataset* ds = nullptr;
    // Node and element datasets are sized by the owner's counts; anything else is global and sized
    // by its particle count.
    if (info->location == VDM_ENSIGHTLIB_NODE)
        vdm_ResultDefNodeSec(0, info->typeCode, info->numComponents, info->components, bracket, 0, complex, 0, 0,
                             values, owner->numNodes, i, j, 0, &ds);
    else if (info->location == VDM_ENSIGHTLIB_ELEMENT)
        vdm_ResultDefElemSec(0, info->typeCode, info->numComponents, info->components, bracket, 0, complex, 0, 0, 0,
                             values, owner->numElems, i, j, 0, &ds);
    else
        vdm_ResultDefGlobal(0, info->typeCode, 0, nullptr, bracket, info->typeCode == 36 ? -1 : 0, values,
                            info->particles, i, j, 0, &ds);
    if (!ds) {
        vdm_EnSightDsInfoEnd(info);
        return NoMemory(lib);
    }
    // Vectors and symmetric tensors get their data type. An asymmetric tensor is nine scalars,
    // whatever its description names (a "velocity" would otherwise make it a vector of nine
    // components, which no reader of the kit takes).
    if (info->kind != VDM_ENSIGHTLIB_SCALAR)
        vdm_DatasetUpdateDataType(ds, info->kind == VDM_ENSIGHTLIB_VECTOR   ? VIS_VECTOR
                                      : info->kind == VDM_ENSIGHTLIB_TENSOR ? VIS_TENSOR
                                                                            : VIS_SCALARS);
    vdm_DatasetSetDataSource(ds, info->file);
    char title[2][VDM_ENSIGHTSTREAM_TEXT + 1];
    Trimmed(lib->description[0], title[0]);
    Trimmed(lib->description[1], title[1]);
    vdm_DatasetSetTitles(ds, title[0], title[1], info->description, nullptr);
    // The state is j when there is a name index and i otherwise. A state outside 1..numStates,
    // such as 0, gets no time attribute.
    const int timeState = j != 0 ? j : i;
    if (timeState >= 1 && timeState <= lib->numStates)
        vdm_DatasetAddAttValfv(ds, "Time", 1, &lib->stateTime[timeState - 1]);
    if (info->hasFrequency)
        vdm_DatasetAddAttValfv(ds, "Frequency", 1, &info->frequency);
    if (vsy_ObjectError(ds)) {
        vdm_DatasetEnd(ds);
        vdm_EnSightDsInfoEnd(info);
        return NoMemory(lib);
    }
    vdm_DatasetSetUserPtr(ds, info);
    // In combined complex data the imaginary part is kept out of the directory, in the owner's
    // imagDatasets under its dataset name. A later one of the same name replaces the earlier,
    // which is freed along with its entry.
    if (info->complexPart == 2 && lib->complexCombined) {
        char name[VDM_DATASETNAME_MAX];
        vdm_DatasetGetName(ds, name);
        void* earlier = nullptr;
        vsy_DictionaryLookup(owner->imagDatasets, name, &earlier);
        vsy_DictionaryInsert(owner->imagDatasets, name, ds);
        if (vsy_ObjectError(owner->imagDatasets)) {
            vdm_DatasetEnd(ds);
            vdm_EnSightDsInfoEnd(info);
            return NoMemory(lib);
        }
        if (earlier) {
            void* old = nullptr;
            vdm_DatasetGetUserPtr(static_cast<vdm_Dataset*>(earlier), &old);
            vdm_EnSightDsInfoEnd(static_cast<vdm_EnSightDsInfo*>(old));
            vdm_DatasetEnd(static_cast<vdm_Dataset*>(earlier));
        }
        return true;
    }
    vdm_LibraryAddDataset(owner->library, ds);
    if (const int code = vsy_ObjectError(owner->library)) {
        // A dataset the directory refused stays ours (one of no values is left out).
        vdm_DatasetEnd(ds);
        vdm_EnSightDsInfoEnd(info);
        // Only a memory error fails the definition; any other refusal just drops this dataset.
        if (code == SYS_ERROR_MEMORY)
            return NoMemory(lib);
        return true;
    }
    // The owner's dataset count is refreshed after each addition.
    vdm_LibraryGetNumDataset(owner->library, &owner->numDatasets);
    return true;
}

} // namespace

// A zeroed entry with every component set to -1 and all three strings empty, so callers may free
// and replace them. Null on allocation failure.
vdm_EnSightDsInfo* vdm_EnSightDsInfoBegin()
{
    vdm_EnSightDsInfo* info = static_cast<vdm_EnSightDsInfo*>(vsy_Malloc(sizeof(vdm_EnSightDsInfo)));
    if (!info)
        return nullptr;
    std::memset(info, 0, sizeof *info);
    for (int& c : info->components)
        c = -1;
    info->description = Dup("");
    info->baseName = Dup("");
    info->file = Dup("");
    if (!info->description || !info->baseName || !info->file) {
        vdm_EnSightDsInfoEnd(info);
        return nullptr;
    }
    return info;
}

void vdm_EnSightDsInfoEnd(vdm_EnSightDsInfo* info)
{
    // Accepts null.
    if (!info)
        return;
    vsy_Free(info->description);
    vsy_Free(info->baseName);
    vsy_Free(info->file);
    vsy_Free(info);
}

// Follows the parent links to the top library, which holds the tables the whole case shares.
vdm_EnSightLib* vdm_EnSightLib_Root(vdm_EnSightLib* lib)
{
    while (lib->parent)
        lib = lib->parent;
    return lib;
}

// Keeps a copy of the name; when the copy cannot be made the previous name stays.
void vdm_EnSightLib_SetLastFile(vdm_EnSightLib* lib, const char* name)
{
    char* text = vsy_StringDup(name ? name : "");
    if (!text)
        return;
    vsy_Free(lib->lastFile);
    lib->lastFile = text;
}

// The total number of steps over the files of the root's file set, capped at INT_MAX; 0 for an
// unknown set. Example: counts {2,3} give 5.
int vdm_EnSightLib_FileSetSteps(vdm_EnSightLib* lib, int fileSet)
{
    const vdm_EnSightFileSet* f = FileSet(vdm_EnSightLib_Root(lib), fileSet);
    if (!f)
        return 0;
    std::int64_t total = 0;
    for (int j = 0; j < FileCount(f); ++j)
        total += FileSteps(f, j);
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

// A stream over the file using the root's format and byte order. A negative wide takes the
// library's isGold. Null when the stream cannot be made.
vdm_EnSightStream* vdm_EnSightLib_Stream(vdm_EnSightLib* lib, std::FILE* file, int wide)
{
    const vdm_EnSightLib* root = vdm_EnSightLib_Root(lib);
    vdm_EnSightStream* s = vdm_EnSightStreamBegin();
    if (!s)
        return nullptr;
    vdm_EnSightStreamSetFile(s, file);
    vdm_EnSightStreamSetFormat(s, root->fileFormat);
    vdm_EnSightStreamSetSwap(s, root->byteSwap);
    vdm_EnSightStreamSetWideInt(s, wide < 0 ? lib->isGold : wide);
    return s;
}

// Opens name, or else name with ".dat" appended. usedName is set only when the second name opened,
// and the caller frees it. On failure the error is reported under reporter and null returned.
std::FILE* vdm_EnSightLib_OpenData(vdm_EnSightLib* lib, int step, int fileSet, const char* name,
                                   const char* reporter, char** usedName, int* atStep)
{
    vdm_EnSightLib* root = vdm_EnSightLib_Root(lib);
    *usedName = nullptr;
    *atStep = 0;
    if (!name)
        name = "";
    std::FILE* f = vsy_FileOpen(name, "rb");
    if (!f) {
        const std::size_t n = std::strlen(name);
        char* alt = static_cast<char*>(vsy_Malloc(n + 5));
        if (alt) {
            std::memcpy(alt, name, n);
            std::memcpy(alt + n, ".dat", 5);
            f = vsy_FileOpen(alt, "rb");
            if (f)
                *usedName = alt;
            else
                vsy_Free(alt);
        }
    }
    if (!f) {
        lib->errorCode = SYS_ERROR_FILE;
        vsy_ErrorReportf(reporter, SYS_ERROR_FILE, "Cannot open file= %s", name);
        return nullptr;
    }
    const char* actual = *usedName ? *usedName : name;
    // Format 0 means not yet known: it is detected from this file and kept on the root for every
    // later file.
    if (root->fileFormat == 0) {
        int format = VDM_ENSIGHTLIB_ASCII, swap = 0;
        vdm_EnSightStreamDetect(actual, &format, &swap);
        root->fileFormat = format;
        root->byteSwap = swap;
    }
    // In a file set the file is positioned at the step's offset and atStep is set to 1.
    if (fileSet) {
        const vdm_EnSightOffsets* o =
            vdm_EnSightLib_StepOffsets(lib, actual, vdm_EnSightLib_FileSetSteps(lib, fileSet));
        if (o && step >= 0 && step < o->count && qplatform::streamSeek(f, o->offsets[step], SEEK_SET)) {
            *atStep = 1;
        } else if (o || step != 0) {
            lib->errorCode = SYS_ERROR_FILE;
            vsy_ErrorReportf(reporter, SYS_ERROR_FILE, "Cannot find step= %d in file= %s", step, actual);
            std::fclose(f);
            vsy_Free(*usedName);
            *usedName = nullptr;
            return nullptr;
        }
    }
    return f;
}

// The offsets of the steps in a file that holds several, cached per file name on the root. Null
// when the file gives none.
const vdm_EnSightOffsets* vdm_EnSightLib_StepOffsets(vdm_EnSightLib* lib, const char* file, int expected)
{
    vdm_EnSightLib* root = vdm_EnSightLib_Root(lib);
    void* cached = nullptr;
    if (root->stepOffsets)
        vsy_DictionaryLookup(root->stepOffsets, file, &cached);
    if (cached) {
        const vdm_EnSightOffsets* o = static_cast<const vdm_EnSightOffsets*>(cached);
        // A cached record with no offsets is a remembered miss, so the file is not searched again.
        return o->count > 0 ? o : nullptr;
    }
    RawFile r;
    r.f = vsy_FileOpen(file, "rb");
    if (!r.f)
        return nullptr;
    vdm_EnSightLib_SetLastFile(root, file);
    r.size = qplatform::streamLength(r.f);
    r.swap = root->byteSwap;
    int count = 0;
    std::int64_t* offsets = nullptr;
    std::int64_t found = 0;
    // The format decides which FILE_INDEX layout is looked for; the C and Fortran readers may also
    // settle the root's byte order.
    if (root->fileFormat == VDM_ENSIGHTLIB_ASCII)
        AsciiIndex(r, &found, &count, &offsets);
    else if (root->fileFormat == VDM_ENSIGHTLIB_CBINARY)
        CIndex(r, &root->byteSwap, expected, &found, &count, &offsets);
    else if (root->fileFormat == VDM_ENSIGHTLIB_FORTRAN)
        FortranIndex(r, &root->byteSwap, expected, &found, &count, &offsets);
    // Only when no FILE_INDEX marker was seen is the whole file scanned for step headers.
    if (!found)
        ScanSteps(r, root->fileFormat, &count, &offsets);
    std::fclose(r.f);
    // An offset outside the file finds nothing.
    for (int k = 0; k < count; ++k)
        if (offsets[k] < 0 || offsets[k] >= r.size) {
            count = 0;
            break;
        }
    // Misses are cached too; when the record or dictionary cannot be made, nothing is cached.
    vdm_EnSightOffsets* o = static_cast<vdm_EnSightOffsets*>(vsy_Malloc(sizeof(vdm_EnSightOffsets)));
    if (!root->stepOffsets)
        root->stepOffsets = vsy_DictionaryBegin();
    if (!o || !root->stepOffsets) {
        vsy_Free(o);
        vsy_Free(offsets);
        return nullptr;
    }
    o->count = count;
    o->offsets = offsets;
    vsy_DictionaryInsert(root->stepOffsets, file, o);
    // When insertion fails the record is freed, so the dictionary never holds a freed record.
    if (vsy_ObjectError(root->stepOffsets)) {
        EndOffsets(o);
        return nullptr;
    }
    return count > 0 ? o : nullptr;
}

// Frees every cached record and the dictionary; the next StepOffsets call creates a new one.
void vdm_EnSightLib_FreeOffsets(vdm_EnSightLib* lib)
{
    if (!lib->stepOffsets)
        return;
    vsy_DictionaryForEach(lib->stepOffsets, EndOffsets);
    vsy_DictionaryEnd(lib->stepOffsets);
    lib->stepOffsets = nullptr;
}

// Gathers the times of every time set plus the rigid-transform times, sorts them by value and
// drops exact bit duplicates, so state s (from 1) is stateTime[s-1]. Returns 0 on success,
// including when there are no times, and 1 on a memory error.
int vdm_EnSightLib_States(vdm_EnSightLib* lib)
{
    std::int64_t total = 0;
    vsy_HashTableVisit(lib->timeSets, false, [&](int, void* value) {
        total += static_cast<const vdm_EnSightTimeSet*>(value)->numSteps;
    });
    // The times of the rigid-body transforms are states too.
    std::vector<float> rigid;
    if (lib->rigidTimes) {
        vsy_IntHashInitIter(lib->rigidTimes);
        for (;;) {
            int key = 0, value = 0;
            // Keys are float bit patterns; the iteration ends at a value of 0 or less.
            vsy_IntHashNextIter(lib->rigidTimes, &key, &value);
            if (value <= 0)
                break;
            float time = 0.0f;
            std::memcpy(&time, &key, sizeof time);
            rigid.push_back(time);
        }
        total += static_cast<std::int64_t>(rigid.size());
    }
    lib->numStates = 0;
    if (total == 0)
        return 0;
    float* times = static_cast<float*>(vsy_MallocArray(total, sizeof(float)));
    if (!times) {
        NoMemory(lib);
        return 1;
    }
    std::int64_t n = 0;
    vsy_HashTableVisit(lib->timeSets, false, [&](int, void* value) {
        const vdm_EnSightTimeSet* t = static_cast<const vdm_EnSightTimeSet*>(value);
        for (int k = 0; k < t->numSteps; ++k)
            times[n++] = t->times[k];
    });
    for (float time : rigid)
        times[n++] = time;
    // Sorting by OrderKey puts identical patterns next to each other, which std::unique needs.
    // Example: times {0.5, 0.0, 0.5} plus rigid {1.0} give stateTime {0.0, 0.5, 1.0} and numStates
    // 3.
    std::sort(times, times + n, [](float a, float b) { return OrderKey(a) < OrderKey(b); });
    const std::int64_t unique = std::unique(times, times + n, [](float a, float b) { return Bits(a) == Bits(b); }) - times;
    lib->stateTime = times;
    lib->numStates = static_cast<int>(unique);
    lib->timeIndex = vsy_IntHashBegin();
    if (!lib->timeIndex) {
        NoMemory(lib);
        return 1;
    }
    vsy_IntHashSetParami(lib->timeIndex, 1, -1);
    vsy_IntHashDef(lib->timeIndex, lib->numStates);
    // Maps each time's bits to its state number.
    for (int s = 0; s < lib->numStates; ++s)
        vsy_IntHashInsert(lib->timeIndex, Bits(times[s]), s + 1);
    // One count per state, indexed 0..numStates and zeroed; CountMeasured fills it.
    lib->particleCount = static_cast<int*>(vsy_MallocArray(lib->numStates + 1, sizeof(int)));
    if (vsy_ObjectError(lib->timeIndex) || !lib->particleCount) {
        NoMemory(lib);
        return 1;
    }
    std::memset(lib->particleCount, 0, sizeof(int) * (static_cast<std::size_t>(lib->numStates) + 1));
    return 0;
}

// Looks up the root's index by exact bits, so a time equal in value but differing in bits is not
// found. Gives 0 when there is no index or the time is unknown.
int vdm_EnSightLib_StateOf(vdm_EnSightLib* lib, float time)
{
    vdm_EnSightLib* root = vdm_EnSightLib_Root(lib);
    if (!root->timeIndex)
        return 0;
    int state = -1;
    vsy_IntHashLookup(root->timeIndex, Bits(time), &state);
    return state > 0 ? state : 0;
}

namespace {

// A wildcard file without a time set takes the case's only time set.
bool SetOfWildcard(vdm_EnSightLib* lib, const char* file, int* timeSet, int fileSet)
{
    // Applies only to a name containing '*' that has neither a time set nor a file set.
    if (*timeSet != 0 || fileSet != 0 || !file || !std::strchr(file, '*'))
        return true;
    int sets = 0, number = 0;
    vsy_HashTableVisit(lib->timeSets, false, [&](int key, void*) {
        ++sets;
        number = key;
    });
    // When the case has no time set, or more than one, this is an error.
    if (sets != 1) {
        lib->errorCode = SYS_ERROR_FILE;
        vsy_ErrorReport(kOpen, SYS_ERROR_FILE, "Improperly defined time set for geometry");
        return false;
    }
    *timeSet = number;
    return true;
}

bool ReadModelSteps(vdm_EnSightLib* lib)
{
    const vdm_EnSightTimeSet* t = TimeSet(lib, lib->modelTimeSet);
    // A time set that is named but unknown is an error.
    if (lib->modelTimeSet != 0 && !t) {
        lib->errorCode = SYS_ERROR_FILE;
        vsy_ErrorReport(kOpen, SYS_ERROR_FILE, "Improperly defined time set for geometry");
        return false;
    }
    const char* model = lib->modelFile ? lib->modelFile : "";
    // With no time set, or an empty one, a single geometry is read into this library.
    if (!t || t->numSteps == 0)
        return vdm_EnSightLib_ReadGeoFile(lib, 0, 0, model, nullptr, 0) == 0 && vdm_EnSightLib_DefModel(lib) == 0;
    lib->stepState = static_cast<int*>(vsy_MallocArray(t->numSteps, sizeof(int)));
    if (!lib->stepState)
        return NoMemory(lib);
    lib->numSteps = t->numSteps;
    // stepState gives each geometry step's state, which Owner uses to pick the library of a
    // dataset.
    for (int k = 0; k < t->numSteps; ++k)
        lib->stepState[k] = vdm_EnSightLib_StateOf(lib, t->times[k]);
    const int fileSet = FileSet(lib, lib->modelFileSet) ? lib->modelFileSet : 0;
    return ForEachStep(lib, t, fileSet, model, [&](const Step& s) {
        // With changing coordinates only, the later steps are read as coordinates datasets.
        if (s.k > 0 && lib->changeCoordsOnly)
            return true;
        vdm_EnSightLib* target = lib;
        if (s.k > 0) {
            // Every later step gets its own child library, made with the step's file and index.
            target = vdm_EnSightLib_NewChild(lib, s.file, s.k);
            if (!target)
                return false;
        }
        if (vdm_EnSightLib_ReadGeoFile(target, s.position, fileSet, s.file, nullptr, 0) == 0 &&
            vdm_EnSightLib_DefModel(target) == 0)
            return true;
        // The open fails with the step's failure.
        lib->errorCode = target->errorCode ? target->errorCode : SYS_ERROR_FILE;
        return false;
    });
}

bool CountMeasured(vdm_EnSightLib* lib, Entries& e)
{
    int timeSet = lib->measuredTimeSet;
    if (!SetOfWildcard(lib, lib->measuredFile, &timeSet, lib->measuredFileSet))
        return false;
    const vdm_EnSightTimeSet* t = TimeSet(lib, timeSet);
    // No time set means no measured data, which is not an error.
    if (!t)
        return true;
    const int fileSet = FileSet(lib, lib->measuredFileSet) ? lib->measuredFileSet : 0;
    return ForEachStep(lib, t, fileSet, lib->measuredFile ? lib->measuredFile : "", [&](const Step& s) {
        int count = 0;
        if (vdm_EnSightLib_CountParticles(lib, s.position, fileSet, s.file, &count) != 0) {
            // The error is reported here only when the counter left no error code of its own.
            if (lib->errorCode == 0) {
                lib->errorCode = SYS_ERROR_FILE;
                vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "Error in measured file= %s", s.file);
            }
            return false;
        }
        const int state = vdm_EnSightLib_StateOf(lib, t->times[s.k]);
        // A step with no particles gets no entries and keeps a count of 0, which makes
        // AddVariables skip measured variables there.
        if (count == 0)
            return true;
        lib->particleCount[state] = count;
        // Two entries per step, positions (vector, type 0) and ids (scalar, type 36). Both have
        // empty descriptions, so KeyName gives them fixed names.
        for (int id = 0; id < 2; ++id) {
            vdm_EnSightDsInfo* info =
                NewEntry("", s.file, id == 0 ? VDM_ENSIGHTLIB_VECTOR : VDM_ENSIGHTLIB_SCALAR, VDM_ENSIGHTLIB_MEASURED);
            if (!info)
                return NoMemory(lib);
            info->typeCode = id == 0 ? 0 : 36;
            info->state = state;
            info->step = fileSet ? s.position : 0;
            info->fileSet = fileSet;
            info->particles = count;
            if (!Add(lib, e, info))
                return false;
        }
        return true;
    });
}

} // namespace

int vdm_EnSightLib_ReadGeometries(vdm_EnSightLib* lib)
{
    // Settles a wildcard model's time set into modelTimeSet before reading. Returns 0 on success
    // and 1 on failure.
    if (!SetOfWildcard(lib, lib->modelFile, &lib->modelTimeSet, lib->modelFileSet) || !ReadModelSteps(lib))
        return 1;
    return 0;
}

int vdm_EnSightLib_DefModel(vdm_EnSightLib* lib)
{
    vis_Connect* c = lib->connect;
    int dimension = 2;
    // The model is 2-D unless some node's z exceeds 1e-12 in magnitude; the scan stops at the
    // first such node.
    for (int n = 1; n <= lib->numNodes && dimension == 2; ++n) {
        float x[3] = {0, 0, 0};
        vis_ConnectCoords(c, 1, &n, x);
        if (std::fabs(x[2]) > 1e-12f)
            dimension = 3;
    }
    vis_ConnectSetDimension(c, dimension);
    for (int e = 1; e <= lib->numElems; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        // Shapes fall into four groups: 0, 1, {2, 3, 8} and the rest. Each group then gives a
        // class that depends on the dimension; in 3-D, for example, shape 2 falls in group 2 and
        // gets class 2.
        const int topo = shape == 0 ? 0 : shape == 1 ? 1 : (shape == 2 || shape == 3 || shape == 8) ? 2 : 3;
        int kind = 0;
        if (dimension == 2)
            kind = topo == 1 ? 2 : topo == 2 ? 1 : 0;
        else
            kind = topo == 3 ? 1 : topo == 2 ? 2 : 4;
        // Class 0 leaves the element without a class.
        if (kind)
            vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, kind);
    }
    vdm_LibraryDefModel(c, lib->library, lib->doubleCoords ? 0x10 : 0, 0x400);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    // Any error on the connectivity or the library is reported as a memory error.
    if (vis_ConnectError(c) || vsy_ObjectError(lib->library)) {
        NoMemory(lib);
        return 1;
    }
    vdm_LibraryGetNumDataset(lib->library, &lib->numDatasets);
    return 0;
}

namespace {

// Rigid bodies: per state of an Euler transform's time, the moved positions and, when the
// case has vectors at nodes or on elements, the rotation angles there.
bool AddRigid(vdm_EnSightLib* lib, Entries& e)
{
    if (!lib->eetSets)
        return true;
    bool ok = true;
    vsy_DictionaryInitIter(lib->eetSets);
    for (;;) {
        const char* title = nullptr;
        void* set = nullptr;
        vsy_DictionaryNextIter(lib->eetSets, &title, &set);
        // The walk ends after the last title, or after a failure.
        if (!set || !ok)
            break;
        // The keys of each set are the bit patterns of its transform times.
        vsy_HashTableVisit(static_cast<vsy_HashTable*>(set), false, [&](int key, void*) {
            if (!ok)
                return;
            float time = 0.0f;
            std::memcpy(&time, &key, sizeof time);
            const int state = vdm_EnSightLib_StateOf(lib, time);
            // Each time always gets a positions entry at nodes (type 0, base name "RIGID"); type
            // 157 entries are added only where the case has vectors at that location.
            const struct
            {
                bool wanted;
                int type, location;
            } kinds[] = {{true, 0, VDM_ENSIGHTLIB_NODE},
                         {lib->nodeVectors != 0, 157, VDM_ENSIGHTLIB_NODE},
                         {lib->elemVectors != 0, 157, VDM_ENSIGHTLIB_ELEMENT}};
            for (const auto& k : kinds) {
                if (!k.wanted || !ok)
                    continue;
                vdm_EnSightDsInfo* info = NewEntry("", "", VDM_ENSIGHTLIB_VECTOR, k.location);
                if (!info) {
                    ok = NoMemory(lib);
                    return;
                }
                info->typeCode = k.type;
                info->state = state;
                if (k.type == 0) {
                    vsy_Free(info->baseName);
                    info->baseName = Dup("RIGID");
                    if (!info->baseName) {
                        vdm_EnSightDsInfoEnd(info);
                        ok = NoMemory(lib);
                        return;
                    }
                }
                ok = Add(lib, e, info);
            }
        });
    }
    return ok;
}

} // namespace

int vdm_EnSightLib_DefDatasets(vdm_EnSightLib* lib)
{
    Entries e;
    // Entries are gathered in a fixed order: rigid, measured, variables, then changing
    // coordinates. A failure skips the remaining gatherers.
    bool ok = AddRigid(lib, e);
    if (!ok || !CountMeasured(lib, e) || !AddVariables(lib, e))
        ok = false;
    // Changing coordinates: every model step after the first.
    const vdm_EnSightTimeSet* t = TimeSet(lib, lib->modelTimeSet);
    const int fileSet = FileSet(lib, lib->modelFileSet) ? lib->modelFileSet : 0;
    // Entries from this index on are changing coordinates, which KeyName names apart.
    int changing = e.count;
    if (ok && lib->changeCoordsOnly && t)
        ok = ForEachStep(lib, t, fileSet, lib->modelFile ? lib->modelFile : "", [&](const Step& s) {
            if (s.k == 0)
                return true;
            vdm_EnSightDsInfo* info = NewEntry("", s.file, VDM_ENSIGHTLIB_VECTOR, VDM_ENSIGHTLIB_NODE);
            if (!info)
                return NoMemory(lib);
            info->typeCode = 0;
            info->state = vdm_EnSightLib_StateOf(lib, t->times[s.k]);
            info->step = fileSet ? s.position : 0;
            info->fileSet = fileSet;
            return Add(lib, e, info);
        });
    // One Keyed per entry, with at least one allocated.
    Keyed* keyed = ok ? static_cast<Keyed*>(vsy_MallocArray(e.count > 0 ? e.count : 1, sizeof(Keyed))) : nullptr;
    if (ok && !keyed)
        ok = NoMemory(lib);
    // On failure every gathered entry is freed.
    if (!ok) {
        FreeEntries(e);
        return 1;
    }
    for (int k = 0; k < e.count; ++k) {
        keyed[k].info = e.list[k];
        KeyName(e.list[k], k >= changing, keyed[k].name);
    }
    // After sorting, entries of equal key sit together with the last made at the end of the run.
    std::sort(keyed, keyed + e.count, KeyLess);
    // Of entries of one key the last made stays.
    int k = 0;
    for (; k < e.count && ok; ++k) {
        // Of a run of equal keys only the last is defined; the earlier ones are freed here.
        if (k + 1 < e.count && SameKey(keyed[k], keyed[k + 1])) {
            vdm_EnSightDsInfoEnd(keyed[k].info);
            continue;
        }
        // From here Define owns the entry, on success and on failure alike.
        ok = Define(lib, keyed[k].info);
    }
    // After a failure the entries never handed to Define are freed.
    for (; k < e.count; ++k)
        vdm_EnSightDsInfoEnd(keyed[k].info);
    vsy_Free(keyed);
    vsy_Free(e.list);
    if (!ok)
        return 1;
    // Refreshes the count; the result of vdm_EnSightLib_DefRemesh then decides success.
    vdm_LibraryGetNumDataset(lib->library, &lib->numDatasets);
    return vdm_EnSightLib_DefRemesh(lib) != 0 ? 1 : 0;
}
