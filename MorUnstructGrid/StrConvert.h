#pragma once
// Conversions between the grid library's string and the component layer's string; both
// hold the same wide code units.
#include "MorCore/Str.h"
#include "LibUnstructGrid/base/WqString.h"

namespace mor {
namespace ug {

// The empty text for a string without a buffer.
mor::Str toStr(const WqString& text);
WqString toWqString(const mor::Str& text);

} // namespace ug
} // namespace mor
