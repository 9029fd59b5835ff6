#include "resources/TextureCatalogue.h"

#include "resources/ArchiveFile.h"
#include "resources/ImageMessage.h"
#include "resources/JpegImage.h"
#include "resources/LoadProgress.h"
#include "resources/TgaImage.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>

namespace {

enum class TextureFormat { None, Jpeg, Tga };

// The format a file name's last three characters select.
TextureFormat FormatOf(const char* fileName) {
  const size_t length = strlen(fileName);
  if (length < 3)
    return TextureFormat::None;
  const char* ending = fileName + length - 3;
  if (strcmp(ending, "jpg") == 0 || strcmp(ending, "JPG") == 0)
    return TextureFormat::Jpeg;
  if (strcmp(ending, "tga") == 0 || strcmp(ending, "TGA") == 0)
    return TextureFormat::Tga;
  return TextureFormat::None;
}

// Largest texture side: the current OpenGL context's, when there is one
// (without a context the query leaves the value 0), and never beyond
// MaxImageSide.
int MaxTextureSide() {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  return side > 0 && side < MaxImageSide ? static_cast<int>(side) : MaxImageSide;
}

// The message boxes of texture loading, with the texts the program has always
// shown. A member that cannot be read shows one for a JPEG only; an image over
// the limits shows the same text for either format.
void ShowCannotLoad(const char* path) {
  char text[160];
  snprintf(text, sizeof text, "ARCH:Can't load JPG file: %s", path);
  ShowImageMessage(text, "Error");
}

void ReportFailure(const char* path, ImageFailure failure) {
  switch (failure) {
  case ImageFailure::TooLarge:
  case ImageFailure::TooManyScans:
    ShowCannotLoad(path);
    break;
  case ImageFailure::UnsupportedDepth:
    ShowImageMessage("Unsupported image depth.", "TGA");
    break;
  default: // damaged or unsupported: nothing is shown
    break;
  }
}

// A decoded image and the upload format it takes.
struct DecodedTexture {
  int components = 0;
  GLenum format = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  ImageFailure failure = ImageFailure::Damaged;
};

DecodedTexture DecodeTexture(TextureFormat format, const uint8_t* data, size_t size,
                             const ImageLimits& limits) {
  DecodedTexture t;
  if (format == TextureFormat::Jpeg) {
    JpegImage image = DecodeJpeg(data, size, limits);
    t.failure = image.failure;
    t.components = 3;
    t.format = GL_RGB;
    t.width = image.width;
    t.height = image.height;
    t.pixels = std::move(image.pixels);
    return t;
  }
  TgaImage image = DecodeTga(data, size, limits);
  t.failure = image.failure;
  t.width = image.width;
  t.height = image.height;
  t.pixels = std::move(image.pixels);
  if (image.pixelDepth == 24) {
    t.components = 3;
    t.format = GL_BGR;
  } else if (image.pixelDepth == 8) {
    t.components = GL_LUMINANCE;
    t.format = GL_LUMINANCE;
  } else {
    t.components = 4;
    t.format = GL_RGBA;
  }
  return t;
}

// One texture on its way in, in three steps: its member read and the limits
// it is held to (GL thread), decoded with its lit extents (any thread: it
// touches nothing shared), then accepted and uploaded (GL thread).
struct TextureLoad {
  const char* path = nullptr; // null: nothing to load
  TextureFormat format = TextureFormat::None;
  bool opened = false;
  std::unique_ptr<ArchiveFile> member;
  ImageLimits limits;
  DecodedTexture decoded;
  LitExtents lit;
};

void FetchMember(TextureLoad& load, const char* path, TextureFormat format,
                 const TextureBudget& budget) {
  load.path = path;
  load.format = format;
  load.member = std::make_unique<ArchiveFile>();
  load.opened = load.member->Open(path);
  load.limits = budget.NextImageLimits();
}

void DecodeMember(TextureLoad& load) {
  if (!load.opened)
    return;
  load.decoded = DecodeTexture(load.format, load.member->data, load.member->size, load.limits);
  load.member.reset();
  const DecodedTexture& t = load.decoded;
  if (t.failure == ImageFailure::None) {
    const int bytesPerTexel = t.format == GL_LUMINANCE ? 1 : t.format == GL_RGBA ? 4 : 3;
    load.lit = LitExtentsOf(t.pixels.data(), t.width, t.height, bytesPerTexel);
  }
}

// The failure's message, or the image charged to `budget`: true when it is
// to be uploaded.
bool AcceptDecoded(const TextureLoad& load, TextureBudget& budget) {
  if (!load.path)
    return false;
  if (!load.opened) {
    if (load.format == TextureFormat::Jpeg)
      ShowCannotLoad(load.path);
    return false;
  }
  const DecodedTexture& t = load.decoded;
  if (t.failure != ImageFailure::None) {
    ReportFailure(load.path, t.failure);
    NoteUnusableMember(load.path, ImageFailureText(t.failure));
    return false;
  }
  budget.Charge(t.pixels.size());
  return true;
}

// Uploads an accepted image and lets its pixels go.
uint32_t UploadDecoded(TextureLoad& load) {
  DecodedTexture& t = load.decoded;
  const uint32_t name = UploadImage(t.components, t.format, t.width, t.height, t.pixels.data());
  t.pixels = std::vector<uint8_t>();
  return name;
}

// Reads, decodes and uploads the member `path`, held to `budget`; the new
// texture name, or 0 after the failure's message. With `lit` given, the
// image's lit extents are stored there.
uint32_t LoadTextureMember(const char* path, TextureFormat format, TextureBudget& budget,
                           LitExtents* lit = nullptr) {
  TextureLoad load;
  FetchMember(load, path, format, budget);
  DecodeMember(load);
  if (!AcceptDecoded(load, budget))
    return 0;
  if (lit)
    *lit = load.lit;
  return UploadDecoded(load);
}

} // namespace

