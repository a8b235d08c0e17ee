#include "platform/os/qpProcess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <malloc.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/syscall.h>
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

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

struct HeapPageWarmer::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool failed = false;
    std::uintptr_t known = 0;  // the break as last seen (page aligned)
    // Ranges taken by the heap and not yet faulted in, the newest last; each is worked off
    // from its top, a slice at a time.
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> pending;
    std::vector<std::thread> threads;
};

namespace {

std::uintptr_t CurrentBreak()
{
    return static_cast<std::uintptr_t>(::syscall(SYS_brk, 0));
}

// The slice a warming thread faults in at a time (a huge page).
constexpr std::uintptr_t kWarmSlice = 2u * 1024 * 1024;

} // namespace

HeapPageWarmer::HeapPageWarmer()
{
    if (!g_keepFreedMemory)
        return;
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::uintptr_t start = CurrentBreak();
    if (page <= 0 || start == 0 || start == static_cast<std::uintptr_t>(-1))
        return;
    const std::uintptr_t mask = ~(static_cast<std::uintptr_t>(page) - 1);
    // A few threads: the allocating thread can fill fresh memory faster than one thread
    // faults it in; never more than the cores beside the allocating one.
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned count = cores > 4 ? 3 : cores > 1 ? cores - 1 : 0;
    if (count == 0)
        return;
    // While the input is read the heap grows kHeapWarmLead ahead of what is asked, so that
    // the threads fault in pages before they are reached (endHeapWarmLead ends that).
    mallopt(M_TOP_PAD, static_cast<int>(kHeapWarmLead));
    m_state = new State;
    m_state->known = (start + ~mask) & mask;
    State* state = m_state;
    for (unsigned t = 0; t < count; ++t)
        m_state->threads.emplace_back([state, mask, t] {
            const bool watcher = t == 0;  // the one that looks at the break
            std::unique_lock<std::mutex> lock(state->mutex);
            while (!state->stop && !state->failed) {
                if (watcher) {
                    const std::uintptr_t top = CurrentBreak() & mask;
                    if (top > state->known) {
                        state->pending.emplace_back(state->known, top);
                        state->wake.notify_all();
                    } else if (top < state->known) {
                        // Given back: what lies above the break is not the heap's any more.
                        for (auto& range : state->pending)
                            range.second = std::min(range.second, top);
                    }
                    state->known = top;
                }
                while (!state->pending.empty() && state->pending.back().second <= state->pending.back().first)
                    state->pending.pop_back();
                if (state->pending.empty()) {
                    if (watcher)
                        state->wake.wait_for(lock, std::chrono::microseconds(500));
                    else
                        state->wake.wait(lock);
                    continue;
                }
                auto& range = state->pending.back();
                const std::uintptr_t to = range.second;
                const std::uintptr_t from = to - range.first > kWarmSlice ? to - kWarmSlice : range.first;
                range.second = from;
                lock.unlock();
                // Faulted in as a first write would; memory given back meanwhile (ENOMEM) is
                // left to whoever allocates it again.
                const bool refused = ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0 &&
                                     (errno == EINVAL || errno == EPERM);
                lock.lock();
                if (refused) {
                    state->failed = true;  // the system cannot populate on request
                    state->wake.notify_all();
                }
            }
        });
}

HeapPageWarmer::~HeapPageWarmer()
{
    if (!m_state)
        return;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->wake.notify_all();
    for (std::thread& thread : m_state->threads)
        thread.join();
    delete m_state;
    endHeapWarmLead();
}

