// Definers of the case and contact-pair families: restraint, multipoint-constraint,
// initial-condition and load cases and contact pairs, one case or pair at a time.
#include <cstdint>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ModelLayout.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/system/vsy_Text.h"

namespace {

using i64 = std::int64_t;

// Size of every name and description buffer here, the 256 bytes that dataset names are held to.
enum { NAME = 256 };

// The value starts null and is only filled through the table, so a null table yields null, and
// each definer below returns at once on a null object.
void* Lookup(vsy_HashTable* table, int key)
{
    void* value = nullptr;
    if (table)
        vsy_HashTableLookup(table, key, &value);
    return value;
}

// A dataset of the case named "<base>:c".
vdm_Dataset* DefCase(vdm_Library* library, int id, const char* base, int c, i64 length, int rows, int columns,
                     int datatype, int group, const char* description)
{
    // vdm_CaseName builds the same "<base>:c" name that callers build separately for "Link.Index"
    // and "Link.Size" texts, so the link and the dataset it points to match.
    char name[NAME];
    vdm_CaseName(base, c, name);
    return vdm_LibraryDefDesc(library, id, name, length, rows, columns, datatype, group, description);
}

// A text attribute, when the text is not empty.
void AddText(vdm_Dataset* dataset, const char* attribute, const char* text)
{
    // A null dataset (a definition that failed) and an empty text both add nothing. An index or
    // size name left as "" is how callers express "no linked dataset".
    if (dataset && text && text[0])
        vdm_DatasetAddAttValc(dataset, attribute, text);
}

// "<base>:c" of a case name when the object has a name: 80 characters in 20 words.
void DefName(vdm_Library* library, int id, const char* base, int c, const char* text, int group,
             const char* description)
{
    // Only the dataset is defined here; the name text itself is supplied later by the library's
    // read operation. text must not be null.
    if (text[0])
        DefCase(library, id, base, c, 20, 20, 1, SYS_HOLLERITH, group, description);
}

// The node or element block of a restraint case.
struct RestBlock
{
    // Dataset names of the seven datasets of a block. The element block has null for the last
    // three, because its walk never counts masters, table ids or derivative types.
    const char *index, *comp, *tag, *disp, *mast, *tid, *dot;
    int ids[7]; // of the seven datasets, in that order
    const char* descriptions[7];
};

// Node block: every dataset of it can appear.
const RestBlock kRestNodes = {"REST.INDEX.T", "REST.COMP.N", "REST.TAG.T", "REST.DISP.N", "REST.MAST.N",
                              "REST.TID.N",   "REST.DOT.N",
                              {1112, 1110, 1113, 1111, 1114, 1120, 1121},
                              {"Restraint Case Node Indices", "Restraint Case Type", "Restraint Case Dof Tags",
                               "Restraint Case Real Data", "Restraint Case Masters", "Restraint Case Table Id",
                               "Restraint Case Dot Type"}};
// Element block: the three null names and zero identifiers are never reached, since nmaster, ntid
// and ndot stay 0 in the element branch of DefRestBlock.
const RestBlock kRestElems = {"REST.ELEM.INDEX.T", "REST.ELEM.COMP.E", "REST.ELEM.TAG.T", "REST.ELEM.DISP.N",
                              nullptr, nullptr, nullptr,
                              {1118, 1116, 1119, 1117, 0, 0, 0},
                              {"Restraint Case Element Indices", "Restraint Case Element Type",
                               "Restraint Case Element Dof Tags", "Restraint Case Element Real Data", nullptr,
                               nullptr, nullptr}};

// The walk is run with an empty callback only for its count n of constrained entities. With none,
// no dataset of the block is defined, not even the index.
void DefRestBlock(vdm_Library* library, vis_RCase* rc, int c, bool elements, int nnode)
{
    const RestBlock& b = elements ? kRestElems : kRestNodes;
    const int n = vdm_RCaseWalk(rc, elements, [](int) {});
    if (n == 0)
        return;
    int ntag = 0, tags[VIS_RCASE_MAXTAG], complex = 0, entities = 0, nvalue = 0, nmaster = 0, ntid = 0, ndot = 0;
    if (elements) {
        vis_RCaseElemCTags(rc, &ntag, tags);
        vis_RCaseElemCNum(rc, &entities, &nvalue);
    } else {
        vis_RCaseSPCTags(rc, &ntag, tags);
        vis_RCaseSPCNum(rc, &entities, &nvalue, &nmaster);
        vis_RCaseSPCNumTId(rc, &ntid);
        vis_RCaseSPCNumDot(rc, &ndot);
    }
    vis_RCaseGetComplex(rc, &complex);
    // Computed in 64 bits so that tags times entities cannot overflow int. For example, 3 tags on
    // 10 nodes gives 30 values in 3 rows and nnode columns.
    const i64 values = static_cast<i64>(ntag) * n;
    const int g = 2330;
    char index[NAME];
    // The index name is formatted before the index dataset is defined, so that each per-entity
    // dataset can carry it as "Link.Index". In this block the index dataset is defined whenever n
    // is not 0.
    vdm_CaseName(b.index, c, index);
    DefCase(library, b.ids[0], b.index, c, n, 1, n, SYS_INTEGER, g, b.descriptions[0]);
    AddText(DefCase(library, b.ids[1], b.comp, c, values, ntag, nnode, SYS_INTEGER, g, b.descriptions[1]), "Link.Index",
         index);
    DefCase(library, b.ids[2], b.tag, c, ntag, ntag, 1, SYS_INTEGER, g, b.descriptions[2]);
    if (nvalue > 0)
        AddText(DefCase(library, b.ids[3], b.disp, c, values, ntag, nnode, complex ? SYS_DOUBLECOMPLEX : SYS_DOUBLE, g,
                     b.descriptions[3]),
             "Link.Index", index);
    if (nmaster > 0)
        AddText(DefCase(library, b.ids[4], b.mast, c, values, ntag, nnode, SYS_INTEGER, g, b.descriptions[4]),
             "Link.Index", index);
    // A complex case holds two table ids per tag. For example, 3 tags on 10 nodes give 60 ints.
    if (ntid > 0)
        AddText(DefCase(library, b.ids[5], b.tid, c, (complex ? 2 : 1) * values, ntag, nnode, SYS_INTEGER, g,
                     b.descriptions[5]),
             "Link.Index", index);
    if (ndot > 0)
        AddText(DefCase(library, b.ids[6], b.dot, c, values, ntag, nnode, SYS_INTEGER, g, b.descriptions[6]),
             "Link.Index", index);
}

// The description with a suffix: "<description> Indices", "<description> Table Id".
void Suffixed(char* out, const char* description, const char* suffix)
{
    // Bounded by NAME, so an overlong description is cut. For example, "Concentrated Load" with
    // "Indices" gives "Concentrated Load Indices".
    vsy_StringFormat(out, NAME, "%s %s", description, suffix);
}

// The datasets of one load kind with n loaded entities holding `values` values (pairs
// when complex); the index is left out when `indexed` is false.
void DefLoadKind(vdm_Library* library, const vdm_LoadKind* k, int c, int n, i64 values, bool indexed, bool tids,
                 int complex)
{
    const int g = 2320;
    const int d = complex ? 2 : 1;
    // index stays "" when the kind is not indexed, so the AddText calls below then add no
    // "Link.Index".
    char index[NAME] = "", name[NAME], description[NAME];
    if (indexed) {
        vdm_LoadKindName(k, VDM_LOADKIND_INDICES, c, index);
        Suffixed(description, k->description, "Indices");
        // Edge and face loads are indexed by (element, edge or face) pairs. For example, 5 face
        // loads give 10 ints in 2 rows and 5 columns. Other classes have one int per entity.
        const bool pairs = k->loadclass == 2 || k->loadclass == 3;
        vdm_LibraryDefDesc(library, k->ids[VDM_LOADKIND_INDICES], index, (pairs ? 2 : 1) * static_cast<i64>(n),
                           pairs ? 2 : 1, n, SYS_INTEGER, g, description);
    }
    vdm_LoadKindName(k, VDM_LOADKIND_VALUES, c, name);
    vdm_Dataset* ds = vdm_LibraryDefDesc(library, k->ids[VDM_LOADKIND_VALUES], name, values, k->values, n,
                                         complex ? SYS_DOUBLECOMPLEX : SYS_DOUBLE, g, k->description);
    if (ds) {
        // Node loads (class 1) carry no "Structure". Class 4 is per element node, class 2 per edge
        // node, and any other class per face node.
        if (k->loadclass != 1)
            vdm_DatasetAddAttValc(ds, "Structure", k->loadclass == 4   ? "ElementNode"
                                                   : k->loadclass == 2 ? "ElementEdgeNode"
                                                                       : "ElementFaceNode");
        // The kind's own data type replaces the one set at definition.
        vdm_DatasetUpdateDataType(ds, k->datatype);
        AddText(ds, "Link.Index", index);
    }
    if (!tids)
        return;
    // Node loads: one table id per value; the others one per element, face or edge.
    const int per = (k->loadclass == 1 ? k->values : 1) * d;
    vdm_LoadKindName(k, VDM_LOADKIND_TIDS, c, name);
    Suffixed(description, k->description, "Table Id");
    AddText(vdm_LibraryDefDesc(library, k->ids[VDM_LOADKIND_TIDS], name, static_cast<i64>(per) * n, per, n,
                            SYS_INTEGER, g, description),
         "Link.Index", index);
}

} // namespace

