// Loading restraint, multipoint-constraint, initial-condition and load cases and contact
// pairs from their standard datasets, one dataset at a time. Datasets whose entities are
// listed in an index dataset ("Link.Index") are walked by that list, whatever number of
// entities they declare; every running position taken from the data (per-entity rows,
// constraint sizes, the nodes of loaded elements, faces and edges) is checked against its
// dataset before it is used.
#include <cstdint>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_ModelLayout.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/manager/vdm_LManInternal.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

using i64 = std::int64_t;
using Data = vdm_LManHeld;
using Ctx = vdm_LManCtx;

// Accept masks hold one bit per datatype code, 1 << datatype, which is the form vdm_LMan_Read
// tests.
constexpr int kDoubles = 1 << 4;                // SYS_DOUBLE
constexpr int kValues = (1 << 4) | (1 << 7);    // SYS_DOUBLE or SYS_DOUBLECOMPLEX
// LoadICase reports a format failure for any initial-condition dataset with more rows than this.
constexpr int kMaxTags = 32;                    // tags a node's values may carry

// "<base>:n" read: 1 read, 0 absent, -1 failed.
int ReadCase(const Ctx& ctx, const char* base, int n, int accept, Data* ds)
{
    char name[VDM_DATASET_NAME];
    // The companion's name joins the base with case number n. A read result of 0 lets callers
    // treat a missing companion as optional instead of as an error.
    vdm_CaseName(base, n, name);
    return ctx.read(name, accept, "ptr_case", ds);
}

// The entities of a dataset: the ids of the dataset its "Link.Index" names (per entity
// `per` of them), or, without the attribute, 1 .. its columns. 1 linked, 0 not linked, -1
// failed, -2 the named dataset is missing.
int ReadLink(const Ctx& ctx, const Data& ds, int per, Data* link, i64* count)
{
    char name[VDM_ATTRIBUTE_VALUE];
    // Without the attribute the entities are 1 .. columns, so count comes from the dataset itself.
    if (!vdm_LMan_AttText(ctx.lib, ds.index, "Link.Index", name)) {
        *count = ds.columns;
        return 0;
    }
    const int found = ctx.read(name, VDM_LMAN_INTS, "ptr_case", link);
    // A named index dataset that cannot be found gives -2, which callers skip quietly.
    if (found <= 0)
        return found < 0 ? -1 : -2;
    *count = link->length / per;
    return 1;
}

// A case's name dataset "<base>:n" (20 words) when present: 1 set into text, 0 none, -1
// failed.
int ReadName(const Ctx& ctx, const char* base, int n, char* text)
{
    Data name;
    const int found = ReadCase(ctx, base, n, VDM_LMAN_TEXT, &name);
    if (found <= 0)
        return found;
    // The 20-value span guards the 80-byte copy that vdm_LMan_Text80 takes from the int buffer.
    if (!ctx.span(name, 0, 20))
        return -1;
    vdm_LMan_Text80(name, 0, text);
    return 1;
}

// ---------------------------------------------------------------- restraint cases

