// Bar, beam, rod, spring and connector property cards of a bulk-data deck (second pass):
// PBAR, PBARL, PBEAM, PBEAML, PROD, PTUBE, PBUSH, PDAMP, PELAS, PMASS, PVISC, PFAST, PGAP and
// PWELD. Each card's values, with the defaults the reader applies itself, go to their
// property builder (vdm_NASFilProp.h); standard cross-sections go through the section
// conversion (vdm_NASFilSection.h).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/vdm_NASFilProp.h"
#include "kit/formats/nastran/vdm_NASFilSection.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

enum { kPBARLFields = 24, kPBEAMLFields = 300, kFirstDim = 8 };
enum { kStations = 10, kStationFields = 16 };

double RealOr(vdm_NASFilio* io, int field, double fallback)
{
    return vdm_NASFilioFieldBlank(io, field) ? fallback : vdm_NASFilioFieldd(io, field);
}

// The stress points C, D, E, F of fields from .. from + 7 at end `end` (0 A, 1 B) of the
// builder's layout: each point (y, z) at end A, then at end B.
void Points(vdm_NASFilio* io, int from, int end, double points[4][4])
{
    for (int p = 0; p < 4; ++p) {
        points[p][2 * end] = vdm_NASFilioFieldd(io, from + 2 * p);
        points[p][2 * end + 1] = vdm_NASFilioFieldd(io, from + 2 * p + 1);
    }
}

// The card's type name without surrounding blanks.
void SectionName(vdm_NASFilio* io, char* name, int size)
{
    const char* text = vdm_NASFilioFieldc(io, 3);
    while (*text == ' ')
        ++text;
    vsy_StringCopyN(text, name, size);
    for (int n = static_cast<int>(std::strlen(name)); n > 0 && name[n - 1] == ' '; --n)
        name[n - 1] = '\0';
}

// PBARL and PBEAML: the section of both ends (end B as its stations give it) to the builder.
void Section(vdm_NASFil* fil, int beam, const char* cardName)
{
    vdm_NASFilio* io = fil->io;
    const int fields = vdm_NASFilioNumFields(io);
    const int size = beam ? kPBEAMLFields : kPBARLFields;
    // The values indexed by field number (a PBARL of more fields than it can hold keeps none).
    double values[kPBEAMLFields] = {};
    if (beam || fields <= kPBARLFields)
        for (int f = kFirstDim; f < std::min(fields, size); ++f)
            values[f] = vdm_NASFilioFieldd(io, f);
    char name[VDM_NASFILIO_ENTRY];
    SectionName(io, name, sizeof name);
    vdm_NASFilSection a, b;
    vdm_NASFil_SectionDims(values + kFirstDim - 1, size - kFirstDim + 1, name, 0, &a);
    const int pid = vdm_NASFilioFieldi(io, 0), mid = vdm_NASFilioFieldi(io, 1);
    if (a.type < 0) {
        // A section the reader does not know: the property without dimensions, which would
        // otherwise be all zero under an undefined type.
        vdm_NASFil_PropBuilt(fil, cardName,
                             vdm_NASFil_DefBeamSection(fil->propdict, beam, pid, mid, 0, nullptr, nullptr, 0.0, 0, 0,
                                                       nullptr));
        return;
    }
    b = a;
    const int c = a.count;
    if (beam && fields >= 2 * c + 10) {
        // Stations: X/XB at field c + 9 + (k - 1)(c + 2); 1 is end B, 0 ends them.
        bool found = false;
        for (int x = c + 9; x + c < size; x += c + 2) {
            const double xb = values[x];
            if (std::fabs(xb - 1.0) <= 2e-7) {
                vdm_NASFil_SectionDims(values + x, size - x, name, 0, &b);
                found = true;
                break;
            }
            if (std::fabs(xb) <= 2e-7)
                break;
        }
        // Without a station at 1.0 end B takes end A's section values alone: neither its
        // mass nor its stress points.
        if (!found) {
            b = a;
            b.nsm = 0.0;
            for (double& p : b.points)
                p = 0.0;
        }
    }
    double dims[2 * VDM_NASFIL_SECTIONVALUES], nsm[2], points[16];
    vdm_NASFil_SectionEnds(&a, &b, dims, nsm, points);
    vdm_NASFil_PropBuilt(fil, cardName,
                         vdm_NASFil_DefBeamSection(fil->propdict, beam, pid, mid, a.type, dims, nsm, a.angle, a.param1,
                                                   a.param2, points));
}