void endHeapWarmLead()
{
    if (g_keepFreedMemory)
        mallopt(M_TOP_PAD, static_cast<int>(kDefaultTopPad));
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

namespace {

// The bracketed word of a setting as the system shows it ("always [madvise] never"), empty
// when there is none.
std::string ChosenSetting(const char* setting)
{
    const char* open = setting ? std::strchr(setting, '[') : nullptr;
    const char* close = open ? std::strchr(open, ']') : nullptr;
    return close ? std::string(open + 1, close) : std::string();
}

// A small system file's text, empty when it cannot be read.
std::string SystemText(const char* path)
{
    std::string text;
    if (std::FILE* f = std::fopen(path, "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (1u << 20))
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Bytes of free memory in blocks of at least hugePageBytes, from /proc/buddyinfo's lines
// ("Node 0, zone   Normal  c0 c1 ... c10": free blocks of 2^order pages).
unsigned long long FreeHugePageBytes(const char* buddyinfo, std::size_t pageBytes, std::size_t hugePageBytes)
{
    if (!buddyinfo || pageBytes == 0 || hugePageBytes < pageBytes)
        return 0;
    unsigned long long total = 0;
    for (const char* line = buddyinfo; *line;) {
        const char* end = std::strchr(line, '\n');
        if (!end)
            end = line + std::strlen(line);
        const std::string text(line, end);
        line = *end ? end + 1 : end;
        const std::size_t zone = text.find("zone");
        if (zone == std::string::npos)
            continue;
        const char* p = text.c_str() + zone + 4;
        while (*p == ' ' || *p == '\t')
            ++p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;  // the zone's name
        for (unsigned order = 0; order < 40; ++order) {
            char* after = nullptr;
            const unsigned long long count = std::strtoull(p, &after, 10);
            if (after == p)
                break;
            p = after;
            const unsigned long long blockBytes = static_cast<unsigned long long>(pageBytes) << order;
            if (blockBytes >= hugePageBytes && count <= (~0ull - total) / blockBytes)
                total += count * blockBytes;
        }
    }
    return total;
}

} // namespace

bool heapHugePagesWanted(const char* tunables, const char* enabled, const char* defrag,
                         const char* buddyinfo, std::size_t pageBytes, std::size_t hugePageBytes)
{
    if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb"))
        return false;
    if (ChosenSetting(enabled) != "madvise")
        return false;
    return hugePageAdviceWithoutStalls(defrag) ||
           FreeHugePageBytes(buddyinfo, pageBytes, hugePageBytes) >= kFreeHugePagesForHeap;
}

std::string tunablesWithHugePageHeap(const char* tunables)
{
    std::string text = tunables ? tunables : "";
    if (!text.empty())
        text += ':';
    return text + "glibc.malloc.hugetlb=1";
}

void rerunWithHugePageHeap(char** argv)
{
    // Secure execution drops tunables (the program would run again and again), and a
    // debugger would lose the process it holds.
    if (!argv || !argv[0] || getauxval(AT_SECURE) || isDebuggerPresent())
        return;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const long page = ::sysconf(_SC_PAGESIZE);
    if (!heapHugePagesWanted(tunables, SystemText("/sys/kernel/mm/transparent_hugepage/enabled").c_str(),
                             SystemText("/sys/kernel/mm/transparent_hugepage/defrag").c_str(),
                             SystemText("/proc/buddyinfo").c_str(), page > 0 ? static_cast<std::size_t>(page) : 0,
                             HugePageBytes()))
        return;
    const std::string value = tunablesWithHugePageHeap(tunables);
    if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0)
        return;
    std::fflush(nullptr);
    // The program by its own path, so that it keeps its name in the process list (through
    // /proc/self/exe it would be called "exe"); the link itself where the path is gone.
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof path - 1) {
        path[n] = '\0';
        if (path[0] == '/' && ::access(path, X_OK) == 0)
            ::execv(path, argv);
    }
    ::execv("/proc/self/exe", argv);
    // Not run again: the run goes on with the user's environment as it was.
    if (tunables)
        ::setenv("GLIBC_TUNABLES", tunables, 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
}

bool hugePageAdviceWithoutStalls(const char* defragSetting)
{
    const std::string chosen = ChosenSetting(defragSetting);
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
