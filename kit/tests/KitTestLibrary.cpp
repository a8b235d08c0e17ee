/*
 * Implements a scripted format library for tests. A KitTestLib record holds a vdm_Library of
 * published datasets with their raw value bytes, sub-libraries keyed by dataset index, a
 * vis_Connect and counters. KitTestLibDataFun installs static callbacks into a vdm_DataFun, so
 * interface calls reach the record. Open defines the library and then runs the test's build
 * callback, which publishes datasets with KitTestLibPublish. LibDataset switches dataset
 * operations between the top library and a sub-library. The other helpers attach attributes, print
 * datasets and attributes as text, and describe a plex member format whose libraries publish two
 * float datasets.
 */
#include "kit/tests/KitTestLibrary.h"

#include <cstring>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/model/connect/vis_Connect.h"

namespace {

// Every callback relies on the owner being the KitTestLib record that KitTestLibDataFun set on the
// interface.
KitTestLib* Lib(void* owner)
{
    return static_cast<KitTestLib*>(owner);
}

// The library that dataset operations act on, and the values of its datasets.
vdm_Library* Current(KitTestLib* lib)
{
    // current is -1 for the top library, otherwise the dataset index of a sub-library; the shown
    // code sets it only to -1, to an index that KitTestLibEnter found among the sub-libraries, or
    // back to a saved value.
    return lib->current < 0 ? lib->library : lib->sublibraries[lib->current].library;
}

std::vector<std::vector<unsigned char>>& CurrentValues(KitTestLib* lib)
{
    return lib->current < 0 ? lib->values : lib->sublibraries[lib->current].values;
}

// Ends everything an open library holds.
void Release(KitTestLib* lib)
{
    // Release ends the sub-libraries, the connection and the library, and drops the held values.
    // It leaves ierr, modes, options, status, params and counters as they are, so tests can still
    // read them after a close.
    for (auto& entry : lib->sublibraries)
        vdm_LibraryEnd(entry.second.library);
    lib->sublibraries.clear();
    lib->current = -1;
    if (lib->connect)
        vis_ConnectEnd(lib->connect);
    lib->connect = nullptr;
    vdm_LibraryEnd(lib->library);
    lib->library = nullptr;
    lib->values.clear();
    lib->open = false;
}

void Fail(KitTestLib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

bool NeedOpen(KitTestLib* lib, const char* name)
{
    if (lib->open)
        return true;
    Fail(lib, name, SYS_ERROR_OPERATION, "Library not open");
    return false;
}

bool NeedDataset(KitTestLib* lib, const char* name, int index)
{
    if (!NeedOpen(lib, name))
        return false;
    // Indices count the slots of the current library, so one index names different datasets inside
    // and outside a sub-library.
    if (index >= 0 && index < Current(lib)->numslots)
        return true;
    lib->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
    return false;
}

void SetMode(void* owner, int mode, int value)
{
    // Only modes 1 and 2 are stored; any other mode sets SYS_ERROR_ENUM and changes nothing.
    if (mode == 1)
        Lib(owner)->mode1 = value;
    else if (mode == 2)
        Lib(owner)->mode2 = value;
    else {
        Lib(owner)->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("KitTestLibSetMode", SYS_ERROR_ENUM, "mode= %d", mode);
    }
}

void SetOptions(void* owner, int flags)
{
    Lib(owner)->options = flags;
}

void SetStatus(void* owner, int status)
{
    KitTestLib* lib = Lib(owner);
    // The status may change only while closed, so a new status takes effect at the next Open.
    if (lib->open) {
        lib->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf("KitTestLibSetStatus", SYS_ERROR_OPERATION, "status= %d", status);
        return;
    }
    lib->status = status;
}

void SetParams(void* owner, int a, int b, int c, int d)
{
    KitTestLib* lib = Lib(owner);
    lib->params[0] = a;
    lib->params[1] = b;
    lib->params[2] = c;
    lib->params[3] = d;
}

void Close(void* owner)
{
    KitTestLib* lib = Lib(owner);
    if (!NeedOpen(lib, "KitTestLibClose"))
        return;
    Release(lib);
}

void Open(void* owner, int domain, const char* fileName, int type)
{
    KitTestLib* lib = Lib(owner);
    // domain and type are stored before any check, so they hold the last request even when the
    // open is refused.
    lib->domain = domain;
    lib->type = type;
    if (domain > 0) {
        Fail(lib, "KitTestLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported");
        return;
    }
    if (lib->open) {
        Fail(lib, "KitTestLibOpen", SYS_ERROR_OPERATION, "Library already open");
        return;
    }
    lib->library = vdm_LibraryBegin();
    if (!lib->library) {
        // Only the code is kept here; no report is made by this function.
        lib->ierr = SYS_ERROR_MEMORY;
        return;
    }
    vdm_LibraryDef(lib->library, fileName, type);
    // On a definition failure, the library's own error code goes into ierr and the half-made
    // library is ended, so open stays false.
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        vdm_LibraryEnd(lib->library);
        lib->library = nullptr;
        return;
    }
    // open is set before the builder runs, so a builder can call KitTestLibEnter and other calls
    // that need an open library. If the builder leaves ierr nonzero, Release undoes everything it
    // published.
    lib->open = true;
    if (lib->build)
        lib->build(lib);
    if (lib->ierr != 0) // the builder failed the open: nothing stays open
        Release(lib);
    else
        lib->current = -1;
}

void GetNumEntities(void* owner, int enttype, int* count)
{
    KitTestLib* lib = Lib(owner);
    // The connection's counts are used only while both stored counts are zero. For example, with
    // numNodes 5 and numElems 0, type 1 answers 5 and type 4 answers 0 even when a connection is
    // set.
    if ((enttype == 1 || enttype == 4) && lib->connect && lib->numNodes == 0 && lib->numElems == 0)
        vis_ConnectNumber(lib->connect, enttype, count);
    else if (enttype == 1)
        *count = lib->numNodes;
    else if (enttype == 4)
        *count = lib->numElems;
    else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("KitTestLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= %d", enttype);
    }
}

