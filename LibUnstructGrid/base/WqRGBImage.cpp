/*
 * Owns a row-major pixel buffer of width × height × m_bytesPerPixel bytes allocated with new[],
 * plus two reference-counted attachment slots. Allocate is the one path that sizes the buffer;
 * SetData and CopyFrom build on it. Clear frees the pixels and also drops both attachments, so any
 * resize or copy empties the slots. m_changeCount is bumped by every mutating call.
 */
#include "LibUnstructGrid/base/WqRGBImage.h"

#include <climits>
#include <cstring>
#include <new>

namespace {
// Byte count of a width x height image, or -1 when the sizes are negative or the
// product does not fit the address space.
long long ImageBytes(int width, int height, int bytesPerPixel)
{
    if (width < 0 || height < 0 || bytesPerPixel <= 0)
        return -1;
    const unsigned long long w = static_cast<unsigned long long>(width);
    const unsigned long long h = static_cast<unsigned long long>(height);
    const unsigned long long row = w * static_cast<unsigned long long>(bytesPerPixel);
    // The product row × h fits in LLONG_MAX exactly when row ≤ LLONG_MAX / h. h = 0 is skipped to
    // avoid dividing by zero, and row itself cannot overflow since both of its factors are below
    // 2^31.
    if (h != 0 && row > static_cast<unsigned long long>(LLONG_MAX) / h)
        return -1;
    return static_cast<long long>(row * h);
}
}  // namespace

WqRGBImage::WqRGBImage() = default;

WqRGBImage::WqRGBImage(const WqRGBImage& other)
    : WqRefCountClass(), m_id(other.m_id), m_name(other.m_name)
{
    // CopyFrom runs Clear first, so the copy starts with empty attachment slots and only the
    // pixels are taken. The change count is then reset because CopyFrom bumps it.
    CopyFrom(other);
    m_changeCount = 0;
}

WqRGBImage::~WqRGBImage()
{
    Clear();
    ReleaseAttachments();
}

void WqRGBImage::ReleaseAttachments()
{
    for (WqRefCountClass*& a : m_attachments) {
        WqRefCountClass::ReleaseSafe(a);
        a = nullptr;
    }
}

void WqRGBImage::Clear()
{
    delete[] m_pixels;
    m_pixels = nullptr;
    m_width = 0;
    m_height = 0;
    ReleaseAttachments();
    ++m_changeCount;
}

bool WqRGBImage::Allocate(int width, int height, bool clear)
{
    ++m_changeCount;
    const long long bytes = ImageBytes(width, height, m_bytesPerPixel);
    if (bytes < 0) {
        Clear();
        return false;
    }
    // The same size reuses the existing buffer, or accepts an image with no bytes. A new buffer is
    // value-initialised to zero whatever clear says.
    if (width == m_width && height == m_height && (m_pixels || bytes == 0)) {
        if (clear && m_pixels)
            std::memset(m_pixels, 0, static_cast<size_t>(bytes));
        return true;
    }
    Clear();
    if (width != 0 && height != 0) {
        m_pixels = new (std::nothrow) unsigned char[static_cast<size_t>(bytes)]();
        // On failure the size stays 0 × 0, because Clear has already run.
        if (!m_pixels)
            return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

bool WqRGBImage::SetData(const unsigned char* data, int width, int height)
{
    if (!Allocate(width, height, true))
        return false;
    const long long bytes = GetDataSize();
    // A null data pointer leaves the zeroed buffer in place.
    if (data && m_pixels && bytes > 0)
        std::memcpy(m_pixels, data, static_cast<size_t>(bytes));
    return true;
}

bool WqRGBImage::CopyFrom(const WqRGBImage& source, const WqIntPair* offset, const WqIntPair* size)
{
    // A self-copy is refused, because the Clear below would free the source's pixels first.
    if (&source == this || source.m_bytesPerPixel != m_bytesPerPixel)
        return false;
    ++m_changeCount;
    // Clear runs before validation, so a copy that fails afterwards leaves this image empty.
    Clear();
    const int W = source.m_width;
    const int H = source.m_height;
    if (W <= 0 || H <= 0 || !source.m_pixels)
        return false;
    int x = 0, y = 0, w = W, h = H;
    if (size) {
        w = size->first;
        h = size->second;
    }
    if (offset) {
        x = offset->first;
        y = offset->second;
    }
    if (offset || size) {
        if (x < 0 || x >= W || y < 0 || y >= H || w <= 0 || h <= 0)
            return false;
        // The crop is clipped to the source. For example, a 100×50 source with offset (90, 10) and
        // size (20, 20) yields a 10×20 image.
        if (w > W - x)
            w = W - x;
        if (h > H - y)
            h = H - y;
    }
    if (!Allocate(w, h, true))
        return false;
    const size_t bpp = static_cast<size_t>(m_bytesPerPixel);
    // Source rows are W pixels wide while the destination rows are packed at the cropped width, so
    // each row is copied separately.
    const size_t srcRow = static_cast<size_t>(W) * bpp;
    const size_t dstRow = static_cast<size_t>(w) * bpp;
    for (int r = 0; r < h; ++r) {
        std::memcpy(m_pixels + static_cast<size_t>(r) * dstRow,
                    source.m_pixels + static_cast<size_t>(y + r) * srcRow + static_cast<size_t>(x) * bpp, dstRow);
    }
    return true;
}

bool WqRGBImage::FlipVertical()
{
    if ((m_width == 0 && m_height == 0) || !m_pixels)
        return true;
    const long long bytes = GetDataSize();
    // The rows are written to a new buffer, so an allocation failure leaves the image unchanged.
    // Row i of the result is row height-1-i of the old one.
    unsigned char* flipped = new (std::nothrow) unsigned char[static_cast<size_t>(bytes)];
    if (!flipped)
        return false;
    const size_t row = static_cast<size_t>(m_width) * static_cast<size_t>(m_bytesPerPixel);
    for (int i = 0; i < m_height; ++i)
        std::memcpy(flipped + static_cast<size_t>(i) * row, m_pixels + static_cast<size_t>(m_height - 1 - i) * row, row);
    delete[] m_pixels;
    m_pixels = flipped;
    ++m_changeCount;
    return true;
}

long long WqRGBImage::GetDataSize() const
{
    const long long bytes = ImageBytes(m_width, m_height, m_bytesPerPixel);
    // An invalid size is reported as 0 bytes rather than -1.
    return bytes < 0 ? 0 : bytes;
}

void WqRGBImage::SetAttachment(int index, WqRefCountClass* object)
{
    // Only slots 0 and 1 exist. Storing the same object again is ignored, so its reference count
    // is untouched. Otherwise a reference is taken on the new object and the old one's is dropped.
    if (index < 0 || index > 1 || m_attachments[index] == object)
        return;
    WqRefCountClass::AddRefSafe(object);
    WqRefCountClass::ReleaseSafe(m_attachments[index]);
    m_attachments[index] = object;
}

WqRefCountClass* WqRGBImage::GetAttachment(int index) const
{
    return (index >= 0 && index <= 1) ? m_attachments[index] : nullptr;
}
