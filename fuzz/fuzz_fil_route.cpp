// Abaqus result files (.fil) through the whole result route: the registry's file test, the
// reader kit's Abaqus library (model, state scan, dataset reads), the kit bridge and the export
// of every state and result. The input's first file is the model (m.fil); further files are
// result files appended to it (a1.fil, a2.fil, ...), as "-append" appends them.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::vector<std::string> files = fuzz::splitFiles(data, size);
    fuzz::writeScratchFile("m.fil", files[0]);
    std::vector<std::string> appended;
    for (std::size_t i = 1; i < files.size() && i < 4; ++i)
    {
        const std::string name = "a" + std::to_string(i) + ".fil";
        fuzz::writeScratchFile(name, files[i]);
        appended.push_back(fuzz::scratchPath(name));
    }
    fuzz::convert(fuzz::scratchPath("m.fil"), appended);
    return 0;
}
