// Overlays: the clock text, the glyphs and where they land, the
// frame rate, the centred quad, and the OpenGL state each helper leaves.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <string>

#include "platform/Clock.h"
#include "ui/OverlayTestHelpers.h"

using namespace overlaytest;

namespace {

// Also checks that the length the formatter returns matches the text it wrote.
std::string Clock(int h, int m, int s, bool twelveHour) {
  char text[16];
  int n = FormatClockText(h, m, s, twelveHour, text);
  EXPECT_EQ(n, static_cast<int>(strlen(text)));
  return text;
}

// OpenGL returns matrices column by column, so elements 12 and 13 hold the x and y translation.
std::array<GLfloat, 16> Matrix(GLenum which) {
  std::array<GLfloat, 16> m{};
  glGetFloatv(which, m.data());
  return m;
}

GLint Integer(GLenum what) {
  GLint v = 0;
  glGetIntegerv(what, &v);
  return v;
}

void ExpectMatrixNear(const std::array<GLfloat, 16>& a, const std::array<GLfloat, 16>& b) {
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(a[i], b[i], 1e-5) << "element " << i;
}

// glOrtho(0, right, 0, top, -1, 1) as OpenGL stores it.
std::array<GLfloat, 16> Ortho(float right, float top) {
  // Column-major: x scale 2/right, y scale 2/top, z scale -1 for a depth range of 2, and
  // translation -1, -1 in elements 12 and 13; Ortho(800, 600) gives 0.0025 and about 0.00333.
  return {2 / right, 0, 0, 0, 0, 2 / top, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
}

const std::array<GLfloat, 16> Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class OverlayTest : public testing::Test {
protected:
  explicit OverlayTest(int w = 800, int h = 600) : gl(w, h) {}
  // Settings takes the context's size, and TimeFormat false selects the twenty-four-hour clock
  // unless a test sets it; TearDown restores the whole record.
  void SetUp() override {
    REQUIRE_GL(gl);
    savedSettings = Settings;
    Settings.Width = static_cast<uint32_t>(gl.width);
    Settings.Height = static_cast<uint32_t>(gl.height);
    Settings.TimeFormat = false;
    // Each test gets an atlas built for this context; tests that need another context or none
    // reset it first.
    atlas = std::make_unique<AtlasInCatalogue>();
    BlackFrame();
  }
  void TearDown() override {
    atlas.reset();
    // Without this, one test's fixed time would reach the next test's clock.
    ClearLocalTimeOverride();
    Settings = savedSettings;
  }

  GlTestContext gl;
  SettingsRecord savedSettings;
  std::unique_ptr<AtlasInCatalogue> atlas;
};

} // namespace

// In twelve-hour mode hour 0 reads 12 and 13 to 23 lose 12; a ninth character follows, ';' for
// hours 0 to 11 and '<' from 12 on, as the rows for 11 and 12 show either side of noon.
TEST(ClockText, TableOfTimes) {
  struct Row {
    int h, m, s;
    bool twelve;
    const char* text;
  } rows[] = {
      {0, 5, 9, false, "00:05:09"},    {0, 5, 9, true, "12:05:09;"},
      {12, 5, 9, false, "12:05:09"},   {12, 5, 9, true, "12:05:09<"},
      {12, 30, 0, true, "12:30:00<"},  {13, 0, 0, true, "01:00:00<"},
      {13, 0, 0, false, "13:00:00"},   {23, 59, 59, false, "23:59:59"},
      {23, 59, 59, true, "11:59:59<"}, {11, 59, 59, true, "11:59:59;"},
      {1, 0, 0, true, "01:00:00;"},    {9, 9, 9, false, "09:09:09"},
      {10, 10, 10, false, "10:10:10"}, {22, 0, 1, true, "10:00:01<"},
      {0, 0, 0, false, "00:00:00"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Clock(r.h, r.m, r.s, r.twelve), r.text) << r.h << ":" << r.m << ":" << r.s;
}

TEST(ClockText, OddValuesNeverOverflow) {
  char text[16];
  // Even with absurd values the length stays at most 15, leaving room for the terminator in 16
  // bytes.
  int n = FormatClockText(2000000000, -2000000000, 2000000000, true, text);
  EXPECT_LE(n, 15);
  EXPECT_EQ(strlen(text), static_cast<size_t>(n));
}

TEST_F(OverlayTest, BuildDigitGlyphsMakesThirteenLists) {
  // No build call here: the fixture's atlas is already the glyphs' texture when the test begins.
  EXPECT_EQ(DigitGlyphs.atlasTexture, atlas->entry->textureName);
  ASSERT_NE(DigitGlyphs.firstList, 0u);
  // One display list per glyph at consecutive names; EveryGlyphCell draws all thirteen: the
  // digits, ':', ';' and '<'.
  for (int q = 0; q < GlyphCount; ++q)
    EXPECT_TRUE(glIsList(DigitGlyphs.firstList + q)) << q;
  EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(DigitGlyphs.atlasTexture));
  // The advance is 28 as single-precision arithmetic computes it, just below the whole number.
  EXPECT_FLOAT_EQ(GlyphAdvance, 27.99999952316284f);
}

TEST_F(OverlayTest, ClockTwentyFourHour) {
  SetLocalTimeOverride(0, 5, 9);
  DrawClock();
  // Glyphs are 40 pixels square, 28 apart, starting at x 525 and y 2.
  EXPECT_EQ(ReadGlyphs(gl, 525, 2, 40, 28), "00:05:09");
  // Eight glyphs end at 525 + 7 x 28 + 40 = 761.
  EXPECT_FALSE(Black(gl, 760, 20));
  EXPECT_TRUE(Black(gl, 761, 20));
  EXPECT_TRUE(Black(gl, 524, 20));
  EXPECT_FALSE(Black(gl, 525, 20));
  // Bottom edge at 2, top at 42.
  EXPECT_TRUE(Black(gl, 540, 1));
  EXPECT_FALSE(Black(gl, 540, 2));
  EXPECT_FALSE(Black(gl, 540, 41));
  EXPECT_TRUE(Black(gl, 540, 42));
}

TEST_F(OverlayTest, ClockTwelveHourMarks) {
  struct Row {
    int h, m, s;
    const char* text;
  } rows[] = {{0, 5, 9, "12:05:09;"}, {12, 30, 0, "12:30:00<"}, {13, 0, 0, "01:00:00<"}};
  // Twelve-hour mode adds the mark, a ninth glyph: 525 + 8 x 28 + 40 = 789.
  Settings.TimeFormat = true;
  for (const Row& r : rows) {
    BlackFrame();
    SetLocalTimeOverride(r.h, r.m, r.s);
    DrawClock();
    EXPECT_EQ(ReadGlyphs(gl, 525, 2, 40, 28), r.text);
    // Nine glyphs end at x = 789.
    EXPECT_FALSE(Black(gl, 788, 20));
    EXPECT_TRUE(Black(gl, 789, 20));
  }
}

TEST_F(OverlayTest, ClockWithoutMarkInTheAfternoonOnTwentyFourHours) {
  SetLocalTimeOverride(15, 45, 30);
  DrawClock();
  EXPECT_EQ(ReadGlyphs(gl, 525, 2, 40, 28), "15:45:30");
}

TEST_F(OverlayTest, ClockLeavesItsState) {
  SetLocalTimeOverride(1, 2, 3);
  // Alpha test off, another blend function and a moved modelview, so what DrawClock leaves can be
  // told from what was there.
  glDisable(GL_ALPHA_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const auto projection = Matrix(GL_PROJECTION_MATRIX);
  const GLint projectionDepth = Integer(GL_PROJECTION_STACK_DEPTH);
  const GLint modelviewDepth = Integer(GL_MODELVIEW_STACK_DEPTH);
  glTranslatef(1, 2, 3);
  const auto modelview = Matrix(GL_MODELVIEW_MATRIX);
  DrawClock();
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  // Alpha test and blending are left in DrawClock's own settings, GL_ALWAYS with reference 0 and
  // additive GL_SRC_ALPHA, GL_ONE, not the caller's.
  EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_ALWAYS);
  GLfloat ref = -1;
  glGetFloatv(GL_ALPHA_TEST_REF, &ref);
  EXPECT_EQ(ref, 0.0f);
  EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_EQ(Integer(GL_PROJECTION_STACK_DEPTH), projectionDepth);
  EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), modelviewDepth);
  // Matrices and stack depths, by contrast, come back as the caller had them.
  ExpectMatrixNear(Matrix(GL_PROJECTION_MATRIX), projection);
  ExpectMatrixNear(Matrix(GL_MODELVIEW_MATRIX), modelview);
  EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(DigitGlyphs.atlasTexture));
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // Components summing to 4 means the colour is left opaque white.
  EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OverlayTest, FrameRateGlyphs) {
  BeginOverlay();
  DrawFps(7);
  EndOverlay();
  // The counter starts at 4, 558 of the 800 by 600 space, so one glyph covers x 4 to 43 and y 558
  // to 597.
  EXPECT_EQ(ReadGlyphs(gl, 4, 558, 40, 28), "7");
  // One glyph: from x 4 to 43, y 558 to 597.
  EXPECT_TRUE(Black(gl, 3, 570));
  EXPECT_FALSE(Black(gl, 4, 570));
  EXPECT_FALSE(Black(gl, 43, 570));
  EXPECT_TRUE(Black(gl, 44, 570));
  EXPECT_FALSE(Black(gl, 20, 597));
  EXPECT_TRUE(Black(gl, 20, 598));

  BlackFrame();
  BeginOverlay();
  DrawFps(120);
  EndOverlay();
  EXPECT_EQ(ReadGlyphs(gl, 4, 558, 40, 28), "120");
  // Three glyphs: the last starts at 4 + 2 x 28 = 60, so its last lit column is 99.
  EXPECT_FALSE(Black(gl, 4 + 2 * 28 + 39, 570));
  EXPECT_TRUE(Black(gl, 4 + 2 * 28 + 40, 570));
}

