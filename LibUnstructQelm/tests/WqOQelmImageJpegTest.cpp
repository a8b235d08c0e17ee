/*
 * Tests the image codec helpers through their public functions and the libjpeg API. A JPEG written
 * from an RGB picture must read back at the same size, with the same row order and close colours.
 * Grayscale, empty, garbage and cut-off streams must be refused or at least return. The tests also
 * pin down the growable memory stream's capacity and seek rules, the 8-byte-header raw form and
 * its size checks, the texture entry name format and the RGBA-to-RGB copy.
 */
#include "LibUnstructQelm/WqOQelmImageJpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace wq_o_qelm_image_jpeg_test {

namespace {

// A picture whose top half is red and bottom half blue (row 0 of the image is the bottom).
void makeTwoTone(WqRGBImage* image, int w, int h)
{
    ASSERT_TRUE(image->Allocate(w, h, true));
    unsigned char* p = image->GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* px = p + (static_cast<size_t>(y) * w + x) * 3;
            // Rows are packed bottom-up at y*w*3, so for h=30 the rows 15..29 get red (230,20,10)
            // and rows 0..14 get blue (10,20,230).
            const bool top = y >= h / 2;
            px[0] = top ? 230 : 10;
            px[1] = 20;
            px[2] = top ? 10 : 230;
        }
}

// Builds a one-channel JPEG directly with libjpeg defaults, every sample 128, to hand the reader a
// grayscale stream that QelmImageJpegWrite does not produce.
std::vector<unsigned char> grayJpeg(int w, int h)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets size when compression finishes; the bytes are
    // copied into a vector and the buffer is released with free.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(w, 128);
    // next_scanline advances by one for each written row, so the loop feeds the same row h times.
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<unsigned char> v(out, out + size);
    free(out);
    return v;
}

} // namespace

TEST(QelmImageJpeg, RoundTripKeepsOrientationAndColours)
{
    WqRGBImage image;
    makeTwoTone(&image, 40, 30);
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(QelmImageJpegWrite(image, &jpeg));
    ASSERT_GT(jpeg.size(), 4u);
    // 0xFF 0xD8 is the JPEG start-of-image marker.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    WqRGBImage back;
    ASSERT_TRUE(QelmImageJpegRead(&back, jpeg));
    ASSERT_EQ(back.GetWidth(), 40);
    ASSERT_EQ(back.GetHeight(), 30);
    // Quality 100: colours come back within a few units, top still on top.
    for (int y : {0, 5, 20, 29})
        for (int c = 0; c < 3; ++c) {
            const int a = image.GetData()[(static_cast<size_t>(y) * 40 + 7) * 3 + c];
            const int b = back.GetData()[(static_cast<size_t>(y) * 40 + 7) * 3 + c];
            EXPECT_NEAR(a, b, 4) << "row " << y << " channel " << c;
        }
}

