/*
 * Routes a fixed set of operations through a table of function pointers, each called with an owner
 * pointer that the object stores but never reads through. Each slot accepts one function
 * signature, recorded in kSlotKind. The typed vdm_DataFunSet overloads store a function under a
 * common pointer type only after the slot's kind matches, and each call wrapper casts it back to
 * that same type before calling it with the owner. An empty slot makes a call report
 * SYS_ERROR_OPERATION and do nothing. vdm_DataFunSetNoop fills a slot with a do-nothing function
 * of the right type, and vdm_DataFunSetDirectory fills five slots with functions that forward to
 * the vdm_Library held at the start of the owner.
 */
#include "kit/datasets/vdm_DataFun.h"

#include "kit/datasets/vdm_Library.h"
#include "kit/system/vsy_Error.h"

namespace {

// The function type of each slot; a slot holds only functions of its own type.
enum Kind {
    // Zero, so any kSlotKind entry not listed is kNoSlot. Such slots accept no function, since no
    // overload installs with this kind.
    kNoSlot,
    kOwner,
    kInt,
    kIntInt,
    kOpen,
    kDefDataset,
    kIntOut,
    kGetLibrary,
    kWriteDataset,
    kReadDataset,
    kAppend,
    kError,
    kWriteModel,
    kWriteState,
    kSetParams,
    kSetConnect,
    kGetObject,
    kDefAttribute,
    kSetAttVal,
    kGetAttValue,
    kOut,
    kInqDataset,
    kInqAttribute,
    kGetString,
    kNumDomains,
    kName,
    kReadDatasetCols
};

// Entry i is the kind slot i accepts, and several slots may share a kind, as SetMode and
// LibDataset both take two ints. The trailing names are the operations whose wrappers call those
// slots.
constexpr Kind kSlotKind[VDM_DATAFUN_SLOTS] = {
    kNoSlot,          // 0
    kIntInt,          // 1 SetMode
    kInt,             // 2 SetOptions
    kOpen,            // 3 Open
    kOwner,           // 4 Close
    kDefDataset,      // 5 DefDataset
    kIntOut,          // 6 GetNumEntities
    kGetLibrary,      // 7 GetLibrary
    kWriteDataset,    // 8 WriteDataset
    kReadDataset,     // 9 ReadDataset
    kOwner,           // 10 Update
    kInt,             // 11 SetStatus
    kNoSlot,          // 12 never installed
    kAppend,          // 13 Append
    kError,           // 14 Error
    kWriteModel,      // 15 WriteModel
    kWriteState,      // 16 WriteState
    kSetParams,       // 17 SetParams
    kSetConnect,      // 18 SetConnect
    kGetObject,       // 19 GetObject
    kIntInt,          // 20 LibDataset
    kDefAttribute,    // 21 DefAttribute
    kSetAttVal,       // 22 SetAttVal
    kGetAttValue,     // 23 GetAttValue
    kOut,             // 24 GetNumDatasets
    kIntOut,          // 25 GetNumAttributes
    kInqDataset,      // 26 InqDataset
    kInqAttribute,    // 27 InqAttribute
    kIntOut,          // 28 GetInteger
    kGetString,       // 29 GetString
    kNumDomains,      // 30 NumDomains
    kName,            // 31 OpenGroup
    kOwner,           // 32 CloseGroup
    kReadDatasetCols, // 33 ReadDatasetCols
};

// Refuses slot 0 and anything from VDM_DATAFUN_SLOTS up with SYS_ERROR_ENUM, always reported under
// vdm_DataFunSet, whichever public call did the check.
bool SlotInRange(vdm_DataFun* df, int slot)
{
    if (slot >= 1 && slot < VDM_DATAFUN_SLOTS)
        return true;
    df->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf("vdm_DataFunSet", SYS_ERROR_ENUM, "type= %d", slot);
    return false;
}

void Install(vdm_DataFun* df, int slot, Kind kind, vdm_DataFunAnyFun function)
{
    if (!SlotInRange(df, slot))
        return;
    // Example: passing an (owner, int) function for slot 1, whose kind is kIntInt, sets
    // SYS_ERROR_VALUE with "slot= 1" and keeps the slot as it was.
    if (kSlotKind[slot] != kind) {
        df->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_DataFunSet", SYS_ERROR_VALUE, "slot= %d", slot);
        return;
    }
    df->slots[slot] = function;
}

template <typename F>
void InstallTyped(vdm_DataFun* df, int slot, Kind kind, F function)
{
    // The stored pointer is only cast back to F by SlotFun. The kind check in Install is what
    // makes the wrapper for that slot use this same F.
    Install(df, slot, kind, reinterpret_cast<vdm_DataFunAnyFun>(function));
}

// The slot's function in its own type; null (and a report under the call's name) when the
// slot is empty.
template <typename F>
F SlotFun(vdm_DataFun* df, int slot, const char* call)
{
    if (df->slots[slot])
        return reinterpret_cast<F>(df->slots[slot]);
    // The missing function is reported under the public call's name, and the caller skips the
    // call, so its outputs are left unwritten.
    df->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf(call, SYS_ERROR_OPERATION, "Operation not installed, slot= %d", slot);
    return nullptr;
}

// The no-ops, one per function type.
void NoopOwner(void*) {}
void NoopInt(void*, int) {}
void NoopIntInt(void*, int, int) {}
void NoopOpen(void*, int, const char*, int) {}
void NoopDefDataset(void*, const char*, std::int64_t, int, int, int, int*) {}
void NoopIntOut(void*, int, int*) {}
void NoopGetLibrary(void*, vdm_Library**) {}
void NoopWriteDataset(void*, int, const void*) {}
void NoopReadDataset(void*, int, void*) {}
void NoopAppend(void*, const char*, int) {}
// Returning 0 makes vdm_DataFunError fall through to the object's own ierr.
int NoopError(void*)
{
    return 0;
}
void NoopWriteModel(void*, vis_Model*) {}
void NoopWriteState(void*, vis_RProp*, vis_State*) {}
void NoopSetParams(void*, int, int, int, int) {}
void NoopSetConnect(void*, vis_Connect*) {}
void NoopGetObject(void*, vis_Connect**) {}
void NoopDefAttribute(void*, int, const char*, int, int, int*) {}
void NoopSetAttVal(void*, int, int, const void*) {}
void NoopGetAttValue(void*, int, int, void*) {}
void NoopOut(void*, int*) {}
void NoopInqDataset(void*, int, char*, std::int64_t*, int*, int*, int*) {}
void NoopInqAttribute(void*, int, int, char*, int*, int*) {}
void NoopGetString(void*, int, char*) {}
// Unlike the other defaults this one writes its output, so a caller reading count gets 0 instead
// of whatever was there.
void DefaultNumDomains(void*, int, int, int* count)
{
    *count = 0;
}
void NoopName(void*, const char*) {}
void NoopReadDatasetCols(void*, int, int, const int*, void*, std::int64_t*) {}

} // namespace

