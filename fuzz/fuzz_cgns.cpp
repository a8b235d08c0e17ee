// CGNS files through the reader kit's CGNS library. The CGNS library itself reads the file's
// bytes (ADF or HDF5); it is a dependency, not this project's code, and it does not survive
// every damaged file. So the input is no file but a program that writes one through the CGNS
// library: bases, structured and unstructured zones, coordinates under every name, element
// sections of every type with any node numbers, polygon faces and polyhedra with any face
// numbers, 1-to-1 interfaces with any ranges and transforms, periodic data, abutting point
// lists, holes, families, iteration data, descriptive data, units, flow solutions (at vertices,
// cells or elsewhere, with rind planes, fields of any name, now and then an array of a size
// that fits no zone) and further coordinates nodes of moving grids. Whatever the CGNS
// library accepts to write is then opened by the kit's library: every dataset read, every
// further base entered and read, and the file converted as the converter does.
//
// The input: byte 0 the options (1 double coordinates, 2 interfaces kept, 4 fill mode, 8 an
// HDF5 file, 16 a file of CGNS 4: its version node stamped 4.4 and a node of a type version 3.4
// does not know, and a family in a family, added, which the kit reads through links and passes
// over), then operations, each a byte (its code modulo 17) and its parameter bytes; bytes
// past the end read as 0. Zones are numbered in the order made (an operation on "a zone" names
// it by a byte modulo their count, "the last zone" is the one made last). fuzz/seeds.py writes
// seeds in this form.
#include "fuzz/FuzzSupport.h"

#include <cgns_io.h>
#include <cgnslib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/cgns/vdm_CGNSVLib.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/system/vsy_Error.h"

namespace {

void Silent(const char*, int, const char*) {}

struct Bytes
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    int u() { return at < size ? data[at++] : 0; }
    int s() { return static_cast<std::int8_t>(u()); }
    bool more() const { return at < size; }
};

struct ZoneMade
{
    int index;
    bool structured;
    int dim;
    int size[3];
    int vertices;
    int last1to1;
};

// The element types a section may name: every fixed-size type of the library and a few it
// has no row for.
const ElementType_t kTypes[] = {NODE,    BAR_2,   BAR_3,    TRI_3,    TRI_6,    QUAD_4,   QUAD_8,  QUAD_9,
                                TETRA_4, TETRA_10, PYRA_5,  PYRA_13,  PYRA_14,  PENTA_6,  PENTA_15, PENTA_18,
                                HEXA_8,  HEXA_20, HEXA_27,  BAR_4,    TRI_9,    HEXA_64};
const int kNumTypes = sizeof kTypes / sizeof kTypes[0];
const char* const kSectionNames[] = {"s", "fluid", "inlet-1", "wall", "fluid-Pg", "fluid-Ph"};
const char* const kCoordNames[] = {"CoordinateX", "CoordinateY", "CoordinateZ",
                                   "CoordinateR", "CoordinateTheta", "CoordinatePhi"};

constexpr int kMaxBases = 8;

class Program
{
public:
    Program(int fn, Bytes& in) : m_fn(fn), m_in(in) {}

    void run()
    {
        while (m_in.more() && m_ops++ < 200) {
            switch (m_in.u() % 18) {
            case 0: base(); break;
            case 1: structured(); break;
            case 2: unstructured(); break;
            case 3: coordinates(); break;
            case 4: section(); break;
            case 5: polySection(); break;
            case 6: oneToOne(); break;
            case 7: periodic(); break;
            case 8: connectivity(); break;
            case 9: hole(); break;
            case 10: family(); break;
            case 11: iterations(); break;
            case 12: userData(); break;
            case 13: settings(); break;
            case 14: referenceState(); break;
            case 15: solution(); break;
            case 17: boco(); break;
            default: grid(); break;
            }
        }
    }

private:
    int m_fn;
    Bytes& m_in;
    int m_ops = 0;
    int m_base = 0;
    int m_celldim = 3;
    int m_physdim = 3;
    int m_sections = 0;
    std::vector<ZoneMade> m_zones;

