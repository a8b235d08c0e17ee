// The case file of an EnSight case: its FORMAT, GEOMETRY, VARIABLE, TIME and FILE sections
// as the library reads them, the names of step files and the word reader of value files.
//
// Lines and words may be of any length. A section starts at a line whose first word begins,
// case-sensitively, with the section's name ("FORMAT", "GEOMETRY", "VARIABLE", "TIME",
// "FILE"), and ends at the next such line or at the end of the file. Inside a section the
// entries' words are compared without case. Words are separated by blanks, tabs and carriage
// returns; a text in double quotes is one word; '#' outside quotes ends the line.
#include "kit/formats/ensight/vdm_EnSightLib.h"

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/ensight/vdm_EnSightStream.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kName = "vdm_EnSightLibOpen";
const char* const kTimeError = "Error reading TIME section";
const char* const kFileError = "Error reading FILE section";
const char* const kVariableError = "Error reading VARIABLE section";

// What a section reader ends with.
enum Outcome {
    kEnd,    // the end of the file: reading stops
    kHeader, // the next section's header line: it is read again at the top level
    kDone,   // the section read what it reads; the top level goes on with the next line
    kError,  // the open fails
    kLine    // (words of a line were read)
};

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The word equals the upper-case text when turned to upper case.
bool Is(const char* word, const char* text)
{
    for (; *word && *text; ++word, ++text)
        if (Upper(*word) != *text)
            return false;
    return *word == '\0' && *text == '\0';
}

// The word, turned to upper case, begins with the text.
bool Begins(const char* word, const char* text)
{
    for (; *text; ++word, ++text)
        if (Upper(*word) != *text)
            return false;
    return true;
}

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool ScanInt(const char* word, int* value)
{
    return vdm_EnSightStreamScanInt(word, static_cast<std::int64_t>(std::strlen(word)), value) != 0;
}

bool ScanFloat(const char* word, float* value)
{
    return vdm_EnSightStreamScanFloat(word, static_cast<std::int64_t>(std::strlen(word)), value) != 0;
}

// The first blank-separated word of a line: whether it begins with a section's name.
bool IsHeaderLine(const char* line)
{
    while (IsSeparator(*line))
        ++line;
    for (const char* header : {"FORMAT", "GEOMETRY", "VARIABLE", "TIME", "FILE"})
        if (std::strncmp(line, header, std::strlen(header)) == 0)
            return true;
    return false;
}

bool HasWord(const char* line)
{
    while (IsSeparator(*line))
        ++line;
    return *line != '\0';
}

// The words of one line, kept in one growing text (each terminated).
struct Words
{
    char* text = nullptr;
    std::int64_t cap = 0;
    std::int64_t length = 0;
    std::int64_t* starts = nullptr;
    int count = 0;
    int startCap = 0;
    bool memory = false; // an allocation failed

    ~Words()
    {
        vsy_Free(text);
        vsy_Free(starts);
    }
    const char* operator[](int k) const { return text + starts[k]; }

    bool Reserve(std::int64_t need)
    {
        if (need <= cap)
            return true;
        std::int64_t grown = cap > 0 ? cap : 256;
        while (grown < need)
            grown *= 2;
        char* t = static_cast<char*>(vsy_Realloc(text, static_cast<std::size_t>(grown)));
        if (!t) {
            memory = true;
            return false;
        }
        text = t;
        cap = grown;
        return true;
    }
    // Adds the n characters as a word.
    bool Add(const char* p, std::int64_t n)
    {
        if (!Reserve(length + n + 1))
            return false;
        if (count == startCap) {
            const int grown = startCap > 0 ? 2 * startCap : 16;
            auto* s = static_cast<std::int64_t*>(vsy_ReallocArray(starts, grown, sizeof(std::int64_t)));
            if (!s) {
                memory = true;
                return false;
            }
            starts = s;
            startCap = grown;
        }
        std::memcpy(text + length, p, static_cast<std::size_t>(n));
        text[length + n] = '\0';
        starts[count++] = length;
        length += n + 1;
        return true;
    }
    // Splits a line: separators between words, a quoted text one word (an empty one too),
    // '#' outside quotes ends the line.
    bool Split(const char* line)
    {
        count = 0;
        length = 0;
        const char* word = nullptr;
        const char* p = line;
        for (; *p; ++p) {
            if (IsSeparator(*p) || *p == '#' || *p == '"') {
                if (word && !Add(word, p - word))
                    return false;
                word = nullptr;
                if (*p == '#')
                    return true;
                if (*p == '"') {
                    const char* close = std::strchr(p + 1, '"');
                    const char* end = close ? close : p + 1 + std::strlen(p + 1);
                    if (!Add(p + 1, end - (p + 1)))
                        return false;
                    if (!close)
                        return true;
                    p = close;
                }
                continue;
            }
            if (!word)
                word = p;
        }
        return !word || Add(word, p - word);
    }
};

