// Music on SDL2_mixer under the dummy audio driver: what decodes plays in a
// loop, what does not leaves the output silent and everything else working.
#include "platform/Audio.h"
#include "support/EnvOverride.h"
#include "support/TestArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A short 16-bit mono PCM WAV file.
std::string MakeWav() {
  const uint32_t rate = 44100, samples = 4410;
  std::string d;
  auto u32 = [&](uint32_t v) { d.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { d.append(reinterpret_cast<const char*>(&v), 2); };
  d += "RIFF";
  u32(36 + samples * 2);
  d += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  d += "data";
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i)
    u16(static_cast<uint16_t>((i % 100) * 300));
  return d;
}

TEST(AudioTest, PlaysDecodableDataInALoopAndIgnoresGarbage) {
  if (!AudioInit(1, 44100, 0, 0))
    GTEST_SKIP() << "no audio output on this machine";
  EXPECT_TRUE(AudioStart());
  EXPECT_TRUE(AudioSetVolume(40));

  const char garbage[] = "this is not music at all, just bytes";
  EXPECT_EQ(AudioSampleLoad(garbage, sizeof garbage, 1, 0x20000), 0u);
  EXPECT_EQ(AudioSampleLoad(nullptr, 0, 1, 0x20000), 0u);
  EXPECT_FALSE(AudioSamplePlay(0, 100, true));
  EXPECT_FALSE(AudioPlaying());

  std::string wav = MakeWav();
  AudioSample s = AudioSampleLoad(wav.data(), wav.size(), 1, 0x20000);
  ASSERT_NE(s, 0u);
  memset(wav.data(), 0, wav.size()); // the sample keeps its own copy
  EXPECT_TRUE(AudioSamplePlay(s, 100, true));
  EXPECT_TRUE(AudioPlaying());
  EXPECT_TRUE(AudioStop());
  EXPECT_FALSE(AudioPlaying());
  EXPECT_TRUE(AudioFree());
  EXPECT_FALSE(AudioFree());
}

TEST(AudioTest, CallsWithoutAnOpenOutputFailQuietly) {
  EXPECT_FALSE(AudioStart());
  EXPECT_FALSE(AudioStop());
  EXPECT_FALSE(AudioFree());
  const char bytes[] = "x";
  EXPECT_EQ(AudioSampleLoad(bytes, 1, 1, 0), 0u);
  EXPECT_FALSE(AudioSamplePlay(1, 100, true));
}

// The music lock: one process per monitor, only the holder plays. Another
// open of the lock file stands for the other process (flock locks belong to
// an open file, so a second open in this process competes like one).
class MusicLockTest : public testing::Test {
protected:
  void TearDown() override { AudioReleaseMusicLock(); }
  // Takes the lock as another process would: the open file, or -1.
  static int OtherTaker() {
    int fd = open(MusicLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  TempDir folder;
  const std::string dir = folder.Path();
  EnvOverride runtime{"XDG_RUNTIME_DIR", dir.c_str()};
};

TEST_F(MusicLockTest, OnlyOneHolderAtATime) {
  EXPECT_EQ(MusicLockPath(), dir + "/nimbrel-music.lock");
  ASSERT_TRUE(AudioTakeMusicLock());
  EXPECT_TRUE(AudioTakeMusicLock()); // still ours
  EXPECT_EQ(OtherTaker(), -1);
  AudioReleaseMusicLock();
  int other = OtherTaker();
  ASSERT_GE(other, 0);
  EXPECT_FALSE(AudioTakeMusicLock());
  close(other); // the other process ends
  EXPECT_TRUE(AudioTakeMusicLock());
}

TEST_F(MusicLockTest, TemporaryFolderNamedForTheUserWithoutARuntimeFolder) {
  EnvOverride noRuntime("XDG_RUNTIME_DIR", nullptr);
  EnvOverride tmp("TMPDIR", dir.c_str());
  EXPECT_EQ(MusicLockPath(), dir + "/nimbrel-music-" + std::to_string(getuid()) + ".lock");
  ASSERT_TRUE(AudioTakeMusicLock());
  EXPECT_EQ(OtherTaker(), -1);
  AudioReleaseMusicLock();
  unlink(MusicLockPath().c_str());
}

} // namespace
