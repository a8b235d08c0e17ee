#pragma once
// Settings that every route of the converter writes its Qelm files with.

// The zip compression level of every entry the database export writes; the direct
// output-database route compresses its entries at the same level.
constexpr int QELM_EXPORT_COMPRESSION_LEVEL = 6;
