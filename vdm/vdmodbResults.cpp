// The result directory of an output database: steps (solution properties, analysis type and
// time kind), their frames (times, cyclic harmonics, template frames) and the field outputs of
// each frame as result datasets, recognised by name and located by a scan of their bulk data.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/functions/vis_DirCos.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodbFields.h"
#include "vdm/vdmodbResults.h"
#include "vdm/vdmodbState.h"
#include "vdm/vdmodbTables.h"

namespace {

// Size of every dataset-name and qualifier buffer in this file; each copy into such a buffer
// passes this size or the room left in it.
enum { kNameMax = VDM_DATASETNAME_MAX };
// Result types this file sets itself: kUnknown and kSdv come from the default naming rule, and
// kDisplacement makes ListNodes also mark display-body nodes.
enum { kUnknown = 28, kSdv = 47, kDisplacement = 1 };
// Cyclic specifiers: kCyclicSym for a real cyclic-mode frame, kCyclicAsym for an imaginary one;
// passed as the added component code in AddFrameParts.
enum { kCyclicSym = 141, kCyclicAsym = 142 };
// Solution-property value: the step is geometrically nonlinear.
enum { kSPropNonlinear = 16 };

// A null source copies as an empty text, so results of cStr() and table fields can be passed
// without a check; the size is narrowed to int for vsy_StringCopyN.
void CopyText(char* destination, const char* source, std::size_t size)
{
    vsy_StringCopyN(source ? source : "", destination, static_cast<int>(size));
}

bool Contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

bool StartsWith(const char* text, const char* prefix)
{
    // Only strlen(prefix) characters are compared, so an empty prefix matches every text.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// ---- Steps.

int SolutionClass(const char* procedure)
{
    // The first test that matches decides, so "*COMPLEX FREQUENCY" must come before "*FREQUENCY".
    // The first four tests need the keyword at the start, while the last three accept it anywhere.
    // For example, "*MODAL DYNAMIC" does not start with "*DYNAMIC" and so returns 6, not 4.
    if (StartsWith(procedure, "*COMPLEX FREQUENCY"))
        return 2;
    if (StartsWith(procedure, "*DYNAMIC"))
        return 4;
    if (StartsWith(procedure, "*FREQUENCY"))
        return 2;
    if (StartsWith(procedure, "*MODAL DYNAMIC"))
        return 6;
    // Contains rather than StartsWith: the keyword may follow other text, and it is tested after
    // the four prefix checks.
    if (Contains(procedure, "*STATIC"))
        return 1;
    if (Contains(procedure, "*SUBSTRUCTURE"))
        return 5;
    if (Contains(procedure, "*BUCKLE"))
        return 3;
    // A procedure that none of the tests recognise is classed like a static step.
    return 1;
}

// Analysis type and subtype of the library from the procedure text; unchanged when no test
// matches. Then the step's time kind and eigen kind from the subtype.
void AnalysisKinds(vdm_ABALib* lib, vdm_odbState* st, const char* procedure)
{
    // Rows marked -1 use this value: 1 when the text mentions "STEADY STATE", else 4.
    const int steady = Contains(procedure, "STEADY STATE") ? 1 : 4;
    struct Test
    {
        const char* text;
        int type;
        int subtype; // -1: 1 with "STEADY STATE", else 4
    };
    // The rows are scanned in order and the first text found anywhere in the procedure wins. For
    // example, "STEADY STATE DYNAMICS" matches "DYNAMIC" (subtype 0) and becomes type 1, solution
    // type 6, before any later row is tried.
    static const Test tests[] = {
        {"STATIC", 1, 1},           {"DYNAMIC", 1, 0},           {"VISCO", 1, 1},
        {"HEAT TRANSFER", 2, -1},   {"MASS DIFFUSION", 7, -1},   {"FREQUENCY", 1, 2},
        {"BUCKLE", 1, 3},           {"SUBSTRUCTURE GENERATE", 1, 5}, {"COUPLED TEMPERATURE", 1, -1},
        {"COUPLED THERMAL", 3, -1}, {"RANDOM RESPONSE", 1, 2},
    };
    for (const Test& t : tests) {
        if (!Contains(procedure, t.text))
            continue;
        lib->analysistype = t.type;
        // Subtype 0 is the dynamic row: 6 for steady-state dynamics, 4 for other dynamics.
        if (t.subtype == 0)
            lib->solutiontype = Contains(procedure, "STEADY STATE") ? 6 : 4;
        else if (t.subtype < 0)
            lib->solutiontype = steady;
        else
            lib->solutiontype = t.subtype;
        break;
    }
    // Read after the loop even when no row matched, so a step with an unknown procedure keeps the
    // solution type left by the previous step or by the library.
    const int subtype = lib->solutiontype;
    // Maps subtype 3 to 1; subtypes 2 and 6 to 2; subtype 4 to 3; any other to 0. For example, a
    // frequency step (2) gets time kind 2 and eigen kind 2, and a steady-state dynamic step (6)
    // gets time kind 2 and eigen kind 0.
    st->timekind = subtype == 3 ? 1 : subtype == 2 || subtype == 6 ? 2 : subtype == 4 ? 3 : 0;
    st->eigenkind = subtype == 3 ? 1 : subtype == 2 ? 2 : 0;
}

// The load factor of a buckling frame's description: the number after the "=" that follows
// "EigenValue"; 0 when there is none.
float EigenValue(const char* description)
{
    // Example: "Mode 2: EigenValue = +1.25" skips to after '=', drops the blank and the '+', and
    // parses 1.25.
    const char* at = std::strstr(description, "EigenValue");
    if (!at)
        return 0.0f;
    at = std::strchr(at, '=');
    if (!at)
        return 0.0f;
    ++at;
    while (*at == ' ' || *at == '\t')
        ++at;
    // std::from_chars rejects a leading '+' and leading blanks, so both are skipped by hand first.
    if (*at == '+')
        ++at;
    double value = 0.0;
    // from_chars reads the longest number at the start and ignores any text after it; a failed
    // parse gives 0 rather than a partial value.
    const auto result = std::from_chars(at, at + std::strlen(at), value);
    return result.ec == std::errc() ? static_cast<float>(value) : 0.0f;
}

// ---- Recognising an output.

struct Recognised
{
    // Stays at VDM_ODB_NUMVARS for outputs recognised without the table, which is how ListElements
    // tells table rows from other recognitions; ListFaces sets 0 or 1 here instead.
    int row = VDM_ODB_NUMVARS; // the variable row, the table's size when none matched
    int type = 0;
    int values = 1;
    int strain = 0;
    int first = 1;
    int contributed = 1;
    int combine = 0;
    int ncomp = 0;
    // Null with ncomp 0 until FromRow points it at compbuf, this record's own copy of the row's
    // components.
    const int* comps = nullptr;
    int compbuf[8] = {};
    // Comma-joined qualifier texts: the row's own, then "Filtered" and the frame qualifier when
    // they apply.
    char qualifier[kNameMax] = "";
};

// The variable row of the name (without an "_OUTPUT" ending) whose name is a prefix followed
// by the end of the text or a blank; -1 when none.
int FindRow(const char* name)
{
    // Linear scan in table order, so the first row that fits wins. A row named "U" would match "U"
    // and "U extra" but not "UR", because the character after the row name must be the end of the
    // text or a blank.
    for (int r = 0; r < VDM_ODB_NUMVARS; ++r) {
        const std::size_t n = std::strlen(vdm_odb_VarTable[r].name);
        if (std::strncmp(name, vdm_odb_VarTable[r].name, n) == 0 && (name[n] == '\0' || name[n] == ' '))
            return r;
    }
    return -1;
}

// Copies the row's component codes into the record's buffer, so a cyclic specifier added later by
// AddFrameParts changes only this record and not the shared table.
void FromRow(const vdm_odbVarRow& row, Recognised& r)
{
    r.type = row.type;
    r.values = row.values;
    r.strain = row.strain;
    r.first = row.first;
    r.contributed = row.contributed;
    r.combine = row.combine;
    r.ncomp = row.ncomp;
    for (int c = 0; c < row.ncomp; ++c)
        r.compbuf[c] = row.comps[c];
    r.comps = r.compbuf;
    CopyText(r.qualifier, row.qualifier, sizeof r.qualifier);
}

// Joins texts with a comma. A null or empty text is ignored. An empty qualifier just takes the
// text, so "" + "Filtered" gives "Filtered", while "A" + "Filtered" gives "A,Filtered".
void AppendQualifier(char* qualifier, const char* text)
{
    if (!text || !text[0])
        return;
    const std::size_t used = std::strlen(qualifier);
    if (used == 0) {
        CopyText(qualifier, text, kNameMax);
        return;
    }
    // No room for the comma and the terminator: the whole text is dropped rather than adding a
    // bare comma.
    if (used + 1 >= kNameMax)
        return;
    qualifier[used] = ',';
    CopyText(qualifier + used + 1, text, kNameMax - used - 1);
}

// By the variable table (with the "_OUTPUT" filter), else by the default rule; false for a
// name to pass over. ncomp: the values of a component of the output (the default rule's rows).
bool RecogniseByTable(const char* field, int ncomp, Recognised& r)
{
    // A local copy so the "_OUTPUT" ending can be cut off without changing the caller's name.
    char copy[1024];
    CopyText(copy, field, sizeof copy);
    bool filtered = false;
    const std::size_t n = std::strlen(copy);
    // n >= 8 leaves at least one character in front of the 7-character ending. For example,
    // "U_OUTPUT" is looked up as "U" and gains the "Filtered" qualifier, but "_OUTPUT" alone is
    // not cut.
    if (n >= 8 && std::strcmp(copy + n - 7, "_OUTPUT") == 0) {
        copy[n - 7] = '\0';
        filtered = true;
    }
    const int row = FindRow(copy);
    if (row >= 0) {
        FromRow(vdm_odb_VarTable[row], r);
        r.row = row;
        if (filtered)
            AppendQualifier(r.qualifier, "Filtered");
        return true;
    }
    // The default rule gets the full name, including any "_OUTPUT" ending. The value counts then
    // come from the caller's ncomp, and the rule returns false only for a negative type, that is,
    // an extrapolated name.
    vdm_odb_FieldNameDefault(field, r.qualifier, &r.type);
    r.values = ncomp;
    r.contributed = ncomp;
    return r.type >= 0;
}

// The default rule alone (face and whole-element outputs without a row of their own).
bool RecogniseByDefault(const char* field, int ncomp, Recognised& r)
{
    // Same as the fallback in RecogniseByTable, without first looking in the variable table.
    vdm_odb_FieldNameDefault(field, r.qualifier, &r.type);
    r.values = ncomp;
    r.contributed = ncomp;
    return r.type >= 0;
}

// The cyclic specifier and the frame qualifier of the frame being listed.
struct FrameParts
{
    // Set only for frames of a model with a sector definition that carry a cyclic mode number.
    int cyclic = 0; // 141, 142 or 0
    char qualifier[kNameMax] = "";
};

// The cyclic specifier goes in as an extra component through vdm_odb_AppendComp, using the
// record's own component buffer. The frame qualifier is appended after any table or "Filtered"
// qualifier.
void AddFrameParts(const FrameParts& frame, Recognised& r)
{
    if (frame.cyclic) {
        // Scratch buffer for the component names; it is thrown away after the call.
        char names[kNameMax] = "";
        vdm_odb_AppendComp(&r.ncomp, &r.comps, names, frame.cyclic == kCyclicSym ? "SYM" : "ASYM", frame.cyclic,
                           r.compbuf);
    }
    AppendQualifier(r.qualifier, frame.qualifier);
}

// ---- Listing one output.

struct Output
{
    // Context of one output being listed. step counts from 1 and frame from 0; fieldType is reset
    // for each output by ListOutput; dbl is the double-precision option as 0 or 1.
    vdm_ABALib* lib;
    vdm_odbState* st;
    int step;
    int frame;
    int fieldType;
    int dbl;
    FrameParts parts;
};

// On allocation failure, sets lib->ierr, reports the error and returns null. The caller must then
// end the dataset it already made, since no record will hold it.
vdm_ABAVar* NewVar(vdm_ABALib* lib, int step, int frame, int kind, int sectionMode, int row, int values)
{
    vdm_ABAVar* var = vdm_ABAVarBegin();
    if (!var) {
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vdm_odbOpen", SYS_ERROR_MEMORY, "Variable record");
        return nullptr;
    }
    vdm_ABAVarDef(var, step, 0, frame, kind, sectionMode, row, values, 0, 0);
    return var;
}

// The complex parts of the output: 0; 5 with the combined complex option; 1 and 3 otherwise.
int ComplexParts(vdm_ABALib* lib, vdm_odbState* st, int* parts)
{
    // Real output gives one pass with part 0. Complex output gives one pass with part 5 when
    // VDM_ODB_OPT_COMPLEX is set, else two passes, parts 1 and 3. The return value is how many
    // times each List function loops.
    if (!st->complexout) {
        parts[0] = 0;
        return 1;
    }
    if (lib->options & VDM_ODB_OPT_COMPLEX) {
        parts[0] = 5;
        return 1;
    }
    parts[0] = 1;
    parts[1] = 3;
    return 2;
}

// Copies these values into the shared state, where vdm_ABAVarAddName and later steps read them for
// the current output.
void SetRecognised(vdm_odbState* st, const Recognised& r)
{
    st->strain = r.strain;
    st->firstslot = r.first;
    st->contributed = r.contributed;
    st->combine = r.combine;
}

// Node datasets.
int ListNodes(Output& o, const Recognised& r, const vdm_odbScan& scan)
{
    // Defines one node dataset per complex part. When the row combines outputs (combine != 0) and
    // a dataset with the composed name already exists, the new dataset is ended and the existing
    // record only gains this field name, so several outputs feed one dataset.
    vdm_ABALib* lib = o.lib;
    vdm_odbState* st = o.st;
    int parts[2];
    const int nparts = ComplexParts(lib, st, parts);
    for (int p = 0; p < nparts; ++p) {
        vdm_Dataset* dataset = nullptr;
        vdm_ResultDefNodeSec(0, r.type, r.ncomp, r.comps, r.qualifier, o.dbl, parts[p], st->eigenkind, 0, r.values,
                             lib->numnodes, o.step, o.frame, 0, &dataset);
        // Sets lib->ierr and returns the same code, which stops ListOutput and the frame loop.
        if (!dataset)
            return lib->ierr = SYS_ERROR_MEMORY;
        vdm_odb_SetUnknownType(r.type, o.fieldType, dataset);
        char name[kNameMax];
        vdm_DatasetGetName(dataset, name);
        vdm_Dataset* existing = r.combine != 0 ? vdm_odb_FindDataset(lib, name) : nullptr;
        if (existing) {
            vdm_DatasetEnd(dataset);
            void* pointer = nullptr;
            vdm_DatasetGetUserPtr(existing, &pointer);
            if (vdm_ABAVar* var = static_cast<vdm_ABAVar*>(pointer)) {
                vdm_ABAVarAddName(var, st->fieldname, st->firstslot, st->contributed, st->combine);
                // A contributing field that covers every node removes the record's node group, as
                // a new record for such a field would have none.
                if (scan.allnodes)
                    var->object = nullptr;
            }
            continue;
        }
        vdm_DatasetSetDataSource(dataset, st->fieldname);
        vdm_ABAVar* var = NewVar(lib, o.step, o.frame, VDM_ODB_KIND_NODE, 0, r.row, r.values);
        if (!var) {
            vdm_DatasetEnd(dataset);
            return SYS_ERROR_MEMORY;
        }
        // Without allnodes, the record is limited to the nodes that the scan marked in the node
        // group.
        var->object = scan.allnodes ? nullptr : scan.nodegroup;
        // The second argument is true for the complex parts (1, 3 or 5). A nonzero code ends the
        // listing of this output.
        if (const int code = vdm_odb_DefResult(lib, parts[p] != 0, parts[p], var, dataset, 0))
            return code;
    }
    // Done once per displacement output, after its datasets: every node of a part shown as a
    // display body and having a reference node is marked, firstnode to lastnode inclusive.
    if (r.type == kDisplacement) {
        for (int p = 0; p < st->numparts; ++p) {
            const vdm_odbPart& part = st->parts[p];
            if (part.displaybody != 1 || part.refnodes[0] < 0)
                continue;
            for (int n = part.firstnode; n <= part.lastnode; ++n)
                vis_ConnectSetNodeAssoc(lib->connect, VDM_ODB_ASSOC_DISPLAYBODY, n, 1);
        }
    }
    return 0;
}

// Face and edge datasets.
int ListFaces(Output& o, vdm_odbScan& scan)
{
    // "PDLOAD" uses the pressure-load row and is given row 0. Other face outputs are recognised
    // only by the default rule and given row 1. Names the rule rejects are passed over with 0,
    // which is not an error.
    vdm_ABALib* lib = o.lib;
    vdm_odbState* st = o.st;
    Recognised r;
    if (std::strcmp(st->fieldname, "PDLOAD") == 0) {
        FromRow(vdm_odb_PressureLoad, r);
        r.row = 0;
    } else if (RecogniseByDefault(st->fieldname, scan.ncomp, r)) {
        r.row = 1;
    } else {
        return 0;
    }
    AddFrameParts(o.parts, r);
    SetRecognised(st, r);
    struct Site
    {
        vis_IdTran* set;
        int enttype;
        int kind;
        char index[kNameMax];
    } sites[2] = {{scan.faces, 3, VDM_ODB_KIND_FACE, ""}, {scan.edges, 2, VDM_ODB_KIND_EDGE, ""}};
    for (Site& site : sites) {
        // Index links are made once per output, before the complex loop, so every complex part of
        // a site shares the same index name.
        if (site.set)
            vdm_LibraryDefIndx(lib->library, st->indexlinks, site.enttype, &st->numindex, site.set, site.index);
    }
    int parts[2];
    const int nparts = ComplexParts(lib, st, parts);
    for (int p = 0; p < nparts; ++p) {
        for (Site& site : sites) {
            if (!site.set)
                continue;
            int entries = 0;
            vis_IdTranCount(site.set, 0, &entries);
            vdm_Dataset* dataset = nullptr;
            // Data size is components times entries; for example, a tensor (6) on 40 faces gives
            // 240 values. The int64 cast keeps the product from overflowing int.
            vdm_ResultDefGeneralSec(0, r.type, r.ncomp, r.comps, r.qualifier, o.dbl, parts[p], st->eigenkind, 0, 0,
                                    site.enttype, 0, nullptr, static_cast<std::int64_t>(scan.ncomp) * entries,
                                    scan.ncomp, entries, o.step, o.frame, 0, &dataset);
            if (!dataset)
                return lib->ierr = SYS_ERROR_MEMORY;
            vdm_odb_SetUnknownType(r.type, o.fieldType, dataset);
            vdm_DatasetSetDataSource(dataset, st->fieldname);
            vdm_ABAVar* var = NewVar(lib, o.step, o.frame, site.kind, 0, r.row, scan.ncomp);
            if (!var) {
                vdm_DatasetEnd(dataset);
                return SYS_ERROR_MEMORY;
            }
            if (const int code = vdm_odb_DefResult(lib, parts[p] != 0, parts[p], var, dataset, 0))
                return code;
            // Only a site for which vdm_LibraryDefIndx produced an index name gets the
            // "Link.Index" attribute.
            if (site.index[0])
                vdm_DatasetAddAttValc(dataset, "Link.Index", site.index);
        }
    }
    return 0;
}

// The element-system flag: the elements have systems of their own, the output stores none
// and it has two or more components.
int ElementSystems(vdm_odbState* st, const vdm_odbScan& scan)
{
    // Example: elemsystems set, no stored local systems and a 6-component tensor give 1; a scalar
    // output (1 component) always gives 0.
    return st->elemsystems && !scan.localsystems && scan.ncomp >= 2 ? 1 : 0;
}

// Whole-element datasets.
int ListWholeElements(Output& o, const vdm_odbScan& scan)
{
    // The element-variable table needs an exact name match and supplies only the type and value
    // count. Otherwise the default rule applies, and rejected names return 0. In either case row
    // stays VDM_ODB_NUMVARS.
    vdm_ABALib* lib = o.lib;
    vdm_odbState* st = o.st;
    Recognised r;
    bool known = false;
    for (const vdm_odbNameRow& row : vdm_odb_ElemVarTable) {
        if (std::strcmp(row.name, st->fieldname) == 0) {
            r.type = row.type;
            r.values = row.values;
            r.contributed = row.values;
            known = true;
            break;
        }
    }
    if (!known && !RecogniseByDefault(st->fieldname, scan.ncomp, r))
        return 0;
    AddFrameParts(o.parts, r);
    SetRecognised(st, r);
    const int syskind = ElementSystems(st, scan);
    int parts[2];
    const int nparts = ComplexParts(lib, st, parts);
    for (int p = 0; p < nparts; ++p) {
        vdm_Dataset* dataset = nullptr;
        vdm_ResultDefElemSec(0, r.type, r.ncomp, r.comps, r.qualifier, o.dbl, parts[p], st->eigenkind, syskind, 0,
                             r.values, lib->numelems, o.step, o.frame, 0, &dataset);
        if (!dataset)
            return lib->ierr = SYS_ERROR_MEMORY;
        vdm_odb_SetUnknownType(r.type, o.fieldType, dataset);
        vdm_DatasetSetDataSource(dataset, st->fieldname);
        vdm_ABAVar* var = NewVar(lib, o.step, o.frame, VDM_ODB_KIND_WHOLEELEM, 0, r.row, r.values);
        if (!var) {
            vdm_DatasetEnd(dataset);
            return SYS_ERROR_MEMORY;
        }
        // Limits the record to the elements that the scan marked in this output's element group.
        var->object = scan.elemgroup;
        if (const int code = vdm_odb_DefResult(lib, parts[p] != 0, parts[p], var, dataset, 0))
            return code;
    }
    return 0;
}

// Element, element-node or integration-point datasets (per 0, 1 or 12).
int ListElements(Output& o, const Recognised& r, const vdm_odbScan& scan, int per, bool sections)
{
    // per 0 lists per element, 1 per element node and 12 per integration point; only the last two
    // need the total point count below.
    vdm_ABALib* lib = o.lib;
    vdm_odbState* st = o.st;
    const int syskind = ElementSystems(st, scan);
    const int kind = per == 0 ? VDM_ODB_KIND_ELEM : per == 1 ? VDM_ODB_KIND_ELEMNODE : VDM_ODB_KIND_INTPOINT;
    const int subentity = per == 0 ? 0 : per == 1 ? 1 : -1;
    std::int64_t points = 0;
    // Sums node counts (per 1) or integration-point counts (per 12) over all elements, ignoring
    // negative counts. For example, 10 elements of 8 nodes give 80 points, so the dataset holds
    // r.values * 80 values.
    if (per != 0) {
        for (int e = 1; e <= lib->numelems; ++e) {
            int n = 0;
            if (per == 1)
                vis_ConnectElemNum(lib->connect, 1, e, &n);
            else
                vis_ConnectNumEIP(lib->connect, e, &n);
            points += n > 0 ? n : 0;
        }
    }
    int parts[2];
    const int nparts = ComplexParts(lib, st, parts);
    for (int p = 0; p < nparts; ++p) {
        // Only outputs recognised by the variable table look for an identical result already
        // defined for this step, frame and part; if one is found, the part is skipped so it is not
        // listed twice.
        if (r.row < VDM_ODB_NUMVARS &&
            vdm_odb_FindResult(lib, 4, subentity, r.type, r.ncomp, r.comps, r.qualifier, parts[p], o.step, o.frame, 0,
                               r.values))
            continue;
        vdm_Dataset* dataset = nullptr;
        if (per == 0)
            vdm_ResultDefElemSec(0, r.type, r.ncomp, r.comps, r.qualifier, o.dbl, parts[p], st->eigenkind, syskind, 0,
                                 r.values, lib->numelems, o.step, o.frame, 0, &dataset);
        else if (per == 1)
            vdm_ResultDefElemNodeSec(0, r.type, r.ncomp, r.comps, r.qualifier, o.dbl, parts[p], st->eigenkind, syskind,
                                     0, r.values * points, r.values, lib->numelems, o.step, o.frame, 0, &dataset);
        else
            vdm_ResultDefElemIPSec(0, r.type, r.ncomp, r.comps, r.qualifier, o.dbl, parts[p], st->eigenkind, syskind, 0,
                                   r.values * points, r.values, lib->numelems, o.step, o.frame, 0, &dataset);
        if (!dataset)
            return lib->ierr = SYS_ERROR_MEMORY;
        vdm_odb_SetUnknownType(r.type, o.fieldType, dataset);
        vdm_DatasetSetDataSource(dataset, st->fieldname);
        int sectionMode = 0;
        // With sections, element datasets always get section mode -4. Element-node and
        // integration-point datasets get it only when vdm_odb_DefSectLays reports layers for the
        // dataset, else 0.
        if (sections) {
            int has = 0;
            vdm_odb_DefSectLays(lib, dataset, per, &has);
            sectionMode = per == 0 || has ? -4 : 0;
        }
        vdm_ABAVar* var = NewVar(lib, o.step, o.frame, kind, sectionMode, r.row, r.values);
        if (!var) {
            vdm_DatasetEnd(dataset);
            return SYS_ERROR_MEMORY;
        }
        var->object = scan.elemgroup;
        // The position range found by the scan, for example [1,2] when it saw integration-point
        // and element-node blocks.
        vdm_ABAVarSetRange(var, scan.range[0], scan.range[1]);
        if (const int code = vdm_odb_DefResult(lib, parts[p] != 0, parts[p], var, dataset, sections ? 1 : 0))
            return code;
    }
    return 0;
}

// The same field types for which vdm_odb_ScanField sets a component count (1, 3 or 6); others are
// not listed.
bool Listed(int type)
{
    return type == 2 || type == 3 || (type >= 5 && type <= 9);
}

// One field output of a frame.
int ListOutput(Output& o, const odb_String& key, const odb_FieldOutput& field)
{
    vdm_ABALib* lib = o.lib;
    vdm_odbState* st = o.st;
    o.fieldType = field.type();
    if (!Listed(o.fieldType))
        return 0;
    CopyText(st->fieldname, key.cStr(), sizeof st->fieldname);
    // A nonzero progress result returns -1, which ends the frame loop and step loop without
    // further listing.
    if (vdm_odb_Progress(lib, st->fieldname))
        return -1;
    CopyText(st->subtitle, field.description().cStr(), sizeof st->subtitle);
    // These state fields are shared by every output of the frame, so they are reset here;
    // otherwise one output's strain, slot, rotation or complex settings would carry into the next.
    st->strain = 0;
    st->firstslot = 1;
    st->contributed = 0;
    st->combine = 0;
    st->rotmode = 0;
    // Each output says for itself whether it is complex.
    st->complexout = 0;

    char nodename[kNameMax], elemname[kNameMax];
    // Zeroed so that allnodes, ncomp and the sets start empty; vdm_odb_FieldNames then fills in
    // any groups already made for the same names in this frame.
    vdm_odbScan scan = {};
    vdm_odb_FieldNames(lib, st->fieldname, o.step, o.frame, &scan.nodegroup, nodename, &scan.elemgroup, elemname);
    vdm_odb_ScanField(lib, field, nodename, elemname, &scan);
    // Ends the face and edge sets made by the scan on every return path below, including the early
    // ones.
    struct Sets
    {
        vdm_odbScan& scan;
        ~Sets()
        {
            if (scan.faces)
                vis_IdTranEnd(scan.faces);
            if (scan.edges)
                vis_IdTranEnd(scan.edges);
        }
    } sets{scan};
    // Scan errors are reported through lib->ierr rather than through a return value.
    if (lib->ierr)
        return lib->ierr;
    // No block at a usable position, or a field type with no component count.
    if (scan.location == 0)
        return 0;
    // Integration-point blocks were seen and the state asks for integration points.
    const bool ipflag = scan.ipmarker == 3 && st->intpoints;
    st->contributed = scan.ncomp;

    // Any nodal block gives node datasets, even when the main location is on elements, so one
    // output can be listed both at nodes and on elements.
    if (scan.location == VDM_ODB_LOC_NODE || scan.nodal) {
        Recognised r;
        if (RecogniseByTable(st->fieldname, scan.ncomp, r)) {
            AddFrameParts(o.parts, r);
            SetRecognised(st, r);
            if (const int code = ListNodes(o, r, scan))
                return code;
        }
    }
    if (scan.location == VDM_ODB_LOC_FACE)
        return ListFaces(o, scan);
    if (scan.location == VDM_ODB_LOC_WHOLEELEM)
        return ListWholeElements(o, scan);
    // Integration-point blocks alone are enough to go on when the location is neither element nor
    // element-node.
    if (scan.location != VDM_ODB_LOC_ELEM && scan.location != VDM_ODB_LOC_ELEMNODE && !ipflag)
        return 0;
    // Layers are needed for shell sections, two or more distinct beam section points, or plain
    // elements where a positive section point was seen.
    const bool sections = scan.shellsections || scan.beamsections >= 2 || scan.plainsections < 0;
    Recognised r;
    if (!RecogniseByTable(st->fieldname, scan.ncomp, r))
        return 0;
    AddFrameParts(o.parts, r);
    SetRecognised(st, r);
    st->curgroup = scan.elemgroup;
    // Element and element-node locations cannot both hold, but integration points can be listed
    // alongside either one.
    if (scan.location == VDM_ODB_LOC_ELEM) {
        if (const int code = ListElements(o, r, scan, 0, sections))
            return code;
    }
    if (scan.location == VDM_ODB_LOC_ELEMNODE) {
        if (const int code = ListElements(o, r, scan, 1, sections))
            return code;
    }
    if (ipflag) {
        if (const int code = ListElements(o, r, scan, 12, sections))
            return code;
    }
    return 0;
}

// Releases the groups of the frame; the records of the frame's datasets let go of them.
void EndFrameGroups(vdm_odbState* st, int firstListed)
{
    for (int i = firstListed; i < st->numlisted; ++i) {
        void* object = nullptr;
        vsy_ListGet(st->datasets, i, &object);
        if (!object)
            continue;
        void* pointer = nullptr;
        vdm_DatasetGetUserPtr(static_cast<vdm_Dataset*>(object), &pointer);
        if (pointer)
            static_cast<vdm_ABAVar*>(pointer)->object = nullptr;
    }
    if (st->groups) {
        vsy_DictionaryForEach(st->groups, [](void* group) { vis_GroupEnd(static_cast<vis_Group*>(group)); });
        vsy_DictionaryEnd(st->groups);
        st->groups = nullptr;
    }
    if (st->byname) {
        vsy_DictionaryEnd(st->byname);
        st->byname = nullptr;
    }
    // The current group belonged to this frame's dictionary.
    st->curgroup = nullptr;
}

// The frames of a step.
int ListFrames(vdm_ABALib* lib, odb_Odb& odb, const odb_Step& step, int s)
{
    // Recording is 2 until the template list is made. With lib->odbworking, frame 0 is listed
    // normally; frame 1 makes the template list (recording 1) and is listed; each later frame sets
    // recording 0 and goes to vdm_odb_ReplayFrame instead of scanning its outputs.
    vdm_odbState* st = vdm_odb_State(lib);
    st->recording = 2;
    const odb_SequenceFrame& frames = step.frames();
    const int domain = step.domain();
    const bool nlgeom = step.nlgeom();
    const bool cyclicModel = odb.hasSectorDefinition();
    const int dbl = (lib->options & VDM_ODB_OPT_DOUBLE) ? 1 : 0;
    int code = 0;
    // Stops at the first nonzero code from an output, a replay or the progress check.
    for (int f = 0; f < frames.size() && code == 0; ++f) {
        const odb_Frame& frame = frames.get(f);
        const int firstListed = st->numlisted;
        // A fresh dictionary for each frame; NewGroup stores the frame's node and element groups
        // in it and EndFrameGroups ends them.
        st->groups = vsy_DictionaryBegin();
        if (!st->groups)
            return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Frame groups");
        st->keepnames = 1;
        Output o{lib, st, s, f, 0, dbl, {}};
        const int mode = frame.cyclicModeNumber();
        // Only a model with a sector definition and a frame with a mode number (>= 0) gets the
        // cyclic qualifier and specifier: SYM for a real frame, ASYM for an imaginary one.
        if (cyclicModel && mode >= 0) {
            vdm_DatasetQualifier(1, mode, 0.0, o.parts.qualifier);
            o.parts.cyclic = frame.isImaginary() ? kCyclicAsym : kCyclicSym;
        }
        CopyText(st->sublabel, frame.description().cStr(), sizeof st->sublabel);
        if (vdm_odb_Progress(lib, st->sublabel)) {
            EndFrameGroups(st, firstListed);
            return -1;
        }
        // Only buckling steps (eigen kind 1) read a load factor from the frame description.
        st->loadfactor = st->eigenkind == 1 ? EigenValue(st->sublabel) : 0.0f;
        const int increment = frame.incrementNumber();
        // Increment-0 frames are skipped unless VDM_ODB_OPT_INITIALFRAMES is set; the frame index
        // f still advances, so the next frame is not frame 0.
        if (increment == 0 && !(lib->options & VDM_ODB_OPT_INITIALFRAMES)) {
            EndFrameGroups(st, firstListed);
            continue;
        }
        // Set from the second increment on, or for any nlgeom step; this function only ever sets
        // the flag.
        if (increment >= 2 || nlgeom)
            st->nonlinear = 1;
        st->steptime = 0.0f;
        st->frequency = 0.0f;
        // Domain 0 stores the frame value as the step time, domain 1 stores it as a frequency, and
        // domain 2 uses the frame's own frequency; any other domain leaves both at 0.
        if (domain == 0)
            st->steptime = frame.frameValue();
        else if (domain == 1)
            st->frequency = frame.frameValue();
        else if (domain == 2)
            st->frequency = frame.frequency();

        if (lib->odbworking && f > 0) {
            if (st->recording == 2) {
                st->firstframe = vsy_ListBegin();
                if (!st->firstframe) {
                    EndFrameGroups(st, firstListed);
                    return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Template frame");
                }
                st->recording = 1;
            } else {
                st->recording = 0;
                EndFrameGroups(st, firstListed);
                code = vdm_odb_ReplayFrame(lib, st->eigenkind, s, f);
                continue;
            }
        }
        odb_FieldOutputRepositoryIT it(frame.fieldOutputs());
        for (it.first(); !it.isDone() && code == 0; it.next())
            code = ListOutput(o, it.currentKey(), it.currentValue());
        // Index sets are defined only when every output of the frame listed without error.
        if (code == 0)
            vdm_odb_DefIndexSets(lib);
        EndFrameGroups(st, firstListed);
    }
    st->keepnames = 0;
    if (st->firstframe) {
        vsy_ListEnd(st->firstframe);
        st->firstframe = nullptr;
    }
    st->recording = 0;
    return code;
}

// ---- Bulk-data scan helpers.

vis_Group* NewGroup(vdm_odbState* st, const char* name, int count, int enttype)
{
    vis_Group* group = vis_GroupBegin();
    if (!group)
        return nullptr;
    vis_GroupDef(group, count, enttype, 0);
    if (st->groups && name[0])
        vsy_DictionaryInsert(st->groups, name, group);
    if (!st->groups || !name[0] || vsy_ObjectError(st->groups)) {
        // A group that no frame holds cannot be kept.
        vis_GroupEnd(group);
        return nullptr;
    }
    return group;
}

// A 1-based part number, or 0 when the block's instance name is not a known part.
int PartOf(vdm_odbState* st, const odb_FieldBulkData& block)
{
    const vdm_odbPart* part = vdm_odb_PartByName(st, block.instance().name().cStr());
    return part ? part->index + 1 : 0;
}

bool HasLocalSystems(const odb_FieldBulkData& block)
{
    // A block has local systems only if it has an orientation width and the orientation array for
    // its own precision is present.
    if (block.orientationWidth() <= 0)
        return false;
    return block.precision() == odb_Enum::DOUBLE_PRECISION ? block.localCoordSystemDouble() != nullptr
                                                            : block.localCoordSystem() != nullptr;
}


// The element's own local system at a natural point as a rotation vector.
void ElementRotation(vdm_ABALib* lib, int element, const double* point, double* vector)
{
    // Builds the element's direction cosines from its topology, its coordinate-system association
    // and its node coordinates. Point elements use the first node's position; lines use the first
    // natural coordinate; other shapes use the whole point.
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(lib->connect, element, &shape, &maxi, &maxj, &maxk);
    int code = 0;
    vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CSYS, 1, &element, &code);
    int n = 0;
    vis_ConnectElemNum(lib->connect, 1, element, &n);
    // At least one entry, so data() is valid and x[0..2] can be read even for an element without
    // nodes.
    std::vector<int> nodes(static_cast<std::size_t>(n > 0 ? n : 1));
    vis_ConnectElemNode(lib->connect, element, &n, nodes.data());
    std::vector<double> x(3 * nodes.size(), 0.0);
    if (n > 0)
        vis_ConnectCoordsdv(lib->connect, n, nodes.data(), x.data());
    double cosines[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double position[3] = {x[0], x[1], x[2]};
    switch (vis_ShapeDimension(shape)) {
    case 0:
        vis_DirCosSpecial(code, nullptr, 0.0, position, cosines);
        break;
    case 1:
        vis_DirCosLine(maxi, code, nullptr, 0.0, x.data(), point[0], cosines);
        break;
    case 2:
        vis_DirCosElem(shape, maxi, maxj, code, nullptr, 0.0, x.data(), point, cosines);
        break;
    default:
        vis_DirCosElemCode(shape, maxi, maxj, maxk, code, nullptr, 0.0, x.data(), point, cosines);
        break;
    }
    // Rows are the local axes; the rotation takes the global axes to them (columns).
    const double m[9] = {cosines[0], cosines[3], cosines[6], cosines[1], cosines[4],
                         cosines[7], cosines[2], cosines[5], cosines[8]};
    vsy_RotMatToVec(m, vector);
}

bool Differ(const double* a, const double* b)
{
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(a[k] - b[k]) > 0.002)
            return true;
    }
    return false;
}

} // namespace

