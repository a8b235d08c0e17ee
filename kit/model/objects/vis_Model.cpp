/*
 * Keeps one model's objects and ends each by its kind. Table maps every object-type code to its
 * hash-table field, so the table set and get calls and vis_ModelDelete share one mapping. EndTable
 * walks a table with the end function of the kind it holds. StoreConnect ties the connectivity to
 * the grid-function table. The attached flag tells whether that table is the caller's, and the
 * borrowed flag whether the model may end the connectivity. vis_ModelElemThickness draws per-node
 * thicknesses from the connectivity, the element data of key 2 and the element properties.
 */
#include "kit/model/objects/vis_Model.h"

#include <cmath>

#include "kit/system/vsy_Error.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/model/objects/vis_Units.h"

namespace {

// The element-data key of thicknesses per element node.
constexpr int THICKNESS_KEY = 2;

void EndCoordSys(void* object)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(object));
}

void EndMProp(void* object)
{
    vis_MPropEnd(static_cast<vis_MProp*>(object));
}

void EndEProp(void* object)
{
    vis_EPropEnd(static_cast<vis_EProp*>(object));
}

void EndSProp(void* object)
{
    vis_SPropEnd(static_cast<vis_SProp*>(object));
}

void EndElemDat(void* object)
{
    vis_ElemDatEnd(static_cast<vis_ElemDat*>(object));
}

void EndASurf(void* object)
{
    vis_ASurfEnd(static_cast<vis_ASurf*>(object));
}

void EndCPair(void* object)
{
    vis_CPairEnd(static_cast<vis_CPair*>(object));
}

void EndRCase(void* object)
{
    vis_RCaseEnd(static_cast<vis_RCase*>(object));
}

void EndMCase(void* object)
{
    vis_MCaseEnd(static_cast<vis_MCase*>(object));
}

void EndICase(void* object)
{
    vis_ICaseEnd(static_cast<vis_ICase*>(object));
}

void EndTCurve(void* object)
{
    vis_TCurveEnd(static_cast<vis_TCurve*>(object));
}

void EndLCase(void* object)
{
    vis_LCaseEnd(static_cast<vis_LCase*>(object));
}

void EndSet(void* object)
{
    auto* set = static_cast<vis_IdTran*>(object);
    // A set's user properties are ended before the set itself.
    vis_IdTranEndUProp(set);
    vis_IdTranEnd(set);
}

// The table of an object type; null for a type without one.
vsy_HashTable** Table(vis_Model* m, int type)
{
    // VIS_OBJ_FPROP selects the curve table. Types outside this list, such as the connectivity or
    // the solution-property list, give null, and callers must check for it.
    switch (type) {
    case VIS_OBJ_COORDSYS: return &m->csys;
    case VIS_OBJ_RCASE: return &m->rcase;
    case VIS_OBJ_LCASE: return &m->lcase;
    case VIS_OBJ_ICASE: return &m->icase;
    case VIS_OBJ_MCASE: return &m->mcase;
    case VIS_OBJ_MPROP: return &m->mprop;
    case VIS_OBJ_EPROP: return &m->eprop;
    case VIS_OBJ_FPROP: return &m->tcurve;
    case VIS_OBJ_CPAIR: return &m->cpair;
    case VIS_OBJ_NODESETS: return &m->nodesets;
    case VIS_OBJ_ELEMSETS: return &m->elemsets;
    case VIS_OBJ_ENTSETS: return &m->entsets;
    case VIS_OBJ_ELEMDAT: return &m->elemdat;
    case VIS_OBJ_ASURF: return &m->asurf;
    default: return nullptr;
    }
}

// Ends every object of a table (with the end operation of its kind) and the table.
void EndTable(vis_Model* m, int type, vsy_ObjectFunc end)
{
    // Called only with types this file maps, so the slot is never null here. The table inside it
    // may be absent, and an absent table is skipped.
    vsy_HashTable** table = Table(m, type);
    if (!*table)
        return;
    vsy_HashTableForEach(*table, end);
    // Ends the table after its objects, then clears the field so a second delete finds nothing.
    vsy_HashTableEnd(*table);
    *table = nullptr;
}

void EndOwnGridFun(vis_Model* m)
{
    // A caller's table is only forgotten here, never ended. The pointer is cleared in both cases.
    if (!m->attached)
        vis_GridFunEnd(m->gridfun);
    m->gridfun = nullptr;
}

void StoreConnect(vis_Model* m, vis_Connect* connect, const char* name)
{
    // The connectivity is stored even when it is null or when the grid-function step below fails.
    m->connect = connect;
    // With a caller's table attached, or with no connectivity, there is nothing to fill.
    if (m->attached || !connect)
        return;
    // The model's own table is made once and reused when a later connectivity is stored.
    if (!m->gridfun) {
        m->gridfun = vis_GridFunBegin();
        if (!m->gridfun) {
            // On failure the connectivity stays stored while the grid-function table stays null.
            m->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport(name, SYS_ERROR_MEMORY, "Malloc GridFun");
            return;
        }
    }
    vis_ConnectGridFun(connect, m->gridfun);
}

