// The model statements of a PERMAS deck besides the mesh: the component ($ENTER COMPONENT),
// the situations ($SITUATION, checked and not kept), the analysis type ($PARAMETER) and the
// coordinate systems ($RSYS), geometric data ($GEODAT), and the statements that need the
// whole mesh and are read again at the end of the model pass: element properties ($ELPROP),
// nodal DOF systems ($ROTB), named nodal system tables ($NTRSYS) and element systems ($ELSYS). Every report is made under "vdm_PERMASLibOpen".
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/formats/permas/vdm_PERMASLib.h"
#include "kit/formats/permas/vdm_PERMASLibText.h"
#include "kit/formats/permas/vdm_PERMASReader.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Every report of this file is made under this name.
const char* const kOpen = "vdm_PERMASLibOpen";

// This is the slot of the global properties that receives the component name as the model title.
enum { kGPropTitle = 3 };

void Fail(vdm_PERMASLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kOpen, code, detail);
}

// b is passed even when it is null; formats with one %s read only a.
void Failf(vdm_PERMASLib* lib, int code, const char* format, const char* a, const char* b = nullptr)
{
    lib->ierr = code;
    vsy_ErrorReportf(kOpen, code, format, a, b);
}

const char* Token(vdm_PERMASLib* lib, int k)
{
    return vdm_PERMASReaderTokenText(lib->reader, k);
}

bool Is(const char* text, const char* name)
{
    return std::strcmp(text, name) == 0;
}

// Returns true when text equals any of the names exactly, with case counting.
bool OneOf(const char* text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (Is(text, name))
            return true;
    return false;
}

// One row of the analysis table: the name is matched against the ANALYSIS value, and the three
// numbers are copied into lib when it matches.
struct Analysis
{
    const char* name;
    int type, physics, nonlinear;
};

// The analysis types of the ANALYSIS line of $PARAMETER.
const Analysis kAnalyses[] = {
    {"BUCKLING", 3, 1, 0},
    {"DIRECT FREQUENCY", 6, 1, 0},
    {"DIRECT NLTIME", 4, 1, 1},
    {"DIRECT TIMEHISTORY", 4, 1, 0},
    {"GINERT", 1, 1, 0},
    {"INERTIA RELIEF", 1, 1, 0},
    {"MODAL CMORTHO", 6, 1, 0},
    {"MODAL COMPLEX", 6, 1, 0},
    {"MODAL FREQUENCY", 6, 1, 0},
    {"MODAL GENERAL CONDENSATION", 6, 1, 0},
    {"MODAL RANDOM", 6, 1, 0},
    {"MODAL ROTATING", 6, 1, 0},
    {"MODAL SPECTRAL ANALYSIS", 6, 1, 0},
    {"MODAL TIMEHISTORY", 6, 1, 0},
    {"NLINERTIA", 1, 1, 1},
    {"NLMATERIAL", 1, 1, 1},
    {"NLSTATIC", 1, 1, 1},
    {"STATIC", 1, 1, 0},
    {"VIBRATION ANALYSIS", 2, 1, 0},
    {"WEIGHT", 0, 1, 0},
    {"DIRECT NLTEMP", 4, 2, 1},
    {"DIRECT TEMPERATURE", 4, 2, 0},
    {"HEAT VIBRATION ANALYSIS", 2, 2, 0},
    {"NLTEMP", 1, 2, 1},
    {"TEMPERATURE", 1, 2, 0},
    {"DIRECT FLUID FREQUENCY", 6, 5, 1},
    {"FLUID VIBRATION ANALYSIS", 2, 5, 1},
    {"MODAL FLUID FREQUENCY", 6, 5, 1},
    {"MODAL FLUID TIMEHISTORY", 6, 5, 1},
    {"PRESSURE", 1, 5, 1},
    {"DIRECT EDDY CURRENT", 1, 3, 0},
    {"DIRECT ELECTRO DYNAMIC", 4, 3, 0},
    {"DIRECT INDUCTION", 1, 3, 0},
    {"DIRECT WAVE PROPAGATION", 1, 3, 0},
    {"ELECTRO STATIC", 1, 3, 0},
    {"MAGNETO STATIC", 1, 4, 0},
    {"RESONANT ANALYSIS", 1, 3, 0},
    {"STEADY ELECTRIC CURRENT", 1, 3, 0},
    {"DIRECT FSCOUPLED FREQUENCY", 6, 5, 1},
    {"FSCOUPLED VIBRATION ANALYSIS", 2, 5, 1},
    {"MCS RELIABILITY ANALYSIS", 0, 0, 0},
    {"MODAL FSCOUPLED FREQUENCY", 6, 5, 1},
    {"MODAL FSCOUPLED TIMEHISTORY", 6, 5, 1},
    {"OPTIM", 0, 0, 0},
    {"OPTREL", 0, 0, 0},
    {"RELIABILITY ANALYSIS", 0, 0, 0},
    {"TOPO", 0, 0, 0},
};

const char* const kSituationKeys[] = {"CONSTRAINTS", "SYSTEM", "LOADING", "MODIFICATION", "RESULTS"};

bool SituationKey(const char* text)
{
    for (const char* key : kSituationKeys)
        if (Is(text, key))
            return true;
    return false;
}

} // namespace

// The count comes from the table's size, so it follows the table when rows are added or removed.
int vdm_PERMASLib_NumAnalyses()
{
    return static_cast<int>(sizeof kAnalyses / sizeof kAnalyses[0]);
}

// k is the position of a keyword, and the value is the token two places after it, with "="
// required between them. Example: with count 5 and the keyword at 4, count - k is 1, so the
// statement fails as invalid syntax.
const char* vdm_PERMASLib_Value(vdm_PERMASLib* lib, const char* statement, int k, int count)
{
    const char* name = Token(lib, k);
    if (count - k < 2) {
        lib->ierr = SYS_ERROR_FORMAT;
        vsy_ErrorReportf(kOpen, SYS_ERROR_FORMAT, "Invalid syntax for %s %s", statement, name);
        return nullptr;
    }
    if (!Is(Token(lib, k + 1), "=")) {
        lib->ierr = SYS_ERROR_FORMAT;
        vsy_ErrorReportf(kOpen, SYS_ERROR_FORMAT, "%s %s not followed by =", statement, name);
        return nullptr;
    }
    return Token(lib, k + 2);
}