bool LoadRCase(const Ctx& ctx, vsy_HashTable* hash, int index)
{
    Data comp, link, tags, disp, mast, tid, dot;
    if (!ctx.readAt(index, VDM_LMAN_INTS, "ptr_case", &comp))
        return false;
    // The name prefix picks the element restraint companions. It also leaves the master, table-id
    // and dot datasets unread for element restraints.
    const bool elements = std::strncmp(comp.name, "REST.ELEM.", 10) == 0;
    const int n = vdm_LMan_Number(ctx.lib, index);
    // Each column holds one flag per row, and each row pairs with the tag at the same position in
    // the tag dataset.
    const i64 r = comp.rows;
    i64 count = 0;
    const int linked = ReadLink(ctx, comp, 1, &link, &count);
    if (linked == -1)
        return false;
    const int t = ReadCase(ctx, elements ? "REST.ELEM.TAG.T" : "REST.TAG.T", n, VDM_LMAN_INTS, &tags);
    if (t < 0)
        return false;
    // A missing tag dataset or index dataset leaves the case unloaded without raising an error.
    if (t == 0 || linked == -2) // the companions are missing
        return true;
    if (ReadCase(ctx, elements ? "REST.ELEM.DISP.N" : "REST.DISP.N", n, kValues, &disp) < 0 ||
        (!elements && (ReadCase(ctx, "REST.MAST.N", n, VDM_LMAN_INTS, &mast) < 0 ||
                       ReadCase(ctx, "REST.TID.N", n, VDM_LMAN_INTS, &tid) < 0 ||
                       ReadCase(ctx, "REST.DOT.N", n, VDM_LMAN_INTS, &dot) < 0)))
        return false;
    const bool complex = disp.datatype == SYS_DOUBLECOMPLEX;
    // b is the number of slots per value: 2 for real and imaginary parts, 1 otherwise.
    const int b = complex ? 2 : 1;
    // For example, 6 rows over 100 entities give 600 flags, and every per-flag companion must hold
    // at least that many.
    const i64 values = r * count;
    // All spans are checked before the case object is fetched, so a format failure changes no case
    // in the table.
    if (!ctx.span(comp, 0, values) || !ctx.span(tags, 0, r) || (disp.index >= 0 && !ctx.span(disp, 0, values)) ||
        (mast.index >= 0 && !ctx.span(mast, 0, values)) || (tid.index >= 0 && !ctx.span(tid, 0, b * values)) ||
        (dot.index >= 0 && !ctx.span(dot, 0, values)))
        return false;
    void* held = nullptr;
    // The lookup before vdm_HashGetRCase tells whether the case was already held. Id and name are
    // then set only the first time, and later restraint datasets with the same number add to the
    // same case.
    vsy_HashTableLookup(hash, n, &held);
    vis_RCase* rc = nullptr;
    vdm_HashGetRCase(hash, n, &rc);
    if (!rc)
        return ctx.fail(SYS_ERROR_MEMORY, "vis_RCase");
    if (!held) {
        vis_RCaseSetId(rc, n);
        char text[VIS_NAME_SIZE];
        const int named = ReadName(ctx, "REST.NAME.T", n, text);
        if (named < 0)
            return false;
        if (named > 0)
            vis_RCaseSetName(rc, text);
    }
    // Complex mode 5 is on only while values are set and is set back to 1 after the loop.
    if (complex)
        vis_RCaseSetComplexMode(rc, 5);
    for (i64 i = 0; i < count; ++i) {
        // Without an index list, entity ids are the 1-based column positions.
        const int id = linked ? link.ints()[i] : static_cast<int>(i + 1);
        for (i64 j = 0; j < r; ++j) {
            const i64 at = i * r + j;
            const int f = comp.ints()[at], tag = tags.ints()[j];
            // A zero flag means the tag carries no restraint on this entity.
            if (f == 0)
                continue;
            const double* value = nullptr;
            // A value is passed only for value flags when displacements exist; every other flag
            // passes a null value.
            if (f == VIS_RCASE_VALUE && disp.index >= 0)
                value = disp.doubles() + b * at;
            if (elements) {
                vis_RCaseSetElemCdv(rc, id, tag, f, value);
                continue;
            }
            // A master node is read only for master flags; every other flag passes 0.
            const int master = f == VIS_RCASE_MASTER && mast.index >= 0 ? mast.ints()[at] : 0;
            vis_RCaseSetSPCdv(rc, id, tag, f, value, master);
            // Table ids and dot flags belong to value restraints only.
            if (f != VIS_RCASE_VALUE)
                continue;
            if (tid.index >= 0)
                vis_RCaseSetSPCTId(rc, id, tag, tid.ints() + b * at);
            if (dot.index >= 0)
                vis_RCaseSetSPCDot(rc, id, tag, dot.ints()[at]);
        }
    }
    vis_RCaseSetComplexMode(rc, 1);
    return true;
}

