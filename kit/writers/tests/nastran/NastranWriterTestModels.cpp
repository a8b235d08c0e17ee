/*
 * Builds small kit models for the Nastran writer's tests, reads bulk-data decks into models,
 * writes models or result states through the bulk-data library opened for writing, and compares
 * two models with gtest expectations. Model creates the connectivity and its nodes, and Elem then
 * fills elements one by one. Table hands out hash tables, made on demand, in which tests store
 * cases, properties and materials. Deck and ThroughLibrary share one begin, attach, open, close
 * and end sequence on a vdm_NASFil and vdm_DataFun pair. ExpectSameModel checks connectivity,
 * element data and coordinate systems, then passes properties and materials to SameProps and load,
 * restraint and constraint cases to SameCases.
 */
#include "kit/writers/tests/nastran/NastranWriterTestModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_ValueStore.h"
#include "kit/tests/KitTestSupport.h"

namespace nwtest {

// Declares ids.size() nodes and numelem elements but sets only the nodes; every element from 1 to
// numelem still needs an Elem call. xyz must hold at least three values per id, because node k
// reads xyz[3(k-1)] to xyz[3(k-1)+2].
Built Model(const std::vector<double>& xyz, const std::vector<int>& ids, int numelem)
{
    Built b;
    b.model = vis_ModelBegin();
    b.connect = vis_ConnectBegin();
    const int n = static_cast<int>(ids.size());
    vis_ConnectPre(b.connect, 2);
    // The node count comes from ids, not from xyz, so extra coordinates in xyz are ignored.
    vis_ConnectDef(b.connect, n, numelem);
    for (int k = 1; k <= n; ++k) {
        // The offset is computed in std::size_t; node 2, for example, reads xyz[3], xyz[4] and
        // xyz[5].
        vis_ConnectSetCoordsdv(b.connect, k, &xyz[3 * static_cast<std::size_t>(k - 1)]);
        // Node k gets association 10 from ids[k-1]. ExpectSameModel compares nodes and element
        // nodes through this same association type.
        vis_ConnectSetNodeAssoc(b.connect, 10, k, ids[static_cast<std::size_t>(k - 1)]);
        // Association type 0 is set to 1 on every node.
        vis_ConnectSetNodeAssoc(b.connect, 0, k, 1);
    }
    // Registered after the nodes are set, so ConnectOf on this model returns this connectivity.
    vis_ModelSetObject(b.model, VIS_OBJ_CONNECT, b.connect);
    return b;
}

// e must lie in 1..numelem as declared in Model. nodes must hold as many indices as the shape and
// maxi call for, because vis_ConnectSetElemNode reads them from nodes.data(). The second and third
// orders are passed as 0.
void Elem(Built& b, int e, int shape, int maxi, const std::vector<int>& nodes, int id, int feature, int pid)
{
    vis_ConnectSetTopology(b.connect, e, shape, maxi, 0, 0);
    vis_ConnectSetElemNode(b.connect, e, nodes.data());
    // Associations 10, 0 and 2 are the three element association types that ExpectSameModel
    // compares.
    vis_ConnectSetElemAssoc(b.connect, 10, e, id);
    vis_ConnectSetElemAssoc(b.connect, 0, e, feature);
    vis_ConnectSetElemAssoc(b.connect, 2, e, pid);
}

// Repeated calls for one type return the same table, since one is made and registered only when
// the model has none. Callers insert their own entries.
vsy_HashTable* Table(vis_Model* model, int type)
{
    vsy_HashTable* table = nullptr;
    vis_ModelGetHashTable(model, type, &table);
    if (!table) {
        table = vsy_HashTableBegin();
        vis_ModelSetHashTable(model, type, table);
    }
    return table;
}

// error holds the library's code after the open. model stays nullptr when the open fails, so a
// test must check error before using model.
Deck::Deck(const std::string& path)
{
    m_fil = vdm_NASFilBegin();
    m_df = vdm_DataFunBegin();
    // The data function is attached to the bulk-data library before the open, so the open goes
    // through that library.
    vdm_NASFilDataFun(m_fil, m_df);
    vdm_DataFunOpen(m_df, 0, path.c_str(), VDM_NASFIL_TYPE);
    error = vdm_DataFunError(m_df);
    if (error == 0)
        model = KitTestLoadModel(m_df, nullptr);
}

// The model is ended while the data function is still open. Then the data function is closed and
// ended before the library is ended.
Deck::~Deck()
{
    if (model)
        KitTestEndModel(model);
    vdm_DataFunClose(m_df);
    // The error read after the close is discarded.
    vdm_DataFunError(m_df);
    vdm_DataFunEnd(m_df);
    vdm_NASFilEnd(m_fil);
}

namespace {

// A library opened with status 2 on the path runs the write; its error code.
template <typename Write> int ThroughLibrary(const std::string& path, Write write)
{
    // Uses the same sequence as Deck, except that status 2 is set before the open. The write runs
    // only when the open reports 0.
    vdm_NASFil* fil = vdm_NASFilBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_NASFilDataFun(fil, df);
    vdm_DataFunSetStatus(df, 2);
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_NASFIL_TYPE);
    // When the open fails, its code is returned and write is not called.
    int code = vdm_DataFunError(df);
    if (code == 0) {
        write(df);
        // The code returned is the one read right after the write. Errors from the close do not
        // change it.
        code = vdm_DataFunError(df);
    }
    vdm_DataFunClose(df);
    // The error read after the close is discarded.
    vdm_DataFunError(df);
    vdm_DataFunEnd(df);
    vdm_NASFilEnd(fil);
    return code;
}

} // namespace

