// The RAR 1.5 - 2.x archive walker and member extraction; see RarReader.h.
#include "resources/RarReader.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "resources/RarFormat.h"
#include "resources/RarUnpack.h"

namespace rar {

// zlib's crc32 takes a uInt length, so the buffer is fed in pieces of at most 0x40000000 bytes,
// carrying the running value; a 3 GiB buffer takes three calls. `crc` seeds the running value, so
// calls can be chained.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  uLong c = crc;
  while (size > 0) {
    uInt chunk = size > 0x40000000u ? 0x40000000u : uInt(size);
    c = crc32(c, data, chunk);
    data += chunk;
    size -= chunk;
  }
  return uint32_t(c);
}

// Opens the file and takes its size by seeking to the end. On any failure the file is closed and
// `file` left null, and later reads then fail.
FileSource::FileSource(const char* path) {
  file = std::fopen(path, "rb");
  if (!file)
    return;
  if (std::fseek(file, 0, SEEK_END) != 0) {
    std::fclose(file);
    file = nullptr;
    return;
  }
  long end = std::ftell(file);
  if (end < 0) {
    std::fclose(file);
    file = nullptr;
    return;
  }
  size = uint64_t(end);
}

FileSource::~FileSource() {
  if (file)
    std::fclose(file);
}

bool FileSource::ReadAt(uint64_t offset, void* destination, size_t n) {
  // offset > size is tested first so that size - offset cannot underflow; the second test then
  // keeps offset + n inside the file.
  if (!file || offset > size || n > size - offset)
    return false;
  if (n == 0)
    return true;
  // The offset goes to fseek as a long.
  if (std::fseek(file, long(offset), SEEK_SET) != 0)
    return false;
  return std::fread(destination, 1, n, file) == n;
}

bool MemorySource::ReadAt(uint64_t offset, void* destination, size_t n) {
  // The same bounds rule as FileSource::ReadAt. A zero-byte read inside the range succeeds without
  // copying.
  if (offset > size || n > size - offset)
    return false;
  if (n)
    std::memcpy(destination, data + offset, n);
  return true;
}

namespace {

// Makes names compare regardless of separator and ASCII case: '/' becomes '\\' and a-z become A-Z.
// Other bytes, including all bytes of 0x80 and above, compare exactly.
char FoldChar(char c) {
  if (c == '/')
    return '\\';
  if (c >= 'a' && c <= 'z')
    return char(c - 'a' + 'A');
  return c;
}

// The low 16 bits of the CRC-32 of a header's bytes after HEAD_CRC.
uint16_t HeaderCrc(const uint8_t* header, size_t size) {
  // The header must be at least two bytes long: HEAD_CRC itself is skipped.
  return uint16_t(Crc32(header + 2, size - 2) & 0xffff);
}

} // namespace

// Folded characters must agree all the way. Only NUL folds to NUL, so reaching *a == 0 means b
// ended at the same place. E.g. "data/a.txt" matches "DATA\\A.TXT", but "a" does not match "ab".
bool NamesMatch(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (FoldChar(*a) != FoldChar(*b))
      return false;
    if (*a == 0)
      return true;
  }
}

