// The ANSYS input writer's element section: element types, real constants, elements and
// rigid links.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/functions/vis_DirCos.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/writers/ansys/vis_ANSElem.h"
#include "kit/writers/ansys/vis_ANSFwt.h"

namespace {

// Association slots passed to vis_ANSFwt_ElemAssoc. kSystem gives the element's coordinate system
// written with ESYS.
enum { kFeature = 0, kSystem = 4, kSpec = 12, kPlanar = 25 };
enum { kSolid = 1, kShell = 2, kMembrane = 3, kBeam = 4, kTruss = 5, kGap = 7, kSpring = 9, kRigid = 10,
       kConstraint = 11, kMass = 13, kSurface = 14 };

// Indexed by freedom bit 0..6. Unlike the case section's table, UX here is at index 0.
const char* const kLabels[7] = {"UX", "UY", "UZ", "ROTX", "ROTY", "ROTZ", "TEMP"};

// Returns the fallback unless the property exists and the value's flag is exactly 1. A null
// property also gives the fallback.
int PropInt(vis_EProp* ep, int type, int fallback = 0)
{
    int flag = 0;
    if (ep)
        vis_EPropValueFlag(ep, type, &flag);
    if (flag != 1)
        return fallback;
    int value = fallback;
    vis_EPropValueInteger(ep, type, &value);
    return value;
}

// The first n values of a double type; zeros where the property holds none.
std::vector<double> PropDoubles(vis_EProp* ep, int type, int n)
{
    int flag = 0;
    if (ep)
        vis_EPropValueFlag(ep, type, &flag);
    int nval = 0, rows = 0, datatype = 0;
    if (flag == 1)
        vis_EPropValueParams(ep, type, &nval, &rows, &datatype);
    const int stored = flag == 1 ? nval * (rows > 0 ? rows : 1) : 0;
    // The buffer holds every stored value even when fewer are wanted, because the whole value is
    // read at once, and it is then cut to n. For example, 6 stored values with n 3 read all 6 and
    // return the first 3.
    std::vector<double> values(static_cast<std::size_t>(stored > n ? stored : n), 0.0);
    if (stored > 0)
        vis_EPropValueDouble(ep, type, values.data());
    values.resize(static_cast<std::size_t>(n));
    return values;
}

double PropDouble(vis_EProp* ep, int type)
{
    return PropDoubles(ep, type, 1)[0];
}

// All the ints of an int type (at least n, zeros beyond what the property holds).
std::vector<int> PropInts(vis_EProp* ep, int type, int n)
{
    int flag = 0;
    if (ep)
        vis_EPropValueFlag(ep, type, &flag);
    int nval = 0, rows = 0, datatype = 0;
    if (flag == 1)
        vis_EPropValueParams(ep, type, &nval, &rows, &datatype);
    const int stored = flag == 1 ? nval * (rows > 0 ? rows : 1) : 0;
    std::vector<int> values(static_cast<std::size_t>(stored > n ? stored : n), 0);
    if (stored > 0)
        vis_EPropValueInteger(ep, type, values.data());
    return values;
}

// Any nonzero flag counts here, whereas PropInt needs a flag of exactly 1.
bool PropFlag(vis_EProp* ep, int type)
{
    int flag = 0;
    if (ep)
        vis_EPropValueFlag(ep, type, &flag);
    return flag != 0;
}

// Copies without a bound. Every name passed here fits the 16-character buffers of the callers.
void Set(char* name, const char* text)
{
    std::strcpy(name, text);
}

// Masses equal in the three directions and no rotary inertia: a point mass of KEYOPT(3) 2.
bool PointMass(vis_EProp* ep)
{
    // Without a property the element is treated as a point mass.
    if (!ep)
        return true;
    // Any rotary inertia (property 53) rules out a point mass. Otherwise the three masses of
    // property 51 must be equal, for example 2,2,2.
    if (PropFlag(ep, 53))
        return false;
    const std::vector<double> m = PropDoubles(ep, 51, 3);
    return m[0] == m[1] && m[0] == m[2];
}

// Fixed-width text, so that equal values give equal real-constant keys and the key pieces
// concatenate without separators.
std::string Real(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%16.9E", value);
    return text;
}

struct Element
{
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    int feature = 0, spec = 0, planar = 0, pid = 0;
    vis_EProp* ep = nullptr;
};

Element Read(vis_ANSFwt* fwt, int e)
{
    Element x;
    vis_ConnectTopology(fwt->connect, e, &x.shape, &x.maxi, &x.maxj, &x.maxk);
    // A maxi of 0 is read as 2, matching ReadLoaded in the case section.
    if (x.maxi == 0)
        x.maxi = 2;
    x.feature = vis_ANSFwt_ElemAssoc(fwt, kFeature, e);
    x.spec = vis_ANSFwt_ElemAssoc(fwt, kSpec, e);
    x.planar = vis_ANSFwt_ElemAssoc(fwt, kPlanar, e);
    x.pid = vis_ANSFwt_ElemAssoc(fwt, VIS_ASSOC_PROPERTY, e);
    x.ep = static_cast<vis_EProp*>(vis_ANSFwt_Lookup(fwt->eprop, x.pid));
    return x;
}

void Dofs(vis_ANSFwt* fwt, int mask, bool all)
{
    std::FILE* f = fwt->file;
    // Bits 0..5 of mask stand for UX..ROTZ. 63 is all six, 7 the translations and 56 the
    // rotations. Any other mask lists labels, or just the first one when all is false; for
    // example, mask 5 gives ",UX,UZ" or ",UX".
    if (mask == 63) {
        std::fputs(",ALL", f);
    } else if (mask == 7) {
        std::fputs(",UXYZ", f);
    } else if (mask == 56) {
        std::fputs(",RXYZ", f);
    } else {
        for (int b = 0; b < 6; ++b)
            if (mask & (1 << b)) {
                std::fprintf(f, ",%s", kLabels[b]);
                if (!all)
                    break;
            }
    }
}

void WriteRigid(vis_ANSFwt* fwt, int e, const Element& x)
{
    std::FILE* f = fwt->file;
    int n = 0;
    vis_ConnectNumElemNode(fwt->connect, e, &n);
    // One extra slot beyond the node count reported by vis_ConnectNumElemNode.
    std::vector<int> nodes(static_cast<std::size_t>(n) + 1);
    vis_ConnectElemNode(fwt->connect, e, &n, nodes.data());
    std::vector<int> ids(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        ids[static_cast<std::size_t>(k)] = vis_ANSFwt_NodeId(fwt, nodes[static_cast<std::size_t>(k)]);
    // Property 83 sets the number of weight values read for RBE3 and defaults to 2.
    int c = PropInt(x.ep, 83);
    if (c == 0)
        c = 2;
    // Per-node freedom masks from property 86. Without that property every node takes all six
    // freedoms (63).
    std::vector<int> masks = PropInts(x.ep, 86, n);
    if (!PropFlag(x.ep, 86))
        for (int& m : masks)
            m = 63;
    if (x.spec == 0) {
        if (n < 2)
            return;
        // CERIG ties the first node to each other node in turn. Every line uses the second node's
        // mask.
        for (int k = 1; k < n; ++k) {
            std::fprintf(f, "CERIG,%d,%d", ids[0], ids[static_cast<std::size_t>(k)]);
            Dofs(fwt, masks[1], true);
            std::fputc('\n', f);
        }
    } else if (x.spec == 1 || x.spec == 4) {
        if (n < 2)
            return;
        // Specs 1 and 4 write an RBE3 whose dependent nodes go into the RBE3SLV array, one entry
        // per node after the first.
        std::fprintf(f, "*DIM,RBE3SLV,ARRAY,%d\n", n - 1);
        for (int i = 1; i < n; ++i)
            std::fprintf(f, "*SET,RBE3SLV(%d),%d\n", i, ids[static_cast<std::size_t>(i)]);
        std::vector<double> w = PropDoubles(x.ep, 84, c);
        if (!PropFlag(x.ep, 84))
            w.assign(static_cast<std::size_t>(c), 1.0);
        // The weight array is left out when there are two weight values and the second is 1.0,
        // which includes the default where property 84 is absent.
        const bool weights = !(c == 2 && w[1] == 1.0);
        if (weights) {
            std::fprintf(f, "*DIM,RBE3WGT,ARRAY,%d\n", n - 1);
            for (int i = 1; i < n; ++i)
                std::fprintf(f, "*SET,RBE3WGT(%d),%e\n", i, w[static_cast<std::size_t>(i < c - 1 ? i : c - 1)]);
        }
        std::fprintf(f, "RBE3,%d", ids[0]);
        Dofs(fwt, masks[0], false);
        std::fputs(weights ? ",RBE3SLV,RBE3WGT\n" : ",RBE3SLV\n", f);
    }
}

} // namespace

int vis_ANSFwt_ElemType(int discipline, int feature, int spec, int planar, int shape, int maxi, vis_EProp* eprop,
                        char* name, int* keyopts)
{
    // keyopts 0..12 and name are cleared first. Any feature or discipline that chooses no name
    // returns 0.
    for (int k = 0; k <= 12; ++k)
        keyopts[k] = 0;
    name[0] = '\0';
    const bool twod = shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD;
    // A maxi of 0 counts as linear, as Read and ReadLoaded turn it into 2.
    const bool linear = maxi == 2 || maxi == 0;
    const bool d1 = discipline == 1, d2 = discipline == 2;
    switch (feature) {
    case kSolid:
        if (d1 && twod) {
            Set(name, linear ? "PLANE182" : "PLANE183");
            // Structural planar elements take KEYOPT(3) 1 when planar is 3 and 2 when planar is 1.
            keyopts[3] = planar == 3 ? 1 : planar == 1 ? 2 : 0;
        } else if (d1) {
            Set(name, linear ? "SOLID185" : shape == VIS_SHAPE_TET ? "SOLID187" : "SOLID186");
        } else if (d2 && twod) {
            Set(name, linear ? "PLANE75" : "PLANE77");
            keyopts[3] = planar == 3 ? 1 : 0;
        } else if (d2) {
            Set(name, linear ? "SOLID70" : shape == VIS_SHAPE_TET ? "SOLID87" : "SOLID90");
        }
        break;
    case kShell:
    case kMembrane:
        if (d1 && shape != VIS_SHAPE_LINE) {
            Set(name, linear ? "SHELL181" : "SHELL281");
            keyopts[1] = feature == kMembrane ? 1 : 0;
        } else if (d1 && planar == 3) {
            Set(name, linear ? "SHELL208" : "SHELL209");
            keyopts[1] = feature == kMembrane ? 1 : 0;
        } else if (d2 && planar == 0) {
            Set(name, linear ? "SHELL131" : "SHELL132");
        }
        break;
    case kBeam:
        if (d1 && planar == 0)
            Set(name, linear ? "BEAM188" : "BEAM189");
        else if (d1 && planar == 2 && linear)
            Set(name, "BEAM3");
        else if (d2 && planar == 0 && linear)
            Set(name, "LINK33");
        break;
    case kTruss:
        if (d2 && planar == 0 && linear)
            Set(name, "LINK33");
        else if (d1 && planar == 0 && linear)
            Set(name, "LINK180");
        break;
    case kGap:
        Set(name, planar != 0 ? "CONTAC12" : "CONTAC52");
        keyopts[3] = 1;
        break;
    case kSpring:
        if (spec == 1) {
            keyopts[3] = planar != 0 ? 2 : 0;
        } else if (spec == 8) {
            keyopts[3] = 1;
        } else if (spec == 0) {
            // A spring of spec 0 takes KEYOPT(2) from property 49 only when 49 and 50 agree. If
            // they differ, the break skips Set, so the type is 0.
            const int a = PropInt(eprop, 49), b = PropInt(eprop, 50);
            if (a != b)
                break;
            keyopts[2] = a;
        }
        Set(name, "COMBIN14");
        break;
    case kMass:
        if (d1) {
            Set(name, "MASS21");
            keyopts[3] = PointMass(eprop) ? 2 : 0;
        } else if (d2) {
            Set(name, "MASS71");
        }
        break;
    case kSurface:
        // Surface effect elements are made only for spec 6, in disciplines 1 and 2.
        if (spec != 6 || !(d1 || d2))
            break;
        if (d1)
            Set(name, planar != 0 ? "SURF153" : "SURF154");
        else
            Set(name, planar != 0 ? "SURF151" : "SURF152");
        keyopts[4] = linear ? 1 : 0;
        keyopts[3] = planar == 3 ? 1 : 0;
        break;
    default:
        break;
    }
    if (name[0] == '\0')
        return 0;
    int type = 0;
    vis_ANSElemLookup(name, &type);
    return type;
}

void vis_ANSFwt_WriteElements(vis_ANSFwt* fwt, int discipline)
{
    if (!fwt->connect)
        return;
    std::FILE* f = fwt->file;
    const int ne = fwt->numelem;
    // Per-element tables indexed by kit element number 1..ne, filled by the passes below. Entries
    // that stay 0 mean no ANSYS type, real set or section.
    std::vector<int> etnum(static_cast<std::size_t>(ne) + 1, 0);
    std::vector<int> realset(static_cast<std::size_t>(ne) + 1, 0);
    std::vector<int> section(static_cast<std::size_t>(ne) + 1, 0);
    std::vector<int> forms(static_cast<std::size_t>(ne) + 1, 0);
    std::map<std::string, int> typekeys, realkeys;
    bool rigids = false;

    // Element types.
    std::fputs("C***       Element Types\n", f);
    char previous[16] = {};
    int prevtype = 0;
    for (int e = 1; e <= ne; ++e) {
        const Element x = Read(fwt, e);
        // Polygons, polyhedra and negative shapes get no type, and so are written in no later
        // pass.
        if (x.shape == VIS_SHAPE_POLYGON || x.shape == VIS_SHAPE_POLYHEDRON || x.shape < 0)
            continue;
        // Rigid elements only raise the flag for the rigid pass. Like constraints, they get no ET.
        if (x.feature == kRigid)
            rigids = true;
        if (x.feature == kRigid || x.feature == kConstraint)
            continue;
        char name[16];
        int keyopts[13];
        if (vis_ANSFwt_ElemType(discipline, x.feature, x.spec, x.planar, x.shape, x.maxi, x.ep, name, keyopts) == 0)
            continue;
        // The type lookup is repeated only when the name changes from the previous element's.
        if (std::strcmp(name, previous) != 0) {
            vis_ANSElemLookup(name, &prevtype);
            std::strcpy(previous, name);
        }
        // The element must fit its type's topology or one of the type's degenerate forms;
        // anything else would be written as a different element.
        const vis_ANSElemRow* row = vis_ANSElemRowOf(prevtype);
        int form = 0;
        // An element whose shape differs from the type's must match one of its degenerate forms.
        // If none fits, the error is recorded in ierr and reported, and the element is left
        // without a type.
        if (row->shape != x.shape) {
            vis_ANSElemDegenFind(x.shape, x.maxi, x.maxj, x.maxk, prevtype, &form);
            if (form == 0) {
                fwt->ierr = SYS_ERROR_OPERATION;
                vsy_ErrorReportf("vis_ANSFwtWriteModel", SYS_ERROR_OPERATION, "element= %d, type= %s",
                                 vis_ANSFwt_ElemId(fwt, e), name);
                continue;
            }
        }
        fwt->anstype[e] = prevtype;
        forms[static_cast<std::size_t>(e)] = form;
        int n = 0;
        // n is the last nonzero keyopt, so trailing zeros are dropped. For example, PLANE182 with
        // KEYOPT(3) 2 gives the key "PLANE182,0,0,2", which is also the tail of the ET command.
        for (int k = 12; k >= 1 && n == 0; --k)
            if (keyopts[k] != 0)
                n = k;
        std::string key = name;
        for (int k = 1; k <= n; ++k)
            key += "," + std::to_string(keyopts[k]);
        auto found = typekeys.find(key);
        if (found == typekeys.end()) {
            // Type numbers run 1, 2, 3 in the order that distinct name-and-keyopt keys first
            // appear.
            const int number = static_cast<int>(typekeys.size()) + 1;
            found = typekeys.emplace(key, number).first;
            std::fprintf(f, "ET,%d,%s\n", number, key.c_str());
        }
        etnum[static_cast<std::size_t>(e)] = found->second;
    }

    // Real constants.
    std::fputs("C***       Real Constants\n", f);
    // New real set numbers start above the largest property key, so they stay distinct from the
    // property ids used as section numbers.
    int lastset = 0;
    if (fwt->eprop)
        vsy_HashTableMaxKey(fwt->eprop, &lastset);
    auto* thickness = static_cast<vis_ElemDat*>(vis_ANSFwt_Lookup(fwt->elemdat, 2));
    for (int e = 1; e <= ne; ++e) {
        const Element x = Read(fwt, e);
        if (x.feature == kSolid || x.feature == kRigid || x.feature == kConstraint || x.feature == kSurface)
            continue;
        if (etnum[static_cast<std::size_t>(e)] == 0)
            continue;
        char name[16];
        int keyopts[13];
        vis_ANSFwt_ElemType(discipline, x.feature, x.spec, x.planar, x.shape, x.maxi, x.ep, name, keyopts);
        // The key starts with the ET number and the property id, so only elements of the same type
        // and property can share a real set.
        std::string key = std::to_string(etnum[static_cast<std::size_t>(e)]) + " " + std::to_string(x.pid);
        std::vector<double> values; // the R command's values after the set number (mode 1)
        bool lonecomma = false;     // a lone "," before the last value
        bool real = true;
        if (x.feature == kShell || x.feature == kMembrane) {
            std::vector<double> t = PropDoubles(x.ep, 7, 4);
            bool replaced = false;
            int flag = 0;
            if (thickness)
                vis_ElemDatHasData(thickness, e, 1, &flag);
            int corners = 0;
            vis_ShapeNumCorn(x.shape, 0, &corners);
            // Per-element corner thicknesses replace the property's when any corner differs from
            // it by more than 2e-7. A triangle repeats its third corner into the fourth slot.
            if (flag && (corners == 3 || corners == 4)) {
                std::vector<double> data(static_cast<std::size_t>(vis_ElemDat_Length(thickness, e, 1)) + 4, 0.0);
                vis_ElemDatDatadv(thickness, e, 1, data.data());
                double c[4] = {data[0], data[1], data[2], corners == 3 ? data[2] : data[3]};
                for (int k = 0; k < 4; ++k)
                    if (std::fabs(c[k] - t[static_cast<std::size_t>(k)]) > 2e-7)
                        replaced = true;
                if (replaced)
                    t.assign(c, c + 4);
            }
            // A uniform thickness needs no real set, and the property id is used as the section
            // instead.
            if (!replaced && t[0] == t[1] && t[0] == t[2] && t[0] == t[3]) {
                section[static_cast<std::size_t>(e)] = x.pid;
                continue;
            }
            key += " T4 " + Real(t[0]) + Real(t[1]) + Real(t[2]) + Real(t[3]);
            values.assign(t.begin(), t.begin() + (corners == 3 ? 3 : 4));
            const double nsm = PropDouble(x.ep, 11);
            if (PropFlag(x.ep, 11) && nsm != 0.0) {
                key += " NSM " + Real(nsm);
                values.push_back(nsm);
                // lonecomma leaves one empty field before the NSM value. For example, corners
                // 1,1,2,2 with NSM 0.5 write 1,1,2,2, an empty field, then 0.5.
                lonecomma = true;
            }
        } else if (x.feature == kBeam) {
            // Structural beams take their data from the section numbered by the property. Other
            // disciplines write the area as a real constant.
            if (discipline == 1) {
                section[static_cast<std::size_t>(e)] = x.pid;
                continue;
            }
            const double area = PropDouble(x.ep, 14);
            key += " A " + Real(area);
            values = {area};
        } else if (x.feature == kTruss) {
            const double area = PropDouble(x.ep, 14), nsm = PropDouble(x.ep, 11);
            key += " A " + Real(area);
            if (nsm != 0.0)
                key += " NSM " + Real(nsm);
            if (std::strcmp(name, "LINK33") == 0) {
                values = {area};
            } else if (std::strcmp(name, "LINK180") == 0) {
                values = {area};
                if (nsm != 0.0)
                    values.push_back(nsm);
            } else {
                real = false;
            }
        } else if (x.feature == kGap) {
            const double k1 = PropDouble(x.ep, 36), k2 = PropDouble(x.ep, 34), k4 = PropDouble(x.ep, 38);
            // The fourth key value is property 37 divided by property 36. It is 0 when property 36
            // is zero.
            const double r = k1 != 0.0 ? PropDouble(x.ep, 37) / k1 : 0.0;
            key += " K " + Real(k1) + Real(k2) + Real(0.0) + Real(r);
            values = {k1, k2, 0.0, k4, r};
        } else if (x.feature == kSpring) {
            const double k = PropDouble(x.ep, 47), d = PropDouble(x.ep, 48);
            key += " K " + Real(k);
            values = {k};
            // Damping is added to the set only when it is nonzero.
            if (d != 0.0) {
                key += " D " + Real(d);
                values.push_back(d);
            }
        } else if (x.feature == kMass && discipline == 1) {
            if (!x.ep) {
                key += " M " + Real(0.0);
                values = {0.0};
            } else if (PointMass(x.ep)) {
                const double m = PropDoubles(x.ep, 51, 3)[0];
                key += " M " + Real(m);
                values = {m};
            } else {
                const std::vector<double> m = PropDoubles(x.ep, 51, 3), j = PropDoubles(x.ep, 53, 3);
                key += " MI";
                values = {m[0], m[1], m[2], j[0], j[1], j[2]};
                for (double v : values)
                    key += Real(v);
            }
        } else {
            real = false; // no real constants for this kind of element
        }
        if (!real)
            continue;
        // vis_ANSFwt_RealSet: the set of an equal key, or a new set written here.
        auto found = realkeys.find(key);
        if (found == realkeys.end()) {
            // Each new key takes the next set number and writes its R command once. Later elements
            // with an equal key reuse the same set.
            found = realkeys.emplace(key, ++lastset).first;
            std::fprintf(f, "R,%d", lastset);
            for (std::size_t k = 0; k < values.size(); ++k) {
                if (lonecomma && k + 1 == values.size())
                    std::fputc(',', f);
                vis_ANSFwt_PutReal(fwt, 1, values[k], 0);
            }
            std::fputc('\n', f);
        }
        realset[static_cast<std::size_t>(e)] = found->second;
    }

    // Elements.
    std::fputs("C***       Elements\n", f);
    int maxnode = 0;
    vis_ConnectMaxElemNode(fwt->connect, &maxnode);
    // The node buffer holds at least 33 entries whatever the connectivity maximum. The expanded
    // list has extra room for degenerate forms.
    std::vector<int> nodes(static_cast<std::size_t>(maxnode < 32 ? 32 : maxnode) + 1);
    std::vector<int> expanded(nodes.size() + VIS_ANSELEM_IDENTITY);
    auto* vectors = static_cast<vis_ElemDat*>(vis_ANSFwt_Lookup(fwt->elemdat, 28));
    int lastesys = 0, lasttype = 0, lastmat = 0, lastreal = 0, lastsec = 0;
    bool attributes = false; // REAL or SECNUM written
    for (int e = 1; e <= ne; ++e) {
        const Element x = Read(fwt, e);
        if (x.feature == 0 || x.feature == kRigid || x.feature == kConstraint)
            continue;
        const int et = etnum[static_cast<std::size_t>(e)];
        if (et == 0)
            continue;
        const int esys = vis_ANSFwt_ElemAssoc(fwt, kSystem, e);
        // Systems 1..10 are written as 1001..1010 and larger numbers as they are; no system gives
        // 0. For example, system 3 writes ESYS,1003. ESYS is written only when the value changes.
        const int written = esys < 1 ? 0 : esys <= 10 ? esys + 1000 : esys;
        if (written != lastesys) {
            std::fprintf(f, "ESYS,%d\n", written);
            lastesys = written;
        }
        // The material comes from property value 0 when the element has a property, else from the
        // material association. MAT is written only for a nonzero change.
        const int mat = x.ep ? PropInt(x.ep, 0) : vis_ANSFwt_ElemAssoc(fwt, VIS_ASSOC_MATERIAL, e);
        int n = 0;
        vis_ConnectElemNode(fwt->connect, e, &n, nodes.data());
        const int form = forms[static_cast<std::size_t>(e)];
        const int* list = nodes.data();
        // A degenerate element has its node list expanded through the form's map to the full node
        // count of its ANSYS type.
        if (form != 0) {
            int count = 0, map[VIS_ANSELEM_IDENTITY];
            vis_ANSElemDegenMap(form, &count, map);
            vis_ANSElemNodeMap(1, form, count, expanded.data(), nodes.data());
            list = expanded.data();
            n = count;
        }
        if (et != lasttype) {
            std::fprintf(f, "TYPE,%d\n", et);
            lasttype = et;
        }
        if (mat != 0 && mat != lastmat) {
            std::fprintf(f, "MAT,%d\n", mat);
            lastmat = mat;
        }
        const int rs = realset[static_cast<std::size_t>(e)], sec = section[static_cast<std::size_t>(e)];
        // Switching to a real set clears the section, and switching to a section clears the real
        // set. On the first attribute written, the other one is also reset explicitly.
        if (rs != 0 && rs != lastreal) {
            std::fprintf(f, "REAL,%d\n", rs);
            if (lastsec != 0 || !attributes)
                std::fputs("SECNUM,0\n", f);
            lastreal = rs;
            lastsec = 0;
            attributes = true;
        }
        if (sec != 0 && sec != lastsec) {
            std::fprintf(f, "SECNUM,%d\n", sec);
            if (lastreal != 0 || !attributes)
                std::fputs("REAL,0\n", f);
            lastsec = sec;
            lastreal = 0;
            attributes = true;
        }
        if (rs == 0 && sec == 0 && (lastreal != 0 || lastsec != 0)) {
            // An element of neither must not take the set or section of the one before.
            std::fputs(lastreal != 0 ? "REAL,0\n" : "SECNUM,0\n", f);
            lastreal = lastsec = 0;
        }
        std::vector<int> ids(static_cast<std::size_t>(n) + 1);
        for (int k = 0; k < n; ++k)
            ids[static_cast<std::size_t>(k)] = vis_ANSFwt_NodeId(fwt, list[k]);
        // A beam with an orientation vector in element data 28 gets an extra orientation node.
        // That node is placed at the first node plus the second row of its direction cosines,
        // numbered past maxnodeid, and appended to the node list.
        if (x.feature == kBeam && vectors) {
            int flag = 0;
            vis_ElemDatHasData(vectors, e, 1, &flag);
            if (flag && n >= 2) {
                std::vector<double> data(static_cast<std::size_t>(vis_ElemDat_Length(vectors, e, 1)) + 3, 0.0);
                vis_ElemDatDatadv(vectors, e, 1, data.data());
                std::vector<double> xyz(3 * static_cast<std::size_t>(n));
                for (int k = 0; k < n; ++k)
                    vis_ANSFwt_Coords(fwt, list[k], &xyz[3 * static_cast<std::size_t>(k)]);
                double r[3] = {};
                vis_ShapeCenterdv(VIS_SHAPE_LINE, r);
                double cosines[9];
                vis_DirCosLine(x.maxi, esys, data.data(), 0.0, xyz.data(), r[0], cosines);
                ++fwt->nodecount;
                const int id = ++fwt->maxnodeid;
                std::fprintf(f, "N,%d,%16.9E,%16.9E,%16.9E\n", id, xyz[0] + cosines[3], xyz[1] + cosines[4],
                             xyz[2] + cosines[5]);
                // ids has one slot beyond n, so there is room for this extra node.
                ids[static_cast<std::size_t>(n)] = id;
                ++n;
            }
        }
        std::fprintf(f, "EN,%d,", vis_ANSFwt_ElemId(fwt, e));
        // Up to eight nodes per line, with EMORE continuing. For example, 20 nodes give an EN line
        // of 8, then EMORE lines of 8 and 4.
        for (int k = 0; k < n; ++k) {
            if (k > 0 && k % 8 == 0)
                std::fputs("EMORE,", f);
            std::fprintf(f, "%d", ids[static_cast<std::size_t>(k)]);
            std::fputc(k == n - 1 || k % 8 == 7 ? '\n' : ',', f);
        }
        if (n == 0)
            std::fputc('\n', f);
    }

    // The rigid pass runs only if the type pass saw a rigid element with a usable shape.
    if (!rigids)
        return;
    std::fputs("C***       Rigids\n", f);
    for (int e = 1; e <= ne; ++e) {
        const Element x = Read(fwt, e);
        if (x.feature == kRigid)
            WriteRigid(fwt, e, x);
    }
}