void vdm_PERMASLib_ENTERCOMPONENT(vdm_PERMASLib* lib, int count)
{
    const char* const statement = "ENTER COMPONENT";
    for (int k = 1; k <= count; ++k) {
        if (!Is(Token(lib, k), "NAME"))
            continue;
        const char* name = vdm_PERMASLib_Value(lib, statement, k, count);
        if (!name)
            return;
        char kept[VDM_PERMASLIB_NAME];
        // The name is cut to the buffer size before it is compared, so a repeat of a long name
        // matches its first occurrence.
        vsy_StringCopyN(name, kept, sizeof kept);
        // A second component with another name is an error, while the same name again is accepted
        // and rewrites the title.
        if (lib->component[0] && !Is(lib->component, kept)) {
            Failf(lib, SYS_ERROR_FILE, "COMPONENTs %s and %s detected", lib->component, kept);
            return;
        }
        std::memcpy(lib->component, kept, sizeof kept);
        vis_GPropSetValuec(lib->gprop, kGPropTitle, lib->component);
        break;
    }
    for (int k = 1; k <= count; ++k) {
        const char* token = Token(lib, k);
        if (Is(token, "NAME")) {
            // NAME, its "=" and its value were handled above; the loop's own increment passes over
            // the value.
            k += 2;
        } else if (Is(token, "TYPE")) {
            const char* type = vdm_PERMASLib_Value(lib, statement, k, count);
            if (!type)
                return;
            // TYPE is only checked, never kept.
            if (!Is(type, "DISCRETE") && !Is(type, "AXISYM")) {
                Failf(lib, SYS_ERROR_FILE, "Invalid ENTER COMPONENT TYPE= %s", type);
                return;
            }
            k += 2;
        } else if (Is(token, "DOFTYPE")) {
            if (count - k < 2) {
                Fail(lib, SYS_ERROR_FILE, "Invalid ENTER COMPONENT DOFTYPE");
                return;
            }
            if (!Is(Token(lib, k + 1), "=")) {
                Fail(lib, SYS_ERROR_FILE, "ENTER COMPONENT DOFTYPE not followed by =");
                return;
            }
            // The list runs while its tokens are DOF types; the first other token is scanned
            // as a parameter.
            k += 2;
            // Example: "DOFTYPE = DISP TEMP TYPE = AXISYM" passes DISP and TEMP, stops at TYPE,
            // and steps back one so that the loop's increment lands on TYPE.
            while (k <= count && OneOf(Token(lib, k), {"DISP", "TEMP", "PRES", "POTE", "MATH"}))
                ++k;
            --k;
        }
    }
}

// A missing NAME ends the statement before any data line is read.
void vdm_PERMASLib_SITUATION(vdm_PERMASLib* lib, int count)
{
    bool named = false;
    for (int k = 1; k <= count; ++k) {
        if (!Is(Token(lib, k), "NAME"))
            continue;
        if (!vdm_PERMASLib_Value(lib, "SITUATION", k, count))
            return;
        named = true;
        break;
    }
    if (!named) {
        Fail(lib, SYS_ERROR_FILE, "SITUATION NAME not found");
        return;
    }
    int n = 0;
    while (vdm_PERMASReaderNextData(lib->reader, &n), n > 0) {
        int k = 1;
        // A line may start with the component name, which must be the one ENTER COMPONENT gave.
        // The key and value triples then start at token 2.
        if (!SituationKey(Token(lib, 1))) {
            if (!Is(Token(lib, 1), lib->component)) {
                Failf(lib, SYS_ERROR_FILE, "SITUATION: Invalid COMPONENT name= %s", Token(lib, 1));
                return;
            }
            k = 2;
        }
        // Each triple is KEY = value, with the key being one of the situation keys. For example,
        // "LOADING = L1 RESULTS = R1" passes with n of 6. Trailing tokens that cannot make a full
        // triple fail.
        for (; k <= n; k += 3) {
            if (n - k < 2) {
                Fail(lib, SYS_ERROR_FILE, "Invalid $SITUATION");
                return;
            }
            if (!Is(Token(lib, k + 1), "=")) {
                Fail(lib, SYS_ERROR_FILE, "$SITUATION: missing = from dataline");
                return;
            }
            if (!SituationKey(Token(lib, k))) {
                Failf(lib, SYS_ERROR_FILE, "Invalid $SITUATION data line parameter= %s", Token(lib, k + 2));
                return;
            }
        }
    }
}

void vdm_PERMASLib_PARAMETER(vdm_PERMASLib* lib, int /*count*/)
{
    int n = 0;
    while (vdm_PERMASReaderNextData(lib->reader, &n), n > 0) {
        if (!Is(Token(lib, 1), "ANALYSIS"))
            continue;
        // Token 3 is the value after "ANALYSIS" and "=". A name not in the table leaves analysis,
        // physics and nonlinear as they were.
        const char* name = Token(lib, 3);
        for (const Analysis& a : kAnalyses) {
            if (Is(a.name, name)) {
                lib->analysis = a.type;
                lib->physics = a.physics;
                lib->nonlinear = a.nonlinear;
                break;
            }
        }
        return; // the lines after the analysis are passed over with the block
    }
}

void vdm_PERMASLib_RSYS(vdm_PERMASLib* lib, int count)
{
    // Each parameter token chooses the system type, and the last one counts. Any token other than
    // CART, CYL or SPHER fails the statement.
    int type = 1;
    for (int k = 1; k <= count; ++k) {
        const char* token = Token(lib, k);
        if (Is(token, "CART")) {
            type = 1;
        } else if (Is(token, "CYL")) {
            type = 2;
        } else if (Is(token, "SPHER")) {
            type = 4;
        } else {
            Failf(lib, SYS_ERROR_FILE, "RSYS: Unknown system= %s", token);
            return;
        }
    }
    // Cartesian systems use frame kind 0; cylindrical and spherical ones use kind 1.
    const int frame = type == 1 ? 0 : 1;
    int n = 0;
    while (vdm_PERMASReaderNextData(lib->reader, &n), n > 0) {
        int number = 0;
        // A line whose first token is not a whole integer is passed over.
        if (!vdm_PERMAS_WholeInt(Token(lib, 1), &number))
            continue;
        vis_CoordSys* cs = vis_CoordSysBegin();
        if (!cs) {
            Fail(lib, SYS_ERROR_MEMORY, "Coordinate system");
            return;
        }
        vis_CoordSysDef(cs, type);
        // A line of under 12 tokens gives three node numbers at tokens 2, 4 and 6. Otherwise it
        // gives three points at tokens 2 to 4, 6 to 8 and 10 to 12, with a reference system number
        // at token 14 when the line has exactly 14 tokens.
        if (n < 12) {
            int nodes[3] = {};
            for (int i = 0; i < 3; ++i)
                vdm_PERMAS_LeadingInt(Token(lib, 2 + 2 * i), &nodes[i]);
            vis_CoordSysSetNodes(cs, frame, nodes[0], nodes[1], nodes[2]);
        } else {
            double points[9];
            for (int i = 0; i < 3; ++i)
                for (int c = 0; c < 3; ++c)
                    points[3 * i + c] = vdm_PERMAS_LeadingReal(Token(lib, 2 + 4 * i + c));
            int ref = 0;
            if (n == 14)
                vdm_PERMAS_LeadingInt(Token(lib, 14), &ref);
            vis_CoordSysSetCoordsdv(cs, frame, points, ref);
        }
        void* old = nullptr;
        // A second system with the same number replaces the first, and the first is ended only
        // after the new one is stored.
        vsy_HashTableLookup(lib->csys, number, &old);
        vsy_HashTableInsert(lib->csys, number, cs);
        if (vsy_ObjectError(lib->csys)) {
            vis_CoordSysEnd(cs);
            Fail(lib, SYS_ERROR_MEMORY, "Coordinate system");
            return;
        }
        if (old)
            vis_CoordSysEnd(static_cast<vis_CoordSys*>(old));
        // The highest number read fixes where NumberROTB places the $ROTB systems.
        if (number > lib->rsysmax)
            lib->rsysmax = number;
    }
}

