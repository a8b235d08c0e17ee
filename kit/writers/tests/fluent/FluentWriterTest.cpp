// The Fluent mesh writer: small kit models written to golden mesh files and checked through
// the accessors, and the Fluent samples read through the Fluent library, written, and read
// back with equal cells, faces and zones.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/fluent/tests/FluentTestFiles.h"
#include "kit/formats/fluent/vdm_FLUENTLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/writers/fluent/vis_FLUENTLwt.h"
#include "kit/writers/tests/WriterTestModel.h"

namespace fluent_writer_test {

namespace {

using namespace writertest;

struct E
{
    int shape, feature, part, spec;
    std::vector<int> nodes;
    int maxi = 2;
};

// A model of the nodes (user ids = indices) and elements given.
vis_Model* Model(const std::vector<std::vector<double>>& xyz, const std::vector<E>& elems,
                 const std::vector<std::pair<int, std::string>>& names = {})
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectPre(c, 4);
    vis_ConnectDef(c, static_cast<int>(xyz.size()), static_cast<int>(elems.size()));
    for (std::size_t n = 0; n < xyz.size(); ++n) {
        vis_ConnectSetCoordsdv(c, static_cast<int>(n + 1), xyz[n].data());
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, static_cast<int>(n + 1), static_cast<int>(n + 1));
    }
    for (std::size_t k = 0; k < elems.size(); ++k) {
        const int e = static_cast<int>(k + 1);
        vis_ConnectSetTopology(c, e, elems[k].shape, elems[k].maxi, 0, 0);
        vis_ConnectSetElemNode(c, e, elems[k].nodes.data());
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, elems[k].feature);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, elems[k].part);
        vis_ConnectSetElemAssoc(c, 12, e, elems[k].spec);
    }
    for (const auto& [id, name] : names)
        vis_ConnectSetPartName(c, id, name.c_str());
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    return model;
}

// Unit-cube corners 1..8 shifted by dx along x.
std::vector<std::vector<double>> Cube(double dx = 0)
{
    return {{dx, 0, 0}, {dx + 1, 0, 0}, {dx + 1, 1, 0}, {dx, 1, 0},
            {dx, 0, 1}, {dx + 1, 0, 1}, {dx + 1, 1, 1}, {dx, 1, 1}};
}

// Two cubes side by side: nodes 1..12, the shared face x = 1 (nodes 2 3 7 6).
std::vector<std::vector<double>> TwoCubes()
{
    std::vector<std::vector<double>> x;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
                x.push_back({double(i), double(j), double(k)});
    return x; // node (i, j, k) is 1 + i + 3 j + 6 k
}
int At(int i, int j, int k)
{
    return 1 + i + 3 * j + 6 * k;
}
std::vector<int> HexAt(int i)
{
    return {At(i, 0, 0), At(i + 1, 0, 0), At(i + 1, 1, 0), At(i, 1, 0),
            At(i, 0, 1), At(i + 1, 0, 1), At(i + 1, 1, 1), At(i, 1, 1)};
}

struct Written
{
    int code = -1, cells = 0, faces = 0, nodes = 0, dim = 0;
    std::string text;
    std::vector<std::vector<int>> zones; // first, last, type, element type
};

Written Write(vis_Model* model, const std::string& path)
{
    Written w;
    vis_FLUENTLwt* lwt = vis_FLUENTLwtBegin();
    vis_FLUENTLwtInit(lwt, model);
    vis_FLUENTLwtWriteModel(lwt, model, path.c_str());
    w.code = lwt->ierr;
    vis_FLUENTLwtCounts(lwt, &w.cells, &w.faces, &w.nodes);
    vis_FLUENTLwtDimension(lwt, &w.dim);
    int nz = 0;
    vis_FLUENTLwtNumCellZone(lwt, &nz);
    for (int z = 1; z <= nz; ++z) {
        std::vector<int> v(4);
        vis_FLUENTLwtCellZone(lwt, z, &v[0], &v[1], &v[2], &v[3]);
        w.zones.push_back(v);
    }
    vis_FLUENTLwt_Destruct(lwt);
    vsy_ObjectEnd(lwt);
    w.text = access(path.c_str(), R_OK) == 0 ? KitTestReadFile(path) : "";
    return w;
}

// The zone declarations "(45 (...))" of a written file, one a line.
std::string ZoneLabels(const std::string& text)
{
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("(45 ", 0) == 0)
            out += line + "\n";
    return out;
}