    // A section's name: names may repeat within a zone only in the first section; later ones
    // are numbered when their byte says so.
    void Name(char* out, std::size_t size, const char* name)
    {
        if (++m_sections > 1 && m_in.u() % 2)
            std::snprintf(out, size, "%d:%s", m_sections, name);
        else
            std::snprintf(out, size, "%s", name);
    }

    ZoneMade* last() { return m_zones.empty() ? nullptr : &m_zones.back(); }
    ZoneMade* pick() { return m_zones.empty() ? nullptr : &m_zones[static_cast<std::size_t>(m_in.u()) % m_zones.size()]; }

    // At most kMaxBases bases: every further base is entered and read, and a file of many bases
    // costs time on every input without reaching code that a few do not.
    void base()
    {
        m_celldim = 1 + m_in.u() % 3;
        m_physdim = m_celldim + m_in.u() % (4 - m_celldim);
        if (m_base >= kMaxBases)
            return;
        char name[16];
        std::snprintf(name, sizeof name, "B%d", m_base + 1);
        int B = 0;
        if (cg_base_write(m_fn, name, m_celldim, m_physdim, &B) == CG_OK) {
            m_base = B;
            m_zones.clear();
        }
    }

    void zone(bool isStructured, const cgsize_t* size, int dim, int vertices)
    {
        char name[16];
        std::snprintf(name, sizeof name, "Z%02d", static_cast<int>(m_zones.size()) + 1);
        int Z = 0;
        if (m_base == 0 ||
            cg_zone_write(m_fn, m_base, name, size, isStructured ? Structured : Unstructured, &Z) != CG_OK)
            return;
        ZoneMade z{Z, isStructured, dim, {1, 1, 1}, vertices, 0};
        for (int d = 0; d < dim; ++d)
            z.size[d] = static_cast<int>(size[d]);
        m_zones.push_back(z);
    }

    void structured()
    {
        cgsize_t size[9] = {};
        int vertices = 1;
        for (int d = 0; d < m_celldim; ++d) {
            size[d] = 1 + m_in.u() % 6;
            vertices *= static_cast<int>(size[d]);
        }
        for (int d = 0; d < m_celldim; ++d) {
            const int mode = m_in.u();
            size[m_celldim + d] = mode % 4 == 0 ? mode / 4 % (size[d] + 1) : size[d] - 1;
        }
        zone(true, size, m_celldim, vertices);
    }

    void unstructured()
    {
        cgsize_t size[3] = {1 + m_in.u() % 40, m_in.u() % 20, 0};
        zone(false, size, 1, static_cast<int>(size[0]));
    }

    void coordinates()
    {
        ZoneMade* z = last();
        const int kind = m_in.u() % 7;
        const bool single = m_in.u() % 2;
        static const int sets[6][3] = {{0, 1, 2}, {0, 1, -1}, {3, 4, 2}, {3, 4, 5}, {0, 3, 4}, {0, 5, -1}};
        int names[3] = {-1, -1, -1};
        if (kind < 6) {
            for (int k = 0; k < 3; ++k)
                names[k] = sets[kind][k];
        } else {
            for (int k = 0; k < 3; ++k)
                names[k] = m_in.u() % 7 - 1;
        }
        if (!z)
            return;
        for (int k = 0; k < 3; ++k) {
            if (names[k] < 0)
                continue;
            std::vector<double> values(static_cast<std::size_t>(z->vertices));
            std::vector<float> floats(values.size());
            for (std::size_t v = 0; v < values.size(); ++v)
                floats[v] = static_cast<float>(values[v] = m_in.s() * 0.25 + static_cast<double>(v));
            int C = 0;
            cg_coord_write(m_fn, m_base, z->index, single ? RealSingle : RealDouble, kCoordNames[names[k]],
                           single ? static_cast<const void*>(floats.data()) : static_cast<const void*>(values.data()),
                           &C);
        }
    }

