/*
 * Owns an SDL window with a GLES2 context and turns SDL's event queue into engine input events.
 * open() brings up the video subsystem, the window and the context in that order; close() undoes
 * them in reverse and also serves the destructor and a failed open(). poll_events() translates
 * keys and modifiers through the two free functions and scales mouse positions by the sizes that
 * refresh_size() caches. The clipboard and text input need only SDL's video subsystem, not an open
 * window.
 */
#include "engine/platform/sdl_window.hpp"

#include <SDL.h>

#include <algorithm>

#include "core/log.hpp"
#include "engine/platform/spawn.hpp"

namespace tw::platform {

// The three range tests rely on Key listing its letters, Num1 to Num9 and F1 to F12 consecutively
// in SDL's order. SDL_SCANCODE_C lies 2 past SDL_SCANCODE_A, so it becomes Key::A + 2. Reordering
// those enumerators would silently remap the keyboard.
Key key_from_scancode(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Key(int(Key::A) + (sc - SDL_SCANCODE_A));
  // HID puts 1..9 before 0.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return Key(int(Key::Num1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return Key(int(Key::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_0: return Key::Num0;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN: return Key::Enter;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_INSERT: return Key::Insert;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_LGUI: return Key::LeftMeta;
    case SDL_SCANCODE_RGUI: return Key::RightMeta;
    case SDL_SCANCODE_MINUS: return Key::Minus;
    case SDL_SCANCODE_EQUALS: return Key::Equals;
    case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
    case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
    case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return Key::Apostrophe;
    case SDL_SCANCODE_GRAVE: return Key::Grave;
    case SDL_SCANCODE_COMMA: return Key::Comma;
    case SDL_SCANCODE_PERIOD: return Key::Period;
    case SDL_SCANCODE_SLASH: return Key::Slash;
    case SDL_SCANCODE_KP_ENTER: return Key::KpEnter;
    case SDL_SCANCODE_AC_BACK: return Key::AndroidBack;
    default: return Key::None;
  }
}

// Each KMOD mask tested here covers both the left and the right key, so either side sets the one
// engine bit. Lock states such as Caps Lock are dropped.
uint8_t mods_from_sdl(int m) {
  uint8_t out = ModNone;
  if (m & KMOD_SHIFT) out |= ModShift;
  if (m & KMOD_CTRL) out |= ModCtrl;
  if (m & KMOD_ALT) out |= ModAlt;
  if (m & KMOD_GUI) out |= ModMeta;
  return out;
}

SdlWindow::~SdlWindow() { close(); }

// A second call on an open window answers true and ignores the new options. Each failure path
// stores the SDL message before calling close(), whose own SDL calls could replace it.
bool SdlWindow::open(const WindowOptions& opts) {
  if (is_open()) return true;
  // On X11 a GLES context must come from EGL to match the GLES2 library we call into.
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  // The engine makes touches from the mouse itself; SDL's copies would double them.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The subsystem is started only when nobody else has done so. _video_owned remembers that, so
  // close() shuts down video only if this window started it.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      _error = std::string("SDL video: ") + SDL_GetError();
      return false;
    }
    _video_owned = true;
  }
  // The attributes must be set before the window is created, because SDL chooses the window's
  // pixel format from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // SDL treats the size as a minimum: zero requests no depth bits, though the driver may still
  // supply some.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  // With high DPI allowed the drawable can hold more pixels than the window has screen units,
  // which is why sx() and sy() exist.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (opts.resizable) flags |= SDL_WINDOW_RESIZABLE;
  SDL_Window* w = SDL_CreateWindow(opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(1, opts.width), std::max(1, opts.height), flags);
  if (!w) {
    _error = std::string("SDL window: ") + SDL_GetError();
    close();
    return false;
  }
  // Stored before the context is made, so that close() can destroy the window if the context
  // fails.
  _window = w;
  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  if (!ctx) {
    _error = std::string("GLES2 context: ") + SDL_GetError();
    close();
    return false;
  }
  _context = ctx;
  SDL_GL_MakeCurrent(w, ctx);
  // Needs _context set and current. The result is ignored: a driver that refuses vsync does not
  // stop the window from opening.
  set_vsync(opts.vsync);
  refresh_size();
  // Without this reset, a window reopened after a quit would report quit_requested() at once.
  _quit = false;
  return true;
}

