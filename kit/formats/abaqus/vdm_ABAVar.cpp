/*
 * Keeps one output-variable record: nine identifying integers, a growable list of names that each
 * carry three integers, a two-integer range, a link value and an unowned object. Begin allocates
 * the record zeroed and grows room for six names; AddName asks Reserve for room, and Reserve
 * doubles the capacity through Grow, before Append copies a truncated name in. The keyseen flags
 * shared by AddName and Copy make each contact keyword go in as a bare entry at most once per
 * record. End releases every name buffer and the three integer arrays through FreeNames.
 */
#include "kit/formats/abaqus/vdm_ABAVar.h"

#include <climits>
#include <cstring>

#include "kit/system/vsy_Error.h"

namespace {

// Prefixes tested by vdm_ABAVarAddName in this order; each index here is also the index of its
// flag in keyseen.
const char* const kKeys[VDM_ABAVAR_NUMKEYS] = {"COPEN", "CPRESS", "CSHEAR1", "CSHEAR2", "CSLIP1", "CSLIP2"};

// Frees the buffers up to capacity, including unused ones, then leaves an empty record with
// capacity 0 and null arrays.
void FreeNames(vdm_ABAVar* var)
{
    if (var->names) {
        for (int i = 0; i < var->capacity; ++i)
            vsy_Free(var->names[i]);
    }
    vsy_Free(var->names);
    vsy_Free(var->ia);
    vsy_Free(var->ib);
    vsy_Free(var->ic);
    var->names = nullptr;
    var->ia = var->ib = var->ic = nullptr;
    var->capacity = 0;
    var->numnames = 0;
}

// Grows the name buffers and the integer arrays to `capacity` entries; false (and the
// record as it was, apart from arrays that already grew) when memory runs out.
bool Grow(vdm_ABAVar* var, int capacity)
{
    // The pointer array grows first and its new slots are nulled at once, so FreeNames never meets
    // an uninitialised pointer if a later step fails.
    char** names = static_cast<char**>(vsy_ReallocArray(var->names, capacity, sizeof(char*)));
    if (!names)
        return false;
    var->names = names;
    for (int i = var->capacity; i < capacity; ++i)
        names[i] = nullptr;
    int** arrays[3] = {&var->ia, &var->ib, &var->ic};
    for (int** array : arrays) {
        int* grown = static_cast<int*>(vsy_ReallocArray(*array, capacity, sizeof(int)));
        if (!grown)
            return false;
        *array = grown;
    }
    // Buffers are made only for the new slots; capacity is raised only after all of them exist, so
    // a partial growth is never counted.
    for (int i = var->capacity; i < capacity; ++i) {
        names[i] = static_cast<char*>(vsy_Malloc(VDM_ABAVAR_NAMELEN));
        if (!names[i]) {
            // The buffers of this growth go again; the capacity stays.
            for (int j = var->capacity; j < i; ++j) {
                vsy_Free(names[j]);
                names[j] = nullptr;
            }
            return false;
        }
        names[i][0] = '\0';
    }
    var->capacity = capacity;
    return true;
}

// Room for `more` further names (the capacity doubles until they fit); false when memory
// runs out.
bool Reserve(vdm_ABAVar* var, int more)
{
    if (var->numnames + more <= var->capacity)
        return true;
    // Keeps numnames + more within int range before the sum is used as a target.
    if (var->numnames > INT_MAX - more)
        return false;
    // Doubling runs in long long so it cannot overflow; for example 6 names held, capacity 6, two
    // more wanted: 6 becomes 12.
    long long capacity = var->capacity > 0 ? var->capacity : 6;
    while (capacity < var->numnames + more)
        capacity *= 2;
    return Grow(var, capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity));
}

// Appends one name into the room made by Reserve.
void Append(vdm_ABAVar* var, const char* name, int a, int b, int c)
{
    const int i = var->numnames;
    std::size_t n = 0;
    // Stops at VDM_ABAVAR_NAMELEN - 1 characters without reading past them, so longer names are
    // cut and always terminated; Reserve must already have made room at index numnames.
    while (n < VDM_ABAVAR_NAMELEN - 1 && name[n] != '\0')
        ++n;
    std::memcpy(var->names[i], name, n);
    var->names[i][n] = '\0';
    var->ia[i] = a;
    var->ib[i] = b;
    var->ic[i] = c;
    var->numnames = i + 1;
}

} // namespace

vdm_ABAVar* vdm_ABAVarBegin()
{
    auto* var = static_cast<vdm_ABAVar*>(vsy_Malloc(sizeof(vdm_ABAVar)));
    if (var) {
        // Zeroing gives Grow a capacity of 0 and null arrays to start from; if that first growth
        // fails, FreeNames releases what it made.
        std::memset(var, 0, sizeof(vdm_ABAVar));
        if (Grow(var, 6))
            return var;
        FreeNames(var);
        vsy_Free(var);
    }
    vsy_ErrorReport("ABAVar", SYS_ERROR_MEMORY, "Creation Failure");
    return nullptr;
}

