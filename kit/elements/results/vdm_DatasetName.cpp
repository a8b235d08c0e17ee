/*
 * Builds and splits the dot-separated dataset names described in the header. Composition appends
 * pieces through a Text that cuts at 255 characters, mapping result-type and component codes to
 * names and the entity/child pair to a suffix. Decomposition copies the name into a work buffer,
 * detaches the ids first, then walks left to right: the optional "HIST.", the type, an optional
 * bracketed list, then dot segments. Whatever follows the final dot is matched against the suffix
 * table. Both rely on kNameMax so that every 256-byte buffer keeps room for its terminator.
 */
#include "kit/elements/results/vdm_DatasetName.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>

#include "kit/elements/results/vis_RType.h"

namespace {

// Characters of a name without its terminator, 255, so that index kNameMax is the last byte of a
// 256-byte buffer.
const int kNameMax = VDM_DATASETNAME_MAX - 1;

struct Suffix
{
    const char* text;
    int entity;
    int child;
};

// Read only by decomposition through exact string matches, so row order does not matter; "CPR" and
// "L" appear only here because SuffixOf has no case for their entity codes.
const Suffix kSuffixes[] = {
    {"T", 0, 0},    {"N", 1, 0},    {"EE", 2, 0},   {"EEN", 2, 1},  {"EF", 3, 0},
    {"EFN", 3, 1},  {"E", 4, 0},    {"EL", 4, 1},   {"EIP", 4, 12}, {"D", 10, 0},
    {"PCL", 13, 0}, {"MOD", 14, 0}, {"PNL", 15, 0}, {"CPR", VDM_ENTITY_CONTACTPAIR, 0},
    {"L", VDM_ENTITY_LIBRARY, 0},
};

// The suffix that composition writes for an entity and child; null for none.
const char* SuffixOf(int entity, int child)
{
    switch (entity) {
    case 0: return "T";
    case 1: return "N";
    case 2: return child == 0 ? "EE" : "EEN";
    case 3: return child == 0 ? "EF" : "EFN";
    case 4: return child == 0 ? "E" : child == 1 ? "EL" : child == 12 ? "EIP" : nullptr;
    case 10: return "D";
    case 13: return "PCL";
    case 14: return "MOD";
    case 15: return "PNL";
    default: return nullptr;
    }
}

// A text of at most kNameMax characters that cuts what does not fit.
struct Text
{
    char* buffer;
    int used = 0;

    explicit Text(char* b) : buffer(b) { buffer[0] = '\0'; }
    void add(const char* text)
    {
        while (*text && used < kNameMax)
            buffer[used++] = *text++;
        buffer[used] = '\0';
    }
    void add(int value)
    {
        char digits[16];
        // One byte of digits is held back for the terminator; an int needs at most 11 characters
        // (sign and 10 digits), so the conversion always fits.
        const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits - 1, value);
        *r.ptr = '\0';
        add(digits);
    }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads an id at p: an optional "-" before a digit, then a run of at most twelve digits.
// No digit there gives 0; a value beyond the int range gives 0.
int ReadId(const char*& p)
{
    bool negative = false;
    if (p[0] == '-' && IsDigit(p[1])) {
        negative = true;
        ++p;
    }
    std::int64_t value = 0;
    // Twelve digits reach at most 999,999,999,999, which an int64 holds without overflow; for
    // example "3000000000" fits here and then gives 0 below, while "-12" gives -12.
    for (int n = 0; n < 12 && IsDigit(*p); ++n, ++p)
        value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    return value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : 0;
}

// A section text: the named sections, else the (signed) decimal number it starts with, else 0.
int ReadSection(const char* text)
{
    if (std::strcmp(text, "BOT") == 0)
        return -1;
    if (std::strcmp(text, "TOP") == 0)
        return -2;
    if (std::strcmp(text, "MID") == 0)
        return -3;
    if (std::strcmp(text, "ALL") == 0)
        return -4;
    return ReadId(text);
}

// Appends a piece to a joined text, with the separator before every piece but the first.
void Join(Text& text, int& pieces, char separator, const char* piece)
{
    const char sep[2] = {separator, '\0'};
    // The post-increment counts this piece, so only the first call skips the separator.
    if (pieces++ > 0)
        text.add(sep);
    text.add(piece);
}

} // namespace

