#pragma once
// The credit line of the converter's banner (its fifth line). Kept unchanged once released.

namespace mor {

constexpr const char BANNER_CREDIT_LINE[] = "Copyright (c) 2025-2026 The Quendor developers";

} // namespace mor
