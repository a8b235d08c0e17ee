/*
 * Keeps the table of load kinds that have datasets and answers the lookups over it, each a linear
 * scan where the first match wins. Dataset names of a case are formatted into 256-byte buffers
 * from a kind's load class, its name and the requested part. vdm_TCurveRow sizes one curve's row
 * of reals in FUNC.T from its type, point count and values per point.
 */
#include "kit/datasets/vdm_ModelLayout.h"

#include "kit/elements/results/vis_RType.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Text.h"

namespace {

// Bound passed to every vsy_StringFormat call here; callers' name buffers must hold this many
// bytes.
enum { NAME = 256 };

// Node kinds, element kinds, then the distributed kinds on edges (identifiers from 1200 in
// steps of ten, the face ones five above) and on faces.
const vdm_LoadKind kKinds[] = {
    {1, 3, "HEAT", "Load Case Node Heat Flux", 1, VIS_SCALAR, {1141, 1146, 1126}},
    {1, 4, "TEMP", "Load Case Node Temperature", 1, VIS_SCALAR, {1140, 1145, 1125}},
    {1, 5, "CSCA", "Load Case Node Scalar", 1, VIS_SCALAR, {1142, 1147, 1127}},
    {1, 6, "CVEC", "Load Case Node Vector", 3, VIS_VECTOR, {1143, 1148, 1128}},
    {1, 7, "CONC", "Load Case Node Force and Moment", 6, VIS_SIXDOF, {1144, 1149, 1129}},
    {4, 1, "ACCL", "Load Case Element Body Forces", 3, VIS_VECTOR, {1234, 1235, 1236}},
    {4, 2, "HEAT", "Load Case Element Heat Generation", 1, VIS_SCALAR, {1230, 1231, 1232}},
    {2, 2, "PRES", "Load Case Element Distributed Pressure", 1, VIS_SCALAR, {1200, 1201, 1202}},
    {2, 5, "HFLX", "Load Case Element Distributed Heat Flux", 1, VIS_SCALAR, {1210, 1211, 1212}},
    {2, 6, "HCNV", "Load Case Element Distributed Heat Convection", 2, VIS_SCALARS + 2, {1240, 1241, 1242}},
    {2, 7, "DMOM", "Load Case Element Distributed Moment", 3, VIS_VECTOR, {1250, 1251, 1252}},
    {2, 1, "TRAC", "Load Case Element Distributed Traction", 3, VIS_VECTOR, {1220, 1221, 1222}},
    {2, 8, "DSCA", "Load Case Element Distributed Scalar", 1, VIS_SCALAR, {1260, 1261, 1262}},
    {2, 9, "DVEC", "Load Case Element Distributed Vector", 3, VIS_VECTOR, {1270, 1271, 1272}},
    {2, 10, "HRAD", "Load Case Element Distributed Heat Radiation", 2, VIS_SCALARS + 2, {1290, 1291, 1292}},
    {3, 2, "PRES", "Load Case Element Distributed Pressure", 1, VIS_SCALAR, {1205, 1206, 1207}},
    {3, 5, "HFLX", "Load Case Element Distributed Heat Flux", 1, VIS_SCALAR, {1215, 1216, 1217}},
    {3, 6, "HCNV", "Load Case Element Distributed Heat Convection", 2, VIS_SCALARS + 2, {1245, 1246, 1247}},
    {3, 7, "DMOM", "Load Case Element Distributed Moment", 3, VIS_VECTOR, {1255, 1256, 1257}},
    {3, 1, "TRAC", "Load Case Element Distributed Traction", 3, VIS_VECTOR, {1225, 1226, 1227}},
    {3, 8, "DSCA", "Load Case Element Distributed Scalar", 1, VIS_SCALAR, {1265, 1266, 1267}},
    {3, 9, "DVEC", "Load Case Element Distributed Vector", 3, VIS_VECTOR, {1275, 1276, 1277}},
    {3, 10, "HRAD", "Load Case Element Distributed Heat Radiation", 2, VIS_SCALARS + 2, {1295, 1296, 1297}},
};

// Taken from the array's size, so entries added to kKinds are counted without further change.
constexpr int kCount = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);

} // namespace

const vdm_LoadKind* vdm_LoadKinds(int* count)
{
    *count = kCount;
    return kKinds;
}

// Class and kind pairs occur once each in kKinds; distributed kinds 3 and 4, or any unknown pair,
// give null.
const vdm_LoadKind* vdm_LoadKindOf(int loadclass, int kind)
{
    for (const vdm_LoadKind& k : kKinds)
        if (k.loadclass == loadclass && k.kind == kind)
            return &k;
    return nullptr;
}

// Identifiers are distinct across all kinds and parts, so the first match is the only one; part is
// written only when a kind is found.
const vdm_LoadKind* vdm_LoadKindById(int id, int* part)
{
    for (const vdm_LoadKind& k : kKinds)
        for (int p = 0; p < 3; ++p)
            if (k.ids[p] == id) {
                *part = p;
                return &k;
            }
    return nullptr;
}

void vdm_LoadKindName(const vdm_LoadKind* k, int part, int c, char* name)
{
    // Slot 0 is never read: the values part of every class uses its own suffix below.
    static const char* const parts[3] = {nullptr, "INDX.T", "TID.T"};
    // Node kinds: e.g. CONC with VDM_LOADKIND_TIDS and case 3 gives "LOAD.CONC.TID.T:3".
    if (k->loadclass == 1) {
        if (part == VDM_LOADKIND_VALUES)
            vsy_StringFormat(name, NAME, "LOAD.%s.N:%-d", k->name, c);
        else
            vsy_StringFormat(name, NAME, "LOAD.%s.%s:%-d", k->name, parts[part], c);
    } else if (k->loadclass == 4) {
        if (part == VDM_LOADKIND_VALUES)
            vsy_StringFormat(name, NAME, "LOAD.%s.ELEM.EL:%-d", k->name, c);
        else
            vsy_StringFormat(name, NAME, "LOAD.%s.ELEM.%s:%-d", k->name, parts[part], c);
    } else {
        // Every class other than 1 and 4 is treated as distributed: 2 as edges, any other as
        // faces.
        const bool edge = k->loadclass == 2;
        if (part == VDM_LOADKIND_VALUES)
            vsy_StringFormat(name, NAME, "LOAD.%s.%s.%s:%-d", k->name, edge ? "EDGE" : "FACE", edge ? "EEN" : "EFN",
                             c);
        else
            vsy_StringFormat(name, NAME, "LOAD.%s.%s.%s:%-d", k->name, edge ? "EDGE" : "FACE", parts[part], c);
    }
}

void vdm_CaseName(const char* base, int c, char* name)
{
    // "%-d" with no width prints as "%d": base "MPC" and case 12 give "MPC:12".
    vsy_StringFormat(name, NAME, "%s:%-d", base, c);
}

std::int64_t vdm_TCurveRow(vis_TCurve* curve)
{
    // Only curves of type 0 store their points; any other type keeps only the four factors. Type 0
    // with 5 points and 2 values gives (2 + 1) * 5 + 4 = 19, another type gives 4.
    const std::int64_t points = curve->type == 0 ? curve->npts : 0;
    return (static_cast<std::int64_t>(curve->nval) + 1) * points + 4;
}
