// Hostile image entries: truncated, mutated and random JPEG and raw entries must be
// refused or decoded, never crash or read past the entry (the sanitizer build runs these).
#include "LibUnstructQelm/WqOQelmImageJpeg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace wq_o_qelm_image_fuzz_test {

TEST(QelmImageFuzz, TruncatedAndMutatedJpegStreamsReturn)
{
    WqRGBImage src;
    ASSERT_TRUE(src.Allocate(24, 17, true));
    for (int i = 0; i < 24 * 17 * 3; ++i)
        src.GetData()[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(QelmImageJpegWrite(src, &jpeg));

    for (size_t n = 0; n < jpeg.size(); n += 1 + n / 16) {
        WqRGBImage image;
        (void)QelmImageJpegRead(&image, std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + n));
    }
    std::mt19937 rng(1213);
    for (int round = 0; round < 400; ++round) {
        std::vector<unsigned char> bad = jpeg;
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < edits; ++k)
            bad[rng() % bad.size()] = static_cast<unsigned char>(rng());
        WqRGBImage image;
        if (QelmImageJpegRead(&image, bad)) {
            // A decoded picture is whole: its buffer holds every pixel it claims.
            ASSERT_GT(image.GetWidth(), 0);
            ASSERT_GT(image.GetHeight(), 0);
            const unsigned char* p = image.GetData();
            volatile unsigned char last =
                p[static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3 - 1];
            (void)last;
        }
    }
}

TEST(QelmImageFuzz, RandomRawEntriesNeverReadPastTheirBytes)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 2000; ++round) {
        std::vector<unsigned char> raw(rng() % 64);
        for (unsigned char& b : raw)
            b = static_cast<unsigned char>(rng());
        // Small, plausible headers now and then so the size check is exercised both ways.
        if (raw.size() >= 8 && round % 2 == 0) {
            raw[0] = static_cast<unsigned char>(rng() % 4);
            raw[1] = raw[2] = raw[3] = 0;
            raw[4] = static_cast<unsigned char>(rng() % 4);
            raw[5] = raw[6] = raw[7] = 0;
        }
        WqRGBImage image;
        ASSERT_TRUE(image.Allocate(1, 1, true));
        (void)QelmImageRawRead(&image, raw.data(), raw.size());
    }
}

} // namespace wq_o_qelm_image_fuzz_test
