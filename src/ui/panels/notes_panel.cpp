/*
 * Lets the player write a note and lists the latest ones from the world's event feed. build()
 * makes the text box and the rows; _send() reads the box, tidies the text and sends it as an
 * action, refreshing after success. The static helpers turn raw text, feed and time values into
 * what is shown or sent and touch no panel state.
 */
#include "ui/panels/notes_panel.hpp"

#include <ctime>

#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "server/text.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "ui/widgets/text_edit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {
constexpr int64_t DEFAULT_MAX_LENGTH = 200;
constexpr float BOX_MIN_HEIGHT = 60.0f;

// One source for the limit, so the hint under the box and the cut in _send() agree.
int64_t max_length(const GameServices* s) {
  return s && s->data ? s->data->cfg("notes.max_length", DEFAULT_MAX_LENGTH) : DEFAULT_MAX_LENGTH;
}
}  // namespace

NotesPanel::NotesPanel() : GamePanel("NotesPanel") {}

// Trimming comes before cutting, so leading blanks don't use up the allowance.
std::string NotesPanel::note_text(const std::string& typed, size_t max_chars) {
  return text::cut(text::trim(typed), max_chars);
}

Json NotesPanel::newest_notes(const Json& feed) {
  Json out = Json::array();
  if (!feed.is_array()) return out;
  // Walks from the back, where the feed's latest events are, and stops at the cap. Other kinds of
  // event are passed over without counting towards it.
  for (auto it = feed.rbegin(); it != feed.rend() && out.size() < MAX_SHOWN; ++it)
    if (jstr(*it, "kind") == "note") out.push_back(*it);
  return out;
}

std::string NotesPanel::when(const Json& created_at) {
  // An ISO 8601 text is cut after the minutes; Unix seconds are written the same way.
  if (created_at.is_string()) {
    // "2024-05-01T18:30:45Z" becomes "2024-05-01 18:30". A shorter text is kept whole, and the
    // length check guards the look at position 10.
    std::string t = created_at.get<std::string>().substr(0, 16);
    if (t.size() > 10 && t[10] == 'T') t[10] = ' ';
    return t;
  }
  if (!created_at.is_number()) return "";
  const std::time_t secs = static_cast<std::time_t>(created_at.get<double>());
  std::tm parts{};
  if (!gmtime_r(&secs, &parts)) return "";
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &parts);
  return buf;
}

void NotesPanel::setup() {
  title_text = "Mailbox";
  title_icon = "note";
}

void NotesPanel::build() {
  GameServices* s = panel_tools::services(*this);
  const World* w = s ? s->world : nullptr;
  auto box = std::make_unique<TextEdit>("NoteEdit");
  box->set_placeholder(fill("Write a little note for %s...", {w ? w->partner_name() : std::string("Your partner")}));
  box->set_custom_minimum_size({0, BOX_MIN_HEIGHT});
  box->set_h_size_flags(SizeExpandFill);
  // The body owns the box and edit only points to it, so each build must set it anew.
  edit = body->add(std::move(box));

  auto* line = body->add(UIKit::hbox());
  line->add(UIKit::label(fill("Up to %d characters", {max_length(s)}), "SmallLabel"))->set_v_size_flags(SizeShrinkCenter);
  line->add(UIKit::spacer());
  line->add(UIKit::button("Send", [this] { _send(); }, "PrimaryButton", "heart"))->set_name("Send");

  const Json notes = newest_notes(w ? w->feed() : Json::array());
  if (notes.empty()) body->add(UIKit::label("No notes yet.", "SmallLabel"))->set_name("NoNotes");
  for (const Json& n : notes) {
    const std::string writer = w ? w->member_name(jget(n, "actor_id")) : std::string("Someone");
    row(UIKit::ui_icon("note"), jstr(jobj(n, "payload"), "text"),
        fill("%s  •  %s", {writer, when(jget(n, "created_at"))}));
  }
}

void NotesPanel::_send() {
  GameServices* s = panel_tools::services(*this);
  if (!edit || !s) return;
  const std::string note = note_text(edit->text(), size_t(max_length(s)));
  // A note of nothing but blanks is empty after trimming and is dropped without a message.
  if (note.empty()) return;
  Json payload = Json::object();
  payload["text"] = note;
  panel_tools::act<NotesPanel>(*this, "note", payload, [](NotesPanel& p, const Json& answer) {
    if (!jbool(answer, "ok")) return;
    if (GameServices* sv = panel_tools::services(p)) sv->ui().success("Note sent.", "heart");
    // Reached only after success; when the note is refused the callback has already returned, and
    // the typed text is left alone.
    p.refresh();
  });
}

}  // namespace tw
