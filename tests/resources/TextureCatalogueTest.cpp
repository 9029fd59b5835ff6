// The texture catalogue and texture upload against archives made
// on the fly, on an offscreen OpenGL context.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "resources/ArchiveFile.h"
#include "resources/ImageTestHelpers.h"
#include "resources/JpegImage.h"
#include "resources/LoadProgress.h"
#include "resources/TextureCatalogue.h"
#include "support/GlTestContext.h"
#include "support/TestArchive.h"

using namespace imagetest;

namespace {

int progressCalls = 0;
void CountProgress() { ++progressCalls; }

class TextureCatalogueTest : public testing::Test {
protected:
  void SetUp() override {
    REQUIRE_GL(gl);
    progressCalls = 0;
    LoadProgress.sink = CountProgress;
    ArchiveAccess = {};
    ArchiveAccess.reportFailures = false;
  }
  void TearDown() override {
    LoadProgress = LoadProgressHooks{};
    ArchiveAccess = {};
    for (TextureEntry* e : catalogue)
      delete e;
    catalogue.Clear();
  }

  // Loads the catalogue from an archive holding "texture.txt" = script and
  // the given further members.
  void Load(const std::string& script, TestMembers members = {}, bool progress = true) {
    members.insert(members.begin(), {"texture.txt", script});
    TestArchiveDir dir(members);
    ASSERT_TRUE(dir.Ok());
    LoadTextureCatalogue(catalogue, "texture.txt", progress);
  }

  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (TextureEntry* e : catalogue)
      paths.push_back(e->path);
    return paths;
  }

  static GLint TexLevelParameter(GLuint name, int level, GLenum what) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
    return value;
  }

  GlTestContext gl{64, 64};
  TextureCatalogue catalogue;
  MessageRecorder messages;
};

// An internal format given as a component count (1, 3, 4) or as its name;
// drivers report either.
bool SameFormat(GLint reported, int components) {
  switch (components) {
  case 1:
    return reported == 1 || reported == GL_LUMINANCE;
  case 3:
    return reported == 3 || reported == GL_RGB;
  case 4:
    return reported == 4 || reported == GL_RGBA;
  }
  return false;
}

std::string Tga32(uint16_t w, uint16_t h, std::vector<uint8_t> bgra) {
  TgaHeader hd;
  hd.imageType = 2;
  hd.depth = 32;
  hd.width = w;
  hd.height = h;
  return MakeTga(hd, bgra);
}

} // namespace

