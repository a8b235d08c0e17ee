// How the CGNS library opens a file: the names the CGNS library is given, the opening of the
// file's node tree in a child process first, and the reading of files of CGNS 4.
//
// Names. The CGNS library formats file names into messages of 200 bytes ("The file %s was
// written with a more recent version of the CGNS library ..."), so it is only ever given names
// short enough for all of them (VDM_CGNSVLIB_LIBNAME bytes): a longer path is handed over as a
// name in the system's descriptor folder (qpLibraryName.h). The errors the user sees name the
// file as the user gave it.
//
// The node tree in a child. The CGNS library and the HDF5 library below it do not survive every
// damaged file (an HDF5 file with one byte inserted makes the HDF5 library free a pointer it
// never set while it walks the root group). So a child process opens the file first, reads its
// version through the node layer of the CGNS library (cgio) and opens it with cg_open as this
// process is about to; only when that went through does this process open it. A crash ends the
// child and becomes the file's error line. The values of arrays are read later, in this process.
// The child is this program started anew (qpIsolated.h): the entry below, which runs before
// main, does its work. It is handed the name the file is opened by and keeps the descriptors
// that name leads through.
//
// Files of CGNS 4. The CGNS library of Debian is of version 3.4 and refuses in cg_open every file
// written by a library of a later major version. Its node layer reads the node tree of files
// of every version, and the node tree of a CGNS 4 file holds what the library reads (bases,
// zones, coordinates, element sections with their ElementStartOffset arrays, boundary
// conditions, interfaces, solutions, iteration data, units, families) in the form of 3.4, whose
// layout version 4.0 took over. Such a file is read through a link file: a small CGNS file of
// version 3.4, made in a private scratch folder, whose bases are links (the CGNS library's own
// links between files) to the bases of the file. The CGNS library follows the links through its
// node layer and reads the file in place; the link file is removed with its folder as soon as
// the library has opened it, so nothing is left behind. Nodes of types that version 3.4 does not know
// (and families nested in families) are passed over with a warning that names them; family
// names given as paths are resolved where they name a family of the base
// (vdm_CGNSVLib_FamilyOfPath).
#include <cgns_io.h>
#include <cgnslib.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpIsolated.h"
#include "platform/os/qpLibraryName.h"
#include "platform/os/qpScratchFile.h"

int vdm_CGNSVLib_IsolateOpen = 1;

