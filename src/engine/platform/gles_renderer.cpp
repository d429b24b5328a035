/*
 * Draws lists of quads with as few GL draw calls as their order allows. begin_frame() picks the
 * target and sets the GL state, submit() gathers vertices for as long as texture, blend mode and
 * scissor stay the same, and flush() sends them as one batch. end_frame() flushes the rest and
 * publishes the counts. Textures are uploaded on first use and again when their revision changes.
 * submit() and end_frame() do nothing unless begin_frame() succeeded, which _in_frame records.
 */
#include "engine/platform/gles_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/log.hpp"
#include "engine/platform/gl_headers.hpp"

namespace tw::platform {

namespace {

// 16-bit indices cap one batch at 16384 quads; stay well under it.
constexpr int kMaxQuads = 8192;

// Positions come in pixels with y down from the top left. With u_scale = 2 / size, on a 320 wide
// frame x = 0, 160 and 320 land on -1, 0 and 1, and y = 0 lands on the top edge.
const char* kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec2 u_scale;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_Position = vec4(a_pos.x * u_scale.x - 1.0, 1.0 - a_pos.y * u_scale.y, 0.0, 1.0);
  v_uv = a_uv;
  v_color = a_color;
}
)";

// highp where the device has it: mediump texture coordinates drift on large atlases.
const char* kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_FragColor = texture2D(u_tex, v_uv) * v_color;
}
)";

// Returns 0 and fills err on failure, with nothing left to delete. On success the caller owns the
// shader.
GLuint compile(GLenum type, const char* src, std::string& err) {
  GLuint s = glCreateShader(type);
  if (!s) {
    err = "glCreateShader failed";
    return 0;
  }
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    err = std::string("shader compile failed: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Makes a new texture, which the caller owns and must delete. It stays bound on return.
GLuint upload(const gfx::Image& img) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Non-power-of-two textures in GLES2 need clamping and no mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are tightly packed, so no padding may be assumed between them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               img.rgba.data());
  return t;
}

}  // namespace

GlesRenderer::GlesRenderer(bool offscreen) : _offscreen(offscreen) {
  _ok = init();
  if (!_ok) log::error("Renderer unavailable: " + _error);
}

// Each name is checked because init() may have stopped halfway. The context must still be current
// here, or the deletes reach nothing.
GlesRenderer::~GlesRenderer() {
  for (auto& [id, t] : _textures) glDeleteTextures(1, &t.name);
  if (_fallback.name) glDeleteTextures(1, &_fallback.name);
  if (_fbo) glDeleteFramebuffers(1, &_fbo);
  if (_fbo_color) glDeleteTextures(1, &_fbo_color);
  if (_vbo) glDeleteBuffers(1, &_vbo);
  if (_ibo) glDeleteBuffers(1, &_ibo);
  if (_program) glDeleteProgram(_program);
}

bool GlesRenderer::init() {
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, _error);
  if (!vs) return false;
  GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, _error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  _program = glCreateProgram();
  glAttachShader(_program, vs);
  glAttachShader(_program, fs);
  // Attribute locations take effect at link time, so they are bound before glLinkProgram.
  // begin_frame() and flush() use 0, 1 and 2 directly.
  glBindAttribLocation(_program, 0, "a_pos");
  glBindAttribLocation(_program, 1, "a_uv");
  glBindAttribLocation(_program, 2, "a_color");
  glLinkProgram(_program);
  // Attached shaders are only flagged here and go away with the program, so this is right whether
  // or not the link worked.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(_program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[1024] = {};
    glGetProgramInfoLog(_program, sizeof log - 1, nullptr, log);
    _error = std::string("shader link failed: ") + log;
    return false;
  }
  _loc_pos = 0;
  _loc_uv = 1;
  _loc_color = 2;
  _loc_scale = glGetUniformLocation(_program, "u_scale");
  _loc_tex = glGetUniformLocation(_program, "u_tex");

  glGenBuffers(1, &_vbo);
  glGenBuffers(1, &_ibo);
  std::vector<uint16_t> idx(size_t(kMaxQuads) * 6);
  // Every quad has the same index pattern, so the buffer is filled once for the largest batch.
  // Corners 0 to 3 become triangles 0 1 2 and 0 2 3; quad 1 uses 4 5 6 and 4 6 7. The last index
  // is 8192 * 4 - 1 = 32767, which fits 16 bits.
  for (int q = 0; q < kMaxQuads; ++q) {
    uint16_t b = uint16_t(q * 4);
    uint16_t* p = &idx[size_t(q) * 6];
    p[0] = b;
    p[1] = uint16_t(b + 1);
    p[2] = uint16_t(b + 2);
    p[3] = b;
    p[4] = uint16_t(b + 2);
    p[5] = uint16_t(b + 3);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint16_t)), idx.data(), GL_STATIC_DRAW);
  _verts.reserve(size_t(kMaxQuads) * 4);

  gfx::Image magenta = gfx::placeholder_image();
  _fallback.name = upload(magenta);
  _fallback.width = magenta.width;
  _fallback.height = magenta.height;

  // GL keeps an error until it is read, so this one check covers all the buffer and texture calls
  // above.
  GLenum e = glGetError();
  if (e != GL_NO_ERROR) {
    _error = "GL error " + std::to_string(e) + " while setting up";
    return false;
  }
  return true;
}