TEST_F(TextureCatalogueTest, LineGivesEntryUnderTexturesPath) {
  Load("sun.jpg\nEND_TEXT\n", {{"textures\\sun.jpg", SolidJpeg(8, 8, 255, 128, 0)}});
  ASSERT_EQ(catalogue.Size(), 1u);
  EXPECT_STREQ(catalogue[0]->path, "textures\\sun.jpg");
  EXPECT_NE(catalogue[0]->textureName, 0u);
  EXPECT_TRUE(glIsTexture(catalogue[0]->textureName));
  EXPECT_EQ(catalogue.Find("textures\\sun.jpg"), catalogue[0]);
  EXPECT_EQ(catalogue.Find("sun.jpg"), nullptr);
  EXPECT_EQ(catalogue.Find("textures\\SUN.JPG"), nullptr);
  EXPECT_EQ(progressCalls, 1);
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(TextureCatalogueTest, LookupByFullMemberPath) {
  TestArchiveDir dir(TestMembers{{"texture.txt", "a.jpg\nEND_TEXT\n"},
                                 {"textures\\a.jpg", SolidJpeg(4, 4, 1, 2, 3)}});
  ASSERT_TRUE(dir.Ok());
  TextureCatalogue catalogue;
  LoadTextureCatalogue(catalogue, "texture.txt", false);
  ASSERT_EQ(catalogue.Size(), 1u);
  EXPECT_EQ(catalogue.Find("textures\\a.jpg"), catalogue[0]);
  EXPECT_EQ(catalogue.Find("a.jpg"), nullptr);
  delete catalogue[0];
  catalogue.Clear();
  EXPECT_EQ(catalogue.Find("textures\\a.jpg"), nullptr);
}

TEST_F(TextureCatalogueTest, Endings) {
  const std::string jpeg = SolidJpeg(8, 8, 10, 20, 30);
  const std::string tga = Tga32(2, 2, std::vector<uint8_t>(16, 200));
  Load("a.jpg\nb.JPG\nc.tga\nd.TGA\ne.png\nf.Jpg\ng.jpeg\njpg\nh\nEND_TEXT\n",
       {{"textures\\a.jpg", jpeg},
        {"textures\\b.JPG", jpeg},
        {"textures\\c.tga", tga},
        {"textures\\d.TGA", tga},
        {"textures\\e.png", jpeg},
        {"textures\\f.Jpg", jpeg},
        {"textures\\g.jpeg", jpeg},
        {"textures\\jpg", jpeg},
        {"textures\\h", jpeg}});
  ASSERT_EQ(catalogue.Size(), 9u);
  EXPECT_EQ(Paths(),
            (std::vector<std::string>{"textures\\a.jpg", "textures\\b.JPG", "textures\\c.tga",
                                      "textures\\d.TGA", "textures\\e.png", "textures\\f.Jpg",
                                      "textures\\g.jpeg", "textures\\jpg", "textures\\h"}));
  const bool loaded[9] = {true, true, true, true, false, false, false, true, false};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(catalogue[i]->textureName != 0, loaded[i]) << catalogue[i]->path;
  // Each texture is a name of its own.
  EXPECT_NE(catalogue[0]->textureName, catalogue[1]->textureName);
  EXPECT_EQ(progressCalls, 9);
}

TEST_F(TextureCatalogueTest, FirstWordOfALine) {
  Load("sun.jpg moon.jpg\n\tmoon.jpg  trailing\nEND_TEXT\n",
       {{"textures\\sun.jpg", SolidJpeg(4, 4, 1, 1, 1)},
        {"textures\\moon.jpg", SolidJpeg(4, 4, 2, 2, 2)}});
  EXPECT_EQ(Paths(), (std::vector<std::string>{"textures\\sun.jpg", "textures\\moon.jpg"}));
  EXPECT_NE(catalogue[1]->textureName, 0u);
}

TEST_F(TextureCatalogueTest, ProgressFlag) {
  const TestMembers images = {{"textures\\a.jpg", SolidJpeg(4, 4, 1, 1, 1)}};
  Load("a.jpg\na.jpg\na.jpg\nEND_TEXT\n", images, false);
  EXPECT_EQ(catalogue.Size(), 3u);
  EXPECT_EQ(progressCalls, 0);
  Load("a.jpg\na.jpg\na.jpg\nEND_TEXT\n", images, true);
  EXPECT_EQ(catalogue.Size(), 6u);
  EXPECT_EQ(progressCalls, 3);
}

TEST_F(TextureCatalogueTest, ProgressAfterUploadBeforeTheEntryJoins) {
  static TextureCatalogue* seen;
  static std::vector<std::pair<size_t, bool>> calls;
  seen = &catalogue;
  calls.clear();
  LoadProgress.sink = [] {
    // The texture of the line is already uploaded (the newest texture name
    // exists), and the entry is not in the catalogue yet.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    calls.emplace_back(seen->Size(), bound != 0 && glIsTexture(static_cast<GLuint>(bound)));
  };
  Load("a.jpg\nb.jpg\nEND_TEXT\n", {{"textures\\a.jpg", SolidJpeg(4, 4, 1, 1, 1)},
                                    {"textures\\b.jpg", SolidJpeg(4, 4, 1, 1, 1)}});
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(size_t{0}, true));
  EXPECT_EQ(calls[1], std::make_pair(size_t{1}, true));
}

// The next texture is read and decoded while one is uploaded: a stop asked
// for at a texture's progress report leaves the catalogue at that entry, with
// nothing of the next one uploaded, charged or reported.
TEST_F(TextureCatalogueTest, AStopLeavesNothingOfTheTextureAlreadyBegun) {
  LoadProgress.sink = [] {
    if (++progressCalls == 2)
      LoadProgress.stopRequested = true;
  };
  GLuint before = 0;
  glGenTextures(1, &before);
  Load("a.jpg\nb.jpg\nc.jpg\nbad.jpg\nEND_TEXT\n", {{"textures\\a.jpg", SolidJpeg(4, 4, 1, 1, 1)},
                                                    {"textures\\b.jpg", SolidJpeg(8, 8, 1, 1, 1)},
                                                    {"textures\\c.jpg", SolidJpeg(16, 16, 1, 1, 1)},
                                                    {"textures\\bad.jpg", "not a jpeg"}});
  EXPECT_EQ(Paths(), (std::vector<std::string>{"textures\\a.jpg", "textures\\b.jpg"}));
  EXPECT_EQ(progressCalls, 2);
  EXPECT_EQ(catalogue.budget.used, WithMipmaps(4 * 4 * 3) + WithMipmaps(8 * 8 * 3));
  EXPECT_EQ(ArchiveAccess.failureCount, 0u);
  GLuint after = 0;
  glGenTextures(1, &after);
  EXPECT_EQ(after, before + 3); // a.jpg and b.jpg only
  LoadProgress.stopRequested = false;
}

