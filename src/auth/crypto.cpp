#include "auth/crypto.hpp"

#include <unistd.h>

#if !defined(__EMSCRIPTEN__)
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#endif

#include <memory>

namespace tw::crypto {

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
  return d.empty() ? std::string() : hex(d);
}

#if !defined(__EMSCRIPTEN__)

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
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

namespace {
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;
const unsigned char* u(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
}  // namespace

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
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(GCM_IV_BYTES), nullptr) != 1) return false;
  if (EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(iv)) != 1) return false;
  if (!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len, u(aad), static_cast<int>(aad.size())) != 1)
    return false;
  if (EVP_EncryptUpdate(ctx.get(), ctp, &len, u(plain), static_cast<int>(plain.size())) != 1) return false;
  int total = len;
  if (EVP_EncryptFinal_ex(ctx.get(), ctp + total, &len) != 1) return false;
  total += len;
  ct.resize(static_cast<std::size_t>(total));
  unsigned char tag[GCM_TAG_BYTES];
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(GCM_TAG_BYTES), tag) != 1) return false;
  out = iv + ct + std::string(reinterpret_cast<char*>(tag), GCM_TAG_BYTES);
  return true;
}

bool aes_gcm_open(const std::string& key, const std::string& aad, const std::string& sealed, std::string& plain) {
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
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(GCM_TAG_BYTES),
                          const_cast<char*>(tag.data())) != 1)
    return false;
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
  if (i + 1 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16;
    out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
  }
  return out;
}

bool aes_gcm_seal(const std::string&, const std::string&, const std::string&, std::string&) { return false; }
bool aes_gcm_open(const std::string&, const std::string&, const std::string&, std::string&) { return false; }

#endif

}  // namespace tw::crypto
