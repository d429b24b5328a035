#pragma once
// Touch fingers by index: each touching finger gets the lowest free index, as the engine's
// finger index expects; the device's own finger ids are arbitrary numbers.
#include <cstdint>
#include <vector>

namespace tw::platform {

class FingerSlots {
 public:
  int press(int64_t device_finger);    // index for a new touch (its old one if already down)
  int find(int64_t device_finger) const;  // -1 if not down
  int release(int64_t device_finger);  // the freed index, -1 if it was not down
  void clear() { _slots.clear(); }
  int down() const;

 private:
  std::vector<int64_t> _slots;  // index -> device id, -1 when free
};

}  // namespace tw::platform
