// Standard bar and beam cross-sections (vdm_NASFilSection.h). Each row names its section,
// the kit's section type, the values one station holds, the angle and how the kit's
// dimensions and stress points follow from the card's DIMs. Stress points are (y, z)
// pairs of C, D, E, F, most of them at half a dimension (k = 1/2) from the centre.
#include "kit/formats/nastran/vdm_NASFilSection.h"

#include <cstring>

namespace {

constexpr double k = 0.5;

// From DIM1 .. DIM12 of the card (index 1 .. 12) to the kit's D0 .. D9 and the points.
typedef void (*Convert)(const double* dim, double* d, double* p);

struct Row
{
    const char* name;
    int type;
    int count;
    double angle;
    Convert convert;
};

void Set(double* p, double cy, double cz, double dy, double dz, double ey, double ez, double fy, double fz)
{
    const double v[8] = {cy, cz, dy, dz, ey, ez, fy, fz};
    std::memcpy(p, v, sizeof v);
}

// The points of the corners of a rectangle of half widths (a, b): C (a, b), D (-a, b),
// E (-a, -b), F (a, -b).
void Corners(double* p, double a, double b)
{
    Set(p, a, b, -a, b, -a, -b, a, -b);
}

// Circular sections: on the axes at the radius.
void Axes(double* p, double r)
{
    Set(p, r, 0.0, 0.0, r, -r, 0.0, 0.0, -r);
}

// I-like sections: C (kD0, -kD2), D (kD1, kD2), E (-kD1, kD2), F (-kD0, fz).
void Flanges(const double* d, double* p, double fz)
{
    Set(p, k * d[0], -k * d[2], k * d[1], k * d[2], -k * d[1], k * d[2], -k * d[0], fz);
}

// I1, CHAN1 and Z: flange widths DIM1 + DIM2, depth DIM4, web parts (DIM4 - DIM3) / 2, DIM2.
void FlangedDims(const double* m, double* d)
{
    d[0] = d[1] = m[1] + m[2];
    d[2] = m[4];
    d[3] = d[4] = (m[4] - m[3]) / 2.0;
    d[5] = m[2];
}

const Row kRows[VDM_NASFIL_SECTIONTYPES] = {
    {"ROD", 5, 2, 0.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[1];
         Axes(p, d[0]);
     }},
    {"TUBE", 6, 3, 0.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[1];
         d[1] = m[1] - m[2];
         Axes(p, d[0]);
     }},
    {"L", 3, 5, 0.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[2], d[1] = m[1], d[2] = m[4], d[3] = m[3];
         Set(p, k * d[0], d[2] - k * d[1], -k * d[0], k * d[1], -k * d[0], -k * d[1], k * d[0], -k * d[1]);
     }},
    {"CROSS", 17, 5, 0.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[3], d[1] = m[1] + m[2], d[2] = m[4], d[3] = m[2];
         Set(p, k * d[0], 0.0, 0.0, k * d[1], -k * d[0], 0.0, 0.0, -k * d[1]);
     }},
    {"HAT1", 19, 6, 270.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[1], d[1] = m[3], d[2] = m[2] - m[5], d[3] = m[5], d[4] = d[5] = d[6] = m[4];
         Set(p, k * d[0], -k * d[2] - d[3], -k * d[0], -k * d[2] - d[3], k * d[1], k * d[2], -k * d[1], k * d[2]);
     }},
    {"HAT", 16, 5, 270.0,
     [](const double* m, double* d, double* p) {
         d[0] = 2.0 * m[4] + m[3], d[1] = m[3], d[2] = m[1], d[3] = d[4] = d[5] = m[2];
         Set(p, -k * d[1], k * d[2], -k * d[0], k * d[3] - k * d[2], k * d[0], k * d[3] - k * d[2], k * d[1],
             k * d[2]);
     }},
    {"I1", 4, 5, 90.0,
     [](const double* m, double* d, double* p) {
         FlangedDims(m, d);
         Flanges(d, p, -k * d[2]);
     }},
    {"I", 4, 7, 90.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[3], d[1] = m[2], d[2] = m[1], d[3] = m[6], d[4] = m[5], d[5] = m[4];
         Flanges(d, p, -k * d[2]);
     }},
    {"T1", 11, 5, 0.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[1], d[1] = m[2] + m[3], d[2] = m[3], d[3] = m[4];
         Set(p, 0.0, k * d[1], -k * d[0], k * d[1], 0.0, -k * d[1], k * d[0], k * d[1]);
     }},
    {"T", 11, 5, 270.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[1], d[1] = m[2], d[2] = m[3], d[3] = m[4];
         Set(p, 0.0, k * d[1], -k * d[0], k * d[1], 0.0, -k * d[1], k * d[0], k * d[1]);
     }},
    {"T2", 11, 5, 90.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[1], d[1] = m[2], d[2] = m[3], d[3] = m[4];
         Set(p, k * d[3], -k * d[1], k * d[0], k * d[1], -k * d[0], k * d[1], -k * d[3], -k * d[1]);
     }},
    {"CHAN1", 13, 5, 90.0,
     [](const double* m, double* d, double* p) {
         FlangedDims(m, d);
         Flanges(d, p, k * d[2]);
     }},
    {"CHAN2", 13, 5, 0.0,
     [](const double* m, double* d, double* p) {
         d[0] = d[1] = m[3], d[2] = m[4], d[3] = d[4] = m[1], d[5] = m[2];
         Set(p, k * d[1], k * d[2], -k * d[1], k * d[2], -k * d[0], -k * d[2], k * d[0], -k * d[2]);
     }},
    {"CHAN", 13, 5, 90.0,
     [](const double* m, double* d, double* p) {
         d[0] = d[1] = m[1], d[2] = m[2], d[3] = d[4] = m[4], d[5] = m[3];
         Flanges(d, p, k * d[2]);
     }},
    {"BOX1", 2, 7, 0.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[2], d[1] = m[1], d[2] = m[6], d[3] = m[5], d[4] = m[4], d[5] = m[3];
         Corners(p, k * d[0], k * d[1]);
     }},
    {"BOX", 2, 5, 0.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[2], d[1] = m[1], d[2] = d[3] = m[4], d[4] = d[5] = m[3];
         Corners(p, k * d[0], k * d[1]);
     }},
    {"DBOX", 18, 13, 90.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[3], d[1] = m[1] - m[3], d[2] = m[12], d[3] = m[8], d[4] = m[7], d[5] = m[10], d[6] = m[9],
         d[7] = m[4], d[8] = m[5], d[9] = m[6];
         const double y = k * (d[0] + d[1]);
         Set(p, y, -k * d[2], y, k * d[2], -y, k * d[2], -y, -k * d[2]);
     }},
    {"BAR", 8, 3, 0.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[2], d[1] = m[1];
         Corners(p, k * d[0], k * d[1]);
     }},
    {"HEXA", 22, 4, 90.0,
     [](const double* m, double* d, double* p) {
         d[0] = m[2], d[1] = m[3], d[2] = m[1];
         Set(p, 0.0, -k * d[1], 0.0, k * d[1], k * d[0], 0.0, -k * d[0], 0.0);
     }},
    {"H", 4, 5, 0.0,
     [](const double* m, double* d, double* p) {
         d[0] = d[1] = m[3], d[2] = m[1] + m[2], d[3] = d[4] = m[2] / 2.0, d[5] = m[4];
         Set(p, k * d[1], k * d[2], -k * d[1], k * d[2], -k * d[0], -k * d[2], k * d[0], -k * d[2]);
     }},
    {"Z", 12, 5, 90.0,
     [](const double* m, double* d, double* p) {
         FlangedDims(m, d);
         Set(p, k * d[5], -k * d[2], d[1] - k * d[5], k * d[2], -k * d[5], k * d[2], k * d[5] - d[0], k * d[2]);
     }},
};

} // namespace

