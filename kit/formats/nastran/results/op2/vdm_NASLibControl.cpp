// Case control (CASECC), parameters (PVT, PVT0) and design cycles (DESCYC, HISADD) of an
// OUTPUT2 file.
#include "kit/formats/nastran/results/op2/vdm_NASLibControl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_List.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScanSpecial.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibCases.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/vdm_NASFilSets.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"

// Reads up to n words of the current logical record; the number read (status as the
// record reader gives it, eof on a failure).
int vdm_NASLib_ReadWords(vdm_NASLib* lib, int n, int* words, int* status, int* eof)
{
    int nread = 0, err = 0;
    vdm_NASLibioRead(lib->io, words, n, 0, &nread, status, &err);
    if (err != 0) {
        *eof = 1;
        *status = 2;
        return 0;
    }
    return nread;
}

void vdm_NASLib_FinishRecord(vdm_NASLib* lib, int* status, int* eof)
{
    if (*status != 0)
        return;
    int nread = 0, err = 0, w = 0;
    vdm_NASLibioRead(lib->io, &w, 0, 1, &nread, status, &err);
    if (err != 0)
        *eof = 1;
}

void vdm_NASLib_FinishBlock(vdm_NASLib* lib, int* eof)
{
    int w[3];
    for (;;) {
        int nread = 0, status = 0, err = 0;
        vdm_NASLibioRead(lib->io, w, 3, 1, &nread, &status, &err);
        if (err != 0) {
            *eof = 1;
            return;
        }
        if (status == 2)
            return;
    }
}

