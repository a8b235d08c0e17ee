#pragma once
// Geometric value types of the grid library: double and float 3-vectors, the 4 x 4
// transformation matrix (row vectors, p' = p * M, translation in the fourth row),
// the rotation quaternion, a plane and the six-component symmetric tensor record.

#include <cfloat>

// A double above this counts as undefined throughout the grid library.
constexpr double WQ_UNDEFINED_LIMIT = 1e308;
constexpr double WQ_UNDEFINED_VALUE = DBL_MAX;

struct WqVector
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    WqVector() = default;
    WqVector(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    double GetLength() const;
    // Scales to unit length; a vector of squared length not above 1e-60 (or NaN)
    // becomes (0, 0, 0) and the result is false.
    bool Normalize();
    WqVector GetNormalized() const;
    void SetUndefined();
    bool IsUndefined() const;
    // Componentwise equality within the grid library's relative tolerance (WqIsEqual).
    bool IsEqual(const WqVector& other) const;

    bool operator==(const WqVector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const WqVector& o) const { return x != o.x || y != o.y || z != o.z; }
    WqVector operator+(const WqVector& o) const { return WqVector(x + o.x, y + o.y, z + o.z); }
    WqVector operator-(const WqVector& o) const { return WqVector(x - o.x, y - o.y, z - o.z); }
    WqVector operator*(double s) const { return WqVector(x * s, y * s, z * s); }
};

// All three components DBL_MAX.
extern const WqVector WqUndefinedVector;

struct WqVectorFloat
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    WqVectorFloat() = default;
    WqVectorFloat(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float GetLength() const;
    bool operator==(const WqVectorFloat& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const WqVectorFloat& o) const { return !(*this == o); }
};

// Rotation input; w is the scalar part.
struct WqQuaternion
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

// Sets q to the rotation by angle (radians) about the axis (normalised first).
void WqQuaternionFromAxisAngle(double axisX, double axisY, double axisZ, double angle, WqQuaternion* q);

class WqMatrix4
{
public:
    // A new matrix is the identity.
    WqMatrix4() { SetIdentity(); }
    explicit WqMatrix4(double fill);

    void SetIdentity();
    bool IsIdentity() const;
    // Row 1, 2 or 3 for those values; any other value gives row 0.
    double* GetRowPtr(int row);
    const double* GetRowPtr(int row) const;
    double& operator[](int i) { return m[i]; }
    double operator[](int i) const { return m[i]; }

    // M = M * T, T the translation by (x, y, z).
    void Translate(double x, double y, double z);
    void Translate(const WqVector& t) { Translate(t.x, t.y, t.z); }
    // M = M * R, R the rotation by angle (radians) about the axis.
    void Rotate(const WqVector& axis, double angle);
    void Rotate(double axisX, double axisY, double axisZ, double angle);
    void SetFromQuaternion(const WqQuaternion& q);
    // result = left * this; result may be left or this.
    void Multiply(const WqMatrix4& left, WqMatrix4* result) const;

    bool operator==(const WqMatrix4& o) const;
    bool operator!=(const WqMatrix4& o) const { return !(*this == o); }

    double m[16];
};

// The plane a x + b y + c z + d = 0.
struct WqPlane
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;

    WqPlane() = default;
    WqPlane(double a_, double b_, double c_, double d_) : a(a_), b(b_), c(c_), d(d_) {}

    // Signed distance; DBL_MAX for a zero normal.
    double DistanceToPoint(const WqVector& p) const;
    // (a, b, c) normalised (the zero vector for a zero normal).
    void GetNormal(WqVector* normal) const;
};

// The 24-byte symmetric tensor record that readers fill: six single-precision
// components in the order xx, yy, zz, xy, yz, zx.
struct WqSymmetricTensor
{
    float v[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

    float& operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
};
static_assert(sizeof(WqSymmetricTensor) == 24, "the tensor record is six floats");
