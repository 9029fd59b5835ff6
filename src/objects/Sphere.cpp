/*
 * Reads a sphere block from a scene file into a SphereObject, then moves and draws it each frame.
 * ReadSphereBlock sets fields from keyword lines and passes three values from one sphere to the
 * next through load.spheres: the last texture's tga flag, a moon speed factor and a flash phase.
 * Update recomputes position, spin and the flash cycle. Render then draws the one display list in
 * geometry under the modes the flags pick. For satellites, Render adds the parent's position into
 * position, so Update must run before each Render to put the offset back.
 */
#include "objects/Sphere.h"

#include <GL/gl.h>

#include <cstdio>

#include "motion/Camera.h"
#include "objects/DrawHelpers.h"
#include "objects/ObjectKinds.h"
#include "platform/Random.h"
#include "resources/BlockLines.h"
#include "scene/ObjectList.h"
#include "scene/Scene.h"
#include "scene/ViewShape.h"

using namespace drawhelpers;

// The flash texture offsets and the moon's starting angle are random, so two bodies from identical
// blocks do not flicker or turn in step.
SphereObject::SphereObject() {
  flashOffsetU = RandUnit();
  flashOffsetV = RandUnit();
  moonAngle = 350.0f * RandUnit();
}

SphereObject::~SphereObject() = default;

