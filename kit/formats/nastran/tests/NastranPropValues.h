#pragma once
// What the Nastran tests read of a kit element property: its values by type (the first n,
// the type read whole), flags, class, id and name.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_Object.h"

namespace nasprop {

template <typename T> std::vector<T> Values(vis_EProp* p, int type, int n)
{
    int nval = 0, rows = 0, datatype = 0;
    vis_EPropValueParams(p, type, &nval, &rows, &datatype);
    std::vector<T> v(static_cast<std::size_t>(std::max(n, nval * rows)), T(-999));
    if constexpr (std::is_same_v<T, int>)
        vis_EPropValueInteger(p, type, v.data());
    else
        vis_EPropValueDouble(p, type, v.data());
    v.resize(static_cast<std::size_t>(n));
    return v;
}
inline std::vector<double> reals(vis_EProp* p, int type, int n) { return Values<double>(p, type, n); }
inline double real(vis_EProp* p, int type) { return reals(p, type, 1)[0]; }
inline std::vector<int> ints(vis_EProp* p, int type, int n) { return Values<int>(p, type, n); }
inline int integer(vis_EProp* p, int type) { return ints(p, type, 1)[0]; }
// 0 unset, 1 stored, 2 given by id.
inline int flag(vis_EProp* p, int type)
{
    int f = -1;
    vis_EPropValueFlag(p, type, &f);
    return f;
}
inline int eclass(vis_EProp* p)
{
    int c = -1;
    vis_EPropGetClass(p, &c);
    return c;
}
inline int id(vis_EProp* p)
{
    int i = -1;
    vis_EPropGetId(p, &i);
    return i;
}
inline std::string name(vis_EProp* p)
{
    char text[VIS_NAME_SIZE] = "";
    vis_EPropGetName(p, text);
    return text;
}

} // namespace nasprop
