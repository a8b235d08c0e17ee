/*
 * Holds a table of query callbacks and one opaque object that each callback receives first, and
 * wraps the callbacks in helpers that tolerate empty slots. Set fills slots and SetObj sets the
 * object. The count helpers start at 0, call their slot if one is installed, and clamp negative
 * answers to 0. Node counts turn a reported shape and its sizes into a count through
 * vis_ShapeNumNode, where shape −1 means none. The Check helpers validate the object, the element
 * index and the entity number in that order, each writing failures into the caller's error code.
 */
#include "kit/model/connect/vis_GridFun.h"

#include <climits>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/elements/shapes/vis_Shape.h"

namespace {

// Slot 4, or a report under name when no function is installed there.
bool MaxElemNode(vis_GridFun* g, int* n, const char* name)
{
    // Unlike the count helpers, a missing slot here is reported as an error rather than read as 0.
    auto* query = reinterpret_cast<vis_GridFunMaxElemNodeQuery*>(g->funcs[VIS_GRIDFUN_MAXELEMNODE]);
    if (!query) {
        g->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(name, SYS_ERROR_NULLOBJECT, "MaxElemNode function");
        return false;
    }
    query(g->obj, n);
    return true;
}

} // namespace

vis_GridFun* vis_GridFunBegin()
{
    auto* g = static_cast<vis_GridFun*>(vsy_Malloc(sizeof(vis_GridFun)));
    vis_GridFun_Construct(g);
    return g;
}

void vis_GridFun_Construct(vis_GridFun* gridfun)
{
    if (!gridfun) {
        vsy_ErrorReport("GridFun", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    gridfun->ierr = 0;
    gridfun->obj = nullptr;
    for (vis_GridFunc& f : gridfun->funcs)
        f = nullptr;
}

void vis_GridFunEnd(vis_GridFun* gridfun)
{
    vsy_ObjectEnd(gridfun);
}

void vis_GridFunSet(vis_GridFun* gridfun, int type, vis_GridFunc function)
{
    // Types index funcs directly, from 1 to VIS_GRIDFUN_MAX, so slot 0 is never set through this
    // call.
    if (type < 1 || type > VIS_GRIDFUN_MAX) {
        gridfun->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vis_GridFunSet", SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    gridfun->funcs[type] = function;
}

void vis_GridFunSetObj(vis_GridFun* gridfun, void* object)
{
    gridfun->obj = object;
}

void vis_GridFunMaxElemNode(vis_GridFun* gridfun, int* n)
{
    MaxElemNode(gridfun, n, "vis_GridFunMaxElemNode");
}

void vis_GridFunMallocElemNode(vis_GridFun* gridfun, int a, int b, void** buffer)
{
    static const char* const kName = "vis_GridFunMallocElemNode";
    int n = 0;
    if (!MaxElemNode(gridfun, &n, kName))
        return;
    // Each factor fits in 31 bits, so the product of the first two cannot overflow.
    const long long ab = static_cast<long long>(a) * b;
    long long size = 0;
    // Negative factors or a product beyond long long are refused. For example, n 27, a 3 and b 8
    // ask for 648 bytes.
    if (n < 0 || a < 0 || b < 0 || __builtin_mul_overflow(ab, static_cast<long long>(n), &size)) {
        gridfun->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "n= %d, a= %d, b= %d", n, a, b);
        *buffer = nullptr;
        return;
    }
    // A zero size still allocates one byte, so a non-null buffer means success; a failed
    // allocation is reported and leaves the buffer null.
    void* p = vsy_Malloc(size > 0 ? static_cast<std::size_t>(size) : 1);
    if (!p) {
        gridfun->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kName, SYS_ERROR_MEMORY, "Malloc buffer");
    }
    *buffer = p;
}

namespace {

template <typename F> F* Slot(vis_GridFun* g, int slot)
{
    return reinterpret_cast<F*>(g->funcs[slot]);
}

// Negative callback answers read as 0.
int NonNegative(int n) { return n > 0 ? n : 0; }

} // namespace

int vis_GridFun_Number(vis_GridFun* gridfun, int type)
{
    auto* f = Slot<vis_GridFunNumber>(gridfun, VIS_GRIDFUN_NUMBER);
    int n = 0;
    if (f)
        f(gridfun->obj, type, &n);
    return NonNegative(n);
}

int vis_GridFun_ElemNum(vis_GridFun* gridfun, int type, int element)
{
    auto* f = Slot<vis_GridFunElemNum>(gridfun, VIS_GRIDFUN_ELEMNUM);
    int n = 0;
    if (f)
        f(gridfun->obj, type, element, &n);
    return NonNegative(n);
}

int vis_GridFun_NumElemNode(vis_GridFun* gridfun, int element)
{
    auto* f = Slot<vis_GridFunNumElemNode>(gridfun, VIS_GRIDFUN_NUMELEMNODE);
    int n = 0;
    if (f)
        f(gridfun->obj, element, &n);
    return NonNegative(n);
}

int vis_GridFun_NumEIP(vis_GridFun* gridfun, int element)
{
    auto* f = Slot<vis_GridFunNumEIP>(gridfun, VIS_GRIDFUN_NUMEIP);
    int n = 0;
    if (f)
        f(gridfun->obj, element, &n);
    return NonNegative(n);
}

void vis_GridFun_Topology(vis_GridFun* gridfun, int element, int* shape, int* maxi, int* maxj, int* maxk)
{
    *shape = -1;
    *maxi = *maxj = *maxk = 0;
    // Outputs are preset to shape −1 and zero sizes, which remain when the slot is empty.
    if (auto* f = Slot<vis_GridFunTopology>(gridfun, VIS_GRIDFUN_TOPOLOGY))
        f(gridfun->obj, element, shape, maxi, maxj, maxk);
}

int vis_GridFun_ElemNodeCount(vis_GridFun* gridfun, int element)
{
    int shape, maxi, maxj, maxk;
    vis_GridFun_Topology(gridfun, element, &shape, &maxi, &maxj, &maxk);
    int n = 0;
    if (shape >= 0)
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &n);
    return NonNegative(n);
}