namespace {

// The marker and the archive header; on success `end` is where the blocks
// after them start.
bool ReadArchiveHeader(ByteSource& source, ArchiveInfo& info, uint64_t& end) {
  const uint64_t fileSize = source.Size();
  uint8_t mark[8];
  // The marker is read into an 8-byte buffer; a file shorter than MarkerSize fails here.
  if (!source.ReadAt(0, mark, MarkerSize)) {
    info.error = "not a RAR archive (too short)";
    return false;
  }
  // A RAR 5 file shares the first six marker bytes and differs in the seventh, so it is recognised
  // before the full comparison would just call it not an archive.
  if (std::memcmp(mark, Marker, 6) == 0 && mark[6] == 0x01) {
    info.error = "RAR 5 archives are not supported";
    return false;
  }
  if (std::memcmp(mark, Marker, MarkerSize) != 0) {
    info.error = std::memcmp(mark, "RE~^", 4) == 0 ? "RAR 1.4 archives are not supported"
                                                   : "not a RAR archive";
    return false;
  }

  // The archive header.
  uint8_t arc[ArchiveHeaderSize];
  // Reads only the fixed part and requires the archive block type before trusting its size field.
  if (!source.ReadAt(MarkerSize, arc, ArchiveHeaderSize) || arc[2] != BlockArchive) {
    info.error = "missing archive header";
    return false;
  }
  uint16_t arcSize = Get16(arc + 5);
  // The declared size must cover the fixed part and end inside the file.
  if (arcSize < ArchiveHeaderSize || MarkerSize + arcSize > fileSize) {
    info.error = "bad archive header size";
    return false;
  }
  {
    std::vector<uint8_t> whole(arcSize);
    if (!source.ReadAt(MarkerSize, whole.data(), arcSize)) {
      info.error = "truncated archive header";
      return false;
    }
    uint16_t stored = Get16(whole.data());
    // Either CRC extent is accepted: over the fixed part only, or over the whole declared header.
    if (stored != HeaderCrc(whole.data(), ArchiveHeaderSize) &&
        stored != HeaderCrc(whole.data(), arcSize)) {
      info.error = "archive header CRC mismatch";
      return false;
    }
  }
  info.flags = Get16(arc + 3);
  if (info.flags & ArcEncryptedHeaders) {
    info.error = "encrypted headers are not supported";
    return false;
  }
  if (info.flags & ArcVolume) {
    info.error = "multi-volume archives are not supported";
    return false;
  }

  // The first block after the archive header starts here.
  end = MarkerSize + arcSize;
  return true;
}

} // namespace

// Returns false only when the marker or archive header is rejected. Any later problem is recorded
// in info.error and true is returned with complete left false, so the members listed before the
// damage stay usable. With stopAtName, the walk ends at the first matching member, also with
// complete false.
bool ReadArchiveInfo(ByteSource& source, ArchiveInfo& info, const char* stopAtName) {
  info = ArchiveInfo();
  uint64_t pos = 0;
  if (!ReadArchiveHeader(source, info, pos))
    return false;
  const uint64_t fileSize = source.Size();
  std::vector<uint8_t> header;
  while (pos < fileSize) {
    uint8_t base[BaseHeaderSize];
    if (!source.ReadAt(pos, base, BaseHeaderSize)) {
      info.error = "truncated block header";
      return true;
    }
    uint8_t type = base[2];
    uint16_t flags = Get16(base + 3);
    uint16_t headSize = Get16(base + 5);
    // headSize is at least BaseHeaderSize, so pos always moves forward and the loop ends.
    if (headSize < BaseHeaderSize || pos + headSize > fileSize) {
      info.error = "bad block header size";
      return true;
    }
    // The end block marks the listing complete; anything after it is not read.
    if (type == BlockEnd) {
      info.complete = true;
      return true;
    }
    header.resize(headSize);
    if (!source.ReadAt(pos, header.data(), headSize)) {
      info.error = "truncated block header";
      return true;
    }
    uint64_t addSize = 0;
    // A long block carries a 4-byte data size at offset 7, and that much data follows the header.
    if (flags & FlagLongBlock) {
      if (headSize < BaseHeaderSize + 4) {
        info.error = "bad block header size";
        return true;
      }
      addSize = Get32(header.data() + 7);
    }

    if (type != BlockFile) {
      // Comments, authenticity information, recovery records, subblocks:
      // skipped by their declared sizes. Their header CRC is checked as a
      // whole header when it matches that way, otherwise not at all (older
      // archivers differ in what they cover).
      uint64_t next = pos + headSize + addSize;
      // headSize fits in 16 bits and addSize in 32, so the sum cannot overflow 64 bits.
      if (next > fileSize) {
        info.error = "block extends beyond the end of the file";
        return true;
      }
      pos = next;
      continue;
    }

    if (headSize < FileHeaderFixedSize) {
      info.error = "file header too short";
      return true;
    }
    const uint8_t* h = header.data();
    MemberInfo m;
    m.flags = flags;
    m.packedSize = Get32(h + 7);
    m.unpackedSize = Get32(h + 11);
    m.hostOs = h[15];
    m.crc = Get32(h + 16);
    m.unpackVersion = h[24];
    m.method = h[25];
    uint16_t nameSize = Get16(h + 26);
    size_t nameAt = FileHeaderFixedSize;
    // Large members keep the high 32 bits of both sizes at offsets 32 and 36, which pushes the
    // name 8 bytes further in.
    if (flags & FileLarge) {
      if (headSize < FileHeaderFixedSize + 8) {
        info.error = "file header too short";
        return true;
      }
      m.packedSize |= uint64_t(Get32(h + 32)) << 32;
      m.unpackedSize |= uint64_t(Get32(h + 36)) << 32;
      nameAt += 8;
    }
    // The name must end inside the header.
    if (nameAt + nameSize > headSize) {
      info.error = "file name beyond its header";
      return true;
    }
    uint16_t stored = Get16(h);
    // As with the archive header, the CRC may cover the whole header or only up to the end of the
    // name.
    if (stored != HeaderCrc(h, headSize) && stored != HeaderCrc(h, nameAt + nameSize)) {
      info.error = "file header CRC mismatch";
      return true;
    }
    // The plain name: up to the NUL that separates the encoded Unicode name.
    const char* name = reinterpret_cast<const char*>(h + nameAt);
    size_t plain = 0;
    // The plain name stops at the first NUL or at nameSize. E.g. a field holding "a.txt", a NUL
    // and then encoded bytes gives "a.txt".
    while (plain < nameSize && name[plain] != 0)
      ++plain;
    m.name.assign(name, plain);
    m.dataOffset = pos + headSize;
    // The first test stops dataOffset + packedSize from wrapping when a large member declares a
    // size near 2^64.
    if (m.packedSize > fileSize || m.dataOffset + m.packedSize > fileSize) {
      info.error = "member data extends beyond the end of the file";
      return true;
    }
    // pos moves past the data before directories are skipped, so a skipped directory's data is
    // stepped over too.
    pos = m.dataOffset + m.packedSize;
    // Directories: RAR 2.0 and later give them the directory window value;
    // RAR 1.5 marks them only with the MS-DOS directory attribute.
    const uint32_t attributes = Get32(h + 28);
    const bool dosAttributes =
        m.hostOs == HostMsDos || m.hostOs == HostOs2 || m.hostOs == HostWin32;
    // Directories are never listed, so member indexes count only files.
    if ((flags & FileDictMask) == FileDirectory ||
        (m.unpackVersion < UnpackVersion20 && dosAttributes && (attributes & DosAttrDirectory)))
      continue;
    info.members.push_back(m);
    // Returning at the first match makes the target the last listed member;
    // ArchiveSession::Extract depends on this.
    if (stopAtName && NamesMatch(m.name.c_str(), stopAtName))
      return true;
  }
  // Reaching the end of the file without an end block still counts as a complete listing.
  info.complete = true;
  return true;
}

