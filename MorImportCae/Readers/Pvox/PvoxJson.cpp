/*
 * Turns a byte range of JSON text into a tree of Value nodes through a recursive-descent Parser
 * that moves one cursor from the start to the end. parse builds the tree in a local Value and
 * hands it over only when parseDocument has consumed the whole text after one root value, so a
 * failed parse leaves the caller's root unchanged. Each parseValue call first checks the nesting
 * depth and counts one more value against Limits, which stops input that is too deep or too large
 * before it recurses or grows further.
 */
#include "MorImportCae/Readers/Pvox/PvoxJson.h"

#include <charconv>
#include <cstring>
#include <new>

namespace pvoxjson {

// Members are scanned in text order, so for {"a":1,"a":2} the lookup of "a" finds 1; each lookup
// costs one pass over the members.
const Value* Value::member(const wchar_t* name) const
{
    if (type != Type::Object)
        return nullptr;
    for (const auto& m : members)
    {
        if (m.first == name)
            return &m.second;
    }
    return nullptr;
}

namespace {

class Parser
{
public:
    Parser(const char* text, std::size_t length, const Limits& limits)
        : m_p(text), m_end(text + length), m_limits(limits)
    {
    }

    // Only whitespace may follow the root value: for "1 2" the 1 parses, but the cursor stops
    // before the end, so the result is false.
    bool parseDocument(Value& root)
    {
        skipSpace();
        if (!parseValue(root, 0))
            return false;
        skipSpace();
        return m_p == m_end;
    }

private:
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // The length test comes first, so a truncated "tru" at the end of the text fails without
    // reading past m_end.
    bool literal(const char* word)
    {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    // The depth test comes before the count. The count covers every value at every level but not
    // object keys, which parseString reads directly. With the default limits a value at depth 257
    // fails, and so does the 4,194,305th value.
    bool parseValue(Value& v, std::size_t depth)
    {
        if (depth > m_limits.maxDepth || ++m_values > m_limits.maxValues)
            return false;
        if (m_p >= m_end)
            return false;
        switch (*m_p)
        {
        case '{':
            return parseObject(v, depth);
        case '[':
            return parseArray(v, depth);
        case '"':
            v.type = Type::String;
            return parseString(v.text);
        // The type is set before the word is checked; a misspelt word fails the whole parse, and
        // the partly built value is discarded.
        case 't':
            v.type = Type::True;
            return literal("true");
        case 'f':
            v.type = Type::False;
            return literal("false");
        case 'n':
            v.type = Type::Null;
            return literal("null");
        // Every other first byte goes to parseNumber, which rejects anything that does not start
        // with a minus or a digit.
        default:
            return parseNumber(v);
        }
    }

    bool parseObject(Value& v, std::size_t depth)
    {
        v.type = Type::Object;
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == '}')
        {
            ++m_p;
            return true;
        }
        for (;;)
        {
            skipSpace();
            // A key must also follow every comma, so a trailing comma as in {"a":1,} fails here on
            // the closing brace.
            if (m_p >= m_end || *m_p != '"')
                return false;
            // The member is added before its key is read; on any later failure parse discards the
            // whole tree.
            v.members.emplace_back();
            if (!parseString(v.members.back().first))
                return false;
            skipSpace();
            if (m_p >= m_end || *m_p != ':')
                return false;
            ++m_p;
            skipSpace();
            if (!parseValue(v.members.back().second, depth + 1))
                return false;
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == ',')
            {
                ++m_p;
                continue;
            }
            if (*m_p == '}')
            {
                ++m_p;
                return true;
            }
            return false;
        }
    }

    bool parseArray(Value& v, std::size_t depth)
    {
        v.type = Type::Array;
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == ']')
        {
            ++m_p;
            return true;
        }
        for (;;)
        {
            skipSpace();
            // After a comma another value must follow, so [1,] fails when parseValue meets the
            // closing bracket.
            v.items.emplace_back();
            if (!parseValue(v.items.back(), depth + 1))
                return false;
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == ',')
            {
                ++m_p;
                continue;
            }
            if (*m_p == ']')
            {
                ++m_p;
                return true;
            }
            return false;
        }
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Called with the cursor on the opening quote; returns with the cursor just past the closing
    // quote. Raw bytes below 0x20 are refused, so a line break inside a string must be written as
    // \n.
    bool parseString(std::wstring& out)
    {
        ++m_p;  // the opening quote
        out.clear();
        while (m_p < m_end)
        {
            const unsigned char c = static_cast<unsigned char>(*m_p++);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
            {
                out.push_back(static_cast<wchar_t>(c));
                continue;
            }
            if (m_p >= m_end)
                return false;
            const char e = *m_p++;
            switch (e)
            {
            case '"': out.push_back(L'"'); break;
            case '\\': out.push_back(L'\\'); break;
            case '/': out.push_back(L'/'); break;
            case 'b': out.push_back(L'\b'); break;
            case 'f': out.push_back(L'\f'); break;
            case 'n': out.push_back(L'\n'); break;
            case 'r': out.push_back(L'\r'); break;
            case 't': out.push_back(L'\t'); break;
            case 'u':
            {
                if (m_end - m_p < 4)
                    return false;
                int unit = 0;
                for (int i = 0; i < 4; ++i)
                {
                    const int d = hexDigit(m_p[i]);
                    if (d < 0)
                        return false;
                    unit = unit * 16 + d;
                }
                m_p += 4;
                out.push_back(static_cast<wchar_t>(unit));
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // Checks the JSON number grammar by hand before converting. A leading zero takes no further
    // digits, so "012" stops after the 0 and the caller fails on the 1. A fraction and an exponent
    // each need at least one digit, so "1." and "1e" fail.
    bool parseNumber(Value& v)
    {
        const char* start = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p >= m_end)
            return false;
        if (*m_p == '0')
            ++m_p;
        else if (*m_p >= '1' && *m_p <= '9')
        {
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        else
            return false;
        bool integral = true;
        if (m_p < m_end && *m_p == '.')
        {
            integral = false;
            ++m_p;
            if (m_p >= m_end || *m_p < '0' || *m_p > '9')
                return false;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E'))
        {
            integral = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p >= m_end || *m_p < '0' || *m_p > '9')
                return false;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        v.type = Type::Number;
        std::from_chars(start, m_p, v.number);
        // The int64 reading is tried only for integral text and must use the whole range without
        // overflow: "9223372036854775808" leaves isInteger false, while "-0" gives integer 0.
        if (integral)
        {
            const std::from_chars_result r = std::from_chars(start, m_p, v.integer);
            v.isInteger = r.ec == std::errc() && r.ptr == m_p;
        }
        return true;
    }

    const char* m_p;
    const char* m_end;
    const Limits& m_limits;
    std::size_t m_values = 0;
};

} // namespace

bool parse(const char* text, std::size_t length, Value& root, const Limits& limits)
{
    // A null text is refused even when the length is zero.
    if (!text)
        return false;
    // bad_alloc from any depth of the recursion ends up here and becomes a false result.
    try
    {
        Value parsed;
        Parser parser(text, length, limits);
        if (!parser.parseDocument(parsed))
            return false;
        // The caller's root is replaced only after a complete, successful parse.
        root = std::move(parsed);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

} // namespace pvoxjson
