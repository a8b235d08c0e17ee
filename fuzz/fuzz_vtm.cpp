// VTK multi-block files through the whole conversion: the first file of the input is the
// .vtm, the others are its members m0.vtu, m1.vtu, ... beside it.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::vector<std::string> files = fuzz::splitFiles(data, size);
    fuzz::writeScratchFile("c.vtm", files[0]);
    for (std::size_t i = 1; i < files.size(); ++i)
        fuzz::writeScratchFile("m" + std::to_string(i - 1) + ".vtu", files[i]);
    fuzz::convert(fuzz::scratchPath("c.vtm"));
    return 0;
}
