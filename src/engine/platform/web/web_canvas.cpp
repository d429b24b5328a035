/*
 * Runs a WebGL canvas in the browser and turns DOM events into engine input events. open() makes
 * the context and registers the listeners, which pass through small static callbacks to the on_
 * methods. Those queue events in _events as the browser delivers them, and poll_events() hands the
 * queue over. fit() keeps the canvas size and the pixel ratio that to_pixels() uses in step with
 * the page. Clipboard, on-screen keyboard, vibration and sound go through calls to the page.
 */
#include "engine/platform/web/web_canvas.hpp"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "core/web_platform.hpp"
#include "engine/platform/dom_keys.hpp"
#include "engine/platform/web/web_page.hpp"

namespace tw::platform {

namespace {

uint8_t mods_of(bool shift, bool ctrl, bool alt, bool meta) {
  return uint8_t((shift ? ModShift : 0) | (ctrl ? ModCtrl : 0) | (alt ? ModAlt : 0) | (meta ? ModMeta : 0));
}

// One Unicode character (what a printable key types), not a key name such as "Enter".
bool one_character(const char* key) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(key);
  if (!s[0]) return false;
  // The top bits of the first byte give the UTF-8 length. For "é" (C3 A9), C3 >> 5 is 6, so two
  // bytes are expected. "Enter" starts as a one-byte character, but its next byte is not the
  // terminator, so the last test rejects it.
  int len = s[0] < 0x80 ? 1 : (s[0] >> 5) == 6 ? 2 : (s[0] >> 4) == 14 ? 3 : (s[0] >> 3) == 30 ? 4 : 0;
  if (len == 0) return false;
  // Continuation bytes start with the bits 10. A string that ends early has a zero byte here and
  // fails, so the loop does not run past the terminator.
  for (int i = 1; i < len; ++i)
    if ((s[i] >> 6) != 2) return false;
  return s[len] == 0 && !(len == 1 && s[0] < 0x20);
}

// self is the WebCanvas passed at registration. The returned flag tells Emscripten whether to
// cancel the browser's default action.
EM_BOOL key_cb(int type, const EmscriptenKeyboardEvent* e, void* self) {
  return static_cast<WebCanvas*>(self)->on_key(type, e);
}
EM_BOOL mouse_cb(int type, const EmscriptenMouseEvent* e, void* self) {
  return static_cast<WebCanvas*>(self)->on_mouse(type, e);
}
EM_BOOL wheel_cb(int, const EmscriptenWheelEvent* e, void* self) { return static_cast<WebCanvas*>(self)->on_wheel(e); }
EM_BOOL touch_cb(int type, const EmscriptenTouchEvent* e, void* self) {
  return static_cast<WebCanvas*>(self)->on_touch(type, e);
}
EM_BOOL resize_cb(int, const EmscriptenUiEvent*, void* self) {
  static_cast<WebCanvas*>(self)->on_resize();
  return EM_FALSE;
}
// Focus and blur share this callback; the event type tells them apart.
EM_BOOL focus_cb(int type, const EmscriptenFocusEvent*, void* self) {
  static_cast<WebCanvas*>(self)->on_focus(type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}
EM_BOOL visibility_cb(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
  static_cast<WebCanvas*>(self)->on_visibility(e->hidden);
  return EM_FALSE;
}

}  // namespace

// The page is held by reference and must outlive the canvas.
WebCanvas::WebCanvas(BrowserPage& page, std::string selector) : _page(page), _selector(std::move(selector)) {}

// The listeners hold a raw pointer to this object, so they must go before it does. The call
// removes every listener registered through Emscripten's HTML5 interface, not just this canvas's.
WebCanvas::~WebCanvas() {
  emscripten_html5_remove_all_event_listeners();
  if (_context) emscripten_webgl_destroy_context(_context);
}

bool WebCanvas::open() {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  // An opaque canvas keeps alpha values written while drawing from letting the page show through.
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_FALSE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;
  attrs.premultipliedAlpha = EM_FALSE;
  // The drawn pixels survive after the browser has shown them; otherwise WebGL may clear the
  // buffer between frames.
  attrs.preserveDrawingBuffer = EM_TRUE;
  // WebGL 1 is the browser's counterpart of GLES2.
  attrs.majorVersion = 1;
  attrs.minorVersion = 0;
  _context = emscripten_webgl_create_context(_selector.c_str(), &attrs);
  // Emscripten reports failure as zero or a negative number. Storing 0 keeps the destructor from
  // destroying a context that was never made.
  if (_context <= 0) {
    _error = "this browser gives no WebGL context";
    _context = 0;
    return false;
  }
  emscripten_webgl_make_context_current(_context);

  const char* win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  const char* canvas = _selector.c_str();
  // Listening on the window means that keys arrive without the canvas having focus. EM_TRUE asks
  // for the capture phase, before the page's inner elements see the event.
  emscripten_set_keydown_callback(win, this, EM_TRUE, key_cb);
  emscripten_set_keyup_callback(win, this, EM_TRUE, key_cb);
  emscripten_set_mousedown_callback(canvas, this, EM_TRUE, mouse_cb);
  // Releases and moves are heard on the window, so a drag that leaves the canvas still ends.
  emscripten_set_mouseup_callback(win, this, EM_TRUE, mouse_cb);
  emscripten_set_mousemove_callback(win, this, EM_TRUE, mouse_cb);
  emscripten_set_wheel_callback(canvas, this, EM_TRUE, wheel_cb);
  emscripten_set_touchstart_callback(canvas, this, EM_TRUE, touch_cb);
  emscripten_set_touchmove_callback(canvas, this, EM_TRUE, touch_cb);
  emscripten_set_touchend_callback(canvas, this, EM_TRUE, touch_cb);
  // A cancelled touch takes the same path as a lifted one, so its finger is released too.
  emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, touch_cb);
  emscripten_set_resize_callback(win, this, EM_FALSE, resize_cb);
  emscripten_set_focus_callback(win, this, EM_FALSE, focus_cb);
  emscripten_set_blur_callback(win, this, EM_FALSE, focus_cb);
  emscripten_set_visibilitychange_callback(this, EM_FALSE, visibility_cb);
  // Text typed on a handheld's on-screen keyboard arrives through the page's hidden text field.
  int text_id = _page.add_callback(
      [this](const Json& text) {
        if (text.is_string()) on_text(text.get<std::string>());
      },
      true);
  (void)_page.eval_call(page_call("listenText", {std::to_string(text_id)}));
  // Comes last, so a size that differs from the stored one is queued as a resize for the first
  // poll_events().
  fit();
  return true;
}