namespace {

// Solution-property value types, as the bulk-data reader stores them.
enum {
    kNumLoads = 2,
    kLoadIds = 3,
    kSpcSet = 8,
    kMpcSet = 18,
    kTitle = 19,
    kSubtitle = 20,
    kLabel = 21,
    kSubcase = 22
};

// The fixed part of a subcase record and the most it may claim (word 166).
enum { kFixedWords = 300, kMostWords = 100000 };

void NoMemory(vdm_NASLib* lib, const char* what)
{
    lib->ierr = SYS_ERROR_MEMORY;
    std::strncpy(lib->errtext, what, sizeof lib->errtext - 1);
    lib->errtext[sizeof lib->errtext - 1] = '\0';
}


// Drops trailing blanks.
void Strip(char* text)
{
    std::size_t end = std::strlen(text);
    while (end > 0 && text[end - 1] == ' ')
        --end;
    text[end] = '\0';
}

vis_SProp* SolutionAt(vdm_NASLib* lib, vdm_NASControl* c, int ordinal)
{
    void* object = nullptr;
    vsy_ListGet(c->sprops, ordinal, &object);
    if (object)
        return static_cast<vis_SProp*>(object);
    vis_SProp* sp = vis_SPropBegin();
    if (!sp) {
        NoMemory(lib, "Solution property");
        return nullptr;
    }
    vis_SPropDef(sp, 1);
    vsy_ListInsert(c->sprops, ordinal, sp);
    if (vsy_ObjectError(c->sprops)) {
        vis_SPropEnd(sp);
        NoMemory(lib, "Solution property");
        return nullptr;
    }
    return sp;
}


// The words of the current record after the fixed part (at most kMostWords; the rest of a
// longer record is passed over). False when memory runs out (reported) or a read fails.
bool ReadRest(vdm_NASLib* lib, int** rest, int* nrest, int* status, int* eof)
{
    int cap = 0;
    *rest = nullptr;
    *nrest = 0;
    while (*status == 0 && *nrest < kMostWords) {
        if (*nrest == cap) {
            const int grown = cap == 0 ? 256 : std::min(2 * cap, static_cast<int>(kMostWords));
            int* more = static_cast<int*>(vsy_ReallocArray(*rest, grown, sizeof(int)));
            if (!more) {
                vsy_Free(*rest);
                *rest = nullptr;
                NoMemory(lib, "Case control");
                return false;
            }
            *rest = more;
            cap = grown;
        }
        const int n = vdm_NASLib_ReadWords(lib, cap - *nrest, *rest + *nrest, status, eof);
        if (*eof) {
            vsy_Free(*rest);
            *rest = nullptr;
            return false;
        }
        *nrest += n;
        if (n == 0)
            break;
    }
    return true;
}

bool IsText(int word, const char* four)
{
    return std::memcmp(&word, four, 4) == 0;
}

vis_IdTran* NewSet(vdm_NASLib* lib, vdm_NASControl* c, const char* kind, int ident, int enttype);

// The case-control set of an id: the table's entry of that identity emptied, or a new one.
vis_IdTran* CaseSet(vdm_NASLib* lib, vdm_NASControl* c, int sid)
{
    for (int k = 1; k <= c->numsets; ++k) {
        void* object = nullptr;
        vsy_HashTableLookup(c->sets, k, &object);
        auto* set = static_cast<vis_IdTran*>(object);
        char name[81] = "";
        int ident = 0;
        if (!set)
            continue;
        vis_IdTranGetName(set, name);
        vis_IdTranGetIdent(set, &ident);
        if (ident == sid && std::strncmp(name, "SET-", 4) == 0) {
            vis_IdTranDef(set, 0);
            return set;
        }
    }
    return NewSet(lib, c, "SET", sid, 0);
}

// The set definitions of a subcase record: parameters ("PARA", a count and that many
// words) are passed over; a set is its id, a count and the values, a negative value -m
// standing for every id from the previous value + 1 to m. The set whose id is the
// subcase's superelement word lists the superelement ids from this subcase on.
void CaseSets(vdm_NASLib* lib, vdm_NASControl* c, const int* w, int n, int ordinal, int seword)
{
    int k = 0;
    while (k < n && !lib->ierr) {
        if (IsText(w[k], "PARA") || IsText(w[k], "ARAP")) {
            if (k + 1 >= n || w[k + 1] < 0 || w[k + 1] > n - k - 2)
                return;
            k += 2 + w[k + 1];
            continue;
        }
        if (k + 1 >= n)
            return;
        const int sid = w[k], count = w[k + 1];
        if (count < 0 || count > n - k - 2)
            return;
        const int* values = w + k + 2;
        k += 2 + count;
        vis_IdTran* set = CaseSet(lib, c, sid);
        if (!set)
            return;
        int previous = 0;
        for (int j = 0; j < count; ++j) {
            const int v = values[j];
            if (v < 0) {
                // A range may claim up to every integer: it is bounded by the ids it can hold.
                const std::int64_t last = -static_cast<std::int64_t>(v);
                if (last - previous > kMostWords)
                    return;
                for (std::int64_t id = static_cast<std::int64_t>(previous) + 1; id <= last; ++id)
                    vis_IdTranAddId(set, static_cast<int>(id));
                previous = static_cast<int>(last);
            } else {
                vis_IdTranAddId(set, v);
                previous = v;
            }
        }
        if (vsy_ObjectError(set)) {
            NoMemory(lib, "Sets");
            return;
        }
        if (seword > 0 && sid == seword) {
            int filled = 0;
            vis_IdTranCount(set, 0, &filled);
            const int need = ordinal - 1 + filled;
            if (need > lib->numseids) {
                int* grown = static_cast<int*>(vsy_ReallocArray(lib->seids, need, sizeof(int)));
                if (!grown) {
                    NoMemory(lib, "Case control");
                    return;
                }
                lib->seids = grown;
                lib->numseids = need;
            }
            for (int j = 1; j <= filled; ++j)
                vis_IdTranGetId(set, j, &lib->seids[ordinal - 2 + j]);
        }
    }
}
} // namespace

vdm_NASControl* vdm_NASLib_Control(vdm_NASLib* lib)
{
    if (lib->control)
        return lib->control;
    auto* c = static_cast<vdm_NASControl*>(vsy_Malloc(sizeof(vdm_NASControl)));
    if (!c) {
        NoMemory(lib, "Case control");
        return nullptr;
    }
    std::memset(c, 0, sizeof *c);
    c->sprops = vsy_ListBegin();
    c->bysubcase = vsy_HashTableBegin();
    c->sets = vsy_HashTableBegin();
    c->nodesets = vsy_HashTableBegin();
    c->elemsets = vsy_HashTableBegin();
    if (!c->sprops || !c->bysubcase || !c->sets || !c->nodesets || !c->elemsets) {
        vdm_NASControlEnd(c);
        NoMemory(lib, "Case control");
        return nullptr;
    }
    lib->control = c;
    return c;
}

