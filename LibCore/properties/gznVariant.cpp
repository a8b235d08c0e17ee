/*
 * Implements a tagged value whose scalars are stored as raw byte copies in m_data and whose arrays
 * are stored as nested variants in m_arrayData. Each constructor sets the type tag first and then
 * fills exactly one of the two buffers. Each getter asserts the tag and byte size and then copies
 * the bytes back into a zeroed local. Copy and move assignment are both built on swap().
 */
#include "LibCore/properties/gznVariant.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "LibCore/gznAssert.h"

namespace gzn {

using uint = unsigned int;

Variant::Variant()
    : m_type(INVALID)
{
}

Variant::Variant(int value)
    : m_type(INT)
{
    // The byte count equals sizeof(int), which is what getInt() later asserts.
    setData(&value, sizeof(int));
}

Variant::Variant(unsigned int value)
    : m_type(UINT)
{
    setData(&value, sizeof(unsigned int));
}

Variant::Variant(double value)
    : m_type(DOUBLE)
{
    setData(&value, sizeof(double));
}

Variant::Variant(float value)
    : m_type(FLOAT)
{
    setData(&value, sizeof(float));
}

Variant::Variant(bool value)
    : m_type(BOOL)
{
    // A bool is stored as one byte, 1 or 0, so its size does not depend on sizeof(bool).
    const unsigned char byte = value ? 1 : 0;
    setData(&byte, 1);
}

Variant::Variant(const Vec3d& value)
    : m_type(VEC3D)
{
    // The three components are stored back to back, giving 24 bytes for the getVec3d() size check.
    const double xyz[3] = {value.x, value.y, value.z};
    setData(xyz, sizeof xyz);
}

Variant::Variant(const Color3f& value)
    : m_type(COLOR3F)
{
    const float rgb[3] = {value.r(), value.g(), value.b()};
    setData(rgb, sizeof rgb);
}

Variant::Variant(const String& value)
    : m_type(STRING)
{
    // Two bytes per 16-bit code unit, in the machine's byte order (little-endian).
    const std::size_t n = value.size();
    std::vector<unsigned char> bytes(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // Only the low 16 bits of each unit are kept. The low byte is written first by explicit
        // shifts, so unit 0x00E9 gives the bytes E9 00.
        const unsigned unit = static_cast<unsigned>(value[i]) & 0xFFFFu;
        bytes[2 * i] = static_cast<unsigned char>(unit & 0xFFu);
        bytes[2 * i + 1] = static_cast<unsigned char>(unit >> 8);
    }
    setData(bytes.data(), bytes.size());
}

Variant::Variant(const std::vector<Variant>& items)
    : m_type(ARRAY)
    , m_arrayData(items)
{
}

Variant::Variant(const Variant& other) = default;

Variant::Variant(Variant&& other) noexcept
    : m_type(INVALID)
{
    // The new object starts INVALID and trades contents with the source, which is left INVALID and
    // empty.
    swap(other);
}

Variant& Variant::operator=(const Variant& other)
{
    if (this != &other) {
        // Copy-and-swap: the copy is completed before any member changes, so a copy that throws
        // leaves this object as it was.
        Variant copy(other);
        swap(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    if (this != &other) {
        // The source is emptied into a temporary first, so it ends up INVALID rather than holding
        // this object's old contents.
        Variant taken;
        taken.swap(other);
        swap(taken);
    }
    return *this;
}

Variant::~Variant() = default;

void Variant::swap(Variant& other) noexcept
{
    std::swap(m_type, other.m_type);
    m_data.swap(other.m_data);
    m_arrayData.swap(other.m_arrayData);
}

void Variant::setData(const void* bytes, std::size_t dataSizeInBytes)
{
    // A scalar never carries array items, so the array buffer must still be empty here.
    GZN_ASSERT(m_arrayData.size() == 0);
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    if (dataSizeInBytes > 0)
        m_data.assign(p, p + dataSizeInBytes);
    else
        m_data.clear();
    GZN_ASSERT(m_data.size() == dataSizeInBytes);
}

void Variant::readData(void* out, std::size_t size) const
{
    // Copies no more than is stored, so a short buffer leaves the rest of the caller's zeroed
    // value untouched.
    const std::size_t n = std::min(size, m_data.size());
    if (n > 0)
        std::memcpy(out, m_data.data(), n);
}

int Variant::getInt() const
{
    GZN_ASSERT(m_type == INT);
    GZN_ASSERT(m_data.size() == sizeof(int));
    int value = 0;
    readData(&value, sizeof value);
    return value;
}

unsigned int Variant::getUInt() const
{
    GZN_ASSERT(m_type == UINT);
    GZN_ASSERT(m_data.size() == sizeof(uint));
    unsigned int value = 0;
    readData(&value, sizeof value);
    return value;
}

double Variant::getDouble() const
{
    GZN_ASSERT(m_type == DOUBLE);
    GZN_ASSERT(m_data.size() == sizeof(double));
    double value = 0.0;
    readData(&value, sizeof value);
    return value;
}

float Variant::getFloat() const
{
    GZN_ASSERT(m_type == FLOAT);
    GZN_ASSERT(m_data.size() == sizeof(float));
    float value = 0.0f;
    readData(&value, sizeof value);
    return value;
}

bool Variant::getBool() const
{
    GZN_ASSERT(m_type == BOOL);
    GZN_ASSERT(m_data.size() == 1);
    // Only a stored byte equal to 1 reads as true, and an empty buffer reads as false.
    return !m_data.empty() && m_data[0] == 1;
}

Vec3d Variant::getVec3d() const
{
    GZN_ASSERT(m_type == VEC3D);
    GZN_ASSERT(m_data.size() == 3*sizeof(double));
    double xyz[3] = {0.0, 0.0, 0.0};
    readData(xyz, sizeof xyz);
    return Vec3d(xyz[0], xyz[1], xyz[2]);
}

Color3f Variant::getColor3f() const
{
    GZN_ASSERT(m_type == COLOR3F);
    GZN_ASSERT(m_data.size() == 3*sizeof(float));
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    readData(rgb, sizeof rgb);
    return Color3f(rgb[0], rgb[1], rgb[2]);
}

String Variant::getString() const
{
    GZN_ASSERT(m_type == STRING);
    // An empty string is stored as zero bytes and reads back as an empty String.
    if (m_data.size() < 2)
        return String();
    // An odd trailing byte is dropped: 5 stored bytes give 2 code units.
    const std::size_t n = m_data.size() / 2;
    std::wstring units(n, L'\0');
    for (std::size_t i = 0; i < n; ++i)
        units[i] = static_cast<wchar_t>(m_data[2 * i] | (m_data[2 * i + 1] << 8));
    return String(units);
}

std::vector<Variant> Variant::getArray() const
{
    GZN_ASSERT(m_type == ARRAY);
    // Returns the nested items by value, so changing the result does not change the variant.
    return m_arrayData;
}

String Variant::typeName(int type)
{
    switch (type) {
    case INVALID: return String("Invalid");
    case INT: return String("Int");
    case UINT: return String("Uint");
    case DOUBLE: return String("Double");
    case FLOAT: return String("Float");
    case BOOL: return String("Bool");
    case VEC3D: return String("Vec3d");
    case COLOR3F: return String("Color3f");
    case STRING: return String("String");
    case ARRAY: return String("Array");
    // Any int outside the enum gets this text instead of failing.
    default: return String("Unhandled enum");
    }
}

} // namespace gzn
