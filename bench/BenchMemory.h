#pragma once
// Memory measures shared by the benchmarks: allocation hooks for the reader kit that count
// the bytes alive and their peak (install them with vsy_MemorySetHooks(BenchCountMalloc,
// BenchCountRealloc, BenchCountFree)), and the process's peak resident memory; and what the
// benchmarks print beside them (a file's size, the machine's load).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The size of a file in bytes, -1 when it cannot be read.
inline long long BenchFileBytes(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The machine's three load averages, "1.00 0.50 0.25".
inline std::string BenchLoadText()
{
    double load[3] = {-1, -1, -1};
    getloadavg(load, 3);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// Runs the work in a child process of its own (so that each run's peaks are its own) and
// hands back what it returns, a plain record, with the child's resource usage; false when the
// child could not be made or gave nothing back. The child ends without running the
// destructors of static objects.
template <class Figures, class Work>
bool BenchInChild(Work work, Figures& figures, rusage& usage)
{
    // BENCH_IN_PROCESS set runs the work in this process, for tools that do not follow a
    // forked child (heaptrack); the resource figures are then the whole process's.
    if (std::getenv("BENCH_IN_PROCESS")) {
        figures = work();
        getrusage(RUSAGE_SELF, &usage);
        return true;
    }
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
        const Figures f = work();
        ssize_t written = write(pipeFd[1], &f, sizeof f);
        (void)written;
        _exit(0);
    }
    close(pipeFd[1]);
    const bool got = pid > 0 && read(pipeFd[0], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
    close(pipeFd[0]);
    int status = 0;
    usage = rusage{};
    if (pid > 0)
        wait4(pid, &status, 0, &usage);
    return got;
}

// BENCH_GENERATE set in the environment: the benchmark only writes its models (the largest
// size, with its states) and keeps them, each named on a line "generated <elements> <input> [<more arguments of the
// converter>]"
// (bench/peer_table.py converts them beside the peer readers); nothing is measured.
inline bool BenchGenerateOnly()
{
    return std::getenv("BENCH_GENERATE") != nullptr;
}

inline void BenchGenerated(long long elements, const std::string& input, const std::string& moreArguments = "")
{
    std::printf("generated %lld %s%s%s\n", elements, input.c_str(), moreArguments.empty() ? "" : " ",
                moreArguments.c_str());
    std::fflush(stdout);
}

// Keeps a run's folder when BENCH_KEEP or BENCH_GENERATE is set in the environment (saying so),
// else removes it.
inline void BenchKeepOrRemove(const std::string& dir)
{
    if (std::getenv("BENCH_KEEP") || BenchGenerateOnly())
        std::printf("  kept %s\n", dir.c_str());
    else if (std::system(("rm -rf '" + dir + "'").c_str()) != 0)
        std::printf("  could not remove %s\n", dir.c_str());
}

// The main of the benchmarks over sizes and states: "[elements] [states] [elements] ..."
// (defaults 1000000 and 3); each size runs once with one state and once with the states.
// 0 when every run succeeded, 1 when one failed, 2 for bad arguments.
inline int BenchRunSizes(int argc, char** argv, bool (*run)(int elements, int states))
{
    const int states = argc > 2 ? std::atoi(argv[2]) : 3;
    std::vector<int> sizes = {argc > 1 ? std::atoi(argv[1]) : 1000000};
    for (int i = 3; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    bool ok = true;
    for (int size : sizes) {
        if (size < 1 || states < 1)
            return 2;
        if (states == 1 || !BenchGenerateOnly())
            ok = run(size, 1) && ok;
        if (states > 1)
            ok = run(size, states) && ok;
    }
    return ok ? 0 : 1;
}
