/*
 * Stores device ids in a vector whose positions are the finger indexes: press() fills the first
 * gap or appends, and release() leaves a gap.
 */
#include "engine/platform/finger_slots.hpp"

#include <algorithm>

namespace tw::platform {

int FingerSlots::press(int64_t id) {
  if (int i = find(id); i >= 0) return i;
  for (size_t i = 0; i < _slots.size(); ++i) {
    if (_slots[i] == -1) {
      _slots[i] = id;
      return int(i);
    }
  }
  _slots.push_back(id);
  return int(_slots.size() - 1);
}

int FingerSlots::find(int64_t id) const {
  for (size_t i = 0; i < _slots.size(); ++i)
    if (_slots[i] == id) return int(i);
  return -1;
}

int FingerSlots::release(int64_t id) {
  int i = find(id);
  if (i < 0) return -1;
  // Marked free, not erased, so the others keep their index: releasing 7 from {7, 9} leaves {-1,
  // 9}.
  _slots[size_t(i)] = -1;
  while (!_slots.empty() && _slots.back() == -1) _slots.pop_back();
  return i;
}

int FingerSlots::down() const { return int(std::count_if(_slots.begin(), _slots.end(), [](int64_t s) { return s != -1; })); }

}  // namespace tw::platform
