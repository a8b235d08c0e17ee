// The model blocks of an OUTPUT2 file that make the mesh: grid points (GEOM1, GPL, GPDT,
// BGPDT), coordinate systems given in GEOM1 and element connections (GEOM2). Every node and
// element goes through the builders the bulk-data reader uses, so a model read from a
// result file is the one read from its deck.
#include <cmath>
#include <algorithm>
#include <bitset>
#include <cstring>
#include <optional>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibControl.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibSuper.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formats/nastran/vdm_NASFilMat.h"
#include "kit/formats/nastran/vdm_NASFilFace.h"
#include "kit/formats/nastran/vdm_NASFilGeom.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/formats/nastran/vdm_NASFilSection.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"

namespace {

// The longest entry a model record is read in; longer entry lengths from key words pass
// the group over (no element or grid record comes near it).
enum { kMaxEntry = 512 };
// No field layout known for a double-precision group.
// The fields of an entry that are reals (bit f for field f + 1).
using Layout = std::bitset<kMaxEntry>;

// A layout whose fields first to last (counted from 1) are reals, but for the fields listed
// in "but".
Layout RealFields(int first, int last, std::initializer_list<int> but = {})
{
    Layout reals;
    for (int f = first; f <= last && f <= kMaxEntry; ++f)
        reals.set(f - 1);
    for (int f : but)
        if (f >= 1 && f <= kMaxEntry)
            reals.reset(f - 1);
    return reals;
}

// Coordinate-system type words 1, 2, 3 as kit kinds.
const int kSystemKinds[3] = {1, 2, 4};

// One entry of a model record: its integer words and, in a file of 8-byte words, its reals.
struct Entry
{
    int w[kMaxEntry + 2];
    double d[kMaxEntry + 2];
    int n = 0;
    bool fields = false; // one word per field, the reals in d (a double-precision entry laid out)
};

// Reads count more words of the current logical record into the entry. The number read;
// status as vdm_NASLibioRead gives it; eof set on a read failure.
int ReadMore(vdm_NASLib* lib, Entry& e, int count, int* status, int* eof)
{
    int nread = 0, err = 0;
    *status = 0;
    if (count <= 0)
        return 0;
    vdm_NASLibioRead(lib->io, e.w + e.n, count, 0, &nread, status, &err);
    if (err != 0) {
        *eof = 1;
        *status = 2;
        return 0;
    }
    if (lib->wide && nread > 0)
        vdm_NASLibioGetValuesd(lib->io, 0, nread, e.d + e.n);
    e.n += nread;
    return nread;
}

// Passes over the rest of the current logical record.
void FinishRecord(vdm_NASLib* lib, int* status, int* eof)
{
    int nread = 0, err = 0, w = 0;
    vdm_NASLibioRead(lib->io, &w, 0, 1, &nread, status, &err);
    if (err != 0)
        *eof = 1;
}


// The real at word i (0-based) of the entry: a double with 8-byte words, two words with
// precision 2, else one 4-byte float.
double Real(const vdm_NASLib* lib, const Entry& e, int i, int prec)
{
    if (i < 0 || i >= e.n)
        return 0.0;
    if (lib->wide || e.fields)
        return e.d[i];
    if (prec == 2) {
        if (i + 1 >= e.n)
            return 0.0;
        // The reader reversed each 4-byte word of a byte-reversed file; the double's halves
        // are then in each other's place.
        int halves[2] = {e.w[i], e.w[i + 1]};
        if (lib->swapped) {
            halves[0] = e.w[i + 1];
            halves[1] = e.w[i];
        }
        double v = 0.0;
        std::memcpy(&v, halves, sizeof v);
        return v;
    }
    float f = 0.0f;
    std::memcpy(&f, &e.w[i], sizeof f);
    return f;
}

// Words a real takes in the entry.
int RealWords(const vdm_NASLib* lib, int prec)
{
    return !lib->wide && prec == 2 ? 2 : 1;
}

void Fail(vdm_NASLib* lib, int code, const char* text)
{
    lib->ierr = code;
    std::strncpy(lib->errtext, text, sizeof lib->errtext - 1);
    lib->errtext[sizeof lib->errtext - 1] = '\0';
}

// Adds a node at the next index with the id (0: none yet); false when the count is full.
bool NextNode(vdm_NASLib* lib, int type, int id, int cp, const double* x, int cd, int ps)
{
    if (lib->numnodes == 0x7FFFFFFF) {
        Fail(lib, SYS_ERROR_OVERFLOW, "Too many points");
        return false;
    }
    const int index = lib->numnodes + 1;
    vdm_NASFil_AddNode(lib->connect, index, type, id, cp, x, cd, ps, 0);
    vis_IdTranSetId(lib->nodeids, index, id);
    lib->numnodes = index;
    return true;
}

// Reads the three key words of the next group. false at the block's end.
bool ReadKey(vdm_NASLib* lib, int* code, int* prec, int* len, int* status, int* eof)
{
    for (;;) {
        Entry key;
        const int n = ReadMore(lib, key, 3, status, eof);
        if (*status == 2 || *eof)
            return false;
        if (n < 3) {
            // A record too short for a key: nothing to decode.
            if (*status == 0)
                FinishRecord(lib, status, eof);
            if (*eof)
                return false;
            continue;
        }
        vdm_NASLib_RecordKey(key.w, code, prec, len);
        return true;
    }
}

// Reads entries of len words to the end of the group's record; fn sees each entry and may
// read further words into it (updating the status). Stops early when fn returns false.
template <typename Fn> void ForEachEntry(vdm_NASLib* lib, const int& len, int status, int* eof, Fn fn)
{
    if (len <= 0 || len > kMaxEntry) {
        if (status == 0)
            FinishRecord(lib, &status, eof);
        return;
    }
    while (status == 0) {
        Entry e;
        const int n = ReadMore(lib, e, len, &status, eof);
        if (*eof || n < len)
            break;
        if (!fn(e, status))
            break;
        if (lib->ierr)
            return;
    }
    if (status == 0 && !*eof)
        FinishRecord(lib, &status, eof);
}

} // namespace

void vdm_NASLib_RecordKey(const int words[3], int* code, int* prec, int* len)
{
    if (words[0] == 65535 && words[1] == 65535 && words[2] == 65535) {
        *code = 65535;
        *prec = 0;
        *len = 0;
        return;
    }
    const int third = words[2];
    if (third > 10000) {
        if ((third / 10000) % 2 == 1) {
            *prec = 1;
            *code = third % 10000;
        } else {
            *prec = 2;
            *code = third % 20000;
        }
        *len = third / 100000;
        return;
    }
    *prec = 1;
    *len = 0;
    *code = third;
}

void vdm_NASLib_AddScalarPoints(vdm_NASLib* lib, int n, const int* ids)
{
    for (int i = 0; i < n; ++i) {
        if (ids[i] == 0)
            continue;
        int index = 0;
        vis_IdTranIndex(lib->nodeids, ids[i], &index);
        if (index == 0 && !NextNode(lib, VDM_NASFIL_SCALARPOINT, ids[i], 0, nullptr, 0, 0))
            return;
    }
}

void vdm_NASLib_ReadGEOM1(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    const bool ignoreGrids = lib->gridsource == 2 || lib->gridsource == 3;
    int code = 0, prec = 0, len = 0, status = 0;
    while (!lib->ierr && ReadKey(lib, &code, &prec, &len, &status, eof)) {
        const int rw = RealWords(lib, prec);
        if (code == 1) {
            const int length = len > 0 ? len : 5 + 3 * rw;
            if (ignoreGrids || length < 2 + 3 * rw + 2) {
                if (status == 0)
                    FinishRecord(lib, &status, eof);
                continue;
            }
            ForEachEntry(lib, length, status, eof, [&](Entry& e, int&) {
                const int id = e.w[0];
                int index = 0;
                if (id < 0)
                    return true;
                vis_IdTranIndex(lib->nodeids, id, &index);
                if (index != 0)
                    return true;
                int cp = e.w[1];
                double x[3];
                for (int k = 0; k < 3; ++k)
                    x[k] = Real(lib, e, 2 + k * rw, prec);
                int cd = e.w[2 + 3 * rw];
                const int ps = e.w[3 + 3 * rw];
                const int type = cp == -1 ? VDM_NASFIL_SCALARPOINT : VDM_NASFIL_GRIDPOINT;
                if (cp == -1)
                    cp = 0;
                if (cd == -1)
                    cd = 0;
                return NextNode(lib, type, id, cp, x, cd, ps);
            });
            lib->gridsource = 1;
        } else if (code >= 5 && code <= 7) {
            ForEachEntry(lib, len > 0 ? len : 6, status, eof, [&](Entry& e, int&) {
                const int type = e.w[1];
                if (type >= 1 && type <= 3 && e.n >= 6)
                    vdm_NASFil_DefCORD1(lib->coordsys, e.w[0], kSystemKinds[type - 1], e.w[3], e.w[4], e.w[5]);
                return true;
            });
        } else if (code >= 8 && code <= 10) {
            ForEachEntry(lib, len > 0 ? len : 4 + 9 * rw, status, eof, [&](Entry& e, int&) {
                const int type = e.w[1];
                if (type < 1 || type > 3 || e.n < 4 + 9 * rw)
                    return true;
                double p[9];
                for (int k = 0; k < 9; ++k)
                    p[k] = Real(lib, e, 4 + k * rw, prec);
                vdm_NASFil_DefCORD2(lib->coordsys, e.w[0], kSystemKinds[type - 1], p, p + 3, p + 6, e.w[3]);
                return true;
            });
        } else if (code == 453) {
            // Superelement grid groups: an 8-word head (the superelement id first), then
            // pairs up to a pair whose first word is -1; each pair's second word is a grid.
            while (status == 0 && !lib->ierr) {
                Entry head;
                if (ReadMore(lib, head, 8, &status, eof) < 8 || *eof)
                    break;
                const int seid = head.w[0];
                if (!vdm_NASLib_SuperGroup(lib, seid, true))
                    break;
                while (status == 0 && !lib->ierr) {
                    Entry pair;
                    if (ReadMore(lib, pair, 2, &status, eof) < 2 || *eof || pair.w[0] == -1)
                        break;
                    vdm_NASLib_SuperAddGrid(lib, seid, pair.w[1] < 0 ? -pair.w[1] : pair.w[1]);
                }
            }
            if (status == 0 && !*eof)
                FinishRecord(lib, &status, eof);
        } else if (code == 457) {
            // Superelement placement: id, three grids of it, the three parent grids.
            ForEachEntry(lib, len > 0 ? len : 7, status, eof, [&](Entry& e, int&) {
                return e.n >= 7 && vdm_NASLib_SuperAddPlace(lib, e.w);
            });
        } else if (status == 0) {
            FinishRecord(lib, &status, eof);
        }
        if (*eof)
            return;
    }
}

void vdm_NASLib_ReadGPL(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    const bool ignore = lib->gridsource == 1 || lib->gridsource == 3;
    int status = 0, count = 0;
    while (status == 0) {
        Entry e;
        const int n = ReadMore(lib, e, kMaxEntry, &status, eof);
        if (*eof || status == 2)
            break;
        for (int i = 0; i < n && !ignore; ++i) {
            if (e.w[i] <= 0) {
                Fail(lib, SYS_ERROR_VALUE, "Improper Id");
                *eof = 1;
                return;
            }
            ++count;
            if (count > lib->numnodes) {
                const double origin[3] = {0.0, 0.0, 0.0};
                if (!NextNode(lib, VDM_NASFIL_GRIDPOINT, e.w[i], 0, origin, -1, 0))
                    return;
            } else {
                vis_IdTranSetId(lib->nodeids, count, e.w[i]);
                vis_ConnectSetNodeAssoc(lib->connect, 10, count, e.w[i]);
            }
        }
    }
    if (!*eof && status != 2)
        vdm_NASLib_FinishBlock(lib, eof);
    if (!ignore) {
        lib->numnodes = count > lib->numnodes ? count : lib->numnodes;
        lib->gridsource = lib->gridsource == 2 ? 3 : 2;
    }
}

