#include "objects/DrawHelpers.h"

#include "scene/ViewShape.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <limits>

namespace drawhelpers {

void PushBackgroundFrustum(float fov) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  const double halfWidth = FrustumAspect * fov * ViewWidening();
  glFrustum(-halfWidth, halfWidth, -fov, fov, 1.0, 1000.0);
  glMatrixMode(GL_MODELVIEW);
}

void PopProjection() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

namespace {
// The corners of the sprite's part `lit`, in strip order, with their
// texture coordinates.
struct SpriteCorner {
  Vec3 at;
  float u, v;
};
void Corners(float h, const Vec3& a, const Vec3& b, const TextureExtent& lit, SpriteCorner c[4]) {
  const float us[2] = {lit.u0, lit.u1};
  const float vs[2] = {lit.v0, lit.v1};
  for (int i = 0; i < 4; ++i) {
    const float u = us[i & 1], v = vs[i >> 1];
    // 2u - 1 is exactly -1 and 1 at the whole texture's edges.
    c[i].at = h * ((2.0f * u - 1.0f) * a + (2.0f * v - 1.0f) * b);
    c[i].u = u;
    c[i].v = v;
  }
}

// The outline of `lit` on the sprite, anticlockwise in texture space as the
// strip's triangles are; how many points (fewer than 3: nothing to draw).
int OutlineCorners(float h, const Vec3& a, const Vec3& b, const TextureExtent& lit,
                   SpriteCorner c[8]) {
  float u[8], v[8];
  const int n = lit.Outline(u, v);
  for (int i = 0; i < n; ++i) {
    c[i].at = h * ((2.0f * u[i] - 1.0f) * a + (2.0f * v[i] - 1.0f) * b);
    c[i].u = u[i];
    c[i].v = v[i];
  }
  return n;
}

// One corner moved by `at`, with its texture coordinates and the normal.
void Vertex(const SpriteCorner& corner, const Vec3& at, const Vec3* normal) {
  if (normal)
    glNormal3f(normal->x, normal->y, normal->z);
  glTexCoord2f(corner.u, corner.v);
  const Vec3 q = at + corner.at;
  glVertex3f(q.x, q.y, q.z);
}

void Strip(float h, const Vec3& a, const Vec3& b, const Vec3* normal, const TextureExtent& lit) {
  if (lit.Cut()) { // its outline as a fan, turning the same way
    SpriteCorner c[8];
    const int n = OutlineCorners(h, a, b, lit, c);
    if (n < 3)
      return;
    glBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < n; ++i)
      Vertex(c[i], Vec3(0.0f, 0.0f, 0.0f), normal);
    glEnd();
    return;
  }
  SpriteCorner c[4];
  Corners(h, a, b, lit, c);
  glBegin(GL_TRIANGLE_STRIP);
  for (const SpriteCorner& corner : c)
    Vertex(corner, Vec3(0.0f, 0.0f, 0.0f), normal);
  glEnd();
}
} // namespace

void AddSpriteTriangles(const Vec3& at, float h, const Vec3& a, const Vec3& b,
                        const TextureExtent& lit, const Vec3* normal) {
  if (lit.Cut()) { // the fan of its outline, triangle by triangle
    SpriteCorner c[8];
    const int n = OutlineCorners(h, a, b, lit, c);
    for (int i = 1; i + 1 < n; ++i) {
      Vertex(c[0], at, normal);
      Vertex(c[i], at, normal);
      Vertex(c[i + 1], at, normal);
    }
    return;
  }
  SpriteCorner c[4];
  Corners(h, a, b, lit, c);
  // A strip's second triangle is (1, 2, 3) with its winding turned: 2, 1, 3.
  static constexpr int Order[6] = {0, 1, 2, 2, 1, 3};
  for (int k : Order)
    Vertex(c[k], at, normal);
}

Vec3 TurnedAsGlRotate(Vec3 v, const Vec3& axis, float degrees) {
  RotateAboutAxis(v, axis, -degrees); // that one turns the other way
  return v;
}

void DrawSprite(float h, const Vec3& a, const Vec3& b) { Strip(h, a, b, nullptr, TextureExtent{}); }

void DrawSprite(float h, const Vec3& a, const Vec3& b, const Vec3& normal) {
  Strip(h, a, b, &normal, TextureExtent{});
}

void DrawSprite(float h, const Vec3& a, const Vec3& b, const TextureExtent& lit) {
  Strip(h, a, b, nullptr, lit);
}

void DrawSprite(float h, const Vec3& a, const Vec3& b, const Vec3& normal,
                const TextureExtent& lit) {
  Strip(h, a, b, &normal, lit);
}

void DrawQuad(float hw, float hh, const TextureExtent& lit) {
  if (lit.Cut()) { // its outline, turning as the quad's corners do (clockwise)
    float u[8], v[8];
    const int n = lit.Outline(u, v);
    if (n < 3)
      return;
    glBegin(GL_TRIANGLE_FAN);
    for (int i = n - 1; i >= 0; --i) {
      glTexCoord2f(u[i], v[i]);
      glVertex2f(hw * (2.0f * u[i] - 1.0f), hh * (2.0f * v[i] - 1.0f));
    }
    glEnd();
    return;
  }
  const float x0 = hw * (2.0f * lit.u0 - 1.0f), x1 = hw * (2.0f * lit.u1 - 1.0f);
  const float y0 = hh * (2.0f * lit.v0 - 1.0f), y1 = hh * (2.0f * lit.v1 - 1.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(lit.u0, lit.v0);
  glVertex2f(x0, y0);
  glTexCoord2f(lit.u0, lit.v1);
  glVertex2f(x0, y1);
  glTexCoord2f(lit.u1, lit.v1);
  glVertex2f(x1, y1);
  glTexCoord2f(lit.u1, lit.v0);
  glVertex2f(x1, y0);
  glEnd();
}

float UnitSphereScreenRadius() {
  GLfloat mv[16], p[16];
  GLint viewport[4];
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Pixels per unit of x / -z (and y / -z) on the screen.
  const float scale = std::max(std::fabs(p[0]) * static_cast<float>(viewport[2]),
                               std::fabs(p[5]) * static_cast<float>(viewport[3])) /
                      2.0f;
  const float radius = std::sqrt(mv[0] * mv[0] + mv[1] * mv[1] + mv[2] * mv[2]);
  const float depth = -mv[14];
  float pixels = std::numeric_limits<float>::infinity();
  if (p[11] == 0.0f) // no perspective: the size does not depend on depth
    pixels = radius * scale;
  else if (depth > radius)
    pixels = radius * scale / std::sqrt(depth * depth - radius * radius);
  return std::isfinite(pixels) ? pixels : std::numeric_limits<float>::infinity();
}

bool UnitSphereOutsideView() {
  GLfloat mv[16], p[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  // The clip-space matrix, column-major like OpenGL's: c = p x mv.
  float c[16];
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k)
        sum += p[k * 4 + row] * mv[col * 4 + k];
      c[col * 4 + row] = sum;
    }
  // Each plane of the view volume is the fourth row plus or minus one of the
  // others; the sphere is outside when its centre lies further than its
  // radius on the outer side of any of them.
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      float plane[4];
      for (int col = 0; col < 4; ++col)
        plane[col] = c[col * 4 + 3] + sign * c[col * 4 + axis];
      const float length =
          std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
      if (!std::isfinite(length) || length == 0.0f)
        continue;
      if (plane[3] / length < -1.0f)
        return true;
    }
  return false;
}

void ResetTextureMatrix() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

} // namespace drawhelpers