TEST_F(OverlayTest, FrameRateLeavesItsState) {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
  glBindTexture(GL_TEXTURE_2D, 0);
  BeginOverlay();
  glTranslatef(100, 100, 0); // DrawFps loads the identity itself
  DrawFps(5);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE);
  EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(DigitGlyphs.atlasTexture));
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);
  // The glyph's advance stays on the modelview matrix.
  auto m = Matrix(GL_MODELVIEW_MATRIX);
  // After one glyph the translation is the start, 4, plus one advance; y stays 558.
  EXPECT_NEAR(m[12], 4 + GlyphAdvance, 1e-4);
  EXPECT_NEAR(m[13], 558, 1e-4);
  EndOverlay();
  EXPECT_EQ(ReadGlyphs(gl, 4, 558, 40, 28), "5");
}

TEST_F(OverlayTest, GlyphPlacementInPixelSpace) {
  BeginPixelOverlay(gl.width, gl.height);
  glLoadIdentity();
  glBindTexture(GL_TEXTURE_2D, DigitGlyphs.atlasTexture);
  glColor4f(1, 1, 1, 1);
  DrawGlyphText(100, 50, "0:;<9");
  auto m = Matrix(GL_MODELVIEW_MATRIX);
  // Each drawn glyph adds one advance, so five end the translation at 100 + 5 x 28.
  EXPECT_NEAR(m[12], 100 + 5 * GlyphAdvance, 1e-3);
  EXPECT_NEAR(m[13], 50, 1e-4);
  EndOverlay();
  EXPECT_EQ(ReadGlyphs(gl, 100, 50, 40, 28), "0:;<9");
  EXPECT_TRUE(Black(gl, 99, 70));
  EXPECT_FALSE(Black(gl, 100, 70));
  EXPECT_TRUE(Black(gl, 110, 49));
  EXPECT_FALSE(Black(gl, 110, 50));
  EXPECT_FALSE(Black(gl, 110, 89));
  EXPECT_TRUE(Black(gl, 110, 90));
  // The last glyph starts at 100 + 4 x 28 = 212 and ends at 252.
  EXPECT_FALSE(Black(gl, 251, 70));
  EXPECT_TRUE(Black(gl, 252, 70));
  // Where two glyphs overlap (128 to 139) both add up: brighter green is
  // clipped, red is the sum of the two cells.
  GlTestContext::Rgba overlap = gl.Pixel(134, 70);
  EXPECT_NEAR(overlap.r, CellRed(0) + CellRed(10), 6);
}

