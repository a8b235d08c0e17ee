#pragma once
// The component layer's typed value: a front over the foundation's variant, which it owns
// (every constructor creates one; copies never share it).
#include <memory>
#include <vector>

#include "MorCore/values/Color3f.h"
#include "MorCore/Str.h"
#include "MorCore/values/Vec3d.h"

namespace gzn {
class Variant;
}

namespace mor {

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
    Variant(const Variant& other);
    Variant(int value);
    Variant(unsigned int value);
    Variant(double value);
    Variant(float value);
    Variant(bool value);
    Variant(const Vec3d& value);
    Variant(const Color3f& value);
    Variant(const Str& value);
    Variant(const std::vector<Variant>& items);
    // Text must be given as a Str: a bare pointer would otherwise silently become a bool.
    Variant(const char*) = delete;
    Variant(const wchar_t*) = delete;
    ~Variant();

    Variant& operator=(const Variant& other);

    Type type() const;

    int getInt() const;
    unsigned int getUInt() const;
    double getDouble() const;
    float getFloat() const;
    bool getBool() const;
    Vec3d getVec3d() const;
    Color3f getColor3f() const;
    Str getString() const;
    std::vector<Variant> getArray() const;

private:
    std::unique_ptr<gzn::Variant> m_p;
};

} // namespace mor
