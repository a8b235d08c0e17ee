/*
 * Small shared helpers that format readers call one at a time. They cover face orientation,
 * sorted-id lookup, running size counters, fixed-width number scanning, keyword parsing of result
 * qualifiers, buffer fills with the all-bits undefined marker, a text-file probe, field trimming,
 * degree-of-freedom digits, and freeing set tables. Apart from the error reporter and the hash
 * table walk, none of them keeps state between calls. The scanning routines share one field
 * reader, so integer and real fields follow the same rules for blanks, sign and width.
 */
#include "kit/formatutil/vdm_Util.h"

#include <charconv>
#include <climits>
#include <algorithm>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/system/vsy_System.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/model/connect/vis_IdTran.h"
#include "platform/os/qpFormat.h"

int vdm_UtilFaceReversed(int n, const int* face, const int* sorted)
{
    if (n < 3)
        return 0;
    const int s0 = sorted[0];
    const int s1 = sorted[1];
    const int s2 = sorted[2];
    int first = 0;
    for (int i = 0; i < n; ++i) {
        const int v = face[i];
        if (v != s0 && v != s1 && v != s2)
            continue;
        if (first == 0) {
            // Each of the three lowest nodes is ranked 1, 2 or 3, and the first two met decide.
            // For example, with sorted 2, 5, 7 and face 5, 9, 2, 7, the first met is 5 (rank 2)
            // and the next is 2 (rank 1), so the face is reversed.
            first = v == s0 ? 1 : v == s1 ? 2 : 3;
            continue;
        }
        const int next = v == s0 ? 1 : v == s1 ? 2 : 3;
        return (first == 1 && next == 3) || (first == 2 && next == 1) || (first == 3 && next == 2) ? 1 : 0;
    }
    return 0;
}

void vdm_UtilIdLookup(int mode, int id, const int* ids, const int* mapped, int count, int* result)
{
    if (mode == 0) {
        *result = count - 1;
        return;
    }
    if (mode != 1 && mode != 2)
        return;
    int position = -1;
    // position stays -1 when the array is empty, so both lookup modes then give -1.
    if (count > 0)
        vsy_IntBinarySearch(count, ids, id, &position);
    if (mode == 1)
        *result = position;
    else
        *result = position < 0 ? -1 : mapped[position];
}

void vdm_UtilSizeAccum1(int mode, std::int64_t size, std::int64_t* base, std::int64_t* total)
{
    if (mode == 0) {
        *total += size;
    } else if (mode == 1) {
        // A negative base marks the first call in mode 1. For example, with total 100 and size
        // 130, base becomes 100 and total becomes 130; a later size of 150 adds 50, giving 180.
        if (*base < 0)
            *base = *total;
        *total += size - *base;
    } else if (mode == 2) {
        *total = size;
    }
}

void vdm_UtilSizeAccum(int mode, std::int64_t size1, std::int64_t size2, std::int64_t* base1, std::int64_t* base2,
                       std::int64_t* total1, std::int64_t* total2)
{
    vdm_UtilSizeAccum1(mode, size1, base1, total1);
    vdm_UtilSizeAccum1(mode, size2, base2, total2);
}

void vdm_UtilSizeAccum3(int mode, std::int64_t size1, std::int64_t size2, std::int64_t size3, std::int64_t* base1,
                        std::int64_t* base2, std::int64_t* base3, std::int64_t* total1, std::int64_t* total2,
                        std::int64_t* total3)
{
    vdm_UtilSizeAccum1(mode, size1, base1, total1);
    vdm_UtilSizeAccum1(mode, size2, base2, total2);
    vdm_UtilSizeAccum1(mode, size3, base3, total3);
}

void vdm_UtilIota(int n, int* keys, int* perm)
{
    for (int i = 0; i < n; ++i)
        perm[i] = i;
    // The identity permutation moves with the keys during the sort, so each slot ends up naming
    // the key's old position.
    vsy_SortIntWithInt(n, keys, perm);
}