// ---------------------------------------------------------------- multipoint constraints

bool LoadMCase(const Ctx& ctx, vsy_HashTable* hash, int index)
{
    Data nodes, sizes, comps, coefs, rhs, numbers, types;
    if (!ctx.readAt(index, VDM_LMAN_INTS, "ptr_case", &nodes))
        return false;
    const int n = vdm_LMan_Number(ctx.lib, index);
    // Each column of the node dataset is one constraint.
    const int count = nodes.columns;
    char sizename[VDM_ATTRIBUTE_VALUE];
    const bool sized = vdm_LMan_AttText(ctx.lib, index, "Link.Size", sizename);
    // With "Link.Size", each constraint's term count comes from that dataset. Without it, every
    // constraint has nodes.rows terms.
    const int s = sized ? ctx.read(sizename, VDM_LMAN_INTS, "ptr_case", &sizes) : 0;
    const int c = ReadCase(ctx, "MPC.COMP.T", n, VDM_LMAN_INTS, &comps);
    const int k = ReadCase(ctx, "MPC.COEF.T", n, kDoubles, &coefs);
    const int e = ReadCase(ctx, "MPC.ELEM.T", n, VDM_LMAN_INTS, &numbers);
    if (s < 0 || c < 0 || k < 0 || e < 0 || ReadCase(ctx, "MPC.RHS.T", n, kDoubles, &rhs) < 0 ||
        ReadCase(ctx, "MPC.TYPE.T", n, VDM_LMAN_INTS, &types) < 0)
        return false;
    // A missing size, component, coefficient or number dataset leaves the constraints unloaded
    // without raising an error.
    if ((sized && s == 0) || c == 0 || k == 0 || e == 0) // the companions are missing
        return true;
    // The per-constraint datasets need one entry per constraint, and the type and right-hand-side
    // datasets need it only when present.
    if ((sized && !ctx.span(sizes, 0, count)) || !ctx.span(numbers, 0, count) ||
        (rhs.index >= 0 && !ctx.span(rhs, 0, count)) || (types.index >= 0 && !ctx.span(types, 0, count)))
        return false;
    vis_MCase* mc = vis_MCaseBegin();
    // The new case goes to vdm_LMan_Adopt under n, together with its end function, before any
    // constraint is set.
    if (!vdm_LMan_Adopt(ctx, hash, n, mc, vis_MCaseEnd, "vis_MCase"))
        return false;
    // p runs through the node, component and coefficient datasets; sizes {3, 2} put the first
    // constraint at 0 .. 2 and the second at 3 .. 4.
    i64 p = 0;
    for (int i = 0; i < count; ++i) {
        const int terms = sized ? sizes.ints()[i] : nodes.rows;
        const int type = types.index >= 0 ? types.ints()[i] : VIS_MCASE_EQUATION;
        // A two-node constraint reads two nodes.
        if (terms < 0 || (type != VIS_MCASE_EQUATION && terms < 2))
            return ctx.formatFail(sized ? sizes : nodes);
        // Each constraint is span-checked at its own position, since its term count comes from the
        // data.
        if (!ctx.span(nodes, p, terms) || !ctx.span(comps, p, terms) || !ctx.span(coefs, p, terms))
            return false;
        // Equations use the coefficients and a right-hand side that defaults to 0.0. Other types
        // pass only the nodes starting at p.
        if (type == VIS_MCASE_EQUATION)
            vis_MCaseSetMPCdv(mc, numbers.ints()[i], terms, nodes.ints() + p, comps.ints() + p, coefs.doubles() + p,
                              rhs.index >= 0 ? rhs.doubles()[i] : 0.0);
        else
            vis_MCaseSetCon(mc, numbers.ints()[i], type, nodes.ints() + p);
        p += terms;
    }
    return true;
}

