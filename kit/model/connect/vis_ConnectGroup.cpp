// Connectivity: edge and face groups. Element edges or faces selected into a group by an
// operation code: every entity once, the free ones (the skin of a solid set, the boundary
// of a shell), those between differing element classes, those whose nodes lie in a node
// group, and the boundary, feature, plane-crossing and crease edges of a face set.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kit/elements/functions/vis_ShapeArea.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ConnectInternal.h"
#include "kit/system/vsy_Error.h"

using namespace vis_connect;

namespace {

const char* const kEdgeGroup = "vis_ConnectEdgeGroup";
const char* const kFaceGroup = "vis_ConnectFaceGroup";

// The group parameters. No operation of this system changes them.
const float kFeatureCos = 0.866f;     // a feature edge's faces meet at more than ~30 degrees
const bool kNonManifold = true;       // operation 3 flags edges of more than two faces
const int kAssocType = 0;             // operations 4, 29, 30: the element class ...
const int kAssocValue = 0;            // ... and the value operation 4 looks for
const double kPlaneNormal[3] = {0, 0, 1}; // operation 8
const int kNodeCount = 1;             // operations 13 and 15
const float kCreaseThreshold = 1.0f;  // operation 18
const float kFlat = 1e-7f, kFlatShare = 0.02f;

bool EdgeOper(int oper)
{
    switch (oper) {
    case 0: case 1: case 2: case 3: case 4: case 8: case 12: case 13: case 15: case 18: case 23: case 27: case 29:
    case 30: return true;
    default: return false;
    }
}

bool FaceOper(int oper)
{
    switch (oper) {
    case 0: case 1: case 2: case 4: case 12: case 13: case 15: case 23: case 29: case 30: return true;
    default: return false;
    }
}

bool IsPoly(int shape) { return shape == VIS_SHAPE_POLYGON || shape == VIS_SHAPE_POLYHEDRON; }

// Scratch arrays of one call: neighbour lists (the most elements at a node) and entity
// node lists, positions, coordinates and normals (the most nodes of an element).
struct Work
{
    int* elems = nullptr;
    int* pos = nullptr;
    int* nodes = nullptr;
    int* other = nullptr;
    double* vec = nullptr;
    float* xf = nullptr;
    float* nf = nullptr;
    float* nat = nullptr;
    Work() = default;
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    ~Work()
    {
        vsy_Free(elems);
        vsy_Free(pos);
        vsy_Free(nodes);
        vsy_Free(other);
        vsy_Free(vec);
        vsy_Free(xf);
        vsy_Free(nf);
        vsy_Free(nat);
    }
    bool reserve(int maxnodeelem, int maxelemnode)
    {
        const std::int64_t m = static_cast<std::int64_t>(maxelemnode) + 4;
        elems = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(maxnodeelem) + 1, sizeof(int)));
        pos = static_cast<int*>(vsy_MallocArray(m, sizeof(int)));
        nodes = static_cast<int*>(vsy_MallocArray(m, sizeof(int)));
        other = static_cast<int*>(vsy_MallocArray(m, sizeof(int)));
        vec = static_cast<double*>(vsy_MallocArray(3 * m, sizeof(double)));
        xf = static_cast<float*>(vsy_MallocArray(3 * m, sizeof(float)));
        nf = static_cast<float*>(vsy_MallocArray(3 * m, sizeof(float)));
        nat = static_cast<float*>(vsy_MallocArray(3 * m, sizeof(float)));
        return elems && pos && nodes && other && vec && xf && nf && nat;
    }
};

struct Call
{
    vis_Connect* c;
    const char* name;
    int type; // 2 edges, 3 faces
    int oper;
    vis_Group* src;
    vis_Group* dst;
    Work work;
};

int Shape(vis_Connect* c, int e)
{
    int shape = -1, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
    return shape;
}