namespace {

// The value after "keyword=": up to the next ',' or the end, at most 255 characters.
void ValueAfter(const char* start, char* value)
{
    int n = 0;
    while (n < 255 && start[n] != '\0' && start[n] != ',')
        ++n;
    std::memcpy(value, start, static_cast<std::size_t>(n));
    value[n] = '\0';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A decimal integer after optional blanks and one sign, as "%d" reads it.
bool ReadInt(const char* text, int* value)
{
    while (IsSpace(*text))
        ++text;
    // from_chars accepts a leading '-' for signed types. A second minus, as in "--5", therefore
    // reads as a negative magnitude and is refused below. A '+' after the sign is not accepted by
    // from_chars.
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long magnitude = 0;
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, magnitude);
    if (result.ec != std::errc() || magnitude < 0)
        return false;
    const long long v = negative ? -magnitude : magnitude;
    // The long long read catches values beyond int range, and a magnitude too large for long long
    // fails in from_chars itself. Text after the digits is ignored, as with "%d".
    if (v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool ReadReal(const char* text, float* value)
{
    char* end = nullptr;
    const double v = qplatform::parseDoubleClassic(text, &end);
    // An end pointer left at the start means no number was read, and the output keeps its old
    // value.
    if (end == text)
        return false;
    *value = static_cast<float>(v);
    return true;
}

} // namespace

namespace {

// The characters of one "%<width>..." field at p: white space passed over (it does not
// count to the width), then at most width characters up to the text's end, one sign taken
// off its front.
struct Field
{
    const char* begin;
    const char* end;
    bool negative;
};

Field FieldAt(const char* p, int width)
{
    while (IsSpace(*p))
        ++p;
    Field f{p, p, false};
    // The width counts from the first non-blank character, and the sign counts toward it. For
    // example, width 5 over "  -12345" gives digits "1234", marked negative.
    while (f.end - p < width && *f.end != '\0')
        ++f.end;
    if (f.begin < f.end && (*f.begin == '-' || *f.begin == '+')) {
        f.negative = *f.begin == '-';
        ++f.begin;
    }
    return f;
}

// One "%<width>d" conversion at *text: true with the value and *text after the field.
bool ScanInt(const char** text, int width, int* value)
{
    const Field f = FieldAt(*text, width);
    long long magnitude = 0;
    const std::from_chars_result r = std::from_chars(f.begin, f.end, magnitude);
    if (r.ec != std::errc() || magnitude < 0)
        return false;
    const long long v = f.negative ? -magnitude : magnitude;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    *text = r.ptr;
    return true;
}

// One "%<width>le" conversion at *text.
bool ScanReal(const char** text, int width, double* value)
{
    const Field f = FieldAt(*text, width);
    // A second sign is no number ("--1"); from_chars would take it.
    if (f.begin < f.end && (*f.begin == '-' || *f.begin == '+'))
        return false;
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(f.begin, f.end, v, std::chars_format::general);
    // An out-of-range number still counts as read and consumes its characters. By the from_chars
    // rules, v is left unmodified then, so it keeps 0.0.
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)
        return false;
    *value = f.negative ? -v : v;
    *text = r.ptr;
    return true;
}

} // namespace

int vdm_UtilScanInts(const char* text, int width, int count, int* values, const char** end)
{
    const char* p = text;
    int i = 0;
    while (i < count && ScanInt(&p, width, &values[i]))
        ++i;
    if (end)
        *end = p;
    return i;
}

int vdm_UtilScanReals(const char* text, int width, int count, double* values, const char** end)
{
    const char* p = text;
    int i = 0;
    while (i < count && ScanReal(&p, width, &values[i]))
        ++i;
    if (end)
        *end = p;
    return i;
}

void vdm_UtilParseKeyValues(const char* text, int* found, int* types, int* integers, float* reals)
{
    for (int i = 0; i < VDM_NUMKEYVALUES; ++i) {
        char key[256];
        vis_CompQualName(i, key, &types[i]);
        found[i] = 0;
        if (!text)
            continue;
        const std::size_t length = std::strlen(key);
        // The search moves on one character past each hit until one is followed by '='. A keyword
        // also matches where it ends a longer word, and the first such hit wins.
        for (const char* at = std::strstr(text, key); at; at = std::strstr(at + 1, key)) {
            if (at[length] != '=')
                continue;
            found[i] = 1;
            char value[256];
            ValueAfter(at + length + 1, value);
            // Types other than 2 are read as integers.
            if (types[i] == 2)
                ReadReal(value, &reals[i]);
            else
                ReadInt(value, &integers[i]);
            break;
        }
    }
}

void vdm_UtilFillData(void* buffer, std::int64_t n, int datatype, int undefined)
{
    // The width in bytes per value follows the dataset type; unknown types and n of zero or below
    // write nothing.
    std::size_t width = datatype >= 1 && datatype <= 3 ? 4 : datatype == 4 || datatype == 6 ? 8 : datatype == 7 ? 16 : 0;
    if (width == 0 || n <= 0)
        return;
    // Every byte set to 0xff gives all bits set in each value of whatever width, which is the
    // undefined marker.
    std::memset(buffer, undefined ? 0xff : 0, width * static_cast<std::size_t>(n));
}

std::int64_t vdm_UtilFillUndef8(void* buffer, std::int64_t n)
{
    auto* words = static_cast<std::uint64_t*>(buffer);
    for (std::int64_t i = 0; i < n; ++i)
        words[i] = ~std::uint64_t{0};
    // A terminating zero word follows the n filled words. When n is negative, the zero goes into
    // word 0.
    words[n < 0 ? 0 : n] = 0;
    return n;
}

void vdm_UtilUndefToZerod(double* values, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        // The test is on the bit pattern because all bits set is a NaN, and a floating comparison
        // would never match it.
        if (bits == ~std::uint64_t{0})
            values[i] = 0.0;
    }
}

