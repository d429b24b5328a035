/*
 * Provides the hashing, encoding, random bytes and authenticated encryption that sign-in and the
 * stored session rely on. Desktop code calls OpenSSL directly, while in a browser digests and
 * sealing go through the installed page object and are awaited via ask_page. Failures come back as
 * an empty string, false or a Sealed that is not ok, so callers must check results before use.
 * Sealed data has one layout throughout: IV, ciphertext, tag.
 */
#include "auth/crypto.hpp"

#include <unistd.h>

#if !defined(__EMSCRIPTEN__)
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#endif

#include <memory>

namespace tw::crypto {

// The bytes 0A FF become "0aff". Iterating as unsigned char keeps the shift from giving a negative
// index for bytes above 7F.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string sha256_hex(const std::string& data) {
  std::string d = sha256(data);
  // An empty digest stays empty, so the failure remains visible to the caller.
  return d.empty() ? std::string() : hex(d);
}

// On false, bytes is left untouched, because decoding goes into a local string first.
bool from_base64(const std::string& text, std::string& bytes) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string body = text;
  while (!body.empty() && body.back() == '=') body.pop_back();
  // At most two padding signs are accepted. A remainder of one character carries only 6 bits, too
  // few for a byte, so no valid text has that length.
  if (text.size() - body.size() > 2 || body.size() % 4 == 1) return false;
  std::string out;
  out.reserve(body.size() * 3 / 4);
  unsigned acc = 0;
  int bits = 0;
  for (char c : body) {
    int v = value(c);
    if (v < 0) return false;
    // For "QQ==" the two values 16 and 16 give 1040 in 12 bits; shifting right by 4 yields 65,
    // "A", and the last 4 bits are dropped. Old high bits may fall off the unsigned accumulator,
    // as only the low ones are read.
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  bytes = std::move(out);
  return true;
}

namespace {
// Set by main in the browser program before the app exists; null elsewhere means the OpenSSL path,
// or no page sealing. The object must outlive every pending call.
PageCrypto* g_page_crypto = nullptr;

struct Answer {
  bool ok = false;
  std::string bytes;
};

// One page call awaited: resumed from the main loop once the page answers. The call is a
// named std::function: g++ 12 destroys a temporary function object in a co_await twice.
using PageCall = std::function<void(PageCrypto::Done)>;
// The callback holds a copy of the completion that shares its result with the awaited one.
Task<Answer> ask_page(Scheduler& sched, PageCall call) {
  Completion<Answer> done(&sched);
  call([done](bool ok, std::string bytes) mutable { done.set(Answer{ok, std::move(bytes)}); });
  co_return co_await done;
}
}  // namespace

void install_page_crypto(PageCrypto* page) { g_page_crypto = page; }
PageCrypto* page_crypto() { return g_page_crypto; }

// The data is taken by value so it lives in the coroutine while the page works; the lambda refers
// to that copy.
Task<std::string> sha256_async(Scheduler& sched, std::string data) {
  if (!g_page_crypto) co_return sha256(data);
  PageCall call = [&data](PageCrypto::Done done) { g_page_crypto->sha256(data, std::move(done)); };
  Answer a = co_await ask_page(sched, std::move(call));
  // An answer of any length other than 32 bytes counts as a failure.
  co_return a.ok && a.bytes.size() == 32 ? a.bytes : std::string();
}

Task<Sealed> page_seal(Scheduler& sched, std::string aad, std::string plain) {
  if (!g_page_crypto) co_return Sealed{};
  PageCall call = [&](PageCrypto::Done done) { g_page_crypto->seal(aad, plain, std::move(done)); };
  Answer a = co_await ask_page(sched, std::move(call));
  // Even an empty text seals to 12 + 16 = 28 bytes, so anything shorter is refused. Braced
  // initialisers run left to right, so the size is read before the bytes are moved.
  co_return Sealed{a.ok && a.bytes.size() >= GCM_IV_BYTES + GCM_TAG_BYTES, std::move(a.bytes)};
}

Task<Sealed> page_open(Scheduler& sched, std::string aad, std::string sealed) {
  if (!g_page_crypto) co_return Sealed{};
  PageCall call = [&](PageCrypto::Done done) { g_page_crypto->open(aad, sealed, std::move(done)); };
  Answer a = co_await ask_page(sched, std::move(call));
  // No length check here, since an empty text is a valid result.
  co_return Sealed{a.ok, std::move(a.bytes)};
}

#if !defined(__EMSCRIPTEN__)

// Callers compare the size with what they asked for, which catches a failure as a short result.
std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  if (n == 0) return out;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) return "";
  return out;
}

