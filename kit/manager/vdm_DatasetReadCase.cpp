// Serving the case and contact-pair families: the datasets of one restraint,
// multipoint-constraint, initial-condition or load case or contact pair, in the layouts
// of their definers (kit/datasets/vdm_LibraryDef.h, kit/datasets/vdm_ModelLayout.h).
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "kit/datasets/vdm_ModelLayout.h"
#include "kit/manager/vdm_DatasetServe.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"

namespace {

using i64 = std::int64_t;

// Errors from these servers are reported under the model reader's name, so a failure here shows up
// as vdm_DatasetReadModel's.
const char* const kModel = "vdm_DatasetReadModel";

// Serves int values of identifier id into the caller's buffer through vdm_Serve, with the fill
// lambda producing them into the sink.
template <typename Fill>
int Ints(int id, void* buffer, i64 length, Fill fill)
{
    return vdm_Serve(kModel, id, static_cast<int*>(buffer), length, [&](vdm_Sink<int>& out) { return fill(out); });
}

// Doubles; with complex data the buffer's length counts pairs.
template <typename Fill>
int Doubles(int id, void* buffer, i64 length, Fill fill, bool complex = false)
{
    // The final argument, 2 for complex data and 1 otherwise, is the number of doubles that make
    // up one counted value.
    return vdm_Serve(
        kModel, id, static_cast<double*>(buffer), length, [&](vdm_Sink<double>& out) { return fill(out); },
        complex ? 2 : 1);
}

// A name is served as ints by vdm_Serve_Name. The fill cannot fail, so the only errors are those
// of the buffer length.
int Name(int id, const char* text, void* buffer, i64 length)
{
    return Ints(id, buffer, length, [&](vdm_Sink<int>& out) {
        vdm_Serve_Name(out, text);
        return true;
    });
}

// ---------------------------------------------------------------- restraint cases

int ServeRCase(vis_RCase* rc, int id, void* buffer, i64 length)
{
    // Identifier 1115 is the case name. It is answered before any tag query, because it needs
    // neither the tags nor the complex flag.
    if (id == 1115) {
        char text[VIS_NAME_SIZE];
        vis_RCaseGetName(rc, text);
        return Name(id, text, buffer, length);
    }
    // Identifiers 1116 to 1119 concern element constraints and all the others node constraints.
    // The choice picks both the tag list and the entity walk used below.
    const bool elements = id >= 1116 && id <= 1119;
    // The tag array holds at most VIS_RCASE_MAXTAG entries, and ntag gives how many of them the
    // case uses.
    int ntag = 0, tags[VIS_RCASE_MAXTAG], complex = 0;
    if (elements)
        vis_RCaseElemCTags(rc, &ntag, tags);
    else
        vis_RCaseSPCTags(rc, &ntag, tags);
    vis_RCaseGetComplex(rc, &complex);
    // A complex case gives two values per constraint (its two parts), a real one a single value.
    // The value and time-id outputs below both rely on this.
    const int d = complex ? 2 : 1;
    // Visits every constraint of the block's entities: (entity, tag, type, values, master).
    auto each = [&](auto visit) {
        // Output is entity-major and tag-minor: for every entity of the walk, each tag in use is
        // visited in tag order. Element constraints never set master, so it stays 0 for them.
        vdm_RCaseWalk(rc, elements, [&](int i) {
            for (int t = 0; t < ntag; ++t) {
                int type = 0, master = 0;
                double values[2] = {0.0, 0.0};
                if (elements)
                    vis_RCaseElemCdv(rc, i, tags[t], &type, values);
                else
                    vis_RCaseSPCdv(rc, i, tags[t], &type, values, &master);
                visit(i, tags[t], type, values, master);
            }
        });
    };
    switch (id) {
    // The tags in use, one int each, for nodes (1113) or elements (1119).
    case 1113:
    case 1119:
        return Ints(id, buffer, length, [&](vdm_Sink<int>& out) {
            for (int t = 0; t < ntag; ++t)
                out.put(tags[t]);
            return true;
        });
    // The walked entity numbers, one int each.
    case 1112:
    case 1118:
        return Ints(id, buffer, length, [&](vdm_Sink<int>& out) {
            vdm_RCaseWalk(rc, elements, [&](int i) { out.put(i); });
            return true;
        });
    // Every constraint keeps d slots, filled with zeros unless its type is VIS_RCASE_VALUE. For
    // example, a complex case with 3 entities and 2 tags gives 3 × 2 × 2 = 12 doubles.
    case 1111:
    case 1117:
        return Doubles(
            id, buffer, length,
            [&](vdm_Sink<double>& out) {
                each([&](int, int, int type, const double* values, int) {
                    for (int k = 0; k < d; ++k)
                        out.put(type == VIS_RCASE_VALUE ? values[k] : 0.0);
                });
                return true;
            },
            complex != 0);
    // One int per constraint: the type (1110 or 1116), the master (1114), or the dot value for any
    // other identifier. Identifier 1120 is the exception and gives d time ids per constraint.
    default:
        return Ints(id, buffer, length, [&](vdm_Sink<int>& out) {
            each([&](int i, int tag, int type, const double*, int master) {
                if (id == 1110 || id == 1116) {
                    out.put(type);
                } else if (id == 1114) {
                    out.put(type == VIS_RCASE_MASTER ? master : 0);
                } else if (id == 1120) {
                    // The ids stay zero unless the constraint is of value type, so each constraint
                    // still contributes exactly d ints.
                    int tids[2] = {0, 0};
                    if (type == VIS_RCASE_VALUE)
                        vis_RCaseSPCTId(rc, i, tag, tids);
                    for (int k = 0; k < d; ++k)
                        out.put(tids[k]);
                } else {
                    // The dot value is queried only for value constraints; every other type gives
                    // 0.
                    int dot = 0;
                    if (type == VIS_RCASE_VALUE)
                        vis_RCaseSPCDot(rc, i, tag, &dot);
                    out.put(dot);
                }
            });
            return true;
        });
    }
}

// ---------------------------------------------------------------- multipoint constraints

// Scratch arrays of a constraint's terms.
struct Terms
{
    // These are scratch arrays of maxterms entries, owned by this object and released by its
    // destructor.
    int* nodes = nullptr;
    int* tags = nullptr;
    double* coefficients = nullptr;
    // Copying is deleted because two copies would free the same arrays twice.
    Terms() = default;
    Terms(const Terms&) = delete;
    Terms& operator=(const Terms&) = delete;
    // Frees whatever alloc obtained, including a partial allocation after a failure.
    ~Terms()
    {
        vsy_Free(nodes);
        vsy_Free(tags);
        vsy_Free(coefficients);
    }
    // At least one element is allocated, so a case whose constraints have no terms still gets
    // usable arrays. On any failure SYS_ERROR_MEMORY is reported and false is returned, which ends
    // the fill.
    bool alloc(int n)
    {
        const i64 m = n > 0 ? n : 1;
        nodes = static_cast<int*>(vsy_MallocArray(m, sizeof(int)));
        tags = static_cast<int*>(vsy_MallocArray(m, sizeof(int)));
        coefficients = static_cast<double*>(vsy_MallocArray(m, sizeof(double)));
        if (nodes && tags && coefficients)
            return true;
        vsy_ErrorReport(kModel, SYS_ERROR_MEMORY, "MPC terms");
        return false;
    }
};

// The values of identifier id of every constraint with terms (ints, or doubles for the
// coefficients and right-hand sides).
template <typename T>
bool FillMCase(vis_MCase* mc, int id, vdm_Sink<T>& out)
{
    // The largest term count over all constraints sizes the scratch arrays.
    int max = 0, maxterms = 0, nrhs = 0;
    vis_MCaseMax(mc, &max, &maxterms, &nrhs);
    Terms t;
    // The scratch arrays are needed only while filling. While counting (out.data null), no memory
    // is taken.
    if (out.data && !t.alloc(maxterms))
        return false;
    // Identifiers 1170 to 1172 give s values per constraint (nodes, tags, coefficients). The other
    // identifiers give one value per constraint.
    const bool terms = id == 1170 || id == 1171 || id == 1172;
    // The walk hands each constraint's index i and its term count s.
    vdm_MCaseWalk(mc, [&](int i, int s) {
        if (!out.data) { // counting: the sizes alone
            out.take(terms ? s : 1);
            return;
        }
        // Tags and coefficients stay 0 but for equations.
        int type = 0, n = 0;
        double rhs = 0.0;
        // The constraint's type, its term count n and its nodes are fetched first. Only equation
        // constraints then overwrite the zeroed tags and coefficients.
        vis_MCaseCon(mc, i, &type, &n, t.nodes);
        for (int k = 0; k < n; ++k) {
            t.tags[k] = 0;
            t.coefficients[k] = 0.0;
        }
        // For an equation, the tags, coefficients and right-hand side come in one call.
        if (type == VIS_MCASE_EQUATION)
            vis_MCaseMPCdv(mc, i, &n, t.nodes, t.tags, t.coefficients, &rhs);
        if (terms) {
            for (int k = 0; k < s; ++k)
                out.put(static_cast<T>(id == 1170 ? t.nodes[k] : id == 1171 ? t.tags[k] : t.coefficients[k]));
            return;
        }
        // One value per constraint: the term count (1173), the right-hand side (1174, served as a
        // double), the constraint index (1175), or the type.
        out.put(static_cast<T>(id == 1173 ? s : id == 1174 ? rhs : id == 1175 ? i : type));
    });
    return true;
}

// Coefficients (1172) and right-hand sides (1174) are served as doubles, every other identifier of
// the family as ints.
int ServeMCase(vis_MCase* mc, int id, void* buffer, i64 length)
{
    if (id == 1172 || id == 1174)
        return Doubles(id, buffer, length, [&](vdm_Sink<double>& out) { return FillMCase(mc, id, out); });
    return Ints(id, buffer, length, [&](vdm_Sink<int>& out) { return FillMCase(mc, id, out); });
}

// ---------------------------------------------------------------- initial conditions

int ServeICase(vis_ICase* ic, int id, void* buffer, i64 length)
{
    // Identifiers 1190 to 1192 address kind 1, and 1193 to 1195 kind 2.
    const int kind = id <= 1192 ? 1 : 2;
    // For example, 1194 gives (1194 − 1190) % 3 = 1, the nodes of kind 2, and 1195 gives 2, the
    // tags of kind 2.
    const int part = (id - 1190) % 3; // 0 values, 1 nodes, 2 tags
    // Up to 32 tags in use are held for the kind.
    int ntag = 0, used[32], max = 0;
    vis_ICaseSPVUseTag(ic, kind, &ntag, used);
    vis_ICaseSPVMax(ic, kind, &max);
    // Every node holding values of the kind, with its tags and values.
    auto each = [&](auto visit) {
        // The loop runs over nodes 1 to max, and only nodes with at least one value are visited.
        for (int node = 1; node <= max; ++node) {
            int n = 0, tags[32];
            double values[32];
            vis_ICaseSPVdv(ic, node, kind, &n, tags, values);
            if (n > 0)
                visit(node, n, tags, values);
        }
    };
    if (part == 0)
        return Doubles(id, buffer, length, [&](vdm_Sink<double>& out) {
            each([&](int, int n, const int* tags, const double* values) {
                // One value per tag in use, 0 where the node has none.
                for (int u = 0, k = 0; u < ntag; ++u) {
                    while (k < n && tags[k] < used[u])
                        ++k;
                    out.put(k < n && tags[k] == used[u] ? values[k] : 0.0);
                }
            });
            return true;
        });
    return Ints(id, buffer, length, [&](vdm_Sink<int>& out) {
        // Part 2 gives the kind's tags in use once; part 1 gives one node number per node that has
        // values.
        if (part == 2)
            for (int u = 0; u < ntag; ++u)
                out.put(used[u]);
        else
            each([&](int node, int, const int*, const double*) { out.put(node); });
        return true;
    });
}

// ---------------------------------------------------------------- load cases

// Visits the loaded entities of a load kind in order: (entity, face or edge number, node
// count); nodes and elements give number 0.
template <typename Visit>
void EachLoad(vis_LCase* lc, const vdm_LoadKind* k, Visit visit)
{
    // Load class 1 walks concentrated node loads with a node count of 1. Class 4 walks element
    // loads with the node count the grid function gives for number 1. Any other class is the
    // entity type of a distributed load. Each iteration stops at the first entity that is not
    // positive.
    const int type = k->kind;
    int entity = 0;
    if (k->loadclass == 1) {
        vis_LCaseConcInitIter(lc, type);
        for (vis_LCaseConcNextIter(lc, type, &entity); entity > 0; vis_LCaseConcNextIter(lc, type, &entity))
            visit(entity, 0, 1);
    } else if (k->loadclass == 4) {
        vis_LCaseElemInitIter(lc, type);
        for (vis_LCaseElemNextIter(lc, type, &entity); entity > 0; vis_LCaseElemNextIter(lc, type, &entity))
            visit(entity, 0, vis_GridFun_ElemNum(lc->gridfun, 1, entity));
    } else {
        const int enttype = k->loadclass;
        vis_LCaseDistInitIter(lc, enttype, type);
        for (vis_LCaseDistNextIter(lc, enttype, type, &entity); entity > 0;
             vis_LCaseDistNextIter(lc, enttype, type, &entity)) {
            // The loaded faces or edges from the element's mask; past 32 of them one by one.
            const int count = vis_GridFun_ElemNum(lc->gridfun, enttype, entity);
            int mask = 0;
            // Bit no − 1 of the mask marks face or edge number no. For example, a mask of 5
            // (binary 101) marks numbers 1 and 3. The mask is read only when at most 32 numbers
            // exist.
            if (count <= 32)
                vis_LCaseDistFlag(lc, enttype, entity, type, &mask);
            for (int no = 1; no <= count; ++no) {
                bool loaded = no <= 32 && (static_cast<unsigned>(mask) >> (no - 1) & 1u);
                // Past 32 numbers the mask cannot hold them, so each number's load types (up to
                // 10) are read and searched for this type.
                if (count > 32) {
                    int n = 0, types[10];
                    vis_LCaseDistType(lc, enttype, entity, no, &n, types);
                    for (int t = 0; t < n; ++t)
                        loaded = loaded || types[t] == type;
                }
                if (loaded)
                    visit(entity, no, vis_GridFun_EntNodeCount(lc->gridfun, enttype, entity, no));
            }
        }
    }
}

// The part selects what is served: indices, time ids, or (for any other part) values. d is 2 for a
// complex case and 1 otherwise.
int ServeLoadKind(vis_LCase* lc, const vdm_LoadKind* k, int part, int id, void* buffer, i64 length, int d)
{
    const int type = k->kind;
    if (part == VDM_LOADKIND_INDICES)
        return Ints(id, buffer, length, [&](vdm_Sink<int>& out) {
            EachLoad(lc, k, [&](int e, int no, int) {
                out.put(e);
                if (no > 0)
                    out.put(no);
            });
            return true;
        });
    if (part == VDM_LOADKIND_TIDS)
        return Ints(id, buffer, length, [&](vdm_Sink<int>& out) {
            EachLoad(lc, k, [&](int e, int no, int) {
                // A concentrated load has values × d time ids, and every other load d of them.
                const int per = (k->loadclass == 1 ? k->values : 1) * d;
                // take reserves the slots. When it gives no pointer, nothing is written for this
                // entity.
                int* at = out.take(per);
                if (!at)
                    return;
                // Type 7 is read as two concentrated parts, 1 and 2. The second is written 3 × d
                // slots after the first.
                if (k->loadclass == 1 && type == 7) {
                    vis_LCaseConcTId(lc, e, 1, at);
                    vis_LCaseConcTId(lc, e, 2, at + 3 * d);
                } else if (k->loadclass == 1) {
                    vis_LCaseConcTId(lc, e, type, at);
                } else if (k->loadclass == 4) {
                    vis_LCaseElemTId(lc, e, type, at);
                } else {
                    vis_LCaseDistTId(lc, k->loadclass, e, no, type, at);
                }
            });
            return true;
        });
    return Doubles(
        id, buffer, length,
        [&](vdm_Sink<double>& out) {
            EachLoad(lc, k, [&](int e, int no, int nodes) {
                // Each entity gets values × nodes × d doubles. For example, 3 values on a 4-node
                // face of a complex case take 24 doubles.
                double* at = out.take(static_cast<i64>(k->values) * nodes * d);
                if (!at)
                    return;
                if (k->loadclass == 1 && type == 7) {
                    vis_LCaseConcdv(lc, e, 1, at);
                    vis_LCaseConcdv(lc, e, 2, at + 3 * d);
                } else if (k->loadclass == 1) {
                    vis_LCaseConcdv(lc, e, type, at);
                } else if (k->loadclass == 4) {
                    vis_LCaseElemdv(lc, e, type, at);
                } else {
                    vis_LCaseDistdv(lc, k->loadclass, e, no, type, 0, at);
                }
            });
            return true;
        },
        d == 2);
}

int ServeLCase(vis_LCase* lc, int id, void* buffer, i64 length)
{
    // Identifier 1124 is the case name, and 1123 (below) the acceleration data.
    if (id == 1124) {
        char text[VIS_NAME_SIZE];
        vis_LCaseGetName(lc, text);
        return Name(id, text, buffer, length);
    }
    // Four vectors of 3 give 12 doubles, taken in the order 0, 2, 3, 1 of the call's outputs.
    if (id == 1123)
        return Doubles(id, buffer, length, [&](vdm_Sink<double>& out) {
            double v[4][3];
            vis_LCaseAcceldv(lc, v[0], v[1], v[2], v[3]);
            // Translational acceleration, angular velocity, angular acceleration, centre.
            for (int vector : {0, 2, 3, 1})
                for (double x : v[vector])
                    out.put(x);
            return true;
        });
    int part = 0, complex = 0;
    // The load kind and part come from the identifier. The dispatcher routes here only identifiers
    // for which a kind exists, apart from 1123 and 1124, which are answered above.
    const vdm_LoadKind* k = vdm_LoadKindById(id, &part);
    vis_LCaseGetComplex(lc, &complex);
    // A complex case gives both parts, a pair per value; the caller's mode comes back.
    const int mode = lc->complexmode;
    // The case's mode is switched for the serve and restored whatever status comes back.
    vis_LCaseSetComplexMode(lc, complex ? 5 : 1);
    const int status = ServeLoadKind(lc, k, part, id, buffer, length, complex ? 2 : 1);
    vis_LCaseSetComplexMode(lc, mode);
    return status;
}

// ---------------------------------------------------------------- contact pairs

int ServeCPair(vis_CPair* cp, int id, void* buffer, i64 length)
{
    // The table indices of the double values and the integer values, placed in the leading slots
    // of 1300 and 1302.
    static const int reals[5] = {1, 4, 5, 6, 9}, ints[6] = {0, 2, 3, 7, 8, 10};
    int mastent = 0, slavent = 0, ctype = 0;
    vis_CPairInq(cp, &mastent, &slavent);
    vis_CPairGetType(cp, &ctype);
    // Identifiers 1320 to 1325 address the master side, and all the others the slave side.
    const bool master = id >= 1320 && id <= 1325;
    // The recorded elements of a side with their masks (node slaves: each node, mask 1).
    auto eachElem = [&](auto visit) {
        // The element walk covers the master side, and also a slave side whose entity type is not
        // nodes. Only entries with a non-zero mask are visited.
        if (master || slavent != VIS_CPAIR_NODE) {
            const int max = master ? cp->maxmaster : cp->maxslave;
            for (int e = 1; e <= max; ++e) {
                int mask = 0;
                if (master)
                    vis_CPairMasterElemNo(cp, e, &mask);
                else
                    vis_CPairSlaveNo(cp, e, &mask);
                if (mask != 0)
                    visit(e, mask);
            }
            return true;
        }
        // Node slaves come from a temporary id translation, released after the walk. If that
        // translation cannot be created, the fill fails.
        vis_IdTran* nodes = vis_IdTranBegin();
        if (!nodes)
            return false;
        vis_CPairSlaveNodeIdTran(cp, nodes);
        int n = 0;
        vis_IdTranCount(nodes, 0, &n);
        for (int i = 1; i <= n; ++i) {
            int node = 0;
            vis_IdTranGetId(nodes, i, &node);
            visit(node, 1);
        }
        vis_IdTranEnd(nodes);
        return true;
    };
    switch (id) {
    case 1300:
        return Doubles(id, buffer, length, [&](vdm_Sink<double>& out) {
            // 128 slots, of which the first 5 hold the double values and the rest stay 0.
            for (int slot = 0; slot < 128; ++slot) {
                double v = 0.0;
                if (slot < 5)
                    vis_CPairValueDouble(cp, reals[slot], &v);
                out.put(v);
            }
            return true;
        });
    // One area per entity of the slave side: for a node slave side, one per node.
    case 1333:
        return Doubles(id, buffer, length, [&](vdm_Sink<double>& out) {
            return eachElem([&](int node, int) {
                double area = 0.0;
                vis_CPairSlaveArea(cp, node, &area);
                out.put(area);
            });
        });
    default:
        return Ints(id, buffer, length, [&](vdm_Sink<int>& out) {
            switch (id) {
            case 1301:
            case 1302:
                // 1301 fills the first VIS_CPAIR_NUMVALUES slots with flags, and 1302 the first 6
                // slots with integer values. Every other slot stays 0.
                for (int slot = 0; slot < 128; ++slot) {
                    int v = 0;
                    if (id == 1301 && slot < VIS_CPAIR_NUMVALUES)
                        vis_CPairValueFlag(cp, slot, &v);
                    else if (id == 1302 && slot < 6)
                        vis_CPairValueInteger(cp, ints[slot], &v);
                    out.put(v);
                }
                return true;
            case 1310:
                out.put(mastent);
                out.put(slavent);
                out.put(ctype);
                return true;
            case 1323: {
                int surface = 0;
                vis_CPairGetInt(cp, &surface);
                out.put(surface);
                return true;
            }
            case 1322:
            // One mask per recorded entity.
            case 1332: return eachElem([&](int, int mask) { out.put(mask); });
            case 1324:
            case 1325:
            case 1335:
            case 1336:
                // For each set bit of an entity's mask, the pair (entity, bit number) is given. An
                // entity with mask 6 therefore gives two pairs.
                return eachElem([&](int e, int mask) {
                    int numbers[32];
                    const int n = vis_MaskNumbers(static_cast<unsigned>(mask), numbers);
                    for (int k = 0; k < n; ++k) {
                        out.put(e);
                        out.put(numbers[k]);
                    }
                });
            // Any other identifier of the family gives the recorded entity numbers.
            default: return eachElem([&](int e, int) { out.put(e); });
            }
        });
    }
}

} // namespace

