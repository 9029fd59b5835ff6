/*
 * Plays music through SDL2_mixer and keeps a per-user lock so that only one process plays.
 * AudioInit opens the device once. Samples loaded after that keep their bytes in
 * AudioState.samples under handles counting from 1. AudioSamplePlay plays one through SDL2_mixer's
 * single music stream, so starting one ends the last. The music volume is master × play volume,
 * recomputed whenever either changes. AudioFree halts playback, frees every sample and closes the
 * device. Handles keep counting afterwards, so none is reused.
 */
#include "platform/Audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// One loaded sample: the decoder and the bytes it reads. Only AudioFree drops them.
struct SampleRecord {
  std::vector<uint8_t> bytes; // SDL2_mixer streams from these while playing
  Mix_Music* music = nullptr;
};

// The audio device, its volumes and the loaded samples.
struct AudioRecord {
  bool open = false;
  uint32_t masterVolume = 100;
  uint32_t playVolume = 100;
  std::map<AudioSample, SampleRecord> samples;
  // Handles start at 1 because 0 means no sample.
  AudioSample nextSample = 1;
};
AudioRecord AudioState;

// The music lock's open file while this process holds it (-1: not held).
struct MusicLockRecord {
  int fd = -1;
};
MusicLockRecord MusicLock;

void ApplyVolume() {
  if (!AudioState.open)
    return;
  // Both volumes run 0 to 100, so the product is divided by 10000. 100 and 100 give MIX_MAX_VOLUME
  // (128); 50 and 100 give 64.
  uint32_t v = AudioState.masterVolume * AudioState.playVolume * MIX_MAX_VOLUME / 10000;
  Mix_VolumeMusic(static_cast<int>(v));
}

} // namespace

bool AudioInit(int device, uint32_t frequency, uint32_t flags, uintptr_t window) {
  if (AudioState.open)
    return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return false;
  // Stereo, with a 2048-sample buffer. On failure the audio subsystem is quit again, so a later
  // AudioInit starts over.
  if (Mix_OpenAudio(static_cast<int>(frequency), MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_Init(MIX_INIT_OGG);
  AudioState.open = true;
  return true;
}

bool AudioStart() {
  if (!AudioState.open)
    return false;
  Mix_ResumeMusic();
  return true;
}

bool AudioSetVolume(uint32_t volume) {
  AudioState.masterVolume = volume > 100 ? 100 : volume;
  ApplyVolume();
  return AudioState.open;
}

AudioSample AudioSampleLoad(const void* data, size_t length, uint32_t maxPlaybacks,
                            uint32_t flags) {
  // The length must fit the int that SDL_RWFromConstMem takes.
  if (!AudioState.open || !data || length == 0 || length > 0x7fffffff)
    return 0;
  SampleRecord rec;
  rec.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  SDL_RWops* rw = SDL_RWFromConstMem(rec.bytes.data(), static_cast<int>(rec.bytes.size()));
  if (!rw)
    return 0;
  // The 1 hands rw to the decoder, which closes it.
  rec.music = Mix_LoadMUS_RW(rw, 1);
  if (!rec.music)
    return 0;
  AudioSample h = AudioState.nextSample++;
  // The vector's buffer does not move when the record is moved into the map.
  AudioState.samples[h] = std::move(rec);
  return h;
}

bool AudioSamplePlay(AudioSample sample, uint32_t volume, bool loop) {
  auto it = AudioState.samples.find(sample);
  if (!AudioState.open || it == AudioState.samples.end())
    return false;
  // This playback's volume replaces the previous one for all music.
  AudioState.playVolume = volume > 100 ? 100 : volume;
  ApplyVolume();
  // -1 loops forever; 1 plays once.
  return Mix_PlayMusic(it->second.music, loop ? -1 : 1) == 0;
}

bool AudioStop() {
  if (!AudioState.open)
    return false;
  Mix_HaltMusic();
  return true;
}

bool AudioFree() {
  if (!AudioState.open)
    return false;
  Mix_HaltMusic();
  for (auto& [h, rec] : AudioState.samples)
    Mix_FreeMusic(rec.music);
  AudioState.samples.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  AudioState.open = false;
  return true;
}

bool AudioPlaying() { return AudioState.open && Mix_PlayingMusic() != 0; }

std::string MusicLockPath() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  // Only absolute directories are used.
  if (runtime && *runtime == '/')
    return std::string(runtime) + "/nimbrel-music.lock";
  // The temporary folder is shared by every user: the name holds ours.
  const char* tmp = getenv("TMPDIR");
  std::string dir = tmp && *tmp == '/' ? tmp : "/tmp";
  return dir + "/nimbrel-music-" + std::to_string(getuid()) + ".lock";
}

bool AudioTakeMusicLock() {
  if (MusicLock.fd >= 0)
    return true;
  std::string path = MusicLockPath();
  // O_NOFOLLOW refuses a symbolic link at the lock path, 0600 limits the file to this user, and
  // O_CLOEXEC keeps started programs from inheriting the descriptor.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    // Without a lock file no process can agree with another: this one plays.
    fprintf(stderr, "nimbrel: music lock %s: %s; playing anyway\n", path.c_str(), strerror(errno));
    // fd stays -1, so the next call tries to open the file again.
    return true;
  }
  int r;
  // Non-blocking, so a lock held elsewhere fails at once. The call is retried only when a signal
  // interrupts it.
  do
    r = flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    close(fd);
    return false;
  }
  // The descriptor stays open, because closing it would drop the lock.
  MusicLock.fd = fd;
  return true;
}

void AudioReleaseMusicLock() {
  if (MusicLock.fd < 0)
    return;
  close(MusicLock.fd); // the lock goes with the file's last descriptor
  MusicLock.fd = -1;
}
