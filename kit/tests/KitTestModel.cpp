#include "kit/tests/KitTestModel.h"

#include <cstring>
#include <string>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/system/vsy_System.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/model/objects/vis_Units.h"

namespace {

void EndCoordSys(void* object)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(object));
}

void EndSet(void* object)
{
    auto* set = static_cast<vis_IdTran*>(object);
    vis_IdTranEndUProp(set);
    vis_IdTranEnd(set);
}

vsy_HashTable* Table()
{
    vsy_HashTable* t = vsy_HashTableBegin();
    vsy_HashTableDef(t, 4);
    return t;
}

vis_IdTran* Set(int parent, int child, std::initializer_list<int> ids)
{
    vis_IdTran* set = vis_IdTranBegin();
    vis_IdTranDef(set, static_cast<int>(ids.size()));
    vis_IdTranSetEntType(set, parent, child);
    int i = 0;
    for (int id : ids)
        vis_IdTranSetId(set, ++i, id);
    return set;
}

template <typename T>
void Put(std::vector<unsigned char>& out, const std::vector<T>& values)
{
    out.resize(values.size() * sizeof(T));
    if (!values.empty())
        std::memcpy(out.data(), values.data(), out.size());
}

// The values of one dataset: the model datasets from the model's objects through the
// kit's own server, the model integer and the element data of the fixture's arrays here.
void Serve(KitTestModel* m, vdm_Dataset* d, std::vector<unsigned char>& out)
{
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0, id = 0;
    vdm_DatasetInq(d, name, &length, &rows, &columns, &type);
    vdm_DatasetGetId(d, &id);
    switch (id) {
    case 1012: {
        std::vector<int> ints(200, 0);
        ints[13] = m->param;
        return Put(out, ints);
    }
    case 1013: return Put(out, std::vector<int>(200, 0));
    case 1018: return Put(out, m->ers);
    case 1050: return Put(out, m->thickness);
    default: break;
    }
    int width = 0;
    vsy_DataTypeSize(type, &width);
    out.assign(static_cast<std::size_t>(length) * static_cast<std::size_t>(width), 0);
    char base[VDM_DATASET_NAME];
    int number = 0, j = 0, k = 0, served = 0;
    vdm_DatasetDecodeName(d, base, &number, &j, &k);
    vdm_DatasetReadModel(m->connect, m->csys, m->nodesets, m->elemsets, m->entsets, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m->gprop, m->units, id,
                         number, type == SYS_DOUBLE, out.data(), length, &served);
}

} // namespace

