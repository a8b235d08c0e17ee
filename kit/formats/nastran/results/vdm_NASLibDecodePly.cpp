// The ply decoders of OUTPUT2 tables: one ply entry of a composite shell or a layered solid
// becomes the ply's values at the element (a slot per point) or at its nodes. Layered solid
// entries name the face their values lie on by the user ids of its first three corners;
// the values of a face corner go to both ends of the element's edge through it. A word
// beyond the entry, a face that is none of the element's, or a type the decoder does not
// know writes nothing.
#include <cstring>

#include "kit/formats/nastran/results/vdm_NASLibDecode.h"

namespace {

bool Has(const vdm_NASEntry& e, int k)
{
    return k >= 0 && k < e.n;
}

// The word's value, 0.0 for the integer -1 (no value).
float Valued(const vdm_NASEntry& e, int k)
{
    return e.i[k] == -1 ? 0.0f : e.f[k];
}

bool Composite(int type)
{
    return (type >= 95 && type <= 98) || type == 232 || type == 233;
}

// Bottom and top faces of a hexahedron and of a wedge, 1-based corners: each row a face
// whose values also hold for the opposite face.
const int kHexFaces[6][2][4] = {{{1, 2, 3, 4}, {5, 6, 7, 8}}, {{5, 6, 7, 8}, {1, 2, 3, 4}},
                                {{1, 5, 6, 2}, {4, 8, 7, 3}}, {{4, 8, 7, 3}, {1, 5, 6, 2}},
                                {{1, 4, 8, 5}, {2, 3, 7, 6}}, {{2, 3, 7, 6}, {1, 4, 8, 5}}};
const int kWedgeFaces[2][2][4] = {{{1, 2, 3, 0}, {4, 5, 6, 0}}, {{4, 5, 6, 0}, {1, 2, 3, 0}}};

// The face whose first three corners have the user ids a, b and c: its bottom and top
// corners (0-based nodes) and corner count; false when no face of the element has them.
bool FaceOf(bool hexa, const int* ids, int nodes, int a, int b, int c, int bottom[4], int top[4], int* corners)
{
    const int rows = hexa ? 6 : 2;
    const int n = hexa ? 4 : 3;
    if (nodes < (hexa ? 8 : 6))
        return false;
    for (int r = 0; r < rows; ++r) {
        const int(*f)[4] = hexa ? kHexFaces[r] : kWedgeFaces[r];
        if (ids[f[0][0] - 1] == a && ids[f[0][1] - 1] == b && ids[f[0][2] - 1] == c) {
            for (int i = 0; i < n; ++i)
                bottom[i] = f[0][i] - 1, top[i] = f[1][i] - 1;
            *corners = n;
            return true;
        }
    }
    return false;
}

// R values from word s: one word, or six in order (the middle pairs swapped by producers
// before version 11).
bool Six(const vdm_NASEntry& e, int s, int R, bool swapped, float* out)
{
    if (R == 1) {
        if (!Has(e, s))
            return false;
        out[0] = e.f[s];
        return true;
    }
    if (!Has(e, s + 5))
        return false;
    static const int inorder[6] = {0, 1, 2, 3, 4, 5};
    static const int older[6] = {0, 1, 3, 2, 5, 4};
    const int* q = swapped ? older : inorder;
    for (int k = 0; k < 6; ++k)
        out[k] = e.f[s + q[k]];
    return true;
}

bool LayeredSolid(int type)
{
    return (type >= 267 && type <= 270) || (type >= 304 && type <= 307);
}

} // namespace

bool vdm_NASLib_LayeredSolid(int type, int variant)
{
    return variant == 7 && LayeredSolid(type);
}