TEST(QelmImageJpeg, GrayDamagedAndEmptyStreamsAreRefused)
{
    WqRGBImage image;
    // A valid but single-channel stream still gives false.
    EXPECT_FALSE(QelmImageJpegRead(&image, grayJpeg(16, 16)));
    EXPECT_FALSE(QelmImageJpegRead(&image, {}));
    // 500 bytes with no start marker.
    EXPECT_FALSE(QelmImageJpegRead(&image, std::vector<unsigned char>(500, 0x42)));
    WqRGBImage src;
    makeTwoTone(&src, 64, 64);
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(QelmImageJpegWrite(src, &jpeg));
    // Only the start: libjpeg warns and ends the picture; never ends the process.
    std::vector<unsigned char> head(jpeg.begin(), jpeg.begin() + 20);
    EXPECT_FALSE(QelmImageJpegRead(&image, head));
    std::vector<unsigned char> cut(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    WqRGBImage partial;
    QelmImageJpegRead(&partial, cut);  // either outcome is fine; it must return
    std::vector<unsigned char> bad = jpeg;
    // Only bytes 200..599 that exist are overwritten with the marker prefix byte 0xFF; the result
    // is not checked, only that the call returns.
    for (size_t i = 200; i < bad.size() && i < 600; ++i)
        bad[i] = 0xFF;
    QelmImageJpegRead(&partial, bad);
    WqRGBImage empty;
    // An image that was never allocated cannot be written.
    EXPECT_FALSE(QelmImageJpegWrite(empty, &jpeg));
}

TEST(QelmImageJpeg, MemoryStreamOperations)
{
    QelmJpegMemoryStream* s = QelmJpegStreamCreate();
    ASSERT_NE(s, nullptr);
    std::vector<unsigned char> a(4096, 1), b(5000, 2);
    EXPECT_EQ(QelmJpegStreamWrite(a.data(), 1, 100, s), 100u);
    // The first write allocates 4096 bytes even for 100.
    EXPECT_EQ(s->capacity, 4096);
    EXPECT_EQ(QelmJpegStreamSeek(s, 0, SEEK_SET), 0);
    // Writing starts at the seeked position 0, so size becomes 5000, not 5100; 5000 exceeds 4096,
    // so capacity doubles to 8192.
    EXPECT_EQ(QelmJpegStreamWrite(b.data(), 1, 5000, s), 5000u);  // 5000 >= 4096: doubled once
    EXPECT_EQ(s->capacity, 8192);
    EXPECT_EQ(s->size, 5000);
    EXPECT_EQ(QelmJpegStreamTell(s), 5000);
    // A negative absolute position fails and leaves the position at 5000.
    EXPECT_EQ(QelmJpegStreamSeek(s, -10, SEEK_SET), -1);
    EXPECT_EQ(QelmJpegStreamTell(s), 5000);
    EXPECT_EQ(QelmJpegStreamSeek(s, -3, SEEK_END), 0);
    unsigned char out[16];
    // Reads count whole items: 3 bytes cannot fill one 4-byte item.
    EXPECT_EQ(QelmJpegStreamRead(out, 4, 2, s), 0u);  // 3 bytes left: nothing, moved to the end
    EXPECT_EQ(QelmJpegStreamTell(s), 5000);
    EXPECT_EQ(QelmJpegStreamSeek(s, -8, SEEK_CUR), 0);
    // From 4992, 8 bytes remain, which is 2 of the 4 requested 4-byte items.
    EXPECT_EQ(QelmJpegStreamRead(out, 4, 4, s), 2u);
    QelmJpegStreamFree(s);

    const unsigned char bytes[] = {1, 2, 3};
    // The view wraps the caller's 3 bytes; writes to it return 0.
    QelmJpegMemoryStream* view = QelmJpegStreamCreateOver(bytes, 3);
    EXPECT_EQ(view->size, 3);
    EXPECT_EQ(QelmJpegStreamWrite(bytes, 1, 1, view), 0u);  // a view never grows
    QelmJpegStreamFree(view);
}

TEST(QelmImageJpeg, RawForm)
{
    WqRGBImage image;
    ASSERT_TRUE(image.Allocate(2, 3, true));
    for (int i = 0; i < 18; ++i)
        image.GetData()[i] = static_cast<unsigned char>(i + 1);
    std::vector<unsigned char> raw;
    ASSERT_TRUE(QelmImageRawWrite(image, &raw));
    // 8 header bytes (width at byte 0, height at byte 4) followed by 2*3*3 = 18 pixel bytes.
    ASSERT_EQ(raw.size(), 8u + 18u);
    EXPECT_EQ(raw[0], 2);
    EXPECT_EQ(raw[4], 3);
    WqRGBImage back;
    ASSERT_TRUE(QelmImageRawRead(&back, raw.data(), raw.size()));
    EXPECT_EQ(back.GetWidth(), 2);
    EXPECT_EQ(back.GetHeight(), 3);
    EXPECT_EQ(std::memcmp(back.GetData(), image.GetData(), 18), 0);
    // Shorter than its header says, negative or absurd sizes: refused without reading past.
    EXPECT_FALSE(QelmImageRawRead(&back, raw.data(), raw.size() - 1));
    // 7 bytes cannot even hold the header.
    EXPECT_FALSE(QelmImageRawRead(&back, raw.data(), 7));
    std::vector<unsigned char> huge = raw;
    // Byte 3 is the width's high byte, so the width becomes far larger than the 26 bytes given.
    huge[3] = 0x7F;
    EXPECT_FALSE(QelmImageRawRead(&back, huge.data(), huge.size()));
    huge = raw;
    // Setting the top bit of the height's high byte makes the height negative.
    huge[7] = 0x80;
    EXPECT_FALSE(QelmImageRawRead(&back, huge.data(), huge.size()));

    // The extension match ignores case and any path before it; a bare "raw" with no dot is not a
    // raw name.
    EXPECT_TRUE(QelmImageIsRawName(WqString(L"Textures\\A.RAW")));
    EXPECT_TRUE(QelmImageIsRawName(WqString(L"a.raw")));
    EXPECT_FALSE(QelmImageIsRawName(WqString(L"Snapshot.jpeg")));
    EXPECT_FALSE(QelmImageIsRawName(WqString(L"raw")));
}

TEST(QelmImageJpeg, TextureEntryName)
{
    // The name is the database folder, then Textures, then PartTexture_ plus the number, ending in
    // .raw when the flag is true and .jpg otherwise.
    WqString a = QelmTextureEntryName(WqString(L"7"), WqString(L"Database001"), false);
    WqString b = QelmTextureEntryName(WqString(L"12"), WqString(L"Database002"), true);
    EXPECT_TRUE(a == WqString(L"Database001\\Textures\\PartTexture_7.jpg"));
    EXPECT_TRUE(b == WqString(L"Database002\\Textures\\PartTexture_12.raw"));
}

TEST(QelmImageJpeg, RgbaCopyDropsAlpha)
{
    const unsigned char rgba[] = {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128, 10, 11, 12, 1};
    unsigned char rgb[12];
    std::memset(rgb, 0xEE, sizeof rgb);
    // 2x2 pixels need 12 RGB bytes; with 11 the call fails before writing anything.
    EXPECT_FALSE(QelmRgbaCopyToRgb(rgba, 2, 2, rgb, 11));  // too small: untouched
    EXPECT_EQ(rgb[0], 0xEE);
    ASSERT_TRUE(QelmRgbaCopyToRgb(rgba, 2, 2, rgb, sizeof rgb));
    const unsigned char expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(std::memcmp(rgb, expected, 12), 0);
}

} // namespace wq_o_qelm_image_jpeg_test