void ReadSphereBlock(BlockLines& block, ObjectFileLoad& load) {
  const GeometryStoreRecord& store = load.scene.geometry;
  ObjectFileLoad::SphereCarry& carry = load.spheres;
  auto sphere = std::make_unique<SphereObject>();
  ReadBlockName(block.BeginLine(), sphere->name, sizeof sphere->name);
  // Geometry starts as the plain sphere. Each of env, geo, noised, list, ring, atmo and scatter
  // replaces it, so the last of those lines in the block decides.
  sphere->geometry = store.sphereList;
  // tga starts from the flag left by the last sphere with a texture line, so a sphere without its
  // own texture inherits that sphere's blending.
  sphere->tga = carry.lastTga;

  char line[ArchiveFile::LineBufferSize];
  // Every keyword test runs on every line, with no else between them, so one line can set several
  // things.
  while (block.Next(line)) {
    // Values that do not parse leave the fields they would have set as they are.
    if (LineBegins(line, "radius"))
      sscanf(line, "radius %f", &sphere->radius);
    if (LineBegins(line, "FOV"))
      sscanf(line, "FOV %f", &sphere->fov);
    if (LineBegins(line, "alpha"))
      sscanf(line, "alpha %f", &sphere->alpha);
    if (LineBegins(line, "tiling"))
      sscanf(line, "tiling %f", &sphere->tiling);
    if (LineBegins(line, "detiling"))
      sscanf(line, "detiling %f", &sphere->detiling);
    if (LineBegins(line, "period"))
      sscanf(line, "period %f", &sphere->period);
    // An env sphere stops spinning, but a later rotation line can set spinRate again.
    if (LineBegins(line, "env")) {
      sphere->env = true;
      sphere->spinRate = 0.0f;
      sphere->geometry = store.envList;
    }
    if (LineBegins(line, "geo"))
      sphere->geometry = store.sphereList;
    if (LineBegins(line, "light"))
      sphere->light = true;
    if (LineBegins(line, "specular"))
      sphere->specular = true;
    if (LineBegins(line, "depth"))
      sphere->depth = true;
    if (LineBegins(line, "wire"))
      sphere->wire = true;
    if (LineBegins(line, "sys"))
      sphere->sys = true;
    if (LineBegins(line, "noised"))
      sphere->geometry = store.noisedSphereList;
    if (LineBegins(line, "uranmoon"))
      sphere->uranmoon = true;
    if (LineBegins(line, "farpos"))
      sphere->farpos = true;
    if (LineBegins(line, "mask"))
      sphere->mask = true;
    if (LineBegins(line, "list"))
      sphere->geometry = store.geometryList;
    if (LineBegins(line, "ring")) {
      sphere->geometry = store.ringList;
      sphere->ring = true;
    }
    // Each moon in the load gets a slower orbit than the one before, because the shared counter
    // shrinks by a quarter per moon. With a counter of 1, the moons get moonScale 2, then 1.5,
    // then 1.125.
    if (LineBegins(line, "moon")) {
      sphere->moon = true;
      sphere->moonScale = 2.0f * carry.moonCounter;
      carry.moonCounter *= 0.75f;
    }
    // orbit only matters for a position line read after it, since the 2000-unit x shift is decided
    // when the position line is parsed.
    if (LineBegins(line, "orbit"))
      sphere->orbit = false;
    if (LineBegins(line, "rnd"))
      sphere->rnd = true;
    if (LineBegins(line, "atmo")) {
      sphere->atmo = true;
      sphere->tga = false;
      sphere->geometry = store.atmosphereList;
    }
    if (LineBegins(line, "scatter")) {
      sphere->atmo = true;
      sphere->tga = false;
      sphere->geometry = store.scatterList;
    }
    // Staggers flashes across spheres: the shared counter grows by 0.25 for each one, and a
    // counter above 0.4 starts the sphere dark and half a period back. Counters 0, 0.25 and 0.5
    // start lit at time 0, lit at 0.25 and dark at 0.
    if (LineBegins(line, "flash")) {
      sphere->flash = true;
      float c = carry.flashCounter;
      if (c > 0.4f) {
        sphere->flashTime = c - 0.5f;
        sphere->flashOn = false;
      } else {
        sphere->flashTime = c;
        sphere->flashOn = true;
      }
      sphere->flashPeriod = 0.5f;
      carry.flashCounter += 0.25f;
    }
    if (LineBegins(line, "texture")) {
      char textureName[ArchiveFile::LineBufferSize] = {};
      ReadWordAfter(line, "texture", textureName, sizeof textureName);
      sphere->SetTexture(load.scene.textures, textureName);
      sphere->hasTexture = true;
      carry.lastTga = sphere->tga;
    }
    if (LineBegins(line, "rotation")) {
      Vec3& a = sphere->spinAxis;
      sscanf(line, "rotation V(%f %f %f) %f %f", &a.x, &a.y, &a.z, &sphere->spin,
             &sphere->spinRate);
    }
    if (LineBegins(line, "orient")) {
      Vec3& a = sphere->orientAxis;
      sscanf(line, "orient V(%f %f %f) %f", &a.x, &a.y, &a.z, &sphere->orientAngle);
    }
    if (LineBegins(line, "position")) {
      // Starts from the current anchor, so components the line does not give keep their earlier
      // values. The x shift applies once at least one number was read and orbit is still set.
      Vec3 v = sphere->anchor;
      if (sscanf(line, "position V(%f %f %f)", &v.x, &v.y, &v.z) >= 1 && sphere->orbit)
        v.x -= 2000.0f;
      sphere->position = v;
      sphere->anchor = v;
    }
    if (LineBegins(line, "color")) {
      Vec3& c = sphere->color;
      sscanf(line, "color V(%f %f %f)", &c.x, &c.y, &c.z);
    }
    if (LineBegins(line, "parent")) {
      char parentName[ArchiveFile::LineBufferSize] = {};
      ReadWordAfter(line, "parent", parentName, sizeof parentName);
      sphere->parent = load.list.FindByName(parentName);
    }
  }

  // Env spheres get no coarse versions.
  if (!sphere->env)
    sphere->coarseGeometry = CoarserVersions(store, sphere->geometry);
  // A satellite of nothing: "sys" without a parent found is ignored.
  if (!sphere->parent)
    sphere->sys = false;
  // The uranmoon fallback holds the anchor until Update computes a first offset.
  sphere->satelliteOffset = sphere->anchor;
  load.Add(std::move(sphere));
}