// PDAMP, PMASS (pairs of fields from 0) and PELAS, PVISC (groups of four from 0 and 4): the
// builder for each group up to the first blank id.
template <typename Define> void Groups(vdm_NASFil* fil, int width, int count, const char* name, Define define)
{
    vdm_NASFilio* io = fil->io;
    for (int g = 0; g < count && fil->ierr == 0; ++g) {
        const int f = g * width;
        if (vdm_NASFilioFieldBlank(io, f))
            break;
        vdm_NASFil_PropBuilt(fil, name, define(io, f));
    }
}

} // namespace

void vdm_NASFil_bdPBAR(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    double points[4][4];
    Points(io, 8, 0, points);
    Points(io, 8, 1, points);
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPBAR",
          vdm_NASFil_DefPBAR(fil->propdict, vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldi(io, 1),
                             vdm_NASFilioFieldd(io, 2), vdm_NASFilioFieldd(io, 3), vdm_NASFilioFieldd(io, 4),
                             vdm_NASFilioFieldd(io, 18), vdm_NASFilioFieldd(io, 5), vdm_NASFilioFieldd(io, 16),
                             vdm_NASFilioFieldd(io, 17), vdm_NASFilioFieldd(io, 6), &points[0][0]));
}

void vdm_NASFil_bdPBEAM(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    vdm_NASFilBeamValues v = {};
    v.mid = vdm_NASFilioFieldi(io, 1);
    double* ends[6] = {v.area, v.i1, v.i2, v.i12, v.j, v.nsm};
    for (int k = 0; k < 6; ++k)
        ends[k][0] = ends[k][1] = vdm_NASFilioFieldd(io, 2 + k);
    Points(io, 8, 0, v.points);
    Points(io, 8, 1, v.points);
    // The first station at X/XB 1 is end B; the stations before it are not kept.
    int trailing = 16 + kStations * kStationFields;
    for (int k = 0; k < kStations; ++k) {
        const int s = 16 + kStationFields * k;
        if (vdm_NASFilioFieldd(io, s + 1) <= 0.999999999999)
            continue;
        for (int q = 0; q < 6; ++q)
            if (!vdm_NASFilioFieldBlank(io, s + 2 + q))
                ends[q][1] = vdm_NASFilioFieldd(io, s + 2 + q);
        Points(io, s + 8, 1, v.points);
        trailing = s + kStationFields;
        break;
    }
    const double k1 = RealOr(io, trailing, 1.0), k2 = RealOr(io, trailing + 1, 1.0);
    v.k1[0] = v.k1[1] = k1;
    v.k2[0] = v.k2[1] = k2;
    v.warp[0] = v.warp[1] = vdm_NASFilioFieldd(io, trailing + 6);
    v.warp[1] = RealOr(io, trailing + 7, v.warp[1]);
    // The neutral axis offsets; the builder takes them as the card gives them and negated.
    const double n1a = vdm_NASFilioFieldd(io, trailing + 12), n2a = vdm_NASFilioFieldd(io, trailing + 13);
    v.n1[0] = v.n1[1] = n1a;
    v.n2[0] = v.n2[1] = n2a;
    v.n1[1] = RealOr(io, trailing + 14, v.n1[1]);
    v.n2[1] = RealOr(io, trailing + 15, v.n2[1]);
    for (int e = 0; e < 2; ++e) {
        v.off21[e] = -v.n1[e];
        v.off22[e] = -v.n2[e];
    }
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPBEAM", vdm_NASFil_DefPBEAM(fil->propdict, vdm_NASFilioFieldi(io, 0), &v));
}

void vdm_NASFil_bdPBARL(vdm_NASFil* fil, int)
{
    Section(fil, 0, "vdm_NASFil_bdPBARL");
}

void vdm_NASFil_bdPBEAML(vdm_NASFil* fil, int)
{
    Section(fil, 1, "vdm_NASFil_bdPBEAML");
}

void vdm_NASFil_bdPROD(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPROD",
          vdm_NASFil_DefPROD(fil->propdict, vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldi(io, 1),
                             vdm_NASFilioFieldd(io, 2), vdm_NASFilioFieldd(io, 3), vdm_NASFilioFieldd(io, 4),
                             vdm_NASFilioFieldd(io, 5)));
}

void vdm_NASFil_bdPTUBE(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    const double od = vdm_NASFilioFieldd(io, 2);
    // A blank OD2 is OD, as the card defines it: a tube of constant diameter.
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPTUBE",
          vdm_NASFil_DefPTUBE(fil->propdict, vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldi(io, 1), od,
                              vdm_NASFilioFieldd(io, 3), RealOr(io, 5, od), vdm_NASFilioFieldd(io, 4)));
}