void vdm_LibraryDefRCase(vdm_Library* library, vsy_HashTable* table, int key, int nnode)
{
    auto* rc = static_cast<vis_RCase*>(Lookup(table, key));
    if (!rc)
        return;
    char text[VIS_NAME_SIZE];
    vis_RCaseGetName(rc, text);
    DefName(library, 1115, "REST.NAME.T", key, text, 2330, "Restraint Case Name");
    // The node block is defined before the element block, so the library holds the node restraint
    // datasets first.
    DefRestBlock(library, rc, key, false, nnode);
    DefRestBlock(library, rc, key, true, nnode);
}

void vdm_LibraryDefMCase(vdm_Library* library, vsy_HashTable* table, int key)
{
    auto* mc = static_cast<vis_MCase*>(Lookup(table, key));
    if (!mc)
        return;
    i64 terms = 0;
    int most = 0, first = -1;
    bool differ = false;
    // The callback sees each constraint's term count s. For sizes 2, 3, 2 this gives terms 7, most
    // 3 and differ true. For sizes 2, 2, 2 it gives terms 6, most 2 and differ false.
    const int n = vdm_MCaseWalk(mc, [&](int, int s) {
        terms += s;
        most = s > most ? s : most;
        if (first < 0)
            first = s;
        differ = differ || s != first;
    });
    if (n == 0)
        return;
    int max = 0, maxterms = 0, nrhs = 0;
    // Only the right-hand-side count is used from here.
    vis_MCaseMax(mc, &max, &maxterms, &nrhs);
    const int g = 2550;
    // size stays "" unless the term counts differ, so "Link.Size" and "MPC.SIZE.T" appear together
    // or not at all.
    char size[NAME] = "";
    if (differ)
        vdm_CaseName("MPC.SIZE.T", key, size);
    // Stored with most rows and n columns, but only terms values long, so rows of shorter
    // constraints are not padded.
    AddText(DefCase(library, 1170, "MPC.NODE.T", key, terms, most, n, SYS_INTEGER, g, "MPC Case Node Indices"),
         "Link.Size", size);
    if (differ)
        DefCase(library, 1173, "MPC.SIZE.T", key, n, 1, n, SYS_INTEGER, g, "MPC Case Node Size");
    AddText(DefCase(library, 1171, "MPC.COMP.T", key, terms, most, n, SYS_INTEGER, g, "MPC Case Node Dof Tags"),
         "Link.Size", size);
    AddText(DefCase(library, 1172, "MPC.COEF.T", key, terms, most, n, SYS_DOUBLE, g, "MPC Case Node Coefficients"),
         "Link.Size", size);
    if (nrhs > 0)
        DefCase(library, 1174, "MPC.RHS.T", key, n, 1, n, SYS_DOUBLE, g, "MPC Case RHS");
    DefCase(library, 1175, "MPC.ELEM.T", key, n, 1, n, SYS_INTEGER, g, "MPC Case Element Indices");
    DefCase(library, 1176, "MPC.TYPE.T", key, n, 1, n, SYS_INTEGER, g, "MPC Case Type");
}