    // A node number of the zone, now and then one outside it.
    cgsize_t node(const ZoneMade* z) { return m_in.u() % (z->vertices + 2); }

    void section()
    {
        ZoneMade* z = last();
        const ElementType_t type = kTypes[m_in.u() % kNumTypes];
        const int start = 1 + m_in.u();
        const int count = 1 + m_in.u() % 6;
        const int nbndry = m_in.u() % (count + 1);
        const char* name = kSectionNames[m_in.u() % 6];
        int npe = 0;
        if (!z || z->structured || cg_npe(type, &npe) != CG_OK || npe < 1)
            return;
        std::vector<cgsize_t> data(static_cast<std::size_t>(count * npe));
        for (cgsize_t& n : data)
            n = node(z);
        char unique[40];
        Name(unique, sizeof unique, name);
        int S = 0;
        cg_section_write(m_fn, m_base, z->index, unique, type, start, start + count - 1, nbndry, data.data(), &S);
    }

    void polySection()
    {
        ZoneMade* z = last();
        const int kind = m_in.u() % 3;
        const ElementType_t type = kind == 0 ? MIXED : kind == 1 ? NGON_n : NFACE_n;
        const int start = 1 + m_in.u();
        const int count = 1 + m_in.u() % 6;
        const int nbndry = m_in.u() % (count + 1);
        const char* name = kSectionNames[m_in.u() % 6];
        if (!z || z->structured)
            return;
        std::vector<cgsize_t> data, offsets = {0};
        for (int e = 0; e < count; ++e) {
            if (type == MIXED) {
                const ElementType_t t = kTypes[m_in.u() % kNumTypes];
                int npe = 0;
                cg_npe(t, &npe);
                data.push_back(t);
                for (int k = 0; k < npe; ++k)
                    data.push_back(node(z));
            } else {
                const int n = 1 + m_in.u() % 6;
                for (int k = 0; k < n; ++k)
                    data.push_back(type == NGON_n ? node(z) : m_in.s());
            }
            offsets.push_back(static_cast<cgsize_t>(data.size()));
        }
        char unique[40];
        Name(unique, sizeof unique, name);
        int S = 0;
        cg_poly_section_write(m_fn, m_base, z->index, unique, type, start, start + count - 1, nbndry, data.data(),
                              offsets.data(), &S);
    }

    void oneToOne()
    {
        ZoneMade* z = pick();
        ZoneMade* d = pick();
        cgsize_t range[6] = {1, 1, 1, 1, 1, 1}, donor[6] = {1, 1, 1, 1, 1, 1};
        int transform[3] = {1, 2, 3};
        for (int k = 0; k < 6; ++k)
            range[k] = 1 + m_in.u() % 7;
        for (int k = 0; k < 6; ++k)
            donor[k] = 1 + m_in.u() % 7;
        for (int k = 0; k < 3; ++k)
            transform[k] = m_in.u() % 7 - 3;
        if (!z || !d || !z->structured || !d->structured || z->dim != d->dim)
            return;
        const int dim = z->dim;
        cgsize_t r[6], q[6];
        for (int k = 0; k < dim; ++k) {
            r[k] = range[k], r[dim + k] = range[3 + k];
            q[k] = donor[k], q[dim + k] = donor[3 + k];
        }
        char name[16], dname[16];
        std::snprintf(name, sizeof name, "I%d", m_ops);
        std::snprintf(dname, sizeof dname, "Z%02d", static_cast<int>(d - m_zones.data()) + 1);
        int I = 0;
        if (cg_1to1_write(m_fn, m_base, z->index, name, dname, r, q, transform, &I) == CG_OK)
            z->last1to1 = I;
    }

    void periodic()
    {
        ZoneMade* z = pick();
        float values[9];
        for (float& v : values)
            v = static_cast<float>(m_in.s()) * 0.5f;
        if (z && z->last1to1)
            cg_1to1_periodic_write(m_fn, m_base, z->index, z->last1to1, values, values + 3, values + 6);
    }