void vdm_ABAVarEnd(vdm_ABAVar* var)
{
    if (!var)
        return;
    FreeNames(var);
    vsy_Free(var);
}

void vdm_ABAVarDef(vdm_ABAVar* var, int i1, std::int64_t i2, int index, int i4, int i5, int i6, int i7, int i8,
                   int i9)
{
    var->i1 = i1;
    var->i2 = i2;
    var->index = index;
    var->i4 = i4;
    var->i5 = i5;
    var->i6 = i6;
    var->i7 = i7;
    var->i8 = i8;
    var->i9 = i9;
}

void vdm_ABAVarGet(vdm_ABAVar* var, int* i1, std::int64_t* i2, int* index, int* i4, int* i5, int* i6, int* i7,
                   int* i8, int* i9)
{
    *i1 = var->i1;
    *i2 = var->i2;
    *index = var->index;
    *i4 = var->i4;
    *i5 = var->i5;
    *i6 = var->i6;
    *i7 = var->i7;
    *i8 = var->i8;
    *i9 = var->i9;
}

void vdm_ABAVarSetParam(vdm_ABAVar* var, int i4)
{
    var->i4 = i4;
}

void vdm_ABAVarAddName(vdm_ABAVar* var, const char* name, int a, int b, int c)
{
    // A null name counts as empty, and an empty name matches no keyword.
    const char* text = name ? name : "";
    int key = -1;
    for (int k = 0; k < VDM_ABAVAR_NUMKEYS; ++k) {
        if (std::strncmp(text, kKeys[k], std::strlen(kKeys[k])) == 0) {
            // Once a keyword has been added, later names with that prefix get key -1 and are added
            // alone.
            key = var->keyseen[k] ? -1 : k;
            break;
        }
    }
    // Room for both entries is reserved before either goes in, so a failure adds nothing. For
    // example, a first "CPRESS_A" adds "CPRESS" then "CPRESS_A", both with a, b, c; a later
    // "CPRESS_B" adds only itself.
    if (!Reserve(var, key >= 0 ? 2 : 1)) {
        var->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vdm_ABAVarAddName", SYS_ERROR_MEMORY, "Malloc names");
        return;
    }
    if (key >= 0) {
        var->keyseen[key] = 1;
        Append(var, kKeys[key], a, b, c);
    }
    Append(var, text, a, b, c);
}

void vdm_ABAVarGetNum(vdm_ABAVar* var, int* num)
{
    *num = var->numnames;
}

void vdm_ABAVarGetName(vdm_ABAVar* var, int i, char* name, int* a, int* b, int* c)
{
    // Indices run from 1; the caller's buffer must hold VDM_ABAVAR_NAMELEN characters.
    if (i < 1 || i > var->numnames)
        return;
    std::strcpy(name, var->names[i - 1]);
    *a = var->ia[i - 1];
    *b = var->ib[i - 1];
    *c = var->ic[i - 1];
}

void vdm_ABAVarSetRange(vdm_ABAVar* var, int first, int last)
{
    var->range[0] = first;
    var->range[1] = last;
}

void vdm_ABAVarGetRange(vdm_ABAVar* var, int* first, int* last)
{
    *first = var->range[0];
    *last = var->range[1];
}

void vdm_ABAVarSetLink(vdm_ABAVar* var, std::int64_t link)
{
    var->link = link;
}

void vdm_ABAVarGetLink(vdm_ABAVar* var, std::int64_t* link)
{
    *link = var->link;
}

void vdm_ABAVarSetObject(vdm_ABAVar* var, void* object)
{
    var->object = object;
}

void vdm_ABAVarGetObject(vdm_ABAVar* var, void** object)
{
    *object = var->object;
}

void vdm_ABAVarCopy(vdm_ABAVar* target, int index, vdm_ABAVar* source)
{
    vdm_ABAVarDef(target, source->i1, source->i2, index, source->i4, source->i5, source->i6, source->i7,
                  source->i8, source->i9);
    target->extra[0] = source->extra[0];
    target->extra[1] = source->extra[1];
    // The source's list already holds the bare keywords it needed: the target takes them
    // as they stand instead of putting a second keyword entry in front, which would make
    // a reader fetch that contact output twice.
    for (int k = 0; k < VDM_ABAVAR_NUMKEYS; ++k)
        target->keyseen[k] = target->keyseen[k] || source->keyseen[k];
    const int num = source->numnames; // counted once: a record may be copied onto itself
    for (int i = 0; i < num; ++i)
        vdm_ABAVarAddName(target, source->names[i], source->ia[i], source->ib[i], source->ic[i]);
    // The range and object follow the names; link is left untouched.
    target->range[0] = source->range[0];
    target->range[1] = source->range[1];
    target->object = source->object;
}
