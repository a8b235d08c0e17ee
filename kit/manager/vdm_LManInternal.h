#pragma once
// Helpers shared by the library manager's loaders (model, states, properties): finding a
// dataset of the attached library, reading it whole into a buffer sized by its own length
// and checking that what the data announce stays inside that buffer. Not part of the
// kit's interface.
//
//   vdm_Library* library = nullptr;
//   if (!vdm_LMan_Library(lman, "vdm_LManLoadModel", &library)) return;
//   vdm_LManData x;
//   int found = vdm_LMan_FindRead(lman->datafun, library, "X.N", VDM_LMAN_REALS, "vdm_LManLoadModel",
//                                 "ptr_x", &x, &lman->ierr);
//   // found 1: x.data holds x.length values of x.datatype; 0: absent; -1: failed (flag set)
//   ...
//   vdm_LMan_Free(&x);
//
// A failure sets the flag handed in (the manager's, or that of the object a loader fills)
// and is reported once under the caller's name. A dataset whose data type is not one the caller accepts, or whose
// length does not fit memory, fails with SYS_ERROR_FORMAT "Improper dataset= %s"; a
// running position that would leave a dataset fails the same way (vdm_LMan_Span).
#include <cstdint>

#include "kit/system/vsy_Error.h"

struct vdm_DataFun;
struct vdm_LMan;
struct vdm_Library;
struct vis_GridFun;
struct vsy_HashTable;
struct vsy_List;

// Accepted data types, as bit masks of the kit data type codes.
enum {
    VDM_LMAN_INTS = 1 << 1,                // SYS_INTEGER
    VDM_LMAN_TEXT = (1 << 1) | (1 << 3),   // SYS_INTEGER or SYS_HOLLERITH words
    VDM_LMAN_REALS = (1 << 2) | (1 << 4),  // SYS_FLOAT or SYS_DOUBLE
    VDM_LMAN_COMPLEX = (1 << 6) | (1 << 7) // SYS_COMPLEX or SYS_DOUBLECOMPLEX
};

// One dataset of the library and, once read, its values.
struct vdm_LManData
{
    int index = -1;          // -1: absent
    char name[256] = {};
    std::int64_t length = 0; // values of the data type (a complex pair counts one)
    int rows = 0;
    int columns = 0;
    int datatype = 0;
    void* data = nullptr;    // vsy_Malloc'ed, length values; null until read

    const int* ints() const { return static_cast<const int*>(data); }
    const float* floats() const { return static_cast<const float*>(data); }
    const double* doubles() const { return static_cast<const double*>(data); }
    // Value i of a real dataset in double precision.
    double real(std::int64_t i) const
    {
        return datatype == 4 ? doubles()[i] : static_cast<double>(floats()[i]);
    }
};

// A dataset whose values are freed when it goes out of scope.
struct vdm_LManHeld : vdm_LManData
{
    vdm_LManHeld() = default;
    vdm_LManHeld(const vdm_LManHeld&) = delete;
    vdm_LManHeld& operator=(const vdm_LManHeld&) = delete;
    ~vdm_LManHeld();
};

// An int array of the kit's allocator, freed when it goes out of scope.
struct vdm_LManInts
{
    int* p = nullptr;
    vdm_LManInts() = default;
    vdm_LManInts(const vdm_LManInts&) = delete;
    vdm_LManInts& operator=(const vdm_LManInts&) = delete;
    ~vdm_LManInts();
    // Allocates n ints (at least one); false when memory fails (nothing reported).
    bool alloc(std::int64_t n);
};

// Checks that an interface object is attached and hands out its library (slot 7). No
// interface object: SYS_ERROR_NULLOBJECT "DataFun object"; no library: SYS_ERROR_OPERATION
// "No library". False on failure.
bool vdm_LMan_Library(vdm_LMan* lman, const char* name, vdm_Library** library);

// The index of the first dataset found by the name or pattern, -1 when none.
int vdm_LMan_Find(vdm_Library* library, const char* name);
// Describes the dataset at the index (data stays null).
void vdm_LMan_Inq(vdm_Library* library, int index, vdm_LManData* ds);

// Reads the described dataset whole through the read operation (slot 9) into a buffer of
// its own length. accept: VDM_LMAN_ masks of the data types the caller can take. Fails
// (false, flag set, nothing held) with SYS_ERROR_FORMAT "Improper dataset= %s" for another
// data type or a length that cannot be held, SYS_ERROR_MEMORY with `detail` when the
// buffer cannot be allocated, and with the interface object's own code when the read
// fails (the library has reported it).
bool vdm_LMan_Read(vdm_DataFun* datafun, vdm_LManData* ds, int accept, const char* name, const char* detail,
                   int* ierr);
