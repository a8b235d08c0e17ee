// VTK unstructured-grid files through the whole conversion: one file ("in.vtu"), or with
// several files in the input a numbered series of them (s_0.vtu, s_1.vtu, ...).
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::vector<std::string> files = fuzz::splitFiles(data, size);
    if (files.size() == 1)
    {
        fuzz::writeScratchFile("in.vtu", files[0]);
        fuzz::convert(fuzz::scratchPath("in.vtu"));
        return 0;
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        fuzz::writeScratchFile("s_" + std::to_string(i) + ".vtu", files[i]);
    fuzz::convert(fuzz::scratchPath("s_0.vtu"));
    return 0;
}
