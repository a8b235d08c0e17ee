// bench-deps: MorImportCaeReaders platform_zip
//
// Reads a generated VTK XML input through the VTU reader: a block of n x n x n hexahedra with
// a point vector and a cell scalar, over 10 states written as .vtu files listed in a .pvd
// collection; once with appended raw data and once with appended zlib-compressed data. For
// every state the geometry and both results are requested (and released), as a conversion
// does. Prints wall time and peak resident memory (VmHWM) per variant for two sizes and the
// time ratio between them: about 8 for sizes 50 and 100 when the cost is linear. When the
// converter program is built beside it, the whole conversion of each input is timed as well.
// Usage: bench_vtk_convert [small edge] [large edge] [raw|zlib]   (defaults 50 and 100 and both;
// 100 is a million cells)
//
// Peer comparison: bench_vtk_convert peer [edge] [repeats] [folder]   (defaults 100, 1, a
// temporary folder). Converts the raw appended series of edge^3 cells (as VTK 9 writes it:
// Int64 connectivity, double points; 1.1 GB for edge 100) with the converter on every core,
// then reads and rewrites it zlib-compressed with VTK (bench/vtk_peer.py, Python's VTK 9:
// apt-get install python3-vtk9), then converts it on one core (CPU 0); prints for each the
// wall time, the peak memory and the size written, the time and memory ratios converter / VTK,
// and the machine's load averages before and after the run; then whether both archives pass
// 7z's test and whether their entries inflate to the same bytes (the export date and time of
// the main document aside). A folder given keeps the generated
// model for later runs (repeats 0 only generates it). Timings are only comparable within one
// run; measure when the machine is otherwise idle.
#include <chrono>
#include <cmath>
#include <dirent.h>
#include <sys/stat.h>
#include <sched.h>
#include <fcntl.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "LibUnstructGrid/reader/QelRContainers.h"
#include "bench/BenchMemory.h"
#include "MorImportCae/Readers/Vtk/VtuReader.h"
#include "platform/zip/qzipArchive.h"

