// The SORT1 result-table scanners of OUTPUT2 files: grid-point tables and element tables
// become kit datasets, one per result and state, each with a locator that says where its
// values lie (the IDENT records of its data parts).
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibSort2.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScanSpecial.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"

namespace {

// Element classes of the kit that carry sections: shells (two fibres) and beams (four
// stress points).
enum { kShellClass = 2, kBeamClass = 4 };
enum { kRotationAngle = 157 }; // the kit's result type ROT_ANG

// The 8-character name equals the word (blank padded).
constexpr auto Is = vdm_NASLib_NameIs;

int FloatBits(float f)
{
    int bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The texts of the current IDENT record: title, subtitle and label trimmed.
struct Titles
{
    char title[129];
    char subtitle[129];
    char label[129];
    char rawsubtitle[129];
    char rawlabel[129];
};

void Trim(const char* raw, char* out)
{
    int b = 0, e = static_cast<int>(std::strlen(raw));
    while (b < e && raw[b] == ' ')
        ++b;
    while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\0'))
        --e;
    std::memcpy(out, raw + b, static_cast<std::size_t>(e - b));
    out[e - b] = '\0';
}

// The 8-character data-block name without its blanks.
void SourceName(const char* name, char* out)
{
    int n = 8;
    while (n > 0 && name[n - 1] == ' ')
        --n;
    std::memcpy(out, name, static_cast<std::size_t>(n));
    out[n] = '\0';
}

// Skips the whole data block.
void SkipBlock(vdm_NASLib* lib)
{
    int words[3];
    for (;;) {
        int nread = 0, status = 0, err = 0;
        vdm_NASLibioRead(lib->io, words, 3, 1, &nread, &status, &err);
        if (err != 0 || status == 2)
            return;
    }
}

// Reads one entry of a data part: numwde words into buf (room for numwde). status 1 after
// the part's last entry, 2 at the block's end.
void ReadEntry(vdm_NASLib* lib, int* buf, int numwde, int* nread, int* status, int* err)
{
    vdm_NASLibioRead(lib->io, buf, numwde, 0, nread, status, err);
}

// Step number of producer variant 2: "STEP" at label characters 113 to 116, the number in
// characters 118 to 128.
int StepNumber(vdm_NASLib* lib, const Titles& t)
{
    if (lib->variant != 2 || std::strncmp(t.rawlabel + 112, "STEP", 4) != 0)
        return 0;
    char text[12];
    std::memcpy(text, t.rawlabel + 117, 11);
    text[11] = '\0';
    int step = 0;
    return std::sscanf(text, "%d", &step) == 1 ? step : 0;
}

// The library of a superelement family that holds superelement seid: the parent, else the
// first of its members with that id; null when none does.
vdm_NASLib* FamilyMember(vdm_NASLib* lib, int seid)
{
    vdm_NASLib* parent = lib->parent;
    if (parent->seid == seid)
        return parent;
    for (int k = 0; k < parent->nummembers; ++k) {
        vdm_Dataset* dataset = nullptr;
        vdm_LibraryGetDataset(parent->library, parent->memberidx[k], &dataset);
        void* object = nullptr;
        if (dataset)
            vdm_DatasetGetLibObject(dataset, &object);
        if (object && static_cast<vdm_NASLib*>(object)->seid == seid)
            return static_cast<vdm_NASLib*>(object);
    }
    return nullptr;
}

// The superelement rule: a table of a member library whose subtitle names another
// superelement ("   SUPERELEMENT" at characters 97 to 111, the number at 113 to 120)
// belongs to that superelement's library. 0: the table is this library's; 1: another
// library of the family took it (the file is at the end of the table); 2: no library of
// the family has that superelement.
int SuperElemRoute(vdm_NASLib* lib, const char* rawsubtitle, std::int64_t start, int pass, const char* name,
                   int tablekind, int family)
{
    vdm_NASLib* other = nullptr;
    const int route = vdm_NASLib_SuperElemTarget(lib, rawsubtitle, &other);
    if (route != 1)
        return route;
    vdm_NASLibioSeek(lib->io, start);
    if (tablekind < 0)
        vdm_NASLib_ScanNodeTable(other, pass, name);
    else
        vdm_NASLib_ScanElemTable(other, name, tablekind, family);
    return 1;
}

// The response-analysis code of a table named "RA....": its code (5 to 9) and components.
int RaCode(const char* name, int* ncomp, int* comps)
{
    *ncomp = 0;
    if (std::strncmp(name, "RA", 2) != 0)
        return 0;
    static const struct
    {
        const char* key;
        int code;
        const char* c1;
        const char* c2;
    } rules[] = {{"CONS", 5, "CONSTRAINT", nullptr},
                 {"NATC", 6, "CONC", "ATTACHMENT"},
                 {"DATC", 7, "DIST", "ATTACHMENT"},
                 {"EATC", 8, "INERTIA", "ATTACHMENT"},
                 {"EFFM", 9, "EFF", "INERTIA"}};
    for (const auto& r : rules) {
        if (std::strncmp(name + 3, r.key, 4) != 0)
            continue;
        for (const char* c : {r.c1, r.c2}) {
            int code = -1;
            if (c)
                vis_CompFind(c, &code);
            if (code >= 0)
                comps[(*ncomp)++] = code;
        }
        return r.code;
    }
    return 0;
}

// The outputs of a random-response statistics table: the DCOMLABEL value, the "Component"
// list, the extra name components and the two statistics numbers of the state keys.
struct Random
{
    int dcom = 0;
    int ncomp = 0;
    int comps[8] = {0};
    int nextra = 0;
    int extra[4] = {0};
    int stat1 = 0, stat2 = 0;
    bool table = false; // a random statistics table
    bool nostate = false; // its datasets carry no state (a selected component of 7 to 9, or one component)
};

void AddExtra(Random* r, const char* name)
{
    int c = -1;
    vis_CompFind(name, &c);
    if (c >= 0 && r->nextra < 4)
        r->extra[r->nextra++] = c;
}

Random RandomOutputs(const char* name, const vdm_NASIdent& id)
{
    Random r;
    bool stress = false;
    const int w20 = id.w[20], w27 = id.w[27];
    auto flags = [&](std::initializer_list<int> bits) {
        r.ncomp = 0;
        for (int b : bits)
            r.comps[r.ncomp++] = (w20 >> b) & 1;
    };
    static const char* const grid6[] = {"LCROUG1", "RMSOUG1", "PKOUG1"};
    static const char* const grid1[] = {"RMSOUGS", "LCROUGS", "PKOUGS"};
    static const char* const stress6[] = {"LCROES1", "RMSOES1", "PKOES1", "LCROEN1", "RMSOEN1", "PKOEN1"};
    static const char* const stress1[] = {"RMSOESS", "RMSOES1C", "RMSOESN", "RMSOEN1C", "LCROESS",
                                          "LCROES1C", "LCROESN", "LCROEN1C", "PKOESS",  "PKOES1C"};
    static const char* const force1[] = {"RMSOEFS", "LCROEFS", "PKOEFS"};
    static const char* const gpf1[] = {"RMSOEGFS", "LCROEGFS", "PKOEGFS"};
    static const char* const gpf6[] = {"LCROEGF1", "RMSOEGF1", "PKOEGF1"};
    static const char* const force8[] = {"LCROEF1", "RMSOEF1", "PKOEF1"};
    auto in = [&](const char* const* list, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k)
            if (Is(name, list[k]))
                return true;
        return false;
    };
#define IN(list) in(list, sizeof list / sizeof list[0])
    if (IN(grid6)) {
        flags({9, 10, 11, 12, 13, 14});
    } else if (IN(grid1)) {
        r.ncomp = 1, r.comps[0] = w27;
        r.extra[r.nextra++] = w27 + 18;
        r.stat2 = w27;
    } else if (IN(stress6)) {
        flags({8, 10, 12, 9, 11, 13});
    } else if (IN(stress1)) {
        stress = true;
        static const int values[6] = {1, 4, 2, 6, 5, 3};
        if (w27 >= 1 && w27 <= 6) {
            r.ncomp = 1, r.comps[0] = values[w27 - 1];
            r.extra[r.nextra++] = values[w27 - 1] + 3;
        } else if (w27 == 7) {
            AddExtra(&r, "VONMISES");
        } else if (w27 == 8 || w27 == 9) {
            AddExtra(&r, w27 == 8 ? "MAXIMUM" : "MINIMUM");
            AddExtra(&r, "PRINCIPAL");
        }
        r.stat1 = id.w[17], r.stat2 = w27;
    } else if (IN(force1)) {
        r.ncomp = 1, r.comps[0] = w27;
        r.extra[r.nextra++] = w27 + 10;
    } else if (IN(gpf1)) {
        r.ncomp = 1, r.comps[0] = w27;
        r.extra[r.nextra++] = w27 + 18;
    } else if (IN(gpf6)) {
        flags({8, 9, 10, 11, 12, 13});
    } else if (IN(force8)) {
        flags({8, 9, 10, 11, 12, 13, 14, 15});
    } else if (!Is(name, "RSFAIL1")) {
        return r;
    }
#undef IN
    r.table = true;
    r.nostate = r.ncomp == 1 || (stress && w27 >= 7 && w27 <= 9);
    r.dcom = w20;
    if (!Is(name, "RSFAIL1"))
        AddExtra(&r, std::strncmp(name, "RMS", 3) == 0 ? "RMS" : std::strncmp(name, "LCR", 3) == 0 ? "LCR" : "PEAK");
    return r;
}

// "DCOMLABEL" and "Component" of a random statistics table's dataset.
void SetComponentAttributes(vdm_Dataset* ds, const Random& r)
{
    if (r.dcom != 0)
        vdm_DatasetAddAttValiv(ds, "DCOMLABEL", 1, &r.dcom);
    if (r.ncomp != 0)
        vdm_DatasetAddAttValiv(ds, "Component", r.ncomp, r.comps);
}

// What one state of a table is: indices, value kind and values, qualifier text.
struct State
{
    int subcase;
    int index;
    int statekind;
    int valuekind;
    float values[3];
    int ivalue;
    int harmonic[2]; // cyclic harmonic number and component (thermal flag 2 or 3)
    int bolt;        // bolt sequence (producer 7, version 13 on)
    int step;        // step number read from the label (producer 2), 0 none
    char qualifier[256];
};

// The approach row with the adjustments of approach 10 and of response-analysis tables.
void ApproachRow(vdm_NASLib* lib, int approach, int racode, int row[5])
{
    vdm_NASLib_Approach(approach, row);
    // Nonlinear statics of a file with dynamics records are numbered by time.
    if (approach == 10 && lib->dynamicsread)
        row[2] = 1;
    if (approach == 10 && lib->variant == 7 && lib->version >= 12.0f - 1e-4f && lib->scan &&
        lib->scan->solution == 401)
        row[2] = 8;
    if (racode >= 5) {
        row[1] = racode;
        if (racode == 7)
            row[2] = 5;
        else if (racode == 5 || racode == 6)
            row[2] = 6;
    }
}

// The state index and value of an IDENT record (element tables give the kind code and
// whether the strain-energy rules apply).
void StateOf(vdm_NASLib* lib, const vdm_NASIdent& id, const vdm_NASClass& cls, const int row[5], bool energy,
             bool node, State* st)
{
    vdm_NASScan* scan = lib->scan;
    const int approach = cls.approach;
    const int first = cls.ndesc > 0 ? cls.desc[0].kind : 0;
    if (first >= 0 && first < VDM_NASSCAN_COUNTERS)
        ++scan->counters[first];
    const int counter = first >= 0 && first < VDM_NASSCAN_COUNTERS ? scan->counters[first] : 1;
    if (approach == 1)
        st->index = 1;
    else if (approach == 5 || approach == 6 || approach == 10 || approach == 12 || approach == 15 ||
             ((approach == 7 || approach == 8) && energy))
        st->index = counter;
    else {
        const int w = row[0] + 1;
        st->index = w >= 1 && w <= VDM_NASIDENT_WORDS && id.w[w] != 0 ? id.w[w] : id.w[5];
    }
    st->valuekind = row[2];
    st->values[0] = st->values[1] = st->values[2] = 0.0f;
    st->ivalue = 0;
    if (st->valuekind != 0) {
        const int vw = row[3] + 1;
        if ((cls.kindcode == -5 || energy) && (st->valuekind == 4 || st->valuekind == 7)) {
            st->values[0] = id.f[14];
            st->values[1] = id.f[15];
        } else if (approach == 8 && energy) {
            vsy_FltVecGet(scan->statevalues, st->index, &st->values[0]);
        } else if (st->valuekind == 5) {
            st->ivalue = vw >= 1 && vw <= VDM_NASIDENT_WORDS ? id.w[vw] : 0;
        } else {
            const int n = st->valuekind == 7 ? 2 : st->valuekind == 8 ? 3 : 1;
            for (int k = 0; k < n; ++k)
                st->values[k] = vw + k <= VDM_NASIDENT_WORDS ? id.f[vw + k] : 0.0f;
        }
        const int at = approach == 1 ? st->subcase : st->index;
        if (at >= 0 && at < 10000000) {
            float v = st->valuekind == 5 ? 0.0f : st->values[0];
            if (st->valuekind == 5)
                std::memcpy(&v, &st->ivalue, sizeof v);
            vsy_FltVecSet(scan->statevalues, at, v);
        }
        if (st->valuekind == 6) {
            // The restraint cases of the response-analysis codes are not kept: no node and
            // degree of freedom to name.
            st->values[0] = st->values[1] = 0.0f;
        }
        if ((approach == 6 || approach == 10) && !energy && !(node && false)) {
            const float v = st->values[0];
            int count = 0;
            vsy_IntHashCount(scan->statehash, &count);
            if (v == 0.0f) {
                // Exactly 0 is never entered: it keeps state index 0 once others are known.
                st->index = count > 0 ? 0 : ++scan->statecount;
            } else {
                int index = 0;
                vsy_IntHashLookup(scan->statehash, FloatBits(v), &index);
                if (index == 0) {
                    index = ++scan->statecount;
                    vsy_IntHashInsert(scan->statehash, FloatBits(v), index);
                }
                st->index = index;
            }
        }
    }
}

// The state-value attributes of the value kind.
void SetStateAttributes(vdm_Dataset* ds, const State& st)
{
    switch (st.valuekind) {
    case 1:
        vdm_DatasetAddAttValfv(ds, "Time", 1, st.values);
        break;
    case 2:
        vdm_DatasetAddAttValfv(ds, "Frequency", 1, st.values);
        break;
    case 3:
        vdm_DatasetAddAttValfv(ds, "LoadFactor", 1, st.values);
        break;
    case 4: {
        vdm_DatasetAddAttValfv(ds, "Eigenvalue", 1, st.values);
        const float f = static_cast<float>(vdm_NASLib_EigenFrequency(st.values[0]));
        vdm_DatasetAddAttValfv(ds, "Frequency", 1, &f);
        break;
    }
    case 5:
        if (st.ivalue != 0)
            vdm_DatasetAddAttValiv(ds, "LoadCase", 1, &st.ivalue);
        break;
    case 6: {
        const int pair[2] = {static_cast<int>(st.values[0]), static_cast<int>(st.values[1])};
        vdm_DatasetAddAttValiv(ds, "NodeDof", 2, pair);
        break;
    }
    case 7: {
        vdm_DatasetAddAttValfv(ds, "Eigenvalue", 2, st.values);
        const float f = static_cast<float>(std::fabs(st.values[1]) / 6.283185307179586);
        vdm_DatasetAddAttValfv(ds, "Frequency", 1, &f);
        break;
    }
    case 8:
        vdm_DatasetAddAttValfv(ds, "LoadFactor", 1, &st.values[0]);
        vdm_DatasetAddAttValfv(ds, "Time", 1, &st.values[1]);
        vdm_DatasetAddAttValfv(ds, "ArcLength", 1, &st.values[2]);
        break;
    default:
        break;
    }
}

// Appends one qualifier of the kit's kinds to the text.
void AppendQualifier(char* text, int kind, int value, double real)
{
    char part[256];
    part[0] = '\0';
    vdm_DatasetQualifier(kind, value, real, part);
    const std::size_t n = std::strlen(text);
    std::snprintf(text + n, 256 - n, "%s", part);
}

// The rotor speed of producer 7: the floating speed word and the four-character name word
// after it. No text when the name word is 0 or blank.
void RotorSpeed(vdm_NASLib* lib, const vdm_NASIdent& id, int word, char* text)
{
    text[0] = '\0';
    if (lib->variant != 7 || word < 1 || word + 1 > VDM_NASIDENT_WORDS || id.w[word + 1] == 0)
        return;
    char name[5];
    std::memcpy(name, &id.w[word + 1], 4);
    name[4] = '\0';
    if (lib->swapped)
        std::reverse(name, name + 4);
    if (std::strcmp(name, "    ") == 0)
        return;
    if (std::strcmp(name, "SYNC") == 0) {
        std::snprintf(text, 256, "Synchronous");
        return;
    }
    char speed[256] = "";
    vdm_DatasetQualifier(2, 0, id.f[word], speed);
    std::snprintf(text, 256, "%s,%s", speed, name);
}

// The qualifier text of a state: rotor speed (producer 7; rotorword 0 none), design cycle
// (producer 6), step, bolt sequence, one after the other.
void Qualifier(vdm_NASLib* lib, const vdm_NASIdent& id, int family, int step, int rotorword, State* st)
{
    char* text = st->qualifier;
    RotorSpeed(lib, id, rotorword, text);
    if (const int cycle = vdm_NASLib_ScanDesignCycle(lib))
        AppendQualifier(text, 6, cycle, 0.0);
    if (lib->variant == 6) {
        const int cycle = family == 3 ? id.w[8] : id.w[12];
        if (cycle != 0)
            AppendQualifier(text, 6, cycle, 0.0);
    }
    if (step != 0)
        AppendQualifier(text, 12, step, 0.0);
    if (st->bolt != 0)
        AppendQualifier(text, 11, st->bolt, 0.0);
}

// The harmonic words (thermal flag 2 or 3) and the bolt sequence of an IDENT record.
void StateWords(vdm_NASLib* lib, const vdm_NASIdent& id, int thermal, State* st)
{
    st->harmonic[0] = st->harmonic[1] = 0;
    if (thermal == 2 || thermal == 3)
        st->harmonic[0] = id.w[26], st->harmonic[1] = id.w[27];
    st->bolt = lib->variant == 7 && lib->version >= 13.0f - 1e-4f ? id.w[28] : 0;
}

// Subcase and state index of a state as the library's append mode asks: mode 0 adds the
// offsets, mode 1 counts on from the first values met, mode 2 replaces them.
void AppendAdjust(vdm_NASLib* lib, State* st)
{
    std::int64_t first[2] = {lib->accum[0], lib->accum[1]};
    std::int64_t ids[2] = {st->subcase, st->index};
    vdm_UtilSizeAccum(lib->params[0], lib->params[1], lib->params[2], &first[0], &first[1], &ids[0], &ids[1]);
    const auto clamp = [](std::int64_t v) {
        return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(v, INT_MIN), INT_MAX));
    };
    lib->accum[0] = clamp(first[0]);
    lib->accum[1] = clamp(first[1]);
    st->subcase = clamp(ids[0]);
    st->index = clamp(ids[1]);
}