TEST_F(OverlayTest, EveryGlyphCell) {
  BeginPixelOverlay(gl.width, gl.height);
  glLoadIdentity();
  glBindTexture(GL_TEXTURE_2D, DigitGlyphs.atlasTexture);
  glColor4f(1, 1, 1, 1);
  // All thirteen glyphs in a row, from x 10 to 10 + 12 x 28 + 40 = 386.
  DrawGlyphText(10, 300, "0123456789:;<");
  EndOverlay();
  EXPECT_EQ(ReadGlyphs(gl, 10, 300, 40, 28, 20), "0123456789:;<");
}

TEST_F(OverlayTest, OtherCharactersDrawNothing) {
  BeginPixelOverlay(gl.width, gl.height);
  glLoadIdentity();
  glBindTexture(GL_TEXTURE_2D, DigitGlyphs.atlasTexture);
  glColor4f(1, 1, 1, 1);
  // Only '1' and '2' have glyphs; every other byte draws nothing and, as the translation shows,
  // adds no advance.
  DrawGlyphText(10, 10, "-1 a=2\xff/");
  auto m = Matrix(GL_MODELVIEW_MATRIX);
  EXPECT_NEAR(m[12], 10 + 2 * GlyphAdvance, 1e-3);
  EndOverlay();
  EXPECT_EQ(ReadGlyphs(gl, 10, 10, 40, 28), "12");
}

