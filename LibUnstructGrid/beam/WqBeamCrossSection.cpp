/*
 * Stores beam cross-section parameters and turns a beam between two nodes into a triangle surface.
 * SetParameters unpacks a flat float array (two offsets, then the shape's values) into m_offsetY,
 * m_offsetZ, m_values and, for the L and channel, m_orientation; the getters, Scale and the name
 * list read these back. Plate shapes describe the section as quadrilaterals that TessellatePlates
 * sweeps along the beam, while round shapes build rings and tubes along local +z that RoundFrame
 * places on the beam. Both paths append through Emit and tag each vertex with the node index of
 * its end.
 */
#include "LibUnstructGrid/beam/WqBeamCrossSection.h"

#include <cmath>
#include <new>

namespace {

// Both tables are read by m_type, so row i lists the values of type i in the order SetParameters
// stores them; the two offsets come first and are not counted.
const int kShapeParameterCounts[9] = {6, 2, 5, 1, 5, 5, 3, 8, 2};

const char* const kNames[9][8] = {
    {"Height", "WidthTop", "ThicknessTop", "ThicknessWeb", "WidthBottom", "ThicknessBottom"},
    {"OuterDiameter", "Thickness"},
    {"Height", "Width", "ThicknessTop", "ThicknessWebs", "ThicknessBottom"},
    {"OuterDiameter"},
    {"Height", "Width", "ThicknessWeb", "ThicknessFlange", "Orientation"},
    {"Height", "Width", "ThicknessWeb", "ThicknessFlange", "Orientation"},
    {"Height", "WidthTop", "WidthBottom"},
    {"Height", "ThicknessWeb", "WidthTop", "WidthTopPos", "ThicknessTop", "WidthBottom", "WidthBottomPos",
     "ThicknessBottom"},
    {"OuterDiameter1", "OuterDiameter2"},
};

// For these two types the last shape parameter is an orientation flag, kept as an int in
// m_orientation and never scaled.
bool HasOrientation(int type) { return type == WQ_BEAM_L || type == WQ_BEAM_CHANNEL; }

WqVector Cross(const WqVector& a, const WqVector& b)
{
    return WqVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

WqVector Normalized(const WqVector& v)
{
    const double sq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(sq > 1e-60))
        return WqVector(0, 0, 0);
    const double l = std::sqrt(sq);
    return WqVector(v.x / l, v.y / l, v.z / l);
}

using Vec3f = gzn::Vector3<float>;

struct Corner
{
    double a, b;
};
struct Plate
{
    Corner c[4];
};

// Appends the builder's lists to the caller's arrays, triangles shifted by the vertices
// already held.
void Emit(const std::vector<Vec3f>& local, const std::vector<int>& localTriangles, const std::vector<int>& nodes,
          std::vector<int>& triangles, std::vector<Vec3f>& vertices, std::vector<int>& vertexNodes)
{
    // Example: with 10 vertices already held, local triangle index 2 becomes 12. vertexNodes grows
    // in step with vertices, one node index per vertex.
    const int base = static_cast<int>(vertices.size());
    for (int t : localTriangles)
        triangles.push_back(base + t);
    vertices.insert(vertices.end(), local.begin(), local.end());
    vertexNodes.insert(vertexNodes.end(), nodes.begin(), nodes.end());
}

void AddQuad(std::vector<int>& tri, int a, int b, int c, int d)
{
    // Two triangles sharing the diagonal a-c, both keeping the quad's winding a-b-c-d.
    tri.insert(tri.end(), {a, b, c, a, c, d});
}

// Plates swept from one end to the other: every plate a box of six quads with vertices of
// their own.
void TessellatePlates(const std::vector<Plate>& plates, double offsetY, double offsetZ, bool mirrorOffsetY,
                      const WqVector& node1, const WqVector& node2, const WqVector& direction,
                      const WqVector& endOffset1, const WqVector& endOffset2, float offsetFactor, int nodeIndex1,
                      int nodeIndex2, std::vector<int>& triangles, std::vector<Vec3f>& vertices,
                      std::vector<int>& vertexNodes)
{
    const WqVector p1 = node1 + endOffset1 * offsetFactor;
    const WqVector p2 = node2 + endOffset2 * offsetFactor;
    // x runs along the beam between the offset ends, y is direction x x, and z = x x y, so the
    // frame is right-handed and orthonormal. If direction is parallel to the beam, y and then z
    // come out zero and every corner falls on the beam line.
    const WqVector x = Normalized(p2 - p1);
    const WqVector y = Normalized(Cross(direction, x));
    const WqVector z = Cross(x, y);
    // Corners are shifted by minus this offset: with offsetY = 2, a corner at a = 0 lands 2 units
    // along -y, or along +y when mirrorOffsetY is set.
    const WqVector o = y * (mirrorOffsetY ? -offsetY : offsetY) + z * offsetZ;
    std::vector<Vec3f> local;
    std::vector<int> tri;
    std::vector<int> nodes;
    // q[0..3] are the corners at the first end and q[4..7] the same corners at the second end. The
    // first cap lists its corners in reverse, the second in order, and each side joins corner k to
    // corner k + 1 across both ends.
    static const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {4, 0, 1, 5}, {5, 1, 2, 6}, {6, 2, 3, 7}, {7, 3, 0, 4}};
    for (const Plate& plate : plates) {
        Vec3f q[8];
        for (int end = 0; end < 2; ++end)
            for (int k = 0; k < 4; ++k) {
                const WqVector p = (end == 0 ? p1 : p2) + y * plate.c[k].a + z * plate.c[k].b - o;
                q[end * 4 + k] = Vec3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
            }
        for (const auto& quad : quads) {
            // Each quad gets four fresh vertices, so a plate adds 24 vertices and 36 indices.
            // Corner indices below 4 belong to the first node.
            const int first = static_cast<int>(local.size());
            for (int k = 0; k < 4; ++k) {
                local.push_back(q[quad[k]]);
                nodes.push_back(quad[k] < 4 ? nodeIndex1 : nodeIndex2);
            }
            AddQuad(tri, first, first + 1, first + 2, first + 3);
        }
    }
    Emit(local, tri, nodes, triangles, vertices, vertexNodes);
}