// Registers a name variant (vdm_NASLib_UniqueName) and gives its number.
int UniqueName(vdm_NASLib* lib, vdm_Dataset* ds)
{
    int n = 0;
    vdm_NASLib_UniqueName(lib, ds, &n);
    return n;
}

vdm_NASLoc* NewLoc(std::int64_t position, int kind, int section, int curvature, const vdm_NASDesc& d, int form)
{
    vdm_NASLoc* loc = vdm_NASLocBegin();
    if (!loc)
        return nullptr;
    vdm_NASLocDef(loc, position, kind, section, curvature, d.start, d.count, form);
    loc->resultkind = d.kind;
    return loc;
}

// The element sections: shells two fibres, beams four stress points, other elements one.
void InitElemSections(vdm_NASLib* lib)
{
    vdm_NASScan* scan = lib->scan;
    const int n = lib->numelems;
    vis_IdTranDef(scan->sectpack, n);
    scan->sectelems = scan->sectnodes = 0;
    for (int e = 1; e <= n; ++e) {
        int cls = 0, a12 = 0, nodes = 0, packed = 0, code = 0, count = 1;
        vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CLASS, 1, &e, &cls);
        vis_ConnectElemAssoc(lib->connect, 12, 1, &e, &a12);
        if (cls == kShellClass)
            code = 2, count = 2;
        else if (cls == kBeamClass && a12 != 1)
            code = 0, count = 4;
        vis_LayPosPack(code, count, &packed);
        vis_IdTranSetId(scan->sectpack, e, packed);
        vis_ConnectElemNum(lib->connect, 1, e, &nodes);
        scan->sectelems += count;
        scan->sectnodes += static_cast<std::int64_t>(count) * nodes;
    }
}

// The element section dataset of the sections (defined once per subcase of a table).
void DefElemSections(vdm_NASLib* lib, int subcase)
{
    vdm_NASScan* scan = lib->scan;
    if (scan->sectsubcase == subcase && scan->secttable == scan->tableno && scan->sectname[0])
        return;
    InitElemSections(lib);
    scan->sectname[0] = '\0';
    vdm_LibraryDefElemSect(lib->library, scan->sections, lib->numelems, lib->domain, &scan->sectcount,
                           scan->sectpack, scan->sectname, nullptr, nullptr);
    scan->sectsubcase = subcase;
    scan->secttable = scan->tableno;
}


// A dataset over the entities of an index dataset: the locator knows, "Link.Index" names it.
void SetIndexLink(vdm_NASLoc* loc, vdm_Dataset* ds, const char* index)
{
    if (!index || !index[0])
        return;
    if (loc)
        loc->indexflag = 1;
    vdm_DatasetAddAttValc(ds, "Link.Index", index);
}

// The index dataset of the listed nodes (node numbers in file order); none, and an empty
// name, when they are all the model's nodes.
void DefNodeIndex(vdm_NASLib* lib, vis_IdTran* nodes, int count, char* name)
{
    name[0] = '\0';
    if (count == lib->numnodes)
        return;
    vdm_LibraryDefIndx(lib->library, lib->scan->indexes, 1, &lib->scan->indexcount[1], nodes, name);
}

void AddComp(int* comps, int* ncomp, int room, const char* name)
{
    int c = -1;
    vis_CompFind(name, &c);
    if (c >= 0 && *ncomp < room)
        comps[(*ncomp)++] = c;
}

} // namespace

void vdm_NASLib_HarmonicQualifiers(vdm_NASLib* lib, int thermal, int harmonic, int component, char* qualifier,
                                   int* comps, int* ncomp, int room)
{
    if (lib->variant != 7 || lib->version < 11.0f - 1e-4f || (thermal != 2 && thermal != 3))
        return;
    AppendQualifier(qualifier, 1, harmonic, 0.0);
    if (thermal == 2)
        AddComp(comps, ncomp, room, component == 1 ? "COS" : "SIN");
    else
        AddComp(comps, ncomp, room, component == 1 ? "SYM" : "ASYM");
}

