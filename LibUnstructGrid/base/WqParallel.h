#pragma once

// Loops over the values of large parts split over the cores. Only for work that touches
// nothing but its own items (no reader, no kit): the kit runs on one thread.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>

#include "LibUnstructGrid/base/WqValueTypes.h"

// Items per piece: below two pieces a loop runs on the calling thread alone.
constexpr int kWqParallelGrain = 1 << 16;

// Runs fill(from, to) over [0, count) in pieces, each item in one call. Isolated: the
// calling thread, while it waits, takes none of the other work queued on the cores (the
// archive's compression), which would hold it longer than the loop.
template <class Fill>
void WqForPieces(int count, const Fill& fill)
{
    if (count < 2 * kWqParallelGrain) {
        if (count > 0)
            fill(0, count);
        return;
    }
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, count, kWqParallelGrain),
                          [&](const tbb::blocked_range<int>& r) { fill(r.begin(), r.end()); });
    });
}

// The range of value(i, v) over [0, count) as WqRange::Update takes the values one after
// the other (an item for which value gives false is left out; undefined values are
// skipped). The pieces' ranges are joined in item order, the earlier kept on a tie, so the
// indices are those of one pass.
template <class Value>
WqRange WqRangeOf(int count, const Value& value)
{
    const auto over = [&](int from, int to, WqRange range) {
        double v = 0;
        for (int i = from; i < to; ++i)
            if (value(i, v))
                range.Update(v, i, true);
        return range;
    };
    if (count < 2 * kWqParallelGrain)
        return over(0, count, WqRange());
    WqRange range;
    tbb::this_task_arena::isolate([&] {
        range = tbb::parallel_reduce(
            tbb::blocked_range<int>(0, count, kWqParallelGrain), WqRange(),
            [&](const tbb::blocked_range<int>& r, const WqRange& before) { return over(r.begin(), r.end(), before); },
            [](WqRange left, const WqRange& right) {
                if (right.min < left.min) {
                    left.min = right.min;
                    left.minIndex = right.minIndex;
                }
                if (right.max > left.max) {
                    left.max = right.max;
                    left.maxIndex = right.maxIndex;
                }
                return left;
            });
    });
    return range;
}
