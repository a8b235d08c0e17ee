/*
 * Implements WinZip AES entry encryption: PBKDF2-HMAC-SHA1 derives an AES key, an HMAC key and a
 * verifier from the password and salt, and counter mode is built by ECB-encrypting counter blocks
 * and XORing the result into the data. AesCtrHmac keeps a running counter and a buffered batch of
 * key stream, so successive encrypt or decrypt calls continue one stream; init must come first,
 * and finish yields the truncated HMAC. AesCtrKey holds only the AES key and rebuilds the key
 * stream for any byte position with a context made per call, so a call changes no state of the
 * object.
 */
#include "platform/zip/qzipAes.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstring>

namespace qzip {
namespace detail {

// Strengths 1 to 3 map to 8, 12 and 16 salt bytes; 0 marks an unknown strength, which init and the
// archive's extract reject.
size_t aesSaltSize(int strength) {
  switch (strength) {
    case 1: return 8;
    case 2: return 12;
    case 3: return 16;
    default: return 0;
  }
}

size_t aesKeySize(int strength) {
  switch (strength) {
    case 1: return 16;
    case 2: return 24;
    case 3: return 32;
    default: return 0;
  }
}

// A zero size succeeds without calling RAND_bytes.
bool randomBytes(uint8_t* buf, size_t size) {
  return size == 0 || RAND_bytes(buf, static_cast<int>(size)) == 1;
}

namespace {
constexpr size_t kBlock = 16;
constexpr size_t kBatchBlocks = 1024;  // key stream made 16 KiB at a time
}  // namespace

// stream holds the encrypted counter blocks of the current batch, with bytes streamPos to
// streamLen still unused; counter is the last counter value encrypted.
struct AesCtrHmac::State {
  EVP_CIPHER_CTX* cipher = nullptr;
  EVP_MAC* macAlg = nullptr;
  EVP_MAC_CTX* mac = nullptr;
  uint64_t counter = 0;
  uint8_t stream[kBatchBlocks * kBlock];
  uint8_t counters[kBatchBlocks * kBlock];
  size_t streamPos = 0;  // next unused key-stream byte
  size_t streamLen = 0;
};

AesCtrHmac::AesCtrHmac() : m_state(new State) {}

AesCtrHmac::~AesCtrHmac() {
  reset();
  delete m_state;
}

// Leaves cipher and mac null, so crypt, decrypt and finish return false until the next successful
// init; init calls this first, so an object can be initialised again.
void AesCtrHmac::reset() {
  State& s = *m_state;
  if (s.cipher) EVP_CIPHER_CTX_free(s.cipher);
  if (s.mac) EVP_MAC_CTX_free(s.mac);
  if (s.macAlg) EVP_MAC_free(s.macAlg);
  s.cipher = nullptr;
  s.mac = nullptr;
  s.macAlg = nullptr;
  s.counter = 0;
  s.streamPos = s.streamLen = 0;
  OPENSSL_cleanse(s.stream, sizeof s.stream);
}

bool AesCtrHmac::init(const std::string& password, const uint8_t* salt, int strength,
                      uint8_t verifier[kAesVerifierSize], AesCtrKey* keyCopy) {
  reset();
  const size_t keyLen = aesKeySize(strength);
  const size_t saltLen = aesSaltSize(strength);
  if (keyLen == 0) return false;
  // Sized for the largest strength: keyLen bytes of AES key, keyLen bytes of HMAC key, then the
  // verifier, e.g. 32 + 32 + 2 = 66 bytes for strength 3.
  uint8_t derived[2 * 32 + kAesVerifierSize];
  const size_t derivedLen = 2 * keyLen + kAesVerifierSize;
  if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt,
                             static_cast<int>(saltLen), 1000, static_cast<int>(derivedLen),
                             derived) != 1)
    return false;
  State& s = *m_state;
  // ECB with padding off works as a raw block cipher here: only whole 16-byte counter blocks are
  // ever encrypted.
  const EVP_CIPHER* alg = strength == 1 ? EVP_aes_128_ecb()
                          : strength == 2 ? EVP_aes_192_ecb()
                                          : EVP_aes_256_ecb();
  bool ok = (s.cipher = EVP_CIPHER_CTX_new()) != nullptr &&
            EVP_EncryptInit_ex(s.cipher, alg, nullptr, derived, nullptr) == 1 &&
            EVP_CIPHER_CTX_set_padding(s.cipher, 0) == 1;
  if (ok) {
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    ok = (s.macAlg = EVP_MAC_fetch(nullptr, "HMAC", nullptr)) != nullptr &&
         (s.mac = EVP_MAC_CTX_new(s.macAlg)) != nullptr &&
         EVP_MAC_init(s.mac, derived + keyLen, keyLen, params) == 1;
  }
  // The verifier and key copy are filled even when the cipher or MAC setup failed; the caller must
  // check the result.
  std::memcpy(verifier, derived + 2 * keyLen, kAesVerifierSize);
  if (keyCopy) keyCopy->set(derived, keyLen);
  OPENSSL_cleanse(derived, sizeof derived);
  if (!ok) reset();
  return ok;
}

