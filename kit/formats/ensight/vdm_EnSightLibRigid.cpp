// Rigid bodies of EnSight cases: the rigid-body file that assigns parts to Euler transform
// sets, the Euler transform ("eet") files, the transform of a part at a state and the two
// datasets they give: moved node positions and rotation angle vectors.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/formats/ensight/vdm_EnSightLibInternal.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"

namespace {

// Reporter names for vsy_ErrorReport: kOpen for each failure while reading the rigid-body and eet
// files through Fail, kRead for failures while a dataset is being built.
const char* const kOpen = "vdm_EnSightLibOpen";
const char* const kRead = "vdm_EnSightLibReadDataset";
const double kPi = 3.141592653589793;

// The raw bit pattern of a float, used as the integer key of time values in rigidTimes and in each
// eet set, so a state's time finds a row only when its bits match exactly: 1.0f and 1.0000001f are
// different keys.
std::uint32_t Bits(float v)
{
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Records the code on the library and reports it under kOpen, then returns 1 rather than the code,
// which is the failure value the readers here pass up.
int Fail(vdm_EnSightLib* lib, int code, const std::string& text)
{
    lib->errorCode = code;
    vsy_ErrorReport(kOpen, code, text.c_str());
    return 1;
}

// A text line of at most 255 characters; false at the end of the file.
bool Line(std::FILE* f, std::string& line)
{
    char buffer[256];
    if (!std::fgets(buffer, sizeof buffer, f))
        return false;
    line = buffer;
    // fgets stops after 255 characters, so a full buffer without a newline means the line went on;
    // the loop then consumes the rest up to and including its newline.
    if (line.size() == 255 && line.back() != '\n') {
        // The rest of an over-long line is passed over.
        int c = 0;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {
        }
    }
    // Both '\n' and '\r' are stripped, so files with CRLF line ends read the same as LF ones.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return true;
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])))
            ++at;
        const std::size_t start = at;
        while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])))
            ++at;
        if (at > start)
            words.push_back(line.substr(start, at - start));
    }
    return words;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Accepts any number sscanf reads as a float, such as "2", "2.0" or "1e3"; text after the number
// is ignored, so "2abc" gives 2, and only a word that does not begin with a number fails.
bool Real(const std::string& word, float* out)
{
    return std::sscanf(word.c_str(), "%e", out) == 1;
}

void Identity(float* m)
{
    // k % 5 == 0 hits 0, 5, 10 and 15, the diagonal of a row-major 4 x 4.
    for (int k = 0; k < 16; ++k)
        m[k] = k % 5 == 0 ? 1.0f : 0.0f;
}

// c = a · b, 4 x 4 row by row.
void Mat4Mult(const float* a, const float* b, float* c)
{
    // The result goes to a local array first, so c may be the same array as a or b, as in ReadV2's
    // Mat4Mult(T, matrix, matrix).
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = sum;
        }
    std::memcpy(c, r, sizeof r);
}

std::string JoinBase(const vdm_EnSightLib* lib, const std::string& name)
{
    // A name is joined to baseName only when it is relative and a base is set: base "run/case"
    // with "body.eet" gives "run/case/body.eet", while "/data/body.eet" stays as it is.
    if (!lib->baseName || lib->baseName[0] == '\0' || name.empty() || name[0] == '/')
        return name;
    return std::string(lib->baseName) + "/" + name;
}

vdm_EnSightRigid* NewRigid()
{
    // A new entry is zeroed, then given factor 1, order "xyz" and identity pre and post matrices;
    // null without memory.
    auto* r = static_cast<vdm_EnSightRigid*>(vsy_Malloc(sizeof(vdm_EnSightRigid)));
    if (!r)
        return nullptr;
    std::memset(r, 0, sizeof *r);
    r->factor = 1.0f;
    std::strcpy(r->rotationOrder, "xyz");
    Identity(r->preMatrix);
    Identity(r->postMatrix);
    return r;
}

