// PTC Mechanica analyses through the whole result route: the PTC reader's own reading of the
// p-mesh and the h-mesh (text or binary, either byte order), the kit's Mechanica library
// behind it, the mapping of the results onto the h-elements and the export of every state
// and result. The input's named files make one study folder "bracket" with the analysis
// "static1" (fuzz::placeStudyFile); the analysis's bracket.neu is converted.
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    std::error_code ignored;
    std::filesystem::remove_all(fuzz::scratchPath("bracket"), ignored);
    for (const auto& f : fuzz::splitNamedFiles(data, size))
        fuzz::placeStudyFile(f.first, f.second);
    fuzz::convert(fuzz::scratchPath("bracket") + "/static1/bracket.neu");
    return 0;
}