namespace {

// File versions (times 1000, as the CGNS library keeps them): the first one it refuses, and
// the first one this library does not read.
constexpr int kVersion4 = 4000;
constexpr int kVersion5 = 5000;

// Nodes of the tree walked for the warnings: deeper ones are not looked at (the standard's
// tree is a dozen levels deep), nor more than this many (a tree that links back into itself
// ends there), and at most this many nodes passed over are named.
constexpr int kMaxDepth = 32;
constexpr std::int64_t kMaxWalked = 4000000;
constexpr int kMaxPassedOver = 1000;
// The kind of a family node within a family (a tree of families, which CGNS 4 added).
const char* const kNestedFamily = "Family_t within a family";

// ---------------------------------------------------------------- the child's report

// Records of the report: a tag byte, a length (4 bytes, little-endian) and that many bytes.
enum : char {
    kTagOpened = 'O',  // cg_open took the file
    kTagError = 'E',   // cg_open refused it: the CGNS library's text
    kTagVersion = 'V', // a file of version 4 or later: its version (decimal text, times 1000)
    kTagType = 'T',    // and its file type (decimal text, CGIO_FILE_*)
    kTagBase = 'B',    // and the name of each of its bases
    kTagPassed = 'P'   // and a node passed over: its kind, a zero byte and its path
};

void Put(qplatform::IsolatedChannel* channel, char tag, const char* data, std::size_t size)
{
    unsigned char head[5] = {static_cast<unsigned char>(tag), static_cast<unsigned char>(size & 0xff),
                             static_cast<unsigned char>((size >> 8) & 0xff),
                             static_cast<unsigned char>((size >> 16) & 0xff),
                             static_cast<unsigned char>((size >> 24) & 0xff)};
    if (qplatform::isolatedWrite(channel, head, sizeof head))
        qplatform::isolatedWrite(channel, data, size);
}

void PutText(qplatform::IsolatedChannel* channel, char tag, const char* text)
{
    Put(channel, tag, text, std::strlen(text));
}

void PutNumber(qplatform::IsolatedChannel* channel, char tag, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    PutText(channel, tag, text);
}

// A node's children, a piece at a time: calls visit(id) for each, releasing each id after;
// false when the node layer failed.
template <typename Visit> bool ForChildren(int fh, double id, Visit&& visit)
{
    int count = 0;
    if (cgio_number_children(fh, id, &count) != CGIO_ERR_NONE)
        return false;
    double ids[256];
    for (int start = 1; start <= count;) {
        int got = 0;
        const int want = count - start + 1 < 256 ? count - start + 1 : 256;
        if (cgio_children_ids(fh, id, start, want, &got, ids) != CGIO_ERR_NONE || got < 1 || got > want)
            return false;
        bool more = true;
        for (int k = 0; k < got; ++k) {
            if (more)
                more = visit(ids[k]);
            cgio_release_id(fh, ids[k]);
        }
        if (!more)
            return true;
        start += got;
    }
    return true;
}

struct Walk
{
    int fh;
    qplatform::IsolatedChannel* channel;
    std::int64_t walked;
    int passed;
};

// Below node `id` (label `label`, path `path`): every node of a label version 3.4 does not know,
// and every family in a family, is reported and not entered.
void WalkTree(Walk& w, double id, const char* label, const std::string& path, int depth)
{
    if (depth >= kMaxDepth)
        return;
    ForChildren(w.fh, id, [&](double child) {
        if (++w.walked > kMaxWalked || w.passed >= kMaxPassedOver)
            return false;
        char name[CGIO_MAX_NAME_LENGTH + 1] = "", childLabel[CGIO_MAX_LABEL_LENGTH + 1] = "";
        if (cgio_get_name(w.fh, child, name) != CGIO_ERR_NONE || cgio_get_label(w.fh, child, childLabel) != CGIO_ERR_NONE)
            return true;
        const std::string at = path + "/" + name;
        const char* kind = nullptr;
        if (!vdm_CGNSVLib_LabelKnown(childLabel))
            kind = childLabel;
        else if (std::strcmp(childLabel, "Family_t") == 0 && std::strcmp(label, "Family_t") == 0)
            kind = kNestedFamily;
        if (kind) {
            std::string record = kind;
            record += '\0';
            record += at;
            Put(w.channel, kTagPassed, record.data(), record.size());
            ++w.passed;
            return true;
        }
        WalkTree(w, child, childLabel, at, depth + 1);
        return true;
    });
}

// The version of an open file, times 1000 (as the CGNS library rounds it): 0 without a single
// version node of one value, -1 for a value that is no version.
int FileVersion(int fh, double root)
{
    int found = 0;
    double version = 0;
    ForChildren(fh, root, [&](double child) {
        char label[CGIO_MAX_LABEL_LENGTH + 1] = "";
        if (cgio_get_label(fh, child, label) != CGIO_ERR_NONE || std::strcmp(label, "CGNSLibraryVersion_t") != 0)
            return true;
        if (++found > 1)
            return false;
        char type[CGIO_MAX_DATATYPE_LENGTH + 1] = "";
        int ndim = 0;
        cgsize_t dims[CGIO_MAX_DIMENSIONS] = {};
        float value = 0;
        if (cgio_get_data_type(fh, child, type) == CGIO_ERR_NONE && std::strcmp(type, "R4") == 0 &&
            cgio_get_dimensions(fh, child, &ndim, dims) == CGIO_ERR_NONE && ndim == 1 && dims[0] == 1 &&
            cgio_read_all_data_type(fh, child, "R4", &value) == CGIO_ERR_NONE)
            version = value;
        else
            version = -1;
        return true;
    });
    if (found != 1)
        return 0;
    if (!std::isfinite(version) || version < 0 || version > 1000)
        return -1;
    return static_cast<int>(1000.0 * version + 0.5);
}

// What the child works on: the name the CGNS library opens the file (or the link file) by.
struct TreeWork
{
    const char* name;
    const char* folder; // where linked files are also looked for (vdm_CGNSVLib_Configure)
    bool child;         // the work runs in a child process: cg_open is tried there first
};

// The child's work for a file before version 4, and for the link file of a CGNS 4 file: opened
// with cg_open, as this process is about to open it.
void OpenWithLibrary(void* user, qplatform::IsolatedChannel* channel)
{
    const char* name = static_cast<TreeWork*>(user)->name;
    // In this process the open is left to the caller: tried here, a crash would end it all the same.
    if (!static_cast<TreeWork*>(user)->child) {
        PutText(channel, kTagOpened, "");
        return;
    }
    int fn = 0;
    if (cg_open(name, CG_MODE_READ, &fn) == CG_OK) {
        PutText(channel, kTagOpened, "");
        cg_close(fn);
    } else {
        const char* text = cg_get_error();
        PutText(channel, kTagError, text ? text : "");
    }
}

// The child's work for a file: files before version 4 are opened with cg_open as this process
// will open them; of a later one the version, the file type, the bases and the nodes passed
// over are reported.
void OpenTreeIn(void* user, qplatform::IsolatedChannel* channel)
{
    const char* name = static_cast<TreeWork*>(user)->name;
    int fh = 0;
    if (cgio_open_file(name, CGIO_MODE_READ, CGIO_FILE_NONE, &fh) == CGIO_ERR_NONE) {
        double root = 0;
        int type = CGIO_FILE_NONE;
        const int version = cgio_get_root_id(fh, &root) == CGIO_ERR_NONE ? FileVersion(fh, root) : 0;
        if (version >= kVersion4 && cgio_get_file_type(fh, &type) == CGIO_ERR_NONE) {
            PutNumber(channel, kTagVersion, version);
            PutNumber(channel, kTagType, type);
            Walk walk{fh, channel, 0, 0};
            ForChildren(fh, root, [&](double child) {
                char base[CGIO_MAX_NAME_LENGTH + 1] = "", label[CGIO_MAX_LABEL_LENGTH + 1] = "";
                if (cgio_get_name(fh, child, base) != CGIO_ERR_NONE ||
                    cgio_get_label(fh, child, label) != CGIO_ERR_NONE || std::strcmp(label, "CGNSBase_t") != 0)
                    return true;
                PutText(channel, kTagBase, base);
                WalkTree(walk, child, label, std::string("/") + base, 1);
                return true;
            });
            cgio_close_file(fh);
            return;
        }
        cgio_close_file(fh);
    }
    OpenWithLibrary(user, channel);
}

void OpenTree(void* user, qplatform::IsolatedChannel* channel)
{
    try {
        OpenTreeIn(user, channel);
    } catch (const std::bad_alloc&) {
        PutText(channel, kTagError, "Out of memory while the node tree was read");
    }
}

// The works of a child, by the names it is started with.
enum Work { kWorkTree, kWorkOpen };
const struct
{
    const char* name;
    qplatform::IsolatedWork work;
} kWorks[] = {{"cgns.tree", OpenTree}, {"cgns.open", OpenWithLibrary}};

// In a child started for one of the works (before main, in every program that reads CGNS files
// through this library): does it and ends.
__attribute__((constructor(101))) void ChildEntry()
{
    qplatform::IsolatedChild child;
    if (!qplatform::isolatedChildWork("cgns.", child))
        return;
    for (const auto& work : kWorks) {
        if (child.work != work.name || child.arguments.size() != 2)
            continue;
        TreeWork tree{child.arguments[0].c_str(), child.arguments[1].c_str(), true};
        vdm_CGNSVLib_Configure(tree.folder);
        work.work(&tree, child.channel);
    }
    qplatform::endIsolatedWork();
}

// ---------------------------------------------------------------- this process

// A record of the report: false at its end (or at a record cut short by a crash).
bool NextRecord(const std::string& report, std::size_t& at, char& tag, const char*& data, std::size_t& size)
{
    if (report.size() - at < 5)
        return false;
    const auto* head = reinterpret_cast<const unsigned char*>(report.data() + at);
    const std::size_t length = head[1] | (std::size_t(head[2]) << 8) | (std::size_t(head[3]) << 16) |
                               (std::size_t(head[4]) << 24);
    if (report.size() - at - 5 < length)
        return false;
    tag = static_cast<char>(head[0]);
    data = report.data() + at + 5;
    size = length;
    at += 5 + length;
    return true;
}

// The CGNS library's text with the names it was given turned into the file's name as the user
// gave it.
std::string UserText(const vdm_CGNSVLib* lib, const std::string& text, const char* linkname)
{
    std::string out = text;
    for (const char* given : {static_cast<const char*>(lib->libname), linkname}) {
        if (!given || !*given || std::strcmp(given, lib->filename) == 0)
            continue;
        const std::size_t length = std::strlen(given);
        for (std::size_t at = out.find(given); at != std::string::npos; at = out.find(given, at + std::strlen(lib->filename)))
            out.replace(at, length, lib->filename);
    }
    return out;
}

// "CGNS 4.4 file <name>: ", the start of a warning about the file.
std::string WarningStart(const vdm_CGNSVLib* lib)
{
    char version[16];
    vsy_StringFormat(version, static_cast<int>(sizeof version), "%g", static_cast<double>(lib->version));
    return std::string("CGNS ") + version + " file " + lib->filename + ": ";
}

int FailFile(vdm_CGNSVLib* lib, const char* name, const char* detail)
{
    return vdm_CGNSVLib_Fail(lib, name, SYS_ERROR_FILE, false, "filename= %s\n%s", lib->filename, detail);
}

// Runs a child's work on a file and reads its report; the child keeps the descriptors `keep`
// (-1 for none). 0, or the code of the failure (a crash, a child that ended otherwise), reported.
int RunWork(vdm_CGNSVLib* lib, const char* name, Work which, TreeWork* user, std::initializer_list<int> keep,
            std::string& report)
{
    user->child = vdm_CGNSVLib_IsolateOpen != 0;
    qplatform::IsolatedOutcome outcome;
    if (user->child) {
        qplatform::IsolatedRequest request;
        request.work = kWorks[which].name;
        request.arguments = {user->name, user->folder};
        for (const int fd : keep)
            if (fd >= 0)
                request.keep.push_back(fd);
        outcome = qplatform::runIsolated(request);
    }
    // Where no child can be had (no process or memory left for one), the tree is opened here.
    if (outcome.kind == qplatform::IsolatedOutcome::kNotRun) {
        user->child = false;
        outcome = qplatform::runHere(kWorks[which].work, user);
    }
    std::string ended;
    if (outcome.kind == qplatform::IsolatedOutcome::kCrashed)
        ended = qplatform::signalDescription(outcome.signal);
    else if (outcome.kind == qplatform::IsolatedOutcome::kFailed)
        ended = outcome.reason.empty() ? "exit code " + std::to_string(outcome.exitCode) : outcome.reason;
    else if (outcome.kind == qplatform::IsolatedOutcome::kTimedOut)
        ended = "no answer in " + std::to_string(qplatform::kIsolatedSeconds) + " seconds";
    if (!ended.empty()) {
        const std::string text = "The CGNS library ended on the file's node tree (" + ended + "): the file is damaged";
        return FailFile(lib, name, text.c_str());
    }
    report.swap(outcome.output);
    return 0;
}

// The outcome of cg_open in a report: 0 when it took the file, else the code of its error
// (reported with the CGNS library's text).
int OpenedInReport(vdm_CGNSVLib* lib, const char* name, const std::string& report, const char* linkname)
{
    std::size_t at = 0;
    char tag = 0;
    const char* data = nullptr;
    std::size_t size = 0;
    while (NextRecord(report, at, tag, data, size)) {
        if (tag == kTagOpened)
            return 0;
        if (tag == kTagError) {
            const std::string text = "CGNS Error: " + UserText(lib, std::string(data, size), linkname);
            return FailFile(lib, name, text.c_str());
        }
    }
    return FailFile(lib, name, "The CGNS library gave no answer on the file's node tree");
}

// One warning per kind of node passed over: how many, and where the first one is.
void WarnPassedOver(vdm_CGNSVLib* lib, const char* name, const std::string& report)
{
    struct Kind
    {
        std::string kind, first;
        int count;
    };
    Kind kinds[32];
    int nkinds = 0, others = 0;
    std::size_t at = 0;
    char tag = 0;
    const char* data = nullptr;
    std::size_t size = 0;
    while (NextRecord(report, at, tag, data, size)) {
        if (tag != kTagPassed)
            continue;
        const std::string record(data, size);
        const std::size_t zero = record.find('\0');
        const std::string kind = record.substr(0, zero);
        const std::string path = zero == std::string::npos ? std::string() : record.substr(zero + 1);
        int k = 0;
        while (k < nkinds && kinds[k].kind != kind)
            ++k;
        if (k == nkinds) {
            if (nkinds == 32) {
                ++others;
                continue;
            }
            kinds[nkinds++] = Kind{kind, path, 0};
        }
        ++kinds[k].count;
    }
    const std::string file = WarningStart(lib);
    for (int k = 0; k < nkinds; ++k) {
        const bool nested = kinds[k].kind == kNestedFamily;
        const std::string text = file + std::to_string(kinds[k].count) + " node(s) of type " + kinds[k].kind +
                                 (nested ? " passed over (families of families came after CGNS 3.4)"
                                         : " passed over (a type CGNS 3.4 does not define)") +
                                 ", the first " + kinds[k].first;
        vsy_ErrorReport(name, 0, text.c_str());
    }
    if (others > 0)
        vsy_ErrorReport(name, 0, (file + std::to_string(others) + " node(s) of further types passed over").c_str());
}

// The link file of a CGNS 4 file: a CGNS file of version 3.4 in a private scratch folder whose
// bases link to the file's bases. It is removed with its folder as soon as the CGNS library has
// opened it (the library keeps it open; it cannot open a file already removed), on every way
// out; the folder and the file are registered for the interrupt clean-up before they are made.
struct LinkFile
{
    qplatform::ScratchDirectory folder;
    qplatform::LibraryFileName at;

