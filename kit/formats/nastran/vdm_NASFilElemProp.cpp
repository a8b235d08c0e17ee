// Element-defined properties of the Nastran libraries (vdm_NASFilProp.h): springs, dampers,
// scalar and concentrated masses, CONROD, rigid elements and superelements, one object per
// distinct set of values.
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

enum {
    kCELAS1 = 8,
    kCELAS2 = 9,
    kCELAS4 = 11,
    kCMASS1 = 12,
    kCMASS2 = 13,
    kCMASS4 = 15,
    kCDAMP1 = 16,
    kCDAMP2 = 17,
    kCDAMP4 = 19,
    kRBE3 = 42
};
enum {
    kStiffness = 47,
    kDamping = 48,
    kComponent1 = 49,
    kComponent2 = 50,
    kMass = 51,
    kMassOffset = 52,
    kInertia = 53,
    kMassMatrix = 54,
    kStressCoef = 65,
    kEntries = 83,
    kWeights = 84,
    kIndependent = 85,
    kDependent = 86,
    kSuperId = 126,
    kSuperA = 127,
    kSuperB = 128,
    kSuperMatrix = 129,
    kGE = 137
};
enum { kSpringClass = 9, kRigidClass = 10, kMassClass = 13, kBoundaryClass = 14, kSuperClass = 15 };
// Values of a generated radiation property: radiation on, the ambient view factor, and the
// form of heat exchange (4: radiation).
enum { kRadiation = 14, kHeatForm = 62, kViewFactor = 64, kRadiationForm = 4 };

// The text of an element's values, grown as needed; `failed` once memory ran out.
struct Text
{
    char* data = nullptr;
    std::size_t used = 0, size = 0;
    bool failed = false;

    ~Text() { vsy_Free(data); }

    void add(const char* s)
    {
        const std::size_t n = std::strlen(s);
        if (failed)
            return;
        if (used + n + 1 > size) {
            std::size_t grown = size ? 2 * size : 128;
            while (grown < used + n + 1)
                grown *= 2;
            char* more = static_cast<char*>(vsy_Realloc(data, grown));
            if (!more) {
                failed = true;
                return;
            }
            data = more;
            size = grown;
        }
        std::memcpy(data + used, s, n + 1);
        used += n;
    }
    void integer(int v)
    {
        char s[16];
        vsy_StringFormat(s, sizeof s, " %d", v);
        add(s);
    }
    // A real as the shortest-safe text that reads back to the same double: values that
    // differ in their last bit give different texts.
    void real(double v)
    {
        char s[40];
        vsy_StringFormat(s, sizeof s, " %.17g", v);
        add(s);
    }
};

bool AnyNonZero(const double* v, int n)
{
    for (int k = 0; k < n; ++k)
        if (v[k] != 0.0)
            return true;
    return false;
}

// The card name of an element code's row without its trailing blanks, "" outside the table.
void CardName(int code, char* name)
{
    const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
    vsy_StringCopyN(row ? row->card : "", name, 16);
    vsy_StringTrimRight(name);
}

// A new object of the class with the values `fill` writes; null without memory.
template <typename Fill> vis_EProp* Made(int eclass, Fill fill)
{
    vis_EProp* p = vis_EPropBegin();
    if (p) {
        vis_EPropDef(p, eclass);
        fill(p);
    }
    return p;
}

// The shared steps of every builder: the object of the text (found, or the new one `make`
// returns), entered under (card, provisional id, pid), and association 15 of element
// `index` (0: the newest element). 0 or the code.
template <typename Make>
int Share(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, const char* card, int pid,
          const Text& text, Make make, int index = 0)
{
    if (text.failed)
        return SYS_ERROR_MEMORY;
    void* found = nullptr;
    vsy_DictionaryLookup(scalars, text.data, &found);
    auto* p = static_cast<vis_EProp*>(found);
    int provisional = 0;
    if (p) {
        vis_EPropGetId(p, &provisional);
    } else {
        p = make();
        if (!p)
            return SYS_ERROR_MEMORY;
        int code = vsy_ObjectError(p);
        if (code == 0) {
            vsy_DictionaryInsert(scalars, text.data, p);
            if (vsy_ObjectError(scalars) != 0)
                code = SYS_ERROR_MEMORY;
        }
        if (code != 0) {
            vis_EPropEnd(p);
            return code;
        }
        vsy_DictionaryCount(scalars, &provisional);
        vis_EPropSetId(p, provisional);
    }
    if (vdm_NASFil_PropInsert(dict, card, provisional, pid, p) != 0) {
        // Only a new object can miss its key: the dictionary that names it forgets it.
        vsy_DictionaryRemove(scalars, text.data);
        vis_EPropEnd(p);
        return SYS_ERROR_MEMORY;
    }
    if (index == 0)
        vis_ConnectNumber(connect, 4, &index);
    if (index > 0)
        vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_PROVISIONAL, index, provisional);
    return vis_ConnectError(connect);
}