// ------------------------------------------------------------------ $GEODAT

void vdm_PERMASLib_GEODAT(vdm_PERMASLib* lib, int count)
{
    // Token 1 is the geodat type, such as BEAM.
    if (count < 1)
        return;
    char type[VDM_PERMASLIB_NAME];
    vsy_StringCopyN(Token(lib, 1), type, sizeof type);
    // Content names after CONT =, up to NODES or the end of the parameters.
    enum { kMaxContents = 64 };
    char contents[kMaxContents][VDM_PERMASLIB_NAME];
    int ncont = 0;
    // Only the first CONT = list is read; its content names run up to NODES or the end of the
    // parameters.
    for (int k = 2; k <= count; ++k) {
        if (!Is(Token(lib, k), "CONT") || !Is(Token(lib, k + 1), "="))
            continue;
        for (k += 2; k <= count && !Is(Token(lib, k), "NODES"); ++k) {
            // Beyond 64 content names the rest are dropped, and ncont stays at 64.
            if (ncont < kMaxContents)
                vsy_StringCopyN(Token(lib, k), contents[ncont++], VDM_PERMASLIB_NAME);
            // A BEAM geodat with a PREF content sets elsysflag, just as an $ELSYS statement with a
            // method other than RSYS does.
            if (Is(type, "BEAM") && Is(Token(lib, k), "PREF"))
                lib->elsysflag = 1;
        }
        break;
    }
    if (!lib->geodat && !(lib->geodat = vsy_DictionaryBegin())) {
        Fail(lib, SYS_ERROR_MEMORY, "GEODAT");
        return;
    }
    int n = 0;
    while (vdm_PERMASReaderNextData(lib->reader, &n), n > 0) {
        vsy_PropSet* set = vsy_PropSetBegin();
        if (!set) {
            Fail(lib, SYS_ERROR_MEMORY, "GEODAT");
            return;
        }
        // Each line's property set repeats the type and the content names, so GeodatPref can later
        // read a line on its own.
        vsy_PropSetSetValuec(set, "type", type);
        vsy_PropSetSetValuei(set, "ncont", ncont);
        char key[64];
        for (int c = 0; c < ncont; ++c) {
            std::snprintf(key, sizeof key, "cont%d", c + 1);
            vsy_PropSetSetValuec(set, key, contents[c]);
        }
        // Values by group (a ':' starts the next) and index; NODES ends the line's values.
        int group = 1, index = 0;
        // Example: "G1 1.0 2.0 : 3.0 4.0 5.0" stores "1 0" = 1.0, "1 1" = 2.0, "2 0" = 3.0, "2 1"
        // = 4.0 and "2 2" = 5.0. Group c pairs with content c.
        for (int k = 2; k <= n; ++k) {
            const char* token = Token(lib, k);
            if (Is(token, "NODES"))
                break;
            if (Is(token, ":")) {
                ++group;
                index = 0;
                continue;
            }
            std::snprintf(key, sizeof key, "%d %d", group, index++);
            vsy_PropSetSetValuec(set, key, token);
        }
        // Token 1 names the geodat. A later line with the same name replaces the earlier set,
        // which is ended once the new one is stored.
        const char* name = Token(lib, 1);
        void* old = nullptr;
        vsy_DictionaryLookup(lib->geodat, name, &old);
        vsy_DictionaryInsert(lib->geodat, name, set);
        if (vsy_ObjectError(set) || vsy_ObjectError(lib->geodat)) {
            if (!old || vsy_ObjectError(lib->geodat))
                vsy_PropSetEnd(set);
            Fail(lib, SYS_ERROR_MEMORY, "GEODAT");
            return;
        }
        if (old)
            vsy_PropSetEnd(static_cast<vsy_PropSet*>(old));
    }
}

// ------------------------------------------------------------------ recorded statements

void vdm_PERMASLib_Defer(vdm_PERMASLib* lib, int kind, int count)
{
    // Only the statement's kind, one number, one name and the reader position are kept. DoDeferred
    // or DoELSYS reads the data lines again from that position once the whole mesh is known.
    vdm_PERMASDeferred record {};
    record.kind = kind;
    // For $ROTB the value is the RSYS number. It is 0 when not given, which makes each data line
    // define its own frame.
    if (kind == VDM_PERMASDEF_ROTB) {
        for (int k = 1; k <= count; ++k) {
            if (!Is(Token(lib, k), "RSYS"))
                continue;
            const char* value = vdm_PERMASLib_Value(lib, "ROTB", k, count);
            if (!value)
                return;
            vdm_PERMAS_LeadingInt(value, &record.value);
            break;
        }
    } else if (kind == VDM_PERMASDEF_NTRSYS) {
        for (int k = 1; k <= count; ++k) {
            const char* token = Token(lib, k);
            if (!Is(token, "NAME") && !Is(token, "RULE"))
                continue;
            const bool name = Is(token, "NAME");
            const char* value = vdm_PERMASLib_Value(lib, "NTRSYS", k, count);
            if (!value)
                return;
            // For $NTRSYS the name is the table's name and the value is the rule: 1 for RANGE and
            // 0 for ITEM. Any other rule keeps the previous value, which is 0 at the start.
            if (name)
                vsy_StringCopyN(value, record.name, sizeof record.name);
            else if (Is(value, "RANGE"))
                record.value = 1;
            else if (Is(value, "ITEM"))
                record.value = 0;
            k += 2;
        }
    } else if (kind == VDM_PERMASDEF_ELSYS) {
        // For $ELSYS token 1 is the method, kept as the name. Any method other than RSYS sets
        // elsysflag.
        vsy_StringCopyN(Token(lib, 1), record.name, sizeof record.name);
        if (!Is(record.name, "RSYS"))
            lib->elsysflag = 1;
    }
    // The position is taken after the parameters were read, so seeking to it resumes at the first
    // data line.
    vdm_PERMASReaderTell(lib->reader, &record.file, &record.offset, &record.line);
    if (lib->numdeferred == lib->capdeferred) {
        // Capacity doubles from 8. On failure the record is dropped and the array keeps its old
        // contents.
        const int cap = lib->capdeferred ? 2 * lib->capdeferred : 8;
        void* grown = vsy_ReallocArray(lib->deferred, cap, sizeof(vdm_PERMASDeferred));
        if (!grown) {
            Fail(lib, SYS_ERROR_MEMORY, "Deferred statements");
            return;
        }
        lib->deferred = static_cast<vdm_PERMASDeferred*>(grown);
        lib->capdeferred = cap;
    }
    lib->deferred[lib->numdeferred++] = record;
}

