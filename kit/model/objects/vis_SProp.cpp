/*
 * Keeps one solution property: a class number, a value store set up from the type table, and a
 * user-value store attached to that value store. Begin allocates the record, creates the user
 * store, sets up the value store with this record as owner, and hooks in two callbacks. Seti runs
 * on integer stores, and Derive gives dependent types their counts. Every setter, getter and
 * stream call passes straight to the value store or the user store, with the public operation's
 * name for reports. Begin must come first. End clears the value store before ending the user store
 * and freeing the record.
 */
#include "kit/model/objects/vis_SProp.h"

#include "kit/system/vsy_Error.h"

namespace {

// Sets the record's error code before reporting, so the code can be read back after any failed
// call that uses this helper.
void Fail(vis_SProp* sprop, const char* name, int code, const char* format, int value)
{
    sprop->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

// Accepts classes 0..10 inclusive. For example, class 11 is reported as SYS_ERROR_ENUM "class= 11"
// and gives false, so Def and ReDef leave the class and all values as they were.
bool CheckClass(vis_SProp* sprop, const char* name, int sclass)
{
    if (sclass >= 0 && sclass <= 10)
        return true;
    Fail(sprop, name, SYS_ERROR_ENUM, "class= %d", sclass);
    return false;
}

// Whether a type gives the count of a dependent type.
bool Controls(int type)
{
    // Scans all 79 table rows. A type counts as controlling only if some row names it as its
    // control and also has table count 0. Type 2 qualifies through type 3. Types 52 and 55 name 30
    // and 32 but have fixed counts, so they alone would not make 30 or 32 controlling.
    for (int t = 0; t < VIS_SPROP_NUMTYPES; ++t)
        if (vis_SPropControl[t] == type && vis_SPropTypes[t].nval == 0)
            return true;
    return false;
}

// Re-derives the count of a dependent type from its controlling value (the store calls it
// before every store and after the flag stream made the type's slot).
void Derive(void* owner, int type)
{
    auto* sprop = static_cast<vis_SProp*>(owner);
    const int control = vis_SPropControl[type];
    // Rows with a fixed count are left alone, such as 52 with 81 characters, and so are rows
    // without a control.
    if (vis_SPropTypes[type].nval != 0 || control < 0)
        return;
    // When the store finds no slot for the controlling type, the dependent slot is left untouched.
    const vis_ValueSlot* from = vis_ValueStoreFind(&sprop->store, control);
    if (!from)
        return;
    // The release comes before the controlling data is checked, so a control that has a slot but
    // no usable value still drops the dependent values.
    vis_ValueStoreRelease(&sprop->store, type);
    if (!from->data || vis_ValueStoreCount(from) < 1)
        return;
    // Every control in the table is an int type of count 1. For example, if type 2 holds 3, then
    // types 3, 4, 23, 62 and 63 each get a count of 3.
    const int count = static_cast<const int*>(from->data)[0];
    // A negative count sizes nothing: the type's length stays undefined.
    vis_ValueStoreFind(&sprop->store, type)->nval = count < 0 ? -1 : count;
}

// After vis_SPropSetValuei: type 59 sets the number of user values; a negative count is
// reported (the dependent values then refuse to be stored).
void Seti(void* owner, const char* name, int type, int value)
{
    auto* sprop = static_cast<vis_SProp*>(owner);
    // Type 59 is passed to the user store under the caller's operation name, so the number of user
    // values follows it.
    if (type == VIS_SPROP_USERCOUNT) {
        vis_PropUserSetNumber(&sprop->user, name, value);
    } else if (value < 0 && Controls(type)) {
        sprop->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "type= %d, iparam= %d ", type, value);
    }
}

} // namespace

