#pragma once
// The settings of a Qelm file written through the writer API; File::create copies them.
#include "MorCore/Str.h"

namespace mor {
namespace qelm {

struct FileSettings
{
    // False writes the data files of every database of the file as text (".txt") instead of
    // raw little-endian binary (".dat").
    bool binaryDataFiles = true;
    // True stores the digital signature (a digest over the case and database folders) when
    // the file is closed.
    bool createDigitalSignature = false;
    // Zip compression level of every entry; clamped to 0..9 when the file is created.
    int compressionLevel = 5;
    // "VendorName" and "ExportApplication" of the main document.
    mor::Str vendorName;
    mor::Str applicationName;
    // Not empty: the archive is protected with this password (AES-256).
    mor::Str password;
};

} // namespace qelm
} // namespace mor