namespace {

// The components and qualifiers a state adds to every dataset of a descriptor: the cyclic
// harmonic (producer 7, version 11 on), the strain type, integration points, the stress and
// strain measure, maxima, the statistics of the "MX" tables and vibration steps. elem: an
// element table (strain: the descriptor's result type is a strain). A strain type of 5
// (initial strains) has no subcase and state index.
void StateExtras(vdm_NASLib* lib, const vdm_NASClass& cls, const char* source, bool elem, bool strain, State* st,
                 int* comps, int* ncomp, int room)
{
    vdm_NASLib_HarmonicQualifiers(lib, cls.thermal, st->harmonic[0], st->harmonic[1], st->qualifier, comps, ncomp,
                                  room);
    if (!elem) {
        if (std::strncmp(source, "OUGV1MX", 7) == 0 && (st->subcase == 1 || st->subcase == 2))
            AddComp(comps, ncomp, room, st->subcase == 1 ? "MAXIMUM" : "RMS");
        if (st->step != 0 && cls.approach == 2)
            AddComp(comps, ncomp, room, "VIBE");
        return;
    }
    static const char* const straintypes[6] = {"", "ELAST", "THERMAL", "PLAST", "CREEP", "INITIAL"};
    if (lib->variant == 7 && cls.straintype >= 1 && cls.straintype <= 5) {
        AddComp(comps, ncomp, room, straintypes[cls.straintype]);
        if (cls.straintype == 5)
            st->subcase = st->index = 0;
    }
    if (cls.intpoint)
        AddComp(comps, ncomp, room, "EIP");
    static const char* const measures[5][2] = {
        {"", ""}, {"ENG", "ENG"}, {"LOG", "CAUCHY"}, {"GREEN", "PK"}, {"LOG", "KIRCH"}};
    if (cls.measure >= 1 && cls.measure <= 4)
        AddComp(comps, ncomp, room, measures[cls.measure][strain ? 0 : 1]);
    if (cls.errmax == 1)
        AddComp(comps, ncomp, room, "MAXIMUM");
    if ((std::strncmp(source, "OEF1MX", 6) == 0 || std::strncmp(source, "OES1MX", 6) == 0) &&
        (st->subcase == 1 || st->subcase == 2))
        AddComp(comps, ncomp, room, st->subcase == 1 ? "MAXIMUM" : "RMS");
    if (st->step != 0 && cls.approach == 2)
        AddComp(comps, ncomp, room, "VIBE");
}

// The grid-point datasets of one descriptor and state (result kinds of the grid-point table,
// or of the element table for the grid point force balance rows).
void DefNodeDataset(vdm_NASLib* lib, const char* source, const vdm_NASClass& cls, const vdm_NASDesc& d,
                    const State& st0, std::int64_t position, int form, int ncomp0, const int* comps0,
                    const Titles& t, int syslinkallowed, int entities, const char* index, const Random& rnd,
                    int nodekinds = 1)
{
    int rtype = -1, ncomp = 0, comps[16];
    vdm_NASLib_ResultKind(nodekinds, d.kind, &rtype, &ncomp, comps);
    if (rtype < 0)
        return;
    for (int k = 0; k < ncomp0 && ncomp < 16; ++k)
        comps[ncomp++] = comps0[k];
    State st = st0;
    StateExtras(lib, cls, source, false, false, &st, comps, &ncomp, 16);
    const int syslink =
        syslinkallowed && rnd.ncomp == 0 && lib->scan->nodesys && (d.count == 3 || d.count == 6) ? 1 : 0;
    const bool both = form == 5 || form == 6;
    vdm_Dataset* ds = nullptr;
    vdm_ResultDefNodeSec(0, rtype, ncomp, comps, st.qualifier, 0, both ? form : 0, st.statekind, syslink, d.count,
                         entities, st.subcase, st.index, 0, &ds);
    if (!ds)
        return;
    const int variantno = UniqueName(lib, ds);
    vdm_NASLoc* loc = NewLoc(position, cls.kindcode, 0, 0, d, form);
    vdm_NASLib_AddDataset(lib, loc, ds);
    SetStateAttributes(ds, st);
    vdm_NASLib_SetDatasetAttributes(ds, t.title, t.subtitle, t.label, form, form == 1 || form == 2 ? 1 : 0, 0,
                                    source);
    SetComponentAttributes(ds, rnd);
    SetIndexLink(loc, ds, index);
    if (form != 1 && form != 2)
        return;
    vdm_Dataset* ds2 = nullptr;
    vdm_ResultDefNodeSec(0, rtype, ncomp, comps, st.qualifier, 0, form + 2, st.statekind, syslink, d.count,
                         entities, st.subcase, st.index, variantno, &ds2);
    if (!ds2)
        return;
    vdm_NASLoc* loc2 = NewLoc(position, cls.kindcode, 0, 0, d, form + 2);
    vdm_NASLib_AddDataset(lib, loc2, ds2);
    SetStateAttributes(ds2, st);
    vdm_NASLib_SetDatasetAttributes(ds2, t.title, t.subtitle, t.label, 0, 0, 0, source);
    SetIndexLink(loc2, ds2, index);
}

// The complex part an element dataset's attributes carry.
int ElemComplexPart(const vdm_NASClass& cls, int kind, bool elemnode)
{
    const int p = cls.complex;
    if (!elemnode) {
        if (kind == 12 || kind == 13 || kind == 62 || kind == 80)
            return 0;
        if (cls.vonmises == 2 && (kind == 2 || kind == 63 || kind == 64 || kind == 65))
            return 0;
        return p;
    }
    if (kind == 32 || kind == 33 || kind == 80)
        return 0;
    if (kind == 2 && cls.vonmises != 1)
        return 0;
    if (cls.vonmises == 2 && (kind == 63 || kind == 64 || kind == 65))
        return 0;
    return p;
}

bool OneOf(int v, std::initializer_list<int> list)
{
    for (int x : list)
        if (x == v)
            return true;
    return false;
}

// The names of the scalars of a bolt result, as attributes "Scalar1", "Scalar2", ...
void SetBoltNames(vdm_Dataset* ds, int count)
{
    static const char* const four[4] = {"Axial Force", "Shear Force 1", "Bending Moment 1", "Axial Initial Strain"};
    static const char* const six[6] = {"Axial Force",      "Shear Force 1",    "Shear Force 2",
                                       "Bending Moment 1", "Bending Moment 2", "Axial Initial Strain"};
    if (count <= 0)
        return;
    const char* const* names = count == 4 ? four : six;
    const int n = count == 4 ? 4 : 6;
    for (int k = 0; k < n && k < count; ++k) {
        char key[16];
        std::snprintf(key, sizeof key, "Scalar%d", k + 1);
        vdm_DatasetAddAttValc(ds, key, names[k]);
    }
}

// The result type of a descriptor and its components: at most the first two of the kind's
// own, then those of the state (up to 16 in all). False when the kind has no result type.
bool DescComps(const vdm_NASDesc& d, int ncomp0, const int* comps0, int* rtype, int* ncomp, int comps[16])
{
    vdm_NASLib_ResultKind(0, d.kind, rtype, ncomp, comps);
    if (*rtype < 0)
        return false;
    if (*ncomp > 2)
        *ncomp = 2;
    for (int k = 0; k < ncomp0 && *ncomp < 16; ++k)
        comps[(*ncomp)++] = comps0[k];
    return true;
}

// The element and element-node datasets of one descriptor and state; returns the number
// of datasets defined.
void DefElemDatasets(vdm_NASLib* lib, const char* source, const vdm_NASClass& cls, const vdm_NASDesc& d,
                     const State& st0, std::int64_t position, const Titles& t, int ncomp0, const int* comps0,
                     const Random& rnd)
{
    State st = st0;
    vdm_NASScan* scan = lib->scan;
    int rtype = -1, ncomp = 0, comps[16];
    if (!DescComps(d, ncomp0, comps0, &rtype, &ncomp, comps))
        return;
    if (cls.random >= 1 && cls.random <= 5 && ncomp < 8) {
        static const char* const names[6] = {"", "PSD", "ATO", "RMS", "NOZ", "CRM"};
        int c = -1;
        vis_CompFind(names[cls.random], &c);
        if (c >= 0)
            comps[ncomp++] = c;
    }
    int rE = -1, rSEK = -1;
    vis_RTypeFind("E", &rE);
    vis_RTypeFind("SEK", &rSEK);
    if (d.section[0]) {
        const std::size_t n = std::strlen(st.qualifier);
        std::snprintf(st.qualifier + n, sizeof st.qualifier - n, "%s", d.section);
    }
    for (int k = 0; k < d.nextra; ++k)
        AddComp(comps, &ncomp, 16, d.extra[k]);
    StateExtras(lib, cls, source, true, rtype == rE, &st, comps, &ncomp, 16);
    const int straintype = (rtype == rE && d.count == 6) || rtype == rSEK ? 2 : 0;
    const int kind = d.kind;
    const int code = cls.kindcode;
    // Inactivity, densities and rotations have no state of their own.
    if (code == -60 || code == -63 || code == -62)
        st.subcase = st.index = 0;
    const int selector = code == -49 || code == -44 || code == -60 ? d.selector : 0;
    int layout = (scan->elemsys || cls.cohesive) && d.count >= 2 && rnd.ncomp == 0 && cls.bolt == 0 &&
                         code != -63 && code != -64
                     ? 1
                     : 0;
    if (layout && cls.cohesive)
        layout = 2;
    int section = 0;
    if (scan->plyfailure || (scan->shells && OneOf(kind, {1, 2, 4, 5, 6, 7, 38, 39, 63, 77, 80})))
        section = -4;
    // A ply table's datasets cover the elements of its plies, each with its own plies.
    const bool plies = scan->plytable != 0;
    const char* sectname = plies ? scan->plysectname : scan->sectname;
    const int entities = plies ? scan->plycount : lib->numelems;
    if (section == -4 && !plies)
        DefElemSections(lib, st.subcase);
    const std::int64_t sectelems = plies ? scan->plysections : scan->sectelems;
    const std::int64_t sectnodes = plies ? scan->plynodes : scan->sectnodes;
    if (section == -4 && !sectname[0])
        section = 0;

    // Element dataset: one value set per element.
    bool elem = OneOf(code, {-48, -47, -37, -36, -23, -6, -2}) ||
                OneOf(kind, {4, 6, 7, 34, 35, 38, 39, 44, 60, 61, 62, 80, 81, 85}) ||
                (OneOf(kind, {1, 2, 5, 8, 9, 63}) && scan->elemresults) ||
                (OneOf(kind, {3, 46, 49, 50}) && !scan->type363) || (kind == 82 && !scan->rotangle);
    if (!elem && scan->plyfailure && scan->elemresults && OneOf(code, {-39, -32, -19, -8}))
        elem = true;
    auto sectioned = [&](vdm_Dataset* ds, vdm_NASLoc* loc, std::int64_t total) {
        if (section != -4)
            return;
        vdm_DatasetAddAttValc(ds, "Link.Section", sectname);
        vdm_DatasetSetLength(ds, total * d.count);
        if (plies && scan->plylayname[0])
            vdm_DatasetAddAttValc(ds, "Link.Layers", scan->plylayname);
        if (plies) {
            vdm_DatasetAddAttValc(ds, "Link.Index", scan->plyindex);
            if (loc)
                loc->indexflag = 1;
        }
    };
    if (elem) {
        const int p = ElemComplexPart(cls, kind, false);
        vdm_Dataset* ds = nullptr;
        vdm_ResultDefElemSec(0, rtype, ncomp, comps, st.qualifier, 0, 0, st.statekind, layout, section, d.count,
                             entities, st.subcase, st.index, 0, &ds);
        if (ds) {
            const int variantno = UniqueName(lib, ds);
            vdm_NASLoc* loc = NewLoc(position, code, section, cls.curvature, d, cls.complex);
            if (loc) {
                loc->selector = selector;
                loc->random = cls.random;
                loc->vonmises = cls.vonmises;
                loc->elemloc = 1;
            }
            vdm_NASLib_AddDataset(lib, loc, ds);
            if (kind == 82)
                scan->rotangle = 1;
            SetStateAttributes(ds, st);
            vdm_NASLib_SetDatasetAttributes(ds, t.title, t.subtitle, t.label, p, p == 1 || p == 2 ? 1 : 0,
                                            straintype, source);
            SetComponentAttributes(ds, rnd);
            SetBoltNames(ds, cls.bolt);
            sectioned(ds, loc, sectelems);
            if (p == 1 || p == 2) {
                vdm_Dataset* ds2 = nullptr;
                vdm_ResultDefElemSec(0, rtype, ncomp, comps, st.qualifier, 0, p + 2, st.statekind, layout, section,
                                     d.count, entities, st.subcase, st.index, variantno, &ds2);
                if (ds2) {
                    vdm_NASLoc* loc2 = NewLoc(position, code, section, cls.curvature, d, cls.complex + 2);
                    if (loc2) {
                        loc2->random = cls.random;
                        loc2->vonmises = cls.vonmises;
                        loc2->elemloc = 1;
                    }
                    vdm_NASLib_AddDataset(lib, loc2, ds2);
                    SetStateAttributes(ds2, st);
                    vdm_NASLib_SetDatasetAttributes(ds2, t.title, t.subtitle, t.label, 0, 0, straintype, source);
                    sectioned(ds2, loc2, sectelems);
                }
            }
        }
    }

    // Element-node dataset: one value set per element node.
    bool elemnode = OneOf(kind, {1, 2, 4, 5, 6, 7, 9, 10, 31, 32, 33, 38, 39, 63, 80, 83}) ||
                    (OneOf(kind, {3, 46, 49, 50}) && scan->type363);
    if (!elemnode)
        elemnode = OneOf(code, {-50, -49, -46, -45, -44, -27, -26, -22, -21, -20}) ||
                   (code == -4 && !OneOf(kind, {60, 61, 62}));
    if (!elemnode)
        return;
    if (plies && !scan->elemnodeply)
        return;
    int enlayout = layout, ensection = section;
    bool cid = false;
    if (kind == 10 || kind == 31 || code == -21) {
        enlayout = 0, ensection = 0;
        cid = scan->nodesys && d.count > 1;
    }
    const int p = ElemComplexPart(cls, kind, true);
    const std::int64_t length = static_cast<std::int64_t>(d.count) * scan->elemnodes;
    int maxnode = 0;
    vis_ConnectMaxElemNode(lib->connect, &maxnode);
    vdm_Dataset* ds = nullptr;
    vdm_ResultDefElemNodeSec(0, rtype, ncomp, comps, st.qualifier, 0, 0, st.statekind, enlayout, ensection, length,
                             d.count, entities, st.subcase, st.index, 0, &ds);
    if (!ds)
        return;
    const int variantno = UniqueName(lib, ds);
    vdm_NASLoc* loc = NewLoc(position, code, ensection, cls.curvature, d, cls.complex);
    if (loc) {
        loc->random = cls.random;
        loc->vonmises = cls.vonmises;
        loc->selector = selector;
    }
    vdm_NASLib_AddDataset(lib, loc, ds);
    if (kind == 83) {
        // The element-node rotation angles of this subcase, state and bolt sequence, for the
        // links at the end of the open.
        if (!scan->rotkeys) {
            scan->rotkeys = vsy_IntVHashBegin();
            if (scan->rotkeys)
                vsy_IntVHashDef(scan->rotkeys, 3, 10);
        }
        const int key[3] = {st.subcase, st.index, st.bolt};
        if (scan->rotkeys)
            vsy_IntVHashInsert(scan->rotkeys, key, 1);
    }
    SetStateAttributes(ds, st);
    vdm_NASLib_SetDatasetAttributes(ds, t.title, t.subtitle, t.label, p, p == 1 || p == 2 ? 1 : 0, straintype,
                                    source);
    SetComponentAttributes(ds, rnd);
    if (cid && rnd.ncomp == 0)
        vdm_DatasetAddAttValc(ds, "Link.Cid", "DOF.CID.N");
    if (ensection == -4)
        sectioned(ds, loc, sectnodes);
    if ((p == 1 || p == 2) && kind != 32 && kind != 33) {
        vdm_Dataset* ds2 = nullptr;
        vdm_ResultDefElemNodeSec(0, rtype, ncomp, comps, st.qualifier, 0, p + 2, st.statekind, enlayout, ensection,
                                 length, d.count, entities, st.subcase, st.index, variantno, &ds2);
        if (!ds2)
            return;
        vdm_NASLoc* loc2 = NewLoc(position, code, ensection, cls.curvature, d, cls.complex + 2);
        if (loc2) {
            loc2->random = cls.random;
            loc2->vonmises = cls.vonmises;
            loc2->selector = selector;
        }
        vdm_NASLib_AddDataset(lib, loc2, ds2);
        SetStateAttributes(ds2, st);
        vdm_NASLib_SetDatasetAttributes(ds2, t.title, t.subtitle, t.label, 0, 0, straintype, source);
        if (cid)
            vdm_DatasetAddAttValc(ds2, "Link.Cid", "DOF.CID.N");
        if (ensection == -4)
            sectioned(ds2, loc2, sectnodes);
    }
}

// The dataset of a result on element faces or edges (face pressures, acoustic coupling):
// the index dataset of the table's faces or edges, and one dataset at that location over
// them, with one value set per face (acoustic coupling) or per face or edge node (face
// pressures). Complex tables give this one dataset too, its locator holding the complex
// code as value form.
void DefSideDataset(vdm_NASLib* lib, const char* source, const vdm_NASClass& cls, const vdm_NASDesc& d,
                    const State& st0, std::int64_t position, const Titles& t, int ncomp0, const int* comps0)
{
    vdm_NASScan* scan = lib->scan;
    vis_IdTran* list = d.location == 3 ? scan->facelist : d.location == 2 ? scan->edgelist : nullptr;
    if (!list || d.entities <= 0 || d.length <= 0)
        return;
    State st = st0;
    int rtype = -1, ncomp = 0, comps[16];
    if (!DescComps(d, ncomp0, comps0, &rtype, &ncomp, comps))
        return;
    for (int k = 0; k < d.nextra; ++k)
        AddComp(comps, &ncomp, 16, d.extra[k]);
    StateExtras(lib, cls, source, true, false, &st, comps, &ncomp, 16);
    const int code = cls.kindcode;
    // Acoustic coupling has no state of its own: each data part is a dataset.
    if (code == -60)
        st.subcase = st.index = 0;
    char index[256] = "";
    vdm_LibraryDefIndx(lib->library, scan->indexes, d.location, &scan->indexcount[d.location], list, index);
    if (!index[0])
        return;
    const int child = code == -43 ? 1 : 0;
    vdm_Dataset* ds = nullptr;
    vdm_ResultDefGeneralSec(0, rtype, ncomp, comps, st.qualifier, 0, 0, st.statekind, 0, 0, d.location, child,
                            nullptr, d.length, d.count, d.entities, st.subcase, st.index, 0, &ds);
    if (!ds)
        return;
    UniqueName(lib, ds);
    vdm_NASLoc* loc = NewLoc(position, code, 0, 0, d, cls.complex);
    if (loc)
        loc->selector = code == -60 ? d.selector : 0;
    vdm_NASLib_AddDataset(lib, loc, ds);
    if (code == -43)
        SetStateAttributes(ds, st);
    vdm_NASLib_SetDatasetAttributes(ds, t.title, t.subtitle, t.label, 0, 0, 0, source);
    SetIndexLink(loc, ds, index);
}

void GetTitles(vdm_NASLib* lib, Titles* t)
{
    char raw[129];
    vdm_NASLibioGetText(lib->io, 50, 32, raw);
    Trim(raw, t->title);
    vdm_NASLibioGetText(lib->io, 82, 32, t->rawsubtitle);
    Trim(t->rawsubtitle, t->subtitle);
    vdm_NASLibioGetText(lib->io, 114, 32, t->rawlabel);
    Trim(t->rawlabel, t->label);
}

// Element results are present for entries of element types outside the special ranges.
bool CountsAsElement(int type, int variant, bool force)
{
    if ((type >= 300 && type <= 303) || (type >= 312 && type <= 323) || (type >= 328 && type <= 331) ||
        (type >= 337 && type <= 340))
        return false;
    if (variant == 7 && ((type >= 341 && type <= 352) || type == 363))
        return false;
    if (force && (type == 117 || type == 118 || type == 200))
        return false;
    return true;
}

bool HasKind(const vdm_NASClass& cls, int kind)
{
    for (int i = 0; i < cls.ndesc; ++i)
        if (cls.desc[i].kind == kind)
            return true;
    return false;
}


// Walks the data parts of a table from its start for a pre-scan: calls visit(ident, buf,
// nread) for each entry (buf null with the IDENT record alone when entries are not wanted)
// and stops when the first data part's element type is met a third time.
template <class Visit, class VisitIdent>
void WalkParts(vdm_NASLib* lib, std::int64_t start, bool entries, VisitIdent visitIdent, Visit visit)
{
    vdm_NASLibioSeek(lib->io, start);
    int firsttype = -1, seen = 0;
    int* buf = nullptr;
    int room = 0;
    for (;;) {
        vdm_NASIdent id;
        int status = 0, err = 0;
        vdm_NASLib_ReadIdent(lib, &id, &status, &err);
        if (err || status == 2)
            break;
        if (firsttype < 0)
            firsttype = id.w[3];
        if (id.w[3] == firsttype && ++seen == 3)
            break;
        visitIdent(id);
        if (!entries || !vdm_NASLib_UsableNumwde(id.numwde)) {
            vdm_NASLib_SkipPart(lib, &status, &err);
            if (err || status == 2)
                break;
            continue;
        }
        if (!vdm_NASLib_ReadEntries(lib, id.numwde, &buf, &room, &status, &err,
                                    [&](const int* entry) { visit(id, entry); }))
            break;
        if (err || status == 2)
            break;
    }
    vsy_Free(buf);
    vdm_NASLibioSeek(lib->io, start);
}

// The stress pre-scan: which elements give results, and the torsion, axial, safety-margin
// and von Mises descriptors the entries call for.
void StressPrescan(vdm_NASLib* lib, const char* name, std::int64_t start, vdm_NASClass* cls)
{
    if (std::strncmp(name, "OERR", 4) == 0)
        return;
    vdm_NASScan* scan = lib->scan;
    // Element-node forces and their statistics have entries of their own outside SOL 401.
    if ((cls->kindcode == -21 || cls->kindcode == -27) && scan->solution != 401)
        return;
    scan->elemresults = 0;
    scan->type363 = 0;
    const bool real = cls->complex == 0 && cls->random == 0;
    const int variant = lib->variant;
    bool torsion = false, axial = false, margins = false, solidvm = false, principal = false, cornervm = false,
         rmsvm = false;
    const bool mx = Is(name, "OES1MX");
    const bool rms = Is(name, "OESXRMS1") || Is(name, "OESXNO1");
    const bool acoustic = lib->numacoustic > 0;
    int fluids = 0, structurals = 0;
    bool pressure = false;
    WalkParts(
        lib, start, true, [](const vdm_NASIdent&) {},
        [&](const vdm_NASIdent& id, const int* e) {
            const int type = id.w[3];
            if (CountsAsElement(type, variant, false))
                scan->elemresults = 1;
            const int n = id.numwde;
            auto word = [&](int k) { return k >= 1 && k <= n ? e[k - 1] : 0; };
            if ((type == 1 || type == 3 || type == 10) && word(4) != 0)
                torsion = true;
            if (variant == 7 && type == 363) {
                axial = torsion = true;
                scan->type363 = 1;
            }
            if (type == 34) {
                axial = true;
                if (real && word(9) != 1)
                    margins = true;
            }
            if (type == 100) {
                axial = true;
                if (real && word(10) != 1)
                    margins = true;
            }
            if ((type == 2 || type == 69) && real && (word(10) != 1 || word(11) != 1))
                margins = true;
            if ((type == 39 || type == 67 || type == 68 || (variant == 7 && type == 255)) && real && mx)
                principal = true;
            if (OneOf(type, {33, 64, 70, 74, 75, 82, 144, 237}) && real) {
                if (mx)
                    principal = true;
                if (type == 144)
                    cornervm = true;
            }
            if (variant == 7 && ((type >= 341 && type <= 346) || (type >= 300 && type <= 303)))
                solidvm = true;
            if (rms && word(18) != 0)
                rmsvm = true;
            if (acoustic && type >= 76 && type <= 79) {
                ++fluids;
                if (word(10) != -1)
                    pressure = true;
            } else if (acoustic) {
                ++structurals;
            }
        });
    if (Is(name, "RSFAIL1"))
        return;
    if (torsion)
        vdm_NASLib_AddDesc(cls, 3, 1, 1);
    if (axial)
        vdm_NASLib_AddDesc(cls, 46, 5, 1);
    if (margins)
        vdm_NASLib_AddDesc(cls, 32, 2, 1), vdm_NASLib_AddDesc(cls, 33, 3, 1);
    if (solidvm || principal)
        vdm_NASLib_AddDesc(cls, 2, 4, 1);
    if (principal)
        vdm_NASLib_AddDesc(cls, 4, 2, 3);
    if (cornervm && lib->cornervm)
        vdm_NASLib_AddDesc(cls, 80, 7, 1);
    if (rmsvm)
        vdm_NASLib_AddDesc(cls, 2, 11, 1);
    vdm_NASLib_FluidRule(lib, cls, fluids, structurals, pressure);
}

// The strain pre-scan: every IDENT record classified again, its descriptors merged.
void StrainPrescan(vdm_NASLib* lib, const char* name, std::int64_t start, int family, vdm_NASClass* cls)
{
    vdm_NASScan* scan = lib->scan;
    scan->elemresults = 0;
    const int variant = lib->variant;
    bool torsion = false, axial = false, solidvm = false;
    WalkParts(
        lib, start, true,
        [&](const vdm_NASIdent& id) {
            vdm_NASClass again;
            vdm_NASLib_ClassifyElem(lib, name, &id, family, &again);
            for (int i = 0; i < again.ndesc; ++i)
                if (!HasKind(*cls, again.desc[i].kind))
                    vdm_NASLib_AddDesc(cls, again.desc[i].kind, again.desc[i].start, again.desc[i].count);
            if (again.curvature)
                cls->curvature = 1;
        },
        [&](const vdm_NASIdent& id, const int* e) {
            const int type = id.w[3];
            if (CountsAsElement(type, variant, false))
                scan->elemresults = 1;
            if ((type == 1 || type == 3 || type == 10) && id.numwde >= 4 && e[3] != 0)
                torsion = true;
            if (variant == 7 && type == 363) {
                axial = torsion = true;
                scan->type363 = 1;
            }
            if (type == 34)
                axial = true;
            if (variant == 7 && ((type >= 341 && type <= 346) || (type >= 300 && type <= 303)))
                solidvm = true;
        });
    if (torsion)
        vdm_NASLib_AddDesc(cls, 49, 1, 1);
    if (axial)
        vdm_NASLib_AddDesc(cls, 50, 5, 1);
    if (solidvm)
        vdm_NASLib_AddDesc(cls, 63, 4, 1);
}

// The force pre-scan: only whether elements give results.
void ForcePrescan(vdm_NASLib* lib, std::int64_t start)
{
    vdm_NASScan* scan = lib->scan;
    scan->elemresults = 0;
    const int variant = lib->variant;
    WalkParts(
        lib, start, false,
        [&](const vdm_NASIdent& id) {
            const int type = id.w[3];
            const bool special = type >= 300 && type <= 340 &&
                                 !((type >= 304 && type <= 311) || (type >= 324 && type <= 327) ||
                                   (type >= 332 && type <= 336));
            if (!special && type != 117 && type != 118 && type != 200 &&
                !(variant == 7 && ((type >= 341 && type <= 352) || type == 363)))
                scan->elemresults = 1;
        },
        [](const vdm_NASIdent&, const int*) {});
}

// The grid point force balance classifier: the source names of the first data part's
// entries give the descriptors.
void ClassifyBalance(vdm_NASLib* lib, const vdm_NASIdent& first, vdm_NASClass* cls)
{
    std::memset(cls, 0, sizeof *cls);
    cls->approach = first.w[1] / 10;
    cls->tabletype = first.w[2] % 100;
    cls->sortcode = first.w[2] / 1000;
    cls->randomdigit = (first.w[2] / 100) % 10;
    cls->sortclass = cls->sortcode == 0 || cls->sortcode == 1 || cls->sortcode == 4 ? 1 : 2;
    if (cls->sortcode == 4 || cls->sortcode == 5)
        cls->random = first.w[8];
    vdm_NASLib_ComplexCode(cls, &first);
    cls->thermal = first.w[23];
    if (cls->thermal == 0 && vdm_NASLib_HeatModel(lib))
        cls->thermal = 1;
    cls->kindcode = -5;
    bool elem = false, spc = false, mpc = false, load = false, totals = false;
    const int n = first.numwde;
    if (vdm_NASLib_UsableNumwde(n) && n >= 4) {
        int* buf = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
        if (buf) {
            for (;;) {
                int nread = 0, status = 0, err = 0;
                ReadEntry(lib, buf, n, &nread, &status, &err);
                if (err)
                    break;
                if (nread == n) {
                    char text[9];
                    vdm_NASLibioGetText(lib->io, 2, 2, text);
                    if (std::strncmp(text, "F-OF-SPC", 8) == 0)
                        spc = true;
                    else if (std::strncmp(text, "F-OF-MPC", 8) == 0)
                        mpc = true;
                    else if (std::strncmp(text, "APP-LOAD", 8) == 0)
                        load = true;
                    else if (std::strncmp(text, "*TOTALS*", 8) == 0)
                        totals = true;
                    else
                        elem = true;
                }
                if (status != 0)
                    break;
            }
            vsy_Free(buf);
        }
    }
    if (elem)
        vdm_NASLib_AddDesc(cls, cls->thermal == 1 || cls->thermal > 3 ? 31 : 10, 1, cls->thermal == 1 || cls->thermal > 3 ? 1 : 6);
    if (spc)
        vdm_NASLib_AddDesc(cls, 40, 1, 6);
    if (mpc)
        vdm_NASLib_AddDesc(cls, 41, 1, 6);
    if (load)
        vdm_NASLib_AddDesc(cls, 42, 1, 6);
    if (totals)
        vdm_NASLib_AddDesc(cls, 43, 1, 6);
}

// The classifiers of the special element tables that need no entries: bolts (11), the
// failure-energy and status damage tables (12), normalised densities (15), rigid-body
// rotations (16) and element inactivity (18). The cohesive separation and traction tables
// get theirs from their entries (CohesivePrescan), the face-pressure and user-material
// tables from their pre-scans and the acoustic-coupling table from each data part's
// entries (vdm_NASLibScanSpecial.h); the cohesive damage table gives kind 0 here.
void ClassifySpecial(vdm_NASLib* lib, const char* name, const vdm_NASIdent& first, int tablekind, vdm_NASClass* cls)
{
    std::memset(cls, 0, sizeof *cls);
    cls->approach = first.w[1] / 10;
    cls->tabletype = first.w[2] % 100;
    cls->sortcode = first.w[2] / 1000;
    cls->randomdigit = (first.w[2] / 100) % 10;
    cls->sortclass = cls->sortcode == 0 || cls->sortcode == 1 || cls->sortcode == 4 ? 1 : 2;
    vdm_NASLib_ComplexCode(cls, &first);
    cls->thermal = first.w[23];
    (void)lib;
    switch (tablekind) {
    case 11:
        // One value set of NUMWDE - 1 scalars per element.
        if (first.numwde >= 2 && first.numwde <= 64) {
            cls->kindcode = -48;
            vdm_NASLib_AddDesc(cls, 76, 1, first.numwde - 1);
            cls->bolt = first.numwde - 1;
        }
        break;
    case 12:
        if (Is(name, "ODAMGPFE"))
            cls->kindcode = -47, vdm_NASLib_AddDesc(cls, 74, 1, 1);
        else if (Is(name, "ODAMGPFS"))
            cls->kindcode = -47, vdm_NASLib_AddDesc(cls, 75, 1, 1);
        break;
    case 10:
    case 13:
    case 14:
        // Face pressures and user-material outputs get their results from their entries
        // (pre-scans), acoustic coupling from each data part's entries.
        cls->kindcode = tablekind == 10 ? -43 : tablekind == 13 ? -49 : -60;
        break;
    case 15:
        cls->kindcode = -62;
        vdm_NASLib_AddDesc(cls, 81, 1, 1);
        break;
    case 16:
        // Rigid-body rotations: of the elements ("TRMBU") or of their corners ("TRMBD").
        if (Is(name, "TRMBD"))
            cls->kindcode = -64, vdm_NASLib_AddDesc(cls, 83, 1, 3);
        else
            cls->kindcode = -63, vdm_NASLib_AddDesc(cls, 82, 1, 3);
        break;
    case 18:
        cls->kindcode = -66;
        vdm_NASLib_AddDesc(cls, 85, 2, 1);
        break;
    default:
        break;
    }
}

// The cohesive damage table "ODAMGCZD": every data part holds 3-word heads (word 2 a
// section type 1 to 3, word 3 a count of values) each followed by a block of 32 words
// (element type 335) or 24 words (type 336; other types keep the block size before them,
// 32 at first). Each section type with values gives one damage result with the section's
// name, read from the elements of that type.
void CohesiveDamagePrescan(vdm_NASLib* lib, std::int64_t start, vdm_NASClass* cls)
{
    int counts[4] = {0, 0, 0, 0};
    int blocksize = 32;
    vdm_NASLibioSeek(lib->io, start);
    for (;;) {
        vdm_NASIdent id;
        int status = 0, err = 0;
        vdm_NASLib_ReadIdent(lib, &id, &status, &err);
        if (err || status == 2)
            break;
        if (id.w[3] == 335)
            blocksize = 32;
        else if (id.w[3] == 336)
            blocksize = 24;
        for (;;) {
            int words[32], nread = 0;
            ReadEntry(lib, words, 3, &nread, &status, &err);
            if (err || nread < 3 || status != 0)
                break;
            // A count beyond what one corner group can hold is no count.
            if (words[1] >= 1 && words[1] <= 3 && words[2] >= 1 && words[2] < blocksize)
                counts[words[1]] = words[2];
            ReadEntry(lib, words, blocksize, &nread, &status, &err);
            if (err || status != 0)
                break;
        }
        if (!vdm_NASLib_EndPart(lib, &status, &err))
            break;
    }
    vdm_NASLibioSeek(lib->io, start);
    static const char* const names[4] = {"", "POLY", "BITR", "EXPO"};
    cls->ndesc = 0;
    for (int s = 1; s <= 3; ++s) {
        if (counts[s] <= 0 || cls->ndesc >= VDM_NASSCAN_MAXDESC)
            continue;
        vdm_NASLib_AddDesc(cls, 68, 1, counts[s]);
        vdm_NASDesc& d = cls->desc[cls->ndesc - 1];
        d.selector = s;
        std::snprintf(d.section, sizeof d.section, "%s", names[s]);
    }
    cls->kindcode = cls->ndesc > 0 ? -44 : 0;
}

// The cohesive damage pre-scan of "ODAMGCZR" (separations and slips) and "ODAMGCZT"
// (pressures and tractions): an entry of a cohesive element (types 353 and 354) whose
// second word is set gives the tables sections; any other element type adds the scalar
// (normal) result before the three-component one, which then starts one word later.
void CohesivePrescan(vdm_NASLib* lib, const char* name, std::int64_t start, vdm_NASClass* cls)
{
    if (Is(name, "ODAMGCZD")) {
        CohesiveDamagePrescan(lib, start, cls);
        return;
    }
    const bool slips = Is(name, "ODAMGCZR");
    if (!slips && !Is(name, "ODAMGCZT"))
        return;
    bool others = false;
    WalkParts(
        lib, start, true, [](const vdm_NASIdent&) {},
        [&](const vdm_NASIdent& id, const int* e) {
            const int type = id.w[3];
            if (type == 353 || type == 354) {
                if (id.numwde >= 2 && e[1] != 0)
                    cls->cohesive = 1;
            } else {
                others = true;
            }
        });
    cls->ndesc = 0;
    if (others)
        vdm_NASLib_AddDesc(cls, slips ? 69 : 71, 1, 1), vdm_NASLib_AddDesc(cls, slips ? 70 : 72, 2, 3);
    else
        vdm_NASLib_AddDesc(cls, slips ? 70 : 72, 1, 3);
    cls->kindcode = -45;
}

// The nonlinear pre-scan: the element types of the IDENT records say which of gaps,
// nonlinear forces and nonlinear stresses (with plastic and creep strains) the table holds.
void NonlinearPrescan(vdm_NASLib* lib, std::int64_t start, vdm_NASClass* cls)
{
    const bool v7 = lib->variant == 7;
    bool gaps = false, forces = false, stresses = false, strains = false;
    WalkParts(
        lib, start, false,
        [&](const vdm_NASIdent& id) {
            const int t = id.w[3];
            if (t == 86)
                gaps = true;
            if (t == 40 || (t >= 224 && t <= 226))
                forces = true;
            if ((t >= 201 && t <= 223 && t != 203) ||
                (v7 && OneOf(t, {257, 258, 261, 262, 263, 264, 266, 291, 292, 293, 294, 295, 296, 297, 298})))
                stresses = true;
            if (OneOf(t, {85, 87, 88, 89, 90, 91, 92, 93, 94, 98, 172, 173}) ||
                (v7 && OneOf(t, {240, 241, 246, 247, 248, 249, 254, 256, 281, 283, 284, 285, 287, 288, 289, 290})))
                stresses = strains = true;
        },
        [](const vdm_NASIdent&, const int*) {});
    cls->ndesc = 0;
    if (gaps)
        vdm_NASLib_AddDesc(cls, 34, 1, 3), vdm_NASLib_AddDesc(cls, 35, 4, 3);
    if (forces)
        vdm_NASLib_AddDesc(cls, 44, 1, 8);
    if (stresses) {
        vdm_NASLib_AddDesc(cls, 38, 1, 6), vdm_NASLib_AddDesc(cls, 39, 10, 6);
        if (strains)
            vdm_NASLib_AddDesc(cls, 6, 8, 1), vdm_NASLib_AddDesc(cls, 7, 9, 1);
    }
    cls->kindcode = cls->ndesc > 0 ? -28 : 0;
}

// The heat-flux pre-scan of a heat-transfer force table: flux elements (types 107 to 109)
// add the total heat flux. "HOEF1" gives nothing when an "OEF1" or "OEF1X" table follows
// it, which holds the same results.
void HeatFluxPrescan(vdm_NASLib* lib, const char* name, std::int64_t start, vdm_NASClass* cls)
{
    bool flux = false;
    WalkParts(
        lib, start, false,
        [&](const vdm_NASIdent& id) {
            if (id.w[3] >= 107 && id.w[3] <= 109)
                flux = true;
        },
        [](const vdm_NASIdent&, const int*) {});
    if (flux)
        vdm_NASLib_AddDesc(cls, 30, 1, 1);
    if (!Is(name, "HOEF1"))
        return;
    vdm_NASLibioSeek(lib->io, start);
    SkipBlock(lib);
    char next[9] = "";
    int trailer[7], header[4], recno = 0, end = 0;
    if (!lib->io->ierr)
        vdm_NASLibioReadHeader(lib->io, next, trailer, header, &recno, &end);
    lib->io->ierr = 0;
    vdm_NASLibioSeek(lib->io, start);
    if (!end && (Is(next, "OEF1") || Is(next, "OEF1X")))
        cls->ndesc = 0;
}

// The layout code of a ply entry (points per ply): producer 7's layered shells and solids
// give one (code 1), two (2) or three (3) points by IDENT word 15 or, for the failure
// indices of solids (kind -32), by the entry's length; 0 plain plies otherwise.
int PlyLayout(int variant, int kind, int type, const vdm_NASIdent& id)
{
    if (variant != 7)
        return 0;
    if ((kind == -8 && OneOf(type, {269, 270, 304, 305, 306, 307})) ||
        (kind == -39 && (type == 269 || type == 270))) {
        const int v = id.w[15];
        return v >= 1 && v <= 3 ? v : 0;
    }
    if (kind == -32) {
        const int w = id.numwde;
        if (type == 269 || type == 270)
            return OneOf(w, {6, 15, 18}) ? 1 : OneOf(w, {10, 28, 34}) ? 2 : OneOf(w, {14, 41, 50}) ? 3 : 0;
        if (type == 267 || type == 268)
            return OneOf(w, {11, 35, 43}) ? 1 : OneOf(w, {20, 68, 84}) ? 2 : OneOf(w, {29, 101, 125}) ? 3 : 0;
    }
    return 0;
}

} // namespace

