#pragma once
// The sandbox file's text kept in pieces, one per entry of every table, so that a save
// serialises again only what a call changed, and reading another instance's write parses only
// the entries whose bytes differ from what this instance last wrote or read. The text is
// always exactly what dumping the whole database gives, with the format mark first.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/json.hpp"
#include "server/local_server.hpp"

namespace tw {

class SandboxText {
 public:
  // The file's format mark; a file without one is of format 1.
  static constexpr int64_t kFormat = 1;

  // The file's text for `db`. Entries outside `changed` are taken from the pieces kept since
  // the last write or read; without `changed` (or after forget) everything is serialised.
  std::string write(const Json& db, const LocalServer::Changes* changed);

  enum class Read { ok, damaged, newer };
  // A whole file into `db`, its format mark left out and whole-valued reals made integers.
  // Entries whose bytes match a kept piece keep their value from `db` (moved, not parsed
  // again). Anything but ok leaves `db` as it was; `why` says what was wrong, `format` holds
  // the mark read.
  Read read(std::string_view text, Json& db, std::string* why = nullptr, int64_t* format = nullptr);

  // The pieces no longer describe the database (it changed without a record of what).
  void forget();
  bool has_pieces() const { return _valid; }

  // `db` as one value with the format mark first: what write's text parses to.
  static Json with_format(const Json& db);

 private:
  struct Piece {
    std::string text;     // "key":value
    size_t value_at = 0;  // where the value starts in text
    std::string_view value() const { return std::string_view(text).substr(value_at); }
  };
  struct TableText {
    bool keyed = false;  // an object, kept key by key; otherwise whole
    Piece whole;
    std::unordered_map<std::string, Piece> keys;
  };
  static Piece piece_of(const std::string& key, const Json& value);
  Read read_whole(std::string_view text, Json& db, std::string* why, int64_t* format);

  std::unordered_map<std::string, TableText> _tables;
  bool _valid = false;
  size_t _last_size = 0;
};

}  // namespace tw
