/*
 * Builds billboards from their scene-file blocks, then animates and draws them. ReadBillboardBlock
 * fills a BillboardObject from keyword lines and hands it to the loader. Update advances its spin
 * angle and blink timer. Render places and orients the rectangle from those fields and the camera,
 * sets GL state, draws, then restores that state. Render rewrites position, quadUp and quadRight
 * as it goes, so each later step (halo, parent orientation, spin) works on what the earlier ones
 * left.
 */
#include "objects/Billboard.h"

#include <GL/gl.h>

#include <cstdio>

#include "motion/Camera.h"
#include "objects/DrawHelpers.h"
#include "objects/ObjectKinds.h"
#include "platform/Random.h"
#include "resources/BlockLines.h"
#include "scene/ObjectList.h"
#include "scene/Scene.h"

using namespace drawhelpers;

BillboardObject::BillboardObject() { spinSpeed = (1.0f - 2.0f * RandUnit()) * 60.0f; }

BillboardObject::~BillboardObject() = default;

void ReadBillboardBlock(BlockLines& block, ObjectFileLoad& load) {
  auto b = std::make_unique<BillboardObject>();
  char line[ArchiveFile::LineBufferSize];
  char word[ArchiveFile::LineBufferSize];
  // Values that do not parse leave the fields they would have set as they are.
  while (block.Next(line)) {
    if (LineBegins(line, "size"))
      sscanf(line, "size %f", &b->size);
    if (LineBegins(line, "rotation")) {
      float speed = 0.0f;
      // The spin rate is replaced only when both numbers parse, and the file's rate is scaled by
      // 60 into degrees per second. The angle alone is still taken if it parses.
      if (sscanf(line, "rotation %f %f", &b->angle, &speed) == 2)
        b->spinSpeed = speed * 60.0f;
    }
    if (LineBegins(line, "tiling"))
      sscanf(line, "tiling %f", &b->tiling);
    // The name alone is enough; the anchor's three numbers keep their old values if they do not
    // parse.
    if (LineBegins(line, "parent")) {
      // A name that matches no earlier object of the list leaves no parent.
      if (sscanf(line, "parent %127s V(%f %f %f)", word, &b->anchor.x, &b->anchor.y,
                 &b->anchor.z) >= 1)
        b->parentObject = load.list.FindByName(word);
    }
    if (LineBegins(line, "FOV"))
      sscanf(line, "FOV %f", &b->fov);
    if (LineBegins(line, "alpha"))
      sscanf(line, "alpha %f", &b->alpha);
    if (LineBegins(line, "orient off"))
      b->orientOff = true;
    if (LineBegins(line, "blend"))
      b->blend = true;
    if (LineBegins(line, "depth"))
      b->depth = true;
    if (LineBegins(line, "sys"))
      b->sys = true;
    if (LineBegins(line, "env")) {
      b->env = true;
      sscanf(line, "env V(%f %f %f)", &b->anchor.x, &b->anchor.y, &b->anchor.z);
    }
    if (LineBegins(line, "oreol")) {
      b->oreol = true;
      sscanf(line, "oreol V(%f %f %f) %f", &b->anchor.x, &b->anchor.y, &b->anchor.z,
             &b->oreolRadius);
    }
    if (LineBegins(line, "flash")) {
      b->flash = true;
      sscanf(line, "flash %f %f %f)", &b->flashTimer, &b->flashDark, &b->flashLit);
    }
    if (LineBegins(line, "texture") && ReadWordAfter(line, "texture", word, sizeof word)) {
      b->SetTexture(load.scene.textures, word);
      b->hasTexture = true;
    }
    if (LineBegins(line, "up")) {
      // Starting from the current axis keeps any component that the line fails to give.
      Vec3 v = b->quadUp;
      sscanf(line, "up V(%f %f %f)", &v.x, &v.y, &v.z);
      b->quadUp = Normalized(v); // a zero vector stays zero: nothing is drawn
    }
    if (LineBegins(line, "right")) {
      Vec3 v = b->quadRight;
      sscanf(line, "right V(%f %f %f)", &v.x, &v.y, &v.z);
      b->quadRight = Normalized(v);
    }
    if (LineBegins(line, "position"))
      sscanf(line, "position V(%f %f %f)", &b->position.x, &b->position.y, &b->position.z);
    if (LineBegins(line, "color"))
      sscanf(line, "color V(%f %f %f)", &b->tint.x, &b->tint.y, &b->tint.z);
    if (LineBegins(line, "xy"))
      sscanf(line, "xy %f", &b->xy);
  }
  // The loader takes ownership, and the object is added even when no line matched.
  load.Add(std::move(b));
}

