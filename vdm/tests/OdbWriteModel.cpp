// The write-side tests' model (OdbWriteModel.h).
#include "vdm/tests/OdbWriteModel.h"

#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"

// Part 1 "PLATE": a composite shell (element 1, id 11) on nodes 1 2 3 4 and a beam (element
// 2, id 12) from node 2 to node 5. Part 2 "BLOCK": a hexahedron (element 3, id 31) on nodes
// 6 .. 13. Part 3 "JOIN": a spring (element 4, id 41) between node 5 and node 6, of the other
// parts: the assembly part. Node user ids 100 + n.
OdbWriteModel::OdbWriteModel()
    : model(vis_ModelBegin()), c(vis_ConnectBegin()), eprops(vsy_HashTableBegin()), nodesets(vsy_HashTableBegin()),
      elemsets(vsy_HashTableBegin()), csys(vsy_HashTableBegin()), gprop(vis_GPropBegin())
{
    vis_ConnectDef(c, 13, 4);
    const float xyz[13][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0},   {3, 0, 0}, {4, 0, 0},
                              {4, 1, 0}, {3, 1, 0}, {3, 0, 1}, {4, 0, 1}, {4, 1, 1}, {3, 1, 1}};
    for (int n = 1; n <= 13; ++n) {
        vis_ConnectSetCoords(c, n, xyz[n - 1]);
        vis_ConnectSetNodeAssoc(c, 10, n, 100 + n);
        vis_ConnectSetNodeAssoc(c, 3, n, n <= 5 ? 1 : 2);
    }
    const int shell[4] = {1, 2, 3, 4}, beam[2] = {2, 5}, spring[2] = {5, 6};
    const int hex[8] = {6, 7, 8, 9, 10, 11, 12, 13};
    vis_ConnectSetTopology(c, 1, 3, 2, 0, 0);
    vis_ConnectSetElemNode(c, 1, shell);
    vis_ConnectSetTopology(c, 2, 1, 2, 0, 0);
    vis_ConnectSetElemNode(c, 2, beam);
    vis_ConnectSetTopology(c, 3, 7, 2, 0, 0);
    vis_ConnectSetElemNode(c, 3, hex);
    vis_ConnectSetTopology(c, 4, 1, 2, 0, 0);
    vis_ConnectSetElemNode(c, 4, spring);
    const int ids[4] = {11, 12, 31, 41}, parts[4] = {1, 1, 2, 3}, kinds[4] = {2, 4, 1, 9}, props[4] = {10, 20, 30, 40};
    for (int e = 1; e <= 4; ++e) {
        vis_ConnectSetElemAssoc(c, 10, e, ids[e - 1]);
        vis_ConnectSetElemAssoc(c, 3, e, parts[e - 1]);
        vis_ConnectSetElemAssoc(c, 0, e, kinds[e - 1]);
        vis_ConnectSetElemAssoc(c, 2, e, props[e - 1]);
    }
    vis_ConnectSetPartName(c, 1, "PLATE");
    vis_ConnectSetPartName(c, 2, "BLOCK");
    vis_ConnectSetPartName(c, 3, "JOIN");
    vis_ConnectKernel(c);
    // The model only borrows the connectivity, so the destructor ends it separately, after the
    // model.
    vis_ModelSetObjectBorrowed(model, 2080, c);

    // A composite shell of two layers of thickness 1 with two points each.
    vis_EProp* composite = vis_EPropBegin();
    vis_EPropDef(composite, 2);
    vis_EPropSetId(composite, 10);
    vis_EPropSetValuei(composite, 89, 2);
    // The composite's two layers of two points each make the four section points that the
    // read-back test finds on the shell, the inner two at fractional positions.
    vis_EPropSetValuei(composite, 96, 2);
    // Point counts, materials and thicknesses are parallel per-layer arrays, so all three need the
    // same length as the layer count of 2.
    const int points[2] = {2, 2}, materials[2] = {0, 0};
    const double thickness[2] = {1.0, 1.0};
    vis_EPropSetValueiv(composite, 100, points);
    vis_EPropSetValueiv(composite, 99, materials);
    vis_EPropSetValuedv(composite, 97, thickness);
    // The table owns the property, and the destructor ends each entry. Only property id 10 is
    // inserted, so the shell is the only element whose property is found here.
    vsy_HashTableInsert(eprops, 10, composite);
    vis_ModelSetHashTable(model, 2300, eprops);

    // The block's nodes; node 1 with node 6; the shell.
    vis_IdTran* block = vis_IdTranBegin();
    vis_IdTranSetEntType(block, 1, 0);
    for (int n = 6; n <= 13; ++n)
        vis_IdTranAddId(block, n);
    // The name matches the block's whole node range, which the read-back test expects on the BLOCK
    // instance rather than written again as a separate set.
    vis_IdTranSetName(block, "Assembly.BLOCKNODES");
    vsy_HashTableInsert(nodesets, 1, block);
    vis_IdTran* mixed = vis_IdTranBegin();
    vis_IdTranSetEntType(mixed, 1, 0);
    vis_IdTranAddId(mixed, 1);
    // Nodes 1 and 6 lie in different parts, so this set spans two instances and lands at assembly
    // level.
    vis_IdTranAddId(mixed, 6);
    vis_IdTranSetName(mixed, "MIXED");
    vsy_HashTableInsert(nodesets, 2, mixed);
    vis_ModelSetHashTable(model, 2113, nodesets);
    vis_IdTran* shells = vis_IdTranBegin();
    // Entity type 4 makes this an element set; its single id 1 is the composite shell.
    vis_IdTranSetEntType(shells, 4, 0);
    vis_IdTranAddId(shells, 1);
    vis_IdTranSetName(shells, "SHELLS");
    vsy_HashTableInsert(elemsets, 1, shells);
    vis_ModelSetHashTable(model, 2114, elemsets);

    // A cylindrical system (written) and a system of type 4 (not written).
    vis_CoordSys* cylinder = vis_CoordSysBegin();
    vis_CoordSysDef(cylinder, 2);
    const float origin[3] = {1, 2, 3}, axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    vis_CoordSysSetOriginVectors(cylinder, origin, axes);
    vis_CoordSysSetId(cylinder, 5);
    vsy_HashTableInsert(csys, 5, cylinder);
    vis_CoordSys* other = vis_CoordSysBegin();
    vis_CoordSysDef(other, 4);
    vis_CoordSysSetOriginVectors(other, origin, axes);
    vis_CoordSysSetId(other, 6);
    vsy_HashTableInsert(csys, 6, other);
    vis_ModelSetHashTable(model, 2100, csys);

    // Read back as the database's analysis title.
    vis_GPropSetValuec(gprop, 3, "Written model");
    vis_ModelSetObject(model, 2674, gprop);
}

