/*
 * Turns the sandbox database into text and back, reusing what did not change since the last write
 * or read. _tables holds a text piece for each entry of each object table, and one for each other
 * top-level value. write() dumps again just the entries named as changed and joins the rest from
 * pieces. read() scans the file for value spans, moves the old value over from db where the bytes
 * equal a piece, and parses the others. Anything the scan cannot handle goes to read_whole(),
 * which drops the pieces; the next write() builds them again.
 */
#include "networking/sandbox_text.hpp"

#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "networking/local_backend.hpp"

namespace tw {

namespace {

// Never throws on odd text: a bad UTF-8 sequence is replaced rather than failing the write.
std::string to_text(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

constexpr const char kFormatKey[] = "format";

// ---- a fast scan of the file's two outer levels: where each entry's value lies. Values are
// skipped, not checked: a value whose bytes are not those of a kept piece is parsed, and a
// kept piece is valid JSON.

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_space(std::string_view t, size_t& i) {
  while (i < t.size() && is_space(t[i])) ++i;
}

// t[i] is the opening quote; ends past the closing one.
bool skip_string(std::string_view t, size_t& i) {
  for (++i; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '"') {
      ++i;
      return true;
    }
    // The character after a backslash is stepped over, so the \" in "a\"b" does not end the
    // string.
    if (c == '\\') ++i;
  }
  return false;
}

bool skip_value(std::string_view t, size_t& i) {
  if (i >= t.size()) return false;
  const char c = t[i];
  if (c == '"') return skip_string(t, i);
  // One depth counts both bracket kinds, so [1} passes here; such a span equals no kept piece and
  // the parser then refuses it. Strings are skipped whole, so a brace inside one does not count.
  if (c == '{' || c == '[') {
    size_t depth = 0;
    while (i < t.size()) {
      const char d = t[i];
      if (d == '"') {
        if (!skip_string(t, i)) return false;
        continue;
      }
      if (d == '{' || d == '[') {
        ++depth;
      } else if (d == '}' || d == ']') {
        if (--depth == 0) {
          ++i;
          return true;
        }
      }
      ++i;
    }
    return false;
  }
  const size_t from = i;
  while (i < t.size() && !is_space(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
  return i > from;
}

// A key's text with its quotes; plain keys are taken as they stand, others decoded by the parser.
bool decode_key(std::string_view raw, std::string& key) {
  bool plain = true;
  for (size_t i = 1; plain && i + 1 < raw.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    plain = c >= 0x20 && c < 0x80 && c != '\\';
  }
  if (plain) {
    key.assign(raw.substr(1, raw.size() - 2));
    return true;
  }
  Json v;
  if (!parse_stored_json(raw, v) || !v.is_string()) return false;
  key = v.get<std::string>();
  return true;
}

// value is a view into the scanned text and is valid only as long as that text; key is a decoded
// copy.
struct Member {
  std::string key;
  std::string_view value;
  bool keyed = false;  // an object whose members are in `members`
  std::vector<Member> members;
};

// The members of the object at t[i] (which is '{'), each value's span, one level deep or two.
bool scan_object(std::string_view t, size_t& i, std::vector<Member>& out, bool inner_too) {
  ++i;
  skip_space(t, i);
  if (i < t.size() && t[i] == '}') {
    ++i;
    return true;
  }
  while (i < t.size()) {
    if (t[i] != '"') return false;
    const size_t key_from = i;
    if (!skip_string(t, i)) return false;
    Member m;
    if (!decode_key(t.substr(key_from, i - key_from), m.key)) return false;
    skip_space(t, i);
    if (i >= t.size() || t[i] != ':') return false;
    ++i;
    skip_space(t, i);
    const size_t value_from = i;
    if (inner_too && i < t.size() && t[i] == '{') {
      m.keyed = true;
      if (!scan_object(t, i, m.members, false)) return false;
    } else if (!skip_value(t, i)) {
      return false;
    }
    m.value = t.substr(value_from, i - value_from);
    out.push_back(std::move(m));
    skip_space(t, i);
    if (i >= t.size()) return false;
    if (t[i] == '}') {
      ++i;
      return true;
    }
    if (t[i] != ',') return false;
    ++i;
    skip_space(t, i);
  }
  return false;
}

// The views point at the members' own keys, which do not move meanwhile. A duplicate sends the
// file to read_whole(), leaving the choice of value to the parser; read() itself appends entries
// without looking for an equal key.
bool unique_keys(const std::vector<Member>& members) {
  std::unordered_set<std::string_view> seen;
  seen.reserve(members.size());
  for (const Member& m : members)
    if (!seen.insert(m.key).second) return false;
  return true;
}

// Missing or 1: readable; a larger whole number: a newer format; anything else: damaged.
SandboxText::Read check_format(const Json* mark, int64_t* format) {
  if (format) *format = SandboxText::kFormat;
  if (!mark) return SandboxText::Read::ok;
  if (!mark->is_number()) return SandboxText::Read::damaged;
  const double v = mark->get<double>();
  // 1 and 1.0 pass; 0, 1.5 and a value that is not finite count as damaged.
  if (!std::isfinite(v) || v != std::floor(v) || v < 1) return SandboxText::Read::damaged;
  // Above 9e18 the number is capped, since converting a double outside the int64_t range is
  // undefined.
  if (format) *format = v > 9e18 ? INT64_MAX : static_cast<int64_t>(v);
  return v > static_cast<double>(SandboxText::kFormat) ? SandboxText::Read::newer : SandboxText::Read::ok;
}

}  // namespace

Json SandboxText::with_format(const Json& db) {
  Json out = Json::object();
  out[kFormatKey] = kFormat;
  for (auto it = db.begin(); it != db.end(); ++it)
    if (it.key() != kFormatKey) out[it.key()] = it.value();
  return out;
}

// Made from the value, not from a file's bytes: a piece is always what a dump gives.
SandboxText::Piece SandboxText::piece_of(const std::string& key, const Json& value) {
  Piece p;
  p.text = to_text(Json(key));
  p.text += ':';
  // For key a and value 12 the text is "a":12 and value_at is 4, the offset where the value
  // starts.
  p.value_at = p.text.size();
  p.text += to_text(value);
  return p;
}

// With _valid false the next write() dumps everything and the next read() parses the whole file.
void SandboxText::forget() {
  _valid = false;
  _tables.clear();
}

// Without `changed`, or after forget(), every piece is made anew. Otherwise an entry that
// `changed` does not name is copied from its old text without a look at its value, so a caller
// that alters db must name each altered entry.
std::string SandboxText::write(const Json& db, const LocalServer::Changes* changed) {
  std::string out;
  out.reserve(_last_size + 4096);
  // The mark opens the object, so each table after it can start with a comma: {"a":{"x":1},"b":2}
  // becomes the mark followed by ,"a":{"x":1},"b":2 and the closing brace.
  out += "{\"format\":";
  out += std::to_string(kFormat);
  std::unordered_map<std::string, TableText> tables;
  tables.reserve(_tables.size() + 2);
  for (auto it = db.begin(); it != db.end(); ++it) {
    const std::string& name = it.key();
    if (name == kFormatKey) continue;
    const Json& value = it.value();
    TableText before;
    if (_valid) {
      auto found = _tables.find(name);
      // Pieces are moved, not copied, out of _tables, which is replaced as a whole at the end. A
      // table or entry missing from db thus loses its piece.
      if (found != _tables.end()) before = std::move(found->second);
    }
    const bool all = !_valid || !changed || changed->everything || changed->tables.count(name);
    const std::set<std::string>* keys = nullptr;
    if (changed) {
      auto k = changed->keys.find(name);
      if (k != changed->keys.end()) keys = &k->second;
    }
    TableText now;
    if (value.is_object()) {
      now.keyed = true;
      now.keys.reserve(value.size());
      const bool reuse = !all && before.keyed;
      out += ',';
      out += to_text(Json(name));
      out += ":{";
      bool first = true;
      for (auto m = value.begin(); m != value.end(); ++m) {
        if (!first) out += ',';
        first = false;
        auto kept = before.keys.end();
        if (reuse && !(keys && keys->count(m.key()))) kept = before.keys.find(m.key());
        Piece piece = kept != before.keys.end() ? std::move(kept->second) : piece_of(m.key(), m.value());
        out += piece.text;
        now.keys.emplace(m.key(), std::move(piece));
      }
      out += '}';
    } else {
      const bool reuse = !all && !before.keyed && !before.whole.text.empty();
      now.whole = reuse ? std::move(before.whole) : piece_of(name, value);
      out += ',';
      out += now.whole.text;
    }
    tables.emplace(name, std::move(now));
  }
  out += '}';
  _tables = std::move(tables);
  _valid = true;
  _last_size = out.size();
  return out;
}

// db is assigned only on success, so a damaged or newer file leaves the caller's value as it was.
// No pieces are made here: until a write() the following reads come this way too.
SandboxText::Read SandboxText::read_whole(std::string_view text, Json& db, std::string* why, int64_t* format) {
  forget();
  Json parsed;
  if (!parse_stored_json(text, parsed, why) || !parsed.is_object()) {
    if (why && why->empty()) *why = "not a dictionary";
    return Read::damaged;
  }
  auto mark = parsed.find(kFormatKey);
  const Read r = check_format(mark == parsed.end() ? nullptr : &*mark, format);
  if (r != Read::ok) {
    if (why && r == Read::damaged) *why = "the format mark is not a whole number";
    return r;
  }
  if (mark != parsed.end()) parsed.erase(kFormatKey);
  LocalBackend::fix_ints(parsed);
  db = std::move(parsed);
  return Read::ok;
}

// db must still hold the values the pieces were made from, because a match on bytes takes the
// value from db without parsing the file's.
SandboxText::Read SandboxText::read(std::string_view text, Json& db, std::string* why, int64_t* format) {
  if (!_valid || !db.is_object()) return read_whole(text, db, why, format);
  std::vector<Member> top;
  size_t i = 0;
  skip_space(text, i);
  if (i >= text.size() || text[i] != '{' || !scan_object(text, i, top, true)) return read_whole(text, db, why, format);
  skip_space(text, i);
  if (i != text.size() || !unique_keys(top)) return read_whole(text, db, why, format);
  for (const Member& m : top)
    if (m.keyed && !unique_keys(m.members)) return read_whole(text, db, why, format);

  // First decide and parse everything, so that damage found half-way leaves `db` whole.
  struct Slot {
    Json* kept = nullptr;  // a value of `db` to move over
    Json parsed;           // or the value read from the file
    Piece piece;
    bool have_piece = false;
  };
  auto parse_span = [](std::string_view span, Json& out) {
    if (!parse_stored_json(span, out)) return false;
    LocalBackend::fix_ints(out);
    return true;
  };
  std::vector<std::vector<Slot>> slots(top.size());
  std::vector<Slot> wholes(top.size());
  const Json* mark = nullptr;
  Json mark_value;
  for (size_t t = 0; t < top.size(); ++t) {
    const Member& m = top[t];
    if (m.key == kFormatKey) {
      if (!parse_stored_json(m.value, mark_value)) return read_whole(text, db, why, format);
      mark = &mark_value;
      continue;
    }
    auto table_it = db.find(m.key);
    Json* old = table_it == db.end() ? nullptr : &*table_it;
    auto text_it = _tables.find(m.key);
    TableText* kept = text_it == _tables.end() ? nullptr : &text_it->second;
    if (m.keyed) {
      // This stays empty unless the pieces and the old value are both object tables, so a
      // non-empty index also means kept is not null.
      std::unordered_map<std::string_view, Json*> index;
      if (kept && kept->keyed && old && old->is_object()) {
        index.reserve(old->size());
        for (auto e = old->begin(); e != old->end(); ++e) index.emplace(e.key(), &e.value());
      }
      std::vector<Slot>& row = slots[t];
      row.resize(m.members.size());
      for (size_t k = 0; k < m.members.size(); ++k) {
        const Member& e = m.members[k];
        Slot& s = row[k];
        if (!index.empty()) {
          auto p = kept->keys.find(e.key);
          auto v = index.find(e.key);
          // The comparison is on exact bytes. [1,2] matches its piece; [1, 2] does not and is
          // parsed, which costs time but gives the same value.
          if (p != kept->keys.end() && v != index.end() && p->second.value() == e.value) {
            s.kept = v->second;
            // Moving the piece spoils _tables, but the failures that follow all reach forget(),
            // directly or through read_whole().
            s.piece = std::move(p->second);
            s.have_piece = true;
            continue;
          }
        }
        if (!parse_span(e.value, s.parsed)) return read_whole(text, db, why, format);
        // The piece comes from the value as fixed, not from the file's bytes, so a later write()
        // puts out the same text whatever spacing the file had.
        s.piece = piece_of(e.key, s.parsed);
        s.have_piece = true;
      }
    } else {
      Slot& s = wholes[t];
      if (kept && !kept->keyed && old && kept->whole.value() == m.value) {
        s.kept = old;
        s.piece = std::move(kept->whole);
      } else {
        if (!parse_span(m.value, s.parsed)) return read_whole(text, db, why, format);
        s.piece = piece_of(m.key, s.parsed);
      }
      s.have_piece = true;
    }
  }
  const Read r = check_format(mark, format);
  if (r != Read::ok) {
    // The pieces moved into slots are lost: nothing is kept that could be wrong.
    forget();
    if (why && r == Read::damaged) *why = "the format mark is not a whole number";
    return r;
  }

  // From here on there is no failure return, so values may be moved out of db. The kept pointers
  // stay valid because db itself is not resized before it is replaced.
  Json fresh = Json::object();
  Json::object_t& fresh_top = fresh.get_ref<Json::object_t&>();
  fresh_top.reserve(top.size());
  std::unordered_map<std::string, TableText> tables;
  tables.reserve(top.size());
  for (size_t t = 0; t < top.size(); ++t) {
    const Member& m = top[t];
    if (m.key == kFormatKey) continue;
    TableText now;
    if (m.keyed) {
      now.keyed = true;
      Json table = Json::object();
      Json::object_t& entries = table.get_ref<Json::object_t&>();
      entries.reserve(m.members.size());
      now.keys.reserve(m.members.size());
      for (size_t k = 0; k < m.members.size(); ++k) {
        Slot& s = slots[t][k];
        // emplace_back adds without looking for an equal key and keeps the file's order;
        // unique_keys has already ruled out duplicates.
        entries.emplace_back(m.members[k].key, s.kept ? std::move(*s.kept) : std::move(s.parsed));
        now.keys.emplace(m.members[k].key, std::move(s.piece));
      }
      fresh_top.emplace_back(m.key, std::move(table));
    } else {
      Slot& s = wholes[t];
      fresh_top.emplace_back(m.key, s.kept ? std::move(*s.kept) : std::move(s.parsed));
      now.whole = std::move(s.piece);
    }
    tables.emplace(m.key, std::move(now));
  }
  db = std::move(fresh);
  _tables = std::move(tables);
  _valid = true;
  _last_size = text.size();
  return Read::ok;
}

}  // namespace tw
