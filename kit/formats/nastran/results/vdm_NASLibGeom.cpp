// The model blocks of an OUTPUT2 file that make the mesh: grid points (GEOM1, GPL, GPDT,
// BGPDT), coordinate systems given in GEOM1 and element connections (GEOM2). Every node and
// element goes through the builders the bulk-data reader uses, so a model read from a
// result file is the one read from its deck.
#include <cmath>
#include <cstring>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/vdm_NASLibio.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formats/nastran/vdm_NASFilMat.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

namespace {

// The longest entry a model record is read in; longer entry lengths from key words pass
// the group over (no element or grid record comes near it).
enum { kMaxEntry = 512 };

// Coordinate-system type words 1, 2, 3 as kit kinds.
const int kSystemKinds[3] = {1, 2, 4};

// One entry of a model record: its integer words and, in a file of 8-byte words, its reals.
struct Entry
{
    int w[kMaxEntry + 2];
    double d[kMaxEntry + 2];
    int n = 0;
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

// Passes over the rest of the block.
void FinishBlock(vdm_NASLib* lib, int* eof)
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

// The real at word i (0-based) of the entry: a double with 8-byte words, two words with
// precision 2, else one 4-byte float.
double Real(const vdm_NASLib* lib, const Entry& e, int i, int prec)
{
    if (i < 0 || i >= e.n)
        return 0.0;
    if (lib->wide)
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
        FinishBlock(lib, eof);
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
        FinishBlock(lib, eof);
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
        FinishBlock(lib, eof);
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

// The words of a shell entry from its node count on compared with the look-ahead, as is or
// shifted by one: whether the record's entries are one word longer than the key says.
bool ShellEntryLonger(const Entry& e, int nodes, const int* look, int m, int len)
{
    if (m == 0 || m == len)
        return false;
    if (m == 1)
        return true;
    bool same = true;
    for (int i = nodes + 4; i <= len && i <= m; ++i)
        if (e.w[i - 1] != look[i - 1]) {
            same = false;
            break;
        }
    if (same)
        return false;
    for (int i = nodes + 4; i <= len && i + 1 <= m; ++i)
        if (e.w[i - 1] != look[i])
            return look[0] < 0;
    return true;
}

} // namespace

void vdm_NASLib_ReadGEOM2(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    int key = 0, prec = 0, len = 0, status = 0;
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
        bool decided = len > 0;
        if (length <= 0) {
            length = row.words;
            if (lib->variant == 2 && row.code >= 9977 && row.code <= 9984)
                length += 2;
            if (lib->variant == 7 && lib->version >= 6.0f && (row.code == 559 || row.code == 564))
                length += 4;
            if (lib->variant == 7 && lib->version >= 13.0f && row.code == 986)
                length += 8;
        }
        int numnode = 0;
        vis_ShapeNumNode(row.shape, row.maxi, row.maxj, 0, &numnode);
        const bool shellKey = row.code == 177 || row.code == 282 || row.code == 367 || row.code == 385;
        ForEachEntry(lib, length, status, eof, [&](Entry& e, int& st) {
            if (!decided && shellKey) {
                decided = true;
                int look[kMaxEntry + 2] = {0}, m = 0, ps = 0;
                vdm_NASLibioPeek(lib->io, look, length + 2, &m, &ps);
                if (st == 0 && ShellEntryLonger(e, numnode, look, m, length)) {
                    // The entry read so far lacks its last word; the record may end with it.
                    if (ReadMore(lib, e, 1, &st, eof) < 1)
                        return false;
                    ++length;
                }
            }
            int id = e.w[0], pid = e.w[1], mid = 0, first = 2;
            if (r == 31 || r == 32) {
                pid = 0;
                first = 1;
            } else if (r == 33) {
                pid = 0;
                first = 1;
                mid = e.w[3];
            } else if (row.code == 11 || (lib->variant == 7 && row.kind == 12)) {
                pid = 0;
                first = 1;
            } else if (r >= 8 && r <= 19 && (r - 8) % 2 == 1) {
                pid = 0;
            } else if (row.code == 107) {
                mid = e.w[1];
                pid = 0;
            } else if (r == 87 || r == 88) {
                first = 3;
            }
            int nodes[64] = {0};
            const int count = numnode > 64 ? 64 : numnode;
            for (int k = 0; k < count && first + k < e.n; ++k)
                nodes[k] = e.w[first + k];
            if ((row.kind == VDM_NASFIL_KIND_SPRING && (row.special == 0 || row.special == 4)) ||
                (row.kind == VDM_NASFIL_KIND_MASS && row.special == 0)) {
                vdm_NASLib_AddScalarPoints(lib, count, nodes);
                if (lib->ierr)
                    return false;
            }
            int shape = row.shape, maxi = row.maxi, maxj = row.maxj, variant = row.variant;
            // A quadratic quadrilateral without its centre node is the eight-node one.
            if (row.kind == VDM_NASFIL_KIND_SOLID && shape == 3 && maxi == 3 && maxj == 3 && nodes[8] == 0) {
                maxj = 0;
                variant = 0;
            }
            int existing = 0;
            vis_IdTranIndex(lib->elemids, id, &existing);
            if (existing != 0) {
                int s = 0, i = 0, j = 0, k = 0;
                vis_ConnectTopology(lib->connect, existing, &s, &i, &j, &k);
                if (s == shape)
                    return true;
                vis_IdTranSetId(lib->elemids2, existing, 0);
            }
            if (lib->numelems == 0x7FFFFFFF) {
                Fail(lib, SYS_ERROR_OVERFLOW, "Too many elements");
                return false;
            }
            const int index = lib->numelems + 1;
            int ordered[64] = {0};
            vdm_ConnMapApply(lib->connmap, count, shape, variant, nodes, ordered);
            vis_IdTranSetId(lib->elemids, index, id);
            vis_IdTranSetId(lib->elemids2, index, id);
            vdm_NASFil_DefElem(lib->connect, index, r, id, mid, pid, shape, maxi, maxj, 0, ordered);
            lib->numelems = index;
            return true;
        });
        if (*eof)
            return;
    }
}

namespace {

float Float(const vdm_NASLib* lib, const Entry& e, int i)
{
    return static_cast<float>(Real(lib, e, i, 1));
}

// Reports a builder's failure code as the reader's.
void Built(vdm_NASLib* lib, int code, const char* what)
{
    if (code != 0 && !lib->ierr)
        Fail(lib, code, what);
}

// The PCOMP entries of the current record: an 8-word head (id, ply count, negative for a
// symmetric laminate, z0, nsm, ...) and plies of 4 words (material, thickness, angle,
// output flag), as many as the count gives or, for a count of 0, up to a word -1. Plies
// are kept as they are read, never sized from the count.
void ReadPCOMP(vdm_NASLib* lib, int* status, int* eof)
{
    int room = 0, n = 0;
    int* mids = nullptr;
    double* thick = nullptr;
    double* angles = nullptr;
    auto grow = [&]() {
        const int more = room ? 2 * room : 16;
        int* m = static_cast<int*>(vsy_ReallocArray(mids, more, sizeof(int)));
        if (m)
            mids = m;
        double* t = static_cast<double*>(vsy_ReallocArray(thick, more, sizeof(double)));
        if (t)
            thick = t;
        double* a = static_cast<double*>(vsy_ReallocArray(angles, more, sizeof(double)));
        if (a)
            angles = a;
        if (!m || !t || !a)
            return false;
        room = more;
        return true;
    };
    while (*status == 0 && !lib->ierr) {
        Entry head;
        if (ReadMore(lib, head, 8, status, eof) < 8 || *eof)
            break;
        const int pid = head.w[0], count = head.w[1];
        const double z0 = Float(lib, head, 2), nsm = Float(lib, head, 3);
        if (lib->variant == 6 && count == 0)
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
            if (ReadMore(lib, ply, 3, status, eof) < 3 || *eof) {
                ok = false;
                break;
            }
            if (n == room && !grow()) {
                Fail(lib, SYS_ERROR_MEMORY, "PCOMP");
                ok = false;
                break;
            }
            mids[n] = ply.w[0];
            thick[n] = Float(lib, ply, 1);
            angles[n] = Float(lib, ply, 2);
            ++n;
        }
        if (!ok || n == 0)
            break;
        if (count < 0) {
            // A symmetric laminate: the plies again in reverse order.
            while (room < 2 * n)
                if (!grow()) {
                    Fail(lib, SYS_ERROR_MEMORY, "PCOMP");
                    n = 0;
                    break;
                }
            for (int k = 0; k < n; ++k) {
                mids[2 * n - 1 - k] = mids[k];
                thick[2 * n - 1 - k] = thick[k];
                angles[2 * n - 1 - k] = angles[k];
            }
            n *= 2;
        }
        if (n == 0)
            break;
        double total = 0.0;
        for (int k = 0; k < n; ++k)
            total += thick[k];
        const double bottom = z0 == 0.0 ? -total / 2.0 : z0;
        Built(lib,
              vdm_NASFil_DefPCOMP(lib->propdict, 2, pid, 0, total, total / 2.0 + bottom, nsm, n, nullptr, mids, thick,
                                  angles, 0, 0),
              "PCOMP");
    }
    vsy_Free(mids);
    vsy_Free(thick);
    vsy_Free(angles);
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
void ReadPBUSH(vdm_NASLib* lib, int len, int* status, int* eof)
{
    int length = len > 0 && len <= kMaxEntry ? len : 0;
    while (*status == 0 && !lib->ierr) {
        Entry e;
        if (length == 0) {
            if (ReadMore(lib, e, 18, status, eof) < 18 || *eof)
                break;
            length = 18;
            if (*status == 0 && NextIsNotAnId(lib)) {
                if (ReadMore(lib, e, 5, status, eof) < 5 || *eof)
                    break;
                length = 23;
                if (*status == 0 && NextIsNotAnId(lib)) {
                    if (ReadMore(lib, e, 1, status, eof) < 1 || *eof)
                        break;
                    length = 24;
                }
            }
        } else if (ReadMore(lib, e, length, status, eof) < length || *eof) {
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
        FinishBlock(lib, eof);
        return;
    }
    int code = 0, prec = 0, len = 0, status = 0;
    vsy_Dictionary* dict = lib->propdict;
    while (!lib->ierr && ReadKey(lib, &code, &prec, &len, &status, eof)) {
        // Properties of double-precision groups in files of 4-byte words are passed over.
        const bool single = RealWords(lib, prec) == 1;
        auto entries = [&](int length, auto fn) {
            if (!single) {
                if (status == 0)
                    FinishRecord(lib, &status, eof);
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
            });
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
            });
            break;
        case 29: // PROD
            entries(6, [&](Entry& e) {
                Built(lib,
                      vdm_NASFil_DefPROD(dict, e.w[0], e.w[1], Float(lib, e, 2), Float(lib, e, 3), Float(lib, e, 4),
                                         Float(lib, e, 5)),
                      "PROD");
            });
            break;
        case 30: // PTUBE
            entries(5, [&](Entry& e) {
                Built(lib,
                      vdm_NASFil_DefPTUBE(dict, e.w[0], e.w[1], Float(lib, e, 2), Float(lib, e, 3), 0.0,
                                          Float(lib, e, 4)),
                      "PTUBE");
            });
            break;
        case 42: // PSHEAR
            entries(6, [&](Entry& e) {
                Built(lib,
                      vdm_NASFil_DefPSHEAR(dict, e.w[0], e.w[1], Float(lib, e, 2), Float(lib, e, 3),
                                           Float(lib, e, 4), Float(lib, e, 5)),
                      "PSHEAR");
            });
            break;
        case 44: // PMASS
            entries(2, [&](Entry& e) { Built(lib, vdm_NASFil_DefPMASS(dict, e.w[0], Float(lib, e, 1)), "PMASS"); });
            break;
        case 45: // PDAMP
            entries(2, [&](Entry& e) { Built(lib, vdm_NASFil_DefPDAMP(dict, e.w[0], Float(lib, e, 1)), "PDAMP"); });
            break;
        case 46: // PELAS
            entries(4, [&](Entry& e) {
                Built(lib, vdm_NASFil_DefPELAS(dict, e.w[0], Float(lib, e, 1), Float(lib, e, 2), Float(lib, e, 3)),
                      "PELAS");
            });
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
            });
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
                    if (e.w[at] == 0)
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
            });
            break;
        case 37: // PBUSH
            if (!single) {
                if (status == 0)
                    FinishRecord(lib, &status, eof);
                break;
            }
            ReadPBUSH(lib, len, &status, eof);
            break;
        case 287: // PCOMP
            if (!single) {
                if (status == 0)
                    FinishRecord(lib, &status, eof);
                break;
            }
            ReadPCOMP(lib, &status, eof);
            break;
        default:
            // Cross-section, bush and the other property records are not read yet: their
            // elements get no property.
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
        FinishBlock(lib, eof);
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
        FinishBlock(lib, eof);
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
        if (kind >= 0) {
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
            FinishBlock(lib, eof);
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
            FinishBlock(lib, eof);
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
        FinishBlock(lib, eof);
}