void SphereObject::Update(double elapsed) {
  float dt = static_cast<float>(elapsed);

  // One subtraction wraps spin back under 360 as long as each step adds less than a full turn.
  spin += spinRate * dt;
  if (spin > 360.0f)
    spin -= 360.0f;

  // moonAngle advances 2 × moonScale degrees per second, so moonScale 1 takes 180 seconds per
  // turn, and spin copies it. The turned anchor set here survives only for light bodies or those
  // with an orbit line, since the next step resets position otherwise.
  if (moon) {
    moonAngle += 2.0f * moonScale * dt;
    if (moonAngle > 360.0f)
      moonAngle -= 360.0f;
    position = anchor;
    RotateAboutAxis(position, spinAxis, -moonAngle);
    spin = moonAngle;
  }

  // Every frame, an orbiting body that is not a light goes back to its anchor, or to the fixed
  // point (618000, 123600, 0) with farpos. This also undoes the parent offset Render added.
  if (!light && orbit) {
    if (farpos)
      position = Vec3(1.5f * 412000.0f, 0.2f * 1.5f * 412000.0f, 0.0f);
    else
      position = anchor;
  }

  // For satellites, position here is an offset from the parent, and Render adds the parent's
  // position.
  if (sys && parent) {
    if (uranmoon) {
      // The orbit plane is at right angles to the line from the origin to the
      // parent; a parent on the y axis leaves it undefined, and the satellite
      // then stays where it last was.
      const Vec3& p = parent->position;
      // For a parent at (10, 0, 0), side is (0, 0, -10). The satellite then starts anchor.x units
      // along -z and turns about the parent's direction by spin.
      Vec3 side = Cross(Vec3(0.0f, 1.0f, 0.0f), p);
      if (side.Length() > 0.0f) {
        position = Normalized(side) * anchor.x;
        RotateAboutAxis(position, p, spin);
        satelliteOffset = position;
      } else {
        position = satelliteOffset;
      }
    } else {
      position = anchor;
      RotateAboutAxis(position, spinAxis, spin);
    }
  }

  // The flash toggles each time flashTime passes flashPeriod. The fixed 0.5 s rhythm keeps the
  // overshoot. rnd restarts at 0 with a random period: 0.4 to 0.8 s lit, 0.1 to 0.2 s dark.
  flashTime += dt;
  if (flashTime > flashPeriod) {
    flashOn = !flashOn;
    flashTime -= flashPeriod;
    flashPeriod = 0.5f;
    if (rnd) {
      flashTime = 0.0f;
      flashPeriod = flashOn ? 0.4f + 0.4f * RandUnit() : 0.1f + 0.1f * RandUnit();
    }
    // Each new lit phase moves the flash texture to a fresh random offset and angle.
    if (flashOn) {
      flashOffsetU = RandUnit();
      flashOffsetV = RandUnit();
      flashAngle = 180.0f * RandUnit();
    }
  }
}