void vdm_NASLib_ReadGPDT(vdm_NASLib* lib, const int trailer[7], int* eof)
{
    *eof = 0;
    const bool ignore = lib->gridsource == 1 || lib->gridsource == 3;
    int len = trailer[2] == 10 && trailer[4] == 2 ? 10 : 7;
    int status = 0;
    bool first = true;
    // Entries are kept until the record ends: an entry's index must lie within the record.
    double* values = nullptr;
    int* ints = nullptr;
    int numentries = 0, room = 0;
    while (status == 0 && !ignore) {
        Entry e;
        int n = ReadMore(lib, e, len, &status, eof);
        if (*eof || n < 7)
            break;
        if (first && !lib->wide && len == 7) {
            first = false;
            int look[3] = {0, 0, 0}, m = 0, st = 0;
            vdm_NASLibioPeek(lib->io, look, 3, &m, &st);
            const unsigned cd1 = static_cast<unsigned>(e.w[5]) + 1u, ps = static_cast<unsigned>(e.w[6]);
            const unsigned nextIndex = static_cast<unsigned>(look[0]) - 1u, nextCp = static_cast<unsigned>(look[1]) + 1u;
            if (cd1 > 500000000u || ps > 499999999u || (m >= 1 && nextIndex > 499999998u) ||
                (m >= 2 && nextCp > 500000000u)) {
                len = 10;
                if (ReadMore(lib, e, 3, &status, eof) < 3)
                    break;
            }
        }
        first = false;
        if (numentries == room) {
            room = room ? 2 * room : 1024;
            double* v = static_cast<double*>(vsy_ReallocArray(values, 3 * static_cast<std::int64_t>(room), sizeof(double)));
            if (v)
                values = v;
            int* k = static_cast<int*>(vsy_ReallocArray(ints, 4 * static_cast<std::int64_t>(room), sizeof(int)));
            if (k)
                ints = k;
            if (!v || !k) {
                Fail(lib, SYS_ERROR_MEMORY, "Grid table");
                break;
            }
        }
        const int prec = len == 10 ? 2 : 1;
        const int rw = RealWords(lib, prec);
        for (int k = 0; k < 3; ++k)
            values[3 * numentries + k] = Real(lib, e, 2 + k * rw, prec);
        ints[4 * numentries] = e.w[0];
        ints[4 * numentries + 1] = e.w[1];
        ints[4 * numentries + 2] = e.w[2 + 3 * rw];
        ints[4 * numentries + 3] = e.w[3 + 3 * rw];
        ++numentries;
    }
    for (int i = 0; i < numentries && !lib->ierr; ++i) {
        const int index = ints[4 * i];
        if (index < 1 || index > numentries) {
            Fail(lib, SYS_ERROR_VALUE, "Improper Id");
            break;
        }
        int cp = ints[4 * i + 1], cd = ints[4 * i + 2];
        const int type = cp == -1 ? VDM_NASFIL_SCALARPOINT : VDM_NASFIL_GRIDPOINT;
        if (cp == -1)
            cp = 0;
        if (cd == -1)
            cd = 0;
        int id = 0;
        vis_IdTranGetId(lib->nodeids, index, &id);
        if (id <= 0 && lib->eqexin) {
            // No grid list named the grids: the equivalence table does.
            vis_IdTranGetId(lib->eqexin, index, &id);
            if (id > 0)
                vis_IdTranSetId(lib->nodeids, index, id);
        }
        vdm_NASFil_AddNode(lib->connect, index, type, id, cp, values + 3 * i, cd, ints[4 * i + 3], 0);
        if (index > lib->numnodes)
            lib->numnodes = index;
    }
    vsy_Free(values);
    vsy_Free(ints);
    if (lib->ierr) {
        *eof = 1;
        return;
    }
    if (!*eof && status != 2)
        vdm_NASLib_FinishBlock(lib, eof);
    if (!ignore)
        lib->gridsource = 3;
}

void vdm_NASLib_ReadBGPDT(vdm_NASLib* lib, const int trailer[7], int* eof)
{
    *eof = 0;
    const bool ignore = lib->gridsource == 1 || lib->gridsource == 3;
    const int layout = trailer[4];
    const int len = layout == 1 ? 9 : layout == 2 ? 12 : 4;
    const int prec = layout == 2 ? 2 : 1;
    const int first = len == 4 ? 1 : 6;
    const int before = lib->gridsource;
    int status = 0, count = 0;
    while (status == 0 && !ignore) {
        Entry e;
        const int n = ReadMore(lib, e, len, &status, eof);
        if (*eof || n < len)
            break;
        ++count;
        double x[3];
        const int rw = lib->wide ? 1 : (prec == 2 ? 2 : 1);
        for (int k = 0; k < 3; ++k)
            x[k] = Real(lib, e, first + k * rw, prec);
        int cd = e.w[0];
        const int type = cd == -1 ? VDM_NASFIL_SCALARPOINT : VDM_NASFIL_GRIDPOINT;
        if (cd == -1)
            cd = 0;
        int id = len == 4 ? 0 : e.w[2];
        if (id == 0)
            vis_IdTranGetId(lib->nodeids, count, &id);
        else
            vis_IdTranSetId(lib->nodeids, count, id);
        vdm_NASFil_AddNode(lib->connect, count, type, id, 0, x, cd, 0, 0);
    }
    if (!*eof && status != 2)
        vdm_NASLib_FinishBlock(lib, eof);
    if (!ignore) {
        lib->numnodes = count;
        lib->gridsource = len == 4 && before == 0 ? 2 : 3;
    }
}

namespace {

// The element table row of a record code for the producer variant (code 0: the key's
// first word). -1 when none.
int RowOfCode(int code, int variant)
{
    for (int r = 0; r < VDM_NASFIL_NUMELEMROWS; ++r) {
        const vdm_NASFilElemRow& row = vdm_NASFil_ElemTable[r];
        if (row.code == code && (row.producer == 0 || row.producer == variant))
            return r;
    }
    return -1;
}

// Word i (from 0) of an entry as a whole word: the double's bits of an 8-byte word.
std::int64_t WholeWord(const vdm_NASLib* lib, const Entry& e, int i)
{
    if (!lib->wide)
        return e.w[i];
    std::int64_t v = 0;
    std::memcpy(&v, &e.d[i], sizeof v);
    return v;
}

// The words of a shell entry from its node count on compared with the look-ahead (whole
// words: the reals among them differ only in their high halves in 8-byte files), as is or
// shifted by one: whether the record's entries are one word longer than the key says.
bool ShellEntryLonger(const vdm_NASLib* lib, const Entry& e, int nodes, const std::int64_t* look, int m, int len)
{
    if (m == 0 || m == len)
        return false;
    if (m == 1)
        return true;
    bool same = true;
    for (int i = nodes + 4; i <= len && i <= m; ++i)
        if (WholeWord(lib, e, i - 1) != look[i - 1]) {
            same = false;
            break;
        }
    if (same)
        return false;
    for (int i = nodes + 4; i <= len && i + 1 <= m; ++i)
        if (WholeWord(lib, e, i - 1) != look[i])
            return static_cast<int>(look[0]) < 0;
    return true;
}

} // namespace

