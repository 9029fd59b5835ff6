// Solid archives are decoded once per run, whatever order the loaders ask in,
// and no member's declared size is trusted beyond what its packed bytes can
// hold. Work is counted (bytes and members run through a decoder, the largest
// block made), never timed.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RarTestSupport.h"
#include "resources/ArchiveFile.h"
#include "resources/RarReader.h"
#include "resources/RarUnpack.h"
#include "support/TestArchive.h"

using rartest::Bits;

namespace {

const rar::MemberReader::Counters& Work() { return ArchiveAccess.session.Reader().Work(); }

// Text that compresses, different for every seed.
std::string Filler(size_t size, int seed) {
  std::string s;
  uint32_t x = uint32_t(seed) * 2654435761u + 1;
  while (s.size() < size) {
    x = x * 1103515245u + 12345u;
    s += "V(" + std::to_string((x >> 16) % 1000) + " 0 " + std::to_string(seed) + ")\n";
  }
  s.resize(size);
  return s;
}

// A scene laid out as the bundled one is packed: sorted names, scripts,
// meshes, textures and music.
std::map<std::string, std::string> SceneTree() {
  std::map<std::string, std::string> tree = {
      {"texture.txt", "sun.jpg\nsky.jpg\nring.tga\nEND_TEXT\n"},
      {"env.txt", "env space\nfirstpass sky.txt\nend\nENV_END\n"},
      {"worlds.txt", "world world\nenv space\nobjects planets.txt\nend\nWORLD_END\n"},
      {"sky.txt", "sphere\nbegin sky\nenv\nradius 100\nend\nENDWORLD\n"},
      {"planets.txt", "sphere\nbegin planet\nradius 2000\ntexture sun.jpg\nend\nENDWORLD\n"}};
  int seed = 1;
  for (const char* name :
       {"meshes\\env.dat", "meshes\\sphere.dat", "textures\\sun.jpg", "textures\\sky.jpg",
        "textures\\ring.tga", "textures\\load.jpg", "textures\\sign.jpg"})
    tree[name] = Filler(20000 + 7000 * size_t(seed), seed), ++seed;
  tree["music.ogg"] = Filler(150000, 99);
  return tree;
}

// The order the saver asks in: loading pictures, the texture list and its
// textures, the shared geometry (the sphere three times), environments,
// worlds, object files, music.
const char* const LoaderOrder[] = {"textures\\load.jpg",
                                   "textures\\sign.jpg",
                                   "texture.txt",
                                   "textures\\sun.jpg",
                                   "textures\\sky.jpg",
                                   "textures\\ring.tga",
                                   "meshes\\env.dat",
                                   "meshes\\sphere.dat",
                                   "meshes\\sphere.dat",
                                   "meshes\\sphere.dat",
                                   "env.txt",
                                   "sky.txt",
                                   "worlds.txt",
                                   "planets.txt",
                                   "meshes\\sphere.dat",
                                   "music.ogg"};

TEST(RarSolid, SceneInLoaderOrderDecodesEachMemberOnce) {
  const std::map<std::string, std::string> tree = SceneTree();
  TestArchiveDir dir(tree, TestArchiveDir::Solid);
  ASSERT_TRUE(dir.Ok());
  ArchiveAccess = {};
  for (const char* name : LoaderOrder) {
    ArchiveFile f;
    ASSERT_TRUE(f.Open(name)) << name;
    ASSERT_EQ(std::string(reinterpret_cast<char*>(f.data), f.size), tree.at(name)) << name;
  }
  uint64_t total = 0;
  for (const auto& [name, bytes] : tree)
    total += bytes.size();
  EXPECT_EQ(Work().membersDecoded, tree.size());
  EXPECT_EQ(Work().bytesDecoded, total);
  EXPECT_EQ(Work().restarts, 0u);
  EXPECT_EQ(ArchiveAccess.failureCount, 0u);

  // Once loading is over the kept members go; a later request still works,
  // from the start of the stream.
  ReleaseArchiveCache();
  EXPECT_EQ(ArchiveAccess.session.Reader().KeptBytes(), 0u);
  ArchiveFile again;
  ASSERT_TRUE(again.Open("env.txt"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(again.data), again.size), tree.at("env.txt"));
}

TEST(RarSolid, WithNothingKeptABackwardRequestRestartsTheStream) {
  const std::map<std::string, std::string> tree = SceneTree();
  TestArchiveDir dir(tree, TestArchiveDir::Solid);
  ASSERT_TRUE(dir.Ok());
  rar::FileSource source(dir.ArchivePath().c_str());
  rar::ArchiveInfo info;
  ASSERT_TRUE(rar::ReadArchiveInfo(source, info));
  rar::MemberReader reader(0);
  std::unique_ptr<uint8_t[]> out;
  const size_t last = info.members.size() - 1;
  ASSERT_EQ(reader.Extract(source, info, last, out), rar::Failure::None);
  ASSERT_EQ(reader.Extract(source, info, 1, out), rar::Failure::None);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.get()), info.members[1].unpackedSize),
            tree.at(info.members[1].name));
  EXPECT_EQ(reader.Work().restarts, 1u);
  EXPECT_EQ(reader.Work().membersDecoded, info.members.size() + 2);
  EXPECT_EQ(reader.KeptBytes(), 0u);
}