void SphereObject::Render(const Camera& camera) {
  glPushMatrix();

  // The sky sphere sits on the viewer and gets its own projection: half height fov, half width 4/3
  // of that times ViewWidening, near 1 and far 1000. Depth testing is off while it draws.
  if (env) {
    position = camera.position;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const double halfWidth = 1.3333334 * fov * ViewWidening();
    glFrustum(-halfWidth, halfWidth, -fov, fov, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
  }
  if (light)
    glDisable(GL_LIGHTING);
  // Turns the satellite's offset from Update into a place in the scene. position keeps this sum
  // until the next Update.
  if (sys && parent)
    position += parent->position;

  ApplyPosition();

  // Atmospheres skip tilt and spin because they are turned toward the viewer below. The texture
  // shift grows with spin: spin 90, tiling 1 and detiling 0 shift it by 0.5.
  if (!atmo) {
    glRotatef(orientAngle, orientAxis.x, orientAxis.y, orientAxis.z);
    if (!ring)
      glRotatef(spin + detiling, spinAxis.x, spinAxis.y, spinAxis.z);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(2.0f * spin / 360.0f * tiling + detiling / 360.0f, 0.0f, 0.0f);
    glMatrixMode(GL_MODELVIEW);
  }

  if (hasTexture)
    glBindTexture(GL_TEXTURE_2D, texture);

  // Translucent spheres add their colour to what is behind (unless light is set). Opaque ones draw
  // without blending and take glColor as their material.
  if (alpha < 1.0f) {
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    if (!light)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    if (!env)
      glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_BLEND);
    glEnable(GL_COLOR_MATERIAL);
    if (!env)
      glEnable(GL_CULL_FACE);
    glColor3f(1.0f, 1.0f, 1.0f);
  }

  // The viewer is inside the sky sphere, so its front faces are the ones culled.
  if (env) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
  }

  if (specular) {
    static const GLfloat highlight[4] = {1.0f, 1.0f, 0.8f, 1.0f};
    glDisable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT, GL_SPECULAR, highlight);
    glMaterialf(GL_FRONT, GL_SHININESS, 15.6f);
  } else {
    static const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, none);
    glMaterialf(GL_FRONT, GL_SHININESS, 12.6f);
  }

  // Textured spheres blend by their alpha over what is behind.
  if (tga) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
  }

  if (atmo) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // Turn the geometry's x axis to point from the viewer through the centre.
    // With the viewer at the centre (or looking along up) there is no such
    // turn; the shell is then drawn unturned.
    Vec3 d = Normalized(position - camera.position);
    Vec3 s = Normalized(Cross(d, camera.up));
    Vec3 u = Normalized(Cross(d, s));
    if (d.Length() > 0.0f && s.Length() > 0.0f) {
      // OpenGL reads the matrix by columns, so d, s and u become the images of the x, y and z
      // axes.
      const GLfloat m[16] = {d.x, d.y, d.z, 0.0f, s.x,  s.y,  s.z,  0.0f,
                             u.x, u.y, u.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
      glMultMatrixf(m);
    }
    glDepthMask(GL_FALSE);
  }

  // Non-rnd flashes fade: a lit phase ramps alpha from 0 to 1 over the period and a dark one ramps
  // it back down, so 0.25 s into a lit 0.5 s period alpha is 0.5. rnd flashes flicker between 0.3
  // and 1 each frame while lit and vanish while dark.
  if (flash) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, tga ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
    float a;
    if (rnd)
      a = flashOn ? 0.3f + 0.7f * RandUnit() : 0.0f;
    else
      a = flashOn ? flashTime / flashPeriod : 1.0f - flashTime / flashPeriod;
    glColor4f(1.0f, 1.0f, 1.0f, a);
    glMatrixMode(GL_TEXTURE);
    glTranslatef(flashOffsetU, flashOffsetV, 0.0f);
    if (rnd)
      glRotatef(flashAngle, 0.0f, 0.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
  }

  if (wire) {
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }

  // Scaling by radius means the view tests below are made on a unit sphere under this scale.
  glScalef(radius, radius, radius);

  // Satellites draw in flat colour without texture.
  if (sys && parent) {
    glDisable(GL_TEXTURE_2D);
    glColor4f(color.x, color.y, color.z, 1.0f);
  }
  if (mask) {
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
  }
  if (depth)
    glDepthMask(GL_FALSE);

  // Rings tile along only the first texture axis.
  glMatrixMode(GL_TEXTURE);
  glScalef(tiling, ring ? 1.0f : tiling, 1.0f);
  glMatrixMode(GL_MODELVIEW);

  if (ring)
    glDisable(GL_CULL_FACE);

  // Wireframe draws the list over everything, with no texture and the texture matrix scaled by 40.
  if (wire) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glColor4f(color.x, color.y, color.z, 1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(40.0f, 40.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glCallList(geometry);
    glEnable(GL_DEPTH_TEST);
    ResetTextureMatrix();
    glEnable(GL_LIGHTING);
  } else if (env || !UnitSphereOutsideView()) {
    // A body wholly outside the view is not sent to be drawn; one small on
    // the screen is drawn with a coarser sphere when the data has one.
    glCallList(ListForScreenRadius(geometry, coarseGeometry, UnitSphereScreenRadius()));
  }

  if (depth)
    glDepthMask(GL_TRUE);
  if (mask) {
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
  // Puts back the state every sphere ends with: additive blending on, lighting on, culling off,
  // depth writes on and the texture matrix reset.
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_BLEND);
  if (sys && parent)
    glEnable(GL_TEXTURE_2D);
  // The sky's projection is popped and back-face culling returns.
  if (env) {
    position = camera.position;
    glEnable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_BACK);
  }
  ResetTextureMatrix();
  glEnable(GL_LIGHTING);
  if (atmo || flash)
    glDepthMask(GL_TRUE);
  if (flash)
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDisable(GL_CULL_FACE);

  glPopMatrix();
}