// The backing size is the CSS size times the device ratio, rounded, and at least 1: 800 CSS pixels
// at 1.5 give 1200.
void WebCanvas::fit() {
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size(_selector.c_str(), &css_w, &css_h);
  _ratio = emscripten_get_device_pixel_ratio();
  // Written as a negated test so that NaN also falls back to 1.
  if (!(_ratio > 0)) _ratio = 1.0;
  int w = std::max(1, int(std::lround(css_w * _ratio)));
  int h = std::max(1, int(std::lround(css_h * _ratio)));
  // Setting a canvas's size clears it even when nothing changed, so an equal size stops here.
  // _ratio has been refreshed by then.
  if (w == _w && h == _h) return;
  _w = w;
  _h = h;
  emscripten_set_canvas_element_size(_selector.c_str(), w, h);
  _events.push_back(InputEvent::resize(Vec2{float(w), float(h)}));
}

// Appends in arrival order, then empties the queue so that no event is delivered twice.
void WebCanvas::poll_events(std::vector<InputEvent>& out) {
  for (InputEvent& e : _events) out.push_back(std::move(e));
  _events.clear();
}

Vec2 WebCanvas::to_pixels(double css_x, double css_y) const {
  return Vec2{float(css_x * _ratio), float(css_y * _ratio)};
}

