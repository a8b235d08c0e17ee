#pragma once
// The state databases of the test data read by the tests themselves, word by word: the
// control words, the user ids and where each state lies, computed from LS-DYNA's published
// layout of the databases (4-byte or 8-byte words in the machine's byte order; states in
// the members after the first, each member closed by an end marker). Shared by the library's
// tests and the converter's end-to-end tests; header only.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace d3words {

struct Sample
{
    int bytes = 4;
    std::vector<std::string> members;
    int c[65] = {0}; // control words 1 .. 64 (the integer half of 8-byte words)

    std::int64_t words(int m) const { return static_cast<std::int64_t>(members[m].size()) / bytes; }
    int i(int m, std::int64_t w) const
    {
        std::int32_t v;
        std::memcpy(&v, members[m].data() + w * bytes, 4);
        return v;
    }
    double r(int m, std::int64_t w) const
    {
        if (bytes == 8) {
            double d;
            std::memcpy(&d, members[m].data() + w * 8, 8);
            return d;
        }
        float f;
        std::memcpy(&f, members[m].data() + w * 4, 4);
        return f;
    }
    // Where the geometry's blocks start.
    std::int64_t coordinates() const { return 64 + c[58]; }
    std::int64_t connectivity() const { return coordinates() + 3LL * c[17]; }
    std::int64_t userIds() const { return connectivity() + 9LL * c[24] + 9LL * c[41] + 6LL * c[29] + 5LL * c[32]; }
    // The user ids' header: 16 words when its first word is negative, else 10.
    std::int64_t nodeIds() const { return userIds() + (i(0, userIds()) < 0 ? 16 : 10); }
    std::int64_t nodeId(int k) const { return i(0, nodeIds() + k); }
    // The element ids, in the kit's order (solids, thick shells, beams, shells) from the
    // block's order (solids, beams, shells, thick shells).
    int elementId(int k) const
    {
        const std::int64_t first = nodeIds() + c[17];
        const int solids = c[24], tshells = c[41], beams = c[29], shells = c[32];
        if (k < solids)
            return i(0, first + k);
        if (k < solids + tshells)
            return i(0, first + solids + beams + shells + (k - solids));
        if (k < solids + tshells + beams)
            return i(0, first + solids + (k - solids - tshells));
        return i(0, first + solids + beams + (k - solids - tshells - beams));
    }
    // The position of the kit's element k among the element deletion flags, which lie in the
    // order solids, thick shells, shells, beams.
    std::int64_t deletionPosition(int k) const
    {
        const int solids = c[24] + c[41], beams = c[29], shells = c[32];
        if (k < solids)
            return k;
        if (k < solids + beams)
            return solids + shells + (k - solids);
        return solids + (k - solids - beams);
    }
};

inline bool Load(const std::string& dir, int bytes, Sample& s)
{
    s.bytes = bytes;
    for (int m = 0; m < 100; ++m) {
        char suffix[8] = "";
        if (m > 0)
            std::snprintf(suffix, sizeof suffix, "%02d", m);
        std::ifstream in(dir + "/d3plot" + suffix, std::ios::binary);
        if (!in)
            break;
        s.members.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (s.members.empty())
        return false;
    for (int k = 1; k <= 64; ++k)
        s.c[k] = s.i(0, k - 1);
    return true;
}

struct StateAt
{
    int member;
    std::int64_t word;
};

// The states: their words, the offsets of the node and element blocks within one, and where
// each lies (one after the other in every member after the first, up to its end marker).
struct Layout
{
    std::int64_t stateWords = 0;
    std::int64_t nodeWords = 0;    // the first node block (after the time and the globals)
    std::int64_t elementWords = 0; // the element block
    std::int64_t deletionWords = -1; // the element deletion flags; -1 without them
    std::vector<StateAt> states;
};

inline Layout Walk(const Sample& s)
{
    const int* c = s.c;
    const std::int64_t numnp = c[17], nglbv = c[19], it = c[20], iu = c[21], iv = c[22], ia = c[23];
    const std::int64_t nel8 = c[24], nv3d = c[28], nel2 = c[29], nv1d = c[31], nel4 = c[32], nv2d = c[34];
    const std::int64_t nelt = c[41], nv3dt = c[43];
    const int maxint = c[37];
    Layout l;
    l.nodeWords = 1 + nglbv;
    std::int64_t w = l.nodeWords + 3 * numnp * (iu + iv + ia) + (it % 10 ? numnp : 0) + (it / 10 ? numnp : 0);
    l.elementWords = w;
    w += nel8 * nv3d + nelt * nv3dt + nel2 * nv1d + nel4 * nv2d;
    if (maxint < -10000) {
        l.deletionWords = w;
        w += nel8 + nelt + nel2 + nel4;
    }
    else if (maxint < 0)
        w += numnp;
    l.stateWords = w;
    for (int m = 1; m < static_cast<int>(s.members.size()); ++m)
        for (std::int64_t at = 0; at + w <= s.words(m) && s.r(m, at) != -999999.0; at += w)
            l.states.push_back({m, at});
    return l;
}

} // namespace d3words