int WriteThroughLibrary(vis_Model* model, const std::string& path)
{
    // The lambda captures model by reference and runs within ThroughLibrary, before the data
    // function closes.
    return ThroughLibrary(path, [&](vdm_DataFun* df) { vdm_DataFunWriteModel(df, model); });
}

int WriteStateThroughLibrary(vis_RProp* rprop, vis_State* state, const std::string& path)
{
    // The state is written with the same open, status and teardown as WriteThroughLibrary.
    return ThroughLibrary(path, [&](vdm_DataFun* df) { vdm_DataFunWriteState(df, rprop, state); });
}

namespace {

// Returns nullptr when the model holds no connectivity; ExpectSameModel asserts against that.
vis_Connect* ConnectOf(vis_Model* m)
{
    void* p = nullptr;
    vis_ModelGetObject(m, VIS_OBJ_CONNECT, &p);
    return static_cast<vis_Connect*>(p);
}

// Unlike Table, this never creates a table, so a model without one yields nullptr.
vsy_HashTable* TableOf(vis_Model* m, int type)
{
    vsy_HashTable* t = nullptr;
    vis_ModelGetHashTable(m, type, &t);
    return t;
}

// A null table or a missing key gives nullptr, so the callers can probe a table that may be
// absent.
void* Find(vsy_HashTable* t, int key)
{
    void* p = nullptr;
    if (t)
        vsy_HashTableLookup(t, key, &p);
    return p;
}

// A missing table gives an empty list, so two models that both lack a table compare equal.
// ASSERT_EQ on two key lists also needs both tables to visit their keys in the same order.
std::vector<int> Keys(vsy_HashTable* t)
{
    std::vector<int> keys;
    if (t)
        vsy_HashTableVisit(t, true, [&](int key, void*) { keys.push_back(key); });
    return keys;
}

void Near(double a, double b, const std::string& what, double tol = 1e-6)
{
    // The tolerance is relative when |a| > 1 and absolute otherwise. With tol 1e-6, a = 1000
    // allows 1e-3 and a = 0.5 allows 1e-6.
    EXPECT_LE(std::fabs(a - b), tol * (std::fabs(a) > 1.0 ? std::fabs(a) : 1.0)) << what << ": " << a << " vs " << b;
}

// Queries one node; v stays 0 if the call sets nothing.
int NodeAssoc(vis_Connect* c, int type, int n)
{
    int v = 0;
    vis_ConnectNodeAssoc(c, type, 1, &n, &v);
    return v;
}

int ElemAssoc(vis_Connect* c, int type, int e)
{
    int v = 0;
    vis_ConnectElemAssoc(c, type, 1, &e, &v);
    return v;
}

// Property and material ids must match as lists. Each value that a holds must then be flagged in b
// and equal within tolerance; values that only b holds are not checked. An ASSERT failure returns
// from this helper only, so ExpectSameModel still goes on to SameCases.
void SameProps(vis_Model* a, vis_Model* b)
{
    vsy_HashTable* ta = TableOf(a, VIS_OBJ_EPROP);
    vsy_HashTable* tb = TableOf(b, VIS_OBJ_EPROP);
    ASSERT_EQ(Keys(ta), Keys(tb));
    for (int pid : Keys(ta)) {
        auto* pa = static_cast<vis_EProp*>(Find(ta, pid));
        auto* pb = static_cast<vis_EProp*>(Find(tb, pid));
        EXPECT_EQ(pa->eclass, pb->eclass) << "property " << pid;
        // The value-type list of a is read into a buffer of 400 entries.
        int na = 0, ta2[400] = {};
        vis_EPropValueList(pa, &na, ta2);
        for (int k = 0; k < na; ++k) {
            const int type = ta2[k];
            // Negative entries in the type list are skipped.
            if (type < 0)
                continue;
            int nval = 0, rows = 0, datatype = 0, flag = 0;
            vis_EPropValueParams(pa, type, &nval, &rows, &datatype);
            vis_EPropValueFlag(pb, type, &flag);
            const std::string what = "property " + std::to_string(pid) + " type " + std::to_string(type);
            EXPECT_NE(flag, 0) << what;
            // Skips a value that b lacks (already failed above) or whose size nval*rows is outside
            // 1..4096; nval 3 with rows 2, for example, compares 6 values.
            if (!flag || nval * rows <= 0 || nval * rows > 4096)
                continue;
            if (datatype == VIS_VALUE_DOUBLE) {
                std::vector<double> va(static_cast<std::size_t>(nval * rows)), vb(va.size());
                vis_EPropValueDouble(pa, type, va.data());
                vis_EPropValueDouble(pb, type, vb.data());
                // Doubles are compared to 1e-5 relative, and integers exactly below.
                for (std::size_t i = 0; i < va.size(); ++i)
                    Near(va[i], vb[i], what, 1e-5);
            } else if (datatype == VIS_VALUE_INT) {
                std::vector<int> va(static_cast<std::size_t>(nval * rows)), vb(va.size());
                vis_EPropValueInteger(pa, type, va.data());
                vis_EPropValueInteger(pb, type, vb.data());
                EXPECT_EQ(va, vb) << what;
            }
        }
    }
    vsy_HashTable* ma = TableOf(a, VIS_OBJ_MPROP);
    vsy_HashTable* mb = TableOf(b, VIS_OBJ_MPROP);
    ASSERT_EQ(Keys(ma), Keys(mb));
    for (int mid : Keys(ma)) {
        auto* pa = static_cast<vis_MProp*>(Find(ma, mid));
        auto* pb = static_cast<vis_MProp*>(Find(mb, mid));
        // The material type is compared even when the value loop below finds nothing to check.
        EXPECT_EQ(pa->type, pb->type) << "material " << mid;
        int na = 0, types[VIS_MPROP_NUMTYPES] = {};
        vis_MPropValueList(pa, &na, types);
        for (int k = 0; k < na; ++k) {
            int count = 0, datatype = 0, flag = 0;
            vis_MPropGetParams(pa, types[k], &count, &datatype);
            vis_MPropValueFlag(pb, types[k], &flag);
            const std::string what = "material " + std::to_string(mid) + " type " + std::to_string(types[k]);
            EXPECT_NE(flag, 0) << what;
            // Only double-valued material entries of 1..64 values are compared. Other data types
            // are checked only for their presence in b.
            if (!flag || datatype != VIS_VALUE_DOUBLE || count <= 0 || count > 64)
                continue;
            double va[64] = {}, vb[64] = {};
            vis_MPropValueDouble(pa, types[k], va);
            vis_MPropValueDouble(pb, types[k], vb);
            for (int i = 0; i < count; ++i)
                Near(va[i], vb[i], what, 1e-7);
        }
    }
}

// numnp and numel come from the first model and bound the node and element loops for both models.
// Load, restraint and multipoint-constraint case ids must match as lists before their contents are
// compared.
void SameCases(vis_Model* a, vis_Model* b, int numnp, int numel)
{
    vsy_HashTable* la = TableOf(a, VIS_OBJ_LCASE);
    vsy_HashTable* lb = TableOf(b, VIS_OBJ_LCASE);
    ASSERT_EQ(Keys(la), Keys(lb));
    for (int sid : Keys(la)) {
        auto* ca = static_cast<vis_LCase*>(Find(la, sid));
        auto* cb = static_cast<vis_LCase*>(Find(lb, sid));
        // Concentrated types 1 and 2 are compared as three components and type 4 as one.
        for (int type : {1, 2, 4}) {
            int ncomp = type == 4 ? 1 : 3;
            for (int n = 1; n <= numnp; ++n) {
                int fa = 0, fb = 0;
                vis_LCaseConcFlag(ca, n, type, &fa);
                vis_LCaseConcFlag(cb, n, type, &fb);
                double va[3] = {}, vb[3] = {};
                // Values stay zero when a flag is unset, so a zero load in one model and no load
                // in the other pass as equal.
                if (fa)
                    vis_LCaseConcdv(ca, n, type, va);
                if (fb)
                    vis_LCaseConcdv(cb, n, type, vb);
                for (int c = 0; c < ncomp; ++c)
                    Near(va[c], vb[c], "load " + std::to_string(sid) + " node " + std::to_string(n), 1e-6);
            }
        }
        for (int type : {1, 2}) {
            for (int e = 1; e <= numel; ++e) {
                int fa = 0, fb = 0;
                // Only the presence flags of distributed loads are compared, not their values.
                vis_LCaseDistFlag(ca, 3, e, type, &fa);
                vis_LCaseDistFlag(cb, 3, e, type, &fb);
                EXPECT_EQ(fa, fb) << "load " << sid << " element " << e << " type " << type;
            }
        }
    }
    vsy_HashTable* ra = TableOf(a, VIS_OBJ_RCASE);
    vsy_HashTable* rb = TableOf(b, VIS_OBJ_RCASE);
    ASSERT_EQ(Keys(ra), Keys(rb));
    for (int sid : Keys(ra)) {
        auto* ca = static_cast<vis_RCase*>(Find(ra, sid));
        auto* cb = static_cast<vis_RCase*>(Find(rb, sid));
        for (int n = 1; n <= numnp; ++n) {
            // The arrays have one slot more than VIS_RCASE_MAXTAG.
            int na = 0, nb = 0, tagsa[VIS_RCASE_MAXTAG + 1] = {}, tagsb[VIS_RCASE_MAXTAG + 1] = {};
            vis_RCaseSPCTag(ca, n, &na, tagsa);
            vis_RCaseSPCTag(cb, n, &nb, tagsb);
            // The tag count per node must match exactly, because the loop below indexes both tag
            // arrays by a's count.
            ASSERT_EQ(na, nb) << "restraint " << sid << " node " << n;
            for (int k = 0; k < na; ++k) {
                EXPECT_EQ(tagsa[k], tagsb[k]);
                int typea = 0, typeb = 0, m = 0;
                double va[2] = {}, vb[2] = {};
                vis_RCaseSPCdv(ca, n, tagsa[k], &typea, va, &m);
                vis_RCaseSPCdv(cb, n, tagsb[k], &typeb, vb, &m);
                EXPECT_EQ(typea, typeb);
                // Only the first of the two restraint values is compared; m is shared and not
                // checked.
                Near(va[0], vb[0], "restraint value");
            }
        }
    }
    vsy_HashTable* mpa = TableOf(a, VIS_OBJ_MCASE);
    vsy_HashTable* mpb = TableOf(b, VIS_OBJ_MCASE);
    ASSERT_EQ(Keys(mpa), Keys(mpb));
    for (int sid : Keys(mpa)) {
        auto* ca = static_cast<vis_MCase*>(Find(mpa, sid));
        auto* cb = static_cast<vis_MCase*>(Find(mpb, sid));
        int maxa = 0, ta = 0, ra2 = 0, maxb = 0, tb = 0, rb2 = 0;
        vis_MCaseMax(ca, &maxa, &ta, &ra2);
        vis_MCaseMax(cb, &maxb, &tb, &rb2);
        // The equation count and the largest term count must match before any equation is read.
        ASSERT_EQ(maxa, maxb);
        ASSERT_EQ(ta, tb);
        for (int i = 1; i <= maxa; ++i) {
            // Buffers hold one slot more than the largest term count. Slots past an equation's
            // term count stay zero in both, so comparing whole vectors also compares the unused
            // tail.
            std::vector<int> na(static_cast<std::size_t>(ta) + 1), nb(na.size()), ga(na.size()), gb(na.size());
            std::vector<double> xa(na.size()), xb(na.size());
            int n1 = 0, n2 = 0;
            double rhs = 0.0;
            vis_MCaseMPCdv(ca, i, &n1, na.data(), ga.data(), xa.data(), &rhs);
            // rhs is overwritten by b's call and is not compared.
            vis_MCaseMPCdv(cb, i, &n2, nb.data(), gb.data(), xb.data(), &rhs);
            EXPECT_EQ(n1, n2);
            EXPECT_EQ(na, nb);
            EXPECT_EQ(ga, gb);
            for (std::size_t k = 0; k < xa.size(); ++k)
                Near(xa[k], xb[k], "mpc coefficient");
        }
    }
}

} // namespace

