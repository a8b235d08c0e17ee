#include "platform/os/qpProcess.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qplatform {

bool isDebuggerPresent()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return false;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            const char* p = line + 10;
            while (*p == ' ' || *p == '\t')
                ++p;
            traced = *p >= '1' && *p <= '9';
            break;
        }
    }
    std::fclose(f);
    return traced;
}

void debugBreak()
{
    if (isDebuggerPresent())
        std::raise(SIGTRAP);
}

void abortProcess()
{
    std::abort();
}

void abortWithExitCode(int exitCode)
{
    std::fflush(stderr);
    ::_exit(exitCode);
}

namespace {
std::atomic<bool> g_keepFreedMemory{false};
}

void keepFreedMemoryForReuse()
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
    g_keepFreedMemory = true;
}

void releaseFreeMemory()
{
    if (!g_keepFreedMemory)
        malloc_trim(0);
}

void releaseHolesBeforeLargeBlock(std::size_t bytes)
{
    static std::atomic<bool> released{false};
    if (bytes < kHolesReleasedBeforeBytes || released.exchange(true))
        return;
    malloc_trim(0);
}

namespace {

// The size of a transparent huge page: the system's own figure, 2 MiB when it tells none.
std::uintptr_t HugePageBytes()
{
    std::uintptr_t bytes = 2u * 1024 * 1024;
    if (std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "r")) {
        unsigned long long value = 0;
        // Only a power of two is a page size; anything else keeps the default.
        if (std::fscanf(f, "%llu", &value) == 1 && value >= 4096 && (value & (value - 1)) == 0 &&
            value <= (1ull << 30))
            bytes = static_cast<std::uintptr_t>(value);
        std::fclose(f);
    }
    return bytes;
}

// Whether the system's defragmentation setting lets advised blocks take huge pages without
// stalling: read once.
bool AdviceIsFree()
{
    char text[128] = {};
    if (std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/defrag", "r")) {
        const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
        text[n] = '\0';
        std::fclose(f);
    }
    return hugePageAdviceWithoutStalls(text);
}

} // namespace

bool hugePageAdviceWithoutStalls(const char* defragSetting)
{
    if (!defragSetting)
        return false;
    const char* open = std::strchr(defragSetting, '[');
    const char* close = open ? std::strchr(open, ']') : nullptr;
    if (!close)
        return false;
    const std::string chosen(open + 1, close);
    // "defer" and "never" hand an advised block a huge page only when one is free at once;
    // "madvise", "defer+madvise" and "always" make the faulting thread reclaim and compact
    // memory for it, which on a machine whose memory is full of page cache costs seconds
    // for a few hundred megabytes, far more than small pages ever cost.
    return chosen == "defer" || chosen == "never";
}

void adviseHugePages(void* block, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (!block || bytes < kHugePagesMinBytes)
        return;
    static const bool withoutStalls = AdviceIsFree();
    if (!withoutStalls)
        return;
    static const std::uintptr_t huge = HugePageBytes();
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    if (bytes > UINTPTR_MAX - begin - huge)
        return;
    // Only whole huge pages inside the block: the advice never reaches a neighbour's memory.
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(huge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // refused: small pages
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace qplatform