struct Reader
{
    vdm_EnSightLib* lib = nullptr;
    vdm_EnSightStream* stream = nullptr;
    const char* line = nullptr;
    bool pending = false;          // the current line is read again
    Words w;
    const char* error = nullptr;   // the section's own text of the failure
    bool memory = false;           // an allocation failed

    Outcome Fail(const char* text)
    {
        error = text;
        return kError;
    }
    Outcome NoMemory()
    {
        memory = true;
        return kError;
    }
};

// The next line of the case file (or the one to be read again); false at the end.
bool NextLine(Reader& r)
{
    if (r.pending) {
        r.pending = false;
        return true;
    }
    std::int64_t length = 0;
    if (vdm_EnSightStreamReadLine(r.stream, &r.line, &length) != 0)
        return false;
    return true;
}

// The next line with words inside a section: kLine, kHeader (the line will be read again)
// or kEnd.
Outcome ReadWords(Reader& r)
{
    for (;;) {
        if (!NextLine(r))
            return kEnd;
        if (!HasWord(r.line))
            continue;
        if (IsHeaderLine(r.line)) {
            r.pending = true;
            return kHeader;
        }
        if (!r.w.Split(r.line))
            return r.NoMemory();
        if (r.w.count > 0)
            return kLine;
    }
}

// Replaces a text of the record with the word joined to the case's folder.
bool SetFile(Reader& r, char*& target, const char* word)
{
    char* joined = vdm_EnSightLib_JoinBase(r.lib, word);
    if (!joined)
        return false;
    vsy_Free(target);
    target = joined;
    return true;
}

// ---------------------------------------------------------------- FORMAT

Outcome ReadFormat(Reader& r)
{
    const Outcome got = ReadWords(r);
    if (got != kLine)
        return got;
    const Words& w = r.w;
    const int n = w.count;
    if ((n == 2 || n == 3) && Is(w[0], "TYPE:") && Is(w[1], "ENSIGHT") && (n == 2 || Is(w[2], "GOLD"))) {
        r.lib->isGold = n == 3 ? 1 : 0;
        vis_GPropSetValuec(r.lib->gprop, 6, n == 3 ? "Gold" : "6");
        return kDone;
    }
    return kError;
}

// ---------------------------------------------------------------- GEOMETRY

// "model:" [time set [file set]] file [CHANGE_COORDS_ONLY]
Outcome ModelLine(Reader& r)
{
    vdm_EnSightLib* lib = r.lib;
    const Words& w = r.w;
    int n = w.count;
    for (int k = 1; k < n; ++k) {
        if (Is(w[k], "CHANGE_COORDS_ONLY")) {
            n = k + 1;
            break;
        }
    }
    if (n > 1 && Is(w[n - 1], "CHANGE_COORDS_ONLY")) {
        --n;
        lib->changeCoordsOnly = 1;
    }
    if (n < 2)
        return kLine;
    const char* file = w[n - 1];
    if (n == 2) {
        lib->modelTimeSet = lib->modelFileSet = 0;
    } else if (n == 3) {
        if (!ScanInt(w[1], &lib->modelTimeSet))
            return kError;
        lib->modelFileSet = 0;
        if (!std::strchr(file, '*'))
            lib->modelTimeSet = 0;
    } else if (n == 4) {
        if (!ScanInt(w[1], &lib->modelTimeSet) || !ScanInt(w[2], &lib->modelFileSet))
            return kError;
    }
    return SetFile(r, lib->modelFile, file) ? kLine : r.NoMemory();
}