void GetLibrary(void* owner, vdm_Library** library)
{
    KitTestLib* lib = Lib(owner);
    *library = lib->open ? Current(lib) : nullptr;
}

void ReadDataset(void* owner, int index, void* data)
{
    KitTestLib* lib = Lib(owner);
    if (!NeedDataset(lib, "KitTestLibReadDataset", index))
        return;
    // Copies the whole value block fixed at publish time, length times the type's width in bytes,
    // so the caller's buffer must hold that many bytes; reads counts each copy made.
    const std::vector<unsigned char>& v = CurrentValues(lib)[static_cast<std::size_t>(index)];
    std::memcpy(data, v.data(), v.size());
    ++lib->reads;
}

void Append(void* owner, const char* fileName, int type)
{
    KitTestLib* lib = Lib(owner);
    if (!NeedOpen(lib, "KitTestLibAppend"))
        return;
    // The name is recorded before the append callback runs, so appended lists every request the
    // callback received, whatever it did; with no callback the append fails with SYS_ERROR_FILE.
    if (lib->append) {
        lib->appended.push_back(fileName);
        lib->append(lib, fileName, type);
        return;
    }
    lib->ierr = SYS_ERROR_FILE;
    vsy_ErrorReportf("KitTestLibAppend", SYS_ERROR_FILE, "filename= %s", fileName);
}

int Error(void* owner)
{
    return vsy_ObjectError(owner);
}

void GetObject(void* owner, vis_Connect** connect)
{
    *connect = Lib(owner)->connect;
}

void LibDataset(void* owner, int operation, int index)
{
    // Builders may call KitTestLibEnter directly; this is the same entry reached through the
    // interface.
    KitTestLibEnter(Lib(owner), operation, index);
}