void BillboardObject::Render(const Camera& camera) {
  if (parentObject && !parentObject->visible)
    return;
  glPushMatrix();
  // Cleared when the blink hides the rectangle, or when a degenerate vector
  // (zero axes, the viewer at the halo's centre) leaves it without a shape.
  bool draw = true;

  if (env) {
    // The background sprite moves with the viewer, so the viewer never gets closer to it. Its own
    // frustum is popped at the end.
    position = camera.position + anchor;
    PushBackgroundFrustum(fov);
  }
  if (parentObject) {
    // Only anchor.y is used here, as a lift along the camera's up. A non-finite result keeps the
    // old position.
    Vec3 p = parentObject->position + anchor.y * Normalized(camera.up);
    if (IsFinite(p))
      position = p;
  }
  float h = size;
  if (!orientOff) {
    // The rows of the current modelview rotation give the view's right and up in world space, so
    // the rectangle faces the viewer.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    quadRight = Vec3(m[0], m[4], m[8]);
    quadUp = Vec3(m[1], m[5], m[9]);
  }
  if (oreol) {
    Vec3 d = camera.position - anchor;
    float distance = d.Length();
    Vec3 side = Normalized(Cross(d, camera.up));
    if (distance > 0.0f && std::isfinite(distance) && IsDirection(side)) {
      // With k as the sphere's radius over the distance, the rectangle sits k·R from the centre
      // towards the viewer. For example, R = 1 at distance 2 gives k = 0.5, the centre moved 0.5
      // towards the viewer, w = 0.75 and h = 0.75 + 0.5·size.
      float k = oreolRadius / distance;
      float w = 1.0f - k * k;
      position = anchor + Normalized(d) * (k * oreolRadius);
      quadRight = side;
      quadUp = Normalized(Cross(quadRight, d));
      h = w * oreolRadius + k * size;
    } else {
      draw = false;
    }
  }
  if (depth)
    glDisable(GL_DEPTH_TEST);
  // "sys" orients the rectangle by its parent; without a parent it is ignored.
  if (sys && parentObject) {
    const Vec3 yAxis(0.0f, 1.0f, 0.0f);
    if (!orientOff) {
      // The rectangle's up points away from the scene origin, through the parent.
      quadUp = Normalized(parentObject->position);
      quadRight = Normalized(Cross(yAxis, quadUp));
    } else {
      quadUp = yAxis;
      quadRight = Normalized(Cross(quadUp, parentObject->position));
    }
  }

  Vec3 wide = xy * quadRight;
  Vec3 normal = Cross(quadRight, quadUp);
  // A zero normal or any non-finite value would feed NaN into the transforms. Only the drawing is
  // skipped; the state changes below still run, so pushes and pops stay matched.
  if (!IsDirection(normal) || !IsFinite(wide) || !IsFinite(position) || !std::isfinite(h))
    draw = false;
  if (draw) {
    glTranslatef(position.x, position.y, position.z);
    glRotatef(angle, normal.x, normal.y, normal.z);
  }

  if (hasTexture)
    glBindTexture(GL_TEXTURE_2D, texture);
  glDisable(GL_LIGHTING);
  // By default, blending is additive and depth writes are off, so glows brighten what lies behind
  // them and do not hide later objects.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDepthMask(GL_FALSE);
  if (oreol)
    glDisable(GL_DEPTH_TEST);
  if (blend) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_ALWAYS, 0.0f);
  }
  Vec3 colour(1.0f, 1.0f, 1.0f);
  float shownAlpha = alpha;
  if (parentObject) {
    colour = tint;
    // With a parent, the alpha changes by a fresh RandUnit() draw scaled by 0.3 on every frame.
    shownAlpha = alpha + 0.3f * RandUnit();
  }
  glColor4f(colour.x, colour.y, colour.z, shownAlpha);
  if (HiddenByBlink())
    draw = false;

  // The texture matrix repeats the texture `tiling` times across each side; it is reset after
  // drawing.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(tiling, tiling, 1.0f);
  glMatrixMode(GL_MODELVIEW);

  // Added to what lies behind it (unless blended over it), an untiled sprite
  // is drawn only where its texture adds light.
  if (draw)
    DrawSprite(h, wide, quadUp,
               !blend && tiling == 1.0f
                   ? textureLit.ForColor(colour.x, colour.y, colour.z, shownAlpha)
                   : TextureExtent{});

  // Undoes the state changes made above before the matrices are popped.
  glDepthMask(GL_TRUE);
  glEnable(GL_LIGHTING);
  if (oreol || depth)
    glEnable(GL_DEPTH_TEST);
  if (blend) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glAlphaFunc(GL_ALWAYS, 0.0f);
  }
  if (env)
    PopProjection();
  glPopMatrix();
  ResetTextureMatrix();
}

void BillboardObject::Update(double elapsed) {
  // The angle is wrapped once per call, so it stays within a turn only while one step is under 360
  // degrees.
  angle = static_cast<float>(angle + spinSpeed * elapsed);
  if (angle > 360.0f)
    angle -= 360.0f;
  if (angle < 0.0f)
    angle += 360.0f;
  // The timer runs over one dark-then-lit cycle. For example, dark 0.5 and lit 1.5 give a 2-second
  // cycle whose first half second is hidden.
  flashTimer = static_cast<float>(flashTimer + elapsed);
  float cycle = flashDark + flashLit;
  if (flashTimer > cycle)
    flashTimer -= cycle;
}