// ---------------------------------------------------------------- initial conditions

bool LoadICase(const Ctx& ctx, vsy_HashTable* hash, int index)
{
    Data values, link, tags;
    if (!ctx.readAt(index, kDoubles, "ptr_case", &values))
        return false;
    const int n = vdm_LMan_Number(ctx.lib, index);
    // Datasets whose name holds "INIT.DOFDOT" load rates; all others load values.
    const int kind = std::strstr(values.name, "INIT.DOFDOT") ? VIS_ICASE_RATE : VIS_ICASE_VALUE;
    const int r = values.rows;
    if (r > kMaxTags)
        return ctx.formatFail(values);
    i64 count = 0;
    // A linked result of -1 is folded into t below, so the tag read is skipped after a failed
    // index read.
    const int linked = ReadLink(ctx, values, 1, &link, &count);
    char name[VDM_DATASET_NAME];
    // The result is "INIT.DOF.TAG.T:n" or "INIT.DOFDOT.TAG.T:n", matching the values dataset's
    // kind.
    vsy_StringFormat(name, VDM_DATASET_NAME, "%s%s:%-d", kind == VIS_ICASE_RATE ? "INIT.DOFDOT" : "INIT.DOF",
                     ".TAG.T", n);
    const int t = linked == -1 ? -1 : ctx.read(name, VDM_LMAN_INTS, "ptr_case", &tags);
    if (t < 0)
        return false;
    // When r < 1, no entity would receive any value, so nothing is set.
    if (t == 0 || linked == -2 || r < 1) // the companions are missing, or nothing to set
        return true;
    // The product is widened to 64 bits before the span check so a large column count cannot
    // overflow an int.
    if (!ctx.span(tags, 0, r) || !ctx.span(values, 0, static_cast<i64>(r) * count))
        return false;
    void* held = nullptr;
    vsy_HashTableLookup(hash, n, &held);
    // An existing case with this number is reused, so value and rate datasets of the same case go
    // into one object.
    auto* ic = static_cast<vis_ICase*>(held);
    if (!ic) {
        ic = vis_ICaseBegin();
        if (!vdm_LMan_Adopt(ctx, hash, n, ic, vis_ICaseEnd, "vis_ICase"))
            return false;
    }
    // Each entity gets r values, starting at r * i, under the same list of r tags.
    for (i64 i = 0; i < count; ++i)
        vis_ICaseSetSPVdv(ic, linked ? link.ints()[i] : static_cast<int>(i + 1), kind, r, tags.ints(),
                          values.doubles() + r * i);
    return true;
}

// ---------------------------------------------------------------- load cases

// The node count of element e (no = 0) or of its face or edge no of type enttype, as the
// load case counts it; -1 when the element or the number is outside the mesh.
int EntityNodes(vis_GridFun* gridfun, int enttype, int e, int no)
{
    // Elements outside 1 .. vis_GridFun_Number(gridfun, 4) return -1, which LoadLoadKind reports
    // as a format failure.
    if (e < 1 || e > vis_GridFun_Number(gridfun, 4))
        return -1;
    if (no == 0)
        return vis_GridFun_ElemNum(gridfun, 1, e);
    // A face or edge number above the element's count for enttype is outside the mesh.
    if (no < 1 || no > vis_GridFun_ElemNum(gridfun, enttype, e))
        return -1;
    return vis_GridFun_EntNodeCount(gridfun, enttype, e, no);
}

