/*
 * Reads "flare" blocks into FlareObject and runs its frame. Render places the flare, at a fixed
 * offset from the viewer with "env" or in its parent's frame with a parent. It projects the flare
 * into the window and samples the depth buffer there to set unoccluded, then draws the glow and
 * lens effect in overlay pixels while fade is above 0. Update then moves fade towards that result.
 * Render pushes the modelview and projection matrices first and pops both last, so each step
 * between must leave the modelview matrix current.
 */
#include "objects/LensFlare.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "motion/Camera.h"
#include "objects/DrawHelpers.h"
#include "objects/ObjectKinds.h"
#include "platform/Random.h"
#include "resources/BlockLines.h"
#include "scene/ObjectList.h"
#include "scene/OverlaySpace.h"
#include "scene/Scene.h"
#include "scene/ViewShape.h"
#include "settings/Settings.h"

using namespace drawhelpers;

namespace {

// Sizes in the scripts are given for an 800 x 600 screen. The picture keeps
// its vertical field of view on every screen, so they scale with the height:
// by Width / 800 on any 4:3 screen, and the glow keeps its size next to the
// planets on wider ones.
float ScreenScale() { return static_cast<float>(Settings.Height) / 600.0f; }

// The 23 lens elements: placement along the line from the flare (0) through
// the window centre (1), size, texture slot.
struct LensElement {
  // A placement of 0 is the flare and 1 the window centre, with values past 1 lying beyond the
  // centre; slot indexes lensTextures, whose slot 2 holds the streak texture instead.
  float placement, size;
  int slot;
};
const LensElement Elements[23] = {
    {-0.08f, 1.0f, 1}, {0.21f, 0.1f, 1}, {0.32f, 0.5f, 1}, {0.7f, 0.1f, 1},  {0.85f, 0.8f, 1},
    {0.89f, 0.12f, 1}, {1.21f, 0.5f, 1}, {1.39f, 0.2f, 1}, {1.44f, 0.4f, 1}, {1.8f, 1.3f, 1},
    {-0.3f, 0.5f, 1},  {0.6f, 0.2f, 1},  {0.4f, 0.4f, 1},  {0.75f, 0.3f, 1}, {0.8f, 0.1f, 1},
    {0.49f, 0.42f, 1}, {1.11f, 0.1f, 1}, {1.9f, 0.05f, 1}, {0.44f, 0.6f, 1}, {0.83f, 0.9f, 1},
    {-0.13f, 0.5f, 0}, {0.16f, 0.2f, 0}, {0.55f, 0.4f, 0},
};

// Loads the identity into the modelview matrix, so each streak is placed from scratch in overlay
// pixels: its corners sit at ±q ± rr round at, stretched by sx across and sy up the window.
void DrawStreak(const Vec3& at, float sx, float sy, float r, float g, float b, float a,
                const Vec3& q, const Vec3& rr, const LitExtents& lit) {
  glLoadIdentity();
  glTranslatef(at.x, at.y, 0.0f);
  glScalef(sx, sy, 1.0f);
  glColor4f(r, g, b, a);
  DrawSprite(1.0f, q, rr, lit.ForColor(r, g, b, a));
}

} // namespace

FlareObject::FlareObject() = default;
FlareObject::~FlareObject() = default;