void vdm_LibraryDefICase(vdm_Library* library, vsy_HashTable* table, int key, int nnode)
{
    auto* ic = static_cast<vis_ICase*>(Lookup(table, key));
    if (!ic)
        return;
    // Kind 1 is the values and kind 2 the rates. A kind with no nodes defines nothing.
    for (int kind = 1; kind <= 2; ++kind) {
        int n = 0, max = 0, ntag = 0, tags[32];
        vis_ICaseSPVNum(ic, kind, &n);
        if (n <= 0)
            continue;
        vis_ICaseSPVMax(ic, kind, &max);
        vis_ICaseSPVUseTag(ic, kind, &ntag, tags);
        const char* base = kind == 1 ? "INIT.DOF" : "INIT.DOFDOT";
        const int g = 2340;
        char index[NAME] = "", name[NAME];
        // The index is left out only when both the node count and the highest node equal nnode. In
        // that case index stays "" and the data carries no "Link.Index".
        if (n != nnode || max != nnode) {
            // Formatted directly with the kind's base, not through vdm_CaseName.
            vsy_StringFormat(index, NAME, "%s.INDX.T:%-d", base, key);
            vdm_LibraryDefDesc(library, kind == 1 ? 1191 : 1194, index, n, 1, n, SYS_INTEGER, g,
                               "Initial Condition Case Node Indices");
        }
        vsy_StringFormat(name, NAME, "%s.N:%-d", base, key);
        // One double per tag in use and node. For example, 3 tags on 10 nodes give 30 values.
        AddText(vdm_LibraryDefDesc(library, kind == 1 ? 1190 : 1193, name, static_cast<i64>(ntag) * n, ntag, n,
                                SYS_DOUBLE, g, "Initial Condition Case Node Data"),
             "Link.Index", index);
        vsy_StringFormat(name, NAME, "%s.TAG.T:%-d", base, key);
        vdm_LibraryDefDesc(library, kind == 1 ? 1192 : 1195, name, ntag, ntag, 1, SYS_INTEGER, g,
                           "Initial Condition Case Node Dof Tags");
    }
}