// Corner nodes of edge or face no of element e (a polygon face without its closing node);
// 0 when it has none.
int CornerNodes(vis_Connect* c, int type, int e, int no, int shape, int* pos, int* nodes)
{
    int m = 0, len = 0;
    int* list = nullptr;
    vis_ConnectElemCorn(c, type, e, no, &m, pos);
    vis_ConnectElemNodePtr(c, e, &len, &list);
    if (type == 3 && IsPoly(shape) && m > 0)
        --m;
    for (int i = 0; i < m; ++i) {
        if (!list || pos[i] < 1 || pos[i] > len)
            return 0;
        nodes[i] = list[pos[i] - 1];
    }
    return m;
}

// All nodes of an entity, a polygon face's closing repetition dropped.
int EntityNodes(vis_Connect* c, int type, int e, int no, int shape, int* nodes)
{
    int n = 0;
    vis_ConnectElemCon(c, type, e, no, &n, nodes);
    if (type == 3 && IsPoly(shape) && n > 1 && nodes[n - 1] == nodes[0])
        --n;
    return n;
}

// ------------------------------------------------------------------ element sets

// The other elements of the source set that share the entity, ascending.
int Sharing(Call& k, int e, int shape, int ncorn, const int* corners)
{
    int n = 0;
    if (k.type == 2) {
        vis_Connect_EdgeElems(k.c, k.src, e, corners, &n, k.work.elems);
    } else {
        const int faceshape = IsPoly(shape) ? VIS_SHAPE_POLYGON : ncorn == 3 ? VIS_SHAPE_TRI : VIS_SHAPE_QUAD;
        vis_Connect_FaceElems(k.c, k.src, e, faceshape, ncorn, corners, &n, k.work.elems);
    }
    std::sort(k.work.elems, k.work.elems + n);
    return n;
}

int ElemAssoc(vis_Connect* c, int e)
{
    int v = 0;
    vis_ConnectElemAssoc(c, kAssocType, 1, &e, &v);
    return v;
}

// Operations 0, 1, 2, 4, 13, 27, 29 and 30 over a plain element set (or all elements).
void ElementSet(Call& k)
{
    vis_Connect* c = k.c;
    const bool neighbours = k.oper == 0 || k.oper == 1 || k.oper == 13 || k.oper == 27 || k.oper == 30;
    for (int e = 1; e <= c->numelem; ++e) {
        if (k.src && vis_GroupIndexFlag(k.src, e) == 0)
            continue;
        int count = 0;
        vis_ConnectElemNum(c, k.type, e, &count);
        if (count <= 0)
            continue;
        const int shape = Shape(c, e);
        if (k.oper == 2) {
            if (vis_ShapeDimension(shape) == k.type - 1)
                vis_GroupSetIndex(k.dst, e, 1);
            continue;
        }
        const int own = k.oper == 30 ? ElemAssoc(c, e) : 0;
        for (int j = 1; j <= count; ++j) {
            bool flag = false;
            if (k.oper == 4 || k.oper == 29) {
                int v = 0;
                vis_ConnectElemEntAssoc(c, kAssocType, k.type, e, j, &v);
                flag = k.oper == 4 ? v == kAssocValue : v != 0;
            } else if (neighbours) {
                const int m = CornerNodes(c, k.type, e, j, shape, k.work.pos, k.work.nodes);
                if (m < (k.type == 2 ? 2 : 1))
                    continue;
                const int n = Sharing(k, e, shape, m, k.work.nodes);
                const bool lowest = n == 0 || e < k.work.elems[0];
                switch (k.oper) {
                case 0: flag = lowest; break;
                case 1: flag = n == 0; break;
                case 13: flag = n + 1 == kNodeCount && lowest; break;
                case 27: flag = n != 1; break;
                default: // 30
                    for (int i = 0; i < n && !flag; ++i)
                        flag = ElemAssoc(c, k.work.elems[i]) != own;
                    break;
                }
            }
            if (flag)
                vis_GroupSetEntFlag(k.dst, e, j, 1);
        }
    }
}

