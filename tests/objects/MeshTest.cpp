/*
 * Tests for mesh objects, both reading "mesh" blocks through ReadMeshBlock and drawing them into a
 * small offscreen frame. The reading tests fill LoadedScene's geometry slot and its texture
 * catalogue first, then check the parsed fields one keyword at a time. The render tests compile
 * their own display lists and put one in the geometry slot before each read, so the mesh draws
 * that list. Both fixtures save the geometry record in SetUp and restore it in TearDown, and they
 * clear the catalogue there too. The render tests are skipped when the machine has no offscreen
 * OpenGL context.
 */
#include <gtest/gtest.h>

#include <functional>

#include "objects/Mesh.h"
#include "objects/ObjectTestUtil.h"
#include "scene/GeometryStore.h"

namespace {

// Wraps the body in "mesh", the begin line and "end", then returns the single object read into
// list. Passing a begin line such as "begin station" lets a test name the mesh.
MeshObject* ReadMesh(ObjectList& list, const std::string& body,
                     const std::string& begin = "begin") {
  return ReadOne<MeshObject>(ReadMeshBlock, list, "mesh\n" + begin + "\n" + body + "end\n");
}

// Pairs a script body with the checks to run on the mesh read from it.
struct KeywordCase {
  const char* body;
  std::function<void(const MeshObject&)> check;
};

class MeshReading : public ::testing::Test {
protected:
  // A mesh takes the geometry slot that is current when its block starts, so the empty case checks
  // that displayList equals 77. The one catalogue entry is what a "map1 textures\hull.jpg" line
  // resolves to (texture 9).
  void SetUp() override {
    saved = LoadedScene.geometry;
    LoadedScene.geometry.geometryList = 77;
    auto* entry = new TextureEntry;
    snprintf(entry->path, sizeof entry->path, "textures\\hull.jpg");
    entry->textureName = 9;
    LoadedScene.textures.PushBack(entry);
  }
  // Restoring the slot and clearing the catalogue stops hull.jpg and slot 77 from leaking into
  // later tests.
  void TearDown() override {
    LoadedScene.geometry = saved;
    LoadedScene.textures.Clear();
  }
  GeometryStoreRecord saved;
};

TEST_F(MeshReading, Keywords) {
  const KeywordCase cases[] = {
      {"",
       [](const MeshObject& m) {
         EXPECT_EQ(m.displayList, 77u); // the geometry slot when the block starts
         EXPECT_EQ(m.scale, 1.0f);
         EXPECT_EQ(m.orientAxis.y, 1.0f);
         EXPECT_EQ(m.orientAngle, 0.0f);
         EXPECT_EQ(m.look.z, 1.0f);
         EXPECT_EQ(m.right.x, 1.0f);
         EXPECT_FALSE(m.metal || m.additive || m.unlit || m.blend || m.hasTexture);
       }},
      {"orient V(1 0 0) 45\nposition V(1 2 3)\nlook V(0 1 0)\nright V(0 0 -1)\n",
       [](const MeshObject& m) {
         EXPECT_EQ(m.orientAxis.x, 1.0f);
         EXPECT_EQ(m.orientAngle, 45.0f);
         EXPECT_EQ(m.position.z, 3.0f);
         EXPECT_EQ(m.look.y, 1.0f);
         EXPECT_EQ(m.right.z, -1.0f);
       }},
      {"scale 4\nspeed 3\ninvup\ntiling 2\n",
       [](const MeshObject& m) { EXPECT_EQ(m.scale, 4.0f); }},
      {"light\nillum\nblend\ncolor V(0.5 1 1)\n",
       [](const MeshObject& m) {
         EXPECT_TRUE(m.additive);
         EXPECT_TRUE(m.unlit);
         EXPECT_TRUE(m.blend);
         EXPECT_EQ(m.color.x, 0.5f);
       }},
      {"material\n\tmetal\n\tchrome\n\tmap1 textures\\hull.jpg\n\tmap2 textures\\x.jpg\n",
       [](const MeshObject& m) {
         EXPECT_TRUE(m.metal);
         EXPECT_TRUE(m.hasTexture);
         EXPECT_EQ(m.texture, 9u);
       }},
      // The chrome line counts as the first of the four.
      {"material\n\tchrome\n\tmap1 textures\\hull.jpg\n\tmap2 x\nscale 2\n",
       [](const MeshObject& m) {
         // With "chrome" in the first place, the map1 line falls in the second place and no
         // texture is taken from it.
         EXPECT_FALSE(m.metal);
         EXPECT_FALSE(m.hasTexture);
         EXPECT_EQ(m.scale, 2.0f); // the fourth line goes on to the remaining tests
       }},
      // Lines that look like keywords are consumed by position.
      {"material\nblend\nillum\n\tmap1 textures\\missing.jpg\nlight\n",
       [](const MeshObject& m) {
         // Lines are taken by position after "material". "blend" and "illum" fill the first two
         // places, so they set neither blend nor unlit. The third line names a texture that is not
         // in the catalogue, so hasTexture is set with texture 0. The fourth line, "light", goes
         // on to the keyword tests and sets additive.
         EXPECT_FALSE(m.blend);
         EXPECT_FALSE(m.unlit);
         EXPECT_TRUE(m.hasTexture);
         EXPECT_EQ(m.texture, 0u);
         EXPECT_TRUE(m.additive);
       }},
      {"scale\ncolor V(0.25 zz 1)\n",
       [](const MeshObject& m) {
         // A "scale" line with no value keeps the default of 1. An unreadable colour component
         // leaves y at 1 while x still reads 0.25.
         EXPECT_EQ(m.scale, 1.0f);
         EXPECT_EQ(m.color.x, 0.25f);
         EXPECT_EQ(m.color.y, 1.0f);
       }},
  };
  // Each case reads into its own list. SCOPED_TRACE tags any failure with the script body.
  for (const KeywordCase& c : cases) {
    SCOPED_TRACE(c.body);
    ObjectList list;
    MeshObject* m = ReadMesh(list, c.body);
    ASSERT_NE(m, nullptr);
    c.check(*m);
  }
}

TEST_F(MeshReading, NameFromTheBeginLineAndParentsFindIt) {
  ObjectList list;
  // The word after "begin" becomes the mesh's name, and FindByName on the list returns that same
  // object.
  MeshObject* named = ReadMesh(list, "", "begin station");
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(named->name, "station");
  EXPECT_EQ(list.FindByName("station"), named);
  MeshObject* unnamed = ReadMesh(list, "", "begin");
  EXPECT_STREQ(unnamed->name, "");
  MeshObject* longName = ReadMesh(list, "", "begin averyveryverylongname");
  EXPECT_STREQ(longName->name, "averyveryveryl"); // cut at 14 characters
}

TEST_F(MeshReading, MaterialLinesReachingTheEndOfTheMemberStop) {
  ObjectList list;
  // The input ends inside the material lines with no "end". The one "metal" line is still applied,
  // reading stops, and no line is left for NextLine.
  HeldBlocks held("mesh\nbegin\nmaterial\n\tmetal\n", list);
  ASSERT_TRUE(held.Ok());
  held.Read(ReadMeshBlock);
  ASSERT_EQ(list.Size(), 1u);
  EXPECT_TRUE(static_cast<MeshObject*>(list[0])->metal);
  EXPECT_EQ(held.NextLine(), "");
}

class MeshRender : public ::testing::Test {
protected:
  void SetUp() override {
    // Skips before saving or building anything, because the display lists need a live context.
    if (!frame.gl.ok())
      GTEST_SKIP() << "no offscreen OpenGL context on this machine";
    saved = LoadedScene.geometry;
    // Three markers on the local axes, 20 units out: red on y, green on z,
    // blue on x.
    markers = glGenLists(2);
    // glGenLists(2) reserves two consecutive names: markers, and markers + 1 for backFacing.
    glNewList(markers, GL_COMPILE);
    // Seven-pixel points fill enough of the 7 x 7 window that MarkerAt samples. The size is set
    // back to 1 inside the list, so replaying it leaves the point size at its default for
    // ExpectDefaultState.
    glPointSize(7);
    glBegin(GL_POINTS);
    glColor3f(1, 0, 0);
    glVertex3f(0, 20, 0);
    glColor3f(0, 1, 0);
    glVertex3f(0, 0, 20);
    glColor3f(0, 0, 1);
    glVertex3f(20, 0, 0);
    glEnd();
    glPointSize(1);
    glEndList();
    // A square in the local y-z plane, turned away from a viewer on +z when
    // drawn with the default axes (clockwise as seen from there).
    backFacing = markers + 1;
    glNewList(backFacing, GL_COMPILE);
    glBegin(GL_QUADS);
    glVertex3f(0, -10, -10);
    glVertex3f(0, -10, 10);
    glVertex3f(0, 10, 10);
    glVertex3f(0, 10, -10);
    glEnd();
    glEndList();
  }
  void TearDown() override {
    LoadedScene.geometry = saved;
    LoadedScene.textures.Clear();
  }

