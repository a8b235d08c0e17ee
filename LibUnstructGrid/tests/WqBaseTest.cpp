/*
 * Tests reference counting, error-code storage and the RGB image buffer. Tracked raises an outside
 * counter in its destructor, so a test can see the exact moment a Release deletes an object.
 * MakeImage fills each pixel with its own coordinates, which lets the copy and flip tests check
 * where every byte came from. Each test gives back the references it takes, so objects die where
 * the death counts expect.
 */
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/base/WqRGBImage.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"

#include <gtest/gtest.h>

#include "LibCore/gznAssert.h"

#include <climits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace wq_base_test {

namespace {

// The counter lives outside the object, so a test can still read it after delete has run.
struct Tracked : WqRefCountClass
{
    explicit Tracked(int* deaths) : m_deaths(deaths) {}
    ~Tracked() override { ++*m_deaths; }
    int* m_deaths;
};

// A w x h image whose pixel (x, y) holds the bytes (x, y, 10 * y + x).
WqRGBImage* MakeImage(int w, int h)
{
    // The data is row-major with three bytes per pixel, so pixel (x, y) starts at 3 * (y * w + x).
    // For a 4-wide image, (2, 1) starts at byte 18.
    std::vector<unsigned char> data;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            data.push_back(static_cast<unsigned char>(x));
            data.push_back(static_cast<unsigned char>(y));
            data.push_back(static_cast<unsigned char>(10 * y + x));
        }
    WqRGBImage* image = new WqRGBImage;
    // The image comes back holding one reference, and the caller must Release it.
    image->AddRef();
    EXPECT_TRUE(image->SetData(data.data(), w, h));
    return image;
}

}  // namespace

