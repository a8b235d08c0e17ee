/*
 * Gives a material record its type, id and name, and keeps its values in a vis_ValueStore bound to
 * vis_MPropTypes. Each value, list and stream call forwards to the store with its own operation
 * name, so the store's checks and reports name the public call. The record's own checks (material
 * type, parameter, name) go through CheckType and Fail, which leave the error code in ierr.
 * vis_MPropCopy and vis_MPropDef clear the store before refilling it.
 */
#include "kit/model/objects/vis_MProp.h"

#include "kit/model/objects/vis_Object.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Records the code in ierr, then reports it under the operation's name with one int formatted into
// the message.
void Fail(vis_MProp* mprop, const char* name, int code, const char* format, int value)
{
    mprop->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

// Material types run 0..5. For example, type 6 reports "proptype= 6" and returns false, and the
// caller then changes nothing.
bool CheckType(vis_MProp* mprop, const char* name, int type)
{
    if (type >= 0 && type <= 5)
        return true;
    Fail(mprop, name, SYS_ERROR_ENUM, "proptype= %d", type);
    return false;
}

} // namespace

vis_MProp* vis_MPropBegin()
{
    auto* mprop = static_cast<vis_MProp*>(vsy_Malloc(sizeof(vis_MProp)));
    if (!mprop) {
        vsy_ErrorReport("MProp", SYS_ERROR_MEMORY, "Creation Failure");
        return nullptr;
    }
    mprop->ierr = SYS_ERROR_NONE;
    mprop->type = 0;
    mprop->id = 0;
    mprop->name = nullptr;
    // Binds the store to this record and to the 39-row table. From here on every value call checks
    // its type against that table, and the store reports bad types as "type= %d" under
    // "vis_MProp".
    vis_ValueStoreInit(&mprop->store, mprop, vis_MPropTypes, VIS_MPROP_NUMTYPES,
                       VIS_VALUE_OLDBARE | VIS_VALUE_LOADFIRST, "type= %d", "vis_MProp");
    return mprop;
}

void vis_MPropEnd(vis_MProp* mprop)
{
    if (!mprop)
        return;
    // The store's values are released before the record that holds the store is freed.
    vis_ValueStoreClear(&mprop->store);
    vsy_Free(mprop->name);
    vsy_Free(mprop);
}

void vis_MPropDef(vis_MProp* mprop, int type)
{
    if (!CheckType(mprop, "vis_MPropDef", type))
        return;
    // Runs only after the type is valid, so a rejected Def keeps the old values.
    vis_ValueStoreClear(&mprop->store);
    mprop->type = type;
}

void vis_MPropReDef(vis_MProp* mprop, int type)
{
    if (CheckType(mprop, "vis_MPropReDef", type))
        mprop->type = type;
}

void vis_MPropSetParami(vis_MProp* mprop, int type, int value)
{
    // Only parameter 1 exists. Its value goes straight into the store's layout switch, which the
    // next stream load reads.
    if (type != 1) {
        Fail(mprop, "vis_MPropSetParami", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    mprop->store.oldlayout = value;
}

void vis_MPropSetId(vis_MProp* mprop, int id)
{
    mprop->id = id;
}

void vis_MPropGetId(vis_MProp* mprop, int* id)
{
    *id = mprop->id;
}

void vis_MPropSetName(vis_MProp* mprop, const char* name)
{
    // A non-zero return means the name could not be kept. The report then gives the fixed name
    // size, not the length of the name passed in.
    if (vsy_StringKeepName(&mprop->name, name) != 0)
        Fail(mprop, "vis_MPropSetName", SYS_ERROR_MEMORY, "size= %d", VIS_NAME_SIZE);
}

void vis_MPropGetName(vis_MProp* mprop, char* name)
{
    // A record without a name yields "". At most VIS_NAME_SIZE bytes are copied.
    vsy_StringCopyN(mprop->name ? mprop->name : "", name, VIS_NAME_SIZE);
}

void vis_MPropSetValuei(vis_MProp* mprop, int type, int value)
{
    vis_ValueStoreSetValuei(&mprop->store, "vis_MPropSetValuei", type, value);
}

void vis_MPropSetValuef(vis_MProp* mprop, int type, float value)
{
    vis_ValueStoreSetValuef(&mprop->store, "vis_MPropSetValuef", type, value);
}

void vis_MPropSetValued(vis_MProp* mprop, int type, double value)
{
    vis_ValueStoreSetValued(&mprop->store, "vis_MPropSetValued", type, value);
}

void vis_MPropSetValuedv(vis_MProp* mprop, int type, const double* values)
{
    vis_ValueStoreSetValuedv(&mprop->store, "vis_MPropSetValuedv", type, values);
}

void vis_MPropSetValueId(vis_MProp* mprop, int type, int id)
{
    vis_ValueStoreSetValueId(&mprop->store, "vis_MPropSetValueId", type, id);
}

void vis_MPropValueFloat(vis_MProp* mprop, int type, float* values)
{
    vis_ValueStoreValueFloat(&mprop->store, "vis_MPropValueFloat", type, values);
}

void vis_MPropValueDouble(vis_MProp* mprop, int type, double* values)
{
    vis_ValueStoreValueDouble(&mprop->store, "vis_MPropValueDouble", type, values);
}

void vis_MPropValueId(vis_MProp* mprop, int type, int* id)
{
    vis_ValueStoreValueId(&mprop->store, "vis_MPropValueId", type, id);
}

void vis_MPropValueFlag(vis_MProp* mprop, int type, int* flag)
{
    vis_ValueStoreValueFlag(&mprop->store, "vis_MPropValueFlag", type, flag);
}

void vis_MPropGetParams(vis_MProp* mprop, int type, int* count, int* datatype)
{
    // The store also gives a row count, which this call does not pass on. Only count and datatype
    // reach the caller.
    int rows = 0;
    vis_ValueStoreValueParams(&mprop->store, "vis_MPropGetParams", type, count, &rows, datatype);
}

void vis_MPropValueList(vis_MProp* mprop, int* count, int* types)
{
    vis_ValueStoreValueList(&mprop->store, count, types);
}

void vis_MPropCopy(vis_MProp* mprop, vis_MProp* other)
{
    // Needed because the store is cleared next, which would wipe the source before it was copied.
    if (mprop == other)
        return;
    vis_ValueStoreClear(&mprop->store);
    mprop->type = other->type;
    // Copies into a store that was just emptied, so no value of the old material survives, even
    // for types the other material has not set.
    vis_ValueStoreCopy(&mprop->store, &other->store, "vis_MPropCopy");
    mprop->id = other->id;
    if (other->name) {
        // Copying through vis_MPropSetName means a failure to keep the name is reported under that
        // name. When the source has no name, ours is released so both read as "".
        vis_MPropSetName(mprop, other->name);
    } else {
        vsy_Free(mprop->name);
        mprop->name = nullptr;
    }
}

void vis_MPropStreamSize(vis_MProp* mprop, int kind, int* size)
{
    vis_ValueStoreStreamSize(&mprop->store, "vis_MPropStreamSize", kind, size);
}

void vis_MPropStreamSave(vis_MProp* mprop, int kind, void* buffer)
{
    vis_ValueStoreStreamSave(&mprop->store, "vis_MPropStreamSave", kind, buffer);
}

// The layout switch set by vis_MPropSetParami decides how this buffer is read.
void vis_MPropStreamLoad(vis_MProp* mprop, int kind, int size, const void* buffer)
{
    vis_ValueStoreStreamLoad(&mprop->store, "vis_MPropStreamLoad", kind, size, buffer);
}