TEST_F(OverlayTest, SameFractionOfTheScreenOnAnySize) {
  atlas.reset(); // each context gets an atlas of its own
  for (std::array<int, 2> size : {std::array<int, 2>{1024, 768}, std::array<int, 2>{1600, 1200}}) {
    GlTestContext big(size[0], size[1]);
    REQUIRE_GL(big);
    Settings.Width = static_cast<uint32_t>(size[0]);
    Settings.Height = static_cast<uint32_t>(size[1]);
    AtlasInCatalogue bigAtlas;
    BlackFrame();
    SetLocalTimeOverride(10, 20, 30);
    DrawClock();
    // Scale from the 800 by 600 space: 1.28 both ways at 1024 by 768, 2 at 1600 by 1200.
    const double sx = size[0] / 800.0, sy = size[1] / 600.0;
    EXPECT_EQ(ReadGlyphs(big, 525 * sx, 2 * sy, 40 * sx, 28 * sx), "10:20:30");
    // Left and right edges at 525 and 761 of the 800 virtual units.
    const int left = static_cast<int>(std::ceil(525 * sx - 0.5));
    const int right = static_cast<int>(std::ceil(761 * sx - 0.5));
    const int y = static_cast<int>(20 * sy);
    EXPECT_TRUE(Black(big, left - 1, y)) << size[0];
    EXPECT_FALSE(Black(big, left, y)) << size[0];
    EXPECT_FALSE(Black(big, right - 1, y)) << size[0];
    EXPECT_TRUE(Black(big, right, y)) << size[0];
  }
}

