/*
 * Keeps the ordered list of a library's datasets together with a dictionary from each name to its
 * slot, and finds datasets by exact name, by wildcard pattern or by index selectors.
 * vdm_LibraryDef must run first: it creates or reuses the list and the dictionary and ends any
 * datasets held. vdm_LibraryAddDataset appends at slot numslots and updates the name entry.
 * vdm_LibrarySearch asks the dictionary first for plain names and otherwise scans the slots with a
 * pattern object kept in the library between calls. The dictionary never drops entries; NameEntry
 * checks every positive entry against the slot it points to, so vdm_Library_Truncate and
 * vdm_LibraryOrderLinkIndex can empty or swap slots without rebuilding it.
 */
#include "kit/datasets/vdm_Library.h"

#include <cstdio>
#include <cstring>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_RegExp.h"
#include "kit/system/vsy_Text.h"

namespace {

// Longest pattern Convert will build; Query::pattern holds one more byte for the terminator.
constexpr int kPatternMax = 255;

// Null when the library has no list yet, when the index lies outside [0, numslots), or when the
// slot was emptied, so every caller checks the result.
vdm_Dataset* DatasetAt(vdm_Library* lib, int index)
{
    if (!lib->datasets || index < 0 || index >= lib->numslots)
        return nullptr;
    void* object = nullptr;
    vsy_ListGet(lib->datasets, index, &object);
    return static_cast<vdm_Dataset*>(object);
}

// The list itself is kept for reuse by vdm_LibraryDef; setting numslots to 0 makes DatasetAt
// refuse every old slot.
void EndDatasets(vdm_Library* lib)
{
    for (int d = 0; d < lib->numslots; ++d)
        vdm_DatasetEnd(DatasetAt(lib, d));
    lib->numslots = 0;
}

// The name index's entry for a name. The index keeps no removals: an entry n > 0 whose
// dataset n - 1 no longer carries the name (removed by vdm_Library_Truncate, or a failed
// addition) counts as absent, and -1 may stand for a name now carried once or not at all,
// which the callers resolve by scanning.
int NameEntry(vdm_Library* lib, const char* name)
{
    // A name the dictionary lacks leaves entry at 0, which callers read as "no dataset carries
    // it".
    int entry = 0;
    vsy_IntDictLookup(lib->names, name, &entry);
    // Example: "A" added at slot 3 is stored as 4; after vdm_Library_Truncate(library, 2) slot 3
    // reads null, so 0 is returned instead of 4.
    if (entry > 0) {
        const vdm_Dataset* ds = DatasetAt(lib, entry - 1);
        if (!ds || !ds->name || std::strcmp(ds->name, name) != 0)
            return 0;
    }
    return entry;
}

// An index selector of vdm_LibrarySearch.
enum SelectorKind { kNone, kHighest, kLowest, kRange };

// from, to and step are read only for kRange; the defaults make ":F" alone select index 0.
struct Selector
{
    SelectorKind kind = kNone;
    int from = 0;
    int to = 0;
    int step = 1;
};

// Case-insensitive test against an upper-case letter: for 'H', both 'H' and 'h' (upper - 'A' +
// 'a') match.
bool IsLetter(char c, char upper)
{
    return c == upper || c == upper - 'A' + 'a';
}

// The search text turned into a pattern and up to three selectors; false when the pattern
// does not fit or a step is 0.
struct Query
{
    // The search text with each selector replaced by '*', so the matcher accepts any index there;
    // the selectors filter the indices afterwards.
    char pattern[kPatternMax + 1];
    // Indexed by the position of the ':' that opened the selector: 0 for the first, 1 for the
    // second, 2 for the third.
    Selector selectors[3];
    // Set by any selector; it turns the search from the dictionary and plain scan to the candidate
    // filter.
    bool anySelector = false;
    // Set by any of ( ) * ?, which sends even a single-result search past the dictionary.
    bool wildcard = false;
};

// Example: "X.N:H" gives pattern "X.N:*" with selectors[0] = kHighest; "S:F1T9B2" gives "S:*" with
// a range 1 to 9 by 2; "S:5" keeps ":5" as text because no selector letter follows.
bool Convert(const char* text, Query& q)
{
    int n = 0;
    bool fits = true;
    const auto put = [&](char c) {
        if (n < kPatternMax)
            q.pattern[n++] = c;
        else
            fits = false;
    };
    int position = -1; // index position opened by the latest ":"
    int at = 0;
    // Stops as soon as put reports that the pattern is full, so Convert returns false instead of a
    // truncated pattern.
    while (text[at] && fits) {
        const char c = text[at];
        if (c == '(' || c == ')' || c == '*' || c == '?') {
            put(c);
            q.wildcard = true;
            ++at;
            continue;
        }
        if (c != ':') {
            put(c);
            ++at;
            continue;
        }
        put(':');
        ++at;
        // A fourth or later ':' is kept as plain text and opens no selector.
        if (++position > 2)
            continue;
        Selector& s = q.selectors[position];
        const char d = text[at];
        if (IsLetter(d, 'H')) {
            s.kind = kHighest;
            ++at;
        } else if (IsLetter(d, 'L')) {
            s.kind = kLowest;
            ++at;
        } else if (IsLetter(d, 'F')) {
            s.kind = kRange;
            ++at;
            vsy_StringReadInt(text, &at, &s.from);
            if (IsLetter(text[at], 'T')) {
                ++at;
                vsy_StringReadInt(text, &at, &s.to);
            }
            if (IsLetter(text[at], 'B')) {
                ++at;
                vsy_StringReadInt(text, &at, &s.step);
            }
            // A step of 0 is refused here because the range test in vdm_LibrarySearch takes the
            // offset modulo the step.
            if (s.step == 0)
                return false;
        } else {
            continue; // no selector for this position
        }
        put('*');
        q.anySelector = true;
    }
    // n is at most kPatternMax, so the terminator always fits in the 256-byte array.
    q.pattern[n] = '\0';
    return fits;
}

// A text that the pattern matcher reads as itself alone (no wildcard, no "+" or backslash).
bool IsLiteral(const char* text)
{
    // Example: "X.N" is literal; "A+B" and "A*" are not, because the matcher would read "+" or "*"
    // as operators.
    return std::strpbrk(text, "()*?+\\") == nullptr;
}

} // namespace

