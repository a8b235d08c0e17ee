/*
 * Tests how visualization items behave when their parameters are marked precomputed. A new cutting
 * plane's spacing setter changes its parameters only when the value or the relative flag differs,
 * and refuses any change once the parameters are precomputed. The model's setup calls turn the
 * store's manager items into planes in index order, and each plane shares its manager's parameter
 * object. With gzn::THROW set through an AssertAction, a failed check becomes a std::logic_error
 * that the tests catch.
 */
#include "UgTestSupport.h"

#include "MorUnstructGrid/UnstructGridModel_p.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace visualization_test {

using namespace mor::ug;
using namespace ugtest;

TEST(UgCuttingPlane, NewPlaneSpacingAndPrecomputedGuard)
{
    mor::PtrRef<CuttingPlane> plane(new CuttingPlane);
    EXPECT_DOUBLE_EQ(plane->gridSpacing(), 0.025);
    EXPECT_TRUE(plane->isGridSpacingRelative());
    EXPECT_FALSE(plane->isPrecomputed());
    WqCutPlaneParameters* params = plane->priv()->parameters();
    const int modifications = params->GetModificationCount();
    // Same value and same relative flag as the defaults, so the modification count must not move;
    // the next call changes both.
    plane->setGridSpacing(0.025, true);
    EXPECT_EQ(params->GetModificationCount(), modifications);
    plane->setGridSpacing(0.5, false);
    EXPECT_GT(params->GetModificationCount(), modifications);

    // From here the plane's parameters are precomputed, so the next setter call must fail its
    // check instead of applying 1.0.
    params->SetPrecomputed(true);
    AssertAction throwing(gzn::THROW);
    try
    {
        plane->setGridSpacing(1.0, true);
        ADD_FAILURE() << "no check";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("Cannot set the grid spacing of a precomputed cutting plane."),
                  std::string::npos)
            << e.what();
    }
}

TEST(UgModelVisualization, PrecomputedPlanesInManagerOrder)
{
    mor::PtrRef<UnstructGridModel> model(new UnstructGridModel);
    WqCutPlaneManager& manager = model->priv()->store()->cutPlanes();
    for (int i = 0; i < 3; ++i)
    {
        // AddItem(-1, false) appends, so the three calls give the indices 0, 1 and 2 in turn; the
        // spacings become 0.1, 0.2 and 0.3, absolute.
        const int index = manager.AddItem(-1, false);
        ASSERT_EQ(index, i);
        manager.GetParameters(index)->SetPrecomputed(true);
        manager.GetParameters(index)->SetGridSpacing(0.1 * (i + 1), false);
    }
    model->priv()->setupPrecomputedCuttingPlanes();
    ASSERT_EQ(model->cuttingPlaneCount(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        // Pointer equality: the model's plane wraps the manager's own parameter object rather than
        // a copy of it.
        EXPECT_EQ(model->cuttingPlane(i)->priv()->parameters(), manager.GetParameters(i));
        EXPECT_DOUBLE_EQ(model->cuttingPlane(i)->gridSpacing(), 0.1 * (i + 1)); // the file's spacing stays
        EXPECT_TRUE(model->cuttingPlane(i)->isPrecomputed());
    }
    EXPECT_EQ(model->isosurfaceCount(), 0u);
    EXPECT_EQ(model->isovolumeCount(), 0u);
    // A second setup on a filled list is a failed check.
    AssertAction throwing(gzn::THROW);
    EXPECT_THROW(model->priv()->setupPrecomputedCuttingPlanes(), std::logic_error);
}

TEST(UgModelVisualization, ItemThatIsNotPrecomputedIsReported)
{
    mor::PtrRef<UnstructGridModel> model(new UnstructGridModel);
    WqIsoSurfaceManager& manager = model->priv()->store()->isoSurfaces();
    ASSERT_EQ(manager.AddItem(-1, false), 0);
    {
        AssertAction throwing(gzn::THROW);
        EXPECT_THROW(model->priv()->setupPrecomputedIsosurfaces(), std::logic_error);
    }
    mor::PtrRef<Isovolume> volume(new Isovolume);
    EXPECT_FALSE(volume->isPrecomputed());
}

} // namespace visualization_test