// The loads of one kind: values at a running position of `rows` values per entity node
// (pairs when complex), the entities from the index list, table ids beside.
bool LoadLoadKind(const Ctx& ctx, vis_LCase* lc, const vdm_LoadKind* k, const Data& values, int n)
{
    const bool complex = values.datatype == SYS_DOUBLECOMPLEX;
    const int d = complex ? 2 : 1;
    // Load classes 2 and 3 address faces or edges, so their index list holds (element, number)
    // pairs.
    const bool pairs = k->loadclass == 2 || k->loadclass == 3;
    // Each entity's values hold the kind's values per node.
    if (values.rows != k->values)
        return ctx.formatFail(values);
    Data link, tids;
    i64 count = 0;
    const int linked = ReadLink(ctx, values, pairs ? 2 : 1, &link, &count);
    char name[VDM_DATASET_NAME];
    vdm_LoadKindName(k, VDM_LOADKIND_TIDS, n, name);
    if (linked == -1 || ctx.read(name, VDM_LMAN_INTS, "ptr_case", &tids) < 0)
        return false;
    // Without an index list, face and edge numbers cannot be known, so those loads are skipped
    // without an error.
    if (linked == -2 || (pairs && linked == 0)) // faces and edges need their index list
        return true;
    // Node loads carry one table id per value and other classes one per entity, both doubled when
    // complex; 3 complex node values take 6 ids.
    const int per = (k->loadclass == 1 ? k->values : 1) * d; // table ids per entity
    if (tids.index >= 0 && !ctx.span(tids, 0, per * count))
        return false;
    vis_GridFun* gridfun = lc->gridfun;
    if (complex)
        vis_LCaseSetComplexMode(lc, 5);
    // position counts values, so it is multiplied by d before it indexes the doubles.
    i64 position = 0; // in values (pairs when complex)
    for (i64 i = 0; i < count; ++i) {
        const int e = linked ? link.ints()[pairs ? 2 * i : i] : static_cast<int>(i + 1);
        const int no = pairs ? link.ints()[2 * i + 1] : 0;
        const int* tid = tids.index >= 0 ? tids.ints() + per * i : nullptr;
        // A node load covers exactly one node.
        int nodes = 1;
        if (k->loadclass != 1) {
            // Without grid functions the case refuses the load itself.
            nodes = gridfun ? EntityNodes(gridfun, k->loadclass, e, no) : 0;
            if (nodes < 0)
                return ctx.formatFail(link);
        }
        // For example, one pressure value on a 4-node face spans 4 values.
        const i64 length = static_cast<i64>(k->values) * nodes;
        if (!ctx.span(values, position, length))
            return false;
        const double* v = values.doubles() + d * position;
        // Kind 7 of class 1 holds six values: force in the first three and moment in the next
        // three, set as parts 1 and 2.
        if (k->loadclass == 1 && k->kind == 7) {
            // Force and moment, each only when one of its values (either part) is not 0.
            for (int part = 0; part < 2; ++part) {
                // The moment part starts 3 * d doubles in, so 6 doubles in for a complex case.
                const double* fm = v + 3 * d * part;
                bool any = false;
                for (int j = 0; j < 3 * d; ++j)
                    any = any || fm[j] != 0.0;
                if (!any)
                    continue;
                vis_LCaseSetConcdv(lc, e, part + 1, fm);
                if (tid)
                    vis_LCaseSetConcTId(lc, e, part + 1, tid + 3 * d * part);
            }
        } else if (k->loadclass == 1) {
            vis_LCaseSetConcdv(lc, e, k->kind, v);
            if (tid)
                vis_LCaseSetConcTId(lc, e, k->kind, tid);
        } else if (k->loadclass == 4) {
            vis_LCaseSetElemdv(lc, e, k->kind, v);
            if (tid)
                vis_LCaseSetElemTId(lc, e, k->kind, tid);
        } else {
            vis_LCaseSetDistdv(lc, k->loadclass, e, no, k->kind, v);
            if (tid)
                vis_LCaseSetDistTId(lc, k->loadclass, e, no, k->kind, tid);
        }
        // Without grid functions nodes was 0, so position cannot advance. The loop stops after
        // passing the first entity to the case.
        if (!gridfun && k->loadclass != 1)
            break;
        position += length;
    }
    return true;
}

