// The auxiliary model datasets of a universal file: symmetry groups and the analysis kind,
// shell thicknesses, physical property tables and beam sections into element properties,
// materials into material properties, load and restraint sets into load and restraint
// cases, and thermal groups into element and node groups with user properties. They are
// read during the scan; at the end of the model the properties are finished and, with the
// cases, defined as the kit's standard datasets.
//
// Counts read from these datasets only steer loops over lines or records that the file
// must hold; none of them sizes memory before the records it announces were seen.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ideas/vdm_SDRCElemTable.h"
#include "kit/formats/ideas/vdm_SDRCPropTable.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/formats/ideas/vdm_SDRCLibInternal.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Every failure in this file is reported under the open operation's name, because these datasets
// are read only inside the scan that vdm_SDRCLibOpen runs.
const char* const kOpen = "vdm_SDRCLibOpen";

// Association types passed to vis_ConnectElemAssoc and vis_ConnectSetElemAssoc: the element class
// (compared with the VDM_SDRCELEM_* values), the material, the physical property, the part, the
// beam fore-end section number and the symmetry group.
enum {
    kAssocKind = 0,
    kAssocMaterial = 1,
    kAssocProperty = 2,
    kAssocPart = 3,
    kAssocForeEnd = 15,
    kAssocSymmetry = 44
};

// Load kinds of the kit's load case.
enum {
    // Concentrated and distributed kinds share numbers; which set a number belongs to is decided
    // by the call it is passed to (vis_LCaseSetConcdv or vis_LCaseAddDist*). kEdges and kFaces are
    // entity types for vis_ConnectElemNum and the distributed calls.
    kConcForce = 1,
    kConcMoment = 2,
    kConcTemperature = 4,
    kDistTraction = 1,
    kDistPressure = 2,
    kDistTangentForce = 3,
    kDistTangentMoment = 4,
    kDistHeatFlux = 5,
    kDistConvection = 6,
    kDistMoment = 7,
    kEdges = 2,
    kFaces = 3
};

// Returned by vdm_SDRCLib_PropElemFlags once any symmetry group was read.
const int kSymmetryFlag = 0x800000;
// A property-table value inside this narrow band counts as unset: it sets nothing and is stored as
// 0.
const double kUnsetLow = 1e-35;
const double kUnsetHigh = 1.0001e-35;
const int kKeepValues = 32; // values of a property-table entry that any code uses
const int kFreeWidth = 64;  // a "%f" field: a number up to the next blank
const int kMaxElemNodes = 64; // nodes of an element that takes an edge load or a thickness

// Reading one dataset: lines up to its closing line (text) or its end (binary).
struct Reader
{
    vdm_SDRCLib* lib;
    vdm_File* file;
    bool binary;
    std::int64_t end; // binary: where the dataset ends; -1 for text
    bool closed;      // the closing line (or the binary end) was met
    bool eof;
    // The current line, filled by Next; RealLine and the acceleration record of a load set read
    // from it.
    char line[VDM_FILE_LINE];
};

// Sets the record's flag and reports the code. It returns the code so that callers can write
// `return Stop(...)`.
int Stop(vdm_SDRCLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kOpen, code, detail);
    return code;
}

int StopRead(Reader& r)
{
    return Stop(r.lib, SYS_ERROR_FORMAT, "Read");
}

// The next line of the dataset; false at its closing line (closed) or at the end of the
// file (eof).
bool Next(Reader& r)
{
    // Once closed or eof is set, every later call returns false without touching the file, so
    // callers can test r.closed after a failed read to tell a normal end from a short file.
    if (r.closed || r.eof)
        return false;
    // A binary dataset has no closing line: reaching the end position stands in for it. For text
    // datasets end is -1 and this test never fires.
    if (r.end >= 0 && vdm_FileTell(r.file, nullptr) >= r.end) {
        r.closed = true;
        return false;
    }
    // A nonzero return from the line reader is taken as the end of the file.
    if (vdm_FileReadLine(r.file, r.line)) {
        r.eof = true;
        return false;
    }
    if (vdm_FileIsDelimiter(r.line)) {
        r.closed = true;
        return false;
    }
    return true;
}

// Reads n lines and stops at the first one that does not come. With n of 0 it reads nothing and
// returns true.
bool Skip(Reader& r, std::int64_t n)
{
    for (std::int64_t k = 0; k < n; ++k)
        if (!Next(r))
            return false;
    return true;
}

// Where a dataset stopped early: the end of the file inside it is a read error; its
// closing line ends it.
int Ended(Reader& r)
{
    // Used after a read failed. Only a missing line (eof) is an error; a closing line returns 0,
    // so a dataset cut short by its delimiter is accepted.
    return r.eof ? StopRead(r) : 0;
}

// The rest of a text dataset up to its closing line.
int Finish(Reader& r)
{
    // Consumes lines until Next fails, that is, up to and including the closing line.
    while (Next(r)) {
    }
    return Ended(r);
}

// "%f" fields of the current line; the fields that do not read stay 0.
int Floats(const char* text, int count, double* values)
{
    // Fields that do not read stay 0, so a short line yields trailing zeros rather than stale
    // values.
    for (int k = 0; k < count; ++k)
        values[k] = 0.0;
    const int n = vdm_FileScanReals(text, kFreeWidth, count, values);
    // Each value read is rounded to float precision. For example, "0.1 2" gives 0.1f widened back
    // to double, then 2.0, and the other fields stay 0.
    for (int k = 0; k < n; ++k)
        values[k] = static_cast<float>(values[k]);
    return n;
}

// A real line of the file record's reader (25-column fields).
bool RealLine(Reader& r, int count, double* values)
{
    // Zeroed first, so a line that ends early or does not read leaves zeros.
    for (int k = 0; k < count; ++k)
        values[k] = 0.0;
    if (r.closed || r.eof)
        return false;
    // Reads the next line, so the record's fields come from a fresh line, not from r.line as it
    // stood.
    if (!Next(r))
        return false;
    char line[VDM_FILE_LINE];
    // Works on a copy so that rewriting the exponents leaves r.line as read. For example,
    // "1.5D+02" scans as 1.5E+02.
    std::memcpy(line, r.line, sizeof line);
    for (char* c = line; *c; ++c)
        if (*c == 'D' || *c == 'd')
            *c = 'E';
    vdm_FileScanReals(line, 25, count, values);
    return true;
}

int NodeIndex(vdm_SDRCLib* lib, int label)
{
    // A label of 0, or a model without nodes, never looks anything up.
    int index = 0;
    if (label != 0 && lib->numnodes > 0)
        vis_IdTranIndex(lib->nodeids, label, &index);
    // Any index outside 1..numnodes becomes 0, which callers treat as "no such node" and skip.
    return index >= 1 && index <= lib->numnodes ? index : 0;
}

int ElemIndex(vdm_SDRCLib* lib, int label)
{
    int index = 0;
    if (label != 0 && lib->numelems > 0)
        vis_IdTranIndex(lib->elemids, label, &index);
    // The same range rule for elements: 0 means the label is not in the model.
    return index >= 1 && index <= lib->numelems ? index : 0;
}

void KeepPropId(vdm_SDRCLib* lib, int number)
{
    // maxpropid is the base for the numbers that vdm_SDRCLib_FinishProps gives new beam
    // properties, so every property number read must pass through here.
    if (number > lib->maxpropid)
        lib->maxpropid = number;
}

// The element property of a number in a table, made at its first use; one of another
// class takes the new class (and loses its values).
vis_EProp* PropertyOf(vsy_HashTable* table, int number, int eclass)
{
    void* value = nullptr;
    // Looks up the property already stored under this number; a null value means none exists yet.
    vsy_HashTableLookup(table, number, &value);
    vis_EProp* eprop = static_cast<vis_EProp*>(value);
    if (eprop) {
        int current = 0;
        vis_EPropGetClass(eprop, &current);
        if (current != eclass)
            vis_EPropDef(eprop, eclass);
        return eprop;
    }
    eprop = vis_EPropBegin();
    if (!eprop)
        return nullptr;
    vis_EPropDef(eprop, eclass);
    vis_EPropSetId(eprop, number);
    // When the insertion fails, the new property is ended and null is returned; PropertyError then
    // reports that as a memory failure.
    if (!vdm_SDRCLib_TableInsert(table, number, eprop)) {
        vis_EPropEnd(eprop);
        return nullptr;
    }
    return eprop;
}

int PropertyError(vdm_SDRCLib* lib, vis_EProp* eprop, const char* what)
{
    // A null property means creation or insertion failed; otherwise the property's own error flag
    // is checked.
    if (!eprop)
        return Stop(lib, SYS_ERROR_MEMORY, what);
    if (const int code = vsy_ObjectError(eprop))
        return Stop(lib, code, what);
    return 0;
}

void TrimmedName(const char* line, char* name)
{
    char text[VDM_FILE_LINE];
    // Only the first 80 characters count.
    vsy_StringCopyLen(line, 80, text);
    int n = static_cast<int>(std::strlen(text));
    // Strips trailing newline, carriage return and blanks, then leading blanks. For example, "
    // STEEL 1  \n" becomes "STEEL 1".
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
        text[--n] = '\0';
    const char* start = text;
    while (*start == ' ')
        ++start;
    // The result comes from the local copy, so name may be the same buffer as line.
    std::memmove(name, start, std::strlen(start) + 1);
}