void vdm_NASControlEnd(vdm_NASControl* c)
{
    if (!c)
        return;
    if (c->sprops) {
        vsy_ListForEach(c->sprops, [](void* p) { vis_SPropEnd(static_cast<vis_SProp*>(p)); });
        vsy_ListEnd(c->sprops);
    }
    if (c->bysubcase)
        vsy_HashTableEnd(c->bysubcase);
    for (vsy_HashTable* t : {c->sets, c->nodesets, c->elemsets}) {
        if (!t)
            continue;
        vsy_HashTableForEach(t, [](void* p) { vis_IdTranEnd(static_cast<vis_IdTran*>(p)); });
        vsy_HashTableEnd(t);
    }
    for (vis_IdTran* m : {c->boltnodes, c->boltelems})
        if (m)
            vis_IdTranEnd(m);
    for (vsy_Dictionary* d : {c->boltnodedict, c->boltelemdict})
        if (d)
            vsy_DictionaryEnd(d);
    if (c->entdofs) {
        vsy_DictionaryForEach(c->entdofs, [](void* p) { vis_IdTranEnd(static_cast<vis_IdTran*>(p)); });
        vsy_DictionaryEnd(c->entdofs);
    }
    if (c->dofkeys)
        vsy_IntDictEnd(c->dofkeys);
    if (c->profiles) {
        vsy_DictionaryForEach(c->profiles, [](void* p) { vsy_CVectEnd(static_cast<vsy_CVect*>(p)); });
        vsy_DictionaryEnd(c->profiles);
    }
    vsy_Free(c);
}

void vdm_NASLib_ReadCASECC(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    vdm_NASControl* c = lib->modelbuilt ? nullptr : vdm_NASLib_Control(lib);
    if (!c) {
        vdm_NASLib_FinishBlock(lib, eof);
        return;
    }
    int* words = static_cast<int*>(vsy_MallocArray(kFixedWords, sizeof(int)));
    if (!words) {
        NoMemory(lib, "Case control");
        return;
    }
    int ordinal = 0, status = 0;
    while (!lib->ierr && status != 2) {
        std::memset(words, 0, kFixedWords * sizeof(int));
        const int n = vdm_NASLib_ReadWords(lib, kFixedWords, words, &status, eof);
        if (*eof || (status == 2 && n == 0))
            break;
        // Texts as the record reader gives them (in a file of 8-byte words, the first four
        // bytes of each word): title, subtitle and label of 32 words each from word 39, and
        // word 251.
        char texts[3][129], fourier[5] = "";
        if (n >= kFixedWords) {
            for (int k = 0; k < 3; ++k)
                vdm_NASLibioGetText(lib->io, 38 + 32 * k, 32, texts[k]);
            vdm_NASLibioGetText(lib->io, 250, 1, fourier);
        }
        // A longer record (word 166) goes on past the fixed part; the set definitions follow it
        // to the record's end.
        int nrest = 0;
        int* rest = nullptr;
        if (status == 0 && n >= kFixedWords && !ReadRest(lib, &rest, &nrest, &status, eof))
            break;
        vdm_NASLib_FinishRecord(lib, &status, eof);
        if (*eof) {
            vsy_Free(rest);
            break;
        }
        if (n < kFixedWords) {
            vsy_Free(rest);
            continue;
        }
        ++ordinal;
        const int subcase = words[0];
        if (lib->variant == 7 && lib->version >= 11.0f && std::strncmp(fourier, "FOUR", 4) == 0) {
            lib->twodkind = 4;
            vis_GPropSetValuei(lib->gprop, 1, 4);
        }
        // The superelement id of each subcase (negative means the residual).
        int* grown = static_cast<int*>(vsy_ReallocArray(lib->seids, ordinal, sizeof(int)));
        if (!grown) {
            NoMemory(lib, "Case control");
            break;
        }
        lib->seids = grown;
        lib->seids[ordinal - 1] = words[175] < 0 ? 0 : words[175];
        lib->numseids = ordinal;
        vis_SProp* sp = SolutionAt(lib, c, ordinal);
        if (!sp)
            break;
        vsy_HashTableInsert(c->bysubcase, subcase, sp);
        const int sol = words[243];
        if (c->solution == 0 && sol != 0) {
            const int dims[1] = {1};
            vis_SPropAddUserValue(sp, 1, "SOL", dims, SYS_INTEGER, &sol);
            vis_GPropAddUserValue(lib->gprop, 1, "SOL", dims, SYS_INTEGER, &sol);
            c->solution = sol;
        }
        c->lastword9 = words[8];
        vis_SPropSetValuei(sp, kSubcase, subcase);
        if (words[2] != 0)
            vis_SPropSetValuei(sp, kSpcSet, words[2]);
        if (words[1] != 0)
            vis_SPropSetValuei(sp, kMpcSet, words[1]);
        if (words[3] != 0) {
            vis_SPropSetValuei(sp, kNumLoads, 1);
            vis_SPropSetValueiv(sp, kLoadIds, &words[3]);
        }
        const int types[3] = {kTitle, kSubtitle, kLabel};
        for (int k = 0; k < 3; ++k) {
            Strip(texts[k]);
            if (texts[k][0])
                vis_SPropSetValuec(sp, types[k], texts[k]);
        }
        if (vsy_ObjectError(sp)) {
            vsy_Free(rest);
            NoMemory(lib, "Solution property");
            break;
        }
        // The set definitions start after the fixed part's claimed length.
        const int skip = words[165] > kFixedWords ? words[165] - kFixedWords : 0;
        if (skip < nrest)
            CaseSets(lib, c, rest + skip, nrest - skip, ordinal, words[175]);
        vsy_Free(rest);
    }
    vsy_Free(words);
    // The superelement ids in ascending order, each once: the parts follow in that order.
    if (lib->numseids > 1) {
        std::sort(lib->seids, lib->seids + lib->numseids);
        lib->numseids = static_cast<int>(std::unique(lib->seids, lib->seids + lib->numseids) - lib->seids);
    }
    if (!*eof && !lib->ierr && status != 2)
        vdm_NASLib_FinishBlock(lib, eof);
}