namespace {

// Length states of a shell group whose key gives no entry length: -1 undecided, 0 the
// table's length, 1 or 2 that many words more. Once decided a state holds for the group.
struct ShellStates
{
    int first = -1;
    int second = -1;
};

// Whether look-ahead words are 0 or 1 (compared unsigned, as flags).
bool IsFlag(int w)
{
    return static_cast<unsigned>(w) <= 1u;
}

// CQUAD8 and CTRIA6 groups without a key length: words more than the table's entry length,
// decided on the first entry from the words that follow it (tw the table's length).
int QuadraticShellExtra(vdm_NASLib* lib, ShellStates& states, int tw)
{
    int extra = 0;
    static int look[kMaxEntry + 8];
    int m = 0, ps = 0;
    if (states.first < 0) {
        vdm_NASLibioPeek(lib->io, look, tw + 4, &m, &ps);
        states.first = 0;
        if (m == 2)
            states.first = 1;
        else if (m == tw + 4 && look[tw + 2] == look[0] && look[tw + 3] == look[1])
            states.first = 2;
        if (states.first > 0) {
            states.second = 1;
            extra = states.first;
        }
    }
    if (states.second < 0) {
        vdm_NASLibioPeek(lib->io, look, tw + 2, &m, &ps);
        states.second = 0;
        if (m == 1 || (m != 0 && m != tw && m >= tw + 2 && IsFlag(look[0]) && IsFlag(look[tw + 1]))) {
            states.second = 1;
            extra += 1;
        }
    }
    return extra;
}

// What a shell entry gives its element: material angle and system, offset, thickness flag
// and corner thicknesses (words numbered from 1).
struct ShellData
{
    bool has = false;
    double theta = 0.0, zoffs = 0.0;
    int tflag = 0, mcid = -1;
    double t[4] = {0, 0, 0, 0};
};

// Word positions of a shell record code: theta, zoffs, thickness flag, material system (0:
// none, or only with the second length state), and whether the flag and system need it.
bool ShellWords(int code, int variant, int* theta, int* zoffs, int* tflag, int* mcid, int* longer)
{
    *mcid = 0;
    *longer = 0;
    switch (code) {
    case 177:
    case 367:
        *theta = 7, *zoffs = 8, *tflag = 10, *mcid = 15, *longer = 14;
        return true;
    case 282:
    case 385:
        *theta = 6, *zoffs = 7, *tflag = 10, *mcid = 14, *longer = 13;
        return true;
    case 326:
        *theta = 15, *zoffs = 16, *tflag = 17, *mcid = 18, *longer = 17;
        return true;
    case 327:
        *theta = 9, *zoffs = 10, *tflag = 14, *mcid = 15, *longer = 14;
        return true;
    default:
        break;
    }
    if (variant != 7)
        return false;
    switch (code) {
    case 1691:
    case 9953:
        *theta = 6, *tflag = 10, *zoffs = 7;
        return true;
    case 1692:
    case 9954:
        *theta = 7, *tflag = 10, *zoffs = 8;
        return true;
    case 1693:
    case 9955:
        *theta = 9, *tflag = 14, *zoffs = 10;
        return true;
    case 1694:
    case 9956:
        *theta = 15, *tflag = 17, *zoffs = 16;
        return true;
    default:
        return false;
    }
}

// The word of the material angle of a plane or axisymmetric record code; 0 none.
int PlaneAngleWord(int code, int variant, int numnode)
{
    if (code == 107)
        return numnode + 3;
    if (variant != 7)
        return 0;
    if (code == 984 || code == 985)
        return 7;
    if (code == 986 || code == 987)
        return 11;
    if ((code >= 980 && code <= 983) || (code >= 996 && code <= 999))
        return numnode + 3;
    if (code >= 9901 && code <= 9904)
        return numnode + 4;
    return 0;
}

// The words from word `from` (1-based) up to the first 0, at most `most`, appended to the
// list; how many.
int WordsUpToZero(const Entry& e, int from, int most, int* list, int at)
{
    int n = 0;
    while (n < most && from + n <= e.n && e.w[from + n - 1] != 0) {
        list[at + n] = e.w[from + n - 1];
        ++n;
    }
    return n;
}

// The patch topology of n nodes: a triangle or quadrilateral of 3, 4 (linear) or 6, 8
// (quadratic) nodes, else n points.
void PatchShape(int n, int* shape, int* order)
{
    if (n == 3 || n == 6)
        *shape = VIS_SHAPE_TRI;
    else if (n == 4 || n == 8)
        *shape = VIS_SHAPE_QUAD;
    else
        *shape = n > 0 ? VIS_SHAPE_POINT : VIS_SHAPE_NONE;
    *order = n == 6 || n == 8 ? 3 : n == 3 || n == 4 ? 2 : n > 0 ? 1 : 0;
}

// What a connector entry makes: its node list, topology and patches.
struct Connector
{
    bool handled = false;
    bool patch = false;
    int nA = 0, nB = 0;
    int endA = 0, endB = 0;
};

// The slots of one side of a connector of the grid-bit form: four groups of three words from
// word `from`: a count and up to eight 6-bit slot numbers in the two further words, four to a
// word, low bits first. Slot s (1 to 32) stands for word s + 8; slots outside, and groups
// counting more than eight, are passed over.
int SlotNodes(const Entry& e, int from, int* list, int at)
{
    bool used[33] = {false};
    for (int g = 0; g < 4; ++g) {
        const int head = from + 3 * g;
        if (head + 2 > e.n)
            break;
        const int count = e.w[head - 1];
        if (count < 0 || count > 8)
            continue;
        for (int k = 0; k < count; ++k) {
            const unsigned word = static_cast<unsigned>(e.w[head + k / 4]);
            const int slot = static_cast<int>((word >> (6 * (k % 4))) & 63u);
            if (slot >= 1 && slot <= 32)
                used[slot] = true;
        }
    }
    int n = 0;
    for (int s = 1; s <= 32; ++s)
        if (used[s] && s + 8 <= e.n)
            list[at + n++] = e.w[s + 7];
    return n;
}

// Connector elements (welds and fasteners): the nodes of their patches in place of the
// row's defaults. The list holds 64 nodes.
Connector ConnectorNodes(const vdm_NASLib* lib, int code, const Entry& e, int* nodes, int* count, int* shape,
                         int* maxi)
{
    Connector c;
    auto W = [&](int n) { return n >= 1 && n <= e.n ? e.w[n - 1] : 0; };
    auto patches = [&](int nA, int nB) {
        c.handled = c.patch = true;
        c.nA = nA;
        c.nB = nB;
        c.endA = W(5);
        c.endB = W(6);
        *count = nA + nB;
        *shape = VIS_SHAPE_POINT;
        *maxi = *count;
    };
    auto line = [&](int a, int b) {
        c.handled = true;
        nodes[0] = a;
        nodes[1] = b;
        *count = 2;
        *shape = VIS_SHAPE_LINE;
        *maxi = 2;
    };
    const bool connector = code == 559 || code == 562 || code == 564 || code == 565 || code == 566 ||
                           ((code == 569 || code == 607) && lib->variant == 2);
    if (!connector)
        return c;
    std::memset(nodes, 0, 64 * sizeof(int));
    if (code == 559 || code == 562 || code == 564) {
        const int format = W(4);
        if (format == 0 || format == 100) {
            const int n = W(7);
            int a = n / 10, b = n % 10;
            if (n < 0 || a > 8)
                return c;
            int at = 0;
            if (a == 0) {
                if (W(5) != 0)
                    nodes[at++] = W(5);
            } else {
                for (int k = 0; k < a; ++k)
                    nodes[at++] = W(9 + k);
            }
            a = at;
            if (b == 0) {
                if (W(6) != 0)
                    nodes[at++] = W(6);
            } else {
                for (int k = 0; k < b && k < 8; ++k)
                    nodes[at++] = W(17 + k);
            }
            b = at - a;
            if (at > 0)
                patches(a, b);
        } else if (format == 1) {
            c.handled = true;
            if (W(5) != 0) {
                nodes[0] = W(5);
                nodes[1] = W(6);
                *count = 2;
                *shape = VIS_SHAPE_LINE;
                *maxi = 0;
            } else {
                nodes[0] = W(3);
                *count = 1;
                *shape = VIS_SHAPE_POINT;
                *maxi = 1;
            }
        } else if (format == 2) {
            line(W(5), W(6));
        }
        return c;
    }
    if (code == 565 || code == 566) {
        const int a = WordsUpToZero(e, 9, 8, nodes, 0);
        const int b = WordsUpToZero(e, 17, 8, nodes, a);
        if (a + b > 0)
            patches(a, b);
        return c;
    }
    if ((code == 569 || code == 607) && lib->variant == 2) {
        int a = 0, b = 0;
        if (W(3) != -1) {
            if (W(24) != 0 || W(25) == 0) {
                if (W(7) != 0) {
                    a = SlotNodes(e, 52, nodes, 0);
                    b = SlotNodes(e, 64, nodes, a);
                } else {
                    const int na = W(52), nb = W(64);
                    for (int k = 0; k < na && k < 11; ++k)
                        nodes[a++] = W(53 + k);
                    for (int k = 0; k < nb && k < 18; ++k)
                        nodes[a + b++] = W(65 + k);
                }
            } else {
                a = WordsUpToZero(e, 9, 16, nodes, 0);
                b = WordsUpToZero(e, 25, 16, nodes, a);
            }
        }
        if (a + b > 0)
            patches(a, b);
        else if (W(3) == -1)
            line(W(9), W(10));
        else
            line(W(5), W(6));
    }
    return c;
}

// OUTPUT2 surface types of CHBDYG (3 REV, 4 AREA3, 5 AREA4, 7 AREA6, 8 AREA8) as the
// surface builder's.
int SurfaceType(int type)
{
    switch (type) {
    case 3:
        return VDM_NASFIL_SURF_REV;
    case 4:
        return VDM_NASFIL_SURF_AREA3;
    case 5:
        return VDM_NASFIL_SURF_AREA4;
    case 7:
        return VDM_NASFIL_SURF_AREA6;
    case 8:
        return VDM_NASFIL_SURF_AREA8;
    default:
        return 0;
    }
}

// Element record rows by their place in the element table.
enum { kRowCELAS1 = 8, kRowCMASS1 = 12, kRowCDAMP1 = 16, kRowCONM1 = 31, kRowCONM2 = 32, kRowCONROD = 33,
       kRowCBEAR = 107, kRowCHBDYE = 37, kRowCRBE3 = 84, kRowCRBE1 = 85 };
// Subclass of boundary elements made of surfaces and faces.
enum { kBoundarySubclass = 6 };
// Model dataset flags of connector patches.
enum { kElemTwoD = 0x20, kElemEndTopologies = 0x40, kElemEndConnections = 0x80 };

// Reports a builder's failure code as the reader's.
void Built(vdm_NASLib* lib, int code, const char* what)
{
    if (code != 0 && !lib->ierr)
        Fail(lib, code, what);
}

// A rigid element whose nodes follow its entry as a stream, read to the stream's end:
// CRBE1 2-word pieces (-4 and -2 passed over, -3 starts passing over every later piece, -1
// ends; the first word of every other piece is a node); CRBE3 word 3 of the entry, then
// single words (-1 starts a group whose first two words are passed over and whose further
// words are nodes, -2 starts passing over, -3 ends). The element is the point set of them.
bool RigidStream(vdm_NASLib* lib, int row, const Entry& e, int& st, int* eof)
{
    int* nodes = nullptr;
    int n = 0, room = 0;
    auto add = [&](int id) {
        if (n == room) {
            const int more = room ? 2 * room : 64;
            int* grown = static_cast<int*>(vsy_ReallocArray(nodes, more, sizeof(int)));
            if (!grown) {
                Fail(lib, SYS_ERROR_MEMORY, "Rigid element");
                return false;
            }
            nodes = grown;
            room = more;
        }
        nodes[n++] = id;
        return true;
    };
    bool ok = true;
    if (row == kRowCRBE3 && e.n >= 3)
        ok = add(e.w[2]);
    bool skipping = false;
    int ingroup = -1;
    while (ok && st == 0 && !*eof) {
        Entry piece;
        const int size = row == kRowCRBE1 ? 2 : 1;
        if (ReadMore(lib, piece, size, &st, eof) < size || *eof)
            break;
        const int w = piece.w[0];
        if (row == kRowCRBE1) {
            if (w == -1)
                break;
            if (w == -3)
                skipping = true;
            if (skipping || w == -4 || w == -2)
                continue;
            ok = add(w);
        } else {
            if (w == -3)
                break;
            if (w == -1) {
                ingroup = 0;
                continue;
            }
            if (w == -2)
                skipping = true;
            if (skipping || ingroup < 0 || ingroup++ < 2)
                continue;
            ok = add(w);
        }
    }
    if (ok && n > 0 && !*eof) {
        if (lib->numelems == 0x7FFFFFFF) {
            Fail(lib, SYS_ERROR_OVERFLOW, "Too many elements");
        } else {
            const int index = lib->numelems + 1;
            vis_IdTranSetId(lib->elemids, index, e.w[0]);
            vis_IdTranSetId(lib->elemids2, index, e.w[0]);
            vdm_NASFil_DefElem(lib->connect, index, row, e.w[0], 0, 0, VIS_SHAPE_POINT, n, 0, 0, nodes);
            lib->numelems = index;
        }
    }
    vsy_Free(nodes);
    return !lib->ierr && !*eof;
}

// The element classes a GEOM2 record group brings into the model.
void NoteRowKind(vdm_NASLib* lib, const vdm_NASFilElemRow& row)
{
    const int kind = row.kind;
    if (kind == 1 || kind == 2 || kind == 7)
        lib->elemkinds[kind] = 1;
    if (kind == 4 && row.special != 1)
        lib->elemkinds[4] = 1;
    if (kind == 5 || (kind == 4 && row.special == 1))
        lib->elemkinds[5] = 1;
    if (kind == VDM_NASFIL_KIND_BOUNDARY && row.special == 37)
        lib->elemkinds[0] = 1;
    if (row.csys != 0)
        lib->hasdefaultsys = 1;
    if (row.code == 218)
        lib->hasbush1d = 1;
}

} // namespace

