/*
 * Supplies system-random bytes, formats them as ids and UUIDs, and draws numbers from a
 * replaceable generator. Ids go straight to crypto_bytes, so an injected Source doesn't affect
 * them. A default Rng takes only its seed from there; range and unit then draw through next.
 */
#include "server/random.hpp"

#include <unistd.h>

#include <chrono>

#include "core/log.hpp"

namespace tw {

namespace {
std::mt19937_64& fallback_gen() {
  static std::mt19937_64 gen(static_cast<uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  return gen;
}
}  // namespace

void crypto_bytes(uint8_t* out, size_t n) {
  size_t done = 0;
  // 600 bytes take calls of 256, 256 and 88; after a failure the bytes already filled are kept.
  while (done < n) {
    size_t chunk = std::min<size_t>(256, n - done);  // getentropy's limit per call
    if (getentropy(out + done, chunk) != 0) break;
    done += chunk;
  }
  if (done == n) return;
  static bool warned = false;
  if (!warned) {
    warned = true;
    log::error("Cryptographic random source unavailable; using a fallback generator");
  }
  for (; done < n; ++done) out[done] = static_cast<uint8_t>(fallback_gen()() & 0xFF);
}

static void append_hex(std::string& s, const uint8_t* b, size_t n) {
  static const char* digits = "0123456789abcdef";
  for (size_t i = 0; i < n; ++i) {
    s.push_back(digits[b[i] >> 4]);
    s.push_back(digits[b[i] & 0x0F]);
  }
}

std::string random_id(const std::string& prefix) {
  uint8_t b[5];
  crypto_bytes(b, sizeof b);
  std::string s = prefix;
  append_hex(s, b, sizeof b);
  return s;
}

std::string random_uuid() {
  uint8_t b[16];
  crypto_bytes(b, sizeof b);
  // The high four bits become the version, so 0xAB turns into 0x4B; the next line sets the two
  // variant bits, so 0xFF turns into 0xBF.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  std::string s;
  s.reserve(36);
  append_hex(s, b, 4);
  s.push_back('-');
  append_hex(s, b + 4, 2);
  s.push_back('-');
  append_hex(s, b + 6, 2);
  s.push_back('-');
  append_hex(s, b + 8, 2);
  s.push_back('-');
  append_hex(s, b + 10, 6);
  return s;
}

Rng::Rng() {
  uint64_t seed = 0;
  crypto_bytes(reinterpret_cast<uint8_t*>(&seed), sizeof seed);
  _gen.seed(seed);
}

Rng::Rng(uint64_t seed) : _gen(seed) {}

Rng::Rng(Source source) : _source(std::move(source)) {}

uint64_t Rng::next() { return _source ? _source() : _gen(); }

int64_t Rng::range(int64_t lo, int64_t hi) {
  if (hi <= lo) return lo;
  // Subtracting as unsigned avoids signed overflow for wide ranges; only the full range wraps to
  // 0.
  uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
  if (span == 0) return static_cast<int64_t>(next());  // the whole 64-bit range
  // Rejection keeps the draw uniform.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  // The limit is a multiple of span, so below it each remainder is equally likely. For span 10 the
  // top 6 values are redrawn.
  uint64_t x;
  do {
    x = next();
  } while (x >= limit);
  return lo + static_cast<int64_t>(x % span);
}

// The top 53 bits fit a double exactly, and scaling by 2^-53 keeps the largest result at 1 -
// 2^-53.
double Rng::unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

}  // namespace tw