void vdm_NASLib_ReadPVT(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    vdm_NASControl* c = vdm_NASLib_Control(lib);
    if (!c)
        return;
    int status = 0;
    bool btu = false;
    while (!lib->ierr && status != 2) {
        int head[3] = {0, 0, 0};
        const int n = vdm_NASLib_ReadWords(lib, 3, head, &status, eof);
        if (*eof)
            return;
        if (n < 3) {
            if (status == 1) {
                status = 0;
                continue;
            }
            break;
        }
        char name[9];
        vdm_NASLibioGetText(lib->io, 0, 2, name);
        Strip(name);
        const int type = head[2];
        // Words of the value: a double takes one word of an 8-byte file, two of a 4-byte one.
        const int dw = lib->wide ? 1 : 2;
        const int size = type == 1 || type == 7 || type == 2 ? 1 : type == 3 || type == 5 ? 2 : type == 4 ? dw : type == 6 ? 2 * dw : 0;
        int value[4] = {0, 0, 0, 0};
        if (size > 0 && vdm_NASLib_ReadWords(lib, size, value, &status, eof) < size)
            break;
        char text[9] = "";
        double d[2] = {0.0, 0.0};
        float f[2] = {0.0f, 0.0f};
        if (type == 3) {
            vdm_NASLibioGetText(lib->io, 0, 2, text);
            Strip(text);
        } else if (type == 4 || type == 6) {
            if (lib->wide) {
                vdm_NASLibioGetValuesd(lib->io, 0, size, d);
            } else {
                // A byte-reversed file had each 4-byte word reversed: the halves swap places.
                for (int k = 0; k < size / 2; ++k) {
                    const int halves[2] = {lib->swapped ? value[2 * k + 1] : value[2 * k],
                                           lib->swapped ? value[2 * k] : value[2 * k + 1]};
                    std::memcpy(&d[k], halves, sizeof(double));
                }
            }
        } else if (type == 2 || type == 5) {
            vdm_NASLibioGetValuesf(lib->io, 0, size, f);
        }
        vis_SProp* sp = SolutionAt(lib, c, 1);
        if (!sp)
            return;
        const int one[1] = {1}, two[1] = {2}, nine[1] = {9};
        switch (type) {
        case 1:
        case 7:
            vis_SPropAddUserValue(sp, 1, name, one, SYS_INTEGER, value);
            break;
        case 2:
            vis_SPropAddUserValue(sp, 1, name, one, SYS_FLOAT, f);
            break;
        case 3:
            vis_SPropAddUserValue(sp, 1, name, nine, SYS_HOLLERITH, text);
            break;
        case 4:
            vis_SPropAddUserValue(sp, 1, name, one, SYS_DOUBLE, d);
            break;
        case 5:
            vis_SPropAddUserValue(sp, 1, name, two, SYS_FLOAT, f);
            break;
        case 6:
            vis_SPropAddUserValue(sp, 1, name, two, SYS_DOUBLE, d);
            break;
        default:
            break;
        }
        if (std::strcmp(name, "NASPRT") == 0 && (type == 1 || type == 7)) {
            c->nasprt = value[0];
        } else if (std::strcmp(name, "OMACHPR") == 0 && type == 3 && std::strcmp(text, "YES") == 0) {
            c->machineprec = 1;
            if (vdm_NASCases* cases = vdm_NASLib_Cases(lib))
                cases->machineprec = 1;
        } else if (std::strcmp(name, "UNITSYS") == 0 && type == 3) {
            if (!lib->units)
                lib->units = vis_UnitsBegin();
            if (!lib->units) {
                NoMemory(lib, "Units");
                return;
            }
            vdm_NASFil_SetUnitSystem(text, lib->units);
        } else if (std::strcmp(name, "UNITBTU") == 0 && type == 3 && std::strcmp(text, "YES") == 0) {
            btu = true;
        }
        if (status == 1)
            status = 0;
    }
    if (btu)
        c->btu = 1;
    if (lib->units && c->btu) {
        int base = 0;
        vis_UnitsGetBase(lib->units, 1, &base);
        if (base > 0)
            vis_UnitsSetBase(lib->units, 1, -base);
    }
    if (!*eof && status != 2)
        vdm_NASLib_FinishBlock(lib, eof);
}