namespace {

// The members of the named set, or null.
vis_IdTran* NamedSet(vdm_PERMASSetTable& table, const char* name)
{
    // The result is also null when the table was never begun.
    void* found = nullptr;
    if (table.names)
        vsy_DictionaryLookup(table.names, name, &found);
    return static_cast<vis_IdTran*>(found);
}

int SetSize(vis_IdTran* set)
{
    int n = 0;
    vis_IdTranCount(set, 0, &n);
    return n;
}

// The callers use the result as an entity index.
int Member(vis_IdTran* set, int k)
{
    int index = 0;
    vis_IdTranGetId(set, k, &index);
    return index;
}

// The index of an entity number of token 1 (0 when none).
int IndexOf(vis_IdTran* ids, const char* token)
{
    // Returns 0 when the token is not a whole integer or when no entity carries the number.
    int number = 0, index = 0;
    if (vdm_PERMAS_WholeInt(token, &number))
        vis_IdTranIndex(ids, number, &index);
    return index;
}

// A frame of three nodes (fewer than `points` tokens) or three points of the current line.
vis_CoordSys* LineFrame(vdm_PERMASLib* lib, int n, int points, int type)
{
    // The layout is that of $RSYS lines, and points is the token count from which the line is read
    // as coordinates. Returns null when memory runs out.
    vis_CoordSys* cs = vis_CoordSysBegin();
    if (!cs)
        return nullptr;
    vis_CoordSysDef(cs, type);
    const int frame = type == 1 ? 0 : 1;
    if (n < points) {
        int nodes[3] = {};
        for (int i = 0; i < 3; ++i)
            vdm_PERMAS_LeadingInt(Token(lib, 2 + 2 * i), &nodes[i]);
        vis_CoordSysSetNodes(cs, frame, nodes[0], nodes[1], nodes[2]);
    } else {
        double xyz[9];
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 3; ++c)
                xyz[3 * i + c] = vdm_PERMAS_LeadingReal(Token(lib, 2 + 4 * i + c));
        int ref = 0;
        if (n == 14)
            vdm_PERMAS_LeadingInt(Token(lib, 14), &ref);
        vis_CoordSysSetCoordsdv(cs, frame, xyz, ref);
    }
    return cs;
}

// kElemSystems keys the element-system data in elemdat. The two negative values are stored in
// element association 4 to tell which form an element's data has.
enum { kElemSystems = 28, kOrientVector = -4, kRotationVector = -18 };

// The element-system data, created on first use; null without memory.
vis_ElemDat* ElemSystems(vdm_PERMASLib* lib)
{
    // The table and the data are each created once and reused by every later call. A failed insert
    // removes and ends the data, so a later call tries again.
    if (!lib->elemdat && !(lib->elemdat = vsy_HashTableBegin()))
        return nullptr;
    void* found = nullptr;
    vsy_HashTableLookup(lib->elemdat, kElemSystems, &found);
    if (found)
        return static_cast<vis_ElemDat*>(found);
    vis_ElemDat* data = vis_ElemDatBegin();
    if (!data)
        return nullptr;
    vis_ElemDatPre(data, 4);
    vis_ElemDatSetObject(data, 2070, lib->gridfun);
    vis_ElemDatDef(data, lib->numelems, 4, 0, 1);
    vsy_HashTableInsert(lib->elemdat, kElemSystems, data);
    if (vsy_ObjectError(data) || vsy_ObjectError(lib->elemdat)) {
        vsy_HashTableRemove(lib->elemdat, kElemSystems);
        vis_ElemDatEnd(data);
        return nullptr;
    }
    return data;
}

// The global coordinates of the first node of an element; false when it has none.
bool FirstNode(vdm_PERMASLib* lib, int elem, double* xyz)
{
    int n = 0;
    int* nodes = nullptr;
    vis_ConnectElemNodePtr(lib->connect, elem, &n, &nodes);
    // Elements with no nodes, or whose first node index lies outside 1 to numnodes, get no
    // orientation.
    if (n < 1 || !nodes || nodes[0] < 1 || nodes[0] > lib->numnodes)
        return false;
    vis_ConnectCoordsdv(lib->connect, 1, nodes, xyz);
    return true;
}

// The element's orientation vector (kept in single precision) with system kind -4. `sense`
// +1 gives point minus first node, -1 first node minus point. 0 or the code.
int SetOrientation(vdm_PERMASLib* lib, int elem, const double* point, int sense)
{
    // An element index outside 1 to numelems is skipped and counts as success, as does an element
    // without a usable first node.
    if (elem < 1 || elem > lib->numelems)
        return 0;
    double first[3];
    if (!FirstNode(lib, elem, first))
        return 0;
    vis_ElemDat* data = ElemSystems(lib);
    if (!data)
        return SYS_ERROR_MEMORY;
    float v[3];
    // Example with sense 1: a first node at (1, 0, 0) and a point at (1, 2, 0) give (0, 2, 0),
    // while sense -1 gives (0, -2, 0).
    for (int c = 0; c < 3; ++c)
        v[c] = static_cast<float>(sense * (point[c] - first[c]));
    vis_ElemDatSetData(data, elem, 1, v);
    vis_ConnectSetElemAssoc(lib->connect, 4, elem, kOrientVector);
    return vsy_ObjectError(data);
}

// The element's frame (rows x, y, z) as a rotation vector in double precision, system kind
// -18. 0 or the code.
int SetRotation(vdm_PERMASLib* lib, int elem, const double* m)
{
    if (elem < 1 || elem > lib->numelems)
        return 0;
    vis_ElemDat* data = ElemSystems(lib);
    if (!data)
        return SYS_ERROR_MEMORY;
    double v[3];
    vsy_RotMatToVec(m, v);
    vis_ElemDatSetDatadv(data, elem, 1, v);
    vis_ConnectSetElemAssoc(lib->connect, 4, elem, kRotationVector);
    return vsy_ObjectError(data);
}

// A text value of a property set, empty when absent or too long for the buffer.
void PropText(vsy_PropSet* set, const char* name, char* text, int cap)
{
    // The value is read only when its stored length fits the buffer. The last byte is set to the
    // terminator either way.
    int type = 0, count = 0, length = 0;
    vsy_PropSetInq(set, name, &type, &count, &length);
    text[0] = '\0';
    if (length > 0 && length <= cap)
        vsy_PropSetGetValue(set, name, text);
    text[cap - 1] = '\0';
}