void Copy(char* to, std::size_t size, const std::string& from)
{
    // Copies at most size - 1 characters and always terminates, so size must be at least 1.
    const std::size_t n = std::min(size - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// The part numbers of a part list: blanks removed, commas as separators, up to 20 items,
// each a number or a range a-b. Ranges are bounded so that a hostile list cannot make
// billions of copies.
bool PartList(const std::string& text, std::vector<int>& parts)
{
    std::string list;
    // Blanks are dropped and commas become the separators Words splits at: "1, 3-5" becomes "1
    // 3-5", the words "1" and "3-5".
    for (char c : text)
        if (c != ' ' && c != '\t')
            list += c == ',' ? ' ' : c;
    int items = 0;
    for (const std::string& item : Words(list)) {
        // Items past the twentieth are ignored without an error.
        if (++items > 20)
            break;
        int a = 0, b = 0;
        char dash = 0;
        // "3-5" reads 3, '-', 5 and stores 3, 4 and 5; a lone "-2" reads one number and is stored
        // as part -2; an item whose separator is not '-' falls to the single-number branch and
        // keeps only its leading number.
        if (std::sscanf(item.c_str(), "%d%c%d", &a, &dash, &b) == 3 && dash == '-') {
            // "5-3" is rejected; the span is taken in long long so that b - a cannot overflow for
            // extreme values.
            if (b < a || static_cast<long long>(b) - a > 100000)
                return false;
            for (int p = a; p <= b; ++p)
                parts.push_back(p);
        } else if (std::sscanf(item.c_str(), "%d", &a) == 1) {
            parts.push_back(a);
        } else {
            return false;
        }
    }
    return true;
}

// Stores an entry: by name, or one copy per part of its list; reads its eet file first when
// its title is new.
int Store(vdm_EnSightLib* lib, vdm_EnSightRigid* r, const std::string& part)
{
    void* known = nullptr;
    // eetSets is keyed by title; an unknown title makes the entry's own eet file be read, and that
    // file adds every title it lists.
    vsy_DictionaryLookup(lib->eetSets, r->eetTitle, &known);
    // ReadEet has already set the error; the entry is freed because Store takes ownership of r on
    // every path.
    if (!known && vdm_EnSightLib_ReadEet(lib, r->eetFile) != 0) {
        vsy_Free(r);
        return 1;
    }
    // With a NAMES header (kind 1) the entry is kept whole under its part name; an earlier entry
    // with the same name is freed and replaced.
    if (lib->rigidPartKind == 1) {
        Copy(r->partName, sizeof r->partName, part);
        void* old = nullptr;
        vsy_DictionaryLookup(lib->rigidByName, r->partName, &old);
        vsy_Free(old);
        vsy_DictionaryInsert(lib->rigidByName, r->partName, r);
        return 0;
    }
    // Otherwise the part text is a number list and each number gets its own copy in rigidByPart.
    std::vector<int> parts;
    if (!PartList(part, parts)) {
        vsy_Free(r);
        return Fail(lib, SYS_ERROR_FORMAT, "token error detected");
    }
    for (int number : parts) {
        vdm_EnSightRigid* copy = NewRigid();
        // Copies stored before a memory failure stay in the table; only r is freed here.
        if (!copy) {
            vsy_Free(r);
            return Fail(lib, SYS_ERROR_MEMORY, "Rigid body");
        }
        *copy = *r;
        // The struct copy carries every field of r, and only the part number differs.
        copy->partNumber = number;
        void* old = nullptr;
        // A part number given twice keeps the later entry; the earlier copy is freed.
        vsy_HashTableLookup(lib->rigidByPart, number, &old);
        vsy_Free(old);
        vsy_HashTableInsert(lib->rigidByPart, number, copy);
    }
    vsy_Free(r);
    return 0;
}

// The quoted fields of a version-1 entry line.
std::vector<std::string> Quoted(const std::string& line)
{
    // Only text between pairs of double quotes is kept, an unmatched last quote is ignored, and
    // each field is cut to 79 characters: "1" "a.eet" "wheel" "2.0" gives four fields.
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = line.find('"', at);
        if (open == std::string::npos)
            break;
        const std::size_t close = line.find('"', open + 1);
        if (close == std::string::npos)
            break;
        fields.push_back(line.substr(open + 1, std::min<std::size_t>(close - open - 1, 79)));
        at = close + 1;
    }
    return fields;
}

bool HasAxes(const std::string& s)
{
    // Tells a rotation-order field from a number in 11-field entries: true when x, y and z all
    // occur in the text.
    return s.find('x') != std::string::npos && s.find('y') != std::string::npos && s.find('z') != std::string::npos;
}

int ReadV1(vdm_EnSightLib* lib, std::FILE* f, int count)
{
    for (int e = 0; e < count; ++e) {
        std::string line;
        if (!Line(f, line))
            return Fail(lib, SYS_ERROR_FORMAT, "Invalid rigid body format file");
        const std::vector<std::string> q = Quoted(line);
        const std::size_t n = q.size();
        // The field counts mean part, eet file and title (3), then factor (4), factor and origin
        // (7), factor, order and three angles (8), or factor with order, angles and origin in
        // either order (11).
        if (n != 3 && n != 4 && n != 7 && n != 8 && n != 11)
            return Fail(lib, SYS_ERROR_FORMAT, "Invalid number of tokens detected");
        vdm_EnSightRigid* r = NewRigid();
        if (!r)
            return Fail(lib, SYS_ERROR_MEMORY, "Rigid body");
        Copy(r->eetFile, sizeof r->eetFile, q[1]);
        Copy(r->eetTitle, sizeof r->eetTitle, q[2]);
        bool ok = true;
        // ok latches false at the first bad number; the && then skips reading the fields that
        // follow.
        const auto real = [&](std::size_t k, float* out) { ok = ok && Real(q[k], out); };
        const auto angles = [&](std::size_t first) {
            for (int k = 0; k < 3; ++k) {
                real(first + static_cast<std::size_t>(k), &r->angles[k]);
                // Angles are given in degrees and kept in radians: 90 becomes 1.5708.
                r->angles[k] = static_cast<float>(r->angles[k] * kPi / 180.0);
            }
        };
        if (n >= 4)
            real(3, &r->factor);
        if (n == 7) {
            for (int k = 0; k < 3; ++k)
                real(4 + static_cast<std::size_t>(k), &r->origin[k]);
        } else if (n == 8) {
            Copy(r->rotationOrder, sizeof r->rotationOrder, q[4]);
            angles(5);
        } else if (n == 11) {
            if (HasAxes(q[4])) {
                Copy(r->rotationOrder, sizeof r->rotationOrder, q[4]);
                angles(5);
                for (int k = 0; k < 3; ++k)
                    real(8 + static_cast<std::size_t>(k), &r->origin[k]);
            } else if (HasAxes(q[7])) {
                for (int k = 0; k < 3; ++k)
                    real(4 + static_cast<std::size_t>(k), &r->origin[k]);
                Copy(r->rotationOrder, sizeof r->rotationOrder, q[7]);
                angles(8);
            } else {
                ok = false;
            }
        }
        if (!ok) {
            vsy_Free(r);
            return Fail(lib, SYS_ERROR_FORMAT, "token error detected");
        }
        // q[0] is the part name or part list, according to rigidPartKind; Store owns r from here
        // on.
        if (Store(lib, r, q[0]) != 0)
            return 1;
    }
    return 0;
}

// A line with a word, skipping those without (a '#' ends a line's words).
bool WordLine(std::FILE* f, std::string& line)
{
    while (Line(f, line)) {
        // The comment is cut from the returned line too, so callers never see text after '#';
        // blank and comment-only lines are skipped.
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        if (!Words(line).empty())
            return true;
    }
    return false;
}

// Tokens split at blanks and ':' outside double quotes; quotes group and are dropped.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> tokens;
    std::string token;
    // any records that a quote was seen, so "" yields an empty token; EUL: "a b.eet" wheel gives
    // EUL, a b.eet and wheel, and Tx: 5 gives Tx and 5.
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == ':')) {
            if (any || !token.empty())
                tokens.push_back(token);
            token.clear();
            any = false;
        } else {
            token += c;
        }
    }
    if (any || !token.empty())
        tokens.push_back(token);
    return tokens;
}