void vdm_NASLib_FluidRule(vdm_NASLib* lib, vdm_NASClass* cls, int fluids, int structurals, bool pressure)
{
    // Fluid elements give acoustic velocities and accelerations (and pressures) instead of
    // what the structural ones give.
    if (lib->numacoustic <= 0)
        return;
    if (structurals == 0)
        cls->ndesc = 0;
    if (fluids > 0) {
        vdm_NASLib_AddDesc(cls, 61, 1, 3);
        vdm_NASLib_AddDesc(cls, 60, 4, 3);
        if (pressure)
            vdm_NASLib_AddDesc(cls, 62, 7, 1);
    }
}

void vdm_NASLib_SortElemsById(vdm_NASLib* lib, int* elems, int count)
{
    std::sort(elems, elems + count, [&](int a, int b) {
        int ia = 0, ib = 0;
        vis_IdTranGetId(lib->elemids, a, &ia);
        vis_IdTranGetId(lib->elemids, b, &ib);
        return ia < ib;
    });
}

int vdm_NASLib_PlyLayout(int variant, int kind, int type, const vdm_NASIdent* ident)
{
    return PlyLayout(variant, kind, type, *ident);
}

bool vdm_NASLib_PackPlies(vdm_NASLib* lib, vis_IdTran* list, int count, const int* codes, const int* plies)
{
    vdm_NASScan* scan = lib->scan;
    const int n = lib->numelems;
    int* elems = static_cast<int*>(vsy_MallocArray(count > 0 ? count : 1, sizeof(int)));
    if (!elems)
        return false;
    for (int i = 1; i <= count; ++i)
        vis_IdTranGetId(list, i, &elems[i - 1]);
    vdm_NASLib_SortElemsById(lib, elems, count);
    vis_IdTranDef(scan->sectpack, n);
    for (int i = 0; i < count; ++i) {
        const int elem = elems[i];
        vis_IdTranSetId(list, i + 1, elem);
        int packed = 0;
        vis_LayPosPack(codes[elem], plies[elem], &packed);
        vis_IdTranSetId(scan->sectpack, elem, packed);
    }
    vsy_Free(elems);
    // Elements without plies hold one empty layer word: the layer dataset has a word per
    // section of every element.
    for (int e = 1; e <= n; ++e)
        if (plies[e] == 0)
            vsy_CVectAppend(scan->plylayers, e, 0);
    return !vsy_ObjectError(scan->plylayers);
}