void vdm_NASLib_ReadGEOM2(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    int key = 0, prec = 0, len = 0, status = 0;
    // CHBDYE entries (id, element, side), kept until the block's elements exist.
    int* faces = nullptr;
    int numfaces = 0, roomfaces = 0;
    struct Release
    {
        int*& p;
        ~Release() { vsy_Free(p); }
    } release{faces};
    while (!lib->ierr && ReadKey(lib, &key, &prec, &len, &status, eof)) {
        if (key == 65535)
            continue;
        if (key == 105) {
            ForEachEntry(lib, len > 0 ? len : 1, status, eof, [&](Entry& e, int&) {
                if (lib->gridsource != 2)
                    vdm_NASLib_AddScalarPoints(lib, 1, e.w);
                return !lib->ierr;
            });
            continue;
        }
        const int r = RowOfCode(key, lib->variant);
        if (r < 0) {
            if (status == 0)
                FinishRecord(lib, &status, eof);
            if (*eof)
                return;
            continue;
        }
        const vdm_NASFilElemRow& row = vdm_NASFil_ElemTable[r];
        int length = len;
        ShellStates states;
        if (len > 0) {
            states.first = states.second = 1;
        } else {
            length = row.words;
            if (lib->variant == 2 && row.code >= 9977 && row.code <= 9984)
                length += 2;
            if (lib->variant == 7 && lib->version >= 6.0f && (row.code == 559 || row.code == 564))
                length += 4;
            if (lib->variant == 7 && lib->version >= 13.0f && row.code == 986)
                length += 8;
        }
        if (row.twod != 0) {
            // Plane and axisymmetric elements make the model two-dimensional; the first of
            // them gives its planar kind.
            lib->dimension = 2;
            if (lib->twodkind == 0) {
                lib->twodkind = row.twod;
                if (lib->gprop)
                    vis_GPropSetValuei(lib->gprop, 1, row.twod);
                if (row.twod == 1 || row.twod == 3)
                    lib->elemflags |= kElemTwoD;
            }
        }
        NoteRowKind(lib, row);
        int numnode = 0;
        vis_ShapeNumNode(row.shape, row.maxi, row.maxj, 0, &numnode);
        const bool shellKey = row.code == 177 || row.code == 282 || row.code == 367 || row.code == 385;
        const bool quadraticShellKey = row.code == 326 || row.code == 327;
        ForEachEntry(lib, length, status, eof, [&](Entry& e, int& st) {
            if (states.first < 0 && shellKey) {
                states.first = 0;
                std::int64_t look[kMaxEntry + 2] = {0};
                int m = 0, ps = 0;
                vdm_NASLibioPeekl(lib->io, look, length + 2, &m, &ps);
                if (st == 0 && ShellEntryLonger(lib, e, numnode, look, m, length)) {
                    // The entry read so far lacks its last word; the record may end with it.
                    if (ReadMore(lib, e, 1, &st, eof) < 1)
                        return false;
                    ++length;
                    states.first = states.second = 1;
                }
            } else if (quadraticShellKey && st == 0 && (states.first < 0 || states.second < 0)) {
                const int extra = QuadraticShellExtra(lib, states, row.words);
                if (extra > 0) {
                    if (length + extra > kMaxEntry || ReadMore(lib, e, extra, &st, eof) < extra)
                        return false;
                    length += extra;
                }
            }
            if ((row.code == 559 || row.code == 564) && st == 0 &&
                (lib->variant == 2 || (lib->variant == 7 && lib->version < 6.0f))) {
                // A word after the entry that cannot begin the next one belongs to this one.
                int look[1] = {0}, m = 0, ps = 0;
                vdm_NASLibioPeek(lib->io, look, 1, &m, &ps);
                if (m == 1 && (look[0] < 1 || look[0] > 499999999) && e.n < kMaxEntry) {
                    if (ReadMore(lib, e, 1, &st, eof) < 1 || *eof)
                        return false;
                    states.second = 1;
                }
            }
            // Word n (from 1) of the entry as an integer and as a real.
            auto W = [&](int n) { return n >= 1 && n <= e.n ? e.w[n - 1] : 0; };
            auto F = [&](int n) { return n >= 1 && n <= e.n ? Real(lib, e, n - 1, 1) : 0.0; };
            int id = e.w[0], pid = e.w[1], mid = 0, first = 2;
            if (r == kRowCONM1 || r == kRowCONM2) {
                pid = 0;
                first = 1;
            } else if (r == kRowCONROD) {
                pid = 0;
                first = 1;
                mid = e.w[3];
            } else if (row.code == 11 || (lib->variant == 7 && row.kind == 12)) {
                pid = 0;
                first = 1;
            } else if (r >= kRowCELAS1 && r <= 19 && (r - kRowCELAS1) % 2 == 1) {
                pid = 0;
            } else if (row.code == 107) {
                mid = e.w[1];
                pid = 0;
            } else if (r == 87 || r == 88) {
                first = 3;
            } else if (r == 114 || (lib->variant == 7 && r >= 141 && r <= 144)) {
                pid = 0;
                first = 1;
            } else if (r >= 145 && r <= 147) {
                pid = 0;
                first = 4;
            }
            if (r == kRowCRBE3 || r == kRowCRBE1)
                return RigidStream(lib, r, e, st, eof);
            if (row.code == 405) {
                // Boundary faces of elements: made once every element of the block exists.
                if (numfaces == roomfaces) {
                    const int more = roomfaces ? 2 * roomfaces : 64;
                    int* grown = static_cast<int*>(vsy_ReallocArray(faces, 3 * static_cast<std::int64_t>(more), sizeof(int)));
                    if (!grown) {
                        Fail(lib, SYS_ERROR_MEMORY, "CHBDYE");
                        return false;
                    }
                    faces = grown;
                    roomfaces = more;
                }
                faces[3 * numfaces] = W(1);
                faces[3 * numfaces + 1] = W(2);
                faces[3 * numfaces + 2] = W(3);
                ++numfaces;
                return true;
            }
            int nodes[64] = {0};
            int count = numnode > 64 ? 64 : numnode;
            for (int k = 0; k < count && first + k < e.n; ++k)
                nodes[k] = e.w[first + k];
            if ((row.kind == VDM_NASFIL_KIND_SPRING && (row.special == 0 || row.special == 4)) ||
                (row.kind == VDM_NASFIL_KIND_MASS && row.special == 0)) {
                vdm_NASLib_AddScalarPoints(lib, count, nodes);
                if (lib->ierr)
                    return false;
            }
            int shape = row.shape, maxi = row.maxi, maxj = row.maxj, maxk = 0, variant = row.variant;
            // A quadratic quadrilateral without its centre node is the eight-node one.
            if (row.kind == VDM_NASFIL_KIND_SOLID && shape == 3 && maxi == 3 && maxj == 3 && nodes[8] == 0) {
                maxj = 0;
                variant = 0;
            }
            if (row.code == 565 || row.code == 566)
                mid = 0;
            const Connector conn = ConnectorNodes(lib, row.code, e, nodes, &count, &shape, &maxi);
            if (conn.handled) {
                maxj = 0;
                variant = 0;
            }
            bool boundary = false;
            if (row.code == 406 || row.code == 407) {
                // Heat boundary surfaces (grids from word 9 up to a 0) and points or lines
                // (grids 6 and 7, a mid node in word 11); a type without a topology makes none.
                int grids[8] = {0};
                int made = 0;
                if (row.code == 406) {
                    const int n = WordsUpToZero(e, 9, 8, grids, 0);
                    const int type = SurfaceType(W(3));
                    made = type ? vdm_NASFil_SurfTopo(1, type, n, grids, &shape, &maxi, &maxj, &maxk, nodes) : 0;
                } else {
                    const int n = WordsUpToZero(e, 6, 2, grids, 0);
                    const int type = W(3) == 1 || W(3) == 2 ? W(3) : 0;
                    made = type ? vdm_NASFil_PointLineTopo(1, type, n, grids, W(11), &shape, &maxi, &maxj, nodes) : 0;
                }
                if (made == 0)
                    return true;
                count = made;
                variant = 0;
                boundary = true;
            }
            int existing = 0;
            vis_IdTranIndex(lib->elemids, id, &existing);
            if (existing != 0) {
                int s = 0, i = 0, j = 0, k = 0, kind = 0;
                vis_ConnectTopology(lib->connect, existing, &s, &i, &j, &k);
                vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CLASS, 1, &existing, &kind);
                // A boundary element keeps its id beside the element that comes with it.
                if (kind != VDM_NASFIL_KIND_BOUNDARY) {
                    if (s == shape)
                        return true;
                    vis_IdTranSetId(lib->elemids2, existing, 0);
                }
            }
            if (lib->numelems == 0x7FFFFFFF) {
                Fail(lib, SYS_ERROR_OVERFLOW, "Too many elements");
                return false;
            }
            const int index = lib->numelems + 1;
            int ordered[64] = {0};
            if (boundary || conn.handled)
                std::memcpy(ordered, nodes, sizeof ordered);
            else
                vdm_ConnMapApply(lib->connmap, count, shape, variant, nodes, ordered);
            vis_IdTranSetId(lib->elemids, index, id);
            vis_IdTranSetId(lib->elemids2, index, id);
            // Results of heat boundary elements find them by their id even where another
            // element shares it.
            if (boundary || row.special == kBoundarySubclass)
                vis_IdTranSetId(lib->elemids3, index, id);
            vdm_NASFil_DefElem(lib->connect, index, r, id, mid, pid, shape, maxi, maxj, maxk, ordered);
            lib->numelems = index;
            // Fluid elements and structural ones: the grid-point scanners split their points by them.
            if (row.code >= 9991 && row.code <= 9993)
                ++lib->numacoustic;
            else
                ++lib->numstructural;
            if (row.kind == VDM_NASFIL_KIND_SOLID || row.kind == VDM_NASFIL_KIND_SHELL) {
                // The builder drops missing mid-side nodes: its topology says what was made.
                int ts = 0, ti = 0, tj = 0, tk = 0;
                vis_ConnectTopology(lib->connect, index, &ts, &ti, &tj, &tk);
                if (ti == 3)
                    lib->hasquadratic = 1;
            }
            if (boundary)
                vis_ConnectSetElemAssoc(lib->connect, VDM_NASFIL_ASSOC_SPECIAL, index, kBoundarySubclass);
            if (lib->dimension == 2 && row.twod != 0)
                vis_ConnectSetElemAssoc(lib->connect, VDM_NASFIL_ASSOC_TWOD, index, row.twod);
            if (conn.patch) {
                int shapeA = 0, orderA = 0, shapeB = 0, orderB = 0;
                PatchShape(conn.nA, &shapeA, &orderA);
                PatchShape(conn.nB, &shapeB, &orderB);
                vdm_NASFil_SetWeld(lib->connect, index, shapeA, orderA, shapeB, orderB, conn.endA, conn.endB);
                lib->elemflags |= kElemEndTopologies;
                lib->hasconnector = 1;
                if (conn.endA != 0 || conn.endB != 0)
                    lib->elemflags |= kElemEndConnections;
            }

            // End offsets of bars and beams.
            if (row.code == 180 || row.code == 261) {
                const int at = row.code == 180 ? 11 : 13;
                const double a[3] = {F(at), F(at + 1), F(at + 2)}, b[3] = {F(at + 3), F(at + 4), F(at + 5)};
                Built(lib, vdm_NASFil_AddBeamOffsets(&lib->beamoffsets, index, a, b), "Offsets");
            }
            // Orientation of line elements: a system, a vector or a node.
            if (row.csys == -4) {
                int g0 = 0, cid = 0;
                double v[3] = {0.0, 0.0, 0.0};
                auto vector = [&](int at) {
                    for (int k = 0; k < 3; ++k)
                        v[k] = F(at + k);
                };
                if (row.code == 60 || row.code == 180 || row.code == 298) {
                    const int flag = W(8);
                    if (flag == -1)
                        cid = W(9);
                    else if (flag == 0 || flag == 1)
                        vector(5);
                    else if (flag == 2)
                        g0 = W(5);
                } else if (row.code == 104) {
                    const int flag = W(8);
                    if (flag == 0 || flag == 1) {
                        if (W(9) < 0)
                            vector(5);
                        else
                            cid = W(9);
                    } else if (flag == 2) {
                        g0 = W(5);
                    }
                } else if (row.code == 261) {
                    if (W(10) == 0 || W(10) == 1)
                        vector(7);
                    else
                        g0 = W(7);
                }
                Built(lib, vdm_NASFil_SetBeamOrient(&lib->beamorients, lib->connect, index, g0, v, cid),
                         "Orientation");
                if (g0 != 0) {
                    lib->elemflags |= 0x1000;
                    lib->hasorientgrid = 1;
                }
            }
            // Material angle of plane and axisymmetric elements.
            bool angled = false;
            if (const int at = PlaneAngleWord(row.code, lib->variant, numnode)) {
                const double angle = F(at);
                if (angle != 0.0) {
                    Built(lib, vdm_NASFil_SetMatOrient(&lib->matorients, lib->connect, index, -1, angle),
                             "Material angle");
                    lib->elemflags |= 0x4 | 0x8;
                    angled = true;
                }
            }
            // Shells: thickness, offset, material angle or system.
            int wt = 0, wz = 0, wf = 0, wm = 0, longer = 0;
            if (row.kind == VDM_NASFIL_KIND_SHELL && ShellWords(row.code, lib->variant, &wt, &wz, &wf, &wm, &longer)) {
                double theta = F(wt);
                const double zoffs = F(wz);
                int tflag = 0, mcid = -1;
                if (wm == 0)
                    tflag = W(wf);
                else if (states.second == 1 && e.n > longer) {
                    tflag = W(wf);
                    mcid = W(wm);
                }
                if (mcid == -1 && theta >= 512.0) {
                    // The angle word holds a material system.
                    // An angle beyond any system id names none.
                    const double system = std::floor(theta / 512.0) - 1.0;
                    mcid = system < 2147483647.0 ? static_cast<int>(system) : -1;
                    theta = 0.0;
                }
                double t[4];
                const bool triangle = row.shape == 2;
                for (int k = 0; k < 4; ++k) {
                    t[k] = F(11 + (triangle && k == 3 ? 2 : k));
                    if (t[k] < 0.0)
                        t[k] = 0.0;
                }
                if (zoffs != 0.0)
                    lib->shelloffset = 1;
                Built(lib, vdm_NASFil_AddShellThick(&lib->shellthick, index, tflag, t, zoffs), "Thickness");
                Built(lib, vdm_NASFil_SetMatOrient(&lib->matorients, lib->connect, index, mcid, theta),
                         "Material angle");
                if (mcid >= 0 || theta != 0.0) {
                    lib->elemflags |= 0x4 | 0x8;
                    angled = true;
                }
            }
            if (!angled && lib->hasdefaultmcid) {
                Built(lib, vdm_NASFil_SetMatOrient(&lib->matorients, lib->connect, index, lib->defaultmcid, 0.0),
                         "Material angle");
                lib->elemflags |= 0x4 | 0x8;
            }
            // Properties the elements carry themselves.
            if (r == kRowCONROD) {
                Built(lib, vdm_NASFil_PropCONROD(lib->propdict, lib->scalarprops, lib->connect, mid, F(5), F(6), F(7), F(8)),
                         "CONROD");
            } else if (r == kRowCONM1) {
                double terms[21];
                for (int k = 0; k < 21; ++k)
                    terms[k] = F(4 + k);
                Built(lib, vdm_NASFil_PropCONM1(lib->propdict, lib->scalarprops, lib->connect, terms), "CONM1");
                if (W(3) != 0)
                    vis_ConnectSetElemAssoc(lib->connect, 4, index, W(3));
            } else if (r == kRowCONM2) {
                const double offset[3] = {F(5), F(6), F(7)};
                // The inertia tensor as the kit holds it: I11, I22, I33, then the products of
                // inertia negated in the order xy, yz, zx.
                const double inertia[6] = {F(8), F(10), F(13), -F(9), -F(12), -F(11)};
                Built(lib, vdm_NASFil_PropCONM2(lib->propdict, lib->scalarprops, lib->connect, F(4), offset, inertia),
                         "CONM2");
                if (W(3) != 0)
                    vis_ConnectSetElemAssoc(lib->connect, 4, index, W(3));
            } else if (r >= kRowCELAS1 && r <= 19 && (r - kRowCELAS1) % 4 != 2) {
                // The first, second and fourth member of each scalar family; the first two
                // give the components in words 5 and 6, the second and fourth the value in
                // word 2.
                const int member = (r - kRowCELAS1) % 4;
                const int c1 = member < 2 ? W(5) : 0, c2 = member < 2 ? W(6) : 0;
                const int ppid = member == 0 ? pid : 0;
                const double value = member == 0 ? 0.0 : F(2);
                const int family = r < kRowCMASS1 ? 0 : r < kRowCDAMP1 ? 1 : 2;
                if (family == 0)
                    Built(lib,
                             vdm_NASFil_PropSpring(lib->propdict, lib->scalarprops, lib->connect, r, ppid, value,
                                                   member == 1 ? F(7) : 0.0, member == 1 ? F(8) : 0.0, c1, c2),
                             "Spring");
                else if (family == 1)
                    Built(lib, vdm_NASFil_PropMass(lib->propdict, lib->scalarprops, lib->connect, r, ppid, value, c1, c2),
                             "Mass");
                else
                    Built(lib,
                             vdm_NASFil_PropDamper(lib->propdict, lib->scalarprops, lib->connect, r, ppid, value, c1, c2),
                             "Damper");
            }
            return !lib->ierr;
        });
        if (*eof)
            return;
    }
    // Each CHBDYE is the side of its element: the face (or edge) as a band of its nodes.
    for (int f = 0; f < numfaces && !lib->ierr; ++f) {
        const int id = faces[3 * f], eid = faces[3 * f + 1] < 0 ? -faces[3 * f + 1] : faces[3 * f + 1];
        int owner = 0;
        if (eid > 0)
            vis_IdTranIndex(lib->elemids, eid, &owner);
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, nodes[VDM_NASFIL_SIDE_NODES];
        if (owner == 0 ||
            vdm_NASFil_FaceTopo(lib->connect, 1, owner, faces[3 * f + 2], &shape, &maxi, &maxj, &maxk, nodes) == 0)
            continue;
        if (lib->numelems == 0x7FFFFFFF) {
            Fail(lib, SYS_ERROR_OVERFLOW, "Too many elements");
            return;
        }
        const int index = lib->numelems + 1;
        vis_IdTranSetId(lib->elemids, index, id);
        vis_IdTranSetId(lib->elemids2, index, id);
        vis_IdTranSetId(lib->elemids3, index, id);
        vdm_NASFil_DefElem(lib->connect, index, kRowCHBDYE, id, 0, 0, shape, maxi, maxj, maxk, nodes);
        vis_ConnectSetElemAssoc(lib->connect, VDM_NASFIL_ASSOC_SPECIAL, index, kBoundarySubclass);
        lib->numelems = index;
    }
}

