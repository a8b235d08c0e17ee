// The library manager's object: parameters, their defaults and the attached interface object.
#include <gtest/gtest.h>

#include "kit/manager/vdm_LMan.h"
#include "kit/tests/KitTestSupport.h"

namespace l_man_test {

namespace {

class LManTest : public KitTest
{
};

TEST_F(LManTest, ParametersDefaultAndCheck)
{
    vdm_LMan* lman = vdm_LManBegin();
    // Each pair is a parameter type and the value vdm_LManGetParami must report for it right after
    // vdm_LManBegin.
    const int defaults[][2] = {{0, 0}, {3, 0}, {5, 0}, {6, 0}, {7, 1}, {8, 0}, {9, 0}, {11, 1}, {12, 1},
                               {13, 1}, {14, 1}, {15, 1}, {16, 1}, {17, 0}, {18, 0}, {19, 0}};
    for (const auto& d : defaults) {
        // Starts at -9, which no default in the table equals, so a Get that leaves v unchanged
        // fails the check.
        int v = -9;
        vdm_LManGetParami(lman, d[0], &v);
        EXPECT_EQ(v, d[1]) << "type " << d[0];
    }
    EXPECT_EQ(lman->datafun, nullptr);

    // None of these types is in the table above; each Set with one is reported as an enum error
    // and also left as the object's error.
    for (int type : {4, 10, 20, -1}) {
        vdm_LManSetParami(lman, type, 1);
        expectReport("vdm_LManSetParami", SYS_ERROR_ENUM, ("type= " + std::to_string(type)).c_str());
        EXPECT_EQ(vsy_ObjectError(lman), SYS_ERROR_ENUM);
    }
    vdm_LManSetParami(lman, LMAN_STATEPRECISION, 4);
    // The value 6 is rejected, so the 4 set just before is what Get then reports.
    vdm_LManSetParami(lman, LMAN_STATEPRECISION, 6);
    expectReport("vdm_LManSetParami", SYS_ERROR_ENUM, "iparam= 6");
    int v = 0;
    vdm_LManGetParami(lman, LMAN_STATEPRECISION, &v);
    EXPECT_EQ(v, 4);
    vdm_LManSetParami(lman, LMAN_MODELPRECISION, 3); // not checked
    vdm_LManGetParami(lman, LMAN_MODELPRECISION, &v);
    EXPECT_EQ(v, 3);

    int dummy = 0;
    // A rejected object type is reported and leaves datafun null.
    vdm_LManSetObject(lman, 6002, &dummy);
    expectReport("vdm_LManSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 6002");
    EXPECT_EQ(lman->datafun, nullptr);
    vdm_LManEnd(lman);
}

} // namespace

} // namespace l_man_test
