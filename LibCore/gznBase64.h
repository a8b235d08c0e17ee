#pragma once
// Decoding of base64 text (standard alphabet, RFC 4648).
#include "LibCore/gznArray.h"

#include <string>

namespace gzn {

// Decodes from the start up to the first character that is not in the alphabet ('=' and
// white space included); the rest is ignored.
std::string base64Decode(const std::string& text);

// The decoded bytes as a new array; null when the text is empty or decodes to no byte.
ref<Array<unsigned char>> base64DecodeToArray(const std::string& text);

} // namespace gzn
