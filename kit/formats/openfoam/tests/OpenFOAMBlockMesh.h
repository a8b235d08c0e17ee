#pragma once
// A structured block of nx x ny x nz hexahedral cells written as an OpenFOAM mesh (points,
// faces, owner, neighbour, boundary), ascii or binary, with patches made of the block's
// sides, and fields over its cells. The mesh is numbered as the solvers number theirs:
// internal faces first, ordered by owner and then neighbour, each pointing from its owner
// to its neighbour; then the patches' faces pointing out of the block. Header-only, so that
// the benchmarks write their cases with it too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace foamtest {

struct BlockPatch
{
    std::string name;
    std::string type;
    std::vector<std::string> sides; // "xmin", "xmax", "ymin", "ymax", "zmin", "zmax"
};

struct BlockMesh
{
    int nx = 1, ny = 1, nz = 1;
    double dx = 1, dy = 1, dz = 1;
    double x0 = 0, y0 = 0, z0 = 0;
    std::vector<BlockPatch> patches = {{"walls", "wall", {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"}}};

    // Filled by Build.
    std::vector<double> points;   // 3 per point
    std::vector<int> faces;       // 4 point labels per face
    std::vector<int> owner;       // per face
    std::vector<int> neighbour;   // per internal face
    std::vector<int> patchStart;  // per patch: its first face
    std::vector<int> patchSize;

    int numPoints() const { return (nx + 1) * (ny + 1) * (nz + 1); }
    int numCells() const { return nx * ny * nz; }
    int numFaces() const { return static_cast<int>(owner.size()); }
    int point(int i, int j, int k) const { return i + (nx + 1) * (j + (ny + 1) * k); }
    int cell(int i, int j, int k) const { return i + nx * (j + ny * k); }

    void addFace(int a, int b, int c, int d, int own)
    {
        faces.insert(faces.end(), {a, b, c, d});
        owner.push_back(own);
    }

    // The faces of one side of the block, pointing outwards.
    void addSide(const std::string& side)
    {
        if (side == "xmin" || side == "xmax") {
            const int i = side == "xmin" ? 0 : nx;
            for (int k = 0; k < nz; ++k)
                for (int j = 0; j < ny; ++j) {
                    const int c = cell(i == 0 ? 0 : nx - 1, j, k);
                    if (i == 0)
                        addFace(point(i, j, k), point(i, j, k + 1), point(i, j + 1, k + 1), point(i, j + 1, k), c);
                    else
                        addFace(point(i, j, k), point(i, j + 1, k), point(i, j + 1, k + 1), point(i, j, k + 1), c);
                }
        } else if (side == "ymin" || side == "ymax") {
            const int j = side == "ymin" ? 0 : ny;
            for (int k = 0; k < nz; ++k)
                for (int i = 0; i < nx; ++i) {
                    const int c = cell(i, j == 0 ? 0 : ny - 1, k);
                    if (j == 0)
                        addFace(point(i, j, k), point(i + 1, j, k), point(i + 1, j, k + 1), point(i, j, k + 1), c);
                    else
                        addFace(point(i, j, k), point(i, j, k + 1), point(i + 1, j, k + 1), point(i + 1, j, k), c);
                }
        } else {
            const int k = side == "zmin" ? 0 : nz;
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const int c = cell(i, j, k == 0 ? 0 : nz - 1);
                    if (k == 0)
                        addFace(point(i, j, k), point(i, j + 1, k), point(i + 1, j + 1, k), point(i + 1, j, k), c);
                    else
                        addFace(point(i, j, k), point(i + 1, j, k), point(i + 1, j + 1, k), point(i, j + 1, k), c);
                }
        }
    }

    void build()
    {
        points.clear();
        faces.clear();
        owner.clear();
        neighbour.clear();
        patchStart.clear();
        patchSize.clear();
        points.reserve(3 * static_cast<std::size_t>(numPoints()));
        for (int k = 0; k <= nz; ++k)
            for (int j = 0; j <= ny; ++j)
                for (int i = 0; i <= nx; ++i)
                    points.insert(points.end(), {x0 + i * dx, y0 + j * dy, z0 + k * dz});
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const int c = cell(i, j, k);
                    if (i + 1 < nx) {
                        addFace(point(i + 1, j, k), point(i + 1, j + 1, k), point(i + 1, j + 1, k + 1),
                                point(i + 1, j, k + 1), c);
                        neighbour.push_back(cell(i + 1, j, k));
                    }
                    if (j + 1 < ny) {
                        addFace(point(i, j + 1, k), point(i, j + 1, k + 1), point(i + 1, j + 1, k + 1),
                                point(i + 1, j + 1, k), c);
                        neighbour.push_back(cell(i, j + 1, k));
                    }
                    if (k + 1 < nz) {
                        addFace(point(i, j, k + 1), point(i + 1, j, k + 1), point(i + 1, j + 1, k + 1),
                                point(i, j + 1, k + 1), c);
                        neighbour.push_back(cell(i, j, k + 1));
                    }
                }
        for (const BlockPatch& p : patches) {
            patchStart.push_back(numFaces());
            for (const std::string& side : p.sides)
                addSide(side);
            patchSize.push_back(numFaces() - patchStart.back());
        }
    }
};

inline std::string BlockHeader(const char* format, const char* cls, const char* object, const std::string& note = "")
{
    std::string h = std::string("/*--------------------------------*- C++ -*----------------------------------*\\\n"
                                "\\*---------------------------------------------------------------------------*/\n"
                                "FoamFile\n{\n    version     2.0;\n    format      ") +
                    format + ";\n    class       " + cls + ";\n";
    if (!note.empty())
        h += "    note        \"" + note + "\";\n";
    return h + "    object      " + object + ";\n}\n// * * * * * * * * * * * * * * * * * * * * //\n\n";
}

template <typename T> void AppendRaw(std::string& out, const T* values, std::size_t n)
{
    out.append(reinterpret_cast<const char*>(values), n * sizeof(T));
}

inline void AppendNumber(std::string& out, double v)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%.10g", v);
    out.append(text, static_cast<std::size_t>(n));
}