// A BEAM geodat's reference point: the group of its PREF content (values 0, 1 and 2).
bool GeodatPref(vdm_PERMASLib* lib, const char* name, double* point)
{
    // A geodat that is missing or not of type BEAM gives false, as does a BEAM geodat without a
    // PREF content.
    void* found = nullptr;
    if (lib->geodat)
        vsy_DictionaryLookup(lib->geodat, name, &found);
    auto* set = static_cast<vsy_PropSet*>(found);
    if (!set)
        return false;
    char text[VDM_PERMASLIB_NAME];
    PropText(set, "type", text, sizeof text);
    if (!Is(text, "BEAM"))
        return false;
    int ncont = 0, type = 0, count = 0, length = 0;
    vsy_PropSetInq(set, "ncont", &type, &count, &length);
    // ncont is read only when it was stored as a single int-sized value. Otherwise it stays 0 and
    // no content matches.
    if (length == static_cast<int>(sizeof ncont))
        vsy_PropSetGetValue(set, "ncont", &ncont);
    char key[64];
    for (int c = 1; c <= ncont; ++c) {
        std::snprintf(key, sizeof key, "cont%d", c);
        PropText(set, key, text, sizeof text);
        if (!Is(text, "PREF"))
            continue;
        for (int i = 0; i < 3; ++i) {
            // The PREF content's position c is also its value group, since GEODAT numbers the
            // groups from 1 in content order.
            std::snprintf(key, sizeof key, "%d %d", c, i);
            PropText(set, key, text, sizeof text);
            point[i] = vdm_PERMAS_LeadingReal(text);
        }
        return true;
    }
    return false;
}

// A BEAM geodat with a PREF content orients the line's elements: first node minus the point.
int ElpropOrient(vdm_PERMASLib* lib, vis_IdTran* set, int single, bool hasGeodat, const char* geodat)
{
    // A geodat with no PREF point changes nothing and gives 0. For a set, the first failure among
    // its members is returned.
    double point[3];
    if (!hasGeodat || !GeodatPref(lib, geodat, point))
        return 0;
    if (!set)
        return SetOrientation(lib, single, point, -1);
    for (int k = 1, m = SetSize(set); k <= m; ++k)
        if (const int code = SetOrientation(lib, Member(set, k), point, -1))
            return code;
    return 0;
}

// An $ELPROP data line: its element set or single element (false when neither) and the
// GEODAT and MATERIAL names it gives (the value two tokens after each keyword).
struct ElpropLine
{
    // The set takes precedence over single: a token naming a set is never read as an element
    // number.
    vis_IdTran* set = nullptr;
    int single = 0;
    // These names enter the property key when a line gives no GEODAT or MATERIAL, so lines that
    // lack the same keyword share a key.
    char geodat[VDM_PERMASLIB_NAME] = "__ZPHNOGEODAT__";
    char material[VDM_PERMASLIB_NAME] = "__ZPHNOMAT__";
    bool hasGeodat = false, hasMaterial = false;
};

bool ReadElpropLine(vdm_PERMASLib* lib, int n, ElpropLine& line)
{
    const char* first = Token(lib, 1);
    line.set = NamedSet(lib->elemsets, first);
    line.single = line.set ? 0 : IndexOf(lib->elemids, first);
    if (!line.set && line.single == 0)
        return false;
    // The value is taken two tokens after the keyword, past its "=". A keyword repeated on a line
    // keeps the last value.
    for (int k = 2; k + 2 <= n; ++k) {
        if (Is(Token(lib, k), "GEODAT")) {
            vsy_StringCopyN(Token(lib, k + 2), line.geodat, sizeof line.geodat);
            line.hasGeodat = true;
        } else if (Is(Token(lib, k), "MATERIAL")) {
            vsy_StringCopyN(Token(lib, k + 2), line.material, sizeof line.material);
            line.hasMaterial = true;
        }
    }
    return true;
}

int DoELPROP(vdm_PERMASLib* lib)
{
    int n = 0;
    while (vdm_PERMASReaderNextData(lib->reader, &n), n > 0) {
        ElpropLine line;
        if (!ReadElpropLine(lib, n, line))
            continue;
        vis_IdTran* set = line.set;
        const int single = line.single;
        const char* geodat = line.geodat;
        const char* material = line.material;
        const bool hasGeodat = line.hasGeodat, hasMaterial = line.hasMaterial;
        int matnumber = 0;
        if (hasMaterial) {
            // Materials are numbered 1, 2, 3 in the order their names are first met across all
            // $ELPROP lines.
            vsy_IntDictLookup(lib->matnames, material, &matnumber);
            if (matnumber == 0) {
                int known = 0;
                vsy_IntDictCount(lib->matnames, &known);
                matnumber = known + 1;
                vsy_IntDictInsert(lib->matnames, material, matnumber);
            }
        }
        char key[2 * VDM_PERMASLIB_NAME + 2];
        // Example: "E1 GEODAT = G1 MATERIAL = STEEL" gives the key "G1 STEEL". A line with only
        // MATERIAL = STEEL pairs the default geodat name with STEEL, which is a different key and
        // so a different property number.
        std::snprintf(key, sizeof key, "%s %s", geodat, material);
        int number = 0;
        vsy_IntDictLookup(lib->propkeys, key, &number);
        if (number == 0) {
            number = ++lib->propcount;
            vsy_IntDictInsert(lib->propkeys, key, number);
        }
        if (vsy_ObjectError(lib->matnames) || vsy_ObjectError(lib->propkeys))
            return SYS_ERROR_MEMORY;
        // The elements take the property number.
        if (set) {
            // Set members take the number in associations 2 and 3, while a single element takes it
            // only in association 3.
            for (int k = 1, m = SetSize(set); k <= m; ++k) {
                vis_ConnectSetElemAssoc(lib->connect, 2, Member(set, k), number);
                vis_ConnectSetElemAssoc(lib->connect, 3, Member(set, k), number);
            }
        } else {
            vis_ConnectSetElemAssoc(lib->connect, 3, single, number);
        }
        // The class of the first member, or of the single element, decides the property for all of
        // them. An empty set gives class 0.
        const int sample = set ? (SetSize(set) > 0 ? Member(set, 1) : 0) : single;
        int eclass = 0;
        if (sample > 0)
            vis_ConnectElemAssoc(lib->connect, 0, 1, &sample, &eclass);
        void* found = nullptr;
        vsy_HashTableLookup(lib->eprops, number, &found);
        auto* eprop = static_cast<vis_EProp*>(found);
        // A property number whose elements have class 0 keeps no property, even one made by an
        // earlier line with the same key.
        if (eclass == 0) {
            // No kit class: no property, the elements keep the number.
            if (eprop) {
                vsy_HashTableRemove(lib->eprops, number);
                vis_EPropEnd(eprop);
            }
            continue;
        }
        if (!eprop) {
            if (!(eprop = vis_EPropBegin()))
                return SYS_ERROR_MEMORY;
            vsy_HashTableInsert(lib->eprops, number, eprop);
            if (vsy_ObjectError(lib->eprops)) {
                vis_EPropEnd(eprop);
                return SYS_ERROR_MEMORY;
            }
        }
        // The property is redefined on every line of its key, so the last line's class, geodat
        // name and material are the ones that count.
        vis_EPropDef(eprop, eclass);
        if (hasGeodat) {
            vis_EPropSetName(eprop, geodat);
            vis_EPropSetId(eprop, number);
        }
        // Value 0 holds the material number, which is 0 when the line names no material.
        vis_EPropSetValuei(eprop, 0, matnumber);
        if (const int code = vsy_ObjectError(eprop))
            return code;
    }
    return 0;
}