    void points(const ZoneMade* z, bool range, int n, std::vector<cgsize_t>& out)
    {
        for (int p = 0; p < (range ? 2 : n); ++p)
            for (int k = 0; k < z->dim; ++k)
                out.push_back(1 + m_in.u() % (z->size[k] + 1));
    }

    void connectivity()
    {
        ZoneMade* z = pick();
        ZoneMade* d = pick();
        const bool range = m_in.u() % 2;
        const bool drange = m_in.u() % 2;
        const int n = 1 + m_in.u() % 6;
        if (!z || !d)
            return;
        std::vector<cgsize_t> mine, theirs;
        points(z, range, n, mine);
        points(d, drange, range ? 2 : n, theirs);
        char name[16], dname[16];
        std::snprintf(name, sizeof name, "C%d", m_ops);
        std::snprintf(dname, sizeof dname, "Z%02d", static_cast<int>(d - m_zones.data()) + 1);
        int I = 0;
        cg_conn_write(m_fn, m_base, z->index, name, Vertex, Abutting1to1, range ? PointRange : PointList,
                      static_cast<cgsize_t>(mine.size() / z->dim), mine.data(), dname,
                      d->structured ? Structured : Unstructured, drange ? PointRangeDonor : PointListDonor, Integer,
                      static_cast<cgsize_t>(theirs.size() / d->dim), theirs.data(), &I);
    }

    void hole()
    {
        ZoneMade* z = last();
        const bool vertex = m_in.u() % 2;
        const bool range = m_in.u() % 2;
        const int sets = 1 + m_in.u() % 3;
        if (!z)
            return;
        std::vector<cgsize_t> p;
        for (int s = 0; s < (range ? sets : 1); ++s)
            points(z, range, 1 + m_in.u() % 4, p);
        char name[16];
        std::snprintf(name, sizeof name, "H%d", m_ops);
        int I = 0;
        cg_hole_write(m_fn, m_base, z->index, name, vertex ? Vertex : CellCenter, range ? PointRange : PointList,
                      range ? sets : 1, static_cast<cgsize_t>(p.size() / z->dim), p.data(), &I);
    }

    // A boundary condition of the last zone: its type, point set and location, its points
    // (which may lie outside the zone), and a Dirichlet or Neumann data set of one array.
    void boco()
    {
        static const PointSetType_t sets[] = {PointList, PointRange, ElementList, ElementRange};
        static const GridLocation_t locations[] = {Vertex,      CellCenter,  FaceCenter, IFaceCenter,
                                                   JFaceCenter, KFaceCenter, EdgeCenter};
        static const char* const arrays[] = {"Temperature", "VelocityX", "VelocityY", "PressureZ"};
        ZoneMade* z = last();
        const int bctype = m_in.u() % 27;
        const PointSetType_t set = sets[m_in.u() % 4];
        const GridLocation_t location = locations[m_in.u() % 7];
        const int n = 1 + m_in.u() % 6;
        const int data = m_in.u() % 3;
        const int array = m_in.u() % 4;
        if (!z)
            return;
        const bool range = set == PointRange || set == ElementRange;
        std::vector<cgsize_t> p;
        const bool elements = set == ElementList || set == ElementRange;
        for (int q = 0; q < (range ? 2 : n); ++q)
            for (int k = 0; k < (elements ? 1 : z->dim); ++k)
                p.push_back(1 + m_in.u() % (z->size[k] + 1));
        char name[16];
        std::snprintf(name, sizeof name, "B%d", m_ops);
        int BC = 0;
        const cgsize_t npnts = static_cast<cgsize_t>(p.size()) / (elements ? 1 : z->dim);
        // The library copies a whole index (the zone's dimension of values) per point of an
        // element set too: the points are padded so that it reads inside them.
        if (elements)
            p.resize(static_cast<size_t>(npnts) * static_cast<size_t>(z->dim), 1);
        if (cg_boco_write(m_fn, m_base, z->index, name, static_cast<BCType_t>(bctype), set, npnts, p.data(), &BC) !=
            CG_OK)
            return;
        if (!elements)
            cg_boco_gridlocation_write(m_fn, m_base, z->index, BC, location);
        if (bctype == FamilySpecified && cg_goto(m_fn, m_base, "Zone_t", z->index, "ZoneBC_t", 1, "BC_t", BC, "end") == CG_OK)
            cg_famname_write("F1");
        int D = 0;
        if (data == 0 || cg_dataset_write(m_fn, m_base, z->index, BC, "D", BCWall, &D) != CG_OK ||
            cg_bcdata_write(m_fn, m_base, z->index, BC, D, data == 1 ? Dirichlet : Neumann) != CG_OK ||
            cg_goto(m_fn, m_base, "Zone_t", z->index, "ZoneBC_t", 1, "BC_t", BC, "BCDataSet_t", D, "BCData_t",
                    data == 1 ? Dirichlet : Neumann, "end") != CG_OK)
            return;
        std::vector<float> values(static_cast<std::size_t>(npnts));
        for (float& v : values)
            v = static_cast<float>(m_in.u() % 7);
        cg_array_write(arrays[array], RealSingle, 1, &npnts, values.data());
    }

