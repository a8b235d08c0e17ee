#pragma once
// The distinct user numbers of an id table (node or element numbers), ascending, for
// components given as numbers and ranges (CMBLOCK data, the component records of result
// files): a range is walked over the numbers the table holds, never over the numbers between
// its ends, and a skip list over the numbers already taken by the component makes every number
// cost once, however the ranges overlap. Shared by the ANSYS libraries. Memory through the
// kit's hooks.
#include "kit/model/connect/vis_IdTran.h"

struct vdm_ANSNumbers
{
    int* ids = nullptr;     // ascending, distinct
    int* indices = nullptr; // the entry of each number in the table (the last one that holds it)
    int* next = nullptr;    // skip list: the first position at or after p not yet taken
    int* taken = nullptr;   // positions taken by the current component
    int n = 0;
    int ntaken = 0;

    vdm_ANSNumbers() = default;
    vdm_ANSNumbers(const vdm_ANSNumbers&) = delete;
    vdm_ANSNumbers& operator=(const vdm_ANSNumbers&) = delete;
    ~vdm_ANSNumbers() { release(); }

    void release();
    // The positive numbers of entries 1 .. count of the table; false without memory.
    bool build(vis_IdTran* table);
    // The position of a number (-1 when the table does not hold it).
    int find(int number) const;
    // The number, or every number of first .. last, not yet taken by the component: each
    // taken and handed to take(id, index).
    template <typename Take> void one(int number, Take take)
    {
        const int p = find(number);
        if (p >= 0 && root(p) == p)
            takeAt(p, take);
    }
    template <typename Take> void range(long long first, long long last, Take take)
    {
        for (int p = root(lowerBound(first)); p < n && ids[p] <= last; p = root(p + 1))
            takeAt(p, take);
    }
    // Every number may be taken again by the next component.
    void reset();

private:
    int root(int p);
    int lowerBound(long long number) const;
    template <typename Take> void takeAt(int p, Take take)
    {
        next[p] = p + 1;
        taken[ntaken++] = p;
        take(ids[p], indices[p]);
    }
};
