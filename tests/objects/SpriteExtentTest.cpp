// Sprites drawn additively are cut down to the part of their texture that
// adds light: the picture stays what the whole sprite made, with fewer
// pixels drawn.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <functional>
#include <vector>

#include "objects/DrawHelpers.h"
#include "objects/ObjectTestUtil.h"

namespace {

using drawhelpers::DrawQuad;
using drawhelpers::DrawSprite;

constexpr int Side = 64;

// Black, with a lit blob over texels x 20 to 35, y 10 to 29.
std::vector<uint8_t> BlobTexels() {
  std::vector<uint8_t> texels(Side * Side * 3, 0);
  for (int y = 10; y < 30; ++y)
    for (int x = 20; x < 36; ++x) {
      uint8_t* p = &texels[(static_cast<size_t>(y) * Side + x) * 3];
      p[0] = static_cast<uint8_t>(60 + 9 * (x - 20));
      p[1] = static_cast<uint8_t>(40 + 7 * (y - 10));
      p[2] = 200;
    }
  return texels;
}

// The ways one sprite is drawn cut down to an extent, on the axes x and y.
struct Drawing {
  const char* name;
  std::function<void(const TextureExtent&)> draw;
};
std::vector<Drawing> SpriteDrawings() {
  const Vec3 a(1, 0, 0), b(0, 1, 0), normal(0, 0, 1);
  return {
      {"sprite", [=](const TextureExtent& e) { DrawSprite(3.0f, a, b, e); }},
      {"sprite with a normal", [=](const TextureExtent& e) { DrawSprite(3.0f, a, b, normal, e); }},
      {"quad", [](const TextureExtent& e) { DrawQuad(2.0f, 3.0f, e); }},
  };
}

class SpriteExtent : public testing::Test {
protected:
  void SetUp() override {
    REQUIRE_GL(frame.gl);
    const std::vector<uint8_t> texels = BlobTexels();
    lit = LitExtent(texels.data(), Side, Side, 3);
    texture = UploadImage(3, GL_RGB, Side, Side, texels.data());
  }

  // The picture of one sprite through `draw`, seen straight on, additively.
  template <typename Draw>
  std::vector<uint8_t> Picture(bool textured, Draw draw, float alpha = 0.9f) {
    frame.Begin(Vec3(0, 0, 10), Vec3(0, 0, 0));
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    textured ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1, 1, 1, alpha);
    glRotatef(23.0f, 0, 0, 1);
    draw();
    glFinish();
    return frame.gl.ReadAll();
  }

  // Of the colours (the alpha the blending leaves in the buffer is not seen).
  static int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
      if (i % 4 != 3)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
  }
  static int Lit(const std::vector<uint8_t>& picture) {
    int n = 0;
    for (size_t i = 0; i < picture.size(); i += 4)
      n += picture[i] + picture[i + 1] + picture[i + 2] > 0;
    return n;
  }

  TestFrame frame;
  TextureExtent lit;
  GLuint texture = 0;
};

TEST_F(SpriteExtent, CutSpritesDrawTheSamePictureOnFewerPixels) {
  // The blob with a margin of 4 + 64 / 32 texels.
  EXPECT_FLOAT_EQ(lit.u0, 14.0f / Side);
  EXPECT_FLOAT_EQ(lit.u1, 42.0f / Side);
  EXPECT_FLOAT_EQ(lit.v0, 4.0f / Side);
  EXPECT_FLOAT_EQ(lit.v1, 36.0f / Side);

  for (const Drawing& c : SpriteDrawings()) {
    SCOPED_TRACE(c.name);
    const auto whole = Picture(true, [&] { c.draw(TextureExtent{}); });
    const auto cut = Picture(true, [&] { c.draw(lit); });
    EXPECT_GT(Lit(whole), 300);
    EXPECT_EQ(Lit(cut), Lit(whole));
    EXPECT_LE(MaxDifference(whole, cut), 2); // interpolation rounding only

    // Untextured, each covers its part of the rectangle: 28 x 32 of 64 x 64.
    const double covered = static_cast<double>(Lit(Picture(false, [&] { c.draw(lit); })));
    const double all = static_cast<double>(Lit(Picture(false, [&] { c.draw(TextureExtent{}); })));
    EXPECT_NEAR(covered / all, 28.0 * 32.0 / (64.0 * 64.0), 0.02);
  }
}