    ~LinkFile()
    {
        qplatform::closeLibraryFileName(at);
        qplatform::removeScratchDirectory(folder);
    }
};

// Makes the link file; 0 or the code.
int MakeLinkFile(vdm_CGNSVLib* lib, const char* name, const std::string& report, int filetype, LinkFile& link)
{
    std::string reason;
    if (!qplatform::createScratchDirectory("quendor-cgns", "links.cgns", link.folder, reason))
        return FailFile(lib, name, ("No folder for the links to a CGNS 4 file: " + reason).c_str());
    const std::string& path = link.folder.file;
    if (!qplatform::openLibraryFileName(path.c_str(), VDM_CGNSVLIB_LIBNAME, false, link.at, reason))
        return FailFile(lib, name, ("No folder for the links to a CGNS 4 file: " + reason).c_str());
    int fh = 0;
    double root = 0, id = 0;
    if (cgio_open_file(link.at.name, CGIO_MODE_WRITE, filetype, &fh) != CGIO_ERR_NONE) {
        char message[CGIO_MAX_ERROR_LENGTH + 1] = "";
        cgio_error_message(message);
        return FailFile(lib, name, (std::string("Cannot make the links to a CGNS 4 file: ") + message).c_str());
    }
    const float version = 3.4f;
    const cgsize_t one = 1;
    // The HDF5 layer writes labels as attributes of their full size from the text it is given.
    const char label[CGIO_MAX_LABEL_LENGTH + 1] = "CGNSLibraryVersion_t";
    bool ok = cgio_get_root_id(fh, &root) == CGIO_ERR_NONE &&
              cgio_create_node(fh, root, "CGNSLibraryVersion", &id) == CGIO_ERR_NONE &&
              cgio_set_label(fh, id, label) == CGIO_ERR_NONE &&
              cgio_set_dimensions(fh, id, "R4", 1, &one) == CGIO_ERR_NONE &&
              cgio_write_all_data(fh, id, &version) == CGIO_ERR_NONE;
    std::size_t where = 0;
    char tag = 0;
    const char* data = nullptr;
    std::size_t size = 0;
    while (ok && NextRecord(report, where, tag, data, size)) {
        if (tag != kTagBase)
            continue;
        const std::string base(data, size);
        // A name the standard forbids would link elsewhere in the file: such a base is not read.
        if (base.empty() || base.find('/') != std::string::npos || base == "." || base == "..") {
            const std::string text =
                WarningStart(lib) + "base \"" + base + "\" passed over (a name the standard forbids)";
            vsy_ErrorReport(name, 0, text.c_str());
            continue;
        }
        ok = cgio_create_link(fh, root, base.c_str(), lib->anchored, ("/" + base).c_str(), &id) == CGIO_ERR_NONE;
    }
    char message[CGIO_MAX_ERROR_LENGTH + 1] = "";
    if (!ok)
        cgio_error_message(message);
    if (cgio_close_file(fh) != CGIO_ERR_NONE && ok) {
        cgio_error_message(message);
        ok = false;
    }
    if (!ok)
        return FailFile(lib, name, (std::string("Cannot make the links to a CGNS 4 file: ") + message).c_str());
    return 0;
}

int ReportNumber(const std::string& report, char wanted)
{
    std::size_t at = 0;
    char tag = 0;
    const char* data = nullptr;
    std::size_t size = 0;
    while (NextRecord(report, at, tag, data, size))
        if (tag == wanted)
            return std::atoi(std::string(data, size).c_str());
    return 0;
}

int OpenFile(vdm_CGNSVLib* lib, const char* name, const char* fileName)
{
    qplatform::LibraryFileName names;
    std::string reason;
    const bool reading = lib->status != 2;
    if (!qplatform::openLibraryFileName(fileName, VDM_CGNSVLIB_LIBNAME, reading, names, reason))
        return FailFile(lib, name, ("Cannot open the file: " + reason).c_str());
    lib->namefds[0] = names.folderFd;
    lib->namefds[1] = names.fileFd;
    std::snprintf(lib->libname, sizeof lib->libname, "%s", names.name);
    std::snprintf(lib->anchored, sizeof lib->anchored, "%s", names.anchored);
    vdm_CGNSVLib_Configure(names.folder);

    int fn = 0;
    if (!reading) {
        const int type = lib->wfiletype == 1 ? CG_FILE_HDF5 : CG_FILE_ADF;
        if (cg_set_file_type(type) != CG_OK || cg_open(lib->libname, CG_MODE_WRITE, &fn) != CG_OK) {
            const std::string text = "CGNS Error: " + UserText(lib, cg_get_error(), nullptr);
            return FailFile(lib, name, text.c_str());
        }
        lib->fileindex = fn;
        return 0;
    }

    TreeWork work{lib->libname, names.folder, true};
    std::string report;
    if (const int code = RunWork(lib, name, kWorkTree, &work, {names.folderFd, names.fileFd}, report))
        return code;
    const int version = ReportNumber(report, kTagVersion);
    std::string linkname;
    if (version >= kVersion5) {
        char text[80];
        std::snprintf(text, sizeof text, "A file of CGNS version %.2f: files up to version 4 are read", version / 1000.0);
        return FailFile(lib, name, text);
    }
    if (version >= kVersion4) {
        // Its version as the file gives it: the CGNS library sees the link file's.
        lib->version = static_cast<float>(version / 1000.0);
        LinkFile link;
        if (const int code = MakeLinkFile(lib, name, report, ReportNumber(report, kTagType), link))
            return code;
        linkname = link.at.name;
        // The HDF5 library opens the file anew whenever a link to it is followed, unless it is
        // open already: held open, the library's many visits of the bases cost half as much.
        if (ReportNumber(report, kTagType) == CGIO_FILE_HDF5 &&
            cgio_open_file(lib->anchored, CGIO_MODE_READ, CGIO_FILE_NONE, &lib->keptfile) != CGIO_ERR_NONE)
            lib->keptfile = 0;
        TreeWork links{linkname.c_str(), names.folder, true};
        std::string linked;
        if (const int code = RunWork(lib, name, kWorkOpen, &links, {names.folderFd, names.fileFd, link.at.folderFd, link.at.fileFd},
                                     linked))
            return code;
        if (const int code = OpenedInReport(lib, name, linked, linkname.c_str()))
            return code;
        if (cg_open(linkname.c_str(), CG_MODE_READ, &fn) != CG_OK) {
            const std::string text = "CGNS Error: " + UserText(lib, cg_get_error(), linkname.c_str());
            return FailFile(lib, name, text.c_str());
        }
        lib->fileindex = fn;
        WarnPassedOver(lib, name, report);
        return 0;
    }
    if (const int code = OpenedInReport(lib, name, report, nullptr))
        return code;
    if (cg_open(lib->libname, CG_MODE_READ, &fn) != CG_OK) {
        const std::string text = "CGNS Error: " + UserText(lib, cg_get_error(), nullptr);
        return FailFile(lib, name, text.c_str());
    }
    lib->fileindex = fn;
    return 0;
}

} // namespace

