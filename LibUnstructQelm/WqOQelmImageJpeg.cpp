/*
 * Bridges libjpeg to an in-memory byte stream, and adds the raw image form and the names of part
 * texture entries. Encoding and decoding each set up one libjpeg run whose destination or source
 * manager moves 4096-byte pieces between libjpeg and a QelmJpegMemoryStream. A libjpeg error
 * becomes a longjmp back into that run, which destroys the libjpeg object and returns false. The
 * write path encodes into an owning stream and copies its bytes out; the read path wraps the
 * caller's bytes in a non-owning stream and decodes from it. Rows are flipped both ways because
 * images keep row 0 at the bottom, while JPEG scanlines run from the top.
 */
#include "LibUnstructQelm/WqOQelmImageJpeg.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

namespace {

// Size of the staging buffer that both the source and the destination managers hand to libjpeg;
// every full flush writes exactly this many bytes.
constexpr size_t kPiece = 4096;
// A picture whose pixel buffer would exceed this is refused before anything is allocated
// (snapshots and textures are far smaller; the sizes come from the file).
constexpr long long kMaxPixelBytes = 1LL << 30;

// ---- error manager: libjpeg errors jump back instead of ending the process ----

struct ErrorManager
{
    // First member, so the jpeg_error_mgr pointer that libjpeg holds can be cast back to the whole
    // ErrorManager in onError.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Replaces libjpeg's error exit, which would otherwise end the process. It never returns to
// libjpeg: it jumps to the setjmp in encodeRun or decodeRun, which destroys the libjpeg object and
// returns false.
void onError(j_common_ptr cinfo)
{
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr, int) {}  // warnings (a truncated stream, say) are not printed

// ---- destination: pieces of 4096 bytes into the stream ----

struct Destination
{
    // First member, so cinfo->dest casts back to the whole Destination and reaches the stream and
    // the piece.
    jpeg_destination_mgr pub;
    QelmJpegMemoryStream* stream;
    JOCTET piece[kPiece];
};

// Called by jpeg_start_compress: hands libjpeg the whole empty piece.
void destInit(j_compress_ptr cinfo)
{
    Destination* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->pub.next_output_byte = d->piece;
    d->pub.free_in_buffer = kPiece;
}

// Called by libjpeg when the piece is full. libjpeg requires the whole piece to be flushed here
// whatever free_in_buffer says. A short write raises a libjpeg error that ends in onError, so the
// encode fails.
boolean destEmpty(j_compress_ptr cinfo)
{
    Destination* d = reinterpret_cast<Destination*>(cinfo->dest);
    if (QelmJpegStreamWrite(d->piece, 1, kPiece, d->stream) != kPiece)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    d->pub.next_output_byte = d->piece;
    d->pub.free_in_buffer = kPiece;
    return TRUE;
}

// Called from jpeg_finish_compress, and flushes only the filled part: with 1000 bytes still free,
// 4096 - 1000 = 3096 bytes are written.
void destTerm(j_compress_ptr cinfo)
{
    Destination* d = reinterpret_cast<Destination*>(cinfo->dest);
    const size_t n = kPiece - d->pub.free_in_buffer;
    if (n > 0 && QelmJpegStreamWrite(d->piece, 1, n, d->stream) != n)
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// ---- source: pieces of 4096 bytes from the stream ----

struct Source
{
    jpeg_source_mgr pub;
    QelmJpegMemoryStream* stream;
    // Whether the stream has given any bytes yet. It separates an empty stream, which is an error,
    // from one that ends early, which gets a warning and an end marker.
    bool started;
    JOCTET piece[kPiece];
};

// Called when jpeg_read_header starts reading, so each run begins as not started.
void srcInit(j_decompress_ptr cinfo)
{
    reinterpret_cast<Source*>(cinfo->src)->started = false;
}

// Refills the piece with up to 4096 bytes. Returning TRUE tells libjpeg that data is there; this
// source never suspends.
boolean srcFill(j_decompress_ptr cinfo)
{
    Source* s = reinterpret_cast<Source*>(cinfo->src);
    size_t n = QelmJpegStreamRead(s->piece, 1, kPiece, s->stream);
    if (n == 0) {
        if (!s->started)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // The stream ended early: warn and hand over an end-of-image marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // The synthetic 0xFF EOI lets libjpeg finish a truncated picture with the data it has. The
        // warning goes to onMessage, which prints nothing.
        s->piece[0] = 0xFF;
        s->piece[1] = JPEG_EOI;
        n = 2;
    }
    s->pub.next_input_byte = s->piece;
    s->pub.bytes_in_buffer = n;
    s->started = true;
    return TRUE;
}

// Skips count bytes and refills as needed; a non-positive count is ignored. For example, 5000 with
// 100 bytes buffered: the 100 bytes are used up and a piece is read, leaving 4900; that piece is
// used up and another is read, leaving 804; the read position then moves 804 bytes into the third
// piece.
void srcSkip(j_decompress_ptr cinfo, long count)
{
    Source* s = reinterpret_cast<Source*>(cinfo->src);
    if (count <= 0)
        return;
    while (count > static_cast<long>(s->pub.bytes_in_buffer)) {
        count -= static_cast<long>(s->pub.bytes_in_buffer);
        srcFill(cinfo);
    }
    s->pub.next_input_byte += count;
    s->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

// Nothing to release: the piece lives inside Source, and the stream is freed by whoever created
// it.
void srcTerm(j_decompress_ptr) {}

// The libjpeg runs keep no C++ objects with destructors in their frames: a libjpeg error
// returns here through longjmp.
bool encodeRun(const unsigned char* pixels, int width, int height, Destination* dest)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    // The error manager is installed before jpeg_create_compress, so errors raised during creation
    // also reach onError.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    // setjmp gives 0 on this first pass. After a libjpeg error it gives 1, and the object is
    // destroyed before false is returned.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    dest->pub.init_destination = destInit;
    dest->pub.empty_output_buffer = destEmpty;
    dest->pub.term_destination = destTerm;
    cinfo.dest = &dest->pub;
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    // Three interleaved bytes per pixel, matching the 3 bytes per pixel that QelmJpegEncodeMemory
    // checks.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);  // every quantisation value 1
    // TRUE writes a complete set of tables into the stream; destInit runs here.
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // The picture's top row is the image's last row.
    while (cinfo.next_scanline < cinfo.image_height) {
        // For a height of 4, scanline 0 takes image row 3 and scanline 3 takes row 0. The
        // const_cast only fits libjpeg's non-const row type.
        JSAMPROW row = const_cast<JSAMPROW>(
            pixels + static_cast<size_t>(height - 1 - static_cast<int>(cinfo.next_scanline)) * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the rest through destTerm; a write failure there still jumps back and gives false.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool decodeRun(Source* src, WqRGBImage* image)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    // The same error scheme as encodeRun: install the handlers, then setjmp, then create.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    src->pub.init_source = srcInit;
    src->pub.fill_input_buffer = srcFill;
    src->pub.skip_input_data = srcSkip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = srcTerm;
    // An empty buffer makes libjpeg call srcFill on its first read.
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    cinfo.src = &src->pub;
    // With TRUE, a stream that holds only tables raises an error, and the run returns false
    // through the jump.
    jpeg_read_header(&cinfo, TRUE);
    // Only three-component streams are accepted, so greyscale or four-component pictures fail
    // here, before anything is allocated.
    if (cinfo.num_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Worked out in 64 bits from the header sizes. For example, 20000 x 20000 x 3 = 1.2e9 bytes is
    // over the 2^30 cap and is refused.
    const long long bytes = static_cast<long long>(cinfo.image_width) * cinfo.image_height * 3;
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || bytes > kMaxPixelBytes) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Asks for RGB output even when the data is coded as YCbCr.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    // The image must also hold 3 bytes per pixel so that rowBytes matches its layout; Allocate
    // sizes it to the output dimensions.
    if (cinfo.output_components != 3 || image->GetBytesPerPixel() != 3 ||
        !image->Allocate(width, height, true)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    unsigned char* pixels = image->GetData();
    // Scanline i is the picture's i-th row from the top: the image's row height - 1 - i.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row =
            pixels + static_cast<size_t>(height - 1 - static_cast<int>(cinfo.output_scanline)) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Appends v as four bytes, lowest first; a negative value goes out as its two's-complement bits,
// so -1 becomes FF FF FF FF.
void put32(std::vector<unsigned char>* b, int v)
{
    const unsigned u = static_cast<unsigned>(v);
    for (int i = 0; i < 4; ++i)
        b->push_back(static_cast<unsigned char>(u >> (8 * i)));
}

// The inverse of put32: joins four little-endian bytes, and a pattern with the top bit set comes
// back as a negative int.
int get32(const unsigned char* p)
{
    const unsigned u = unsigned(p[0]) | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16) | (unsigned(p[3]) << 24);
    return static_cast<int>(u);
}

} // namespace

// ---- memory stream ----

QelmJpegMemoryStream* QelmJpegStreamCreate()
{
    // An owning stream starts with no buffer; QelmJpegStreamWrite allocates one on the first
    // write.
    QelmJpegMemoryStream* s = new (std::nothrow) QelmJpegMemoryStream;
    if (s)
        s->owning = 1;
    return s;
}

QelmJpegMemoryStream* QelmJpegStreamCreateOver(const unsigned char* bytes, int count)
{
    QelmJpegMemoryStream* s = new (std::nothrow) QelmJpegMemoryStream;
    if (!s)
        return nullptr;
    s->owning = 0;
    s->buffer = const_cast<unsigned char*>(bytes);
    // A null pointer or a non-positive count gives an empty view, so reads return nothing and
    // never touch the pointer.
    s->size = s->capacity = count > 0 && bytes ? count : 0;
    return s;
}

void QelmJpegStreamFree(QelmJpegMemoryStream* stream)
{
    if (!stream)
        return;
    // Only an owning stream frees its buffer; a view leaves the caller's bytes alone.
    if (stream->owning)
        std::free(stream->buffer);
    delete stream;
}

// Copies whole items only, as fread does. When fewer than itemSize bytes remain, the loop stops
// and moves the position to the end, so a later call cannot read the partial tail. For example,
// with 10 bytes left, itemSize 4 and count 3, two items are copied, the position moves to size,
// and the call returns 2.
size_t QelmJpegStreamRead(void* destination, size_t itemSize, size_t itemCount,
                          QelmJpegMemoryStream* stream)
{
    if (!stream || itemSize == 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(destination);
    size_t items = 0;
    while (items < itemCount) {
        if (stream->position < 0 || stream->position >= stream->size ||
            static_cast<size_t>(stream->size - stream->position) < itemSize) {
            if (stream->position < stream->size)
                stream->position = stream->size;
            break;
        }
        std::memcpy(out + items * itemSize, stream->buffer + stream->position, itemSize);
        stream->position += static_cast<int>(itemSize);
        ++items;
    }
    return items;
}

// Any origin other than SEEK_CUR or SEEK_END counts from the start. A target past the end is
// allowed: reads there return 0 and writes grow the buffer. Only a negative target, or one above
// INT_MAX, returns -1, and then the position is left unchanged.
int QelmJpegStreamSeek(QelmJpegMemoryStream* stream, long offset, int origin)
{
    long base = 0;
    if (origin == SEEK_CUR)
        base = stream->position;
    else if (origin == SEEK_END)
        base = stream->size;
    const long long target = static_cast<long long>(base) + offset;
    if (target < 0 || target > INT_MAX)
        return -1;
    stream->position = static_cast<int>(target);
    return 0;
}

long QelmJpegStreamTell(const QelmJpegMemoryStream* stream) { return stream->position; }

// Writes at the current position and grows the buffer as needed; a view stream refuses every
// write. The result is itemCount on success and 0 on any failure, never a partial count.
size_t QelmJpegStreamWrite(const void* source, size_t itemSize, size_t itemCount,
                           QelmJpegMemoryStream* stream)
{
    if (!stream || !stream->owning)
        return 0;
    // Overflow check: the product divided by itemCount must give itemSize back.
    const unsigned long long bytes = static_cast<unsigned long long>(itemSize) * itemCount;
    if (itemCount != 0 && bytes / itemCount != itemSize)
        return 0;
    const unsigned long long end = static_cast<unsigned long long>(stream->position) + bytes;
    if (end > INT_MAX)
        return 0;
    // Capacity is kept strictly above end. It starts at 4096 and doubles; once bit 30 is set,
    // doubling would pass INT_MAX, so it goes straight to INT_MAX. For example, capacity 4096 and
    // end 9000 grow to 8192 and then 16384.
    if (end >= static_cast<unsigned long long>(stream->capacity)) {
        long long capacity = stream->capacity;
        while (end >= static_cast<unsigned long long>(capacity)) {
            if (capacity == INT_MAX)
                return 0;
            if (capacity == 0)
                capacity = 4096;
            else if (capacity & (1LL << 30))
                capacity = INT_MAX;
            else
                capacity *= 2;
        }
        // realloc keeps the old buffer when it fails, so the stream stays intact.
        unsigned char* grown =
            static_cast<unsigned char*>(std::realloc(stream->buffer, static_cast<size_t>(capacity)));
        if (!grown)
            return 0;
        stream->buffer = grown;
        stream->capacity = static_cast<int>(capacity);
    }
    if (bytes)
        std::memcpy(stream->buffer + stream->position, source, static_cast<size_t>(bytes));
    // The position moves past the written bytes. The size grows only when the write went beyond
    // it, so overwriting earlier bytes after a seek keeps the size.
    stream->position = static_cast<int>(end);
    if (stream->position > stream->size)
        stream->size = stream->position;
    return itemCount;
}

// ---- coding ----

bool QelmJpegEncodeMemory(const WqRGBImage& image, QelmJpegMemoryStream* out)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    // Checks everything libjpeg would otherwise stop on: an owning output stream, a positive size
    // no larger than JPEG_MAX_DIMENSION, 3 bytes per pixel, and pixel data.
    if (!out || !out->owning || width <= 0 || height <= 0 || image.GetBytesPerPixel() != 3 ||
        !image.GetData() || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return false;
    // Allocated here, outside encodeRun, and deleted after it returns, whichever way the run
    // ended.
    Destination* dest = new (std::nothrow) Destination;
    if (!dest)
        return false;
    dest->stream = out;
    const bool ok = encodeRun(image.GetData(), width, height, dest);
    delete dest;
    return ok;
}

bool QelmJpegDecodeMemory(QelmJpegMemoryStream* in, WqRGBImage* image)
{
    if (!in || !image)
        return false;
    Source* src = new (std::nothrow) Source;
    if (!src)
        return false;
    src->stream = in;
    src->started = false;
    const bool ok = decodeRun(src, image);
    delete src;
    return ok;
}

bool QelmImageJpegWrite(const WqRGBImage& image, std::vector<unsigned char>* jpeg)
{
    if (!jpeg)
        return false;
    QelmJpegMemoryStream* stream = QelmJpegStreamCreate();
    if (!stream)
        return false;
    bool ok = QelmJpegEncodeMemory(image, stream);
    if (ok) {
        try {
            // Copies the encoded bytes out of the owning stream; the stream and its buffer are
            // freed below in every case.
            jpeg->assign(stream->buffer, stream->buffer + stream->size);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    QelmJpegStreamFree(stream);
    return ok;
}

bool QelmImageJpegRead(WqRGBImage* image, const std::vector<unsigned char>& jpeg)
{
    // The stream keeps its sizes as int, so input is limited to INT_MAX bytes; an empty vector is
    // refused before any view is made.
    if (jpeg.empty() || jpeg.size() > static_cast<size_t>(INT_MAX))
        return false;
    QelmJpegMemoryStream* stream = QelmJpegStreamCreateOver(jpeg.data(), static_cast<int>(jpeg.size()));
    if (!stream)
        return false;
    const bool ok = QelmJpegDecodeMemory(stream, image);
    QelmJpegStreamFree(stream);
    return ok;
}

bool QelmImageRawWrite(const WqRGBImage& image, std::vector<unsigned char>* bytes)
{
    if (!bytes)
        return false;
    // The pixels are written as GetDataSize bytes. An image with no size or no data writes only
    // the 8-byte header.
    const long long size = image.GetDataSize();
    try {
        bytes->clear();
        bytes->reserve(8 + static_cast<size_t>(size > 0 ? size : 0));
        put32(bytes, image.GetWidth());
        put32(bytes, image.GetHeight());
        if (size > 0 && image.GetData())
            bytes->insert(bytes->end(), image.GetData(), image.GetData() + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool QelmImageRawRead(WqRGBImage* image, const unsigned char* bytes, size_t count)
{
    // count is at least 8 after this check, so count - 8 below cannot wrap. For example, a 2 x 2
    // header with 3 bytes per pixel needs 12 more bytes, so count must be at least 20.
    if (!image || !bytes || count < 8)
        return false;
    const int width = get32(bytes), height = get32(bytes + 4);
    if (width < 0 || height < 0)
        return false;
    // Width x height fits in 62 bits; bounding it first keeps the byte count from
    // overflowing for any header values.
    const long long pixels = static_cast<long long>(width) * height;
    if (pixels > kMaxPixelBytes)
        return false;
    const long long need = pixels * image->GetBytesPerPixel();
    if (need > kMaxPixelBytes || static_cast<unsigned long long>(need) > count - 8)
        return false;
    if (!image->Allocate(width, height, true))
        return false;
    if (need > 0)
        std::memcpy(image->GetData(), bytes + 8, static_cast<size_t>(need));
    return true;
}

bool QelmRgbaCopyToRgb(const unsigned char* rgba, int width, int height, unsigned char* rgb, size_t rgbSize)
{
    // Indexes in 64 bits up to rgbSize / 3 pixels; a width or height of zero copies nothing and
    // returns true.
    if (!rgba || !rgb || width < 0 || height < 0)
        return false;
    const unsigned long long pixels = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    if (pixels * 3 > rgbSize)
        return false;
    for (unsigned long long i = 0; i < pixels; ++i) {
        rgb[3 * i] = rgba[4 * i];
        rgb[3 * i + 1] = rgba[4 * i + 1];
        rgb[3 * i + 2] = rgba[4 * i + 2];
    }
    return true;
}

bool QelmImageIsRawName(const WqString& name)
{
    const int n = name.GetLengthConst();
    // Names shorter than four characters cannot hold the extension.
    if (n < 4)
        return false;
    return name.Right(4).CompareNoCase(WqString(L".raw")) == 0;
}

WqString QelmTextureEntryName(const WqString& textureNumber, const WqString& folder, bool raw)
{
    WqString name(folder);
    name += L"\\Textures\\PartTexture_";
    name += textureNumber;
    name += raw ? L".raw" : L".jpg";
    return name;
}