void vdm_NASLib_ReadDESCYC(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    vdm_NASControl* c = vdm_NASLib_Control(lib);
    if (!c)
        return;
    int status = 0;
    while (status != 2) {
        int w[3] = {0, 0, 0};
        const int n = vdm_NASLib_ReadWords(lib, 3, w, &status, eof);
        if (*eof)
            return;
        if (n == 3) {
            c->designcycle = w[0];
            c->hasdesigncycle = 1;
        }
        if (n < 3 && status == 0)
            break;
        if (status == 1)
            status = 0;
    }
    if (status != 2)
        vdm_NASLib_FinishBlock(lib, eof);
}

void vdm_NASLib_ReadHISADD(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    vdm_NASControl* c = vdm_NASLib_Control(lib);
    if (!c)
        return;
    int status = 0, w[7] = {0};
    if (vdm_NASLib_ReadWords(lib, 7, w, &status, eof) == 7) {
        c->designcycle = w[0];
        c->hasdesigncycle = 1;
    }
    if (!*eof && status != 2)
        vdm_NASLib_FinishBlock(lib, eof);
}

int vdm_NASLib_ReadBoltMap(vdm_NASLib* lib, vdm_Dataset* dataset, int id, int* values, std::int64_t length)
{
    vdm_NASControl* c = lib->control;
    vsy_Dictionary* dict = !c ? nullptr : id == 1090 ? c->boltnodedict : id == 1091 ? c->boltelemdict : nullptr;
    return dict ? vdm_DatasetReadElemDatv(dict, dataset, values, length) : SYS_ERROR_VALUE;
}

void vdm_NASLib_DefControl(vdm_NASLib* lib)
{
    vdm_NASControl* c = lib->control;
    if (!c)
        return;
    vdm_LibraryDefSProp(c->sprops, lib->library);
    vdm_LibraryDefIdNames(c->boltnodedict, lib->library);
    vdm_LibraryDefIdNames(c->boltelemdict, lib->library);
    if (c->numsets <= 0)
        return;
    if (vdm_NASFil_SplitSets(c->sets, lib->nodeids, lib->elemids, &c->numnodesets, c->nodesets, &c->numelemsets,
                             c->elemsets) != 0) {
        NoMemory(lib, "Sets");
        return;
    }
    if (c->numelemsets > 0)
        vdm_LibraryDefSet(c->elemsets, lib->library, 1019);
    if (c->numnodesets > 0)
        vdm_LibraryDefSet(c->nodesets, lib->library, 1021);
}