int ReadV2(vdm_EnSightLib* lib, std::FILE* f, int count, const char* file)
{
    // An entry is a line with the quoted part, a line with its transform count and that many
    // transform lines; lines without words are skipped everywhere.
    const std::string nameError = std::string("Error reading name, file= ") + file;
    for (int e = 0; e < count; ++e) {
        std::string line;
        if (!WordLine(f, line))
            return Fail(lib, SYS_ERROR_FORMAT, std::string("Premature end of file detected, file= ") + file);
        const std::vector<std::string> q = Quoted(line);
        // The part is the first quoted field, or empty when the line has none.
        const std::string part = q.empty() ? "" : q[0];
        int transforms = 0;
        if (!WordLine(f, line) || std::sscanf(line.c_str(), "%d", &transforms) != 1 || transforms < 0)
            return Fail(lib, SYS_ERROR_FORMAT, nameError);
        vdm_EnSightRigid* r = NewRigid();
        if (!r)
            return Fail(lib, SYS_ERROR_MEMORY, "Rigid body");
        // Transforms before the EUL line build preMatrix and those after it build postMatrix; each
        // one left-multiplies, so "TX 1" then "SX 2" give S·T and take x to 2(x + 1).
        float* matrix = r->preMatrix;
        for (int t = 0; t < transforms; ++t) {
            if (!WordLine(f, line)) {
                vsy_Free(r);
                return Fail(lib, SYS_ERROR_FORMAT, nameError);
            }
            const std::vector<std::string> tok = Tokens(line);
            // A line whose words are only ':' gives no tokens, yet it still uses up one of the
            // count.
            if (tok.empty())
                continue;
            const std::string first = Upper(tok[0]);
            float value = 0.0f;
            const bool hasValue = tok.size() >= 2 && Real(tok[1], &value);
            float T[16];
            Identity(T);
            bool apply = true;
            if (first == "EUL") {
                Copy(r->eetFile, sizeof r->eetFile, tok.size() >= 2 ? tok[1] : "");
                Copy(r->eetTitle, sizeof r->eetTitle, tok.size() >= 3 ? tok[2] : "");
                matrix = r->postMatrix;
                // The EUL line only names the eet file and title and switches to postMatrix; it
                // adds no matrix.
                apply = false;
            } else if (first[0] == 'M') {
                // A matrix by columns: this line's four numbers, then three lines of four.
                float column[4][4] = {};
                bool ok = tok.size() >= 5;
                for (int k = 0; ok && k < 4; ++k)
                    ok = Real(tok[static_cast<std::size_t>(1 + k)], &column[0][k]);
                for (int c = 1; ok && c < 4; ++c) {
                    ok = WordLine(f, line) && std::sscanf(line.c_str(), "%e %e %e %e", &column[c][0], &column[c][1],
                                                          &column[c][2], &column[c][3]) == 4;
                }
                if (!ok) {
                    vsy_Free(r);
                    return Fail(lib, SYS_ERROR_FORMAT, nameError);
                }
                // The file gives the matrix column by column, so column[c][row] goes to row-major
                // T[4 row + c], and the fourth column read holds the translation.
                for (int c = 0; c < 4; ++c)
                    for (int row = 0; row < 4; ++row)
                        T[4 * row + c] = column[c][row];
            } else if ((first == "TX" || first == "TY" || first == "TZ") && hasValue) {
                // first[1] - 'X' is 0, 1 or 2, so the value lands in column 3 of that row: "TY 2"
                // sets T[7] = 2.
                T[4 * (first[1] - 'X') + 3] = value;
            } else if ((first == "SX" || first == "SY" || first == "SZ") && hasValue) {
                // 5 k gives the diagonal places 0, 5 and 10.
                T[5 * (first[1] - 'X')] = value;
            } else if (first.size() >= 2 && first[0] == 'R' && first[1] >= 'X' && first[1] <= 'Z' && hasValue) {
                // "RX" in degrees; a longer token beginning with "RX" in radians.
                const bool radians = first.size() > 2 && first[1] == 'X';
                if (first.size() > 2 && !radians) {
                    apply = false;
                } else {
                    const double a = radians ? value : value * kPi / 180.0;
                    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
                    if (first[1] == 'X') {
                        // Right-handed rotations on column vectors: 90 degrees about Z gives rows
                        // (0, -1) and (1, 0) in the top-left block and takes (1, 0, 0) to (0, 1,
                        // 0).
                        T[5] = c, T[6] = -s, T[9] = s, T[10] = c;
                    } else if (first[1] == 'Y') {
                        T[0] = c, T[2] = s, T[8] = -s, T[10] = c;
                    } else {
                        T[0] = c, T[1] = -s, T[4] = s, T[5] = c;
                    }
                }
            } else {
                apply = false; // an unknown transform line still counts
            }
            if (apply)
                Mat4Mult(T, matrix, matrix);
        }
        // Store takes r whether it succeeds or fails.
        if (Store(lib, r, part) != 0)
            return 1;
    }
    return 0;
}

