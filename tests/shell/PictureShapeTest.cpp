// The picture's shape: a 4:3 drawable keeps exactly the picture it always
// had; on any other the frusta follow the drawable's width to height ratio,
// so what is round in the scene is round on the screen.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "objects/Billboard.h"
#include "objects/DrawHelpers.h"
#include "objects/LensFlare.h"
#include "objects/ObjectTestUtil.h"
#include "objects/Sphere.h"
#include "platform/Clock.h"
#include "scene/Scene.h"
#include "scene/ViewShape.h"
#include "shell/DisplaySetup.h"
#include "ui/LoadingScreen.h"
#include "ui/OverlayTestHelpers.h"

namespace {

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

// A 64 x 64 RGB texture, nearest filtering, listed in the catalogue under
// path; rows bottom first.
uint32_t Texture64(const char* path, const std::vector<uint8_t>& texels) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  ListTexture(path, name);
  return name;
}

// Texels of many colours.
std::vector<uint8_t> PatternTexels() {
  std::vector<uint8_t> texels(64 * 64 * 3);
  for (int i = 0; i < 64 * 64; ++i) {
    texels[i * 3] = static_cast<uint8_t>(37 * i);
    texels[i * 3 + 1] = static_cast<uint8_t>(255 - 29 * (i / 3));
    texels[i * 3 + 2] = static_cast<uint8_t>(91 + 53 * (i / 7));
  }
  return texels;
}

// Black with a white bottom row: on the unit sphere below, a small round cap
// about the pole at -z.
std::vector<uint8_t> CapTexels() {
  std::vector<uint8_t> texels(64 * 64 * 3, 0);
  std::fill(texels.begin(), texels.begin() + 64 * 3, 255);
  return texels;
}

// A drawable of width x height with the saver's fixed OpenGL state, a
// textured unit sphere as the sphere and sky geometry, and the textures the
// scenes below name. The settings are put back afterwards and the loaded
// scene emptied.
class Drawable {
public:
  Drawable(int width, int height) : gl(width, height) {
    savedSettings = Settings;
    if (!gl.ok())
      return;
    Settings = SettingsRecord{};
    Settings.Width = static_cast<uint32_t>(width);
    Settings.Height = static_cast<uint32_t>(height);
    Settings.DefGamma = true;
    InitGLState();
    GLUquadric* quadric = gluNewQuadric();
    gluQuadricTexture(quadric, GL_TRUE);
    LoadedScene.geometry.sphereList = glGenLists(1);
    glNewList(LoadedScene.geometry.sphereList, GL_COMPILE);
    gluSphere(quadric, 1.0, 48, 24);
    glEndList();
    gluDeleteQuadric(quadric);
    LoadedScene.geometry.envList = LoadedScene.geometry.sphereList;
    white = MakeTexture("textures\\white.jpg", 255, 255, 255);
    pattern = Texture64("textures\\pattern.jpg", PatternTexels());
    Texture64("textures\\cap.jpg", CapTexels());
  }
  ~Drawable() {
    LoadedScene = {};
    Settings = savedSettings;
  }
  bool ok() const { return gl.ok(); }

  // Clears and applies the view from eye along -z, as the frame driver does.
  void Begin(Vec3 eye) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera.position = eye;
    camera.look = Vec3(0, 0, -1);
    camera.up = Vec3(0, 1, 0);
    glLoadIdentity();
    camera.LookAt();
  }

  GlTestContext gl;
  Camera camera;
  uint32_t white = 0, pattern = 0;

private:
  SettingsRecord savedSettings;
};

const char* const LensLines = "lenseffect\n\tsize 10\n\ttexture textures\\pattern.jpg\n"
                              "\ttexture textures\\white.jpg\n\ttexture textures\\pattern.jpg\n";

// A frame of the saver's kinds of drawing, at the frame driver's default
// state: a patterned sky, a background billboard, a planet, a flare in the
// scene and one in the background with lens elements, the frame counter and
// the clock. Returns the hash of the whole picture.
uint64_t SceneOfEveryFrustum(Drawable& d) {
  overlaytest::AtlasInCatalogue atlas;
  ObjectList list;
  auto* sky = ReadOne<SphereObject>(ReadSphereBlock, list,
                                    "sphere\nbegin\nenv\nFOV 0.5\nalpha 0.6\n"
                                    "texture textures\\pattern.jpg\nend\n");
  auto* far = ReadOne<BillboardObject>(ReadBillboardBlock, list,
                                       "billboard\nbegin\nenv V(30 10 -100)\nFOV 0.1\nsize 4\n"
                                       "texture textures\\pattern.jpg\nend\n");
  auto* planet = ReadOne<SphereObject>(ReadSphereBlock, list,
                                       "sphere\nbegin\norbit\nposition V(-300 -100 0)\n"
                                       "radius 250\nlight\ntexture textures\\pattern.jpg\nend\n");
  auto* near = ReadOne<FlareObject>(ReadFlareBlock, list,
                                    "flare\nbegin\ntexture textures\\white.jpg\n"
                                    "position V(400 250 0)\nsize 15\nxy 2\nend\n");
  auto* background = ReadOne<FlareObject>(
      ReadFlareBlock, list,
      std::string("flare\nbegin\ntexture textures\\pattern.jpg\nenv V(-0.05 0.03 -1)\n"
                  "FOV 0.1\nsize 30\n") +
          LensLines + "end\n");
  EXPECT_TRUE(sky && far && planet && near && background);
  if (!(sky && far && planet && near && background))
    return 0;
  near->fade = 1.0f;
  background->fade = 1.0f;

  d.Begin(Vec3(0, 0, 2000));
  for (SceneObject* object : list)
    object->Render(d.camera);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  BeginOverlay();
  glLoadIdentity();
  DrawFps(57);
  EndOverlay();
  SetLocalTimeOverride(10, 20, 30);
  DrawClock();
  ClearLocalTimeOverride();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glFinish();
  return Fnv1a(d.gl.ReadAll());
}