// Operations 12 and 15: the entities whose nodes lie in a node group (all nodes without).
void NodeSet(Call& k)
{
    vis_Connect* c = k.c;
    for (int e = 1; e <= c->numelem; ++e) {
        int count = 0;
        vis_ConnectElemNum(c, k.type, e, &count);
        if (count <= 0)
            continue;
        const int shape = Shape(c, e);
        for (int j = 1; j <= count; ++j) {
            const int n = EntityNodes(c, k.type, e, j, shape, k.work.nodes);
            if (n <= 0)
                continue;
            int in = 0;
            for (int i = 0; i < n; ++i)
                in += !k.src || vis_GroupIndexFlag(k.src, k.work.nodes[i]) != 0;
            if (k.oper == 12 ? in == n : in == kNodeCount)
                vis_GroupSetEntFlag(k.dst, e, j, 1);
        }
    }
}

// ------------------------------------------------------------------ face sets

struct Face
{
    int elem, no;
};

// The faces of element f flagged in the face set that meet at the edge of corner nodes a
// and b: a surface element's own face, the two faces of a solid at that edge.
int FacesAtEdge(Call& k, vis_Group* faces, int f, int edge, int a, int b, Face* out)
{
    vis_Connect* c = k.c;
    const int shape = Shape(c, f);
    const int dims = vis_ShapeDimension(shape);
    int n = 0;
    if (dims == 2) {
        if (vis_GroupEntFlag(faces, f, 1))
            out[n++] = Face{f, 1};
        return n;
    }
    if (dims != 3)
        return 0;
    if (shape == VIS_SHAPE_POLYHEDRON) {
        // The first two loops that hold both nodes.
        int loops = 0;
        vis_ConnectElemNum(c, 3, f, &loops);
        int found = 0;
        for (int no = 1; no <= loops && found < 2; ++no) {
            const int m = EntityNodes(c, 3, f, no, shape, k.work.other);
            bool ha = false, hb = false;
            for (int i = 0; i < m; ++i)
                ha = ha || k.work.other[i] == a, hb = hb || k.work.other[i] == b;
            if (ha && hb) {
                ++found;
                if (vis_GroupEntFlag(faces, f, no))
                    out[n++] = Face{f, no};
            }
        }
        return n;
    }
    if (edge < 1) {
        // The element's own edge of these corners.
        int edges = 0;
        vis_ConnectElemNum(c, 2, f, &edges);
        for (int j = 1; j <= edges && edge < 1; ++j) {
            int pair[2];
            if (CornerNodes(c, 2, f, j, shape, k.work.pos, pair) == 2 &&
                ((pair[0] == a && pair[1] == b) || (pair[0] == b && pair[1] == a)))
                edge = j;
        }
        if (edge < 1)
            return 0;
    }
    int num = 0, local[2];
    vis_ShapeEdgeFaces(shape, edge - 1, &num, local);
    for (int i = 0; i < num; ++i)
        if (vis_GroupEntFlag(faces, f, local[i] + 1))
            out[n++] = Face{f, local[i] + 1};
    return n;
}

// The unit normal of a face at the edge: the normalised sum of its node normals at the
// edge's two corner nodes; false when the face has none there.
bool NormalAtEdge(Call& k, const Face& face, int a, int b, double* normal)
{
    vis_Connect* c = k.c;
    int n = 0;
    vis_ConnectElemCon(c, 3, face.elem, face.no, &n, k.work.other);
    if (n <= 0)
        return false;
    vis_ConnectElemNormdv(c, face.elem, face.no, k.work.vec);
    normal[0] = normal[1] = normal[2] = 0;
    int hits = 0;
    for (int i = 0; i < n; ++i) {
        if (k.work.other[i] != a && k.work.other[i] != b)
            continue;
        for (int d = 0; d < 3; ++d)
            normal[d] += k.work.vec[3 * i + d];
        ++hits;
        if (hits == 2)
            break;
    }
    const double l = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (hits == 0 || l == 0)
        return false;
    for (int d = 0; d < 3; ++d)
        normal[d] /= l;
    return true;
}