  // The slot must be set before the read, because the mesh takes whatever list the slot holds when
  // its block starts.
  MeshObject* Read(uint32_t displayList, const std::string& body) {
    LoadedScene.geometry.geometryList = displayList;
    return ReadMesh(list, body);
  }
  // The colour channel (0 red, 1 green, 2 blue) that dominates around (x, y).
  int MarkerAt(int x, int y) {
    // Returns the channel with the highest value above 100 anywhere in the 7 x 7 window, or -1 if
    // no channel passes 100. For example, a pixel of (30, 200, 40) gives 1.
    int best = -1, bestValue = 100;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        auto p = frame.gl.Pixel(x + dx, y + dy);
        const int v[3] = {p.r, p.g, p.b};
        for (int c = 0; c < 3; ++c)
          if (v[c] > bestValue) {
            bestValue = v[c];
            best = c;
          }
      }
    return best;
  }

  TestFrame frame;
  ObjectList list;
  GeometryStoreRecord saved;
  GLuint markers = 0, backFacing = 0;
};

TEST_F(MeshRender, LocalAxesFollowLookRightAndUp) {
  struct Case {
    const char* body;
    int redX, redY, greenX, greenY, blueX, blueY; // in units of 20 world units
  };
  // Default look (0 0 1), right (1 0 0): local x on world z (towards the
  // viewer), local y on world x, local z on world y.
  const Case cases[] = {
      {"", 1, 0, 0, 1, 0, 0},
      {"look V(1 0 0)\nright V(0 1 0)\n", 0, 1, 0, 0, 1, 0},
      {"scale 2\n", 2, 0, 0, 2, 0, 0},
      {"position V(-20 -20 0)\n", 0, -1, -1, 0, 0, 0},
      // An extra tilt of 90 degrees about local x takes local y to local z and
      // local z to local -y.
      {"orient V(1 0 0) 90\n", 0, 1, -1, 0, 0, 0},
  };
  // Pixels covered by 20 world units at distance 100, matching the case table's unit. The viewer
  // at (0, 0, 100) looks at the origin, which lands on pixel (160, 120).
  double ppu = frame.PixelsPerUnit(100) * 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    frame.Begin(Vec3(0, 0, 100), Vec3(0, 0, 0));
    MeshObject* m = Read(markers, std::string("illum\n") + c.body);
    m->Render(frame.camera);
    frame.ExpectDefaultState();
    // A marker with both offsets zero is not checked, because it lies on the line of sight and
    // would project onto the centre.
    if (c.redX || c.redY)
      EXPECT_EQ(MarkerAt(160 + int(c.redX * ppu), 120 + int(c.redY * ppu)), 0);
    if (c.greenX || c.greenY)
      EXPECT_EQ(MarkerAt(160 + int(c.greenX * ppu), 120 + int(c.greenY * ppu)), 1);
    if (c.blueX || c.blueY)
      EXPECT_EQ(MarkerAt(160 + int(c.blueX * ppu), 120 + int(c.blueY * ppu)), 2);
  }
}