void ReadFlareBlock(BlockLines& block, ObjectFileLoad& load) {
  auto f = std::make_unique<FlareObject>();
  char line[ArchiveFile::LineBufferSize];
  char word[ArchiveFile::LineBufferSize];
  while (block.Next(line)) {
    // Values that do not parse leave the fields they would have set as they are.
    float value = 0.0f;
    // Scaled with the screen height: "size 40" on a 1200-pixel-high screen gives a glow half
    // height of 80 pixels.
    if (LineBegins(line, "size") && sscanf(line, "size %f", &value) == 1)
      f->glowSize = ScreenScale() * value;
    if (LineBegins(line, "flash"))
      sscanf(line, "flash %f)", &f->flickerAmount);
    if (LineBegins(line, "lumin"))
      sscanf(line, "lumin %f)", &f->lumin);
    if (LineBegins(line, "focus")) {
      f->useFocus = true;
      sscanf(line, "focus %f)", &f->focusThreshold);
    }
    if (LineBegins(line, "parent")) {
      // A name that matches no earlier object of the list leaves no parent.
      if (sscanf(line, "parent %127s V(%f %f %f)", word, &f->anchor.x, &f->anchor.y,
                 &f->anchor.z) >= 1)
        f->parentObject = load.list.FindByName(word);
    }
    if (LineBegins(line, "FOV"))
      sscanf(line, "FOV %f", &f->fov);
    if (LineBegins(line, "alpha")) {
      // The first value has no effect: fade is 0 when the block ends.
      float first = 0.0f, in = 0.0f, out = 0.0f;
      int n = sscanf(line, "alpha %f fade: %f %f", &first, &in, &out);
      // The rates are the script values times 60: "fade: 0.05 0.1" gives 3 and 6 per second, so a
      // full fade-in takes a third of a second.
      if (n >= 2)
        f->fadeIn = in * 60.0f;
      if (n >= 3)
        f->fadeOut = out * 60.0f;
    }
    if (LineBegins(line, "env")) {
      f->env = true;
      sscanf(line, "env V(%f %f %f)", &f->anchor.x, &f->anchor.y, &f->anchor.z);
    }
    if (LineBegins(line, "texture") && ReadWordAfter(line, "texture", word, sizeof word)) {
      f->SetTexture(load.scene.textures, word);
      f->hasTexture = true;
    }
    if (LineBegins(line, "position"))
      sscanf(line, "position V(%f %f %f)", &f->position.x, &f->position.y, &f->position.z);
    if (LineBegins(line, "lenseffect")) {
      // Four lines follow by position, consumed whatever they hold; the tests
      // below then look at the last of them, and it decides whether the
      // block goes on.
      f->lensEffect = true;
      block.NextRaw(line);
      if (sscanf(line, "\tsize %f", &value) == 1)
        f->elementSize = ScreenScale() * value;
      for (uint32_t& slot : f->lensTextures) {
        block.NextRaw(line);
        // The three texture lines fill slots 0, 1 and 2 in turn; a name missing from the catalogue
        // leaves that slot's texture and extents as they were.
        if (sscanf(line, "\ttexture %127s", word) == 1) {
          size_t n = strlen(word);
          if (n >= 3 && strcmp(word + n - 3, "tga") == 0)
            f->tga = true;
          if (const TextureEntry* entry = load.scene.textures.Find(word)) {
            slot = entry->textureName;
            f->lensLit[&slot - f->lensTextures] = entry->lit;
          }
        }
      }
    }
    if (LineBegins(line, "rotation")) {
      float speed = 0.0f;
      if (sscanf(line, "rotation %f %f", &f->angle, &speed) == 2)
        f->spinSpeed = speed * 60.0f;
    }
    if (LineBegins(line, "xy"))
      sscanf(line, "xy %f", &f->xy);
    if (LineBegins(line, "orient")) {
      sscanf(line, "orient V(%f %f %f)", &f->orientPoint.x, &f->orientPoint.y, &f->orientPoint.z);
      f->orient = true;
    }
  }
  f->fade = 0.0f;
  load.Add(std::move(f));
}

// Between the threshold and 1 the factor rises linearly with the cosine: a threshold of 0.9 and a
// cosine of 0.95 give 0.5. A threshold of 1 or more makes it a switch, and an anchor that
// normalizes to no direction gives 0.
float FlareObject::FocusFactor(const Vec3& look) const {
  if (!useFocus)
    return 1.0f;
  Vec3 direction = Normalized(anchor);
  if (!IsDirection(direction))
    return 0.0f;
  float cosine = Dot(direction, look);
  if (focusThreshold >= 1.0f)
    return cosine >= focusThreshold ? 1.0f : 0.0f;
  float f = (cosine - focusThreshold) / (1.0f - focusThreshold);
  return f < 0.0f ? 0.0f : f;
}