// ---- Field-output names and the bulk-data scan.

void vdm_odb_FieldNameDefault(const char* field, char* qualifier, int* rtype)
{
    // Extrapolated names ("Extrap. " anywhere) are rejected with type -1. Names starting with
    // "SDV" take type kSdv with the whole name as qualifier. Any other name becomes kUnknown with
    // a cleaned, abbreviated qualifier.
    qualifier[0] = '\0';
    if (std::strstr(field, "Extrap. ")) {
        *rtype = -1;
        return;
    }
    if (StartsWith(field, "SDV")) {
        *rtype = kSdv;
        CopyText(qualifier, field, kNameMax);
        return;
    }
    *rtype = kUnknown;
    char cleaned[1024];
    CopyText(cleaned, field, sizeof cleaned);
    // Blanks, dots and colons become underscores before abbreviation to at most 20, so for example
    // "MY VAR.1" becomes "MY_VAR_1".
    for (char* c = cleaned; *c; ++c) {
        if (*c == ' ' || *c == '.' || *c == ':')
            *c = '_';
    }
    vsy_StringAbbrev(cleaned, 20, qualifier);
}

void vdm_odb_FieldNames(vdm_ABALib* lib, const char* field, int step, int frame, vis_Group** nodegroup,
                        char* nodename, vis_Group** elemgroup, char* elemname)
{
    // Composes the node and element dataset names for this step and frame, with one value per
    // component. When the frame's dictionary holds groups under those names, they are returned, so
    // a later output with the same recognised name in the frame shares the groups made earlier.
    vdm_odbState* st = vdm_odb_State(lib);
    *nodegroup = *elemgroup = nullptr;
    nodename[0] = elemname[0] = '\0';
    Recognised r;
    // An unrecognised name leaves both names empty, and NewGroup then refuses to make groups for
    // it.
    if (!RecogniseByTable(field, 1, r))
        return;
    vdm_DatasetNameCompose(0, r.type, r.ncomp, r.comps, r.qualifier, 0, 1, 0, step, frame, 0, nodename);
    vdm_DatasetNameCompose(0, r.type, r.ncomp, r.comps, r.qualifier, 0, 4, 0, step, frame, 0, elemname);
    void* group = nullptr;
    if (st->groups) {
        vsy_DictionaryLookup(st->groups, nodename, &group);
        *nodegroup = static_cast<vis_Group*>(group);
        group = nullptr;
        vsy_DictionaryLookup(st->groups, elemname, &group);
        *elemgroup = static_cast<vis_Group*>(group);
    }
}

