// WinZip AES entry encryption (AE-1/AE-2) on OpenSSL's libcrypto primitives.
//
// An encrypted entry's data is: salt, 2-byte password verifier, the compressed bytes encrypted
// with AES in counter mode (64-bit little-endian counter in the first 8 bytes of the counter
// block, starting at 1), and the first 10 bytes of HMAC-SHA1 over the encrypted bytes. The AES
// key, the HMAC key and the verifier come from PBKDF2-HMAC-SHA1 (1000 iterations) over the
// password and the salt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qzip {
namespace detail {

constexpr size_t kAesVerifierSize = 2;
constexpr size_t kAesMacSize = 10;

// Salt and key lengths of the three WinZip AES strengths (1: 128, 2: 192, 3: 256 bits); 0 for
// an unknown strength.
size_t aesSaltSize(int strength);
size_t aesKeySize(int strength);

// Fills buf with cryptographically random bytes.
bool randomBytes(uint8_t* buf, size_t size);

// The counter-mode key of one entry, kept to decrypt its bytes read back at any position (an
// entry's compressed bytes written again in a later entry). Wiped when it goes away.
class AesCtrKey {
 public:
  AesCtrKey() = default;
  ~AesCtrKey();
  AesCtrKey(const AesCtrKey&) = delete;
  AesCtrKey& operator=(const AesCtrKey&) = delete;

  void set(const uint8_t* key, size_t keyLength);
  // Decrypts (or encrypts) size bytes that stand at byte position of the entry's encrypted
  // data (after salt and verifier). Safe to call from several threads at once.
  bool cryptAt(uint64_t position, uint8_t* data, size_t size) const;

 private:
  uint8_t m_key[32] = {};
  size_t m_length = 0;
};

class AesCtrHmac {
 public:
  AesCtrHmac();
  ~AesCtrHmac();
  AesCtrHmac(const AesCtrHmac&) = delete;
  AesCtrHmac& operator=(const AesCtrHmac&) = delete;

  // Derives the keys from password and salt; verifier receives the 2-byte password verifier.
  bool init(const std::string& password, const uint8_t* salt, int strength,
            uint8_t verifier[kAesVerifierSize], AesCtrKey* keyCopy = nullptr);
  // Encrypts in place and feeds the encrypted bytes to the authentication code.
  bool encrypt(uint8_t* data, size_t size);
  // Feeds the encrypted bytes to the authentication code and decrypts them in place.
  bool decrypt(uint8_t* data, size_t size);
  // The 10-byte authentication code of all bytes so far.
  bool finish(uint8_t mac[kAesMacSize]);
  void reset();

 private:
  bool crypt(uint8_t* data, size_t size);
  struct State;
  State* m_state;
};

}  // namespace detail
}  // namespace qzip
