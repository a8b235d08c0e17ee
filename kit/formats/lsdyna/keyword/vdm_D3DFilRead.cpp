// The three passes over a deck (vdm_D3DFil_ReadInput) with their dispatch tables, the
// keywords of every pass (*INCLUDE, *END), the transformations of pass 1, the title, and
// what the handlers share for reading cards, offsets and transformations. The handlers live
// by family: the mesh (vdm_D3DFilMesh.cpp), properties (vdm_D3DFilProp.cpp), sets
// (vdm_D3DFilSet.cpp), constraints and loads (vdm_D3DFilLoad.cpp), coordinate systems and
// curves (vdm_D3DFilDefine.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "platform/os/qpFile.h"

namespace {

// The routine name carried by every error report in this file.
const char* const kRead = "vdm_D3DFil_ReadInput";

// Pass 1: nodes, elements, parts and transformations.
const vdm_D3DFilKeywordRow kPass1[] = {
    {"INCLUDE", 7, vdm_D3DFil_kwINCLUDE, 0},
    {"END", 0, vdm_D3DFil_kwEND, 0},
    {"DEFINE_TRANSFORMATION", 21, vdm_D3DFil_kwDEFINE_TRANSFORMATION, 0},
    {"NODE", 4, vdm_D3DFil_kwNODE, 0},
    {"ELEMENT_SOLID", 13, vdm_D3DFil_kwELEMENT, VDM_D3DFIL_SOLID},
    {"ELEMENT_TSHELL", 0, vdm_D3DFil_kwELEMENT, VDM_D3DFIL_TSHELL},
    {"ELEMENT_SHELL", 13, vdm_D3DFil_kwELEMENT, VDM_D3DFIL_SHELL},
    {"ELEMENT_BEAM", 12, vdm_D3DFil_kwELEMENT, VDM_D3DFIL_BEAM},
    {"ELEMENT_MASS", 0, vdm_D3DFil_kwELEMENT, VDM_D3DFIL_MASS},
    {"ELEMENT_INERTIA", 0, vdm_D3DFil_kwELEMENT, VDM_D3DFIL_INERTIA},
    {"ELEMENT_DISCRETE", 0, vdm_D3DFil_kwELEMENT, VDM_D3DFIL_DISCRETE},
    {"ELEMENT_SEATBELT", 0, vdm_D3DFil_kwELEMENT, VDM_D3DFIL_SEATBELT},
    {"ELEMENT_PLOTEL", 0, vdm_D3DFil_kwELEMENT, VDM_D3DFIL_PLOTEL},
    {"ELEMENT_SPH", 0, vdm_D3DFil_kwELEMENT, VDM_D3DFIL_SPH},
    {"PART", 0, vdm_D3DFil_kwPART, 0},
    {"PART_MODES", 0, vdm_D3DFil_kwPART, 0},
    {"PART_MOVE", 0, vdm_D3DFil_kwPART, 0},
    {nullptr, 0, nullptr, 0},
};

// Pass 2: the sets.
const vdm_D3DFilKeywordRow kPass2[] = {
    {"INCLUDE", 7, vdm_D3DFil_kwINCLUDE, 0},
    {"END", 0, vdm_D3DFil_kwEND, 0},
    {"SET_NODE", 8, vdm_D3DFil_kwSET_NODE, 0},
    {"SET_PART", 8, vdm_D3DFil_kwSET_PART, 0},
    {"SET_SOLID", 9, vdm_D3DFil_kwSET_ELEM, VDM_D3DFIL_SOLID},
    {"SET_TSHELL", 10, vdm_D3DFil_kwSET_ELEM, VDM_D3DFIL_TSHELL},
    {"SET_SHELL", 9, vdm_D3DFil_kwSET_ELEM, VDM_D3DFIL_SHELL},
    {"SET_BEAM", 8, vdm_D3DFil_kwSET_ELEM, VDM_D3DFIL_BEAM},
    {"SET_DISCRETE", 12, vdm_D3DFil_kwSET_ELEM, VDM_D3DFIL_DISCRETE},
    {nullptr, 0, nullptr, 0},
};

// Pass 3: what refers to nodes, elements, parts and sets. Rows without a handler are the
// keywords of the earlier passes, passed over without an entry; every keyword that matches
// no row is recorded as unhandled.
const vdm_D3DFilKeywordRow kPass3[] = {
    {"INCLUDE", 7, vdm_D3DFil_kwINCLUDE, 0},
    {"END", 0, vdm_D3DFil_kwEND, 0},
    {"KEYWORD", 0, nullptr, 0},
    {"DEFINE_COORDINATE", 17, vdm_D3DFil_kwDEFINE_COORDINATE, 0},
    {"CONSTRAINED_LINEAR", 0, vdm_D3DFil_kwCONSTRAINED_LINEAR, 0},
    {"SECTION_SOLID", 13, vdm_D3DFil_kwSECTION, VDM_D3DFIL_PSOLID},
    {"SECTION_SHELL", 13, vdm_D3DFil_kwSECTION, VDM_D3DFIL_PSHELL},
    {"SECTION_BEAM", 12, vdm_D3DFil_kwSECTION, VDM_D3DFIL_PBEAM},
    {"DEFINE_CURVE", 0, vdm_D3DFil_kwDEFINE_CURVE, 0},
    {"MAT_ELASTIC", 11, vdm_D3DFil_kwMAT_ELASTIC, 0},
    {"TITLE", 0, vdm_D3DFil_kwTITLE, 0},
    {"LOAD_NODE", 9, vdm_D3DFil_kwLOAD_NODE, 0},
    {"BOUNDARY_SPC", 12, vdm_D3DFil_kwBOUNDARY_SPC, 0},
    {"NODE", 0, nullptr, 0},
    {"ELEMENT_SOLID", 13, nullptr, 0},
    {"ELEMENT_TSHELL", 0, nullptr, 0},
    {"ELEMENT_SHELL", 13, nullptr, 0},
    {"ELEMENT_BEAM", 12, nullptr, 0},
    {"ELEMENT_MASS", 0, nullptr, 0},
    {"ELEMENT_INERTIA", 0, nullptr, 0},
    {"ELEMENT_DISCRETE", 0, nullptr, 0},
    {"ELEMENT_SEATBELT", 0, nullptr, 0},
    {"ELEMENT_PLOTEL", 0, nullptr, 0},
    {"ELEMENT_SPH", 0, nullptr, 0},
    {"SET_NODE", 8, nullptr, 0},
    {"SET_PART", 8, nullptr, 0},
    {"SET_SOLID", 9, nullptr, 0},
    {"SET_TSHELL", 10, nullptr, 0},
    {"SET_SHELL", 9, nullptr, 0},
    {"SET_BEAM", 8, nullptr, 0},
    {"SET_DISCRETE", 12, nullptr, 0},
    {"PART", 4, nullptr, 0},
    {nullptr, 0, nullptr, 0},
};

// The first matching row wins. A row with prefix > 0 matches any keyword that starts with its
// first prefix characters, so options such as ELEMENT_SHELL_THICKNESS reach the ELEMENT_SHELL
// handler. A prefix of 0 needs the whole keyword: in pass 1 "PART_INERTIA" matches no row, while
// pass 3's "PART" row with prefix 4 covers every PART keyword.
const vdm_D3DFilKeywordRow* Find(const vdm_D3DFilKeywordRow* table, const char* keyword)
{
    for (; table->keyword; ++table) {
        const bool match = table->prefix > 0 ? std::strncmp(keyword, table->keyword, table->prefix) == 0
                                             : std::strcmp(keyword, table->keyword) == 0;
        if (match)
            return table;
    }
    return nullptr;
}

// Zeroes every include offset and the transformation id.
void ClearInclude(vdm_D3DFil* fil)
{
    for (int& value : fil->include)
        value = 0;
}

// One pass from the top of the main deck; false when the reading stops with an error.
bool Pass(vdm_D3DFil* fil, int pass, const vdm_D3DFilKeywordRow* table)
{
    fil->pass = pass;
    // Every pass begins with the include state of the first: offsets that an included file
    // without *END left in force do not reach into the next pass.
    ClearInclude(fil);
    for (;;) {
        int status = 0;
        // Each iteration starts at a keyword line. The handler reads what it understands, and
        // SkipCards passes the rest of the data cards, so the next read finds a keyword.
        vdm_D3DFilCardKeyword(fil->card, &status);
        if (status == VDM_D3DFILCARD_END)
            return true;
        if (status != VDM_D3DFILCARD_KEYWORD) {
            vdm_D3DFil_ReadError(fil, SYS_ERROR_FORMAT, "Data line where a keyword line is expected");
            return false;
        }
        int line = 0;
        vdm_D3DFilCardGetLineNumber(fil->card, &line);
        vdm_D3DFilCardGetKeyword(fil->card, fil->keyword);
        vsy_StringFormat(fil->progresstext, sizeof fil->progresstext, "pass %d line number %d keyword %s", pass,
                         line, fil->keyword);
        const vdm_D3DFilKeywordRow* row = Find(table, fil->keyword);
        // Rows without a handler are passed over silently. Unmatched keywords are recorded only in
        // pass 3, so each one is recorded once, not once per pass.
        if (row && row->handler)
            row->handler(fil, row->arg);
        else if (!row && pass == 3)
            vdm_D3DFil_UnhandledKeyword(fil);
        if (fil->ierr != 0)
            return false;
        // After *END no cards are skipped: the next line is read directly as a keyword line.
        if (!(row && row->handler == vdm_D3DFil_kwEND))
            vdm_D3DFil_SkipCards(fil);
    }
}

bool Rewind(vdm_D3DFil* fil)
{
    if (const int code = vdm_D3DFilCardRewind(fil->card)) {
        vdm_D3DFil_ReadError(fil, code, "The deck cannot be read again");
        return false;
    }
    return true;
}

// Reads n cards of fields of 10 characters of one type.
int ReadEven(vdm_D3DFil* fil, int n, int type)
{
    vdm_D3DFil_FormatEven(fil, n, 10, type);
    return vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS);
}