// vdm_LMan_Find, vdm_LMan_Inq and vdm_LMan_Read: 1 read, 0 absent (nothing reported), -1
// failed.
int vdm_LMan_FindRead(vdm_DataFun* datafun, vdm_Library* library, const char* dsname, int accept,
                      const char* name, const char* detail, vdm_LManData* ds, int* ierr);
// Frees the values (the description stays).
void vdm_LMan_Free(vdm_LManData* ds);

// True when `count` values from `position` lie inside the dataset; otherwise the flag
// becomes SYS_ERROR_FORMAT, "Improper dataset= %s" is reported and false is given.
bool vdm_LMan_Span(const vdm_LManData* ds, std::int64_t position, std::int64_t count, const char* name,
                   int* ierr);
// Sets the flag and reports.
void vdm_LMan_Fail(int* ierr, const char* name, int code, const char* detail);
void vdm_LMan_FormatFail(int* ierr, const vdm_LManData* ds, const char* name);

// The object under the key, removed from the table (null when none), and the insert of a
// new key (false when the table cannot take it).
void* vdm_LMan_TableTake(vsy_HashTable* table, int key);
bool vdm_LMan_TableAdd(vsy_HashTable* table, int key, void* object);

// The text of the attribute of the dataset at the index with this name (a buffer of
// VDM_ATTRIBUTE_VALUE bytes); false (text empty) when it has no such text attribute.
bool vdm_LMan_AttText(vdm_Library* library, int index, const char* attname, char* text);

// What a loader needs: the library, its interface object, the flag failures go to and the
// name they are reported under.
struct vdm_LManCtx
{
    vdm_DataFun* df;
    vdm_Library* lib;
    int* ierr;
    const char* name;

    // 1 read, 0 absent, -1 failed.
    int read(const char* dsname, int accept, const char* detail, vdm_LManData* ds) const
    {
        return vdm_LMan_FindRead(df, lib, dsname, accept, name, detail, ds, ierr);
    }
    // The dataset at the index, described and read.
    bool readAt(int index, int accept, const char* detail, vdm_LManData* ds) const
    {
        vdm_LMan_Inq(lib, index, ds);
        return vdm_LMan_Read(df, ds, accept, name, detail, ierr);
    }
    bool span(const vdm_LManData& ds, std::int64_t position, std::int64_t count) const
    {
        return vdm_LMan_Span(&ds, position, count, name, ierr);
    }
    bool fail(int code, const char* detail) const
    {
        vdm_LMan_Fail(ierr, name, code, detail);
        return false;
    }
    bool formatFail(const vdm_LManData& ds) const
    {
        vdm_LMan_FormatFail(ierr, &ds, name);
        return false;
    }
};

// Inserts an object the table will own under the key: an object already held there (a
// repeated id in the data) is ended first; an object the table cannot take (or a null one)
// is ended and SYS_ERROR_MEMORY reported with `what`.
template <typename T>
bool vdm_LMan_Adopt(const vdm_LManCtx& ctx, vsy_HashTable* table, int key, T* object, void (*end)(T*),
                    const char* what)
{
    if (!object)
        return ctx.fail(SYS_ERROR_MEMORY, what);
    void* old = vdm_LMan_TableTake(table, key);
    if (old)
        end(static_cast<T*>(old));
    if (vdm_LMan_TableAdd(table, key, object))
        return true;
    end(object);
    return ctx.fail(SYS_ERROR_MEMORY, what);
}

// A text of 20 words (80 characters and the terminator) at a word position of the dataset.
void vdm_LMan_Text80(const vdm_LManData& ds, std::int64_t position, char* text);
// The first index of the name of the dataset at the index (the case, pair or surface
// number).
int vdm_LMan_Number(vdm_Library* library, int index);

// The loaders of the property, curve, surface, case and contact-pair families
// (vdm_LManLoadMProp ... in vdm_LMan.h) with the failures going to the context: false
// after a failure (reported once, the flag set). A dataset whose counts, sizes or running
// positions leave it, or whose companion datasets do not match it, fails with
// SYS_ERROR_FORMAT "Improper dataset= %s"; what the objects refuse stays in the objects.
bool vdm_LMan_LoadMProp(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index);
bool vdm_LMan_LoadEProp(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index);
bool vdm_LMan_LoadSProp(const vdm_LManCtx& ctx, vsy_List* list, int index);
bool vdm_LMan_LoadTCurve(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index);
bool vdm_LMan_LoadASurf(const vdm_LManCtx& ctx, vsy_HashTable* hash);
bool vdm_LMan_LoadRCase(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index);
bool vdm_LMan_LoadMCase(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index);
bool vdm_LMan_LoadICase(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index);
bool vdm_LMan_LoadLCase(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index, vis_GridFun* gridfun, int loadclass,
                        int kind);
bool vdm_LMan_LoadCPair(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index, vis_GridFun* gridfun);
