#pragma once
// Random bytes, SHA-256, Base64 and AES-256-GCM for sign-in and the stored session. Desktop
// builds use OpenSSL. The browser build has random bytes and Base64 here; its digests and
// sealing come from the page's WebCrypto, whose answers are promises: the awaitable forms
// below serve both (the synchronous digest and sealing answer "" and false in a browser).
#include <cstddef>
#include <functional>
#include <string>

#include "core/scheduler.hpp"
#include "core/task.hpp"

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
// Standard Base64 read back (padding optional); false on any other character.
bool from_base64(const std::string& text, std::string& bytes);

constexpr std::size_t AES_KEY_BYTES = 32;
constexpr std::size_t GCM_IV_BYTES = 12;
constexpr std::size_t GCM_TAG_BYTES = 16;
// Seals `plain` under a 32-byte key with `aad` authenticated: out = iv | ciphertext | tag.
bool aes_gcm_seal(const std::string& key, const std::string& aad, const std::string& plain, std::string& out);
// Opens what aes_gcm_seal made; false when the key, the aad or any byte differs.
bool aes_gcm_open(const std::string& key, const std::string& aad, const std::string& sealed, std::string& plain);

// The page's WebCrypto (the browser build installs it). Each call hands its answer to `done`
// later, from the page, never inside the call.
class PageCrypto {
 public:
  using Done = std::function<void(bool ok, std::string bytes)>;
  virtual ~PageCrypto() = default;
  virtual void sha256(const std::string& data, Done done) = 0;
  // Under the browser profile's own AES-GCM key: made once by WebCrypto, not extractable, kept
  // in the page's IndexedDB, so no byte of it is ever in the program. Sealed: iv | ciphertext | tag.
  virtual void seal(const std::string& aad, const std::string& plain, Done done) = 0;
  virtual void open(const std::string& aad, const std::string& sealed, Done done) = 0;
};
// Installs the page's crypto for the rest of the run (null: none). Not owned.
void install_page_crypto(PageCrypto* page);
PageCrypto* page_crypto();

// The digest awaited: the page's WebCrypto when installed, else OpenSSL at once. "" on failure.
Task<std::string> sha256_async(Scheduler& sched, std::string data);
struct Sealed {
  bool ok = false;
  std::string bytes;
};
// Sealing under the browser profile's key; never ok without an installed page crypto.
Task<Sealed> page_seal(Scheduler& sched, std::string aad, std::string plain);
Task<Sealed> page_open(Scheduler& sched, std::string aad, std::string sealed);

}  // namespace tw::crypto