    void family()
    {
        const int bctype = m_in.u() % 27;
        char name[16];
        std::snprintf(name, sizeof name, "F%d", m_ops);
        int F = 0, BC = 0;
        if (m_base && cg_family_write(m_fn, m_base, name, &F) == CG_OK)
            cg_fambc_write(m_fn, m_base, F, "bc", static_cast<BCType_t>(bctype), &BC);
    }

    void iterations()
    {
        const int steps = 1 + m_in.u() % 4;
        const int times = steps - 1 + m_in.u() % 3;
        ZoneMade* z = last();
        if (!m_base || cg_biter_write(m_fn, m_base, "BaseIterativeData", steps) != CG_OK ||
            cg_goto(m_fn, m_base, "BaseIterativeData_t", 1, "end") != CG_OK)
            return;
        std::vector<double> values(static_cast<std::size_t>(times > 0 ? times : 1), 0.5);
        const cgsize_t n = times;
        if (times > 0)
            cg_array_write("TimeValues", RealDouble, 1, &n, values.data());
        if (!z || cg_ziter_write(m_fn, m_base, z->index, "ZoneIterativeData") != CG_OK ||
            cg_goto(m_fn, m_base, "Zone_t", z->index, "ZoneIterativeData_t", 1, "end") != CG_OK)
            return;
        std::string text;
        for (int s = 0; s < steps; ++s) {
            char column[33];
            std::snprintf(column, sizeof column, "%-32s", s % 2 ? "FlowSolution" : "Solution 10 0 0");
            text += column;
        }
        const cgsize_t dims[2] = {32, steps};
        cg_array_write(m_in.u() % 2 ? "FlowSolutionPointers" : "GridCoordinatesPointers", Character, 2, dims,
                       text.data());
    }

    // An array at the node cg_goto went to, of any type and up to two dimensions.
    void array(const char* name)
    {
        static const DataType_t types[] = {Integer, RealSingle, RealDouble, Character};
        const DataType_t type = types[m_in.u() % 4];
        const int ndim = 1 + m_in.u() % 2;
        const cgsize_t dims[2] = {1 + m_in.u() % 5, 1 + m_in.u() % 3};
        const std::size_t count = static_cast<std::size_t>(dims[0] * (ndim > 1 ? dims[1] : 1));
        std::vector<double> values(count, m_in.s());
        std::vector<float> floats(count, static_cast<float>(values[0]));
        std::vector<int> ints(count, static_cast<int>(values[0]));
        std::string chars(count, 'a');
        const void* data = type == Integer      ? static_cast<const void*>(ints.data())
                           : type == RealSingle ? static_cast<const void*>(floats.data())
                           : type == RealDouble ? static_cast<const void*>(values.data())
                                                : static_cast<const void*>(chars.data());
        cg_array_write(name, type, ndim, dims, data);
    }