int vdm_CGNSVLib_OpenFile(vdm_CGNSVLib* lib, const char* name, const char* fileName)
{
    try {
        return OpenFile(lib, name, fileName);
    } catch (const std::bad_alloc&) {
        return vdm_CGNSVLib_Fail(lib, name, SYS_ERROR_MEMORY, false, "filename= %s", lib->filename);
    }
}

void vdm_CGNSVLib_CloseNames(vdm_CGNSVLib* lib)
{
    // After the CGNS library closed the file: closing the last handle of an HDF5 file closes
    // every object of it.
    if (lib->keptfile > 0)
        cgio_close_file(lib->keptfile);
    lib->keptfile = 0;
    for (int& fd : lib->namefds) {
        qplatform::closeDescriptor(fd);
        fd = -1;
    }
    lib->libname[0] = '\0';
    lib->anchored[0] = '\0';
}

bool vdm_CGNSVLib_FamilyOfPath(const char* path, const char* basename, char* family)
{
    if (!path || !basename)
        return false;
    const char* p = path[0] == '/' ? path + 1 : path;
    // The base's name without the blanks that pad it.
    std::size_t length = std::strlen(basename);
    while (length > 0 && basename[length - 1] == ' ')
        --length;
    if (length == 0 || std::strncmp(p, basename, length) != 0 || p[length] != '/')
        return false;
    const char* rest = p + length + 1;
    const std::size_t size = std::strlen(rest);
    if (size == 0 || std::strchr(rest, '/') || size >= VDM_CGNSVLIB_NAME)
        return false;
    std::memmove(family, rest, size + 1); // the path may be held in `family`
    return true;
}