void EndSet(void* value)
{
    // A set maps a time's bits to an 8-float row from vsy_MallocArray; the rows are freed, then
    // the table.
    auto* table = static_cast<vsy_HashTable*>(value);
    vsy_HashTableForEach(table, vsy_Free);
    vsy_HashTableEnd(table);
}

bool MakeTables(vdm_EnSightLib* lib)
{
    // Each entry point calls this, so the tables exist whichever is called first; a table already
    // made is kept, and false means one could not be created.
    if (!lib->rigidByPart)
        lib->rigidByPart = vsy_HashTableBegin();
    if (!lib->rigidByName)
        lib->rigidByName = vsy_DictionaryBegin();
    if (!lib->eetSets)
        lib->eetSets = vsy_DictionaryBegin();
    if (!lib->rigidTimes) {
        lib->rigidTimes = vsy_IntHashBegin();
        if (lib->rigidTimes)
            vsy_IntHashSetParami(lib->rigidTimes, 1, -1);
    }
    if (!lib->transformCache)
        lib->transformCache = vsy_DictionaryBegin();
    return lib->rigidByPart && lib->rigidByName && lib->eetSets && lib->rigidTimes && lib->transformCache;
}

// The part of a node, parts given to nodes from their elements first when needed; -1 (and
// the report) when a node lies in elements of two parts.
int NodePart(vdm_EnSightLib* lib, vdm_EnSightLib* root, int node, bool* assigned)
{
    // Part 0 means the node has no part yet; the first time that happens in a read, one pass over
    // all elements gives each node the part of its elements, and *assigned keeps that pass from
    // running twice even when nodes stay at 0.
    int part = 0;
    vis_ConnectNodeAssoc(lib->connect, VIS_ASSOC_PART, 1, &node, &part);
    if (part != 0 || *assigned)
        return part;
    *assigned = true;
    int maxnode = 0;
    vis_ConnectMaxElemNode(lib->connect, &maxnode);
    // Sized for the element with the most nodes, and at least 1.
    std::vector<int> nodes(static_cast<std::size_t>(maxnode > 0 ? maxnode : 1));
    for (int e = 1; e <= lib->numElems; ++e) {
        int epart = 0, n = 0;
        vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_PART, 1, &e, &epart);
        vis_ConnectElemNode(lib->connect, e, &n, nodes.data());
        for (int k = 0; k < n; ++k) {
            const int v = nodes[static_cast<std::size_t>(k)];
            // Node indices outside 1..numNodes are passed over.
            if (v < 1 || v > lib->numNodes)
                continue;
            int held = 0;
            vis_ConnectNodeAssoc(lib->connect, VIS_ASSOC_PART, 1, &v, &held);
            // A node already holding another part, whether from this pass or from before, makes
            // the read fail.
            if (held != 0 && held != epart) {
                // The case file stays open: the library closes it once, at Close.
                lib->errorCode = SYS_ERROR_FORMAT;
                vsy_ErrorReportf(kRead, SYS_ERROR_FORMAT, "Node index= %d belongs to more than one rigid body", v);
                (void)root;
                return -1;
            }
            vis_ConnectSetNodeAssoc(lib->connect, VIS_ASSOC_PART, v, epart);
        }
    }
    vis_ConnectNodeAssoc(lib->connect, VIS_ASSOC_PART, 1, &node, &part);
    return part;
}

} // namespace