ImageLimits TextureBudget::NextImageLimits() const {
  ImageLimits limits;
  limits.maxSide = MaxTextureSide();
  limits.maxPixelBytes =
      std::min(MaxImagePixelBytes, PixelBytesWithin(used < limit ? limit - used : 0));
  return limits;
}

namespace {

// Whether a texel of a decoded image (rows of width texels of bytesPerTexel
// bytes) is brighter than `threshold`: its largest colour channel, scaled by
// its alpha.
struct TexelLight {
  const uint8_t* texels;
  int width, bytesPerTexel, threshold;

  bool operator()(int x, int y) const {
    const size_t texelBytes = static_cast<size_t>(bytesPerTexel);
    const uint8_t* p =
        texels +
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * texelBytes;
    int light = p[0];
    if (bytesPerTexel >= 3)
      light = std::max({light, static_cast<int>(p[1]), static_cast<int>(p[2])});
    if (bytesPerTexel == 4)
      light = light * p[3] / 255;
    return light > threshold;
  }
};

// Texels [left, right] x [bottom, top] of a decoded image.
struct TexelBox {
  int left, bottom, right, top;
};

// Shrinks `box` to the texels in it brighter than `threshold` (the largest
// colour channel, scaled by the texel's alpha); false when there are none.
// Each side moves in from its edge to the first such texel, so a picture lit
// to its edges (most are) costs a few rows and columns, not a scan of every
// texel.
bool ShrinkToLit(const uint8_t* texels, int width, int bytesPerTexel, int threshold,
                 TexelBox& box) {
  const TexelLight lit{texels, width, bytesPerTexel, threshold};
  auto rowLit = [&](int y) {
    for (int x = box.left; x <= box.right; ++x)
      if (lit(x, y))
        return true;
    return false;
  };
  while (box.bottom <= box.top && !rowLit(box.bottom))
    ++box.bottom;
  if (box.bottom > box.top)
    return false;
  while (!rowLit(box.top))
    --box.top;
  auto columnLit = [&](int x) {
    for (int y = box.bottom; y <= box.top; ++y)
      if (lit(x, y))
        return true;
    return false;
  };
  while (!columnLit(box.left))
    ++box.left;
  while (!columnLit(box.right))
    --box.right;
  return true;
}

// How many diagonals in from corner `corner` (in TextureExtent's order) of
// `box` hold only dark texels: every texel at fewer steps across and up (or
// down) from that corner's texel.
int DarkDiagonals(const uint8_t* texels, int width, int bytesPerTexel, int threshold,
                  const TexelBox& box, int corner) {
  const TexelLight lit{texels, width, bytesPerTexel, threshold};
  const bool right = corner & 1, top = corner & 2;
  const int x0 = right ? box.right : box.left, y0 = top ? box.top : box.bottom;
  const int dx = right ? -1 : 1, dy = top ? -1 : 1;
  const int spanX = box.right - box.left, spanY = box.top - box.bottom;
  for (int t = 0; t <= spanX + spanY; ++t)
    for (int i = std::max(0, t - spanY); i <= std::min(t, spanX); ++i)
      if (lit(x0 + dx * i, y0 + dy * (t - i)))
        return t;
  return 0; // the box holds a lit texel: not reached
}

} // namespace

bool TextureExtent::Cut() const {
  for (int k = 0; k < 4; ++k)
    if (cutU[k] != 0.0f || cutV[k] != 0.0f)
      return true;
  return false;
}