// "measured:" [time set [file set]] file [CHANGE_COORDS_ONLY]
Outcome MeasuredLine(Reader& r)
{
    vdm_EnSightLib* lib = r.lib;
    const Words& w = r.w;
    int n = w.count;
    if (n > 1 && Is(w[n - 1], "CHANGE_COORDS_ONLY")) {
        --n;
        lib->measuredChangeCoordsOnly = 1;
    }
    if (n < 2)
        return kLine;
    if (n == 2) {
        lib->measuredTimeSet = lib->measuredFileSet = 0;
    } else if (n == 3) {
        if (!ScanInt(w[1], &lib->measuredTimeSet))
            return kError;
    } else if (n == 4) {
        if (!ScanInt(w[1], &lib->measuredTimeSet) || !ScanInt(w[2], &lib->measuredFileSet))
            return kError;
    }
    return SetFile(r, lib->measuredFile, w[n - 1]) ? kLine : r.NoMemory();
}

Outcome ReadGeometry(Reader& r)
{
    vdm_EnSightLib* lib = r.lib;
    for (char** text : {&lib->modelFile, &lib->measuredFile, &lib->rigidFile}) {
        vsy_Free(*text);
        *text = nullptr;
    }
    lib->changeCoordsOnly = lib->measuredChangeCoordsOnly = 0;
    for (;;) {
        const Outcome got = ReadWords(r);
        if (got != kLine)
            return got;
        const Words& w = r.w;
        Outcome line = kLine;
        if (Is(w[0], "MODEL:"))
            line = ModelLine(r);
        else if (Is(w[0], "MEASURED:"))
            line = MeasuredLine(r);
        else if (Is(w[0], "RIGID_BODY:") && w.count >= 2)
            line = SetFile(r, lib->rigidFile, w[1]) ? kLine : r.NoMemory();
        if (line != kLine)
            return line;
    }
}

// ---------------------------------------------------------------- TIME

struct TimeState
{
    vdm_EnSightTimeSet* set = nullptr; // the set the lines apply to
    bool hasSteps = false;             // its number of steps was given
    int start = -1;                    // file-number start and increment, kept across sets
    int increment = -1;
};

// A new time set under its number (an earlier set of that number is replaced).
vdm_EnSightTimeSet* NewTimeSet(vdm_EnSightLib* lib, int number, const char* description)
{
    auto* set = static_cast<vdm_EnSightTimeSet*>(vsy_Malloc(sizeof(vdm_EnSightTimeSet)));
    if (!set)
        return nullptr;
    std::memset(set, 0, sizeof *set);
    set->number = number;
    if (description && !(set->description = vsy_StringDup(description))) {
        vsy_Free(set);
        return nullptr;
    }
    void* earlier = nullptr;
    vsy_HashTableLookup(lib->timeSets, number, &earlier);
    vsy_HashTableInsert(lib->timeSets, number, set);
    if (vsy_ObjectError(lib->timeSets)) {
        vsy_Free(set->description);
        vsy_Free(set);
        return nullptr;
    }
    if (earlier) {
        auto* old = static_cast<vdm_EnSightTimeSet*>(earlier);
        vsy_Free(old->description);
        vsy_Free(old->fileNumbers);
        vsy_Free(old->times);
        vsy_Free(old);
    }
    return set;
}

// The set the lines apply to: one without a "time set:" line before it is set 1.
vdm_EnSightTimeSet* CurrentTimeSet(Reader& r, TimeState& t)
{
    if (!t.set) {
        t.set = NewTimeSet(r.lib, 1, nullptr);
        t.hasSteps = false;
    }
    return t.set;
}

// Steps declared by a case, over all its sets, are bounded before anything is allocated.
bool TakeSteps(vdm_EnSightLib* lib, int steps)
{
    if (steps < 0 || steps > VDM_ENSIGHTLIB_MAXSTEPS - lib->caseSteps)
        return false;
    lib->caseSteps += steps;
    return true;
}