// Loads one dataset of the given class and kind into case n, creating the case and setting its id
// and name on first sight.
bool LoadLCase(const Ctx& ctx, vsy_HashTable* hash, int index, vis_GridFun* gridfun, int loadclass, int kind)
{
    const int n = vdm_LMan_Number(ctx.lib, index);
    void* held = nullptr;
    // The lookup before vdm_HashGetLCase shows whether the case is new, as in LoadRCase.
    vsy_HashTableLookup(hash, n, &held);
    vis_LCase* lc = nullptr;
    vdm_HashGetLCase(hash, gridfun, n, &lc);
    if (!lc)
        return ctx.fail(SYS_ERROR_MEMORY, "vis_LCase");
    if (!held) {
        vis_LCaseSetId(lc, n);
        char text[VIS_NAME_SIZE];
        const int named = ReadName(ctx, "LOAD.NAME.T", n, text);
        if (named < 0)
            return false;
        if (named > 0)
            vis_LCaseSetName(lc, text);
    }
    bool ok = true;
    if (loadclass == 4 && kind == 0) {
        // Translational acceleration, angular velocity, angular acceleration, centre.
        Data accel;
        // The acceleration dataset must hold 12 doubles: four groups of three in the order named
        // above.
        ok = ctx.readAt(index, kDoubles, "ptr_case", &accel) && ctx.span(accel, 0, 12);
        if (ok) {
            const double* v = accel.doubles();
            // The centre at offset 9 is passed second, ahead of the angular velocity and the
            // angular acceleration.
            vis_LCaseSetAcceldv(lc, v, v + 9, v + 3, v + 6);
        }
    } else if (const vdm_LoadKind* k = vdm_LoadKindOf(loadclass, kind)) {
        Data values;
        ok = ctx.readAt(index, kValues, "ptr_case", &values);
        // The node loads of a complex case as a saved model holds them: doubles, each
        // value's real and imaginary parts side by side, in rows twice the kind's.
        if (ok && loadclass == 1 && values.datatype == SYS_DOUBLE && values.rows == 2 * k->values &&
            values.length % 2 == 0) {
            // For example, 6 rows and 600 doubles for a 3-value kind become 3 rows of 300 complex
            // values.
            values.datatype = SYS_DOUBLECOMPLEX;
            values.rows /= 2;
            values.length /= 2;
        }
        ok = ok && LoadLoadKind(ctx, lc, k, values, n);
    }
    // Complex mode is set back to 1 on every path, including when LoadLoadKind stopped early after
    // setting mode 5.
    vis_LCaseSetComplexMode(lc, 1);
    return ok;
}

// ---------------------------------------------------------------- contact pairs

// One side's faces or edges of a contact pair: (element, number) pairs from "<pairs>:n",
// and elements "<elements>:n" with one mask each in "<masks>:n" (bit k - 1 for number k).
template <typename Set>
bool LoadSide(const Ctx& ctx, int n, const char* faces, const char* edges, const char* elements, const char* masks,
              Set set)
{
    Data pairs;
    int found = ReadCase(ctx, faces, n, VDM_LMAN_INTS, &pairs);
    if (found == 0)
        found = ReadCase(ctx, edges, n, VDM_LMAN_INTS, &pairs);
    if (found < 0)
        return false;
    // Pairs are taken while both halves lie inside the dataset, so an odd trailing value is
    // ignored.
    for (i64 i = 0; found > 0 && 2 * i + 1 < pairs.length; ++i)
        set(pairs.ints()[2 * i], pairs.ints()[2 * i + 1]);
    Data ids, bits;
    found = ReadCase(ctx, elements, n, VDM_LMAN_INTS, &ids);
    // Masks are read only when the element list exists.
    const int m = found > 0 ? ReadCase(ctx, masks, n, VDM_LMAN_INTS, &bits) : 0;
    // The masks must cover every listed element.
    if (found < 0 || m < 0 || (m > 0 && !ctx.span(bits, 0, ids.length)))
        return false;
    for (i64 i = 0; m > 0 && i < ids.length; ++i) {
        const unsigned mask = static_cast<unsigned>(bits.ints()[i]);
        int numbers[32];
        // A mask of 5 has bits 0 and 2 set, so it yields numbers 1 and 3.
        const int count = vis_MaskNumbers(mask, numbers);
        for (int j = 0; j < count; ++j)
            set(ids.ints()[i], numbers[j]);
    }
    return true;
}

