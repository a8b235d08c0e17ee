#pragma once
// The four streams of a property (kind 0 flags, 1 ints, 2 doubles, 3 characters in 4-byte
// words), each sized by the property's own size operation, and their loading in the
// library manager's order (flags, ints, which size the dependents, doubles, texts).
#include <cstdint>
#include <vector>

struct PropStreams
{
    std::vector<int> flags, ints;
    std::vector<double> doubles;
    std::vector<std::int32_t> words;
};

template <typename P>
PropStreams SaveStreams(P* p, void (*size)(P*, int, int*), void (*save)(P*, int, void*))
{
    PropStreams s;
    int n[4] = {};
    for (int kind = 0; kind < 4; ++kind)
        size(p, kind, &n[kind]);
    s.flags.resize(n[0]);
    s.ints.resize(n[1]);
    s.doubles.resize(n[2]);
    s.words.assign(n[3], -1);
    save(p, 0, s.flags.data());
    save(p, 1, s.ints.data());
    save(p, 2, s.doubles.data());
    save(p, 3, s.words.data());
    return s;
}

template <typename P>
void LoadStreams(P* p, const PropStreams& s, void (*load)(P*, int, int, const void*))
{
    load(p, 0, static_cast<int>(s.flags.size()), s.flags.data());
    load(p, 1, static_cast<int>(s.ints.size()), s.ints.data());
    load(p, 2, static_cast<int>(s.doubles.size()), s.doubles.data());
    load(p, 3, static_cast<int>(s.words.size()), s.words.data());
}
