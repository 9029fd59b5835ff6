// Small drawing helpers shared by the object kinds.
#pragma once
#include <cmath>

#include "motion/Vec3.h"
#include "resources/TextureCatalogue.h"

namespace drawhelpers {

// 4/3 as a float: the aspect ratio the background frustums of billboards and
// flares were made for; they widen it by the drawable's ViewWidening.
constexpr float FrustumAspect = 1.3333334f;

inline bool IsFinite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A vector that can serve as a direction: finite and not of length 0.
inline bool IsDirection(const Vec3& v) {
  return IsFinite(v) && (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f);
}

// Pushes the projection matrix and replaces it by the background frustum
// (near plane half height fov, half width fov x 4/3 x ViewWidening, near 1,
// far 1000); the modelview matrix is current again afterwards.
void PushBackgroundFrustum(float fov);
// Pops the projection matrix; the modelview matrix is current afterwards.
void PopProjection();

// One GL_TRIANGLE_STRIP of the sprite with half-size h on the axes a and b:
// h(-a - b), h(a - b), h(-a + b), h(a + b) with the texture coordinates
// (0, 0), (1, 0), (0, 1), (1, 1). With a normal, glNormal3f(normal) comes
// before each vertex.
void DrawSprite(float h, const Vec3& a, const Vec3& b);
void DrawSprite(float h, const Vec3& a, const Vec3& b, const Vec3& normal);
// The same sprite cut down to the part of its texture in `lit`: the corners
// h((2u - 1) a + (2v - 1) b) with the texture coordinates (u, v) of the
// extent's corners, so what is drawn lies where it lay on the whole sprite.
// For sprites drawn with additive blending, where the rest adds nothing; the
// whole extent draws exactly the sprites above. An extent with cut corners is
// drawn as the GL_TRIANGLE_FAN of its outline, turning as the strip does.
void DrawSprite(float h, const Vec3& a, const Vec3& b, const TextureExtent& lit);
void DrawSprite(float h, const Vec3& a, const Vec3& b, const Vec3& normal,
                const TextureExtent& lit);
// One sprite of a batch: the two triangles the strip of
// DrawSprite(h, a, b, lit) makes (the same corners, order and winding), or
// the triangles of its fan, moved by `at`. Many sprites go into one glBegin(GL_TRIANGLES) ...
// glEnd() this way, in place of a matrix and a draw call each, which cost the driver far more than
// the triangles. With a normal, glNormal3f(normal) comes before each vertex.
void AddSpriteTriangles(const Vec3& at, float h, const Vec3& a, const Vec3& b,
                        const TextureExtent& lit, const Vec3* normal = nullptr);
// v turned by `degrees` about `axis` the way glRotate turns it
// (anticlockwise seen from the axis' tip); unchanged for an axis of length 0.
Vec3 TurnedAsGlRotate(Vec3 v, const Vec3& axis, float degrees);
// A rectangle of half width hw and half height hh about the origin in the
// xy plane, texture coordinates (0, 0) at (-hw, -hh) to (1, 1) at (hw, hh),
// cut down to `lit` in the same way (GL_QUADS; a fan turning the same way
// for cut corners).
void DrawQuad(float hw, float hh, const TextureExtent& lit = TextureExtent{});

// Whether the unit sphere about the origin of the current modelview space
// lies wholly outside the view volume of the current projection (beyond one
// of its six planes), so that drawing it would put nothing on the screen.
// The modelview matrix may scale, as long as it scales alike along every
// axis.
bool UnitSphereOutsideView();
// The radius on the screen, in pixels, of that unit sphere under the current
// projection and viewport: the larger of the viewport's two scales applied
// to the sphere's angular radius at its depth, which never falls short of
// what a perspective makes of a sphere away from the middle of the view.
// Infinite when the sphere reaches the eye's plane or the matrices are not
// finite.
float UnitSphereScreenRadius();

// Loads the identity into the texture matrix; the modelview matrix is current
// afterwards.
void ResetTextureMatrix();

} // namespace drawhelpers