TEST_F(TextureCatalogueTest, DuplicatesAreLoadedOnce) {
  // A name listed again gets an entry of its own that shares the first one's
  // texture: it is not decoded, uploaded, charged or reported twice.
  Load("sun.jpg\nsun.jpg\ngone.jpg\nmoon.jpg\ngone.jpg\nsun.jpg\nEND_TEXT\n",
       {{"textures\\sun.jpg", SolidJpeg(4, 4, 9, 9, 9)},
        {"textures\\moon.jpg", SolidJpeg(8, 8, 9, 9, 9)}});
  ASSERT_EQ(catalogue.Size(), 6u);
  EXPECT_NE(catalogue[0]->textureName, 0u);
  EXPECT_EQ(catalogue[1]->textureName, catalogue[0]->textureName);
  EXPECT_EQ(catalogue[5]->textureName, catalogue[0]->textureName);
  EXPECT_EQ(catalogue[2]->textureName, 0u);
  EXPECT_EQ(catalogue[4]->textureName, 0u);
  EXPECT_NE(catalogue[3]->textureName, catalogue[0]->textureName);
  EXPECT_STREQ(catalogue[1]->path, "textures\\sun.jpg");
  EXPECT_EQ(catalogue.Find("textures\\sun.jpg"), catalogue[0]);
  EXPECT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(catalogue.budget.used, WithMipmaps(4 * 4 * 3) + WithMipmaps(8 * 8 * 3));
  EXPECT_EQ(progressCalls, 6);
}

TEST_F(TextureCatalogueTest, MissingMembers) {
  Load("gone.jpg\ngone.tga\nEND_TEXT\n");
  ASSERT_EQ(catalogue.Size(), 2u);
  EXPECT_EQ(catalogue[0]->textureName, 0u);
  EXPECT_EQ(catalogue[1]->textureName, 0u);
  EXPECT_EQ(progressCalls, 2);
  // Only the JPEG shows a message.
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].first, "ARCH:Can't load JPG file: textures\\gone.jpg");
  EXPECT_EQ(messages.messages()[0].second, "Error");
  EXPECT_EQ(catalogue.Find("textures\\gone.tga"), catalogue[1]);
}

TEST_F(TextureCatalogueTest, DamagedImagesJoinWithoutTexture) {
  Load("bad.jpg\nbad.tga\ndeep.tga\nEND_TEXT\n", {{"textures\\bad.jpg", "not a jpeg"},
                                                  {"textures\\bad.tga", std::string("\0\0\x05", 3)},
                                                  {"textures\\deep.tga", [] {
                                                     TgaHeader h;
                                                     h.depth = 12;
                                                     return MakeTga(h, {1, 2});
                                                   }()}});
  ASSERT_EQ(catalogue.Size(), 3u);
  for (TextureEntry* e : catalogue)
    EXPECT_EQ(e->textureName, 0u) << e->path;
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].first, "Unsupported image depth.");
  // Each is a failed member, named with its reason (nimbrel-render fails).
  ASSERT_EQ(ArchiveAccess.failureCount, 3u);
  std::vector<std::string> failed;
  for (const ArchiveFailure& f : ArchiveAccess.failures)
    failed.push_back(std::string(f.member) + ": " + f.reason);
  EXPECT_EQ(failed, (std::vector<std::string>{"textures\\bad.jpg: damaged",
                                              "textures\\bad.tga: unsupported kind of image",
                                              "textures\\deep.tga: unsupported image depth"}));
}

TEST_F(TextureCatalogueTest, EndOfList) {
  const TestMembers images = {{"textures\\a.jpg", SolidJpeg(4, 4, 1, 1, 1)}};
  // Lines after END_TEXT are not read; END_TEXT is a prefix test.
  Load("a.jpg\nEND_TEXTURES\na.jpg\n", images);
  EXPECT_EQ(catalogue.Size(), 1u);
  TearDown();
  SetUp();
  // No END_TEXT: the list ends with the member's last line, with or without
  // its line feed.
  Load("a.jpg\na.jpg", images);
  EXPECT_EQ(catalogue.Size(), 2u);
  TearDown();
  SetUp();
  Load("a.jpg\na.jpg\n", images);
  EXPECT_EQ(catalogue.Size(), 2u);
  EXPECT_EQ(progressCalls, 2);
  TearDown();
  SetUp();
  // " END_TEXT": leading spaces are dropped by the line reader.
  Load("a.jpg\n   END_TEXT\na.jpg\n", images);
  EXPECT_EQ(catalogue.Size(), 1u);
}