// On a window of another shape the virtual space stays 600 units high with
// square units and grows or shrinks across: the clock keeps to the bottom
// right corner and the frame counter to the top left, glyphs undistorted.
TEST_F(OverlayTest, OtherShapesKeepTheCornersAndSquareGlyphs) {
  atlas.reset(); // each context gets an atlas of its own
  for (std::array<int, 2> size : {std::array<int, 2>{1280, 720}, std::array<int, 2>{1920, 1080},
                                  std::array<int, 2>{600, 800}}) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    GlTestContext other(size[0], size[1]);
    REQUIRE_GL(other);
    Settings.Width = static_cast<uint32_t>(size[0]);
    Settings.Height = static_cast<uint32_t>(size[1]);
    AtlasInCatalogue otherAtlas;
    BlackFrame();
    const double unit = size[1] / 600.0;             // pixels per unit, both ways
    const double across = 600.0 * size[0] / size[1]; // units across the window
    // Worked: 1280 by 720 gives unit 1.2, across 1066.67 and clockX 1066 - 275 = 791; 600 by 800
    // gives 450 across and clockX 175.
    const double clockX = std::floor(across) - 275;  // 525 of 800
    EXPECT_NEAR(OverlayWidth(), across, 1e-9);
    EXPECT_EQ(ClockTextX(), static_cast<int>(clockX));

    SetLocalTimeOverride(10, 20, 30);
    DrawClock();
    EXPECT_EQ(ReadGlyphs(other, clockX * unit, 2 * unit, 40 * unit, 28 * unit), "10:20:30");
    // 236 units wide and 40 high, ending 39 to 40 units before the right edge.
    const int left = static_cast<int>(std::ceil(clockX * unit - 0.5));
    // The clock is 7 x 28 + 40 = 236 units wide and 40 high, from 2 to 42.
    const int right = static_cast<int>(std::ceil((clockX + 236) * unit - 0.5));
    const int bottom = static_cast<int>(std::ceil(2 * unit - 0.5));
    const int top = static_cast<int>(std::ceil(42 * unit - 0.5));
    const int midX = (left + right) / 2, midY = (bottom + top) / 2;
    EXPECT_TRUE(Black(other, left - 1, midY));
    EXPECT_FALSE(Black(other, left, midY));
    EXPECT_FALSE(Black(other, right - 1, midY));
    EXPECT_TRUE(Black(other, right, midY));
    // Flooring the width keeps the right margin between 39 and 40 units, like 800 - 761 = 39 on
    // the standard shape.
    EXPECT_GE(size[0] - right, static_cast<int>(39 * unit));
    EXPECT_TRUE(Black(other, left + 2, bottom - 1));
    EXPECT_FALSE(Black(other, left + 2, bottom));
    EXPECT_FALSE(Black(other, left + 2, top - 1));
    EXPECT_TRUE(Black(other, left + 2, top));
    EXPECT_FALSE(Black(other, midX, midY));

    // The frame counter: one glyph from (4, 558), its top 2 units below the
    // window's.
    BlackFrame();
    BeginOverlay();
    DrawFps(7);
    EndOverlay();
    const int fpsLeft = static_cast<int>(std::ceil(4 * unit - 0.5));
    // 558 + 40 = 598 units, 2 below the top of the 600-unit space; the checks look 2 pixels inside
    // that top.
    const int fpsTop = static_cast<int>(std::ceil(598 * unit - 0.5));
    const int fpsRight = static_cast<int>(std::ceil(44 * unit - 0.5));
    EXPECT_EQ(GlyphAt(other, fpsLeft + 2, fpsTop - 2), '7');
    EXPECT_TRUE(Black(other, fpsLeft - 1, fpsTop - 2));
    EXPECT_TRUE(Black(other, fpsLeft + 2, fpsTop));
    EXPECT_FALSE(Black(other, fpsRight - 1, fpsTop - 2));
    EXPECT_TRUE(Black(other, fpsRight, fpsTop - 2));
    ClearLocalTimeOverride();
  }
}