const char* FailureText(Failure failure) {
  switch (failure) {
  case Failure::None:
    return "no failure";
  case Failure::NoArchive:
    return "no archive";
  case Failure::NotArchive:
    return "not an archive we read";
  case Failure::Missing:
    return "missing";
  case Failure::Unsupported:
    return "unsupported";
  case Failure::Damaged:
    return "damaged";
  case Failure::CrcMismatch:
    return "CRC mismatch";
  case Failure::OutOfMemory:
    return "out of memory";
  }
  return "unknown";
}

namespace {

// Lets every caller pass a null detail and still get the failure code back.
Failure Fail(std::string* detail, Failure failure, const char* message) {
  if (detail)
    *detail = message;
  return failure;
}

// Checks what every unpacked member needs.
Failure CheckUnpackable(const MemberInfo& m, std::string* detail) {
  // The tests run in order; a stored member needs only its two sizes to agree, so method and
  // version are never checked for it.
  if (m.flags & FileEncrypted)
    return Fail(detail, Failure::Unsupported, "member is encrypted");
  if (m.flags & (FileSplitBefore | FileSplitAfter))
    return Fail(detail, Failure::Unsupported, "member spans volumes");
  if (m.unpackedSize > MaxUnpackedSize)
    return Fail(detail, Failure::Unsupported, "member is too large");
  if (m.method == MethodStore) {
    if (m.packedSize != m.unpackedSize)
      return Fail(detail, Failure::Damaged, "stored member sizes differ");
    return Failure::None;
  }
  if (m.method < MethodFastest || m.method > MethodBest)
    return Fail(detail, Failure::Unsupported, "unknown method");
  if (!Unpacker::Supports(m.unpackVersion))
    return Fail(detail, Failure::Unsupported, "unsupported unpack version");
  // The packed size may be at most 1.25 times MaxUnpackedSize.
  if (m.packedSize > MaxUnpackedSize + (MaxUnpackedSize >> 2))
    return Fail(detail, Failure::Unsupported, "packed member is too large");
  // Refuses a declared size that the packed data cannot produce, before a block of that size is
  // allocated.
  if (m.unpackedSize > Unpacker::MaxOutput(m.packedSize))
    return Fail(detail, Failure::Damaged, "declared size beyond what its packed data can hold");
  return Failure::None;
}

bool IsStored(const MemberInfo& m) { return m.method == MethodStore; }

// Whether member `index` continues the window and state of the compressed
// members before it. RAR 2.0 and later say so in each file header; RAR 1.5
// does not set that flag, and in its solid archives every member after the
// first continues.
bool ContinuesSolid(const ArchiveInfo& info, size_t index) {
  const MemberInfo& m = info.members[index];
  if (m.flags & FileSolid)
    return true;
  // The first member (index 0) always starts a stream.
  return m.unpackVersion < UnpackVersion20 && (info.flags & ArcSolid) != 0 && index > 0;
}

// The compressed member whose state `index` starts from: back over the
// members it continues (stored members do not touch the window) to the last
// one that started afresh.
size_t StreamStart(const ArchiveInfo& info, size_t index) {
  // E.g. member 0 is compressed and fresh, 1 is stored, and 2 and 3 continue: for 3, the walk
  // passes 2 (continues), skips stored 1, and stops at 0, which does not continue, so it returns
  // 0.
  if (!ContinuesSolid(info, index))
    return index;
  size_t first = index;
  while (first > 0) {
    const MemberInfo& m = info.members[first - 1];
    --first;
    if (IsStored(m))
      continue;
    if (!ContinuesSolid(info, first))
      break;
  }
  return first;
}

// Whether a compressed member is part of a solid stream: it continues one,
// or the next compressed member continues it.
bool InSolidStream(const ArchiveInfo& info, size_t index) {
  // Only the next compressed member is looked at. A fresh member that no later member continues is
  // decoded on its own, with a small window.
  if (ContinuesSolid(info, index))
    return true;
  for (size_t next = index + 1; next < info.members.size(); ++next)
    if (!IsStored(info.members[next]))
      return ContinuesSolid(info, next);
  return false;
}

// The listing fields that must agree before decoder state and kept bytes from an earlier call can
// be reused.
bool SameMember(const MemberInfo& a, const MemberInfo& b) {
  return a.name == b.name && a.packedSize == b.packedSize && a.unpackedSize == b.unpackedSize &&
         a.dataOffset == b.dataOffset && a.crc == b.crc && a.flags == b.flags &&
         a.method == b.method && a.unpackVersion == b.unpackVersion;
}

std::unique_ptr<uint8_t[]> NewBlock(uint64_t size) {
  // A zero-size member still gets a one-byte, non-null block, so null means only that the
  // allocation failed; nothrow makes that a null rather than an exception.
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size ? size_t(size) : 1]);
}