// rsys is the statement's RSYS number; 0 means each line defines its own frame.
int DoROTB(vdm_PERMASLib* lib, int rsys)
{
    int n = 0;
    while (vdm_PERMASReaderNextData(lib->reader, &n), n > 0) {
        const char* first = Token(lib, 1);
        vis_IdTran* set = NamedSet(lib->nodesets, first);
        const int single = set ? 0 : IndexOf(lib->nodeids, first);
        if (!set && single == 0)
            continue;
        int system = rsys;
        if (rsys == 0) {
            // Lines with fewer than 8 tokens give three nodes, and longer lines give three points.
            vis_CoordSys* cs = LineFrame(lib, n, 8, 1);
            if (!cs)
                return SYS_ERROR_MEMORY;
            if (lib->numrotb == lib->caprotb) {
                const int cap = lib->caprotb ? 2 * lib->caprotb : 8;
                void* grown = vsy_ReallocArray(lib->rotbsys, cap, sizeof(vis_CoordSys*));
                if (!grown) {
                    vis_CoordSysEnd(cs);
                    return SYS_ERROR_MEMORY;
                }
                lib->rotbsys = static_cast<vis_CoordSys**>(grown);
                lib->caprotb = cap;
            }
            lib->rotbsys[lib->numrotb++] = cs;
            // Frames built from a line are numbered -1, -2 and so on in order of creation, until
            // NumberROTB gives them their final numbers.
            system = -lib->numrotb;
        }
        // Set members always take the system. A single node takes a statement's RSYS only when it
        // has no system yet, but it always takes a frame defined on its own line.
        if (set) {
            for (int k = 1, m = SetSize(set); k <= m; ++k)
                vis_ConnectSetNodeAssoc(lib->connect, 4, Member(set, k), system);
        } else {
            int current = 0;
            vis_ConnectNodeAssoc(lib->connect, 4, 1, &single, &current);
            if (rsys == 0 || current == 0)
                vis_ConnectSetNodeAssoc(lib->connect, 4, single, system);
        }
    }
    return 0;
}

// The $ROTB systems enter the table after the highest $RSYS number.
int NumberROTB(vdm_PERMASLib* lib)
{
    // Example: with rsysmax 5 and two frames, frame 1 becomes system 6 and frame 2 becomes system
    // 7, so a node holding -2 is given 5 - (-2) = 7.
    if (lib->numrotb == 0)
        return 0;
    for (int k = 1; k <= lib->numrotb; ++k) {
        void* old = nullptr;
        vsy_HashTableLookup(lib->csys, lib->rsysmax + k, &old);
        vsy_HashTableInsert(lib->csys, lib->rsysmax + k, lib->rotbsys[k - 1]);
        if (vsy_ObjectError(lib->csys))
            return SYS_ERROR_MEMORY;
        // The csys table now holds the frame. Clearing the entry and numrotb keeps ModelEnd from
        // ending it again.
        lib->rotbsys[k - 1] = nullptr;
        if (old)
            vis_CoordSysEnd(static_cast<vis_CoordSys*>(old));
    }
    for (int i = 1; i <= lib->numnodes; ++i) {
        int system = 0;
        vis_ConnectNodeAssoc(lib->connect, 4, 1, &i, &system);
        // Only the negative numbers made by DoROTB are rewritten; positive $RSYS numbers stay as
        // they are.
        if (system < 0 && -system <= lib->numrotb)
            vis_ConnectSetNodeAssoc(lib->connect, 4, i, lib->rsysmax - system);
    }
    lib->numrotb = 0;
    return 0;
}

int DoNTRSYS(vdm_PERMASLib* lib, const vdm_PERMASDeferred& record)
{
    // The table gives a system to each node index, with 0 for nodes the statement does not name.
    vis_IdTran* table = vis_IdTranBegin();
    if (!table)
        return SYS_ERROR_MEMORY;
    vis_IdTranDef(table, lib->numnodes);
    for (int i = 1; i <= lib->numnodes; ++i)
        vis_IdTranSetId(table, i, 0);
    if (vsy_ObjectError(table)) {
        vis_IdTranEnd(table);
        return SYS_ERROR_MEMORY;
    }
    int n = 0;
    while (vdm_PERMASReaderNextData(lib->reader, &n), n > 0) {
        // The last token of a line is the system number, or ROTB to give each node its own current
        // system.
        const bool own = Is(Token(lib, n), "ROTB");
        int system = 0;
        if (!own)
            vdm_PERMAS_LeadingInt(Token(lib, n), &system);
        auto give = [&](int index) {
            int value = system;
            if (own)
                vis_ConnectNodeAssoc(lib->connect, 4, 1, &index, &value);
            vis_IdTranSetId(table, index, value);
        };
        // The targets are the tokens before the last one, up to any ":".
        for (int k = 1; k < n && !Is(Token(lib, k), ":"); ++k) {
            const char* token = Token(lib, k);
            int number = 0;
            if (vdm_PERMAS_WholeInt(token, &number)) {
                int last = number;
                // Under RULE = RANGE, two whole integers in a row form a range from the first to
                // the second.
                if (record.value == 1 && k + 1 < n && !Is(Token(lib, k + 1), ":") &&
                    vdm_PERMAS_WholeInt(Token(lib, k + 1), &last)) {
                    ++k;
                    // Every node whose number lies in the range: the numbers of a short range
                    // looked up, the nodes passed over once for a long one.
                    if (last >= number && static_cast<std::int64_t>(last) - number < lib->numnodes) {
                        // Example with 100 nodes: the range 1 to 50 looks up 50 numbers, while the
                        // range 1 to 1000000 visits the 100 nodes once instead.
                        for (int id = number; id <= last; ++id) {
                            int index = 0;
                            vis_IdTranIndex(lib->nodeids, id, &index);
                            if (index > 0)
                                give(index);
                            // Breaking at last before the increment keeps id from overflowing when
                            // last is INT_MAX.
                            if (id == last)
                                break;
                        }
                    } else {
                        for (int i = 1; i <= lib->numnodes; ++i) {
                            int id = 0;
                            vis_IdTranGetId(lib->nodeids, i, &id);
                            if (id >= number && id <= last)
                                give(i);
                        }
                    }
                    continue;
                }
                int index = 0;
                vis_IdTranIndex(lib->nodeids, number, &index);
                if (index > 0)
                    give(index);
            } else if (vis_IdTran* set = NamedSet(lib->nodesets, token)) {
                // A token that names a node set gives every member of that set. Other tokens are
                // passed over.
                for (int j = 1, m = SetSize(set); j <= m; ++j)
                    give(Member(set, j));
            }
        }
    }
    // A table equal to the nodes' own systems, or to one registered before, is not kept.
    bool own = true;
    // own stays true only when each node's table value equals its current system, including the
    // case where all are 0.
    for (int i = 1; i <= lib->numnodes && own; ++i) {
        int value = 0, system = 0;
        vis_IdTranGetId(table, i, &value);
        vis_ConnectNodeAssoc(lib->connect, 4, 1, &i, &system);
        own = value == system;
    }
    if (!lib->ntrsys && !(lib->ntrsys = vsy_DictionaryBegin())) {
        vis_IdTranEnd(table);
        return SYS_ERROR_MEMORY;
    }
    bool equal = false;
    // Each registered table is compared in turn. The loop stops at the first equal one, or at once
    // when the table matches the nodes' own systems.
    vsy_DictionaryInitIter(lib->ntrsys);
    for (;;) {
        const char* name = nullptr;
        void* other = nullptr;
        vsy_DictionaryNextIter(lib->ntrsys, &name, &other);
        if (!name || own || equal)
            break;
        int same = 0;
        vis_IdTranEqual(table, static_cast<vis_IdTran*>(other), &same);
        equal = same == 1;
    }
    if (own || equal) {
        vis_IdTranEnd(table);
        return 0;
    }
    void* old = nullptr;
    vsy_DictionaryLookup(lib->ntrsys, record.name, &old);
    // A table that is kept is stored under the statement's name, and any earlier table of that
    // name is ended.
    vsy_DictionaryInsert(lib->ntrsys, record.name, table);
    if (vsy_ObjectError(lib->ntrsys)) {
        vis_IdTranEnd(table);
        return SYS_ERROR_MEMORY;
    }
    if (old)
        vis_IdTranEnd(static_cast<vis_IdTran*>(old));
    ++lib->ntrcount;
    return 0;
}

