#pragma once
// A stand-in sign-in provider for the tests: an RSA key of its own, its published keys
// (JWKS) and RS256-signed ID tokens.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <string>

#include "core/json.hpp"
#include "service/crypto.hpp"

namespace tw::service::test {

// A stand-in provider: its own RSA key, its published keys and its token endpoint.
struct Provider {
  EVP_PKEY* key = nullptr;
  std::string kid = "k1";
  Provider() { key = EVP_RSA_gen(2048); }
  ~Provider() { EVP_PKEY_free(key); }
  static std::string bn(EVP_PKEY* k, const char* name) {
    BIGNUM* b = nullptr;
    EVP_PKEY_get_bn_param(k, name, &b);
    std::string out(static_cast<size_t>(BN_num_bytes(b)), '\0');
    BN_bn2bin(b, reinterpret_cast<unsigned char*>(out.data()));
    BN_free(b);
    return out;
  }
  Json jwks() const {
    return Json{{"keys", Json::array({Json{{"kty", "RSA"}, {"alg", "RS256"}, {"kid", kid},
                                           {"n", crypto::b64url(bn(key, OSSL_PKEY_PARAM_RSA_N))},
                                           {"e", crypto::b64url(bn(key, OSSL_PKEY_PARAM_RSA_E))}}})}};
  }
  std::string sign(const Json& claims, EVP_PKEY* with = nullptr) const {
    std::string signing = crypto::b64url(Json{{"alg", "RS256"}, {"kid", kid}}.dump()) + "." +
                          crypto::b64url(claims.dump());
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    size_t len = 0;
    EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, with ? with : key);
    EVP_DigestSign(md, nullptr, &len, reinterpret_cast<const unsigned char*>(signing.data()), signing.size());
    std::string sig(len, '\0');
    EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &len,
                   reinterpret_cast<const unsigned char*>(signing.data()), signing.size());
    EVP_MD_CTX_free(md);
    sig.resize(len);
    return signing + "." + crypto::b64url(sig);
  }
};


}  // namespace tw::service::test
