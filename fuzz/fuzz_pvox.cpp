// Pvox files through the whole conversion: the input's files are the model (m.pvox), its
// results (m.pvxr) and its part tree (m.json), the later ones optional.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::vector<std::string> files = fuzz::splitFiles(data, size);
    static const char* const names[] = {"m.pvox", "m.pvxr", "m.json"};
    for (std::size_t i = 0; i < files.size() && i < 3; ++i)
        fuzz::writeScratchFile(names[i], files[i]);
    fuzz::convert(fuzz::scratchPath("m.pvox"));
    return 0;
}
