#pragma once
// Abaqus output databases (.odb), read by the Abaqus result library through its output-database
// bridge. Before anything else the reader checks that the libraries of the output-database API
// are present. A database written by an older release is upgraded into a new file beside it
// ("beam.odb" -> "beam_upg.odb"), which the reader then reads; the input is left as it was and
// the caller's error holds code 8 to say the file read is another one.
#include "MorImportCae/Readers/Vdm/VdmFormatReader.h"

namespace gzn {
class Logger;
}

// True when every library of the output-database API is found; each missing one is logged by
// name, followed by one line on where to get them.
bool WqABAODBdllsOK(gzn::Logger* logger);

class AbaqusOdbReader : public VdmFormatReader
{
public:
    AbaqusOdbReader() : VdmFormatReader(VdmFormat::AbaqusOdb) {}

    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override;

    // The name of the upgraded copy of a database: beside it, "_upg" before the extension.
    static WqString upgradedName(const WqString& path);

private:
    // Creates and installs a new library with the reader's option bits.
    bool beginOdbLibrary();
};