int vdm_EnSightLib_ReadRigid(vdm_EnSightLib* lib, const char* file)
{
    // Expected layout: a header whose first three words are EnSight Rigid Body in any case, an
    // optional "version n" line, a NAMES or NUMBERS line, the entry count, then the entries of
    // that version.
    if (!MakeTables(lib))
        return Fail(lib, SYS_ERROR_MEMORY, "Rigid body");
    std::FILE* f = vsy_FileOpen(file, "r");
    if (!f)
        return Fail(lib, SYS_ERROR_FILE, std::string("File ") + file + " not found");
    const std::string premature = std::string("Premature end of file detected, file= ") + file;
    int rc = 0;
    std::string line;
    std::vector<std::string> w;
    int count = 0;
    if (!Line(f, line)) {
        rc = Fail(lib, SYS_ERROR_FORMAT, premature);
    } else if (w = Words(line), w.size() < 3 || Upper(w[0]) != "ENSIGHT" || Upper(w[1]) != "RIGID" ||
                                    Upper(w[2]) != "BODY") {
        rc = Fail(lib, SYS_ERROR_FORMAT, "Invalid rigid body format file header");
    } else if (!Line(f, line)) {
        rc = Fail(lib, SYS_ERROR_FORMAT, premature);
    } else {
        // The version stays 1 unless the file says exactly 2.0; 1.5 or 3 also read as version 1.
        lib->rigidVersion = 1;
        w = Words(line);
        bool ok = true;
        // Without a version line the second line is already the part-kind line, so no further line
        // is read.
        if (w.size() == 2 && Upper(w[0]) == "VERSION") {
            float version = 0.0f;
            if (!Real(w[1], &version)) {
                rc = Fail(lib, SYS_ERROR_FORMAT, "Invalid version= " + w[1] + " in rigid body format file header");
                ok = false;
            } else {
                lib->rigidVersion = version == 2.0f ? 2 : 1;
                if (!Line(f, line)) {
                    rc = Fail(lib, SYS_ERROR_FORMAT, premature);
                    ok = false;
                }
            }
        }
        if (ok) {
            w = Words(line);
            // A blank line here leaves rigidPartKind as it was; any first word other than NAMES or
            // NUMBERS is an error.
            if (!w.empty()) {
                const std::string kind = Upper(w[0]);
                if (kind == "NAMES")
                    lib->rigidPartKind = 1;
                else if (kind == "NUMBERS")
                    lib->rigidPartKind = 2;
                else
                    ok = false, rc = Fail(lib, SYS_ERROR_FORMAT, "Invalid rigid body format file part description");
            }
        }
        if (ok && !Line(f, line)) {
            rc = Fail(lib, SYS_ERROR_FORMAT, premature);
            ok = false;
        }
        // A negative count is rejected; 0 reads no entries.
        if (ok && (std::sscanf(line.c_str(), "%d", &count) != 1 || count < 0)) {
            rc = Fail(lib, SYS_ERROR_FORMAT, "Invalid number of entries in rigid body format file");
            ok = false;
        }
        if (ok)
            rc = lib->rigidVersion == 2 ? ReadV2(lib, f, count, file) : ReadV1(lib, f, count);
    }
    // Every failure above only sets rc, so the file is closed on each path; the result is 0 or 1.
    std::fclose(f);
    return rc;
}

