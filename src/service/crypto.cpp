/*
 * Wraps OpenSSL and two hand-written text encodings behind functions that take and return byte
 * strings, with no state kept between calls. Digests and random bytes come out raw, and the hex or
 * Base64url encoder turns them into text. Password hashing joins the pieces: a random salt and the
 * PBKDF2 result are written with their iteration count into one text split by "$", and checking
 * reads that text back, derives again and compares.
 */
#include "service/crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdlib>

namespace tw::service::crypto {

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  // A failure gives an empty string rather than n zero bytes, so a caller can tell it by the size.
  if (n && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) return {};
  return out;
}

std::string sha256(const std::string& data) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
  return std::string(reinterpret_cast<char*>(md), sizeof md);
}

std::string hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string sha256_hex(const std::string& data) { return hex(sha256(data)); }

std::string hmac_sha256(const std::string& key, const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), md, &len);
  return std::string(reinterpret_cast<char*>(md), len);
}

std::string b64url(const std::string& bytes) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  // Three bytes become four characters; a tail of one byte gives two characters and a tail of two
  // gives three, with no padding. So 32 bytes make 10 * 4 + 3 = 43 characters, and the single byte
  // 0xFF gives "_w".
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += a[(v >> 6) & 63];
    out += a[v & 63];
  }
  if (i + 1 == bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
  } else if (i + 2 == bytes.size()) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += a[(v >> 6) & 63];
  }
  return out;
}

bool b64url_decode(const std::string& text, std::string& out) {
  // The standard alphabet's "+" and "/" are read too, and the first "=" ends the text.
  out.clear();
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '-' || c == '+') v = 62;
    else if (c == '_' || c == '/') v = 63;
    else if (c == '=') break;
    else return false;
    // A byte leaves as soon as eight bits are waiting; bits already used stay above them and are
    // masked off. Bits left over at the end are dropped.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return true;
}

bool equal_ct(const std::string& a, const std::string& b) {
  // Different lengths answer at once; CRYPTO_memcmp needs both texts to be equally long.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {
std::string pbkdf2(const std::string& password, const std::string& salt, int iterations) {
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), sizeof out, out) != 1)
    return {};
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}
}  // namespace

std::string hash_password(const std::string& password, int iterations) {
  if (iterations < 1) iterations = 1;
  std::string salt = random_bytes(16);
  return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + b64url(salt) + "$" +
         b64url(pbkdf2(password, salt, iterations));
}

bool verify_password(const std::string& password, const std::string& stored) {
  const std::string prefix = "pbkdf2-sha256$";
  if (stored.rfind(prefix, 0) != 0) return false;
  size_t a = prefix.size();
  size_t b = stored.find('$', a);
  if (b == std::string::npos) return false;
  size_t c = stored.find('$', b + 1);
  if (c == std::string::npos) return false;
  char* end = nullptr;
  std::string it_text = stored.substr(a, b - a);
  long iterations = std::strtol(it_text.c_str(), &end, 10);
  // An empty count parses as 0 and is refused by the range. The upper bound limits how long a
  // stored text can keep the derivation running.
  if (!end || *end || iterations < 1 || iterations > 10000000) return false;
  std::string salt, want;
  if (!b64url_decode(stored.substr(b + 1, c - b - 1), salt) || !b64url_decode(stored.substr(c + 1), want))
    return false;
  // Derives with the salt and count from the stored text, so hashes made under another iteration
  // setting still verify.
  return equal_ct(pbkdf2(password, salt, static_cast<int>(iterations)), want);
}

}  // namespace tw::service::crypto
