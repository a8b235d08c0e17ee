/*
 * Unit tests for the cut-plane, iso-surface and iso-volume parameter classes and their managers,
 * the coincident-node merge, feature-extraction results and particle-trace data. Most checks
 * follow modification counts, which advance only when a setter actually changes a stored value.
 * Others cover the ids and indices that managers hand out, copies of items and their attributes,
 * and how merging and ranges react to NaN, tiny differences, null input and indices outside the
 * positions.
 */
#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "LibCore/gznArray.h"
#include "LibUnstructGrid/fem/WqOCutPlaneManager.h"
#include "LibUnstructGrid/fem/WqOCutPlaneParameters.h"
#include "LibUnstructGrid/fem/WqOFeatureExtraction.h"
#include "LibUnstructGrid/fem/WqOMergeNodes.h"
#include "LibUnstructGrid/base/WqRGBImage.h"

namespace fem_feature_test {

TEST(FEMCutPlane, ModificationCountsOnlyRealChanges)
{
    WqCutPlaneParameters p;
    EXPECT_EQ(p.GetName(), WqString("Cutting plane"));
    EXPECT_EQ(p.GetNormal().z, 1);
    // The expected spacing is the single-precision 0.1 widened to double, so a default spacing set
    // from 0.1 as a float compares equal here.
    EXPECT_EQ(p.GetGridSpacing(), 0.10000000149011612);
    p.SetPoint(WqVector(1, 2, 3));
    // Repeating the same point leaves the count at 1, so the setter compares with the stored value
    // before counting a change.
    p.SetPoint(WqVector(1, 2, 3));
    EXPECT_EQ(p.GetModificationCount(), 1);
    // NaN never compares equal to itself, so both NaN calls count as changes and the count goes
    // from 1 to 3.
    p.SetPoint(WqVector(NAN, 2, 3));
    p.SetPoint(WqVector(NAN, 2, 3));
    EXPECT_EQ(p.GetModificationCount(), 3);
    p.SetGridSpacing(0.1, true); // the stored value is the single-precision 0.1
    EXPECT_EQ(p.GetModificationCount(), 4);
    // The precomputed flag changes no count, yet the assignment below still carries it into the
    // copy.
    p.SetPrecomputed(true);
    EXPECT_EQ(p.GetModificationCount(), 4);
    p.SetScalarResult(WqResultID(1, 2));
    p.SetScalarResult(WqResultID(1, 2));
    EXPECT_EQ(p.GetModificationCount(), 5);
    WqCutPlaneParameters copy;
    // Assignment copies the modification count along with the values, so the copy reads 5 as well.
    copy = p;
    EXPECT_EQ(copy.GetModificationCount(), 5);
    EXPECT_TRUE(copy.IsPrecomputed());
}

TEST(FEMCutPlane, IsoSurfaceAndVolumeShareTheirPlaces)
{
    WqIsoSurfaceParameters s;
    EXPECT_EQ(s.GetName(), WqString("Iso surface"));
    // SetIsoValue returns the previous value: 0 on the first call and 2.5 on the repeat, which is
    // not counted, leaving the count at 1.
    EXPECT_EQ(s.SetIsoValue(2.5), 0);
    EXPECT_EQ(s.SetIsoValue(2.5), 2.5);
    EXPECT_EQ(s.GetModificationCount(), 1);
    WqIsoVolumeParameters v;
    EXPECT_EQ(v.GetName(), WqString("Iso volume"));
    v.SetIsoValue(1); // the minimum
    v.SetMaximum(4);
    v.SetResult2(WqResultID(7, 0)); // the volume's first result
    EXPECT_EQ(v.GetMinimum(), 1);
    EXPECT_EQ(v.GetMaximum(), 4);
    EXPECT_EQ(v.GetVolumeResult(0), WqResultID(7, 0));
    EXPECT_EQ(v.GetModificationCount(), 3);
}

TEST(FEMCutPlane, ManagerIdsCurrentItemAndCopies)
{
    WqCutPlaneManager m;
    // An id of -1 takes the next free id; the call returns the item's index, and the first item
    // also becomes current.
    EXPECT_EQ(m.AddItem(-1, false), 0);
    EXPECT_EQ(m.GetParameters(0)->GetId(), 0);
    EXPECT_EQ(m.GetCurrentId(), 0);
    EXPECT_EQ(m.AddItem(-1, false), 1);
    EXPECT_EQ(m.AddItem(3, false), 2);
    // Id 3 is already taken, so the call returns -1 and adds nothing; the plane count stays 3.
    EXPECT_EQ(m.AddItem(3, false), -1);
    EXPECT_EQ(m.GetNumPlanes(), 3);
    // With ids 0, 1 and 3 in use, the next free id is 2 from 0, 4 from 3 and 7 from 7.
    EXPECT_EQ(m.GetNextFreeId(0), 2);
    EXPECT_EQ(m.GetNextFreeId(3), 4);
    EXPECT_EQ(m.GetNextFreeId(7), 7);
    // Copy the current item (id 3).
    m.GetAttributes(2)->m_surfaceColor[0] = 10;
    m.GetParameters(2)->SetPoint(WqVector(5, 5, 5));
    // Copying the current item gives index 3, takes over its point and surface colour, and gets
    // the next free id, 2, which GetItemIndex then maps back to index 3.
    EXPECT_EQ(m.AddItem(-1, true), 3);
    EXPECT_EQ(m.GetParameters(3)->GetId(), 2);
    EXPECT_EQ(m.GetParameters(3)->GetPoint().x, 5);
    EXPECT_EQ(m.GetAttributes(3)->m_surfaceColor[0], 10);
    EXPECT_EQ(m.GetItemIndex(2), 3);
    WqCutPlaneAttributes fresh;
    EXPECT_TRUE(fresh.m_surfaceVisible);
    EXPECT_EQ(fresh.m_opacity, 1.0f);
    EXPECT_EQ(fresh.m_specularIntensity, 0.5f);
    EXPECT_EQ(fresh.m_surfaceColor[2], 255);
}

TEST(FEMCutPlane, DrawStyleKeywordsAndTextures)
{
    // Keyword case does not matter: "Surface_Mesh" and "SURFACE_OUTLINE_MESH" match, and "mesh"
    // yields the same style as "surface".
    const struct
    {
        const char* keyword;
        int style;
    } cases[] = {{"surface", 0}, {"Surface_Mesh", 1}, {"SURFACE_OUTLINE_MESH", 2}, {"line", 3}, {"outline", 4}, {"mesh", 0}};
    for (const auto& c : cases)
    {
        WqIsoSurfaceAttributes a;
        a.SetDrawStyleFromName(WqString(c.keyword));
        EXPECT_EQ(a.m_drawStyle, c.style) << c.keyword;
    }
    WqIsoVolumeManager volumes;
    volumes.AddItem(-1, false);
    WqRGBImage* image = new WqRGBImage;
    image->AddRef();
    volumes.GetAttributes(0)->SetTexture(image);
    volumes.AddItem(-1, true);
    EXPECT_EQ(volumes.GetAttributes(1)->GetTexture(), image);
    // Three references: the test's, the first attributes' and the copy's, so copying attributes
    // shares the image rather than duplicating it.
    EXPECT_EQ(WqRefCountClass::GetRefCount(image), 3);
    EXPECT_EQ(volumes.GetNumVolumes(), 2);
    image->Release();
}

TEST(FEMMerge, CoincidentNodesShareOneIndex)
{
    struct Case
    {
        std::vector<WqVector> points;
        std::vector<int> indices;
        std::vector<int> expected;
    };
    // Matching indices are rewritten to the first index holding the same position: 1 and 1+1e-13
    // merge but 1.0001 does not, and 0 merges with 1e-70 but not with 1e-50.
    const std::vector<Case> cases = {
        // Three copies of one position referenced by three triangles.
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
         {0, 1, 3, 2, 1, 3, 4, 3, 1},
         {0, 1, 3, 0, 1, 3, 0, 3, 1}},
        {{{1, 0, 0}, {1.0 + 1e-13, 0, 0}}, {0, 1}, {0, 0}},
        {{{1, 0, 0}, {1.0001, 0, 0}}, {0, 1}, {0, 1}},
        {{{0, 0, 0}, {1e-70, 0, 0}}, {0, 1}, {0, 0}},
        {{{0, 0, 0}, {1e-50, 0, 0}}, {0, 1}, {0, 1}},
        // An index outside the positions is left alone.
        {{{0, 0, 0}, {0, 0, 0}}, {1, 5, -1}, {0, 5, -1}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> idx = c.indices;
        WqMergeCoincidentNodes(idx.data(), int(idx.size()), c.points.data(), int(c.points.size()));
        EXPECT_EQ(idx, c.expected);
    }
    std::vector<int> idx = {0, 1};
    // Null positions with a count of 0 leave every index unchanged.
    WqMergeCoincidentNodes(idx.data(), 2, nullptr, 0);
    EXPECT_EQ(idx, (std::vector<int>{0, 1}));
}

TEST(FEMFeatureExtraction, ResultDefaultsAndColour)
{
    WqFeatureExtractionResult r;
    EXPECT_EQ(r.GetTransformation()[0], 1);
    EXPECT_EQ(r.GetTransformation()[1], 0);
    EXPECT_FALSE(r.HasColor());
    r.SetColor(1, 2, 3);
    EXPECT_TRUE(r.HasColor());
    gzn::ref<gzn::Array<float>> a(new gzn::Array<float>);
    // SetData stores the array pointer, and GetData returns that same pointer.
    r.SetData(0, a.p());
    EXPECT_EQ(r.GetData(0), a.p());
}

TEST(FEMParticleTrace, PointsDataAndRange)
{
    WqParticleTraceData t;
    // With these flags there are times but no scalars; a point added without a time gets DBL_MAX,
    // and ComputeRange fails because there are no scalars.
    t.Allocate(false, true, false, 4);
    EXPECT_EQ(t.AddPoint(WqVector(1, 2, 3)), 0);
    EXPECT_EQ(t.GetScalars(), nullptr);
    EXPECT_EQ((*t.GetTimes())[0], DBL_MAX);
    EXPECT_FALSE(t.ComputeRange());

    WqVectorArray positions;
    WqRealArray scalars, times;
    for (int i = 0; i < 5; ++i)
    {
        positions.Add(WqVector(i, 0, 0));
        scalars.Add(10 - i);
    }
    for (int i = 0; i < 4; ++i)
        times.Add(i);
    // Four times for five positions are refused; with five the data is taken and the range spans
    // the scalars 10 down to 6.
    EXPECT_FALSE(t.SetData(positions, &scalars, &times));
    times.Add(4);
    EXPECT_TRUE(t.SetData(positions, &scalars, &times));
    EXPECT_EQ(t.GetRange().min, 6);
    EXPECT_EQ(t.GetRange().max, 10);
    // Setting one scalar updates the range at once: 20 at index 2 becomes the maximum.
    t.SetScalarValue(2, 20);
    EXPECT_EQ(t.GetRange().max, 20);
    EXPECT_EQ(t.GetRange().maxIndex, 2);
}

} // namespace fem_feature_test