void vdm_odb_ScanField(vdm_ABALib* lib, const odb_FieldOutput& field, const char* nodename, const char* elemname,
                       vdm_odbScan* scan)
{
    vdm_odbState* st = vdm_odb_State(lib);
    // allnodes, ncomp and the two groups are left as the caller set them.
    scan->location = scan->ipmarker = scan->plainsections = scan->shellsections = scan->beamsections = 0;
    scan->tensor = scan->nodal = scan->localsystems = 0;
    scan->faces = scan->edges = nullptr;
    // The range starts inverted at [2,0] and each position only widens it: centroid alone gives
    // [0,0], and integration points plus element nodes give [1,2].
    scan->range[0] = 2;
    scan->range[1] = 0;
    // Only ever raised here; ListOutput clears it before each output.
    if (field.isComplex())
        st->complexout = 1;
    const int type = field.type();
    if (type == 2)
        scan->ncomp = 1;
    else if (type == 3)
        scan->ncomp = 3;
    else if (type >= 5 && type <= 9) {
        scan->ncomp = 6;
        scan->tensor = 1;
    } else {
        return;
    }
    const bool skipIP = (lib->options & VDM_ODB_OPT_SKIPINTPOINTS) != 0;
    const bool ipCentroid = (lib->options & VDM_ODB_OPT_INTPOINTCENTROID) != 0;
    std::vector<int> beamPoints;
    bool intPoints = false;
    // Rank of the location: 1 node, 2 element, 3 element-node, 4 whole element, 5 face. Nodal
    // blocks never lower a rank, while whole-element and face blocks set theirs outright. For
    // example, nodal then centroid blocks give rank 2 with nodal set, so the output is listed at
    // nodes and on elements.
    int g = 0;
    const odb_SequenceFieldBulkData& blocks = field.bulkDataBlocks();
    for (int b = 0; b < blocks.size(); ++b) {
        const odb_FieldBulkData& block = blocks[b];
        const int position = block.position();
        if (position == odb_Enum::INTEGRATION_POINT && skipIP)
            continue;
        switch (position) {
        case odb_Enum::NODAL:
            scan->nodal = 1;
            if (g == 0)
                g = 1;
            break;
        case odb_Enum::CENTROID:
            scan->range[0] = 0;
            if (g <= 1)
                g = 2;
            break;
        case odb_Enum::INTEGRATION_POINT:
            scan->range[0] = scan->range[0] < 1 ? scan->range[0] : 1;
            scan->range[1] = scan->range[1] > 1 ? scan->range[1] : 1;
            intPoints = true;
            // With VDM_ODB_OPT_INTPOINTCENTROID, integration-point blocks rank as centroid values
            // instead of element-node values.
            if (ipCentroid) {
                if (g <= 1)
                    g = 2;
            } else if (g <= 2) {
                g = 3;
            }
            break;
        case odb_Enum::ELEMENT_NODAL:
            scan->range[1] = 2;
            if (g <= 2)
                g = 3;
            break;
        case odb_Enum::WHOLE_ELEMENT:
            g = 4;
            break;
        case odb_Enum::ELEMENT_FACE:
            g = 5;
            break;
        default:
            // Other positions are left out entirely, including the section and local-system checks
            // below.
            continue;
        }
        const int s = block.sectionPoint().number();
        const int length = block.length();
        const int part = PartOf(st, block);
        if (position == odb_Enum::NODAL) {
            // A block as long as the node count marks every node; later nodal blocks are then not
            // read, and no further nodes are marked in the group.
            if (length == lib->numnodes)
                scan->allnodes = 1;
            if (scan->allnodes)
                continue;
            const int* labels = block.nodeLabels();
            if (!labels)
                continue;
            if (!scan->nodegroup)
                scan->nodegroup = NewGroup(st, nodename, lib->numnodes, 1);
            if (!scan->nodegroup)
                continue;
            for (int v = 0; v < length; ++v) {
                // A label that the block's part lacks names no node.
                const int node = vdm_odb_NodeIndex(st, part, labels[v]);
                if (node > 0)
                    vis_GroupSetIndex(scan->nodegroup, node, 1);
            }
        } else if (position != odb_Enum::ELEMENT_FACE) {
            const int elements = block.numberOfElements();
            const int* labels = block.elementLabels();
            // A block without elements, or whose values its elements do not share out evenly,
            // names no element's values.
            if (elements <= 0 || !labels || length <= 0 || length % elements != 0)
                continue;
            // For example, 32 values over 4 elements give per = 8, and the labels at 0, 8, 16 and
            // 24 are read, one per element.
            const int per = length / elements;
            if (!scan->elemgroup)
                scan->elemgroup = NewGroup(st, elemname, lib->numelems, 4);
            st->curgroup = scan->elemgroup;
            if (!scan->elemgroup)
                continue;
            for (int v = 0; v < length; v += per) {
                const int element = vdm_odb_ElemIndex(st, part, labels[v]);
                if (element <= 0)
                    continue;
                // A section point of 1 or more sets that entity flag on the element; otherwise the
                // element is just marked in the group.
                if (s >= 1)
                    vis_GroupSetEntFlag(scan->elemgroup, element, s, 1);
                else
                    vis_GroupSetIndex(scan->elemgroup, element, 1);
            }
            // The block is classed by its first element only: its class and its section layout.
            const int element = vdm_odb_ElemIndex(st, part, labels[0]);
            int kind = 0;
            if (element > 0)
                vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CLASS, 1, &element, &kind);
            int layout = 0;
            if (element > 0)
                vis_ConnectElemAssoc(lib->connect, VDM_ODB_ASSOC_LAYOUT, 1, &element, &layout);
            // Class 4 counts distinct section points over the field. Class 2 with a section point
            // sets shellsections only when the element has a layout. Any other class sets
            // plainsections to 1 for no section point, or -1 once a positive one is seen.
            if (kind == 4) {
                bool seen = false;
                for (int point : beamPoints)
                    seen = seen || point == s;
                if (!seen) {
                    beamPoints.push_back(s);
                    ++scan->beamsections;
                }
            } else if (kind == 2 && s != -1) {
                // The element's own section category tells whether it has section points.
                if (layout != 0)
                    scan->shellsections = 1;
            } else if (scan->plainsections == 0) {
                scan->plainsections = s <= 0 ? 1 : -1;
            } else if (scan->plainsections == 1 && s > 0) {
                scan->plainsections = -1;
            }
        }
        // A tensor with stored local systems asks for rotation mode 1, unless a mode was already
        // set for this output.
        if (HasLocalSystems(block)) {
            scan->localsystems = 1;
            if (scan->tensor && st->rotmode == 0)
                st->rotmode = 1;
        }
    }
    if (g == 0)
        return;
    static const int kLocation[6] = {0, VDM_ODB_LOC_NODE, VDM_ODB_LOC_ELEM, VDM_ODB_LOC_ELEMNODE,
                                     VDM_ODB_LOC_WHOLEELEM, VDM_ODB_LOC_FACE};
    // g is between 1 and 5 here, so the table lookup stays in range.
    scan->location = kLocation[g];
    if (intPoints)
        scan->ipmarker = 3;
    // Element and element-node outputs with mode 1 move to mode 2 when orientations differ. The
    // orientdiffers state flag persists across outputs, so once it is set no further check is
    // made, and lib->odbworking forces mode 2 in any case.
    if ((scan->location == VDM_ODB_LOC_ELEMNODE || scan->location == VDM_ODB_LOC_ELEM) && st->rotmode == 1) {
        if (st->orientdiffers) {
            st->rotmode = 2;
        } else {
            vdm_odb_CheckOrientations(lib, field, scan->range, scan->location, &st->orientdiffers);
            if (st->orientdiffers)
                st->rotmode = 2;
        }
        if (lib->odbworking)
            st->rotmode = 2;
    }
    if (scan->location != VDM_ODB_LOC_FACE)
        return;
    // A second pass, for face outputs only, collects each face or edge value's element and local
    // entity number into the sets that ListFaces uses.
    for (int b = 0; b < blocks.size(); ++b) {
        const odb_FieldBulkData& block = blocks[b];
        if (block.position() != odb_Enum::ELEMENT_FACE)
            continue;
        const int* labels = block.elementLabels();
        const odb_Enum::odb_ElementFaceEnum* faces = block.faces();
        if (!labels || !faces)
            continue;
        const int part = PartOf(st, block);
        for (int v = 0; v < block.length(); ++v) {
            const int element = vdm_odb_ElemIndex(st, part, labels[v]);
            if (element <= 0)
                continue;
            int number = 0, kind = 0;
            vdm_odb_FaceCode(lib, static_cast<int>(faces[v]), element, &number, &kind);
            // Kinds other than 3 (face) and 2 (edge), or a number of 0 or less, are skipped.
            vis_IdTran** list = kind == 3 ? &scan->faces : kind == 2 ? &scan->edges : nullptr;
            if (!list || number <= 0)
                continue;
            int entry = number;
            if (kind == 3) {
                int shape = 0, maxi = 0, maxj = 0, maxk = 0;
                vis_ConnectTopology(lib->connect, element, &shape, &maxi, &maxj, &maxk);
                // Face numbers are mapped through vdm_odb_FaceMap for the element's shape; edge
                // numbers are used as they are.
                entry = vdm_odb_FaceMap(shape, number);
            }
            if (!*list) {
                *list = vis_IdTranBegin();
                if (!*list)
                    continue;
                vis_IdTranSetEntType(*list, 4, kind);
            }
            // Entries are numbered 1..count in the order met, each holding an element and its face
            // or edge.
            int count = 0;
            vis_IdTranCount(*list, 0, &count);
            vis_IdTranSetId(*list, count + 1, element);
            vis_IdTranSetEnt(*list, count + 1, entry);
        }
    }
}