// The $ELPROP lines again, for the orientations BEAM geodats with PREF give.
int ElpropOrientations(vdm_PERMASLib* lib)
{
    int n = 0;
    while (vdm_PERMASReaderNextData(lib->reader, &n), n > 0) {
        ElpropLine line;
        // Lines naming neither an element set nor a known element are passed over, as in DoELPROP.
        if (!ReadElpropLine(lib, n, line))
            continue;
        if (const int code = ElpropOrient(lib, line.set, line.single, line.hasGeodat, line.geodat))
            return code;
    }
    return 0;
}

// The global coordinates of a node by number; false when there is no such node.
bool NodePoint(vdm_PERMASLib* lib, const char* token, double* xyz)
{
    // The token is read as a node number. Returns false when it is not a whole integer or no node
    // carries it.
    int index = IndexOf(lib->nodeids, token);
    if (index < 1)
        return false;
    vis_ConnectCoordsdv(lib->connect, 1, &index, xyz);
    return true;
}

// A point of the current line at tokens k .. k + dims - 1 (z 0 when dims is 2), converted
// to global coordinates through the system named by token `sys` (0: none); false when the
// system is unknown.
bool LinePoint(vdm_PERMASLib* lib, int k, int dims, int sys, double* xyz)
{
    // The system is looked up by its number in the csys table, which holds the $RSYS systems and
    // any $ROTB frames NumberROTB has placed.
    double local[3] = {};
    for (int c = 0; c < dims; ++c)
        local[c] = vdm_PERMAS_LeadingReal(Token(lib, k + c));
    if (sys == 0) {
        std::memcpy(xyz, local, sizeof local);
        return true;
    }
    int number = 0;
    void* found = nullptr;
    if (vdm_PERMAS_LeadingInt(Token(lib, sys), &number))
        vsy_HashTableLookup(lib->csys, number, &found);
    if (!found)
        return false;
    vis_CoordSysConvert(static_cast<vis_CoordSys*>(found), local, xyz);
    return true;
}

bool Unit(double* v)
{
    // Returns false for a zero, infinite or NaN length, so a degenerate direction leaves the
    // element without a frame.
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    for (int c = 0; c < 3; ++c)
        v[c] /= length;
    return true;
}

void Cross(const double* a, const double* b, double* c)
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

// The frame of a REFSYS, REFSYSX or POINTS line for one element, rows x, y and z; false when
// its points are unknown or do not span a frame (the element then keeps no system).
bool LineFrameOf(vdm_PERMASLib* lib, int elem, int n, double* m)
{
    int twod = 0;
    vis_ConnectElemAssoc(lib->connect, 25, 1, &elem, &twod);
    double p[3][3] = {};
    double* x = m;
    double* y = m + 3;
    double* z = m + 6;
    // Elements with a nonzero two-dimensional association take a frame in the xy plane from two
    // points.
    if (twod) {
        // When token 3 is not ":", the line gives two 2D points at tokens 2 to 3 and 5 to 6,
        // converted through the system at token 8 when the line has 8 tokens. Otherwise it gives
        // nodes at tokens 2 and 4.
        bool ok;
        if (!Is(Token(lib, 3), ":"))
            ok = LinePoint(lib, 2, 2, n == 8 ? 8 : 0, p[0]) && LinePoint(lib, 5, 2, n == 8 ? 8 : 0, p[1]);
        else
            ok = NodePoint(lib, Token(lib, 2), p[0]) && NodePoint(lib, Token(lib, 4), p[1]);
        if (!ok)
            return false;
        // Example: the points (0, 0) and (0, 2) give x = (0, 1, 0), y = (-1, 0, 0) and z = (0, 0,
        // 1).
        for (int c = 0; c < 3; ++c)
            x[c] = p[1][c] - p[0][c];
        if (!Unit(x))
            return false;
        y[0] = -x[1];
        y[1] = x[0];
        y[2] = 0.0;
        z[0] = z[1] = 0.0;
        z[2] = 1.0;
        return true;
    }
    // The line gives three nodes when it has under 12 tokens, and otherwise three points, with a
    // system at token 14 when it has exactly 14 tokens.
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i)
        ok = n < 12 ? NodePoint(lib, Token(lib, 2 + 2 * i), p[i]) : LinePoint(lib, 2 + 4 * i, 3, n == 14 ? 14 : 0, p[i]);
    if (!ok)
        return false;
    double third[3];
    for (int c = 0; c < 3; ++c) {
        x[c] = p[1][c] - p[0][c];
        third[c] = p[2][c] - p[0][c];
    }
    if (!Unit(x))
        return false;
    // Example: p0 at the origin, p1 at (2, 0, 0) and p2 at (1, 1, 0) give x = (1, 0, 0), z = x ×
    // (1, 1, 0) = (0, 0, 1) and y = z × x = (0, 1, 0). Collinear points make z zero and fail.
    Cross(x, third, z);
    if (!Unit(z))
        return false;
    Cross(z, x, y);
    return true;
}

