#pragma once
// The one conversion from the grid database's error codes to the public error codes.
#include "MorCore/Error.h"

class WqError;

namespace mor {
namespace ug {

// Database code -> public code: 0->0, 1->1, 2->2, 3->3, 4 and 5->4, 6->5, 7->6, 8->7, 9->8.
// A code outside that table is reported as a failed check and gives ERR_UNSPECIFIED: a
// database failure must never come out as "no error".
ErrorCode errorCodeFromWq(int wqCode);
ErrorCode errorCodeFromWq(const WqError& error);

} // namespace ug
} // namespace mor
