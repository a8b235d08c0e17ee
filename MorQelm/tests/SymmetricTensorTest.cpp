#include "MorQelm/SymmetricTensor.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace symmetric_tensor_test {

TEST(SymmetricTensor, FreshViewHasUndefinedCachesAndOwnsNothing)
{
    double values[6] = {1, 2, 3, 4, 5, 6};
    {
        mor::SymmetricTensor view(values);
        const mor::SymmetricTensorPrivate* p = view.privatePart();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_data, values);
        EXPECT_TRUE(p->m_principalOutdated);
        EXPECT_TRUE(p->m_equivalentOutdated);
        EXPECT_TRUE(p->m_view);
        EXPECT_EQ(p->m_equivalent, DBL_MAX);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p->m_principal[i], DBL_MAX);
            EXPECT_EQ(p->m_directions[i], mor::UNDEFINED_VEC3D);
        }
        view.setData(nullptr);  // replaced: the values are not freed
        EXPECT_EQ(view.privatePart()->m_data, nullptr);
        EXPECT_TRUE(view.privatePart()->m_view);
    }
    // The caller's values survived both the replacement and the destruction.
    EXPECT_EQ(values[5], 6.0);
    mor::SymmetricTensor none;
    EXPECT_EQ(none.privatePart()->m_data, nullptr);
}

TEST(SymmetricTensor, OwningPrivatePartFreesItsData)
{
    // Under a leak checker this shows the owned values freed with the part.
    auto* p = new mor::SymmetricTensorPrivate(new double[6](), false);
    EXPECT_FALSE(p->m_view);
    delete p;
}

} // namespace symmetric_tensor_test