void vdm_LibraryDefLCase(vdm_Library* library, vsy_HashTable* table, int key, int ndof, int nnode, int nelem)
{
    (void)ndof;
    auto* lc = static_cast<vis_LCase*>(Lookup(table, key));
    if (!lc)
        return;
    char text[VIS_NAME_SIZE];
    vis_LCaseGetName(lc, text);
    DefName(library, 1124, "LOAD.NAME.T", key, text, 2320, "Load Case Name");
    int complex = 0, accel = 0;
    vis_LCaseGetComplex(lc, &complex);
    vis_LCaseAccelFlag(lc, &accel);
    // 12 doubles, per the accelerations dataset's layout.
    if (accel)
        DefCase(library, 1123, "LOAD.ACCL.T", key, 12, 1, 12, SYS_DOUBLE, 2320, "Load Case Accelerations");
    int count = 0;
    const vdm_LoadKind* kinds = vdm_LoadKinds(&count);
    for (int i = 0; i < count; ++i) {
        const vdm_LoadKind* k = &kinds[i];
        int n = 0, max = 0, ntid = 0;
        i64 values = 0;
        // Node loads are counted as entities times the kind's values per node. Element and
        // distributed loads report their value total themselves.
        if (k->loadclass == 1) {
            vis_LCaseConcNum(lc, k->kind, &n);
            vis_LCaseConcMax(lc, k->kind, &max);
            vis_LCaseConcNumTId(lc, k->kind, &ntid);
            values = static_cast<i64>(n) * k->values;
        } else if (k->loadclass == 4) {
            vis_LCaseElemNum(lc, k->kind, &n, &values);
            vis_LCaseElemMax(lc, k->kind, &max);
            vis_LCaseElemNumTId(lc, k->kind, &ntid);
        } else {
            // Distributed loads report no highest entity, so max stays 0. Their index is forced on
            // below regardless.
            vis_LCaseDistNum(lc, k->loadclass, k->kind, &n, &values);
            vis_LCaseDistNumTId(lc, k->kind, &ntid);
        }
        if (n <= 0)
            continue;
        const int all = k->loadclass == 1 ? nnode : nelem;
        // For example, with nnode 100, a node kind on 100 nodes whose highest is 100 has no index,
        // while 100 nodes with highest 120 do.
        const bool indexed = k->loadclass == 2 || k->loadclass == 3 || n != all || max != all;
        DefLoadKind(library, k, key, n, values, indexed, ntid > 0, complex);
    }
}

