/*
 * Builds an EGL context without a window and keeps its three handles together. create() tries
 * Mesa's surfaceless platform first and then a pbuffer on the default display, both through
 * try_display(), which stores the handles only after the context is current. destroy() undoes it
 * all and can be called repeatedly.
 */
#include "engine/platform/egl_headless.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace tw::platform {

namespace {
// Finds a whole name in a space-separated list. A plain strstr would also accept a longer name
// that merely contains it, so both ends must be a space or an end of the list. A null list holds
// nothing.
bool has_ext(const char* list, const char* name) {
  if (!list) return false;
  size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}
}  // namespace

HeadlessGl::~HeadlessGl() { destroy(); }

void HeadlessGl::destroy() {
  if (!_display) return;
  EGLDisplay d = _display;
  // A context that is still current is only marked for deletion, so it is released first.
  eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (_surface) eglDestroySurface(d, _surface);
  if (_context) eglDestroyContext(d, _context);
  eglTerminate(d);
  _display = nullptr;
  _context = nullptr;
  _surface = nullptr;
}

// One full attempt on one display. Each failure after eglInitialize tears down what was made so
// far, so the next attempt starts clean and the members stay untouched.
bool HeadlessGl::try_display(void* display, bool surfaceless) {
  EGLDisplay d = display;
  if (d == EGL_NO_DISPLAY) return false;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(d, &major, &minor)) return false;
  const char* exts = eglQueryString(d, EGL_EXTENSIONS);
  if (surfaceless && !has_ext(exts, "EGL_KHR_surfaceless_context")) {
    eglTerminate(d);
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    eglTerminate(d);
    return false;
  }
  // With surfaceless the surface type mask is 0, which rules out no config. The pbuffer route
  // needs a config that supports one.
  const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                          EGL_SURFACE_TYPE,    surfaceless ? 0 : EGL_PBUFFER_BIT,
                          EGL_RED_SIZE,        8,
                          EGL_GREEN_SIZE,      8,
                          EGL_BLUE_SIZE,       8,
                          EGL_ALPHA_SIZE,      8,
                          EGL_NONE};
  EGLConfig cfg = nullptr;
  EGLint n = 0;
  if (!eglChooseConfig(d, attrs, &cfg, 1, &n) || n < 1) {
    eglTerminate(d);
    return false;
  }
  const EGLint ctx_attrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext ctx = eglCreateContext(d, cfg, EGL_NO_CONTEXT, ctx_attrs);
  if (ctx == EGL_NO_CONTEXT) {
    eglTerminate(d);
    return false;
  }
  EGLSurface surf = EGL_NO_SURFACE;
  if (!surfaceless) {
    // The pbuffer only gives the context something to be current on, so 16 x 16 is enough: the
    // off-screen renderer draws into its own framebuffer.
    const EGLint pb[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    surf = eglCreatePbufferSurface(d, cfg, pb);
    if (surf == EGL_NO_SURFACE) {
      eglDestroyContext(d, ctx);
      eglTerminate(d);
      return false;
    }
  }
  if (!eglMakeCurrent(d, surf, surf, ctx)) {
    if (surf != EGL_NO_SURFACE) eglDestroySurface(d, surf);
    eglDestroyContext(d, ctx);
    eglTerminate(d);
    return false;
  }
  _display = d;
  _context = ctx;
  _surface = surf == EGL_NO_SURFACE ? nullptr : surf;
  _mode = surfaceless ? "surfaceless" : "pbuffer";
  return true;
}

bool HeadlessGl::create() {
  if (ok()) return make_current();
  // Asking without a display lists the client extensions. Where EGL can't answer that, the result
  // is null and has_ext() says no.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (has_ext(client, "EGL_MESA_platform_surfaceless")) {
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display) {
      EGLDisplay d = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (try_display(d, true)) return true;
    }
  }
  // Without the Mesa platform: a pbuffer on whatever default display there is.
  if (try_display(eglGetDisplay(EGL_DEFAULT_DISPLAY), false)) return true;
  _error = "no EGL display could give a GLES2 context (EGL error " + std::to_string(eglGetError()) + ")";
  return false;
}

bool HeadlessGl::make_current() {
  if (!ok()) return false;
  EGLSurface s = _surface ? _surface : EGL_NO_SURFACE;
  return eglMakeCurrent(_display, s, s, _context) == EGL_TRUE;
}

}  // namespace tw::platform