TEST(WqRefCountClass, CountsAndDeletesAtZero)
{
    int deaths = 0;
    Tracked* t = new Tracked(&deaths);
    // A new object starts at zero references. AddRef and the Safe variants return the updated
    // count.
    EXPECT_EQ(WqRefCountClass::GetRefCount(t), 0);
    EXPECT_EQ(t->AddRef(), 1);
    EXPECT_EQ(WqRefCountClass::AddRefSafe(t), 2);
    EXPECT_EQ(t->Release(), 1);
    EXPECT_EQ(deaths, 0);
    // Dropping to zero deletes t, so t must not be touched after this line.
    EXPECT_EQ(WqRefCountClass::ReleaseSafe(t), 0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(WqRefCountClass::AddRefSafe(nullptr), 0);
    EXPECT_EQ(WqRefCountClass::ReleaseSafe(nullptr), 0);
    EXPECT_EQ(WqRefCountClass::GetRefCount(nullptr), 0);
}

TEST(WqRefCountClass, ConcurrentReferencesBalance)
{
    int deaths = 0;
    Tracked* t = new Tracked(&deaths);
    // This reference keeps the count at 1 or more while the threads work. The count can only
    // return to exactly 1 after 4 x 20000 AddRef/Release pairs if each change is atomic.
    t->AddRef();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([t] {
            for (int k = 0; k < 20000; ++k) {
                t->AddRef();
                t->Release();
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(WqRefCountClass::GetRefCount(t), 1);
    EXPECT_EQ(deaths, 0);
    t->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(WqError, StoresCodesOnlyForCallersThatAsk)
{
    WqError e;
    EXPECT_EQ(e.GetCode(), WQ_ERR_NOT_SET);
    WqError::Set(&e, WQ_ERR_NOT_FOUND);
    // The numeric codes are pinned because the stored code is compared as a plain int.
    EXPECT_EQ(e.GetCode(), 8);
    WqError::Set(nullptr, WQ_ERR_NOT_FOUND);  // nothing happens
    EXPECT_EQ(WQ_ERR_INVALID, 2);
    EXPECT_EQ(WQ_ERR_PASSWORD, 9);
}

TEST(WqError, StoringNotSetIsAFailedAssertion)
{
    // The failed-assert action is a global setting, so it is saved here and restored at the end to
    // keep other tests unaffected.
    const gzn::FailedAssertAction old = gzn::failedAssertAction();
    gzn::setFailedAssertAction(gzn::THROW);
    WqError e;
    WqError::Set(&e, WQ_ERR_READ);
    EXPECT_THROW(WqError::Set(&e, WQ_ERR_NOT_SET), std::logic_error);
    gzn::setFailedAssertAction(gzn::CONTINUE);
    // Under CONTINUE the assertion only reports, and Set still stores WQ_ERR_NOT_SET.
    WqError::Set(&e, WQ_ERR_NOT_SET);  // reported, then stored anyway
    EXPECT_EQ(e.GetCode(), WQ_ERR_NOT_SET);
    gzn::setFailedAssertAction(old);
}

TEST(WqRGBImage, CopyRectangles)
{
    WqRGBImage* src = MakeImage(4, 3);
    struct Case
    {
        bool useOffset;
        WqIntPair offset;
        bool useSize;
        WqIntPair size;
        bool ok;
        int w, h, x0, y0;
    };
    // Each case gives the offset, the size, the expected result, the expected size and the source
    // origin. For the first case, offset (2, 1) on the 4x3 source leaves 4-2 by 3-1, so the 10x10
    // request is clipped to 2x2. An offset equal to the width (4) or the height (3), a negative
    // offset or a zero width fails. With no size given, the copy runs to the edge, so (1, 2) gives
    // 3x1.
    const Case cases[] = {
        {true, {2, 1}, true, {10, 10}, true, 2, 2, 2, 1},
        {true, {4, 0}, false, {}, false, 0, 0, 0, 0},
        {false, {}, false, {}, true, 4, 3, 0, 0},
        {false, {}, true, {2, 2}, true, 2, 2, 0, 0},
        {true, {1, 2}, false, {}, true, 3, 1, 1, 2},
        {true, {-1, 0}, false, {}, false, 0, 0, 0, 0},
        {true, {0, 3}, false, {}, false, 0, 0, 0, 0},
        {true, {0, 0}, true, {0, 2}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        WqRGBImage dst;
        bool ok = dst.CopyFrom(*src, c.useOffset ? &c.offset : nullptr, c.useSize ? &c.size : nullptr);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(dst.GetWidth(), c.w);
        EXPECT_EQ(dst.GetHeight(), c.h);
        // A failed copy must leave the destination empty with a null buffer.
        if (!ok) {
            EXPECT_EQ(dst.GetData(), nullptr);
            continue;
        }
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const unsigned char* p = dst.GetData() + 3 * (y * c.w + x);
                EXPECT_EQ(p[0], c.x0 + x);
                EXPECT_EQ(p[1], c.y0 + y);
                EXPECT_EQ(p[2], 10 * (c.y0 + y) + c.x0 + x);
            }
    }
    // Copying an image onto itself is refused.
    EXPECT_FALSE(src->CopyFrom(*src));
    // The copy constructor copies 4*3*3 = 36 bytes but starts with a change count of 0 and a
    // reference count of 0.
    WqRGBImage copy(*src);
    EXPECT_EQ(copy.GetDataSize(), 36);
    EXPECT_EQ(copy.GetChangeCount(), 0);
    EXPECT_EQ(WqRefCountClass::GetRefCount(&copy), 0);
    src->Release();
}

TEST(WqRGBImage, FlipAndAllocate)
{
    // The 1x3 image keeps y in byte 1 of each pixel. After the flip, bytes 1, 4 and 7 (rows 0, 1
    // and 2) read 2, 1 and 0.
    WqRGBImage* img = MakeImage(1, 3);
    ASSERT_TRUE(img->FlipVertical());
    EXPECT_EQ(img->GetData()[1], 2);
    EXPECT_EQ(img->GetData()[4], 1);
    EXPECT_EQ(img->GetData()[7], 0);

    unsigned char* before = img->GetData();
    const int changes = img->GetChangeCount();
    // Reallocating at the same size without clearing keeps the same buffer and its pixels but
    // still counts as a change.
    EXPECT_TRUE(img->Allocate(1, 3, false));
    EXPECT_EQ(img->GetData(), before);
    EXPECT_EQ(img->GetData()[1], 2);  // contents kept
    EXPECT_EQ(img->GetChangeCount(), changes + 1);
    EXPECT_TRUE(img->Allocate(1, 3, true));
    EXPECT_EQ(img->GetData()[1], 0);

    // A new buffer is zero-filled even without the clear request.
    EXPECT_TRUE(img->Allocate(5, 2, false));
    for (long long i = 0; i < img->GetDataSize(); ++i)
        ASSERT_EQ(img->GetData()[i], 0);

    // Sizes that cannot be represented are refused and leave the image empty.
    EXPECT_FALSE(img->Allocate(-1, 2, true));
    EXPECT_EQ(img->GetData(), nullptr);
    EXPECT_EQ(img->GetWidth(), 0);
    // INT_MAX by INT_MAX overflows the byte count, and the call must be refused.
    EXPECT_FALSE(img->Allocate(INT_MAX, INT_MAX, true));
    img->Clear();

    WqRGBImage empty;
    EXPECT_TRUE(empty.FlipVertical());
    // A zero dimension succeeds but allocates nothing.
    EXPECT_TRUE(empty.Allocate(0, 7, true));
    EXPECT_EQ(empty.GetData(), nullptr);
    img->Release();
}

TEST(WqRGBImage, AttachmentsReleasedWithPixels)
{
    int deaths = 0;
    WqRGBImage* img = MakeImage(2, 2);
    Tracked* a = new Tracked(&deaths);
    // The image takes a reference to the attachment, which the count of 1 below shows.
    img->SetAttachment(0, a);
    img->SetAttachment(1, new Tracked(&deaths));
    EXPECT_EQ(WqRefCountClass::GetRefCount(a), 1);
    // Reallocating at a new size releases both attachments, which destroys them because the image
    // held their only references.
    EXPECT_TRUE(img->Allocate(3, 3, true));  // new size: pixel data replaced
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(img->GetAttachment(0), nullptr);
    img->SetAttachment(0, new Tracked(&deaths));
    // Releasing the last image reference also destroys the attachment still set on it.
    img->Release();
    EXPECT_EQ(deaths, 3);
}

} // namespace wq_base_test
