// Element result values given in material systems turned into global components: the
// axes of one element's system (a coordinate system at its centroid, the element's own
// system, or its material angle about one axis) and the rotation of vectors and symmetric
// tensors, complex ones part by part.
#include <cmath>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/functions/vis_DirCos.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/vdm_NASLibTransform.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"

namespace {

enum { kPropSystem = 5, kMaxNodes = 64 };

bool IsSolid(int type, int variant)
{
    return type == 39 || type == 67 || type == 68 || (variant == 7 && type == 255);
}

bool IsNonlinearSolid(int type, int variant)
{
    return type == 85 || type == 91 || type == 93 || (variant == 7 && type == 256);
}

// The material system a property names (integer value 5; 0 when it names none); false
// when the property is missing.
bool PropertySystem(vdm_NASLib* lib, int elem, int* system)
{
    int pid = 0;
    vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_PROPERTY, 1, &elem, &pid);
    void* p = nullptr;
    if (lib->eprops)
        vsy_HashTableLookup(lib->eprops, pid, &p);
    if (!p)
        return false;
    *system = 0;
    vis_EPropValueInteger(static_cast<vis_EProp*>(p), kPropSystem, system);
    return true;
}

// The element's node coordinates (false for an element without nodes or too many).
bool Coordinates(vdm_NASLib* lib, int elem, int* n, double* x)
{
    int nodes[kMaxNodes];
    int count = 0;
    vis_ConnectElemNum(lib->connect, 1, elem, &count);
    if (count <= 0 || count > kMaxNodes)
        return false;
    vis_ConnectElemNode(lib->connect, elem, &count, nodes);
    if (count <= 0 || count > kMaxNodes)
        return false;
    vis_ConnectCoordsdv(lib->connect, count, nodes, x);
    *n = count;
    return true;
}

// The rotation into coordinate system `system` (> 0, at the centroid) or the element's own
// system (-1).
bool SystemRotation(vdm_NASLib* lib, int elem, int system, float R[9])
{
    if (!lib->connect || elem < 1 || elem > lib->numelems)
        return false;
    double m[9];
    double x[3 * kMaxNodes];
    int n = 0;
    if (system > 0) {
        void* p = nullptr;
        if (lib->coordsys)
            vsy_HashTableLookup(lib->coordsys, system, &p);
        if (!p || !Coordinates(lib, elem, &n, x))
            return false;
        double centroid[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < 3; ++j)
                centroid[j] += x[3 * k + j] / n;
        vis_CoordSys* cs = static_cast<vis_CoordSys*>(p);
        int resolved = 0;
        vis_CoordSysResolve(cs, &resolved);
        vis_CoordSysGlobalToLocal(cs, centroid, m);
    } else if (system == -1) {
        if (!Coordinates(lib, elem, &n, x))
            return false;
        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(lib->connect, elem, &shape, &maxi, &maxj, &maxk);
        const double origin[3] = {0.0, 0.0, 0.0};
        vis_DirCosElemCode(shape, maxi, maxj, maxk, -10, nullptr, 0.0, x, origin, m);
    } else {
        return false;
    }
    for (int k = 0; k < 9; ++k)
        R[k] = static_cast<float>(m[k]);
    return true;
}

void ToRect(int count, float* v)
{
    for (int k = 0; k < count; ++k)
        vsy_PolarToCartf(v[2 * k], v[2 * k + 1], &v[2 * k], &v[2 * k + 1]);
}

void ToPolar(int count, float* v)
{
    for (int k = 0; k < count; ++k)
        vsy_CartToPolarf(v[2 * k], v[2 * k + 1], &v[2 * k], &v[2 * k + 1]);
}

// v'[j] = sum over i of R[3i + j] v[i], for the three values `stride` apart.
void TurnVector(const float R[9], float* v, int stride)
{
    float out[3];
    for (int j = 0; j < 3; ++j)
        out[j] = R[j] * v[0] + R[3 + j] * v[stride] + R[6 + j] * v[2 * stride];
    for (int j = 0; j < 3; ++j)
        v[j * stride] = out[j];
}

} // namespace