void GetAttValue(void* owner, int index, int attindex, void* buffer)
{
    KitTestLib* lib = Lib(owner);
    if (NeedOpen(lib, "KitTestLibGetAttValue"))
        vdm_LibraryGetAttValue(Current(lib), index, attindex, buffer);
}

void GetNumDatasets(void* owner, int* count)
{
    KitTestLib* lib = Lib(owner);
    *count = lib->open ? Current(lib)->numslots : 0;
}

void GetNumAttributes(void* owner, int index, int* count)
{
    KitTestLib* lib = Lib(owner);
    if (NeedDataset(lib, "KitTestLibGetNumAttributes", index))
        vdm_LibraryGetNumAttributes(Current(lib), index, count);
}

void InqDataset(void* owner, int index, char* name, std::int64_t* length, int* rows, int* columns, int* type)
{
    KitTestLib* lib = Lib(owner);
    if (NeedDataset(lib, "KitTestLibInqDataset", index))
        vdm_LibraryInqDataset(Current(lib), index, name, length, rows, columns, type);
}

void InqAttribute(void* owner, int index, int attindex, char* name, int* length, int* type)
{
    KitTestLib* lib = Lib(owner);
    if (NeedDataset(lib, "KitTestLibInqAttribute", index))
        vdm_LibraryInqAttribute(Current(lib), index, attindex, name, length, type);
}

void GetInteger(void* owner, int type, int* values)
{
    KitTestLib* lib = Lib(owner);
    if (type == 1)
        values[0] = lib->open ? 1 : 0;
    else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("KitTestLibGetInteger", SYS_ERROR_ENUM, "type= %d", type);
    }
}

void GetString(void* owner, int type, char* text)
{
    KitTestLib* lib = Lib(owner);
    // Type 2 copies the top library's name even inside a sub-library, and text must have room for
    // it; while closed, type 2 is refused like an unknown type.
    if (type == 2 && lib->open)
        std::strcpy(text, lib->library->name);
    else {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("KitTestLibGetString", SYS_ERROR_ENUM, "type= %d", type);
    }
}

} // namespace

KitTestLib* KitTestLibBegin()
{
    return new KitTestLib;
}

void KitTestLibEnd(KitTestLib* lib)
{
    if (!lib)
        return;
    if (lib->open)
        Close(lib);
    // A connection set while closed is ended here; Close has already ended and cleared a
    // connection held by an open library.
    if (lib->connect)
        vis_ConnectEnd(lib->connect);
    delete lib;
}

void KitTestLibDataFun(KitTestLib* lib, vdm_DataFun* df)
{
    // The write, define-dataset, define-attribute and set-attribute-value slots are set to null,
    // so this library only answers reads and inquiries; the domain count is a no-op.
    vdm_DataFunSetObj(df, lib);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, Error);
    vdm_DataFunSet(df, VDM_DATAFUN_SETMODE, SetMode);
    vdm_DataFunSet(df, VDM_DATAFUN_SETOPTIONS, SetOptions);
    vdm_DataFunSet(df, VDM_DATAFUN_OPEN, Open);
    vdm_DataFunSet(df, VDM_DATAFUN_CLOSE, Close);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFDATASET, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, GetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_GETLIBRARY, GetLibrary);
    vdm_DataFunSet(df, VDM_DATAFUN_WRITEDATASET, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, ReadDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_SETSTATUS, SetStatus);
    vdm_DataFunSet(df, VDM_DATAFUN_APPEND, Append);
    vdm_DataFunSet(df, VDM_DATAFUN_SETPARAMS, SetParams);
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, GetObject);
    vdm_DataFunSet(df, VDM_DATAFUN_LIBDATASET, LibDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_DEFATTRIBUTE, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_SETATTVAL, nullptr);
    vdm_DataFunSet(df, VDM_DATAFUN_GETATTVALUE, GetAttValue);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMDATASETS, GetNumDatasets);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMATTRIBUTES, GetNumAttributes);
    vdm_DataFunSet(df, VDM_DATAFUN_INQDATASET, InqDataset);
    vdm_DataFunSet(df, VDM_DATAFUN_INQATTRIBUTE, InqAttribute);
    vdm_DataFunSet(df, VDM_DATAFUN_GETINTEGER, GetInteger);
    vdm_DataFunSet(df, VDM_DATAFUN_GETSTRING, GetString);
    vdm_DataFunSetNoop(df, VDM_DATAFUN_NUMDOMAINS);
}

