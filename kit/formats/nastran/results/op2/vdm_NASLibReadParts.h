#pragma once
// What the OUTPUT2 dataset readers share: where the values of a read go (whole or
// selective), the data parts of a locator read one after the other, and the small lookups
// every reading rule makes. Internal to the Nastran results library.
#include <cstdint>
#include <cstring>

#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/vdm_NASLibDecode.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/system/vsy_Error.h"

// Where the values of the entities go: the whole dataset by entity, or, for a selective
// read, one run per selected entity appended in file order with its offset.
struct vdm_NASReadTarget
{
    float* values;
    std::int64_t length;   // floats in the buffer
    int selective;
    int* selpos;           // entity -> selection position + 1 (0: not selected)
    int nsel;
    std::int64_t* offsets;
    std::int64_t running;  // values appended so far
    int entities;          // entities of the dataset
};

namespace vdm_NASRead {

// The start of an entity's run of `size` floats at its place `whole` (whole read), or
// appended (selective read); -1 when the entity is not selected, was met already, or the
// run does not fit.
inline std::int64_t Place(vdm_NASReadTarget& t, int entity, std::int64_t whole, std::int64_t size)
{
    std::int64_t at = whole;
    if (t.selective) {
        const int p = t.selpos[entity] - 1;
        if (p < 0 || t.offsets[p] != -1)
            return -1;
        at = t.running;
        t.offsets[p] = at;
        t.running += size;
        t.offsets[t.nsel] = t.running;
    }
    if (at < 0 || size < 0 || at + size > t.length)
        return -1;
    return at;
}

// The sections of an element in a sectioned dataset (1 when not sectioned).
inline int Sections(vis_IdTran* sects, int elem)
{
    int nsec = 1;
    if (sects) {
        int packed = 0, code = 0;
        vis_IdTranGetId(sects, elem, &packed);
        vis_LayPosUnpack(packed, &code, &nsec);
        if (nsec < 1)
            nsec = 1;
    }
    return nsec;
}

// Strains carry engineering shears, which the material-system rotation halves first.
inline int EngineeringShears(const vdm_NASLoc* loc)
{
    int rtype = -1, ncomp = 0, comps[3];
    vdm_NASLib_ResultKind(0, loc->resultkind, &rtype, &ncomp, comps);
    return rtype == 95 || (rtype == 30 && loc->count == 6);
}

// The decoder request of an element type at a locator: the words every element
// decoder is asked for, whatever the IDENT record adds.
inline vdm_NASDecode DecodeAt(const vdm_NASLib* lib, const vdm_NASLoc* loc, int type)
{
    vdm_NASDecode d = {};
    d.type = type;
    d.code = loc->start;
    d.count = loc->count;
    d.form = loc->form;
    d.random = loc->random;
    d.vm1 = loc->vonmises == 1;
    d.vm2 = loc->vonmises == 2;
    d.variant = lib->variant;
    d.version = lib->version;
    return d;
}

// Reads the next `words` words of the current record into the integer and float buffers,
// replacing both with larger ones when `room` is short. False when memory runs out or the
// record holds fewer words.
inline bool ReadWordsInto(vdm_NASLib* lib, int words, int*& ibuf, float*& fbuf, int& room, int* nread,
                          int* status, int* err)
{
    if (words > room) {
        vsy_Free(ibuf);
        vsy_Free(fbuf);
        ibuf = static_cast<int*>(vsy_MallocArray(words, sizeof(int)));
        fbuf = static_cast<float*>(vsy_MallocArray(words, sizeof(float)));
        room = ibuf && fbuf ? words : 0;
        if (!room)
            return false;
    }
    vdm_NASLibioRead(lib->io, ibuf, words, 0, nread, status, err);
    if (*err || *nread < words)
        return false;
    vdm_NASLibioGetValuesf(lib->io, 0, words, fbuf);
    return true;
}

// What the element decoders are asked for in a data part; for producer variant 7 also
// IDENT words 12 (version 5 and later) and 15 (version 9 and later, else 13).
inline vdm_NASDecode DecodeOf(const vdm_NASLib* lib, const vdm_NASLoc* loc, const vdm_NASIdent& ident)
{
    vdm_NASDecode d = DecodeAt(lib, loc, ident.w[3]);
    d.curvature = loc->curvature;
    if (lib->variant == 7) {
        d.m = lib->version >= 5.0f ? ident.w[13] : 0;
        d.d = lib->version >= 9.0f ? ident.w[16] : 13;
        d.w13 = lib->version >= 8.0f ? ident.w[14] : 0;
    }
    return d;
}

} // namespace vdm_NASRead

// The data parts of a locator, one after the other: IDENT record, then entries.
struct vdm_NASReadParts
{
    vdm_NASReadParts(vdm_NASLib* l, vdm_NASLoc* c) : lib(l), loc(c) { std::memset(&ident, 0, sizeof ident); }
    vdm_NASLib* lib;
    vdm_NASLoc* loc;
    int index = 0;
    bool consecutive = false;
    int* ibuf = nullptr;
    float* fbuf = nullptr;
    int room = 0;
    vdm_NASIdent ident;