int vdm_EnSightLib_ReadEet(vdm_EnSightLib* lib, const char* name)
{
    if (!MakeTables(lib))
        return Fail(lib, SYS_ERROR_MEMORY, "Rigid body");
    // Layout: lines holding Ens_Euler, NumTimes:, the count, NumTrans:, the count and Titles:,
    // then one title line per transform, then per time a Time Step: line, a time line and one row
    // of seven numbers per transform.
    const std::string path = JoinBase(lib, name);
    std::FILE* f = vsy_FileOpen(path.c_str(), "r");
    if (!f)
        return Fail(lib, SYS_ERROR_FILE, "File " + path + " not found");
    const auto bad = [&]() {
        // The early returns go through bad, which closes the file before reporting.
        std::fclose(f);
        return Fail(lib, SYS_ERROR_FORMAT, "Invalid eet format file");
    };
    std::string line;
    int numTimes = 0, numTrans = 0;
    if (!Line(f, line) || line.find("Ens_Euler") == std::string::npos || !Line(f, line) ||
        line.find("NumTimes:") == std::string::npos || !Line(f, line) ||
        std::sscanf(line.c_str(), "%d", &numTimes) != 1 || numTimes < 0 || !Line(f, line) ||
        line.find("NumTrans:") == std::string::npos || !Line(f, line) ||
        std::sscanf(line.c_str(), "%d", &numTrans) != 1 || numTrans < 0 || !Line(f, line) ||
        line.find("Titles:") == std::string::npos)
        return bad();
    // sets holds the tables in title order, so the rows of each time are matched to titles by
    // position.
    std::vector<vsy_HashTable*> sets;
    for (int k = 0; k < numTrans; ++k) {
        if (!Line(f, line))
            return bad();
        const std::vector<std::string> w = Words(line);
        // The title is the line's first word cut to 80 characters, "" for a blank line; a known
        // title reuses its set, so a second eet file adds times to it.
        std::string title = w.empty() ? "" : w[0].substr(0, 80);
        void* set = nullptr;
        vsy_DictionaryLookup(lib->eetSets, title.c_str(), &set);
        if (!set) {
            set = vsy_HashTableBegin();
            if (!set) {
                std::fclose(f);
                return Fail(lib, SYS_ERROR_MEMORY, "Rigid body");
            }
            vsy_DictionaryInsert(lib->eetSets, title.c_str(), set);
        }
        sets.push_back(static_cast<vsy_HashTable*>(set));
    }
    for (int t = 0; t < numTimes; ++t) {
        if (!Line(f, line))
            return bad();
        const std::vector<std::string> w = Words(line);
        float time = 0.0f;
        if (w.size() < 2 || w[0] != "Time" || w[1] != "Step:" || !Line(f, line) ||
            std::sscanf(line.c_str(), "%e", &time) != 1)
            return bad();
        // Every time read is also recorded in rigidTimes by its bit pattern.
        vsy_IntHashInsert(lib->rigidTimes, static_cast<int>(Bits(time)), 1);
        for (vsy_HashTable* set : sets) {
            // row[0] is the time and row[1..7] the seven numbers; RigidTransform takes 1 to 3 as
            // the translation and 4 to 7 as the Euler parameters e0 to e3.
            float row[8] = {time};
            if (!Line(f, line) || std::sscanf(line.c_str(), "%e %e %e %e %e %e %e", &row[1], &row[2], &row[3], &row[4],
                                              &row[5], &row[6], &row[7]) != 7)
                return bad();
            auto* stored = static_cast<float*>(vsy_MallocArray(8, sizeof(float)));
            if (!stored) {
                std::fclose(f);
                return Fail(lib, SYS_ERROR_MEMORY, "Rigid body");
            }
            std::memcpy(stored, row, sizeof row);
            void* old = nullptr;
            // A time given twice in the same set keeps the later row and frees the earlier one; on
            // a failure part way, the rows stored so far stay.
            vsy_HashTableLookup(set, static_cast<int>(Bits(time)), &old);
            vsy_Free(old);
            vsy_HashTableInsert(set, static_cast<int>(Bits(time)), stored);
        }
    }
    std::fclose(f);
    return 0;
}

int vdm_EnSightLib_AttachRigidNames(vdm_EnSightLib* lib)
{
    // Named entries are copied into rigidByPart under the id of the connect part with the same
    // name; with no tables or no model this does nothing.
    if (!lib->rigidByName || !lib->connect)
        return 0;
    int rc = 0;
    vsy_DictionaryInitIter(lib->rigidByName);
    for (;;) {
        const char* name = nullptr;
        void* value = nullptr;
        vsy_DictionaryNextIter(lib->rigidByName, &name, &value);
        // The iteration ends when it yields no value.
        if (!value)
            break;
        const int count = lib->connect->npart;
        for (int k = 1; k <= count; ++k) {
            int part = 0;
            char partName[VIS_NAME_SIZE + 8] = {};
            vis_ConnectPartIdName(lib->connect, k, &part, partName);
            if (std::strcmp(partName, name) != 0)
                continue;
            vdm_EnSightRigid* copy = NewRigid();
            if (!copy)
                return Fail(lib, SYS_ERROR_MEMORY, "Rigid body");
            *copy = *static_cast<vdm_EnSightRigid*>(value);
            copy->partNumber = part;
            void* old = nullptr;
            vsy_HashTableLookup(lib->rigidByPart, part, &old);
            vsy_Free(old);
            vsy_HashTableInsert(lib->rigidByPart, part, copy);
            // Only the first part carrying the name gets the entry.
            break;
        }
    }
    return rc;
}

