// Forging analyses through the whole conversion: the input's files carry their names (see
// splitNamedFiles), since the reader finds the increments, processors and dies by name; the
// first file is the one converted (a data file .don, a result file or an initial mesh).
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::vector<std::pair<std::string, std::string>> files = fuzz::splitNamedFiles(data, size);
    // Names that the conversion writes are left to it.
    if (files[0].first == "out.qelm")
        return 0;
    for (const auto& file : files)
        if (file.first != "out.qelm")
            fuzz::writeScratchFile(file.first, file.second);
    fuzz::convert(fuzz::scratchPath(files[0].first));
    return 0;
}
