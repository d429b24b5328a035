#pragma once
// The mailbox: writing a short note to the partner and the newest notes the two left.
#include <string>

#include "core/json.hpp"
#include "ui/panels/game_panel.hpp"

namespace tw {

class World;

class NotesPanel : public GamePanel {
 public:
  static constexpr size_t MAX_SHOWN = 20;

  NotesPanel();

  // The typed text without surrounding blanks, cut to max_chars characters.
  static std::string note_text(const std::string& typed, size_t max_chars);
  // The feed's notes, newest first, at most MAX_SHOWN.
  static Json newest_notes(const Json& feed);
  // "YYYY-MM-DD HH:MM" of the event's creation time in UTC.
  static std::string when(const Json& created_at);

  ui::TextEdit* edit = nullptr;

 protected:
  void setup() override;
  void build() override;

 private:
  void _send();
};

}  // namespace tw