int TextureExtent::Outline(float u[8], float v[8]) const {
  int n = 0;
  auto add = [&](float pu, float pv) {
    if (n == 0 || pu != u[n - 1] || pv != v[n - 1]) {
      u[n] = pu;
      v[n] = pv;
      ++n;
    }
  };
  add(u0 + cutU[0], v0);
  add(u1 - cutU[1], v0);
  add(u1, v0 + cutV[1]);
  add(u1, v1 - cutV[3]);
  add(u1 - cutU[3], v1);
  add(u0 + cutU[2], v1);
  add(u0, v1 - cutV[2]);
  add(u0, v0 + cutV[0]);
  if (n > 1 && u[n - 1] == u[0] && v[n - 1] == v[0])
    --n;
  return n;
}

LitExtents LitExtentsOf(const uint8_t* texels, int width, int height, int bytesPerTexel) {
  LitExtents extents;
  if (!texels || width <= 0 || height <= 0 || bytesPerTexel <= 0)
    return extents;
  // The smaller mipmap levels spread each texel over 2^k of the first level:
  // a margin of a few texels, more on larger images, keeps what they add.
  const int margin = 4 + std::max(width, height) / 32;
  // A higher threshold's texels lie inside a lower one's box: each level
  // starts from the last.
  TexelBox box{0, 0, width - 1, height - 1};
  bool any = true;
  for (int k = 0; k < LitExtents::Levels; ++k) {
    TextureExtent& extent = extents.level[k];
    any = any && ShrinkToLit(texels, width, bytesPerTexel, LitThreshold << k, box);
    if (!any) { // dark all over at this level
      extent.u0 = extent.u1 = extent.v0 = extent.v1 = 0.5f;
      continue;
    }
    const int left = std::max(0, box.left - margin);
    const int bottom = std::max(0, box.bottom - margin);
    const int right = std::min(width, box.right + 1 + margin);
    const int top = std::min(height, box.top + 1 + margin);
    extent.u0 = static_cast<float>(left) / static_cast<float>(width);
    extent.u1 = static_cast<float>(right) / static_cast<float>(width);
    extent.v0 = static_cast<float>(bottom) / static_cast<float>(height);
    extent.v1 = static_cast<float>(top) / static_cast<float>(height);
    // With t dark diagonals at a corner, the lit texels' squares lie beyond
    // the line t texels from the corner texel along both edges; the margin
    // moves that line out as it moves the edges. How far the line then lies
    // from the widened corner, on texels (a corner at the picture's edge
    // keeps less of its margin):
    const int cornerSums[4] = {
        (box.left + box.bottom - 2 * margin) - (left + bottom),
        (right - bottom) - (box.right + 1 - box.bottom + 2 * margin),
        (top - left) - (box.top + 1 - box.left + 2 * margin),
        (right + top) - (box.right + box.top + 2 + 2 * margin),
    };
    int cut[4];
    for (int corner = 0; corner < 4; ++corner) {
      const int t = DarkDiagonals(texels, width, bytesPerTexel, LitThreshold << k, box, corner);
      cut[corner] = std::clamp(cornerSums[corner] + t, 0, std::min(right - left, top - bottom));
    }
    // Two cuts of one edge end on either side of a lit texel; kept apart
    // here all the same.
    auto apart = [&](int a, int b, int length) {
      if (cut[a] + cut[b] > length) {
        cut[a] = std::min(cut[a], length / 2);
        cut[b] = std::min(cut[b], length - cut[a]);
      }
    };
    apart(0, 1, right - left);
    apart(2, 3, right - left);
    apart(0, 2, top - bottom);
    apart(1, 3, top - bottom);
    for (int corner = 0; corner < 4; ++corner) {
      extent.cutU[corner] = static_cast<float>(cut[corner]) / static_cast<float>(width);
      extent.cutV[corner] = static_cast<float>(cut[corner]) / static_cast<float>(height);
    }
  }
  return extents;
}

TextureExtent LitExtent(const uint8_t* texels, int width, int height, int bytesPerTexel) {
  return LitExtentsOf(texels, width, height, bytesPerTexel).level[0];
}

TextureExtent LitExtents::ForColor(float r, float g, float b, float a) const {
  auto clamped = [](float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }; // NaN: 0
  const float brightness = std::max({clamped(r), clamped(g), clamped(b)}) * clamped(a);
  if (!(brightness > 0.0f)) {
    TextureExtent none;
    none.u0 = none.u1 = none.v0 = none.v1 = 0.5f;
    return none;
  }
  // The deepest level k with brightness <= 2^-k.
  int k = 0;
  while (k + 1 < Levels && brightness * static_cast<float>(2 << k) <= 1.0f)
    ++k;
  return level[k];
}

TextureEntry::~TextureEntry() = default;

TextureEntry* TextureCatalogue::Find(const char* path) const {
  for (TextureEntry* entry : entries)
    if (strcmp(entry->path, path) == 0)
      return entry;
  return nullptr;
}