bool ReadPacked(ByteSource& source, const MemberInfo& m, std::vector<uint8_t>& packed) {
  // The whole packed member is read at once; CheckUnpackable has already bounded its size.
  packed.resize(size_t(m.packedSize));
  return source.ReadAt(m.dataOffset, packed.data(), packed.size());
}

} // namespace

// One solid stream's decoder, where it stands, and the members kept.
struct MemberReader::Solid {
  uint16_t archiveFlags = 0;
  std::vector<MemberInfo> seen; // the members as last listed (a prefix of the archive)
  std::unique_ptr<Unpacker> decoder;
  size_t streamFirst = 0; // the member the decoder's stream started with
  size_t next = 0;        // the member it would decode next
  bool started = false;   // it has decoded a member of the stream
  struct Kept {
    std::unique_ptr<uint8_t[]> bytes;
    uint64_t size = 0;
  };
  // Decoded members whose CRC matched, by index, kept while keptBytes stays within keepBudget.
  std::map<size_t, Kept> kept;
  uint64_t keptBytes = 0;

  // Kept bytes and positions stay; with no decoder, the next solid request restarts its stream.
  void DropDecoder() {
    decoder.reset();
    started = false;
  }
};

MemberReader::MemberReader(uint64_t keepBudget, uint64_t workBudget)
    : keepBudget(keepBudget), workBudget(workBudget), solid(new Solid) {}
