#pragma once
// Process services: debugger detection, debugger break, the ways of ending the process and
// hints to the system about large memory blocks.

#include <cstddef>
#include <string>

namespace qplatform {

// True when a tracer (a debugger) is attached: the TracerPid line of /proc/self/status
// names a process other than 0.
bool isDebuggerPresent();

// Stops in the attached debugger. Without a debugger it does nothing, because the trap
// signal would otherwise end the process with a core dump.
void debugBreak();

// Ends the process through the runtime's abort (the abort signal, core dump policy of the system).
[[noreturn]] void abortProcess();

// Ends the process at once with the exit code, without running clean-up (no exit
// handlers, no static destruction). No abort signal is raised: its default action here
// would end the process by the signal instead of the exit code.
[[noreturn]] void abortWithExitCode(int exitCode);

// Lets the memory allocator keep all freed memory in the process for reuse: every block, of
// any size, comes from the heap (none is mapped on its own and unmapped when freed), and freed
// memory is not returned to the system while the process runs. A conversion's per-state
// arrays then reuse the pages of the state before instead of faulting in fresh ones, which
// costs several microseconds a page on virtual machines; the process only takes fresh pages
// when its heap reaches a new high. Call once at start, before threads allocate.
void keepFreedMemoryForReuse();

// While it lives, a few threads of its own (up to three, never more than the cores beside
// the allocating thread) fault in the pages the heap takes from the system (its break moving
// up), each new range from its top down in huge-page slices, while the allocating thread
// fills it from the bottom up. A page's first write costs a fault and the zeroing of the
// page (on virtual machines much more where the host had taken the memory back); this shares
// that cost with idle cores. The contents are never touched: pages are faulted in as a first
// write would, with zeros, each once whichever thread comes first, and only memory the heap
// already took. Only where the process keeps freed memory for reuse (so that the heap is the
// only source of memory) and the system can populate pages on request; otherwise it does
// nothing. From its start the heap grows kHeapWarmLead ahead of what is asked (see
// endHeapWarmLead).
class HeapPageWarmer
{
public:
    HeapPageWarmer();
    ~HeapPageWarmer();
    HeapPageWarmer(const HeapPageWarmer&) = delete;
    HeapPageWarmer& operator=(const HeapPageWarmer&) = delete;

private:
    struct State;
    State* m_state = nullptr;
};

// While the input is read, the heap grows this far ahead of what is asked, so that the
// warming threads keep ahead of the reading thread's first writes; once the model is read,
// endHeapWarmLead has the heap grow as asked again (malloc's own default step), so that the
// memory ahead is used by the conversion's own arrays, not left over at its peak.
constexpr std::size_t kHeapWarmLead = 32u * 1024 * 1024;
constexpr std::size_t kDefaultTopPad = 128u * 1024;
void endHeapWarmLead();

// Gives the pages of freed memory that lie inside the heap back to the system, for after a
// large transient structure was freed whose memory the next steps do not need at once. Does
// nothing once keepFreedMemoryForReuse was called: the next steps take that memory again.
void releaseFreeMemory();

// Before the first block of at least kHolesReleasedBeforeBytes that a process allocates
// (once per process): gives the pages of all freed memory back to the system, also where
// the process keeps freed memory for reuse. A model read leaves holes under the memory that
// stays (its source's arrays, freed once converted); a block that large cannot use them and
// takes fresh memory at the heap's top, so without this the holes would add to the peak for
// as long as the process runs. Arrays already allocated keep their pages; later ones that
// take a hole fault its pages in anew.
constexpr std::size_t kHolesReleasedBeforeBytes = 16u * 1024 * 1024;
void releaseHolesBeforeLargeBlock(std::size_t bytes);

// Blocks of at least this many bytes are worth backing with huge pages.
constexpr std::size_t kHugePagesMinBytes = 4u * 1024 * 1024;

// Asks the system to back a freshly allocated block of memory with transparent huge pages
// (the huge-page-aligned range inside the block), so that filling a large array costs one
// page fault per huge page instead of one per small page. Call it right after allocating,
// before the block is written. Blocks below kHugePagesMinBytes are left alone; where the
// system has no such advice, or refuses it, nothing changes (the block keeps small pages).
// The advice is given only where the system's huge-page defragmentation setting (the
// bracketed word of /sys/kernel/mm/transparent_hugepage/defrag) lets it cost nothing when no
// huge page is free; see hugePageAdviceWithoutStalls. Contents and the block itself are
// untouched.
void adviseHugePages(void* block, std::size_t bytes);

// Whether a defragmentation setting as the system shows it ("always defer [madvise] never")
// gives advised blocks huge pages without making the faulting thread compact memory: true
// for "defer" and "never", false for the others and for text without a bracketed choice.
bool hugePageAdviceWithoutStalls(const char* defragSetting);

// The whole heap on huge pages. glibc's malloc backs its heaps with transparent huge pages
// only when the tunable glibc.malloc.hugetlb=1 is in the environment as the process starts;
// a running process cannot ask for it. Filling memory on small pages costs one page fault
// per 4 KiB, a large part of a conversion's time on virtual machines; on huge pages one per
// 2 MiB. So the converter calls this first thing in main, before any thread starts: where
// the system gives huge pages only to advised memory and that advice cannot stall (see
// heapHugePagesWanted), it executes the program again with the tunable added and does not
// return. Otherwise, or when that fails, it returns and the run goes on as it is. Setting
// glibc.malloc.hugetlb in GLIBC_TUNABLES (0 to keep small pages) leaves the choice to the user.
void rerunWithHugePageHeap(char** argv);

// Whether the heap is worth running again for, from the texts the system shows:
// GLIBC_TUNABLES (null when unset), /sys/kernel/mm/transparent_hugepage/enabled and defrag,
// and /proc/buddyinfo. True only when the tunables do not name glibc.malloc.hugetlb yet,
// huge pages go to advised memory only ("madvise"; with "always" the heap has them already,
// with "never" there are none), and advised faults cannot stall: the defragmentation setting
// never compacts ("defer", "never"), or at least kFreeHugePagesForHeap bytes of free memory
// lie in blocks of a huge page or more, so faults take free huge pages at once.
constexpr std::size_t kFreeHugePagesForHeap = std::size_t(1) << 30;
bool heapHugePagesWanted(const char* tunables, const char* enabled, const char* defrag,
                         const char* buddyinfo, std::size_t pageBytes, std::size_t hugePageBytes);

// GLIBC_TUNABLES with the heap's huge-page tunable added after the user's own.
std::string tunablesWithHugePageHeap(const char* tunables);

} // namespace qplatform
