// bench-deps: kit_openfoam kit
// OpenFOAM file services: a case of a hexahedral block of n cells (argv[1], default
// 1,000,000, and an eighth of it) with its mesh files and four time directories is written,
// then opened by the OpenFOAM library (the case scan reads every header and nothing else),
// and its lists are read through the file reader: the ascii faces token by token, the binary
// points, owner and one field's values. Times per face and per value stay flat when the model
// grows; the scan's time does not grow with it, and the kit's peak memory stays small (the
// reader holds a 4 KB buffer; the caller owns the values).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLibio.h"
#include "kit/system/vsy_Error.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

std::string Header(const char* format, const char* cls, const char* object)
{
    return std::string("FoamFile\n{\n    version 2.0;\n    format ") + format + ";\n    class " + cls +
           ";\n    object " + object + ";\n}\n// * * * //\n\n";
}

template <typename T> void Append(std::string& out, const T* values, std::size_t n)
{
    out.append(reinterpret_cast<const char*>(values), n * sizeof(T));
}

void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

struct Sizes
{
    long long cells, points, faces;
};

// A block of side^3 cells: (side+1)^3 points and 3 side^2 (side+1) faces of four nodes.
Sizes WriteCase(const std::string& dir, int side)
{
    const long long p = side + 1;
    Sizes s{static_cast<long long>(side) * side * side, p * p * p, 3LL * side * side * (side + 1)};
    WriteText(dir + "/system/controlDict", Header("ascii", "dictionary", "controlDict") + "endTime 1;\n");

    std::string faces = Header("ascii", "faceList", "faces") + std::to_string(s.faces) + "\n(\n";
    faces.reserve(faces.size() + static_cast<std::size_t>(s.faces) * 40);
    char line[96];
    for (long long f = 0; f < s.faces; ++f) {
        const long long a = f % s.points;
        const int n = std::snprintf(line, sizeof line, "4(%lld %lld %lld %lld)\n", a, (a + 1) % s.points,
                                    (a + p + 1) % s.points, (a + p) % s.points);
        faces.append(line, static_cast<std::size_t>(n));
    }
    faces += ")\n";
    WriteText(dir + "/constant/polyMesh/faces", faces);

    std::vector<double> xyz(static_cast<std::size_t>(s.points) * 3);
    for (std::size_t i = 0; i < xyz.size(); ++i)
        xyz[i] = 0.001 * static_cast<double>(i % 1000) + 1.0;
    std::string points = Header("binary", "vectorField", "points") + std::to_string(s.points) + "\n(";
    Append(points, xyz.data(), xyz.size());
    points += ")\n";
    WriteText(dir + "/constant/polyMesh/points", points);

    std::vector<int> owner(static_cast<std::size_t>(s.faces));
    for (std::size_t i = 0; i < owner.size(); ++i)
        owner[i] = static_cast<int>(static_cast<long long>(i) % s.cells);
    std::string own = Header("binary", "labelList", "owner") + std::to_string(s.faces) + "\n(";
    Append(own, owner.data(), owner.size());
    own += ")\n";
    WriteText(dir + "/constant/polyMesh/owner", own);

    std::vector<double> values(static_cast<std::size_t>(s.cells), 1.5);
    for (const char* time : {"0", "0.1", "0.2", "0.3"}) {
        std::string field = Header("binary", "volScalarField", "p") +
                            "dimensions [0 2 -2 0 0 0 0];\ninternalField nonuniform List<scalar> " +
                            std::to_string(s.cells) + "(";
        Append(field, values.data(), values.size());
        field += ");\nboundaryField { }\n";
        WriteText(dir + "/" + time + "/p", field);
    }
    return s;
}

bool OpenAt(vdm_OpenFOAMLibio* io, const vdm_OpenFOAMLib* lib, const std::string& path)
{
    void* value = nullptr;
    vsy_DictionaryLookup(lib->files, path.c_str(), &value);
    const vdm_OpenFOAMLibFile* file = static_cast<const vdm_OpenFOAMLibFile*>(value);
    if (!file)
        return false;
    int status = 0;
    vdm_OpenFOAMLibioOpenAt(io, file->path, file->offset, 0, lib->casedirfs, &status);
    return status == 0;
}

// The count and "(" before a list; the count, or -1.
int ListStart(vdm_OpenFOAMLibio* io)
{
    char message[VDM_OPENFOAMLIBIO_MESSAGE];
    int code = 0, count = -1;
    for (;;) {
        vdm_OpenFOAMLibioGetToken(io, &code, message);
        if (code == VDM_OPENFOAM_TOKEN_WORD) {
            vdm_OpenFOAMLibioWordi(io, &count);
        } else if (code == VDM_OPENFOAM_TOKEN_LPAREN) {
            return count;
        } else {
            return -1;
        }
    }
}