namespace {

float Float(const vdm_NASLib* lib, const Entry& e, int i)
{
    return static_cast<float>(Real(lib, e, i, 1));
}

// Reads count more fields of the current record onto the entry: one word each, but in a
// double-precision group of a file of 4-byte words (dbl) each real field (bit k of reals for
// the k-th field of this call) takes two words, and the entry is then laid out field by
// field. false at the record's end or on a failure.
bool ReadFields(vdm_NASLib* lib, Entry& e, int count, const Layout& reals, bool dbl, int* status, int* eof)
{
    if (!dbl)
        return ReadMore(lib, e, count, status, eof) == count && !*eof;
    if (e.n + count > kMaxEntry)
        return false;
    e.fields = true;
    for (int k = 0; k < count; ++k) {
        Entry raw;
        const int words = reals.test(k) ? 2 : 1;
        if (ReadMore(lib, raw, words, status, eof) < words || *eof)
            return false;
        e.w[e.n] = words == 2 ? 0 : raw.w[0];
        e.d[e.n] = words == 2 ? Real(lib, raw, 0, 2) : 0.0;
        ++e.n;
    }
    return true;
}

// Laminates of the current record: an 8-word head, then plies up to a first word of -1.
// PCOMP (form 0): id, ply count (negative: a symmetric laminate), z0, nsm; plies of 4 words
// (material, thickness, angle, output flag), as many as the count gives when it is not 0.
// PCOMPG (form 1): the same head, plies of 5 words led by the global ply id. PCOMPG1 (form
// 2): id, z0 3, nsm 4, plies of 8 words (ply id, material, thickness, angle, ...). PCOMPS
// (form 3): id, the material system 2 and the stacking direction 3 (-1 meaning 13), plies
// as PCOMPG1, a solid laminate. Plies are kept as they are read, never sized from a count.
void ReadPCOMP(vdm_NASLib* lib, int form, bool dbl, int* status, int* eof)
{
    int room = 0, n = 0;
    int* mids = nullptr;
    int* plyids = nullptr;
    double* thick = nullptr;
    double* angles = nullptr;
    auto grow = [&]() {
        const int more = room ? 2 * room : 16;
        int* m = static_cast<int*>(vsy_ReallocArray(mids, more, sizeof(int)));
        if (m)
            mids = m;
        int* p = static_cast<int*>(vsy_ReallocArray(plyids, more, sizeof(int)));
        if (p)
            plyids = p;
        double* t = static_cast<double*>(vsy_ReallocArray(thick, more, sizeof(double)));
        if (t)
            thick = t;
        double* a = static_cast<double*>(vsy_ReallocArray(angles, more, sizeof(double)));
        if (a)
            angles = a;
        if (!m || !p || !t || !a)
            return false;
        room = more;
        return true;
    };
    const int plywords = form == 0 ? 4 : form == 1 ? 5 : 8;
    const int first = form == 0 ? 0 : 1; // the material's word in a ply
    const char* const name = form == 0 ? "PCOMP" : form == 1 ? "PCOMPG" : form == 2 ? "PCOMPG1" : "PCOMPS";
    while (*status == 0 && !lib->ierr) {
        // Of a PCOMP or PCOMPG head z0, nsm, sb, tref and ge are reals.
        Entry head;
        if (!ReadFields(lib, head, 8, Layout(0xdcu), dbl, status, eof))
            break;
        const int pid = head.w[0], count = form == 0 ? head.w[1] : 0;
        const double z0 = Float(lib, head, 2), nsm = Float(lib, head, 3);
        if (form == 0 && lib->variant == 6 && count == 0)
            continue;
        const int want = count < 0 ? -count : count;
        n = 0;
        bool ok = true;
        while (*status == 0 && (count == 0 || n < want)) {
            Entry ply;
            if (ReadMore(lib, ply, 1, status, eof) < 1 || *eof) {
                ok = false;
                break;
            }
            if (count == 0 && ply.w[0] == -1)
                break;
            // After the ply's first word: its thickness and angle are reals.
            if (!ReadFields(lib, ply, plywords - 1, Layout(form == 0 ? 0x3u : 0x6u), dbl, status, eof)) {
                ok = false;
                break;
            }
            if (n == room && !grow()) {
                Fail(lib, SYS_ERROR_MEMORY, name);
                ok = false;
                break;
            }
            plyids[n] = form == 0 ? 0 : ply.w[0];
            mids[n] = ply.w[first];
            thick[n] = Float(lib, ply, first + 1);
            angles[n] = Float(lib, ply, first + 2);
            ++n;
        }
        if (!ok)
            break;
        if (n == 0) {
            if (form == 0)
                break;
            continue;
        }
        if (count < 0) {
            // A symmetric laminate: the plies again in reverse order.
            while (room < 2 * n)
                if (!grow()) {
                    Fail(lib, SYS_ERROR_MEMORY, name);
                    n = 0;
                    break;
                }
            for (int k = 0; k < n; ++k) {
                mids[2 * n - 1 - k] = mids[k];
                thick[2 * n - 1 - k] = thick[k];
                angles[2 * n - 1 - k] = angles[k];
                plyids[2 * n - 1 - k] = plyids[k];
            }
            n *= 2;
        }
        if (n == 0)
            break;
        double total = 0.0;
        for (int k = 0; k < n; ++k)
            total += thick[k];
        if (form == 3) {
            const int psdir = head.w[2] == -1 ? 13 : head.w[2];
            Built(lib,
                  vdm_NASFil_DefPCOMP(lib->propdict, 1, pid, 1, total, 0.0, 0.0, n, plyids, mids, thick, angles,
                                      head.w[1], psdir),
                  name);
            continue;
        }
        const double bottom = z0 == 0.0 ? -total / 2.0 : z0;
        Built(lib,
              vdm_NASFil_DefPCOMP(lib->propdict, 2, pid, form, total, total / 2.0 + bottom, nsm, n,
                                  form == 0 ? nullptr : plyids, mids, thick, angles, 0, 0),
              name);
    }
    vsy_Free(mids);
    vsy_Free(plyids);
    vsy_Free(thick);
    vsy_Free(angles);
    if (*status == 0 && !*eof)
        FinishRecord(lib, status, eof);
}

// One word of the current record; false at its end or on a failure.
bool NextWord(vdm_NASLib* lib, int* w, double* d, int* status, int* eof)
{
    if (*status != 0 || *eof)
        return false;
    Entry e;
    if (ReadMore(lib, e, 1, status, eof) < 1 || *eof)
        return false;
    *w = e.w[0];
    if (d)
        *d = Real(lib, e, 0, 1);
    return true;
}

// The values of a PBARL or PBEAML entry after its head, up to the word -1 (or the record's
// end), into a list that grows with them. In a double-precision group of a file of 4-byte
// words (dbl) each value takes two words and the end stays the one word -1. false on a
// failure (reported).
bool SectionValues(vdm_NASLib* lib, bool dbl, double** values, int* room, int* n, int* status, int* eof)
{
    *n = 0;
    int w = 0;
    double d = 0.0;
    // Position 0 stands before the first value, as the section builder takes its values.
    for (;;) {
        if (*n + 2 > *room) {
            const int more = *room ? 2 * *room : 64;
            double* grown = static_cast<double*>(vsy_ReallocArray(*values, more, sizeof(double)));
            if (!grown) {
                Fail(lib, SYS_ERROR_MEMORY, "Section");
                return false;
            }
            *values = grown;
            *room = more;
        }
        if (!NextWord(lib, &w, &d, status, eof) || w == -1)
            return !*eof;
        if (dbl) {
            int second = 0;
            if (!NextWord(lib, &second, nullptr, status, eof))
                return !*eof;
            Entry pair;
            pair.d[0] = pair.d[1] = 0.0;
            pair.w[0] = w;
            pair.w[1] = second;
            pair.n = 2;
            d = Real(lib, pair, 0, 2);
        }
        (*values)[++*n] = d;
    }
}

// PBARL (bar) and PBEAML (beam) entries: a head of 6 words (id, material, two words, the
// section type as 8 characters), then the values up to -1: a bar's dimensions and
// non-structural mass; a beam's stations of (station, x/xb, dimensions, non-structural mass),
// end A the first, end B the first later one at x/xb 1.
void ReadSections(vdm_NASLib* lib, int beam, bool dbl, int* status, int* eof)
{
    double* values = nullptr;
    int room = 0, n = 0;
    while (*status == 0 && !lib->ierr) {
        Entry head;
        if (ReadMore(lib, head, 6, status, eof) < 6 || *eof)
            break;
        char text[9];
        if (lib->wide) {
            // An 8-byte word keeps its 4 characters in its first 4 bytes as the file holds
            // them; a byte-reversed file had the whole word reversed, which is undone here.
            for (int k = 0; k < 2; ++k) {
                std::int64_t v = 0;
                vdm_NASLibioGetValuel(lib->io, 4 + k, &v);
                unsigned char b[8];
                std::memcpy(b, &v, 8);
                if (lib->swapped)
                    std::reverse(b, b + 8);
                std::memcpy(text + 4 * k, b, 4);
            }
        } else {
            std::memcpy(text, &head.w[4], 4);
            std::memcpy(text + 4, &head.w[5], 4);
            if (lib->swapped)
                vsy_Swap4(text, 8);
        }
        text[8] = '\0';
        char name[9];
        vsy_StringCopyStrip(text, name, 8);
        if (!SectionValues(lib, dbl, &values, &room, &n, status, eof))
            break;
        const int pid = head.w[0], mid = head.w[1];
        vdm_NASFilSection a, b;
        // A beam's first station: station word and x/xb before the dimensions.
        const int skip = beam ? 2 : 0;
        vdm_NASFil_SectionDims(values + skip, n + 1 - skip, name, 0, &a);
        if (a.type < 0) {
            Built(lib,
                  vdm_NASFil_DefBeamSection(lib->propdict, beam, pid, mid, 0, nullptr, nullptr, 0.0, 0, 0, nullptr),
                  beam ? "PBEAML" : "PBARL");
            continue;
        }
        b = a;
        if (beam) {
            bool found = false;
            const int step = a.count + 2;
            for (int p = 1 + step; p + 1 <= n; p += step)
                if (std::fabs(values[p + 1] - 1.0) <= 2e-7) {
                    vdm_NASFil_SectionDims(values + p + 1, n - p, name, 0, &b);
                    found = true;
                    break;
                }
            // Without a station at 1 end B takes end A's section values alone: neither its mass
            // nor its stress points.
            if (!found) {
                b.nsm = 0.0;
                for (double& v : b.points)
                    v = 0.0;
            }
        }
        double dims[2 * VDM_NASFIL_SECTIONVALUES], nsm[2], points[16];
        vdm_NASFil_SectionEnds(&a, &b, dims, nsm, points);
        Built(lib,
              vdm_NASFil_DefBeamSection(lib->propdict, beam, pid, mid, a.type, dims, nsm, a.angle, a.param1, a.param2,
                                        points),
              beam ? "PBEAML" : "PBARL");
    }
    vsy_Free(values);
    if (*status == 0 && !*eof)
        FinishRecord(lib, status, eof);
}

// Material systems of elements: a system id and an assignment kind, then the kind's words
// up to -1, until the record ends. Kind 1 lists element ids; kind 2 stands for all
// elements (before any element exists: every element made later); kind 3 gives ranges
// (first id, then three words whose third is the last id); kind 4 ranges with a step
// (first id, then six words: the third the last id, the sixth the step).
void ReadMatSystems(vdm_NASLib* lib, int* status, int* eof)
{
    // A range names at most as many elements as the file could hold.
    const std::int64_t most = lib->io->size / 4;
    auto byId = [&](int id, int mcid) {
        if (id > 0)
            Built(lib, vdm_NASFil_SetMatOrient(&lib->matorients, lib->connect, -id, mcid, 0.0), "Material systems");
    };
    int mcid = 0, kind = 0, w = 0;
    while (!lib->ierr && NextWord(lib, &mcid, nullptr, status, eof) && NextWord(lib, &kind, nullptr, status, eof)) {
        bool ok = true;
        while (ok && !lib->ierr && NextWord(lib, &w, nullptr, status, eof) && w != -1) {
            if (kind == 1) {
                byId(w, mcid);
            } else if (kind == 2) {
                if (lib->numelems == 0) {
                    lib->hasdefaultmcid = 1;
                    lib->defaultmcid = mcid;
                } else {
                    for (int index = 1; index <= lib->numelems && !lib->ierr; ++index)
                        Built(lib, vdm_NASFil_SetMatOrient(&lib->matorients, lib->connect, index, mcid, 0.0),
                              "Material systems");
                }
            } else if (kind == 3 || kind == 4) {
                int words[6] = {0};
                const int need = kind == 3 ? 3 : 6;
                for (int k = 0; k < need && ok; ++k)
                    ok = NextWord(lib, &words[k], nullptr, status, eof);
                if (!ok)
                    break;
                const std::int64_t first = w, last = words[2], step = kind == 3 ? 1 : words[5];
                if (step < 1 || last < first || (last - first) / step >= most)
                    continue;
                for (std::int64_t id = first; id <= last && !lib->ierr; id += step)
                    byId(static_cast<int>(id), mcid);
            } else {
                ok = false;
            }
        }
        if (!ok)
            break;
    }
    lib->elemflags |= 0x4;
    if (*status == 0 && !*eof)
        FinishRecord(lib, status, eof);
}

// The next word of the record when exactly one is visible and it cannot be a property id.
bool NextIsNotAnId(vdm_NASLib* lib)
{
    int look[1] = {0}, m = 0, st = 0;
    vdm_NASLibioPeek(lib->io, look, 1, &m, &st);
    return m == 1 && (look[0] < 1 || look[0] > 499999999);
}

// PBUSH entries: 18 words (one damping for all components), or 23 or 24 words (one damping
// per component) as the group's first entry shows when the key gives no length: words
// after 18 that cannot begin the next entry belong to this one.
// In a double-precision group of a file of 4-byte words (dbl) every field after the id is a
// real of two words; a key's length counts words.
void ReadPBUSH(vdm_NASLib* lib, int len, bool dbl, int* status, int* eof)
{
    int length = len > 0 && len <= kMaxEntry ? (dbl ? 1 + (len - 1) / 2 : len) : 0;
    const Layout reals = ~Layout(0);
    while (*status == 0 && !lib->ierr) {
        Entry e;
        if (length == 0) {
            if (!ReadFields(lib, e, 18, reals << 1, dbl, status, eof))
                break;
            length = 18;
            if (*status == 0 && NextIsNotAnId(lib)) {
                if (!ReadFields(lib, e, 5, reals, dbl, status, eof))
                    break;
                length = 23;
                if (*status == 0 && NextIsNotAnId(lib)) {
                    if (!ReadFields(lib, e, 1, reals, dbl, status, eof))
                        break;
                    length = 24;
                }
            }
        } else if (!ReadFields(lib, e, length, reals << 1, dbl, status, eof)) {
            break;
        }
        double k[6], b[6], ge[6];
        for (int c = 0; c < 6; ++c) {
            k[c] = Float(lib, e, 1 + c);
            b[c] = Float(lib, e, 7 + c);
            ge[c] = Float(lib, e, length < 23 ? 13 : 13 + c);
        }
        const int at = length < 23 ? 14 : 19;
        Built(lib,
              vdm_NASFil_DefPBUSH(lib->propdict, e.w[0], k, b, ge, Float(lib, e, at), Float(lib, e, at + 1),
                                  Float(lib, e, at + 2), Float(lib, e, at + 3)),
              "PBUSH");
    }
    if (*status == 0 && !*eof)
        FinishRecord(lib, status, eof);
}

// The card of a material record code: 78 MAT2, 122 MAT3, 288 MAT8, 300 MAT9 and, of producer
// variant 7, 371 MAT11; 0 for others.
int MatMode(const vdm_NASLib* lib, int code)
{
    switch (code) {
    case 78:
        return 2;
    case 122:
        return 3;
    case 288:
        return 8;
    case 300:
        return 9;
    case 371:
        return lib->variant == 7 ? 11 : 0;
    default:
        return 0;
    }
}

} // namespace

