/*
 * Reads "ps" blocks into ParticleSystemObject, which moves and draws count particles in one of
 * three motions. Line sprays them from the system's origin along −z, respawning each when its age
 * passes its life. Circ bursts them outward whenever timer passes interval. Flash lays them out as
 * a jagged chain far from point1 and sweeps a bright pulse along it. SetDensity sizes the
 * per-particle vectors that Update changes and Render reads; positions are in the object's own
 * space, placed by ApplyPosition.
 */
#include "objects/ParticleSystem.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "objects/DrawHelpers.h"
#include "objects/ObjectKinds.h"
#include "platform/Random.h"
#include "resources/BlockLines.h"
#include "scene/ObjectList.h"
#include "scene/Scene.h"

using namespace drawhelpers;

namespace {
const Vec3 YAxis(0.0f, 1.0f, 0.0f);
} // namespace

ParticleSystemObject::ParticleSystemObject() { phase = 360.0f * RandUnit(); }

ParticleSystemObject::~ParticleSystemObject() = default;

// Caps n at MaxParticles and rebuilds every per-particle vector, leaving them empty for a negative
// n. Life starts at 0, so LineAlpha hides each particle until Line motion respawns it on its first
// Update. Interval is zeroed, so a "time" line that comes before the last "dens" line is lost.
void ParticleSystemObject::SetDensity(int n) {
  if (n > MaxParticles)
    n = MaxParticles;
  count = n;
  size_t k = n > 0 ? static_cast<size_t>(n) : 0;
  particlePos.assign(k, Vec3(0.0f, 0.0f, 0.0f));
  particleVel.assign(k, Vec3(0.0f, 0.0f, -1000.0f));
  particleAcc.assign(k, Vec3(0.0f, 0.0f, 0.0f));
  particleAge.assign(k, 0.0f);
  particleLife.assign(k, 0.0f);
  timer = 0.0f;
  interval = 0.0f;
  for (size_t i = 0; i < k; ++i) {
    particlePos[i] = position + 250.0f * RandomDirection();
    particleAge[i] = 25.0f * RandUnit();
  }
}

// Shares the scene-wide budget in held among all systems: the request is capped by MaxParticles
// and by what is left, and the grant is added to held. With 300 left and 500 asked, 300 are
// granted; a zero or negative request comes back unchanged and takes nothing.
int32_t GrantParticles(uint32_t& held, int32_t asked, int32_t current) {
  // The system's current particles go back to the budget first: a later
  // "dens" line replaces them.
  uint32_t mine = current > 0 ? static_cast<uint32_t>(current) : 0;
  held -= mine < held ? mine : held;
  uint32_t left =
      held < ParticleSystemObject::ParticleBudget ? ParticleSystemObject::ParticleBudget - held : 0;
  int32_t granted = asked;
  if (granted > ParticleSystemObject::MaxParticles)
    granted = ParticleSystemObject::MaxParticles;
  if (granted > 0 && static_cast<uint32_t>(granted) > left)
    granted = static_cast<int32_t>(left);
  if (granted > 0)
    held += static_cast<uint32_t>(granted);
  return granted;
}

void ReadParticleSystemBlock(BlockLines& block, ObjectFileLoad& load) {
  auto ps = std::make_unique<ParticleSystemObject>();
  char line[ArchiveFile::LineBufferSize];
  char word[ArchiveFile::LineBufferSize];
  // Values that do not parse leave the fields they would have set as they are.
  while (block.Next(line)) {
    if (LineBegins(line, "texture") && ReadWordAfter(line, "texture", word, sizeof word)) {
      ps->SetTexture(load.scene.textures, word);
      ps->hasTexture = true;
    }
    if (LineBegins(line, "size"))
      sscanf(line, "size %f", &ps->size);
    if (LineBegins(line, "line"))
      ps->motion = ParticleSystemObject::Motion::Line;
    if (LineBegins(line, "circ"))
      ps->motion = ParticleSystemObject::Motion::Circ;
    if (LineBegins(line, "flash"))
      ps->motion = ParticleSystemObject::Motion::Flash;
    if (LineBegins(line, "time"))
      sscanf(line, "time %f", &ps->interval);
    int32_t n = 0;
    if (LineBegins(line, "dens") && ReadIntAfter(line, "dens", n))
      ps->SetDensity(GrantParticles(load.scene.particles, n, ps->count));
    if (LineBegins(line, "point1"))
      sscanf(line, "point1 V(%f %f %f)", &ps->point1.x, &ps->point1.y, &ps->point1.z);
    if (LineBegins(line, "rot"))
      sscanf(line, "rot V(%f %f %f)", &ps->right.x, &ps->right.y, &ps->right.z);
  }
  load.Add(std::move(ps));
}

float ParticleSystemObject::CyclePhase() const {
  if (interval == 0.0f)
    return 0.0f;
  float u = timer / interval;
  return std::isfinite(u) ? u : 0.0f;
}