// Values of the set (time values or file numbers) from word `first` of the current line on,
// then from the following lines, until the set has them all; every word must be a number.
// kLine when done, or how the section ended.
Outcome ReadValues(Reader& r, vdm_EnSightTimeSet* set, int first, bool times)
{
    int done = 0;
    for (;;) {
        for (int k = first; k < r.w.count; ++k, ++done) {
            float f = 0.0f;
            int v = 0;
            if (times ? !ScanFloat(r.w[k], &f) : !ScanInt(r.w[k], &v))
                return r.Fail(kTimeError);
            if (done < set->numSteps) {
                if (times)
                    set->times[done] = f;
                else
                    set->fileNumbers[done] = v;
            }
        }
        if (done >= set->numSteps)
            return kLine;
        const Outcome got = ReadWords(r);
        if (got != kLine)
            return got;
        first = 0;
    }
}

// The values of the set from the first words of a file.
Outcome ReadValuesFile(Reader& r, vdm_EnSightTimeSet* set, const char* name, bool times)
{
    vdm_EnSightLib* lib = r.lib;
    char* path = vdm_EnSightLib_JoinBase(lib, name);
    if (!path)
        return r.NoMemory();
    const int closed = vdm_EnSightLib_OpenWords(lib, path);
    vsy_Free(path);
    if (closed && set->numSteps > 0)
        return r.Fail(kTimeError);
    Outcome result = kLine;
    for (int k = 0; k < set->numSteps; ++k) {
        const char* word = vdm_EnSightLib_NextWord(lib);
        float f = 0.0f;
        int v = 0;
        if (!word || !*word || (times ? !ScanFloat(word, &f) : !ScanInt(word, &v))) {
            result = r.Fail(kTimeError);
            break;
        }
        if (times)
            set->times[k] = f;
        else
            set->fileNumbers[k] = v;
    }
    vdm_EnSightLib_CloseWords(lib);
    return result;
}

// Once start and increment are both known, they give the set's file numbers.
Outcome GenerateNumbers(Reader& r, TimeState& t)
{
    if (t.start == -1 || t.increment == -1 || !t.set || !t.hasSteps)
        return kLine;
    for (int k = 0; k < t.set->numSteps; ++k) {
        const long long v = t.start + static_cast<long long>(k) * t.increment;
        if (v < INT_MIN || v > INT_MAX)
            return r.Fail(kTimeError);
        t.set->fileNumbers[k] = static_cast<int>(v);
    }
    return kLine;
}

Outcome NumberOfSteps(Reader& r, TimeState& t)
{
    const Words& w = r.w;
    int steps = 0;
    if (w.count < 4 || !ScanInt(w[3], &steps) || !TakeSteps(r.lib, steps))
        return r.Fail(kTimeError);
    vdm_EnSightTimeSet* set = CurrentTimeSet(r, t);
    if (!set)
        return r.NoMemory();
    int* numbers = nullptr;
    float* values = nullptr;
    if (steps > 0) {
        numbers = static_cast<int*>(vsy_MallocArray(steps, sizeof(int)));
        values = static_cast<float*>(vsy_MallocArray(steps, sizeof(float)));
        if (!numbers || !values) {
            vsy_Free(numbers);
            vsy_Free(values);
            return r.NoMemory();
        }
        std::memset(numbers, 0, sizeof(int) * static_cast<std::size_t>(steps));
        std::memset(values, 0, sizeof(float) * static_cast<std::size_t>(steps));
    }
    vsy_Free(set->fileNumbers);
    vsy_Free(set->times);
    set->fileNumbers = numbers;
    set->times = values;
    set->numSteps = steps;
    t.hasSteps = true;
    return kLine;
}

// Values need a set whose number of steps was given.
vdm_EnSightTimeSet* SetWithSteps(Reader& r, TimeState& t)
{
    return t.set && t.hasSteps ? t.set : nullptr;
}