void vdm_NASLib_AddInterlaminar(vdm_NASLib* lib, vdm_NASClass* cls)
{
    if (!lib->interlaminar && cls->ndesc > 0)
        vdm_NASLib_AddDesc(cls, cls->desc[0].kind == 36 ? 47 : 48, 4, 6);
}

void vdm_NASLib_DefPlyDatasets(vdm_NASLib* lib, char* sectname, char* layname)
{
    vdm_NASScan* scan = lib->scan;
    sectname[0] = layname[0] = '\0';
    vdm_LibraryDefElemSect(lib->library, scan->sections, lib->numelems, lib->domain, &scan->sectcount, scan->sectpack,
                           sectname, nullptr, nullptr);
    if (!scan->layers)
        scan->layers = vsy_DictionaryBegin();
    int layered = 0;
    if (scan->layers && scan->plylayers)
        vdm_LibraryDefElemLays(lib->library, scan->layers, &scan->laycount, scan->plylayers, layname, &layered);
    if (!layered)
        layname[0] = '\0';
}

namespace {

// The ply pre-scan of a composite table: the elements of its plies (the first state's data
// parts; parts of another state are passed over), each with one section per ply entry, as
// the table's element list and section pack; their index and section datasets. Entries of
// IDENT records whose word 14 is 0 give element results, others element-node ply results.
void PlyPrescan(vdm_NASLib* lib, const char* name, std::int64_t start, vdm_NASClass* cls)
{
    vdm_NASScan* scan = lib->scan;
    scan->plyfailure = 1;
    scan->elemnodeply = 0;
    scan->elemresults = 0;
    scan->plycount = 0;
    scan->plysections = scan->plynodes = 0;
    scan->plyindex[0] = scan->plysectname[0] = '\0';
    const int n = lib->numelems;
    int* plies = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(int)));
    if (!plies) {
        cls->kindcode = 0;
        return;
    }
    std::memset(plies, 0, (static_cast<std::size_t>(n) + 1) * sizeof(int));
    vis_IdTranDef(scan->plylist, 0);
    const bool byten = OneOf(cls->kindcode, {-8, -32, -39, -46});
    const bool word4 = Is(name, "OEFIT") || Is(name, "OESRT");
    int firstkey = 0, firstsubcase = 0, previous = 0;
    bool havefirst = false, partok = true, interlaminar = false, real = cls->kindcode == -32;
    // Per element its layout code (points per ply) and its plies' layer words.
    int* codes = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(n) + 1, sizeof(int)));
    if (!scan->plylayers)
        scan->plylayers = vsy_CVectBegin();
    if (!codes || !scan->plylayers) {
        vsy_Free(codes);
        vsy_Free(plies);
        cls->kindcode = 0;
        return;
    }
    std::memset(codes, 0, (static_cast<std::size_t>(n) + 1) * sizeof(int));
    vsy_CVectDef(scan->plylayers, n);
    scan->plylayname[0] = '\0';
    WalkParts(
        lib, start, true,
        [&](const vdm_NASIdent& id) {
            const int key = cls->approach == 5 || cls->approach == 6 || cls->approach == 10 ? FloatBits(id.f[5])
                                                                                           : id.w[5];
            if (!havefirst) {
                havefirst = true;
                firstkey = key;
                firstsubcase = id.w[4];
            }
            partok = key == firstkey && id.w[4] == firstsubcase;
        },
        [&](const vdm_NASIdent& id, const int* e) {
            if (!partok || id.numwde < (word4 ? 4 : 2))
                return;
            int eid = byten ? e[0] / 10 : e[0];
            if (!byten && e[0] == -1)
                eid = previous;
            previous = eid;
            int elem = 0;
            if (eid > 0)
                vis_IdTranIndex(lib->elemids, eid, &elem);
            if (elem <= 0 || elem > n)
                return;
            if (plies[elem]++ == 0)
                vis_IdTranSetId(scan->plylist, ++scan->plycount, elem);
            if (id.w[14] == 0)
                scan->elemresults = 1;
            else
                scan->elemnodeply = 1;
            const int type = id.w[3];
            const int code = PlyLayout(lib->variant, cls->kindcode, type, id);
            if (code > codes[elem])
                codes[elem] = code;
            const int ply = word4 ? e[3] : e[1];
            int word = 0;
            vis_LayPosPack(code, ply > 0 && ply < 0x1000000 ? ply : 0, &word);
            vsy_CVectAppend(scan->plylayers, elem, word);
            if (lib->variant == 7 && cls->kindcode == -8 && type >= 355 && type <= 358)
                scan->elemnodeply = 1;
            if (lib->variant == 7 && lib->version < 10.0f - 1e-4f &&
                ((type >= 95 && type <= 98) || type == 232 || type == 233 || (type >= 355 && type <= 358)))
                real = true;
            // Layered shells and solids of producer 7 have no interlaminar shears of their own.
            if (cls->kindcode == -8 && !OneOf(type, {269, 270, 304, 305, 306, 307, 355, 356, 357, 358}))
                interlaminar = true;
        });
    if (real)
        cls->complex = 0;
    if (scan->plycount == 0) {
        vsy_Free(codes);
        vsy_Free(plies);
        cls->kindcode = 0;
        return;
    }
    if (!vdm_NASLib_PackPlies(lib, scan->plylist, scan->plycount, codes, plies)) {
        vsy_Free(codes);
        vsy_Free(plies);
        cls->kindcode = 0;
        return;
    }
    for (int i = 1; i <= scan->plycount; ++i) {
        int elem = 0, nodes = 0;
        vis_IdTranGetId(scan->plylist, i, &elem);
        vis_ConnectElemNum(lib->connect, 1, elem, &nodes);
        // A layout of several points per ply gives values at each point.
        const std::int64_t points = codes[elem] > 1 ? codes[elem] : 1;
        scan->plysections += plies[elem] * points;
        scan->plynodes += static_cast<std::int64_t>(plies[elem]) * points * nodes;
    }
    vsy_Free(codes);
    vsy_Free(plies);
    if (interlaminar)
        vdm_NASLib_AddInterlaminar(lib, cls);
    vis_IdTranSetEntType(scan->plylist, 4, 0);
    vdm_LibraryDefIndx(lib->library, scan->indexes, 4, &scan->indexcount[4], scan->plylist, scan->plyindex);
    vdm_NASLib_DefPlyDatasets(lib, scan->plysectname, scan->plylayname);
    // The sections of the other tables are made again for them.
    scan->sectname[0] = '\0';
}

