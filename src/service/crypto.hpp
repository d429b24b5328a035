#pragma once
// The service's cryptography through OpenSSL: random tokens, digests, HMAC-signed access
// tokens, salted slow password hashes.
#include <cstdint>
#include <string>

namespace tw::service::crypto {

std::string random_bytes(std::size_t n);
std::string sha256(const std::string& data);
std::string hex(const std::string& bytes);
std::string sha256_hex(const std::string& data);
std::string hmac_sha256(const std::string& key, const std::string& data);
std::string b64url(const std::string& bytes);
// False on characters outside the URL-safe alphabet.
bool b64url_decode(const std::string& text, std::string& out);
// Compares in time that does not depend on where the texts differ.
bool equal_ct(const std::string& a, const std::string& b);

// "pbkdf2-sha256$<iterations>$<salt>$<hash>" with Base64url parts.
std::string hash_password(const std::string& password, int iterations);
// False for a wrong password or a hash text of an unknown form.
bool verify_password(const std::string& password, const std::string& stored);

}  // namespace tw::service::crypto