TEST_F(TextureCatalogueTest, MissingListGivesNothing) {
  TestArchiveDir dir(TestMembers{{"other.txt", "a.jpg\n"}});
  ASSERT_TRUE(dir.Ok());
  LoadTextureCatalogue(catalogue, "texture.txt", true);
  EXPECT_EQ(catalogue.Size(), 0u);
  EXPECT_EQ(progressCalls, 0);
}

TEST_F(TextureCatalogueTest, LinesWithoutAWordAreSkipped) {
  Load("\na.jpg\n\n   \n\t\nb.jpg\r\n\r\nEND_TEXT\n",
       {{"textures\\a.jpg", SolidJpeg(4, 4, 1, 1, 1)},
        {"textures\\b.jpg", SolidJpeg(4, 4, 1, 1, 1)}});
  EXPECT_EQ(Paths(), (std::vector<std::string>{"textures\\a.jpg", "textures\\b.jpg"}));
  EXPECT_EQ(progressCalls, 2);
}

TEST_F(TextureCatalogueTest, LongFileNamesAreSkipped) {
  const std::string name22 = "abcdefghijklmnopqr.jpg";  // 22 characters
  const std::string name23 = "abcdefghijklmnopqrs.jpg"; // 23
  ASSERT_EQ(name22.size(), 22u);
  const std::string longest(120, 'x');
  Load(name23 + "\n" + name22 + "\n" + longest + ".jpg\nEND_TEXT\n",
       {{"textures\\" + name22, SolidJpeg(4, 4, 1, 1, 1)},
        {"textures\\" + name23, SolidJpeg(4, 4, 1, 1, 1)}});
  ASSERT_EQ(catalogue.Size(), 1u);
  EXPECT_EQ(std::string(catalogue[0]->path), "textures\\" + name22);
  EXPECT_EQ(strlen(catalogue[0]->path), 31u);
  EXPECT_NE(catalogue[0]->textureName, 0u);
  EXPECT_EQ(progressCalls, 1);

  // TextureEntry::Load itself refuses such a name, leaving the path empty.
  TestArchiveDir dir(TestMembers{{"textures\\" + name23, SolidJpeg(4, 4, 1, 1, 1)}});
  TextureEntry entry;
  entry.Load(name23.c_str());
  EXPECT_STREQ(entry.path, "");
  EXPECT_EQ(entry.textureName, 0u);
}

TEST_F(TextureCatalogueTest, JpegUploadIsRgbWithMipmaps) {
  Load("a.jpg\nEND_TEXT\n", {{"textures\\a.jpg", SolidJpeg(16, 8, 200, 100, 50)}});
  ASSERT_EQ(catalogue.Size(), 1u);
  const GLuint name = catalogue[0]->textureName;
  ASSERT_NE(name, 0u);
  EXPECT_EQ(TexLevelParameter(name, 0, GL_TEXTURE_WIDTH), 16);
  EXPECT_EQ(TexLevelParameter(name, 0, GL_TEXTURE_HEIGHT), 8);
  EXPECT_PRED2(SameFormat, TexLevelParameter(name, 0, GL_TEXTURE_INTERNAL_FORMAT), 3);
  // The whole chain down to 1 x 1.
  EXPECT_EQ(TexLevelParameter(name, 4, GL_TEXTURE_WIDTH), 1);
  EXPECT_EQ(TexLevelParameter(name, 4, GL_TEXTURE_HEIGHT), 1);
  GLint minFilter = 0, magFilter = 0, alignment = 0, bound = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
  EXPECT_EQ(magFilter, GL_LINEAR);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 1);
  // The pixels: level 0 read back.
  std::vector<uint8_t> rgb(16 * 8 * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  EXPECT_NEAR(rgb[0], 200, 4);
  EXPECT_NEAR(rgb[1], 100, 4);
  EXPECT_NEAR(rgb[2], 50, 4);
  (void)bound;
}

TEST_F(TextureCatalogueTest, NonPowerOfTwoIsScaled) {
  Load("a.jpg\nEND_TEXT\n", {{"textures\\a.jpg", SolidJpeg(3, 2, 10, 200, 10)}});
  const GLuint name = catalogue[0]->textureName;
  ASSERT_NE(name, 0u);
  const GLint w = TexLevelParameter(name, 0, GL_TEXTURE_WIDTH);
  const GLint h = TexLevelParameter(name, 0, GL_TEXTURE_HEIGHT);
  EXPECT_TRUE(w == 2 || w == 4) << w;
  EXPECT_EQ(h, 2);
}