bool FeatureTest(Call& k, const Face* faces, int m, int a, int b)
{
    double normals[4][3];
    for (int i = 0; i < m; ++i)
        if (!NormalAtEdge(k, faces[i], a, b, normals[i]))
            return true; // a face without nodes there makes the edge a feature
    for (int i = 0; i < m; ++i)
        for (int j = i + 1; j < m; ++j) {
            const double dot = normals[i][0] * normals[j][0] + normals[i][1] * normals[j][1] + normals[i][2] * normals[j][2];
            if (std::fabs(dot) < kFeatureCos)
                return true;
        }
    return false;
}

// The plane test: d1, d2 the faces' normals along the plane normal; the edge is flagged
// when one is positive and they do not have the same sign.
bool PlaneTest(Call& k, const Face* faces)
{
    vis_Connect* c = k.c;
    double d[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const int shape = Shape(c, faces[i].elem);
        int corners[4];
        const int m = CornerNodes(c, 3, faces[i].elem, faces[i].no, shape, k.work.pos, k.work.nodes);
        if (m < 3)
            return false;
        for (int q = 0; q < (m >= 4 ? 4 : 3); ++q)
            corners[q] = k.work.nodes[q];
        double x[12];
        vis_ConnectCoordsdv(c, m == 4 ? 4 : 3, corners, x);
        double u[3], v[3];
        for (int q = 0; q < 3; ++q) {
            if (m == 4) {
                u[q] = x[6 + q] - x[q];
                v[q] = x[9 + q] - x[3 + q];
            } else {
                u[q] = x[3 + q] - x[q];
                v[q] = x[6 + q] - x[q];
            }
        }
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        d[i] = n[0] * kPlaneNormal[0] + n[1] * kPlaneNormal[1] + n[2] * kPlaneNormal[2];
    }
    return (d[0] > 0 || d[1] > 0) && d[0] * d[1] <= 0;
}

// The normal curvature of a face across the edge at the edge's midpoint; false when the
// face's form has no curvature here.
bool CurvatureAcross(Call& k, const Face& face, int a, int b, float* kappa)
{
    vis_Connect* c = k.c;
    int fshape = -1, fmaxi = 0, fmaxj = 0, n = 0;
    vis_ConnectElemTopo(c, 3, face.elem, face.no, &fshape, &fmaxi, &fmaxj);
    vis_ConnectElemCon(c, 3, face.elem, face.no, &n, k.work.other);
    int count = 0;
    vis_ShapeNumNode(fshape, fmaxi, fmaxj, 0, &count);
    if (n <= 0 || count != n)
        return false;
    int ia = -1, ib = -1;
    for (int i = 0; i < n; ++i) {
        if (k.work.other[i] == a && ia < 0)
            ia = i;
        if (k.work.other[i] == b && ib < 0)
            ib = i;
    }
    if (ia < 0 || ib < 0)
        return false;
    vis_ConnectCoordsdv(c, n, k.work.other, k.work.vec);
    for (int i = 0; i < 3 * n; ++i)
        k.work.xf[i] = static_cast<float>(k.work.vec[i]);
    vis_ConnectElemNormdv(c, face.elem, face.no, k.work.vec);
    for (int i = 0; i < 3 * n; ++i)
        k.work.nf[i] = static_cast<float>(k.work.vec[i]);
    vis_ShapeNatCoordsfv(fshape, fmaxi, fmaxj, 0, k.work.nat);
    const float mid[2] = {(k.work.nat[3 * ia] + k.work.nat[3 * ib]) / 2, (k.work.nat[3 * ia + 1] + k.work.nat[3 * ib + 1]) / 2};
    float normal[3], curv[2], dirs[6];
    if (!vis_ShapeCurvaturefv(fshape, fmaxi, fmaxj, k.work.xf, k.work.nf, mid, normal, curv, dirs))
        return false;
    // The direction across the edge in the tangent plane: normal x edge.
    const float* xa = k.work.xf + 3 * ia;
    const float* xb = k.work.xf + 3 * ib;
    const float e[3] = {xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]};
    float across[3] = {normal[1] * e[2] - normal[2] * e[1], normal[2] * e[0] - normal[0] * e[2],
                       normal[0] * e[1] - normal[1] * e[0]};
    const float l = std::sqrt(across[0] * across[0] + across[1] * across[1] + across[2] * across[2]);
    if (l == 0)
        return false;
    float c1 = 0, c2 = 0;
    for (int d = 0; d < 3; ++d) {
        across[d] /= l;
        c1 += across[d] * dirs[d];
        c2 += across[d] * dirs[3 + d];
    }
    *kappa = curv[0] * c1 * c1 + curv[1] * c2 * c2;
    return true;
}