int vdm_DatasetNameCompose(int hist, int rtype, int ncomp, const int* comps, const char* extra,
                           int complexMode, int entity, int child, int id1, int id2, int id3,
                           char* name)
{
    Text text(name);
    if (hist)
        text.add("HIST.");
    char word[32];
    vis_RTypeName(rtype, word);
    text.add(word);

    int items = 0;
    for (int i = 0; i < ncomp; ++i) {
        if (comps[i] == -1)
            continue;
        text.add(items++ == 0 ? ".[" : ",");
        vis_CompName(comps[i], word);
        text.add(word);
    }
    if (extra && *extra) {
        text.add(items++ == 0 ? ".[" : ",");
        text.add(extra);
    }
    if (items > 0)
        text.add("]");

    // Any mode other than 0, 5 or 6 adds the "I" segment that decomposition reports through iflag.
    if (complexMode != 0 && complexMode != 5 && complexMode != 6)
        text.add(".I");
    if (const char* suffix = SuffixOf(entity, child)) {
        text.add(".");
        text.add(suffix);
    }

    // The highest non-zero id decides the count, and zeros below it are still written: ids (0, 0,
    // 5) give ":0:0:5".
    const int nids = id3 != 0 ? 3 : id2 != 0 ? 2 : id1 != 0 ? 1 : 0;
    const int ids[3] = {id1, id2, id3};
    for (int i = 0; i < nids; ++i) {
        text.add(":");
        text.add(ids[i]);
    }
    return text.used;
}

void vdm_DatasetNameDecompose(const char* name, char* type, int* hist, int* rtype, int* ncomp,
                              int maxcomp, int* comps, char* unknown, int* iflag, int* section,
                              char* extra, int* entity, int* child, int* id1, int* id2, int* id3)
{
    type[0] = '\0';
    unknown[0] = '\0';
    extra[0] = '\0';
    *hist = 0;
    *rtype = -1;
    *ncomp = 0;
    *iflag = 0;
    *section = 0;
    *entity = 0;
    *child = 0;
    *id1 = 0;
    *id2 = 0;
    *id3 = 0;

    char work[VDM_DATASETNAME_MAX];
    // Longer names are cut to 255 characters, the same limit composition keeps.
    std::size_t length = std::strlen(name);
    if (length > static_cast<std::size_t>(kNameMax))
        length = kNameMax;
    std::memcpy(work, name, length);
    work[length] = '\0';

    // The ids follow the first ":" after the last ".".
    const char* ids = nullptr;
    // Only a colon after the last dot can start the ids, so colons earlier in the name stay part
    // of it. For "D.[Y,Z].I.EL:3:7" the colon after "EL" is cut, leaving "3:7".
    char* last = std::strrchr(work, '.');
    if (char* colon = std::strchr(last ? last : work, ':')) {
        *colon = '\0';
        ids = colon + 1;
    }

    char* p = work;
    if (std::strncmp(p, "HIST.", 5) == 0) {
        *hist = 1;
        p += 5;
    }
    char* dot = std::strchr(p, '.');
    if (!dot) {
        vis_RTypeFind(p, rtype);
        // type is copied from work, not p, so a leading "HIST." stays in it. Without a dot after
        // the type, it is the whole name minus the ids.
        std::strcpy(type, work);
        return;
    }
    *dot = '\0';
    vis_RTypeFind(p, rtype);
    std::strcpy(type, work);
    p = dot + 1;

    if (*p == '[') {
        char* list = p + 1;
        char* close = std::strchr(list, ']');
        if (close) {
            *close = '\0';
            p = close + 1;
            // Skips one character after "]", expected to be the dot before the next segment.
            if (*p) // the "." after "]"
                ++p;
        } else {
            p = list + std::strlen(list); // no "]": the rest is the list
        }
        Text unmatched(unknown);
        int pieces = 0;
        for (char* piece = list;;) {
            char* comma = std::strchr(piece, ',');
            if (comma)
                *comma = '\0';
            int code = -1;
            vis_CompFind(piece, &code);
            // A bracketed piece that is no component name is kept as text even when comps is full;
            // matched codes past maxcomp are dropped.
            if (code < 0)
                Join(unmatched, pieces, ',', piece);
            else if (*ncomp < maxcomp)
                comps[(*ncomp)++] = code;
            if (!comma)
                break;
            piece = comma + 1;
        }
    }

    Text others(extra);
    int segments = 0;
    // Each pass consumes the segment before a dot; the loop stops at the last segment, which is
    // left in p as the suffix.
    while ((dot = std::strchr(p, '.')) != nullptr) {
        if (p[0] == 'I' && p[1] == '.') {
            *iflag = 1;
            p += 2;
        } else if (std::strncmp(p, "SEC.", 4) == 0) {
            char* end = std::strchr(p + 4, '.');
            if (!end)
                return;
            *end = '\0';
            *section = ReadSection(p + 4);
            p = end + 1;
        } else {
            *dot = '\0';
            Join(others, segments, '.', p);
            p = dot + 1;
        }
    }

    // An unknown suffix leaves entity and child at 0.
    for (const Suffix& s : kSuffixes) {
        if (std::strcmp(p, s.text) == 0) {
            *entity = s.entity;
            *child = s.child;
            break;
        }
    }

    if (!ids)
        return;
    int* const out[3] = {id1, id2, id3};
    // ReadId advances ids past the digits; the next character is taken as the ":" before the
    // following id. "3:7" gives id1 3, then id2 7, then stops at the end.
    for (int i = 0; i < 3; ++i) {
        *out[i] = ReadId(ids);
        if (*ids == '\0')
            return;
        ++ids;
    }
}