// The mode is restored after ServeRCase whatever status comes back, so the case is left as the
// caller set it.
int vdm_Serve_RCase(vis_RCase* rcase, int id, void* buffer, std::int64_t length)
{
    // A complex case gives both parts, a pair per value; the caller's mode comes back.
    int complex = 0;
    vis_RCaseGetComplex(rcase, &complex);
    const int mode = rcase->mode;
    vis_RCaseSetComplexMode(rcase, complex ? 5 : 1);
    const int status = ServeRCase(rcase, id, buffer, length);
    vis_RCaseSetComplexMode(rcase, mode);
    return status;
}

// This and the following entry points forward to the family servers, one per family.
int vdm_Serve_MCase(vis_MCase* mcase, int id, void* buffer, std::int64_t length)
{
    return ServeMCase(mcase, id, buffer, length);
}

int vdm_Serve_ICase(vis_ICase* icase, int id, void* buffer, std::int64_t length)
{
    return ServeICase(icase, id, buffer, length);
}

int vdm_Serve_LCase(vis_LCase* lcase, int id, void* buffer, std::int64_t length)
{
    return ServeLCase(lcase, id, buffer, length);
}

int vdm_Serve_CPair(vis_CPair* cpair, int id, void* buffer, std::int64_t length)
{
    return ServeCPair(cpair, id, buffer, length);
}
