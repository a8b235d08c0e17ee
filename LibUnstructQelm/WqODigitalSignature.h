#pragma once
// The digest object of a Qelm file's two integrity tags: MD5 (RFC 1321) over the bytes fed,
// followed by a fixed salt and, when one is set, a key. The tags guard against accidental
// damage and casual edits; they are no cryptographic signature.
#include <cstdint>

#include "LibUnstructGrid/base/WqString.h"

class WqODigitalSignature
{
public:
    WqODigitalSignature();
    virtual ~WqODigitalSignature();

    void SetKey(const WqString& key);
    // Feeds bytes.
    void Update(const void* data, unsigned length);
    // Feeds the text's narrow form: one byte per character.
    void UpdateString(const WqString& text);
    // Feeds the salt, then the key unless it is blank, finishes MD5 and returns the digest as
    // 32 upper-case hexadecimal digits. The object is used for one digest.
    WqString GetSignature();
    // Finishes without salt or key: the plain RFC 1321 digest of the bytes fed, same text form.
    WqString GetPlainDigest();

private:
    void Start();
    void Transform(const unsigned char block[64]);
    void Finish(unsigned char digest[16]);
    WqString Text(const unsigned char digest[16]);

    WqString m_key;
    std::uint32_t m_state[4];
    std::uint64_t m_bitCount = 0;
    unsigned char m_buffer[64];
    bool m_initialised = false;
    char m_text[33];
};