void vdm_odb_CheckOrientations(vdm_ABALib* lib, const odb_FieldOutput& field, const int range[2], int location,
                               int* differs)
{
    vdm_odbState* st = vdm_odb_State(lib);
    const bool skipIP = (lib->options & VDM_ODB_OPT_SKIPINTPOINTS) != 0;
    const bool ipCentroid = (lib->options & VDM_ODB_OPT_INTPOINTCENTROID) != 0;
    // Position 0 uses centroid values. Position 1 uses centroid values with
    // VDM_ODB_OPT_INTPOINTCENTROID, else element-nodal values, and position 2 uses element-nodal
    // values. Integration points are skipped when VDM_ODB_OPT_SKIPINTPOINTS is set.
    for (int e = range[0]; e <= range[1]; ++e) {
        if (e == 1 && skipIP)
            continue;
        const odb_Enum::odb_ResultPositionEnum position =
            e == 0 || (e == 1 && ipCentroid) ? odb_Enum::CENTROID : odb_Enum::ELEMENT_NODAL;
        const odb_FieldOutput subset = field.getSubset(position, false, true);
        const odb_SequenceFieldBulkData& blocks = subset.bulkDataBlocks();
        for (int b = 0; b < blocks.size(); ++b) {
            const odb_FieldBulkData& block = blocks[b];
            if (block.position() == odb_Enum::NODAL || !HasLocalSystems(block))
                continue;
            const int w = block.orientationWidth();
            const int elements = block.numberOfElements();
            const int* labels = block.elementLabels();
            const int length = block.length();
            // Only orientations 4 or 2 values wide, in blocks whose values the elements share out
            // evenly, are compared.
            if (elements <= 0 || !labels || length % elements != 0 || (w != 4 && w != 2))
                continue;
            const int per = length / elements;
            const bool dbl = block.precision() == odb_Enum::DOUBLE_PRECISION;
            const float* single = block.localCoordSystem();
            const double* twice = block.localCoordSystemDouble();
            const int* nodeLabels = block.nodeLabels();
            const int part = PartOf(st, block);
            for (int k = 0; k < elements; ++k) {
                const int first = k * per;
                const int element = vdm_odb_ElemIndex(st, part, labels[first]);
                if (element <= 0)
                    continue;
                int shape = 0, maxi = 0, maxj = 0, maxk = 0;
                vis_ConnectTopology(lib->connect, element, &shape, &maxi, &maxj, &maxk);
                int n = 0;
                vis_ConnectElemNum(lib->connect, 1, element, &n);
                if (n <= 0)
                    continue;
                // Natural coordinates of the centroid for element location, or of each node for
                // element-node location; three per node.
                std::vector<double> points(3 * static_cast<std::size_t>(n), 0.0);
                if (location == VDM_ODB_LOC_ELEM)
                    vis_ShapeCenterdv(shape, points.data());
                else
                    vis_ShapeNatCoordsdv(shape, maxi, maxj, maxk, points.data());
                // Reads the w orientation values of value v from the array matching the block's
                // precision, then turns them through a matrix into a rotation vector.
                auto stored = [&](int v, double* vector) {
                    double q[4];
                    for (int c = 0; c < w; ++c)
                        q[c] = dbl ? twice[static_cast<std::size_t>(v) * w + c] : single[static_cast<std::size_t>(v) * w + c];
                    double m[9];
                    vdm_odb_QuatToMatrix(w, q, m);
                    vsy_RotMatToVec(m, vector);
                };
                bool elementDiffers = false;
                // Each stored value is matched to an unused element node with the same user id.
                // The used flags stop two values from matching the same node. The element's own
                // rotation at that node's natural point is then compared.
                if (position == odb_Enum::ELEMENT_NODAL && location == VDM_ODB_LOC_ELEMNODE) {
                    std::vector<int> users(static_cast<std::size_t>(n), 0);
                    std::vector<int> nodes(static_cast<std::size_t>(n), 0);
                    vis_ConnectElemNode(lib->connect, element, &n, nodes.data());
                    vis_ConnectNodeAssoc(lib->connect, VIS_ASSOC_USERID, n, nodes.data(), users.data());
                    std::vector<char> used(static_cast<std::size_t>(n), 0);
                    for (int v = first; v < first + per && nodeLabels; ++v) {
                        int at = -1;
                        for (int i = 0; i < n && at < 0; ++i) {
                            if (!used[i] && users[i] == nodeLabels[v])
                                at = i;
                        }
                        if (at < 0)
                            continue;
                        used[at] = 1;
                        double own[3], theirs[3];
                        ElementRotation(lib, element, &points[3 * static_cast<std::size_t>(at)], own);
                        stored(v, theirs);
                        elementDiffers = elementDiffers || Differ(own, theirs);
                    }
                } else if (position == odb_Enum::CENTROID) {
                    double own[3], theirs[3];
                    ElementRotation(lib, element, points.data(), own);
                    stored(first, theirs);
                    elementDiffers = Differ(own, theirs);
                }
                // The first element that differs ends the whole check; *differs is only ever set
                // to 1 here.
                if (elementDiffers) {
                    *differs = 1;
                    return;
                }
            }
        }
    }
}

