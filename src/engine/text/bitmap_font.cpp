/*
 * Reads a text .fnt description into glyph, kerning and page tables, then measures, wraps and
 * draws UTF-8 text with them. parse fills the tables and load adds the page textures. Measuring
 * and layout decode the text to code points, choose a whole-number scale with scale_for and add up
 * advances and kerning. draw_line passes the glyphs placed by layout_line to the draw list as
 * textured quads.
 */
#include "engine/text/bitmap_font.hpp"

#include <cmath>
#include <cstdlib>

#include "core/log.hpp"
#include "core/paths.hpp"

namespace tw {

namespace {

// key=value pairs of one .fnt line; values may be quoted.
struct FntLine {
  std::string tag;
  std::unordered_map<std::string, std::string> kv;
  // Reads leading digits, so "12px" gives 12, and falls back to def when there are none. The limit
  // of one million either way keeps the value within int and later sums small.
  int num(const std::string& k, int def = 0) const {
    auto it = kv.find(k);
    if (it == kv.end() || it->second.empty()) return def;
    char* end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 10);
    if (end == it->second.c_str()) return def;
    if (v > 1000000) v = 1000000;
    if (v < -1000000) v = -1000000;
    return int(v);
  }
  std::string str(const std::string& k) const {
    auto it = kv.find(k);
    return it == kv.end() ? std::string() : it->second;
  }
};

FntLine parse_line(const std::string& line) {
  FntLine out;
  size_t i = 0, n = line.size();
  auto skip_ws = [&] {
    while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
  };
  skip_ws();
  while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') out.tag += line[i++];
  while (i < n) {
    skip_ws();
    std::string key;
    while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') key += line[i++];
    // A word without "=" is dropped and reading goes on with the next pair.
    if (i >= n || line[i] != '=') continue;
    ++i;
    std::string val;
    // Quotes let a value contain spaces; a missing closing quote takes the rest of the line.
    if (i < n && line[i] == '"') {
      ++i;
      while (i < n && line[i] != '"') val += line[i++];
      if (i < n) ++i;
    } else {
      while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') val += line[i++];
    }
    if (!key.empty()) out.kv[key] = val;
  }
  return out;
}

// The first character fills the upper 32 bits, so the pairs (a, b) and (b, a) have separate
// entries.
uint64_t kern_key(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

}  // namespace

bool BitmapFont::parse(const std::string& text, std::string* error) {
  // Everything is gathered in a separate font and moved over only on success, so a failed parse
  // leaves this font as it was.
  BitmapFont f;
  bool has_common = false;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    // One past the end stops the loop after the last line, whether or not the text ends with a
    // newline.
    pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    FntLine l = parse_line(line);
    if (l.tag == "info") {
      // The size may be written as a negative number; only its magnitude counts.
      f._size = std::abs(l.num("size"));
    } else if (l.tag == "common") {
      has_common = true;
      f._line_height = std::max(0, l.num("lineHeight"));
      f._base = std::max(0, l.num("base"));
    } else if (l.tag == "page") {
      int id = l.num("id", -1);
      if (id < 0 || id > 255) continue;
      // Pages may come in any order; ids that were skipped keep an empty file name.
      if (size_t(id) >= f._page_files.size()) f._page_files.resize(size_t(id) + 1);
      f._page_files[size_t(id)] = l.str("file");
    } else if (l.tag == "char") {
      int id = l.num("id", -1);
      if (id < 0) continue;
      Glyph g;
      g.x = l.num("x");
      g.y = l.num("y");
      g.w = std::max(0, l.num("width"));
      g.h = std::max(0, l.num("height"));
      g.xoffset = l.num("xoffset");
      g.yoffset = l.num("yoffset");
      g.xadvance = l.num("xadvance");
      g.page = std::max(0, l.num("page"));
      f._glyphs[uint32_t(id)] = g;
    } else if (l.tag == "kerning") {
      int a = l.num("first", -1), b = l.num("second", -1);
      if (a >= 0 && b >= 0) f._kerning[kern_key(uint32_t(a), uint32_t(b))] = l.num("amount");
    }
  }
  if (!has_common) {
    if (error) *error = "no common line";
    return false;
  }
  if (f._glyphs.empty()) {
    if (error) *error = "no characters";
    return false;
  }
  if (f._line_height <= 0) {
    // Without a usable line height, the lowest glyph bottom is used, and at least 1. This has to
    // come before the size and base defaults, which copy it.
    int h = 0;
    for (auto& [cp, g] : f._glyphs) h = std::max(h, g.yoffset + g.h);
    f._line_height = std::max(1, h);
  }
  if (f._size <= 0) f._size = f._line_height;
  if (f._base <= 0) f._base = f._line_height;
  *this = std::move(f);
  return true;
}