vdm_Dataset* KitTestLibPublish(KitTestLib* lib, const char* name, int rows, int columns, int datatype,
                               const void* values)
{
    vdm_Dataset* ds = vdm_DatasetBegin();
    if (!ds)
        return nullptr;
    // Length is rows times columns. For example, 3 rows by 1 column with a type width of 4 holds
    // 12 value bytes; null values leave them zero.
    const std::int64_t length = static_cast<std::int64_t>(rows) * columns;
    vdm_DatasetDef(ds, name, length, rows, columns, datatype);
    vdm_Library* library = Current(lib);
    const int before = library->numslots;
    vdm_LibraryAddDataset(library, ds);
    // If adding the dataset did not raise numslots, the library did not take it, so the dataset is
    // ended and null is returned.
    if (library->numslots == before) {
        vdm_DatasetEnd(ds);
        return nullptr;
    }
    int width = 0;
    vsy_DataTypeSize(datatype, &width);
    std::vector<unsigned char> v(static_cast<std::size_t>(length) * static_cast<std::size_t>(width));
    if (values && !v.empty())
        std::memcpy(v.data(), values, v.size());
    std::vector<std::vector<unsigned char>>& held = CurrentValues(lib);
    // The resize keeps the held values aligned with the slots, and the new dataset sits in the
    // last slot, so its bytes go last.
    held.resize(static_cast<std::size_t>(library->numslots));
    held.back() = std::move(v);
    return ds;
}

int KitTestLibPublishLibrary(KitTestLib* lib, const char* name)
{
    // A sub-library marker is always published as an empty SYS_NODATATYPE dataset in the top
    // library, so current is cleared for the call and restored afterwards.
    const int current = lib->current;
    lib->current = -1;
    vdm_Dataset* ds = KitTestLibPublish(lib, name, 0, 0, SYS_NODATATYPE, nullptr);
    lib->current = current;
    if (!ds)
        return -1;
    // The marker's slot becomes the sub-library's key; for example, after two datasets the marker
    // takes slot 2 and 2 is returned, to be entered with KitTestLibEnter(lib, 1, 2).
    const int index = lib->library->numslots - 1;
    vdm_Library* inner = vdm_LibraryBegin();
    if (!inner)
        return -1;
    vdm_LibraryDef(inner, name, lib->library->type);
    lib->sublibraries[index].library = inner;
    return index;
}