TEST_F(TextureCatalogueTest, TgaUploadFollowsTheDecodedDepth) {
  TgaHeader h24;
  h24.depth = 24;
  h24.width = 2;
  h24.height = 1;
  TgaHeader h16 = h24;
  h16.depth = 16;
  TgaHeader h8 = h24;
  h8.imageType = 3;
  h8.depth = 8;
  Load("rgba.tga\nbgr.tga\nhigh.tga\ngrey.tga\nEND_TEXT\n",
       {{"textures\\rgba.tga", Tga32(2, 1, {10, 20, 30, 40, 50, 60, 70, 80})},
        {"textures\\bgr.tga", MakeTga(h24, {10, 20, 30, 40, 50, 60})},
        {"textures\\high.tga", MakeTga(h16, {0x1F, 0x00, 0x00, 0x7C})},
        {"textures\\grey.tga", MakeTga(h8, {90, 180})}});
  ASSERT_EQ(catalogue.Size(), 4u);
  for (TextureEntry* e : catalogue)
    ASSERT_NE(e->textureName, 0u) << e->path;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  // 32 bits: four components, R, G, B, A after the swap.
  EXPECT_PRED2(SameFormat,
               TexLevelParameter(catalogue[0]->textureName, 0, GL_TEXTURE_INTERNAL_FORMAT), 4);
  std::vector<uint8_t> rgba(8);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  EXPECT_EQ(rgba, (std::vector<uint8_t>{30, 20, 10, 40, 70, 60, 50, 80}));

  // 24 bits: three components, the stored blue, green, red read as such.
  EXPECT_PRED2(SameFormat,
               TexLevelParameter(catalogue[1]->textureName, 0, GL_TEXTURE_INTERNAL_FORMAT), 3);
  std::vector<uint8_t> rgb(6);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  EXPECT_EQ(rgb, (std::vector<uint8_t>{30, 20, 10, 60, 50, 40}));

  // 16 bits decode to 24: pure blue, then pure red.
  EXPECT_PRED2(SameFormat,
               TexLevelParameter(catalogue[2]->textureName, 0, GL_TEXTURE_INTERNAL_FORMAT), 3);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 0, 248, 248, 0, 0}));

  // 8 bits grey: luminance.
  EXPECT_PRED2(SameFormat,
               TexLevelParameter(catalogue[3]->textureName, 0, GL_TEXTURE_INTERNAL_FORMAT), 1);
  std::vector<uint8_t> lum(2);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, lum.data());
  EXPECT_EQ(lum, (std::vector<uint8_t>{90, 180}));
}

TEST_F(TextureCatalogueTest, UploadTgaReturnsZeroOnFailure) {
  TestArchiveDir dir(TestMembers{{"textures\\ok.tga", Tga32(1, 1, {1, 2, 3, 4})}});
  ASSERT_TRUE(dir.Ok());
  EXPECT_EQ(UploadTga("textures\\nothere.tga"), 0u);
  const uint32_t name = UploadTga("textures\\ok.tga");
  EXPECT_NE(name, 0u);
  EXPECT_TRUE(glIsTexture(name));
}

TEST_F(TextureCatalogueTest, ImagesOverTheLimitsAreRefusedWithTheMessageAndTheRestLoads) {
  // A few kilobytes of TGA claiming 16384 x 16384 at 32 bits (a gigabyte
  // decoded), and a progressive JPEG of too many scans. Each shows the message
  // of a texture that cannot be loaded; nothing is charged for them.
  TgaHeader bomb;
  bomb.imageType = 10;
  bomb.width = 16384;
  bomb.height = 16384;
  Load("bomb.tga\nscans.jpg\nok.jpg\nEND_TEXT\n",
       {{"textures\\bomb.tga", MakeTga(bomb, std::vector<uint8_t>(4096, 0))},
        {"textures\\scans.jpg", ScanBombJpeg(64, 64, MaxJpegScans + 1)},
        {"textures\\ok.jpg", SolidJpeg(4, 4, 1, 2, 3)}});
  ASSERT_EQ(catalogue.Size(), 3u);
  EXPECT_EQ(catalogue[0]->textureName, 0u);
  EXPECT_EQ(catalogue[1]->textureName, 0u);
  EXPECT_NE(catalogue[2]->textureName, 0u);
  using Message = std::pair<std::string, std::string>;
  EXPECT_EQ(messages.messages(),
            (std::vector<Message>{{"ARCH:Can't load JPG file: textures\\bomb.tga", "Error"},
                                  {"ARCH:Can't load JPG file: textures\\scans.jpg", "Error"}}));
  EXPECT_EQ(catalogue.budget.used, WithMipmaps(4 * 4 * 3));
  EXPECT_EQ(progressCalls, 3);
}

