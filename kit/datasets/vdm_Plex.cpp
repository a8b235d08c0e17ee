/*
 * Joins the datasets of several files into one appending library. Each vdm_PlexAppend opens a file
 * through a member library of the file's format, copies the member's dataset descriptions behind
 * the library's own and records the index range [first, end) they take; reads find the member
 * whose range holds an index and pass it the index relative to first. Member libraries come from a
 * process-wide registry, or the kit's own native and memory libraries for those two formats. Mode,
 * options, status and object are copied into a member only when it is appended, so they must be
 * set before the appends they should affect. With param1 set, releasable files stay closed except
 * the one last read.
 */
#include "kit/datasets/vdm_Plex.h"

#include <climits>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/libraries/vdm_MemLib.h"
#include "kit/libraries/vdm_NatLib.h"
#include "kit/system/vsy_Error.h"

namespace {

// The formats whose files can be appended, and what has been registered for them.
struct Registration
{
    int code;
    // Whether format holds a registered library; a false entry falls back to the kit's own, if
    // any.
    bool set;
    vdm_PlexFormat format;
};

// Process-wide and mutable; each member copies its format at append, so a later registration does
// not change members already appended.
Registration registry[] = {
    {VDM_PLEX_NATIVE, false, {}}, {VDM_PLEX_PLOT3D, false, {}},  {VDM_PLEX_PATRAN, false, {}},
    {VDM_PLEX_NASTRAN, false, {}}, {VDM_PLEX_SDRC, false, {}},   {VDM_PLEX_FLUENT, false, {}},
    {VDM_PLEX_TECPLOT, false, {}}, {VDM_PLEX_CGNS, false, {}},   {VDM_PLEX_STARCCM, false, {}},
    {VDM_PLEX_OUTPUT2, false, {}}, {VDM_PLEX_PERMAS, false, {}}, {VDM_PLEX_MEMORY, false, {}},
};

// Codes missing from the registry give null, which vdm_PlexRegister reports and FormatOf passes
// on.
Registration* RegistrationOf(int code)
{
    for (Registration& r : registry)
        if (r.code == code)
            return &r;
    return nullptr;
}

// The kit's own memory library, the member of format 55 unless another is registered.
void* MemoryBegin()
{
    return vdm_MemLibBegin();
}

void MemoryInstall(void* library, vdm_DataFun* datafun)
{
    vdm_MemLibDataFun(static_cast<vdm_MemLib*>(library), datafun);
}

void MemoryEnd(void* library)
{
    vdm_MemLibEnd(static_cast<vdm_MemLib*>(library));
}

// The memory library has only begin, install and end; its other hooks are null and are never
// called.
const vdm_PlexFormat kMemoryFormat = {MemoryBegin, MemoryInstall, MemoryEnd, nullptr, nullptr, nullptr, nullptr};

// The kit's own native library, the member of format 1 unless another is registered; it
// takes the connectivity for its entity counts.
void* NativeBegin()
{
    return vdm_NatLibBegin();
}

void NativeInstall(void* library, vdm_DataFun* datafun)
{
    vdm_NatLibDataFun(static_cast<vdm_NatLib*>(library), datafun);
}

void NativeEnd(void* library)
{
    vdm_NatLibEnd(static_cast<vdm_NatLib*>(library));
}

void NativeSetConnect(void* library, vis_Connect* connect)
{
    vdm_NatLibSetConnect(static_cast<vdm_NatLib*>(library), connect);
}

const vdm_PlexFormat kNativeFormat = {NativeBegin, NativeInstall, NativeEnd, NativeSetConnect,
                                      nullptr,     nullptr,       nullptr};

// The member library of a format code: the registered one, else the kit's own for its own
// formats; null when there is none.
const vdm_PlexFormat* FormatOf(int code)
{
    const Registration* r = RegistrationOf(code);
    if (!r)
        return nullptr;
    if (r->set)
        return &r->format;
    if (code == VDM_PLEX_MEMORY)
        return &kMemoryFormat;
    // Any other unregistered format has no member library, so vdm_PlexAppend refuses its files.
    return code == VDM_PLEX_NATIVE ? &kNativeFormat : nullptr;
}

vdm_PlexMember* MemberAt(vdm_Plex* plex, int position)
{
    void* object = nullptr;
    // Positions run 0 to nummembers - 1, the order members were inserted.
    vsy_ListGet(plex->members, position, &object);
    return static_cast<vdm_PlexMember*>(object);
}

// The member whose datasets take the index in the appending library; null when none.
vdm_PlexMember* Holder(vdm_Plex* plex, int index)
{
    // Ranges are disjoint because each append moves the offset by its dataset count; a member with
    // no datasets holds no index.
    for (int p = 0; p < plex->nummembers; ++p) {
        vdm_PlexMember* m = MemberAt(plex, p);
        if (m && m->first <= index && index < m->end)
            return m;
    }
    return nullptr;
}

// Closes a member whose file was opened, ends its library and its interface object and
// frees the record. A member whose open failed holds no file, so it is not closed (a
// close would only be refused and reported as a second failure).
void FreeMember(vdm_PlexMember* m)
{
    // open is set only after a successful open, so a failed open is not closed again.
    if (m->open) {
        vdm_DataFunClose(m->datafun);
        vdm_DataFunError(m->datafun); // nobody is left to hear about it
    }
    // library is null when the format's begin failed.
    if (m->library)
        m->format.end(m->library);
    vdm_DataFunEnd(m->datafun);
    vsy_Free(m);
}

// Copies the member library's datasets, in order, behind the appending library's; the
// error code, 0 on success. A failure leaves the copies already added in the library.
int CopyDatasets(vdm_Library* member, vdm_Library* library)
{
    const int n = member->numslots;
    for (int d = 0; d < n; ++d) {
        vdm_Dataset* source = nullptr;
        vdm_LibraryGetDataset(member, d, &source);
        // A missing dataset stops the copy with the member library's error.
        if (!source)
            return vsy_ObjectError(member);
        vdm_Dataset* copy = vdm_DatasetBegin();
        if (!copy)
            return SYS_ERROR_MEMORY;
        vdm_DatasetCopy(copy, source);
        if (const int code = vsy_ObjectError(copy)) {
            vdm_DatasetEnd(copy);
            return code;
        }
        const int before = library->numslots;
        vdm_LibraryAddDataset(library, copy);
        // A refusal shows as an unchanged slot count; the copy is then still owned here and must
        // be ended.
        if (library->numslots == before) { // refused: still ours
            vdm_DatasetEnd(copy);
            const int code = vsy_ObjectError(library);
            return code ? code : SYS_ERROR_MEMORY;
        }
    }
    return 0;
}

} // namespace

