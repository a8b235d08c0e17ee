/*
 * Wraps platform file, directory and scratch-file calls behind the kit's C-style entry points,
 * with every allocation going through vsy_Malloc. vsy_FileOpen screens the name and mode before
 * opening, and vsy_FileOpenAnyCase falls back to scanning the folder for a name that differs only
 * in letter case. A vsy_Dir owns one platform directory stream from vsy_DirOpen until
 * vsy_DirClose. vsy_DirCheck and vsy_DirList are built on that pair; vsy_DirList also uses
 * vsy_PathJoin to test each entry and returns an array freed with vsy_ArgvFree. The path helpers
 * treat '/' and '\' alike.
 */
#include "kit/system/vsy_File.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "platform/os/qpDirectory.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpScratchFile.h"

namespace {

// A name the kit accepts: not empty and not starting inside a UTF-8 sequence (bytes that
// are not UTF-8 further on are kept: Linux names are bytes).
bool AcceptableName(const char* text)
{
    if (!text || text[0] == '\0')
        return false;
    const auto c = static_cast<unsigned char>(text[0]);
    // Bytes 0x80..0xBF can only continue a UTF-8 sequence, and 0xFE and 0xFF never occur in UTF-8,
    // so a first byte in either range is refused. Example: "\x80a" is refused, while "a\x80"
    // passes because only the first byte is checked.
    return !(c >= 0x80 && c < 0xC0) && c < 0xFE;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The directory name without one trailing separator (kept for the root "/"), allocated
// through the kit; null on failure.
char* DirectoryName(const char* directory)
{
    std::size_t len = std::strlen(directory);
    // Requiring len > 1 keeps the root: "data/" becomes "data", but "/" stays "/".
    if (len > 1 && IsSeparator(directory[len - 1]))
        --len;
    auto* name = static_cast<char*>(vsy_Malloc(len + 1));
    if (name) {
        std::memcpy(name, directory, len);
        name[len] = '\0';
    }
    return name;
}

} // namespace

std::FILE* vsy_FileOpen(const char* path, const char* mode)
{
    if (!AcceptableName(path) || !AcceptableName(mode))
        return nullptr;
    return qplatform::openFileUtf8(path, mode);
}

std::FILE* vsy_FileOpenAnyCase(char* path, std::size_t size, const char* mode)
{
    // The exact name is tried first; the folder is scanned only when it fails to open.
    if (std::FILE* f = vsy_FileOpen(path, mode))
        return f;
    if (!AcceptableName(path) || size == 0)
        return nullptr;
    int split = -1;
    vsy_PathSplitIndex(path, &split);
    // keep counts the bytes up to and including the last separator, 0 when there is none. Example:
    // "dir/File.TXT" gives split 3, keep 4 and base "File.TXT".
    const std::size_t keep = static_cast<std::size_t>(split + 1);
    const std::size_t length = std::strlen(path);
    // The folder and each candidate's path, in one block of the kit.
    auto* folder = static_cast<char*>(vsy_MallocArray(static_cast<std::int64_t>(length) + 3 + size, 1));
    if (!folder)
        return nullptr;
    char* candidate = folder + length + 3;
    if (split < 0)
        std::memcpy(folder, "./", 3);
    else {
        std::memcpy(folder, path, keep);
        folder[keep] = '\0';
    }
    const char* base = path + keep;
    std::FILE* found = nullptr;
    if (vsy_Dir* dir = vsy_DirOpen(folder)) {
        while (const char* entry = vsy_DirNext(dir)) {
            // Entries that differ other than in case are skipped, and so is the exact name, which
            // already failed to open above.
            if (vsy_StringCaseCmp(entry, base) != 0 || std::strcmp(entry, base) == 0)
                continue;
            const std::size_t n = std::strlen(entry);
            // A candidate must fit the caller's size-byte buffer with its terminator, so an entry
            // whose path would not fit is passed over rather than cut.
            if (keep + n >= size)
                continue;
            std::memcpy(candidate, path, keep);
            std::memcpy(candidate + keep, entry, n + 1);
            if ((found = vsy_FileOpen(candidate, mode)) != nullptr) {
                // The caller's path is overwritten only when a candidate opened, so on failure it
                // stays as written.
                std::memcpy(path, candidate, keep + n + 1);
                break;
            }
        }
        vsy_DirClose(dir);
    }
    vsy_Free(folder);
    return found;
}

int vsy_FileScratch(const char* hint, const char* suffix, char* name, std::size_t size, int* slot)
{
    // Both outputs are reset first, so every failure leaves an empty name and slot -1.
    if (name && size > 0)
        name[0] = '\0';
    *slot = -1;
    std::string made, reason;
    int cleanup = -1;
    // A null name buffer fails before any file is made.
    if (!name || !qplatform::createScratchFile(hint, suffix, made, cleanup, reason))
        return 1;
    // A name that would not fit with its terminator is refused, and the file just made is removed
    // so it is not left behind.
    if (made.size() >= size) {
        qplatform::removeScratchFile(made.c_str(), cleanup);
        return 1;
    }
    std::memcpy(name, made.c_str(), made.size() + 1);
    *slot = cleanup;
    return 0;
}

int vsy_FileScratchRemove(const char* name, int slot)
{
    return qplatform::removeScratchFile(name, slot) ? 0 : 1;
}

// Heap record from vsy_Malloc owning one platform directory stream; vsy_DirClose releases both.
struct vsy_Dir
{
    qplatform::DirectoryStream* stream;
};

vsy_Dir* vsy_DirOpen(const char* directory)
{
    if (!directory || directory[0] == '\0')
        return nullptr;
    char* name = DirectoryName(directory);
    if (!name)
        return nullptr;
    qplatform::DirectoryStream* stream = qplatform::openDirectoryStreamUtf8(name);
    // The trimmed name copy is released whether or not the stream opened.
    vsy_Free(name);
    if (!stream)
        return nullptr;
    auto* listing = static_cast<vsy_Dir*>(vsy_Malloc(sizeof(vsy_Dir)));
    // If the record cannot be allocated, the stream is closed so it does not outlive the failed
    // call.
    if (!listing) {
        qplatform::closeDirectoryStream(stream);
        return nullptr;
    }
    listing->stream = stream;
    return listing;
}

const char* vsy_DirNext(vsy_Dir* listing)
{
    // A null listing reads as an empty one, so a loop over vsy_DirNext ends at once.
    return listing ? qplatform::readDirectoryStream(listing->stream) : nullptr;
}

int vsy_DirClose(vsy_Dir* listing)
{
    if (!listing)
        return -1;
    const bool closed = qplatform::closeDirectoryStream(listing->stream);
    vsy_Free(listing);
    return closed ? 0 : -1;
}

void vsy_DirCheck(const char* directory, int* flag)
{
    vsy_Dir* listing = vsy_DirOpen(directory);
    *flag = listing ? 0 : 1;
    // vsy_DirClose accepts null (returning -1), so the unreadable case needs no separate branch.
    vsy_DirClose(listing);
}

void vsy_DirCreate(const char* path, int* flag)
{
    *flag = AcceptableName(path) && qplatform::createDirectoryUtf8(path) ? 0 : 1;
}

void vsy_DirList(const char* directory, int which, int* count, char*** array)
{
    *count = 0;
    *array = nullptr;
    // Any other value of which yields the empty result set above.
    if (which != 0 && which != 1)
        return;
    vsy_Dir* listing = vsy_DirOpen(directory);
    if (!listing)
        return;
    // The trimmed directory is the prefix from which each entry's full path is built, to ask
    // whether the entry is a directory.
    char* dirName = DirectoryName(directory);
    if (!dirName) {
        vsy_DirClose(listing);
        return;
    }
    const std::size_t dirLen = std::strlen(dirName);
    int n = 0;
    // The name array starts with 100 slots and grows by 100 at a time.
    int room = 100;
    auto** names = static_cast<char**>(vsy_MallocArray(room, sizeof(char*)));
    bool failed = names == nullptr;
    char* full = nullptr;
    std::size_t fullRoom = 0;
    while (!failed) {
        const char* entry = vsy_DirNext(listing);
        if (!entry)
            break;
        if (std::strcmp(entry, ".") == 0 || std::strcmp(entry, "..") == 0)
            continue;
        const std::size_t entryLen = std::strlen(entry);
        // The +2 covers the separator and the terminator; the extra 256 lets later entries of
        // similar length reuse the buffer without reallocating.
        if (dirLen + entryLen + 2 > fullRoom) {
            fullRoom = dirLen + entryLen + 2 + 256;
            vsy_Free(full);
            full = static_cast<char*>(vsy_Malloc(fullRoom));
            if (!full) {
                fullRoom = 0;
                failed = true;
                break;
            }
        }
        // Cannot fail here: fullRoom is at least the joined length plus one.
        vsy_PathJoin(dirName, entry, full, fullRoom);
        const bool isDirectory = qplatform::isDirectoryUtf8(full);
        // which == 1 keeps only directories, and which == 0 keeps everything else; "." and ".."
        // were dropped before the test.
        if (isDirectory != (which == 1))
            continue;
        if (n == room) {
            // Keeps room + 100 within int before growing.
            if (room > INT_MAX - 100) {
                failed = true;
                break;
            }
            auto** grown = static_cast<char**>(vsy_ReallocArray(names, room + 100, sizeof(char*)));
            if (!grown) {
                failed = true;
                break;
            }
            names = grown;
            room += 100;
        }
        auto* copy = static_cast<char*>(vsy_Malloc(entryLen + 1));
        if (!copy) {
            failed = true;
            break;
        }
        std::memcpy(copy, entry, entryLen + 1);
        names[n++] = copy;
    }
    vsy_Free(full);
    vsy_Free(dirName);
    vsy_DirClose(listing);
    if (failed || n == 0) {
        // Frees whatever was collected before a failure. When nothing matched it frees the empty
        // array, so the caller gets count 0 and null rather than an empty array.
        vsy_ArgvFree(n, names);
        return;
    }
    // The system gives no order; callers get the same listing on every file system.
    std::sort(names, names + n, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    *count = n;
    *array = names;
}

void vsy_ArgvFree(int n, char** array)
{
    if (!array)
        return;
    // vsy_Free ignores null, so a partly filled array can be freed with its full count.
    for (int i = 0; i < n; ++i)
        vsy_Free(array[i]);
    vsy_Free(array);
}

int vsy_PathJoin(const char* directory, const char* name, char* path, std::size_t size)
{
    if (size == 0)
        return 1;
    const std::size_t dirLen = std::strlen(directory);
    const std::size_t nameLen = std::strlen(name);
    // A '/' is added only between a non-empty directory and a name. Example: "a" and "b" give
    // "a/b" (total 3, size must be at least 4); "a/" and "b" also give "a/b"; "" and "b" give "b".
    const bool separator = dirLen > 0 && !IsSeparator(directory[dirLen - 1]);
    const std::size_t total = dirLen + (separator ? 1 : 0) + nameLen;
    if (total >= size) {
        path[0] = '\0';
        return 1;
    }
    // memmove keeps the copy correct when directory is the path buffer itself.
    std::memmove(path, directory, dirLen);
    std::size_t at = dirLen;
    if (separator)
        path[at++] = '/';
    std::memmove(path + at, name, nameLen);
    path[total] = '\0';
    return 0;
}

void vsy_PathSplitIndex(const char* path, int* index)
{
    int found = -1;
    // The i < INT_MAX bound keeps the index representable in the int result.
    for (int i = 0; path[i] != '\0' && i < INT_MAX; ++i)
        if (IsSeparator(path[i]))
            found = i;
    *index = found;
}

void vsy_PathIsRelative(const char* path, int* flag)
{
    if (path[0] == '/') {
        *flag = 0;
        return;
    }
    // Short-circuiting stops at the first mismatch, so no byte beyond the terminator is read for
    // short paths. Example: "C:\x" gives 0; "C:x" and "" give 1.
    const bool drive = path[0] != '\0' && path[1] == ':' && path[2] == '\\';
    *flag = drive ? 0 : 1;
}