// The local frame of the round shapes: the beam from the origin along +z to z = L.
struct RoundFrame
{
    float r[9];  // row-major rotation
    Vec3f q;
    float length;

    RoundFrame(const WqVector& node1, const WqVector& node2, const WqVector& endOffset1, const WqVector& endOffset2,
               float offsetFactor)
    {
        const WqVector p1 = node1 + endOffset1 * offsetFactor;
        const WqVector p2 = node2 + endOffset2 * offsetFactor;
        q = Vec3f(static_cast<float>(p1.x), static_cast<float>(p1.y), static_cast<float>(p1.z));
        const WqVector d = p2 - p1;
        // The round shapes run from z = 0 to this length. A zero-length beam also makes u zero and
        // the angle pi/2, so R is close to zero and every vertex lands near q.
        length = static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        const WqVector un = Normalized(d);
        const float u[3] = {static_cast<float>(un.x), static_cast<float>(un.y), static_cast<float>(un.z)};
        // Axis (0, 0, 1) x u; a null axis stays null (no rotation part but the cosine).
        float a[3] = {-u[1], u[0], 0.0f};
        const float al = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        if (al > 0.0f) {
            for (float& c : a)
                c /= al;
        } else if (u[2] < 0.0f) {
            // A beam along -z: a half turn about x, a true rotation, keeps the surface's
            // outward winding (minus the identity would reflect it inside out).
            a[0] = 1.0f;
        }
        // Rodrigues' formula about a by acos(u.z). Example: u = (1, 0, 0) gives a = (0, 1, 0) and
        // angle pi/2, and Apply maps local (0, 0, 1) to q + (1, 0, 0).
        const float angle = std::acos(u[2]);
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float v = (i == j ? c : 0.0f) + (1.0f - c) * a[i] * a[j];
                // - sin * eps_ijk * a_k
                const int k = 3 - i - j;
                if (i != j) {
                    const int eps = ((i == 0 && j == 1) || (i == 1 && j == 2) || (i == 2 && j == 0)) ? 1 : -1;
                    v -= s * static_cast<float>(eps) * a[k];
                }
                r[i * 3 + j] = v;
            }
    }
    Vec3f Apply(const Vec3f& v) const
    {
        return Vec3f(r[0] * v.x + r[1] * v.y + r[2] * v.z + q.x, r[3] * v.x + r[4] * v.y + r[5] * v.z + q.y,
                     r[6] * v.x + r[7] * v.y + r[8] * v.z + q.z);
    }
};