uint32_t UploadImage(int components, uint32_t format, int width, int height,
                     const uint8_t* pixels) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, name);
  // The filters are set before the levels arrive. Given GL's default filter
  // at the first level, Mesa lays that level out alone and later copies it
  // into a new chain, holding both meanwhile: with every bundled texture
  // loaded that was about 23 MB more at the peak (177 against 154 MB).
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  return name;
}

uint32_t UploadTga(const char* path, TextureBudget& budget) {
  return LoadTextureMember(path, TextureFormat::Tga, budget);
}

uint32_t UploadTga(const char* path) {
  TextureBudget budget;
  return UploadTga(path, budget);
}

void TextureEntry::Load(const char* fileName, TextureBudget& budget) {
  if (strlen(fileName) > static_cast<size_t>(MaxTextureFileName)) {
    path[0] = 0;
    return;
  }
  snprintf(path, sizeof path, "textures\\%s", fileName);
  if (!ArchiveAvailable()) // no archive: said once, not a box per texture
    return;
  const TextureFormat format = FormatOf(fileName);
  if (format != TextureFormat::None)
    textureName = LoadTextureMember(path, format, budget, &lit);
}

void TextureEntry::Load(const char* fileName) {
  TextureBudget budget;
  Load(fileName, budget);
}

std::vector<std::string> TextureListNames(ArchiveFile& list) {
  std::vector<std::string> names;
  char line[ArchiveFile::LineBufferSize];
  for (;;) {
    const bool more = list.ReadLine(line);
    if (strncmp(line, "END_TEXT", 8) == 0)
      break;
    char word[ArchiveFile::LineBufferSize];
    if (sscanf(line, "%127s", word) == 1 && strlen(word) <= static_cast<size_t>(MaxTextureFileName))
      names.emplace_back(word);
    if (!more)
      break;
  }
  return names;
}

void LoadTextureCatalogue(TextureCatalogue& catalogue, const char* memberName, bool progress) {
  // The list's names first: reading it has no other effect.
  struct Slot {
    TextureEntry* entry = nullptr;
    bool shares = false; // an earlier entry of the same name gives its texture
    TextureLoad load;
    std::future<void> decoding;
  };
  ArchiveFile file;
  file.Open(memberName);
  const std::vector<std::string> names = TextureListNames(file);
  file.Close();
  std::vector<Slot> slots(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    slots[i].entry = new TextureEntry;
    snprintf(slots[i].entry->path, sizeof slots[i].entry->path, "textures\\%.22s",
             names[i].c_str());
  }

  // A name listed again shares the texture its first line loaded (or failed
  // to load: it is not tried, nor reported, twice).
  auto sharesAnEarlier = [&](size_t i) {
    const char* path = slots[i].entry->path;
    if (catalogue.Find(path))
      return true;
    for (size_t j = 0; j < i; ++j)
      if (strcmp(slots[j].entry->path, path) == 0)
        return true;
    return false;
  };
  // The member of slot i is read here and decoded by a worker while the GL
  // thread uploads the slot before it. The budget's limits for it are taken
  // once the slot before it is charged, as when they are loaded in turn.
  auto start = [&](size_t i) {
    Slot& slot = slots[i];
    slot.shares = sharesAnEarlier(i);
    const char* fileName = slot.entry->path + 9; // after "textures\\"
    const TextureFormat format = FormatOf(fileName);
    if (slot.shares || !ArchiveAvailable() || format == TextureFormat::None)
      return;
    FetchMember(slot.load, slot.entry->path, format, catalogue.budget);
    // Deferred to the wait below when no thread can be had.
    slot.decoding = std::async(std::launch::async | std::launch::deferred,
                               [&load = slot.load] { DecodeMember(load); });
  };

  if (!slots.empty())
    start(0);
  for (size_t i = 0; i < slots.size(); ++i) {
    Slot& slot = slots[i];
    if (slot.decoding.valid())
      slot.decoding.get();
    const bool accepted = !slot.shares && AcceptDecoded(slot.load, catalogue.budget);
    if (i + 1 < slots.size())
      start(i + 1);
    TextureEntry* entry = slot.entry;
    if (slot.shares) {
      const TextureEntry* first = catalogue.Find(entry->path);
      entry->textureName = first ? first->textureName : 0;
      entry->lit = first ? first->lit : LitExtents{};
    } else if (accepted) {
      entry->textureName = UploadDecoded(slot.load);
      entry->lit = slot.load.lit;
    }
    slot.load = TextureLoad{};
    const bool goOn = !progress || SendLoadProgress();
    catalogue.PushBack(entry);
    if (!goOn) {
      // The entries after it never join: the one already begun is waited for.
      for (size_t j = i + 1; j < slots.size(); ++j) {
        if (slots[j].decoding.valid())
          slots[j].decoding.wait();
        delete slots[j].entry;
      }
      break;
    }
  }
}