int vdm_odb_ListResults(vdm_ABALib* lib, odb_Odb& odb)
{
    vdm_odbState* st = vdm_odb_State(lib);
    // The list is made once and reused by later calls; one solution-property record is added per
    // step.
    if (!st->sprops)
        st->sprops = vsy_ListBegin();
    if (!st->sprops)
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Solution properties");
    // The search stops at the first element with a coordinate-system association, which sets
    // elemsystems for the whole listing.
    for (int e = 1; e <= lib->numelems && !st->elemsystems; ++e) {
        int code = 0;
        vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CSYS, 1, &e, &code);
        st->elemsystems = code != 0 ? 1 : 0;
    }
    const odb_StepRepository& steps = odb.steps();
    odb_StepRepositoryIT it(steps);
    // Steps are numbered from 1 in repository order; the same number is passed to ListFrames and
    // vdm_odb_ListHistory.
    int s = 0;
    for (it.first(); !it.isDone(); it.next()) {
        const odb_Step& step = it.currentValue();
        ++s;
        const odb_String procedure = step.procedure();
        vis_SProp* sprop = vis_SPropBegin();
        if (!sprop)
            return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Solution properties");
        vis_SPropDef(sprop, SolutionClass(procedure.cStr()));
        vis_SPropSetValuei(sprop, kSPropNonlinear, step.nlgeom() ? 1 : 0);
        vsy_ListInsert(st->sprops, s, sprop);
        // The list did not take the record, so it is ended here before the failure is returned.
        if (vsy_ObjectError(st->sprops)) {
            vis_SPropEnd(sprop);
            return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Solution properties");
        }
        st->numsteps = s;
        CopyText(st->label, step.name().cStr(), sizeof st->label);
        if (vdm_odb_Progress(lib, st->label))
            return -1;
        CopyText(st->stepdesc, step.description().cStr(), sizeof st->stepdesc);
        // Must run before ListFrames, which uses the eigen kind for load factors and the time
        // kinds for the step.
        AnalysisKinds(lib, st, procedure.cStr());
        st->starttime = static_cast<float>(step.totalTime());
        if (const int code = ListFrames(lib, odb, step, s))
            return code;
        if (const int code = vdm_odb_ListHistory(lib, step, s))
            return code;
    }
    // The solution properties are handed to the library only after every step has been listed.
    vdm_LibraryDefSProp(st->sprops, lib->library);
    vsy_ObjectError(lib->library);
    return 0;
}
