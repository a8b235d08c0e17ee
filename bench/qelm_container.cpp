// bench-deps: LibUnstructQelm
//
// Writes a Qelm file of float result arrays through the container, with both digests, and
// reports the time to write, the time to close (digests and main document) and peak memory.
//
//   bench_qelm_container [--mb N] [--entry-mb M] [--level L] [--password P] [--late-digest]
//     --mb N         data in MiB (default 512)
//     --entry-mb M   MiB per data entry (default 4)
//     --late-digest  switch the digital signature on only before closing: the digest is then
//                    computed from the finished archive instead of while writing
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmDigestKeys.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long peakRssKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    int mb = 512, entryMb = 4, level = 6;
    bool lateDigest = false;
    std::string password, out = "/tmp/bench_qelm_container.qelm";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--mb" && i + 1 < argc)
            mb = std::atoi(argv[++i]);
        else if (a == "--entry-mb" && i + 1 < argc)
            entryMb = std::atoi(argv[++i]);
        else if (a == "--level" && i + 1 < argc)
            level = std::atoi(argv[++i]);
        else if (a == "--password" && i + 1 < argc)
            password = argv[++i];
        else if (a == "--late-digest")
            lateDigest = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (mb <= 0 || entryMb <= 0)
        return 2;
    const int floatsPerEntry = entryMb * 262144;
    WqFloatArray values;
    if (!values.Alloc(floatsPerEntry, -1, true))
        return 1;

    const auto t0 = std::chrono::steady_clock::now();
    QelmAccess qa;
    if (!qa.Open(WqString(out.c_str()), WQZIP_ACCESS_CREATE))
        return 1;
    qa.SetCompressionSettings(level, 7, 65536);
    if (!password.empty() && !qa.SetPassword(WqString(password.c_str())))
        return 1;
    qa.SetSignatureKey(WqString(QELM_WRITER_SIGNATURE_KEY));
    qa.SetCreateDigitalSignature(!lateDigest);
    gzn::ref<gzn::XmlDocument> main = qa.CreateMainDocument(WqString(L"bench"), WqString(L"Quendor"), 1, nullptr);
    if (main.isNull() || !qa.WriteMainDocument(*main))
        return 1;
    const int entries = (mb + entryMb - 1) / entryMb;
    for (int e = 0; e < entries; ++e) {
        for (int i = 0; i < floatsPerEntry; ++i)
            values[i] = std::sin(0.001f * static_cast<float>(i + e)) * 100.0f + static_cast<float>(i % 7) * 0.01f;
        const WqString name = WqString::Format("Database001\\ResultValues\\ResultValues%04d.dat", e + 1);
        if (!qa.WriteDataFloat(name, values)) {
            std::fprintf(stderr, "write failed\n");
            return 1;
        }
    }
    const double writeSecs = since(t0);
    qa.SetCreateDigitalSignature(true);
    const auto c0 = std::chrono::steady_clock::now();
    if (!qa.Close()) {
        std::fprintf(stderr, "close failed\n");
        return 1;
    }
    const double closeSecs = since(c0);
    std::printf("qelm_container: %d MiB in %d entries (level %d%s%s)\n", entries * entryMb, entries, level,
                password.empty() ? "" : ", AES-256", lateDigest ? ", digest from the finished archive" : "");
    std::printf("write %.2f s, close with digests %.2f s, peak RSS %.1f MiB\n", writeSecs, closeSecs,
                peakRssKb() / 1024.0);
    std::remove(out.c_str());
    return 0;
}
