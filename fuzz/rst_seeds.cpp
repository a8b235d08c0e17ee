// Writes seeds of the ANSYS result file target: rst_seeds OUT_DIR. Each seed is a small
// result file with a model written by the tests' own model-file writer, in the layouts of
// several releases (32-bit and 64-bit positions, the release-8.1 header, the numbers in use
// of release 21.1), with rotated nodes, degenerate elements, components, shell sections,
// materials, real constants, coordinate systems and a cyclic model, and result sets of
// nodal solutions, reactions, boundary conditions and element records of every kind of
// element (complex pairs among them): the real samples are too large to be seeds whole, and
// cut short they end before their model.
#include "kit/formats/ansys/tests/results/AnsysModelFiles.h"

#include <cstdio>
#include <string>
#include <vector>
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

std::vector<double> Ramp(int n, double first)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        v[static_cast<std::size_t>(k)] = first + k;
    return v;
}

// The model of Full with result sets: solutions, reactions, constraints and forces, DOF
// labels and the records of its solid, shell, beam and quadratic solid.
ModelFile Results(const char* release, int sets, int complexFlag)
{
    ModelFile m = Full(release);
    m.dofs = {1, 2, 3, 4, 5, 6, 20};
    m.complexFlag = complexFlag;
    m.analysis = complexFlag ? 3 : 0;
    for (int s = 0; s < sets; ++s) {
        anstest::ModelSet set;
        set.step = 1 + s / 2;
        set.complexKey = complexFlag ? s % 2 : 0;
        set.extrapolate = s % 2;
        set.principal = s == 0 ? -1 : 1;
        set.value = 0.5 * (s + 1);
        set.solution = Ramp(7 * 20, s);
        set.velocity = Ramp(7 * 20, 100);
        set.reactionIndex = {1, 2, 3, 15};
        set.reactions = {1.0, 2.0, 3.0, 4.0};
        set.constraints = {{1, 1, 0.0}, {1, 20, 5.0}};
        set.forces = {{2, 3, -1.0}, {2, 20, 2.0}};
        set.separateCodes = s % 2 == 0;
        set.dofLabels = {"UX", "UY", "UZ", "ROTX", "ROTY", "ROTZ", "TEMP"};
        set.elements[0].records = {{2, Ramp(88, 0)}, {5, Ramp(56, 1)}, {6, Ramp(56, 2)}, {1, Ramp(24, 3)},
                                   {3, Ramp(11, 4)}, {9, {10.0, 20.0, 30.0}}, {16, Ramp(8, 5)}, {23, Ramp(16, 6)}};
        set.elements[2].records = {{2, Ramp(48, 0)}, {0, Ramp(20, 1)}, {16, Ramp(8, 2)}, {9, Ramp(15, 3)}};
        set.elements[3].records = {{2, Ramp(24, 0)}, {0, Ramp(30, 1)}, {14, Ramp(6, 2)}};
        set.elements[5].records = {{2, Ramp(88, 0)}, {4, Ramp(24, 1)}, {10, Ramp(24, 2)}};
        set.elements[5].pointers = {{12, -4}, {13, -3}};
        m.sets.push_back(set);
    }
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

    ok = Write(out + "/results-19.2.rst", Results("19.2", 3, 0).build()) && ok;
    ok = Write(out + "/results-8.5.rst", Results("8.5", 2, 0).build()) && ok;
    ok = Write(out + "/results-12.1.rst", Results("12.1", 1, 0).build()) && ok;
    ok = Write(out + "/complex.rst", Results("19.2", 4, 1).build()) && ok;
    return ok ? 0 : 1;
}