// The face zones of a written file: per zone its header fields after the zone id, and its
// faces as sorted lines of the node cycle (rotated to start at its smallest node, the
// direction kept) and the two cells.
std::vector<std::pair<std::string, std::vector<std::string>>> FaceZones(const std::string& text)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("(13 (", 0) != 0 || line.size() < 2 || line.substr(line.size() - 2) != ")(")
            continue;
        std::istringstream head(line.substr(5));
        std::string zone, first, last, code, type;
        head >> zone >> first >> last >> code >> type;
        out.push_back({first + " " + last + " " + code + " " + type, {}});
        const bool counted = type == "0" || type == "5)(" || type.rfind("0)", 0) == 0 || type.rfind("5)", 0) == 0;
        for (;;) {
            if (!std::getline(in, line))
                break;
            const bool end = line.size() >= 2 && line.substr(line.size() - 2) == "))";
            std::istringstream words(end ? line.substr(0, line.size() - 2) : line);
            std::vector<long> v;
            std::string w;
            while (words >> w)
                v.push_back(std::stol(w, nullptr, 16));
            if (counted && !v.empty())
                v.erase(v.begin());
            if (v.size() >= 4) {
                const std::vector<long> nodes(v.begin(), v.end() - 2);
                const std::size_t m = static_cast<std::size_t>(std::min_element(nodes.begin(), nodes.end()) - nodes.begin());
                std::string s;
                for (std::size_t k = 0; k < nodes.size(); ++k)
                    s += std::to_string(nodes[(m + k) % nodes.size()]) + " ";
                s += "| " + std::to_string(v[v.size() - 2]) + " " + std::to_string(v.back());
                out.back().second.push_back(s);
            }
            if (end)
                break;
        }
        std::sort(out.back().second.begin(), out.back().second.end());
    }
    return out;
}

// A zone label without the part numbers it may end with.
std::string Kinds(const std::string& labels)
{
    std::string out;
    std::istringstream in(labels);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t a = line.find(' ', 5), b = line.find(' ', a + 1);
        out += line.substr(a + 1, b - a - 1) + "\n";
    }
    return out;
}