// A round glow's dark corners are cut off: drawn as the outline's fan, each
// way of drawing a sprite gives the same picture on fewer pixels, and faces
// the same way.
TEST_F(SpriteExtent, RoundSpritesLoseTheirDarkCorners) {
  std::vector<uint8_t> texels(Side * Side * 3, 0);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      const int d2 = (2 * x - 63) * (2 * x - 63) + (2 * y - 63) * (2 * y - 63);
      if (d2 < 56 * 56)
        std::fill_n(&texels[(static_cast<size_t>(y) * Side + x) * 3], 3, 40 + (56 * 56 - d2) / 16);
    }
  const TextureExtent round = LitExtent(texels.data(), Side, Side, 3);
  ASSERT_GT(round.cutU[0], 8.0f / Side); // the margin leaves about 11 texels
  glDeleteTextures(1, &texture);
  texture = UploadImage(3, GL_RGB, Side, Side, texels.data());

  const Vec3 a(1, 0, 0), b(0, 1, 0), normal(0, 0, 1);
  std::vector<Drawing> drawings = SpriteDrawings();
  drawings.push_back({"batch", [&](const TextureExtent& e) {
                        glBegin(GL_TRIANGLES);
                        drawhelpers::AddSpriteTriangles(Vec3(0.5f, 0, 0), 2.0f, a, b, e, &normal);
                        drawhelpers::AddSpriteTriangles(Vec3(-1.5f, 1, 0), 1.5f, b, a, e);
                        glEnd();
                      }});
  for (const Drawing& c : drawings) {
    SCOPED_TRACE(c.name);
    const auto whole = Picture(true, [&] { c.draw(TextureExtent{}); });
    const auto cut = Picture(true, [&] { c.draw(round); });
    EXPECT_GT(Lit(whole), 300);
    EXPECT_EQ(Lit(cut), Lit(whole));
    EXPECT_LE(MaxDifference(whole, cut), 2);
    // Untextured, the fan covers its octagon of the rectangle.
    TextureExtent box = round;
    std::fill_n(box.cutU, 4, 0.0f);
    std::fill_n(box.cutV, 4, 0.0f);
    const double covered = static_cast<double>(Lit(Picture(false, [&] { c.draw(round); })));
    const double all = static_cast<double>(Lit(Picture(false, [&] { c.draw(box); })));
    double corners = 0.0;
    for (int k = 0; k < 4; ++k)
      corners += round.cutU[k] * round.cutV[k] / 2.0;
    EXPECT_NEAR(covered / all, 1.0 - corners / ((box.u1 - box.u0) * (box.v1 - box.v0)), 0.015);
    // Culled alike: the fans turn as the whole sprites do.
    for (const GLenum face : {GL_FRONT, GL_BACK}) {
      auto culled = [&](const TextureExtent& e) {
        return Lit(Picture(false, [&] {
          glEnable(GL_CULL_FACE);
          glCullFace(face);
          c.draw(e);
        }));
      };
      EXPECT_EQ(culled(round) == 0, culled(TextureExtent{}) == 0) << (face == GL_FRONT);
      glDisable(GL_CULL_FACE);
      glCullFace(GL_BACK);
    }
  }
}