void vdm_NASFil_SectionDims(const double* values, int length, const char* name, int base, vdm_NASFilSection* out)
{
    *out = vdm_NASFilSection{};
    out->type = -1;
    const Row* row = nullptr;
    for (const Row& r : kRows)
        if (name && std::strcmp(name, r.name) == 0)
            row = &r;
    if (!row)
        return;
    auto at = [&](long long position) {
        return values && position >= 0 && position < length ? values[position] : 0.0;
    };
    // Every row reads at most DIM12; unused DIMs stay 0.
    double dim[13];
    for (int i = 0; i < 13; ++i)
        dim[i] = i < row->count ? at(i) : 0.0;
    row->convert(dim, out->dims, out->points);
    out->type = row->type;
    out->count = row->count;
    out->angle = row->angle;
    out->nsm = at(static_cast<long long>(base) + row->count);
}

void vdm_NASFil_SectionEnds(const vdm_NASFilSection* a, const vdm_NASFilSection* b,
                            double dims[2 * VDM_NASFIL_SECTIONVALUES], double nsm[2], double points[16])
{
    for (int k = 0; k < 2 * VDM_NASFIL_SECTIONVALUES; ++k)
        dims[k] = 0.0;
    std::memcpy(dims, a->dims, sizeof a->dims);
    std::memcpy(dims + VDM_NASFIL_SECTIONVALUES, b->dims, sizeof b->dims);
    nsm[0] = a->nsm;
    nsm[1] = b->nsm;
    for (int p = 0; p < 4; ++p) {
        points[4 * p] = a->points[2 * p];
        points[4 * p + 1] = a->points[2 * p + 1];
        points[4 * p + 2] = b->points[2 * p];
        points[4 * p + 3] = b->points[2 * p + 1];
    }
}

const char* vdm_NASFil_SectionName(int n)
{
    return n >= 0 && n < VDM_NASFIL_SECTIONTYPES ? kRows[n].name : nullptr;
}