// The text of a text field without its trailing blanks.
void FieldWord(vdm_D3DFil* fil, int i, char* word)
{
    vdm_D3DFilCardGetText(fil->card, i, word);
    vsy_StringTrimRight(word);
}

} // namespace

// ------------------------------------------------------------------ the passes

void vdm_D3DFil_ReadInput(vdm_D3DFil* fil)
{
    // Set before ConnectDef, which comes next.
    if (fil->doubleprec)
        vis_ConnectPre(fil->connect, 4);
    vis_ConnectDef(fil->connect, 0, 0);
    vis_ConnectGridFun(fil->connect, fil->gridfun);
    vis_IdTranDef(fil->nodeids, 0);
    vis_IdTranDef(fil->elemids, 0);
    if (const int code = vis_ConnectError(fil->connect)) {
        fil->ierr = code;
        return;
    }
    if (!Pass(fil, 1, kPass1))
        return;
    // Passes 2 and 3 refer to nodes and elements, so a deck lacking either stops after pass 1.
    if (fil->numnodes == 0 || fil->numelems == 0) {
        fil->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(kRead, SYS_ERROR_OPERATION, "No nodes or elements defined");
        return;
    }
    if (!Rewind(fil) || !Pass(fil, 2, kPass2))
        return;
    // ToIndices runs between the sets of pass 2 and the references of pass 3; a nonzero result
    // ends the reading before pass 3.
    if (vdm_D3DFil_ToIndices(fil) != 0)
        return;
    if (Rewind(fil))
        Pass(fil, 3, kPass3);
    // The join runs also when pass 3 stopped: what was read stays consistent.
    vdm_D3DFil_ResolveParts(fil);
    // Load case keys are built only when every pass and the join ended without error.
    if (fil->ierr == 0)
        vdm_D3DFil_LoadCaseKeys(fil);
}