// Binds what the frame is drawn into: framebuffer 0 for a window, else our own one, whose colour
// texture is given new storage when the size changes.
bool GlesRenderer::ensure_target(int width, int height) {
  if (!_offscreen) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
  }
  if (_fbo && _fbo_w == width && _fbo_h == height) {
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    return true;
  }
  if (!_fbo) glGenFramebuffers(1, &_fbo);
  if (!_fbo_color) glGenTextures(1, &_fbo_color);
  glBindTexture(GL_TEXTURE_2D, _fbo_color);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _fbo_color, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    _error = "off-screen framebuffer incomplete";
    return false;
  }
  // Recorded only once the framebuffer is complete, so a failed size isn't taken for a ready one
  // next time.
  _fbo_w = width;
  _fbo_h = height;
  return true;
}

void GlesRenderer::begin_frame(int width, int height, gfx::Color clear) {
  // Cleared first, so a refused size or target leaves the whole frame switched off.
  _in_frame = false;
  if (!_ok || width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
  if (!ensure_target(width, height)) return;
  _width = width;
  _height = height;
  if (++_frames % 120 == 0) collect_textures();
  _quads = 0;
  _batches = 0;
  _verts.clear();
  // 0 is never the name of a generated texture, so the first quad of a frame always starts a new
  // batch.
  _batch_tex = 0;
  _scissor_on = false;

  const int k = output_scale();
  glViewport(0, 0, width * k, height * k);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // glClear obeys the scissor, so a rectangle left on would keep the rest of the target uncleared.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT);

  glEnable(GL_BLEND);
  _batch_blend = gfx::BlendMode::Normal;
  // Alpha has its own factors so that an opaque target stays opaque: a 0.5 quad over alpha 1 gives
  // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75. This must match _batch_blend,
  // since submit() sets the blend function only on a change.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(_program);
  glUniform2f(_loc_scale, 2.0f / float(width), 2.0f / float(height));
  glUniform1i(_loc_tex, 0);
  glActiveTexture(GL_TEXTURE0);
  // flush() fills and draws from these two buffers without binding them again.
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  _in_frame = true;
}

// Never returns null: an unknown or invalid image gives the fallback. The pointer stays good while
// the entry exists, as unordered_map doesn't move its elements when it grows. May leave another
// texture bound.
const GlesRenderer::GpuTexture* GlesRenderer::texture_for(gfx::TextureId id) {
  const gfx::Image* img = _cache ? _cache->image(id) : nullptr;
  if (!img || !img->valid()) return &_fallback;
  uint32_t rev = _cache->revision(id);
  auto it = _textures.find(id);
  if (it != _textures.end() && it->second.revision == rev) return &it->second;
  if (it == _textures.end()) {
    GpuTexture t;
    t.name = upload(*img);
    it = _textures.emplace(id, t).first;
  } else {
    // The picture changed, so its pixels are replaced under the same GL name. The size may change
    // too.
    glBindTexture(GL_TEXTURE_2D, it->second.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img->rgba.data());
  }
  it->second.revision = rev;
  it->second.width = img->width;
  it->second.height = img->height;
  return &it->second;
}

void GlesRenderer::flush() {
  if (_verts.empty()) return;
  // Bound here and not when the batch starts, since an upload in texture_for() may have bound
  // another texture meanwhile.
  glBindTexture(GL_TEXTURE_2D, _batch_tex);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_verts.size() * sizeof(Vertex)), _verts.data(), GL_STREAM_DRAW);
  const GLsizei stride = sizeof(Vertex);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
  // Four vertices make six indices: 3 quads are 12 vertices and 18 indices. The null pointer means
  // offset 0 in the bound index buffer.
  glDrawElements(GL_TRIANGLES, GLsizei(_verts.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
  _verts.clear();
  ++_batches;
}

void GlesRenderer::apply_scissor() {
  if (!_scissor_on) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  // GL counts rows from the bottom.
  const int w = std::max(0, _scissor.w), h = std::max(0, _scissor.h), k = output_scale();
  // With a height of 100, y = 10, h = 20 and a scale of 2, the lower edge is (100 - 30) * 2 = 140
  // and the height 40.
  glScissor(_scissor.x * k, (_height - (_scissor.y + h)) * k, w * k, h * k);
}

// Keeps the list's order, since blending depends on it: quads are never sorted by texture, so
// alternating two textures costs a batch for each quad.
void GlesRenderer::submit(const gfx::DrawList& list) {
  if (!_in_frame) return;
  for (const gfx::DrawCmd& cmd : list.commands()) {
    if (cmd.kind == gfx::DrawCmd::Kind::Scissor) {
      // A scissor command that changes nothing is skipped, so it doesn't split the batch.
      if (cmd.scissor.enabled == _scissor_on && (!_scissor_on || cmd.scissor.rect == _scissor)) continue;
      // Quads already gathered belong to the old rectangle and must be drawn before it changes.
      flush();
      _scissor_on = cmd.scissor.enabled;
      _scissor = cmd.scissor.rect;
      apply_scissor();
      continue;
    }
    const gfx::QuadCmd& q = cmd.quad;
    const GpuTexture* tex = texture_for(q.texture);
    // The size test keeps a batch within the index buffer and makes quad 8193 start a new one.
    if (tex->name != _batch_tex || q.blend != _batch_blend || _verts.size() >= size_t(kMaxQuads) * 4) {
      flush();
      if (q.blend != _batch_blend) {
        _batch_blend = q.blend;
        if (q.blend == gfx::BlendMode::Additive)
          glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
          glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      }
      _batch_tex = tex->name;
    }
    const float iw = 1.0f / float(tex->width), ih = 1.0f / float(tex->height);
    // Negative sizes mirror: the region stays where it is, its edges swap.
    const float aw = std::fabs(q.src.w), ah = std::fabs(q.src.h);
    // Source rectangles are in texels. For x = 16 and w = -16 on a 64 wide texture, the edges 16
    // and 32 are swapped, then divided to u0 = 0.5 and u1 = 0.25.
    float u0 = q.src.x, u1 = q.src.x + aw, v0 = q.src.y, v1 = q.src.y + ah;
    if (q.src.w < 0) std::swap(u0, u1);
    if (q.src.h < 0) std::swap(v0, v1);
    u0 *= iw;
    u1 *= iw;
    v0 *= ih;
    v1 *= ih;
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; ++i) {
      _verts.push_back({q.corners[i].x, q.corners[i].y, uv[i][0], uv[i][1], q.modulate.r, q.modulate.g,
                        q.modulate.b, q.modulate.a});
    }
    ++_quads;
  }
}

