// The locator records of Nastran result datasets.
#include "kit/formats/nastran/results/vdm_NASLoc.h"

#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

namespace {

void OwnKey(const vdm_NASLoc* loc, int key[3])
{
    key[0] = loc->curvature;
    key[1] = loc->start;
    // The own key is curvature, start and the low 32 bits of position. XDB locators hold the
    // entry's pos and page in curvature and start with position 0, so their own key is (pos, page,
    // 0).
    key[2] = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(loc->position) & 0xFFFFFFFFu));
}

} // namespace

vdm_NASLoc* vdm_NASLocBegin()
{
    vdm_NASLoc* loc = static_cast<vdm_NASLoc*>(vsy_Malloc(sizeof(vdm_NASLoc)));
    if (!loc)
        return nullptr;
    // Zeroing leaves every pointer null, every count 0 and keyiter 0, so a key walk starts with
    // the locator's own key.
    std::memset(loc, 0, sizeof *loc);
    loc->resultkind = -1;
    return loc;
}

void vdm_NASLocEnd(vdm_NASLoc* loc)
{
    if (!loc)
        return;
    vsy_Free(loc->positions);
    if (loc->keys)
        vsy_VHashTableEnd(loc->keys);
    if (loc->idtran)
        vis_IdTranEnd(loc->idtran);
    vsy_Free(loc->object);
    vsy_Free(loc);
}

void vdm_NASLocEndObject(void* loc)
{
    // An adapter with a void* parameter, for vdm_LibraryFreeUserPtr.
    vdm_NASLocEnd(static_cast<vdm_NASLoc*>(loc));
}

void vdm_NASLocDef(vdm_NASLoc* loc, std::int64_t position, int kind, int section, int curvature, int start, int count,
                   int form)
{
    loc->position = position;
    loc->kind = kind;
    loc->section = section;
    loc->curvature = curvature;
    loc->start = start;
    loc->count = count;
    loc->form = form;
}

void vdm_NASLocInq(vdm_NASLoc* loc, std::int64_t* position, int* kind, int* section, int* curvature, int* start,
                   int* count, int* form)
{
    *position = loc->position;
    *kind = loc->kind;
    *section = loc->section;
    *curvature = loc->curvature;
    *start = loc->start;
    *count = loc->count;
    *form = loc->form;
}

int vdm_NASLocAddPos(vdm_NASLoc* loc, std::int64_t position)
{
    if (loc->numpos == loc->cappos) {
        // The array grows by 10 when full; on failure the old array and count stay as they were.
        void* grown = vsy_ReallocArray(loc->positions, loc->cappos + 10, sizeof(std::int64_t));
        if (!grown)
            return 1;
        loc->positions = static_cast<std::int64_t*>(grown);
        loc->cappos += 10;
    }
    loc->positions[loc->numpos++] = position;
    return 0;
}

int vdm_NASLocNumPos(vdm_NASLoc* loc)
{
    // Counts the main position too, so a locator without further positions gives 1.
    return loc->numpos + 1;
}

std::int64_t vdm_NASLocGetPos(vdm_NASLoc* loc, int i)
{
    if (i == 0)
        return loc->position;
    // Further position i is stored at index i - 1.
    return i > 0 && i <= loc->numpos ? loc->positions[i - 1] : -1;
}

void vdm_NASLocAddKey(vdm_NASLoc* loc, int a, int b, int c, void* object)
{
    int own[3];
    OwnKey(loc, own);
    // The key set holds objects only (a key without one could not be told from its end).
    if (!object || (a == own[0] && b == own[1] && c == own[2]))
        return;
    if (!loc->keys) {
        loc->keys = vsy_VHashTableBegin();
        if (!loc->keys)
            return;
        vsy_VHashTableDef(loc->keys, 3, 100);
    }
    const int key[3] = {a, b, c};
    void* held = nullptr;
    // A key already present keeps its first object.
    vsy_VHashTableLookup(loc->keys, key, &held);
    if (!held)
        vsy_VHashTableInsert(loc->keys, key, object);
}

void vdm_NASLocInitKeys(vdm_NASLoc* loc)
{
    loc->keyiter = 0;
}

void vdm_NASLocNextKey(vdm_NASLoc* loc, int* a, int* b, int* c, void** object)
{
    *a = *b = *c = 0;
    *object = nullptr;
    // The first call after vdm_NASLocInitKeys returns the own key with loc->object and starts the
    // key-set iteration.
    if (loc->keyiter == 0) {
        int own[3];
        OwnKey(loc, own);
        *a = own[0];
        *b = own[1];
        *c = own[2];
        *object = loc->object;
        loc->keyiter = 1;
        if (loc->keys)
            vsy_VHashTableInitIter(loc->keys);
        return;
    }
    if (!loc->keys)
        return;
    int key[3] = {0, 0, 0};
    vsy_VHashTableNextIter(loc->keys, key, object);
    // A null object marks the end, and the zeros set above stay.
    if (*object) {
        *a = key[0];
        *b = key[1];
        *c = key[2];
    }
}

void vdm_NASLocSetIdTran(vdm_NASLoc* loc, vis_IdTran* idtran)
{
    // Replacing the translation frees the previous one unless it is the same pointer, so setting
    // the current one again keeps it.
    if (loc->idtran && loc->idtran != idtran)
        vis_IdTranEnd(loc->idtran);
    loc->idtran = idtran;
}

void vdm_NASLocSetObject(vdm_NASLoc* loc, void* object)
{
    // The object follows the same rule: the old one is freed unless it is the new one.
    if (loc->object && loc->object != object)
        vsy_Free(loc->object);
    loc->object = object;
}
