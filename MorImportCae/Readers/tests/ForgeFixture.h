#pragma once
// Forging analyses written for the tests: block files in either byte order, and a whole
// analysis of a work piece computed on several processors with its dies (data files, the
// processor list, one result file per processor and increment, die result files). The reader's
// tests and the converter's end-to-end tests build their fixtures with it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace forgefixture {

inline void putWord(std::string& out, uint32_t v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (bigEndian ? 24 - 8 * i : 8 * i)) & 0xFF));
}

// Blocks of a block file: leading length, payload, trailing length.
struct BlockWriter
{
    bool big = false;
    std::string out;

    void word(int32_t v) { putWord(out, static_cast<uint32_t>(v), big); }
    void chars(const std::string& text)
    {
        word(static_cast<int32_t>(text.size()));
        out += text;
        word(static_cast<int32_t>(text.size()));
    }
    void ints(const std::vector<int32_t>& values)
    {
        word(static_cast<int32_t>(4 * values.size()));
        for (int32_t v : values)
            word(v);
        word(static_cast<int32_t>(4 * values.size()));
    }
    void re4Values(const std::vector<float>& values)
    {
        for (float f : values)
        {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            putWord(out, bits, big);
        }
    }
    void re8Values(const std::vector<double>& values)
    {
        for (double d : values)
        {
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            for (int i = 0; i < 8; ++i)
            {
                const int shift = big ? 56 - 8 * i : 8 * i;
                out.push_back(static_cast<char>((bits >> shift) & 0xFF));
            }
        }
    }
    // A block of one 4-byte value has no trailing length.
    void re4(const std::vector<float>& values)
    {
        const int32_t length = static_cast<int32_t>(4 * values.size());
        word(length);
        re4Values(values);
        if (length != 4)
            word(length);
    }
    void re8(const std::vector<double>& values)
    {
        word(static_cast<int32_t>(8 * values.size()));
        re8Values(values);
        word(static_cast<int32_t>(8 * values.size()));
    }
    void section(const std::string& keyword, const std::string& header, const std::function<void()>& data)
    {
        chars(keyword);
        chars(header);
        data();
    }

    // Node coordinates, three per node.
    void positions(const std::vector<double>& xyz)
    {
        section(".POSITIONS", "TYPE=RE8, NBVAL=" + std::to_string(xyz.size() / 3), [&] { re8(xyz); });
    }
    // Elements of "2D" (surface) or "3D" (volume) type: per element its number and its nodes
    // (1-based).
    void connections(const std::string& type, int nodesPerElement, const std::vector<int32_t>& nodes)
    {
        const int count = static_cast<int>(nodes.size()) / nodesPerElement;
        std::vector<int32_t> data;
        for (int e = 0; e < count; ++e)
        {
            data.push_back(e + 1);
            data.insert(data.end(), nodes.begin() + e * nodesPerElement, nodes.begin() + (e + 1) * nodesPerElement);
        }
        section(".CONNECTIONS", "TYPE=" + type + ", NBVAL=" + std::to_string(count), [&] { ints(data); });
    }
    void description(int dim, int nodes)
    {
        section(".DESCRIPTION_ELT", "DIM=" + std::to_string(dim) + ", NEL=" + std::to_string(nodes),
                [&] { ints({0}); });
    }
};

