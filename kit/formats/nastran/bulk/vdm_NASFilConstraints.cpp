// The constraint cards of a bulk-data deck, read once every grid exists: single-point
// constraints and enforced values (SPC, SPC1, SPCD) and supports (SUPORT) go straight into
// the restraint case of their set id, multipoint constraints (MPC) into the multipoint-
// constraint case of theirs; SPCADD and MPCADD are kept as combination records for the
// assembly at the end of the open (vdm_NASFilAssemble.cpp). CYSYM gives the number of
// cyclic segments.
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"

namespace {

enum { kFixed = 1, kValue = 2 };
enum { kHeat = 2 };
enum { kTemperature = 7 };    // the degree of freedom of heat-transfer constraints
enum { kCyclicSegments = 10 }; // general-property value

// The restraint case of the set, made when there is none; null on failure (reported).
vis_RCase* Set(vdm_NASFil* fil, int sid, const char* name)
{
    vis_RCase* rcase = nullptr;
    vdm_HashGetRCase(fil->spcsets, sid, &rcase);
    if (!rcase)
        vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "SPC set");
    return rcase;
}

// The failure of a case's last settings, as the library's.
void Check(vdm_NASFil* fil, void* object, const char* name, const char* what)
{
    if (const int code = vsy_ObjectError(object))
        vdm_NASFil_Fail(fil, name, code, what);
}

// Triples (G, C, D) from field 1 on, up to the first blank grid field: enforced values.
void Triples(vdm_NASFil* fil, vis_RCase* rcase)
{
    vdm_NASFilio* io = fil->io;
    const int n = vdm_NASFilioNumFields(io);
    for (int k = 1; k < n && !vdm_NASFilioFieldBlank(io, k); k += 3)
        vdm_NASFil_AddSPC(fil->nodeids, fil->analysisclass, vdm_NASFilioFieldi(io, k), vdm_NASFilioFieldi(io, k + 1),
                          kValue, vdm_NASFilioFieldd(io, k + 2), rcase);
}

} // namespace

void vdm_NASFil_bdSPC(vdm_NASFil* fil, int code)
{
    const char* const name = "vdm_NASFil_bdSPC";
    vdm_NASFilio* io = fil->io;
    const int sid = vdm_NASFilioFieldi(io, 0);
    if (sid < 1)
        return;
    vis_RCase* rcase = Set(fil, sid, name);
    if (!rcase)
        return;
    if (code == 1) {
        Triples(fil, rcase);
    } else {
        const int c = vdm_NASFilioFieldi(io, 1);
        if (std::strstr(vdm_NASFilioFieldc(io, 3), "THRU")) {
            // Only the grids the model holds can be constrained: the range walks those.
            const int* ids = nullptr;
            int count = 0;
            if (vdm_NASFil_RangeIds(fil, 1, vdm_NASFilioFieldi(io, 2), vdm_NASFilioFieldi(io, 4), &ids, &count,
                                    name) != 0)
                return;
            for (int k = 0; k < count; ++k)
                vdm_NASFil_AddSPC(fil->nodeids, fil->analysisclass, ids[k], c, kFixed, 0.0, rcase);
        } else {
            const int n = vdm_NASFilioNumFields(io);
            for (int k = 2; k < n && !vdm_NASFilioFieldBlank(io, k); ++k)
                vdm_NASFil_AddSPC(fil->nodeids, fil->analysisclass, vdm_NASFilioFieldi(io, k), c, kFixed, 0.0, rcase);
        }
    }
    Check(fil, rcase, name, "SPC set");
}

void vdm_NASFil_bdSPCD(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdSPCD";
    const int sid = vdm_NASFilioFieldi(fil->io, 0);
    if (sid <= 0)
        return;
    vis_RCase* rcase = Set(fil, sid, name);
    if (!rcase)
        return;
    Triples(fil, rcase);
    Check(fil, rcase, name, "SPC set");
}