std::string Hex(int v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

class FluentWriter : public FluentLibFixture
{
};

// One hexahedron: the whole file, its six boundary faces reversed with their cell as c0.
TEST_F(FluentWriter, OneHexahedron)
{
    vis_Model* model = OneHexModel();
    const Written w = Write(model, m_dir + "/one.msh");
    EXPECT_EQ(w.code, 0);
    char version[64] = {};
    vsy_VersionText(version);
    std::string faces;
    for (int f = 0; f < 6; ++f) {
        int num = 0, corners[8] = {};
        vis_ShapeFaceCorn(VIS_SHAPE_HEX, 2, 0, 0, f, &num, corners);
        // Kit order reversed keeping the first corner; nodes are numbered as in the model.
        faces += Hex(corners[0] + 1) + " " + Hex(corners[3] + 1) + " " + Hex(corners[2] + 1) + " " +
                 Hex(corners[1] + 1) + " 1 0" + (f == 5 ? "))\n" : "\n");
    }
    std::string nodes;
    const double x[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int n = 0; n < 8; ++n) {
        char line[80];
        std::snprintf(line, sizeof line, "%16.9e %16.9e %16.9e", x[n][0], x[n][1], x[n][2]);
        nodes += std::string(line) + (n == 7 ? "))\n" : "\n");
    }
    EXPECT_EQ(w.text, std::string("(0 \"") + version + "\")\n(0 \"Grid:\")\n\n(0 \"Dimensions:\")\n(2 3)\n\n" +
                          "(12 (0 1 1 0))\n(13 (0 1 6 0))\n(10 (0 1 8 0 3))\n\n" + "(12 (1 1 1 11 4))\n\n" +
                          "(13 (2 1 6 3 4)(\n" + faces + "\n(10 (1 1 8 1 3)(\n" + nodes +
                          "\n(0 \"Zones:\")\n(45 (1 fluid solid-1)())\n(45 (2 wall default_exterior-1)())\n");
    EXPECT_EQ(w.zones, (std::vector<std::vector<int>>{{1, 1, 17, 4}}));
    KitTestEndModel(model);
}

// Shells and beams only: no file, code 8; a path that cannot be opened; a full disk; no
// grid function.
TEST_F(FluentWriter, Failures)
{
    vis_Model* shells = Model(Cube(), {{VIS_SHAPE_QUAD, 2, 1, 0, {1, 2, 3, 4}}, {VIS_SHAPE_LINE, 4, 1, 0, {1, 5}}});
    const std::string none = m_dir + "/none.msh";
    Written w = Write(shells, none);
    EXPECT_EQ(w.code, SYS_ERROR_OPERATION);
    EXPECT_EQ(access(none.c_str(), F_OK), -1);
    EXPECT_EQ(takeReports(), "vis_FLUENTLwtWriteModel|8|No nodes or cells defined\n");
    KitTestEndModel(shells);
    vis_Model* cube = OneHexModel();
    w = Write(cube, m_dir + "/no/such/x.msh");
    EXPECT_EQ(w.code, SYS_ERROR_FILE);
    EXPECT_EQ(takeReports(), "vis_FLUENTLwtWriteModel|6|path= " + m_dir + "/no/such/x.msh\n");
    if (access("/dev/full", W_OK) == 0) {
        vis_FLUENTLwt* lwt = vis_FLUENTLwtBegin();
        vis_FLUENTLwtInit(lwt, cube);
        vis_FLUENTLwtWriteModel(lwt, cube, "/dev/full");
        EXPECT_EQ(lwt->ierr, SYS_ERROR_FILE);
        EXPECT_EQ(takeReports(), "vis_FLUENTLwtWriteModel|6|path= /dev/full\n");
        // A second Init releases the first one's tables (the leak check at the end holds it).
        vis_FLUENTLwtInit(lwt, cube);
        vis_FLUENTLwt_Destruct(lwt);
        vsy_ObjectEnd(lwt);
    }
    KitTestEndModel(cube);
    vis_Model* empty = vis_ModelBegin();
    vis_FLUENTLwt* lwt = vis_FLUENTLwtBegin();
    vis_FLUENTLwtInit(lwt, empty);
    EXPECT_EQ(lwt->ierr, SYS_ERROR_NULLOBJECT);
    EXPECT_EQ(takeReports(), "vis_FLUENTLwtInit|5|GridFun\n");
    vis_FLUENTLwt_Destruct(lwt);
    vsy_ObjectEnd(lwt);
    vis_ModelEnd(empty);
}

// Collapsed elements: the cell type written for each, plot elements as cells, a triangle
// with two equal corners dropped.
TEST_F(FluentWriter, CollapsedElements)
{
    struct Case
    {
        const char* what;
        E elem;
        int cells, elemtype;
        std::string cellline; // the zone's declaration, "" to skip
    };
    const std::vector<Case> cases = {
        {"wedge from c3 = c2, c6 = c7", {VIS_SHAPE_HEX, 1, 1, 1, {1, 2, 3, 3, 5, 6, 7, 7}}, 1, 6, "(12 (1 1 1 1 6))"},
        {"pyramid from the top four", {VIS_SHAPE_HEX, 1, 1, 1, {1, 2, 3, 4, 5, 5, 5, 5}}, 1, 5, ""},
        {"polyhedron from three pairs", {VIS_SHAPE_HEX, 1, 1, 1, {1, 1, 3, 3, 5, 5, 7, 8}}, 1, 7, ""},
        {"tetrahedron of a pair: polyhedron", {VIS_SHAPE_TET, 1, 1, 1, {1, 2, 2, 5}}, 1, 7, ""},
        {"plot element", {VIS_SHAPE_TET, 12, 1, 1, {1, 2, 4, 5}}, 1, 2, ""},
        {"triangle of a pair: dropped", {VIS_SHAPE_TRI, 1, 1, 1, {1, 2, 2}}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vis_Model* model = Model(Cube(), {c.elem});
        const Written w = Write(model, m_dir + "/c.msh");
        EXPECT_EQ(w.cells, c.cells);
        if (c.cells) {
            ASSERT_EQ(w.zones.size(), 1u);
            EXPECT_EQ(w.zones[0][3], c.elemtype);
            EXPECT_EQ(w.code, 0);
            if (!c.cellline.empty()) {
                EXPECT_NE(w.text.find(c.cellline), std::string::npos) << w.text;
            }
        } else {
            EXPECT_EQ(takeReports(), "vis_FLUENTLwtWriteModel|8|No nodes or cells defined\n");
        }
        KitTestEndModel(model);
    }
}

// Corners of a linear hexahedron closer than 4e-14 of its diagonal share one node; farther
// ones and those of a quadratic element do not.
TEST_F(FluentWriter, CoincidentCornersMerge)
{
    const double diag = std::sqrt(3.0);
    for (const auto& [offset, maxi, nodes] :
         std::vector<std::tuple<double, int, int>>{{1e-15 * diag, 2, 7}, {1e-13 * diag, 2, 8}}) {
        std::vector<std::vector<double>> x = Cube();
        x[7] = {x[6][0] + offset, x[6][1], x[6][2]}; // node 8 on node 7
        vis_Model* model = Model(x, {{VIS_SHAPE_HEX, 1, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}, maxi}});
        const Written w = Write(model, m_dir + "/m.msh");
        EXPECT_EQ(w.nodes, nodes) << offset;
        KitTestEndModel(model);
    }
}

// Faces between parts, inside a part and under an interface element; part names.
TEST_F(FluentWriter, FaceZonesAndNames)
{
    // Interface quad on the face x = 0 of the first cube (nodes 1 4 10 7), velocity inlet.
    const std::vector<E> elems = {{VIS_SHAPE_HEX, 1, 4, 1, HexAt(0)},
                                  {VIS_SHAPE_HEX, 1, 7, 1, HexAt(1)},
                                  {VIS_SHAPE_QUAD, 14, 9, 10, {At(0, 0, 0), At(0, 1, 0), At(0, 1, 1), At(0, 0, 1)}}};
    vis_Model* model = Model(TwoCubes(), elems, {{9, "in let"}, {4, "block"}, {7, "block"}});
    const Written w = Write(model, m_dir + "/zones.msh");
    EXPECT_EQ(w.code, 0) << reportText();
    EXPECT_EQ(w.cells, 2);
    EXPECT_EQ(w.faces, 11);
    // Face zones in the order their first faces are met.
    EXPECT_EQ(ZoneLabels(w.text), "(45 (1 fluid block-4)())\n(45 (2 fluid block-7)())\n"
                                  "(45 (3 wall default_exterior-4)())\n(45 (4 velocity-inlet in-let)())\n"
                                  "(45 (5 interior interface-7-4)())\n(45 (6 wall default_exterior-7)())\n");
    EXPECT_NE(w.text.find("(13 (3 1 4 3 4)(\n"), std::string::npos) << w.text;
    EXPECT_NE(w.text.find("(13 (4 5 5 a 4)(\n"), std::string::npos) << w.text;
    EXPECT_NE(w.text.find("(13 (5 6 6 2 4)(\n"), std::string::npos) << w.text;
    // The interior face: c0 the neighbour (cell 2), c1 the owner (cell 1).
    EXPECT_NE(w.text.find(" 2 1))\n"), std::string::npos) << w.text;
    KitTestEndModel(model);
    // One part: the shared face in default_interior; an empty name with fluid spec.
    vis_Model* one = Model(TwoCubes(), {{VIS_SHAPE_HEX, 1, 4, 1, HexAt(0)}, {VIS_SHAPE_HEX, 1, 4, 1, HexAt(1)}});
    const Written v = Write(one, m_dir + "/one.msh");
    EXPECT_EQ(ZoneLabels(v.text), "(45 (1 fluid fluid-4)())\n(45 (2 wall default_exterior-4)())\n"
                                  "(45 (3 interior default_interior-4)())\n");
    KitTestEndModel(one);
}

// A two-dimensional model in the x-z plane: written with x and z; an inverted quad alone is
// reversed.
TEST_F(FluentWriter, PlanarModels)
{
    vis_Model* model = Model({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{VIS_SHAPE_QUAD, 1, 1, 1, {1, 2, 3, 4}}});
    const Written w = Write(model, m_dir + "/xz.msh");
    EXPECT_EQ(w.dim, 2);
    EXPECT_NE(w.text.find("(10 (1 1 4 1 2)(\n 0.000000000e+00  0.000000000e+00\n 1.000000000e+00  0.000000000e+00\n"
                          " 1.000000000e+00  1.000000000e+00\n"),
              std::string::npos)
        << w.text;
    EXPECT_NE(w.text.find("(13 (2 1 4 3 2)(\n"), std::string::npos) << w.text;
    KitTestEndModel(model);
    // Clockwise in x-y: reversed to 1 4 3 2, so its edges run 1-4, 4-3, 3-2, 2-1.
    vis_Model* cw = Model({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{VIS_SHAPE_QUAD, 1, 1, 1, {1, 2, 3, 4}}});
    const Written v = Write(cw, m_dir + "/cw.msh");
    // A boundary edge is written in the kit's order of the owner's edge.
    EXPECT_NE(v.text.find("(13 (2 1 4 3 2)(\n1 4 1 0\n4 3 1 0\n3 2 1 0\n2 1 1 0))\n"), std::string::npos) << v.text;
    KitTestEndModel(cw);
}

// Cells whose nodes run the wrong way round are reversed when every checked cell is
// inverted, or when the faces they share with their neighbours confirm it: the faces written
// are then those of the cells the right way round.
TEST_F(FluentWriter, InvertedCellsAreReversed)
{
    const std::vector<int> right = HexAt(0), mirrored = {At(0, 0, 1), At(1, 0, 1), At(1, 1, 1), At(0, 1, 1),
                                                         At(0, 0, 0), At(1, 0, 0), At(1, 1, 0), At(0, 1, 0)};
    const auto faces = [&](const std::vector<E>& elems, const char* file) {
        vis_Model* model = Model(TwoCubes(), elems);
        const Written w = Write(model, m_dir + "/" + file);
        EXPECT_EQ(w.code, 0);
        KitTestEndModel(model);
        return FaceZones(w.text);
    };
    EXPECT_TRUE(faces({{VIS_SHAPE_HEX, 1, 1, 1, mirrored}}, "m.msh") == faces({{VIS_SHAPE_HEX, 1, 1, 1, right}}, "r.msh"));
    // Next to a cell the right way round: confirmed by the shared face.
    const std::vector<int> mirrored1 = {At(1, 0, 1), At(2, 0, 1), At(2, 1, 1), At(1, 1, 1),
                                        At(1, 0, 0), At(2, 0, 0), At(2, 1, 0), At(1, 1, 0)};
    EXPECT_TRUE(faces({{VIS_SHAPE_HEX, 1, 1, 1, right}, {VIS_SHAPE_HEX, 1, 1, 1, mirrored1}}, "m2.msh") ==
                faces({{VIS_SHAPE_HEX, 1, 1, 1, right}, {VIS_SHAPE_HEX, 1, 1, 1, HexAt(1)}}, "r2.msh"));
}

// A small mixed model (a hexahedron, a wedge beside it, a pyramid on it and a tetrahedron on
// the pyramid, in two parts, with an inlet quad under the hexahedron), its file read back
// independently: every face of the cells once, the three shared ones with the higher cell as
// c0 and the lower as c1, every face's right-hand normal pointing into its c0, the mixed
// cell zones with their cell types, and the inlet face in its own zone.
TEST_F(FluentWriter, AMixedModelEndToEnd)
{
    const std::vector<std::vector<double>> x = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0},     {0, 1, 0},   {0, 0, 1},       {1, 0, 1},
                                                {1, 1, 1}, {0, 1, 1}, {2, 0, 0},     {2, 1, 0},   {0.5, 0.5, 1.5}, {1.5, 0.5, 1.5}};
    const std::vector<E> elems = {{VIS_SHAPE_HEX, 1, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
                                  {VIS_SHAPE_QUAD, 14, 9, 10, {1, 4, 3, 2}},
                                  {VIS_SHAPE_WED, 1, 1, 1, {2, 6, 9, 3, 7, 10}},
                                  {VIS_SHAPE_PYR, 1, 2, 1, {5, 6, 7, 8, 11}},
                                  {VIS_SHAPE_TET, 1, 2, 1, {6, 7, 11, 12}}};
    vis_Model* model = Model(x, elems, {{9, "in"}});
    const Written w = Write(model, m_dir + "/mixed.msh");
    EXPECT_EQ(w.code, 0) << reportText();
    KitTestEndModel(model);
    // Cells are numbered zone by zone: hexahedron 1, wedge 2 (part 1), pyramid 3, tetrahedron 4.
    const std::vector<std::vector<int>> cells = {{1, 2, 3, 4, 5, 6, 7, 8}, {2, 6, 9, 3, 7, 10}, {5, 6, 7, 8, 11}, {6, 7, 11, 12}};
    EXPECT_NE(w.text.find("(12 (0 1 4 0))\n(13 (0 1 11 0))\n(10 (0 1 c 0 3))\n"), std::string::npos) << w.text;
    EXPECT_NE(w.text.find("(12 (1 1 2 1 0)(\n4 6 \n))\n\n(12 (2 3 4 1 0)(\n5 2 \n))\n"), std::string::npos) << w.text;
    // The faces expected, as sorted node sets: 6 + 5 + 5 + 4 faces, three of them shared.
    const std::vector<std::vector<int>> shared = {{2, 3, 6, 7}, {5, 6, 7, 8}, {6, 7, 11}};
    const std::vector<std::vector<int>> all = {
        {1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 5, 6}, {3, 4, 7, 8}, {1, 4, 5, 8}, {2, 3, 6, 7},  // hexahedron
        {2, 6, 9}, {3, 7, 10}, {2, 3, 9, 10}, {6, 7, 9, 10},                                 // wedge
        {5, 6, 11}, {7, 8, 11}, {5, 8, 11}, {6, 7, 11},                                      // pyramid
        {6, 7, 12}, {6, 11, 12}, {7, 11, 12}};                                               // tetrahedron
    std::vector<std::vector<int>> seen;
    int inletZones = 0;
    for (const auto& [head, faces] : FaceZones(w.text)) {
        std::istringstream fields(head);
        std::string first, last, code;
        fields >> first >> last >> code;
        for (const std::string& line : faces) {
            // "nodes | c0 c1", the node cycle turned to start at its smallest node.
            std::istringstream words(line);
            std::vector<int> nodes;
            std::string word;
            while (words >> word && word != "|")
                nodes.push_back(std::stoi(word));
            int c0 = 0, c1 = 0;
            words >> c0 >> c1;
            std::vector<int> key = nodes;
            std::sort(key.begin(), key.end());
            seen.push_back(key);
            const bool isShared = std::find(shared.begin(), shared.end(), key) != shared.end();
            EXPECT_EQ(c1 != 0, isShared) << line;
            if (c1 != 0) {
                EXPECT_LT(c1, c0) << line;
            }
            if (key == std::vector<int>{1, 2, 3, 4}) {
                EXPECT_EQ(code, "a") << head;
                EXPECT_EQ(first, last) << head;
                ++inletZones;
            }
            // Newell's normal of the written cycle against the way into c0.
            double n[3] = {0, 0, 0}, fc[3] = {0, 0, 0}, cc[3] = {0, 0, 0};
            for (std::size_t k = 0; k < nodes.size(); ++k) {
                const std::vector<double>& a = x[static_cast<std::size_t>(nodes[k] - 1)];
                const std::vector<double>& b = x[static_cast<std::size_t>(nodes[(k + 1) % nodes.size()] - 1)];
                n[0] += (a[1] - b[1]) * (a[2] + b[2]);
                n[1] += (a[2] - b[2]) * (a[0] + b[0]);
                n[2] += (a[0] - b[0]) * (a[1] + b[1]);
                for (int d = 0; d < 3; ++d)
                    fc[d] += a[static_cast<std::size_t>(d)] / static_cast<double>(nodes.size());
            }
            ASSERT_TRUE(c0 >= 1 && c0 <= 4) << line;
            const std::vector<int>& cell = cells[static_cast<std::size_t>(c0 - 1)];
            for (int node : cell)
                for (int d = 0; d < 3; ++d)
                    cc[d] += x[static_cast<std::size_t>(node - 1)][static_cast<std::size_t>(d)] / static_cast<double>(cell.size());
            EXPECT_GT(n[0] * (cc[0] - fc[0]) + n[1] * (cc[1] - fc[1]) + n[2] * (cc[2] - fc[2]), 0.0) << line;
        }
    }
    EXPECT_EQ(inletZones, 1);
    std::vector<std::vector<int>> expected = all;
    std::sort(expected.begin(), expected.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
    EXPECT_NE(ZoneLabels(w.text).find("velocity-inlet in)"), std::string::npos) << ZoneLabels(w.text);
}

// A cell face that Init cannot class: the file is written without face zones, code 8.
TEST_F(FluentWriter, FacesThatCannotBeClassed)
{
    const std::vector<int> face = {At(0, 0, 0), At(0, 1, 0), At(0, 1, 1), At(0, 0, 1)};
    struct Case
    {
        const char* what;
        std::vector<E> elems;
        std::string report;
    };
    const E a{VIS_SHAPE_HEX, 1, 1, 1, HexAt(0)}, b{VIS_SHAPE_HEX, 1, 1, 1, HexAt(1)};
    const E i{VIS_SHAPE_QUAD, 14, 2, 3, face}, shared{VIS_SHAPE_QUAD, 14, 2, 3,
                                                       {At(1, 0, 0), At(1, 1, 0), At(1, 1, 1), At(1, 0, 1)}};
    const std::vector<Case> cases = {
        {"three interface elements", {a, i, i, i}, "vis_FLUENTLwtInit|8|Improper solid interface, element= 1\n"},
        {"a cell and three interface elements", {a, b, shared, shared, shared},
         "vis_FLUENTLwtInit|8|Excessive adjacency, element= 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vis_Model* model = Model(TwoCubes(), c.elems);
        const Written w = Write(model, m_dir + "/bad.msh");
        EXPECT_EQ(w.code, SYS_ERROR_OPERATION);
        EXPECT_EQ(takeReports(), c.report);
        EXPECT_TRUE(FaceZones(w.text).empty()) << w.text;
        EXPECT_NE(w.text.find("(0 \"Zones:\")\n(45 (1 fluid "), std::string::npos) << w.text;
        EXPECT_EQ(w.text.find("(45 (2 "), std::string::npos) << w.text;
        KitTestEndModel(model);
    }
}

// ------------------------------------------------------------------ the samples

// Reads a file through the Fluent library (boundary faces as elements), loads its model.
vis_Model* Load(FluentWriter* t, vdm_DataFun* df, const std::string& path)
{
    vdm_DataFunSetOptions(df, VDM_FLUENTLIB_OPT_BOUNDARY);
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_FLUENTLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(df), 0) << t->HasFailure();
    return KitTestLoadModel(df, nullptr);
}

TEST_F(FluentWriter, TheSamplesReadBackEqual)
{
    int ran = 0;
    for (const char* name : {"solid.msh", "hex.cas", "cylinder_tutorial.cas", "pro_species.cas", "plate.cas.gz"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(QUENDOR_TESTDATA_DIR) + "/fluent/" + name;
        if (access(path.c_str(), R_OK) != 0)
            continue;
        ++ran;
        vdm_FLUENTLib* lib = vdm_FLUENTLibBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        vdm_FLUENTLibDataFun(lib, df);
        vis_Model* first = Load(this, df, path);
        int cells = 0;
        {
            void* object = nullptr;
            vis_ModelGetObject(first, VIS_OBJ_CONNECT, &object);
            auto* c = static_cast<vis_Connect*>(object);
            int nn = 0, ne = 0;
            vis_ConnectInq(c, &nn, &ne);
            for (int e = 1; e <= ne; ++e) {
                int feature = 0;
                vis_ConnectElemAssoc(c, VIS_ASSOC_CLASS, 1, &e, &feature);
                cells += feature == 1;
            }
        }
        const std::string out1 = m_dir + "/" + name + ".1.msh";
        const Written a = Write(first, out1);
        EXPECT_EQ(a.code, 0) << reportText();
        EXPECT_EQ(a.cells, cells);
        vdm_DataFunClose(df);
        clearReports();

        vis_Model* second = Load(this, df, out1);
        const Written b = Write(second, m_dir + "/" + name + ".2.msh");
        EXPECT_EQ(b.code, 0) << reportText();
        EXPECT_EQ(b.cells, a.cells);
        EXPECT_EQ(b.faces, a.faces);
        EXPECT_EQ(b.nodes, a.nodes);
        EXPECT_EQ(b.zones, a.zones);
        // Zones are renumbered 1.. on writing, so labels are compared by their kinds; faces by
        // their node cycles and cells (a cell read back may start its node list elsewhere).
        EXPECT_EQ(Kinds(ZoneLabels(b.text)), Kinds(ZoneLabels(a.text)));
        const auto fa = FaceZones(a.text), fb = FaceZones(b.text);
        EXPECT_EQ(fa.size(), fb.size());
        std::size_t total = 0;
        for (const auto& z : fa)
            total += z.second.size();
        EXPECT_EQ(total, static_cast<std::size_t>(a.faces));
        EXPECT_TRUE(fa == fb);
        vdm_DataFunClose(df);
        KitTestEndModel(first);
        KitTestEndModel(second);
        vdm_DataFunEnd(df);
        vdm_FLUENTLibEnd(lib);
        clearReports();
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

} // namespace

} // namespace fluent_writer_test