int vis_GridFun_EntNodeCount(vis_GridFun* gridfun, int type, int element, int no)
{
    auto* f = Slot<vis_GridFunElemTopo>(gridfun, VIS_GRIDFUN_ELEMTOPO);
    int shape = -1, maxi = 0, maxj = 0;
    if (f)
        f(gridfun->obj, type, element, no, &shape, &maxi, &maxj);
    int n = 0;
    // Faces and edges report only two sizes, so 0 is passed as the third.
    if (shape >= 0)
        vis_ShapeNumNode(shape, maxi, maxj, 0, &n);
    return NonNegative(n);
}

int vis_GridFun_Check(vis_GridFun* gridfun, int* ierr, const char* name)
{
    if (gridfun)
        return 1;
    *ierr = SYS_ERROR_NULLOBJECT;
    vsy_ErrorReport(name, SYS_ERROR_NULLOBJECT, "GridFun object");
    return 0;
}

int vis_GridFun_CheckElem(vis_GridFun* gridfun, int* ierr, const char* name, int element)
{
    if (!vis_GridFun_Check(gridfun, ierr, name))
        return 0;
    // The valid range is 1 up to the count that the number callback gives for type 4. With no
    // callback the count is 0, and every element is refused.
    if (element >= 1 && element <= vis_GridFun_Number(gridfun, 4))
        return 1;
    *ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "index= %d", element);
    return 0;
}

int vis_GridFun_CheckElemEnt(vis_GridFun* gridfun, int* ierr, const char* name, int type, int element, int no,
                             int maxno)
{
    if (!vis_GridFun_CheckElem(gridfun, ierr, name, element))
        return 0;
    const int count = vis_GridFun_ElemNum(gridfun, type, element);
    // A maxno of 0 or less adds no further cap.
    if (no < 1 || no > count || (maxno > 0 && no > maxno)) {
        *ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "no= %d", no);
        return 0;
    }
    return count;
}
