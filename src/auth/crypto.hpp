#pragma once
// Random bytes, SHA-256, Base64 and AES-256-GCM for sign-in and the stored session. Desktop
// builds use OpenSSL; the browser build has random bytes and Base64 here and leaves digests and
// encryption to the page's WebCrypto (they answer "unavailable" until that bridge exists).
#include <cstddef>
#include <string>

namespace tw::crypto {

// n cryptographically random bytes; empty when the source fails.
std::string random_bytes(std::size_t n);
// The 32-byte SHA-256 digest; empty when unavailable.
std::string sha256(const std::string& data);
// Lower-case hex of raw bytes.
std::string hex(const std::string& bytes);
std::string sha256_hex(const std::string& data);
// Standard Base64 with padding.
std::string base64(const std::string& bytes);

constexpr std::size_t AES_KEY_BYTES = 32;
constexpr std::size_t GCM_IV_BYTES = 12;
constexpr std::size_t GCM_TAG_BYTES = 16;
// Seals `plain` under a 32-byte key with `aad` authenticated: out = iv | ciphertext | tag.
bool aes_gcm_seal(const std::string& key, const std::string& aad, const std::string& plain, std::string& out);
// Opens what aes_gcm_seal made; false when the key, the aad or any byte differs.
bool aes_gcm_open(const std::string& key, const std::string& aad, const std::string& sealed, std::string& plain);

}  // namespace tw::crypto
