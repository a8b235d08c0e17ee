#include "platform/os/qpProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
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

} // namespace qplatform
