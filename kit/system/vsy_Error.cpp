/*
 * Holds the kit's process-wide error handler and allocation hooks, and the functions that go
 * through them. A report flows from vsy_ErrorReportf, which formats the detail into a stack
 * buffer, to vsy_ErrorReport, which turns a null detail into an empty text, and then to the
 * handler in g_handler (vsy_ErrorPrint unless replaced). Allocation requests pass through
 * vsy_Malloc, vsy_Realloc and vsy_Free to three hooks that vsy_MemorySetHooks replaces only as a
 * set. The array forms check the count and element size first. The object helpers read, clear or
 * free the int flag at the start of a kit record.
 */
#include "kit/system/vsy_Error.h"

#include <charconv>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "kit/system/vsy_File.h"
#include "platform/os/qpConsole.h"
#include "platform/os/qpFormat.h"
#include "platform/os/qpProcess.h"

namespace {

// Indexed by error code: entry i describes SYS_ERROR code i. vsy_ErrorPrint and vsy_ErrorText
// index it directly after range checks that assume exactly the 14 entries 0..13.
const char* const kErrorTexts[] = {
    "SYS_ERROR_NONE        No error recorded.  This value is zero",
    "SYS_ERROR_VALUE       Argument with an improper value",
    "SYS_ERROR_ENUM        Argument is not a valid option",
    "SYS_ERROR_OBJECTTYPE  Argument is not a valid object type",
    "SYS_ERROR_MEMORY      Memory allocation failure",
    "SYS_ERROR_NULLOBJECT  A NULL object pointer has been encountered",
    "SYS_ERROR_FILE        File access failure",
    "SYS_ERROR_COMPUTE     A compute error has occurred",
    "SYS_ERROR_OPERATION   An operation failed in current state",
    "SYS_ERROR_OVERFLOW    A data structure overflow has occurred",
    "SYS_ERROR_UNDERFLOW   A data structure underflow has occurred",
    "SYS_ERROR_UNKNOWN     An error of unknown type has occurred",
    "SYS_ERROR_FORMAT      Improper or incomplete file format",
    "SYS_ERROR_SEVERE      Severe internal error has occurred",
};

// Never null: vsy_ErrorSetHandler puts vsy_ErrorPrint back in place of a null handler.
vsy_ErrorHandler g_handler = vsy_ErrorPrint;

// Large blocks (datasets, state storage) are advised for huge pages: the kit fills them whole.
void* RuntimeMalloc(std::size_t size)
{
    // The block is advised for its requested size right after allocation; the realloc hook below
    // does the same for the resized block.
    void* block = std::malloc(size);
    qplatform::adviseHugePages(block, size);
    return block;
}

void* RuntimeRealloc(void* block, std::size_t size)
{
    void* grown = std::realloc(block, size);
    qplatform::adviseHugePages(grown, size);
    return grown;
}

void RuntimeFree(void* block) { std::free(block); }

// The three hooks start as the runtime functions above. vsy_MemorySetHooks changes them only
// together, so a block is always freed by the family that allocated it.
vsy_MallocFun g_malloc = RuntimeMalloc;
vsy_ReallocFun g_realloc = RuntimeRealloc;
vsy_FreeFun g_free = RuntimeFree;

// Appends text to a fixed buffer, cutting what does not fit.
void Append(char* buffer, std::size_t size, std::size_t& used, const char* text)
{
    const std::size_t n = std::strlen(text);
    // One byte is kept for the terminator, and used never passes size - 1 because it grows by at
    // most room. Example: size 8, used 5, text "abcd": room is 2, so "ab" is copied, used becomes
    // 7 and buffer[7] = '\0'; the rest is dropped.
    const std::size_t room = size - 1 - used;
    const std::size_t take = n < room ? n : room;
    std::memcpy(buffer + used, text, take);
    used += take;
    buffer[used] = '\0';
}

} // namespace

void vsy_ErrorReport(const char* name, int code, const char* detail)
{
    g_handler(name, code, detail ? detail : "");
}

void vsy_ErrorReportf(const char* name, int code, const char* format, ...)
{
    // Room for a text around the longest path the system takes.
    char detail[VSY_PATH_BYTES + 1024];
    // Cleared first, so a null format reports an empty detail.
    detail[0] = '\0';
    if (format) {
        std::va_list args;
        va_start(args, format);
        qplatform::vformatClassic(detail, sizeof detail, format, args);
        va_end(args);
    }
    vsy_ErrorReport(name, code, detail);
}