// Called from inside the input callbacks, because browsers tie permission for sound to the
// handling of a user's action. Only the first gesture reaches the page.
void WebCanvas::first_gesture() {
  if (_gesture_seen) return;
  _gesture_seen = true;
  // Browsers keep sound off until the player first does something on the page.
  (void)_page.eval_call(page_call("resumeAudio", {}));
}

bool WebCanvas::on_key(int type, const void* event) {
  const auto* e = static_cast<const EmscriptenKeyboardEvent*>(event);
  first_gesture();
  // code names the physical key, whatever the layout; e->key below holds the character that the
  // layout produces.
  const Key key = key_from_dom_code(e->code);
  const uint8_t mods = mods_of(e->shiftKey, e->ctrlKey, e->altKey, e->metaKey);
  if (key != Key::None) {
    if (type == EMSCRIPTEN_EVENT_KEYDOWN)
      _events.push_back(InputEvent::key_down(key, mods, e->repeat));
    else
      _events.push_back(InputEvent::key_up(key, mods));
  }
  const bool shortcut = e->ctrlKey || e->metaKey;
  // One press can queue both a key event and its text. Auto-repeat types again, since repeats also
  // arrive as keydown.
  if (type == EMSCRIPTEN_EVENT_KEYDOWN && _text_on && !shortcut && !_keyboard_shown && one_character(e->key))
    _events.push_back(InputEvent::text_input(e->key));
  // The browser keeps its own shortcuts (copy and paste among them, so the paste event brings
  // the clipboard's text), its function keys, and keys the game has no use for.
  // While the page's text field has the on-screen keyboard, the field takes the keys and types.
  if (shortcut || _keyboard_shown || key == Key::None || (key >= Key::F1 && key <= Key::F12)) return EM_FALSE;
  // Cancelling the default keeps mapped keys such as Space or Tab from scrolling the page or
  // moving its focus.
  return EM_TRUE;
}

bool WebCanvas::on_mouse(int type, const void* event) {
  const auto* e = static_cast<const EmscriptenMouseEvent*>(event);
  const Vec2 p = to_pixels(e->targetX, e->targetY);
  MouseButton b = e->button == 0 ? MouseButton::Left : e->button == 1 ? MouseButton::Middle
                  : e->button == 2 ? MouseButton::Right : MouseButton::None;
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      first_gesture();
      _events.push_back(InputEvent::mouse(InputEvent::Type::MouseDown, p, b));
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      _events.push_back(InputEvent::mouse(InputEvent::Type::MouseUp, p, b));
      return EM_FALSE;
    default: {
      InputEvent m = InputEvent::mouse(InputEvent::Type::MouseMove, p);
      // Measured from the previous move; presses and releases leave _last_mouse alone.
      m.relative = p - _last_mouse;
      _events.push_back(m);
      _last_mouse = p;
      return EM_FALSE;
    }
  }
}

bool WebCanvas::on_wheel(const void* event) {
  const auto* e = static_cast<const EmscriptenWheelEvent*>(event);
  // Pixels, lines or pages per step: one wheel notch is about 100 pixels or 3 lines.
  const double step = e->deltaMode == DOM_DELTA_PIXEL ? 100.0 : e->deltaMode == DOM_DELTA_LINE ? 3.0 : 1.0;
  InputEvent w = InputEvent::mouse(InputEvent::Type::MouseWheel, to_pixels(e->mouse.targetX, e->mouse.targetY));
  // DOM deltas grow downwards while the engine counts up as positive, hence the minus sign: a
  // deltaY of 100 pixels or 3 lines becomes -1.
  w.wheel = Vec2{float(e->deltaX / step), float(-e->deltaY / step)};
  _events.push_back(w);
  return EM_TRUE;
}