// A label list: ascii one label a line, or binary 32-bit labels.
inline std::string LabelList(bool binary, const std::vector<int>& labels)
{
    std::string out = std::to_string(labels.size()) + "\n(";
    if (binary) {
        AppendRaw(out, labels.data(), labels.size());
    } else {
        out += "\n";
        for (int v : labels)
            out += std::to_string(v) + "\n";
    }
    return out + ")\n";
}

// Values of n components per entity: ascii (scalars plain, others in parentheses) or binary
// doubles, after "nonuniform List<type> count".
inline std::string ValueList(bool binary, int components, const std::vector<double>& values)
{
    const char* type = components == 1 ? "scalar" : components == 3 ? "vector" : "symmTensor";
    const std::size_t count = values.size() / static_cast<std::size_t>(components);
    std::string out = std::string("nonuniform List<") + type + "> " + std::to_string(count) + "\n(";
    if (binary) {
        AppendRaw(out, values.data(), values.size());
    } else {
        out += "\n";
        for (std::size_t e = 0; e < count; ++e) {
            if (components > 1)
                out += "(";
            for (int c = 0; c < components; ++c) {
                if (c > 0)
                    out += " ";
                AppendNumber(out, values[e * components + static_cast<std::size_t>(c)]);
            }
            out += components > 1 ? ")\n" : "\n";
        }
    }
    return out + ")";
}

inline bool WriteBytes(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Writes the mesh into the folder (a polyMesh directory): binary files have a faceCompactList,
// ascii ones a faceList.
inline bool WriteBlockMesh(const BlockMesh& m, const std::string& dir, bool binary)
{
    const char* format = binary ? "binary" : "ascii";
    std::string points = BlockHeader(format, "vectorField", "points") + std::to_string(m.numPoints()) + "\n(";
    if (binary) {
        AppendRaw(points, m.points.data(), m.points.size());
    } else {
        points += "\n";
        for (std::size_t p = 0; p < m.points.size(); p += 3) {
            points += "(";
            for (int c = 0; c < 3; ++c) {
                if (c > 0)
                    points += " ";
                AppendNumber(points, m.points[p + static_cast<std::size_t>(c)]);
            }
            points += ")\n";
        }
    }
    points += ")\n";

    std::string faces;
    const int nf = m.numFaces();
    if (binary) {
        std::vector<int> offsets(static_cast<std::size_t>(nf) + 1);
        for (int f = 0; f <= nf; ++f)
            offsets[static_cast<std::size_t>(f)] = 4 * f;
        faces = BlockHeader(format, "faceCompactList", "faces") + LabelList(true, offsets) + "\n" +
                LabelList(true, m.faces);
    } else {
        faces = BlockHeader(format, "faceList", "faces") + std::to_string(nf) + "\n(\n";
        for (int f = 0; f < nf; ++f) {
            const int* q = &m.faces[4 * static_cast<std::size_t>(f)];
            faces += "4(" + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " + std::to_string(q[2]) + " " +
                     std::to_string(q[3]) + ")\n";
        }
        faces += ")\n";
    }
    const std::string note = "nPoints: " + std::to_string(m.numPoints()) + " nCells: " + std::to_string(m.numCells()) +
                             " nFaces: " + std::to_string(nf) +
                             " nInternalFaces: " + std::to_string(m.neighbour.size());
    std::string boundary = BlockHeader("ascii", "polyBoundaryMesh", "boundary") +
                           std::to_string(m.patches.size()) + "\n(\n";
    for (std::size_t p = 0; p < m.patches.size(); ++p)
        boundary += "    " + m.patches[p].name + "\n    {\n        type " + m.patches[p].type +
                    ";\n        inGroups 1(" + m.patches[p].type + ");\n        nFaces " +
                    std::to_string(m.patchSize[p]) + ";\n        startFace " + std::to_string(m.patchStart[p]) +
                    ";\n    }\n";
    boundary += ")\n";
    return WriteBytes(dir + "/points", points) && WriteBytes(dir + "/faces", faces) &&
           WriteBytes(dir + "/owner", BlockHeader(format, "labelList", "owner", note) + LabelList(binary, m.owner)) &&
           WriteBytes(dir + "/neighbour",
                      BlockHeader(format, "labelList", "neighbour", note) + LabelList(binary, m.neighbour)) &&
           WriteBytes(dir + "/boundary", boundary);
}

// A cell field: its internal values (n components per cell) and the boundaryField text
// (the entries between the braces).
inline std::string CellField(bool binary, const char* cls, const char* object, int components,
                             const std::vector<double>& values, const std::string& boundary)
{
    return BlockHeader(binary ? "binary" : "ascii", cls, object) + "dimensions [0 1 -1 0 0 0 0];\n\ninternalField " +
           ValueList(binary, components, values) + ";\n\nboundaryField\n{\n" + boundary + "}\n";
}

} // namespace foamtest