inline bool writeFile(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The mesh one processor holds: a unit cube at x0 <= x <= x0 + 1, cut into six tetrahedra
// around its diagonal or kept as one hexahedron, with two surface elements on its face y = 0
// that are faces of its volume elements. Node numbers count from 1.
struct Mesh
{
    std::vector<double> xyz;
    std::vector<int32_t> volume;
    std::vector<int32_t> surface;
    int volumeNodes = 4;
    int surfaceNodes = 3;

    int nodes() const { return static_cast<int>(xyz.size() / 3); }
    int volumes() const { return static_cast<int>(volume.size()) / volumeNodes; }
    int surfaces() const { return static_cast<int>(surface.size()) / surfaceNodes; }
};

// Cube corners by bits: x = 1, y = 2, z = 4 (tetrahedral meshes); hexahedral meshes number the
// bottom face counter-clockwise, then the top face.
inline Mesh cubeMesh(double x0, bool hexahedra)
{
    Mesh m;
    if (!hexahedra)
    {
        for (int v = 0; v < 8; ++v)
            m.xyz.insert(m.xyz.end(), {x0 + (v & 1), static_cast<double>((v >> 1) & 1), static_cast<double>((v >> 2) & 1)});
        // Corners 0 .. 7 become nodes 1 .. 8.
        m.volume = {1, 2, 4, 8, 1, 2, 6, 8, 1, 3, 4, 8, 1, 3, 7, 8, 1, 5, 6, 8, 1, 5, 7, 8};
        // Faces (corners 0, 1, 5) of the second and (0, 4, 5) of the fifth tetrahedron.
        m.surface = {1, 2, 6, 1, 5, 6};
        return m;
    }
    const double corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (const auto& c : corners)
        m.xyz.insert(m.xyz.end(), {x0 + c[0], c[1], c[2]});
    m.volume = {1, 2, 3, 4, 5, 6, 7, 8};
    m.volumeNodes = 8;
    // Face (1, 2, 6, 5) (face 3) and face (0, 1, 5, 4) (face 2) of the hexahedron.
    m.surface = {2, 3, 7, 6, 1, 2, 6, 5};
    m.surfaceNodes = 4;
    return m;
}

// A work piece on several processors with two dies, written for every increment. Processor p
// writes "p<p>_billet<increment>.fg3" (five digits when padded) and its data file
// "p<p>_billet.don"; "LANCE.DAT" lists the data files; the die result files belong to processor
// 0's prefix.
struct Analysis
{
    int processors = 2;
    bool hexahedra = false;
    std::vector<int> increments = {0, 10, 20};
    bool padded = true;
    bool dies = true;
    bool remeshing = true;
    bool bigEndian = false;
    bool lanceDat = true;
    // One result file of a processor and an increment written otherwise; -1 none.
    struct Change
    {
        int processor = -1;
        int increment = -1;
        bool is(int p, int i) const { return p == processor && i == increment; }
    };
    Change moved;      // its nodes lie 0.25 higher, off the faces they share with other processors
    Change recounted;  // it holds one node more, which no element uses

    std::string prefix(int p) const { return "p" + std::to_string(p) + "_billet"; }
    std::string number(int increment) const
    {
        std::string n = std::to_string(increment);
        return padded && n.size() < 5 ? std::string(5 - n.size(), '0') + n : n;
    }
    std::string resultFile(int p, int increment) const { return prefix(p) + number(increment) + ".fg3"; }
    std::string dieFile(int increment) const { return prefix(0) + number(increment) + ".dr3"; }

    // Values written for node n (0-based within its processor), element e, surface s.
    static double temperature(int p, int n, int increment) { return 100.0 * p + n + increment; }
    static double strainRate(int p, int e, int increment) { return 10.0 * p + e + 0.5 + increment; }
    static double pressure(int p, int s) { return 1000.0 + 10.0 * p + s; }
    // The time of increment i.
    static double time(int increment) { return 0.25 * increment; }
};

inline std::string dataFile(const Analysis& a, int p)
{
    return ".OBJETS\n"
           "NBSD = 1\n"
           "NBPROC = " +
           std::to_string(a.processors) + ", RANK = " + std::to_string(p + 1) +
           "\n"
           "PROJECTNAME = Press\n"
           "SIMULATIONNAME = Upset\n"
           "OBJET1, NOMGEN = " +
           a.prefix(p) +
           ", NAME = billet\n"
           ".FIN OBJETS\n";
}

inline std::string resultFile(const Analysis& a, int p, int increment)
{
    Mesh m = cubeMesh(p, a.hexahedra);
    if (a.moved.is(p, increment))
        for (std::size_t i = 1; i < m.xyz.size(); i += 3)
            m.xyz[i] += 0.25;
    if (a.recounted.is(p, increment))
        m.xyz.insert(m.xyz.end(), {p + 0.5, 0.5, 2.0});
    BlockWriter w;
    w.big = a.bigEndian;
    char time[64];
    std::snprintf(time, sizeof time, "t = %g / s", Analysis::time(increment));
    w.section(".COMMENT", "Upsetting of a billet", [&] { w.chars(time); });
    w.section(".INFO", a.remeshing ? "remeshing = 1" : "remeshing = 0", [&] { w.chars("-"); });
    w.description(3, a.hexahedra ? 8 : 4);
    w.description(2, a.hexahedra ? 4 : 3);
    w.positions(m.xyz);
    w.connections("3D", m.volumeNodes, m.volume);
    w.connections("2D", m.surfaceNodes, m.surface);

    std::vector<double> temperature;
    std::vector<float> velocity;
    std::vector<double> stress;
    for (int n = 0; n < m.nodes(); ++n)
    {
        temperature.push_back(Analysis::temperature(p, n, increment));
        velocity.insert(velocity.end(), {1.0f, static_cast<float>(n), static_cast<float>(p)});
        stress.push_back(1.0);
        for (int k = 0; k < 6; ++k)
            stress.push_back(k + 1.0);
    }
    const std::string nodes = std::to_string(m.nodes());
    w.section(".VALNOE", "TYPE=RE8, NBVAL=" + nodes + ", NOM=Temperature, UNIT=C", [&] { w.re8(temperature); });
    w.section(".VALNOE", "TYPE=RE4, NBVAL=" + nodes + ", DIM=3, NOM=Velocity, UNIT=mm/s", [&] { w.re4(velocity); });
    // Integer values and hidden values are not results.
    w.section(".VALNOE", "TYPE=I4, NBVAL=" + nodes + ", NOM=Flags", [&] { w.ints(std::vector<int32_t>(m.nodes(), 1)); });
    w.section(".VALNOE", "TYPE=RE8, NBVAL=" + nodes + ", NOM=Work CACHE", [&] { w.re8(temperature); });
    w.section(".VALNOE", "TYPE=RE8, NBVAL=" + nodes + ", DIM=6, NOM=Stress", [&] { w.re8(stress); });

    // Element scalars: entries of a count and the values.
    std::vector<double> rates;
    for (int e = 0; e < m.volumes(); ++e)
        rates.insert(rates.end(), {1.0, Analysis::strainRate(p, e, increment)});
    w.section(".VALELTVOL", "TYPE=RE8, NBVAL=" + std::to_string(rates.size()) + ", NOM=Strain rate",
              [&] { w.re8(rates); });
    // Surface scalars: the second surface element has no value (a count of 0).
    const std::vector<double> pressure = {1.0, Analysis::pressure(p, 0), 0.0};
    w.section(".VALELTSURF", "TYPE=RE8, NBVAL=3, NOM=Contact pressure, UNIT=MPa", [&] { w.re8(pressure); });
    if (p == 0 && a.dies)
    {
        // Die 1 moves down, die 2 up, by 0.01 per increment.
        const float dz = 0.01f * static_cast<float>(increment);
        w.section(".POS_OUTILS", "TYPE=RE4, NBVAL=2, DIM=6",
                  [&] { w.re4({0, 0, -dz, 0, 0, 0, 0, 0, dz, 0, 0, 0}); });
    }
    return w.out;
}

// Two triangles, one per die: die 1 below the work piece, die 2 above it.
inline std::string dieResultFile(const Analysis& a, int increment)
{
    BlockWriter w;
    w.big = a.bigEndian;
    const double dz = 0.01 * increment;
    w.section(".UTIL_OUTIL", "TYPE=I4, NBVAL=3", [&] { w.ints({1, 4, 7}); });
    w.positions({0, 0, -dz, 2, 0, -dz, 0, 1, -dz, 0, 0, 1 + dz, 2, 0, 1 + dz, 0, 1, 1 + dz});
    w.connections("2D", 3, {1, 2, 3, 4, 5, 6});
    w.section(".VALNOE", "TYPE=RE8, NBVAL=6, NOM=Die temperature, UNIT=C",
              [&] { w.re8({20, 21, 22, 30, 31, 32}); });
    return w.out;
}

// Writes the whole analysis into the folder; false when a file cannot be written.
inline bool writeAnalysis(const std::string& dir, const Analysis& a)
{
    bool ok = true;
    std::string lance = std::to_string(a.processors) + "\n";
    for (int p = 1; p < a.processors; ++p)
        lance += "node" + std::to_string(p) + "\n";
    for (int p = 0; p < a.processors; ++p)
    {
        ok = ok && writeFile(dir + "/" + a.prefix(p) + ".don", dataFile(a, p));
        lance += a.prefix(p) + ".don\n";
        for (int increment : a.increments)
            ok = ok && writeFile(dir + "/" + a.resultFile(p, increment), resultFile(a, p, increment));
    }
    if (a.lanceDat)
        ok = ok && writeFile(dir + "/LANCE.DAT", lance);
    if (a.dies)
        for (int increment : a.increments)
            ok = ok && writeFile(dir + "/" + a.dieFile(increment), dieResultFile(a, increment));
    return ok;
}

} // namespace forgefixture