// "time values: ..." / "filename numbers: ..." on lines, or "time values file: name" /
// "filename numbers file: name" from a file (the second word without its colon and a third
// word other than "FILE:": ignored). False when the line is none of these.
bool ValuesLine(Reader& r, TimeState& t, bool times, Outcome* result)
{
    const Words& w = r.w;
    const int n = w.count;
    const char* listed = times ? "VALUES:" : "NUMBERS:";
    const char* filed = times ? "VALUES" : "NUMBERS";
    const bool list = n >= 2 && Is(w[1], listed);
    if (!list && !(n >= 2 && Is(w[1], filed)))
        return false;
    *result = kLine;
    if (!list && (n < 3 || !Is(w[2], "FILE:")))
        return true;
    vdm_EnSightTimeSet* set = SetWithSteps(r, t);
    if (!set)
        *result = r.Fail(kTimeError);
    else
        *result = list ? ReadValues(r, set, 2, times) : ReadValuesFile(r, set, n >= 4 ? w[3] : "", times);
    return true;
}

Outcome TimeLine(Reader& r, TimeState& t)
{
    const Words& w = r.w;
    const int n = w.count;
    const bool time = Is(w[0], "TIME");
    if (time || Is(w[0], "FILENAME")) {
        Outcome result = kLine;
        if (ValuesLine(r, t, time, &result))
            return result;
    }
    if (time) {
        if (n < 2 || !Is(w[1], "SET:"))
            return kError;
        int number = 0;
        if (n < 3 || !ScanInt(w[2], &number))
            return r.Fail(kTimeError);
        t.set = NewTimeSet(r.lib, number, n >= 4 ? w[3] : nullptr);
        t.hasSteps = false;
        return t.set ? kLine : r.NoMemory();
    }
    if (Is(w[0], "FILENAME")) {
        // "filename start number: n" and "filename increment: n".
        const bool start = n >= 2 && Is(w[1], "START");
        if (!start && !(n >= 2 && Is(w[1], "INCREMENT:")))
            return kError;
        const int at = start ? 3 : 2;
        if (n <= at || !ScanInt(w[at], start ? &t.start : &t.increment))
            return r.Fail(kTimeError);
        return GenerateNumbers(r, t);
    }
    if (Is(w[0], "NUMBER"))
        return NumberOfSteps(r, t);
    return kLine;
}

Outcome ReadTime(Reader& r)
{
    TimeState t;
    for (;;) {
        const Outcome got = ReadWords(r);
        if (got != kLine)
            return got;
        const Outcome line = TimeLine(r, t);
        if (line != kLine)
            return line;
    }
}

// ---------------------------------------------------------------- FILE

vdm_EnSightFileSet* NewFileSet(vdm_EnSightLib* lib, int number)
{
    auto* set = static_cast<vdm_EnSightFileSet*>(vsy_Malloc(sizeof(vdm_EnSightFileSet)));
    if (!set)
        return nullptr;
    std::memset(set, 0, sizeof *set);
    set->number = number;
    void* earlier = nullptr;
    vsy_HashTableLookup(lib->fileSets, number, &earlier);
    vsy_HashTableInsert(lib->fileSets, number, set);
    if (vsy_ObjectError(lib->fileSets)) {
        vsy_Free(set);
        return nullptr;
    }
    if (earlier) {
        auto* old = static_cast<vdm_EnSightFileSet*>(earlier);
        vsy_Free(old->indices);
        vsy_Free(old->stepCounts);
        vsy_Free(old);
    }
    return set;
}

// Appends a value to one of the set's arrays, doubling it when full.
bool Append(int*& array, int& count, int& cap, int value)
{
    if (count == cap) {
        const int grown = cap > 0 ? 2 * cap : 8;
        int* a = static_cast<int*>(vsy_ReallocArray(array, grown, sizeof(int)));
        if (!a)
            return false;
        array = a;
        cap = grown;
    }
    array[count++] = value;
    return true;
}

Outcome ReadFileSets(Reader& r)
{
    vdm_EnSightFileSet* set = nullptr;
    for (;;) {
        const Outcome got = ReadWords(r);
        if (got != kLine)
            return got;
        const Words& w = r.w;
        const int n = w.count;
        if (n < 3)
            continue;
        const bool setLine = Is(w[0], "FILE") && Is(w[1], "SET:");
        const bool countLine = Is(w[0], "NUMBER") && n > 3;
        const bool indexLine = Is(w[0], "FILENAME") && Is(w[1], "INDEX:");
        if (!setLine && !countLine && !indexLine)
            continue;
        int value = 0;
        if (!ScanInt(w[countLine ? 3 : 2], &value))
            return r.Fail(kFileError);
        // Entries before the section's first "file set:" line belong to set 1.
        if (setLine || !set)
            set = NewFileSet(r.lib, setLine ? value : 1);
        if (!set)
            return r.NoMemory();
        if (countLine) {
            if (!TakeSteps(r.lib, value))
                return r.Fail(kFileError);
            if (!Append(set->stepCounts, set->numStepCounts, set->countCap, value))
                return r.NoMemory();
            set->totalSteps += value;
        } else if (indexLine) {
            if (!Append(set->indices, set->numIndices, set->indexCap, value))
                return r.NoMemory();
        }
    }
}