namespace foamtest {

// Any ascii mesh, face by face: the points, each face's point labels, the owner of every face
// and the neighbour of the internal ones (which come first), and the patches by name, type,
// first face and face count. The owner's note gives the number of cells unless it is -1.
struct PolyPatch
{
    std::string name;
    std::string type;
    int start;
    int size;
};

inline bool WritePolyMesh(const std::string& dir, const std::vector<double>& points,
                          const std::vector<std::vector<int>>& faces, const std::vector<int>& owner,
                          const std::vector<int>& neighbour, const std::vector<PolyPatch>& patches, int cells)
{
    std::string p = BlockHeader("ascii", "vectorField", "points") + std::to_string(points.size() / 3) + "\n(\n";
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
        p += "(";
        AppendNumber(p, points[i]);
        p += " ";
        AppendNumber(p, points[i + 1]);
        p += " ";
        AppendNumber(p, points[i + 2]);
        p += ")\n";
    }
    p += ")\n";
    std::string f = BlockHeader("ascii", "faceList", "faces") + std::to_string(faces.size()) + "\n(\n";
    for (const std::vector<int>& face : faces) {
        f += std::to_string(face.size()) + "(";
        for (std::size_t i = 0; i < face.size(); ++i)
            f += (i ? " " : "") + std::to_string(face[i]);
        f += ")\n";
    }
    f += ")\n";
    const std::string note = cells < 0 ? "" : "nCells: " + std::to_string(cells);
    std::string b = BlockHeader("ascii", "polyBoundaryMesh", "boundary") + std::to_string(patches.size()) + "\n(\n";
    for (const PolyPatch& patch : patches)
        b += patch.name + "\n{\n    type " + patch.type + ";\n    nFaces " + std::to_string(patch.size) +
             ";\n    startFace " + std::to_string(patch.start) + ";\n}\n";
    b += ")\n";
    return WriteBytes(dir + "/points", p) && WriteBytes(dir + "/faces", f) &&
           WriteBytes(dir + "/owner", BlockHeader("ascii", "labelList", "owner", note) + LabelList(false, owner)) &&
           WriteBytes(dir + "/neighbour",
                      BlockHeader("ascii", "labelList", "neighbour", note) + LabelList(false, neighbour)) &&
           WriteBytes(dir + "/boundary", b);
}

// The bytes of a file; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The values of a field file's internalField list, n per cell, read independently of the
// library: ascii lines ("x" or "(x y z)") or binary doubles after the count and "(" (the
// file's format entry tells which). Empty for a uniform field.
inline std::vector<double> InternalField(const std::string& text, int n)
{
    std::vector<double> out;
    const std::size_t at = text.find("internalField");
    const std::size_t open = at == std::string::npos ? at : text.find("\n(", at);
    if (open == std::string::npos)
        return out;
    const std::size_t line = text.rfind('\n', open - 1);
    const long count = std::strtol(text.c_str() + (line == std::string::npos ? 0 : line + 1), nullptr, 10);
    if (text.find("format      binary;") != std::string::npos || text.find("format binary;") != std::string::npos) {
        out.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(n));
        if (open + 2 + out.size() * sizeof(double) > text.size())
            return {};
        std::memcpy(out.data(), text.data() + open + 2, out.size() * sizeof(double));
        return out;
    }
    std::string list = text.substr(open + 2, text.find("\n)", open) - open - 2);
    for (char& ch : list)
        if (ch == '(' || ch == ')')
            ch = ' ';
    std::istringstream in(list);
    double v = 0;
    while (in >> v)
        out.push_back(v);
    return out;
}

} // namespace foamtest
