#pragma once
// Reading the legacy properties document of older Qelm cases ("WqPropertyGroupAPICollection")
// into legacy property groups: one group per "WqPropertyGroupAPI" element, its values
// converted with the types of the settings-key registry. Nothing here writes the format.

#include "LibUnstructGrid/base/WqString.h"

namespace gzn {
class XmlDocument;
class XmlElement;
} // namespace gzn

class WqLegacyPropertyGroupAPI;

// Clears the collection (id 1, class type 100) and reads the document's groups into it. A
// missing or misnamed root leaves it empty. False only without a collection, or when a group
// cannot be created; groups read before stay.
bool WqLegacyPropertyXmlRead(const gzn::XmlDocument& document, WqLegacyPropertyGroupAPI* collection);

// The class type of a context name ("WQ_CT_CUTPLANE" -> 115); any other text read as an
// integer (0 when it is none).
int WqLegacyContextTypeFromName(const WqString& name);

// Appends a value for each "Property" child of the group element: a settings key with the
// key's id and type, a user property number (15900..16000, 50000 and above) with the type code
// before the value's first ":". Other ids are skipped. False when a value cannot be appended.
bool WqLegacyPropertyXmlReadProperties(const gzn::XmlElement* element, WqLegacyPropertyGroupAPI* group);