// The scalar families: springs, dampers and masses of kinds 1, 2 and 4.
struct Scalar
{
    int one, two, four; // element codes
};

// The text and key of a scalar element: 1 "NAME pid c1 c2", 2 "NAME value... c1 c2", 4
// "NAME value"; false for a code outside the family.
bool ScalarText(const Scalar& family, int code, int pid, const double* values, int nvalues, int c1, int c2,
                Text* text, int* keypid)
{
    if (code != family.one && code != family.two && code != family.four)
        return false;
    char name[16];
    CardName(code, name);
    text->add(name);
    *keypid = 0;
    if (code == family.one) {
        text->integer(pid);
        *keypid = pid;
    } else {
        for (int k = 0; k < (code == family.four ? 1 : nvalues); ++k)
            text->real(values[k]);
    }
    if (code != family.four) {
        text->integer(c1);
        text->integer(c2);
    }
    return true;
}


// A scalar element of a family: kind 1 keys its property id and holds its components,
// kind 2 its values (into the types) and components, kind 4 its first value alone.
int ScalarProp(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, const Scalar& family, int eclass,
               const int* types, int code, int pid, const double* values, int nvalues, int c1, int c2)
{
    Text text;
    int keypid = 0;
    if (!ScalarText(family, code, pid, values, nvalues, c1, c2, &text, &keypid))
        return 0;
    char name[16];
    CardName(code, name);
    return Share(dict, scalars, connect, name, keypid, text, [&] {
        return Made(eclass, [&](vis_EProp* p) {
            for (int k = 0; code != family.one && k < (code == family.four ? 1 : nvalues); ++k)
                vis_EPropSetValued(p, types[k], values[k]);
            if (code != family.four) {
                vis_EPropSetValuei(p, kComponent1, c1);
                vis_EPropSetValuei(p, kComponent2, c2);
            }
        });
    });
}

} // namespace

int vdm_NASFil_PropSpring(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int code, int pid,
                          double k, double ge, double s, int c1, int c2)
{
    const int types[3] = {kStiffness, kGE, kStressCoef};
    const double values[3] = {k, ge, s};
    return ScalarProp(dict, scalars, connect, {kCELAS1, kCELAS2, kCELAS4}, kSpringClass, types, code, pid, values, 3,
                      c1, c2);
}

int vdm_NASFil_PropDamper(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int code, int pid,
                          double b, int c1, int c2)
{
    const int types[1] = {kDamping};
    return ScalarProp(dict, scalars, connect, {kCDAMP1, kCDAMP2, kCDAMP4}, kSpringClass, types, code, pid, &b, 1, c1,
                      c2);
}

int vdm_NASFil_PropMass(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int code, int pid,
                        double m, int c1, int c2)
{
    const int types[1] = {kMass};
    return ScalarProp(dict, scalars, connect, {kCMASS1, kCMASS2, kCMASS4}, kMassClass, types, code, pid, &m, 1, c1,
                      c2);
}

int vdm_NASFil_PropCONM1(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, const double terms[21])
{
    Text text;
    text.add("CONM1");
    for (int k = 0; k < 21; ++k)
        text.real(terms[k]);
    return Share(dict, scalars, connect, "CONM1", 0, text,
                 [&] { return Made(kMassClass, [&](vis_EProp* p) { vis_EPropSetValuedv(p, kMassMatrix, terms); }); });
}

