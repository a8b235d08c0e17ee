// Natural coordinates of element nodes, centres and corners.
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/elements/shapes/vis_ShapeForm.h"
#include "kit/elements/shapes/vis_ShapeTable.h"

using vis_form::Form;
using vis_form::i64;
using vis_form::Lat;

namespace {

// Equal spacing over -1..1 and over 0..1 of v steps out of s; a direction of one node
// (s = 0) has no extent and gives 0.
double Spaced(i64 v, double s) { return s > 0 ? -1.0 + 2.0 * static_cast<double>(v) / s : 0.0; }
// Fraction puts the steps of a two-step direction at 0, 0.5 and 1; Spaced maps the same steps to
// -1, 0 and 1.
double Fraction(i64 v, double s) { return s > 0 ? static_cast<double>(v) / s : 0.0; }

// The natural coordinates of a lattice point of a form.
void Natural(const Form& f, Lat p, double c[3])
{
    const double sx = static_cast<double>(f.sx), sy = static_cast<double>(f.sy), sz = static_cast<double>(f.sz);
    // Directions a shape lacks stay 0, and all three stay 0 for shape numbers that this switch
    // does not handle.
    c[0] = c[1] = c[2] = 0.0;
    switch (f.shape) {
    case 1:
        c[0] = Spaced(p.x, sx);
        break;
    case 2:
        c[0] = Fraction(p.x, sx);
        c[1] = Fraction(p.y, sy);
        break;
    case 3:
    case 7:
        c[0] = Spaced(p.x, sx);
        c[1] = Spaced(p.y, sy);
        c[2] = Spaced(p.z, sz);
        break;
    case 4:
        c[0] = Fraction(p.x, sx);
        c[1] = Fraction(p.y, sy);
        c[2] = Fraction(p.z, sz);
        break;
    case 5:
        // The cube with its top collapsed: every height spans the whole square.
        if (static_cast<double>(p.z) >= sz) {
            // A point at or above the top layer is the apex, at (0, 0, 1).
            c[2] = 1.0;
        } else {
            // Each layer shrinks by one step per level, so dividing by the scaled width spreads
            // the layer over -1..1 again. With sx = sz = 2, the layer p.z = 1 has width 0.5, and
            // its x steps 0 and 1 map to -1 and 1.
            const double width = (sz - static_cast<double>(p.z)) / sz;
            c[0] = Spaced(p.x, sx * width);
            c[1] = Spaced(p.y, sy * width);
            c[2] = Spaced(p.z, sz);
        }
        break;
    case 6:
        c[0] = Fraction(p.x, sx);
        c[1] = Fraction(p.y, sy);
        c[2] = Spaced(p.z, sz);
        break;
    default:
        break;
    }
}

template <class T>
void NatCoords(int shape, int maxi, int maxj, int maxk, T* coords)
{
    // The count from vis_ShapeNumNode bounds every write, so coords must hold 3 * count values.
    const Form f = vis_form::MakeForm(shape, maxi, maxj, maxk);
    int count = 0;
    vis_ShapeNumNode(shape, maxi, maxj, maxk, &count);
    if (count <= 0)
        return;
    // A flat form has no lattice, so only one point is cleared. Every other form clears all its
    // slots before the lattice fills them.
    const i64 filled = f.kind == vis_form::FLAT ? 1 : count;
    for (i64 i = 0; i < 3 * filled; ++i)
        coords[i] = 0;
    // Nodes on masked edges drop out and later nodes close the gap, so each write position comes
    // from MaskedPosition rather than from the lattice node number.
    vis_form::Removed removed;
    vis_form::MaskedNodes(f, removed);
    if (f.kind == vis_form::FLAT)
        return;
    vis_form::Enumerate(f, [&](i64 node, Lat p) {
        const i64 at = vis_form::MaskedPosition(removed, node);
        // Removed nodes (-1) and positions beyond the count are skipped.
        if (at < 0 || at >= count)
            return;
        double c[3];
        Natural(f, p, c);
        for (int m = 0; m < 3; ++m)
            coords[3 * at + m] = static_cast<T>(c[m]);
    });
}

template <class T>
void Center(int shape, T* coords)
{
    // Writes only as many coordinates as the shape's natural space has: one for shape 1, two for
    // shapes 2, 3 and 8, and three for shapes 4 to 7 and 9. Any other shape leaves coords
    // untouched.
    const double third = 1.0 / 3.0;
    switch (shape) {
    case 1: coords[0] = 0; break;
    case 2: coords[0] = static_cast<T>(third), coords[1] = static_cast<T>(third); break;
    case 3:
    case 8: coords[0] = 0, coords[1] = 0; break;
    case 4: coords[0] = coords[1] = coords[2] = static_cast<T>(0.25); break;
    case 5: coords[0] = 0, coords[1] = 0, coords[2] = static_cast<T>(-0.6); break;
    case 6: coords[0] = static_cast<T>(third), coords[1] = static_cast<T>(third), coords[2] = 0; break;
    case 7:
    case 9: coords[0] = coords[1] = coords[2] = 0; break;
    default: break;
    }
}

} // namespace

void vis_ShapeNatCoordsdv(int shape, int maxi, int maxj, int maxk, double* coords)
{
    NatCoords(shape, maxi, maxj, maxk, coords);
}

void vis_ShapeNatCoordsfv(int shape, int maxi, int maxj, int maxk, float* coords)
{
    // The float form narrows the double values computed by Natural through static_cast.
    NatCoords(shape, maxi, maxj, maxk, coords);
}

void vis_ShapeCenterdv(int shape, double* coords)
{
    Center(shape, coords);
}

void vis_ShapeCenterfv(int shape, float* coords)
{
    Center(shape, coords);
}

void vis_ShapeCornCoordsfv(int shape, float* coords)
{
    // Only shapes 0..7 are read from the corner table, and the corner count comes from
    // vis_ShapeCorns, which is indexed by shape + 1.
    if (shape < 0 || shape > 7)
        return;
    const int(*corners)[3] = vis_ShapeCornCoordTable[shape];
    for (int c = 0; c < vis_ShapeCorns[shape + 1]; ++c)
        for (int m = 0; m < 3; ++m)
            coords[3 * c + m] = static_cast<float>(corners[c][m]);
}