uint64_t LoadingScreenPicture(Drawable& d) {
  LoadingImages.sign.textureName = d.pattern;
  LoadingImages.load.textureName = d.white;
  HandleLoadProgressMessage(nullptr);
  LoadingImages.sign.textureName = 0;
  LoadingImages.load.textureName = 0;
  return Fnv1a(d.gl.ReadAll());
}

// The lit pixels' bounding box.
struct Box {
  int left = 1 << 30, bottom = 1 << 30, right = -1, top = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return top - bottom + 1; }
  double CentreX() const { return (left + right + 1) / 2.0; }
  double CentreY() const { return (bottom + top + 1) / 2.0; }
};
Box LitBox(const GlTestContext& gl) {
  Box box;
  auto all = gl.ReadAll();
  for (int y = 0; y < gl.height; ++y)
    for (int x = 0; x < gl.width; ++x) {
      const uint8_t* p = &all[(static_cast<size_t>(y) * gl.width + x) * 4];
      if (p[0] + p[1] + p[2] > 60) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.bottom = std::min(box.bottom, y);
        box.top = std::max(box.top, y);
      }
    }
  return box;
}

std::array<GLfloat, 16> Projection() {
  std::array<GLfloat, 16> m{};
  glGetFloatv(GL_PROJECTION_MATRIX, m.data());
  return m;
}

// The projection glFrustum makes of these bounds on this driver.
std::array<GLfloat, 16> FrustumMatrix(double right, double top, double nearPlane, double farPlane) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glFrustum(-right, right, -top, top, nearPlane, farPlane);
  std::array<GLfloat, 16> m = Projection();
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  return m;
}

// The frusta as they were before the picture followed the drawable's shape:
// the main one of 40 times the single-precision 4/3, and the background
// one of 4/3 as a float times the near plane's half height.
const double FourThirdsMainRight = static_cast<double>(4.0f / 3.0f) * 40.0;
constexpr float BackgroundFov = 0.1f;
const double FourThirdsBackgroundRight = drawhelpers::FrustumAspect * BackgroundFov;

TEST(PictureShape, FourByThreeKeepsItsFrustaAndItsPicture) {
  for (auto size :
       {std::array<int, 2>{800, 600}, std::array<int, 2>{1024, 768}, std::array<int, 2>{64, 48}}) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    Drawable d(size[0], size[1]);
    REQUIRE_GL(d);
    EXPECT_EQ(ViewWidening(), 1.0);
    EXPECT_EQ(Projection(), FrustumMatrix(FourThirdsMainRight, 40.0, 80.0, 5000000.0));
    drawhelpers::PushBackgroundFrustum(BackgroundFov);
    const auto background = Projection();
    drawhelpers::PopProjection();
    EXPECT_EQ(background, FrustumMatrix(FourThirdsBackgroundRight, BackgroundFov, 1.0, 1000.0));
  }
  // A frame with every kind of frustum and overlay, and the loading screen:
  // the pictures of 800 x 600 as they were made before. (The scene's hash
  // was 0x18a351014d26d2d1 while textures blended two mipmap levels; the
  // clock's minified glyphs now sample the nearest one.)
  Drawable d(800, 600);
  REQUIRE_GL(d);
  EXPECT_EQ(SceneOfEveryFrustum(d), 0x3b37ca3abd115897ull);
  EXPECT_EQ(LoadingScreenPicture(d), 0x1b54e1416a7ce90eull);
}

TEST(PictureShape, FrustaWidenWithTheDrawableAndKeepTheirHeight) {
  const std::array<int, 2> sizes[] = {{1280, 720}, {1920, 1080}, {1280, 1024}, {600, 800}, {3, 1}};
  for (auto size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    Drawable d(size[0], size[1]);
    REQUIRE_GL(d);
    const double aspect = static_cast<double>(size[0]) / size[1];
    auto main = Projection();
    EXPECT_NEAR(main[5] / main[0], aspect, 1e-5 * aspect);
    EXPECT_EQ(main[5], 2.0f); // top 40 at near 80, as on every screen
    drawhelpers::PushBackgroundFrustum(BackgroundFov);
    auto background = Projection();
    drawhelpers::PopProjection();
    EXPECT_NEAR(background[5] / background[0], aspect, 1e-5 * aspect);
    EXPECT_FLOAT_EQ(background[5], 1.0f / BackgroundFov);
  }
}

