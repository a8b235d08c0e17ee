#pragma once
// Image entries of a Qelm file: JPEG streams coded with libjpeg in memory, the small ".raw"
// form (width, height, pixels bottom row first) and the names of part texture entries.
#include <cstddef>
#include <vector>

#include "LibUnstructGrid/base/WqRGBImage.h"
#include "LibUnstructGrid/base/WqString.h"

// The buffer through which libjpeg reads and writes: either owned and growable, or a view of
// the caller's bytes (read only).
struct QelmJpegMemoryStream
{
    int owning = 0;  // 1: the stream owns the buffer and may grow it
    int size = 0;    // valid bytes
    int capacity = 0;
    int position = 0;
    unsigned char* buffer = nullptr;
};

// An empty owning stream; free it with QelmJpegStreamFree.
QelmJpegMemoryStream* QelmJpegStreamCreate();
// A stream over the caller's bytes (not copied, never freed by the stream).
QelmJpegMemoryStream* QelmJpegStreamCreateOver(const unsigned char* bytes, int count);
void QelmJpegStreamFree(QelmJpegMemoryStream* stream);

// The four stream operations, shaped like fread, fseek, ftell and fwrite.
size_t QelmJpegStreamRead(void* destination, size_t itemSize, size_t itemCount,
                          QelmJpegMemoryStream* stream);
int QelmJpegStreamSeek(QelmJpegMemoryStream* stream, long offset, int origin);
long QelmJpegStreamTell(const QelmJpegMemoryStream* stream);
size_t QelmJpegStreamWrite(const void* source, size_t itemSize, size_t itemCount,
                           QelmJpegMemoryStream* stream);

// libjpeg runs over a memory stream. Encoding takes an RGB image (row 0 at the bottom) and
// writes a baseline JFIF stream, top row first, quality 100. Decoding accepts only 3-component
// streams and fills the image with row 0 at the bottom. Neither ever ends the process: libjpeg
// errors come back as false.
bool QelmJpegEncodeMemory(const WqRGBImage& image, QelmJpegMemoryStream* out);
bool QelmJpegDecodeMemory(QelmJpegMemoryStream* in, WqRGBImage* image);

bool QelmImageJpegWrite(const WqRGBImage& image, std::vector<unsigned char>* jpeg);
bool QelmImageJpegRead(WqRGBImage* image, const std::vector<unsigned char>& jpeg);

// The raw form: width and height (signed 32-bit, little-endian), then the pixel buffer as the
// image holds it. Reading takes the bytes per pixel of the receiving image and fails when the
// entry is shorter than its header says.
bool QelmImageRawWrite(const WqRGBImage& image, std::vector<unsigned char>* bytes);
bool QelmImageRawRead(WqRGBImage* image, const unsigned char* bytes, size_t count);

// The RGB copy of an RGBA picture (4 bytes per pixel) of width x height pixels: red, green and
// blue of every pixel in the picture's own order, alpha dropped. A target smaller than
// width x height x 3 bytes is left untouched and false is returned.
bool QelmRgbaCopyToRgb(const unsigned char* rgba, int width, int height, unsigned char* rgb, size_t rgbSize);

// True when the name's extension is ".raw" in any letter case.
bool QelmImageIsRawName(const WqString& name);

// folder\Textures\PartTexture_<number>.raw or .jpg
WqString QelmTextureEntryName(const WqString& textureNumber, const WqString& folder, bool raw);