int vdm_NASFil_PropCONM2(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, double m,
                         const double offset[3], const double inertia[6])
{
    Text text;
    text.add("CONM2");
    text.real(m);
    for (int k = 0; k < 3; ++k)
        text.real(offset[k]);
    for (int k = 0; k < 6; ++k)
        text.real(inertia[k]);
    return Share(dict, scalars, connect, "CONM2", 0, text, [&] {
        return Made(kMassClass, [&](vis_EProp* p) {
            vis_EPropSetValued(p, kMass, m);
            if (AnyNonZero(offset, 3))
                vis_EPropSetValuedv(p, kMassOffset, offset);
            if (AnyNonZero(inertia, 6))
                vis_EPropSetValuedv(p, kInertia, inertia);
        });
    });
}

int vdm_NASFil_PropCONROD(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int mid, double a,
                          double j, double c, double nsm)
{
    Text text;
    text.add("CONROD");
    text.integer(mid);
    for (double v : {a, j, c, nsm})
        text.real(v);
    return Share(dict, scalars, connect, "CONROD", 0, text, [&] { return vdm_NASFil_RodProp(mid, a, j, c, nsm); });
}

int vdm_NASFil_DefRigid(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int code, int n,
                        const int* independent, const int* dependent, const double* weights)
{
    char name[16];
    CardName(code, name);
    if (name[0] == '\0')
        return 0;
    if (n < 0)
        n = 0;
    const bool weighted = code == kRBE3 && weights;
    // Every entry, so that elements that differ anywhere have their own masks and weights.
    Text text;
    text.add(name);
    text.integer(n);
    for (int k = 0; k < n; ++k) {
        text.integer(independent[k]);
        text.integer(dependent[k]);
    }
    for (int k = 0; weighted && k < n; ++k)
        text.real(weights[k]);
    return Share(dict, scalars, connect, name, 0, text, [&] {
        return Made(kRigidClass, [&](vis_EProp* p) {
            vis_EPropSetValuei(p, kEntries, n);
            if (n == 0)
                return;
            vis_EPropSetValueiv(p, kIndependent, independent);
            vis_EPropSetValueiv(p, kDependent, dependent);
            if (weighted)
                vis_EPropSetValuedv(p, kWeights, weights);
        });
    });
}

int vdm_NASFil_PropSUPER(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int seid)
{
    Text text;
    text.add("SUPER");
    text.integer(seid);
    const int code = Share(dict, scalars, connect, "SUPER", 0, text, [&] {
        return Made(kSuperClass, [&](vis_EProp* p) {
            static const double unit[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
            vis_EPropSetValuei(p, kSuperId, seid);
            vis_EPropSetValued(p, kSuperA, 0.0);
            vis_EPropSetValued(p, kSuperB, 0.0);
            vis_EPropSetValuedv(p, kSuperMatrix, unit);
        });
    });
    if (code != 0)
        return code;
    int index = 0;
    vis_ConnectNumber(connect, 4, &index);
    if (index <= 0)
        return 0;
    // "SUPER " and two zero bytes, as two ints in memory order.
    const char spelled[8] = {'S', 'U', 'P', 'E', 'R', ' ', '\0', '\0'};
    int words[2];
    std::memcpy(words, spelled, sizeof words);
    vis_ConnectSetElemAssoc(connect, VIS_ASSOC_USERID, index, seid);
    vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_NAMEA, index, words[0]);
    vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_NAMEB, index, words[1]);
    return vis_ConnectError(connect);
}

int vdm_NASFil_PropRADBC(vsy_Dictionary* dict, vsy_Dictionary* scalars, vis_Connect* connect, int index, double famb)
{
    int code = 0;
    vis_ConnectElemAssoc(connect, VDM_NASFIL_ASSOC_CODE, 1, &index, &code);
    char card[16];
    CardName(code, card);
    // The text names the boundary card too: the property dictionary holds each object under
    // one card name, so CHBDYG and CHBDYP elements of one factor have one property each.
    Text text;
    text.add("RADBC ");
    text.add(card);
    text.real(famb);
    return Share(dict, scalars, connect, card, 0, text, [&] {
        return Made(kBoundaryClass, [&](vis_EProp* p) {
            vis_EPropSetValued(p, kRadiation, 1.0);
            vis_EPropSetValued(p, kViewFactor, famb);
            vis_EPropSetValuei(p, kHeatForm, kRadiationForm);
        });
    }, index);
}