Vec3f CirclePoint(double radius, int j, float h)
{
    // Eight points 45 degrees apart, counterclockwise seen from +z: j = 0 gives (0, r, h) and j =
    // 2 gives (-r, 0, h).
    const double t = 2.0 * M_PI * j / 8.0;
    return Vec3f(static_cast<float>(-radius * std::sin(t)), static_cast<float>(radius * std::cos(t)), h);
}

void AddTube(double radius, float length, bool separateFaces, int n1, int n2, std::vector<Vec3f>& local,
             std::vector<int>& tri, std::vector<int>& nodes)
{
    // The shared form has 16 vertices: the ring at z = 0 tagged n1, then the ring at z = length
    // tagged n2. Quad j joins points j and (j + 1) % 8 of both rings, which closes the tube at j =
    // 7.
    if (!separateFaces) {
        const int first = static_cast<int>(local.size());
        for (int end = 0; end < 2; ++end)
            for (int j = 0; j < 8; ++j) {
                local.push_back(CirclePoint(radius, j, end == 0 ? 0.0f : length));
                nodes.push_back(end == 0 ? n1 : n2);
            }
        for (int j = 0; j < 8; ++j) {
            const int k = (j + 1) % 8;
            AddQuad(tri, first + j, first + k, first + 8 + k, first + 8 + j);
        }
        return;
    }
    // The separate form uses four vertices per side quad, 32 in all, in the same corner order, so
    // both forms wind alike.
    for (int j = 0; j < 8; ++j) {
        const int k = (j + 1) % 8;
        const int first = static_cast<int>(local.size());
        local.push_back(CirclePoint(radius, j, 0.0f));
        local.push_back(CirclePoint(radius, k, 0.0f));
        local.push_back(CirclePoint(radius, k, length));
        local.push_back(CirclePoint(radius, j, length));
        nodes.insert(nodes.end(), {n1, n1, n2, n2});
        AddQuad(tri, first, first + 1, first + 2, first + 3);
    }
}

void AddRing(double inner, double outer, float h, int node, std::vector<Vec3f>& local, std::vector<int>& tri,
             std::vector<int>& nodes)
{
    const int first = static_cast<int>(local.size());
    // Inner and outer points alternate, inner j at 2j and outer j at 2j + 1, all at height h and
    // tagged with one node.
    for (int j = 0; j < 8; ++j) {
        local.push_back(CirclePoint(inner, j, h));
        local.push_back(CirclePoint(outer, j, h));
        nodes.push_back(node);
        nodes.push_back(node);
    }
    // The first seven sectors each join points j and j + 1 with two triangles; the closing sector
    // joins point 7 (14, 15) to point 0 (0, 1), for 16 triangles.
    for (int j = 0; j < 7; ++j) {
        tri.insert(tri.end(), {first + 2 * j, first + 2 * j + 3, first + 2 * j + 1});
        tri.insert(tri.end(), {first + 2 * j + 2, first + 2 * j + 3, first + 2 * j});
    }
    tri.insert(tri.end(), {first, first + 1, first + 15, first, first + 15, first + 14});
}

