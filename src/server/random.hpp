#pragma once
// Randomness for the server: ids come from the operating system's cryptographic source;
// every other draw (quest picks, spawn positions) goes through an injectable generator so
// tests can fix it.
#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace tw {

// Fills `out` with `n` cryptographically random bytes (getentropy). Never fails: should the
// source be unavailable, a seeded generator stands in and an error is logged once.
void crypto_bytes(uint8_t* out, size_t n);

// prefix + 10 lower-case hex characters from 5 random bytes.
std::string random_id(const std::string& prefix);
// A version-4 UUID in the 8-4-4-4-12 lower-case layout.
std::string random_uuid();

class Rng {
 public:
  using Source = std::function<uint64_t()>;
  Rng();                              // seeded from the cryptographic source
  explicit Rng(uint64_t seed);        // fixed sequence (tests)
  explicit Rng(Source source);        // any caller-supplied source

  uint64_t next();
  // Uniform whole number in [lo, hi]; lo when hi < lo.
  int64_t range(int64_t lo, int64_t hi);
  // Uniform real in [0, 1).
  double unit();

  template <class Vec>
  void shuffle(Vec& v) {
    for (size_t i = v.size(); i > 1; --i) {
      size_t j = static_cast<size_t>(range(0, static_cast<int64_t>(i - 1)));
      std::swap(v[i - 1], v[j]);
    }
  }

 private:
  std::mt19937_64 _gen;
  Source _source;
};

}  // namespace tw