// ---------------------------------------------------------------- VARIABLE

struct VarForm
{
    int kind;
    int locationWord; // index of the location word
    int header;       // words before the sets
    int least;        // fewest words of the line
    int complex;
};

// The form of a variable line by its first words; false for a line that defines none.
bool VariableForm(const Words& w, VarForm* form)
{
    const int n = w.count;
    if (Is(w[0], "SCALAR") || Is(w[0], "VECTOR")) {
        *form = {Is(w[0], "SCALAR") ? VDM_ENSIGHTLIB_SCALAR : VDM_ENSIGHTLIB_VECTOR, 2, 3, 5, 0};
        return true;
    }
    // Asymmetric tensors: "nsym", and "asym" as EnSight Gold files write them.
    if (Is(w[0], "TENSOR") && n >= 2 && (Is(w[1], "SYMM") || Is(w[1], "NSYM") || Is(w[1], "ASYM"))) {
        *form = {Is(w[1], "SYMM") ? VDM_ENSIGHTLIB_TENSOR : VDM_ENSIGHTLIB_TENSORASYM, 3, 4, 6, 0};
        return true;
    }
    if (Is(w[0], "COMPLEX") && n >= 2 && (Is(w[1], "SCALAR") || Is(w[1], "VECTOR"))) {
        *form = {Is(w[1], "SCALAR") ? VDM_ENSIGHTLIB_SCALAR : VDM_ENSIGHTLIB_VECTOR, 3, 4, 7, 1};
        return true;
    }
    return false;
}

Outcome VariableLine(Reader& r)
{
    vdm_EnSightLib* lib = r.lib;
    const Words& w = r.w;
    const int n = w.count;
    VarForm form;
    if (!VariableForm(w, &form))
        return kLine;
    if (form.locationWord >= n)
        return r.Fail(kVariableError);
    const char* where = w[form.locationWord];
    int location = 0;
    if (Begins(where, "NODE")) {
        location = VDM_ENSIGHTLIB_NODE;
    } else if (Begins(where, "ELEMENT")) {
        location = VDM_ENSIGHTLIB_ELEMENT;
    } else if (Begins(where, "MEASURED") && form.kind <= VDM_ENSIGHTLIB_VECTOR) {
        location = VDM_ENSIGHTLIB_MEASURED;
        ++form.header;
        ++form.least;
    } else {
        return kLine;
    }
    // The sets stand between the header words and the trailing words (a complex line needs
    // all four of its trailing words).
    const int trailing = form.complex ? 4 : 2;
    const int sets = n - form.header - trailing;
    if (n < form.least || sets < 0)
        return r.Fail(kVariableError);
    int timeSet = 0, fileSet = 0;
    if (sets >= 1 && !ScanInt(w[form.header], &timeSet))
        return r.Fail(kVariableError);
    if (sets >= 2 && !ScanInt(w[form.header + 1], &fileSet))
        return r.Fail(kVariableError);
    int hasFrequency = 0;
    float frequency = 0.0f;
    if (form.complex && !Is(w[n - 1], "UNDEFINED")) {
        if (!ScanFloat(w[n - 1], &frequency))
            return r.Fail(kVariableError);
        hasFrequency = 1;
    }

    auto* var = static_cast<vdm_EnSightVar*>(vsy_Malloc(sizeof(vdm_EnSightVar)));
    if (!var)
        return r.NoMemory();
    std::memset(var, 0, sizeof *var);
    var->kind = form.kind;
    var->location = location;
    var->complex = form.complex;
    var->timeSet = timeSet;
    var->fileSet = fileSet;
    var->hasFrequency = hasFrequency;
    var->frequency = frequency;
    var->description = vsy_StringDup(w[n - trailing]);
    var->file = vdm_EnSightLib_JoinBase(lib, w[n - trailing + 1]);
    if (form.complex)
        var->imagFile = vdm_EnSightLib_JoinBase(lib, w[n - 2]);
    bool stored = var->description && var->file && (!form.complex || var->imagFile);
    if (stored) {
        vsy_HashTableInsert(lib->variables, lib->numVariables + 1, var);
        stored = vsy_ObjectError(lib->variables) == 0;
    }
    if (!stored) {
        vsy_Free(var->description);
        vsy_Free(var->file);
        vsy_Free(var->imagFile);
        vsy_Free(var);
        return r.NoMemory();
    }
    ++lib->numVariables;
    if (form.complex)
        vsy_StringReplaceChar(var->description, ' ', '_');
    if (var->timeSet == 0 && std::strchr(var->file, '*'))
        var->timeSet = 1;
    if (form.kind != VDM_ENSIGHTLIB_SCALAR && location == VDM_ENSIGHTLIB_NODE)
        lib->nodeVectors = 1;
    if (form.kind != VDM_ENSIGHTLIB_SCALAR && location == VDM_ENSIGHTLIB_ELEMENT)
        lib->elemVectors = 1;
    return kLine;
}