vis_SProp* vis_SPropBegin()
{
    auto* sprop = static_cast<vis_SProp*>(vsy_Malloc(sizeof(vis_SProp)));
    // The user store is created only after the allocation succeeded. Either failure gives the same
    // "Creation Failure" report and a null result.
    if (!sprop || !vis_PropUserCreate(&sprop->user, &sprop->ierr)) {
        vsy_Free(sprop);
        vsy_ErrorReport("SProp", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    // The error code is cleared only after the user store was created with a pointer to it.
    sprop->ierr = SYS_ERROR_NONE;
    sprop->sclass = 0;
    // The record itself is the store's owner, which is why Seti and Derive cast their owner
    // pointer back to vis_SProp.
    vis_ValueStoreInit(&sprop->store, sprop, vis_SPropTypes, VIS_SPROP_NUMTYPES,
                       VIS_VALUE_OLDBARE | VIS_VALUE_LOADVECTOR | VIS_VALUE_ZEROSILENT, "type= %d", "vis_SProp");
    // The callbacks are installed after the store is set up. The user store is attached last, once
    // the value store is complete.
    sprop->store.seti = Seti;
    sprop->store.lookup = Derive;
    vis_PropUserAttach(&sprop->user, &sprop->store);
    return sprop;
}

void vis_SPropEnd(vis_SProp* sprop)
{
    if (!sprop)
        return;
    // The value store is cleared before the user store that is attached to it is ended, and the
    // record is freed last.
    vis_ValueStoreClear(&sprop->store);
    vis_PropUserEnd(&sprop->user);
    vsy_Free(sprop);
}

void vis_SPropDef(vis_SProp* sprop, int sclass)
{
    if (!CheckClass(sprop, "vis_SPropDef", sclass))
        return;
    // Both stores are emptied before the new class is taken. ReDef below changes only the class.
    vis_ValueStoreClear(&sprop->store);
    vis_PropUserClear(&sprop->user);
    sprop->sclass = sclass;
}

void vis_SPropReDef(vis_SProp* sprop, int sclass)
{
    if (CheckClass(sprop, "vis_SPropReDef", sclass))
        sprop->sclass = sclass;
}

void vis_SPropSetParami(vis_SProp* sprop, int type, int value)
{
    // Only parameter 1 is known. Its value goes straight into the store's old-layout flag, which
    // later stream saves and loads read.
    if (type != 1) {
        Fail(sprop, "vis_SPropSetParami", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    sprop->store.oldlayout = value;
}

void vis_SPropSetValuei(vis_SProp* sprop, int type, int value)
{
    // Each setter and getter below passes its own name so that store failures are reported under
    // the public call.
    vis_ValueStoreSetValuei(&sprop->store, "vis_SPropSetValuei", type, value);
}

void vis_SPropSetValueiv(vis_SProp* sprop, int type, const int* values)
{
    vis_ValueStoreSetValueiv(&sprop->store, "vis_SPropSetValueiv", type, values);
}

void vis_SPropSetValuef(vis_SProp* sprop, int type, float value)
{
    vis_ValueStoreSetValuef(&sprop->store, "vis_SPropSetValuef", type, value);
}

void vis_SPropSetValuefv(vis_SProp* sprop, int type, const float* values)
{
    vis_ValueStoreSetValuefv(&sprop->store, "vis_SPropSetValuefv", type, values);
}

void vis_SPropSetValued(vis_SProp* sprop, int type, double value)
{
    vis_ValueStoreSetValued(&sprop->store, "vis_SPropSetValued", type, value);
}

void vis_SPropSetValuedv(vis_SProp* sprop, int type, const double* values)
{
    vis_ValueStoreSetValuedv(&sprop->store, "vis_SPropSetValuedv", type, values);
}

void vis_SPropSetValuec(vis_SProp* sprop, int type, const char* text)
{
    vis_ValueStoreSetValuec(&sprop->store, "vis_SPropSetValuec", type, text);
}

void vis_SPropSetValueId(vis_SProp* sprop, int type, int id)
{
    vis_ValueStoreSetValueId(&sprop->store, "vis_SPropSetValueId", type, id);
}

void vis_SPropAddUserValue(vis_SProp* sprop, int ndim, const char* name, const int* dims, int datatype,
                           const void* values)
{
    // The count type 59 is passed so that the user store can keep that value in step with the
    // values it appends.
    vis_PropUserAdd(&sprop->user, &sprop->store, "vis_SPropAddUserValue", VIS_SPROP_USERCOUNT, ndim, name, dims,
                    datatype, values);
}

void vis_SPropValueInteger(vis_SProp* sprop, int type, int* values)
{
    vis_ValueStoreValueInteger(&sprop->store, "vis_SPropValueInteger", type, values);
}

void vis_SPropValueFloat(vis_SProp* sprop, int type, float* values)
{
    vis_ValueStoreValueFloat(&sprop->store, "vis_SPropValueFloat", type, values);
}

void vis_SPropValueDouble(vis_SProp* sprop, int type, double* values)
{
    vis_ValueStoreValueDouble(&sprop->store, "vis_SPropValueDouble", type, values);
}

void vis_SPropValueString(vis_SProp* sprop, int type, char* text)
{
    vis_ValueStoreValueString(&sprop->store, "vis_SPropValueString", type, text);
}

void vis_SPropValueFlag(vis_SProp* sprop, int type, int* flag)
{
    vis_ValueStoreValueFlag(&sprop->store, "vis_SPropValueFlag", type, flag);
}

void vis_SPropStreamSize(vis_SProp* sprop, int kind, int* size)
{
    vis_ValueStoreStreamSize(&sprop->store, "vis_SPropStreamSize", kind, size);
}

void vis_SPropStreamSave(vis_SProp* sprop, int kind, void* buffer)
{
    vis_ValueStoreStreamSave(&sprop->store, "vis_SPropStreamSave", kind, buffer);
}

void vis_SPropStreamLoad(vis_SProp* sprop, int kind, int size, const void* buffer)
{
    // To read an old-layout buffer, vis_SPropSetParami(sprop, 1, nonzero) must be called before
    // this load.
    vis_ValueStoreStreamLoad(&sprop->store, "vis_SPropStreamLoad", kind, size, buffer);
}
