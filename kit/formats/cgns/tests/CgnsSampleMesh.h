#pragma once
// The CGNS files of the test data read by the tests themselves through the CGNS library: the
// zones of the first base (sizes, cartesian coordinates, 1-to-1 interfaces), the number of
// nodes a merge across the interfaces gives and the values of solution fields. Shared by the library's tests and the converter's
// end-to-end tests; header only.
#include <cgnslib.h>

#include <array>
#include <cstdlib>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace cgnssample {

// A zone of a file's first base: its vertices (cartesian coordinates), its vertex sizes and, for
// structured zones, its 1-to-1 interfaces. Empty when the file cannot be read.
struct Zone
{
    std::string name;
    bool structured = false;
    std::vector<int> size;
    std::vector<std::array<double, 3>> xyz;
    struct Interface
    {
        std::string donor;
        std::vector<cgsize_t> range, donorRange;
        std::vector<int> transform;
    };
    std::vector<Interface> interfaces;
};

inline std::vector<Zone> ReadZones(const std::string& file)
{
    std::vector<Zone> zones;
    int fn = 0;
    if (cg_open(file.c_str(), CG_MODE_READ, &fn) != CG_OK)
        return zones;
    int nzones = 0;
    cg_nzones(fn, 1, &nzones);
    for (int z = 1; z <= nzones; ++z) {
        Zone zone;
        char name[33];
        cgsize_t size[9];
        cg_zone_read(fn, 1, z, name, size);
        zone.name = name;
        ZoneType_t type;
        cg_zone_type(fn, 1, z, &type);
        zone.structured = type == Structured;
        int dim = 1;
        cg_index_dim(fn, 1, z, &dim);
        cgsize_t count = 1, rmin[3] = {1, 1, 1}, rmax[3] = {1, 1, 1};
        for (int d = 0; d < dim; ++d) {
            zone.size.push_back(size[d]);
            count *= size[d];
            rmax[d] = size[d];
        }
        std::vector<double> v[3];
        const char* names[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
        for (int k = 0; k < 3; ++k) {
            v[k].resize(static_cast<std::size_t>(count));
            if (cg_coord_read(fn, 1, z, names[k], RealDouble, rmin, rmax, v[k].data()) != CG_OK) {
                cg_close(fn);
                return {};
            }
        }
        for (cgsize_t i = 0; i < count; ++i)
            zone.xyz.push_back({v[0][i], v[1][i], v[2][i]});
        int n = 0;
        cg_n1to1(fn, 1, z, &n);
        for (int i = 1; i <= n; ++i) {
            Zone::Interface f;
            char cname[33], donor[33];
            cgsize_t range[6], drange[6];
            int transform[3];
            cg_1to1_read(fn, 1, z, i, cname, donor, range, drange, transform);
            f.donor = donor;
            f.range.assign(range, range + 6);
            f.donorRange.assign(drange, drange + 6);
            f.transform.assign(transform, transform + 3);
            zone.interfaces.push_back(f);
        }
        zones.push_back(zone);
    }
    cg_close(fn);
    return zones;
}

// The values of field `name` of solution s of zone z of the first base, in the zone's order
// (the solution's whole array, rind planes included); empty when it cannot be read.
inline std::vector<double> ReadField(const std::string& file, int z, int s, const char* name)
{
    std::vector<double> values;
    int fn = 0;
    if (cg_open(file.c_str(), CG_MODE_READ, &fn) != CG_OK)
        return values;
    char array[33];
    DataType_t type;
    int ndim = 0;
    cgsize_t dims[12] = {};
    int narrays = 0;
    if (cg_goto(fn, 1, "Zone_t", z, "FlowSolution_t", s, "end") == CG_OK && cg_narrays(&narrays) == CG_OK)
        for (int a = 1; a <= narrays; ++a) {
            if (cg_array_info(a, array, &type, &ndim, dims) != CG_OK || std::string(array) != name)
                continue;
            cgsize_t count = 1;
            for (int d = 0; d < ndim; ++d)
                count *= dims[d];
            values.resize(static_cast<std::size_t>(count));
            if (cg_array_read_as(a, RealDouble, values.data()) != CG_OK)
                values.clear();
            break;
        }
    cg_close(fn);
    return values;
}

// Union-find over the vertices of all zones, joined by every 1-to-1 interface (both sides'
// points walked together by the interface's transform); the number of classes.
inline int MergedNodes(const std::vector<Zone>& zones)
{
    std::vector<int> first(zones.size() + 1, 0);
    std::map<std::string, std::size_t> index;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        first[z + 1] = first[z] + static_cast<int>(zones[z].xyz.size());
        index[zones[z].name] = z;
    }
    std::vector<int> parent(static_cast<std::size_t>(first.back()));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int a) {
        while (parent[a] != a)
            a = parent[a] = parent[parent[a]];
        return a;
    };
    auto vertex = [&](std::size_t z, const cgsize_t* p) {
        std::vector<int> s = zones[z].size;
        s.resize(3, 1);
        return first[z] + static_cast<int>((p[0] - 1) + (p[1] - 1) * s[0] + (p[2] - 1) * s[0] * s[1]);
    };
    for (std::size_t z = 0; z < zones.size(); ++z)
        for (const Zone::Interface& f : zones[z].interfaces) {
            const std::size_t d = index.at(f.donor);
            cgsize_t p[3], q[3];
            for (p[2] = f.range[2]; p[2] <= f.range[5]; ++p[2])
                for (p[1] = f.range[1]; p[1] <= f.range[4]; ++p[1])
                    for (p[0] = f.range[0]; p[0] <= f.range[3]; ++p[0]) {
                        for (int k = 0; k < 3; ++k)
                            q[k] = f.donorRange[k];
                        for (int k = 0; k < 3; ++k) {
                            const int t = std::abs(f.transform[k]) - 1;
                            q[t] += (f.transform[k] < 0 ? -1 : 1) * (p[k] - f.range[k]);
                        }
                        parent[find(vertex(z, p))] = find(vertex(d, q));
                    }
        }
    int classes = 0;
    for (int v = 0; v < first.back(); ++v)
        classes += find(v) == v;
    return classes;
}

} // namespace cgnssample