namespace {

void FailEDT(vdm_NASLib* lib)
{
    lib->ierr = SYS_ERROR_FORMAT;
    std::strcpy(lib->errtext, "Datablock EDT");
}

// A new set of the table: named, of the entity type, with the identity.
vis_IdTran* NewSet(vdm_NASLib* lib, vdm_NASControl* c, const char* kind, int ident, int enttype)
{
    vis_IdTran* set = vis_IdTranBegin();
    if (!set) {
        NoMemory(lib, "Sets");
        return nullptr;
    }
    const int number = c->numsets + 1;
    char name[32];
    std::snprintf(name, sizeof name, "%s-%d", kind, number);
    vis_IdTranSetName(set, name);
    // Case-control sets name no entity: their members decide at the model build.
    if (enttype != 0)
        vis_IdTranSetEntType(set, enttype, 0);
    vis_IdTranSetIdent(set, ident);
    vsy_HashTableInsert(c->sets, number, set);
    if (vsy_ObjectError(c->sets)) {
        vis_IdTranEnd(set);
        NoMemory(lib, "Sets");
        return nullptr;
    }
    c->numsets = number;
    return set;
}

// The bolt map of nodes (entity 1) or elements (4): created over the model's entities and
// entered under "BOLT" in its dictionary at the first bolt.
vis_IdTran* BoltMap(vdm_NASLib* lib, vdm_NASControl* c, int enttype)
{
    vis_IdTran*& map = enttype == 1 ? c->boltnodes : c->boltelems;
    vsy_Dictionary*& dict = enttype == 1 ? c->boltnodedict : c->boltelemdict;
    if (map)
        return map;
    int count = 0;
    if (vis_IdTran* ids = enttype == 1 ? lib->nodeids : lib->elemids)
        vis_IdTranCount(ids, 0, &count);
    map = vis_IdTranBegin();
    dict = vsy_DictionaryBegin();
    if (!map || !dict) {
        NoMemory(lib, "Bolts");
        return nullptr;
    }
    // Every entity has its entry, 0 for those of no bolt.
    vis_IdTranDef(map, count);
    if (count > 0)
        vis_IdTranSetId(map, count, 0);
    vis_IdTranSetName(map, "BOLT");
    vis_IdTranSetEntType(map, enttype, 0);
    vis_IdTranSetUserInt(map, 145);
    vsy_DictionaryInsert(dict, "BOLT", map);
    if (vsy_ObjectError(map) || vsy_ObjectError(dict)) {
        NoMemory(lib, "Bolts");
        return nullptr;
    }
    return map;
}

// A bolt record: heads of bolt id and kind; kind 2 lists grids after two words, kind 3
// elements after three, each list ending with -1. A kind of no known layout ends the record.
void ReadBolts(vdm_NASLib* lib, vdm_NASControl* c, int* status, int* eof)
{
    int head[2] = {0, 0};
    while (!lib->ierr && vdm_NASLib_ReadWords(lib, 2, head, status, eof) == 2) {
        if (head[1] != 2 && head[1] != 3)
            return;
        const int enttype = head[1] == 2 ? 1 : 4;
        int skip[3];
        if (vdm_NASLib_ReadWords(lib, head[1], skip, status, eof) < head[1])
            return;
        vis_IdTran* map = BoltMap(lib, c, enttype);
        if (!map)
            return;
        vis_IdTran* ids = enttype == 1 ? lib->nodeids : lib->elemids;
        int w = 0;
        while (vdm_NASLib_ReadWords(lib, 1, &w, status, eof) == 1 && w != -1) {
            int index = 0;
            if (ids)
                vis_IdTranIndex(ids, w, &index);
            if (index > 0)
                vis_IdTranSetId(map, index, head[0]);
        }
        if (w != -1)
            return;
    }
}

// The ids of a group's list (0 "through", -6 "by") appended to the set; "all" (-7) takes
// every id of the table.
void ExpandList(vis_IdTran* set, const int* list, int n, bool all, vis_IdTran* every, int count)
{
    if (all) {
        for (int i = 1; i <= count; ++i) {
            int id = 0;
            vis_IdTranGetId(every, i, &id);
            vis_IdTranAddId(set, id);
        }
        return;
    }
    vis_IdTranAddThruByIds(set, n, list);
}

} // namespace