int vdm_NASLib_PlyValues(const vdm_NASEntry& e, const vdm_NASDecode& d, const vdm_NASPlace& at, float* out)
{
    const int type = d.type, R = d.count;
    if (R != 1 && R != 6)
        return 0;
    if (Composite(type)) {
        float v[6];
        const int b = d.form == 3 || d.form == 4 ? 7 : 2;
        if (R == 1) {
            const int w = d.vm2 ? 12 : 2;
            if (!Has(e, w))
                return 0;
            v[0] = e.f[w];
        } else {
            if (!Has(e, b + 4))
                return 0;
            if (d.code == 1) {
                v[0] = e.f[b], v[1] = e.f[b + 1], v[2] = 0.0f, v[3] = e.f[b + 2];
                v[4] = at.interlaminar ? e.f[b + 4] : 0.0f;
                v[5] = at.interlaminar ? e.f[b + 3] : 0.0f;
            } else {
                v[0] = v[1] = v[2] = v[3] = 0.0f;
                v[4] = e.f[b + 4], v[5] = e.f[b + 3];
            }
        }
        const int n = at.elemloc ? 1 : at.nodes;
        for (int k = 0; k < n; ++k)
            std::memcpy(out + k * R, v, static_cast<std::size_t>(R) * sizeof(float));
        return R;
    }
    if (d.variant != 7)
        return 0;
    if (type >= 355 && type <= 358) {
        if (at.elemloc || R != 6)
            return 0;
        const int from = at.kind == -46 ? 5 : 4, stride = at.kind == -46 ? 7 : 8;
        int written = 0;
        for (int i = 0; i < at.corners; ++i) {
            const int s = from + stride * i;
            if (!Has(e, s + 5))
                break;
            for (int k = 0; k < 6; ++k)
                out[i * 6 + k] = e.f[s + k];
            written = 6;
        }
        return written;
    }
    if (!LayeredSolid(type))
        return 0;
    const bool hexa = type == 267 || type == 269 || type == 304 || type == 306;
    const int l = type == 269 || type == 270 ? 1 : 0;
    const int o = (type == 267 || type == 268) && R != 1 ? 4 : 3;
    int u = type == 267 || type == 304 || type == 306 ? 4 : 3;
    if (type == 269)
        u = d.w13 == 0 ? 1 : 5;
    else if (type == 270)
        u = d.w13 == 0 ? 1 : 4;
    const int part = d.form == 0 ? 0 : d.form == 1 || d.form == 2 ? 1 : 2;
    const int g = d.vm1, h = d.vm2;
    int w, v;
    if (part == 0 && !d.random) {
        w = type == 267 || type == 268 ? R + 1 : 8;
        v = o + 1;
    } else if (part == 0) {
        w = 7 + g;
        v = g && R == 1 ? o + 7 : o + 1;
    } else {
        w = 13 + h;
        v = h && R == 1 ? 16 : part == 1 ? 4 : 10;
    }
    const bool older = d.variant == 7 && d.version < 11.0f;
    const int p = at.point;
    float vals[6];
    if (at.elemloc) {
        if (l == 0)
            return 0;
        int written = 0;
        for (int k = 0; k < at.points; ++k)
            if (Six(e, v + k * (w * u + 1), R, older, vals)) {
                std::memcpy(out + k * R, vals, static_cast<std::size_t>(R) * sizeof(float));
                written = R;
            }
        return written;
    }
    if (u == 1) {
        const int corners = type == 269 ? 8 : 6;
        if (at.nodes < corners || !Six(e, (w + 1) * p + v, R, false, vals))
            return 0;
        for (int i = 0; i < corners; ++i)
            std::memcpy(out + i * R, vals, static_cast<std::size_t>(R) * sizeof(float));
        return R;
    }
    const int b = (w * u + 1) * p;
    const int ka = w * l + b + o, kb = w * (l + 1) + b + o, kc = w * (l + 2) + b + o;
    if (!Has(e, kc) || !at.ids)
        return 0;
    int bottom[4], top[4], corners = 0;
    if (!FaceOf(hexa, at.ids, at.nodes, e.i[ka], e.i[kb], e.i[kc], bottom, top, &corners))
        return 0;
    int written = 0;
    for (int i = 0; i < corners; ++i) {
        if (!Six(e, v + w * l + b + w * i, R, older, vals))
            continue;
        std::memcpy(out + bottom[i] * R, vals, static_cast<std::size_t>(R) * sizeof(float));
        std::memcpy(out + top[i] * R, vals, static_cast<std::size_t>(R) * sizeof(float));
        written = R;
    }
    return written;
}

int vdm_NASLib_PlyFailureValues(const vdm_NASEntry& e, const vdm_NASDecode& d, const vdm_NASPlace& at, float* out)
{
    const int type = d.type;
    const int n = e.n;
    if (Composite(type) || (d.variant == 7 && type >= 355 && type <= 358)) {
        float v = 0.0f;
        if (d.count != 1)
            return 0;
        if (!vdm_NASLib_FailureValues(e, d, &v))
            return 0;
        const int count = at.elemloc ? 1 : at.nodes;
        for (int k = 0; k < count; ++k)
            out[k * d.count] = v;
        return 1;
    }
    if (d.variant != 7 || at.points < 1)
        return 0;
    if (type == 267 || type == 268) {
        if (d.count != 6)
            return 0;
        if (at.elemloc) {
            // The entry's points, as many as the dataset holds.
            int points = (n - 2) / 9;
            if (points > at.points)
                points = at.points;
            int written = 0;
            for (int k = 0; k < points; ++k) {
                if (!Has(e, 10 + 9 * k))
                    break;
                for (int j = 0; j < 6; ++j)
                    out[6 * k + j] = e.f[5 + 9 * k + j];
                written = 6;
            }
            return written;
        }
        const int q = (n - 2) / at.points - 1;
        const int corners = type == 267 ? 4 : 3;
        if (at.nodes < 2 * corners)
            return 0;
        int written = 0;
        for (int i = 0; i < corners; ++i) {
            const int s = ((q / 8) * 8 + 1) * at.point + 13 + 8 * i;
            if (!Has(e, s + 5))
                break;
            for (int j = 0; j < 6; ++j)
                out[6 * i + j] = out[6 * (i + corners) + j] = e.f[s + j];
            written = 6;
        }
        return written;
    }
    if (type == 269 || type == 270) {
        if (d.count != 1)
            return 0;
        if (at.elemloc) {
            int values = (n - 2) / 4;
            if (values > at.points)
                values = at.points;
            const bool none = Has(e, d.code) && e.i[d.code] == -1;
            int written = 0;
            for (int k = 0; k < values && Has(e, 5 + 4 * k); ++k) {
                out[k] = none ? 0.0f : e.f[5 + 4 * k];
                written = 1;
            }
            return written;
        }
        const int q = (n - 2) / at.points - 1;
        const int b = ((q / 3) * 3 + 1) * at.point;
        if (!Has(e, b + 12) || !at.ids)
            return 0;
        int bottom[4], top[4], corners = 0;
        if (!FaceOf(type == 269, at.ids, at.nodes, e.i[b + 6], e.i[b + 9], e.i[b + 12], bottom, top, &corners))
            return 0;
        int written = 0;
        for (int i = 0; i < corners && Has(e, b + 8 + 3 * i); ++i) {
            out[bottom[i]] = out[top[i]] = Valued(e, b + 8 + 3 * i);
            written = 1;
        }
        return written;
    }
    return 0;
}
