#pragma once
// A typed value of a property set: every scalar is held as its raw bytes (machine order),
// an array as a list of variants. Reading a variant as another type than its own is a
// programming error reported as a failed assertion.
#include <vector>

#include "LibCore/gznColor3.h"
#include "LibCore/gznString.h"
#include "LibCore/gznVector3.h"

namespace gzn {

class Variant
{
public:
    enum Type
    {
        INVALID = 0,
        INT = 1,
        UINT = 2,
        DOUBLE = 3,
        FLOAT = 4,
        BOOL = 5,
        VEC3D = 6,
        COLOR3F = 7,
        STRING = 8,
        ARRAY = 9
    };

    Variant();
    Variant(int value);
    Variant(unsigned int value);
    Variant(double value);
    Variant(float value);
    Variant(bool value);
    Variant(const Vec3d& value);
    Variant(const Color3f& value);
    Variant(const String& value);
    Variant(const std::vector<Variant>& items);
    // Text must be given as a String: a bare pointer would otherwise silently become a bool.
    Variant(const char*) = delete;
    Variant(const wchar_t*) = delete;

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();

    int type() const { return m_type; }
    bool isValid() const { return m_type != INVALID; }

    int getInt() const;
    unsigned int getUInt() const;
    double getDouble() const;
    float getFloat() const;
    bool getBool() const;
    Vec3d getVec3d() const;
    Color3f getColor3f() const;
    String getString() const;
    std::vector<Variant> getArray() const;

    static String typeName(int type);

    void swap(Variant& other) noexcept;

    // The raw bytes of a scalar (for inspection of the stored layout).
    const std::vector<unsigned char>& data() const { return m_data; }

private:
    void setData(const void* bytes, std::size_t dataSizeInBytes);
    // Copies at most `size` stored bytes into `out` (which the caller zeroed).
    void readData(void* out, std::size_t size) const;

    int m_type;
    std::vector<unsigned char> m_data;
    std::vector<Variant> m_arrayData;
};

} // namespace gzn