TEST(PictureShape, ANewDrawableSizeTakesTheViewportAndFrustum) {
  Drawable d(320, 240);
  REQUIRE_GL(d);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  std::array<GLfloat, 16> view{}, after{};
  glGetFloatv(GL_MODELVIEW_MATRIX, view.data());

  SetDrawableSize(160, 90);
  EXPECT_EQ(Settings.Width, 160u);
  EXPECT_EQ(Settings.Height, 90u);
  GLint viewport[4], mode = 0;
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 160);
  EXPECT_EQ(viewport[3], 90);
  auto wide = Projection();
  EXPECT_NEAR(wide[5] / wide[0], 16.0 / 9.0, 1e-5);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  glGetFloatv(GL_MODELVIEW_MATRIX, after.data());
  EXPECT_EQ(after, view);

  // Back to a 4:3 size: the 4:3 frustum exactly. Sizes below 1 count as 1.
  SetDrawableSize(320, 240);
  EXPECT_EQ(Projection(), FrustumMatrix(FourThirdsMainRight, 40.0, 80.0, 5000000.0));
  SetDrawableSize(0, -5);
  EXPECT_EQ(Settings.Width, 1u);
  EXPECT_EQ(Settings.Height, 1u);
  auto square = Projection();
  EXPECT_FLOAT_EQ(square[0], square[5]);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Something round in the scene, seen straight on, is as wide as it is tall
// on the screen, through each frustum: a planet (the main one), a
// background billboard's square (the background one), the cap of a sky
// sphere (the sky's own) and an env flare at equal offsets up and right (its
// own, for projecting its place).
TEST(PictureShape, SeenStraightOnRoundThingsAreRound) {
  for (auto size : {std::array<int, 2>{1280, 720}, std::array<int, 2>{800, 600}}) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    Drawable d(size[0], size[1]);
    REQUIRE_GL(d);
    const double halfHeight = size[1] / 2.0;
    ObjectList list;
    auto* planet = ReadOne<SphereObject>(ReadSphereBlock, list,
                                         "sphere\nbegin\norbit\nposition V(0 0 0)\nradius 300\n"
                                         "light\ntexture textures\\white.jpg\nend\n");
    auto* square = ReadOne<BillboardObject>(
        ReadBillboardBlock, list,
        "billboard\nbegin\nenv V(0 0 -100)\nFOV 0.1\nsize 3\ntexture textures\\white.jpg\nend\n");
    auto* sky = ReadOne<SphereObject>(ReadSphereBlock, list,
                                      "sphere\nbegin\nenv\nFOV 0.1\nradius 100\norient V(1 0 0) "
                                      "0\ntexture textures\\cap.jpg\nend\n");
    auto* flare = ReadOne<FlareObject>(ReadFlareBlock, list,
                                       "flare\nbegin\ntexture textures\\white.jpg\n"
                                       "env V(0.05 0.05 -1)\nFOV 0.1\nend\n");
    ASSERT_TRUE(planet && square && sky && flare);
    flare->fade = 1.0f;

    d.Begin(Vec3(0, 0, 2000));
    planet->Render(d.camera);
    Box box = LitBox(d.gl);
    EXPECT_NEAR(box.Width(), box.Height(), 2) << "planet";
    // Its vertical extent as it always was: top 40 at near 80.
    const double angle = std::asin(300.0 / 2000.0);
    EXPECT_NEAR(box.Height(), 2 * std::tan(angle) / 0.5 * halfHeight, 2) << "planet";

    d.Begin(Vec3(0, 0, 2000));
    square->Render(d.camera);
    box = LitBox(d.gl);
    EXPECT_NEAR(box.Width(), box.Height(), 2) << "background square";
    EXPECT_NEAR(box.Height(), 2 * 0.3 * halfHeight, 2) << "background square";

    d.Begin(Vec3(0, 0, 2000));
    sky->Render(d.camera);
    box = LitBox(d.gl);
    EXPECT_NEAR(box.Width(), box.Height(), 2) << "sky cap";
    EXPECT_GT(box.Height(), 20) << "sky cap";
    EXPECT_NEAR(box.CentreX(), size[0] / 2.0, 1.5) << "sky cap";

    d.Begin(Vec3(0, 0, 2000));
    flare->Render(d.camera);
    box = LitBox(d.gl);
    EXPECT_NEAR(box.CentreX() - size[0] / 2.0, 0.5 * halfHeight, 1.5) << "env flare";
    EXPECT_NEAR(box.CentreY() - halfHeight, 0.5 * halfHeight, 1.5) << "env flare";
  }
}

} // namespace