MemberReader::~MemberReader() = default;
MemberReader::MemberReader(MemberReader&&) noexcept = default;
MemberReader& MemberReader::operator=(MemberReader&&) noexcept = default;

// Drops the decoder, the listing and all kept bytes together.
void MemberReader::Clear() { solid.reset(new Solid); }

uint64_t MemberReader::KeptBytes() const { return solid ? solid->keptBytes : 0; }

// The target is checked first, then cached state is dropped if the listing differs, then the
// output is allocated. The member is then served from the kept bytes, read directly when stored,
// decoded alone, or reached by moving the shared solid decoder forward through the members before
// it. The CRC is compared last on every path but the kept one.
Failure MemberReader::Extract(ByteSource& source, const ArchiveInfo& info, size_t index,
                              std::unique_ptr<uint8_t[]>& out, std::string* detail) {
  out.reset();
  if (index >= info.members.size())
    return Fail(detail, Failure::Missing, "no such member");
  // solid is null after a move out of this reader; Clear rebuilds it.
  if (!solid)
    Clear();
  const MemberInfo& target = info.members[index];
  if (Failure f = CheckUnpackable(target, detail); f != Failure::None)
    return f;

  // What was decoded and kept holds only for the same members.
  bool same = solid->archiveFlags == info.flags;
  // Compares only over the shorter listing, since a listing cut at stopAtName is a prefix of a
  // longer one. E.g. a cached listing of 5 members and a new one of 3 are the same when the first
  // 3 agree.
  for (size_t i = 0; same && i < solid->seen.size() && i < info.members.size(); ++i)
    same = SameMember(solid->seen[i], info.members[i]);
  if (!same)
    Clear();
  solid->archiveFlags = info.flags;
  // Keeps the longest listing seen, so later, longer listings are still compared against every
  // known member.
  if (info.members.size() > solid->seen.size())
    solid->seen = info.members;

  std::unique_ptr<uint8_t[]> block = NewBlock(target.unpackedSize);
  if (!block)
    return Fail(detail, Failure::OutOfMemory, "out of memory");
  const size_t size = size_t(target.unpackedSize);
  if (target.unpackedSize > counters.largestBlock)
    counters.largestBlock = target.unpackedSize;

  auto kept = solid->kept.find(index);
  // A kept member had a matching CRC when it was stored, so it is copied out without a check; the
  // kept copy stays for later calls.
  if (kept != solid->kept.end()) {
    if (size)
      std::memcpy(block.get(), kept->second.bytes.get(), size);
    out = std::move(block);
    return Failure::None;
  }

  uint32_t crc = 0;
  if (IsStored(target)) {
    // A stored member's bytes are the data itself; its CRC is computed over them.
    if (!source.ReadAt(target.dataOffset, block.get(), size))
      return Fail(detail, Failure::Damaged, "member data truncated");
    crc = Crc32(block.get(), size);
  } else {
    std::vector<uint8_t> packed;
    if (!ReadPacked(source, target, packed))
      return Fail(detail, Failure::Damaged, "member data truncated");
    if (!InSolidStream(info, index)) {
      // On its own, with a window no larger than it needs.
      if (!WithinWork(size))
        return Fail(detail, Failure::Unsupported, "more decoding than one run allows");
      Unpacker unpacker(Unpacker::WindowFor(target.unpackedSize));
      counters.membersDecoded++;
      counters.bytesDecoded += size;
      if (!unpacker.Unpack(target.unpackVersion, packed.data(), packed.size(), false, block.get(),
                           size, &crc))
        return Fail(detail, Failure::Damaged, "corrupt compressed data");
    } else {
      Solid& s = *solid;
      const size_t first = StreamStart(info, index);
      // A restart happens with no decoder, in another stream, or when the target lies behind the
      // decoder's position, since decoding only moves forward. E.g. a stream starting at 2 with
      // next at 5 and a request for 3: decoding starts again at 2.
      const bool restart = !s.decoder || s.streamFirst != first || s.next > index;
      // The work is the target plus every compressed member to decode before it. E.g. a restart at
      // 2 for target 4, with 2 and 3 of 100 and 200 bytes and a 50-byte target, gives 350, checked
      // before any decoding.
      uint64_t work = size;
      for (size_t i = restart ? first : s.next; i < index; ++i)
        if (!IsStored(info.members[i]))
          work += info.members[i].unpackedSize;
      if (!WithinWork(work))
        return Fail(detail, Failure::Unsupported, "more decoding than one run allows");
      if (restart) {
        // Counted only when the same stream is rewound, not when the reader moves to a different
        // one.
        if (s.decoder && s.streamFirst == first)
          counters.restarts++;
        // Members of a solid stream share one window, so it gets the largest size.
        s.decoder.reset(new (std::nothrow) Unpacker(Unpacker::MaxWindowSize));
        if (!s.decoder)
          return Fail(detail, Failure::OutOfMemory, "out of memory");
        s.streamFirst = first;
        s.next = first;
        s.started = false;
      }
      // The members between, kept while they fit.
      std::vector<uint8_t> passedPacked;
      // Every compressed member in between must pass through the decoder to build up the window,
      // whether or not its bytes are kept; stored ones are skipped.
      for (; s.next < index; ++s.next) {
        const MemberInfo& m = info.members[s.next];
        if (IsStored(m))
          continue;
        // Any failure in between drops the decoder, so the next call starts the stream again
        // instead of going on from a half-advanced state.
        if (CheckUnpackable(m, detail) != Failure::None || !ReadPacked(source, m, passedPacked)) {
          s.DropDecoder();
          return Fail(detail, Failure::Damaged, "an earlier solid member cannot be unpacked");
        }
        Solid::Kept keep;
        // Kept only when not already kept and within the budget. Otherwise keep.bytes stays null,
        // and that null is what is passed as the output.
        if (!s.kept.count(s.next) && s.keptBytes + m.unpackedSize <= keepBudget) {
          keep.bytes = NewBlock(m.unpackedSize);
          keep.size = m.unpackedSize;
        }
        uint32_t passedCrc = 0;
        counters.membersDecoded++;
        counters.bytesDecoded += m.unpackedSize;
        if (!s.decoder->Unpack(m.unpackVersion, passedPacked.data(), passedPacked.size(), s.started,
                               keep.bytes.get(), size_t(m.unpackedSize), &passedCrc)) {
          s.DropDecoder();
          return Fail(detail, Failure::Damaged, "corrupt data in an earlier solid member");
        }
        s.started = true;
        // A member with a wrong CRC is decoded past but not kept; a failed allocation is not kept
        // either.
        if (keep.bytes && passedCrc == m.crc) {
          s.keptBytes += keep.size;
          s.kept[s.next] = std::move(keep);
        }
      }
      counters.membersDecoded++;
      counters.bytesDecoded += size;
      // started tells the decoder to continue from the members before; it is false only for the
      // first member after a restart.
      if (!s.decoder->Unpack(target.unpackVersion, packed.data(), packed.size(), s.started,
                             block.get(), size, &crc)) {
        s.DropDecoder();
        return Fail(detail, Failure::Damaged, "corrupt compressed data");
      }
      s.started = true;
      // A later request for a higher index then goes on from here without decoding again.
      s.next = index + 1;
      if (crc == target.crc && s.keptBytes + size <= keepBudget) {
        Solid::Kept keep;
        keep.bytes = NewBlock(size);
        if (keep.bytes) {
          if (size)
            std::memcpy(keep.bytes.get(), block.get(), size);
          keep.size = size;
          s.keptBytes += size;
          s.kept[index] = std::move(keep);
        }
      }
    }
  }
  // In the solid path, a CRC mismatch still leaves the decoder advanced past the target.
  if (crc != target.crc)
    return Fail(detail, Failure::CrcMismatch, "CRC mismatch");
  out = std::move(block);
  return Failure::None;
}