bool BitmapFont::load(const std::string& path, gfx::TextureCache* cache, std::string* error) {
  std::string full = path;
  if (!full.empty() && full[0] != '/') full = res_path(path);
  std::string text;
  if (!read_text_file(full, text)) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  if (!parse(text, error)) return false;
  _pages.clear();
  if (cache) {
    std::string dir;
    size_t slash = path.rfind('/');
    // Page files are looked up beside the font: "fonts/a.fnt" gives "fonts/". The directory comes
    // from the path as given, not from the resolved one.
    if (slash != std::string::npos) dir = path.substr(0, slash + 1);
    // One entry is pushed per page, even for an empty name, so that a glyph's page number still
    // indexes _pages.
    for (const auto& file : _page_files) _pages.push_back(cache->load(file.empty() ? file : dir + file));
  }
  return true;
}

BitmapFont BitmapFont::load_or_builtin(const std::string& path, gfx::TextureCache* cache) {
  BitmapFont f;
  std::string err;
  if (f.load(path, cache, &err)) return f;
  log::warn("Font not usable, using the built-in font: " + path + " (" + err + ")");
  return builtin(cache);
}

int BitmapFont::scale_for(int size) const {
  if (_size <= 0 || size <= 0) return 1;
  // Rounds to the nearest whole scale, never below 1: for a font of size 8, 11 gives 1, 20 gives 3
  // and 3 gives 1.
  int s = int(std::floor(double(size) / _size + 0.5));
  return s < 1 ? 1 : s;
}

const Glyph* BitmapFont::glyph(uint32_t cp) const {
  auto it = _glyphs.find(cp);
  if (it != _glyphs.end()) return &it->second;
  // A newline must not turn into the "?" that stands in for other unknown characters, or it would
  // take up width.
  if (cp == '\n') return nullptr;
  it = _glyphs.find(uint32_t('?'));
  return it != _glyphs.end() ? &it->second : nullptr;
}

int BitmapFont::kerning(uint32_t a, uint32_t b) const {
  if (_kerning.empty()) return 0;
  auto it = _kerning.find(kern_key(a, b));
  return it == _kerning.end() ? 0 : it->second;
}

// Covers the half-open range from..to, which must lie within cps. Kerning counts only between two
// characters inside the range.
float BitmapFont::advance_of(const std::vector<uint32_t>& cps, size_t from, size_t to, int scale) const {
  float w = 0;
  for (size_t i = from; i < to; ++i) {
    const Glyph* g = glyph(cps[i]);
    if (!g) continue;
    w += float(g->xadvance * scale);
    if (i + 1 < to) w += float(kerning(cps[i], cps[i + 1]) * scale);
  }
  return w;
}

float BitmapFont::line_width(const std::string& s, int size) const {
  auto cps = utf8_decode(s);
  int scale = scale_for(size);
  float best = 0;
  size_t start = 0;
  for (size_t i = 0; i <= cps.size(); ++i) {
    // The end of the text closes the last line just as a newline would; the widest line wins.
    if (i == cps.size() || cps[i] == '\n') {
      best = std::max(best, advance_of(cps, start, i, scale));
      start = i + 1;
    }
  }
  return best;
}

Vec2 BitmapFont::measure(const std::string& s, int size) const {
  // Empty text still counts as one line, and a trailing newline adds another, which agrees with
  // what wrap returns.
  int lines = 1;
  for (char c : s)
    if (c == '\n') ++lines;
  return {line_width(s, size), float(lines * line_height(size))};
}

