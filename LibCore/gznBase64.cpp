/*
 * Decodes base64 four characters at a time: each character maps to a 6-bit value, and each full
 * group of four yields three bytes. Decoding stops at the first character outside the alphabet,
 * and a partial last group yields what its bits allow.
 */
#include "LibCore/gznBase64.h"

namespace gzn {

namespace {

// Index of a character in the alphabet
// "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", -1 for anything else
// (ASCII tests only, no locale).
inline int indexOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string base64Decode(const std::string& text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    int group[4];
    int n = 0;
    for (unsigned char c : text) {
        const int v = indexOf(c);
        if (v < 0)
            break;
        group[n++] = v;
        if (n == 4) {
            // The 24 bits of four 6-bit values split into three bytes; for example, the values
            // 16,16,16,16 give the bytes 65, 4 and 16.
            out.push_back(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
            out.push_back(static_cast<char>(((group[1] & 0x0F) << 4) | (group[2] >> 2)));
            out.push_back(static_cast<char>(((group[2] & 0x03) << 6) | group[3]));
            n = 0;
        }
    }
    // A trailing pair gives one byte and a trailing triple gives two; a single leftover character
    // carries too few bits and is dropped.
    if (n >= 2)
        out.push_back(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
    if (n >= 3)
        out.push_back(static_cast<char>(((group[1] & 0x0F) << 4) | (group[2] >> 2)));
    return out;
}

ref<Array<unsigned char>> base64DecodeToArray(const std::string& text)
{
    if (text.empty())
        return ref<Array<unsigned char>>();
    const std::string bytes = base64Decode(text);
    // Text that stops before two valid characters, such as one starting with '=', also gives null.
    if (bytes.empty())
        return ref<Array<unsigned char>>();
    ref<Array<unsigned char>> array(new Array<unsigned char>);
    array->resize(bytes.size());
    array->copyData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0);
    return array;
}

} // namespace gzn