const float* vdm_EnSightLib_RigidTransform(vdm_EnSightLib* lib, int part, int state)
{
    // Results are cached on the root library under the text "part state"; the matrix belongs to
    // the cache and is freed by FreeRigid, so callers must not free it.
    vdm_EnSightLib* root = vdm_EnSightLib_Root(lib);
    if (!MakeTables(root))
        return nullptr;
    char key[32];
    std::snprintf(key, sizeof key, "%d %d", part, state);
    void* cached = nullptr;
    vsy_DictionaryLookup(root->transformCache, key, &cached);
    if (cached)
        return static_cast<const float*>(cached);
    auto* m = static_cast<float*>(vsy_MallocArray(16, sizeof(float)));
    if (!m)
        return nullptr;
    Identity(m);
    // The identity is cached before the lookups, so a part with no entry, no set for its title, a
    // state outside 1..numStates or no row at that state's time gets the identity, and null means
    // only a memory failure.
    vsy_DictionaryInsert(root->transformCache, key, m);
    void* entry = nullptr;
    vsy_HashTableLookup(root->rigidByPart, part, &entry);
    const auto* r = static_cast<const vdm_EnSightRigid*>(entry);
    void* set = nullptr;
    if (r)
        vsy_DictionaryLookup(root->eetSets, r->eetTitle, &set);
    void* found = nullptr;
    if (set && state >= 1 && state <= root->numStates)
        vsy_HashTableLookup(static_cast<vsy_HashTable*>(set), static_cast<int>(Bits(root->stateTime[state - 1])), &found);
    const float* row = static_cast<const float*>(found);
    if (!row)
        return m;
    // The row's rotation: 2 acos(e0) about (e1, e2, e3); e0 clamped to [-1, 1] so that a
    // rounded parameter above 1 does not give a NaN angle.
    const double e0 = std::max(-1.0, std::min(1.0, static_cast<double>(row[4])));
    // The axis is normalized and then scaled by the angle: e0 = 0.7071 with axis (0, 0, 1) gives
    // angle pi/2 and vec (0, 0, pi/2); a zero axis stays zero and gives no rotation.
    double axis[3] = {row[5], row[6], row[7]};
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double angle = 2.0 * std::acos(e0);
    double vec[3], rot[9];
    for (int k = 0; k < 3; ++k)
        vec[k] = (length != 0.0 ? axis[k] / length : axis[k]) * angle;
    vsy_RotVecToMat(vec, rot);
    float E[16];
    Identity(E);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            E[4 * i + j] = static_cast<float>(rot[3 * i + j]);
    // Version 2 gives post · E · pre, with the row's translation in E's column 3: a point goes
    // through the pre transforms, then the Euler motion, then the post transforms.
    if (root->rigidVersion == 2) {
        E[3] = row[1], E[7] = row[2], E[11] = row[3];
        float EP[16];
        Mat4Mult(E, r->preMatrix, EP);
        Mat4Mult(r->postMatrix, EP, m);
        return m;
    }
    // Version 1 gives T · E · H · S: shift by -factor·origin, the fixed angles H, the Euler
    // rotation E without translation, then the shift factor·translation; factor 1, origin (1, 0,
    // 0), no rotation and translation (0, 2, 0) take (1, 0, 0) to (0, 2, 0).
    const float f = r->factor;
    float X[9] = {}, Y[9] = {}, Z[9] = {};
    {
        const float c = std::cos(r->angles[0]), s = std::sin(r->angles[0]);
        // Row-major 3 x 3 with rows (1, 0, 0), (0, c, s) and (0, -s, c); Y and Z follow the same
        // pattern for their axes.
        X[0] = 1, X[4] = c, X[8] = c, X[5] = s, X[7] = -s;
    }
    {
        const float c = std::cos(r->angles[1]), s = std::sin(r->angles[1]);
        Y[0] = c, Y[4] = 1, Y[8] = c, Y[6] = s, Y[2] = -s;
    }
    {
        const float c = std::cos(r->angles[2]), s = std::sin(r->angles[2]);
        Z[0] = c, Z[4] = c, Z[8] = 1, Z[1] = s, Z[3] = -s;
    }
    float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, P[9];
    const std::string order = r->rotationOrder;
    const auto product = [&](const float* a, const float* b, const float* c) {
        vsy_MatMultf(b, c, P);
        vsy_MatMultf(a, P, R);
    };
    // The order lists the axes in the order they act on a column vector: "xyz" gives R = Z·Y·X, so
    // X acts first; an order not listed leaves R the identity.
    if (order == "xyz")
        product(Z, Y, X);
    else if (order == "yxz")
        product(Z, X, Y);
    else if (order == "zxy")
        product(Y, X, Z);
    else if (order == "xzy")
        product(Y, Z, X);
    else if (order == "yzx")
        product(X, Z, Y);
    else if (order == "zyx")
        product(X, Y, Z);
    float H[16], S[16], T[16], HS[16], EHS[16];
    Identity(H);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            H[4 * i + j] = R[3 * i + j];
    Identity(S);
    Identity(T);
    for (int k = 0; k < 3; ++k) {
        // Both shifts go into column 3 of their matrices.
        S[4 * k + 3] = -f * r->origin[k];
        T[4 * k + 3] = f * row[1 + k];
    }
    Mat4Mult(H, S, HS);
    Mat4Mult(E, HS, EHS);
    Mat4Mult(T, EHS, m);
    return m;
}

