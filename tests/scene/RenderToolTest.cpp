// nimbrel-render on small scenes made on the fly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "resources/PngImage.h"
#include "scene/SceneTestUtil.h"
#include "support/TestArchive.h"

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};

// Runs nimbrel-render from the test build directory through the shell, sends stdout and stderr to
// files in dir and reads both back once it ends.
ToolRun RunTool(const std::string& arguments, const TempDir& dir) {
  std::string tool = std::string(NIMBREL_TEST_BIN_DIR) + "/nimbrel-render";
  std::string outFile = dir.File("stdout.txt"), errFile = dir.File("stderr.txt");
  std::string command = tool + " " + arguments + " >" + outFile + " 2>" + errFile;
  ToolRun run;
  int status = system(command.c_str());
  // exitCode stays -1 when the tool did not exit normally, for example when a signal ended it, so
  // a check for 0 or 1 fails.
  if (WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  std::ifstream o(outFile), e(errFile);
  std::stringstream os, es;
  os << o.rdbuf();
  es << e.rdbuf();
  run.out = os.str();
  run.err = es.str();
  return run;
}

// Reads back an 8-bit RGB PNG as the tool writes it, with the program's own
// PNG reader (libpng: every chunk's CRC is checked).
bool ReadPng(const std::string& path, int& width, int& height, std::string& rgb) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string png = ss.str();
  const PngImage image = DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size());
  // Fails on anything the decoder rejects and on any PNG that does not have exactly three
  // channels, so an RGBA or grey picture does not pass as RGB.
  if (!image.Ok() || image.channels != 3)
    return false;
  width = image.width;
  height = image.height;
  rgb.assign(image.pixels.begin(), image.pixels.end());
  return true;
}

// A white unlit planet at the origin under a sky sphere, big enough to be
// seen from anywhere on the camera's path (30000 to 90000 units out).
TestMembers SmallScene() {
  // The same unit-sphere bytes serve as both the sphere and the env mesh.
  std::string sphere = DatBytes(UnitSphereMesh());
  return {{"texture.txt", "END_TEXT\n"},
          {"meshes\\sphere.dat", sphere},
          {"meshes\\env.dat", sphere},
          {"env.txt", "env space\nfirstpass sky.txt\nend\nENV_END\n"},
          {"sky.txt", "sphere\nbegin sky\nenv\nradius 100\nalpha 0.5\nend\nENDWORLD\n"},
          {"planets.txt", "sphere\nbegin planet\norbit\nposition V(0 0 0)\nradius 20000\nlight\n"
                          "end\nsphere\nbegin moon\nmoon\norbit\nposition V(30000 0 0)\n"
                          "radius 3000\nend\nENDWORLD\n"},
          {"worlds.txt", "world world\nenv space\nobjects planets.txt\nend\nWORLD_END\n"}};
}

TEST(RenderTool, DrawsASmallSceneIntoANonBlackPng) {
  TempDir dir;
  ASSERT_TRUE(WriteTestArchive(dir.File("data.sdd"), SmallScene()));
  std::string png = dir.File("frame.png");
  ToolRun run =
      RunTool("--data " + dir.Path() + " --size 96x72 --frames 5 --seed 3 --out " + png, dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("load_ms="), std::string::npos) << run.out;
  // The spaces around frames=5 keep it from matching inside a longer field such as frames=50.
  EXPECT_NE(run.out.find(" frames=5 "), std::string::npos) << run.out;
  for (const char* key : {"frame_ms_mean=", "frame_ms_p50=", "frame_ms_p99=", "peak_rss_mb="})
    EXPECT_NE(run.out.find(key), std::string::npos) << key;

  int width = 0, height = 0;
  std::string rgb;
  ASSERT_TRUE(ReadPng(png, width, height, rgb));
  EXPECT_EQ(width, 96);
  EXPECT_EQ(height, 72);
  size_t lit = 0, white = 0;
  // Each pixel is three bytes; lit counts any non-zero channel, and white needs all three at 255,
  // read as unsigned.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    if (rgb[i] || rgb[i + 1] || rgb[i + 2])
      ++lit;
    if (uint8_t(rgb[i]) == 255 && uint8_t(rgb[i + 1]) == 255 && uint8_t(rgb[i + 2]) == 255)
      ++white;
  }
  EXPECT_EQ(lit, size_t(width) * height) << "the translucent sky covers every pixel";
  EXPECT_GT(white, 0u) << "the planet is drawn";
}

