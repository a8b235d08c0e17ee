#pragma once
// The interface object: every format library (and the native and memory libraries) offers
// the same numbered operations, and every user of the kit calls them without knowing the
// format. A vdm_DataFun holds the library instance (its owner) and 33 operation slots; a
// library's installer sets the owner and fills the slots, a caller invokes an operation
// through the calls below, which hand the owner to the slot as its first argument.
//
// Each slot has a function type of its own, with the owner as `void*`: a library writes
// its operations with that signature, e.g.
//
//   void vdm_XLibOpen(void* owner, int domain, const char* fileName, int type);
//   vdm_DataFunSetObj(df, lib);
//   vdm_DataFunSet(df, VDM_DATAFUN_OPEN, vdm_XLibOpen);
//   vdm_DataFunSet(df, VDM_DATAFUN_DEFDATASET, nullptr);
//   vdm_DataFunSetNoop(df, VDM_DATAFUN_LIBDATASET);     // the slot's own no-op
//
// vdm_DataFunSet picks the overload by the function's type and refuses a function whose
// type is not the slot's (code 1), so no operation is ever called through a type it does
// not have. An operation with another signature does not compile.
//
// A slot left empty means the library does not offer the operation; calling it sets the
// interface object's flag to SYS_ERROR_OPERATION and reports under the call's name
// ("Operation not installed, slot= %d"). Operations report their own failures under
// their library's names and set the owner's flag; callers read it with vdm_DataFunError
// after each operation that can fail.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstddef>
#include <cstdint>

struct vdm_Library;
struct vis_Connect;
struct vis_Model;
struct vis_RProp;
struct vis_State;

// Slot numbers.
enum vdm_DataFunSlot {
    VDM_DATAFUN_SETMODE = 1,          // (mode, value)
    VDM_DATAFUN_SETOPTIONS = 2,       // (option flags)
    VDM_DATAFUN_OPEN = 3,             // (domain, file name, type): domain <= 0 one domain
    VDM_DATAFUN_CLOSE = 4,            // ()
    VDM_DATAFUN_DEFDATASET = 5,       // (name, length, rows, columns, data type, out index)
    VDM_DATAFUN_GETNUMENTITIES = 6,   // (entity type 1 nodes / 4 elements, out count)
    VDM_DATAFUN_GETLIBRARY = 7,       // (out vdm_Library)
    VDM_DATAFUN_WRITEDATASET = 8,     // (dataset index, values)
    VDM_DATAFUN_READDATASET = 9,      // (dataset index, buffer of length values)
    VDM_DATAFUN_UPDATE = 10,          // ()
    VDM_DATAFUN_SETSTATUS = 11,       // (status)
    VDM_DATAFUN_APPEND = 13,          // (file name, type)
    VDM_DATAFUN_ERROR = 14,           // () -> the owner's flag, cleared
    VDM_DATAFUN_WRITEMODEL = 15,      // (model)
    VDM_DATAFUN_WRITESTATE = 16,      // (result property, state)
    VDM_DATAFUN_SETPARAMS = 17,       // (four integers)
    VDM_DATAFUN_SETCONNECT = 18,      // (connectivity)
    VDM_DATAFUN_GETOBJECT = 19,       // (out connectivity the library owns, or null)
    VDM_DATAFUN_LIBDATASET = 20,      // (operation 1 enter / 2 leave / 3 top, dataset index)
    VDM_DATAFUN_DEFATTRIBUTE = 21,    // (dataset index, name, length, type, out attribute index)
    VDM_DATAFUN_SETATTVAL = 22,       // (dataset index, attribute index, value)
    VDM_DATAFUN_GETATTVALUE = 23,     // (dataset index, attribute index, buffer)
    VDM_DATAFUN_GETNUMDATASETS = 24,  // (out count)
    VDM_DATAFUN_GETNUMATTRIBUTES = 25, // (dataset index, out count)
    VDM_DATAFUN_INQDATASET = 26,      // (dataset index, name, out length, rows, columns, type)
    VDM_DATAFUN_INQATTRIBUTE = 27,    // (dataset index, attribute index, name, out length, type)
    VDM_DATAFUN_GETINTEGER = 28,      // (query code, out values)
    VDM_DATAFUN_GETSTRING = 29,       // (query code, text)
    VDM_DATAFUN_NUMDOMAINS = 30,      // (two integers, out count)
    VDM_DATAFUN_OPENGROUP = 31,       // (group name)
    VDM_DATAFUN_CLOSEGROUP = 32,      // ()
    VDM_DATAFUN_READDATASETCOLS = 33, // (dataset index, n, column indices, buffer, out value)
    VDM_DATAFUN_SLOTS = 34
};