// The crease test: one face flat (curvature below 1e-7, or below 2% of the other's) while
// the other bends more than the crease threshold.
bool CreaseTest(Call& k, const Face* faces, int a, int b)
{
    float kappa[2];
    for (int i = 0; i < 2; ++i)
        if (!CurvatureAcross(k, faces[i], a, b, &kappa[i]))
            return false;
    const float k0 = std::fabs(kappa[0]), k1 = std::fabs(kappa[1]);
    const bool flat0 = k0 < kFlat || k0 < kFlatShare * k1;
    const bool flat1 = k1 < kFlat || k1 < kFlatShare * k0;
    return (flat0 && k1 > kCreaseThreshold) || (flat1 && k0 > kCreaseThreshold);
}

// The edges of a face set: each edge of an element of the set with a flagged face at it,
// counted once, on the lowest element that has one, by the number m of flagged faces at it
// (the faces of the other elements that hold both corner nodes, gathered in ascending
// element order until more than three are found).
void FaceSet(Call& k, vis_Group* faces)
{
    vis_Connect* c = k.c;
    int cursor = 0, e = 0, value = 0;
    for (vis_Group_Next(faces, &cursor, &e, &value); e > 0; vis_Group_Next(faces, &cursor, &e, &value)) {
        if (e > c->numelem)
            break;
        int edges = 0;
        vis_ConnectElemNum(c, 2, e, &edges);
        const int shape = Shape(c, e);
        for (int j = 1; j <= edges; ++j) {
            int corners[2];
            if (CornerNodes(c, 2, e, j, shape, k.work.pos, corners) != 2)
                continue;
            Face found[8];
            int m = FacesAtEdge(k, faces, e, j, corners[0], corners[1], found);
            if (m == 0)
                continue;
            int n = 0;
            vis_Connect_EdgeElems(c, nullptr, e, corners, &n, k.work.elems);
            std::sort(k.work.elems, k.work.elems + n);
            bool lowest = true;
            for (int i = 0; i < n && m <= 3 && lowest; ++i) {
                const int got = FacesAtEdge(k, faces, k.work.elems[i], 0, corners[0], corners[1], found + m);
                if (got > 0 && k.work.elems[i] < e)
                    lowest = false;
                m += got;
            }
            if (!lowest)
                continue;
            bool flag = false;
            if (m == 1 && k.oper != 8 && k.oper != 18)
                flag = true;
            else if (k.oper == 0)
                flag = true;
            else if (k.oper == 3)
                flag = (m == 2 && FeatureTest(k, found, m, corners[0], corners[1])) || (m > 2 && kNonManifold);
            else if (k.oper == 8)
                flag = m == 2 && PlaneTest(k, found);
            else if (k.oper == 18)
                flag = m == 2 && CreaseTest(k, found, corners[0], corners[1]);
            if (flag)
                vis_GroupSetEntFlag(k.dst, e, j, 1);
        }
    }
}

