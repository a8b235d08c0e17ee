#pragma once
// Texts the export data source writes into every Qelm file it exports. They are part of the
// files written (the signature key feeds the file's digest), so they are never changed.

// The main document's VendorName.
inline constexpr wchar_t QELM_EXPORT_VENDOR_NAME[] = L"Quendor";

// The four-letter signature key of exported files.
inline constexpr wchar_t QELM_EXPORT_SIGNATURE_KEY[] = L"QnEx";
static_assert(sizeof(QELM_EXPORT_SIGNATURE_KEY) / sizeof(wchar_t) == 5, "the signature key has four letters");

// The component version named in the main document's ExportApplication.
inline constexpr char QELM_EXPORT_COMPONENT_VERSION[] = "3.0.4";