TEST_F(TextureCatalogueTest, TheBudgetRefusesWhatGoesBeyondItAndTheRestLoads) {
  // Room for three 64 x 64 RGBA textures and one 8 x 8 with their mipmaps:
  // the fourth big one is refused, the small one after it still fits exactly.
  const size_t big = WithMipmaps(64 * 64 * 4), small = WithMipmaps(8 * 8 * 4);
  catalogue.budget.limit = 3 * big + small;
  const std::string bigTga = Tga32(64, 64, std::vector<uint8_t>(64 * 64 * 4, 7));
  Load("a.tga\nb.tga\nc.tga\nd.tga\nsmall.tga\nEND_TEXT\n",
       {{"textures\\a.tga", bigTga},
        {"textures\\b.tga", bigTga},
        {"textures\\c.tga", bigTga},
        {"textures\\d.tga", bigTga},
        {"textures\\small.tga", Tga32(8, 8, std::vector<uint8_t>(8 * 8 * 4, 9))}});
  ASSERT_EQ(catalogue.Size(), 5u);
  const bool loaded[5] = {true, true, true, false, true};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(catalogue[i]->textureName != 0, loaded[i]) << catalogue[i]->path;
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].first, "ARCH:Can't load JPG file: textures\\d.tga");
  EXPECT_EQ(catalogue.budget.used, catalogue.budget.limit);

  // The next image may not even be one pixel; its sides are held to the
  // context's largest texture.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const ImageLimits limits = catalogue.budget.NextImageLimits();
  EXPECT_EQ(limits.maxPixelBytes, 0u);
  EXPECT_EQ(limits.maxSide, std::min<int>(maxSize, MaxImageSide));
  // The run's budget, and the pixel room it leaves an image: never more
  // than one picture's limit, however much is left.
  EXPECT_EQ(TextureBudget().limit, TextureMemoryBudget);
  EXPECT_EQ(TextureBudget().NextImageLimits().maxPixelBytes, MaxImagePixelBytes);
  for (size_t room : {size_t(0), size_t(1), size_t(340), size_t(341), size_t(342), size_t(343),
                      TextureMemoryBudget}) {
    const size_t pixels = PixelBytesWithin(room);
    EXPECT_LE(WithMipmaps(pixels), room) << room;
    EXPECT_GT(WithMipmaps(pixels + 1), room) << room;
  }
}

TEST_F(TextureCatalogueTest, VeryCompressibleJpegsLoad) {
  // A 2048 x 2048 flat colour with fitted Huffman tables and a 1024 x 1024
  // flat grey: valid pictures that once drew white.
  Load("flat.jpg\ngrey.jpg\nEND_TEXT\n", {{"textures\\flat.jpg", FlatJpeg(2048, 2048, 3, 60)},
                                          {"textures\\grey.jpg", FlatJpeg(1024, 1024, 1, 90)}});
  ASSERT_EQ(catalogue.Size(), 2u);
  ASSERT_NE(catalogue[0]->textureName, 0u);
  ASSERT_NE(catalogue[1]->textureName, 0u);
  EXPECT_EQ(TexLevelParameter(catalogue[0]->textureName, 0, GL_TEXTURE_WIDTH), 2048);
  EXPECT_EQ(TexLevelParameter(catalogue[1]->textureName, 0, GL_TEXTURE_WIDTH), 1024);
  EXPECT_TRUE(messages.messages().empty());
}