// ------------------------------------------------------------------ every pass

void vdm_D3DFil_kwINCLUDE(vdm_D3DFil* fil, int)
{
    // Without TRANSFORM, only the transformation id is reset; offsets an earlier include set stay
    // in force.
    const bool transform = vdm_D3DFil_Option(fil->keyword, "TRANSFORM") != 0;
    vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE);
    char name[VDM_D3DFILCARD_LINE];
    vdm_D3DFilCardGetLine(fil->card, 0, name);
    // The overlong flag and the line number are taken now, because the TRANSFORM cards below
    // replace the card.
    const bool overlong = vdm_D3DFilCardOverlong(fil->card) != 0;
    int line = 0;
    vdm_D3DFilCardGetLineNumber(fil->card, &line);
    fil->include[VDM_D3DFIL_TRANSFORM] = 0;
    if (transform) {
        // Four cards follow. The first holds seven integer offsets for the slots starting at
        // OFF_NODE, the second the OFF_OTHER offset, the third four reals kept in fil->scale, and
        // the fourth the transformation id that vdm_D3DFil_Transform applies.
        ReadEven(fil, 7, VDM_D3DFILCARD_INT);
        for (int k = 0; k < 7; ++k)
            fil->include[VDM_D3DFIL_OFF_NODE + k] = vdm_D3DFil_Int(fil, k);
        ReadEven(fil, 1, VDM_D3DFILCARD_INT);
        fil->include[VDM_D3DFIL_OFF_OTHER] = vdm_D3DFil_Int(fil, 0);
        ReadEven(fil, 4, VDM_D3DFILCARD_REAL);
        for (int k = 0; k < 4; ++k)
            fil->scale[k] = vdm_D3DFil_Real(fil, k);
        ReadEven(fil, 1, VDM_D3DFILCARD_INT);
        fil->include[VDM_D3DFIL_TRANSFORM] = vdm_D3DFil_Int(fil, 0);
    }
    // A name that did not fit the line is not opened: what it names is not that file.
    fil->card->scratch[0] = '\0';
    // This starting value sends an overlong name to the default branch without an attempt to open
    // it.
    int result = VDM_D3DFILCARD_TOOLONG;
    if (!overlong)
        vdm_D3DFilCardInclude(fil->card, name, &result);
    char text[VDM_D3DFILCARD_LINE + 64];
    switch (result) {
    // Reading goes on inside the included file.
    case VDM_D3DFILCARD_OPENED:
        return;
    case VDM_D3DFILCARD_NESTED:
        // A file that includes itself, directly or through others, would never end.
        vsy_StringFormat(text, sizeof text, "Include file already being read or nested too deeply, filename= %s",
                         name);
        vdm_D3DFil_ReadError(fil, SYS_ERROR_FORMAT, text);
        return;
    case VDM_D3DFILCARD_NOMEMORY:
        vdm_D3DFil_ReadError(fil, SYS_ERROR_MEMORY, "Include file");
        return;
    default:
        // The deck goes on without it: one warning says which file and why (first pass),
        // and the card is recorded with the other entries no handler read (third pass).
        if (fil->pass == 1) {
            char where[VDM_D3DFILCARD_PATH];
            vdm_D3DFilCardGetFileName(fil->card, where);
            const char* looked = fil->card->scratch[0] ? fil->card->scratch : name;
            std::string why = result == VDM_D3DFILCARD_TOOLONG ? std::string("its name is too long")
                                                                : qplatform::fileReadProblemUtf8(looked);
            // An empty reason from the platform is replaced by a generic one.
            if (why.empty())
                why = "it cannot be opened";
            vsy_ErrorReportf(kRead, 0, "Include file not read (%s), its cards are left out, filename= %s, in %s line %d",
                             why.c_str(), looked, where, line);
        } else if (fil->pass == 3) {
            vdm_D3DFil_UnhandledCard(fil);
        }
    }
}

