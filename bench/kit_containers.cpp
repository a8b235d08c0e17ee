// bench-deps: kit
// The reader kit's containers at the sizes of large models: a million (or argv[1]) ids,
// names and rows. Every operation should cost amortised constant time, so the ns/op
// column stays flat when n doubles. Prints the final table sizes too.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time from a to b in nanoseconds, divided by the n operations it covered.
double NsPer(Clock::time_point a, Clock::time_point b, long long n)
{
    return std::chrono::duration<double, std::nano>(b - a).count() / static_cast<double>(n);
}

// Scattered user ids, as files number them: a shuffled, gapped range.
std::vector<int> Ids(int n)
{
    // Each id is (i * 7919 + 13) mod 4n, plus 1, so ids lie in [1, 4n]; for n = 4 the first four
    // are 14, 13, 12, 11. The product is taken in long long, so it cannot overflow int for large
    // n.
    std::vector<int> ids(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        ids[static_cast<std::size_t>(i)] = static_cast<int>((static_cast<long long>(i) * 7919 + 13) % (4LL * n)) + 1;
    return ids;
}

// Collects the lookup results so every timed loop's work is used and printed; its address also
// serves as the value stored in the tables.
long long g_sink = 0;

void Run(int n)
{
    const std::vector<int> ids = Ids(n);
    std::vector<std::string> names(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        names[static_cast<std::size_t>(i)] = "Set-" + std::to_string(ids[static_cast<std::size_t>(i)]) + "_part";

    auto t0 = Clock::now();
    vsy_IntHash* ih = vsy_IntHashBegin();
    for (int i = 0; i < n; ++i)
        vsy_IntHashInsert(ih, ids[static_cast<std::size_t>(i)], i + 1);
    auto t1 = Clock::now();
    for (int i = 0; i < n; ++i) {
        int v = 0;
        vsy_IntHashLookup(ih, ids[static_cast<std::size_t>(i)] + 1, &v); // half absent
        g_sink += v;
    }
    auto t2 = Clock::now();
    std::printf("%9d IntHash     insert %7.1f ns  lookup %7.1f ns  (size %d)\n", n, NsPer(t0, t1, n),
                NsPer(t1, t2, n), ih->size);
    vsy_IntHashEnd(ih);

    t0 = Clock::now();
    vsy_HashTable* h = vsy_HashTableBegin();
    for (int i = 0; i < n; ++i)
        vsy_HashTableInsert(h, ids[static_cast<std::size_t>(i)], &g_sink);
    // Removing every even-indexed id and then inserting its negation leaves deleted slots behind,
    // so the lookups below run over a churned table. The n inserts, n/2 removals and n/2 reinserts
    // make the 2n operations used to time this phase.
    for (int i = 0; i < n; i += 2)
        vsy_HashTableRemove(h, ids[static_cast<std::size_t>(i)]);
    for (int i = 0; i < n; i += 2)
        vsy_HashTableInsert(h, -ids[static_cast<std::size_t>(i)], &g_sink);
    t1 = Clock::now();
    for (int i = 0; i < n; ++i) {
        void* v = nullptr;
        vsy_HashTableLookup(h, ids[static_cast<std::size_t>(i)], &v);
        // Only odd-indexed ids are still present after the churn, so about half of these lookups
        // find a value.
        g_sink += v != nullptr;
    }
    t2 = Clock::now();
    std::printf("%9d HashTable   churn  %7.1f ns  lookup %7.1f ns  (size %d, deleted %d)\n", n,
                NsPer(t0, t1, 2LL * n), NsPer(t1, t2, n), h->size, h->deleted);
    vsy_HashTableEnd(h);

    t0 = Clock::now();
    vsy_Dictionary* d = vsy_DictionaryBegin();
    vsy_DictionarySetParami(d, 2, 1);
    for (int i = 0; i < n; ++i)
        vsy_DictionaryInsert(d, names[static_cast<std::size_t>(i)].c_str(), &g_sink);
    t1 = Clock::now();
    std::string upper;
    for (int i = 0; i < n; ++i) {
        // Each key differs from its inserted name only in the first letter, 'S' becoming 's'.
        upper = names[static_cast<std::size_t>(i)];
        upper[0] = 's';
        void* v = nullptr;
        vsy_DictionaryLookup(d, upper.c_str(), &v);
        g_sink += v != nullptr;
    }
    t2 = Clock::now();
    vsy_DictionaryInitIterOrder(d);
    const char* name = nullptr;
    void* value = nullptr;
    long long given = 0;
    // The loop walks the entries in the dictionary's iteration order until it returns a null name.
    // The count given is then the divisor for the per-entry iteration time.
    for (vsy_DictionaryNextIter(d, &name, &value); name; vsy_DictionaryNextIter(d, &name, &value))
        ++given;
    auto t3 = Clock::now();
    std::printf("%9d Dictionary  insert %7.1f ns  lookup %7.1f ns  ordered %7.1f ns  (size %d)\n", n,
                NsPer(t0, t1, n), NsPer(t1, t2, n), NsPer(t2, t3, given), d->size);
    vsy_DictionaryEnd(d);

    t0 = Clock::now();
    vsy_IntVec* iv = vsy_IntVecBegin();
    vsy_BitVec* bv = vsy_BitVecBegin();
    vsy_List* list = vsy_ListBegin();
    for (int i = 0; i < n; ++i) {
        vsy_IntVecSet(iv, ids[static_cast<std::size_t>(i)], i);
        vsy_BitVecSet(bv, ids[static_cast<std::size_t>(i)], 1);
        vsy_ListAppend(list, &g_sink);
    }
    t1 = Clock::now();
    std::printf("%9d IntVec+BitVec+List set/append %7.1f ns  (lengths %d, %d, %d)\n", n, NsPer(t0, t1, n),
                iv->length, bv->nbytes, list->length);
    vsy_IntVecEnd(iv);
    vsy_BitVecEnd(bv);
    vsy_ListEnd(list);

    t0 = Clock::now();
    vsy_CVect* c = vsy_CVectBegin();
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 6; ++k)
            vsy_CVectAppend(c, (ids[static_cast<std::size_t>(i)] + k) % n + 1, i);
    t1 = Clock::now();
    int row[64];
    for (int r = 1; r <= n; ++r) {
        int m = 0;
        vsy_CVectGet(c, r, &m, row);
        g_sink += m;
    }
    t2 = Clock::now();
    std::printf("%9d CVect       append %7.1f ns  get row %7.1f ns  (pools %d)\n", n, NsPer(t0, t1, 6LL * n),
                NsPer(t1, t2, n), c->npools);
    vsy_CVectEnd(c);
}

} // namespace

int main(int argc, char** argv)
{
    const int maxN = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // Runs maxN/4, then doubling up to maxN; for 1000000 that is 250000, 500000 and 1000000. If
    // maxN is below 4, maxN/4 is 0, so n > 0 fails at once and nothing runs.
    for (int n = maxN / 4; n <= maxN && n > 0; n *= 2)
        Run(n);
    // Printing the sink modulo 7 keeps its value in use without filling the line.
    std::printf("(%lld)\n", g_sink % 7);
    return 0;
}