bool LoadCPair(const Ctx& ctx, vsy_HashTable* hash, int index, vis_GridFun* gridfun)
{
    // Each entry maps a slot in the real or integer value dataset to its position in the flag
    // dataset. Integer slot 1, for example, is set as value 2 only when flags[2] is 1.
    static const int reals[5] = {1, 4, 5, 6, 9}, ints[6] = {0, 2, 3, 7, 8, 10};
    Data dvalues, flags, ivalues, types;
    if (!ctx.readAt(index, kDoubles, "ptr_case", &dvalues))
        return false;
    const int n = vdm_LMan_Number(ctx.lib, index);
    const int f = ReadCase(ctx, "CONT.FLAG.T", n, VDM_LMAN_INTS, &flags);
    const int iv = ReadCase(ctx, "CONT.INT.T", n, VDM_LMAN_INTS, &ivalues);
    const int t = ReadCase(ctx, "CONT.TYPE.T", n, VDM_LMAN_INTS, &types);
    if (f < 0 || iv < 0 || t < 0)
        return false;
    // A missing flag, integer or type dataset leaves the pair unloaded without raising an error.
    if (f == 0 || iv == 0 || t == 0) // the companions are missing
        return true;
    if (!ctx.span(dvalues, 0, 5) || !ctx.span(flags, 0, VIS_CPAIR_NUMVALUES) || !ctx.span(ivalues, 0, 6) ||
        !ctx.span(types, 0, 3))
        return false;
    vis_CPair* cp = vis_CPairBegin();
    if (!vdm_LMan_Adopt(ctx, hash, n, cp, vis_CPairEnd, "vis_CPair"))
        return false;
    // The type dataset holds the master entity type, the slave entity type and the pair type, in
    // that order.
    const int mastent = types.ints()[0], slavent = types.ints()[1];
    vis_CPairDef(cp, mastent, slavent);
    vis_CPairSetType(cp, types.ints()[2]);
    if (gridfun)
        vis_CPairSetObject(cp, VIS_OBJ_GRIDFUN, gridfun);
    char name[VDM_ATTRIBUTE_VALUE];
    if (vdm_LMan_AttText(ctx.lib, index, "Name", name))
        vis_CPairSetName(cp, name);
    for (int slot = 0; slot < 6; ++slot)
        if (flags.ints()[ints[slot]] == 1)
            vis_CPairSetValuei(cp, ints[slot], ivalues.ints()[slot]);
    for (int slot = 0; slot < 5; ++slot)
        if (flags.ints()[reals[slot]] == 1)
            vis_CPairSetValued(cp, reals[slot], dvalues.doubles()[slot]);
    // The mask dataset follows the master entity type, while the pair datasets are tried as faces
    // first and then as edges.
    const bool faces = mastent == VIS_CPAIR_FACE;
    if (!LoadSide(ctx, n, "CONT.MAST.ELEM.FACE.T", "CONT.MAST.ELEM.EDGE.T", "CONT.MAST.ELEM.T",
                  faces ? "CONT.MAST.FACE.E" : "CONT.MAST.EDGE.E",
                  [cp](int e, int no) { vis_CPairSetMaster(cp, e, no); }))
        return false;
    Data surface;
    const int a = ReadCase(ctx, "CONT.MAST.ASURF.T", n, VDM_LMAN_INTS, &surface);
    // The optional master surface dataset must hold at least one integer when present.
    if (a < 0 || (a > 0 && !ctx.span(surface, 0, 1)))
        return false;
    if (a > 0)
        vis_CPairSetInt(cp, surface.ints()[0]);
    if (slavent == VIS_CPAIR_NODE) {
        // The areas are walked by the node list, whatever number of nodes they declare.
        Data nodes, areas;
        const int s = ReadCase(ctx, "CONT.SLAV.NODE.T", n, VDM_LMAN_INTS, &nodes);
        const int r = s > 0 ? ReadCase(ctx, "CONT.SLAV.AREA.N", n, kDoubles, &areas) : 0;
        // Areas are optional, and when present they must cover every slave node.
        if (s < 0 || r < 0 || (r > 0 && !ctx.span(areas, 0, nodes.length)))
            return false;
        for (i64 i = 0; s > 0 && i < nodes.length; ++i)
            vis_CPairSetSlaveNodedv(cp, nodes.ints()[i], r > 0 ? areas.doubles()[i] : 0.0);
    } else if (slavent == VIS_CPAIR_FACE || slavent == VIS_CPAIR_EDGE) {
        if (!LoadSide(ctx, n, "CONT.SLAV.ELEM.FACE.T", "CONT.SLAV.ELEM.EDGE.T", "CONT.SLAV.ELEM.T",
                      slavent == VIS_CPAIR_FACE ? "CONT.SLAV.FACE.E" : "CONT.SLAV.EDGE.E",
                      [cp](int e, int no) { vis_CPairSetSlaveElem(cp, e, no); }))
            return false;
    }
    return true;
}

} // namespace