TEST(RenderTool, TheSameSeedGivesTheSamePicture) {
  TempDir dir;
  ASSERT_TRUE(WriteTestArchive(dir.File("data.sdd"), SmallScene()));
  std::string images[2];
  for (int i = 0; i < 2; ++i) {
    std::string png = dir.File("f" + std::to_string(i) + ".png");
    ToolRun run =
        RunTool("--data " + dir.Path() + " --size 64x48 --frames 3 --dt 0.5 --out " + png, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPng(png, w, h, images[i]));
  }
  EXPECT_EQ(images[0], images[1]);
}

TEST(RenderTool, MissingDataOrWorldFailsWithAMessage) {
  TempDir dir;
  // The temporary directory is still empty, so there is no data.sdd, and the message must name it.
  ToolRun missing = RunTool("--data " + dir.Path() + " --out " + dir.File("x.png"), dir);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("data.sdd"), std::string::npos) << missing.err;

  TestMembers noWorld = SmallScene();
  // worlds.txt is the last member; its text is replaced by one declaring only a world called
  // other.
  noWorld.back().second = "world other\nend\nWORLD_END\n";
  ASSERT_TRUE(WriteTestArchive(dir.File("data.sdd"), noWorld));
  ToolRun run = RunTool("--data " + dir.Path() + " --size 32x24 --out " + dir.File("x.png"), dir);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("world"), std::string::npos) << run.err;
  std::ifstream png(dir.File("x.png"));
  // The output file must not exist after a load that fails.
  EXPECT_FALSE(png.good()) << "no picture for a failed load";

  // A zero width makes the run exit with 1.
  ToolRun bad = RunTool("--size 0x5", dir);
  EXPECT_EQ(bad.exitCode, 1);
}

TEST(RenderTool, MembersThatFailAreNamedAndTheRunFails) {
  // sky.txt is named by env.txt but not in the archive; planets.txt is there
  // with one byte changed after its CRC was taken. The picture is still made
  // from what did load.
  TempDir dir;
  TestMembers members;
  for (const auto& member : SmallScene())
    if (member.first != "sky.txt")
      members.push_back(member);
  ASSERT_TRUE(WriteTestArchive(dir.File("data.sdd"), members));
  {
    // Opened for both reading and writing in binary, so put overwrites one byte in place without
    // truncating the file.
    std::fstream archive(dir.File("data.sdd"), std::ios::in | std::ios::out | std::ios::binary);
    std::stringstream bytes;
    bytes << archive.rdbuf();
    // The search needs planets.txt stored as plain bytes in the archive; the ASSERT stops the test
    // if the text is not found.
    size_t at = bytes.str().find("begin planet");
    ASSERT_NE(at, std::string::npos);
    archive.seekp(std::streamoff(at));
    // Leaving the block closes the stream, which writes the byte back before the tool runs.
    archive.put('B');
  }
  std::string png = dir.File("frame.png");
  ToolRun run = RunTool("--data " + dir.Path() + " --size 32x24 --frames 2 --out " + png, dir);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // Each failing member is reported on its own line with its reason, and either failure makes the
  // run exit 1.
  EXPECT_NE(run.err.find("sky.txt: missing\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("planets.txt: CRC mismatch\n"), std::string::npos) << run.err;
  EXPECT_TRUE(std::ifstream(png).good()) << "the picture is made from what loaded";
}

} // namespace
