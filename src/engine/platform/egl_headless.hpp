#pragma once
// A GLES2 context with no window and no display server: EGL surfaceless on Mesa, else a
// pbuffer on the default display. Tests and CI draw through it off-screen.
#include <string>

namespace tw::platform {

class HeadlessGl {
 public:
  HeadlessGl() = default;
  ~HeadlessGl();
  HeadlessGl(const HeadlessGl&) = delete;
  HeadlessGl& operator=(const HeadlessGl&) = delete;

  // Creates the context and makes it current. False (with error()) when EGL is absent.
  bool create();
  bool ok() const { return _context != nullptr; }
  bool make_current();
  void destroy();
  const std::string& error() const { return _error; }
  // "surfaceless" or "pbuffer".
  const std::string& mode() const { return _mode; }

 private:
  bool try_display(void* display, bool surfaceless);

  void* _display = nullptr;
  void* _context = nullptr;
  void* _surface = nullptr;
  std::string _error;
  std::string _mode;
};

}  // namespace tw::platform