OdbWriteModel::~OdbWriteModel()
{
    // The model is ended before the objects it refers to.
    vis_ModelEnd(model);
    vis_ConnectEnd(c);
    vsy_HashTableForEach(eprops, [](void* p) { vis_EPropEnd(static_cast<vis_EProp*>(p)); });
    vsy_HashTableEnd(eprops);
    vdm_UtilFreeObjHash(nodesets);
    vdm_UtilFreeObjHash(elemsets);
    vsy_HashTableForEach(csys, [](void* p) { vis_CoordSysEnd(static_cast<vis_CoordSys*>(p)); });
    vsy_HashTableEnd(csys);
    vis_GPropEnd(gprop);
}

vis_GridFun* OdbWriteModel::gridFun() const
{
    // The pointer starts null, so the result is null when the model holds no object under this
    // key.
    void* gf = nullptr;
    vis_ModelGetObject(model, 2070, &gf);
    return static_cast<vis_GridFun*>(gf);
}


int OdbWriteModelFile(const std::string& path)
{
    // The model lives only for this call, after the data function and library that use it are
    // ended.
    OdbWriteModel m;
    vdm_ABALib* lib = vdm_ABALibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_ABALibDataFun(lib, df);
    vdm_DataFunSetStatus(df, 2);
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_ABALIB_ODB);
    // A failed open skips the model write and every state, and its error is returned.
    int error = vdm_DataFunError(df);
    if (error == 0) {
        vdm_DataFunWriteModel(df, m.model);
        error = vdm_DataFunError(df);
    }
    vis_State* state = vis_StateBegin();
    vis_RProp* rprop = vis_RPropBegin();
    // The first nonzero error is kept; later errors neither replace it nor stop the remaining
    // writes. An empty value vector leaves that entity without data.
    auto write = [&](const char* name, int parent, int datatype, const std::vector<std::vector<double>>& values) {
        vis_StateDef(state, static_cast<int>(values.size()), parent, 0, datatype);
        vis_StateSetObject(state, 2070, m.gridFun());
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!values[i].empty())
                vis_StateSetDatadv(state, static_cast<int>(i + 1), values[i].data());
        vis_RPropDef(rprop, parent, 0);
        vis_RPropSetDatasetName(rprop, name);
        vdm_DataFunWriteState(df, rprop, state);
        const int e = vdm_DataFunError(df);
        if (error == 0)
            error = e;
    };
    if (error == 0) {
        std::vector<std::vector<double>> d(13);
        for (int n = 1; n <= 13; ++n)
            d[static_cast<std::size_t>(n - 1)] = {double(n), 0.5, 0.25, 0, 0, double(n) / 10};
        write("D.N:1:1", 1, 9, d);
        // Only elements 1 and 3 (the shell and the hexahedron) carry stresses, which read back as
        // {1..6, 10..60}.
        write("S.E:1:1", 4, 2, {{1, 2, 3, 4, 5, 6}, {}, {10, 20, 30, 40, 50, 60}, {}});
    }
    vis_StateEnd(state);
    vis_RPropEnd(rprop);
    // Close only while the library is still open. A failed creation leaves opentype at 0, and
    // closing again is not needed.
    if (lib->opentype != 0)
        vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    vdm_ABALibEnd(lib);
    return error;
}