void vdm_LibraryDefCPair(vdm_Library* library, vsy_HashTable* table, int key, int nnode, int nelem)
{
    (void)nelem;
    auto* cp = static_cast<vis_CPair*>(Lookup(table, key));
    if (!cp)
        return;
    const int g = 2600;
    char text[VIS_NAME_SIZE];
    vis_CPairGetName(cp, text);
    // The "Name" attribute is added only for a nonempty name, through AddText.
    vdm_Dataset* reals = DefCase(library, 1300, "CONT.T", key, 128, 128, 1, SYS_DOUBLE, g, "Contact Pair Real Data");
    AddText(reals, "Name", text);
    DefCase(library, 1301, "CONT.FLAG.T", key, 128, 128, 1, SYS_INTEGER, g, "Contact Pair Type Flag");
    DefCase(library, 1302, "CONT.INT.T", key, 128, 128, 1, SYS_INTEGER, g, "Contact Pair Integer Data");
    // Three ints: master, slave and contact type.
    DefCase(library, 1310, "CONT.TYPE.T", key, 3, 3, 1, SYS_INTEGER, g, "Contact Pair Type");
    int mastent = 0, slavent = 0, elements = 0, entities = 0;
    vis_CPairInq(cp, &mastent, &slavent);
    vis_CPairMasterNum(cp, &elements, &entities);
    // A face or edge master with no entities defines no master dataset. An analytic-surface master
    // always defines one int, the surface identifier.
    if ((mastent == VIS_CPAIR_FACE || mastent == VIS_CPAIR_EDGE) && entities > 0) {
        const bool faces = mastent == VIS_CPAIR_FACE;
        DefCase(library, faces ? 1324 : 1325, faces ? "CONT.MAST.ELEM.FACE.T" : "CONT.MAST.ELEM.EDGE.T", key,
                2 * static_cast<i64>(entities), 2, entities, SYS_INTEGER, g, "Contact Pair Master Element Entities");
    } else if (mastent == VIS_CPAIR_ASURF) {
        DefCase(library, 1323, "CONT.MAST.ASURF.T", key, 1, 1, 1, SYS_INTEGER, g,
                "Contact Pair Analytic Surface Identifier");
    }
    // The same two counters are overwritten with the slave's counts, so only the slave's values
    // are used from here on.
    vis_CPairSlaveNum(cp, &elements, &entities);
    if (slavent == VIS_CPAIR_NODE && entities > 0) {
        char nodes[NAME];
        // The slave node index is always defined for node slaves. The areas are linked to it
        // through this name and stored with nnode columns.
        vdm_CaseName("CONT.SLAV.NODE.T", key, nodes);
        DefCase(library, 1334, "CONT.SLAV.NODE.T", key, entities, 1, entities, SYS_INTEGER, g,
                "Contact Pair Slave Node Indices");
        AddText(DefCase(library, 1333, "CONT.SLAV.AREA.N", key, entities, 1, nnode, SYS_DOUBLE, g,
                     "Contact Pair Slave Node Areas"),
             "Link.Index", nodes);
    } else if ((slavent == VIS_CPAIR_FACE || slavent == VIS_CPAIR_EDGE) && entities > 0) {
        const bool faces = slavent == VIS_CPAIR_FACE;
        // The same (element, number) pair layout as the master's: 2 ints per entity.
        DefCase(library, faces ? 1335 : 1336, faces ? "CONT.SLAV.ELEM.FACE.T" : "CONT.SLAV.ELEM.EDGE.T", key,
                2 * static_cast<i64>(entities), 2, entities, SYS_INTEGER, g, "Contact Pair Slave Element Entities");
    }
}