TEST_F(OverlayTest, OverlaySpaces) {
  // A small viewport and a perspective projection, so BeginOverlay's own settings can be told
  // apart from them.
  glViewport(0, 0, 10, 10);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 100);
  const auto projection = Matrix(GL_PROJECTION_MATRIX);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(5, 6, 7);
  const auto modelview = Matrix(GL_MODELVIEW_MATRIX);
  const GLint projectionDepth = Integer(GL_PROJECTION_STACK_DEPTH);
  const GLint modelviewDepth = Integer(GL_MODELVIEW_STACK_DEPTH);

  BeginOverlay();
  // BeginOverlay turns depth test and lighting off, sets the 800 by 600 orthographic projection
  // and an identity modelview, and pushes one level onto each matrix stack.
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
  ExpectMatrixNear(Matrix(GL_PROJECTION_MATRIX), Ortho(800, 600));
  ExpectMatrixNear(Matrix(GL_MODELVIEW_MATRIX), Identity);
  EXPECT_EQ(Integer(GL_PROJECTION_STACK_DEPTH), projectionDepth + 1);
  EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), modelviewDepth + 1);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], 800);
  EXPECT_EQ(viewport[3], 600);
  EndOverlay();
  // EndOverlay pops both stacks, restoring the caller's matrices.
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
  ExpectMatrixNear(Matrix(GL_PROJECTION_MATRIX), projection);
  ExpectMatrixNear(Matrix(GL_MODELVIEW_MATRIX), modelview);
  EXPECT_EQ(Integer(GL_PROJECTION_STACK_DEPTH), projectionDepth);
  EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), modelviewDepth);

  // The pixel space: as many units as the window has pixels; EndOverlay
  // enables depth test and lighting even when they were off before.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  // The pixel overlay takes its size from its arguments: 640 by 480 here while Settings holds 800
  // by 600.
  BeginPixelOverlay(640, 480);
  ExpectMatrixNear(Matrix(GL_PROJECTION_MATRIX), Ortho(640, 480));
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 640);
  EXPECT_EQ(viewport[3], 480);
  EndOverlay();
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  ExpectMatrixNear(Matrix(GL_PROJECTION_MATRIX), projection);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OverlayTest, CenteredQuadCornersAndTextureOrientation) {
  // A 2 x 2 texture: bottom row red, green; top row blue, white.
  const uint8_t pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const uint32_t name = UploadImage(3, GL_RGB, 2, 2, pixels);
  glBindTexture(GL_TEXTURE_2D, name);
  BeginPixelOverlay(gl.width, gl.height);
  glColor4f(1, 1, 1, 1);
  // Centre 400, 300 with half sizes 100 and 50, so the quad covers 200 by 100 pixels.
  DrawCenteredQuad(400, 300, 100, 50);
  EndOverlay();
  // Covers x 300 to 499, y 250 to 349.
  EXPECT_TRUE(Black(gl, 299, 300));
  EXPECT_FALSE(Black(gl, 300, 300));
  EXPECT_FALSE(Black(gl, 499, 300));
  EXPECT_TRUE(Black(gl, 500, 300));
  EXPECT_TRUE(Black(gl, 400, 249));
  EXPECT_FALSE(Black(gl, 400, 250));
  EXPECT_FALSE(Black(gl, 400, 349));
  EXPECT_TRUE(Black(gl, 400, 350));
  // Texture coordinate (0, 0) at the bottom left: the texel centres.
  auto near = [&](int x, int y, int r, int g, int b) {
    GlTestContext::Rgba p = gl.Pixel(x, y);
    EXPECT_NEAR(p.r, r, 8) << x << "," << y;
    EXPECT_NEAR(p.g, g, 8) << x << "," << y;
    EXPECT_NEAR(p.b, b, 8) << x << "," << y;
  };
  // Each check sits at a quarter point of the quad, the centre of one texel, where filtering gives
  // that texel's colour within 8.
  near(350, 275, 255, 0, 0);
  near(450, 275, 0, 255, 0);
  near(350, 325, 0, 0, 255);
  near(450, 325, 255, 255, 255);
}

TEST_F(OverlayTest, WithoutAtlasGlyphsAreWhiteQuads) {
  // With the atlas gone from the catalogue, BuildDigitGlyphs finds no atlas texture and leaves the
  // name 0.
  atlas.reset();
  ASSERT_EQ(LoadedScene.textures.Find("textures\\c.jpg"), nullptr);
  BuildDigitGlyphs();
  EXPECT_EQ(DigitGlyphs.atlasTexture, 0u);
  BlackFrame();
  SetLocalTimeOverride(12, 0, 0);
  DrawClock();
  // Untextured glyphs are full white; the eight glyphs still end at 761 as in the textured case.
  GlTestContext::Rgba p = gl.Pixel(545, 22);
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.g, 255);
  EXPECT_EQ(p.b, 255);
  EXPECT_FALSE(Black(gl, 760, 22));
  EXPECT_TRUE(Black(gl, 761, 22));
}