vdm_Library* vdm_LibraryBegin()
{
    // Construct reports a failed allocation, and the null pointer is returned to the caller.
    vdm_Library* lib = static_cast<vdm_Library*>(vsy_Malloc(sizeof(vdm_Library)));
    vdm_Library_Construct(lib);
    return lib;
}

void vdm_Library_Construct(vdm_Library* library)
{
    if (!library) {
        vsy_ErrorReport("Library", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // type 0 marks the library as undefined, so vdm_LibraryAddDataset refuses datasets until
    // vdm_LibraryDef runs.
    library->ierr = 0;
    library->name[0] = '\0';
    library->type = 0;
    library->numslots = 0;
    library->datasets = nullptr;
    library->names = nullptr;
    library->pattern = nullptr;
}

// Datasets are ended before the list, since they are reached through it; the pointers are cleared
// afterwards so that vdm_LibraryDef can create new containers.
void vdm_Library_Destruct(vdm_Library* library)
{
    EndDatasets(library);
    vsy_ListEnd(library->datasets);
    vsy_IntDictEnd(library->names);
    vsy_RegExpEnd(library->pattern);
    library->datasets = nullptr;
    library->names = nullptr;
    library->pattern = nullptr;
}

void vdm_LibraryEnd(vdm_Library* library)
{
    if (!library)
        return;
    vdm_Library_Destruct(library);
    vsy_Free(library);
}

void vdm_LibraryDef(vdm_Library* library, const char* name, int type)
{
    // The type is checked before anything changes, so a refused call keeps the name and every
    // dataset.
    if (type <= 0) {
        library->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_LibraryDef", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    if (name)
        vsy_StringCopyN(name, library->name, VDM_LIBRARY_NAME);
    library->type = type;
    // Every held dataset is ended before the containers are reused, so a redefinition starts from
    // an empty directory.
    EndDatasets(library);
    if (!library->datasets)
        library->datasets = vsy_ListBegin();
    if (!library->names)
        library->names = vsy_IntDictBegin();
    if (library->datasets)
        vsy_ListDef(library->datasets, 10);
    if (library->names)
        vsy_IntDictDef(library->names, 10);
    if (!library->datasets || !library->names || vsy_ObjectError(library->datasets) != 0
        || vsy_ObjectError(library->names) != 0) {
        // The containers reported; the library stays undefined so that nothing is added.
        library->type = 0;
        library->ierr = SYS_ERROR_MEMORY;
    }
}

void vdm_LibraryInq(vdm_Library* library, char* name, int* type)
{
    // The caller's buffer must hold VDM_LIBRARY_NAME bytes.
    std::strcpy(name, library->name);
    *type = library->type;
}

void vdm_LibraryAddDataset(vdm_Library* library, vdm_Dataset* dataset)
{
    if (library->type == 0) {
        library->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vdm_LibraryAddDataset", SYS_ERROR_OPERATION, "Library not defined");
        return;
    }
    // Only a dataset of data type 0 may have length 0.
    if (dataset->datatype != 0 && dataset->length == 0) {
        library->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vdm_LibraryAddDataset", SYS_ERROR_OPERATION, "Zero length dataset");
        return;
    }
    const int n = library->numslots;
    // The dataset goes into slot n before numslots is raised, so a failure at any later step
    // leaves the count unchanged.
    vsy_ListInsert(library->datasets, n, dataset);
    if (vsy_ObjectError(library->datasets) != 0) { // reported by the list
        library->ierr = SYS_ERROR_MEMORY;
        return;
    }
    if (dataset->name) {
        // The first dataset with a name stores n + 1; a second one turns the entry into -1, and a
        // -1 is left as it is. Example: "A" at slot 0 gives 1; another "A" at slot 5 gives -1.
        const int entry = NameEntry(library, dataset->name);
        if (entry == 0)
            vsy_IntDictInsert(library->names, dataset->name, n + 1);
        else if (entry > 0)
            vsy_IntDictInsert(library->names, dataset->name, -1);
        if (vsy_ObjectError(library->names) != 0) { // reported by the index
            // The slot is emptied again and numslots stays n, so the dataset remains the caller's.
            vsy_ListInsert(library->datasets, n, nullptr);
            library->ierr = SYS_ERROR_MEMORY;
            return;
        }
    }
    library->numslots = n + 1;
}

void vdm_LibraryGetNumDataset(vdm_Library* library, int* count)
{
    *count = library->numslots;
}

void vdm_LibraryGetDataset(vdm_Library* library, int index, vdm_Dataset** dataset)
{
    *dataset = DatasetAt(library, index);
    if (!*dataset) {
        library->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReport("vdm_LibraryGetDataset", SYS_ERROR_VALUE, "");
    }
}

void vdm_LibrarySearch(vdm_Library* library, const char* text, int m, int* indices, int* count)
{
    *count = 0;
    // An empty library, an m of 0 or less, or an empty text finds nothing and raises no error.
    if (library->numslots == 0 || m <= 0 || !text[0])
        return;
    Query q;
    if (!Convert(text, q)) {
        library->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReport("vdm_LibrarySearch", SYS_ERROR_VALUE, "Search pattern not supported");
        return;
    }

    // A name (no selector, no wildcard) through the index. A literal text matches only
    // itself, so the index answers for any number of results; one that the matcher would
    // read as a regular expression is looked up this way only for a single result.
    const bool literal = !q.anySelector && IsLiteral(text);
    if (!q.anySelector && !q.wildcard && (m == 1 || literal)) {
        // Without a selector Convert copies the text unchanged, so q.pattern is the name itself.
        const int entry = NameEntry(library, q.pattern);
        if (entry > 0) {
            indices[0] = entry - 1;
            *count = 1;
            return;
        }
        // For a non-literal text with m == 1 this also means that no pattern match is tried.
        if (entry == 0)
            return;
        // Ambiguous: the datasets that carry the name are found by the scan.
    }

    // The pattern is compiled once for the whole scan.
    if (!literal) {
        // The pattern object is created once per library and kept; it is compiled anew on every
        // call.
        if (!library->pattern)
            library->pattern = vsy_RegExpBegin();
        // A failed creation ends the search with count 0.
        if (!library->pattern)
            return;
        vsy_RegExpCompile(library->pattern, q.pattern);
    }
    // An exact name is accepted before the pattern is tried, so a name that contains pattern
    // characters still finds itself; a null name compares as "".
    const auto matches = [&](const vdm_Dataset* ds) {
        const char* name = ds->name ? ds->name : "";
        if (std::strcmp(name, text) == 0)
            return true;
        if (literal)
            return false;
        int flag = 0;
        vsy_RegExpMatch(library->pattern, name, &flag);
        return flag != 0;
    };

    // The plain scan returns results in index order and stops once m are found.
    if (!q.anySelector) {
        for (int d = 0; d < library->numslots && *count < m; ++d) {
            vdm_Dataset* ds = DatasetAt(library, d);
            if (ds && matches(ds))
                indices[(*count)++] = d;
        }
        return;
    }

    // Selectors: all candidates with their indices, then one filter per position.
    struct Candidate
    {
        // Slot of the matching dataset.
        int dataset;
        // The three indices decoded from the dataset's name; position p is tested by selectors[p].
        int index[3];
    };
    // One entry per slot is the most that can match.
    Candidate* cands = static_cast<Candidate*>(vsy_MallocArray(library->numslots, sizeof(Candidate)));
    if (!cands) {
        library->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf("vdm_LibrarySearch", SYS_ERROR_MEMORY, "numdataset= %d", library->numslots);
        return;
    }
    int n = 0;
    char base[VDM_DATASET_NAME];
    for (int d = 0; d < library->numslots; ++d) {
        vdm_Dataset* ds = DatasetAt(library, d);
        if (!ds || !matches(ds))
            continue;
        Candidate& c = cands[n++];
        c.dataset = d;
        // Only the indices are used; the base name is discarded.
        vdm_DatasetDecodeName(ds, base, &c.index[0], &c.index[1], &c.index[2]);
    }
    // Selectors are applied one position after another, each on what the previous ones kept; the
    // loop stops once nothing is left.
    for (int p = 0; p < 3 && n > 0; ++p) {
        const Selector& s = q.selectors[p];
        if (s.kind == kNone)
            continue;
        int wanted = 0;
        if (s.kind == kHighest) {
            // Every candidate with the extreme value is kept. Example: first indices 1, 3, 3 under
            // ":H" give wanted = 3, and two candidates remain.
            wanted = -1000000;
            for (int c = 0; c < n; ++c)
                if (cands[c].index[p] > wanted)
                    wanted = cands[c].index[p];
        } else if (s.kind == kLowest) {
            wanted = 1000000;
            for (int c = 0; c < n; ++c)
                if (cands[c].index[p] < wanted)
                    wanted = cands[c].index[p];
        }
        // Compacts the array in place, so slot order is kept.
        int kept = 0;
        for (int c = 0; c < n; ++c) {
            const int v = cands[c].index[p];
            bool keep;
            if (s.kind == kRange) {
                // Computed in long long so that v - from cannot overflow int. Example ":F1T9B2": v
                // = 5 gives offset 4, kept; v = 6 gives offset 5, dropped.
                const long long offset = static_cast<long long>(v) - s.from;
                keep = v >= s.from && v <= s.to && offset % s.step == 0;
            } else {
                keep = v == wanted;
            }
            if (keep)
                cands[kept++] = cands[c];
        }
        n = kept;
    }
    // count is min(n, m); the candidates beyond m are dropped.
    for (int c = 0; c < n && c < m; ++c)
        indices[c] = cands[c].dataset;
    *count = n < m ? n : m;
    vsy_Free(cands);
}

void vdm_LibraryOrderLinkIndex(vdm_Library* library)
{
    for (int i = 0; i < library->numslots; ++i) {
        // ds is the dataset read at i before any swap, so its attributes are all read even after
        // it moves to j.
        vdm_Dataset* ds = DatasetAt(library, i);
        if (!ds)
            continue;
        // The attributes of the dataset found at i, even after it has moved.
        for (int a = 0; a < ds->numatt; ++a) {
            vdm_Attribute* att = nullptr;
            void* object = nullptr;
            vsy_ListGet(ds->attributes, a, &object);
            att = static_cast<vdm_Attribute*>(object);
            // Compares only the first 10 characters, so any attribute name that begins with
            // "Link.Index" counts.
            if (!att || att->type != VDM_ATT_TEXT || !att->name
                || std::strncmp(att->name, "Link.Index", 10) != 0)
                continue;
            char target[VDM_ATTRIBUTE_VALUE];
            vdm_AttributeGetValue(att, target);
            int j = -1;
            int found = 0;
            // m = 1 lets an exact unique name be answered by the dictionary.
            vdm_LibrarySearch(library, target, 1, &j, &found);
            // A target already before i stays where it is; j == i swaps the slot with itself.
            if (found != 1 || j < i)
                continue;
            vdm_Dataset* at_i = DatasetAt(library, j);
            vdm_Dataset* at_j = DatasetAt(library, i);
            // Swaps slots i and j: the target takes slot i and the dataset holding the attribute
            // moves to j.
            vsy_ListInsert(library->datasets, i, at_i);
            vsy_ListInsert(library->datasets, j, at_j);
            // A name carried by several datasets stays ambiguous (-1): only unique names
            // follow their dataset (read before the checked lookup, which would look for
            // the name at the place the dataset has just left).
            const auto follow = [library](vdm_Dataset* moved, int index) {
                if (!moved || !moved->name)
                    return;
                int entry = 0;
                vsy_IntDictLookup(library->names, moved->name, &entry);
                if (entry > 0)
                    vsy_IntDictInsert(library->names, moved->name, index + 1);
            };
            follow(at_i, i);
            follow(at_j, j);
        }
    }
}

// All three start at 0, so datasets with negative indices never lower them.
void vdm_LibraryMaxIndices(vdm_Library* library, int* i, int* j, int* k)
{
    *i = *j = *k = 0;
    char base[VDM_DATASET_NAME];
    for (int d = 0; d < library->numslots; ++d) {
        vdm_Dataset* ds = DatasetAt(library, d);
        if (!ds)
            continue;
        int found = 0;
        int index = 0;
        // Only datasets with a "DataType" attribute take part.
        vdm_DatasetSearchAttribute(ds, "DataType", 1, &index, &found);
        if (found == 0)
            continue;
        int di = 0, dj = 0, dk = 0;
        vdm_DatasetDecodeName(ds, base, &di, &dj, &dk);
        if (di > *i)
            *i = di;
        if (dj > *j)
            *j = dj;
        if (dk > *k)
            *k = dk;
    }
}

void vdm_LibraryGetUserPtr(vdm_Library* library, int index, void** pointer)
{
    // Unlike vdm_LibraryGetDataset, a missing dataset gives null without reporting an error.
    vdm_Dataset* ds = DatasetAt(library, index);
    *pointer = ds ? ds->userptr : nullptr;
}

void vdm_LibraryFreeUserPtr(vdm_Library* library, vsy_ObjectFunc release)
{
    // Emptied slots are skipped.
    for (int d = 0; d < library->numslots; ++d)
        if (vdm_Dataset* ds = DatasetAt(library, d))
            vdm_DatasetFreeUserPtr(ds, release);
}

void vdm_LibraryFreeLibObject(vdm_Library* library, vsy_ObjectFunc release)
{
    for (int d = 0; d < library->numslots; ++d)
        if (vdm_Dataset* ds = DatasetAt(library, d))
            vdm_DatasetFreeLibObject(ds, release);
}

void vdm_LibraryInqDataset(vdm_Library* library, int index, char* name, std::int64_t* length, int* rows,
                           int* columns, int* datatype)
{
    vdm_Dataset* ds = nullptr;
    // A missing dataset is reported by vdm_LibraryGetDataset and leaves every output unwritten.
    vdm_LibraryGetDataset(library, index, &ds);
    if (ds)
        vdm_DatasetInq(ds, name, length, rows, columns, datatype);
}

namespace {

// The attribute of a dataset by indices; failures are reported by the dataset and the
// library's flag follows.
vdm_Attribute* AttributeOf(vdm_Library* library, int index, int attindex)
{
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(library, index, &ds);
    if (!ds)
        return nullptr;
    vdm_Attribute* att = nullptr;
    vdm_DatasetGetAttribute(ds, attindex, &att);
    if (!att)
        library->ierr = vsy_ObjectError(ds);
    return att;
}

} // namespace

void vdm_LibraryInqAttribute(vdm_Library* library, int index, int attindex, char* name, int* length,
                             int* type)
{
    if (vdm_Attribute* att = AttributeOf(library, index, attindex))
        vdm_AttributeInq(att, name, length, type);
}

void vdm_LibraryGetAttValue(vdm_Library* library, int index, int attindex, void* buffer)
{
    if (vdm_Attribute* att = AttributeOf(library, index, attindex))
        vdm_AttributeGetValue(att, buffer);
}

void vdm_LibraryGetNumAttributes(vdm_Library* library, int index, int* count)
{
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(library, index, &ds);
    // count is left unwritten when there is no dataset.
    if (ds)
        *count = ds->numatt;
}

void vdm_Library_Truncate(vdm_Library* library, int count)
{
    if (count < 0)
        count = 0;
    // Each slot from count on is ended and set to null, so DatasetAt returns null there and
    // NameEntry treats those names as absent. Example: numslots 5 and count 3 end slots 3 and 4
    // and leave numslots at 3.
    for (int d = count; d < library->numslots; ++d) {
        vdm_DatasetEnd(DatasetAt(library, d));
        vsy_ListInsert(library->datasets, d, nullptr); // emptying an entry never grows
    }
    if (count < library->numslots)
        library->numslots = count;
}

void vdm_LibraryUniqueName(vdm_Library* library, vdm_Dataset* dataset, int* n)
{
    *n = 0;
    if (!dataset->name)
        return;
    // An exact comparison: names may hold characters that a search reads as a pattern.
    const int entry = NameEntry(library, dataset->name);
    bool held = entry > 0;
    // A -1 may be stale after truncation, so the slots are scanned for an exact carrier.
    for (int d = 0; entry < 0 && !held && d < library->numslots; ++d) {
        const vdm_Dataset* ds = DatasetAt(library, d);
        held = ds && ds->name && std::strcmp(ds->name, dataset->name) == 0;
    }
    if (!held)
        return;
    char name[VDM_DATASET_NAME + 16];
    // Example: "A", already held, in a library of 4 datasets becomes "A:4".
    std::snprintf(name, sizeof name, "%s:%d", dataset->name, library->numslots);
    vdm_DatasetSetName(dataset, name); // a failure keeps the old name and is reported
    // The name is compared after the call because a failed rename keeps the old name and n must
    // then stay 0.
    if (std::strcmp(dataset->name, name) == 0)
        *n = library->numslots;
}

void vdm_LibrarySetAttValue(vdm_Library* library, int index, int attindex, const void* value, int open,
                            const char* caller, int* result)
{
    *result = 0;
    if (!open) {
        *result = SYS_ERROR_OPERATION;
        vsy_ErrorReport(caller, SYS_ERROR_OPERATION, "File not open");
        return;
    }
    vdm_Dataset* ds = DatasetAt(library, index);
    if (!ds) {
        *result = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(caller, SYS_ERROR_OPERATION, "Dataset= %d does not exist", index);
        return;
    }
    vdm_Attribute* att = nullptr;
    // An attribute index outside [0, numatt) is reported in the same way as an empty entry.
    if (attindex >= 0 && attindex < ds->numatt) {
        void* object = nullptr;
        vsy_ListGet(ds->attributes, attindex, &object);
        att = static_cast<vdm_Attribute*>(object);
    }
    if (!att) {
        *result = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(caller, SYS_ERROR_OPERATION, "Attribute= %d does not exist", attindex);
        return;
    }
    vdm_AttributeSetValue(att, value);
}