void vdm_NASFil_bdSUPORT(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdSUPORT";
    vdm_NASFilio* io = fil->io;
    vis_RCase* rcase = Set(fil, 0, name);
    if (!rcase)
        return;
    const int n = vdm_NASFilioNumFields(io);
    for (int k = 0; k < n && !vdm_NASFilioFieldBlank(io, k); k += 2)
        vdm_NASFil_AddSPC(fil->nodeids, fil->analysisclass, vdm_NASFilioFieldi(io, k), vdm_NASFilioFieldi(io, k + 1),
                          kValue, 0.0, rcase);
    Check(fil, rcase, name, "SPC set");
}

void vdm_NASFil_bdSPCADD(vdm_NASFil* fil, int)
{
    vdm_NASFil_AddCombination(fil, VDM_NASFIL_SPCADD);
}

void vdm_NASFil_bdMPCADD(vdm_NASFil* fil, int)
{
    vdm_NASFil_AddCombination(fil, VDM_NASFIL_MPCADD);
}

void vdm_NASFil_bdMPC(vdm_NASFil* fil, int)
{
    const char* const name = "vdm_NASFil_bdMPC";
    vdm_NASFilio* io = fil->io;
    const int sid = vdm_NASFilioFieldi(io, 0);
    if (sid <= 0)
        return;
    void* found = nullptr;
    vsy_HashTableLookup(fil->mpcsets, sid, &found);
    auto* mcase = static_cast<vis_MCase*>(found);
    if (!mcase) {
        mcase = vis_MCaseBegin();
        if (!mcase) {
            vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "MPC set");
            return;
        }
        vsy_HashTableInsert(fil->mpcsets, sid, mcase);
        if (vsy_ObjectError(fil->mpcsets)) {
            vsy_HashTableRemove(fil->mpcsets, sid);
            vis_MCaseEnd(mcase);
            vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "MPC set");
            return;
        }
    }
    if (vdm_NASFilioFieldBlank(io, 1))
        return;

    const int n = vdm_NASFilioNumFields(io);
    int terms = 0;
    // A term (G, C, A) at field k: kept unless its coefficient is 0.0 or its grid is not in
    // the model (an equation cannot name a node that does not exist). A component of a
    // heat-transfer deck is the temperature; a blank or 0 one (a scalar point's) is the
    // first.
    auto term = [&](int k) -> bool {
        const double a = vdm_NASFilioFieldd(io, k + 2);
        if (a == 0.0)
            return true;
        int node = 0;
        vis_IdTranIndex(fil->nodeids, vdm_NASFilioFieldi(io, k), &node);
        if (node == 0)
            return true;
        int c = vdm_NASFilioFieldi(io, k + 1);
        if (fil->analysisclass == kHeat)
            c = kTemperature;
        else if (c < 1 || c > 6)
            c = 1;
        if (!vdm_NASFil_GrowLists(&fil->mpccap, terms + 1, fil->mpcnodes, fil->mpctags, fil->mpccoefs)) {
            vdm_NASFil_Fail(fil, name, SYS_ERROR_MEMORY, "MPC terms");
            return false;
        }
        fil->mpcnodes[terms] = node;
        fil->mpctags[terms] = c;
        fil->mpccoefs[terms] = a;
        ++terms;
        return true;
    };
    for (int line = 0;; ++line) {
        const int base = 8 * line;
        if (!term(base + 1))
            return;
        if (vdm_NASFilioFieldBlank(io, base + 4))
            break;
        if (!term(base + 4))
            return;
        if (base + 9 >= n || vdm_NASFilioFieldBlank(io, base + 9))
            break;
    }
    if (terms == 0)
        return;
    int count = 0, maxterms = 0, nrhs = 0;
    vis_MCaseMax(mcase, &count, &maxterms, &nrhs);
    vis_MCaseSetMPCdv(mcase, count + 1, terms, fil->mpcnodes, fil->mpctags, fil->mpccoefs, 0.0);
    Check(fil, mcase, name, "MPC set");
}

void vdm_NASFil_bdCYSYM(vdm_NASFil* fil, int)
{
    vis_GPropSetValuei(fil->gprop, kCyclicSegments, vdm_NASFilioFieldi(fil->io, 0));
    Check(fil, fil->gprop, "vdm_NASFil_bdCYSYM", "Global property");
}
