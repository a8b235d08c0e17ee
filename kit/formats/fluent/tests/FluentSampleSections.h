#pragma once
// The Fluent files of the test data read by the tests themselves, section by section: the
// zone-0 declarations, the nodes' coordinates, every face with its cells, the cell zones with
// their cells' types and the zones' names, from the sections' own headers and bodies (text in
// hexadecimal, binary 4-byte words and 4- or 8-byte reals), of a gzip file after
// KitTestGunzip. Shared by the library's tests and the converter's end-to-end tests; header
// only.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kit/tests/KitTestSupport.h"

namespace fluentsections {

// What a Fluent file holds, read here section by section.
struct Sample
{
    int dim = 3;
    int nodes = 0, cells = 0, faces = 0; // zone 0 of the node, cell and face sections
    std::map<int, std::vector<double>> xyz;          // by node number
    std::vector<std::vector<int>> faceNodes;          // every face in file order
    std::vector<std::pair<int, int>> faceCells;       // its c0 and c1
    std::map<int, int> cellZone;                      // cell zone id -> its Fluent type
    std::map<int, int> faceZone;                      // face zone id -> its boundary type
    std::map<int, int> shapes;                        // kit shape -> number of cells
    std::map<int, std::string> names;                 // zone id -> name (39 and 45 sections)
};

// A reader of a section body: 4-byte words, 4- or 8-byte reals, or hexadecimal and decimal
// text numbers.
struct Body
{
    const std::string& bytes;
    std::size_t at;
    int binary; // 0 text, 2 single, 3 double
    std::int32_t word()
    {
        if (binary) {
            std::int32_t v;
            std::memcpy(&v, bytes.data() + at, 4);
            at += 4;
            return v;
        }
        return static_cast<std::int32_t>(std::stoul(token(), nullptr, 16));
    }
    double real()
    {
        if (binary == 2) {
            float v;
            std::memcpy(&v, bytes.data() + at, 4);
            at += 4;
            return v;
        }
        if (binary == 3) {
            double v;
            std::memcpy(&v, bytes.data() + at, 8);
            at += 8;
            return v;
        }
        return std::stod(token());
    }
    std::string token()
    {
        while (std::isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        const std::size_t from = at;
        while (!std::isspace(static_cast<unsigned char>(bytes[at])) && bytes[at] != ')')
            ++at;
        return bytes.substr(from, at - from);
    }
};

inline Sample Parse(const std::string& bytes)
{
    // Kit shapes of the Fluent cell types 1 .. 6: triangle, tetrahedron, quadrilateral,
    // hexahedron, pyramid, wedge.
    static const int kShapes[7] = {0, 2, 4, 3, 7, 5, 6};
    Sample s;
    const std::regex dimension("\\(2 ([23])\\)");
    std::smatch m;
    if (std::regex_search(bytes, m, dimension))
        s.dim = std::stoi(m[1]);
    // Section headers at the start of a line: "(index (hex ...)".
    const std::regex header("\\n\\(([0-9]+) \\(([0-9a-fA-F ]+)\\)");
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), header); it != std::sregex_iterator(); ++it) {
        const int index = std::stoi((*it)[1]);
        const int kind = index % 1000;
        std::vector<int> h;
        std::istringstream words((*it)[2]);
        std::string w;
        while (words >> w)
            h.push_back(static_cast<int>(std::stoul(w, nullptr, 16)));
        if (kind != 10 && kind != 12 && kind != 13)
            continue;
        if (h[0] == 0) {
            (kind == 10 ? s.nodes : kind == 12 ? s.cells : s.faces) = h[2];
            continue;
        }
        const std::size_t end = static_cast<std::size_t>(it->position() + it->length());
        Body body{bytes, bytes.find('(', end) + 1, index >= 3000 ? 3 : index >= 2000 ? 2 : 0};
        if (kind == 10) {
            for (int n = h[1]; n <= h[2]; ++n) {
                std::vector<double>& x = s.xyz[n];
                for (int k = 0; k < s.dim; ++k)
                    x.push_back(body.real());
            }
        } else if (kind == 12) {
            s.cellZone[h[0]] = h[3];
            const int celltype = h.size() > 4 ? h[4] : 0;
            for (int c = h[1]; c <= h[2]; ++c) {
                const int t = celltype != 0 ? celltype : body.word();
                ++s.shapes[t == 0 || t == 7 ? (s.dim == 2 ? 8 : 9) : t >= 1 && t <= 6 ? kShapes[t] : -1];
            }
        } else {
            s.faceZone[h[0]] = h[3];
            if (body.binary == 3)
                body.binary = 2; // integers are 4-byte words either way
            for (int f = h[1]; f <= h[2]; ++f) {
                const int n = h[4] == 0 || h[4] == 5 ? body.word() : h[4];
                std::vector<int> nodes;
                for (int k = 0; k < n; ++k)
                    nodes.push_back(body.word());
                const int c0 = body.word(), c1 = body.word();
                s.faceNodes.push_back(nodes);
                s.faceCells.emplace_back(c0, c1);
            }
        }
    }
    const std::regex zone("\\n\\((39|45) \\(([0-9]+) ([^ )]+) ([^ )]+)");
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), zone); it != std::sregex_iterator(); ++it)
        s.names[std::stoi((*it)[2])] = (*it)[4];
    return s;
}

// The values of the data-field section whose header (decimal, as written) is given: its
// index's binary mode decides how they are read; empty when the file has no such section.
inline std::vector<double> DataSection(const std::string& bytes, int index, const std::string& header)
{
    const std::string head = "(" + std::to_string(index) + " (" + header + ")";
    const std::size_t at = bytes.find(head);
    if (at == std::string::npos)
        return {};
    std::istringstream words(header);
    std::vector<long long> h;
    long long w = 0;
    while (words >> w)
        h.push_back(w);
    if (h.size() != 7)
        return {};
    Body body{bytes, bytes.find('(', at + head.size()) + 1, index >= 3000 ? 3 : index >= 2000 ? 2 : 0};
    std::vector<double> values;
    for (long long i = 0; i < (h[6] - h[5] + 1) * h[2]; ++i)
        values.push_back(body.real());
    return values;
}

} // namespace fluentsections