void vdm_NASLib_ReadEDT(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    vdm_NASControl* c = vdm_NASLib_Control(lib);
    if (!c)
        return;
    const bool groups = lib->variant == 7 && lib->version >= 11.0f;
    int status = 0;
    int* list = nullptr;
    int cap = 0;
    while (!lib->ierr && status != 2) {
        int key[3] = {0, 0, 0};
        const int n = vdm_NASLib_ReadWords(lib, 3, key, &status, eof);
        if (*eof || status == 2)
            break;
        int code = 0, prec = 0, len = 0;
        if (n == 3)
            vdm_NASLib_RecordKey(key, &code, &prec, &len);
        int w = 0;
        if (n == 3 && code == 251) {
            ReadBolts(lib, c, &status, eof);
        } else if (n == 3 && code == 268) {
            int sid = 0;
            while (vdm_NASLib_ReadWords(lib, 1, &sid, &status, eof) == 1) {
                vis_IdTran* set = NewSet(lib, c, "SET1", sid, 1);
                if (!set)
                    break;
                while (vdm_NASLib_ReadWords(lib, 1, &w, &status, eof) == 1 && w != -1) {
                    int node = 0;
                    vis_IdTranIndex(lib->nodeids, w, &node);
                    if (node != 0)
                        vis_IdTranAddId(set, w);
                }
                if (status != 0)
                    break;
            }
        } else if (n == 3 && code == 616 && groups) {
            int head[2] = {0, 0};
            while (!lib->ierr && vdm_NASLib_ReadWords(lib, 2, head, &status, eof) == 2) {
                if (head[1] < 0 || head[1] > 63) {
                    FailEDT(lib);
                    break;
                }
                int name[64];
                if (head[1] > 0 && vdm_NASLib_ReadWords(lib, head[1], name, &status, eof) < head[1])
                    break;
                vis_IdTran* nodes = NewSet(lib, c, "GROUP", head[0], 1);
                vis_IdTran* elems = nodes ? NewSet(lib, c, "GROUP", head[0], 4) : nullptr;
                if (!elems)
                    break;
                int marker = 0, count = 0;
                bool all = false, ended = false;
                auto flush = [&]() {
                    if (marker == -4 || marker == -5) {
                        vis_IdTran* every = marker == -4 ? lib->nodeids : lib->elemids;
                        ExpandList(marker == -4 ? nodes : elems, list, count, all, every,
                                   marker == -4 ? lib->numnodes : lib->numelems);
                    }
                    count = 0;
                    all = false;
                };
                while (vdm_NASLib_ReadWords(lib, 1, &w, &status, eof) == 1) {
                    if (w == -1) {
                        flush();
                        ended = true;
                        break;
                    }
                    if (w == -2 || w == -3 || w == -4 || w == -5) {
                        flush();
                        marker = w;
                        continue;
                    }
                    if (marker == -2 || marker == -3)
                        continue;
                    if (marker != -4 && marker != -5) {
                        FailEDT(lib);
                        break;
                    }
                    if (w == -7) {
                        all = true;
                        continue;
                    }
                    if (w < 0 && w != -6) {
                        FailEDT(lib);
                        break;
                    }
                    // The thru-by form the id table takes: "through" -1, "by" -2.
                    const int v = w == 0 ? -1 : w == -6 ? -2 : w;
                    if (count == cap) {
                        const int next = cap < 64 ? 64 : (cap > 0x3FFFFFFF ? -1 : cap * 2);
                        int* grown = next > 0 ? static_cast<int*>(vsy_ReallocArray(list, next, sizeof(int))) : nullptr;
                        if (!grown) {
                            NoMemory(lib, "Groups");
                            break;
                        }
                        list = grown;
                        cap = next;
                    }
                    list[count++] = v;
                }
                if (!ended || lib->ierr)
                    break;
            }
        }
        // Any other code: the rest of the record is passed over.
        if (status == 1)
            status = 0;
        else if (status == 0)
            vdm_NASLib_FinishRecord(lib, &status, eof);
        if (status == 1)
            status = 0;
        if (*eof)
            break;
    }
    vsy_Free(list);
    if (!*eof && !lib->ierr && status != 2)
        vdm_NASLib_FinishBlock(lib, eof);
}

