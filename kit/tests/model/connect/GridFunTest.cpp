#include <gtest/gtest.h>

#include <string>

#include "kit/system/vsy_Error.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/tests/KitTestSupport.h"

namespace {

class KitGridFunTest : public KitTest
{
};

struct Mesh
{
    int maxElemNode;
    int calls = 0;
};

void MeshMaxElemNode(void* obj, int* n)
{
    auto* mesh = static_cast<Mesh*>(obj);
    ++mesh->calls;
    *n = mesh->maxElemNode;
}

void MeshNumber(void* obj, int type, int* n)
{
    *n = type == 1 ? static_cast<Mesh*>(obj)->maxElemNode * 10 : 0;
}

TEST_F(KitGridFunTest, SlotsUserObjectAndScratchBuffers)
{
    vis_GridFun* g = vis_GridFunBegin();
    for (int slot = 0; slot <= VIS_GRIDFUN_MAX; ++slot)
        EXPECT_EQ(g->funcs[slot], nullptr);
    Mesh mesh{20};
    vis_GridFunSetObj(g, &mesh);
    vis_GridFunSet(g, VIS_GRIDFUN_MAXELEMNODE, reinterpret_cast<vis_GridFunc>(&MeshMaxElemNode));
    vis_GridFunSet(g, VIS_GRIDFUN_NUMBER, reinterpret_cast<vis_GridFunc>(&MeshNumber));
    vis_GridFunSet(g, 33, reinterpret_cast<vis_GridFunc>(&MeshNumber));
    expectNoReport();
    for (int type : {0, 34, -1}) {
        vis_GridFunSet(g, type, reinterpret_cast<vis_GridFunc>(&MeshMaxElemNode));
        expectReport("vis_GridFunSet", SYS_ERROR_ENUM, ("type= " + std::to_string(type)).c_str());
        EXPECT_EQ(vsy_ObjectError(g), SYS_ERROR_ENUM);
    }
    EXPECT_EQ(g->funcs[0], nullptr);
    EXPECT_EQ(g->funcs[33], reinterpret_cast<vis_GridFunc>(&MeshNumber));

    int n = 0;
    reinterpret_cast<vis_GridFunNumber*>(g->funcs[VIS_GRIDFUN_NUMBER])(g->obj, 1, &n);
    EXPECT_EQ(n, 200);
    vis_GridFunMaxElemNode(g, &n);
    EXPECT_EQ(n, 20);
    void* buffer = nullptr;
    vis_GridFunMallocElemNode(g, 3, 8, &buffer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(lastAllocationSize(), 480u);
    vsy_Free(buffer);
    vis_GridFunMallocElemNode(g, -1, 8, &buffer);
    expectReport("vis_GridFunMallocElemNode", SYS_ERROR_VALUE, "n= 20, a= -1, b= 8");
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(mesh.calls, 3);

    vis_GridFun* empty = vis_GridFunBegin();
    n = -5;
    vis_GridFunMaxElemNode(empty, &n);
    expectReport("vis_GridFunMaxElemNode", SYS_ERROR_NULLOBJECT, "MaxElemNode function");
    EXPECT_EQ(n, -5);
    vis_GridFunEnd(empty);
    vis_GridFunEnd(g);

    failAllocation(1);
    EXPECT_EQ(vis_GridFunBegin(), nullptr);
    expectReport("GridFun", SYS_ERROR_MEMORY, "Creation Failure");
}

} // namespace