bool vdm_NASLib_ElemRotation(vdm_NASLib* lib, int elem, int type, int matflag, int named, int system, int rotkind,
                             float R[9])
{
    if (named)
        return SystemRotation(lib, elem, system, R);
    if (rotkind != 0) {
        // Only the rotations about axis 2 (kind 13) and axis 3 (kind 21) are known; any
        // other kind leaves the values as the file gives them.
        if ((rotkind != 13 && rotkind != 21) || !lib->matangle || elem < 1 || elem > lib->numelems)
            return false;
        const float theta = lib->matangle[elem - 1];
        if (theta == 0.0f)
            return false;
        double m[9];
        vsy_AxisRotMat(m, rotkind == 13 ? 2 : 3, -theta * 3.141592653589793 / 180.0);
        for (int k = 0; k < 9; ++k)
            R[k] = static_cast<float>(m[k]);
        return true;
    }
    if (!lib->connect || elem < 1 || elem > lib->numelems)
        return false;
    int sys = 0;
    if (IsSolid(type, lib->variant)) {
        int flag = 0;
        if (lib->variant == 7)
            vis_ConnectElemAssoc(lib->connect, 14, 1, &elem, &flag);
        if (flag)
            vis_ConnectElemAssoc(lib->connect, 13, 1, &elem, &sys);
        else if (!PropertySystem(lib, elem, &sys))
            return false;
        return SystemRotation(lib, elem, sys, R);
    }
    if (IsNonlinearSolid(type, lib->variant)) {
        sys = -1;
        const bool gridtable = lib->gridsource == 2 || lib->gridsource == 3;
        if (lib->variant == 7 && ((!gridtable && lib->version < 5.0f) || matflag)) {
            sys = -1;
            if (!PropertySystem(lib, elem, &sys) || sys == -1)
                return false;
        }
        return SystemRotation(lib, elem, sys, R);
    }
    return false;
}

void vdm_NASLib_TransformTensor(float v[6], int engshear, const float R[9])
{
    const double h = engshear ? 0.5 : 1.0;
    const double S[3][3] = {{v[0], h * v[3], h * v[5]}, {h * v[3], v[1], h * v[4]}, {h * v[5], h * v[4], v[2]}};
    double T[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    sum += R[3 * k + i] * S[k][l] * R[3 * l + j];
            T[i][j] = sum;
        }
    const double g = engshear ? 2.0 : 1.0;
    v[0] = static_cast<float>(T[0][0]);
    v[1] = static_cast<float>(T[1][1]);
    v[2] = static_cast<float>(T[2][2]);
    v[3] = static_cast<float>(g * T[0][1]);
    v[4] = static_cast<float>(g * T[1][2]);
    v[5] = static_cast<float>(g * T[0][2]);
}

void vdm_NASLib_TransformValues(vdm_NASLib* lib, int elem, int type, int matflag, int named, int system,
                                int rotkind, int count, int engshear, int form, float* values)
{
    // With the rigid-body rotation angles among the datasets every value stays as read.
    if (lib->scan && lib->scan->rotangle)
        return;
    float R[9];
    if (!vdm_NASLib_ElemRotation(lib, elem, type, matflag, named, system, rotkind, R))
        return;
    const bool pairs = form == 5 || form == 6;
    const int n = count == 3 ? 3 : 6;
    if (form == 6)
        ToRect(n, values);
    if (count == 3) {
        TurnVector(R, values, pairs ? 2 : 1);
        if (pairs)
            TurnVector(R, values + 1, 2);
    } else if (!pairs) {
        vdm_NASLib_TransformTensor(values, engshear, R);
    } else {
        for (int part = 0; part < 2; ++part) {
            float t[6];
            for (int k = 0; k < 6; ++k)
                t[k] = values[2 * k + part];
            vdm_NASLib_TransformTensor(t, engshear, R);
            for (int k = 0; k < 6; ++k)
                values[2 * k + part] = t[k];
        }
    }
    if (form == 6)
        ToPolar(n, values);
}