// The element's values of the thickness data into its n thicknesses; false (reported) when
// the values cannot be read.
bool CopyElemDat(vis_Model* m, vis_ElemDat* data, int element, int n, double* thickness)
{
    // The values are read whole and only the element's n are kept, whatever their layout.
    const int length = vis_ElemDat_Length(data, element, 0);
    // Zero or negative length means the element has no values. This counts as success, and the
    // caller goes on with zeros.
    if (length <= 0)
        return true;
    double local[64];
    // Up to 64 values use the stack buffer. For example, a length of 100 is allocated on the heap
    // and freed after the copy.
    double* values = length <= 64 ? local : static_cast<double*>(vsy_MallocArray(length, sizeof(double)));
    if (!values) {
        m->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vis_ModelElemThickness", SYS_ERROR_MEMORY, "Malloc thickness");
        return false;
    }
    vis_ElemDatDatadv(data, element, 0, values);
    // Copies min(n, length) values. With 8 nodes and 4 values, thicknesses 4..7 keep the zeros the
    // caller wrote.
    for (int i = 0; i < n && i < length; ++i)
        thickness[i] = values[i];
    if (values != local)
        vsy_Free(values);
    return true;
}

} // namespace

vis_Model* vis_ModelBegin()
{
    auto* model = static_cast<vis_Model*>(vsy_Malloc(sizeof(vis_Model)));
    // Construct reports and does nothing when the allocation gave null, and the null is returned.
    vis_Model_Construct(model);
    return model;
}