void GlesRenderer::end_frame() {
  if (!_in_frame) return;
  // Before the scissor goes off, so the last batch is still clipped, and before the counts are
  // copied, so it is counted.
  flush();
  glDisable(GL_SCISSOR_TEST);
  _scissor_on = false;
  _last_quads = _quads;
  _last_batches = _batches;
  _in_frame = false;
}

// Reads at the size of the last frame begun, so it fails before the first one.
bool GlesRenderer::read_pixels(gfx::Image& out) {
  if (!_ok || _width <= 0 || _height <= 0) return false;
  if (_offscreen) {
    if (!_fbo) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  }
  const int k = output_scale();
  out = gfx::Image(_width * k, _height * k);
  if (!out.valid()) return false;
  // The image has no padding between rows, so GL must write none.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, _width * k, _height * k, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // GL returns the bottom row first, while images start at the top.
  out.flip_vertical();
  return true;
}

void GlesRenderer::set_textures(const gfx::TextureCache* cache) {
  // Setting the same cache again keeps the uploaded copies.
  if (cache == _cache) return;
  for (auto& [id, t] : _textures) glDeleteTextures(1, &t.name);
  _textures.clear();
  _cache = cache;
}

void GlesRenderer::collect_textures() {
  for (auto it = _textures.begin(); it != _textures.end();) {
    if (!_cache || !_cache->image(it->first)) {
      glDeleteTextures(1, &it->second.name);
      // erase() gives the next entry, which keeps the walk valid while entries are removed.
      it = _textures.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tw::platform