    ~vdm_NASReadParts()
    {
        vsy_Free(ibuf);
        vsy_Free(fbuf);
    }
    // The next data part whose entries can be read; false at the end.
    bool Next()
    {
        // History groups: the data parts follow one another from the first position.
        const int count = consecutive ? loc->parts : vdm_NASLocNumPos(loc);
        while (index < count) {
            if (!consecutive || index == 0) {
                vdm_NASLibioSeek(lib->io, vdm_NASLocGetPos(loc, consecutive ? 0 : index));
            } else if (pending) {
                int word = 0, n = 0, status = 0, err = 0;
                vdm_NASLibioRead(lib->io, &word, 0, 1, &n, &status, &err);
                if (err || status == 2) {
                    lib->io->ierr = 0;
                    return false;
                }
            }
            ++index;
            int status = 0, err = 0;
            vdm_NASLib_ReadIdent(lib, &ident, &status, &err);
            if (err || status == 2) {
                lib->io->ierr = 0;
                if (consecutive)
                    return false;
                continue;
            }
            pending = true;
            const int w = ident.numwde;
            if (w <= 0 || w > VDM_NASLIBIO_CAPACITY)
                continue;
            if (w > room) {
                vsy_Free(ibuf);
                vsy_Free(fbuf);
                ibuf = static_cast<int*>(vsy_MallocArray(w, sizeof(int)));
                fbuf = static_cast<float*>(vsy_MallocArray(w, sizeof(float)));
                room = ibuf && fbuf ? w : 0;
                if (!room)
                    return false;
            }
            pending = true;
            return true;
        }
        return false;
    }
    // The next entry of the part: false after its last one.
    bool Entry(vdm_NASEntry* e, std::int64_t* key)
    {
        const int w = ident.numwde;
        int nread = 0, status = 0, err = 0;
        vdm_NASLibioRead(lib->io, ibuf, w, 0, &nread, &status, &err);
        if (err) {
            lib->io->ierr = 0;
            return false;
        }
        if (nread < w) {
            pending = status == 0;
            return false;
        }
        vdm_NASLibioGetValuesf(lib->io, 0, w, fbuf);
        vdm_NASLibioGetValuel(lib->io, 0, key);
        e->f = fbuf;
        e->i = ibuf;
        e->n = w;
        pending = status == 0;
        return true;
    }
    bool pending = true;
};

namespace vdm_NASRead {

// The element id translation of an element type: bearing elements (type 280) of the
// dynamics records may share their id with an element of another shape, and have the
// library's second translation.
inline vis_IdTran* ElemIds(const vdm_NASLib* lib, int type)
{
    return type == 280 && lib->elemids2 ? lib->elemids2 : lib->elemids;
}

// The element id translation of a table kind's entries: bearings of the force, failure-index
// and ply tables as above; heat boundary elements (types 107 to 109) of the vector tables
// have a translation of their own, their ids being free to repeat another element's.
inline vis_IdTran* ElemIdsOfKind(const vdm_NASLib* lib, int kind, int type)
{
    if (kind == -4 || kind == -19 || kind == -32)
        return ElemIds(lib, type);
    if (kind == -6 && type >= 107 && type <= 109 && lib->elemids3)
        return lib->elemids3;
    return lib->elemids;
}

inline int IndexOf(vis_IdTran* ids, std::int64_t id)
{
    if (id <= 0 || id > 0x7FFFFFFF)
        return 0;
    int index = 0;
    vis_IdTranIndex(ids, static_cast<int>(id), &index);
    return index;
}

// Where the values (size floats) of the grid with this id go: at its node's place, or with
// an index dataset (listed) the next place in file order; -1 for an unknown grid or one not
// selected.
inline std::int64_t NodePlace(vdm_NASLib* lib, vdm_NASReadTarget& t, std::int64_t id, bool listed, int* count, int size)
{
    int node = IndexOf(lib->nodeids, id);
    if (node <= 0 || node > lib->numnodes)
        return -1;
    if (listed) {
        node = ++*count;
        if (node > t.entities)
            return -1;
    }
    return Place(t, node, static_cast<std::int64_t>(node - 1) * size, size);
}

} // namespace vdm_NASRead

namespace vdm_NASRead {

// The sections of an element in a sectioned dataset and the points of each (both 1 when
// not sectioned).
void SectionsAndPoints(vis_IdTran* sects, int elem, int* nsec, int* points);
// A rotation vector (radians) as the rotation vector of its matrix in degrees.
void RotationDegrees(const float* v, float* out);
// The nodes of a weld's side A (its end A patch; 1 without one).
int WeldSideNodes(vdm_NASLib* lib, int elem);
// In a model with fluid elements: whether a grid table entry of this grid type (1
// structural, 2 fluid) is not the dataset's: the fluid results (result kinds 29, 33, 34)
// pass over structural points when the model also has structural elements, the others
// over fluid points.
inline bool OtherGridType(const vdm_NASLib* lib, const vdm_NASLoc* loc, int type)
{
    const bool fluidkind = loc->resultkind == 29 || loc->resultkind == 33 || loc->resultkind == 34;
    return fluidkind ? type == 1 && lib->numstructural > 0 : type == 2;
}
// The user ids of an element's nodes (0 beyond them).
void NodeIds(vdm_NASLib* lib, int elem, int ids[64]);

} // namespace vdm_NASRead

// The reading rules of the face and edge tables (-43), the values by corner, point and
// section (-49) and acoustic coupling (-60): false for any other kind. sects and list: the
// dataset's sections and element (or face) list.
bool vdm_NASLib_ReadSpecial(vdm_NASLib* lib, vdm_NASLoc* loc, vdm_NASReadTarget& t, vis_IdTran* sects,
                            vis_IdTran* list);