TEST_F(MeshRender, BlendDrawsAtHalfAlphaWithoutCulling) {
  frame.Begin(Vec3(0, 0, 100), Vec3(0, 0, 0));
  MeshObject* solid = Read(backFacing, "illum\ncolor V(0.5 1 1)\n");
  solid->Render(frame.camera);
  frame.ExpectDefaultState();
  EXPECT_EQ(frame.LitPixels(0), 0); // culled

  MeshObject* blended = Read(backFacing, "illum\nblend\ncolor V(0.5 1 1)\n");
  blended->Render(frame.camera);
  frame.ExpectDefaultState();
  // The quad spans plus or minus 10 units around the origin, so the centre pixel lies inside it.
  auto p = frame.gl.Pixel(160, 120);
  EXPECT_NEAR(p.r, 128, 2);
  EXPECT_NEAR(p.g, 128, 2);
  EXPECT_NEAR(p.b, 128, 2);
  // No depth is written.
  float depth = 0;
  glReadPixels(160, 120, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_EQ(depth, 1.0f);
}

TEST_F(MeshRender, InvisibleMeshDrawsNothing) {
  frame.Begin(Vec3(0, 0, 100), Vec3(0, 0, 0));
  MeshObject* m = Read(markers, "illum\n");
  m->visible = false;
  m->Render(frame.camera);
  frame.ExpectDefaultState();
  EXPECT_EQ(frame.LitPixels(0), 0);
}

TEST_F(MeshRender, MaterialModesLeaveOnlyTheTextureModeChanged) {
  struct Case {
    const char* body;
    GLint mode;
  };
  const Case cases[] = {
      {"light\n", GL_ADD},
      {"", GL_MODULATE},
      {"material\n\tmetal\n\tchrome\n\tmap1 textures\\red.jpg\n\tmap2 x\nlight\n", GL_ADD},
  };
  // Puts red.jpg in the catalogue so the map1 line in the material case finds a texture.
  MakeTexture("textures\\red.jpg", 255, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    frame.Begin(Vec3(0, 0, 100), Vec3(0, 0, 0));
    MeshObject* m = Read(markers, c.body);
    m->Render(frame.camera);
    frame.ExpectDefaultState(); // light 0 is off again after "metal"
    // ExpectDefaultState does not cover the texture environment mode. The mode is read here to
    // check that the mesh leaves GL_ADD for "light" and GL_MODULATE otherwise.
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, c.mode);
  }
}

} // namespace
