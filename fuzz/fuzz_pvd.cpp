// VTK collections through the whole conversion: the first file of the input is the .pvd, the
// others are its members m0, m1, ... beside it, each named .vtm when it holds a multi-block
// data set and .vtu otherwise (so collections of either kind are reached).
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::vector<std::string> files = fuzz::splitFiles(data, size);
    fuzz::writeScratchFile("c.pvd", files[0]);
    for (std::size_t i = 1; i < files.size(); ++i)
    {
        const bool multiBlock = files[i].find("vtkMultiBlockDataSet") != std::string::npos;
        fuzz::writeScratchFile("m" + std::to_string(i - 1) + (multiBlock ? ".vtm" : ".vtu"), files[i]);
    }
    fuzz::convert(fuzz::scratchPath("c.pvd"));
    return 0;
}