// Takes each newline-separated paragraph word by word, adding the spaces and the next word while
// they fit. If every character is 10 wide and width is 50, "aa bbb cc" gives three lines, because
// each joined pair would need 60.
std::vector<std::string> BitmapFont::wrap(const std::string& s, float width, int size) const {
  std::vector<std::string> out;
  auto cps = utf8_decode(s);
  int scale = scale_for(size);
  // Absorbs rounding in the summed widths, so a line that fits exactly is not broken.
  const float eps = 0.001f;
  auto adv = [&](uint32_t cp) {
    const Glyph* g = glyph(cp);
    return g ? float(g->xadvance * scale) : 0.0f;
  };
  size_t para = 0;
  for (;;) {
    size_t end = para;
    while (end < cps.size() && cps[end] != '\n') ++end;
    std::vector<uint32_t> line;
    float line_w = 0;
    size_t i = para;
    while (i < end) {
      // Spaces before the next word; dropped when the word starts a new line.
      size_t j = i;
      while (j < end && cps[j] == ' ') ++j;
      size_t k = j;
      while (k < end && cps[k] != ' ') ++k;
      if (j == end) break;  // trailing spaces are not drawn
      float spaces_w = float(j - i) * adv(' ');
      float word_w = advance_of(cps, j, k, scale);
      bool at_start = line.empty() && i == para;  // a paragraph's leading spaces stay
      if (!line.empty() && line_w + spaces_w + word_w > width + eps) {
        out.push_back(utf8_encode(line));
        line.clear();
        line_w = 0;
      } else if (!line.empty() || at_start) {
        line.insert(line.end(), cps.begin() + long(i), cps.begin() + long(j));
        line_w += spaces_w;
      }
      if (line_w + word_w <= width + eps) {
        line.insert(line.end(), cps.begin() + long(j), cps.begin() + long(k));
        line_w += word_w;
      } else {
        // A word wider than the line: as many characters as fit, at least one per line.
        for (size_t q = j; q < k; ++q) {
          float a = adv(cps[q]);
          if (!line.empty() && line_w + a > width + eps) {
            out.push_back(utf8_encode(line));
            line.clear();
            line_w = 0;
          }
          line.push_back(cps[q]);
          line_w += a;
        }
      }
      i = k;
    }
    // Also runs for an empty paragraph, so blank lines are kept.
    out.push_back(utf8_encode(line));
    if (end >= cps.size()) break;
    para = end + 1;
  }
  return out;
}

Vec2 BitmapFont::measure_wrapped(const std::string& s, float width, int size) const {
  auto lines = wrap(s, width, size);
  float w = 0;
  // The result is the widest line actually produced, which can be narrower than the limit.
  for (auto& l : lines) w = std::max(w, line_width(l, size));
  return {w, float(int(lines.size()) * line_height(size))};
}

// pen is the top-left of the line, as glyph offsets are added to it. Glyphs are appended, so the
// caller clears out when it wants only this line.
void BitmapFont::layout_line(const std::string& line, Vec2 pen, int size, std::vector<PlacedGlyph>& out) const {
  auto cps = utf8_decode(line);
  int scale = scale_for(size);
  float x = pen.x;
  for (size_t i = 0; i < cps.size(); ++i) {
    const Glyph* g = glyph(cps[i]);
    if (!g) continue;
    // A glyph without area, such as a typical space, yields no quad but still moves the pen.
    if (g->w > 0 && g->h > 0) {
      PlacedGlyph pg;
      pg.src = Rect2(float(g->x), float(g->y), float(g->w), float(g->h));
      pg.dst = Rect2(x + float(g->xoffset * scale), pen.y + float(g->yoffset * scale), float(g->w * scale),
                     float(g->h * scale));
      pg.page = g->page;
      out.push_back(pg);
    }
    x += float(g->xadvance * scale);
    if (i + 1 < cps.size()) x += float(kerning(cps[i], cps[i + 1]) * scale);
  }
}

void BitmapFont::draw_line(gfx::DrawList& list, const Transform2D& xf, Vec2 pen, const std::string& line, int size,
                           Color c, BlendMode blend) const {
  // Kept between calls to reuse its memory, hence the clear before each layout.
  thread_local std::vector<PlacedGlyph> glyphs;
  glyphs.clear();
  layout_line(line, pen, size, glyphs);
  for (const auto& g : glyphs) {
    gfx::TextureId tex = page_texture(g.page);
    if (tex == gfx::kNoTexture) continue;
    // Each corner is transformed on its own, so rotated or skewed text keeps its shape. The order
    // is top-left, top-right, bottom-right, bottom-left.
    Vec2 p0 = xform(xf, g.dst.pos), p1 = xform(xf, {g.dst.end().x, g.dst.pos.y});
    Vec2 p2 = xform(xf, g.dst.end()), p3 = xform(xf, {g.dst.pos.x, g.dst.end().y});
    const gfx::Vec2f corners[4] = {p0, p1, p2, p3};
    list.quad(tex, g.src, corners, c, blend);
  }
}

}  // namespace tw