void vsy_ErrorPrint(const char* name, int code, const char* detail)
{
    // One write for the whole report, so that it is not interleaved with other output.
    char text[VSY_PATH_BYTES + 2048];
    std::size_t used = 0;
    text[0] = '\0';
    // Each report starts with a line feed, so it begins on a fresh line after other output.
    Append(text, sizeof text, used, "\n");
    if (name) {
        char number[16];
        // The limit leaves the last of the 16 bytes for the terminator, and an int needs at most
        // 11 characters, so the conversion always fits.
        const std::to_chars_result r = std::to_chars(number, number + sizeof number - 1, code);
        *r.ptr = '\0';
        Append(text, sizeof text, used, name);
        Append(text, sizeof text, used, ": ierr= ");
        Append(text, sizeof text, used, number);
        Append(text, sizeof text, used, "\n");
    }
    // Code 0 and codes outside 1..13 add no description line; the name line still shows the
    // number.
    if (code >= SYS_ERROR_VALUE && code <= SYS_ERROR_SEVERE) {
        Append(text, sizeof text, used, kErrorTexts[code]);
        Append(text, sizeof text, used, "\n");
    }
    if (detail && *detail) {
        Append(text, sizeof text, used, detail);
        Append(text, sizeof text, used, "\n");
    }
    // Only the used bytes are written, in one call.
    qplatform::writeStdout(text, used, false);
}

void vsy_ErrorSetHandler(vsy_ErrorHandler handler)
{
    // Replacing null with the default keeps vsy_ErrorGetHandler's result callable.
    g_handler = handler ? handler : vsy_ErrorPrint;
}

vsy_ErrorHandler vsy_ErrorGetHandler()
{
    return g_handler;
}

std::FILE* vsy_ErrorFile()
{
    return stdout;
}

const char* vsy_ErrorText(int code)
{
    // Unlike vsy_ErrorPrint, this accepts code 0 and returns its "no error" text.
    return code >= SYS_ERROR_NONE && code <= SYS_ERROR_SEVERE ? kErrorTexts[code] : nullptr;
}

// A request of 0 bytes asks for 1, so that null always means failure (and a realloc to 0
// never frees the block behind the caller's back).
void* vsy_Malloc(std::size_t size)
{
    return g_malloc(size ? size : 1);
}

void* vsy_Realloc(void* block, std::size_t size)
{
    // A null block is routed to the malloc hook, so the realloc hook is never called with null.
    if (!block)
        return vsy_Malloc(size);
    return g_realloc(block, size ? size : 1);
}

void vsy_Free(void* block)
{
    if (block)
        g_free(block);
}

namespace {

// Computes count * elementSize into bytes; false for a negative count or a product larger than
// SIZE_MAX. Example: count 3 and size 8 give 24. Count -1 gives false. Element size 0 gives 0
// bytes, which vsy_Malloc raises to 1.
bool ArrayBytes(std::int64_t count, std::size_t elementSize, std::size_t& bytes)
{
    if (count < 0)
        return false;
    const auto n = static_cast<std::uint64_t>(count);
    // The check divides before multiplying, so a wrapped product can never produce a small block
    // for a huge count.
    if (elementSize != 0 && n > SIZE_MAX / elementSize)
        return false;
    bytes = static_cast<std::size_t>(n) * elementSize;
    return true;
}

} // namespace

void* vsy_MallocArray(std::int64_t count, std::size_t elementSize)
{
    std::size_t bytes = 0;
    return ArrayBytes(count, elementSize, bytes) ? vsy_Malloc(bytes) : nullptr;
}

void* vsy_ReallocArray(void* block, std::int64_t count, std::size_t elementSize)
{
    std::size_t bytes = 0;
    return ArrayBytes(count, elementSize, bytes) ? vsy_Realloc(block, bytes) : nullptr;
}

void vsy_MemorySetHooks(vsy_MallocFun mallocFun, vsy_ReallocFun reallocFun, vsy_FreeFun freeFun)
{
    // All three are needed; a partial set would mix allocators, so any null restores the runtime
    // trio.
    if (mallocFun && reallocFun && freeFun) {
        g_malloc = mallocFun;
        g_realloc = reallocFun;
        g_free = freeFun;
    } else {
        g_malloc = RuntimeMalloc;
        g_realloc = RuntimeRealloc;
        g_free = RuntimeFree;
    }
}

// Precondition: object points at a record whose first field is the int flag. It is returned and
// reset to 0, so a second call gives 0.
int vsy_ObjectError(void* object)
{
    if (!object)
        return 0;
    int* flag = static_cast<int*>(object);
    const int code = *flag;
    *flag = 0;
    return code;
}

int vsy_ObjectErrorB(void* object)
{
    if (!object)
        return 0;
    // Mirrors the head of such a record, so ierr sits at the offset the compiler gives an int
    // after a pointer, padding included.
    struct Leading {
        void* pointer;
        int ierr;
    };
    Leading* record = static_cast<Leading*>(object);
    const int code = record->ierr;
    record->ierr = 0;
    return code;
}

void vsy_ObjectEnd(void* object)
{
    if (!object)
        return;
    *static_cast<int*>(object) = 0;
    vsy_Free(object);
}

void vsy_FreeObject(void* object)
{
    // Frees the block only; anything it points to must be freed first by the caller. Null is
    // ignored by vsy_Free.
    vsy_Free(object);
}