// The function types of the slots.
typedef void (*vdm_DataFunOwnerFun)(void* owner);                                   // 4, 10, 32
typedef void (*vdm_DataFunIntFun)(void* owner, int value);                          // 2, 11
typedef void (*vdm_DataFunIntIntFun)(void* owner, int a, int b);                    // 1, 20
typedef void (*vdm_DataFunOpenFun)(void* owner, int domain, const char* fileName, int type);
typedef void (*vdm_DataFunDefDatasetFun)(void* owner, const char* name, std::int64_t length, int rows,
                                         int columns, int datatype, int* index);
typedef void (*vdm_DataFunIntOutFun)(void* owner, int a, int* out);                  // 6, 25, 28
typedef void (*vdm_DataFunGetLibraryFun)(void* owner, vdm_Library** library);
typedef void (*vdm_DataFunWriteDatasetFun)(void* owner, int index, const void* data);
typedef void (*vdm_DataFunReadDatasetFun)(void* owner, int index, void* data);
typedef void (*vdm_DataFunAppendFun)(void* owner, const char* fileName, int type);
typedef int (*vdm_DataFunErrorFun)(void* owner);
typedef void (*vdm_DataFunWriteModelFun)(void* owner, vis_Model* model);
typedef void (*vdm_DataFunWriteStateFun)(void* owner, vis_RProp* rprop, vis_State* state);
typedef void (*vdm_DataFunSetParamsFun)(void* owner, int a, int b, int c, int d);
typedef void (*vdm_DataFunSetConnectFun)(void* owner, vis_Connect* connect);
typedef void (*vdm_DataFunGetObjectFun)(void* owner, vis_Connect** connect);
typedef void (*vdm_DataFunDefAttributeFun)(void* owner, int index, const char* name, int length, int type,
                                           int* attindex);
typedef void (*vdm_DataFunSetAttValFun)(void* owner, int index, int attindex, const void* value);
typedef void (*vdm_DataFunGetAttValueFun)(void* owner, int index, int attindex, void* buffer);
typedef void (*vdm_DataFunOutFun)(void* owner, int* out);                            // 24
typedef void (*vdm_DataFunInqDatasetFun)(void* owner, int index, char* name, std::int64_t* length, int* rows,
                                         int* columns, int* datatype);
typedef void (*vdm_DataFunInqAttributeFun)(void* owner, int index, int attindex, char* name, int* length,
                                           int* type);
typedef void (*vdm_DataFunGetStringFun)(void* owner, int type, char* text);
typedef void (*vdm_DataFunNumDomainsFun)(void* owner, int a, int b, int* count);
typedef void (*vdm_DataFunNameFun)(void* owner, const char* name);                   // 31
typedef void (*vdm_DataFunReadDatasetColsFun)(void* owner, int index, int ncols, const int* cols, void* data,
                                              std::int64_t* value);

// Storage of a slot; a function is only ever called through its own type.
typedef void (*vdm_DataFunAnyFun)();

struct vdm_DataFun
{
    int ierr;
    void* owner;
    vdm_DataFunAnyFun slots[VDM_DATAFUN_SLOTS]; // entry 0 is never set
};

vdm_DataFun* vdm_DataFunBegin();
void vdm_DataFun_Construct(vdm_DataFun* datafun);
// Clears the flag and frees the record; it calls no slot.
void vdm_DataFunEnd(vdm_DataFun* datafun);
// Empties every slot; owner and flag stay.
void vdm_DataFun_Clear(vdm_DataFun* datafun);
void vdm_DataFunSetObj(vdm_DataFun* datafun, void* owner);
void vdm_DataFunGetObj(vdm_DataFun* datafun, void** owner);