int vdm_EnSightLib_ReadRigidData(vdm_EnSightLib* lib, const vdm_EnSightDsInfo* info, float* values,
                                 std::int64_t length)
{
    // values holds three floats per entity; the loop stops at the last entity or at the first
    // triple that would not fit in length.
    vdm_EnSightLib* root = vdm_EnSightLib_Root(lib);
    bool assigned = false;
    // Type 0 gives moved node positions; any other type gives rotation vectors in degrees, per
    // node or per element by location.
    const bool positions = info->typeCode == 0;
    const bool nodes = positions || info->location == VDM_ENSIGHTLIB_NODE;
    const int count = nodes ? lib->numNodes : lib->numElems;
    for (int i = 1; i <= count && 3 * static_cast<std::int64_t>(i) <= length; ++i) {
        int part = 0;
        if (nodes) {
            // Nodes take their part through NodePart, which may first give parts to all nodes;
            // elements read their own part association.
            part = NodePart(lib, root, i, &assigned);
            // Unlike the readers above, this returns the error code itself.
            if (part < 0)
                return SYS_ERROR_FORMAT;
        } else {
            vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_PART, 1, &i, &part);
        }
        const float* m = vdm_EnSightLib_RigidTransform(lib, part, info->state);
        if (!m) {
            lib->errorCode = SYS_ERROR_MEMORY;
            vsy_ErrorReport(kRead, SYS_ERROR_MEMORY, "Rigid body");
            return SYS_ERROR_MEMORY;
        }
        float* out = values + 3 * static_cast<std::int64_t>(i - 1);
        if (positions) {
            float x[3] = {};
            vis_ConnectCoords(lib->connect, 1, &i, x);
            for (int r = 0; r < 3; ++r)
                out[r] = m[4 * r] * x[0] + m[4 * r + 1] * x[1] + m[4 * r + 2] * x[2] + m[4 * r + 3];
        } else {
            double rot[9], v[3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    rot[3 * r + c] = m[4 * r + c];
            // The upper-left 3 x 3 block is the rotation; its vector is written in degrees.
            vsy_RotMatToVec(rot, v);
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<float>(v[k] * 180.0 / kPi);
        }
    }
    return 0;
}

void vdm_EnSightLib_FreeRigid(vdm_EnSightLib* lib)
{
    // Each table is set back to null, so MakeTables can build a fresh set for a later read.
    if (lib->rigidByPart) {
        vsy_HashTableForEach(lib->rigidByPart, vsy_Free);
        vsy_HashTableEnd(lib->rigidByPart);
        lib->rigidByPart = nullptr;
    }
    // Both dictionaries hold blocks from vsy_Malloc: named entries and cached matrices.
    for (vsy_Dictionary** d : {&lib->rigidByName, &lib->transformCache}) {
        if (*d) {
            vsy_DictionaryForEach(*d, vsy_Free);
            vsy_DictionaryEnd(*d);
            *d = nullptr;
        }
    }
    if (lib->eetSets) {
        // Eet sets hold tables of rows, so each needs EndSet instead of a plain free.
        vsy_DictionaryForEach(lib->eetSets, EndSet);
        vsy_DictionaryEnd(lib->eetSets);
        lib->eetSets = nullptr;
    }
    if (lib->rigidTimes) {
        vsy_IntHashEnd(lib->rigidTimes);
        lib->rigidTimes = nullptr;
    }
    // Version and part kind are cleared as well, so a later file starts from the defaults.
    lib->rigidVersion = lib->rigidPartKind = 0;
}
