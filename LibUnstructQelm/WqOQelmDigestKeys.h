#pragma once
// Texts fed into the digests of a Qelm file. They are part of every file written: a file's
// digests can only be checked with the same texts, so they are never changed.

// Fed after all entry data into both digests (47 ASCII characters).
inline constexpr char QELM_DIGEST_SALT[] = "Quendor Qelm digest salt - never change this!!!";
static_assert(sizeof(QELM_DIGEST_SALT) == 48, "the digest salt has 47 characters");

// The signature key that the writer API sets on every file it writes (20 ASCII characters).
inline constexpr char QELM_WRITER_SIGNATURE_KEY[] = "Quendor.Qelm.Writer1";
static_assert(sizeof(QELM_WRITER_SIGNATURE_KEY) == 21, "the writer key has 20 characters");