// The two keys of a state: the statistics numbers, subcase, key value bits, harmonic number
// and component and bolt sequence.
void StateKeys(const Random& rnd, int subcase, int keybits, const State& st, char* key1, char* key2)
{
    std::snprintf(key1, 96, "1 %d %d %x %x %d %d %d", rnd.stat1, rnd.stat2, static_cast<unsigned>(subcase),
                  static_cast<unsigned>(keybits), st.harmonic[0], st.harmonic[1], st.bolt);
    std::snprintf(key2, 96, "2 %d %d %x %x %d %d %d", rnd.stat1, rnd.stat2, static_cast<unsigned>(subcase),
                  static_cast<unsigned>(keybits), st.harmonic[0], st.harmonic[1], st.bolt);
}

// The bits the state keys carry for a state: word 5 (word 3 for strain energies), its float
// value for the approaches numbered by value.
int KeyBits(const vdm_NASIdent& id, int approach, bool energy)
{
    const int w = energy ? 3 : 5;
    if ((approach == 5 || approach == 6 || approach == 10) && !energy)
        return FloatBits(id.f[w]);
    return id.w[w];
}

} // namespace

vdm_NASScan* vdm_NASScanBegin()
{
    vdm_NASScan* scan = static_cast<vdm_NASScan*>(vsy_Malloc(sizeof(vdm_NASScan)));
    if (!scan)
        return nullptr;
    std::memset(scan, 0, sizeof *scan);
    scan->statehash = vsy_IntHashBegin();
    scan->statekeys = vsy_IntDictBegin();
    scan->namecounts = vsy_IntDictBegin();
    scan->statevalues = vsy_FltVecBegin();
    scan->sectpack = vis_IdTranBegin();
    scan->sections = vsy_DictionaryBegin();
    scan->indexes = vsy_DictionaryBegin();
    scan->partnodes = vis_IdTranBegin();
    scan->plylist = vis_IdTranBegin();
    scan->lastapproach = -1;
    scan->sectsubcase = -1;
    scan->prevsubcase = -1;
    scan->statesubcase = -1;
    if (!scan->statehash || !scan->statekeys || !scan->namecounts || !scan->statevalues || !scan->sectpack || !scan->sections ||
        !scan->indexes || !scan->partnodes || !scan->plylist) {
        vdm_NASScanEnd(scan);
        return nullptr;
    }
    return scan;
}

void vdm_NASScanEnd(vdm_NASScan* scan)
{
    if (!scan)
        return;
    if (scan->statehash)
        vsy_IntHashEnd(scan->statehash);
    if (scan->statekeys)
        vsy_IntDictEnd(scan->statekeys);
    if (scan->namecounts)
        vsy_IntDictEnd(scan->namecounts);
    if (scan->statevalues)
        vsy_FltVecEnd(scan->statevalues);
    if (scan->sectpack)
        vis_IdTranEnd(scan->sectpack);
    if (scan->partnodes)
        vis_IdTranEnd(scan->partnodes);
    if (scan->plylist)
        vis_IdTranEnd(scan->plylist);
    vdm_NASHistEnd(scan->hist);
    if (scan->cplxmodes)
        vsy_IntHashEnd(scan->cplxmodes);
    if (scan->cplxeigen)
        vsy_DblVecEnd(scan->cplxeigen);
    if (scan->facelist)
        vis_IdTranEnd(scan->facelist);
    if (scan->edgelist)
        vis_IdTranEnd(scan->edgelist);
    if (scan->plylayers)
        vsy_CVectEnd(scan->plylayers);
    if (scan->layers) {
        vsy_DictionaryForEach(scan->layers, [](void* p) { vsy_CVectEnd(static_cast<vsy_CVect*>(p)); });
        vsy_DictionaryEnd(scan->layers);
    }
    for (vsy_Dictionary* dict : {scan->sections, scan->indexes}) {
        if (!dict)
            continue;
        vsy_DictionaryForEach(dict, [](void* p) { vis_IdTranEnd(static_cast<vis_IdTran*>(p)); });
        vsy_DictionaryEnd(dict);
    }
    if (scan->rotkeys)
        vsy_IntVHashEnd(scan->rotkeys);
    vsy_Free(scan);
}

void vdm_NASLib_LinkRotationAngles(vdm_NASLib* lib)
{
    vdm_NASScan* scan = lib->scan;
    if (!scan || !scan->rotangle || !lib->library)
        return;
    int count = 0;
    vdm_LibraryGetNumDataset(lib->library, &count);
    for (int k = 0; k < count; ++k) {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(lib->library, k, &ds);
        if (!ds || ds->enttype != 4 || ds->subtype != 1 || (ds->rows != 6 && ds->rows != 8))
            continue;
        char text[VDM_ATTRIBUTE_VALUE];
        int datatype = -1;
        vdm_DatasetGetDataType(ds, text, &datatype);
        if (datatype == VIS_SIXDOF)
            continue;
        char name[VDM_DATASET_NAME];
        if (!scan->rotkeys) {
            vdm_DatasetNameCompose(0, kRotationAngle, 0, nullptr, nullptr, 0, 4, 0, 0, 0, 0, name);
        } else {
            char base[VDM_DATASET_NAME];
            int i = 0, j = 0, unused = 0;
            vdm_DatasetDecodeName(ds, base, &i, &j, &unused);
            int bolt = 0;
            if (const char* at = ds->unknown ? std::strstr(ds->unknown, "BoltSequence=") : nullptr) {
                at += std::strlen("BoltSequence=");
                std::from_chars(at, at + std::strlen(at), bolt);
            }
            int key[3] = {i, j, bolt}, found = 0;
            vsy_IntVHashLookup(scan->rotkeys, key, &found);
            if (!found) {
                key[1] = 0;
                vsy_IntVHashLookup(scan->rotkeys, key, &found);
            }
            if (!found)
                continue;
            char extra[VDM_ATTRIBUTE_NAME] = "";
            if (bolt != 0)
                vdm_DatasetQualifier(11, bolt, 0.0, extra);
            // The angles the keys stand for are those of the element corners.
            vdm_DatasetNameCompose(0, kRotationAngle, 0, nullptr, extra[0] ? extra : nullptr, 0, 4, 1, i, key[1], 0,
                                   name);
        }
        int index = 0, cids = 0;
        vdm_DatasetSearchAttribute(ds, "Link.Cid", 1, &index, &cids);
        vdm_Attribute* att = nullptr;
        if (cids > 0)
            vdm_DatasetGetAttribute(ds, index, &att);
        if (att) {
            vdm_AttributeDef(att, "Link.RotAng", static_cast<int>(std::strlen(name)) + 1, VDM_ATT_TEXT);
            vdm_AttributeSetValuec(att, name);
        } else {
            vdm_DatasetAddAttValc(ds, "Link.RotAng", name);
        }
    }
}

void vdm_NASLib_ScanModel(vdm_NASLib* lib)
{
    vdm_NASScan* scan = lib->scan;
    if (!scan || !lib->connect)
        return;
    scan->shells = 0;
    scan->elemnodes = 0;
    for (int e = 1; e <= lib->numelems; ++e) {
        int cls = 0, nodes = 0;
        vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CLASS, 1, &e, &cls);
        if (cls == kShellClass || cls == kBeamClass)
            scan->shells = 1;
        vis_ConnectElemNum(lib->connect, 1, e, &nodes);
        scan->elemnodes += nodes;
    }
    int flag = 0;
    vis_ConnectAnyNodeAssoc(lib->connect, VIS_ASSOC_CSYS, &flag);
    scan->nodesys = flag ? 1 : 0;
}

