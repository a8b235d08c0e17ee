#pragma once
// A reference-counted pixel image (RGB by default) used for case snapshots and
// description images between the image coding and the output container.

#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqValueTypes.h"

class WqRGBImage : public WqRefCountClass
{
public:
    WqRGBImage();
    WqRGBImage(const WqRGBImage& other);
    WqRGBImage& operator=(const WqRGBImage&) = delete;
    ~WqRGBImage() override;

    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const WqString& GetName() const { return m_name; }
    void SetName(const WqString& name) { m_name = name; }

    // Sizes the pixel buffer. Negative sizes, sizes whose byte count does not fit, and
    // failed allocations give false with the image left empty. A newly allocated
    // buffer is always zero-filled; with the current size the buffer is kept and
    // zeroed only when clear is true.
    bool Allocate(int width, int height, bool clear);
    // Sizes as Allocate, zeroes the buffer and copies width * bytesPerPixel * height
    // bytes from data (nothing copied for null data).
    bool SetData(const unsigned char* data, int width, int height);
    // Copies a rectangle of source: offset (x, y) and size (w, h) are optional.
    bool CopyFrom(const WqRGBImage& source, const WqIntPair* offset = nullptr, const WqIntPair* size = nullptr);
    bool FlipVertical();
    void Clear();

    unsigned char* GetData() { return m_pixels; }
    const unsigned char* GetData() const { return m_pixels; }
    long long GetDataSize() const;
    WqIntPair GetSize() const { return WqIntPair(m_width, m_height); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBytesPerPixel() const { return m_bytesPerPixel; }
    int GetChangeCount() const { return m_changeCount; }

    // Companion objects (index 0 or 1), referenced by the image and released whenever
    // the pixel data is cleared or replaced.
    void SetAttachment(int index, WqRefCountClass* object);
    WqRefCountClass* GetAttachment(int index) const;

private:
    void ReleaseAttachments();

    int m_id = -1;
    WqString m_name;
    int m_width = 0;
    int m_height = 0;
    unsigned char* m_pixels = nullptr;
    int m_bytesPerPixel = 3;
    int m_changeCount = 0;
    WqRefCountClass* m_attachments[2] = {nullptr, nullptr};
};