// Nodes are compared by index: associations 10 and 4, and coordinates to 1e-8 relative. Elements
// are compared by shape, by associations 0, 2 and 10, and by node lists mapped to association 10.
// The checks then cover element data, coordinate systems, properties and materials, and cases.
// Both models must number nodes and elements in the same order.
void ExpectSameModel(vis_Model* a, vis_Model* b)
{
    vis_Connect* ca = ConnectOf(a);
    vis_Connect* cb = ConnectOf(b);
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(cb, nullptr);
    int nna = 0, nea = 0, nnb = 0, neb = 0;
    vis_ConnectInq(ca, &nna, &nea);
    vis_ConnectInq(cb, &nnb, &neb);
    // Node and element counts are asserted, so the loops below can index both models from 1 to the
    // first model's counts.
    ASSERT_EQ(nna, nnb);
    ASSERT_EQ(nea, neb);
    for (int n = 1; n <= nna; ++n) {
        EXPECT_EQ(NodeAssoc(ca, 10, n), NodeAssoc(cb, 10, n)) << "node " << n;
        EXPECT_EQ(NodeAssoc(ca, 4, n), NodeAssoc(cb, 4, n)) << "node " << n;
        double xa[3] = {}, xb[3] = {};
        vis_ConnectCoordsdv(ca, 1, &n, xa);
        vis_ConnectCoordsdv(cb, 1, &n, xb);
        for (int k = 0; k < 3; ++k)
            Near(xa[k], xb[k], "node " + std::to_string(n), 1e-8);
    }
    std::vector<int> la, lb;
    for (int e = 1; e <= nea; ++e) {
        int sa[4] = {}, sb[4] = {};
        // All four topology values are read, but only the shape in sa[0] is compared.
        vis_ConnectTopology(ca, e, &sa[0], &sa[1], &sa[2], &sa[3]);
        vis_ConnectTopology(cb, e, &sb[0], &sb[1], &sb[2], &sb[3]);
        EXPECT_EQ(sa[0], sb[0]) << "element " << e;
        for (int t : {0, 2, 10})
            EXPECT_EQ(ElemAssoc(ca, t, e), ElemAssoc(cb, t, e)) << "element " << e << " association " << t;
        // Fills la from ca and lb from cb in turn. Each node index is replaced by its
        // association-10 value, so the lists compare node ids rather than indices.
        for (auto [c, l] : {std::pair<vis_Connect*, std::vector<int>*>{ca, &la}, {cb, &lb}}) {
            int n = 0;
            vis_ConnectNumElemNode(c, e, &n);
            l->assign(static_cast<std::size_t>(n), 0);
            vis_ConnectElemNode(c, e, &n, l->data());
            for (int& node : *l)
                node = NodeAssoc(c, 10, node);
        }
        EXPECT_EQ(la, lb) << "element " << e;
    }
    // Element data: thicknesses, orientation vectors and offsets, where the first model has them.
    for (int array : {2, 28, 37}) {
        auto* da = static_cast<vis_ElemDat*>(Find(TableOf(a, VIS_OBJ_ELEMDAT), array));
        auto* db = static_cast<vis_ElemDat*>(Find(TableOf(b, VIS_OBJ_ELEMDAT), array));
        // An array that the first model lacks is skipped whole. Element data that only the second
        // model holds is not checked.
        if (!da)
            continue;
        for (int e = 1; e <= nea; ++e) {
            int fa = 0, fb = 0;
            vis_ElemDatHasData(da, e, 1, &fa);
            if (!fa)
                continue;
            if (db)
                vis_ElemDatHasData(db, e, 1, &fb);
            const std::string what = "element data " + std::to_string(array) + " element " + std::to_string(e);
            EXPECT_NE(fb, 0) << what;
            const int la2 = vis_ElemDat_Length(da, e, 1);
            // A length mismatch skips the element without a failure. Only the missing data in b is
            // reported, by the expectation above.
            if (!fb || la2 <= 0 || la2 != vis_ElemDat_Length(db, e, 1))
                continue;
            std::vector<double> va(static_cast<std::size_t>(la2)), vb(va.size());
            vis_ElemDatDatadv(da, e, 1, va.data());
            vis_ElemDatDatadv(db, e, 1, vb.data());
            // Vectors travel in eight-column fields (as few as four digits: -43.3 as "-4.33E+1"
            // cut from -43.2999992): they are compared as directions.
            if (array == 28 && va.size() >= 3) {
                const double na = std::sqrt(va[0] * va[0] + va[1] * va[1] + va[2] * va[2]);
                const double nb = std::sqrt(vb[0] * vb[0] + vb[1] * vb[1] + vb[2] * vb[2]);
                for (std::size_t k = 0; k < 3 && na > 0 && nb > 0; ++k)
                    Near(va[k] / na, vb[k] / nb, what, 3e-3);
                continue;
            }
            for (std::size_t k = 0; k < va.size(); ++k)
                Near(va[k], vb[k], what, 1e-5);
        }
    }
    vsy_HashTable* sa = TableOf(a, VIS_OBJ_COORDSYS);
    vsy_HashTable* sb = TableOf(b, VIS_OBJ_COORDSYS);
    // A mismatch in system ids is only expected, not asserted. Ids missing from b are then skipped
    // below.
    EXPECT_EQ(Keys(sa), Keys(sb));
    for (int id : Keys(sa)) {
        auto* csa = static_cast<vis_CoordSys*>(Find(sa, id));
        auto* csb = static_cast<vis_CoordSys*>(Find(sb, id));
        if (!csb)
            continue;
        EXPECT_EQ(csa->type, csb->type);
        double oa[3], da[9], ob[3], db[9];
        vis_CoordSysGetOriginVectorsdv(csa, oa, da);
        vis_CoordSysGetOriginVectorsdv(csb, ob, db);
        for (int k = 0; k < 3; ++k)
            Near(oa[k], ob[k], "system origin");
        for (int k = 0; k < 9; ++k)
            Near(da[k], db[k], "system axes");
    }
    // Passes the first model's node and element counts to SameCases, which loops over both models
    // with them.
    SameProps(a, b);
    SameCases(a, b, nna, nea);
}

} // namespace nwtest
