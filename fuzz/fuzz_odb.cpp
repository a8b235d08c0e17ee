// Output databases through the direct route: the input is an output-database fixture (see
// platform/odbapi/README.md) converted as the converter does, its upgrade included (a fixture
// flagged as written by an older release is upgraded to a copy beside it, which is converted).
#include "fuzz/FuzzSupport.h"

#include "MorQelm/writer/FileSettings.h"
#include "Quendor/converter/odb/OdbConversion.h"
#include "Quendor/converter/odb/OdbExportSession.h"
#include "platform/odbapi/odbApi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startOnce();
    fuzz::clearScratch();
    fuzz::writeScratchFile("m.odb", std::string(reinterpret_cast<const char*>(data), size));
    // A fresh start of the API per input: it hands back a database already open by its path.
    odb_initializeAPI();
    try
    {
        mor::Str name;
        if (upgradeOdbIfNeeded(mor::Str(fuzz::scratchPath("m.odb").c_str()), name, true, false) == 1)
        {
            OdbExportSession session(name);
            session.setParallel(false);
            mor::qelm::FileSettings settings;
            convertOdb(session, mor::Str(fuzz::scratchPath("out.qelm").c_str()), settings);
        }
    }
    catch (const nex_Exception&)
    {
        // A refused fixture ends the route with the API's text: not a finding.
    }
    odb_finalizeAPI();
    return 0;
}