Outcome ReadVariables(Reader& r)
{
    for (;;) {
        const Outcome got = ReadWords(r);
        if (got != kLine)
            return got;
        const Outcome line = VariableLine(r);
        if (line != kLine)
            return line;
    }
}

// The section a header line starts (by the beginning of its first word, case-sensitively).
Outcome ReadSection(Reader& r)
{
    const char* p = r.line;
    while (IsSeparator(*p))
        ++p;
    if (std::strncmp(p, "FORMAT", 6) == 0)
        return ReadFormat(r);
    if (std::strncmp(p, "GEOMETRY", 8) == 0)
        return ReadGeometry(r);
    if (std::strncmp(p, "VARIABLE", 8) == 0)
        return ReadVariables(r);
    if (std::strncmp(p, "TIME", 4) == 0)
        return ReadTime(r);
    if (std::strncmp(p, "FILE", 4) == 0)
        return ReadFileSets(r);
    return kDone;
}

} // namespace

int vdm_EnSightLib_ReadCase(vdm_EnSightLib* lib, const char* path)
{
    Reader r;
    r.lib = lib;
    r.stream = vdm_EnSightStreamBegin();
    if (!r.stream) {
        lib->errorCode = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kName, SYS_ERROR_MEMORY, "Creation Failure");
        return 1;
    }
    vdm_EnSightStreamSetFile(r.stream, lib->caseFile);
    vdm_EnSightStreamSetFormat(r.stream, VDM_ENSIGHTSTREAM_ASCII);
    Outcome outcome = kDone;
    while (NextLine(r)) {
        outcome = ReadSection(r);
        if (outcome == kEnd || outcome == kError)
            break;
        if (r.w.memory)
            r.memory = true;
    }
    vdm_EnSightStreamEnd(r.stream);
    if (r.w.memory)
        r.memory = true;
    if (r.memory) {
        lib->errorCode = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kName, SYS_ERROR_MEMORY, "Creation Failure");
        return 1;
    }
    if (outcome != kError)
        return 0;
    lib->errorCode = SYS_ERROR_FILE;
    if (r.error)
        vsy_ErrorReport(kName, SYS_ERROR_FILE, r.error);
    vsy_ErrorReportf(kName, SYS_ERROR_FILE, "Error reading file= %s", path);
    return 1;
}

char* vdm_EnSightLib_JoinBase(const vdm_EnSightLib* lib, const char* name)
{
    int relative = 1;
    vsy_PathIsRelative(name, &relative);
    const char* base = lib->baseName ? lib->baseName : "";
    if (!relative || base[0] == '\0')
        return vsy_StringDup(name);
    const std::size_t nb = std::strlen(base);
    const std::size_t nn = std::strlen(name);
    const bool slash = base[nb - 1] == '/' || base[nb - 1] == '\\';
    char* joined = static_cast<char*>(vsy_Malloc(nb + nn + 2));
    if (!joined)
        return nullptr;
    std::memcpy(joined, base, nb);
    std::size_t at = nb;
    if (!slash)
        joined[at++] = '/';
    std::memcpy(joined + at, name, nn + 1);
    return joined;
}

