#pragma once
// The random source of the animals, the pen and the fox: one engine per owner, seeded from
// the device unless a test hands in a seed, so a behaviour can be replayed exactly.
#include <cstdint>
#include <memory>
#include <random>

namespace tw {

class AnimalRandom {
 public:
  AnimalRandom() : _gen(std::random_device{}()) {}
  explicit AnimalRandom(uint32_t seed) : _gen(seed) {}

  // A real number from lo to hi.
  double real(double lo, double hi) { return lo >= hi ? lo : std::uniform_real_distribution<double>(lo, hi)(_gen); }
  // A whole number from lo to hi, both included.
  int64_t whole(int64_t lo, int64_t hi) {
    return lo >= hi ? lo : std::uniform_int_distribution<int64_t>(lo, hi)(_gen);
  }
  double roll() { return real(0.0, 1.0); }
  // A source of its own for a new animal, seeded from this one: the animals' endless
  // decisions then never shift the owner's own rolls.
  std::shared_ptr<AnimalRandom> child() { return std::make_shared<AnimalRandom>(uint32_t(_gen())); }

 private:
  std::mt19937 _gen;
};

using AnimalRandomPtr = std::shared_ptr<AnimalRandom>;

}  // namespace tw