TEST(RarSolid, DecodingPastTheWorkBudgetIsRefusedBeforeItStarts) {
  // Asked backwards with nothing kept, every request decodes the stream up
  // to it again: the reader stops at its budget rather than go on.
  const std::map<std::string, std::string> tree = SceneTree();
  TestArchiveDir dir(tree, TestArchiveDir::Solid);
  ASSERT_TRUE(dir.Ok());
  rar::FileSource source(dir.ArchivePath().c_str());
  rar::ArchiveInfo info;
  ASSERT_TRUE(rar::ReadArchiveInfo(source, info));
  uint64_t total = 0;
  for (const rar::MemberInfo& m : info.members)
    total += m.unpackedSize;
  rar::MemberReader reader(0, 3 * total);
  std::unique_ptr<uint8_t[]> out;
  size_t refused = 0;
  for (size_t i = info.members.size(); i-- > 0;) {
    std::string detail;
    rar::Failure f = reader.Extract(source, info, i, out, &detail);
    if (f != rar::Failure::None) {
      EXPECT_EQ(f, rar::Failure::Unsupported);
      EXPECT_NE(detail.find("decoding"), std::string::npos) << detail;
      ++refused;
    }
  }
  EXPECT_GT(refused, 0u);
  EXPECT_LE(reader.Work().bytesDecoded, 3 * total);
}

// A RAR 2.0 stream of zeros: a literal 0, one match of 258 at distance 1, then
// "repeat the last match" (a one-bit code) again and again. Main code: 256 is
// "0", literal 0 is "10", 297 (length 258 with five extra bits) is "11";
// distance code 0 (distance 1) is "0".
Bits ZeroStream(uint64_t repeats) {
  Bits b;
  b.Put("00");
  for (int i = 0; i < 19; ++i)
    b.Put(i < 16 ? 4 : 0, 4); // each table entry is its value in four bits
  for (int i = 0; i < 298 + 48 + 28; ++i)
    b.Put(i == 256 ? 1 : i == 0 || i == 297 || i == 298 + 0 ? 2 : 0, 4);
  b.Put("10 11 11111 0");
  for (uint64_t i = 0; i < repeats; ++i)
    b.Put("0");
  return b;
}

uint32_t ZeroCrc(uint64_t size) {
  std::vector<uint8_t> zeros(1 << 20, 0);
  uint32_t crc = 0;
  for (uint64_t done = 0; done < size;) {
    size_t n = size_t(std::min<uint64_t>(zeros.size(), size - done));
    crc = rar::Crc32(zeros.data(), n, crc);
    done += n;
  }
  return crc;
}

