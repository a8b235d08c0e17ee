#pragma once
// The maker's texts that the converter prints: the credit line of its banner (its fifth line)
// and the place where users turn for what the converter cannot provide itself. Kept unchanged
// once released.

namespace mor {

constexpr const char BANNER_CREDIT_LINE[] = "Copyright (c) 2025-2026 The Quendor developers";

// Who provides what the converter needs but does not ship (the output-database API libraries).
constexpr const char SUPPORT_CONTACT[] = "your system administrator";

} // namespace mor
