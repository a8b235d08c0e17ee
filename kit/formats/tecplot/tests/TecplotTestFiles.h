#pragma once
// Binary Tecplot files for the tests: a writer of the header and data sections in the
// layouts of versions 71 to 112 (either byte order), and an independent reader of the
// simple files the test data holds (block-packed zones without shared or passive
// variables), which the tests compare the library's and the converter's results with.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tecplottest {

struct Zone
{
    std::string name = "zone";
    int type = 0;      // Tecplot zone type: 0 ordered, 1 line ... 5 brick, 6 polygon, 7 polyhedron
    int parent = -1;   // version 107 and later
    double time = 0;   // version 105 and later
    int pack = 0;      // 1 point packing (version 111 and earlier)
    std::vector<int> loc; // per variable, 1 cell-centred; empty: all node values, no list
    int I = 1, J = 1, K = 1;   // ordered zone
    int points = 0, elems = 0; // finite-element zone
    int faces = 0, faceNodes = 0; // polygon and polyhedron zones
    std::vector<std::pair<std::string, std::string>> aux;

    std::vector<int> formats; // per variable data format (1 Float default)
    std::vector<int> passive; // per variable, 1 passive; empty: none
    std::vector<int> shared;  // per variable, zone (0-based) shared with or -1; empty: none
    int shareConn = -1;
    std::vector<std::vector<double>> values; // per variable, empty for passive or shared
    std::vector<int> conn;    // the connectivity words as written (poly zones: offsets, nodes,
                              // left, right in order)
    bool noConn = false;      // version 100 and earlier: the flag that no connectivity follows
};

struct File
{
    int version = 112;
    bool swap = false; // written in the opposite byte order
    std::string title = "title";
    std::vector<std::string> vars;
    std::vector<Zone> zones;
    std::string head = "#!TD"; // the magic (tests of refusals change it)

    std::string bytes() const
    {
        std::string out = head;
        char v[8];
        std::snprintf(v, sizeof v, "V%d", version);
        std::string vt = v;
        while (vt.size() < 4)
            vt += ' ';
        out += vt.substr(0, 4);
        word(out, 1);
        if (version >= 111)
            word(out, 0);
        text(out, title);
        word(out, static_cast<int>(vars.size()));
        for (const std::string& n : vars)
            text(out, n);
        for (const Zone& z : zones)
            header(out, z);
        real(out, 357.0f);
        for (const Zone& z : zones)
            data(out, z);
        return out;
    }

    void word(std::string& out, std::int32_t w) const { raw(out, &w, 4); }
    void real(std::string& out, float f) const { raw(out, &f, 4); }
    void dbl(std::string& out, double d) const { raw(out, &d, 8); }
    void raw(std::string& out, const void* p, int size) const
    {
        char b[8];
        std::memcpy(b, p, static_cast<std::size_t>(size));
        if (swap)
            for (int i = 0; i < size / 2; ++i)
                std::swap(b[i], b[size - 1 - i]);
        out.append(b, static_cast<std::size_t>(size));
    }
    void text(std::string& out, const std::string& s) const
    {
        for (unsigned char c : s)
            word(out, c);
        word(out, 0);
    }
    void value(std::string& out, int format, double x) const
    {
        switch (format) {
        case 2: dbl(out, x); break;
        case 3: word(out, static_cast<std::int32_t>(x)); break;
        case 4: {
            const std::int16_t s = static_cast<std::int16_t>(x);
            raw(out, &s, 2);
            break;
        }
        case 5:
        case 6: out += static_cast<char>(static_cast<unsigned char>(x)); break;
        default: real(out, static_cast<float>(x)); break;
        }
    }

    void header(std::string& out, const Zone& z) const
    {
        real(out, 299.0f);
        text(out, z.name);
        if (version <= 100) {
            const bool fe = z.type != 0;
            word(out, fe ? (z.pack ? 3 : 2) : (z.pack ? 1 : 0));
            word(out, -1);
            if (fe) {
                static const int old[] = {0, 0, 0, 1, 2, 3}; // zone type -> element type
                word(out, z.points);
                word(out, z.elems);
                word(out, old[z.type < 6 ? z.type : 0]);
            } else {
                word(out, z.I);
                word(out, z.J);
                word(out, z.K);
            }
            return;
        }
        if (version >= 107)
            word(out, z.parent);
        if (version >= 105) {
            word(out, -1);
            dbl(out, z.time);
        }
        word(out, -1);
        word(out, z.type);
        if (version <= 111)
            word(out, z.pack);
        word(out, z.loc.empty() ? 0 : 1);
        for (int l : z.loc)
            word(out, l);
        if (version >= 108)
            word(out, 0);
        word(out, 0); // face-neighbour connections
        if (z.type == 0) {
            word(out, z.I);
            word(out, z.J);
            word(out, z.K);
        } else {
            word(out, z.points);
            if (z.type >= 6) {
                word(out, z.faces);
                word(out, z.faceNodes);
                word(out, 0);
                word(out, 0);
            }
            word(out, z.elems);
            for (int k = 0; k < 3; ++k)
                word(out, 0);
        }
        for (const auto& a : z.aux) {
            word(out, 1);
            text(out, a.first);
            word(out, 0);
            text(out, a.second);
        }
        word(out, 0);
    }

    int format(const Zone& z, std::size_t v) const { return v < z.formats.size() ? z.formats[v] : 1; }
    bool own(const Zone& z, std::size_t v) const
    {
        return !(v < z.passive.size() && z.passive[v]) && !(v < z.shared.size() && z.shared[v] >= 0);
    }