bool AesCtrHmac::crypt(uint8_t* data, size_t size) {
  State& s = *m_state;
  if (!s.cipher) return false;
  while (size > 0) {
    if (s.streamPos == s.streamLen) {
      // Next batch of counter blocks, just enough for the rest of this call (at least one).
      size_t blocks = (size + kBlock - 1) / kBlock;
      if (blocks > kBatchBlocks) blocks = kBatchBlocks;
      std::memset(s.counters, 0, blocks * kBlock);
      for (size_t b = 0; b < blocks; ++b) {
        // Pre-increment makes the first block's counter 1; the counter is written little-endian
        // into the first 8 bytes, and the other 8 stay zero.
        uint64_t c = ++s.counter;
        for (int k = 0; k < 8; ++k) s.counters[b * kBlock + k] = static_cast<uint8_t>(c >> (8 * k));
      }
      int outLen = 0;
      if (EVP_EncryptUpdate(s.cipher, s.stream, &outLen, s.counters,
                            static_cast<int>(blocks * kBlock)) != 1 ||
          outLen != static_cast<int>(blocks * kBlock))
        return false;
      s.streamPos = 0;
      s.streamLen = blocks * kBlock;
    }
    size_t n = s.streamLen - s.streamPos;
    if (n > size) n = size;
    const uint8_t* ks = s.stream + s.streamPos;
    for (size_t i = 0; i < n; ++i) data[i] ^= ks[i];
    s.streamPos += n;
    data += n;
    size -= n;
  }
  return true;
}

AesCtrKey::~AesCtrKey() { OPENSSL_cleanse(m_key, sizeof m_key); }

void AesCtrKey::set(const uint8_t* key, size_t keyLength) {
  // A key longer than 32 bytes leaves the length at 0, so cryptAt then fails.
  m_length = keyLength <= sizeof m_key ? keyLength : 0;
  std::memcpy(m_key, key, m_length);
}

bool AesCtrKey::cryptAt(uint64_t position, uint8_t* data, size_t size) const {
  const EVP_CIPHER* alg = m_length == 16   ? EVP_aes_128_ecb()
                          : m_length == 24 ? EVP_aes_192_ecb()
                          : m_length == 32 ? EVP_aes_256_ecb()
                                           : nullptr;
  if (!alg) return false;
  // A context of its own per call: callers run side by side.
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  bool ok = cipher && EVP_EncryptInit_ex(cipher, alg, nullptr, m_key, nullptr) == 1 &&
            EVP_CIPHER_CTX_set_padding(cipher, 0) == 1;
  constexpr size_t kAtBatch = 256;  // 4 KiB of key stream at a time, on the caller's stack
  uint8_t counters[kAtBatch * kBlock];
  uint8_t stream[kAtBatch * kBlock];
  // Example: position 37 gives block 2 and skip 5, so the first counter is 3 and the first 5 bytes
  // of its key stream are passed over.
  uint64_t block = position / kBlock;  // the counter of block b is b + 1
  size_t skip = static_cast<size_t>(position % kBlock);
  while (ok && size > 0) {
    size_t blocks = (skip + size + kBlock - 1) / kBlock;
    if (blocks > kAtBatch) blocks = kAtBatch;
    std::memset(counters, 0, blocks * kBlock);
    for (size_t b = 0; b < blocks; ++b) {
      const uint64_t c = block + b + 1;
      for (int k = 0; k < 8; ++k) counters[b * kBlock + k] = static_cast<uint8_t>(c >> (8 * k));
    }
    int outLen = 0;
    ok = EVP_EncryptUpdate(cipher, stream, &outLen, counters, static_cast<int>(blocks * kBlock)) == 1 &&
         outLen == static_cast<int>(blocks * kBlock);
    // Key-stream bytes this batch gives past the skip, capped by what remains.
    size_t n = blocks * kBlock - skip;
    if (n > size) n = size;
    // The XOR runs only when encryption succeeded, so the data is not changed with a failed key
    // stream.
    for (size_t i = 0; ok && i < n; ++i) data[i] ^= stream[skip + i];
    data += n;
    size -= n;
    block += blocks;
    skip = 0;
  }
  OPENSSL_cleanse(stream, sizeof stream);
  if (cipher) EVP_CIPHER_CTX_free(cipher);
  return ok;
}

bool AesCtrHmac::encrypt(uint8_t* data, size_t size) {
  if (!crypt(data, size)) return false;
  // Encrypt feeds the MAC after encrypting and decrypt before decrypting, so in both directions
  // the MAC covers the encrypted bytes.
  return EVP_MAC_update(m_state->mac, data, size) == 1;
}

bool AesCtrHmac::decrypt(uint8_t* data, size_t size) {
  if (!m_state->mac || EVP_MAC_update(m_state->mac, data, size) != 1) return false;
  return crypt(data, size);
}

bool AesCtrHmac::finish(uint8_t mac[kAesMacSize]) {
  State& s = *m_state;
  if (!s.mac) return false;
  uint8_t full[EVP_MAX_MD_SIZE];
  size_t len = 0;
  // HMAC-SHA1 gives 20 bytes, and only the first kAesMacSize are kept.
  if (EVP_MAC_final(s.mac, full, &len, sizeof full) != 1 || len < kAesMacSize) return false;
  std::memcpy(mac, full, kAesMacSize);
  return true;
}

}  // namespace detail
}  // namespace qzip