// The part of a texture that can add light: texels above the threshold in
// any colour channel (scaled by their alpha), widened by the margin
// (4 + side / 32 texels) and kept inside the texture.
TEST(LitExtent, BoundsTheTexelsThatAddLight) {
  struct Case {
    const char* name;
    int width, height, bytes;
    std::vector<std::array<int, 3>> lit; // x, y and value of the texels set
    TextureExtent want;
  } cases[] = {
      {"dark all over", 32, 32, 3, {{5, 5, LitThreshold}}, {0.5f, 0.5f, 0.5f, 0.5f}},
      {"one texel",
       64,
       32,
       3,
       {{30, 20, LitThreshold + 1}},
       {24 / 64.f, 14 / 32.f, 37 / 64.f, 27 / 32.f}},
      {"corners", 64, 64, 3, {{0, 0, 255}, {63, 63, 255}}, {0, 0, 1, 1}},
      {"luminance", 32, 32, 1, {{10, 3, 90}}, {5 / 32.f, 0, 16 / 32.f, 9 / 32.f}},
      {"transparent colour", 32, 32, 4, {{10, 10, 255}}, {0.5f, 0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> texels(static_cast<size_t>(c.width * c.height * c.bytes), 0);
    for (const auto& [x, y, value] : c.lit) {
      uint8_t* p = &texels[static_cast<size_t>((y * c.width + x) * c.bytes)];
      p[c.bytes == 1 ? 0 : 1] = static_cast<uint8_t>(value); // green, or the grey level
    }
    const TextureExtent e = LitExtent(texels.data(), c.width, c.height, c.bytes);
    EXPECT_FLOAT_EQ(e.u0, c.want.u0);
    EXPECT_FLOAT_EQ(e.v0, c.want.v0);
    EXPECT_FLOAT_EQ(e.u1, c.want.u1);
    EXPECT_FLOAT_EQ(e.v1, c.want.v1);
  }
  // Alpha scales the colour: a white texel at half alpha adds light.
  std::vector<uint8_t> rgba(32 * 32 * 4, 0);
  uint8_t* p = &rgba[(5 * 32 + 7) * 4];
  p[0] = p[1] = p[2] = 255;
  p[3] = 128;
  EXPECT_FLOAT_EQ(LitExtent(rgba.data(), 32, 32, 4).u0, 2 / 32.f);
}

// The corners of the lit rectangle that hold only dark texels are cut off
// along the texel diagonals, as tightly as the margin allows: every lit
// texel, widened by the margin, stays inside.
TEST(LitExtent, DarkCornersAreCutOff) {
  static constexpr int Side = 64, Margin = 4 + Side / 32;
  auto extentOf = [](const std::vector<std::array<int, 2>>& lit) {
    std::vector<uint8_t> texels(Side * Side, 0);
    for (const auto& [x, y] : lit)
      texels[static_cast<size_t>(y * Side + x)] = 200;
    return LitExtent(texels.data(), Side, Side, 1);
  };
  // Two texels on a diagonal: the corners away from them are cut 20 texels
  // along each edge, the line through the widened texels' corners.
  const TextureExtent two = extentOf({{20, 40}, {40, 20}});
  EXPECT_FLOAT_EQ(two.u0, 14.0f / Side);
  EXPECT_FLOAT_EQ(two.u1, 47.0f / Side);
  const float wantCut[4] = {20.0f / Side, 0.0f, 0.0f, 20.0f / Side};
  for (int corner = 0; corner < 4; ++corner) {
    EXPECT_FLOAT_EQ(two.cutU[corner], wantCut[corner]) << corner;
    EXPECT_FLOAT_EQ(two.cutV[corner], wantCut[corner]) << corner;
  }
  float u[8], v[8];
  EXPECT_EQ(two.Outline(u, v), 6);

  // A disc, a ring of texels and a scatter: nothing lit falls outside.
  std::vector<std::array<int, 2>> disc, ring, scatter;
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      const int d2 = (x - 30) * (x - 30) + (y - 33) * (y - 33);
      if (d2 <= 20 * 20)
        disc.push_back({x, y});
      if (d2 >= 24 * 24 && d2 <= 25 * 25)
        ring.push_back({x, y});
      if ((x * 37 + y * 91) % 173 == 0)
        scatter.push_back({x, y});
    }
  for (const auto* lit : {&disc, &ring, &scatter}) {
    const TextureExtent e = extentOf(*lit);
    if (lit != &scatter) {
      EXPECT_TRUE(e.Cut());
      EXPECT_EQ(e.Outline(u, v), 8);
    }
    // Texel squares widened by the margin and kept to the picture, against
    // the outline (in texels).
    const float l = e.u0 * Side, r = e.u1 * Side, b = e.v0 * Side, t = e.v1 * Side;
    float c[4];
    for (int corner = 0; corner < 4; ++corner)
      c[corner] = e.cutU[corner] * Side;
    for (const auto& [x, y] : *lit) {
      auto clamped = [&](int w) { return static_cast<float>(std::clamp(w, 0, Side)); };
      const float xa = clamped(x - Margin), xb = clamped(x + 1 + Margin);
      const float ya = clamped(y - Margin), yb = clamped(y + 1 + Margin);
      const float slack = 0.001f;
      const bool inside = xa >= l && xb <= r && ya >= b && yb <= t &&
                          xa + ya >= l + b + c[0] - slack && xb - ya <= r - b - c[1] + slack &&
                          yb - xa <= t - l - c[2] + slack && xb + yb <= r + t - c[3] + slack;
      EXPECT_TRUE(inside) << x << ", " << y;
    }
  }
  // A rectangle lit to its corners keeps them.
  EXPECT_FALSE(extentOf({{10, 10}, {50, 10}, {10, 30}, {50, 30}}).Cut());
}

// A fainter sprite is cut to brighter texels: each level bounds what is above
// LitThreshold << level, and a sprite's colour and alpha pick the deepest
// level whose threshold still leaves only what it makes dark.
TEST(LitExtent, FainterSpritesAreCutToBrighterTexels) {
  // A 64 x 64 picture: a glow over x and y 8..55 at 10, over 24..39 at 60,
  // and texel (31, 31) at 250.
  std::vector<uint8_t> texels(64 * 64, 0);
  auto square = [&](int from, int to, uint8_t value) {
    for (int y = from; y <= to; ++y)
      for (int x = from; x <= to; ++x)
        texels[static_cast<size_t>(y * 64 + x)] = value;
  };
  square(8, 55, 10);
  square(24, 39, 60);
  square(31, 31, 250);
  const LitExtents e = LitExtentsOf(texels.data(), 64, 64, 1);
  // Thresholds 3, 6, 12, 24, 48, 96, 192; a margin of 4 + 64 / 32 texels.
  const float glow[] = {2 / 64.f, 62 / 64.f}, middle[] = {18 / 64.f, 46 / 64.f},
              core[] = {25 / 64.f, 38 / 64.f};
  const float* want[LitExtents::Levels] = {glow, glow, middle, middle, middle, core, core};
  for (int k = 0; k < LitExtents::Levels; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(e.level[k].u0, want[k][0]);
    EXPECT_FLOAT_EQ(e.level[k].v0, want[k][0]);
    EXPECT_FLOAT_EQ(e.level[k].u1, want[k][1]);
    EXPECT_FLOAT_EQ(e.level[k].v1, want[k][1]);
  }
  EXPECT_FLOAT_EQ(LitExtent(texels.data(), 64, 64, 1).u0, glow[0]);

  struct Case {
    const char* name;
    float r, g, b, a;
    int level; // -1: nothing
  } cases[] = {
      {"white, opaque", 1, 1, 1, 1, 0},
      {"just over a half", 1, 1, 1, 0.51f, 0},
      {"a half", 1, 1, 1, 0.5f, 1},
      {"the brightest channel counts", 0.1f, 0.9f, 0.2f, 0.6f, 0},
      {"colour times alpha", 0.5f, 0.25f, 0.0f, 0.5f, 2},
      {"a lens streak", 0.6f, 0.3f, 0.3f, 0.1f, 4},
      {"as faint as it gets", 1, 1, 1, 0.001f, 6},
      {"over 1 is 1", 4, 4, 4, 2, 0},
      {"no alpha", 1, 1, 1, 0, -1},
      {"black", 0, 0, 0, 1, -1},
      {"negative alpha", 1, 1, 1, -0.3f, -1},
      {"not a number", 1, 1, 1, std::nanf(""), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextureExtent got = e.ForColor(c.r, c.g, c.b, c.a);
    const TextureExtent want =
        c.level >= 0 ? e.level[c.level] : TextureExtent{0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(got.u0, want.u0);
    EXPECT_EQ(got.u1, want.u1);
    EXPECT_EQ(got.v0, want.v0);
    EXPECT_EQ(got.v1, want.v1);
  }

  // A picture dark above some level is empty from there on.
  std::vector<uint8_t> dim(16 * 16, 0);
  dim[8 * 16 + 8] = 20;
  const LitExtents d = LitExtentsOf(dim.data(), 16, 16, 1);
  EXPECT_LT(d.level[2].u0, d.level[2].u1); // 20 > 12
  for (int k = 3; k < LitExtents::Levels; ++k)
    EXPECT_EQ(d.level[k].u0, d.level[k].u1) << k;
}

// Images listed in the catalogue carry their lit extent, and a name listed
// again shares it.
TEST_F(TextureCatalogueTest, EntriesCarryTheirLitExtent) {
  TgaHeader h;
  h.width = h.height = 16;
  h.depth = 24;
  std::vector<uint8_t> texels(16 * 16 * 3, 0);
  texels[(8 * 16 + 8) * 3] = 200;
  Load("spot.tga\nspot.tga\nEND_TEXT\n", {{"textures\\spot.tga", MakeTga(h, texels)}});
  ASSERT_EQ(catalogue.Size(), 2u);
  const TextureExtent& e = catalogue[0]->lit.level[0];
  EXPECT_FLOAT_EQ(e.u0, 4 / 16.f); // texel 8 less the margin of 4
  EXPECT_FLOAT_EQ(e.u1, 13 / 16.f);
  EXPECT_EQ(catalogue[1]->lit.level[0].u0, e.u0);
  EXPECT_EQ(catalogue[1]->lit.level[0].v1, e.v1);
}
