/*
 * Tests of the particle-system object kind: how its block keywords are read, the particle budget
 * shared by all systems of a scene, the update step of each motion, and drawing on an offscreen
 * frame. Reading tests wrap a body in a "ps / begin / end" block and read it with the
 * particle-system reader through ReadOne. Update tests seed the shared generator with SRand, call
 * Update, then seed again and replay the same draws with Unit and RandomDirection, so each
 * expectation depends on the order in which Update draws. Render tests skip without an offscreen
 * GL context and list a white spark texture in LoadedScene for each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "objects/ObjectKinds.h"
#include "objects/ObjectTestUtil.h"
#include "objects/ParticleSystem.h"
#include "platform/Random.h"
#include "scene/ObjectFile.h"
#include "scene/Scene.h"

namespace {

using Motion = ParticleSystemObject::Motion;

// Returns the system the block appended to list, or null when the reader appended none.
ParticleSystemObject* ReadSystem(ObjectList& list, const std::string& body) {
  return ReadOne<ParticleSystemObject>(ReadParticleSystemBlock, list,
                                       "ps\nbegin\n" + body + "end\n");
}

// Replays the draws Update makes from the seeded generator; each call consumes one draw, so calls
// must come in the same order as Update's.
float Unit() { return RandUnit(); }

struct KeywordCase {
  const char* body;
  std::function<void(const ParticleSystemObject&)> check;
};

// The first case, an empty body, shows the defaults: no motion, no particles, size 2 and inactive.
TEST(ParticleReading, Keywords) {
  const KeywordCase cases[] = {
      {"",
       [](const ParticleSystemObject& p) {
         EXPECT_EQ(p.motion, Motion::None);
         EXPECT_EQ(p.count, 0);
         EXPECT_EQ(p.size, 2.0f);
         EXPECT_FALSE(p.Active());
       }},
      {"line\ndens 5\n",
       [](const ParticleSystemObject& p) {
         EXPECT_EQ(p.motion, Motion::Line);
         EXPECT_EQ(p.count, 5);
         EXPECT_EQ(p.particlePos.size(), 5u);
         EXPECT_TRUE(p.Active());
       }},
      {"circ\nsize 7\npoint1 V(1 2 3)\n",
       [](const ParticleSystemObject& p) {
         EXPECT_EQ(p.motion, Motion::Circ);
         EXPECT_EQ(p.size, 7.0f);
         EXPECT_EQ(p.point1.z, 3.0f);
       }},
      {"flash\nrot V(0 0 1)\n",
       [](const ParticleSystemObject& p) {
         EXPECT_EQ(p.motion, Motion::Flash);
         EXPECT_EQ(p.right.z, 1.0f);
         EXPECT_EQ(p.right.x, 0.0f);
       }},
      // "dens" sets the interval back to 0: "time" counts only after it.
      {"time 5\ndens 3\n", [](const ParticleSystemObject& p) { EXPECT_EQ(p.interval, 0.0f); }},
      {"dens 3\ntime 5\n", [](const ParticleSystemObject& p) { EXPECT_EQ(p.interval, 5.0f); }},
      {"dens -4\ncirc\n",
       [](const ParticleSystemObject& p) {
         // A negative count leaves the particle arrays empty, whatever motion follows.
         EXPECT_EQ(p.particlePos.size(), 0u);
         EXPECT_FALSE(p.Active());
       }},
      // A count too large to allocate is cut.
      {"line\ndens 2000000000\n",
       [](const ParticleSystemObject& p) {
         // Every per-particle array is sized to the cut count, not to the asked one.
         EXPECT_EQ(p.count, ParticleSystemObject::MaxParticles);
         EXPECT_EQ(p.particleLife.size(), size_t(ParticleSystemObject::MaxParticles));
       }},
      {"dens many\nsize\n",
       [](const ParticleSystemObject& p) {
         // Words that do not read as numbers leave the defaults in place.
         EXPECT_EQ(p.count, 0);
         EXPECT_EQ(p.size, 2.0f);
       }},
  };
  // Each case reads into a list of its own, so the checked object is always the one its body made.
  for (const KeywordCase& c : cases) {
    SCOPED_TRACE(c.body);
    ObjectList list;
    ParticleSystemObject* p = ReadSystem(list, c.body);
    ASSERT_NE(p, nullptr);
    c.check(*p);
  }
}

// All systems of a scene share one budget: 300 blocks asking for 100000
// particles each (a few bytes packed, gigabytes unchecked) load the first two
// in full and the rest empty.
TEST(ParticleBudget, AllSystemsTogetherStayWithinIt) {
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += "ps\nbegin\nline\ndens 100000\nend\n";
  TestArchiveDir dir({{"objects.txt", text}});
  ASSERT_TRUE(dir.Ok());
  // A fresh SceneRecord starts the budget at zero, independent of LoadedScene. The expectations
  // below give its size: the first two systems get 100000 each, the third gets nothing, and the
  // total equals ParticleBudget, so the budget is 200000.
  SceneRecord scene;
  ObjectList list;
  LoadObjectFile(scene, ObjectKinds, list, "objects.txt");
  ASSERT_EQ(list.Size(), 300u);
  size_t total = 0;
  for (SceneObject* object : list) {
    auto* p = static_cast<ParticleSystemObject*>(object);
    // A system cut short still keeps its arrays the length of its count.
    ASSERT_EQ(p->particlePos.size(), size_t(p->count));
    total += p->particlePos.size();
  }
  EXPECT_EQ(total, size_t(ParticleSystemObject::ParticleBudget));
  EXPECT_EQ(scene.particles, ParticleSystemObject::ParticleBudget);
  EXPECT_EQ(static_cast<ParticleSystemObject*>(list[1])->count, 100000);
  EXPECT_EQ(static_cast<ParticleSystemObject*>(list[2])->count, 0);
}

// A later "dens" line gives the system's particles back before it asks again;
// a count past the range of int is read as the largest, then cut.
TEST(ParticleBudget, ReplacedParticlesReturnAndHugeCountsAreCut) {
  // Block one takes 100000, then gives it back for 5. Block two asks past int and is cut to
  // MaxParticles. Block three asks 100000 and gets what is left. Block four gets nothing and then
  // clears.
  TestArchiveDir dir({{"objects.txt", "ps\nbegin\ndens 100000\ndens 5\nend\n"
                                      "ps\nbegin\ndens 99999999999999999999\nend\n"
                                      "ps\nbegin\ndens 100000\nend\n"
                                      "ps\nbegin\ndens 100000\ndens -1\nend\n"}});
  ASSERT_TRUE(dir.Ok());
  SceneRecord scene;
  ObjectList list;
  LoadObjectFile(scene, ObjectKinds, list, "objects.txt");
  ASSERT_EQ(list.Size(), 4u);
  // The grants fill the budget exactly: 5 + MaxParticles + 99995 = 200000, which with the total
  // below puts MaxParticles at 100000.
  const size_t counts[] = {5, ParticleSystemObject::MaxParticles, 99995, 0};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(static_cast<ParticleSystemObject*>(list[i])->particlePos.size(), counts[i]) << i;
  EXPECT_EQ(scene.particles, 200000u);

  // With the whole budget held, a request is granted only as many particles as the caller hands
  // back in the same call: 0 of 10 when it returns none, 4 of 10 when it returns 4. The held total
  // ends where it began.
  uint32_t held = ParticleSystemObject::ParticleBudget;
  EXPECT_EQ(GrantParticles(held, 10, 0), 0) << "nothing left";
  EXPECT_EQ(GrantParticles(held, 10, 4), 4) << "only what the system gives back";
  EXPECT_EQ(held, ParticleSystemObject::ParticleBudget);
}

// SetDensity clears timer and interval and sets the particles on a sphere of radius 250 about the
// position. Each drifts at -1000 in z, without acceleration, with life 0 and an age from 0 to 25.
TEST(ParticleDensity, ScattersTheParticlesOnASphereMovingAlongMinusZ) {
  ParticleSystemObject p;
  p.position = Vec3(10, 0, 0);
  p.timer = 3.0f;
  p.interval = 4.0f;
  p.SetDensity(50);
  EXPECT_EQ(p.timer, 0.0f);
  EXPECT_EQ(p.interval, 0.0f);
  for (int i = 0; i < 50; ++i) {
    EXPECT_NEAR((p.particlePos[i] - p.position).Length(), 250.0f, 1e-2);
    EXPECT_EQ(p.particleVel[i].z, -1000.0f);
    EXPECT_EQ(p.particleAcc[i].Length(), 0.0f);
    EXPECT_EQ(p.particleLife[i], 0.0f);
    EXPECT_GE(p.particleAge[i], 0.0f);
    EXPECT_LE(p.particleAge[i], 25.0f);
  }
  // A second call replaces the arrays rather than adding to them.
  p.SetDensity(2); // a later line replaces the particles
  EXPECT_EQ(p.particlePos.size(), 2u);
}

TEST(ParticleUpdate, LineRestartsEveryParticleOnTheFirstUpdate) {
  ParticleSystemObject p;
  p.motion = Motion::Line;
  p.SetDensity(4);
  // The same seed before Update and before the replay; Update draws four values per particle, in
  // the order replayed below.
  SRand(11);
  p.Update(0.02);
  SRand(11);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The speed ranges from -2400 to -19500. For example, a draw of 0.5 gives vz = -2400 - 8550 =
    // -10950, and then x acceleration = 0.57 × 10950 × (1 + r3).
    float vz = -2400.0f - 17100.0f * Unit();
    float r2 = Unit(), r3 = Unit();
    float life = 1.0f + 2.0f * Unit();
    EXPECT_EQ(p.particlePos[i].Length(), 0.0f);
    EXPECT_FLOAT_EQ(p.particleVel[i].z, vz);
    EXPECT_FLOAT_EQ(p.particleAcc[i].x, 0.57f * -vz * (1.0f + r3));
    EXPECT_FLOAT_EQ(p.particleAcc[i].y, 0.57f * -vz * r2);
    EXPECT_EQ(p.particleAcc[i].z, 0.0f);
    EXPECT_EQ(p.particleAge[i], 0.0f);
    EXPECT_FLOAT_EQ(p.particleLife[i], life);
  }
  EXPECT_EQ(p.timer, 0.0f);

  // Then they move with their velocity and acceleration and age.
  Vec3 v = p.particleVel[0], a = p.particleAcc[0];
  // One step of 0.1 s: the position moves by velocity × 0.1, the velocity starts from zero x and
  // gains acceleration × 0.1, and the age grows by 0.1.
  p.Update(0.1);
  EXPECT_NEAR(p.particlePos[0].z, v.z * 0.1f, 1e-2);
  EXPECT_NEAR(p.particleVel[0].x, a.x * 0.1f, 1e-2);
  EXPECT_NEAR(p.particleAge[0], 0.1f, 1e-6);
  // The line alpha falls linearly with age; a life of 2 gives 1 - 0.1 / 2 = 0.95 here.
  EXPECT_NEAR(p.LineAlpha(0), 1.0f - 0.1f / p.particleLife[0], 1e-6);
}

TEST(ParticleUpdate, CircBurstsOnTheFirstUpdateAndThenEveryTwoToThreeSeconds) {
  ParticleSystemObject p;
  p.motion = Motion::Circ;
  p.point1 = Vec3(100, 0, 0);
  p.size = 50.0f;
  p.SetDensity(10);
  SRand(21);
  p.Update(0.01);
  SRand(21);
  // A burst draws its interval (2 to 3 seconds) first, then its direction, and moves the centre to
  // point1 + size × direction.
  float interval = 2.0f + Unit();
  Vec3 d = RandomDirection();
  EXPECT_FLOAT_EQ(p.interval, interval);
  EXPECT_EQ(p.timer, 0.0f);
  EXPECT_NEAR(p.position.x, 100.0f + 50.0f * d.x, 1e-3);
  EXPECT_NEAR(p.position.z, 50.0f * d.z, 1e-3);
  for (int i = 0; i < 10; ++i) {
    // Each particle starts within 4 degrees' turn of the burst centre and is
    // pulled back along the burst direction at 250 to 300.
    EXPECT_LT(p.particlePos[i].Length(), 50.0f * 0.07f);
    float pull = -Dot(p.particleAcc[i], d);
    EXPECT_GE(pull, 249.9f);
    EXPECT_LE(pull, 300.1f);
    EXPECT_LT(p.particleVel[i].Length(), 2100.1f);
  }

  // No burst before the interval has passed, one right after.
  Vec3 centre = p.position;
  int updates = 0;
  // Steps of 0.25 are taken while they keep the timer within the interval; an interval of at least
  // 2 gives at least 8 such steps. The next step passes the interval, bursts and resets the timer.
  while (p.timer + 0.25f <= interval) {
    p.Update(0.25);
    ++updates;
    EXPECT_EQ(p.position.x, centre.x);
  }
  EXPECT_GE(updates, 8);
  p.Update(0.25);
  EXPECT_NE(p.position.x, centre.x);
  EXPECT_EQ(p.timer, 0.0f);
}

TEST(ParticleUpdate, FastBurstSendsParticlesAlongTheBurstDirection) {
  // A seed whose fast-burst draw (the fifth of the burst) is below 0.2.
  uint32_t seed = 1;
  // Searches for the first seed whose fifth draw, taken as a unit value, is below 0.2; the first
  // four are skipped as raw draws.
  for (;; ++seed) {
    SRand(seed);
    for (int i = 0; i < 4; ++i)
      Rand();
    if (Unit() < 0.2f)
      break;
  }
  ParticleSystemObject p;
  p.motion = Motion::Circ;
  p.SetDensity(20);
  SRand(seed);
  p.Update(0.01);
  SRand(seed);
  Unit();
  Vec3 d = RandomDirection();
  for (int i = 0; i < 20; ++i) {
    Vec3 v = p.particleVel[i];
    // Along d before a random turn of up to 30 degrees, at up to 2100 per second.
    EXPECT_GE(Dot(Normalized(v), d), std::cos(30.5f * 3.14159265f / 180.0f));
    EXPECT_LE(v.Length(), 2100.1f);
  }
}

TEST(ParticleUpdate, CircWithTimeDriftsBeforeItsFirstBurst) {
  ObjectList list;
  // "time 5" after "dens" sets an interval of 5 seconds with no burst yet, so the particles keep
  // drifting at -1000 per second: 4 s moves them 4000. The phase is 4 / 5 = 0.8.
  ParticleSystemObject* p = ReadSystem(list, "circ\ndens 5\ntime 5\n");
  ASSERT_NE(p, nullptr);
  Vec3 start = p->particlePos[0];
  for (int i = 0; i < 4; ++i)
    p->Update(1.0);
  EXPECT_NEAR(p->particlePos[0].z, start.z - 4000.0f, 1e-2);
  EXPECT_EQ(p->position.Length(), 0.0f);
  EXPECT_NEAR(p->CyclePhase(), 0.8f, 1e-6);
  EXPECT_NEAR(p->CycleAlpha(), 0.4f, 1e-6);
  // One more step takes the timer past 5, so the system bursts.
  p->Update(1.01);
  EXPECT_EQ(p->timer, 0.0f); // burst
}

TEST(ParticleUpdate, FlashBoltOfTwentyLastsSixtyOneTicks) {
  ParticleSystemObject p;
  p.motion = Motion::Flash;
  p.point1 = Vec3(0, 0, -1000);
  p.SetDensity(20);
  SRand(31);
  // Every update of 0.06 seconds is one tick (ticks come 0.01 to 0.05 apart).
  int ticks = 0;
  // The cap of 100 ends the loop if the pulse never reaches -20, which marks a new bolt.
  while (p.pulse != -20 && ticks < 100) {
    p.Update(0.06);
    ++ticks;
  }
  EXPECT_EQ(ticks, 41); // the pulse ran from 0 past 40 before the first bolt
  EXPECT_EQ(p.phase, 0.0f);

  // The bolt: 16100 from point1 along its direction, a chain of equal steps
  // across that direction.
  Vec3 d = Normalized(p.position - p.point1);
  EXPECT_NEAR((p.position - p.point1).Length(), 16100.0f, 0.5f);
  EXPECT_NEAR(Dot(p.right, d), 1.0f, 1e-5);
  // Each chain step is 100.8 times the sine of the angle between right and world up, so a vertical
  // bolt has steps of zero length.
  float step = 100.8f * Cross(p.right, Vec3(0, 1, 0)).Length();
  Vec3 previous(0, 0, 0);
  for (int i = 0; i < 20; ++i) {
    Vec3 s = p.particlePos[i] - previous;
    EXPECT_NEAR(s.Length(), step, 1e-2);
    EXPECT_NEAR(Dot(s, p.right), 0.0f, 1e-2);
    previous = p.particlePos[i];
  }

  // The pulse runs along the chain: the particle at it has base alpha 1 (drawn
  // 1.0 to 1.4), its neighbours 0.05 less per step.
  int length = 0;
  Vec3 bolt = p.position;
  do {
    p.Update(0.06);
    ++length;
    // At pulse 10 the particle at the pulse has base alpha 1, one step away it has 0.95, and two
    // steps away it has 0.9.
    if (p.pulse == 10) {
      EXPECT_FLOAT_EQ(p.FlashBaseAlpha(10), 1.0f);
      EXPECT_FLOAT_EQ(p.FlashBaseAlpha(9), 0.95f);
      EXPECT_FLOAT_EQ(p.FlashBaseAlpha(12), 0.9f);
    }
  } while (p.pulse != -20 && length < 200);
  // From one bolt to the next is 61 updates, and the new bolt lies elsewhere.
  EXPECT_EQ(length, 61);
  EXPECT_NE(p.position.x, bolt.x);
}

// A system without motion, and a flash without particles, neither move nor draw from the
// generator; the generator's next value shows this.
TEST(ParticleUpdate, WithoutMotionOrParticlesNothingMoves) {
  ObjectList list;
  ParticleSystemObject* none = ReadSystem(list, "dens 5\n");
  ParticleSystemObject* empty = ReadSystem(list, "flash\n");
  Vec3 start = none->particlePos[0];
  SRand(4);
  none->Update(1.0);
  empty->Update(1.0);
  EXPECT_EQ(none->particlePos[0].z, start.z);
  EXPECT_EQ(none->timer, 0.0f);
  EXPECT_EQ(empty->pulse, 0);
  int next = Rand();
  SRand(4);
  EXPECT_EQ(next, Rand()); // nothing was drawn
}

class ParticleRender : public ::testing::Test {
protected:
  // SRand fixes the draws each render test sees.
  void SetUp() override {
    if (!frame.gl.ok())
      GTEST_SKIP() << "no offscreen OpenGL context on this machine";
    MakeTexture("textures\\spark.jpg", 255, 255, 255);
    SRand(8);
  }
  // Clears the catalogue so the spark entry does not reach later tests.
  void TearDown() override { LoadedScene.textures.Clear(); }

  ParticleSystemObject* Read(const std::string& body) {
    return ReadSystem(list, "texture textures\\spark.jpg\n" + body);
  }

  TestFrame frame;
  ObjectList list;
};

TEST_F(ParticleRender, FirstFrameAlphasAreZeroAndEveryMotionRestoresTheState) {
  for (const char* motion : {"line\n", "circ\n", "flash\npoint1 V(0 0 -100)\nrot V(1 0 0)\n"}) {
    SCOPED_TRACE(motion);
    ParticleSystemObject* p = Read(std::string(motion) + "dens 8\n");
    frame.Begin(Vec3(0, 0, 3000), Vec3(0, 0, 0));
    // Before any update every alpha is zero, so line and circ put no pixel on the frame; flash is
    // left out of that check.
    p->Render(frame.camera); // before any update
    frame.ExpectDefaultState();
    if (p->motion != Motion::Flash)
      EXPECT_EQ(frame.LitPixels(0), 0);
    for (int i = 0; i < 5; ++i)
      p->Update(0.06);
    frame.Begin(Vec3(0, 0, 3000), Vec3(0, 0, 0));
    p->Render(frame.camera);
    frame.ExpectDefaultState();
  }
}

TEST_F(ParticleRender, LineJetIsDrawnInFrontOfEverything) {
  ParticleSystemObject* p = Read("line\ndens 30\n");
  p->Update(0.001);
  frame.Begin(Vec3(0, 0, 5000), Vec3(0, 0, 0));
  // The square lies between the eye at z 5000 and the jet at the origin, yet the centre pixel
  // still lights.
  WriteDepthSquare(4000, 5000); // the jet ignores the depth buffer
  p->Render(frame.camera);
  frame.ExpectDefaultState();
  EXPECT_GT(frame.Brightness(160, 120), 300);
}

TEST_F(ParticleRender, FlashDrawsTheBoltAndNothingWhenVertical) {
  ParticleSystemObject* p = Read("flash\ndens 20\n");
  for (int i = 0; i < 45; ++i)
    p->Update(0.06); // past the first bolt
  // A negative pulse shows that a bolt has been built.
  ASSERT_LT(p->pulse, 0);
  // Look at the bolt's middle from 3000 units out along its direction.
  Vec3 middle = p->position + p->particlePos[10];
  frame.Begin(middle + 3000.0f * p->right, middle);
  p->Render(frame.camera);
  frame.ExpectDefaultState();
  EXPECT_GT(frame.LitPixels(), 100);

  // With right vertical, the chain steps have zero length, so nothing is drawn.
  p->right = Vec3(0, 1, 0);
  frame.Begin(middle + Vec3(0, 3000, 1), middle);
  p->Render(frame.camera);
  frame.ExpectDefaultState();
  EXPECT_EQ(frame.LitPixels(0), 0);
}

TEST_F(ParticleRender, WithoutMotionOrParticlesNothingIsDrawn) {
  // No motion, no particles, and an explicit zero count: none lights a pixel after an update.
  for (const char* body : {"dens 5\n", "flash\n", "circ\ndens 0\n"}) {
    SCOPED_TRACE(body);
    ParticleSystemObject* p = Read(body);
    p->Update(0.1);
    frame.Begin(Vec3(0, 0, 3000), Vec3(0, 0, 0));
    p->Render(frame.camera);
    frame.ExpectDefaultState();
    EXPECT_EQ(frame.LitPixels(0), 0);
  }
}

} // namespace