void vdm_NASLib_ReadIdent(vdm_NASLib* lib, vdm_NASIdent* ident, int* status, int* err)
{
    std::memset(ident, 0, sizeof *ident);
    int nread = 0;
    *status = 0;
    *err = 0;
    vdm_NASLibioRead(lib->io, ident->w + 1, VDM_NASIDENT_WORDS, 1, &nread, status, err);
    if (*err || *status == 2)
        return;
    vdm_NASLibioGetValuesf(lib->io, 0, VDM_NASIDENT_WORDS, ident->f + 1);
    ident->numwde = nread >= 10 ? ident->w[10] : 0;
}

void vdm_NASLib_UniqueName(vdm_NASLib* lib, vdm_Dataset* dataset, int* n)
{
    *n = 0;
    vdm_NASScan* scan = lib->scan;
    if (!scan || scan->solution != 200 || !scan->namecounts) {
        vdm_LibraryUniqueName(lib->library, dataset, n);
        return;
    }
    char name[256] = "";
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    if (!name[0])
        return;
    // Design cycles repeat the names of the first: each repetition gets the next number.
    int held = 0;
    vsy_IntDictLookup(scan->namecounts, name, &held);
    if (held == 0) {
        vsy_IntDictInsert(scan->namecounts, name, 1);
        return;
    }
    char renamed[256 + 16];
    std::snprintf(renamed, sizeof renamed, "%s:%d", name, held);
    vdm_DatasetSetName(dataset, renamed);
    vsy_IntDictInsert(scan->namecounts, name, held + 1);
    *n = held;
}

void vdm_NASLib_AddDataset(vdm_NASLib* lib, void* locator, vdm_Dataset* dataset)
{
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    vdm_LibraryAddDataset(lib->library, dataset);
    vdm_DatasetSetUserPtr(dataset, locator);
    ++lib->numdatasets;
}

void vdm_NASLib_SetDatasetAttributes(vdm_Dataset* dataset, const char* title, const char* subtitle,
                                     const char* label, int complex, int link, int straintype, const char* source)
{
    char text[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, text, &length, &rows, &columns, &datatype);
    if (datatype == 6 || (complex != 5 && complex != 6)) {
        // A dataset whose definition already named its complex part keeps that one.
        int indices[1] = {0}, count = 0;
        vdm_DatasetSearchAttribute(dataset, "Complex", 1, indices, &count);
        if (count == 0)
            vdm_DatasetSetComplex(dataset, complex, link);
    }
    vdm_DatasetSetTitles(dataset, title, subtitle, label, nullptr);
    vdm_DatasetSetStrainType(dataset, straintype);
    vdm_DatasetSetDataSource(dataset, source);
}

namespace {

// One pass over a grid-point table from the current position: pass 0 the structural points,
// pass 1 the fluid points of a model with acoustic elements. fluid: the pass met fluid points
// and a result that has a fluid form (pass 0 only).
void ScanNodePass(vdm_NASLib* lib, int pass, const char* name, std::int64_t tablestart, bool* fluid)
{
    vdm_NASScan* scan = lib->scan;
    const bool acoustic = lib->numacoustic > 0;
    const bool structural = lib->numstructural > 0;
    int fluidpoints = 0;
    bool fluidkind = false;
    // Only when both were met does the table need its second pass.
    struct Note {
        bool* out; int* points; bool* kind;
        ~Note() { *out = *points > 0 && *kind; }
    } note{fluid, &fluidpoints, &fluidkind};
    char source[9];
    SourceName(name, source);
    std::memset(scan->counters, 0, sizeof scan->counters);
    bool first = true;
    // The previous data part: its IDENT position and header words, and whether it covered
    // all nodes (its successor may then be passed over by one positioning).
    std::int64_t previous = -1;
    int prevwords[4] = {0, 0, 0, 0};
    bool prevall = false;
    for (;;) {
        const std::int64_t position = vdm_NASLibioTell(lib->io);
        vdm_NASIdent id;
        int status = 0, err = 0;
        vdm_NASLib_ReadIdent(lib, &id, &status, &err);
        if (err || status == 2)
            return;
        // Fast skip: consecutive data parts of equal size sit at equal distances; when the
        // IDENT record one distance further repeats this one's header words, this part's
        // entries need not be read.
        std::int64_t skipto = -1;
        if (prevall && previous >= 0 && position > previous && !lib->nodecover && !acoustic) {
            const std::int64_t p = 2 * position - previous;
            if (p < lib->io->size) {
                vdm_NASLibioSeek(lib->io, p);
                vdm_NASIdent next;
                int nstatus = 0, nerr = 0;
                vdm_NASLib_ReadIdent(lib, &next, &nstatus, &nerr);
                if (!nerr && nstatus != 2 && next.w[1] == prevwords[0] && next.w[2] == prevwords[1] &&
                    next.w[3] == prevwords[2] && next.w[10] == prevwords[3])
                    skipto = p;
                lib->io->ierr = 0;
                vdm_NASLibioSeek(lib->io, position);
                vdm_NASLib_ReadIdent(lib, &id, &status, &err);
                if (err || status == 2)
                    return;
            }
        }
        previous = position;
        prevwords[0] = id.w[1], prevwords[1] = id.w[2], prevwords[2] = id.w[3], prevwords[3] = id.w[10];
        Titles t;
        GetTitles(lib, &t);
        const int route = SuperElemRoute(lib, t.rawsubtitle, tablestart, pass, name, -1, 0);
        if (route == 1)
            return;
        if (route == 2) {
            vdm_NASLib_SkipPart(lib, &status, &err);
            if (err || status == 2)
                return;
            prevall = false;
            continue;
        }
        // A data part without a usable entry length (0, or more than a record holds) has no
        // entries to read: it is passed over and defines nothing.
        if (!vdm_NASLib_UsableNumwde(id.numwde)) {
            vdm_NASLib_SkipPart(lib, &status, &err);
            if (err || status == 2)
                return;
            prevall = false;
            continue;
        }
        vdm_NASClass cls;
        vdm_NASLib_ClassifyNode(lib, name, &id, &cls);
        // The fluid pass gives the fluid points' pressures and their rates; the structural
        // pass notes whether such a pass is wanted.
        bool definenone = false;
        if (pass == 1) {
            if (cls.fluidmark != 0) {
                vdm_NASLib_SkipPart(lib, &status, &err);
                if (err || status == 2)
                    return;
                prevall = false;
                continue;
            }
            vdm_NASLib_FluidDescs(&cls);
        } else if (cls.fluidmark == 0) {
            for (int i = 0; i < cls.ndesc; ++i)
                if (vdm_NASLib_IsMotionKind(cls.desc[i].kind)) {
                    fluidkind = true;
                    if (acoustic && !structural)
                        definenone = true;
                }
        }
        const int step = StepNumber(lib, t);
        int ncomp0 = 0, comps0[12];
        scan->racode = RaCode(name, &ncomp0, comps0);
        const Random rnd = RandomOutputs(name, id);
        for (int k = 0; k < rnd.nextra && ncomp0 < 12; ++k)
            comps0[ncomp0++] = rnd.extra[k];
        scan->lastapproach = cls.approach;
        int row[5];
        ApproachRow(lib, cls.approach, scan->racode, row);
        if ((Is(name, "OQGCF1") || Is(name, "OBC1")) && row[2] == 5)
            row[3] = 4;
        vdm_NASLib_SetSolution(lib, id.w[4], cls.approach, row[4], cls.thermal);

        State st{};
        st.subcase = id.w[4];
        st.statekind = row[1];
        if (first) {
            scan->gridsubcase = st.subcase;
            scan->havegridsubcase = 1;
            first = false;
        }
        if (st.subcase != scan->prevsubcase) {
            std::memset(scan->counters, 0, sizeof scan->counters);
            scan->prevsubcase = st.subcase;
        }
        if (st.subcase != scan->statesubcase) {
            vsy_IntHashClear(scan->statehash);
            scan->statecount = 0;
            scan->statesubcase = st.subcase;
        }
        StateOf(lib, id, cls, row, false, true, &st);
        if (Is(name, "OUGRMS1") || Is(name, "OUGNO1") || rnd.nostate)
            st.index = st.valuekind = 0;
        if (Is(name, "OUGOPDS"))
            st.index = id.w[5];
        if (Is(name, "OUGV1MX")) {
            st.index = 1;
            scan->statesubcase = -1;
        }
        StateWords(lib, id, cls.thermal, &st);
        st.step = step;
        const int rotorword = std::strncmp(name, "OQG", 3) == 0 || std::strncmp(name, "OQM", 3) == 0 ? 12 : 24;
        Qualifier(lib, id, 0, step, rotorword, &st);
        AppendAdjust(lib, &st);

        // Unless the nodes each part covers are asked for, a grid table's data part covers all
        // nodes and its entries are not read.
        int count = lib->numnodes;
        char index[256] = "";
        // In a model with acoustic elements the point type of each entry says which pass
        // takes it.
        const bool typed = cls.kindcode == -42 && cls.soundmark == 0 && cls.fluidmark == 0;
        if ((lib->nodecover || acoustic) && vdm_NASLib_UsableNumwde(id.numwde) && id.numwde >= 2) {
            count = 0;
            vis_IdTranDef(scan->partnodes, 0);
            int* buf = static_cast<int*>(vsy_MallocArray(id.numwde, sizeof(int)));
            for (;;) {
                int nread = 0;
                if (!buf)
                    break;
                ReadEntry(lib, buf, id.numwde, &nread, &status, &err);
                if (err)
                    break;
                if (nread == id.numwde) {
                    const int gid = buf[0] / 10;
                    int node = 0;
                    if (gid > 0)
                        vis_IdTranIndex(lib->nodeids, gid, &node);
                    bool keep = true;
                    if (node > 0 && typed) {
                        const int type = buf[1];
                        keep = pass == 0 ? (type == 1 || !acoustic) : (type == 2 || !structural);
                        // The reader gives a point of neither type no slot among the listed
                        // nodes of a model with fluid elements: it is not listed either.
                        if (acoustic && type != 1 && type != 2)
                            keep = false;
                        if (acoustic && (type == 2 || !structural))
                            ++fluidpoints;
                    }
                    if (node > 0 && keep)
                        vis_IdTranSetId(scan->partnodes, ++count, node);
                }
                if (status != 0)
                    break;
            }
            vsy_Free(buf);
            if (count > 0)
                DefNodeIndex(lib, scan->partnodes, count, index);
        } else if (skipto >= 0) {
            vdm_NASLibioSeek(lib->io, skipto);
        } else {
            vdm_NASLib_SkipPart(lib, &status, &err);
        }
        prevall = count == lib->numnodes;

        int form = cls.complex;
        if ((form == 1 || form == 2) && (lib->complexone || cls.soundmark != 0))
            form += 4;
        if (cls.random >= 1 && cls.random <= 5 && ncomp0 < 12) {
            static const char* const names[6] = {"", "PSD", "ATO", "RMS", "NOZ", "CRM"};
            int c = -1;
            vis_CompFind(names[cls.random], &c);
            if (c >= 0)
                comps0[ncomp0++] = c;
        }
        for (int i = 0; i < cls.ndesc && count > 0 && !definenone; ++i)
            DefNodeDataset(lib, source, cls, cls.desc[i], st, position, form, ncomp0, comps0, t, !cls.tablelist,
                           count, index, rnd);
        if (err || status == 2)
            return;
    }
}

} // namespace

void vdm_NASLib_ScanNodeTable(vdm_NASLib* lib, int pass, const char* name)
{
    vdm_NASLib_ScanSolutionNumber(lib);
    vdm_NASScan* scan = lib->scan;
    if (!scan || lib->numnodes <= 0) {
        SkipBlock(lib);
        return;
    }
    ++scan->tableno;
    const std::int64_t tablestart = vdm_NASLibioTell(lib->io);
    bool fluid = false;
    ScanNodePass(lib, pass, name, tablestart, &fluid);
    // Fluid points of a model with acoustic elements come from a second pass over the table.
    if (pass == 0 && fluid && lib->numacoustic > 0 && !lib->ierr) {
        lib->io->ierr = 0;
        vdm_NASLibioSeek(lib->io, tablestart);
        ScanNodePass(lib, 1, name, tablestart, &fluid);
    }
}