    void userData()
    {
        ZoneMade* z = m_in.u() % 2 ? last() : nullptr;
        if (!m_base)
            return;
        const int rc = z ? cg_goto(m_fn, m_base, "Zone_t", z->index, "end") : cg_goto(m_fn, m_base, "end");
        char name[16];
        std::snprintf(name, sizeof name, "U%d", m_ops);
        if (rc != CG_OK || cg_user_data_write(name) != CG_OK)
            return;
        int n = 0;
        cg_nuser_data(&n);
        const int at = z ? cg_goto(m_fn, m_base, "Zone_t", z->index, "UserDefinedData_t", n, "end")
                         : cg_goto(m_fn, m_base, "UserDefinedData_t", n, "end");
        if (at == CG_OK)
            array("Values");
    }

    void settings()
    {
        const int units[5] = {m_in.u() % 7, m_in.u() % 8, m_in.u() % 4, m_in.u() % 7, m_in.u() % 5};
        const int simulation = m_in.u() % 5;
        const int governing = m_in.u() % 9;
        const int model = m_in.u() % 36;
        if (!m_base || cg_goto(m_fn, m_base, "end") != CG_OK)
            return;
        cg_units_write(static_cast<MassUnits_t>(units[0]), static_cast<LengthUnits_t>(units[1]),
                       static_cast<TimeUnits_t>(units[2]), static_cast<TemperatureUnits_t>(units[3]),
                       static_cast<AngleUnits_t>(units[4]));
        cg_simulation_type_write(m_fn, m_base, static_cast<SimulationType_t>(simulation));
        if (cg_goto(m_fn, m_base, "end") == CG_OK && cg_equationset_write(m_physdim) == CG_OK &&
            cg_goto(m_fn, m_base, "FlowEquationSet_t", 1, "end") == CG_OK) {
            cg_governing_write(static_cast<GoverningEquationsType_t>(governing));
            cg_model_write("GasModel_t", static_cast<ModelType_t>(model));
            cg_model_write("TurbulenceModel_t", static_cast<ModelType_t>(model));
        }
        const float point[2] = {0, 0}, axis[2] = {1, 0};
        if (m_physdim == 2)
            cg_axisym_write(m_fn, m_base, point, axis);
    }

    // Room for the values of any field or coordinate of the zone, rind planes included: the
    // CGNS library takes as many as the zone's sizes say.
    std::vector<double> room(const ZoneMade* z)
    {
        std::size_t n = 1;
        for (int d = 0; d < 3; ++d)
            n *= static_cast<std::size_t>(z->size[d] + 2);
        n = n < 64 ? 64 : n;
        std::vector<double> values(n);
        for (std::size_t k = 0; k < n; ++k)
            values[k] = 0.5 * static_cast<double>(k);
        return values;
    }