void vis_Model_Construct(vis_Model* model)
{
    if (!model) {
        vsy_ErrorReport("Model", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    *model = vis_Model{};
}

void vis_ModelEnd(vis_Model* model)
{
    if (!model)
        return;
    model->ierr = 0;
    // Ends only a grid-function table the model made. The objects in the tables are left alone.
    EndOwnGridFun(model);
    vsy_Free(model);
}

void vis_ModelSetObject(vis_Model* model, int objecttype, void* object)
{
    static const char* const name = "vis_ModelSetObject";
    switch (objecttype) {
    case VIS_OBJ_CONNECT:
        // Cleared before storing, so this connectivity belongs to the model and vis_ModelDelete
        // ends it.
        model->borrowed = 0;
        StoreConnect(model, static_cast<vis_Connect*>(object), name);
        break;
    case VIS_OBJ_GRIDFUN:
        // The model's own table is ended before the caller's replaces it. Setting attached
        // afterwards stops StoreConnect from filling the caller's table.
        EndOwnGridFun(model);
        model->gridfun = static_cast<vis_GridFun*>(object);
        model->attached = 1;
        break;
    case VIS_OBJ_UNITS:
        model->units = static_cast<vis_Units*>(object);
        break;
    case VIS_OBJ_GPROP:
        model->gprop = static_cast<vis_GProp*>(object);
        break;
    default:
        model->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf(name, SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
        break;
    }
}

void vis_ModelSetObjectBorrowed(vis_Model* model, int objecttype, void* object)
{
    static const char* const name = "vis_ModelSetObjectBorrowed";
    if (objecttype != VIS_OBJ_CONNECT) {
        model->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf(name, SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
        return;
    }
    // Set before storing. vis_ModelDelete reads it to leave the connectivity alone.
    model->borrowed = 1;
    StoreConnect(model, static_cast<vis_Connect*>(object), name);
}

void vis_ModelGetObject(vis_Model* model, int objecttype, void** object)
{
    switch (objecttype) {
    case VIS_OBJ_CONNECT: *object = model->connect; break;
    case VIS_OBJ_GRIDFUN: *object = model->gridfun; break;
    case VIS_OBJ_UNITS: *object = model->units; break;
    case VIS_OBJ_GPROP: *object = model->gprop; break;
    default:
        model->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf("vis_ModelGetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
        break;
    }
}

void vis_ModelSetHashTable(vis_Model* model, int type, vsy_HashTable* table)
{
    vsy_HashTable** slot = Table(model, type);
    if (!slot) {
        model->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf("vis_ModelSetHashTable", SYS_ERROR_OBJECTTYPE, "type= %d", type);
        return;
    }
    *slot = table;
}

void vis_ModelGetHashTable(vis_Model* model, int type, vsy_HashTable** table)
{
    vsy_HashTable** slot = Table(model, type);
    if (!slot) {
        model->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf("vis_ModelGetHashTable", SYS_ERROR_OBJECTTYPE, "type= %d", type);
        return;
    }
    *table = *slot;
}

void vis_ModelSetList(vis_Model* model, int type, vsy_List* list)
{
    if (type != VIS_OBJ_SPROP) {
        model->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf("vis_ModelSetList", SYS_ERROR_OBJECTTYPE, "type= %d", type);
        return;
    }
    model->sprop = list;
}

void vis_ModelGetList(vis_Model* model, int type, vsy_List** list)
{
    if (type != VIS_OBJ_SPROP) {
        model->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf("vis_ModelGetList", SYS_ERROR_OBJECTTYPE, "type= %d", type);
        return;
    }
    *list = model->sprop;
}

void vis_ModelSetParam(vis_Model* model, int value)
{
    model->param = value;
}

void vis_ModelGetParam(vis_Model* model, int* value)
{
    *value = model->param;
}

void vis_ModelDelete(vis_Model* model)
{
    // A lent connectivity stays with its lender, who goes on using it.
    if (!model->borrowed)
        vis_ConnectEnd(model->connect);
    model->connect = nullptr;
    // Reset so a connectivity stored later is owned again unless it is lent again.
    model->borrowed = 0;
    vis_UnitsEnd(model->units);
    model->units = nullptr;
    vis_GPropEnd(model->gprop);
    model->gprop = nullptr;
    EndTable(model, VIS_OBJ_COORDSYS, EndCoordSys);
    EndTable(model, VIS_OBJ_MPROP, EndMProp);
    EndTable(model, VIS_OBJ_EPROP, EndEProp);
    EndTable(model, VIS_OBJ_FPROP, EndTCurve);
    EndTable(model, VIS_OBJ_ELEMDAT, EndElemDat);
    EndTable(model, VIS_OBJ_ASURF, EndASurf);
    EndTable(model, VIS_OBJ_CPAIR, EndCPair);
    if (model->sprop) {
        // Solution properties sit in a list rather than a table, so they are ended here outside
        // EndTable.
        vsy_ListForEach(model->sprop, EndSProp);
        vsy_ListEnd(model->sprop);
        model->sprop = nullptr;
    }
    EndTable(model, VIS_OBJ_NODESETS, EndSet);
    EndTable(model, VIS_OBJ_ELEMSETS, EndSet);
    EndTable(model, VIS_OBJ_ENTSETS, EndSet);
    EndTable(model, VIS_OBJ_RCASE, EndRCase);
    EndTable(model, VIS_OBJ_MCASE, EndMCase);
    EndTable(model, VIS_OBJ_LCASE, EndLCase);
    EndTable(model, VIS_OBJ_ICASE, EndICase);
    // Last the grid-function table, whoever made it.
    vis_GridFunEnd(model->gridfun);
    model->gridfun = nullptr;
    // Cleared so a later StoreConnect makes and fills the model's own table again.
    model->attached = 0;
}

void vis_ModelElemThickness(vis_Model* model, int element, double* thickness)
{
    static const char* const name = "vis_ModelElemThickness";
    if (!model->connect) {
        model->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(name, SYS_ERROR_NULLOBJECT, "Connect object");
        return;
    }
    int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
    vis_ConnectTopology(model->connect, element, &shape, &maxi, &maxj, &maxk);
    vis_ShapeNumNode(shape, maxi, maxj, maxk, &n);
    // Every node starts at zero. A missing data object, a missing property or a failed copy leaves
    // zeros in place.
    for (int i = 0; i < n; ++i)
        thickness[i] = 0.0;
    void* value = nullptr;
    if (model->elemdat)
        vsy_HashTableLookup(model->elemdat, THICKNESS_KEY, &value);
    auto* data = static_cast<vis_ElemDat*>(value);
    int has = 0;
    if (data)
        vis_ElemDatHasData(data, element, 0, &has);
    // Checked after the lookup but before any write beyond the zeroing loop, because an element
    // with no nodes has no entries to fill.
    if (n == 0)
        return;
    // A failed read (memory) stops here with the zeros. Data of zero length counts as read and
    // falls through to the property.
    if (has && !CopyElemDat(model, data, element, n, thickness))
        return;
    // A non-zero first value (a NaN counts as one) is the element's own thickness.
    if (thickness[0] != 0.0 || !model->eprop)
        return;
    // Else the thickness of the element's shell property at its nodes.
    int propid = 0;
    // Looks up the element's property id through the connectivity's element association. A
    // property id with no entry in the table leaves value null.
    vis_ConnectElemAssoc(model->connect, 2, 1, &element, &propid);
    value = nullptr;
    vsy_HashTableLookup(model->eprop, propid, &value);
    auto* eprop = static_cast<vis_EProp*>(value);
    // Only element properties whose eclass is 2 are evaluated into the thicknesses, using the
    // element's shape and its maxi and maxj. For any other class the zeros remain.
    if (eprop && eprop->eclass == 2)
        vis_EPropEvaldv(eprop, 7, shape, maxi, maxj, thickness);
}