// A faint sprite adds nothing of its texture's dim parts: cut down to the
// bright part its colour and alpha leave, it draws the same picture.
TEST_F(SpriteExtent, AFaintSpriteIsCutToTheTexelsItCanShow) {
  // A dim glow (20) over the texture but its edges, a bright blob (250) in it.
  std::vector<uint8_t> texels(Side * Side * 3, 0);
  for (int y = 4; y < 60; ++y)
    for (int x = 4; x < 60; ++x) {
      const bool blob = x >= 24 && x < 40 && y >= 20 && y < 36;
      std::fill_n(&texels[(static_cast<size_t>(y) * Side + x) * 3], 3, blob ? 250 : 20);
    }
  const LitExtents extents = LitExtentsOf(texels.data(), Side, Side, 3);
  glDeleteTextures(1, &texture);
  texture = UploadImage(3, GL_RGB, Side, Side, texels.data());

  // At 2% the glow adds 0.4 of a level, the blob 5 levels.
  const float alpha = 0.02f;
  const TextureExtent faint = extents.ForColor(1, 1, 1, alpha);
  const Vec3 a(1, 0, 0), b(0, 1, 0);
  auto draw = [&](const TextureExtent& e) { return [&, e] { DrawSprite(3.0f, a, b, e); }; };
  const auto whole = Picture(true, draw(TextureExtent{}), alpha);
  const auto cut = Picture(true, draw(faint), alpha);
  EXPECT_GT(Lit(whole), 100);
  EXPECT_EQ(Lit(cut), Lit(whole));
  EXPECT_LE(MaxDifference(whole, cut), 1);

  // It covers the blob with its margin (28 x 28 texels), not the glow's
  // extent, which with its margin is the whole texture.
  const double covered = static_cast<double>(Lit(Picture(false, draw(faint))));
  const double glow = static_cast<double>(Lit(Picture(false, draw(extents.level[0]))));
  EXPECT_NEAR(covered / glow, 28.0 * 28.0 / (64.0 * 64.0), 0.02);
}

// Particles go to the driver as one batch of triangles, each sprite turned
// and moved by the program: the picture is the one a matrix and a strip per
// sprite drew, with the same faces culled.
TEST_F(SpriteExtent, ABatchOfSpritesDrawsWhatEachSpritesOwnMatrixDrew) {
  struct Sprite {
    Vec3 at;
    float h, degrees, alpha;
  };
  const Sprite sprites[] = {{Vec3(-2.5f, 1.0f, 0.0f), 2.0f, 0.0f, 0.9f},
                            {Vec3(1.5f, -0.5f, 1.0f), 3.0f, 37.0f, 0.5f},
                            {Vec3(0.5f, 2.0f, -2.0f), 1.5f, -1234.5f, 1.0f}};
  const Vec3 a(0.8f, 0.6f, 0.0f), b(-0.6f, 0.8f, 0.0f), axis(0.1f, 0.2f, 1.0f);
  const Vec3 normal(0, 0, 1);
  for (const bool cullFront : {false, true}) {
    SCOPED_TRACE(cullFront ? "front faces culled" : "no culling");
    auto state = [&] {
      if (cullFront) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
      }
    };
    const auto own = Picture(true, [&] {
      state();
      for (const Sprite& s : sprites) {
        glPushMatrix();
        glTranslated(s.at.x, s.at.y, s.at.z);
        glRotated(s.degrees, axis.x, axis.y, axis.z);
        glColor4f(1, 1, 1, s.alpha);
        DrawSprite(s.h, a, b, normal, lit);
        glPopMatrix();
      }
    });
    const auto batch = Picture(true, [&] {
      state();
      glBegin(GL_TRIANGLES);
      for (const Sprite& s : sprites) {
        glColor4f(1, 1, 1, s.alpha);
        drawhelpers::AddSpriteTriangles(
            s.at, s.h, drawhelpers::TurnedAsGlRotate(a, axis, s.degrees),
            drawhelpers::TurnedAsGlRotate(b, axis, s.degrees), lit, &normal);
      }
      glEnd();
    });
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    if (cullFront)
      EXPECT_EQ(Lit(own), 0); // seen from their front
    else
      EXPECT_GT(Lit(own), 1000);
    // The corners are computed apart from the driver's matrices: a pixel on
    // an edge may fall the other way.
    EXPECT_NEAR(Lit(batch), Lit(own), 6);
    EXPECT_LE(MaxDifference(own, batch), 2);
  }
}

} // namespace
