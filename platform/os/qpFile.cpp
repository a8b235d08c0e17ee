#include "platform/os/qpFile.h"

namespace qplatform {

std::FILE* openFileUtf8(const char* utf8Name, const char* mode)
{
    if (!utf8Name || !mode || !*utf8Name || !*mode)
        return nullptr;
    return std::fopen(utf8Name, mode);
}

} // namespace qplatform