// The context goes before the window it was made for. Pointers and the ownership flag are reset,
// so a repeated call releases nothing twice, and clearing _fingers frees the slots of fingers
// still held down.
void SdlWindow::close() {
  if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
  if (_window) SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
  _context = nullptr;
  _window = nullptr;
  _fingers.clear();
  if (_video_owned) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    _video_owned = false;
  }
}

// False means there is no context yet or the driver refused. An interval of -1 lets a late frame
// swap at once instead of waiting for the next refresh; drivers without it fall back to 1.
bool SdlWindow::set_vsync(bool on) {
  if (!_context) return false;
  if (!on) return SDL_GL_SetSwapInterval(0) == 0;
  // Adaptive first, then plain vsync.
  return SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
}

// Mouse events arrive in window units while the engine works in drawable pixels, so both sizes are
// cached together. Updating only one would skew every scaled mouse position.
void SdlWindow::refresh_size() {
  auto* w = static_cast<SDL_Window*>(_window);
  if (!w) return;
  SDL_GetWindowSize(w, &_win_w, &_win_h);
  SDL_GL_GetDrawableSize(w, &_draw_w, &_draw_h);
}

// A 1280-unit window with a 2560-pixel drawable gives 2.0, so a mouse x of 100 becomes pixel 200.
// The factor is 1 while the width is still zero, which avoids a division by zero.
float SdlWindow::sx() const { return _win_w > 0 ? float(_draw_w) / float(_win_w) : 1.0f; }
float SdlWindow::sy() const { return _win_h > 0 ? float(_draw_h) / float(_win_h) : 1.0f; }

std::string SdlWindow::driver() const {
  const char* d = _window ? SDL_GetCurrentVideoDriver() : nullptr;
  return d ? d : "";
}

void SdlWindow::swap() {
  if (_window) SDL_GL_SwapWindow(static_cast<SDL_Window*>(_window));
}

void SdlWindow::set_title(const std::string& title) {
  if (_window) SDL_SetWindowTitle(static_cast<SDL_Window*>(_window), title.c_str());
}

