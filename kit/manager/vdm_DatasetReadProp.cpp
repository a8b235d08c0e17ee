// Serving the property and curve families: the value streams, types, ids and names of
// materials, element and solution properties, and the tabulated curves.
#include <cstdint>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_ModelLayout.h"
#include "kit/manager/vdm_DatasetServe.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"

namespace {

using i64 = std::int64_t;

const char* const kModel = "vdm_DatasetReadModel";

// What the server asks of a kind of property.
struct Access
{
    void (*size)(void* prop, int kind, int* size);
    void (*save)(void* prop, int kind, void* buffer);
    int (*cls)(void* prop);
    void (*name)(void* prop, char* name); // null: the kind has no name
};

const Access kMProp = {
    [](void* p, int kind, int* size) { vis_MPropStreamSize(static_cast<vis_MProp*>(p), kind, size); },
    [](void* p, int kind, void* buffer) { vis_MPropStreamSave(static_cast<vis_MProp*>(p), kind, buffer); },
    [](void* p) { return static_cast<vis_MProp*>(p)->type; },
    [](void* p, char* name) { vis_MPropGetName(static_cast<vis_MProp*>(p), name); }};

const Access kEProp = {
    [](void* p, int kind, int* size) { vis_EPropStreamSize(static_cast<vis_EProp*>(p), kind, size); },
    [](void* p, int kind, void* buffer) { vis_EPropStreamSave(static_cast<vis_EProp*>(p), kind, buffer); },
    [](void* p) { return static_cast<vis_EProp*>(p)->eclass; },
    [](void* p, char* name) { vis_EPropGetName(static_cast<vis_EProp*>(p), name); }};

const Access kSProp = {
    [](void* p, int kind, int* size) { vis_SPropStreamSize(static_cast<vis_SProp*>(p), kind, size); },
    [](void* p, int kind, void* buffer) { vis_SPropStreamSave(static_cast<vis_SProp*>(p), kind, buffer); },
    [](void* p) { return static_cast<vis_SProp*>(p)->sclass; }, nullptr};

// Every property of a table (its key) or a list (its position 1, 2, ... among the
// entries), in iteration order: visit(id, property).
template <typename Visit>
void Each(vsy_HashTable* table, vsy_List* list, Visit visit)
{
    if (table) {
        vsy_HashTableVisit(table, false, visit);
        return;
    }
    vsy_ListInitIter(list);
    for (int position = 1;; ++position) {
        int index = 0;
        void* value = nullptr;
        vsy_ListNextIter(list, &index, &value);
        if (!value)
            return;
        visit(position, value);
    }
}

// Identifiers from the family's first: 0 reals, 1 ids, 2 types, 3 ints, 4 text, 5 flags,
// 6 names.
int ServeFamily(const Access& a, vsy_HashTable* table, vsy_List* list, int id, int slot, void* buffer,
                i64 length)
{
    auto ints = [&](auto put) {
        return vdm_Serve(kModel, id, static_cast<int*>(buffer), length, [&](vdm_Sink<int>& out) {
            Each(table, list, [&](int key, void* p) { put(out, key, p); });
            return true;
        });
    };
    // A stream: each property's count, then its values.
    auto stream = [&](int kind) {
        return ints([&](vdm_Sink<int>& out, int, void* p) {
            int n = 0;
            a.size(p, kind, &n);
            out.put(n);
            if (int* at = out.take(n))
                a.save(p, kind, at);
        });
    };
    switch (slot) {
    case 0:
        return vdm_Serve(kModel, id, static_cast<double*>(buffer), length, [&](vdm_Sink<double>& out) {
            Each(table, list, [&](int, void* p) {
                int n = 0;
                a.size(p, 2, &n);
                out.put(static_cast<double>(n));
                if (double* at = out.take(n))
                    a.save(p, 2, at);
            });
            return true;
        });
    case 1: return ints([](vdm_Sink<int>& out, int key, void*) { out.put(key); });
    case 2: return ints([&](vdm_Sink<int>& out, int, void* p) { out.put(a.cls(p)); });
    case 3: return stream(1);
    case 4: return stream(3);
    case 5: return stream(0);
    default:
        return ints([&](vdm_Sink<int>& out, int, void* p) {
            char name[VIS_NAME_SIZE];
            a.name(p, name);
            vdm_Serve_Name(out, name);
        });
    }
}

} // namespace

int vdm_Serve_Properties(vsy_HashTable* mprop, vsy_HashTable* eprop, vsy_List* sprop, int id, void* buffer,
                         std::int64_t length)
{
    if (id >= 1130 && id <= 1136)
        return ServeFamily(kMProp, mprop, nullptr, id, id - 1130, buffer, length);
    if (id >= 1150 && id <= 1156)
        return ServeFamily(kEProp, eprop, nullptr, id, id - 1150, buffer, length);
    return ServeFamily(kSProp, nullptr, sprop, id, id - 1160, buffer, length);
}

int vdm_Serve_Curves(vsy_HashTable* tcurve, int id, void* buffer, std::int64_t length)
{
    auto each = [&](auto visit) {
        vsy_HashTableVisit(tcurve, false, [&](int key, void* value) { visit(key, static_cast<vis_TCurve*>(value)); });
    };
    if (id == 1180) {
        i64 width = 0;
        each([&](int, vis_TCurve* c) {
            const i64 w = vdm_TCurveRow(c);
            width = w > width ? w : width;
        });
        // The tabulated values themselves, not the curve evaluated at its abscissae: the
        // evaluation would apply the scale and shift factors, which are published beside
        // them, a second time, and keep only one value of a step.
        return vdm_Serve(kModel, id, static_cast<double*>(buffer), length, [&](vdm_Sink<double>& out) {
            each([&](int, vis_TCurve* c) {
                for (double f : c->factor)
                    out.put(f);
                const i64 p = c->type == 0 ? c->npts : 0;
                for (i64 i = 0; i < p; ++i)
                    out.put(c->x[i]);
                for (i64 i = 0; i < p * c->nval; ++i)
                    out.put(c->y[i]);
                for (i64 i = vdm_TCurveRow(c); i < width; ++i)
                    out.put(0.0);
            });
            return true;
        });
    }
    return vdm_Serve(kModel, id, static_cast<int*>(buffer), length, [&](vdm_Sink<int>& out) {
        each([&](int key, vis_TCurve* c) {
            if (id == 1183) {
                out.put(c->nval);
                out.put(c->type == 0 ? c->npts : 0);
            } else {
                out.put(id == 1182 ? c->type : key);
            }
        });
        return true;
    });
}