void vdm_PlexRegister(int code, const vdm_PlexFormat* format)
{
    Registration* r = RegistrationOf(code);
    if (!r) {
        vsy_ErrorReportf("vdm_PlexRegister", SYS_ERROR_ENUM, "type= %d", code);
        return;
    }
    // A null format unregisters the code, falling back to the kit's own library for native and
    // memory files.
    if (!format) {
        r->set = false;
        r->format = vdm_PlexFormat{};
        return;
    }
    // begin, install and end are required; the other hooks are optional and checked before each
    // call.
    if (!format->begin || !format->install || !format->end) {
        vsy_ErrorReportf("vdm_PlexRegister", SYS_ERROR_VALUE, "type= %d", code);
        return;
    }
    r->format = *format;
    r->set = true;
}

int vdm_PlexIsRegistered(int code)
{
    return FormatOf(code) ? 1 : 0;
}

vdm_Plex* vdm_PlexBegin()
{
    // Every field is set before use, and the plex is freed again when its member list cannot be
    // made.
    vdm_Plex* plex = static_cast<vdm_Plex*>(vsy_Malloc(sizeof(vdm_Plex)));
    if (!plex)
        return nullptr;
    plex->ierr = 0;
    plex->offset = 0;
    plex->nummembers = 0;
    plex->options = 0;
    plex->mode = 0;
    for (int& p : plex->params)
        p = 0;
    plex->members = vsy_ListBegin();
    plex->objtype = 0;
    plex->object = nullptr;
    plex->last = nullptr;
    plex->param1 = 0;
    plex->lastfile = nullptr;
    if (!plex->members) {
        vsy_Free(plex);
        return nullptr;
    }
    return plex;
}