    void solution()
    {
        static const char* const kSolutions[] = {"FlowSolution", "Solution 10 0 0", "Solution 20 0 0", "A", "B"};
        static const char* const kFields[] = {"Pressure",   "VelocityX",     "VelocityY",    "MomentumR",
                                              "MomentumTheta", "MomentumZ",   "VelocityPhi",  "SecTopStress",
                                              "Sec2Density", "MyValue",      "StressXY",     "Pressure_TOT",
                                              "X",          "Total Pressure", "StressRTheta", "Density"};
        static const GridLocation_t kLocations[] = {Vertex, CellCenter, FaceCenter};
        ZoneMade* z = last();
        const char* name = kSolutions[m_in.u() % 5];
        const GridLocation_t location = kLocations[m_in.u() % 3];
        const int rind = m_in.u() % 3;
        const int nfields = 1 + m_in.u() % 4;
        int fields[4];
        for (int& f : fields)
            f = m_in.u() % 16;
        const int wrong = m_in.u() % 5;
        if (!z)
            return;
        int S = 0;
        if (cg_sol_write(m_fn, m_base, z->index, name, location, &S) != CG_OK)
            return;
        if (rind > 0 && cg_goto(m_fn, m_base, "Zone_t", z->index, "FlowSolution_t", S, "end") == CG_OK) {
            int planes[6] = {0, 0, 0, 0, 0, 0};
            planes[0] = 1, planes[1] = rind - 1;
            cg_rind_write(planes);
        }
        for (int k = 0; k < nfields; ++k) {
            const std::vector<double> values = room(z);
            int F = 0;
            if (k == 0 && wrong == 0) {
                // An array under the solution whose size fits no zone.
                const cgsize_t n = 1 + m_in.u() % 3;
                if (cg_goto(m_fn, m_base, "Zone_t", z->index, "FlowSolution_t", S, "end") == CG_OK)
                    cg_array_write(kFields[fields[k]], RealDouble, 1, &n, values.data());
                continue;
            }
            cg_field_write(m_fn, m_base, z->index, S, RealDouble, kFields[fields[k]], values.data(), &F);
        }
    }

    // A further coordinates node of the last zone (moving grids), now and then of a wrong size.
    void grid()
    {
        ZoneMade* z = last();
        const int which = m_in.u() % 3;
        const int wrong = m_in.u() % 4;
        if (!z)
            return;
        char name[16];
        std::snprintf(name, sizeof name, "%s", which == 0 ? "GridCoordinates" : which == 1 ? "Moved" : "Other");
        int G = 0;
        if (cg_grid_write(m_fn, m_base, z->index, name, &G) != CG_OK)
            return;
        static const char* const names[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
        const std::vector<double> values = room(z);
        // The CGNS library wants arrays of the zone's vertex sizes; a wrong one is refused when the
        // file is opened, or (a single value for a zone of one) read.
        cgsize_t dims[3] = {z->size[0], z->size[1], z->size[2]};
        if (wrong == 0)
            dims[0] = 1;
        for (int k = 0; k < 3; ++k)
            if (cg_goto(m_fn, m_base, "Zone_t", z->index, "GridCoordinates_t", G, "end") == CG_OK)
                cg_array_write(names[k], RealDouble, z->structured ? z->dim : 1, dims, values.data());
    }

    void referenceState()
    {
        if (!m_base || cg_goto(m_fn, m_base, "end") != CG_OK || cg_state_write("reference") != CG_OK ||
            cg_goto(m_fn, m_base, "ReferenceState_t", 1, "end") != CG_OK)
            return;
        cg_descriptor_write("Note", "a note");
        array("Mach");
        int n = 0;
        cg_narrays(&n);
        if (n > 0 && cg_goto(m_fn, m_base, "ReferenceState_t", 1, "DataArray_t", n, "end") == CG_OK) {
            const float exponents[5] = {1, -3, 0, 0, 0};
            cg_exponents_write(RealSingle, exponents);
        }
    }
};

// Opens the file with the kit's library: every dataset read, every further base entered.
void ReadAll(const std::string& path, int options, int fill)
{
    vdm_CGNSVLib* lib = vdm_CGNSVLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_CGNSVLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, options);
        vdm_DataFunSetMode(df, 1, fill);
        vdm_DataFunOpen(df, 0, path.c_str(), VDM_CGNSVLIB_TYPE);
        if (vdm_DataFunError(df) == 0) {
            fuzz::readAllDatasets(df);
            for (int z = 0; z <= lib->numzones + 1; ++z)
                for (int number : {-1, 0, 1, 2, 7, 1000})
                    vdm_CGNSVLib_ZoneElement(lib, z, number);
            int count = 0;
            vdm_DataFunGetNumDatasets(df, &count);
            for (int d = 0; d < count; ++d) {
                vdm_DataFunLibDataset(df, 1, d);
                if (vdm_DataFunError(df) == 0)
                    fuzz::readAllDatasets(df);
                vdm_DataFunLibDataset(df, 2, d);
                vdm_DataFunError(df);
            }
            vdm_DataFunClose(df);
        }
        vdm_DataFunError(df);
    }
    vdm_CGNSVLibEnd(lib);
    vdm_DataFunEnd(df);
}

