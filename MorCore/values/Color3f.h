#pragma once
// An RGB colour of floats, each component meant to lie in 0..1.

namespace mor {

class Color3f
{
public:
    // (0, 0, 0).
    Color3f();
    // Reports every component outside 0..1 (or not a number) as a failed assertion, in the
    // order red, green, blue; keeps the components as given in any case.
    Color3f(float r, float g, float b);

    float& r() { return m_r; }
    float& g() { return m_g; }
    float& b() { return m_b; }
    const float& r() const { return m_r; }
    const float& g() const { return m_g; }
    const float& b() const { return m_b; }

private:
    float m_r;
    float m_g;
    float m_b;
};

} // namespace mor