void FlareObject::Render(const Camera& camera) {
  if (parentObject && !parentObject->visible)
    return;

  glPushMatrix();
  if (hasTexture)
    glBindTexture(GL_TEXTURE_2D, texture);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  if (env) {
    position = camera.position + anchor;
    glLoadIdentity();
    const double halfWidth = FrustumAspect * fov * ViewWidening();
    glFrustum(-halfWidth, halfWidth, -fov, fov, 1.0, 1000.0);
  }
  // A parent overrides any env position: anchor.x runs along the parent's right, anchor.y along
  // right × look and anchor.z along look.
  if (parentObject) {
    const SceneObject& p = *parentObject;
    position =
        p.position + anchor.x * p.right + anchor.y * Cross(p.right, p.look) + anchor.z * p.look;
  }
  glMatrixMode(GL_MODELVIEW);

  // Projection of the flare's place into the window.
  GLdouble modelview[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLdouble wx = 0.0, wy = 0.0, wz = 0.0;
  bool projected = gluProject(position.x, position.y, position.z, modelview, projection, viewport,
                              &wx, &wy, &wz) == GL_TRUE;
  // An env flare is tested against depth 1, the far end of the depth range, so it counts as clear
  // only where nothing nearer was drawn.
  if (env)
    wz = 1.0;
  Vec3 toFlare = env ? anchor : position - camera.position;
  // A point behind the viewer can still project into the window; 1000 exceeds any stored depth,
  // which is at most 1, so such a flare always counts as hidden.
  if (Dot(Normalized(toFlare), camera.look) < 0.0f)
    wz = 1000.0;

  // Occlusion test: one depth value at the projected centre. A centre outside
  // the window counts as hidden.
  bool inside = projected && std::isfinite(wx) && std::isfinite(wy) && wx >= viewport[0] &&
                wx < viewport[0] + viewport[2] && wy >= viewport[1] &&
                wy < viewport[1] + viewport[3];
  // Cleared every frame, so a flare whose centre leaves the window or gets covered starts to fade
  // out in Update.
  unoccluded = false;
  if (inside) {
    GLfloat depthValue = 0.0f;
    glReadPixels(static_cast<GLint>(wx), static_cast<GLint>(wy), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                 &depthValue);
    unoccluded = depthValue >= wz;
  }

  if (fade > 0.0f && projected && std::isfinite(wx) && std::isfinite(wy)) {
    const Vec3 centre(static_cast<float>(Settings.Width / 2),
                      static_cast<float>(Settings.Height / 2), 0.0f);
    const Vec3 flare(static_cast<float>(wx), static_cast<float>(wy), 0.0f);

    // The glow.
    BeginPixelOverlay(static_cast<int>(Settings.Width), static_cast<int>(Settings.Height));
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    const float glowAlpha = FocusFactor(camera.look) * fade * lumin;
    glColor4f(1.0f, 1.0f, 1.0f, glowAlpha);
    glTranslated(wx, wy, 0.0);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    // An extra turn of 90° times the cosine between the flare's pixel position, taken as a vector
    // from the window's corner origin, and the direction from the centre to orientPoint.
    if (orient)
      glRotated(90.0 * Dot(Normalized(flare), Normalized(orientPoint - centre)), 0.0, 0.0, 1.0);
    // Drawn additively: only the part of the texture that adds light.
    DrawQuad(glowSize * xy, glowSize, textureLit.ForColor(1.0f, 1.0f, 1.0f, glowAlpha));
    EndOverlay();

    // Streaks and elements along the line from the flare through the window
    // centre; a flare at the centre gives that line no direction.
    Vec3 toCentre = centre - flare;
    if (lensEffect && IsDirection(toCentre)) {
      // c is the cosine between flare and centre, both taken as vectors from the window's corner;
      // u is the unit vector from the centre towards the flare. Both steer the elements' small
      // turns and offsets.
      float c = Dot(Normalized(flare), Normalized(centre));
      Vec3 u = Normalized(flare - centre);
      BeginPixelOverlay(static_cast<int>(Settings.Width), static_cast<int>(Settings.Height));
      Vec3 along = Normalized(toCentre);
      Vec3 r = 200.0f * along;
      Vec3 q = 200.0f * Cross(along, Vec3(0.0f, 0.0f, 1.0f));
      glBindTexture(GL_TEXTURE_2D, lensTextures[2]);
      const LitExtents& streak = lensLit[2];
      // The streaks sit at 0.1, 0.5 and 1.5 of the way to the centre. The last lies beyond it, and
      // its negated axes turn its texture half a turn.
      DrawStreak(flare + 0.1f * toCentre, 0.7f, 0.5f, 1.0f, 1.0f, 1.0f, 0.03f, q, r, streak);
      DrawStreak(flare + 0.5f * toCentre, 1.5f, 1.2f, 0.6f, 0.3f, 0.3f, 0.1f, q, r, streak);
      DrawStreak(flare + 1.5f * toCentre, 1.2f, 0.9f, 0.8f, 0.8f, 0.9f, 0.05f, -q, -r, streak);

      for (int i = 0; i < 23; ++i) {
        const LensElement& e = Elements[i];
        RotateAboutAxis(u, Vec3(0.0f, 0.0f, 1.0f), c * 90.0f * e.placement);
        // The sideways nudge is 2 × (2 − placement) pixels along u, and u is turned by c × 90 ×
        // placement before each element. This gives 4.16 pixels for the first element and 0.4 for
        // placement 1.8.
        Vec3 at = flare + e.placement * toCentre + 2.0f * (2.0f - e.placement) * u;
        glLoadIdentity();
        glTranslatef(at.x, at.y, 0.0f);
        glScalef(1.5f, 1.5f, 1.0f);
        if (orient)
          glRotated(90.0 * c, 0.0, 0.0, 1.0);
        glDisable(GL_LIGHTING);
        glBindTexture(GL_TEXTURE_2D, lensTextures[e.slot]);
        const float red = 0.3f + i / 30.0f, blue = 1.0f - i / 10.0f;
        glColor4f(red, 0.2f, blue, 0.79f);
        float half = elementSize * e.size;
        DrawQuad(half, half, lensLit[e.slot].ForColor(red, 0.2f, blue, 0.79f));
      }
      EndOverlay();
    }
    glEnable(GL_LIGHTING);
  }

  ResetTextureMatrix();
  // Pops the projection pushed at the start and leaves the modelview matrix current, so the
  // glPopMatrix below undoes the first push.
  PopProjection();
  glPopMatrix();
}

void FlareObject::Update(double elapsed) {
  // While unoccluded, fade moves towards 1 by fadeIn per unit of elapsed; otherwise it moves
  // towards 0 by fadeOut, clamped to [0, 1]. At the default of 6, a full fade takes a sixth of a
  // second.
  double f = fade;
  if (unoccluded) {
    if (f < 1.0)
      f += fadeIn * elapsed;
    if (f > 1.0)
      f = 1.0;
  } else {
    if (f > 0.0)
      f -= fadeOut * elapsed;
    if (f < 0.0)
      f = 0.0;
  }
  fade = static_cast<float>(f);

  angle = static_cast<float>(angle + spinSpeed * elapsed);
  if (angle > 360.0f)
    angle -= 360.0f;
  if (angle < 0.0f)
    angle += 360.0f;

  // Flicker runs on its own clock at 6 per second. Fade drops 0.7 per second until flickerDimEnd,
  // then climbs 0.7 per second while above 0 until flickerCycleEnd.
  flickerTimer = static_cast<float>(flickerTimer + 6.0 * elapsed);
  if (flickerTimer < flickerDimEnd)
    fade = static_cast<float>(fade - 0.7 * elapsed);
  else if (fade > 0.0f)
    fade = static_cast<float>(fade + 0.7 * elapsed);

  if (flickerTimer > flickerCycleEnd) {
    double r1 = RandUnit();
    double r2 = RandUnit();
    // Both ends are in timer units: flickerAmount 2 with r1 0.5 and r2 0.25 gives 6 and 9, a
    // one-second dip then half a second of recovery. With flickerAmount 0 both are 0, and every
    // Update starts a new cycle without a dip.
    flickerDimEnd = static_cast<float>(6.0 * r1 * flickerAmount);
    flickerCycleEnd = static_cast<float>(6.0 * (r1 + r2) * flickerAmount);
    flickerTimer = 0.0f;
  }
}
