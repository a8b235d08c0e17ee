#pragma once
// Versions of the converter and of its components. Every component start-up compares the
// core instance's version with COMPONENT_VERSION.

namespace mor {

// The component version 3.0.4 as 0xMMmmpp.
constexpr int COMPONENT_VERSION = 0x30004;
constexpr const char COMPONENT_VERSION_TEXT[] = "3.0.4";

// The converter program's own version.
constexpr const char CONVERTER_VERSION_TEXT[] = "1.0.0";

} // namespace mor