// ------------------------------------------------------------------ checks

bool SourceFits(const Call& k, int numnode, int numelem)
{
    if (!k.src)
        return true;
    int nument = 0, parent = 0, child = 0;
    vis_GroupInq(k.src, &nument, &parent, &child);
    if (k.oper == 12 || k.oper == 15)
        return nument == numnode && parent == 1;
    if (nument != numelem || parent != 4)
        return false;
    if (k.oper == 23)
        return child == 2 || child == 3;
    return child == 0 || (k.type == 2 && child == 3 && k.oper != 30);
}

void Group(vis_Connect* c, int type, int oper, vis_Group* src, vis_Group* dst)
{
    const char* name = type == 2 ? kEdgeGroup : kFaceGroup;
    if (!(type == 2 ? EdgeOper(oper) : FaceOper(oper))) {
        Fail(c, name, SYS_ERROR_ENUM, "oper= %d", oper);
        return;
    }
    if (!c->nodeelem) {
        Fail(c, name, SYS_ERROR_OPERATION, "%s", "ConnectKernel not called");
        return;
    }
    Call k{c, name, type, oper, src, dst, {}};
    if (!SourceFits(k, c->numnode > c->kernnode ? c->numnode : c->kernnode, c->numelem)) {
        Fail(c, name, SYS_ERROR_VALUE, "%s", "");
        return;
    }
    if (oper == 23) {
        Fail(c, name, SYS_ERROR_OPERATION, "%s", "Seed node and/or element not defined");
        return;
    }
    int err = 0;
    if (vis_GroupCheck(dst, c->numelem, 4, type, &err)) {
        Fail(c, name, err, "%s", "Destination Group");
        return;
    }
    int maxnodeelem = 0, maxelemnode = 0;
    vis_ConnectMaxNodeElem(c, &maxnodeelem);
    vis_ConnectMaxElemNode(c, &maxelemnode);
    if (!k.work.reserve(maxnodeelem, maxelemnode)) {
        Fail(c, name, SYS_ERROR_MEMORY, "%s", "Malloc elements");
        return;
    }
    if (oper == 12 || oper == 15) {
        NodeSet(k);
        return;
    }
    int child = 0;
    if (src) {
        int nument = 0, parent = 0;
        vis_GroupInq(src, &nument, &parent, &child);
    }
    if (type == 2 && child == 3) {
        FaceSet(k, src);
        return;
    }
    if (oper == 3 || oper == 8 || oper == 18) {
        // Without a face set: the edges of the skin of the source elements (a shell is its
        // own skin).
        vis_Group* skin = vis_GroupBegin();
        if (!skin) {
            Fail(c, name, SYS_ERROR_MEMORY, "%s", "Malloc group");
            return;
        }
        vis_GroupDef(skin, c->numelem, 4, 3);
        Call f{c, kFaceGroup, 3, 1, src, skin, {}};
        if (skin->ierr == 0 && f.work.reserve(maxnodeelem, maxelemnode)) {
            ElementSet(f);
            if (skin->ierr == 0)
                FaceSet(k, skin);
        }
        if (skin->ierr != 0 || !f.work.elems)
            Fail(c, name, SYS_ERROR_MEMORY, "%s", "Malloc group");
        vis_GroupEnd(skin);
        return;
    }
    ElementSet(k);
}

} // namespace

void vis_ConnectEdgeGroup(vis_Connect* c, int oper, vis_Group* srcgroup, vis_Group* dstgroup)
{
    Group(c, 2, oper, srcgroup, dstgroup);
}

void vis_ConnectFaceGroup(vis_Connect* c, int oper, vis_Group* srcgroup, vis_Group* dstgroup)
{
    Group(c, 3, oper, srcgroup, dstgroup);
}
