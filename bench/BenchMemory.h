#pragma once
// Measures shared by the benchmarks: allocation hooks for the reader kit that count the bytes
// alive and their peak (install them with vsy_MemorySetHooks(BenchCountMalloc,
// BenchCountRealloc, BenchCountFree)), the process's peak resident memory, the machine's load
// averages and a file's size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "platform/os/qpProcess.h"

inline std::size_t g_live = 0, g_peak = 0;

inline void* BenchCountMalloc(std::size_t size)
{
    constexpr std::size_t kHeader = 16;
    auto* p = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!p)
        return nullptr;
    qplatform::adviseHugePages(p, size + kHeader);  // as the kit's own hooks do
    std::memcpy(p, &size, sizeof size);
    g_live += size;
    g_peak = g_live > g_peak ? g_live : g_peak;
    return p + kHeader;
}

inline void BenchCountFree(void* block)
{
    constexpr std::size_t kHeader = 16;
    if (!block)
        return;
    auto* p = static_cast<unsigned char*>(block) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, p, sizeof size);
    g_live -= size;
    std::free(p);
}

inline void* BenchCountRealloc(void* block, std::size_t size)
{
    constexpr std::size_t kHeader = 16;
    if (!block)
        return BenchCountMalloc(size);
    auto* p = static_cast<unsigned char*>(block) - kHeader;
    std::size_t old = 0;
    std::memcpy(&old, p, sizeof old);
    auto* q = static_cast<unsigned char*>(std::realloc(p, size + kHeader));
    if (!q)
        return nullptr;
    qplatform::adviseHugePages(q, size + kHeader);
    std::memcpy(q, &size, sizeof size);
    g_live = g_live - old + size;
    g_peak = g_live > g_peak ? g_live : g_peak;
    return q + kHeader;
}

// VmHWM of the process in KiB, -1 when it cannot be read.
inline long BenchPeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// The machine's load averages over 1, 5 and 15 minutes, "1.00 0.75 0.50".
inline std::string BenchLoadText()
{
    double load[3] = {-1, -1, -1};
    getloadavg(load, 3);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// The size of a file in bytes, -1 when it cannot be read.
inline long long BenchFileBytes(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}