std::string sha256(const std::string& data) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) return "";
  return std::string(reinterpret_cast<char*>(md), len);
}

std::string base64(const std::string& bytes) {
  // EVP_EncodeBlock also writes a closing zero byte, hence the extra one: 4 bytes need 8
  // characters plus 1, and the resize cuts it off.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

namespace {
// Frees the cipher context on every early return.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;
const unsigned char* u(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
}  // namespace

// Draws a new random IV for each call, as GCM must not reuse one under the same key. out is
// written only after every step has succeeded.
bool aes_gcm_seal(const std::string& key, const std::string& aad, const std::string& plain, std::string& out) {
  if (key.size() != AES_KEY_BYTES) return false;
  std::string iv = random_bytes(GCM_IV_BYTES);
  if (iv.size() != GCM_IV_BYTES) return false;
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  int len = 0;
  std::string ct(plain.size() + 16, '\0');
  auto* ctp = reinterpret_cast<unsigned char*>(ct.data());
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) return false;
  // The IV length has to be set after the cipher is chosen and before the IV is given, so
  // initialisation takes two calls.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(GCM_IV_BYTES), nullptr) != 1) return false;
  if (EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(iv)) != 1) return false;
  // A null output pointer tells OpenSSL that this input is authenticated only, not encrypted.
  if (!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len, u(aad), static_cast<int>(aad.size())) != 1)
    return false;
  if (EVP_EncryptUpdate(ctx.get(), ctp, &len, u(plain), static_cast<int>(plain.size())) != 1) return false;
  int total = len;
  if (EVP_EncryptFinal_ex(ctx.get(), ctp + total, &len) != 1) return false;
  total += len;
  ct.resize(static_cast<std::size_t>(total));
  unsigned char tag[GCM_TAG_BYTES];
  // The tag exists only once the final step has run.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(GCM_TAG_BYTES), tag) != 1) return false;
  // A 5-byte text gives 12 + 5 + 16 = 33 bytes.
  out = iv + ct + std::string(reinterpret_cast<char*>(tag), GCM_TAG_BYTES);
  return true;
}

bool aes_gcm_open(const std::string& key, const std::string& aad, const std::string& sealed, std::string& plain) {
  // The length check also keeps the subtraction below from wrapping; exactly 28 bytes means an
  // empty ciphertext.
  if (key.size() != AES_KEY_BYTES || sealed.size() < GCM_IV_BYTES + GCM_TAG_BYTES) return false;
  std::string iv = sealed.substr(0, GCM_IV_BYTES);
  std::string ct = sealed.substr(GCM_IV_BYTES, sealed.size() - GCM_IV_BYTES - GCM_TAG_BYTES);
  std::string tag = sealed.substr(sealed.size() - GCM_TAG_BYTES);
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  int len = 0;
  std::string pt(ct.size() + 16, '\0');
  auto* ptp = reinterpret_cast<unsigned char*>(pt.data());
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) return false;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(GCM_IV_BYTES), nullptr) != 1) return false;
  if (EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(iv)) != 1) return false;
  if (!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len, u(aad), static_cast<int>(aad.size())) != 1)
    return false;
  if (EVP_DecryptUpdate(ctx.get(), ptp, &len, u(ct), static_cast<int>(ct.size())) != 1) return false;
  int total = len;
  // The expected tag must be in place before the final step, which compares it.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(GCM_TAG_BYTES),
                          const_cast<char*>(tag.data())) != 1)
    return false;
  // Until this succeeds the decrypted bytes are unverified, so plain is assigned only afterwards.
  if (EVP_DecryptFinal_ex(ctx.get(), ptp + total, &len) != 1) return false;
  total += len;
  pt.resize(static_cast<std::size_t>(total));
  plain = std::move(pt);
  return true;
}

#else  // browser build

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t done = 0; done < n;) {
    // getentropy refuses more than 256 bytes at a time, so 600 are fetched as 256, 256 and 88.
    std::size_t step = n - done > 256 ? 256 : n - done;
    if (getentropy(out.data() + done, step) != 0) return "";
    done += step;
  }
  return out;
}

std::string sha256(const std::string&) { return ""; }

std::string base64(const std::string& bytes) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
  }
  // One byte left over, such as "A" (65), gives the indexes 16 and 16 and so "QQ==". Two left over
  // give three characters and one padding sign.
  if (i + 1 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16;
    out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
  }
  return out;
}

// Browser code must use page_seal and page_open, since the key stays inside WebCrypto.
bool aes_gcm_seal(const std::string&, const std::string&, const std::string&, std::string&) { return false; }
bool aes_gcm_open(const std::string&, const std::string&, const std::string&, std::string&) { return false; }

#endif

}  // namespace tw::crypto
