#pragma once
// Cards of test decks in the fixed columns of keyword decks, and small expectations.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

inline std::vector<int> Ints(std::initializer_list<int> v)
{
    return v;
}

inline void ExpectPoint(const std::vector<double>& x, double a, double b, double c, const std::string& what)
{
    ASSERT_EQ(x.size(), 3u) << what;
    EXPECT_NEAR(x[0], a, 1e-12) << what;
    EXPECT_NEAR(x[1], b, 1e-12) << what;
    EXPECT_NEAR(x[2], c, 1e-12) << what;
}

// A card of integer fields of one width ("%8d" each), with its line end.
inline std::string IntCard(std::initializer_list<long long> values, int width = 8)
{
    std::string out;
    char field[64];
    for (long long v : values) {
        std::snprintf(field, sizeof field, "%*lld", width, v);
        out += field;
    }
    return out + "\n";
}

// A card of real fields of one width after the leading integers ("%10g").
inline std::string RealCard(std::initializer_list<double> values, int width = 10, const std::string& lead = "")
{
    std::string out = lead;
    char field[64];
    for (double v : values) {
        std::snprintf(field, sizeof field, "%*g", width, v);
        out += field;
    }
    return out + "\n";
}

// A *NODE card: id (8), x, y, z (16 each), translational and rotational codes (8 each).
inline std::string NodeCard(int id, double x, double y, double z, const char* tc = "0", const char* rc = "0")
{
    char line[128];
    std::snprintf(line, sizeof line, "%8d%16.9g%16.9g%16.9g%8s%8s\n", id, x, y, z, tc, rc);
    return line;
}

// Nodes first .. last at (id, 0, 0).
inline std::string NodeRange(int first, int last)
{
    std::string out;
    for (int id = first; id <= last; ++id)
        out += NodeCard(id, id, 0, 0);
    return out;
}