namespace {

enum { kIdentWords = 146, kRealTable = -38, kComplexTable = -41 };

// One table of an eigenvalue block: where its identification record starts, its entry
// length and count, and identification words 4, 23, 26 and 27.
struct EigenTableInfo
{
    std::int64_t position;
    std::int64_t entries;
    int length;
    int words[4];
};

// The eigenvalue table whose identification record starts at the reader's position; false
// at the block's end or when the table is not whole. The entries of a complex table (mode
// number, order, eigenvalue real and imaginary part, ...) go to the scanners'
// complex-eigenvalue store.
bool EigenTable(vdm_NASLib* lib, EigenTableInfo* t, bool complex, int* eof, bool* ended)
{
    int ident[kIdentWords] = {0};
    int status = 0;
    t->position = vdm_NASLibioTell(lib->io);
    const int n = vdm_NASLib_ReadWords(lib, kIdentWords, ident, &status, eof);
    if (*eof || status == 2) {
        *ended = true;
        return false;
    }
    vdm_NASLib_FinishRecord(lib, &status, eof);
    if (*eof || n < kIdentWords)
        return false;
    const int len = ident[9];
    if (len < 1 || len > 64)
        return false;
    // The entries: one record, counted a piece at a time (a complex table's an entry at a
    // time).
    std::int64_t words = 0;
    int buffer[4096];
    float reals[64];
    const int piece = complex ? len : 4096;
    for (status = 0; status == 0;) {
        const int m = vdm_NASLib_ReadWords(lib, piece, buffer, &status, eof);
        if (*eof)
            return false;
        words += m;
        if (complex && m == len && len >= 4) {
            vdm_NASLibioGetValuesf(lib->io, 0, len, reals);
            if (!vdm_NASLib_AddComplexEigen(lib, buffer[0], reals[2], reals[3]))
                return false;
        }
        if (m == 0)
            break;
    }
    t->length = len;
    t->entries = words / len;
    const int kept[4] = {3, 22, 25, 26};
    for (int k = 0; k < 4; ++k)
        t->words[k] = lib->variant == 7 && lib->version >= 11.0f - 1e-4f ? ident[kept[k]] : 0;
    *ended = status == 2;
    return words > 0 || status != 2;
}

// The row datasets of a table (real: FREQ, MASS, STIFF, ORDER; complex: FREQ, DAMP), one
// row per entry, with the cyclic-symmetry qualifiers of the table first and the structural
// or fluid component of LAMAS and LAMAF.
void DefEigenRows(vdm_NASLib* lib, const EigenTableInfo& t, bool complex)
{
    struct Column
    {
        int rtype, column;
    };
    static const Column real[4] = {{50, 4}, {76, 5}, {40, 6}, {55, 1}};
    static const Column cplx[2] = {{50, 4}, {49, 5}};
    const Column* cols = complex ? cplx : real;
    const int ncols = complex ? 2 : 4;
    const int rows = t.entries > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(t.entries);
    enum { kRoom = 4 };
    int ncomp = 0, comps[kRoom] = {0};
    char qualifier[256] = "";
    vdm_NASLib_HarmonicQualifiers(lib, t.words[1], t.words[2], t.words[3], qualifier, comps, &ncomp, kRoom);
    if (std::strncmp(lib->blockname, "LAMAS", 5) == 0)
        comps[ncomp++] = 154;
    else if (std::strncmp(lib->blockname, "LAMAF", 5) == 0)
        comps[ncomp++] = 88;
    for (int k = 0; k < ncols; ++k) {
        if (cols[k].column >= t.length)
            continue;
        vdm_Dataset* ds = nullptr;
        vdm_ResultDefMatrixRow(cols[k].rtype, ncomp, comps, qualifier, SYS_FLOAT, rows, 1, 0, 0, 0, &ds);
        if (!ds)
            continue;
        vdm_NASLoc* loc = vdm_NASLocBegin();
        if (!loc) {
            vdm_DatasetEnd(ds);
            NoMemory(lib, "Eigenvalues");
            return;
        }
        vdm_NASLocDef(loc, t.position, complex ? kComplexTable : kRealTable, 0, 0, cols[k].column, t.length, 0);
        vdm_NASLib_AddDataset(lib, loc, ds);
        char source[9];
        std::memcpy(source, lib->blockname, 9);
        Strip(source);
        vdm_DatasetSetDataSource(ds, source);
    }
}

} // namespace

void vdm_NASLib_ReadLAMA(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    vdm_NASControl* c = vdm_NASLib_Control(lib);
    if (!c)
        return;
    const bool complex = std::strncmp(lib->blockname, "CLAMA", 5) == 0;
    // Every table of the block is counted. A table that names a subcase or a cyclic harmonic
    // (identification word 4 or 23) has datasets of its own; the others share one set, of
    // the first such table a library meets.
    EigenTableInfo t;
    std::memset(&t, 0, sizeof t);
    bool ended = false;
    while (!lib->ierr && !ended && EigenTable(lib, &t, complex, eof, &ended)) {
        // A table before the model gives it no modes.
        if (lib->numelems <= 0)
            continue;
        c->nummodes = t.entries > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(t.entries);
        if (t.entries <= 0)
            continue;
        const bool own = t.words[0] != 0 || t.words[1] != 0;
        if (!own && c->eigendefined)
            continue;
        DefEigenRows(lib, t, complex);
        if (!own)
            c->eigendefined = 1;
    }
    if (!ended && !*eof)
        vdm_NASLib_FinishBlock(lib, eof);
}

void vdm_NASLib_ReadEigenRows(vdm_NASLib* lib, const vdm_NASLoc* loc, float* values, std::int64_t rows)
{
    vdm_NASLibioSeek(lib->io, loc->position);
    int eof = 0, status = 0;
    int ident[kIdentWords];
    vdm_NASLib_ReadWords(lib, kIdentWords, ident, &status, &eof);
    vdm_NASLib_FinishRecord(lib, &status, &eof);
    const int len = loc->count;
    if (eof || len < 1 || len > 64 || loc->start < 0 || loc->start >= len)
        return;
    int entry[64];
    float reals[64];
    for (std::int64_t r = 0; r < rows && !eof; ++r) {
        status = 0;
        if (vdm_NASLib_ReadWords(lib, len, entry, &status, &eof) < len)
            break;
        vdm_NASLibioGetValuesf(lib->io, 0, len, reals);
        // The order column is an integer; the others are reals.
        values[r] = loc->kind == kRealTable && loc->start == 1 ? static_cast<float>(entry[1]) : reals[loc->start];
        if (status != 0)
            break;
    }
}