namespace {

long peakKb()
{
    std::ifstream s("/proc/self/status");
    std::string line;
    while (std::getline(s, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

template <class T>
std::string bytes(const std::vector<T>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// One appended array as VTK's writer stores it (header items UInt32, VTK's default): raw, the
// byte count then the bytes; zlib, the block count, block size, last block size and the
// compressed size of each block, then the blocks.
std::string encode(const std::string& data, bool zlib)
{
    if (!zlib) {
        std::uint32_t n = static_cast<std::uint32_t>(data.size());
        return std::string(reinterpret_cast<const char*>(&n), 4) + data;
    }
    const std::size_t block = 1 << 15;
    std::uint32_t blocks = static_cast<std::uint32_t>((data.size() + block - 1) / block);
    std::vector<std::uint32_t> header = {blocks, block, static_cast<std::uint32_t>(data.size() % block)};
    std::string body;
    std::vector<unsigned char> out(compressBound(block));
    for (std::uint32_t i = 0; i < blocks; ++i) {
        std::size_t len = std::min<std::size_t>(block, data.size() - i * block);
        uLongf outLen = static_cast<uLongf>(out.size());
        compress2(out.data(), &outLen, reinterpret_cast<const Bytef*>(data.data() + i * block), len, Z_BEST_SPEED);
        header.push_back(static_cast<std::uint32_t>(outLen));
        body.append(reinterpret_cast<const char*>(out.data()), outLen);
    }
    return bytes(header) + body;
}

// The range VTK's writer records for an array: of the values, or of the tuple magnitudes.
template <class T>
std::string range(const std::vector<T>& v, int components)
{
    double lo = 0, hi = 0;
    for (std::size_t i = 0; i + components <= v.size(); i += components) {
        double m = 0;
        for (int c = 0; c < components; ++c)
            m += static_cast<double>(v[i + c]) * static_cast<double>(v[i + c]);
        m = components == 1 ? static_cast<double>(v[i]) : std::sqrt(m);
        lo = i == 0 || m < lo ? m : lo;
        hi = i == 0 || m > hi ? m : hi;
    }
    char text[96];
    std::snprintf(text, sizeof text, "RangeMin=\"%.10g\" RangeMax=\"%.10g\"", lo, hi);
    return text;
}

// Writes state k of the block of n^3 cells as VTK 9's XML writer writes an unstructured grid
// of double coordinates (a vtkPoints of doubles), a float point vector and a float cell scalar:
// file version 0.1, UInt32 header items, Int64 connectivity and offsets (vtkCellArray's 64-bit
// storage), UInt8 cell types, arrays in the writer's order (point data, cell data, points,
// cells). The raw series of 100^3 cells is 1.14 GB.
void writeState(const std::string& path, int n, int k, bool zlib)
{
    const int m = n + 1;
    const std::size_t points = static_cast<std::size_t>(m) * m * m;
    const std::size_t cells = static_cast<std::size_t>(n) * n * n;
    std::vector<double> xyz(3 * points);
    std::vector<float> vec(3 * points);
    for (int z = 0, p = 0; z < m; ++z)
        for (int y = 0; y < m; ++y)
            for (int x = 0; x < m; ++x, ++p) {
                xyz[3 * p] = x;
                xyz[3 * p + 1] = y;
                xyz[3 * p + 2] = z;
                vec[3 * p] = 0.01f * k * x;
                vec[3 * p + 1] = 0.02f * k;
                vec[3 * p + 2] = -0.01f * k * z;
            }
    std::vector<std::int64_t> conn(8 * cells);
    std::vector<std::int64_t> offsets(cells);
    std::vector<std::uint8_t> types(cells, 12);
    std::vector<float> scalar(cells);
    std::size_t c = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x, ++c) {
                std::int64_t b = (static_cast<std::int64_t>(z) * m + y) * m + x;
                std::int64_t q[8] = {b, b + 1, b + m + 1, b + m, b + m * m, b + m * m + 1, b + m * m + m + 1, b + m * m + m};
                std::memcpy(&conn[8 * c], q, sizeof q);
                offsets[c] = static_cast<std::int64_t>(8 * (c + 1));
                scalar[c] = static_cast<float>(k + x);
            }
    std::string blocks[6] = {encode(bytes(vec), zlib),     encode(bytes(scalar), zlib), encode(bytes(xyz), zlib),
                             encode(bytes(conn), zlib),    encode(bytes(offsets), zlib), encode(bytes(types), zlib)};
    const std::string ranges[3] = {range(vec, 3), range(scalar, 1), range(xyz, 3)};
    std::size_t off[6];
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        off[i] = at;
        at += blocks[i].size();
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fprintf(f,
                 "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\" "
                 "header_type=\"UInt32\"%s>\n  <UnstructuredGrid>\n    <Piece NumberOfPoints=\"%zu\" NumberOfCells=\"%zu\">\n"
                 "      <PointData>\n        <DataArray type=\"Float32\" Name=\"velocity\" NumberOfComponents=\"3\" format=\"appended\" %s offset=\"%zu\"/>\n      </PointData>\n"
                 "      <CellData>\n        <DataArray type=\"Float32\" Name=\"pressure\" format=\"appended\" %s offset=\"%zu\"/>\n      </CellData>\n"
                 "      <Points>\n        <DataArray type=\"Float64\" Name=\"Points\" NumberOfComponents=\"3\" format=\"appended\" %s offset=\"%zu\"/>\n      </Points>\n"
                 "      <Cells>\n        <DataArray type=\"Int64\" Name=\"connectivity\" format=\"appended\" RangeMin=\"\" RangeMax=\"\" offset=\"%zu\"/>\n"
                 "        <DataArray type=\"Int64\" Name=\"offsets\" format=\"appended\" RangeMin=\"\" RangeMax=\"\" offset=\"%zu\"/>\n"
                 "        <DataArray type=\"UInt8\" Name=\"types\" format=\"appended\" RangeMin=\"\" RangeMax=\"\" offset=\"%zu\"/>\n      </Cells>\n"
                 "    </Piece>\n  </UnstructuredGrid>\n  <AppendedData encoding=\"raw\">\n   _",
                 zlib ? " compressor=\"vtkZLibDataCompressor\"" : "", points, cells, ranges[0].c_str(), off[0],
                 ranges[1].c_str(), off[1], ranges[2].c_str(), off[2], off[3], off[4], off[5]);
    for (const std::string& b : blocks)
        std::fwrite(b.data(), 1, b.size(), f);
    std::fprintf(f, "\n  </AppendedData>\n</VTKFile>\n");
    std::fclose(f);
}

std::string generate(const std::string& dir, int n, bool zlib)
{
    std::string pvd = "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"0.1\">\n<Collection>\n";
    for (int k = 0; k < 10; ++k) {
        std::string name = "state_" + std::to_string(k) + ".vtu";
        writeState(dir + "/" + name, n, k, zlib);
        pvd += "<DataSet timestep=\"" + std::to_string(0.1 * k) + "\" part=\"0\" file=\"" + name + "\"/>\n";
    }
    pvd += "</Collection>\n</VTKFile>\n";
    std::string path = dir + "/run.pvd";
    std::ofstream(path) << pvd;
    return path;
}

double readAll(const std::string& pvd, long& cellsSeen)
{
    auto t0 = std::chrono::steady_clock::now();
    VtuReader reader;
    WqStringArray files;
    files.Add(WqString(pvd.c_str()));
    QelRDatabaseInfo info;
    if (!reader.Init(files, nullptr, nullptr) || !reader.GetMetaData(info, nullptr, nullptr)) {
        std::fprintf(stderr, "open failed\n");
        std::exit(1);
    }
    cellsSeen = 0;
    for (int s = 0; s < info.states.GetCount(); ++s) {
        QelRGeometrySpec g;
        g.stateId = info.states.GetAt(s)->id;
        g.geometryId = 0;
        QelRGeometry geometry;
        if (!reader.GetGeometry(g, geometry, nullptr, nullptr)) {
            std::fprintf(stderr, "geometry failed\n");
            std::exit(1);
        }
        cellsSeen += geometry.GetElementGroup(0)->GetNumElements();
        for (int r = 0; r < info.results.GetCount(); ++r) {
            QelRResultSpec spec;
            spec.stateId = g.stateId;
            spec.modelId = 0;
            spec.resultId = info.results.GetAt(r)->id;
            QelRResult result;
            if (!reader.GetResults(spec, result, nullptr, nullptr)) {
                std::fprintf(stderr, "result failed\n");
                std::exit(1);
            }
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The whole conversion by the converter program beside this benchmark (../Quendor/Quendor):
// wall time and the child's peak resident memory; negative when the program is absent or fails.
double convertAll(const std::string& exe, const std::string& pvd, const std::string& out, long& peakKbChild,
                  bool oneCore = false)
{
    peakKbChild = -1;
    if (access(exe.c_str(), X_OK) != 0)
        return -1;
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (oneCore) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(0, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(exe.c_str(), exe.c_str(), pvd.c_str(), "-out", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    peakKbChild = usage.ru_maxrss;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The peer side (bench/vtk_peer.py through Debian's Python with VTK): wall time and the child's
// peak resident memory; negative when Python's VTK is missing or the run fails.
double peerAll(const std::string& pvd, const std::string& outDir, long& peakKbChild)
{
    peakKbChild = -1;
    const std::string script = std::string(QUENDOR_SOURCE_DIR) + "/bench/vtk_peer.py";
    const std::string python = "/usr/bin/python3";
    int pipeFd[2];
    if (access(python.c_str(), X_OK) != 0 || pipe(pipeFd) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], 1);
        close(pipeFd[0]);
        close(pipeFd[1]);
        execl(python.c_str(), python.c_str(), script.c_str(), pvd.c_str(), outDir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFd[1]);
    std::string text;
    char buf[256];
    ssize_t got;
    while ((got = read(pipeFd[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(got));
    close(pipeFd[0]);
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
            std::fprintf(stderr, "Python's VTK is missing: apt-get install python3-vtk9 (Debian)\n");
        return -1;
    }
    peakKbChild = usage.ru_maxrss;
    const std::size_t at = text.find("vtk_seconds ");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + 12);
}

// Bytes of a file, or of the regular files in a folder; -1 when absent.
long long bytesOf(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return -1;
    if (!S_ISDIR(st.st_mode))
        return static_cast<long long>(st.st_size);
    long long total = 0;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            struct stat f {};
            if (stat((path + "/" + e->d_name).c_str(), &f) == 0 && S_ISREG(f.st_mode))
                total += static_cast<long long>(f.st_size);
        }
        closedir(d);
    }
    return total;
}

// What 7z's test says of an archive.
std::string sevenZipTest(const std::string& path)
{
    if (std::system("command -v 7z >/dev/null 2>&1") != 0)
        return "not run (7z missing)";
    return std::system(("7z t '" + path + "' >/dev/null 2>&1").c_str()) == 0 ? "passed" : "FAILED";
}

// The main document without its export date and time, which differ between runs.
void dropExportTime(std::vector<std::uint8_t>& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    for (const char* tag : {"ExportDate>", "ExportTime>"}) {
        const std::size_t open = text.find(std::string("<") + tag);
        const std::size_t close = text.find(std::string("</") + tag);
        if (open != std::string::npos && close != std::string::npos && close > open)
            text.erase(open, close - open);
    }
    bytes.assign(text.begin(), text.end());
}

// Whether two archives hold the same entries, inflating to the same bytes: "alike", or the first
// difference.
std::string compareEntries(const std::string& a, const std::string& b)
{
    qzip::Archive x, y;
    if (!x.open(a, qzip::OpenMode::ReadOnly) || !y.open(b, qzip::OpenMode::ReadOnly))
        return "not compared (an archive does not open)";
    if (x.entryCount() != y.entryCount())
        return "DIFFER (entry counts)";
    for (std::size_t i = 0; i < x.entryCount(); ++i) {
        const std::string name = x.entry(i)->name;
        if (name != y.entry(i)->name)
            return "DIFFER (entry " + name + " against " + y.entry(i)->name + ")";
        std::vector<std::uint8_t> left, right;
        if (!x.extract(i, &left) || !y.extract(i, &right))
            return "DIFFER (entry " + name + " does not inflate)";
        if (name == "Qel.xml") {
            dropExportTime(left);
            dropExportTime(right);
        }
        if (left != right)
            return "DIFFER (entry " + name + ")";
    }
    return "alike";
}

// Side by side in one run: the whole conversion of the raw appended series of edge^3 cells by
// the converter on every core and on one core, and VTK's read and compressed write of it.
int comparePeer(int edge, const std::string& keepDir, const std::string& exe, int repeats)
{
    std::string dir = keepDir;
    char tmpl[] = "/tmp/bench_vtk_XXXXXX";
    if (dir.empty()) {
        if (!mkdtemp(tmpl))
            return 1;
        dir = tmpl;
    }
    std::string pvd = dir + "/run.pvd";
    if (keepDir.empty() || access(pvd.c_str(), R_OK) != 0) {
        std::system(("mkdir -p '" + dir + "'").c_str());
        pvd = generate(dir, edge, false);
    }
    const std::string peerDir = dir + "/peer";
    std::system(("mkdir -p '" + peerDir + "'").c_str());
    std::printf("model: %d^3 hexahedra, 10 states, appended raw, %.1f MB (%s)\n", edge, bytesOf(dir) / 1e6,
                pvd.c_str());
    const double mb = 1024.0 * 1024.0;
    for (int r = 0; r < repeats; ++r) {
        const std::string loadBefore = BenchLoadText();
        long quendorKb = -1, oneKb = -1, vtkKb = -1;
        const double quendor = convertAll(exe, pvd, dir + "/out.qelm", quendorKb);
        const double vtk = peerAll(pvd, peerDir, vtkKb);
        const double one = convertAll(exe, pvd, dir + "/out1.qelm", oneKb, true);
        std::printf("run %d (load averages %s before, %s after):\n", r + 1, loadBefore.c_str(), BenchLoadText().c_str());
        std::printf("  Quendor, every core   %8.2f s  peak %7.1f MB  archive %8.1f MB\n", quendor, quendorKb / 1024.0,
                    bytesOf(dir + "/out.qelm") / mb);
        std::printf("  VTK read + zlib write %8.2f s  peak %7.1f MB  files   %8.1f MB\n", vtk, vtkKb / 1024.0,
                    bytesOf(peerDir) / mb);
        std::printf("  Quendor, one core     %8.2f s  peak %7.1f MB  archive %8.1f MB\n", one, oneKb / 1024.0,
                    bytesOf(dir + "/out1.qelm") / mb);
        std::printf("  ratio Quendor / VTK: time %.3f, peak memory %.3f\n", vtk > 0 ? quendor / vtk : -1.0,
                    vtkKb > 0 ? static_cast<double>(quendorKb) / vtkKb : -1.0);
        std::printf("  7z t: every core %s, one core %s; entries of the two archives: %s\n",
                    sevenZipTest(dir + "/out.qelm").c_str(), sevenZipTest(dir + "/out1.qelm").c_str(),
                    compareEntries(dir + "/out.qelm", dir + "/out1.qelm").c_str());
        std::fflush(stdout);
    }
    if (keepDir.empty())
        std::system(("rm -rf '" + dir + "'").c_str());
    else
        std::system(("rm -rf '" + peerDir + "' '" + dir + "/out.qelm' '" + dir + "/out1.qelm'").c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string self = argv[0];
    std::string exe = self.substr(0, self.rfind('/') + 1) + "../Quendor/Quendor";
    if (BenchGenerateOnly()) {
        // The raw series of edge^3 cells (argv[1], default 100), as the peer comparison writes it.
        const int edge = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 100;
        char tmpl[] = "/tmp/bench_vtk_XXXXXX";
        if (!mkdtemp(tmpl))
            return 1;
        BenchGenerated(static_cast<long long>(edge) * edge * edge, generate(tmpl, edge, false));
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "peer") {
        const int edge = argc > 2 ? std::atoi(argv[2]) : 100;
        // Repeats 0 with a folder only generates the model there.
        const int repeats = argc > 3 ? std::atoi(argv[3]) : 1;
        return comparePeer(edge > 0 ? edge : 100, argc > 4 ? argv[4] : "", exe, repeats >= 0 ? repeats : 1);
    }
    int sizes[2] = {argc > 1 ? std::atoi(argv[1]) : 50, argc > 2 ? std::atoi(argv[2]) : 100};
    char tmpl[] = "/tmp/bench_vtk_XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const std::string dir = tmpl;
    double times[2][2] = {};
    double convertTimes[2][2] = {};
    // A third argument "zlib" or "raw" runs that variant only.
    const std::string only = argc > 3 ? argv[3] : "";
    for (int zlib = 0; zlib < 2; ++zlib) {
        if ((only == "zlib" && !zlib) || (only == "raw" && zlib))
            continue;
        for (int i = 0; i < 2; ++i) {
            const int n = sizes[i];
            std::system(("rm -f '" + dir + "'/*").c_str());
            std::string pvd = generate(dir, n, zlib != 0);
            long cells = 0;
            times[zlib][i] = readAll(pvd, cells);
            std::printf("%-12s %4d^3 cells: %8.3f s for 10 states (%ld cells read), peak RSS so far %ld MB\n",
                        zlib ? "appended zlib" : "appended raw", n, times[zlib][i], cells, peakKb() / 1024);
            long childKb = -1;
            convertTimes[zlib][i] = convertAll(exe, pvd, dir + "/out.qelm", childKb);
            if (convertTimes[zlib][i] >= 0)
                std::printf("%-12s %4d^3 cells: %8.3f s for the whole conversion to .qelm, its peak RSS %ld MB\n",
                            zlib ? "appended zlib" : "appended raw", n, convertTimes[zlib][i], childKb / 1024);
        }
        double ratio = times[zlib][1] / times[zlib][0];
        double sizeRatio = static_cast<double>(sizes[1]) * sizes[1] * sizes[1] / (static_cast<double>(sizes[0]) * sizes[0] * sizes[0]);
        std::printf("%-12s time ratio %.2f for a size ratio of %.1f\n", zlib ? "appended zlib" : "appended raw", ratio,
                    sizeRatio);
        if (convertTimes[zlib][0] > 0 && convertTimes[zlib][1] > 0)
            std::printf("%-12s conversion time ratio %.2f\n", zlib ? "appended zlib" : "appended raw",
                        convertTimes[zlib][1] / convertTimes[zlib][0]);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