void vdm_D3DFil_EncryptedBlock(void* owner, const char* path, int line)
{
    // Every pass meets the block again: the first tells.
    if (static_cast<vdm_D3DFil*>(owner)->pass == 1)
        vsy_ErrorReportf(kRead, 0, "Encrypted block passed over, its cards are not read, filename= %s, line= %d", path,
                         line);
}

void vdm_D3DFil_kwEND(vdm_D3DFil* fil, int)
{
    // The same reset that every pass starts with.
    ClearInclude(fil);
}

// ------------------------------------------------------------------ transformations

void vdm_D3DFil_kwDEFINE_TRANSFORMATION(vdm_D3DFil* fil, int)
{
    // The first card holds the id; each following card until the keyword's end is one operation.
    if (ReadEven(fil, 1, VDM_D3DFILCARD_INT) != VDM_D3DFILCARD_DATA)
        return;
    const int id = vdm_D3DFil_Int(fil, 0);
    auto* t = static_cast<vdm_D3DFilTransform*>(vsy_Malloc(sizeof(vdm_D3DFilTransform)));
    if (!t) {
        vdm_D3DFil_ReadError(fil, SYS_ERROR_MEMORY, "Transformation");
        return;
    }
    *t = vdm_D3DFilTransform{};
    t->id = id;
    const int types[8] = {VDM_D3DFILCARD_TEXTFIELD, VDM_D3DFILCARD_REAL, VDM_D3DFILCARD_REAL,
                          VDM_D3DFILCARD_REAL,      VDM_D3DFILCARD_REAL, VDM_D3DFILCARD_REAL,
                          VDM_D3DFILCARD_REAL,      VDM_D3DFILCARD_REAL};
    const int widths[8] = {10, 10, 10, 10, 10, 10, 10, 10};
    static const char* const kWords[] = {"SCALE", "ROTATE", "TRANSL", "POINT"};
    for (;;) {
        vdm_D3DFil_Format(fil, 8, widths, types);
        if (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_FIELDS) != VDM_D3DFILCARD_DATA)
            break;
        // Operations beyond VDM_D3DFIL_MAXOPS are read and dropped, so their cards are still
        // consumed.
        if (t->count >= VDM_D3DFIL_MAXOPS)
            continue;
        const int k = t->count++;
        char word[VDM_D3DFILCARD_LINE];
        // The option word stands left-aligned in its fixed field as often as not: its
        // trailing blanks do not count.
        FieldWord(fil, 0, word);
        // The kind is 1 for SCALE, 2 for ROTATE, 3 for TRANSL, 4 for POINT, and 0 for any other
        // word; vdm_D3DFil_Transform acts only on kinds 1 to 3.
        t->kind[k] = 0;
        for (int w = 0; w < 4; ++w)
            if (std::strcmp(word, kWords[w]) == 0)
                t->kind[k] = w + 1;
        for (int a = 0; a < 7; ++a)
            t->a[k][a] = vdm_D3DFil_Real(fil, a + 1);
        double* r = t->rotation[k];
        // The identity: elements 0, 4 and 8 are the diagonal of a row-major 3x3 matrix.
        for (int e = 0; e < 9; ++e)
            r[e] = e % 4 == 0 ? 1.0 : 0.0;
        const double* a = t->a[k];
        const double length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        // A rotation needs a nonzero angle and a nonzero axis. The vector passed on is the unit
        // axis times the angle in radians: axis (0,0,2) with 90 degrees gives (0,0,pi/2).
        if (t->kind[k] == 2 && a[6] != 0.0 && length > 0.0) {
            const double angle = a[6] * 3.14159265358979323846 / 180.0;
            const double v[3] = {a[0] / length * angle, a[1] / length * angle, a[2] / length * angle};
            vsy_RodriguesMat(v, r);
        }
    }
    void* earlier = nullptr;
    // A transformation with the same id is replaced. The earlier one is freed only after the
    // insert succeeds; on failure the new one is freed and the earlier one stays.
    vsy_HashTableLookup(fil->transforms, id, &earlier);
    vsy_HashTableInsert(fil->transforms, id, t);
    if (const int code = vsy_ObjectError(fil->transforms)) {
        vsy_Free(t);
        vdm_D3DFil_ReadError(fil, code, "Transformation");
        return;
    }
    if (earlier && earlier != t)
        vsy_Free(earlier);
}

