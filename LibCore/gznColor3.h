#pragma once
// RGB colours: floats meant to lie in 0..1, bytes, and a table of named colours.

namespace gzn {

enum ColorIdent {
    RED = 0, GREEN, BLUE, YELLOW, CYAN, MAGENTA, WHITE, BLACK, LIGHT_GRAY, GRAY, DARK_GRAY,
    BROWN, CRIMSON, DARK_BLUE, DARK_YELLOW, DARK_CYAN, DARK_GREEN, DARK_MAGENTA, DARK_ORANGE,
    DARK_RED, DARK_VIOLET, DEEP_PINK, FOREST_GREEN, GOLD, GREEN_YELLOW, INDIGO, OLIVE, ORANGE,
    ORANGE_RED, ORCHID, PINK, PURPLE, SEA_GREEN, SKY_BLUE, VIOLET, YELLOW_GREEN, GRAYISH_TEAL
};

class Color3ub {
public:
    Color3ub() : m_r(0), m_g(0), m_b(0) {}
    Color3ub(unsigned char r, unsigned char g, unsigned char b) : m_r(r), m_g(g), m_b(b) {}

    // The bytes of a named colour; an unknown code is reported and gives black.
    static Color3ub fromColorIdent(ColorIdent colorIdent);

    unsigned char r() const { return m_r; }
    unsigned char g() const { return m_g; }
    unsigned char b() const { return m_b; }
    bool operator==(const Color3ub& o) const { return m_r == o.m_r && m_g == o.m_g && m_b == o.m_b; }

private:
    unsigned char m_r, m_g, m_b;
};

class Color3f {
public:
    Color3f() : m_r(0.0f), m_g(0.0f), m_b(0.0f) {}
    Color3f(float r, float g, float b) : m_r(r), m_g(g), m_b(b) {}
    explicit Color3f(const Color3ub& c);
    explicit Color3f(ColorIdent colorIdent);

    float r() const { return m_r; }
    float g() const { return m_g; }
    float b() const { return m_b; }
    // Each component within 0..1, both ends included.
    bool isValid() const;
    bool operator==(const Color3f& o) const { return m_r == o.m_r && m_g == o.m_g && m_b == o.m_b; }
    bool operator!=(const Color3f& o) const { return !(*this == o); }

private:
    float m_r, m_g, m_b;
};

} // namespace gzn
