// Writes seeds of the ANSYS result file target: rst_seeds OUT_DIR. Each seed is a small
// result file with a model written by the tests' own model-file writer, in the layouts of
// several releases (32-bit and 64-bit positions, the release-8.1 header, the numbers in use
// of release 21.1), with rotated nodes, degenerate elements, components, shell sections,
// materials, real constants, coordinate systems and a cyclic model: the real samples are too
// large to be seeds whole, and cut short they end before their model.
#include "kit/formats/ansys/tests/results/AnsysModelFiles.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

using anstest::ModelFile;

void Cube(ModelFile& m)
{
    for (int k = 0; k < 8; ++k)
        m.node(k + 1, k & 1, (k >> 1) & 1, k >> 2, k == 3 ? 30.0 : 0.0, 0, 0);
}

// Solids, shells, a beam and a point of several types, with every table.
ModelFile Full(const char* release)
{
    ModelFile m(release);
    const double origin[3] = {0, 0, 1};
    const double cosines[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    m.system(11, 0, origin, cosines);
    m.type(1, 185).type(2, 181).type(3, 188, {}, 3).type(4, 186).type(5, 21);
    m.real(1, {0.5, 0.5, 0.5, 0.5});
    m.section({2, 2, 0.25, {{0.125, 1, 0, 3}, {0.125, 2, 90, 3}}});
    m.material(1, {{1, 210000.0}, {4, 0.3}, {13, 7.85e-9}});
    m.material(2, {{1, 100.0}, {2, 200.0}, {3, 300.0}});
    Cube(m);
    for (int k = 9; k <= 20; ++k)
        m.node(k, k, 0.5, 0.5);
    m.element(1, {1, 2, 4, 3, 5, 6, 8, 7});
    m.element(1, {1, 2, 4, 4, 5, 5, 5, 5});
    m.element(2, {1, 2, 4, 3});
    m.last().real = 1;
    m.last().system = 11;
    m.element(2, {5, 6, 8, 8});
    m.last().section = 2;
    m.element(3, {1, 2, 9});
    m.element(4, {1, 2, 4, 3, 5, 6, 8, 7, 9, 10, 0, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    m.element(5, {20});
    m.component(true, "FIXED", {1, -4, 9});
    m.component(false, "SHELLS", {3, -4});
    m.units = 1;
    return m;
}

bool Write(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rst_seeds OUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    mkdir(out.c_str(), 0755);
    bool ok = Write(out + "/model-19.2.rst", Full("19.2").build());
    ok = Write(out + "/model-13.0.rst", Full("13.0").build()) && ok;
    ok = Write(out + "/model-8.5.rst", Full("8.5").build()) && ok;
    ModelFile r81 = Full("19.2");
    r81.geometryWords = 20;
    ok = Write(out + "/model-8.1.rst", r81.build()) && ok;
    ModelFile r211 = Full("21.1");
    r211.numbersInUse = true;
    ok = Write(out + "/model-21.1.rst", r211.build()) && ok;

    ModelFile cyclic;
    cyclic.sectors = 6;
    cyclic.type(1, 180);
    for (int n = 1; n <= 9; ++n)
        cyclic.node(n, n, 0, 0);
    for (int e = 1; e <= 7; ++e)
        cyclic.element(1, {e, e + 1});
    ok = Write(out + "/cyclic.rst", cyclic.build()) && ok;

    ModelFile plane;
    plane.type(1, 182, {0, 0, 1}).type(2, 273, {0, 2}, 16);
    for (int n = 1; n <= 16; ++n)
        plane.node(n, n % 4, n / 4, 0);
    plane.element(1, {1, 2, 6, 5});
    plane.element(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    ok = Write(out + "/plane.rth", plane.build()) && ok;
    return ok ? 0 : 1;
}