bool WebCanvas::on_touch(int type, const void* event) {
  const auto* e = static_cast<const EmscriptenTouchEvent*>(event);
  first_gesture();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The list also holds fingers that merely rest on the screen. Without this test, a second
    // finger going down would press the first one again.
    if (!t.isChanged) continue;
    const Vec2 p = to_pixels(double(t.targetX), double(t.targetY));
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      const int finger = _fingers.press(t.identifier);
      _last_touch[t.identifier] = p;
      _events.push_back(InputEvent::touch(InputEvent::Type::TouchDown, finger, p));
    } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      const int finger = _fingers.find(t.identifier);
      // A finger whose start was not seen has no slot, so its movement is ignored.
      if (finger < 0) continue;
      const Vec2 rel = p - _last_touch[t.identifier];
      _last_touch[t.identifier] = p;
      _events.push_back(InputEvent::touch(InputEvent::Type::TouchMove, finger, p, rel));
    } else {
      const int finger = _fingers.release(t.identifier);
      // Browsers may reuse an identifier, so the old position must not survive into a later touch.
      _last_touch.erase(t.identifier);
      if (finger >= 0) _events.push_back(InputEvent::touch(InputEvent::Type::TouchUp, finger, p));
    }
  }
  // Handled here: the browser must not make mouse events or scroll from the same touches.
  return EM_TRUE;
}

void WebCanvas::on_resize() { fit(); }

void WebCanvas::on_focus(bool gained) {
  _events.push_back(InputEvent::of(gained ? InputEvent::Type::FocusGained : InputEvent::Type::FocusLost));
}

// The page's own visibility listeners (the router's) carry hiding and showing in a browser, with
// keep-alive pings; here a hidden page only lets go of the held keys.
void WebCanvas::on_visibility(bool hidden) {
  if (hidden) _events.push_back(InputEvent::of(InputEvent::Type::FocusLost));
}

void WebCanvas::on_text(const std::string& text) {
  // The page's text field may report text at any time; it counts only while the game has text
  // input on.
  if (_text_on && !text.empty()) _events.push_back(InputEvent::text_input(text));
}

std::string WebCanvas::clipboard_get() {
  // An answer that is not a string reads as an empty clipboard.
  Json v = _page.eval_call("tansywickPage.clipboard");
  return v.is_string() ? v.get<std::string>() : std::string();
}

void WebCanvas::clipboard_set(const std::string& text) {
  (void)_page.eval_call(page_call("clipboardSet", {js_literal(text)}));
}

void WebCanvas::vibrate(int milliseconds) {
  (void)_page.eval_call(page_call("vibrate", {std::to_string(std::max(0, milliseconds))}));
}

bool WebCanvas::is_handheld() const { return !_page.desktop_browser(); }

int WebCanvas::virtual_keyboard_height() const {
  // While the keyboard is hidden the height is 0 without asking the page.
  if (!_keyboard_shown) return 0;
  Json v = _page.eval_call(page_call("keyboardHeight", {}));
  return v.is_number() ? v.get<int>() : 0;
}

void WebCanvas::show_virtual_keyboard(bool show) {
  // Only a handheld has an on-screen keyboard; it comes up for a focused text field of the page.
  const bool want = show && is_handheld();
  // Repeated requests for the same state stop here, so the page is called only on a change.
  if (want == _keyboard_shown) return;
  // on_key() reads this flag too: while it is set, typed characters come from the page's field
  // through on_text(), which prevents double input.
  _keyboard_shown = want;
  (void)_page.eval_call(page_call("showKeyboard", {want ? "true" : "false"}));
}

// Only opens or shuts the gate for typed text; the on-screen keyboard is controlled separately.
void WebCanvas::set_text_input(bool on) { _text_on = on; }

// True says that the request was passed to the page, not that anything opened.
bool WebCanvas::open_url(const std::string& url) {
  _page.open_url(url);
  return true;
}

}  // namespace tw::platform
