/*
 * Sorts a table's positive ids once and lets components take them without repeats. build packs
 * each id with its entry, sorts the pairs and keeps one entry per id. one and range find positions
 * by binary search, and root follows the next links past taken positions, shortening them as it
 * goes. reset clears only the positions taken, and build must come before any lookup.
 */
#include "kit/formats/ansys/vdm_ANSNumbers.h"

#include <algorithm>
#include <cstdint>

#include "kit/system/vsy_Error.h"

void vdm_ANSNumbers::release()
{
    vsy_Free(ids);
    vsy_Free(indices);
    vsy_Free(next);
    vsy_Free(taken);
    // Nulling the pointers lets release run twice, from build and from the destructor.
    ids = indices = next = taken = nullptr;
    n = ntaken = 0;
}

bool vdm_ANSNumbers::build(vis_IdTran* table)
{
    release();
    int count = 0;
    vis_IdTranCount(table, 0, &count);
    // Number and entry packed in one word for a single sort.
    auto* pairs = static_cast<std::int64_t*>(vsy_MallocArray(count + 1, sizeof(std::int64_t)));
    ids = static_cast<int*>(vsy_MallocArray(count + 1, sizeof(int)));
    indices = static_cast<int*>(vsy_MallocArray(count + 1, sizeof(int)));
    next = static_cast<int*>(vsy_MallocArray(count + 2, sizeof(int)));
    taken = static_cast<int*>(vsy_MallocArray(count + 1, sizeof(int)));
    if (!pairs || !ids || !indices || !next || !taken) {
        vsy_Free(pairs);
        release();
        return false;
    }
    int m = 0;
    for (int i = 1; i <= count; ++i) {
        int id = 0;
        vis_IdTranGetId(table, i, &id);
        if (id > 0)
            pairs[m++] = (static_cast<std::int64_t>(id) << 32) | static_cast<std::uint32_t>(i);
    }
    std::sort(pairs, pairs + m);
    n = 0;
    for (int k = 0; k < m; ++k) {
        const int id = static_cast<int>(pairs[k] >> 32);
        const int index = static_cast<int>(pairs[k] & 0xffffffff);
        if (n > 0 && ids[n - 1] == id) {
            indices[n - 1] = index; // the last entry of a repeated number
            continue;
        }
        ids[n] = id;
        indices[n] = index;
        ++n;
    }
    vsy_Free(pairs);
    // Each position starts as its own root; position n is a sentinel that ends range walks.
    for (int p = 0; p <= n; ++p)
        next[p] = p;
    return true;
}

int vdm_ANSNumbers::find(int number) const
{
    const int p = lowerBound(number);
    return p < n && ids[p] == number ? p : -1;
}

int vdm_ANSNumbers::lowerBound(long long number) const
{
    // Numbers above the int range lie past every id, and negative ones clamp to 0, before every
    // positive id.
    if (number > 0x7fffffffLL)
        return n;
    return static_cast<int>(std::lower_bound(ids, ids + n, static_cast<int>(number < 0 ? 0 : number)) - ids);
}

int vdm_ANSNumbers::root(int p)
{
    int r = p;
    while (next[r] != r)
        r = next[r];
    while (next[p] != r) {
        const int up = next[p];
        next[p] = r;
        p = up;
    }
    return r;
}

void vdm_ANSNumbers::reset()
{
    // Undoing only the taken positions keeps a reset's cost proportional to what the component
    // took.
    for (int k = 0; k < ntaken; ++k)
        next[taken[k]] = taken[k];
    ntaken = 0;
}
