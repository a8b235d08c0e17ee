#pragma once
// Helpers shared by the block sources.
#include <memory>
#include <new>
#include <vector>

// Appends an owned record to a block's list; the record is deleted when the list cannot
// grow, and a null record is refused.
template <class T>
bool QelmBlockAppend(std::vector<std::unique_ptr<T>>& list, T* item)
{
    std::unique_ptr<T> owned(item);
    if (!item)
        return false;
    try {
        list.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace gzn {
class Color3ub;
class XmlElement;
}

// Colour attributes: bytes are written as three numbers b / 255 and read back as
// c x 255 rounded to one decimal, integer part; an absent or malformed attribute reads
// as the default.
void QelmBlockWriteColor(gzn::XmlElement* element, const char* name, const gzn::Color3ub& color);
gzn::Color3ub QelmBlockReadColor(const gzn::XmlElement* element, const char* name, const gzn::Color3ub& defaultColor);
