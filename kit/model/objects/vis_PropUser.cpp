/*
 * Bridges a value store's user-value calls to a vis_UProp owned by a property. Create fills a
 * vis_ValueUser table with the local callbacks and allocates the vis_UProp, Attach points the
 * store at that table, and the store then calls back with this record as its opaque store pointer.
 * After each call that can fail, Take moves the vis_UProp's error code into the property's error
 * code and zeroes it, so the next call starts clean. Add drives the store's own setters in a fixed
 * order to append one user value, while Clear and End empty or release the vis_UProp.
 */
#include "kit/model/objects/vis_PropUser.h"

#include "kit/model/objects/vis_UProp.h"
#include "kit/system/vsy_Error.h"

namespace {

vis_PropUser* Of(void* store)
{
    return static_cast<vis_PropUser*>(store);
}

// Moves a failure of the user-value store to the property; true when there was none.
bool Take(vis_PropUser* user)
{
    // Zeroing the vis_UProp's code after copying it keeps a later call from moving the same
    // failure again.
    const int code = user->uprop->ierr;
    if (!code)
        return true;
    *user->ierr = code;
    user->uprop->ierr = 0;
    return false;
}

int Check(void* store, const char* name, int type)
{
    vis_PropUser* user = Of(store);
    // The vis_UProp's answer is returned even when it failed; the failure code itself reaches the
    // property through Take.
    const int failed = vis_UPropCheck(user->uprop, type, name);
    Take(user);
    return failed;
}

void Set(void* store, const char* name, int type, int kind, int single, const void* values)
{
    // The store's source kinds are the user-value store's kinds.
    vis_PropUser* user = Of(store);
    // A single value is marked by or-ing VIS_UPROP_SCALAR into the kind.
    vis_UPropSet(user->uprop, type, kind | (single ? VIS_UPROP_SCALAR : 0), values, name);
    Take(user);
}

void Get(void* store, const char* name, int type, int kind, void* out)
{
    vis_PropUser* user = Of(store);
    vis_UPropGet(user->uprop, type, kind, out, name);
    Take(user);
}

void Flag(void* store, const char* name, int type, int* flag)
{
    vis_PropUser* user = Of(store);
    vis_UPropFlag(user->uprop, type, flag, name);
    Take(user);
}

void Params(void* store, const char* name, int type, int* count, int* datatype)
{
    vis_PropUser* user = Of(store);
    vis_UPropParams(user->uprop, type, count, datatype, name);
    Take(user);
}

std::int64_t Size(void* store, int kind)
{
    std::int64_t n = 0;
    // Size and Save pass no failure on to the property.
    vis_UPropStreamSize(Of(store)->uprop, kind, &n);
    return n;
}

void Save(void* store, int kind, void* buffer)
{
    // Streams start at position 0, so each call covers the whole store from the start of the
    // buffer.
    std::int64_t position = 0;
    vis_UPropStreamSave(Of(store)->uprop, kind, &position, buffer);
}

void Load(void* store, const char* name, int kind, std::int64_t n, const void* buffer)
{
    vis_PropUser* user = Of(store);
    std::int64_t position = 0;
    vis_UPropStreamLoad(user->uprop, kind, n, &position, buffer, name);
    Take(user);
}

} // namespace

bool vis_PropUserCreate(vis_PropUser* user, int* ierr)
{
    // The table and error pointer are set before the allocation, so on failure the table is
    // complete but uprop stays null.
    user->functions = vis_ValueUser{user, Check, Set, Get, Flag, Params, Size, Save, Load};
    user->ierr = ierr;
    user->uprop = static_cast<vis_UProp*>(vsy_Malloc(sizeof(vis_UProp)));
    if (!user->uprop)
        return false;
    vis_UProp_Construct(user->uprop);
    return true;
}

void vis_PropUserAttach(vis_PropUser* user, vis_ValueStore* store)
{
    store->user = &user->functions;
}

void vis_PropUserClear(vis_PropUser* user)
{
    vis_UProp_Destruct(user->uprop);
    // Destruct followed by Construct empties the vis_UProp in place, keeping the same allocation.
    vis_UProp_Construct(user->uprop);
}

void vis_PropUserEnd(vis_PropUser* user)
{
    vis_UPropEnd(user->uprop);
    user->uprop = nullptr;
}

void vis_PropUserSetNumber(vis_PropUser* user, const char* name, int number)
{
    vis_UPropSetNumber(user->uprop, number, name);
    Take(user);
}

void vis_PropUserAdd(vis_PropUser* user, vis_ValueStore* store, const char* name, int counttype, int ndim,
                     const char* username, const int* dims, int datatype, const void* values)
{
    // The property's earlier code is saved and zeroed so each step tests only its own failure; it
    // is put back at the end only when no step failed.
    const int before = *user->ierr;
    *user->ierr = 0;
    // Example: with 2 user values k is 3, and the later steps write value types VIS_UPROP_NDIM +
    // 2, VIS_UPROP_NAME + 2 and so on.
    const int k = user->uprop->num + 1;
    vis_ValueStoreSetValuei(store, name, counttype, k);
    // If setting the count type did not raise num to k, the remaining steps are skipped and no new
    // error code is left.
    if (!*user->ierr && user->uprop->num == k) {
        vis_ValueStoreSetValuei(store, name, VIS_UPROP_NDIM + k - 1, ndim);
        vis_ValueStoreSetValuec(store, name, VIS_UPROP_NAME + k - 1, username ? username : "");
        if (!*user->ierr && ndim > 0)
            vis_ValueStoreSetValueiv(store, name, VIS_UPROP_DIMS + k - 1, dims);
        const int stored = datatype == 4 ? 2 : datatype;
        if (!*user->ierr)
            vis_ValueStoreSetValuei(store, name, VIS_UPROP_DATATYPE + k - 1, stored);
        if (!*user->ierr) {
            if (datatype == VIS_VALUE_SRC_INT)
                vis_ValueStoreSetValueiv(store, name, VIS_UPROP_DATA + k - 1, static_cast<const int*>(values));
            else if (datatype == VIS_VALUE_SRC_FLOAT)
                vis_ValueStoreSetValuefv(store, name, VIS_UPROP_DATA + k - 1, static_cast<const float*>(values));
            else if (datatype == VIS_VALUE_SRC_TEXT)
                vis_ValueStoreSetValuec(store, name, VIS_UPROP_DATA + k - 1, static_cast<const char*>(values));
            else
                vis_ValueStoreSetValuedv(store, name, VIS_UPROP_DATA + k - 1, static_cast<const double*>(values));
        }
    }
    if (!*user->ierr)
        *user->ierr = before;
}