// Makes the written file one of CGNS 4.4 (bit 16 of the options): its version node stamped, a
// node of a later type and a family within a family under its first base.
void StampVersion4(const std::string& path)
{
    int fh = 0;
    if (cgio_open_file(path.c_str(), CGIO_MODE_MODIFY, CGIO_FILE_NONE, &fh) != CGIO_ERR_NONE)
        return;
    double root = 0, id = 0;
    const float version = 4.4f;
    if (cgio_get_root_id(fh, &root) == CGIO_ERR_NONE &&
        cgio_get_node_id(fh, root, "CGNSLibraryVersion", &id) == CGIO_ERR_NONE)
        cgio_write_all_data(fh, id, &version);
    int count = 0;
    double first = 0;
    if (cgio_number_children(fh, root, &count) == CGIO_ERR_NONE) {
        double ids[8];
        int got = 0;
        cgio_children_ids(fh, root, 1, count < 8 ? count : 8, &got, ids);
        for (int k = 0; k < got; ++k) {
            char label[CGIO_MAX_LABEL_LENGTH + 1] = "";
            if (first == 0 && cgio_get_label(fh, ids[k], label) == CGIO_ERR_NONE &&
                std::string(label) == "CGNSBase_t")
                first = ids[k];
        }
    }
    // Labels of their full size: the HDF5 layer writes that many bytes from the text given.
    const char particles[CGIO_MAX_LABEL_LENGTH + 1] = "ParticleZone_t";
    const char familyLabel[CGIO_MAX_LABEL_LENGTH + 1] = "Family_t";
    if (first != 0 && cgio_create_node(fh, first, "Particles", &id) == CGIO_ERR_NONE) {
        cgio_set_label(fh, id, particles);
        double family = 0;
        if (cgio_create_node(fh, first, "Outer", &family) == CGIO_ERR_NONE &&
            cgio_set_label(fh, family, familyLabel) == CGIO_ERR_NONE &&
            cgio_create_node(fh, family, "Inner", &id) == CGIO_ERR_NONE)
            cgio_set_label(fh, id, familyLabel);
    }
    cgio_close_file(fh);
}

} // namespace

// Leaks inside the CGNS library itself, found by this target: a file whose base, base iteration
// data, reference state or flow solution the library cannot read loses the list of their child
// nodes in cg_open (the lists cgi_get_nodes makes; a file left open would show the library's
// other structures).
// The library is built without frame pointers: its leaks are told apart by full stacks.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:cgi_read_biter\nleak:cgi_read_state\nleak:cgi_get_nodes\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    // The node tree is opened in this process: the sanitizers see what is done there.
    vdm_CGNSVLib_IsolateOpen = 0;
    fuzz::clearScratch();
    Bytes in{data, size};
    const int options = in.u();
    const std::string path = fuzz::scratchPath("m.cgns");
    int fn = 0;
    vdm_CGNSVLib_Configure(nullptr); // the CGNS library kept quiet while writing too
    if (cg_set_file_type((options & 8) ? CG_FILE_HDF5 : CG_FILE_ADF) != CG_OK ||
        cg_open(path.c_str(), CG_MODE_WRITE, &fn) != CG_OK)
        return 0;
    Program(fn, in).run();
    cg_close(fn);
    if (options & 16)
        StampVersion4(path);
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    ReadAll(path, ((options & 1) ? VDM_CGNSVLIB_OPT_DOUBLE : 0) | ((options & 2) ? VDM_CGNSVLIB_OPT_KEEPINTERFACES : 0),
            (options & 4) ? 1 : 0);
    vsy_ErrorSetHandler(previous);
    fuzz::convert(path);
    return 0;
}