TEST(RarSolid, HugeUnusedMemberFirstIsDecodedOnceAndNeverHeld) {
  // About 100 MB of zeros in some 50 KB, then two small solid members that
  // only repeat the last match: they decode only with the stream before them.
  const uint64_t repeats = 406424;
  const uint64_t hugeSize = 1 + 258 * (repeats + 1);
  const std::vector<uint8_t> hugePacked = ZeroStream(repeats).bytes;
  std::vector<uint8_t> archive = rartest::Start(rar::ArcSolid);
  rartest::FileHeader huge;
  huge.name = "padding.bin";
  huge.method = rar::MethodNormal;
  huge.packed = hugePacked;
  huge.unpackedSize = uint32_t(hugeSize);
  huge.crc = ZeroCrc(hugeSize);
  rartest::Add(archive, huge);
  for (auto [name, repeatsHere] :
       {std::pair<const char*, int>{"first.txt", 4}, {"second.txt", 2}}) {
    rartest::FileHeader m;
    m.flags = 0x8000 | rar::FileSolid;
    m.name = name;
    m.method = rar::MethodNormal;
    Bits b;
    for (int i = 0; i < repeatsHere; ++i)
      b.Put("0");
    m.packed = b.bytes;
    m.unpackedSize = uint32_t(258 * repeatsHere);
    m.crc = ZeroCrc(m.unpackedSize);
    rartest::Add(archive, m);
  }
  EXPECT_LT(archive.size(), 60000u);

  TempDir dir;
  const std::string path = dir.File("data.sdd");
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(archive.data(), 1, archive.size(), file), archive.size());
  ASSERT_EQ(std::fclose(file), 0);

  ArchiveAccess = {};
  for (const char* name : {"second.txt", "first.txt", "second.txt", "first.txt"}) {
    ArchiveFile f;
    ASSERT_TRUE(f.OpenFrom(path.c_str(), name)) << name;
    EXPECT_EQ(f.size, std::string(name) == "first.txt" ? 4 * 258u : 2 * 258u);
  }
  EXPECT_EQ(Work().bytesDecoded, hugeSize + 6 * 258);
  EXPECT_EQ(Work().membersDecoded, 3u);
  EXPECT_EQ(Work().largestBlock, 4 * 258u) << "the padding was never given a buffer";
}

// A member of a few dozen packed bytes that says it unpacks to 256 MB.
std::vector<uint8_t> SizeBombArchive(uint8_t method) {
  std::vector<uint8_t> archive = rartest::Start();
  rartest::FileHeader h;
  h.name = "texture.txt";
  h.method = method;
  h.packed.assign(60, 0x5a);
  h.unpackedSize = rar::MaxUnpackedSize;
  rartest::Add(archive, h);
  return archive;
}

TEST(RarSolid, DeclaredSizeBeyondThePackedDataIsRefusedWithoutABuffer) {
  for (uint8_t method : {rar::MethodFastest, rar::MethodNormal, rar::MethodBest}) {
    std::vector<uint8_t> archive = SizeBombArchive(method);
    EXPECT_LT(archive.size(), 150u);
    rar::MemorySource source(archive.data(), archive.size());
    rar::ArchiveInfo info;
    ASSERT_TRUE(rar::ReadArchiveInfo(source, info));
    ASSERT_EQ(info.members.size(), 1u);
    rar::MemberReader reader;
    std::unique_ptr<uint8_t[]> out;
    std::string detail;
    EXPECT_EQ(reader.Extract(source, info, 0, out, &detail), rar::Failure::Damaged);
    EXPECT_NE(detail.find("declared size"), std::string::npos) << detail;
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(reader.Work().largestBlock, 0u);
    EXPECT_EQ(reader.Work().bytesDecoded, 0u);
  }
  // The bound is the format's own: a member just within it is decoded.
  EXPECT_GE(rar::Unpacker::MaxOutput(60), 60u * 8 * 260);
}

TEST(RarSolid, AnArchiveRewrittenInPlaceIsReadAfresh) {
  // Same names and sizes, other bytes, rewritten at once through the same
  // path: what was decoded from the first is not served for the second.
  TempDir dir;
  const std::string path = dir.File("data.sdd");
  ArchiveAccess = {};
  for (int round = 0; round < 2; ++round) {
    TestMembers members = {{"a.txt", Filler(3000, 10 + round)},
                           {"b.txt", Filler(3000, 20 + round)}};
    ASSERT_TRUE(WriteSolidTestArchive(path, members));
    for (const auto& [name, bytes] : members) {
      ArchiveFile f;
      ASSERT_TRUE(f.OpenFrom(path.c_str(), name.c_str()));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data), f.size), bytes) << round;
    }
  }
}

} // namespace
