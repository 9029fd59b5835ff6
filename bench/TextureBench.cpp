// Texture decoding and upload with the bundled scene's textures (the members
// "texture.txt" lists): JPEG and TGA decoding from memory, the upload with its
// mipmap chain on an offscreen OpenGL context, and the whole load as the saver
// does it (archive member, decode, upload). Throughput is counted in pixels
// of the full-size images (items_per_second; wall time for the OpenGL work,
// which the driver spreads over its own threads).
//
// The data directory is NIMBREL_BENCH_DATA when set, else the build tree's.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/OffscreenGl.h"
#include "resources/ArchiveFile.h"
#include "resources/JpegImage.h"
#include "resources/TextureCatalogue.h"
#include "resources/TgaImage.h"

namespace {

// Falls back to the build-time directory both when the variable is unset and when it is set but
// empty.
std::string DataDirectory() {
  const char* dir = getenv("NIMBREL_BENCH_DATA");
  return dir && *dir ? dir : NIMBREL_BUILD_DATA_DIR;
}

// One offscreen OpenGL context for the whole run, with the saver's pixel
// format.
OffscreenGl& Gl() {
  // The comma expression runs Create once, on the first call, through the static's one-time
  // initialisation; its result is dropped, so callers test Ready() instead, and a failed Create is
  // never retried.
  static OffscreenGl context;
  static const bool tried = (context.Create(64, 64, "bench"), true);
  (void)tried;
  return context;
}

// A decoded image ready for UploadImage.
struct Picture {
  // The defaults suit the JPEG path, which sets only the size and pixels: three components in RGB
  // order. The TGA path overwrites both from its byte count.
  int components = 3;
  GLenum format = GL_RGB;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Built once by LoadSet. The raw file copies feed the decode benchmarks, pictures feed the upload
// one, and the pixel sums scale items_per_second. A non-empty error means the set stopped part way
// and every benchmark skips.
struct TextureSet {
  std::vector<std::string> names; // as texture.txt gives them
  std::vector<std::vector<uint8_t>> jpegFiles;
  std::vector<std::vector<uint8_t>> tgaFiles;
  std::vector<Picture> pictures;
  double jpegPixels = 0;
  double tgaPixels = 0;
  double allPixels = 0;
  std::string error;
};

// Case-insensitive, so "Sky.JPG" counts; a tail longer than s gives false rather than reading
// before the string.
bool EndsWith(const std::string& s, const char* tail) {
  size_t n = strlen(tail);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

TextureSet LoadSet() {
  TextureSet set;
  const std::string archive = DataDirectory() + "/data.sdd";
  ArchiveFile list;
  if (!list.OpenFrom(archive.c_str(), "texture.txt")) {
    set.error = "cannot read texture.txt from " + archive;
    return set;
  }
  set.names = TextureListNames(list);
  for (const std::string& name : set.names) {
    // Members are named with a backslash-separated path inside the archive.
    std::string member = "textures\\" + name;
    auto file = std::make_unique<ArchiveFile>();
    if (!file->OpenFrom(archive.c_str(), member.c_str())) {
      set.error = "cannot read " + member;
      return set;
    }
    Picture picture;
    if (EndsWith(name, ".jpg")) {
      JpegImage image = DecodeJpeg(file->data, file->size);
      if (!image.Ok()) {
        set.error = "cannot decode " + member + ": " + ImageFailureText(image.failure);
        return set;
      }
      picture.width = image.width;
      picture.height = image.height;
      picture.pixels = std::move(image.pixels);
      // The product is taken in double so that large images cannot overflow int before summing.
      set.jpegPixels += double(image.width) * image.height;
      // The compressed bytes are copied out, so the timed decode loop works from memory with no
      // archive access.
      set.jpegFiles.emplace_back(file->data, file->data + file->size);
    } else if (EndsWith(name, ".tga")) {
      TgaImage image = DecodeTga(file->data, file->size);
      if (!image.Ok()) {
        set.error = "cannot decode " + member + ": " + ImageFailureText(image.failure);
        return set;
      }
      const int bytes = image.BytesPerPixel();
      picture.width = image.width;
      picture.height = image.height;
      // Four bytes per pixel become RGBA, three become GL_BGR because TGA stores blue first; any
      // other size is taken as one luminance channel, with components given as the GL_LUMINANCE
      // enum rather than a count.
      picture.components = bytes == 4 ? 4 : bytes == 3 ? 3 : GL_LUMINANCE;
      picture.format = bytes == 4 ? GL_RGBA : bytes == 3 ? GL_BGR : GL_LUMINANCE;
      picture.pixels = std::move(image.pixels);
      set.tgaPixels += double(image.width) * image.height;
      set.tgaFiles.emplace_back(file->data, file->data + file->size);
    } else {
      // Other suffixes stay in names, and BM_TextureLoad still loads them, but they add no picture
      // and no pixels to any total.
      continue;
    }
    set.allPixels += double(picture.width) * picture.height;
    set.pictures.push_back(std::move(picture));
  }
  return set;
}

const TextureSet& Set() {
  // Reading and decoding happen once per process, inside the first benchmark to call Set(), before
  // its timed loop.
  static TextureSet set = LoadSet();
  return set;
}

void BM_TextureDecodeJpeg(benchmark::State& state) {
  const TextureSet& set = Set();
  if (!set.error.empty()) {
    state.SkipWithError(set.error.c_str());
    return;
  }
  // A failed decode marks the run as errored, but the rest of that pass is still decoded.
  for (auto _ : state) {
    for (const std::vector<uint8_t>& file : set.jpegFiles) {
      JpegImage image = DecodeJpeg(file.data(), file.size());
      if (!image.Ok())
        state.SkipWithError("decode failed");
      // Keeps the decoded result observable so the decode is not removed as unused work.
      benchmark::DoNotOptimize(image.pixels.data());
    }
  }
  // Items are iterations times pixels per pass: 10 iterations over JPEGs totalling 3,000,000
  // pixels report 30,000,000 items.
  state.SetItemsProcessed(int64_t(double(state.iterations()) * set.jpegPixels));
  state.counters["images"] = double(set.jpegFiles.size());
}

void BM_TextureDecodeTga(benchmark::State& state) {
  const TextureSet& set = Set();
  if (!set.error.empty()) {
    state.SkipWithError(set.error.c_str());
    return;
  }
  for (auto _ : state) {
    for (const std::vector<uint8_t>& file : set.tgaFiles) {
      TgaImage image = DecodeTga(file.data(), file.size());
      if (!image.Ok())
        state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(image.pixels.data());
    }
  }
  state.SetItemsProcessed(int64_t(double(state.iterations()) * set.tgaPixels));
  state.counters["images"] = double(set.tgaFiles.size());
}

void BM_TextureUpload(benchmark::State& state) {
  // Gl() makes the context on its first call; without one every GL call here would fail, so the
  // benchmark skips.
  if (!Gl().Ready()) {
    state.SkipWithError("no offscreen OpenGL context");
    return;
  }
  const TextureSet& set = Set();
  if (!set.error.empty()) {
    state.SkipWithError(set.error.c_str());
    return;
  }
  std::vector<GLuint> names;
  // names is cleared rather than rebuilt so no new allocation lands in the timed part after the
  // first pass.
  for (auto _ : state) {
    names.clear();
    for (const Picture& p : set.pictures)
      names.push_back(UploadImage(p.components, p.format, p.width, p.height, p.pixels.data()));
    // Waits inside the timing for the driver to finish the uploads; without it the time would end
    // once commands are merely queued.
    glFinish();
    // Deletion is untimed; the second glFinish drains it so its cost does not spill into the next
    // timed pass.
    state.PauseTiming();
    glDeleteTextures(GLsizei(names.size()), names.data());
    glFinish();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(double(state.iterations()) * set.allPixels));
}

// The saver's path: archive member, decode and upload, through TextureEntry.
void BM_TextureLoad(benchmark::State& state) {
  if (!Gl().Ready()) {
    state.SkipWithError("no offscreen OpenGL context");
    return;
  }
  const TextureSet& set = Set();
  if (!set.error.empty()) {
    state.SkipWithError(set.error.c_str());
    return;
  }
  // Load is given bare names, so the working directory moves to the data directory; chdir is
  // process-wide and stays in effect for any benchmark run afterwards.
  if (chdir(DataDirectory().c_str()) != 0) {
    state.SkipWithError("cannot enter the data directory");
    return;
  }
  for (auto _ : state) {
    std::vector<GLuint> names;
    for (const std::string& name : set.names) {
      // A fresh entry per name; only its texture name is kept, for the untimed delete.
      TextureEntry entry;
      entry.Load(name.c_str());
      names.push_back(entry.textureName);
    }
    glFinish();
    state.PauseTiming();
    glDeleteTextures(GLsizei(names.size()), names.data());
    state.ResumeTiming();
  }
  // allPixels counts only JPEG and TGA members, while the loop loads every listed name.
  state.SetItemsProcessed(int64_t(double(state.iterations()) * set.allPixels));
  state.counters["images"] = double(set.names.size());
}

} // namespace

BENCHMARK(BM_TextureDecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureDecodeTga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureUpload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextureLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