void vdm_NASLib_ReadEPT(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    if (lib->eptread) {
        vdm_NASLib_FinishBlock(lib, eof);
        return;
    }
    int code = 0, prec = 0, len = 0, status = 0;
    vsy_Dictionary* dict = lib->propdict;
    while (!lib->ierr && ReadKey(lib, &code, &prec, &len, &status, eof)) {
        const bool single = RealWords(lib, prec) == 1;
        // reals: the fields (bit f for field f + 1) that are reals. In a double-precision
        // group of a file of 4-byte words each real takes two words: the entry is laid out
        // field by field first. Groups without a known layout are passed over.
        auto entries = [&](int length, auto fn, std::optional<Layout> layout = std::nullopt) {
            if (!single) {
                if (!layout) {
                    if (status == 0)
                        FinishRecord(lib, &status, eof);
                    return;
                }
                const Layout& reals = *layout;
                int words = length;
                for (int f = 0; f < length && f < kMaxEntry; ++f)
                    words += reals.test(f) ? 1 : 0;
                ForEachEntry(lib, len > 0 ? len : words, status, eof, [&](Entry& raw, int&) {
                    Entry e;
                    e.fields = true;
                    int at = 0;
                    for (int f = 0; f < length && at < raw.n; ++f) {
                        if (reals.test(f)) {
                            e.d[f] = Real(lib, raw, at, 2);
                            at += 2;
                        } else {
                            e.w[f] = raw.w[at];
                            e.d[f] = 0.0;
                            at += 1;
                        }
                        e.n = f + 1;
                    }
                    fn(e);
                    return !lib->ierr;
                });
                return;
            }
            ForEachEntry(lib, len > 0 ? len : length, status, eof, [&](Entry& e, int&) {
                fn(e);
                return !lib->ierr;
            });
        };
        switch (code) {
        case 281: // PSOLID
            entries(7, [&](Entry& e) {
                Built(lib, vdm_NASFil_DefProperty(dict, "PSOLID  ", e.w[0], e.w[1], 1, e.w[2], 0.0, 0.0), "PSOLID");
                if (e.w[2] > 0)
                    lib->elemflags |= 0x4;
            }, 0x0u);
            break;
        case 283: // PSHELL
            entries(11, [&](Entry& e) {
                const double z1 = Float(lib, e, 8), z2 = Float(lib, e, 9);
                // A fibre distance of (about) 1.7368e-18 stands for "not given".
                const int z1given = std::fabs(z1 - 1.7368e-18) > 2e-7;
                const int z2given = std::fabs(z2 - 1.7368e-18) > 2e-7;
                Built(lib,
                      vdm_NASFil_DefPSHELL(dict, e.w[0], e.w[1], e.w[3], e.w[5], e.w[10], Float(lib, e, 2),
                                           Float(lib, e, 7), Float(lib, e, 4), Float(lib, e, 6), z1given, z2given, z1,
                                           z2),
                      "PSHELL");
            }, 0x3d4u);
            break;
        case 29: // PROD
            entries(6, [&](Entry& e) {
                Built(lib,
                      vdm_NASFil_DefPROD(dict, e.w[0], e.w[1], Float(lib, e, 2), Float(lib, e, 3), Float(lib, e, 4),
                                         Float(lib, e, 5)),
                      "PROD");
            }, 0x3cu);
            break;
        case 30: // PTUBE
            entries(5, [&](Entry& e) {
                Built(lib,
                      vdm_NASFil_DefPTUBE(dict, e.w[0], e.w[1], Float(lib, e, 2), Float(lib, e, 3), 0.0,
                                          Float(lib, e, 4)),
                      "PTUBE");
            }, 0x1cu);
            break;
        case 42: // PSHEAR
            entries(6, [&](Entry& e) {
                Built(lib,
                      vdm_NASFil_DefPSHEAR(dict, e.w[0], e.w[1], Float(lib, e, 2), Float(lib, e, 3),
                                           Float(lib, e, 4), Float(lib, e, 5)),
                      "PSHEAR");
            }, 0x3cu);
            break;
        case 44: // PMASS
            entries(2, [&](Entry& e) { Built(lib, vdm_NASFil_DefPMASS(dict, e.w[0], Float(lib, e, 1)), "PMASS"); }, 0x2u);
            break;
        case 45: // PDAMP
            entries(2, [&](Entry& e) { Built(lib, vdm_NASFil_DefPDAMP(dict, e.w[0], Float(lib, e, 1)), "PDAMP"); }, 0x2u);
            break;
        case 46: // PELAS
            entries(4, [&](Entry& e) {
                Built(lib, vdm_NASFil_DefPELAS(dict, e.w[0], Float(lib, e, 1), Float(lib, e, 2), Float(lib, e, 3)),
                      "PELAS");
            }, 0xeu);
            break;
        case 181: // PBAR
            entries(19, [&](Entry& e) {
                // Stress points C, D, E, F (words 9 to 16), each given for both ends.
                double points[16];
                for (int p = 0; p < 4; ++p) {
                    const double y = Float(lib, e, 8 + 2 * p), z = Float(lib, e, 9 + 2 * p);
                    points[4 * p] = points[4 * p + 2] = y;
                    points[4 * p + 1] = points[4 * p + 3] = z;
                }
                Built(lib,
                      vdm_NASFil_DefPBAR(dict, e.w[0], e.w[1], Float(lib, e, 2), Float(lib, e, 3), Float(lib, e, 4),
                                         Float(lib, e, 18), Float(lib, e, 5), Float(lib, e, 16), Float(lib, e, 17),
                                         Float(lib, e, 6), points),
                      "PBAR");
            }, 0x7fffcu);
            break;
        case 262: // PBEAM
            entries(197, [&](Entry& e) {
                vdm_NASFilBeamValues v;
                std::memset(&v, 0, sizeof v);
                v.mid = e.w[1];
                // Eleven station blocks of 16 words from word 6: a block with a station word
                // gives end A at x/xb 0 and end B at x/xb 1; a later one replaces an earlier.
                for (int b = 0; b < 11; ++b) {
                    const int at = 5 + 16 * b;
                    // The station word is a real of a double-precision group.
                    if (e.fields ? e.d[at] == 0.0 : e.w[at] == 0)
                        continue;
                    const double x = Float(lib, e, at + 1);
                    const int end = x == 0.0 ? 0 : x == 1.0 ? 1 : -1;
                    if (end < 0)
                        continue;
                    v.area[end] = Float(lib, e, at + 2);
                    v.i1[end] = Float(lib, e, at + 3);
                    v.i2[end] = Float(lib, e, at + 4);
                    v.i12[end] = Float(lib, e, at + 5);
                    v.j[end] = Float(lib, e, at + 6);
                    v.nsm[end] = Float(lib, e, at + 7);
                    for (int p = 0; p < 4; ++p) {
                        v.points[p][2 * end] = Float(lib, e, at + 8 + 2 * p);
                        v.points[p][2 * end + 1] = Float(lib, e, at + 9 + 2 * p);
                    }
                }
                for (int end = 0; end < 2; ++end) {
                    v.k1[end] = Float(lib, e, 181);
                    v.k2[end] = Float(lib, e, 182);
                }
                // Three pairs as they lie in the record: the warping (words 188, 189), and
                // words 194 to 197 both as the offsets and, negated, as N1 and N2.
                for (int k = 0; k < 2; ++k) {
                    v.warp[k] = Float(lib, e, 187 + k);
                    v.off21[k] = Float(lib, e, 193 + k);
                    v.off22[k] = Float(lib, e, 195 + k);
                    v.n1[k] = -v.off21[k];
                    v.n2[k] = -v.off22[k];
                }
                Built(lib, vdm_NASFil_DefPBEAM(dict, e.w[0], &v), "PBEAM");
            }, RealFields(5, 197));
            break;
        case 37: // PBUSH
            ReadPBUSH(lib, len, !single, &status, eof);
            break;
        case 287: // PCOMP
            ReadPCOMP(lib, 0, !single, &status, eof);
            break;
        case 604: // PCOMPG
        case 953: // PCOMPG1
        case 903: // PCOMPS
            // The further words of a PCOMPG1 or PCOMPS ply have no known double-precision
            // layout: such groups are passed over.
            if ((!single && code != 604) || lib->variant != 7) {
                if (status == 0)
                    FinishRecord(lib, &status, eof);
                break;
            }
            ReadPCOMP(lib, code == 604 ? 1 : code == 953 ? 2 : 3, !single, &status, eof);
            break;
        case 375: // PLPLANE
        case 376: // PLSOLID
            entries(code == 375 ? 11 : 7, [&](Entry& e) {
                Built(lib, vdm_NASFil_DefProperty(dict, code == 375 ? "PLPLANE " : "PLSOLID ", e.w[0], e.w[1], 0, 0, 0.0,
                                                  0.0),
                      "Property");
            }, code == 375 ? Layout(0x10u) : Layout());
            break;
        case 979: // PPLANE
            if (lib->variant != 7) {
                if (status == 0)
                    FinishRecord(lib, &status, eof);
                break;
            }
            entries(8, [&](Entry& e) {
                Built(lib,
                      vdm_NASFil_DefProperty(dict, "PPLANE  ", e.w[0], e.w[1], 0, 0, Float(lib, e, 2),
                                             Float(lib, e, 3)),
                      "PPLANE");
            }, Layout(0xcu));
            break;
        case 905: // PSOLCZ
            if (lib->variant != 7) {
                if (status == 0)
                    FinishRecord(lib, &status, eof);
                break;
            }
            entries(8, [&](Entry& e) {
                Built(lib,
                      vdm_NASFil_DefProperty(dict, "PSOLCZ  ", e.w[0], e.w[1], 1, e.w[2], Float(lib, e, 3), 0.0),
                      "PSOLCZ");
                if (e.w[2] > 0)
                    lib->elemflags |= 0x4;
            }, Layout(0x8u));
            break;
        case 31: // PVISC
            entries(3, [&](Entry& e) {
                Built(lib, vdm_NASFil_DefPVISC(dict, e.w[0], Float(lib, e, 1), Float(lib, e, 2)), "PVISC");
            }, 0x6u);
            break;
        case 121: // PGAP: u0, f0, ka, kb, kt, mu1, mu2, tmax, mar (trmin not kept)
            entries(11, [&](Entry& e) {
                Built(lib,
                      vdm_NASFil_DefPGAP(dict, e.w[0], Float(lib, e, 1), Float(lib, e, 2), Float(lib, e, 3),
                                         Float(lib, e, 4), Float(lib, e, 5), Float(lib, e, 6), Float(lib, e, 7),
                                         Float(lib, e, 8), Float(lib, e, 9)),
                      "PGAP");
            }, 0x7feu);
            break;
        case 236: // PHBDY
            entries(4, [&](Entry& e) { Built(lib, vdm_NASFil_DefPHBDY(dict, e.w[0], Float(lib, e, 1)), "PHBDY"); }, 0xeu);
            break;
        case 510: // PFAST: d 3, mcid 18, mflag 19, kt 20-22, kr 23-25, mass 13, ge 14
            entries(25, [&](Entry& e) {
                const double kt[3] = {Float(lib, e, 19), Float(lib, e, 20), Float(lib, e, 21)};
                const double kr[3] = {Float(lib, e, 22), Float(lib, e, 23), Float(lib, e, 24)};
                Built(lib,
                      vdm_NASFil_DefPFAST(dict, e.w[0], Float(lib, e, 2), e.w[17], e.w[18], kt, kr, Float(lib, e, 12),
                                          Float(lib, e, 13)),
                      "PFAST");
            }, RealFields(2, 25, {18, 19}));
            break;
        case 560: // PWELD
            entries(14, [&](Entry& e) {
                Built(lib, vdm_NASFil_DefPWELD(dict, e.w[0], e.w[1], Float(lib, e, 2)), "PWELD");
            }, Layout(0x4u));
            break;
        case 52: // PBARL
        case 53: // PBEAML
            ReadSections(lib, code == 53, !single, &status, eof);
            break;
        case 901: // material systems of elements
            ReadMatSystems(lib, &status, eof);
            break;
        default:
            // Other property records are not read: their elements get no property.
            if (status == 0)
                FinishRecord(lib, &status, eof);
            break;
        }
        if (*eof)
            return;
    }
    if (!*eof && !lib->ierr)
        lib->eptread = 1;
}

