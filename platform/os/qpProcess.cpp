#include "platform/os/qpProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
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

void keepLargeBlocksForReuse()
{
    // Blocks below the threshold come from the heap (the largest glibc allows is 32 MiB);
    // freed memory is returned to the system only once 512 MiB lie unused at the top.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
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

} // namespace

void adviseHugePages(void* block, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (!block || bytes < kHugePagesMinBytes)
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