void vdm_NASFil_bdPBUSH(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    const int fields = vdm_NASFilioNumFields(io);
    double k[6] = {}, b[6] = {}, ge[6] = {};
    double recovery[4] = {1.0, 1.0, 1.0, 1.0};
    for (int f = 1; f <= 25 && f < fields; f += 8) {
        const char* key = vdm_NASFilioFieldc(io, f);
        double* target = nullptr;
        if (std::strchr(key, 'K'))
            target = k;
        else if (std::strchr(key, 'B'))
            target = b;
        else if (std::strstr(key, "GE"))
            target = ge;
        if (target) {
            for (int q = 0; q < 6; ++q)
                target[q] = vdm_NASFilioFieldd(io, f + 1 + q);
        } else if (std::strstr(key, "RCV")) {
            for (int q = 0; q < 4; ++q)
                recovery[q] = RealOr(io, f + 1 + q, 1.0);
        }
    }
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPBUSH",
          vdm_NASFil_DefPBUSH(fil->propdict, vdm_NASFilioFieldi(io, 0), k, b, ge, recovery[0], recovery[1],
                              recovery[2], recovery[3]));
}

void vdm_NASFil_bdPDAMP(vdm_NASFil* fil, int)
{
    Groups(fil, 2, 4, "vdm_NASFil_bdPDAMP", [fil](vdm_NASFilio* io, int f) {
        return vdm_NASFil_DefPDAMP(fil->propdict, vdm_NASFilioFieldi(io, f), vdm_NASFilioFieldd(io, f + 1));
    });
}

void vdm_NASFil_bdPMASS(vdm_NASFil* fil, int)
{
    Groups(fil, 2, 4, "vdm_NASFil_bdPMASS", [fil](vdm_NASFilio* io, int f) {
        return vdm_NASFil_DefPMASS(fil->propdict, vdm_NASFilioFieldi(io, f), vdm_NASFilioFieldd(io, f + 1));
    });
}

void vdm_NASFil_bdPELAS(vdm_NASFil* fil, int)
{
    Groups(fil, 4, 2, "vdm_NASFil_bdPELAS", [fil](vdm_NASFilio* io, int f) {
        return vdm_NASFil_DefPELAS(fil->propdict, vdm_NASFilioFieldi(io, f), vdm_NASFilioFieldd(io, f + 1),
                                   vdm_NASFilioFieldd(io, f + 2), vdm_NASFilioFieldd(io, f + 3));
    });
}

void vdm_NASFil_bdPVISC(vdm_NASFil* fil, int)
{
    Groups(fil, 4, 2, "vdm_NASFil_bdPVISC", [fil](vdm_NASFilio* io, int f) {
        return vdm_NASFil_DefPVISC(fil->propdict, vdm_NASFilioFieldi(io, f), vdm_NASFilioFieldd(io, f + 1),
                                   vdm_NASFilioFieldd(io, f + 2));
    });
}

void vdm_NASFil_bdPFAST(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    double kt[3], kr[3];
    vdm_NASFilioFielddv(io, 4, kt);
    vdm_NASFilioFielddv(io, 7, kr);
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPFAST",
          vdm_NASFil_DefPFAST(fil->propdict, vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldd(io, 1),
                              vdm_NASFilioFieldi(io, 2), vdm_NASFilioFieldi(io, 3), kt, kr, vdm_NASFilioFieldd(io, 10),
                              vdm_NASFilioFieldd(io, 11)));
}

void vdm_NASFil_bdPGAP(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    // TRMIN (field 10) is not kept.
    const double ka = vdm_NASFilioFieldd(io, 3), mu1 = vdm_NASFilioFieldd(io, 6);
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPGAP",
          vdm_NASFil_DefPGAP(fil->propdict, vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldd(io, 1),
                             vdm_NASFilioFieldd(io, 2), ka, RealOr(io, 4, 1e-14 * ka), RealOr(io, 5, mu1 * ka), mu1,
                             RealOr(io, 7, mu1), vdm_NASFilioFieldd(io, 8), RealOr(io, 9, 100.0)));
}

void vdm_NASFil_bdPWELD(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    vdm_NASFil_PropBuilt(fil, "vdm_NASFil_bdPWELD",
          vdm_NASFil_DefPWELD(fil->propdict, vdm_NASFilioFieldi(io, 0), vdm_NASFilioFieldi(io, 1),
                              vdm_NASFilioFieldd(io, 2)));
}