int ElsysLines(vdm_PERMASLib* lib, const char* method)
{
    // PREF orients elements toward a point, while REFSYS, REFSYSX and POINTS give a full frame.
    // Other methods read no data lines and return 0.
    const bool pref = Is(method, "PREF");
    const bool frame = OneOf(method, {"REFSYS", "REFSYSX", "POINTS"});
    if (!pref && !frame)
        return 0;
    int n = 0;
    while (vdm_PERMASReaderNextData(lib->reader, &n), n > 0) {
        const char* first = Token(lib, 1);
        vis_IdTran* set = NamedSet(lib->elemsets, first);
        int number = 0;
        // A first token that is neither a set name nor a whole integer is an error. A whole
        // integer that no element carries gives no element, and the line is passed over.
        if (!set && !vdm_PERMAS_WholeInt(first, &number)) {
            Failf(lib, SYS_ERROR_FILE, "Invalid ELSYS data= %s", first);
            return lib->ierr;
        }
        const int single = set ? 0 : IndexOf(lib->elemids, first);
        const int count = set ? SetSize(set) : (single > 0 ? 1 : 0);
        double point[3];
        if (pref) {
            // With under 4 tokens the point is a node at token 2. Otherwise it is coordinates at
            // tokens 2 to 4, with a system at token 6 when there are exactly 6 tokens. An unknown
            // node or system skips the line.
            const bool ok = n < 4 ? NodePoint(lib, Token(lib, 2), point) : LinePoint(lib, 2, 3, n == 6 ? 6 : 0, point);
            if (!ok)
                continue;
        }
        for (int k = 1; k <= count; ++k) {
            const int elem = set ? Member(set, k) : single;
            int code = 0;
            if (pref) {
                // Sense 1 stores the point minus the element's first node.
                code = SetOrientation(lib, elem, point, 1);
            } else {
                double m[9];
                // An element whose frame cannot be built keeps its earlier system.
                if (LineFrameOf(lib, elem, n, m))
                    code = SetRotation(lib, elem, m);
            }
            if (code != 0) {
                Fail(lib, code, "ELSYS");
                return code;
            }
        }
    }
    return 0;
}

// These are callbacks that end each value when a dictionary is cleared.
void EndIdTran(void* p)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(p));
}

void EndPropSet(void* p)
{
    vsy_PropSetEnd(static_cast<vsy_PropSet*>(p));
}

} // namespace

int vdm_PERMASLib_DoDeferred(vdm_PERMASLib* lib)
{
    if (!lib->matnames && !(lib->matnames = vsy_IntDictBegin()))
        return Fail(lib, SYS_ERROR_MEMORY, "ELPROP"), lib->ierr;
    if (!lib->propkeys && !(lib->propkeys = vsy_IntDictBegin()))
        return Fail(lib, SYS_ERROR_MEMORY, "ELPROP"), lib->ierr;
    // Properties come first. $ROTB comes next, and its frames are numbered once all $ROTB records
    // are read. $NTRSYS comes last because it compares with and copies the nodes' systems, so it
    // needs their final numbers.
    static const int order[] = {VDM_PERMASDEF_ELPROP, VDM_PERMASDEF_ROTB, VDM_PERMASDEF_NTRSYS};
    for (int kind : order) {
        for (int r = 0; r < lib->numdeferred; ++r) {
            const vdm_PERMASDeferred& record = lib->deferred[r];
            if (record.kind != kind)
                continue;
            // A record whose file cannot be pushed is skipped. A seek failure runs nothing, but
            // the file is still popped.
            if (vdm_PERMASReaderPush(lib->reader, record.file) != 0)
                continue;
            int code = 0;
            if (vdm_PERMASReaderSeek(lib->reader, record.line, record.offset) == 0) {
                if (kind == VDM_PERMASDEF_ELPROP)
                    code = DoELPROP(lib);
                else if (kind == VDM_PERMASDEF_ROTB)
                    code = DoROTB(lib, record.value);
                else
                    code = DoNTRSYS(lib, record);
            }
            vdm_PERMASReaderPop(lib->reader);
            if (code != 0) {
                Fail(lib, code, kind == VDM_PERMASDEF_ELPROP ? "ELPROP" : kind == VDM_PERMASDEF_ROTB ? "ROTB" : "NTRSYS");
                return code;
            }
        }
        if (kind == VDM_PERMASDEF_ROTB) {
            if (const int code = NumberROTB(lib)) {
                Fail(lib, code, "ROTB");
                return code;
            }
        }
    }
    return 0;
}

int vdm_PERMASLib_DoELSYS(vdm_PERMASLib* lib)
{
    // The element-system data is created before any line is read, so it exists even when no line
    // sets an orientation.
    if (!ElemSystems(lib))
        return Fail(lib, SYS_ERROR_MEMORY, "ELSYS"), lib->ierr;
    // The $ELPROP orientations first, so that an $ELSYS line for the same element counts.
    static const int order[] = {VDM_PERMASDEF_ELPROP, VDM_PERMASDEF_ELSYS};
    for (int kind : order) {
        for (int r = 0; r < lib->numdeferred; ++r) {
            const vdm_PERMASDeferred& record = lib->deferred[r];
            if (record.kind != kind || vdm_PERMASReaderPush(lib->reader, record.file) != 0)
                continue;
            int code = 0;
            if (vdm_PERMASReaderSeek(lib->reader, record.line, record.offset) == 0)
                code = kind == VDM_PERMASDEF_ELPROP ? ElpropOrientations(lib) : ElsysLines(lib, record.name);
            vdm_PERMASReaderPop(lib->reader);
            if (code != 0) {
                // ElsysLines reports its own data errors, so only a code not yet reported is
                // reported here.
                if (lib->ierr == 0)
                    Fail(lib, code, kind == VDM_PERMASDEF_ELPROP ? "ELPROP" : "ELSYS");
                return code;
            }
        }
    }
    return 0;
}

void vdm_PERMASLib_ModelEnd(vdm_PERMASLib* lib)
{
    vsy_Free(lib->deferred);
    lib->deferred = nullptr;
    lib->numdeferred = lib->capdeferred = 0;
    // Any frames still held are ended; none remain once NumberROTB has run.
    for (int k = 0; k < lib->numrotb; ++k)
        if (lib->rotbsys[k])
            vis_CoordSysEnd(lib->rotbsys[k]);
    vsy_Free(lib->rotbsys);
    lib->rotbsys = nullptr;
    lib->numrotb = lib->caprotb = 0;
    // The tables of names, materials and property keys are ended only when lib has no parent. The
    // pointers and counts are cleared in both cases.
    if (!lib->parent) {
        if (lib->ntrsys) {
            vsy_DictionaryForEach(lib->ntrsys, EndIdTran);
            vsy_DictionaryEnd(lib->ntrsys);
        }
        if (lib->matnames)
            vsy_IntDictEnd(lib->matnames);
        if (lib->propkeys)
            vsy_IntDictEnd(lib->propkeys);
    }
    lib->ntrsys = nullptr;
    lib->matnames = lib->propkeys = nullptr;
    lib->ntrcount = lib->propcount = 0;
    lib->elsysflag = 0;
    // Each geodat property set is ended together with the dictionary.
    if (lib->geodat) {
        vsy_DictionaryForEach(lib->geodat, EndPropSet);
        vsy_DictionaryEnd(lib->geodat);
        lib->geodat = nullptr;
    }
}