void vdm_NASLib_ScanElemTable(vdm_NASLib* lib, const char* name, int tablekind, int family)
{
    vdm_NASScan* scan = lib->scan;
    vdm_NASLibio* io = lib->io;
    const std::int64_t start = vdm_NASLibioTell(io);
    vdm_NASIdent first;
    int status = 0, err = 0;
    vdm_NASLib_ReadIdent(lib, &first, &status, &err);
    if (err || status == 2)
        return;
    if (!scan) {
        SkipBlock(lib);
        return;
    }
    {
        Titles t0;
        GetTitles(lib, &t0);
        const int route = SuperElemRoute(lib, t0.rawsubtitle, start, 0, name, tablekind, family);
        if (route == 1)
            return;
        if (route == 2) {
            SkipBlock(lib);
            return;
        }
    }
    ++scan->tableno;
    vdm_NASLib_ScanSolutionNumber(lib);
    char source[9];
    SourceName(name, source);
    vdm_NASClass cls;
    if (tablekind == 8) {
        ClassifyBalance(lib, first, &cls);
    } else if (tablekind == 1 || (tablekind >= 3 && tablekind <= 7)) {
        vdm_NASLib_ClassifyElem(lib, name, &first, family, &cls);
    } else {
        ClassifySpecial(lib, name, first, tablekind, &cls);
    }
    int ncomp0 = 0, comps0[12];
    scan->racode = RaCode(name, &ncomp0, comps0);
    const Random rnd = RandomOutputs(name, first);
    for (int k = 0; k < rnd.nextra && ncomp0 < 12; ++k)
        comps0[ncomp0++] = rnd.extra[k];
    if (tablekind == 3)
        StressPrescan(lib, name, start, &cls);
    else if (tablekind == 4)
        StrainPrescan(lib, name, start, family, &cls);
    else if (tablekind == 6)
        NonlinearPrescan(lib, start, &cls);
    else if (tablekind == 7 && cls.thermal == 1)
        HeatFluxPrescan(lib, name, start, &cls);
    else if (tablekind == 7 && lib->numacoustic > 0)
        StressPrescan(lib, name, start, &cls);
    else if (tablekind == 7)
        ForcePrescan(lib, start);
    else if (tablekind == 12)
        CohesivePrescan(lib, name, start, &cls);
    else if (tablekind == 10)
        vdm_NASLib_FacePressurePrescan(lib, start, &cls);
    else if (tablekind == 13)
        vdm_NASLib_UserMaterialPrescan(lib, name, start, &cls);
    scan->plytable = 0;
    if (tablekind == 5 && cls.kindcode != 0) {
        PlyPrescan(lib, name, start, &cls);
        scan->plytable = 1;
    }
    vdm_NASLibioSeek(io, start);
    if (lib->ierr)
        return;
    if (lib->numelems <= 0 || cls.kindcode == 0 || (cls.ndesc == 0 && cls.kindcode != -60)) {
        SkipBlock(lib);
        return;
    }
    const bool energy = cls.kindcode == -2 && !Is(name, "RSOEE1");
    int approach = cls.approach;
    if (energy && scan->lastapproach >= 0)
        approach = scan->lastapproach;
    else
        scan->lastapproach = approach;
    cls.approach = approach;
    int row[5];
    ApproachRow(lib, approach, scan->racode, row);
    vsy_IntDictClear(scan->statekeys);
    std::memset(scan->counters, 0, sizeof scan->counters);

    bool newstate = true;
    for (;;) {
        const std::int64_t position = vdm_NASLibioTell(io);
        vdm_NASIdent id;
        vdm_NASLib_ReadIdent(lib, &id, &status, &err);
        if (err || status == 2)
            return;
        (void)newstate;
        // A data part without a usable entry length (0, or more than a record holds) has no
        // entries to read: it is passed over and defines nothing.
        if (!vdm_NASLib_UsableNumwde(id.numwde)) {
            vdm_NASLib_SkipPart(lib, &status, &err);
            if (err || status == 2)
                return;
            continue;
        }
        if (cls.kindcode == -60) {
            // Each data part of an acoustic-coupling table names its own faces.
            vdm_NASLib_AcousticCouplingScan(lib, &id, &cls);
            vdm_NASLibioSeek(io, position);
            vdm_NASLib_ReadIdent(lib, &id, &status, &err);
            if (err || status == 2)
                return;
        }
        Titles t;
        GetTitles(lib, &t);
        const int step = StepNumber(lib, t);
        vdm_NASLib_SetSolution(lib, id.w[4], approach, row[4], cls.thermal);
        State st{};
        st.subcase = id.w[4];
        st.statekind = row[1];
        if (((approach == 7 || approach == 8) && energy) || (lib->variant == 6 && energy && st.subcase == 0)) {
            if (scan->havegridsubcase)
                st.subcase = scan->gridsubcase;
        }
        if (st.subcase != scan->prevsubcase) {
            std::memset(scan->counters, 0, sizeof scan->counters);
            scan->prevsubcase = st.subcase;
        }
        if (st.subcase != scan->statesubcase) {
            vsy_IntHashClear(scan->statehash);
            scan->statecount = 0;
            scan->statesubcase = st.subcase;
        }
        StateOf(lib, id, cls, row, energy, false, &st);
        if (Is(name, "OESXRMS1") || Is(name, "OESXRM1C") || Is(name, "OESXNO1") || Is(name, "OESXNO1C") ||
            rnd.nostate)
            st.index = st.valuekind = 0;
        StateWords(lib, id, cls.thermal, &st);
        st.step = step;
        // Energy tables and random outputs carry no rotor speed.
        const int rotorword = family == 3 || id.w[20] != 0 ? 0 : 20;
        Qualifier(lib, id, family, step, rotorword, &st);
        char key1[96], key2[96];
        StateKeys(rnd, st.subcase, KeyBits(id, approach, energy), st, key1, key2);
        AppendAdjust(lib, &st);

        int firstds = 0;
        vdm_LibraryGetNumDataset(lib->library, &firstds);
        for (int i = 0; i < cls.ndesc; ++i) {
            const vdm_NASDesc& d = cls.desc[i];
            if (d.location != 0) {
                DefSideDataset(lib, source, cls, d, st, position, t, ncomp0, comps0);
            } else if (d.kind >= 40 && d.kind <= 43) {
                // The balance rows: grid-point datasets named by the element result kinds.
                int form = cls.complex;
                if ((form == 1 || form == 2) && lib->complexone)
                    form += 4;
                DefNodeDataset(lib, source, cls, d, st, position, form, ncomp0, comps0, t, 1, lib->numnodes, "", rnd,
                               0);
            }
            else
                DefElemDatasets(lib, source, cls, d, st, position, t, ncomp0, comps0, rnd);
        }
        int lastds = 0;
        vdm_LibraryGetNumDataset(lib->library, &lastds);
        vsy_IntDictInsert(scan->statekeys, key1, firstds + 10);
        vsy_IntDictInsert(scan->statekeys, key2, lastds - 1 + 10);
        if (cls.kindcode == -5 || cls.kindcode == -60) {
            // Every IDENT record of a grid point force balance or acoustic-coupling table is
            // a state of its own.
            vdm_NASLib_SkipPart(lib, &status, &err);
            if (err || status == 2)
                return;
            continue;
        }
        vdm_NASLib_SkipPart(lib, &status, &err);
        if (err || status == 2)
            return;

        // The further data parts of this state (other element types) join its datasets.
        for (;;) {
            const std::int64_t next = vdm_NASLibioTell(io);
            vdm_NASIdent more;
            vdm_NASLib_ReadIdent(lib, &more, &status, &err);
            if (err || status == 2)
                return;
            // Face-pressure tables keep their face or edge selector where others keep the
            // element type.
            const int type = cls.kindcode == -43 ? more.w[6] : more.w[3];
            if ((type >= 145 && type <= 147) || (type >= 189 && type <= 191) || !vdm_NASLib_UsableNumwde(more.numwde)) {
                vdm_NASLib_SkipPart(lib, &status, &err);
                if (err || status == 2)
                    return;
                continue;
            }
            int subcase = more.w[4];
            if (((approach == 7 || approach == 8) && energy) || (lib->variant == 6 && energy && subcase == 0))
                if (scan->havegridsubcase)
                    subcase = scan->gridsubcase;
            State words{};
            StateWords(lib, more, cls.thermal, &words);
            char k1[96], k2[96];
            StateKeys(rnd, subcase, KeyBits(more, approach, energy), words, k1, k2);
            int a = 0, b = 0;
            vsy_IntDictLookup(scan->statekeys, k1, &a);
            vsy_IntDictLookup(scan->statekeys, k2, &b);
            if (a == 0 || b == 0) {
                vdm_NASLibioSeek(io, next);
                break;
            }
            for (int k = a - 10; k <= b - 10; ++k) {
                vdm_Dataset* ds = nullptr;
                vdm_LibraryGetDataset(lib->library, k, &ds);
                void* loc = nullptr;
                if (ds)
                    vdm_DatasetGetUserPtr(ds, &loc);
                if (loc)
                    vdm_NASLocAddPos(static_cast<vdm_NASLoc*>(loc), next);
            }
            vdm_NASLib_SkipPart(lib, &status, &err);
            if (err || status == 2)
                return;
        }
    }
}

void vdm_NASLib_ScanFlutter(vdm_NASLib* lib, const char* name)
{
    vdm_NASScan* scan = lib->scan;
    if (!scan) {
        SkipBlock(lib);
        return;
    }
    ++scan->tableno;
    char source[9];
    SourceName(name, source);
    int rtype = -1, aero = -1, ncomp = 0;
    vis_RTypeFind("SCALARS", &rtype);
    vis_CompFind("AERO", &aero);
    if (aero >= 0)
        ncomp = 1;
    int* buf = nullptr;
    int room = 0;
    for (;;) {
        const std::int64_t position = vdm_NASLibioTell(lib->io);
        vdm_NASIdent id;
        int status = 0, err = 0;
        vdm_NASLib_ReadIdent(lib, &id, &status, &err);
        if (err || status == 2)
            break;
        Titles t;
        GetTitles(lib, &t);
        if (!vdm_NASLib_UsableNumwde(id.numwde) || id.numwde < 4) {
            vdm_NASLib_SkipPart(lib, &status, &err);
            if (err || status == 2)
                break;
            continue;
        }
        if (id.numwde > room) {
            vsy_Free(buf);
            buf = static_cast<int*>(vsy_MallocArray(id.numwde, sizeof(int)));
            room = buf ? id.numwde : 0;
            if (!buf)
                break;
        }
        // One row of velocity, damping and frequency per entry.
        int count = 0;
        for (;;) {
            int nread = 0;
            ReadEntry(lib, buf, id.numwde, &nread, &status, &err);
            if (err)
                break;
            if (nread == id.numwde)
                ++count;
            if (status != 0)
                break;
        }
        if (count > 0) {
            vdm_Dataset* ds = nullptr;
            vdm_ResultDefGeneral(rtype, ncomp, &aero, "", 0, 0, 0, 0, nullptr, 3 * static_cast<std::int64_t>(count),
                                 3, count, id.w[4], id.w[5] / 10, 0, &ds);
            if (ds) {
                UniqueName(lib, ds);
                vdm_NASDesc d = {};
                d.start = 1, d.count = 3;
                vdm_NASLib_AddDataset(lib, NewLoc(position, -69, 0, 0, d, 0), ds);
                vdm_DatasetAddAttValiv(ds, "Method", 1, &id.w[3]);
                vdm_DatasetAddAttValfv(ds, "Mach Number", 1, &id.f[6]);
                vdm_DatasetAddAttValfv(ds, "Density Ratio", 1, &id.f[7]);
                vdm_DatasetAddAttValfv(ds, "Reduced Frequency", 1, &id.f[8]);
                vdm_DatasetAddAttValc(ds, "Scalar1", "Velocity");
                vdm_DatasetAddAttValc(ds, "Scalar2", "Damping");
                vdm_DatasetAddAttValc(ds, "Scalar3", "Frequency");
                vdm_NASLib_SetDatasetAttributes(ds, t.title, t.subtitle, t.label, 0, 0, 0, source);
            }
        }
        if (err || status == 2)
            break;
    }
    vsy_Free(buf);
}

// ------------------------------------------------- shared with the history scanners

void vdm_NASLib_GetTitles(vdm_NASLib* lib, vdm_NASTitles* titles)
{
    Titles t;
    GetTitles(lib, &t);
    std::memcpy(titles->title, t.title, sizeof t.title);
    std::memcpy(titles->subtitle, t.subtitle, sizeof t.subtitle);
    std::memcpy(titles->label, t.label, sizeof t.label);
    std::memcpy(titles->rawsubtitle, t.rawsubtitle, sizeof t.rawsubtitle);
}

void vdm_NASLib_SourceName(const char* name, char* out)
{
    SourceName(name, out);
}

void vdm_NASLib_SetStateAttributes(vdm_Dataset* dataset, int valuekind, const float values[3], int ivalue)
{
    State st{};
    st.valuekind = valuekind;
    for (int k = 0; k < 3; ++k)
        st.values[k] = values[k];
    st.ivalue = ivalue;
    SetStateAttributes(dataset, st);
}

void vdm_NASLib_ApproachRow(vdm_NASLib* lib, int approach, int row[5])
{
    ApproachRow(lib, approach, lib->scan ? lib->scan->racode : 0, row);
}

void vdm_NASLib_InitElemSections(vdm_NASLib* lib)
{
    InitElemSections(lib);
}

void vdm_NASLib_ClassifyBalance(vdm_NASLib* lib, const vdm_NASIdent* first, vdm_NASClass* cls)
{
    ClassifyBalance(lib, *first, cls);
}

int vdm_NASLib_SuperElemTarget(vdm_NASLib* lib, const char* rawsubtitle, vdm_NASLib** other)
{
    *other = nullptr;
    if (!lib->parent || std::strncmp(rawsubtitle + 96, "   SUPERELEMENT", 15) != 0)
        return 0;
    int seid = 0;
    if (vdm_UtilScanInts(rawsubtitle + 112, 8, 1, &seid) != 1 || seid == lib->seid)
        return 0;
    vdm_NASLib* member = FamilyMember(lib, seid);
    // A part whose model is not built yet cannot take results.
    if (!member || member == lib || !member->scan || !member->modelbuilt)
        return 2;
    *other = member;
    return 1;
}