void EmitRound(const RoundFrame& frame, std::vector<Vec3f>& local, const std::vector<int>& tri,
               const std::vector<int>& nodes, std::vector<int>& triangles, std::vector<Vec3f>& vertices,
               std::vector<int>& vertexNodes)
{
    // Moves the local vertices to world space in place; the triangle indices stay local and Emit
    // shifts them.
    for (Vec3f& v : local)
        v = frame.Apply(v);
    Emit(local, tri, nodes, triangles, vertices, vertexNodes);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Parameters

int WqBeamCrossSection::GetNumShapeParameters(int type)
{
    // Gives 0 for a type outside the nine table rows, so loops over the parameters run zero times.
    return type >= 0 && type < 9 ? kShapeParameterCounts[type] : 0;
}

int WqBeamCrossSection::GetNumShapeParameters() const
{
    return GetNumShapeParameters(m_type);
}

WqBeamCrossSection* WqBeamCrossSection::Create(int type, const WqFloatArray& parameters)
{
    // Unknown types and failed allocations both give nullptr. A new shape gets its parameters at
    // once, and the caller owns the returned pointer.
    WqBeamCrossSection* shape = nullptr;
    switch (type) {
    case WQ_BEAM_IORH: shape = new (std::nothrow) WqBeamCrossSectionIORH(); break;
    case WQ_BEAM_PIPE: shape = new (std::nothrow) WqBeamCrossSectionPipe(); break;
    case WQ_BEAM_BOX: shape = new (std::nothrow) WqBeamCrossSectionBox(); break;
    case WQ_BEAM_CYLINDER: shape = new (std::nothrow) WqBeamCrossSectionCylinder(); break;
    case WQ_BEAM_L: shape = new (std::nothrow) WqBeamCrossSectionL(); break;
    case WQ_BEAM_CHANNEL: shape = new (std::nothrow) WqBeamCrossSectionChannel(); break;
    case WQ_BEAM_BAR: shape = new (std::nothrow) WqBeamCrossSectionBar(); break;
    case WQ_BEAM_UNSYMMETRIC_I: shape = new (std::nothrow) WqBeamCrossSectionUnsymmetricI(); break;
    case WQ_BEAM_CONE: shape = new (std::nothrow) WqBeamCrossSectionCone(); break;
    default: return nullptr;
    }
    if (shape)
        shape->SetParameters(parameters);
    return shape;
}

void WqBeamCrossSection::SetParameters(const WqFloatArray& parameters)
{
    // A short array never is read past its end: missing values are 0.
    const int count = parameters.GetCount();
    auto at = [&](int i) { return i < count ? parameters[i] : 0.0f; };
    // Example for a channel: {0, 0, 100, 50, 5, 8, 1} gives h = 100, w = 50, tw = 5, tf = 8 and
    // orientation 1.
    m_offsetY = at(0);
    m_offsetZ = at(1);
    const int n = GetNumShapeParameters();
    for (int i = 0; i < n; ++i)
        m_values[i] = at(2 + i);
    if (HasOrientation(m_type)) {
        // A NaN fails both range tests below and gives 0.
        const float o = m_values[n - 1];
        // Truncation toward zero; a value outside the int range holds 0.
        m_orientation = (o > -2147483648.0f && o < 2147483648.0f) ? static_cast<int>(o) : 0;
        // The orientation lives only in m_orientation; GetParameter reads it from there for this
        // cleared slot.
        m_values[n - 1] = 0.0f;
    }
}

float WqBeamCrossSection::GetParameter(int i) const
{
    const int n = GetNumShapeParameters();
    if (i < 0 || i >= n)
        return 0.0f;
    if (HasOrientation(m_type) && i == n - 1)
        return static_cast<float>(m_orientation);
    return m_values[i];
}

WqFloatArray* WqBeamCrossSection::GetParameters() const
{
    // The caller owns the new array. It holds only the shape parameters, orientation included as a
    // float, without the two offsets that GetParameterNames lists first.
    WqFloatArray* out = new WqFloatArray();
    const int n = GetNumShapeParameters();
    for (int i = 0; i < n; ++i)
        out->Add(GetParameter(i));
    return out;
}

void WqBeamCrossSection::GetParameterNames(WqStringArray& names, WqFloatArray& values) const
{
    names.Add(WqString("OffsetY"));
    names.Add(WqString("OffsetZ"));
    values.Add(m_offsetY);
    values.Add(m_offsetZ);
    const int n = GetNumShapeParameters();
    for (int i = 0; i < n; ++i) {
        // kNames is read only when n > 0, that is for a known type; an unknown m_type adds just
        // the two offsets.
        names.Add(WqString(kNames[m_type][i]));
        values.Add(GetParameter(i));
    }
}

void WqBeamCrossSection::Scale(float factor)
{
    m_offsetY *= factor;
    m_offsetZ *= factor;
    // For an L (five parameters) only the first four lengths are scaled, together with both
    // offsets.
    const int n = GetNumShapeParameters() - (HasOrientation(m_type) ? 1 : 0);
    for (int i = 0; i < n; ++i)
        m_values[i] *= factor;
}

float WqBeamCrossSection::GetRoundSize() const
{
    // -1 marks a shape with no round size; of the shapes here, only the pipe, cylinder and cone
    // return another value.
    return -1.0f;
}

float WqBeamCrossSectionIORH::GetRoundSize() const { return -1.0f; }
float WqBeamCrossSectionBox::GetRoundSize() const { return -1.0f; }
float WqBeamCrossSectionL::GetRoundSize() const { return -1.0f; }
float WqBeamCrossSectionChannel::GetRoundSize() const { return -1.0f; }
float WqBeamCrossSectionBar::GetRoundSize() const { return -1.0f; }
float WqBeamCrossSectionUnsymmetricI::GetRoundSize() const { return -1.0f; }
float WqBeamCrossSectionPipe::GetRoundSize() const { return m_values[0]; }
float WqBeamCrossSectionCylinder::GetRoundSize() const { return m_values[0] * 0.5f; }
float WqBeamCrossSectionCone::GetRoundSize() const { return m_values[0] > m_values[1] ? m_values[0] : m_values[1]; }

// ---------------------------------------------------------------------------------------
// Surfaces

#define WQ_TESSELLATE_ARGS                                                                     \
    const WqVector &node1, const WqVector &node2, const WqVector &direction, const WqVector &endOffset1, \
        const WqVector &endOffset2, float offsetFactor, int nodeIndex1, int nodeIndex2,        \
        std::vector<int>&triangles, std::vector<gzn::Vector3<float>>&vertices, std::vector<int>&vertexNodes, \
        bool separateFaces
// Passes the member offsets and the Tessellate arguments on, but not separateFaces:
// TessellatePlates always gives each face its own vertices.
#define WQ_PLATES(plates, mirror)                                                              \
    TessellatePlates(plates, m_offsetY, m_offsetZ, mirror, node1, node2, direction, endOffset1, endOffset2, \
                     offsetFactor, nodeIndex1, nodeIndex2, triangles, vertices, vertexNodes)

void WqBeamCrossSectionBar::Tessellate(WQ_TESSELLATE_ARGS) const
{
    // A single trapezoid centred on y = 0: width wb at z = -h/2 and width wt at z = h/2.
    const double h = m_values[0], wt = m_values[1], wb = m_values[2];
    const std::vector<Plate> p = {{{{wb / 2, -h / 2}, {-wb / 2, -h / 2}, {-wt / 2, h / 2}, {wt / 2, h / 2}}}};
    WQ_PLATES(p, false);
}

void WqBeamCrossSectionBox::Tessellate(WQ_TESSELLATE_ARGS) const
{
    const double h = m_values[0], w = m_values[1], tt = m_values[2], tw = m_values[3], tb = m_values[4];
    // Two full-height webs of thickness tw at y = +/- w/2, with the top (tt) and bottom (tb)
    // plates fitted between them, so no plates overlap.
    const std::vector<Plate> p = {
        {{{w / 2, -h / 2}, {w / 2 - tw, -h / 2}, {w / 2 - tw, h / 2}, {w / 2, h / 2}}},
        {{{-w / 2 + tw, -h / 2}, {-w / 2, -h / 2}, {-w / 2, h / 2}, {-w / 2 + tw, h / 2}}},
        {{{w / 2 - tw, h / 2 - tt}, {-w / 2 + tw, h / 2 - tt}, {-w / 2 + tw, h / 2}, {w / 2 - tw, h / 2}}},
        {{{w / 2 - tw, -h / 2}, {-w / 2 + tw, -h / 2}, {-w / 2 + tw, -h / 2 + tb}, {w / 2 - tw, -h / 2 + tb}}}};
    WQ_PLATES(p, false);
}

void WqBeamCrossSectionIORH::Tessellate(WQ_TESSELLATE_ARGS) const
{
    const double h = m_values[0], wt = m_values[1], tt = m_values[2], tw = m_values[3], wb = m_values[4],
                 tb = m_values[5];
    // Bottom flange wb x tb and top flange wt x tt at the outer edges, with a web tw wide over the
    // full height through both flanges.
    const std::vector<Plate> p = {
        {{{wb / 2, -h / 2}, {-wb / 2, -h / 2}, {-wb / 2, -h / 2 + tb}, {wb / 2, -h / 2 + tb}}},
        {{{wt / 2, h / 2 - tt}, {-wt / 2, h / 2 - tt}, {-wt / 2, h / 2}, {wt / 2, h / 2}}},
        {{{tw / 2, -h / 2}, {-tw / 2, -h / 2}, {-tw / 2, h / 2}, {tw / 2, h / 2}}}};
    WQ_PLATES(p, false);
}

void WqBeamCrossSectionUnsymmetricI::Tessellate(WQ_TESSELLATE_ARGS) const
{
    const double h = m_values[0], tw = m_values[1], wt = m_values[2], pt = m_values[3], tt = m_values[4],
                 wb = m_values[5], pb = m_values[6], tb = m_values[7];
    // Each flange spans y from its position minus its width to its position. The bottom flange
    // lies from -h/2 - tb to -h/2, and the top flange from h/2 - tt to h/2.
    const std::vector<Plate> p = {
        {{{pb, -h / 2}, {pb - wb, -h / 2}, {pb - wb, -h / 2 - tb}, {pb, -h / 2 - tb}}},
        {{{pt, h / 2}, {pt - wt, h / 2}, {pt - wt, h / 2 - tt}, {pt, h / 2 - tt}}},
        {{{tw / 2, -h / 2}, {-tw / 2, -h / 2}, {-tw / 2, h / 2}, {tw / 2, h / 2}}}};
    WQ_PLATES(p, true);
}

void WqBeamCrossSectionChannel::Tessellate(WQ_TESSELLATE_ARGS) const
{
    const double h = m_values[0], w = m_values[1], tw = m_values[2], tf = m_values[3];
    std::vector<Plate> p;
    // Orientation 1 puts the web at y = +w/2 with the flanges reaching to -w/2; any other value
    // puts the web at -w/2 with the flanges reaching to +w/2.
    if (m_orientation == 1)
        p = {{{{w / 2, -h / 2}, {w / 2 - tw, -h / 2}, {w / 2 - tw, h / 2}, {w / 2, h / 2}}},
             {{{w / 2 - tw, h / 2 - tf}, {-w / 2, h / 2 - tf}, {-w / 2, h / 2}, {w / 2 - tw, h / 2}}},
             {{{w / 2 - tw, -h / 2}, {-w / 2, -h / 2}, {-w / 2, -h / 2 + tf}, {w / 2 - tw, -h / 2 + tf}}}};
    else
        p = {{{{-w / 2, -h / 2}, {-w / 2 + tw, -h / 2}, {-w / 2 + tw, h / 2}, {-w / 2, h / 2}}},
             {{{w / 2, h / 2 - tf}, {-w / 2 + tw, h / 2 - tf}, {-w / 2 + tw, h / 2}, {w / 2, h / 2}}},
             {{{w / 2, -h / 2}, {-w / 2 + tw, -h / 2}, {-w / 2 + tw, -h / 2 + tf}, {w / 2, -h / 2 + tf}}}};
    WQ_PLATES(p, false);
}

void WqBeamCrossSectionL::Tessellate(WQ_TESSELLATE_ARGS) const
{
    const double h = m_values[0], w = m_values[1], tw = m_values[2], tf = m_values[3];
    std::vector<Plate> p;
    // Orientation 1 gives a web at y = +w/2 and a bottom leg reaching to -w/2; any other value
    // mirrors this to a web at -w/2.
    if (m_orientation == 1)
        p = {{{{w / 2, -h / 2}, {w / 2 - tw, -h / 2}, {w / 2 - tw, h / 2}, {w / 2, h / 2}}},
             {{{w / 2 - tw, -h / 2 + tf}, {-w / 2, -h / 2 + tf}, {-w / 2, -h / 2}, {w / 2 - tw, -h / 2}}}};
    else
        p = {{{{-w / 2 + tw, -h / 2}, {-w / 2, -h / 2}, {-w / 2, h / 2}, {-w / 2 + tw, h / 2}}},
             {{{w / 2, -h / 2 + tf}, {-w / 2 + tw, -h / 2 + tf}, {-w / 2 + tw, -h / 2}, {w / 2, -h / 2}}}};
    WQ_PLATES(p, false);
}

void WqBeamCrossSectionCylinder::Tessellate(WQ_TESSELLATE_ARGS) const
{
    // Round shapes use neither the section offsets nor direction; RoundFrame's rotation alone
    // fixes their roll about the axis.
    const RoundFrame frame(node1, node2, endOffset1, endOffset2, offsetFactor);
    std::vector<Vec3f> local;
    std::vector<int> tri, nodes;
    AddTube(m_values[0] / 2.0, frame.length, separateFaces, nodeIndex1, nodeIndex2, local, tri, nodes);
    EmitRound(frame, local, tri, nodes, triangles, vertices, vertexNodes);
}

void WqBeamCrossSectionPipe::Tessellate(WQ_TESSELLATE_ARGS) const
{
    const RoundFrame frame(node1, node2, endOffset1, endOffset2, offsetFactor);
    // The inner radius is the outer radius less the wall: diameter 10 and thickness 1 give 5 and
    // 4. Both tubes and both rings index one local array.
    const double ro = m_values[0] / 2.0, ri = m_values[0] / 2.0 - m_values[1];
    std::vector<Vec3f> local;
    std::vector<int> tri, nodes;
    AddTube(ro, frame.length, separateFaces, nodeIndex1, nodeIndex2, local, tri, nodes);
    AddTube(ri, frame.length, separateFaces, nodeIndex1, nodeIndex2, local, tri, nodes);
    AddRing(ri, ro, 0.0f, nodeIndex1, local, tri, nodes);
    AddRing(ri, ro, frame.length, nodeIndex2, local, tri, nodes);
    EmitRound(frame, local, tri, nodes, triangles, vertices, vertexNodes);
}

void WqBeamCrossSectionCone::Tessellate(WQ_TESSELLATE_ARGS) const
{
    const RoundFrame frame(node1, node2, endOffset1, endOffset2, offsetFactor);
    std::vector<Vec3f> local;
    std::vector<int> tri, nodes;
    // Eight base points at radius m_values[0] / 2, then eight copies of the apex at z = length,
    // one per side triangle (j, j + 1, 8 + j).
    for (int j = 0; j < 8; ++j) {
        local.push_back(CirclePoint(m_values[0] / 2.0, j, 0.0f));
        nodes.push_back(nodeIndex1);
    }
    for (int j = 0; j < 8; ++j) {
        local.push_back(Vec3f(0.0f, 0.0f, frame.length));
        nodes.push_back(nodeIndex2);
    }
    for (int j = 0; j < 8; ++j)
        tri.insert(tri.end(), {j, (j + 1) % 8, 8 + j});
    EmitRound(frame, local, tri, nodes, triangles, vertices, vertexNodes);
}