void KitTestLibEnter(KitTestLib* lib, int operation, int index)
{
    if (!NeedOpen(lib, "KitTestLibLibDataset"))
        return;
    // Operations 2 and 3 both return to the top library; operation 1 enters a sub-library only
    // when one exists at that index.
    if (operation == 2 || operation == 3) {
        lib->current = -1;
        return;
    }
    if (operation != 1) {
        lib->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("KitTestLibLibDataset", SYS_ERROR_ENUM, "operation= %d", operation);
        return;
    }
    if (lib->sublibraries.count(index) == 0) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("KitTestLibLibDataset", SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    lib->current = index;
}

void KitTestLibAddText(vdm_Dataset* dataset, const char* name, const char* text)
{
    vdm_Attribute* att = vdm_AttributeBegin();
    if (!att)
        return;
    // The length counts the terminating null, so "abc" is defined with length 4; the attribute is
    // added to the dataset whether or not its value was set.
    vdm_AttributeDef(att, name, static_cast<int>(std::strlen(text)) + 1, VDM_ATT_TEXT);
    if (att->name)
        vdm_AttributeSetValuec(att, text);
    vdm_DatasetAddAttribute(dataset, att);
}

void KitTestLibAddNumbers(vdm_Dataset* dataset, const char* name, int type, int n, const void* values)
{
    vdm_Attribute* att = vdm_AttributeBegin();
    if (!att)
        return;
    vdm_AttributeDef(att, name, n, type);
    if (att->name)
        vdm_AttributeSetValue(att, values);
    vdm_DatasetAddAttribute(dataset, att);
}

// Text attributes are kept as stored. Other types are read as 4-byte values, as integers for
// VDM_ATT_INTEGER and as floats otherwise, and joined by commas: integers 1 and 2 give "1,2",
// float 0.5 gives "0.500000". A repeated name keeps the last value.
std::map<std::string, std::string> KitDatasetAttributes(vdm_Dataset* dataset)
{
    std::map<std::string, std::string> out;
    int n = 0;
    vdm_DatasetGetNumAttributes(dataset, &n);
    for (int i = 0; i < n; ++i) {
        vdm_Attribute* a = nullptr;
        vdm_DatasetGetAttribute(dataset, i, &a);
        char name[VDM_ATTRIBUTE_NAME];
        int length = 0, type = 0;
        vdm_AttributeInq(a, name, &length, &type);
        unsigned char value[VDM_ATTRIBUTE_VALUE];
        vdm_AttributeGetValue(a, value);
        std::string text;
        if (type == VDM_ATT_TEXT) {
            text = reinterpret_cast<const char*>(value);
        } else {
            for (int v = 0; v < length; ++v) {
                if (v)
                    text += ",";
                int integer;
                float real;
                std::memcpy(&integer, value + 4 * v, 4);
                std::memcpy(&real, value + 4 * v, 4);
                text += type == VDM_ATT_INTEGER ? std::to_string(integer) : std::to_string(real);
            }
        }
        out[name] = text;
    }
    return out;
}

// One row per dataset in slot order: name, length, rows, columns, type and id, separated by
// spaces.
std::vector<std::string> KitLibraryRows(vdm_Library* library)
{
    std::vector<std::string> rows;
    int n = 0;
    vdm_LibraryGetNumDataset(library, &n);
    for (int i = 0; i < n; ++i) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(library, i, &d);
        char name[VDM_DATASET_NAME];
        std::int64_t length = 0;
        int rowsPer = 0, columns = 0, type = 0, id = 0;
        vdm_DatasetInq(d, name, &length, &rowsPer, &columns, &type);
        vdm_DatasetGetId(d, &id);
        rows.push_back(std::string(name) + " " + std::to_string(length) + " " + std::to_string(rowsPer) + " " +
                       std::to_string(columns) + " " + std::to_string(type) + " " + std::to_string(id));
    }
    return rows;
}

// The format record is zeroed first, so unset slots stay null. begin makes a library whose build
// publishes float datasets of 3 and 2 values at each open, and install and end forward to
// KitTestLibDataFun and KitTestLibEnd.
void KitTestLibMemberFormat(vdm_PlexFormat* format)
{
    *format = vdm_PlexFormat{};
    format->begin = []() -> void* {
        KitTestLib* lib = KitTestLibBegin();
        lib->build = [](KitTestLib* l) {
            const float a[3] = {1.f, 2.f, 3.f};
            const float b[2] = {7.f, 8.f};
            KitTestLibPublish(l, "D.N:5:1", 3, 1, SYS_FLOAT, a);
            KitTestLibPublish(l, "T.N:5:1", 2, 1, SYS_FLOAT, b);
        };
        return lib;
    };
    format->install = [](void* library, vdm_DataFun* datafun) {
        KitTestLibDataFun(static_cast<KitTestLib*>(library), datafun);
    };
    format->end = [](void* library) { KitTestLibEnd(static_cast<KitTestLib*>(library)); };
}
