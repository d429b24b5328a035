#pragma once
// The player's character, vitals, sign-in facts, the "about you" answers with their editor,
// the world and the partner.
#include <string>

#include "core/json.hpp"
#include "ui/panels/game_panel.hpp"

namespace tw {

class ProfileForm;

class ProfilePanel : public GamePanel {
 public:
  static constexpr Vec2 MAX_SIZE{520, 320};
  static constexpr Vec2 PREVIEW_BOX{64, 84};
  static constexpr Vec2 PREVIEW_AT{32, 78};
  static constexpr float PREVIEW_SCALE = 3.0f;
  static constexpr const char* ADD_BIRTH_TEXT =
      "Add your date of birth: with your email and world name it lets you reset a forgotten password.";
  static constexpr const char* EDITOR_TEXT =
      "Your date of birth (with your email and world name) lets you reset a forgotten password.";
  static constexpr const char* NO_PARTNER_TEXT = "Not here yet. Share your invite code from Settings.";

  ProfilePanel();

  // "" for null, a Unix time as its UTC year-month-day, a text's first 10 characters.
  static std::string _date(const Json& value);
  // The first 8 characters and "…" when longer, else the whole id.
  static std::string short_id(const std::string& user_id);
  // The about text of stored profile details ({"birth_date", "gender"}).
  static std::string about_text(const Json& profile);
  // What "Signed in with" reads for a provider.
  static std::string provider_text(const std::string& provider, bool offline);

  // Replaces the body by the profile form.
  void _edit_about();
  // The editor's form and status line (null outside the editor).
  ProfileForm* form() const { return _form; }
  ui::Label* status_label() const { return _status; }

 protected:
  void setup() override;
  void build() override;

 private:
  void _top();
  void _account();
  void _world();
  void _save();

  ProfileForm* _form = nullptr;
  ui::Label* _status = nullptr;
};

}  // namespace tw