// Installs a function in a slot (null empties it). A slot outside 1..33 (code 2,
// "type= %d") or a function of another slot's type (code 1, "slot= %d") changes nothing.
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, std::nullptr_t);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunOwnerFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunIntFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunIntIntFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunOpenFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunDefDatasetFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunIntOutFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunGetLibraryFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunWriteDatasetFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunReadDatasetFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunAppendFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunErrorFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunWriteModelFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunWriteStateFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunSetParamsFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunSetConnectFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunGetObjectFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunDefAttributeFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunSetAttValFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunGetAttValueFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunOutFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunInqDatasetFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunInqAttributeFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunGetStringFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunNumDomainsFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunNameFun function);
void vdm_DataFunSet(vdm_DataFun* datafun, int slot, vdm_DataFunReadDatasetColsFun function);
// Installs the slot's own no-op (slot 14: answers 0; slot 30: the shared default, which
// answers 0 domains; every other slot does nothing).
void vdm_DataFunSetNoop(vdm_DataFun* datafun, int slot);
// 1 when the slot holds a function.
int vdm_DataFunIsSet(vdm_DataFun* datafun, int slot);
// For a format library whose record begins with its directory (vdm_Library*) followed by
// its flag (int), as vsy_ObjectErrorB reads it: installs slot 7 (the directory) and slots
// 23 to 26 (attribute value, number of datasets, number of attributes, dataset inquiry),
// which ask the directory; the directory's failures become the library's flag.
void vdm_DataFunSetDirectory(vdm_DataFun* datafun);

// The code of the last failure: the owner's (slot 14, which clears it) when not 0, else
// the interface object's own flag, which is cleared.
int vdm_DataFunError(vdm_DataFun* datafun);

// The operations, each calling its slot with the owner.
void vdm_DataFunSetMode(vdm_DataFun* datafun, int mode, int value);
void vdm_DataFunSetOptions(vdm_DataFun* datafun, int flags);
void vdm_DataFunOpen(vdm_DataFun* datafun, int domain, const char* fileName, int type);
void vdm_DataFunClose(vdm_DataFun* datafun);
void vdm_DataFunDefDataset(vdm_DataFun* datafun, const char* name, std::int64_t length, int rows, int columns,
                           int datatype, int* index);
void vdm_DataFunGetNumEntities(vdm_DataFun* datafun, int enttype, int* count);
void vdm_DataFunGetLibrary(vdm_DataFun* datafun, vdm_Library** library);
void vdm_DataFunWriteDataset(vdm_DataFun* datafun, int index, const void* data);
void vdm_DataFunReadDataset(vdm_DataFun* datafun, int index, void* data);
void vdm_DataFunUpdate(vdm_DataFun* datafun);
void vdm_DataFunSetStatus(vdm_DataFun* datafun, int status);
void vdm_DataFunAppend(vdm_DataFun* datafun, const char* fileName, int type);
void vdm_DataFunWriteModel(vdm_DataFun* datafun, vis_Model* model);
void vdm_DataFunWriteState(vdm_DataFun* datafun, vis_RProp* rprop, vis_State* state);
void vdm_DataFunSetParams(vdm_DataFun* datafun, int a, int b, int c, int d);
void vdm_DataFunSetConnect(vdm_DataFun* datafun, vis_Connect* connect);
void vdm_DataFunGetObject(vdm_DataFun* datafun, vis_Connect** connect);
void vdm_DataFunLibDataset(vdm_DataFun* datafun, int operation, int index);
void vdm_DataFunDefAttribute(vdm_DataFun* datafun, int index, const char* name, int length, int type,
                             int* attindex);
void vdm_DataFunSetAttVal(vdm_DataFun* datafun, int index, int attindex, const void* value);
void vdm_DataFunGetAttValue(vdm_DataFun* datafun, int index, int attindex, void* buffer);
void vdm_DataFunGetNumDatasets(vdm_DataFun* datafun, int* count);
void vdm_DataFunGetNumAttributes(vdm_DataFun* datafun, int index, int* count);
void vdm_DataFunInqDataset(vdm_DataFun* datafun, int index, char* name, std::int64_t* length, int* rows,
                           int* columns, int* datatype);
void vdm_DataFunInqAttribute(vdm_DataFun* datafun, int index, int attindex, char* name, int* length, int* type);
void vdm_DataFunGetInteger(vdm_DataFun* datafun, int type, int* values);
void vdm_DataFunGetString(vdm_DataFun* datafun, int type, char* text);
void vdm_DataFunNumDomains(vdm_DataFun* datafun, int a, int b, int* count);
void vdm_DataFunOpenGroup(vdm_DataFun* datafun, const char* name);
void vdm_DataFunCloseGroup(vdm_DataFun* datafun);
void vdm_DataFunReadDatasetCols(vdm_DataFun* datafun, int index, int ncols, const int* cols, void* data,
                                std::int64_t* value);
