#pragma once
// A small JSON reader for the part tree beside a Pvox file: strict JSON (no comments, no
// trailing commas, one root value). Input from outside is bounded: the text length, the
// nesting depth and the number of values are limited, and anything beyond the limits is a
// parse failure rather than a deep recursion or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pvoxjson {

enum class Type { Null, False, True, Number, String, Array, Object };

struct Value
{
    Type type = Type::Null;
    double number = 0.0;
    bool isInteger = false;  // written without fraction or exponent and within the int64 range
    int64_t integer = 0;
    std::wstring text;  // string: its units (bytes widened, \u escapes as 16-bit units)
    std::vector<Value> items;                           // array
    std::vector<std::pair<std::wstring, Value>> members; // object, in text order

    bool isObject() const { return type == Type::Object; }
    bool isArray() const { return type == Type::Array; }
    bool isString() const { return type == Type::String; }
    // The first member of that name; null when absent or when this is not an object.
    const Value* member(const wchar_t* name) const;
};

struct Limits
{
    std::size_t maxDepth = 256;
    std::size_t maxValues = 4 * 1024 * 1024;
};

// Parses the whole text; false (root untouched) on any syntax error or exceeded limit.
bool parse(const char* text, std::size_t length, Value& root, const Limits& limits = Limits());

} // namespace pvoxjson