int vdm_EnSightLib_FileName(const char* pattern, int number, char** name)
{
    *name = nullptr;
    const char* star = std::strchr(pattern, '*');
    if (!star) {
        *name = vsy_StringDup(pattern);
        return 0;
    }
    int run = 0;
    while (star[run] == '*')
        ++run;
    char digits[32] = "";
    if (run <= 10)
        vsy_StringFormat(digits, sizeof digits, "%0*d", run, number);
    const std::size_t total = std::strlen(pattern);
    const char* rest = pattern[total - 1] == '*' ? "" : star + run;
    const std::size_t prefix = static_cast<std::size_t>(star - pattern);
    const std::size_t nd = std::strlen(digits);
    const std::size_t nr = std::strlen(rest);
    char* out = static_cast<char*>(vsy_Malloc(prefix + nd + nr + 1));
    if (!out)
        return run;
    std::memcpy(out, pattern, prefix);
    std::memcpy(out + prefix, digits, nd);
    std::memcpy(out + prefix + nd, rest, nr + 1);
    *name = out;
    return run;
}

int vdm_EnSightLib_OpenWords(vdm_EnSightLib* lib, const char* path)
{
    vdm_EnSightLib_CloseWords(lib);
    lib->wordFile = vsy_FileOpen(path, "rb");
    if (!lib->wordFile)
        return 1;
    lib->wordStream = vdm_EnSightStreamBegin();
    if (!lib->wordStream) {
        vdm_EnSightLib_CloseWords(lib);
        return 1;
    }
    vdm_EnSightStreamSetFile(lib->wordStream, lib->wordFile);
    vdm_EnSightStreamSetFormat(lib->wordStream, VDM_ENSIGHTSTREAM_ASCII);
    return 0;
}

const char* vdm_EnSightLib_NextWord(vdm_EnSightLib* lib)
{
    for (;;) {
        if (!lib->wordStream)
            return "";
        if (lib->wordLine) {
            const char* line = lib->wordLine;
            std::int64_t at = lib->wordCursor;
            while (at < lib->wordLength && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            if (at < lib->wordLength) {
                std::int64_t end = at;
                while (end < lib->wordLength && line[end] != ' ' && line[end] != '\t')
                    ++end;
                const std::int64_t n = end - at;
                if (n + 1 > lib->wordCap) {
                    char* grown = static_cast<char*>(vsy_Realloc(lib->word, static_cast<std::size_t>(n + 1)));
                    if (!grown) {
                        vdm_EnSightLib_CloseWords(lib);
                        return "";
                    }
                    lib->word = grown;
                    lib->wordCap = n + 1;
                }
                std::memcpy(lib->word, line + at, static_cast<std::size_t>(n));
                lib->word[n] = '\0';
                lib->wordCursor = end;
                return lib->word;
            }
            lib->wordLine = nullptr;
        }
        std::int64_t length = 0;
        if (vdm_EnSightStreamReadLine(lib->wordStream, &lib->wordLine, &length) != 0) {
            vdm_EnSightLib_CloseWords(lib);
            return "";
        }
        // A line ends at its first '#' or carriage return.
        std::int64_t cut = 0;
        while (cut < length && lib->wordLine[cut] != '#' && lib->wordLine[cut] != '\r' && lib->wordLine[cut] != '\0')
            ++cut;
        lib->wordLength = cut;
        lib->wordCursor = 0;
    }
}

void vdm_EnSightLib_CloseWords(vdm_EnSightLib* lib)
{
    if (lib->wordStream) {
        vdm_EnSightStreamEnd(lib->wordStream);
        lib->wordStream = nullptr;
    }
    if (lib->wordFile) {
        std::fclose(lib->wordFile);
        lib->wordFile = nullptr;
    }
    lib->wordLine = nullptr;
    lib->wordLength = 0;
    lib->wordCursor = 0;
}