// Reaping here, once per pump, collects the programs that start_copy() launched after they end.
void SdlWindow::poll_events(std::vector<InputEvent>& out) {
  reap_children();
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    InputEvent e;
    switch (ev.type) {
      case SDL_QUIT:
        _quit = true;
        out.push_back(InputEvent::of(InputEvent::Type::Quit));
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        out.push_back(InputEvent::of(InputEvent::Type::AppPause));
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        out.push_back(InputEvent::of(InputEvent::Type::AppResume));
        break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          // SIZE_CHANGED follows any size change and RESIZED only one from outside the program, so
          // a user's resize can report the same size twice.
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            refresh_size();
            out.push_back(InputEvent::resize(Vec2(float(_draw_w), float(_draw_h))));
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.push_back(InputEvent::of(InputEvent::Type::FocusGained));
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            out.push_back(InputEvent::of(InputEvent::Type::FocusLost));
            break;
          // SDL also queues SDL_QUIT when the last window closes, so one click can append two Quit
          // events. _quit stays set until the next successful open().
          case SDL_WINDOWEVENT_CLOSE:
            _quit = true;
            out.push_back(InputEvent::of(InputEvent::Type::Quit));
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        Key k = key_from_scancode(ev.key.keysym.scancode);
        // Presses and releases pass through the same mapping, so an unmapped key yields neither.
        if (k == Key::None) break;
        uint8_t mods = mods_from_sdl(ev.key.keysym.mod);
        out.push_back(ev.type == SDL_KEYDOWN ? InputEvent::key_down(k, mods, ev.key.repeat != 0)
                                             : InputEvent::key_up(k, mods));
        break;
      }
      case SDL_TEXTINPUT:
        if (ev.text.text[0]) out.push_back(InputEvent::text_input(ev.text.text));
        break;
      case SDL_MOUSEMOTION:
        // Motion that SDL derives from a touch carries this id. It is dropped because the finger
        // events already report that touch.
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        e = InputEvent::mouse(InputEvent::Type::MouseMove, Vec2(ev.motion.x * sx(), ev.motion.y * sy()));
        e.relative = Vec2(ev.motion.xrel * sx(), ev.motion.yrel * sy());
        out.push_back(e);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (ev.button.which == SDL_TOUCH_MOUSEID) break;
        MouseButton b = ev.button.button == SDL_BUTTON_LEFT     ? MouseButton::Left
                        : ev.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                        : ev.button.button == SDL_BUTTON_RIGHT  ? MouseButton::Right
                                                                : MouseButton::None;
        // Extra buttons, such as the side ones, produce no event.
        if (b == MouseButton::None) break;
        out.push_back(InputEvent::mouse(ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseDown
                                                                       : InputEvent::Type::MouseUp,
                                        Vec2(ev.button.x * sx(), ev.button.y * sy()), b));
        break;
      }
      case SDL_MOUSEWHEEL: {
        if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
        int mx = 0, my = 0;
        // The pointer position is asked for separately, in window units, and scaled like any other
        // mouse position.
        SDL_GetMouseState(&mx, &my);
        float dy = float(ev.wheel.y), dx = float(ev.wheel.x);
        // With flipped (natural) scrolling SDL reports both axes negated; negating them again
        // restores the usual signs.
        if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
          dx = -dx;
          dy = -dy;
        }
        // The button tells only the vertical direction. A purely sideways step has dy 0 and gets
        // MouseButton::None, while its amount still travels in e.wheel.
        e = InputEvent::mouse(InputEvent::Type::MouseWheel, Vec2(mx * sx(), my * sy()),
                              dy > 0 ? MouseButton::WheelUp : dy < 0 ? MouseButton::WheelDown : MouseButton::None);
        e.wheel = Vec2(dx, dy);
        out.push_back(e);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        // SDL gives finger positions as fractions of the window, so they are multiplied by the
        // drawable size and not by sx(): 0.25 across a 1280-pixel drawable is pixel 320.
        const Vec2 p(ev.tfinger.x * float(_draw_w), ev.tfinger.y * float(_draw_h));
        const Vec2 rel(ev.tfinger.dx * float(_draw_w), ev.tfinger.dy * float(_draw_h));
        const int64_t id = int64_t(ev.tfinger.fingerId);
        int idx = -1;
        InputEvent::Type t = InputEvent::Type::TouchMove;
        if (ev.type == SDL_FINGERDOWN) {
          idx = _fingers.press(id);
          t = InputEvent::Type::TouchDown;
        } else if (ev.type == SDL_FINGERUP) {
          idx = _fingers.release(id);
          t = InputEvent::Type::TouchUp;
        } else {
          idx = _fingers.find(id);
        }
        if (idx < 0) break;  // a finger we never saw go down
        out.push_back(InputEvent::touch(t, idx, p, rel));
        break;
      }
      default:
        break;
    }
  }
}

std::string SdlWindow::clipboard_get() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return DeviceServices::clipboard_get();
  char* text = SDL_GetClipboardText();
  std::string s = text ? text : "";
  // SDL allocated the text, so SDL must free it, after the copy into s.
  SDL_free(text);
  return s;
}

// The base class takes the text when video is down or when SDL refuses it.
void SdlWindow::clipboard_set(const std::string& text) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_SetClipboardText(text.c_str()) != 0)
    DeviceServices::clipboard_set(text);
}

void SdlWindow::set_text_input(bool on) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

bool SdlWindow::open_url(const std::string& url) {
  if (url.empty()) return false;
  // Success means that the system accepted the request, not that a page was shown.
  return SDL_OpenURL(url.c_str()) == 0;
}

// True means only that the process started. Where own_executable() is empty, spawn_program()
// answers -1 and this returns false.
bool SdlWindow::start_copy(const std::vector<std::string>& args) {
  return spawn_program(own_executable(), args) > 0;
}

}  // namespace tw::platform