void vdm_D3DFil_Transform(vdm_D3DFil* fil, double p[3])
{
    // Id 0 means no transformation, and an id with no definition leaves p unchanged.
    const int id = fil->include[VDM_D3DFIL_TRANSFORM];
    if (id == 0)
        return;
    void* found = nullptr;
    vsy_HashTableLookup(fil->transforms, id, &found);
    const auto* t = static_cast<const vdm_D3DFilTransform*>(found);
    if (!t)
        return;
    // Operations apply in card order, so order matters: SCALE 2 2 2 then TRANSL 1 0 0 takes
    // (1,1,1) to (2,2,2) and then (3,2,2).
    for (int k = 0; k < t->count; ++k) {
        const double* a = t->a[k];
        switch (t->kind[k]) {
        case 1:
            p[0] *= a[0];
            p[1] *= a[1];
            p[2] *= a[2];
            break;
        case 2: {
            const double* r = t->rotation[k];
            // A rotation turns p about the point (a[3], a[4], a[5]): p = c + R(p - c), with R
            // stored row by row.
            const double d[3] = {p[0] - a[3], p[1] - a[4], p[2] - a[5]};
            for (int i = 0; i < 3; ++i)
                p[i] = a[3 + i] + r[3 * i] * d[0] + r[3 * i + 1] * d[1] + r[3 * i + 2] * d[2];
            break;
        }
        case 3:
            p[0] += a[0];
            p[1] += a[1];
            p[2] += a[2];
            break;
        default:
            break;
        }
    }
}

