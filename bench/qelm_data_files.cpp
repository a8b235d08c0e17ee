// bench-deps: LibUnstructQelm
// Writing and reading the data files of a Qelm database must cost time linear in the number
// of values, in both encodings. Writes and reads a vector file (node coordinates) of n items
// for growing n into a temporary Qelm file and prints the time per item; a flat column means
// linear cost.
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int maxN = argc > 1 ? std::atoi(argv[1]) : 2000000;
    char t[] = "/tmp/qelm_bench_XXXXXX";
    const std::string dir = mkdtemp(t);
    std::printf("%10s %6s %12s %12s\n", "n", "text", "write ns/it", "read ns/it");
    for (int ascii = 0; ascii < 2; ++ascii) {
        for (int n = maxN / 8; n <= maxN && n > 0; n *= 2) {
            const std::string path = dir + "/b.qelm";
            QelmAccess access;
            if (!access.Open(WqString(path.c_str()), WQZIP_ACCESS_CREATE))
                return 1;
            gzn::ref<gzn::XmlDocument> mainDoc = access.CreateMainDocument(WqString("bench"), WqString("bench"), 1, nullptr);
            access.WriteMainDocument(*mainDoc);
            QelmDatabase db(&access);
            db.SetWriteAsciiData(ascii != 0);
            if (!db.Create(WqString("Db"), 1, WqString("")))
                return 1;
            WqVectorFloatArray v;
            v.Alloc(n);
            for (int i = 0; i < n; ++i)
                v.Add(WqVectorFloat(i * 0.5f, -1.25f * i, 3.0f));
            auto t0 = std::chrono::steady_clock::now();
            if (!db.WriteDataVector(WqString("V"), v))
                return 1;
            auto t1 = std::chrono::steady_clock::now();
            WqVectorFloatArray back;
            if (!db.ReadDataVector(db.DataFileName(WqString("V")), &back, n))
                return 1;
            auto t2 = std::chrono::steady_clock::now();
            std::printf("%10d %6d %12.1f %12.1f\n", n, ascii, 1e9 * Seconds(t0, t1) / n, 1e9 * Seconds(t1, t2) / n);
            access.Close();
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
