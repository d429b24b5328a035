/*
 * Turns hex text into a Color and builds an affine matrix from position, rotation in radians and
 * scale.
 */
#include "engine/math.hpp"

#include <cctype>

namespace tw {

Color color_hex(const std::string& hex, Color def) {
  std::string h = hex;
  if (!h.empty() && h[0] == '#') h = h.substr(1);
  if (h.size() != 6 && h.size() != 8) return def;
  // Rejecting other characters here keeps std::stoi from throwing or from accepting a sign inside
  // a pair.
  for (char c : h)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return def;
  auto byte = [&](size_t i) { return uint8_t(std::stoi(h.substr(i, 2), nullptr, 16)); };
  return Color::rgba8(byte(0), byte(2), byte(4), h.size() == 8 ? byte(6) : 255);
}

Transform2D make_transform(Vec2 p, float rot, Vec2 s) {
  if (rot == 0.0f) return {s.x, 0.0f, 0.0f, s.y, p.x, p.y};
  float c = std::cos(rot), sn = std::sin(rot);
  return {c * s.x, sn * s.x, -sn * s.y, c * s.y, p.x, p.y};
}

}  // namespace tw
