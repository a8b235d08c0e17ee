// Abaqus result files (.fil) through the reader kit's record reader: every record of the file
// is read, and the reader is sent back to the mark of the first and of a middle record and
// reads on from there.
#include "fuzz/FuzzSupport.h"

#include "kit/system/vsy_Error.h"
#include "kit/formats/abaqus/results/vdm_ABALibio.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    const std::string path = fuzz::scratchPath("m.fil");
    fuzz::writeScratchFile("m.fil", std::string(reinterpret_cast<const char*>(data), size));
    vdm_ABALibio* reader = vdm_ABALibioBegin();
    if (!reader)
        return 0;
    int error = 0;
    vdm_ABALibioOpen(reader, path.c_str(), &error);
    if (error == 0)
    {
        int bytes = 0;
        vdm_ABALibioInq(reader, 1, &bytes);
        std::vector<unsigned char> words(static_cast<std::size_t>(bytes > 0 ? bytes : 8));
        int firstPosition = 0, middlePosition = 0;
        std::int64_t firstOffset = 0, middleOffset = 0;
        vdm_ABALibioGetPos(reader, &firstPosition, &firstOffset);
        // Every read either delivers a record or ends the loop; the bound only keeps a reader
        // fault from turning into a hang of the target.
        int records = 0;
        for (int status = 0; status == 0 && records < 1000000; ++records)
        {
            if (records == 3)
                vdm_ABALibioGetPos(reader, &middlePosition, &middleOffset);
            int length = 0, key = 0;
            vdm_ABALibioRead(reader, &length, &key, words.data(), &status);
        }
        const int positions[2] = {firstPosition, middlePosition};
        const std::int64_t offsets[2] = {firstOffset, middleOffset};
        for (int m = 0; m < 2; ++m)
        {
            vdm_ABALibioSetPos(reader, positions[m], offsets[m]);
            int status = 0;
            for (int n = 0; status == 0 && n < 8; ++n)
            {
                int length = 0, key = 0;
                vdm_ABALibioRead(reader, &length, &key, words.data(), &status);
            }
        }
    }
    vdm_ABALibioClose(reader);
    vsy_Free(reader);
    return 0;
}