bool vdm_LMan_LoadRCase(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index)
{
    // The vdm_LMan_ entry points run the loaders with the caller's context and return their
    // result.
    return LoadRCase(ctx, hash, index);
}

bool vdm_LMan_LoadMCase(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index)
{
    return LoadMCase(ctx, hash, index);
}

bool vdm_LMan_LoadICase(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index)
{
    return LoadICase(ctx, hash, index);
}

bool vdm_LMan_LoadLCase(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index, vis_GridFun* gridfun, int loadclass,
                        int kind)
{
    return LoadLCase(ctx, hash, index, gridfun, loadclass, kind);
}

bool vdm_LMan_LoadCPair(const vdm_LManCtx& ctx, vsy_HashTable* hash, int index, vis_GridFun* gridfun)
{
    return LoadCPair(ctx, hash, index, gridfun);
}

void vdm_LManLoadRCase(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index)
{
    int ierr = 0;
    // The context records errors in a local ierr under this function's name; neither the code nor
    // the result leaves the call.
    LoadRCase(vdm_LManCtx{datafun, library, &ierr, "vdm_LManLoadRCase"}, hash, index);
}

void vdm_LManLoadMCase(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index)
{
    int ierr = 0;
    LoadMCase(vdm_LManCtx{datafun, library, &ierr, "vdm_LManLoadMCase"}, hash, index);
}

void vdm_LManLoadICase(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index)
{
    int ierr = 0;
    LoadICase(vdm_LManCtx{datafun, library, &ierr, "vdm_LManLoadICase"}, hash, index);
}

void vdm_LManLoadLCase(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index,
                       vis_GridFun* gridfun, int loadclass, int kind)
{
    int ierr = 0;
    LoadLCase(vdm_LManCtx{datafun, library, &ierr, "vdm_LManLoadLCase"}, hash, index, gridfun, loadclass, kind);
}

void vdm_LManLoadCPair(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index,
                       vis_GridFun* gridfun)
{
    int ierr = 0;
    LoadCPair(vdm_LManCtx{datafun, library, &ierr, "vdm_LManLoadCPair"}, hash, index, gridfun);
}