void vdm_NASLib_ReadMPT(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    if (lib->mptread) {
        vdm_NASLib_FinishBlock(lib, eof);
        return;
    }
    int code = 0, prec = 0, len = 0, status = 0;
    while (!lib->ierr && ReadKey(lib, &code, &prec, &len, &status, eof)) {
        const bool single = RealWords(lib, prec) == 1;
        if (single && code == 77) {
            // MAT1: modulus 2, Poisson ratio 4, density 5, expansion 6, reference
            // temperature 7, damping 8, allowables 9 to 11. Word 3 is not taken: the file
            // holds a shear modulus also where the card gave none.
            ForEachEntry(lib, len > 0 ? len : 12, status, eof, [&](Entry& e, int&) {
                const double en[3] = {Float(lib, e, 1), Float(lib, e, 3), 0.0};
                Built(lib,
                      vdm_NASFil_MatIsotropic(lib->materials, e.w[0], en, Float(lib, e, 4), Float(lib, e, 5),
                                              Float(lib, e, 6), Float(lib, e, 7), Float(lib, e, 8), Float(lib, e, 9),
                                              Float(lib, e, 10)),
                      "MAT1");
                return !lib->ierr;
            });
        } else if (single && code == 234) {
            // MAT4: conductivity 2, specific heat 3, density 4, heat generation 5.
            ForEachEntry(lib, len > 0 ? len : 11, status, eof, [&](Entry& e, int&) {
                Built(lib,
                      vdm_NASFil_MatThermal(lib->materials, e.w[0], Float(lib, e, 1), Float(lib, e, 2),
                                            Float(lib, e, 3), Float(lib, e, 4)),
                      "MAT4");
                lib->thermalmats = 1;
                return !lib->ierr;
            });
        } else if (single && code == 235) {
            // MAT5: conductivities of the file's rows (KXX, KXY, KXZ, KYY, KYZ, KZZ) in the
            // lower-triangle order, specific heat 8, density 9.
            ForEachEntry(lib, len > 0 ? len : 10, status, eof, [&](Entry& e, int&) {
                const double k[6] = {Float(lib, e, 1), Float(lib, e, 2), Float(lib, e, 4),
                                     Float(lib, e, 3), Float(lib, e, 5), Float(lib, e, 6)};
                Built(lib, vdm_NASFil_MatThermalAniso(lib->materials, e.w[0], k, Float(lib, e, 7), Float(lib, e, 8)),
                      "MAT5");
                return !lib->ierr;
            });
        } else if (single && code == 365) {
            // MAT10: bulk modulus 2, density 3, speed of sound 4, damping 5.
            ForEachEntry(lib, len > 0 ? len : 5, status, eof, [&](Entry& e, int&) {
                Built(lib,
                      vdm_NASFil_MatFluid(lib->materials, e.w[0], Float(lib, e, 1), Float(lib, e, 2), Float(lib, e, 3),
                                          Float(lib, e, 4)),
                      "MAT10");
                return !lib->ierr;
            });
        } else if (single && MatMode(lib, code) > 0) {
            // MAT2, MAT3, MAT8, MAT9 and MAT11: the record's words after the id are the card's
            // fields in order, so the card's own rules turn them into the material.
            const int mode = MatMode(lib, code);
            const int length = mode == 2 ? 17 : mode == 3 ? 16 : mode == 8 ? 19 : mode == 9 ? 35 : 32;
            ForEachEntry(lib, len > 0 ? len : length, status, eof, [&](Entry& e, int&) {
                double fields[VDM_NASFIL_MATFIELDS];
                unsigned char blank[VDM_NASFIL_MATFIELDS] = {};
                for (int k = 0; k < VDM_NASFIL_MATFIELDS; ++k)
                    fields[k] = k < e.n ? Float(lib, e, k) : 0.0;
                const int code = vdm_NASFil_MatCard(lib->materials, mode, e.w[0], false, fields, blank);
                Built(lib, code > 0 ? code : 0, "Material");
                return !lib->ierr;
            });
        } else if (status == 0) {
            // Other material records are passed over.
            FinishRecord(lib, &status, eof);
        }
        if (*eof)
            return;
    }
    if (!*eof && !lib->ierr)
        lib->mptread = 1;
}