bool ExtractMember(ByteSource& source, const ArchiveInfo& info, size_t index,
                   std::vector<uint8_t>& out, std::string* error) {
  out.clear();
  // A keep budget of 0 means nothing is kept; the reader lives only for this call.
  MemberReader reader(0);
  std::unique_ptr<uint8_t[]> block;
  if (reader.Extract(source, info, index, block, error) != Failure::None)
    return false;
  out.assign(block.get(), block.get() + info.members[index].unpackedSize);
  return true;
}

namespace {

bool Identify(const char* path, uint64_t& device, uint64_t& inode, uint64_t& size,
              int64_t& modified, int64_t& changed) {
  struct stat st;
  if (::stat(path, &st) != 0)
    return false;
  device = uint64_t(st.st_dev);
  inode = uint64_t(st.st_ino);
  size = uint64_t(st.st_size);
  // Both times are in nanoseconds. Any change to device, inode, size, modification time or status
  // change time makes a different identity.
  modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

} // namespace

Failure ArchiveSession::Extract(const char* archivePath, const char* member,
                                std::unique_ptr<uint8_t[]>& data, uint32_t& size,
                                std::string* detail) {
  data.reset();
  size = 0;
  FileIdentity now;
  if (!archivePath ||
      !Identify(archivePath, now.device, now.inode, now.size, now.modified, now.changed))
    return Fail(detail, Failure::NoArchive, "cannot open the archive");
  FileSource source(archivePath);
  if (!source.IsOpen())
    return Fail(detail, Failure::NoArchive, "cannot open the archive");
  // A different file, or the same path changed since the last call, discards everything the reader
  // decoded or kept.
  if (!(now == identity)) {
    reader.Clear();
    identity = now;
  }
  ArchiveInfo info;
  // ReadArchiveInfo fails only on the marker or archive header, so this is the case where the file
  // is not a RAR 1.5 - 2.x archive.
  if (!ReadArchiveInfo(source, info, member))
    return Fail(detail, Failure::NotArchive, info.error.c_str());
  // The walk stops at the first match, so a found member is always last. With no match, a complete
  // listing means the member is absent; an incomplete one means damage ended the walk first, and
  // info.error says what.
  if (info.members.empty() || !NamesMatch(info.members.back().name.c_str(), member)) {
    if (info.complete)
      return Fail(detail, Failure::Missing, "no such member");
    return Fail(detail, Failure::Damaged, info.error.c_str());
  }
  const size_t index = info.members.size() - 1;
  Failure f = reader.Extract(source, info, index, data, detail);
  if (f == Failure::None)
    size = uint32_t(info.members[index].unpackedSize);
  return f;
}

// Checks only the marker and archive header; no member is looked at.
bool ArchiveSession::Readable(const char* archivePath) {
  FileSource source(archivePath);
  if (!source.IsOpen())
    return false;
  ArchiveInfo info;
  uint64_t end = 0;
  return ReadArchiveHeader(source, info, end);
}

void ArchiveSession::Clear() {
  reader.Clear();
  identity = FileIdentity();
}

// Keeps printable ASCII and well-formed UTF-8, and writes every other byte as \x with two
// lowercase hex digits, e.g. a tab as \x09.
std::string PrintableName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  auto escape = [&out](unsigned char c) {
    static const char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
  };
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f) {
      escape(c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += char(c);
      ++i;
      continue;
    }
    // A well-formed UTF-8 sequence (no overlong forms, no surrogates) passes
    // unless it is a C1 control; anything else is escaped byte by byte.
    size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    // The payload bits of the lead byte; each continuation byte then adds six bits.
    uint32_t code = length == 4 ? c & 0x07 : length == 3 ? c & 0x0f : c & 0x1f;
    // A sequence cut off by the end of the name fails here, and its lead byte is escaped.
    bool good = length > 0 && i + length <= name.size();
    for (size_t k = 1; good && k < length; ++k) {
      const unsigned char d = static_cast<unsigned char>(name[i + k]);
      good = (d & 0xc0) == 0x80;
      code = (code << 6) | (d & 0x3f);
    }
    if (good) {
      const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      // E.g. C3 A9 gives 0xE9 and passes as two bytes. C2 85 gives 0x85, a C1 control, so C2 is
      // escaped and 85 is then escaped on its own. E0 80 80 gives 0, below 0x800, and is escaped
      // as overlong.
      good = code >= least && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff) &&
             !(code >= 0x80 && code <= 0x9f);
    }
    if (!good) {
      escape(c);
      ++i;
      continue;
    }
    out.append(name, i, length);
    i += length;
  }
  return out;
}

} // namespace rar
