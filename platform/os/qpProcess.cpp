#include "platform/os/qpProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

} // namespace qplatform