float ParticleSystemObject::LineAlpha(int i) const {
  float life = particleLife[i];
  if (life == 0.0f)
    return 0.0f;
  return 1.0f - particleAge[i] / life;
}

float ParticleSystemObject::CycleAlpha() const {
  if (interval == 0.0f)
    return 0.0f;
  // A triangle over the cycle: a phase of 0 or 1 gives 0, 0.25 gives 0.5 and 0.5 gives 1.
  return 1.0f - std::fabs(2.0f * CyclePhase() - 1.0f);
}

float ParticleSystemObject::FlashBaseAlpha(int i) const {
  // Brightest where the pulse is: with count 10 and pulse 3, i = 3 gets 1 and i = 7 gets 0.6.
  return 1.0f - static_cast<float>(std::abs(pulse - i)) / static_cast<float>(count);
}

void ParticleSystemObject::Update(double elapsed) {
  if (!Active())
    return;
  const int n = count;
  const float dt = static_cast<float>(elapsed);
  timer = static_cast<float>(timer + elapsed);

  if (motion == Motion::Line || motion == Motion::Circ) {
    for (int i = 0; i < n; ++i) {
      particlePos[i] += particleVel[i] * dt;
      particleVel[i] += particleAcc[i] * dt;
      if (motion != Motion::Line)
        continue;
      // Line motion clears timer once per particle, so with any particles CycleAlpha stays 0 and
      // Render's glow adds nothing.
      timer = 0.0f;
      particleAge[i] = static_cast<float>(particleAge[i] + elapsed);
      if (particleAge[i] > particleLife[i]) {
        particlePos[i] = Vec3(0.0f, 0.0f, 0.0f);
        // Respawns at the origin, heading along −z at 2400 to 19500. The acceleration is 0.57 ×
        // that speed, sideways in x and y: a speed of 10000 gives 5700 to 11400 in x and 0 to 5700
        // in y.
        particleVel[i] = Vec3(0.0f, 0.0f, -2400.0f - 17100.0f * RandUnit());
        float r2 = RandUnit();
        float r3 = RandUnit();
        particleAcc[i] = 0.57f * particleVel[i].Length() * Vec3(1.0f + r3, r2, 0.0f);
        particleAge[i] = 0.0f;
        particleLife[i] = 1.0f + 2.0f * RandUnit();
      }
    }
  }

  if (motion == Motion::Circ && timer > interval) {
    timer = 0.0f;
    interval = 2.0f + RandUnit();
    Vec3 d = RandomDirection();
    position = point1 + size * d;
    Vec3 s = size * d;
    bool fast = RandUnit() < 0.2f;
    for (int i = 0; i < n; ++i) {
      Vec3 axis = RandomDirection();
      float a = 4.0f * RandUnit();
      Vec3 t = s;
      RotateAboutAxis(t, axis, a);
      // Each particle starts at s − t, the gap between s and s turned by a = 0 to 4 about a random
      // axis, and w = 1 − a/4 slows those turned farthest. One burst in five, flagged by fast,
      // sends every particle straight along d instead.
      particlePos[i] = s - t;
      float w = 1.0f - a / 4.0f;
      float speed = 800.0f + 300.0f * RandUnit();
      particleVel[i] = w * speed * Normalized(1.1f * s - t);
      if (fast)
        particleVel[i] = w * (400.0f + 1700.0f * RandUnit()) * d;
      Vec3 turn = RandomDirection();
      RotateAboutAxis(particleVel[i], turn, 30.0f * RandUnit());
      particleAcc[i] = -(250.0f + 50.0f * RandUnit()) * d;
    }
  }

  if (motion == Motion::Flash && timer > interval) {
    phase = static_cast<float>(phase + 0.3 * elapsed);
    timer = 0.0f;
    interval = 0.01f + 0.04f * RandUnit();
    pulse += 1;
    // A pulse runs 3n + 1 ticks, from −n until it passes 2n: with n = 10 that is 31 ticks of 0.01
    // to 0.05 each. Then the bolt moves 16100 from point1 along d and a new chain is laid.
    if (pulse > 2 * n) {
      phase = 0.0f;
      pulse = -n;
      Vec3 d = RandomDirection();
      position = point1 + 16100.0f * d;
      right = Normalized(d);
      Vec3 p(0.0f, 0.0f, 0.0f);
      for (int i = 0; i < n; ++i) {
        Vec3 v = 100.8f * Cross(right, YAxis);
        // Every step is 100.8 × Cross(right, YAxis) turned about right, so it stays perpendicular
        // to right. The chain therefore lies in one plane and is a walk of equal steps.
        RotateAboutAxis(v, right, 30.0f + 180.0f * RandUnit());
        p += v;
        particlePos[i] = p;
      }
    }
  }
}