void Run(int cells)
{
    int side = 1;
    while (static_cast<long long>(side + 1) * (side + 1) * (side + 1) <= cells)
        ++side;
    const std::string dir = (std::filesystem::temp_directory_path() / ("bench_openfoam_" + std::to_string(side)))
                                .string();
    std::filesystem::remove_all(dir);
    const Sizes s = WriteCase(dir, side);
    g_live = g_peak = 0;

    vdm_OpenFOAMLib* lib = vdm_OpenFOAMLibBegin();
    const Clock::time_point t0 = Clock::now();
    vdm_OpenFOAMLibOpen(lib, 0, (dir + "/system/controlDict").c_str(), VDM_OPENFOAMLIB_TYPE);
    const Clock::time_point t1 = Clock::now();
    if (lib->ierr) {
        std::fprintf(stderr, "open failed\n");
        std::exit(1);
    }

    vdm_OpenFOAMLibio* io = vdm_OpenFOAMLibioBegin();
    char message[VDM_OPENFOAMLIBIO_MESSAGE];
    // Ascii faces, token by token.
    long long labels = 0, sum = 0;
    if (!OpenAt(io, lib, dir + "/constant/polyMesh/faces") || ListStart(io) != s.faces)
        std::exit(1);
    for (int code = 0;;) {
        vdm_OpenFOAMLibioGetToken(io, &code, message);
        if (code == VDM_OPENFOAM_TOKEN_END)
            break;
        if (code == VDM_OPENFOAM_TOKEN_WORD) {
            int v = 0;
            vdm_OpenFOAMLibioWordi(io, &v);
            sum += v;
            ++labels;
        }
    }
    const Clock::time_point t2 = Clock::now();

    // Binary points, owner and a field.
    std::vector<double> xyz(static_cast<std::size_t>(s.points) * 3);
    std::vector<int> owner(static_cast<std::size_t>(s.faces));
    std::vector<double> values(static_cast<std::size_t>(s.cells));
    int status = 0, order = -1, width = -1, labelWidth = -1;
    if (!OpenAt(io, lib, dir + "/constant/polyMesh/points") || ListStart(io) != s.points)
        std::exit(1);
    vdm_OpenFOAMLibioProbeWidth(io, static_cast<int>(s.points * 3), &width);
    vdm_OpenFOAMLibioDatad(io, nullptr, static_cast<int>(s.points * 3), xyz.data(), &order, &status);
    if (!OpenAt(io, lib, dir + "/constant/polyMesh/owner") || ListStart(io) != s.faces)
        std::exit(1);
    vdm_OpenFOAMLibioDatai(io, nullptr, static_cast<int>(s.faces), owner.data(), 1, &labelWidth, &order, &status);
    const Clock::time_point t3 = Clock::now();
    if (!OpenAt(io, lib, dir + "/0.3/p"))
        std::exit(1);
    int code = 0;
    for (vdm_OpenFOAMLibioGetToken(io, &code, message); code != VDM_OPENFOAM_TOKEN_END;
         vdm_OpenFOAMLibioGetToken(io, &code, message)) {
        char word[VDM_OPENFOAMLIBIO_WORD];
        if (code == VDM_OPENFOAM_TOKEN_WORD && *vdm_OpenFOAMLibioGetWord(io, word) == '\0' &&
            std::string(word) == "internalField")
            break;
    }
    int skip = 0;
    vdm_OpenFOAMLibioGetToken(io, &code, message); // nonuniform
    vdm_OpenFOAMLibioGetToken(io, &code, message); // List
    for (int i = 0; i < 3; ++i)
        vdm_OpenFOAMLibioGetToken(io, &skip, message); // < scalar >
    if (ListStart(io) != s.cells)
        std::exit(1);
    vdm_OpenFOAMLibioDatad(io, nullptr, static_cast<int>(s.cells), values.data(), &order, &status);
    const Clock::time_point t4 = Clock::now();
    vdm_OpenFOAMLibioEnd(io);
    vdm_OpenFOAMLibClose(lib);
    vdm_OpenFOAMLibEnd(lib);

    const double faces = static_cast<double>(s.faces);
    std::printf("cells %lld, points %lld, faces %lld\n", s.cells, s.points, s.faces);
    std::printf("  case scan (8 files, headers only)    %8.4f s\n", Seconds(t0, t1));
    std::printf("  ascii faces, %lld words             %8.3f s  %6.1f ns/face\n", labels, Seconds(t1, t2),
                1e9 * Seconds(t1, t2) / faces);
    std::printf("  binary points and owner             %8.3f s  %6.1f ns/face\n", Seconds(t2, t3),
                1e9 * Seconds(t2, t3) / faces);
    std::printf("  binary field of %lld cells        %8.3f s  %6.1f ns/cell\n", s.cells, Seconds(t3, t4),
                1e9 * Seconds(t3, t4) / static_cast<double>(s.cells));
    std::printf("  kit peak memory %.1f KB (checksum %lld, status %d)\n", static_cast<double>(g_peak) / 1024.0, sum,
                status);
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char** argv)
{
    const int cells = argc > 1 ? std::atoi(argv[1]) : 1000000;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    Run(cells / 8);
    Run(cells);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);
    return 0;
}