// ------------------------------------------------------------------ the title

void vdm_D3DFil_kwTITLE(vdm_D3DFil* fil, int)
{
    // The next line whole; a keyword line there is the title too.
    vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE);
    vdm_D3DFilCardGetLine(fil->card, VDM_D3DFIL_TITLE - 1, fil->title);
}

// ------------------------------------------------------------------ cards

void vdm_D3DFil_SkipCards(vdm_D3DFil* fil)
{
    // Reads and drops whole lines until a keyword line or the end of the deck.
    while (vdm_D3DFil_Read(fil, VDM_D3DFILCARD_WHOLE) == VDM_D3DFILCARD_DATA) {
    }
}

int vdm_D3DFil_Read(vdm_D3DFil* fil, int mode)
{
    int status = 0;
    // The status tells a data card, a keyword line and the end of the deck apart; callers compare
    // it with VDM_D3DFILCARD_DATA, _KEYWORD and _END.
    vdm_D3DFilCardRead(fil->card, mode, &status);
    return status;
}

void vdm_D3DFil_Format(vdm_D3DFil* fil, int n, const int* widths, const int* types)
{
    vdm_D3DFilCardFormat(fil->card, n, widths, types);
}

void vdm_D3DFil_FormatEven(vdm_D3DFil* fil, int n, int width, int type)
{
    int widths[VDM_D3DFILCARD_MAXFORMAT];
    int types[VDM_D3DFILCARD_MAXFORMAT];
    // n is clamped to VDM_D3DFILCARD_MAXFORMAT, so a larger n sets fewer fields than asked.
    n = std::min(n, static_cast<int>(VDM_D3DFILCARD_MAXFORMAT));
    for (int i = 0; i < n; ++i) {
        widths[i] = width;
        types[i] = type;
    }
    vdm_D3DFilCardFormat(fil->card, n, widths, types);
}

int vdm_D3DFil_Int(vdm_D3DFil* fil, int i)
{
    int value = 0;
    vdm_D3DFilCardGetInt(fil->card, i, &value);
    return value;
}

double vdm_D3DFil_Real(vdm_D3DFil* fil, int i)
{
    double value = 0.0;
    vdm_D3DFilCardGetReal(fil->card, i, &value);
    return value;
}

int vdm_D3DFil_Option(const char* keyword, const char* word)
{
    const char* at = std::strstr(keyword, word);
    // Only the first occurrence of word is checked, and it must follow an underscore:
    // ("SECTION_SHELL_TITLE", "TITLE") gives 1, while ("TITLE", "TITLE") gives 0.
    return at && at > keyword && at[-1] == '_' ? 1 : 0;
}

// ------------------------------------------------------------------ identifiers

bool vdm_D3DFil_Offset(vdm_D3DFil* fil, int value, int kind, int* out)
{
    // The sum is formed in 64 bits: 2147483000 plus an offset of 1000 is out of range, so it is
    // reported here and false is returned. Callers test ierr so that they do not report it again.
    const std::int64_t sum = static_cast<std::int64_t>(value) + fil->include[kind];
    if (sum < INT32_MIN || sum > INT32_MAX) {
        vdm_D3DFil_CardErrorInt(fil, value);
        return false;
    }
    *out = static_cast<int>(sum);
    return true;
}

int vdm_D3DFil_NodeIndex(vdm_D3DFil* fil, int userid)
{
    // Returns 0 unless the lookup stores an index for the user id.
    int index = 0;
    vsy_IntHashLookup(fil->nodehash, userid, &index);
    return index;
}