void ParticleSystemObject::Render(const Camera& camera) {
  if (!Active())
    return;
  const int n = count;
  glPushMatrix();

  if (motion == Motion::Line || motion == Motion::Circ) {
    float m[16];
    // Read before ApplyPosition: rows 0 and 1 of the modelview matrix are the view's x and y axes,
    // so the sprites built on x2 and y2 face the viewer and spin about z2.
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    Vec3 g = position - point1;
    Vec3 x1 = Normalized(Cross(g, YAxis));
    Vec3 y1 = Normalized(Cross(Cross(g, YAxis), g));

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, texture);
    ApplyPosition();

    // The glow square faces along the burst direction; a system at its point1
    // gives it no direction, and it is left out.
    float u = CyclePhase();
    if (IsDirection(x1) && IsDirection(y1)) {
      const float glowAlpha = CycleAlpha();
      glColor4f(1.0f, 1.0f, 1.0f, glowAlpha);
      DrawSprite(2000.0f, x1, y1, textureLit.ForColor(1.0f, 1.0f, 1.0f, glowAlpha));
    }

    Vec3 x2(m[0], m[4], m[8]);
    Vec3 y2(m[1], m[5], m[9]);
    Vec3 z2 = Cross(x2, y2);
    // Every particle in one draw: each sprite's turn is applied to its axes
    // here rather than by a matrix of its own.
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < n; ++i) {
      const Vec3& p = particlePos[i];
      float h, degrees, alpha;
      if (motion == Motion::Line) {
        // Line sprites grow as they travel along −z: z = −10000 gives a half size of 2800. Spin is
        // proportional to z and to n − 2i, so the two halves of the array turn opposite ways.
        h = 800.0f - 0.2f * p.z;
        degrees = 20.0f * p.z * static_cast<float>(n - 2 * i);
        alpha = LineAlpha(i);
      } else {
        h = 500.0f;
        degrees = 20.0f * u * static_cast<float>(n - 2 * i);
        alpha = CycleAlpha();
      }
      if (!IsFinite(p) || !std::isfinite(h) || !std::isfinite(degrees))
        continue;
      glColor4f(1.0f, 1.0f, 1.0f, alpha);
      AddSpriteTriangles(p, h, TurnedAsGlRotate(x2, z2, degrees), TurnedAsGlRotate(y2, z2, degrees),
                         textureLit.ForColor(1.0f, 1.0f, 1.0f, alpha));
    }
    glEnd();

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_ALPHA_TEST);
  } else if (motion == Motion::Flash) {
    // x3 and y3 span the plane perpendicular to right, which is the plane of the chain, and normal
    // lies along right.
    Vec3 x3 = Cross(right, YAxis);
    Vec3 y3 = Cross(x3, right);
    Vec3 normal = Cross(x3, y3);
    // A bolt direction along the vertical (or of length 0) gives the sprites
    // no plane: nothing is drawn this frame.
    if (IsDirection(normal)) {
      glBindTexture(GL_TEXTURE_2D, texture);
      glDisable(GL_LIGHTING);
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);

      float k = phase / 0.1f;
      // The alpha is 0.2 to 0.6 less 0.2 × |pulse| / n, so at pulse 2n it falls by 0.4. Alpha,
      // size and turn are drawn afresh each frame, so the flash flickers.
      const float flashAlpha = 0.2f + 0.4f * RandUnit() -
                               0.2f * static_cast<float>(std::abs(pulse)) / static_cast<float>(n);
      glColor4f(1.0f, 1.0f, 1.0f, flashAlpha);
      float flashSize = 2000.0f + 1000.0f * RandUnit();
      ApplyPosition();
      glDepthMask(GL_FALSE);

      const Vec3& middle = particlePos[n / 2];
      glPushMatrix();
      glTranslated(middle.x, middle.y, middle.z);
      glRotated(360.0f * RandUnit(), normal.x, normal.y, normal.z);
      DrawSprite(flashSize, x3, y3, normal, textureLit.ForColor(1.0f, 1.0f, 1.0f, flashAlpha));
      glPopMatrix();

      glBegin(GL_TRIANGLES); // every spark in one draw, as above
      for (int i = 0; i < n; ++i) {
        const Vec3& p = particlePos[i];
        const float degrees = 20.0f * k * static_cast<float>(n - 2 * i);
        const float sparkAlpha = FlashBaseAlpha(i) + 0.4f * RandUnit();
        glColor4f(1.0f, 1.0f, 1.0f, sparkAlpha);
        AddSpriteTriangles(p, 250.0f, TurnedAsGlRotate(x3, normal, degrees),
                           TurnedAsGlRotate(y3, normal, degrees),
                           textureLit.ForColor(1.0f, 1.0f, 1.0f, sparkAlpha), &normal);
      }
      glEnd();

      glEnable(GL_ALPHA_TEST);
      glDepthMask(GL_TRUE);
      glEnable(GL_LIGHTING);
      glCullFace(GL_BACK);
      glDisable(GL_CULL_FACE);
    }
  }

  glPopMatrix();
}
