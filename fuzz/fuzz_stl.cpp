// STL files (text and binary) through the whole conversion.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    fuzz::writeScratchFile("in.stl", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::convert(fuzz::scratchPath("in.stl"));
    return 0;
}