// ---------------------------------------------------------------- symmetry, analysis kind

int ReadSymmetry(Reader& r)
{
    vdm_SDRCLib* lib = r.lib;
    // Made at the first dataset 2490 and kept across later ones, so the groups of several datasets
    // add up. The id table is sized by element index.
    if (!lib->symmgroups) {
        lib->symmgroups = vis_IdTranBegin();
        for (vsy_IntVec*& vec : lib->symmvalues)
            vec = vsy_IntVecBegin();
        if (!lib->symmgroups || !lib->symmvalues[0] || !lib->symmvalues[1] || !lib->symmvalues[2])
            return Stop(lib, SYS_ERROR_MEMORY, "Symmetry groups");
        vis_IdTranDef(lib->symmgroups, lib->numelems);
        lib->numsymmgroups = 0;
    }
    // One group per pass; the loop ends only by a return, at the terminator, at the dataset's end
    // or on an error.
    for (;;) {
        int group = 0, second = 0, v[3] = {0, 0, 0};
        if (r.binary) {
            // Binary groups stop at the dataset's end position or at a record whose first integer
            // is -1.
            if (r.end >= 0 && vdm_FileTell(r.file, nullptr) >= r.end)
                return 0;
            int h[5];
            if (vdm_FileReadInts(r.file, 1, h))
                return StopRead(r);
            if (h[0] == -1)
                return 0;
            if (vdm_FileReadInts(r.file, 4, h + 1))
                return StopRead(r);
            // The binary record holds five integers: the group number, a second number and three
            // values, the third of which is the member count.
            group = h[0], second = h[1], v[0] = h[2], v[1] = h[3], v[2] = h[4];
        } else {
            // A text group takes three lines: its number, a second number, and three integers
            // whose third is the member count.
            if (!Next(r))
                return Ended(r);
            vdm_FileScanInts(r.line, 10, 1, &group);
            if (!Next(r))
                return Ended(r);
            vdm_FileScanInts(r.line, 10, 1, &second);
            // A closing line met here ends the dataset normally; any other short line is a read
            // error.
            if (!Next(r) || vdm_FileScanInts(r.line, 10, 3, v) < 3)
                return r.closed ? 0 : StopRead(r);
        }
        (void)second;
        const int count = v[2];
        // Every member takes four bytes of a binary record and a tenth of a text line at
        // least: a count the rest of the file cannot hold is refused before it is used.
        const std::int64_t at = vdm_FileTell(r.file, nullptr);
        const std::int64_t left = at < 0 ? 0 : r.file->size - at;
        if (count < 0 || (r.binary ? 4 * static_cast<std::int64_t>(count) : count / 8) > left)
            return StopRead(r);
        // The group's count and its three values are appended before its members are read, so
        // symmvalues keeps the file's order of groups.
        ++lib->numsymmgroups;
        vsy_IntVecAppend(lib->symmvalues[0], v[0]);
        vsy_IntVecAppend(lib->symmvalues[1], v[1]);
        vsy_IntVecAppend(lib->symmvalues[2], count);
        // Members come eight to a record. For example, a count of 19 reads 8, 8 and 3.
        for (int done = 0; done < count;) {
            const int n = count - done < 8 ? count - done : 8;
            int labels[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            if (r.binary) {
                if (vdm_FileReadInts(r.file, n, labels))
                    return StopRead(r);
            } else if (!Next(r) || vdm_FileScanInts(r.line, 10, n, labels) < n) {
                return r.closed ? 0 : StopRead(r);
            }
            // Labels not in the model are passed over. An element listed in a later group takes
            // that group's id, because each element index holds a single id.
            for (int k = 0; k < n; ++k)
                if (const int e = ElemIndex(lib, labels[k]))
                    vis_IdTranSetId(lib->symmgroups, e, group);
            done += n;
        }
        // Appending and setting ids report failure only through the objects' error flags, so these
        // are checked once per group.
        for (int k = 0; k < 3; ++k)
            if (const int code = vsy_ObjectError(lib->symmvalues[k]))
                return Stop(lib, code, "Symmetry groups");
        if (const int code = vsy_ObjectError(lib->symmgroups))
            return Stop(lib, code, "Symmetry groups");
    }
}

int ReadAnalysisKind(Reader& r)
{
    // A binary dataset holds two integers; only the first, the kind, is used.
    int kind = 0;
    if (r.binary) {
        int v[2] = {0, 0};
        if (vdm_FileReadInts(r.file, 2, v))
            return StopRead(r);
        kind = v[0];
    } else {
        if (!Next(r))
            return Ended(r);
        vdm_FileScanInts(r.line, 10, 1, &kind);
    }
    // Kinds 1 to 3 pick a pair for global property slots 0 and 15. For example, kind 2 sets slot 0
    // to 13 and slot 15 to 3. Any other kind leaves the global property untouched.
    static const int kGlobal[3][2] = {{12, 1}, {13, 3}, {12, 2}};
    if (kind >= 1 && kind <= 3) {
        vis_GPropSetValuei(r.lib->gprop, 0, kGlobal[kind - 1][0]);
        vis_GPropSetValuei(r.lib->gprop, 15, kGlobal[kind - 1][1]);
        if (const int code = vsy_ObjectError(r.lib->gprop))
            return Stop(r.lib, code, "Analysis kind");
    }
    // A binary dataset ends with its record; a text dataset is read on to its closing line.
    return r.binary ? 0 : Finish(r);
}

// ---------------------------------------------------------------- thicknesses, tables

// Datasets 731, 772, 788 and 789: the shell properties among their lines.
int ReadShellThickness(Reader& r)
{
    vdm_SDRCLib* lib = r.lib;
    // Every line of the dataset is examined; only those that open a shell record are used.
    while (Next(r)) {
        char field[11] = "";
        // The second 10-column field, where the descriptor sits. A shorter line gives an empty
        // field and is passed over.
        if (std::strlen(r.line) >= 20)
            std::memcpy(field, r.line + 10, 10);
        field[10] = '\0';
        // These are the shell descriptors that ClassOfDescriptor maps to VDM_SDRCELEM_SHELL.
        if (std::strcmp(field, "        60") != 0 && std::strcmp(field, "        90") != 0 &&
            std::strcmp(field, "       100") != 0 && std::strcmp(field, "       170") != 0)
            continue;
        int v[3] = {0, 0, 0};
        // The first field is the property number.
        vdm_FileScanInts(r.line, 10, 3, v);
        double t[4];
        // The four thicknesses are on the second line after the record's first line.
        if (!Next(r) || !Next(r))
            return Ended(r);
        Floats(r.line, 4, t);
        vis_EProp* eprop = PropertyOf(lib->eprops, v[0], VDM_SDRCELEM_SHELL);
        if (eprop)
            vis_EPropSetValuedv(eprop, 7, t);
        if (const int code = PropertyError(lib, eprop, "Shell thickness"))
            return code;
        lib->thicknessseen = 1;
        KeepPropId(lib, v[0]);
    }
    return Ended(r);
}

int ClassOfDescriptor(int descriptor)
{
    // Any descriptor not listed gives 0: its property table is still read through, but nothing
    // from it is stored.
    switch (descriptor) {
    case 10:
    case 21:
    case 22:
    case 23:
    case 31:
    case 32: return VDM_SDRCELEM_BEAM;
    case 40:
    case 50:
    case 80:
    case 110: return VDM_SDRCELEM_SOLID;
    case 60:
    case 90:
    case 100:
    case 170: return VDM_SDRCELEM_SHELL;
    case 151: return VDM_SDRCELEM_GAP;
    case 161: return VDM_SDRCELEM_MASS;
    default: return 0;
    }
}

// The value of one property code into the table's property.
void StoreCode(vis_EProp* eprop, int code, double* values, int n)
{
    // Codes that vdm_SDRCPropCodeOf does not know, and empty entries, store nothing.
    const vdm_SDRCPropCode* row = vdm_SDRCPropCodeOf(code);
    if (!row || n <= 0)
        return;
    bool nonzero = false;
    // Only the first kKeepValues values are examined or changed.
    for (int k = 0; k < n && k < kKeepValues; ++k)
        nonzero = nonzero || values[k] != 0.0;
    if (row->neednonzero && !nonzero)
        return;
    // Zeros after the first value take the first value. For example, {2, 0, 3} becomes {2, 2, 3}.
    if (row->zerostakefirst)
        for (int k = 1; k < n && k < kKeepValues; ++k)
            if (values[k] == 0.0)
                values[k] = values[0];
    // Code 52 fills two separate scalar slots, 12 and 13, instead of its table slot.
    if (code == 52) {
        vis_EPropSetValued(eprop, 12, values[0]);
        if (n > 1)
            vis_EPropSetValued(eprop, 13, values[1]);
        return;
    }
    // Codes from 159 each set one component of the three-value slot 51 and keep the other two. For
    // example, code 160 writes current[1].
    if (code >= 159) {
        double current[3] = {0.0, 0.0, 0.0};
        vis_EPropValueDouble(eprop, 51, current);
        current[code - 159] = values[0];
        vis_EPropSetValuedv(eprop, 51, current);
        return;
    }
    // For code 57 the fifth and sixth values trade places before they are stored.
    if (code == 57 && n >= 6) {
        const double fifth = values[4];
        values[4] = values[5];
        values[5] = fifth;
    }
    // A single value is stored as a scalar in the code's slot.
    if (n == 1) {
        vis_EPropSetValued(eprop, row->slot, values[0]);
        return;
    }
    // The slot's size decides how many values it takes; the rest stays 0.
    vis_EPropSetValuedv(eprop, row->slot, values);
}

// Datasets 2437, 2448 and 2470: physical property tables.
int ReadPropTables(Reader& r)
{
    vdm_SDRCLib* lib = r.lib;
    // Each table starts with a header line (property number, descriptor, entry count) and a name
    // line.
    while (Next(r)) {
        int h[3] = {0, 0, 0};
        if (vdm_FileScanInts(r.line, 10, 3, h) < 3)
            return StopRead(r);
        if (!Next(r))
            return Ended(r);
        const int eclass = ClassOfDescriptor(h[1]);
        vis_EProp* eprop = nullptr;
        // With an unknown descriptor eprop stays null, and the entries are still read so that the
        // next table starts on the right line.
        if (eclass != 0) {
            char name[VDM_FILE_LINE];
            TrimmedName(r.line, name);
            eprop = PropertyOf(lib->eprops, h[0], eclass);
            if (eprop)
                vis_EPropSetName(eprop, name);
            if (const int code = PropertyError(lib, eprop, "Physical property"))
                return code;
            if (eclass == VDM_SDRCELEM_SHELL)
                lib->thicknessseen = 1;
            KeepPropId(lib, h[0]);
        }
        // Each entry line holds the property code, the value type and the value count.
        for (int entry = 0; entry < h[2]; ++entry) {
            int v[3] = {0, 0, 0};
            if (!Next(r))
                return Ended(r);
            vdm_FileScanInts(r.line, 10, 3, v);
            const std::int64_t count = v[2] > 0 ? v[2] : 0;
            // Value types 1 and 3 are passed over at 8 and 80 values to a line. For example, 17
            // values of type 1 take 3 lines.
            if (v[1] == 1 || v[1] == 3) {
                const int per = v[1] == 1 ? 8 : 80;
                if (!Skip(r, (count + per - 1) / per))
                    return Ended(r);
                continue;
            }
            if (v[1] != 2)
                continue;
            // Values beyond kKeepValues are read but not kept; slots the entry does not fill stay
            // 0.
            double values[kKeepValues + 5];
            std::memset(values, 0, sizeof values);
            bool set = false;
            // Real values come five to a line.
            for (std::int64_t done = 0; done < count; done += 5) {
                double five[5];
                if (!Next(r))
                    return Ended(r);
                Floats(r.line, 5, five);
                for (int k = 0; k < 5 && done + k < count; ++k) {
                    // Unset values become 0 and do not count toward `set`.
                    const bool unset = five[k] >= kUnsetLow && five[k] <= kUnsetHigh;
                    set = set || !unset;
                    if (done + k < kKeepValues)
                        values[done + k] = unset ? 0.0 : five[k];
                }
            }
            // An entry whose values are all unset stores nothing and keeps what the property
            // already holds.
            if (eprop && set) {
                // The count is capped at kKeepValues, matching what the buffer kept.
                StoreCode(eprop, v[0], values, static_cast<int>(count < kKeepValues ? count : kKeepValues));
                if (const int code = PropertyError(lib, eprop, "Physical property"))
                    return code;
            }
        }
    }
    return Ended(r);
}

// Dataset 776: beam cross sections.
int ReadBeamSections(Reader& r)
{
    vdm_SDRCLib* lib = r.lib;
    // Header line: the section number and the section type.
    while (Next(r)) {
        int h[3] = {0, 0, 0};
        if (vdm_FileScanInts(r.line, 10, 2, h) < 2)
            return StopRead(r);
        double a[6], b[6], c[6], d[6], e[6];
        // The line after the header is passed over; the five lines that follow feed a to e (b
        // takes four values, the others six).
        if (!Next(r))
            return Ended(r);
        double* lines[5] = {a, b, c, d, e};
        const int counts[5] = {6, 4, 6, 6, 6};
        for (int k = 0; k < 5; ++k) {
            for (int j = 0; j < 6; ++j)
                lines[k][j] = 0.0;
            if (!Next(r))
                return Ended(r);
            Floats(r.line, counts[k], lines[k]);
        }
        // Six trailing lines of the section are not used.
        if (!Skip(r, 6))
            return Ended(r);
        // Sections go into beamprops, not eprops; vdm_SDRCLib_FinishProps merges them into the
        // properties of the beams that use them.
        vis_EProp* eprop = PropertyOf(lib->beamprops, h[0], VDM_SDRCELEM_BEAM);
        if (eprop) {
            const int type = h[1];
            double dims[40];
            std::memset(dims, 0, sizeof dims);
            int shape = 0;
            // Type 1 gives two dimensions, a[0] and a[1].
            if (type == 1) {
                shape = 8;
                dims[0] = a[0], dims[1] = a[1];
            } else if (type == 2) {
                // Type 2 repeats a[2] and a[3], each filling two dimension entries.
                shape = 2;
                dims[0] = a[0], dims[1] = a[1], dims[2] = a[2], dims[3] = a[2], dims[4] = a[3], dims[5] = a[3];
            } else if (type == 3) {
                // Type 3 with a nonzero a[1] stores a[0] and a[0] - a[1]; for example, a = {10, 2}
                // gives {10, 8}. With a[1] of 0 only a[0] is stored.
                if (a[1] != 0.0) {
                    shape = 6;
                    dims[0] = a[0], dims[1] = a[0] - a[1];
                } else {
                    shape = 5;
                    dims[0] = a[0];
                }
            }
            // Slot 81 takes the shape number, which is 0 for any other section type.
            vis_EPropSetValuei(eprop, 81, shape);
            if (shape != 0) {
                // Dimensions 0..19 are copied to 20..39, so both ends of the beam get the same
                // section.
                std::memcpy(dims + 20, dims, 20 * sizeof(double));
                vis_EPropSetValuedv(eprop, 82, dims);
            } else {
                // Without a shape, section constants from lines c and d go into separate scalar
                // slots.
                const int slots[9] = {14, 15, 16, 19, 20, 18, 25, 23, 24};
                const double values[9] = {c[0], c[1], c[2], c[3], c[4], c[5], d[0], d[2], d[3]};
                for (int k = 0; k < 9; ++k)
                    vis_EPropSetValued(eprop, slots[k], values[k]);
            }
        }
        // A null property here means creation or insertion failed, and is reported as a memory
        // failure.
        if (const int code = PropertyError(lib, eprop, "Beam section"))
            return code;
    }
    return Ended(r);
}

// ---------------------------------------------------------------- materials

// The count on a count line (0 when it does not read or is negative).
bool CountLine(Reader& r, std::int64_t* count)
{
    // Returns false only when no line comes; a count that does not read, or is negative, is 0.
    if (!Next(r))
        return false;
    int n = 0;
    vdm_FileScanInts(r.line, 10, 1, &n);
    *count = n > 0 ? n : 0;
    return true;
}

bool CountAndLines(Reader& r, int perCount)
{
    std::int64_t n = 0;
    // Reads a count line, then count × perCount lines. For example, a count of 3 with perCount 2
    // passes 6 lines.
    return CountLine(r, &n) && Skip(r, n * perCount);
}

bool SkipUntil(Reader& r, const char* prefix)
{
    const std::size_t len = std::strlen(prefix);
    // Consumes lines up to and including the first line that starts with the prefix; false at the
    // closing line or the end of the file.
    while (Next(r))
        if (std::strncmp(r.line, prefix, len) == 0)
            return true;
    return false;
}

// A known property's values into the material.
void SetMaterialValue(vis_MProp* mprop, const vdm_SDRCMaterialName* known, const double* values)
{
    // A positive row fills one column of the 6×6 symmetric matrix packed as 21 lower-triangle
    // entries in slot 11. For example, row 2 writes indices 2, 4, 7, 11 and 16 from values[0..4].
    // The matrix is read first, so the other columns are kept.
    if (known->row > 0) {
        double matrix[21];
        std::memset(matrix, 0, sizeof matrix);
        vis_MPropValueDouble(mprop, 11, matrix);
        const int k = known->row;
        for (int j = k; j <= 6; ++j)
            matrix[j * (j - 1) / 2 + k - 1] = values[j - k];
        vis_MPropSetValuedv(mprop, 11, matrix);
    } else if (known->component > 0) {
        // One component of a three-value slot, read first so that the other two components are
        // kept.
        double vec[3] = {0.0, 0.0, 0.0};
        vis_MPropValueDouble(mprop, known->slot, vec);
        vec[known->component - 1] = values[0];
        vis_MPropSetValuedv(mprop, known->slot, vec);
    } else if (known->count == 1) {
        vis_MPropSetValued(mprop, known->slot, values[0]);
    } else {
        vis_MPropSetValuedv(mprop, known->slot, values);
    }
}

// Datasets 1710, 1714 and 1716: one material.
int ReadMaterial(Reader& r)
{
    vdm_SDRCLib* lib = r.lib;
    // The fourth line holds the material number (first 10 columns) and its name (the next 40).
    if (!Skip(r, 4))
        return Ended(r);
    int number = 0;
    vdm_FileFixedField(r.line, 0, 10, &number);
    char name[VDM_FILE_LINE] = "";
    if (std::strlen(r.line) > 10) {
        char field[41];
        vsy_StringCopyLen(r.line + 10, 40, field);
        TrimmedName(field, name);
    }
    void* value = nullptr;
    // A number already in the table reuses that material, which keeps its first name; the
    // dataset's values are added to it.
    vsy_HashTableLookup(lib->mprops, number, &value);
    vis_MProp* mprop = static_cast<vis_MProp*>(value);
    if (!mprop) {
        mprop = vis_MPropBegin();
        if (!mprop)
            return Stop(lib, SYS_ERROR_MEMORY, "Material");
        vis_MPropDef(mprop, 5);
        vis_MPropSetId(mprop, number);
        vis_MPropSetName(mprop, name);
        // When the insertion fails, the new material is ended here so that nothing is left without
        // an owner.
        if (!vdm_SDRCLib_TableInsert(lib->mprops, number, mprop)) {
            vis_MPropEnd(mprop);
            return Stop(lib, SYS_ERROR_MEMORY, "Material");
        }
    }
    // The blocks before the properties.
    for (int block = 0; block < 4; ++block)
        if (!CountAndLines(r, block == 3 ? 2 : 1))
            return Ended(r);
    // One more counted block, one line, then the count of groups.
    std::int64_t groups = 0;
    if (!CountAndLines(r, 1) || !Skip(r, 1) || !CountLine(r, &groups))
        return Ended(r);
    // Each group takes three lines, the last of which holds its member count m, then m lines and
    // four more.
    for (std::int64_t g = 0; g < groups; ++g) {
        std::int64_t m = 0;
        if (!Skip(r, 3))
            return Ended(r);
        int n = 0;
        vdm_FileScanInts(r.line, 10, 1, &n);
        m = n > 0 ? n : 0;
        if (!Skip(r, m + 4))
            return Ended(r);
    }
    std::int64_t properties = 0;
    // One line, the property count, then one more line.
    if (!Skip(r, 1) || !CountLine(r, &properties) || !Skip(r, 1))
        return Ended(r);
    int type = -1;
    // Each property starts with a name line, which is matched against the known material names.
    for (std::int64_t p = 0; p < properties; ++p) {
        if (!Next(r))
            return Ended(r);
        char propname[VDM_FILE_LINE];
        vsy_StringCopyLen(r.line, VDM_FILE_LINECHARS, propname);
        // Trailing newline, carriage return and blanks are cut so that the lookup compares the
        // bare name.
        int len = static_cast<int>(std::strlen(propname));
        while (len > 0 && (propname[len - 1] == '\n' || propname[len - 1] == '\r' || propname[len - 1] == ' '))
            propname[--len] = '\0';
        // Properties with unknown names are still walked through line by line; they only store
        // nothing.
        const vdm_SDRCMaterialName* known = vdm_SDRCMaterialNameOf(propname);
        if (!Skip(r, 2) || !CountAndLines(r, 1) || !Skip(r, 2))
            return Ended(r);
        // Known properties with several values have an extra counted block of two lines per count.
        if (known && known->count > 1 && !CountAndLines(r, 2))
            return Ended(r);
        if (!Next(r))
            return Ended(r);
        // Only constant values are stored, three to a 25-column line. For example, a count of 6
        // reads two lines into values[0..5].
        if (known && std::strncmp(r.line, "CONSTANT", 8) == 0) {
            double values[6] = {0, 0, 0, 0, 0, 0};
            for (int done = 0; done < known->count; done += 3)
                if (!RealLine(r, 3, values + done))
                    return Ended(r);
            SetMaterialValue(mprop, known, values);
            if (const int code = vsy_ObjectError(mprop))
                return Stop(lib, code, "Material");
        }
        if (known) {
            // The first known property sets the type; later ones raise it only from 0 to a
            // positive type or from 2 to 3.
            if (type < 0 || (type == 0 && known->type > 0) || (type == 2 && known->type == 3))
                type = known->type;
        }
        // The rest of the property, up to a line that starts with "----", is passed over.
        if (!SkipUntil(r, "----"))
            return Ended(r);
    }
    if (properties > 0) {
        if (!Skip(r, 1) || !SkipUntil(r, "----"))
            return Ended(r);
    }
    // The material ends at a line starting with "====" and one line more; Finish then reads to the
    // closing line.
    if (!SkipUntil(r, "====") || !Skip(r, 1))
        return Ended(r);
    // The material is redefined only when some known property supplied a type.
    if (properties > 0 && type >= 0)
        vis_MPropReDef(mprop, type);
    return Finish(r);
}

// ---------------------------------------------------------------- load sets

// The kit face of a universal-file face number; 0 when the element has no such face.
int KitFace(vdm_SDRCLib* lib, int element, int face)
{
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(lib->connect, element, &shape, &maxi, &maxj, &maxk);
    // A face number below 1 is treated as face 1.
    if (face < 1)
        face = 1;
    // File face k becomes table entry k. For example, tetrahedron face 3 becomes kit face 4, and
    // hexahedron face 4 becomes kit face 6.
    static const int kTet[] = {1, 2, 4, 3};
    static const int kWed[] = {1, 2, 3, 5, 4};
    static const int kHex[] = {1, 2, 3, 6, 4, 5};
    int kit = 0;
    switch (shape) {
    case VIS_SHAPE_LINE: kit = face == 1 ? 1 : 0; break;
    case VIS_SHAPE_TRI:
    // Triangles and quadrilaterals have a single face, whatever number the file gives.
    case VIS_SHAPE_QUAD: kit = 1; break;
    case VIS_SHAPE_TET: kit = face <= 4 ? kTet[face - 1] : 0; break;
    case VIS_SHAPE_WED: kit = face <= 5 ? kWed[face - 1] : 0; break;
    case VIS_SHAPE_HEX: kit = face <= 6 ? kHex[face - 1] : 0; break;
    default: kit = face; break;
    }
    int faces = 0;
    // The mapped face must exist on the element; otherwise 0 is returned and the caller adds no
    // load.
    vis_ConnectElemNum(lib->connect, kFaces, element, &faces);
    return kit >= 1 && kit <= faces ? kit : 0;
}

int KitEdge(vdm_SDRCLib* lib, int element, int edge)
{
    int edges = 0;
    vis_ConnectElemNum(lib->connect, kEdges, element, &edges);
    // Edge numbers are kept as they are, checked only against the element's edge count.
    return edge >= 1 && edge <= edges ? edge : 0;
}

// The coordinates of an element's nodes (labels until the end of the model).
bool ElementCoords(vdm_SDRCLib* lib, int element, int* n, double* x)
{
    int labels[kMaxElemNodes];
    vis_ConnectNumElemNode(lib->connect, element, n);
    // Bounds the count to the stack buffers; an element with more nodes gives no coordinates.
    if (*n < 1 || *n > kMaxElemNodes)
        return false;
    vis_ConnectElemNode(lib->connect, element, n, labels);
    for (int k = 0; k < *n; ++k) {
        // One unknown node label makes the whole element fail.
        const int node = NodeIndex(lib, labels[k]);
        if (node == 0)
            return false;
        vis_ConnectCoordsdv(lib->connect, 1, &node, x + 3 * k);
    }
    return true;
}

// The global vectors a (n x t) + b n + c t at the two ends of an element's edge, n the
// element's surface normal and t the edge's tangent there.
void EdgeVectors(vdm_SDRCLib* lib, int element, int edge, const double p[3][2], double out[6])
{
    // Cleared first, so an element that cannot be evaluated leaves zero vectors.
    std::memset(out, 0, 6 * sizeof(double));
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(lib->connect, element, &shape, &maxi, &maxj, &maxk);
    double x[3 * kMaxElemNodes];
    int n = 0;
    if (!ElementCoords(lib, element, &n, x))
        return;
    int local[kMaxElemNodes];
    int m = 0;
    // The edge's nodes as local element node numbers (from 1).
    vis_ConnectElemCnn(lib->connect, kEdges, element, edge, &m, local);
    // Only edges of 2 to 4 nodes fit the 12-value ex and tangents buffers.
    if (m < 2 || m > 4)
        return;
    double ex[3 * 4], tangents[3 * 4];
    for (int k = 0; k < m; ++k) {
        // A local number outside the element's node count leaves the zero vectors.
        if (local[k] < 1 || local[k] > n)
            return;
        std::memcpy(ex + 3 * k, x + 3 * (local[k] - 1), 3 * sizeof(double));
    }
    // A two-node edge is passed as 0.
    vis_ComputeEdgeTangents(m == 2 ? 0 : m, ex, tangents);
    // An edge lists its nodes from its first corner to its second.
    const int corners[2] = {0, m - 1};
    double nat[3 * kMaxElemNodes];
    // The normal of a shell with all its nodes (one that lacks midside nodes has none here).
    const bool surface = (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD) && (maxj >> 16) == 0;
    // The natural coordinates of all nodes, used to evaluate the surface normal at each edge
    // corner.
    if (surface)
        vis_ShapeNatCoordsdv(shape, maxi, maxj, maxk, nat);
    for (int i = 0; i < 2; ++i) {
        const int at = corners[i];
        const double* t = tangents + 3 * at;
        double normal[3] = {0.0, 0.0, 0.0};
        if (surface) {
            const int node = local[at];
            const double point[2] = {nat[3 * (node - 1)], nat[3 * (node - 1) + 1]};
            vis_ShapeNormaldv(shape, maxi, maxj, x, point, normal);
        }
        // Row 0 holds the a values, row 1 the b values and row 2 the c values; column i is the
        // edge end.
        const double a = p[0][i], b = p[1][i], c = p[2][i];
        // The cross product n × t. When there is no surface normal, the cross and b terms vanish
        // and only c t remains.
        const double cross[3] = {normal[1] * t[2] - normal[2] * t[1], normal[2] * t[0] - normal[0] * t[2],
                                 normal[0] * t[1] - normal[1] * t[0]};
        for (int k = 0; k < 3; ++k)
            out[3 * i + k] = a * cross[k] + b * normal[k] + c * t[k];
    }
}

// An element record "%10d%10d%10d%10d": the element index and the face or edge number.
bool ElementRecord(Reader& r, int* element, int* number)
{
    int v[4] = {0, 0, 0, 0};
    // Fields: the second is the element label, the third the face or edge number.
    vdm_FileScanInts(r.line, 10, 4, v);
    *element = ElemIndex(r.lib, v[1]);
    *number = v[2];
    // False when the label is not in the model; the caller still consumes the record's lines.
    return *element != 0;
}

// Dataset 790: one load set.
int ReadLoadSet(Reader& r)
{
    vdm_SDRCLib* lib = r.lib;
    // Header line: the set number and the load kind; the name line follows.
    if (!Next(r))
        return Ended(r);
    int h[2] = {0, 0};
    vdm_FileScanInts(r.line, 10, 2, h);
    const int number = h[0], kind = h[1];
    if (!Next(r))
        return Ended(r);
    char name[VDM_FILE_LINE];
    TrimmedName(r.line, name);
    void* value = nullptr;
    vsy_HashTableLookup(lib->lcases, number, &value);
    // A set number already in the table adds to that load case.
    vis_LCase* lcase = static_cast<vis_LCase*>(value);
    if (!lcase) {
        lcase = vis_LCaseBegin();
        if (!lcase)
            return Stop(lib, SYS_ERROR_MEMORY, "Load set");
        vis_LCaseSetObject(lcase, VIS_OBJ_GRIDFUN, lib->gridfun);
        vis_LCaseSetId(lcase, number);
        vis_LCaseSetName(lcase, name);
        if (!vdm_SDRCLib_TableInsert(lib->lcases, number, lcase)) {
            vis_LCaseEnd(lcase);
            return Stop(lib, SYS_ERROR_MEMORY, "Load set");
        }
    }
    int code = 0;
    // One record per pass. Each record's first line is already in r.line when its case starts, and
    // a failing object check stops the loop.
    while (code == 0 && Next(r)) {
        int element = 0, no = 0;
        switch (kind) {
        case 1:
        case 15: {
            // The node label, then six 2-column flags taken from where the first two 10-column
            // fields end, three for the force and three for the moment.
            int v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            const char* rest = nullptr;
            vdm_FileScanInts(r.line, 10, 2, v, &rest);
            if (rest)
                vdm_FileScanInts(rest, 2, 6, v + 2);
            double force[3], moment[3];
            // Kind 15 records carry three more trailing lines than kind 1.
            if (!RealLine(r, 3, force) || !RealLine(r, 3, moment) || !Skip(r, kind == 15 ? 4 : 1))
                return Ended(r);
            if (const int node = NodeIndex(lib, v[0])) {
                // Any force flag stores the whole force vector; the same holds for the moment.
                if (v[2] || v[3] || v[4])
                    vis_LCaseSetConcdv(lcase, node, kConcForce, force);
                if (v[5] || v[6] || v[7])
                    vis_LCaseSetConcdv(lcase, node, kConcMoment, moment);
            }
            break;
        }
        // A face load of one value: pressure for kinds 2 and 16, heat flux for kind 3.
        case 2:
        case 16:
        case 3: {
            const bool known = ElementRecord(r, &element, &no);
            double p[1];
            if (!RealLine(r, 1, p) || !Skip(r, 1))
                return Ended(r);
            const int face = known ? KitFace(lib, element, no) : 0;
            if (face)
                vis_LCaseAddDistCentdv(lcase, kFaces, element, face, kind == 3 ? kDistHeatFlux : kDistPressure, p);
            break;
        }
        case 4: {
            const bool known = ElementRecord(r, &element, &no);
            // Three lines of pairs (the a, b and c rows at the two edge ends), then a line with
            // the two moments.
            double p[3][2], rr[2];
            for (auto& line : p)
                if (!RealLine(r, 2, line))
                    return Ended(r);
            if (!RealLine(r, 2, rr) || !Skip(r, 1))
                return Ended(r);
            const int edge = known ? KitEdge(lib, element, no) : 0;
            if (!edge)
                break;
            // When only the b row is nonzero, its pair is stored directly; otherwise EdgeVectors
            // turns all three rows into global traction vectors at the two corners.
            if (p[0][0] == 0.0 && p[0][1] == 0.0 && p[2][0] == 0.0 && p[2][1] == 0.0 &&
                (p[1][0] != 0.0 || p[1][1] != 0.0)) {
                vis_LCaseAddDistCorndv(lcase, kEdges, element, edge, kDistTangentForce, p[1]);
            } else {
                double vectors[6];
                EdgeVectors(lib, element, edge, p, vectors);
                vis_LCaseAddDistCorndv(lcase, kEdges, element, edge, kDistTraction, vectors);
            }
            // A zero moment pair is not stored.
            if (rr[0] != 0.0 || rr[1] != 0.0)
                vis_LCaseAddDistCorndv(lcase, kEdges, element, edge, kDistTangentMoment, rr);
            break;
        }
        case 5:
        case 7: {
            const bool known = ElementRecord(r, &element, &no);
            double g[2], hh[2] = {0.0, 0.0};
            // Kind 5 is a heat flux pair; kind 7 reads a second pair hh for convection.
            if (!RealLine(r, 2, g) || (kind == 7 && !RealLine(r, 2, hh)) || !Skip(r, 1))
                return Ended(r);
            const int edge = known ? KitEdge(lib, element, no) : 0;
            if (!edge)
                break;
            if (kind == 5) {
                vis_LCaseAddDistCorndv(lcase, kEdges, element, edge, kDistHeatFlux, g);
            } else {
                // The values interleave per end: hh then g at the first end, then at the second.
                const double pairs[4] = {hh[0], g[0], hh[1], g[1]};
                vis_LCaseAddDistCorndv(lcase, kEdges, element, edge, kDistConvection, pairs);
            }
            break;
        }
        // A one-line nodal temperature record: the value lies in the 25 columns after the two
        // integer fields.
        case 6: {
            int v[2] = {0, 0};
            const char* rest = nullptr;
            vdm_FileScanInts(r.line, 10, 2, v, &rest);
            double t[1] = {0.0};
            if (rest) {
                char line[VDM_FILE_LINE];
                vsy_StringCopyLen(rest, 25, line);
                for (char* c = line; *c; ++c)
                    if (*c == 'D' || *c == 'd')
                        *c = 'E';
                vdm_FileScanReals(line, 25, 1, t);
            }
            if (const int node = NodeIndex(lib, v[0]))
                vis_LCaseSetConcdv(lcase, node, kConcTemperature, t);
            break;
        }
        case 9: {
            const bool known = ElementRecord(r, &element, &no);
            double w2[1], w1[1];
            if (!RealLine(r, 1, w2) || !RealLine(r, 1, w1) || !Skip(r, 1))
                return Ended(r);
            const int face = known ? KitFace(lib, element, no) : 0;
            // The pair puts the second line's value first.
            const double pair[2] = {w1[0], w2[0]};
            if (face)
                vis_LCaseAddDistCentdv(lcase, kFaces, element, face, kDistConvection, pair);
            break;
        }
        case 12: {
            // An acceleration record of five 3-value lines, the first already in r.line.
            double a[3], b[3], omega[3], alpha[3], centre[3];
            for (int k = 0; k < 3; ++k)
                a[k] = 0.0;
            // The record's first line is the one read.
            char line[VDM_FILE_LINE];
            std::memcpy(line, r.line, sizeof line);
            for (char* c = line; *c; ++c)
                if (*c == 'D' || *c == 'd')
                    *c = 'E';
            vdm_FileScanReals(line, 25, 3, a);
            if (!RealLine(r, 3, b) || !RealLine(r, 3, omega) || !RealLine(r, 3, alpha) || !RealLine(r, 3, centre))
                return Ended(r);
            // The translation is a minus b; for example, a = {0, 0, -9.81} and b = {0, 0, 0} gives
            // {0, 0, -9.81}.
            const double translation[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
            vis_LCaseSetAcceldv(lcase, translation, centre, omega, alpha);
            break;
        }
        case 14: {
            // An element line, a flag line and two 3-value lines; a record with any of its first
            // three flags set stores nothing.
            int v[3] = {0, 0, 0}, s[4] = {0, 0, 0, 0};
            vdm_FileScanInts(r.line, 10, 3, v);
            double u[3], w[3];
            if (!Next(r))
                return Ended(r);
            vdm_FileScanInts(r.line, 10, 4, s);
            if (!RealLine(r, 3, u) || !RealLine(r, 3, w))
                return Ended(r);
            element = ElemIndex(lib, v[0]);
            if (!element || s[0] || s[1] || s[2])
                break;
            // The load lies along the element: the edge of a line element, the face of
            // any other.
            int shape = 0, maxi = 0, maxj = 0, maxk = 0;
            vis_ConnectTopology(lib->connect, element, &shape, &maxi, &maxj, &maxk);
            // A line element takes the load on its edge, any other element on its face, always
            // entity 1.
            const int enttype = shape == VIS_SHAPE_LINE ? kEdges : kFaces;
            int count = 0;
            vis_ConnectElemNum(lib->connect, enttype, element, &count);
            if (count < 1)
                break;
            // Zero vectors are not stored.
            if (u[0] != 0.0 || u[1] != 0.0 || u[2] != 0.0)
                vis_LCaseAddDistCentdv(lcase, enttype, element, 1, kDistTraction, u);
            if (w[0] != 0.0 || w[1] != 0.0 || w[2] != 0.0)
                vis_LCaseAddDistCentdv(lcase, enttype, element, 1, kDistMoment, w);
            break;
        }
        default:
            // An unknown kind skips the rest of the dataset; a case made for it holds nothing and
            // is dropped by the caller.
            return Finish(r);
        }
        // Each record's additions are checked through the case's error flag.
        if (const int failed = vsy_ObjectError(lcase))
            code = Stop(lib, failed, "Load set");
    }
    if (code)
        return code;
    return Ended(r);
}

// ---------------------------------------------------------------- restraint sets

int ReadRestraintSet(Reader& r)
{
    vdm_SDRCLib* lib = r.lib;
    if (!Next(r))
        return Ended(r);
    int h[2] = {0, 0};
    vdm_FileScanInts(r.line, 10, 2, h);
    const int number = h[0], kind = h[1];
    if (!Next(r))
        return Ended(r);
    char name[VDM_FILE_LINE];
    TrimmedName(r.line, name);
    // Kinds outside 1..3 pass the dataset over before any case is made for them.
    if (kind < 1 || kind > 3)
        return Finish(r);
    void* value = nullptr;
    vsy_HashTableLookup(lib->rcases, number, &value);
    vis_RCase* rcase = static_cast<vis_RCase*>(value);
    if (!rcase) {
        rcase = vis_RCaseBegin();
        if (!rcase)
            return Stop(lib, SYS_ERROR_MEMORY, "Restraint set");
        vis_RCaseSetId(rcase, number);
        vis_RCaseSetName(rcase, name);
        if (!vdm_SDRCLib_TableInsert(lib->rcases, number, rcase)) {
            vis_RCaseEnd(rcase);
            return Stop(lib, SYS_ERROR_MEMORY, "Restraint set");
        }
    }
    while (Next(r)) {
        // Kind 2: a node temperature stored on degree of freedom 7.
        if (kind == 2) {
            int v[3] = {0, 0, 0};
            vdm_FileScanInts(r.line, 10, 3, v);
            double t[2];
            if (!RealLine(r, 2, t))
                return Ended(r);
            // With a third field of 2 the two values are averaged; for example, t = {100, 120}
            // gives 110.
            const double restrained = v[2] == 2 ? 0.5 * (t[0] + t[1]) : t[0];
            if (const int node = NodeIndex(lib, v[0]))
                vis_RCaseSetSPCdv(rcase, node, 7, VIS_RCASE_VALUE, &restrained, 0);
        } else {
            // The node label, then nine 2-column fields: six freedom flags, a code and two more.
            int v[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            const char* rest = nullptr;
            vdm_FileScanInts(r.line, 10, 2, v, &rest);
            if (rest)
                vdm_FileScanInts(rest, 2, 9, v + 2);
            bool on[6];
            for (int k = 0; k < 6; ++k)
                on[k] = v[2 + k] != 0;
            // Code 1 or 5 restrains all six freedoms, code 2 the first three, whatever the flags
            // say.
            const int code = v[8];
            if (code == 1 || code == 5)
                for (bool& dof : on)
                    dof = true;
            else if (code == 2)
                on[0] = on[1] = on[2] = true;
            double values[6] = {0, 0, 0, 0, 0, 0};
            // Only these codes carry two lines of six values; any other code fixes the flagged
            // freedoms at no value.
            const bool withValues = code == 1 || code == 2 || code == 5 || code == 7;
            if (withValues && (!RealLine(r, 3, values) || !RealLine(r, 3, values + 3)))
                return Ended(r);
            // Kind 3 records carry four more lines.
            if (kind == 3 && !Skip(r, 4))
                return Ended(r);
            // Unknown nodes still have their lines consumed, but nothing is stored.
            if (const int node = NodeIndex(lib, v[0]))
                for (int k = 0; k < 6; ++k)
                    if (on[k])
                        vis_RCaseSetSPCdv(rcase, node, k + 1, withValues ? VIS_RCASE_VALUE : VIS_RCASE_FIXED,
                                          &values[k], 0);
        }
        // Checked after each record, so the first failure stops the set.
        if (const int failed = vsy_ObjectError(rcase))
            return Stop(lib, failed, "Restraint set");
    }
    return Ended(r);
}

// ---------------------------------------------------------------- thermal groups

vis_IdTran* NewGroup(vdm_SDRCLib* lib, bool elements, const char* name, int ident)
{
    vsy_HashTable* table = elements ? lib->elemgroups : lib->nodegroups;
    // A reference, so the library's own count advances.
    int& count = elements ? lib->numelemgroups : lib->numnodegroups;
    // Keyed by the next group count; a key that a permanent group already holds moves on.
    int key = count + 1;
    for (;;) {
        void* taken = nullptr;
        vsy_HashTableLookup(table, key, &taken);
        if (!taken)
            break;
        ++key;
    }
    vis_IdTran* group = vis_IdTranBegin();
    if (!group)
        return nullptr;
    if (!vdm_SDRCLib_TableInsert(table, key, group)) {
        vis_IdTranEnd(group);
        return nullptr;
    }
    vis_IdTranSetName(group, name);
    // Entity type 4 for element groups, 1 for node groups.
    vis_IdTranSetEntType(group, elements ? 4 : 1, 0);
    vis_IdTranSetIdent(group, ident);
    ++count;
    return group;
}

// The members of a group, eight to a text line; false when they did not all come.
bool Members(Reader& r, vis_IdTran* group, int count)
{
    for (int done = 0; done < count;) {
        const int n = count - done < 8 ? count - done : 8;
        int labels[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        // Binary members are read n integers at a time, with no line structure.
        if (r.binary) {
            if (vdm_FileReadInts(r.file, n, labels))
                return false;
        } else if (!Next(r) || vdm_FileScanInts(r.line, 10, n, labels) < n) {
            return false;
        }
        // Labels are added as given; they are not converted to indices here.
        for (int k = 0; k < n; ++k)
            vis_IdTranAddId(group, labels[k]);
        done += n;
    }
    return vsy_ObjectError(group) == 0;
}

// A group whose members did not all come: the dataset's closing line ends it, a short or
// malformed record is a read error, a group that could not grow a memory failure.
int MembersFailed(Reader& r, vis_IdTran* group)
{
    // A growth failure in the group counts first; otherwise the closing line ends the dataset
    // normally.
    if (const int code = vsy_ObjectError(group))
        return Stop(r.lib, code, "Thermal group");
    return r.closed ? 0 : StopRead(r);
}

// A count of members the rest of the file can hold: four bytes each in binary, a tenth of
// a text line at least.
bool PlausibleCount(Reader& r, int count)
{
    const std::int64_t at = vdm_FileTell(r.file, nullptr);
    const std::int64_t left = at < 0 ? 0 : r.file->size - at;
    // For example, in text a count of 800 needs at least 100 bytes left.
    return count >= 0 && (r.binary ? 4 * static_cast<std::int64_t>(count) : count / 8) <= left;
}

int ReadThermalGroups(Reader& r, int number)
{
    vdm_SDRCLib* lib = r.lib;
    char name[VDM_FILE_LINE] = "";
    int count = 0;
    // Binary header: an 80-character name and the group count. Text: a name line and a count line.
    if (r.binary) {
        char text[VDM_FILE_TEXTCHARS + 1];
        if (vdm_FileReadText(r.file, 80, text) || vdm_FileReadInts(r.file, 1, &count))
            return StopRead(r);
        TrimmedName(text, name);
    } else {
        if (!Next(r))
            return Ended(r);
        TrimmedName(r.line, name);
        if (!Next(r))
            return Ended(r);
        vdm_FileScanInts(r.line, 10, 1, &count);
    }
    // The count is checked before the loop trusts it.
    if (!PlausibleCount(r, count))
        return StopRead(r);
    // Each group: two records of eight integers and two of six reals (13-column fields in text).
    for (int g = 0; g < count; ++g) {
        int i[8] = {0, 0, 0, 0, 0, 0, 0, 0}, j[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        double a[6] = {0, 0, 0, 0, 0, 0}, b[6] = {0, 0, 0, 0, 0, 0};
        if (r.binary) {
            if (vdm_FileReadInts(r.file, 8, i) || vdm_FileReadInts(r.file, 8, j) || vdm_FileReadReals(r.file, 6, a) ||
                vdm_FileReadReals(r.file, 6, b))
                return StopRead(r);
        } else {
            if (!Next(r))
                return Ended(r);
            vdm_FileScanInts(r.line, 10, 8, i);
            if (!Next(r))
                return Ended(r);
            vdm_FileScanInts(r.line, 10, 8, j);
            if (!Next(r))
                return Ended(r);
            vdm_FileScanReals(r.line, 13, 6, a);
            if (!Next(r))
                return Ended(r);
            vdm_FileScanReals(r.line, 13, 6, b);
        }
        const int ident = i[0];
        // Dataset 4004 gives the member count in the third integer, the others in the second.
        const int members = number == 4004 ? i[2] : i[1];
        if (!PlausibleCount(r, members))
            return StopRead(r);
        vis_UProp* uprop = vis_UPropBegin();
        if (!uprop)
            return Stop(lib, SYS_ERROR_MEMORY, "Thermal group");
        int k = 1;
        // The first user property is the convecting area a[0]; k then numbers each added integer
        // property.
        vis_UPropSetType(uprop, k, "Convecting area", 1, VIS_UPROP_FLOAT);
        vis_UPropSetValued(uprop, k++, a[0]);
        auto integer = [&](const char* label, int value) {
            vis_UPropSetType(uprop, k, label, 1, VIS_UPROP_INT);
            vis_UPropSetValuei(uprop, k++, value);
        };
        // The integer properties, and which integers feed them, depend on the dataset number.
        switch (number) {
        case 4001:
            integer("Stream id", ident);
            integer("Node id inlet", i[3]);
            integer("Node id outlet", i[4]);
            integer("Element id outlet", i[5]);
            integer("Element id wall", i[6]);
            break;
        case 4002:
            integer("Void id", ident);
            integer("Temperature type", i[2]);
            break;
        case 4003:
            integer("Zone id", ident);
            integer("Temperature type", i[2]);
            break;
        default:
            integer("Void id", ident);
            integer("Region Index", i[1]);
            integer("Temperature type", i[3]);
            break;
        }
        // The property is ended here because no group owns it yet.
        if (const int code = vsy_ObjectError(uprop)) {
            vis_UPropEnd(uprop);
            return Stop(lib, code, "Thermal group");
        }
        vis_IdTran* group = NewGroup(lib, true, name, ident);
        if (!group) {
            vis_UPropEnd(uprop);
            return Stop(lib, SYS_ERROR_MEMORY, "Thermal group");
        }
        // From here the group owns the property; vdm_SDRCLib_EndGroup ends both.
        vis_IdTranSetUProp(group, uprop);
        // A failure leaves the group in the table with the members read so far.
        if (!Members(r, group, members))
            return MembersFailed(r, group);
        // Dataset 4001 can follow the element members with i[2] node members, which form a node
        // group.
        if (number == 4001 && i[2] != 0) {
            if (!PlausibleCount(r, i[2]))
                return StopRead(r);
            vis_UProp* copy = vis_UPropBegin();
            if (!copy)
                return Stop(lib, SYS_ERROR_MEMORY, "Thermal group");
            // A copy, because each group ends its own property.
            vis_UPropCopy(copy, uprop);
            vis_IdTran* nodes = NewGroup(lib, false, name, ident);
            if (!nodes) {
                vis_UPropEnd(copy);
                return Stop(lib, SYS_ERROR_MEMORY, "Thermal group");
            }
            vis_IdTranSetUProp(nodes, copy);
            if (!Members(r, nodes, i[2]))
                return MembersFailed(r, nodes);
        }
    }
    // A binary dataset ends after its groups; a text one has one more record and then its closing
    // line.
    if (r.binary)
        return 0;
    // One more record, then the closing line.
    Next(r);
    return Finish(r);
}

// Adapters that give each end function the vsy_ObjectFunc signature used by the table walks.
void EndEProp(void* eprop)
{
    vis_EPropEnd(static_cast<vis_EProp*>(eprop));
}

void EndMProp(void* mprop)
{
    vis_MPropEnd(static_cast<vis_MProp*>(mprop));
}

void EndRCase(void* rcase)
{
    vis_RCaseEnd(static_cast<vis_RCase*>(rcase));
}

void EndLCase(void* lcase)
{
    vis_LCaseEnd(static_cast<vis_LCase*>(lcase));
}

void ClearTable(vsy_HashTable* table, vsy_ObjectFunc end)
{
    if (!table)
        return;
    // Ends every stored object; the table itself stays, empty, for the next scan.
    vsy_HashTableForEach(table, end);
    vsy_HashTableClear(table);
}

void EndTable(vsy_HashTable*& table, vsy_ObjectFunc end)
{
    if (!table)
        return;
    vsy_HashTableForEach(table, end);
    // Ends the objects and the table, and nulls the pointer so a second call does nothing.
    vsy_HashTableEnd(table);
    table = nullptr;
}

// Cases that received nothing are dropped.
template <typename Case>
void DropEmpty(vsy_HashTable* table, void (*flagOf)(Case*, int*), void (*end)(Case*))
{
    int count = 0;
    vsy_HashTableCount(table, &count);
    if (count == 0)
        return;
    // The empty cases' keys are gathered first and removed after the walk, so the walk runs over
    // an unchanged table. If no array can be made, nothing is dropped.
    int* empty = static_cast<int*>(vsy_MallocArray(count, sizeof(int)));
    if (!empty)
        return;
    int n = 0;
    vsy_HashTableInitIter(table);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        // A null value ends the walk.
        vsy_HashTableNextIter(table, &key, &value);
        if (!value)
            break;
        int flag = 0;
        flagOf(static_cast<Case*>(value), &flag);
        // n < count keeps the key array within bounds.
        if (!flag && n < count)
            empty[n++] = key;
    }
    for (int k = 0; k < n; ++k) {
        void* value = nullptr;
        // Looked up before removal so the object can still be ended.
        vsy_HashTableLookup(table, empty[k], &value);
        vsy_HashTableRemove(table, empty[k]);
        end(static_cast<Case*>(value));
    }
    vsy_Free(empty);
}

} // namespace

int vdm_SDRCLib_IsPropDataset(int number)
{
    // This must list exactly the numbers that vdm_SDRCLib_ReadProp dispatches, or a dataset would
    // be claimed and then ignored.
    switch (number) {
    case 2490:
    case 2491:
    case 731:
    case 772:
    case 788:
    case 789:
    case 2437:
    case 2448:
    case 2470:
    case 776:
    case 1710:
    case 1714:
    case 1716:
    case 790:
    case 791:
    case 4001:
    case 4002:
    case 4003:
    case 4004: return 1;
    default: return 0;
    }
}

int vdm_SDRCLib_ReadProp(vdm_SDRCLib* lib, int number, std::int64_t end)
{
    Reader r;
    r.lib = lib;
    r.file = lib->file;
    r.binary = lib->file->binary != 0;
    // The end position matters only for binary datasets; text datasets end at their closing line.
    r.end = r.binary ? end : -1;
    r.closed = false;
    r.eof = false;
    r.line[0] = '\0';
    switch (number) {
    case 2490: return ReadSymmetry(r);
    case 2491: return ReadAnalysisKind(r);
    case 731:
    case 772:
    case 788:
    case 789: return ReadShellThickness(r);
    case 2437:
    case 2448:
    case 2470: return ReadPropTables(r);
    case 776: return ReadBeamSections(r);
    case 1710:
    case 1714:
    case 1716: return ReadMaterial(r);
    case 790: {
        const int code = ReadLoadSet(r);
        // After each load set the whole table is scanned, so a case whose records stored nothing,
        // such as one naming only unknown nodes, is ended.
        DropEmpty<vis_LCase>(lib->lcases, vis_LCaseLoadFlag, vis_LCaseEnd);
        return code;
    }
    case 791: {
        const int code = ReadRestraintSet(r);
        DropEmpty<vis_RCase>(lib->rcases, vis_RCaseRestFlag, vis_RCaseEnd);
        return code;
    }
    case 4001:
    case 4002:
    case 4003:
    case 4004: return ReadThermalGroups(r, number);
    default: return 0;
    }
}

int vdm_SDRCLib_FinishProps(vdm_SDRCLib* lib)
{
    vis_Connect* c = lib->connect;
    vsy_IntDict* pairs = nullptr;
    int code = 0;
    // The element loop stops at the first error.
    for (int e = 1; e <= lib->numelems && code == 0; ++e) {
        int property = 0, kind = 0;
        vis_ConnectElemAssoc(c, kAssocProperty, 1, &e, &property);
        vis_ConnectElemAssoc(c, kAssocKind, 1, &e, &kind);
        void* value = nullptr;
        vsy_HashTableLookup(lib->eprops, property, &value);
        vis_EProp* eprop = static_cast<vis_EProp*>(value);
        if (!eprop)
            continue;
        int eclass = 0;
        vis_EPropGetClass(eprop, &eclass);
        // An element whose property number holds a property of another class keeps it unchanged.
        if (eclass != kind)
            continue;
        if (kind == VDM_SDRCELEM_SOLID || kind == VDM_SDRCELEM_SHELL) {
            int material = 0;
            vis_ConnectElemAssoc(c, kAssocMaterial, 1, &e, &material);
            // A material number goes into slot 0; with several elements sharing a property, the
            // last element with a material decides.
            if (material != 0)
                vis_EPropSetValuei(eprop, 0, material);
            continue;
        }
        if (kind != VDM_SDRCELEM_BEAM)
            continue;
        int section = 0;
        // The fore-end association holds the beam's section number; 0, or a section not read,
        // leaves the element as it is.
        vis_ConnectElemAssoc(c, kAssocForeEnd, 1, &e, &section);
        if (section == 0)
            continue;
        void* sectionValue = nullptr;
        vsy_HashTableLookup(lib->beamprops, section, &sectionValue);
        if (!sectionValue)
            continue;
        if (!pairs) {
            pairs = vsy_IntDictBegin();
            if (!pairs) {
                code = Stop(lib, SYS_ERROR_MEMORY, "Beam property");
                break;
            }
        }
        char key[32];
        // One new property per (property, section) pair. For example, property 3 with section 7
        // gives the key "3 7".
        std::snprintf(key, sizeof key, "%d %d", property, section);
        int made = 0;
        vsy_IntDictLookup(pairs, key, &made);
        if (made == 0) {
            // Numbers run out only in a hostile file: its beams keep their property.
            if (lib->maxpropid == INT_MAX)
                continue;
            vis_EProp* copy = vis_EPropBegin();
            if (!copy) {
                code = Stop(lib, SYS_ERROR_MEMORY, "Beam property");
                break;
            }
            // New numbers continue above every property number seen. For example, with maxpropid
            // 12 the first pair becomes property 13.
            made = lib->maxpropid + 1;
            vis_EPropCopy(copy, eprop);
            // The copy keeps the property's values and takes the section's on top.
            vis_EPropMerge(copy, static_cast<vis_EProp*>(sectionValue));
            vis_EPropSetId(copy, made);
            if (!vdm_SDRCLib_TableInsert(lib->eprops, made, copy)) {
                vis_EPropEnd(copy);
                code = Stop(lib, SYS_ERROR_MEMORY, "Beam property");
                break;
            }
            lib->maxpropid = made;
            vsy_IntDictInsert(pairs, key, made);
            if (const int failed = vsy_ObjectError(pairs))
                code = Stop(lib, failed, "Beam property");
        }
        // Both the property and part associations take the pair's number, so elements of one pair
        // share a property and a part.
        vis_ConnectSetElemAssoc(c, kAssocProperty, e, made);
        vis_ConnectSetElemAssoc(c, kAssocPart, e, made);
    }
    if (pairs)
        vsy_IntDictEnd(pairs);
    if (code)
        return code;
    if (lib->symmgroups && lib->numsymmgroups > 0) {
        // Slot 16 gets the group count, and slots 17 to 19 get the three value vectors in the
        // file's order.
        vis_GPropSetValuei(lib->gprop, 16, lib->numsymmgroups);
        for (int k = 0; k < 3; ++k)
            vis_GPropSetValueiv(lib->gprop, 17 + k, vsy_IntVecPtr(lib->symmvalues[k]));
        for (int e = 1; e <= lib->numelems; ++e) {
            int group = 0;
            // Every element's group id is written, including elements that no group listed.
            vis_IdTranGetId(lib->symmgroups, e, &group);
            vis_ConnectSetElemAssoc(c, kAssocSymmetry, e, group);
        }
        if (const int failed = vsy_ObjectError(lib->gprop))
            return Stop(lib, failed, "Symmetry groups");
    }
    // Association writes report failure only through the connectivity's error.
    if (const int failed = vis_ConnectError(c))
        return Stop(lib, failed, "Element properties");
    return 0;
}

int vdm_SDRCLib_PropElemFlags(const vdm_SDRCLib* lib)
{
    return lib->symmgroups && lib->numsymmgroups > 0 ? kSymmetryFlag : 0;
}

void vdm_SDRCLib_DefineProps(vdm_SDRCLib* lib)
{
    // Materials and element properties are defined in one call each.
    vdm_LibraryDefMProp(lib->mprops, lib->library);
    vdm_LibraryDefEProp(lib->eprops, lib->library);
    // Each restraint case, and below each load case, gets its own dataset definition, in the
    // table's ordered iteration.
    vsy_HashTableInitIterOrder(lib->rcases);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(lib->rcases, &key, &value);
        if (!value)
            break;
        vdm_LibraryDefRCase(lib->library, lib->rcases, key, lib->numnodes);
    }
    vsy_HashTableInitIterOrder(lib->lcases);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(lib->lcases, &key, &value);
        if (!value)
            break;
        vdm_LibraryDefLCase(lib->library, lib->lcases, key, lib->numdof, lib->numnodes, lib->numelems);
    }
}

void vdm_SDRCLib_ClearProps(vdm_SDRCLib* lib)
{
    // The objects are ended but the tables stay, so a later scan can refill them.
    ClearTable(lib->eprops, EndEProp);
    ClearTable(lib->beamprops, EndEProp);
    ClearTable(lib->mprops, EndMProp);
    ClearTable(lib->rcases, EndRCase);
    ClearTable(lib->lcases, EndLCase);
    lib->thicknessseen = 0;
    if (lib->symmgroups) {
        vis_IdTranEnd(lib->symmgroups);
        lib->symmgroups = nullptr;
    }
    for (vsy_IntVec*& vec : lib->symmvalues) {
        if (vec)
            vsy_IntVecEnd(vec);
        vec = nullptr;
    }
    lib->numsymmgroups = 0;
}

void vdm_SDRCLib_EndProps(vdm_SDRCLib* lib)
{
    // Clearing first ends the tables' objects and the symmetry data; the tables are ended after.
    vdm_SDRCLib_ClearProps(lib);
    EndTable(lib->eprops, EndEProp);
    EndTable(lib->beamprops, EndEProp);
    EndTable(lib->mprops, EndMProp);
    EndTable(lib->rcases, EndRCase);
    EndTable(lib->lcases, EndLCase);
}

void vdm_SDRCLib_EndGroup(void* idtran)
{
    vis_IdTran* group = static_cast<vis_IdTran*>(idtran);
    // The group's user property is ended before the group itself.
    vis_IdTranEndUProp(group);
    vis_IdTranEnd(group);
}

void vdm_SDRCLib_ReadThickness(vdm_SDRCLib* lib, double* data, std::int64_t length)
{
    vis_Connect* c = lib->connect;
    for (int e = 1; e <= lib->numelems; ++e) {
        int kind = 0, property = 0;
        vis_ConnectElemAssoc(c, kAssocKind, 1, &e, &kind);
        // Only shell elements get values; the others keep the buffer's zeros.
        if (kind != VDM_SDRCELEM_SHELL)
            continue;
        vis_ConnectElemAssoc(c, kAssocProperty, 1, &e, &property);
        void* value = nullptr;
        vsy_HashTableLookup(lib->eprops, property, &value);
        if (!value)
            continue;
        vis_EProp* eprop = static_cast<vis_EProp*>(value);
        int flag = 0;
        // Only properties whose slot 7 flag reads 1 supply thicknesses.
        vis_EPropValueFlag(eprop, 7, &flag);
        if (flag != 1)
            continue;
        double t[4] = {0.0, 0.0, 0.0, 0.0};
        vis_EPropValueDouble(eprop, 7, t);
        // A thickness of 0 or less takes the first. For example, {2, 0, -1, 4} becomes {2, 2, 2,
        // 4}.
        for (int k = 1; k < 4; ++k)
            if (t[k] <= 0.0)
                t[k] = t[0];
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0, position = 0, corners = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        vis_ConnectNumElemNode(c, e, &n);
        vis_ConnectIndElemNode(c, e, &position);
        vis_ShapeNumCorn(shape, n, &corners);
        // The element's values must lie within the buffer, counted from its element-node position.
        if (n < 1 || n > kMaxElemNodes || position < 0 || position + static_cast<std::int64_t>(n) > length)
            continue;
        double values[kMaxElemNodes];
        // Corner nodes take their own thickness (at most four); every other node starts from t[0].
        for (int k = 0; k < n; ++k)
            values[k] = k < corners && k < 4 ? t[k] : t[0];
        // When the element has all its nodes and at most four corners, midside values are
        // interpolated from the corners, replacing t[0].
        if ((maxj >> 16) == 0 && corners <= 4)
            vis_ShapeMidsidedv(shape, maxi, maxj, maxk, 1, values);
        // Written at the element's position in the element-node layout.
        std::memcpy(data + position, values, static_cast<std::size_t>(n) * sizeof(double));
    }
}