KitTestModel* KitTestModelBegin()
{
    auto* m = new KitTestModel;
    vis_Connect* c = m->connect = vis_ConnectBegin();
    vis_ConnectPre(c, 4);
    vis_ConnectDef(c, 12, 7);
    for (int n = 1; n <= 12; ++n) {
        const int i = n - 1;
        const double x[3] = {static_cast<double>(i % 3), static_cast<double>((i / 3) % 2), static_cast<double>(i / 6)};
        vis_ConnectSetCoordsdv(c, n, x);
        vis_ConnectSetNodeAssoc(c, 10, n, 100 + n);
    }
    vis_ConnectSetNodeAssoc(c, 4, 3, 5);
    const int hex1[8] = {1, 2, 5, 4, 7, 8, 11, 10}, hex2[8] = {2, 3, 6, 5, 8, 9, 12, 11};
    const int quad1[4] = {1, 2, 5, 4}, quad2[4] = {2, 3, 6, 5};
    const int poly[16] = {1, 2, 4, 1, 1, 7, 2, 1, 2, 7, 4, 2, 1, 4, 7, 1};
    vis_ConnectSetTopology(c, 1, 7, 0, 0, 0);
    vis_ConnectSetElemNode(c, 1, hex1);
    vis_ConnectSetTopology(c, 2, 7, 0, 0, 0);
    vis_ConnectSetElemNode(c, 2, hex2);
    vis_ConnectSetTopology(c, 3, -1, 0, 0, 0);
    vis_ConnectSetTopology(c, 4, 3, 0, 0, 0);
    vis_ConnectSetElemNode(c, 4, quad1);
    vis_ConnectSetTopology(c, 5, 3, 0, 0, 0);
    vis_ConnectSetElemNode(c, 5, quad2);
    vis_ConnectSetTopology(c, 6, 9, 16, 0, 0);
    vis_ConnectSetElemNode(c, 6, poly);
    vis_ConnectSetTopology(c, 7, -1, 0, 0, 0);
    const int classes[7] = {1, 1, 0, 2, 2, 1, 0};
    for (int e = 1; e <= 7; ++e) {
        vis_ConnectSetElemAssoc(c, 10, e, 200 + e);
        if (classes[e - 1])
            vis_ConnectSetElemAssoc(c, 0, e, classes[e - 1]);
    }
    vis_ConnectSetElemAssoc(c, 1, 1, 1);
    vis_ConnectSetElemAssoc(c, 1, 2, 2);
    vis_ConnectSetElemAssoc(c, 4, 5, -2);
    vis_ConnectSetPartName(c, 1, "Left");
    vis_ConnectSetPartName(c, 2, "Right");
    const double normal[12] = {0, 0, 1, 0, 0, 1, 0, 0.6, 0.8, 0, 0, 1};
    vis_ConnectSetElemNormdv(c, 5, 1, normal);

    // Element data: thicknesses at the shells' nodes, the element system of element 5.
    std::int64_t total = 0;
    vis_ConnectLngElemNode(c, &total);
    m->thickness.assign(static_cast<std::size_t>(total), 0.0);
    m->ers.assign(3 * 7, 0.0f);
    for (int e = 4; e <= 5; ++e) {
        std::int64_t at = 0;
        vis_ConnectIndElemNodeLng(c, e, &at);
        for (int k = 0; k < 4; ++k)
            m->thickness[static_cast<std::size_t>(at + k)] = (e == 4 ? 0.5 : 0.25) + 0.01 * k;
    }
    m->ers[3 * 4 + 1] = 1.0f;

    m->csys = Table();
    vis_CoordSys* cs = vis_CoordSysBegin();
    const double o5[3] = {1, 2, 3}, axes5[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    vis_CoordSysDef(cs, 1);
    vis_CoordSysSetOriginVectorsdv(cs, o5, axes5);
    vsy_HashTableInsert(m->csys, 5, cs);
    cs = vis_CoordSysBegin();
    const double o9[3] = {0, 0, 1}, axes9[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    vis_CoordSysDef(cs, 2);
    vis_CoordSysSetOriginVectorsdv(cs, o9, axes9);
    vsy_HashTableInsert(m->csys, 9, cs);

    m->units = vis_UnitsBegin();
    vis_UnitsSetBase(m->units, 1, 1);
    vis_UnitsSetConv(m->units, 1, 2);
    vis_UnitsSetBase(m->units, 2, 101);
    vis_UnitsSetBase(m->units, 3, 201);
    vis_UnitsSetBase(m->units, 4, 301);
    vis_UnitsSetConv(m->units, 4, 302);
    vis_UnitsSetBase(m->units, 6, 401);
    vis_UnitsSetBase(m->units, 7, 501);
    vis_UnitsSetFactor(m->units, 1, 1000.0);
    vis_UnitsSetFactor(m->units, 5, 273.15);

    m->gprop = vis_GPropBegin();
    vis_GPropSetValuei(m->gprop, 0, 7);
    vis_GPropSetValuec(m->gprop, 3, "Test model");
    const int solver = 3;
    vis_GPropAddUserValue(m->gprop, 0, "Solver", nullptr, 1, &solver);

    m->nodesets = Table();
    vis_IdTran* set = Set(1, 0, {1, 2, 3});
    vis_IdTranSetName(set, "Base");
    vis_UProp* uprop = vis_UPropBegin();
    vis_UPropSetType(uprop, 1, "Color", 1, 1);
    vis_UPropSetValuei(uprop, 1, 4);
    vis_IdTranSetUProp(set, uprop);
    vsy_HashTableInsert(m->nodesets, 3, set);
    m->elemsets = Table();
    vsy_HashTableInsert(m->elemsets, 5, Set(4, 0, {1, 2}));
    m->entsets = Table();
    set = Set(4, 3, {1, 2});
    vis_IdTranSetEnt(set, 1, 1);
    vis_IdTranSetEnt(set, 2, 3);
    vis_IdTranSetName(set, "Skin");
    vis_IdTranSetType(set, 2);
    vsy_HashTableInsert(m->entsets, 7, set);
    return m;
}

void KitTestModelEnd(KitTestModel* m)
{
    if (!m)
        return;
    vis_ConnectEnd(m->connect);
    vsy_HashTableForEach(m->csys, EndCoordSys);
    vsy_HashTableEnd(m->csys);
    vis_UnitsEnd(m->units);
    vis_GPropEnd(m->gprop);
    for (vsy_HashTable* t : {m->nodesets, m->elemsets, m->entsets}) {
        vsy_HashTableForEach(t, EndSet);
        vsy_HashTableEnd(t);
    }
    delete m;
}

void KitTestModelPublish(KitTestLib* lib, KitTestModel* m, int nodeflags, int elemflags)
{
    vdm_Library* library = lib->library;
    int first = 0;
    vdm_LibraryGetNumDataset(library, &first);
    vdm_LibraryDefModel(m->connect, library, nodeflags, elemflags);
    vdm_LibraryDefCoordSys(m->csys, library, 1);
    vdm_LibraryDefUnits(m->units, library);
    vdm_LibraryDefGProp(m->gprop, library);
    vdm_LibraryDefSet(m->nodesets, library, 1021);
    vdm_LibraryDefSet(m->elemsets, library, 1019);
    vdm_LibraryDefSetEnt(m->entsets, library);
    int last = 0;
    vdm_LibraryGetNumDataset(library, &last);
    lib->values.resize(static_cast<std::size_t>(last));
    for (int i = first; i < last; ++i) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(library, i, &d);
        Serve(m, d, lib->values[static_cast<std::size_t>(i)]);
    }
    vis_ConnectInq(m->connect, &lib->numNodes, &lib->numElems);
}

std::vector<unsigned char>* KitTestModelValues(KitTestLib* lib, const char* name)
{
    int index = -1, count = 0;
    vdm_LibrarySearch(lib->library, name, 1, &index, &count);
    return count > 0 ? &lib->values[static_cast<std::size_t>(index)] : nullptr;
}