    void data(std::string& out, const Zone& z) const
    {
        real(out, 299.0f);
        const std::size_t n = vars.size();
        if (version <= 100) {
            word(out, 0);
            for (std::size_t v = 0; v < n; ++v)
                word(out, format(z, v));
        } else {
            for (std::size_t v = 0; v < n; ++v)
                word(out, format(z, v));
            if (version >= 105) {
                word(out, z.passive.empty() ? 0 : 1);
                for (int p : z.passive)
                    word(out, p);
            }
            word(out, z.shared.empty() ? 0 : 1);
            for (int s : z.shared)
                word(out, s);
            word(out, z.shareConn);
            if (version >= 105)
                for (std::size_t v = 0; v < n; ++v)
                    if (own(z, v)) {
                        dbl(out, 0);
                        dbl(out, 1);
                    }
        }
        if (z.pack) {
            std::size_t count = 0;
            for (std::size_t v = 0; v < n; ++v)
                if (own(z, v) && v < z.values.size() && z.values[v].size() > count)
                    count = z.values[v].size();
            for (std::size_t k = 0; k < count; ++k)
                for (std::size_t v = 0; v < n; ++v)
                    if (own(z, v))
                        value(out, format(z, v), k < z.values[v].size() ? z.values[v][k] : 0);
        } else {
            for (std::size_t v = 0; v < n; ++v)
                if (own(z, v) && v < z.values.size())
                    for (double x : z.values[v])
                        value(out, format(z, v), x);
        }
        if (version <= 100 && z.type != 0)
            word(out, z.noConn ? 1 : 0);
        for (int c : z.conn)
            word(out, c);
    }
};

// ------------------------------------------------------------------ independent reader

struct SampleZone
{
    std::string name;
    int type = 0, points = 0, elems = 0;
    int ijk[3] = {0, 0, 0};
    std::vector<int> loc;
    std::vector<std::vector<double>> values; // per variable
    std::vector<int> conn;                   // finite-element zones: node numbers as written
};

struct Sample
{
    int version = 0;
    std::string title;
    std::vector<std::string> vars;
    std::vector<SampleZone> zones;
};

// Reads a little-endian file of version 101 and later whose zones are block-packed and own
// all their values and connectivity (as the test data's files are); skips the records the
// header section holds besides zones. An empty sample when the file is not such a file.
inline Sample Parse(const std::string& b)
{
    Sample s;
    std::size_t p = 8;
    auto i32 = [&]() {
        std::int32_t v = 0;
        if (p + 4 <= b.size())
            std::memcpy(&v, b.data() + p, 4);
        p += 4;
        return v;
    };
    auto f32 = [&]() {
        float v = 0;
        if (p + 4 <= b.size())
            std::memcpy(&v, b.data() + p, 4);
        p += 4;
        return v;
    };
    auto f64 = [&]() {
        double v = 0;
        if (p + 8 <= b.size())
            std::memcpy(&v, b.data() + p, 8);
        p += 8;
        return v;
    };
    auto str = [&]() {
        std::string t;
        for (std::int32_t c; (c = i32()) != 0 && p <= b.size();)
            t += static_cast<char>(c);
        return t;
    };
    if (b.size() < 12 || b.compare(0, 4, "#!TD") != 0)
        return s;
    s.version = std::atoi(b.substr(5, 3).c_str());
    i32();
    if (s.version >= 111)
        i32();
    s.title = str();
    const int n = i32();
    for (int k = 0; k < n; ++k)
        s.vars.push_back(str());
    std::vector<int> loc(static_cast<std::size_t>(n), 0);
    for (float m; (m = f32()) != 357.0f && p < b.size();) {
        if (m != 299.0f)
            continue;
        SampleZone z;
        z.name = str();
        if (s.version >= 107)
            i32();
        if (s.version >= 105) {
            i32();
            f64();
        }
        i32();
        z.type = i32();
        if (s.version <= 111)
            i32();
        if (i32() != 0)
            for (int& l : loc)
                l = i32();
        z.loc = loc;
        if (s.version >= 108)
            i32();
        if (i32() != 0) {
            i32();
            if (s.version >= 111)
                i32();
        }
        if (z.type == 0) {
            for (int& m2 : z.ijk)
                m2 = i32();
            z.points = z.ijk[0] * z.ijk[1] * z.ijk[2];
        } else {
            z.points = i32();
            z.elems = i32();
            i32();
            i32();
            i32();
        }
        while (i32() != 0) {
            str();
            i32();
            str();
        }
        s.zones.push_back(z);
    }
    for (SampleZone& z : s.zones) {
        if (f32() != 299.0f)
            return Sample();
        std::vector<int> formats;
        for (int k = 0; k < n; ++k)
            formats.push_back(i32());
        if ((s.version >= 105 && i32() != 0) || i32() != 0 || i32() != -1)
            return Sample(); // passive or shared variables, or shared connectivity
        if (s.version >= 105)
            p += 16 * static_cast<std::size_t>(n);
        for (int k = 0; k < n; ++k) {
            const int count = z.loc[static_cast<std::size_t>(k)] == 1 ? z.elems : z.points;
            std::vector<double> values;
            for (int m = 0; m < count; ++m)
                values.push_back(formats[static_cast<std::size_t>(k)] == 2 ? f64() : f32());
            z.values.push_back(values);
        }
        static const int perElem[] = {0, 2, 3, 4, 4, 8};
        if (z.type >= 1 && z.type <= 5)
            for (int m = 0; m < z.elems * perElem[z.type]; ++m)
                z.conn.push_back(i32());
    }
    return s;
}

} // namespace tecplottest