void vdm_UtilUndefToZerof(float* values, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        if (bits == ~std::uint32_t{0})
            values[i] = 0.0f;
    }
}

void vdm_FileCheckText(std::FILE* file, std::int64_t length, int* code)
{
    unsigned char bytes[256];
    std::size_t want = length < 0 ? 0 : length > 256 ? 256 : static_cast<std::size_t>(length);
    // Rewinding before the read checks the start of the file wherever it was positioned; rewinding
    // after leaves it there for the reader.
    std::rewind(file);
    std::size_t got = want ? std::fread(bytes, 1, want, file) : 0;
    std::rewind(file);
    bool text = got > 0 && bytes[0] != 0;
    for (std::size_t i = 0; text && i < got; ++i) {
        unsigned char b = bytes[i];
        // A zero byte is accepted after the first byte, but not as the first byte.
        text = b == 0 || b == '\t' || b == '\n' || b == '\r' || (b >= 32 && b <= 126);
    }
    *code = text ? 0 : SYS_ERROR_FORMAT;
}

void vdm_UtilTrimText(const char* field, int length, char* text)
{
    int n = 0;
    // At most 256 characters are looked at, so text needs no more than 257 bytes.
    int limit = length < 256 ? length : 256;
    while (n < limit && field[n] != '\0' && field[n] != '\n' && field[n] != '\r')
        ++n;
    int first = 0;
    while (first < n && field[first] == ' ')
        ++first;
    while (n > first && field[n - 1] == ' ')
        --n;
    std::memcpy(text, field + first, static_cast<std::size_t>(n - first));
    text[n - first] = '\0';
}

void vdm_UtilDofDigits(int code, int* flags)
{
    for (int d = 0; d < 6; ++d)
        flags[d] = 0;
    // The magnitude is taken in long long so that negating INT_MIN cannot overflow. For example,
    // 1346 sets flags 0, 2, 3 and 5; 1234567 sees only 7, 6, 5, 4, 3 and 2, so flag 0 stays clear.
    long long c = code < 0 ? -static_cast<long long>(code) : code;
    for (int place = 0; place < 6; ++place, c /= 10) {
        int digit = static_cast<int>(c % 10);
        if (digit >= 1 && digit <= 6)
            flags[digit - 1] = 1;
    }
}

void vdm_UtilFreeObjHash(vsy_HashTable* table)
{
    if (!table)
        return;
    vsy_HashTableForEach(table, [](void* set) {
        // The user property is ended while the set is still alive, and then the set itself is
        // ended.
        vis_IdTranEndUProp(static_cast<vis_IdTran*>(set));
        vis_IdTranEnd(static_cast<vis_IdTran*>(set));
    });
    vsy_HashTableEnd(table);
}

int vdm_UtilErrUndefConnect(vis_IdTran* elemids, int index, int node, const char* name)
{
    int id = index;
    if (elemids) {
        int user = 0;
        vis_IdTranGetId(elemids, index, &user);
        // A user id of 0 counts as none, and the message gives the index instead.
        if (user != 0)
            id = user;
    }
    vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "Undefined element connection, element= %d, index= %d, node= %d", id,
                     index, node);
    return SYS_ERROR_OPERATION;
}

int vdm_UtilModelTexts(void* data, std::int64_t length, const char* title, const char* program, const char* release,
                       const char* time, const char* date)
{
    // 144 bytes is 80 for the title plus four fields of 16.
    if (length * 4 < 144)
        return 0;
    char* text = static_cast<char*>(data);
    const struct
    {
        const char* value;
        int width;
    } fields[] = {{title, 80}, {program, 16}, {release, 16}, {time, 16}, {date, 16}};
    for (const auto& f : fields) {
        // Longer strings are cut at the field width, and a string that exactly fills its field
        // gets no zero terminator.
        const std::size_t n = std::min(std::strlen(f.value), static_cast<std::size_t>(f.width));
        std::memcpy(text, f.value, n);
        std::memset(text + n, 0, static_cast<std::size_t>(f.width) - n);
        text += f.width;
    }
    return 1;
}
