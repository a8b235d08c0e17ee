// bench-deps: kit
// A dataset library of 10,000 (or argv[1]) result datasets, as a format library with many
// states publishes them: the cost of adding, of finding each dataset by its exact name
// (one hash lookup, flat when n grows) and of pattern and selector searches (one
// compilation, then one match per dataset).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"

namespace {

using Clock = std::chrono::steady_clock;

double NsPer(Clock::time_point a, Clock::time_point b, long long n)
{
    return std::chrono::duration<double, std::nano>(b - a).count() / static_cast<double>(n);
}

long long g_sink = 0;

void Run(int n)
{
    std::vector<std::string> names(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        names[static_cast<std::size_t>(i)] =
            (i % 2 ? "S.EL:" : "D.N:") + std::to_string(i / 2 + 1) + (i % 2 ? ":1" : "");

    auto t0 = Clock::now();
    vdm_Library* lib = vdm_LibraryBegin();
    vdm_LibraryDef(lib, "bench", 99);
    for (int i = 0; i < n; ++i) {
        vdm_Dataset* ds = vdm_DatasetBegin();
        vdm_DatasetDef(ds, names[static_cast<std::size_t>(i)].c_str(), 3000, 3, 1000, 2);
        vdm_Attribute* att = vdm_AttributeBegin();
        vdm_AttributeDef(att, "DataType", 7, 3);
        vdm_AttributeSetValuec(att, "Vector");
        vdm_DatasetAddAttribute(ds, att);
        vdm_LibraryAddDataset(lib, ds);
    }
    auto t1 = Clock::now();
    for (int i = 0; i < n; ++i) {
        int index = -1;
        int count = 0;
        vdm_LibrarySearch(lib, names[static_cast<std::size_t>(i)].c_str(), 1, &index, &count);
        g_sink += index;
    }
    auto t2 = Clock::now();
    std::vector<int> found(static_cast<std::size_t>(n));
    int count = 0;
    const int reps = 20;
    for (int r = 0; r < reps; ++r) {
        vdm_LibrarySearch(lib, "D.N:*", n, found.data(), &count);
        g_sink += count;
    }
    auto t3 = Clock::now();
    for (int r = 0; r < reps; ++r) {
        vdm_LibrarySearch(lib, "S.EL:H:1", n, found.data(), &count);
        g_sink += count;
    }
    auto t4 = Clock::now();
    std::printf("%8d datasets  add %7.1f ns  exact name %6.1f ns  pattern %7.1f ns/dataset  selector %7.1f ns/dataset\n",
                n, NsPer(t0, t1, n), NsPer(t1, t2, n), NsPer(t2, t3, static_cast<long long>(n) * reps),
                NsPer(t3, t4, static_cast<long long>(n) * reps));
    vdm_LibraryEnd(lib);
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    Run(n);
    Run(n * 10);
    return g_sink == 42 ? 1 : 0;
}