void vdm_PlexEnd(vdm_Plex* plex)
{
    if (!plex)
        return;
    // Frees every member, closing its file; the datasets copied into the appending library stay
    // there.
    for (int p = 0; p < plex->nummembers; ++p)
        if (vdm_PlexMember* m = MemberAt(plex, p))
            FreeMember(m);
    vsy_ListEnd(plex->members);
    vsy_Free(plex);
}

void vdm_PlexSetOffset(vdm_Plex* plex, int offset)
{
    plex->offset = offset;
}

void vdm_PlexSetOptions(vdm_Plex* plex, int flags)
{
    plex->options = flags;
}

void vdm_PlexSetMode(vdm_Plex* plex, int mode, int value)
{
    // Only mode 1 is kept; other modes are ignored without an error.
    if (mode == 1)
        plex->mode = value;
}

void vdm_PlexSetStatus(vdm_Plex* plex, int a, int b, int c, int d)
{
    plex->params[0] = a;
    plex->params[1] = b;
    plex->params[2] = c;
    plex->params[3] = d;
}

void vdm_PlexSetObject(vdm_Plex* plex, int objtype, void* object)
{
    plex->objtype = objtype;
    plex->object = object;
}

void vdm_PlexSetParami(vdm_Plex* plex, int type, int value)
{
    // Only parameter 1, the switch for releasing files, exists; other types are reported and set
    // the error.
    if (type != 1) {
        plex->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vdm_PlexSetParami", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    plex->param1 = value;
}

void vdm_PlexAppend(vdm_Plex* plex, vis_Connect* connect, vdm_Library* library, const char* fileName, int code)
{
    const vdm_PlexFormat* known = FormatOf(code);
    if (!known) { // no member library for the format: the caller reports the file
        plex->ierr = SYS_ERROR_ENUM;
        return;
    }
    const vdm_PlexFormat& format = *known;

    vdm_PlexMember* m = static_cast<vdm_PlexMember*>(vsy_Malloc(sizeof(vdm_PlexMember)));
    if (!m) {
        plex->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vdm_PlexAppend", SYS_ERROR_MEMORY, "Malloc member");
        return;
    }
    m->code = 0;
    m->first = 0;
    m->end = 0;
    m->datafun = vdm_DataFunBegin();
    m->library = nullptr;
    m->format = format;
    m->open = 0;
    if (!m->datafun) { // reported by its Begin
        vsy_Free(m);
        plex->ierr = SYS_ERROR_MEMORY;
        return;
    }
    m->library = format.begin();
    if (!m->library) { // reported by the format's Begin
        FreeMember(m);
        plex->ierr = SYS_ERROR_MEMORY;
        return;
    }
    format.install(m->library, m->datafun);
    // The connectivity reaches only formats that take it, such as the native library.
    if (connect && format.setConnect)
        format.setConnect(m->library, connect);
    // The object goes only to a member of the format its type names.
    if (format.setObject && plex->objtype == code)
        format.setObject(m->library, plex->object);

    m->code = code;
    vdm_DataFun* df = m->datafun;
    vdm_DataFunSetMode(df, 1, plex->mode);
    vdm_DataFunSetOptions(df, plex->options);
    vdm_DataFunSetParams(df, plex->params[0], plex->params[1], plex->params[2], plex->params[3]);
    // Each member opens under its own negative number: the first -2, the second -3.
    vdm_DataFunOpen(df, -plex->nummembers - 2, fileName, code);
    int error = vdm_DataFunError(df);
    if (error != 0) {
        FreeMember(m);
        plex->ierr = error;
        return;
    }
    m->open = 1;

    vdm_Library* member = nullptr;
    vdm_DataFunGetLibrary(df, &member);
    error = vdm_DataFunError(df);
    // A successful open without a library is still a failure.
    if (error == 0 && !member) {
        error = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReportf("vdm_PlexAppend", SYS_ERROR_NULLOBJECT, "No library, filename= %s", fileName);
    }
    // offset + numslots must fit an int: offset INT_MAX - 5 with 10 datasets is refused.
    if (error == 0 && member->numslots > INT_MAX - plex->offset) {
        error = SYS_ERROR_OVERFLOW;
        vsy_ErrorReportf("vdm_PlexAppend", SYS_ERROR_OVERFLOW, "numdataset= %d", member->numslots);
    }
    if (error != 0) {
        FreeMember(m);
        plex->ierr = error;
        return;
    }

    const int n = member->numslots;
    const int before = library->numslots;
    // The range is in the plex's index space, which starts at the offset set by the caller rather
    // than at the library's slot count.
    m->first = plex->offset;
    m->end = plex->offset + n;
    error = CopyDatasets(member, library);
    if (error == 0) {
        vsy_ListInsert(plex->members, plex->nummembers, m);
        if (vsy_ObjectError(plex->members) != 0) // reported by the list
            error = SYS_ERROR_MEMORY;
    }
    // Any failure cuts the library back to its count before this append, removing partial copies,
    // so a failed append leaves no datasets behind.
    if (error != 0) {
        vdm_Library_Truncate(library, before);
        FreeMember(m);
        plex->ierr = error;
        return;
    }
    plex->offset += n;
    ++plex->nummembers;
    // After a successful append the file is released at once when releasing is on and the format
    // can do it.
    if (plex->param1 && format.releaseFile)
        format.releaseFile(m->library);
}

void vdm_PlexReadDataset(vdm_Plex* plex, int index, void* data)
{
    vdm_PlexMember* m = Holder(plex, index);
    if (!m) {
        plex->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_PlexReadDataset", SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    // Files are switched only when the member differs from the last releasable one read; reading
    // the same member again keeps its file open.
    if (plex->param1 && m->format.reopenFile && plex->lastfile != m) {
        // At most one releasable file open: the one of the member being read. The file
        // released is that of the releasable member read before, even when members of
        // other formats were read in between.
        vdm_PlexMember* other = plex->lastfile;
        if (other && other->format.releaseFile)
            other->format.releaseFile(other->library);
        m->format.reopenFile(m->library);
        plex->lastfile = m;
    }
    // The index is made relative to the member: first 10 and index 12 read the member's dataset 2.
    vdm_DataFunReadDataset(m->datafun, index - m->first, data);
    plex->last = m;
    if (const int error = vdm_DataFunError(m->datafun))
        plex->ierr = error;
}

void vdm_PlexReadDatasetCols(vdm_Plex* plex, int index, int ncols, const int* cols, void* data,
                             std::int64_t* value)
{
    vdm_PlexMember* m = Holder(plex, index);
    if (!m) {
        plex->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_PlexReadDatasetCols", SYS_ERROR_VALUE, "idst= %d", index);
        return;
    }
    vdm_DataFunReadDatasetCols(m->datafun, index - m->first, ncols, cols, data, value);
    if (const int error = vdm_DataFunError(m->datafun))
        plex->ierr = error;
}

int vdm_PlexAppendFile(vdm_Plex** plex, int* boundary, int count, int mode, int options, const int params[4],
                       int objtype, void* object, vis_Connect* connect, vdm_Library* library, const char* fileName,
                       int type, const char* name)
{
    // The first call makes the plex, with offset and boundary at count, and fixes its mode and
    // options; later calls only update status and object.
    if (!*plex) {
        *plex = vdm_PlexBegin();
        if (!*plex) {
            vsy_ErrorReportf(name, SYS_ERROR_MEMORY, "filename= %s", fileName);
            return SYS_ERROR_MEMORY;
        }
        *boundary = count;
        vdm_PlexSetOffset(*plex, count);
        vdm_PlexSetMode(*plex, 1, mode);
        vdm_PlexSetOptions(*plex, options);
    }
    vdm_PlexSetStatus(*plex, params[0], params[1], params[2], params[3]);
    if (object)
        vdm_PlexSetObject(*plex, objtype, object);
    vdm_PlexAppend(*plex, connect, library, fileName, type);
    // Any error, this append's or an earlier one's, is reported under the caller's name.
    if (const int code = vsy_ObjectError(*plex)) {
        vsy_ErrorReportf(name, code, "filename= %s", fileName);
        return code;
    }
    return 0;
}

int vdm_PlexReadFile(vdm_Plex* plex, int index, int ncols, const int* cols, void* data, std::int64_t* value,
                     const char* name)
{
    // A non-null value selects the column read; otherwise the whole dataset is read.
    if (value)
        vdm_PlexReadDatasetCols(plex, index, ncols, cols, data, value);
    else
        vdm_PlexReadDataset(plex, index, data);
    if (const int code = vsy_ObjectError(plex)) {
        vsy_ErrorReportf(name, code, "idst= %d", index);
        return code;
    }
    return 0;
}