vdm_DataFun* vdm_DataFunBegin()
{
    // Construct reports a failed allocation, and null is then returned.
    vdm_DataFun* df = static_cast<vdm_DataFun*>(vsy_Malloc(sizeof(vdm_DataFun)));
    vdm_DataFun_Construct(df);
    return df;
}

void vdm_DataFun_Construct(vdm_DataFun* datafun)
{
    if (!datafun) {
        vsy_ErrorReport("DataFun", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Every slot starts empty, so each call reports SYS_ERROR_OPERATION until a function is
    // installed.
    datafun->ierr = 0;
    datafun->owner = nullptr;
    vdm_DataFun_Clear(datafun);
}

void vdm_DataFunEnd(vdm_DataFun* datafun)
{
    if (!datafun)
        return;
    // Only this object is freed; the owner is not touched.
    datafun->ierr = 0;
    vsy_Free(datafun);
}

void vdm_DataFun_Clear(vdm_DataFun* datafun)
{
    // Owner and ierr are kept, so the same owner can be given a new set of functions.
    for (vdm_DataFunAnyFun& slot : datafun->slots)
        slot = nullptr;
}

void vdm_DataFunSetObj(vdm_DataFun* datafun, void* owner)
{
    // Stored as given and passed as the first argument to every slot function.
    datafun->owner = owner;
}

void vdm_DataFunGetObj(vdm_DataFun* datafun, void** owner)
{
    *owner = datafun->owner;
}

void vdm_DataFunSet(vdm_DataFun* datafun, int slot, std::nullptr_t)
{
    // Emptying needs no kind check, so it works on a slot of any kind, slot 12 included, while
    // slot 0 and out-of-range slots are still refused.
    if (SlotInRange(datafun, slot))
        datafun->slots[slot] = nullptr;
}

void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunOwnerFun f)
{
    // The overload chosen by the function's type fixes the kind, so a function put into a slot of
    // another kind is refused at run time.
    InstallTyped(df, slot, kOwner, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunIntFun f)
{
    InstallTyped(df, slot, kInt, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunIntIntFun f)
{
    InstallTyped(df, slot, kIntInt, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunOpenFun f)
{
    InstallTyped(df, slot, kOpen, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunDefDatasetFun f)
{
    InstallTyped(df, slot, kDefDataset, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunIntOutFun f)
{
    InstallTyped(df, slot, kIntOut, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunGetLibraryFun f)
{
    InstallTyped(df, slot, kGetLibrary, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunWriteDatasetFun f)
{
    InstallTyped(df, slot, kWriteDataset, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunReadDatasetFun f)
{
    InstallTyped(df, slot, kReadDataset, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunAppendFun f)
{
    InstallTyped(df, slot, kAppend, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunErrorFun f)
{
    InstallTyped(df, slot, kError, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunWriteModelFun f)
{
    InstallTyped(df, slot, kWriteModel, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunWriteStateFun f)
{
    InstallTyped(df, slot, kWriteState, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunSetParamsFun f)
{
    InstallTyped(df, slot, kSetParams, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunSetConnectFun f)
{
    InstallTyped(df, slot, kSetConnect, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunGetObjectFun f)
{
    InstallTyped(df, slot, kGetObject, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunDefAttributeFun f)
{
    InstallTyped(df, slot, kDefAttribute, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunSetAttValFun f)
{
    InstallTyped(df, slot, kSetAttVal, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunGetAttValueFun f)
{
    InstallTyped(df, slot, kGetAttValue, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunOutFun f)
{
    InstallTyped(df, slot, kOut, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunInqDatasetFun f)
{
    InstallTyped(df, slot, kInqDataset, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunInqAttributeFun f)
{
    InstallTyped(df, slot, kInqAttribute, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunGetStringFun f)
{
    InstallTyped(df, slot, kGetString, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunNumDomainsFun f)
{
    InstallTyped(df, slot, kNumDomains, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunNameFun f)
{
    InstallTyped(df, slot, kName, f);
}
void vdm_DataFunSet(vdm_DataFun* df, int slot, vdm_DataFunReadDatasetColsFun f)
{
    InstallTyped(df, slot, kReadDatasetCols, f);
}

void vdm_DataFunSetNoop(vdm_DataFun* datafun, int slot)
{
    if (!SlotInRange(datafun, slot))
        return;
    // Each case passes the no-op of the slot's own kind, so the kind check in Install passes. Only
    // kNoSlot slots such as 12 are refused.
    switch (kSlotKind[slot]) {
    case kNoSlot:
        datafun->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_DataFunSet", SYS_ERROR_VALUE, "slot= %d", slot);
        break;
    case kOwner: vdm_DataFunSet(datafun, slot, NoopOwner); break;
    case kInt: vdm_DataFunSet(datafun, slot, NoopInt); break;
    case kIntInt: vdm_DataFunSet(datafun, slot, NoopIntInt); break;
    case kOpen: vdm_DataFunSet(datafun, slot, NoopOpen); break;
    case kDefDataset: vdm_DataFunSet(datafun, slot, NoopDefDataset); break;
    case kIntOut: vdm_DataFunSet(datafun, slot, NoopIntOut); break;
    case kGetLibrary: vdm_DataFunSet(datafun, slot, NoopGetLibrary); break;
    case kWriteDataset: vdm_DataFunSet(datafun, slot, NoopWriteDataset); break;
    case kReadDataset: vdm_DataFunSet(datafun, slot, NoopReadDataset); break;
    case kAppend: vdm_DataFunSet(datafun, slot, NoopAppend); break;
    case kError: vdm_DataFunSet(datafun, slot, NoopError); break;
    case kWriteModel: vdm_DataFunSet(datafun, slot, NoopWriteModel); break;
    case kWriteState: vdm_DataFunSet(datafun, slot, NoopWriteState); break;
    case kSetParams: vdm_DataFunSet(datafun, slot, NoopSetParams); break;
    case kSetConnect: vdm_DataFunSet(datafun, slot, NoopSetConnect); break;
    case kGetObject: vdm_DataFunSet(datafun, slot, NoopGetObject); break;
    case kDefAttribute: vdm_DataFunSet(datafun, slot, NoopDefAttribute); break;
    case kSetAttVal: vdm_DataFunSet(datafun, slot, NoopSetAttVal); break;
    case kGetAttValue: vdm_DataFunSet(datafun, slot, NoopGetAttValue); break;
    case kOut: vdm_DataFunSet(datafun, slot, NoopOut); break;
    case kInqDataset: vdm_DataFunSet(datafun, slot, NoopInqDataset); break;
    case kInqAttribute: vdm_DataFunSet(datafun, slot, NoopInqAttribute); break;
    case kGetString: vdm_DataFunSet(datafun, slot, NoopGetString); break;
    case kNumDomains: vdm_DataFunSet(datafun, slot, DefaultNumDomains); break;
    case kName: vdm_DataFunSet(datafun, slot, NoopName); break;
    case kReadDatasetCols: vdm_DataFunSet(datafun, slot, NoopReadDatasetCols); break;
    }
}

int vdm_DataFunIsSet(vdm_DataFun* datafun, int slot)
{
    // Out-of-range slots give 0 without a report, unlike vdm_DataFunSet.
    return slot >= 1 && slot < VDM_DATAFUN_SLOTS && datafun->slots[slot] ? 1 : 0;
}

int vdm_DataFunError(vdm_DataFun* datafun)
{
    // A non-zero code from the installed error function is returned and leaves ierr untouched.
    // Otherwise ierr is returned and cleared.
    if (datafun->slots[VDM_DATAFUN_ERROR]) {
        const int code = reinterpret_cast<vdm_DataFunErrorFun>(datafun->slots[VDM_DATAFUN_ERROR])(datafun->owner);
        if (code != 0)
            return code;
    }
    const int code = datafun->ierr;
    datafun->ierr = 0;
    return code;
}

void vdm_DataFunSetMode(vdm_DataFun* df, int mode, int value)
{
    // Every wrapper below follows this pattern: an empty slot reports and the call is skipped,
    // otherwise the owner goes first and the arguments follow unchanged.
    if (auto f = SlotFun<vdm_DataFunIntIntFun>(df, VDM_DATAFUN_SETMODE, "vdm_DataFunSetMode"))
        f(df->owner, mode, value);
}

void vdm_DataFunSetOptions(vdm_DataFun* df, int flags)
{
    if (auto f = SlotFun<vdm_DataFunIntFun>(df, VDM_DATAFUN_SETOPTIONS, "vdm_DataFunSetOptions"))
        f(df->owner, flags);
}

void vdm_DataFunOpen(vdm_DataFun* df, int domain, const char* fileName, int type)
{
    if (auto f = SlotFun<vdm_DataFunOpenFun>(df, VDM_DATAFUN_OPEN, "vdm_DataFunOpen"))
        f(df->owner, domain, fileName, type);
}

void vdm_DataFunClose(vdm_DataFun* df)
{
    if (auto f = SlotFun<vdm_DataFunOwnerFun>(df, VDM_DATAFUN_CLOSE, "vdm_DataFunClose"))
        f(df->owner);
}

void vdm_DataFunDefDataset(vdm_DataFun* df, const char* name, std::int64_t length, int rows, int columns,
                           int datatype, int* index)
{
    // index is written only by the installed function, so with an empty slot or the no-op it keeps
    // what the caller had.
    if (auto f = SlotFun<vdm_DataFunDefDatasetFun>(df, VDM_DATAFUN_DEFDATASET, "vdm_DataFunDefDataset"))
        f(df->owner, name, length, rows, columns, datatype, index);
}

void vdm_DataFunGetNumEntities(vdm_DataFun* df, int enttype, int* count)
{
    if (auto f = SlotFun<vdm_DataFunIntOutFun>(df, VDM_DATAFUN_GETNUMENTITIES, "vdm_DataFunGetNumEntities"))
        f(df->owner, enttype, count);
}

void vdm_DataFunGetLibrary(vdm_DataFun* df, vdm_Library** library)
{
    // With vdm_DataFunSetDirectory this yields the library pointer at the start of the owner.
    if (auto f = SlotFun<vdm_DataFunGetLibraryFun>(df, VDM_DATAFUN_GETLIBRARY, "vdm_DataFunGetLibrary"))
        f(df->owner, library);
}

void vdm_DataFunWriteDataset(vdm_DataFun* df, int index, const void* data)
{
    if (auto f = SlotFun<vdm_DataFunWriteDatasetFun>(df, VDM_DATAFUN_WRITEDATASET, "vdm_DataFunWriteDataset"))
        f(df->owner, index, data);
}

void vdm_DataFunReadDataset(vdm_DataFun* df, int index, void* data)
{
    if (auto f = SlotFun<vdm_DataFunReadDatasetFun>(df, VDM_DATAFUN_READDATASET, "vdm_DataFunReadDataset"))
        f(df->owner, index, data);
}

void vdm_DataFunUpdate(vdm_DataFun* df)
{
    if (auto f = SlotFun<vdm_DataFunOwnerFun>(df, VDM_DATAFUN_UPDATE, "vdm_DataFunUpdate"))
        f(df->owner);
}

void vdm_DataFunSetStatus(vdm_DataFun* df, int status)
{
    if (auto f = SlotFun<vdm_DataFunIntFun>(df, VDM_DATAFUN_SETSTATUS, "vdm_DataFunSetStatus"))
        f(df->owner, status);
}

void vdm_DataFunAppend(vdm_DataFun* df, const char* fileName, int type)
{
    if (auto f = SlotFun<vdm_DataFunAppendFun>(df, VDM_DATAFUN_APPEND, "vdm_DataFunAppend"))
        f(df->owner, fileName, type);
}

void vdm_DataFunWriteModel(vdm_DataFun* df, vis_Model* model)
{
    if (auto f = SlotFun<vdm_DataFunWriteModelFun>(df, VDM_DATAFUN_WRITEMODEL, "vdm_DataFunWriteModel"))
        f(df->owner, model);
}

void vdm_DataFunWriteState(vdm_DataFun* df, vis_RProp* rprop, vis_State* state)
{
    if (auto f = SlotFun<vdm_DataFunWriteStateFun>(df, VDM_DATAFUN_WRITESTATE, "vdm_DataFunWriteState"))
        f(df->owner, rprop, state);
}

void vdm_DataFunSetParams(vdm_DataFun* df, int a, int b, int c, int d)
{
    if (auto f = SlotFun<vdm_DataFunSetParamsFun>(df, VDM_DATAFUN_SETPARAMS, "vdm_DataFunSetParams"))
        f(df->owner, a, b, c, d);
}

void vdm_DataFunSetConnect(vdm_DataFun* df, vis_Connect* connect)
{
    if (auto f = SlotFun<vdm_DataFunSetConnectFun>(df, VDM_DATAFUN_SETCONNECT, "vdm_DataFunSetConnect"))
        f(df->owner, connect);
}

void vdm_DataFunGetObject(vdm_DataFun* df, vis_Connect** connect)
{
    if (auto f = SlotFun<vdm_DataFunGetObjectFun>(df, VDM_DATAFUN_GETOBJECT, "vdm_DataFunGetObject"))
        f(df->owner, connect);
}

void vdm_DataFunLibDataset(vdm_DataFun* df, int operation, int index)
{
    // LibDataset shares the kIntInt kind with SetMode, so both slots accept the same function
    // type.
    if (auto f = SlotFun<vdm_DataFunIntIntFun>(df, VDM_DATAFUN_LIBDATASET, "vdm_DataFunLibDataset"))
        f(df->owner, operation, index);
}

void vdm_DataFunDefAttribute(vdm_DataFun* df, int index, const char* name, int length, int type, int* attindex)
{
    if (auto f = SlotFun<vdm_DataFunDefAttributeFun>(df, VDM_DATAFUN_DEFATTRIBUTE, "vdm_DataFunDefAttribute"))
        f(df->owner, index, name, length, type, attindex);
}

void vdm_DataFunSetAttVal(vdm_DataFun* df, int index, int attindex, const void* value)
{
    if (auto f = SlotFun<vdm_DataFunSetAttValFun>(df, VDM_DATAFUN_SETATTVAL, "vdm_DataFunSetAttVal"))
        f(df->owner, index, attindex, value);
}

void vdm_DataFunGetAttValue(vdm_DataFun* df, int index, int attindex, void* buffer)
{
    if (auto f = SlotFun<vdm_DataFunGetAttValueFun>(df, VDM_DATAFUN_GETATTVALUE, "vdm_DataFunGetAttValue"))
        f(df->owner, index, attindex, buffer);
}

void vdm_DataFunGetNumDatasets(vdm_DataFun* df, int* count)
{
    // With the directory functions installed, this count is not followed by a library error check,
    // unlike the other library calls.
    if (auto f = SlotFun<vdm_DataFunOutFun>(df, VDM_DATAFUN_GETNUMDATASETS, "vdm_DataFunGetNumDatasets"))
        f(df->owner, count);
}

void vdm_DataFunGetNumAttributes(vdm_DataFun* df, int index, int* count)
{
    if (auto f = SlotFun<vdm_DataFunIntOutFun>(df, VDM_DATAFUN_GETNUMATTRIBUTES, "vdm_DataFunGetNumAttributes"))
        f(df->owner, index, count);
}

void vdm_DataFunInqDataset(vdm_DataFun* df, int index, char* name, std::int64_t* length, int* rows,
                           int* columns, int* datatype)
{
    if (auto f = SlotFun<vdm_DataFunInqDatasetFun>(df, VDM_DATAFUN_INQDATASET, "vdm_DataFunInqDataset"))
        f(df->owner, index, name, length, rows, columns, datatype);
}

void vdm_DataFunInqAttribute(vdm_DataFun* df, int index, int attindex, char* name, int* length, int* type)
{
    if (auto f = SlotFun<vdm_DataFunInqAttributeFun>(df, VDM_DATAFUN_INQATTRIBUTE, "vdm_DataFunInqAttribute"))
        f(df->owner, index, attindex, name, length, type);
}

void vdm_DataFunGetInteger(vdm_DataFun* df, int type, int* values)
{
    // Uses the kIntOut type shared with GetNumEntities and GetNumAttributes; how many values are
    // written is up to the installed function.
    if (auto f = SlotFun<vdm_DataFunIntOutFun>(df, VDM_DATAFUN_GETINTEGER, "vdm_DataFunGetInteger"))
        f(df->owner, type, values);
}

void vdm_DataFunGetString(vdm_DataFun* df, int type, char* text)
{
    if (auto f = SlotFun<vdm_DataFunGetStringFun>(df, VDM_DATAFUN_GETSTRING, "vdm_DataFunGetString"))
        f(df->owner, type, text);
}

void vdm_DataFunNumDomains(vdm_DataFun* df, int a, int b, int* count)
{
    // Of the defaults, only DefaultNumDomains writes count, and it writes 0.
    if (auto f = SlotFun<vdm_DataFunNumDomainsFun>(df, VDM_DATAFUN_NUMDOMAINS, "vdm_DataFunNumDomains"))
        f(df->owner, a, b, count);
}

void vdm_DataFunOpenGroup(vdm_DataFun* df, const char* name)
{
    if (auto f = SlotFun<vdm_DataFunNameFun>(df, VDM_DATAFUN_OPENGROUP, "vdm_DataFunOpenGroup"))
        f(df->owner, name);
}

void vdm_DataFunCloseGroup(vdm_DataFun* df)
{
    if (auto f = SlotFun<vdm_DataFunOwnerFun>(df, VDM_DATAFUN_CLOSEGROUP, "vdm_DataFunCloseGroup"))
        f(df->owner);
}

void vdm_DataFunReadDatasetCols(vdm_DataFun* df, int index, int ncols, const int* cols, void* data,
                                std::int64_t* value)
{
    // Slot 33 is the last one listed in kSlotKind.
    if (auto f = SlotFun<vdm_DataFunReadDatasetColsFun>(df, VDM_DATAFUN_READDATASETCOLS,
                                                        "vdm_DataFunReadDatasetCols"))
        f(df->owner, index, ncols, cols, data, value);
}

namespace {

// The leading fields of a format library whose directory slots the interface object serves.
struct DirectoryOwner
{
    // The owner pointer is cast to this struct. An owner used with the directory functions must
    // start with a vdm_Library pointer followed by an int error field, in that order.
    vdm_Library* library;
    int ierr;
};

DirectoryOwner* Owner(void* owner)
{
    // The owner's real type cannot be checked here; the layout rule above is relied on.
    return static_cast<DirectoryOwner*>(owner);
}

void TakeDirectoryError(DirectoryOwner* owner)
{
    // Only a non-zero library error is copied, so an earlier code in the owner's ierr stays after
    // a call that raised none.
    if (const int code = vsy_ObjectError(owner->library))
        owner->ierr = code;
}

// Hands out the owner's library pointer itself, not a copy of the library.
void DirectoryGet(void* owner, vdm_Library** library)
{
    *library = Owner(owner)->library;
}

void DirectoryGetAttValue(void* owner, int index, int attindex, void* buffer)
{
    // Each forward calls the library, then moves its error into the owner's ierr rather than this
    // object's ierr.
    vdm_LibraryGetAttValue(Owner(owner)->library, index, attindex, buffer);
    TakeDirectoryError(Owner(owner));
}

void DirectoryGetNumDatasets(void* owner, int* count)
{
    // No library error is taken after this call.
    vdm_LibraryGetNumDataset(Owner(owner)->library, count);
}

void DirectoryGetNumAttributes(void* owner, int index, int* count)
{
    vdm_LibraryGetNumAttributes(Owner(owner)->library, index, count);
    TakeDirectoryError(Owner(owner));
}

void DirectoryInqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* columns,
                         int* datatype)
{
    vdm_LibraryInqDataset(Owner(owner)->library, index, name, length, rows, columns, datatype);
    TakeDirectoryError(Owner(owner));
}

} // namespace

void vdm_DataFunSetDirectory(vdm_DataFun* datafun)
{
    // Only these five slots change and the rest keep what they held. The owner set by
    // vdm_DataFunSetObj must have the DirectoryOwner layout before any of them is called.
    vdm_DataFunSet(datafun, VDM_DATAFUN_GETLIBRARY, DirectoryGet);
    vdm_DataFunSet(datafun, VDM_DATAFUN_GETATTVALUE, DirectoryGetAttValue);
    vdm_DataFunSet(datafun, VDM_DATAFUN_GETNUMDATASETS, DirectoryGetNumDatasets);
    vdm_DataFunSet(datafun, VDM_DATAFUN_GETNUMATTRIBUTES, DirectoryGetNumAttributes);
    vdm_DataFunSet(datafun, VDM_DATAFUN_INQDATASET, DirectoryInqDataset);
}