void vdm_NASLib_ReadEQEXIN(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    if (!lib->eqexin)
        lib->eqexin = vis_IdTranBegin();
    if (!lib->eqexin) {
        Fail(lib, SYS_ERROR_MEMORY, "Grid equivalence");
        *eof = 1;
        return;
    }
    vis_IdTranDef(lib->eqexin, 0);
    // The first record: pairs of external id and internal number, read a pair at a time.
    int status = 0;
    while (status == 0) {
        Entry e;
        const int n = ReadMore(lib, e, 2, &status, eof);
        if (*eof || n < 2)
            break;
        // Internal numbers run 1 .. the number of pairs: one beyond what the file could
        // hold is passed over instead of growing the table to it.
        const std::int64_t most = lib->io->size / (2 * (lib->io->wordsize > 0 ? lib->io->wordsize : 4));
        if (e.w[0] > 0 && e.w[1] > 0 && e.w[1] <= most)
            vis_IdTranSetId(lib->eqexin, e.w[1], e.w[0]);
    }
    if (!*eof && status != 2)
        vdm_NASLib_FinishBlock(lib, eof);
}

void vdm_NASLib_ReadDYNAMICS(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    int code = 0, prec = 0, len = 0, status = 0;
    while (!lib->ierr && ReadKey(lib, &code, &prec, &len, &status, eof)) {
        // The eigenvalue methods (EIGR: entries of 5 words and one more; EIGRL: 12 and one
        // more): the first entry's normalisation word decides its kind's code, mass ("MASS"
        // in either byte order of the text) 7, anything else 8.
        const int kind = code == 87 ? 0 : code == 348 ? 1 : -1;
        if (code == 569) {
            // Bearing elements: id 1, property 2, a line between grids 3 and 4.
            ForEachEntry(lib, len > 0 ? len : 10, status, eof, [&](Entry& e, int&) {
                if (lib->numelems == 0x7FFFFFFF) {
                    Fail(lib, SYS_ERROR_OVERFLOW, "Too many elements");
                    return false;
                }
                const int index = lib->numelems + 1;
                int nodes[2] = {e.w[2], e.w[3]};
                vis_IdTranSetId(lib->elemids, index, e.w[0]);
                vis_IdTranSetId(lib->elemids2, index, e.w[0]);
                vdm_NASFil_DefElem(lib->connect, index, kRowCBEAR, e.w[0], 0, e.w[1], 1, 0, 0, 0, nodes);
                lib->numelems = index;
                return true;
            });
        } else if (kind >= 0) {
            const int length = (len > 0 ? len : (kind == 0 ? 5 : 12)) + 1;
            const int word = kind == 0 ? 3 : 9;
            ForEachEntry(lib, length, status, eof, [&](Entry& e, int&) {
                if (lib->normalisation[kind] == 0 && word < e.n) {
                    char text[5];
                    std::memcpy(text, &e.w[word], 4);
                    text[4] = '\0';
                    lib->normalisation[kind] =
                        std::strncmp(text, "MASS", 4) == 0 || std::strncmp(text, "SSAM", 4) == 0 ? 7 : 8;
                }
                return true;
            });
        } else if (status == 0) {
            FinishRecord(lib, &status, eof);
        }
        if (*eof)
            return;
    }
    if (!*eof && !lib->ierr)
        lib->dynamicsread = 1;
}

namespace {

// A system of a coordinate-system table: type 1, 2, 3 as kit kinds 1, 2, 4 (other types are
// passed over); origin, then the rotation matrix column by column, each column an axis's
// direction cosines, as the builder takes them.
void TableSystem(vdm_NASLib* lib, int id, int type, const double values[12])
{
    if (type < 1 || type > 3)
        return;
    Built(lib, vdm_NASFil_DefCoordSysMatrix(lib->coordsys, id, kSystemKinds[type - 1], values, values + 3),
          "Coordinate system");
}

} // namespace

void vdm_NASLib_ReadCSTM(vdm_NASLib* lib, const int trailer[7], int* eof)
{
    *eof = 0;
    int status = 0;
    if (trailer[3] != 0 || trailer[4] != 0) {
        // The indexed layout: n entries (id, type, -, position), then n x 12 values.
        const int n = trailer[2];
        const std::int64_t most = lib->io->size / 16;
        if (n <= 0 || n > most || trailer[5] != 12 * n || trailer[6] != 0) {
            vdm_NASLib_FinishBlock(lib, eof);
            return;
        }
        int p = trailer[4] == 2 ? 2 : 1;
        int* heads = static_cast<int*>(vsy_MallocArray(4 * static_cast<std::int64_t>(n), sizeof(int)));
        double* values = static_cast<double*>(vsy_MallocArray(12 * static_cast<std::int64_t>(n), sizeof(double)));
        bool ok = heads && values;
        for (int k = 0; ok && k < n; ++k) {
            Entry e;
            if (ReadMore(lib, e, 4, &status, eof) < 4 || *eof)
                ok = false;
            else
                std::memcpy(heads + 4 * k, e.w, 4 * sizeof(int));
        }
        if (ok && status == 0)
            FinishRecord(lib, &status, eof);
        const std::int64_t second = vdm_NASLibioTell(lib->io);
        // Reads the n systems' values: 0 done, 1 the first system's values cannot be
        // direction cosines (single-precision values written as doubles), -1 a failure.
        auto readValues = [&](int prec) {
            status = 0;
            const int rw = RealWords(lib, prec);
            for (int k = 0; k < n; ++k) {
                Entry e;
                if (ReadMore(lib, e, 12 * rw, &status, eof) < 12 * rw || *eof)
                    return -1;
                for (int v = 0; v < 12; ++v)
                    values[12 * k + v] = Real(lib, e, v * rw, prec);
                if (k == 0 && prec == 1 && !lib->wide)
                    for (int v = 3; v < 12; ++v)
                        if (values[v] < -1.0 || values[v] > 1.0)
                            return 1;
            }
            return 0;
        };
        if (ok) {
            int r = readValues(p);
            if (r == 1) {
                lib->io->ierr = 0;
                vdm_NASLibioSeek(lib->io, second);
                r = readValues(2);
            }
            ok = r == 0;
        }
        for (int k = 0; ok && k < n; ++k) {
            const int at = heads[4 * k + 3];
            if (at >= 1 && (at - 1) % 12 == 0 && (at - 1) / 12 < n)
                TableSystem(lib, heads[4 * k], heads[4 * k + 1], values + (at - 1));
            else
                TableSystem(lib, heads[4 * k], heads[4 * k + 1], values + 12 * k);
        }
        vsy_Free(heads);
        vsy_Free(values);
        if (!*eof)
            vdm_NASLib_FinishBlock(lib, eof);
        return;
    }
    // The plain layout: entries of 14 words (id, type, origin, matrix).
    while (status == 0 && !lib->ierr) {
        Entry e;
        const int n = ReadMore(lib, e, 14, &status, eof);
        if (*eof || n < 14)
            break;
        double values[12];
        for (int v = 0; v < 12; ++v)
            values[v] = Real(lib, e, 2 + v, 1);
        TableSystem(lib, e.w[0], e.w[1], values);
    }
    if (!*eof)
        vdm_NASLib_FinishBlock(lib, eof);
}
