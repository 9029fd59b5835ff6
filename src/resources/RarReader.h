// Our reader of RAR 1.5 - 2.x archives (the format of data.sdd): walks the
// block headers, finds a member by name and unpacks it (stored, or compressed
// with the RAR 1.5 or RAR 2.0 method, solid or not), checking its CRC-32. A
// solid archive is decoded once per run, not once per member asked for.
// Damaged or hostile archives are ordinary input: every failure is a result
// with its reason, never a crash, a read outside a buffer or unbounded work.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace rar {

// One file member (directory entries are not listed).
struct MemberInfo {
  std::string name; // the plain (non-Unicode) name as stored
  uint64_t packedSize = 0;
  uint64_t unpackedSize = 0;
  uint64_t dataOffset = 0;   // where the packed bytes start in the archive
  uint32_t crc = 0;          // CRC-32 of the unpacked bytes
  uint16_t flags = 0;        // file header flags (FileSolid, FileEncrypted, ...)
  uint8_t method = 0;        // 0x30 stored, 0x31 - 0x35 compressed
  uint8_t unpackVersion = 0; // 15 (RAR 1.5), 20 (RAR 2.0), ...
  uint8_t hostOs = 0;
};

struct ArchiveInfo {
  uint16_t flags = 0;              // archive header flags
  std::vector<MemberInfo> members; // in archive order
  bool complete = false;           // the walk reached the end cleanly
  std::string error;               // why it did not, when it did not
};

// Random access to the archive's bytes: a file or a buffer in memory.
class ByteSource {
public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly n bytes at offset; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, void* destination, size_t n) = 0;
};

class FileSource : public ByteSource {
public:
  explicit FileSource(const char* path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool IsOpen() const { return file != nullptr; }
  uint64_t Size() const override { return size; }
  bool ReadAt(uint64_t offset, void* destination, size_t n) override;

private:
  std::FILE* file = nullptr;
  uint64_t size = 0;
};

class MemorySource : public ByteSource {
public:
  MemorySource(const uint8_t* data, size_t size) : data(data), size(size) {}
  uint64_t Size() const override { return size; }
  bool ReadAt(uint64_t offset, void* destination, size_t n) override;

private:
  const uint8_t* data;
  size_t size;
};

// Walks the archive's headers. With stopAtName set, stops after the first
// member whose name matches (NamesMatch). False when the source is not a
// RAR 1.5 - 2.x archive at all; a damaged header later on ends the walk with
// complete = false and the members read before it kept.
bool ReadArchiveInfo(ByteSource& source, ArchiveInfo& info, const char* stopAtName = nullptr);

// Case-insensitive comparison with '\\' and '/' alike.
bool NamesMatch(const char* a, const char* b);

// Why a member could not be had.
enum class Failure {
  None,
  NoArchive,   // the archive file cannot be opened
  NotArchive,  // it is not a RAR 1.5 - 2.x archive we read
  Missing,     // no member of that name
  Unsupported, // encrypted, split, an unknown method or version, too large
  Damaged,     // truncated or corrupt headers or data
  CrcMismatch, // unpacked, but not to the bytes its header promises
  OutOfMemory,
};
// A short text for messages: "missing", "CRC mismatch", "unsupported", ...
const char* FailureText(Failure failure);

// The most a MemberReader keeps of the solid members it has decoded, for
// when they are asked for (again): enough for a whole scene many times over.
constexpr uint64_t DefaultKeepBudget = 64u * 1024u * 1024u;
// The most a MemberReader decodes in all. Members kept or asked for in
// archive order cost their own size once, so a scene stays far below it; a
// hostile archive that would have the same large solid members decoded again
// and again is refused once it gets there instead of hanging the saver.
constexpr uint64_t DefaultWorkBudget = 1024u * 1024u * 1024u;

// Unpacks members of one archive. A solid stream is decoded front to back
// once: the decoder stays where the last request left it, a request further
// on continues from there, and the members it passes on the way are kept
// (while they fit keepBudget bytes in all) for when they are asked for later.
// A request behind the decoder for a member not kept starts its stream again.
// Members that start afresh and are not followed by solid ones are unpacked
// on their own. No buffer is made larger than the member's packed bytes can
// unpack to (Unpacker::MaxOutput), whatever size its header declares, and a
// request that would take the bytes decoded in all past workBudget is
// refused before it starts.
class MemberReader {
public:
  explicit MemberReader(uint64_t keepBudget = DefaultKeepBudget,
                        uint64_t workBudget = DefaultWorkBudget);
  ~MemberReader();
  MemberReader(MemberReader&&) noexcept;
  MemberReader& operator=(MemberReader&&) noexcept;

  // Unpacks member `index` of `info` (read from `source`) into `out` (a new
  // block of its size, at least one byte), checking its CRC-32. When `info`
  // lists other members than the reader saw before, it starts afresh.
  Failure Extract(ByteSource& source, const ArchiveInfo& info, size_t index,
                  std::unique_ptr<uint8_t[]>& out, std::string* detail = nullptr);
  // Frees the decoder and everything kept.
  void Clear();

  // Work done, for tests and measurements.
  struct Counters {
    uint64_t bytesDecoded = 0;   // bytes of compressed members run through a decoder
    uint32_t membersDecoded = 0; // compressed members run through a decoder
    uint32_t restarts = 0;       // solid streams started again from their first member
    uint64_t largestBlock = 0;   // the largest output block made
  };
  const Counters& Work() const { return counters; }
  uint64_t KeptBytes() const;

  struct Solid;

private:
  bool WithinWork(uint64_t bytes) const {
    return bytes <= workBudget && counters.bytesDecoded <= workBudget - bytes;
  }

  uint64_t keepBudget;
  uint64_t workBudget;
  Counters counters;
  std::unique_ptr<Solid> solid;
};

// Unpacks member `index` of `info` (read from `source`) on its own, decoding
// the solid members before it when it needs them, and checks its CRC-32.
bool ExtractMember(ByteSource& source, const ArchiveInfo& info, size_t index,
                   std::vector<uint8_t>& out, std::string* error = nullptr);

// What ArchiveFile asks for: members of an archive file by name, the first
// whose name matches. The headers are walked afresh for every request; the
// reader behind it is kept while the file is the same one (device, inode,
// size and times), so one run's requests decode a solid archive once.
class ArchiveSession {
public:
  Failure Extract(const char* archivePath, const char* member, std::unique_ptr<uint8_t[]>& data,
                  uint32_t& size, std::string* detail = nullptr);
  // True when the file at the path opens and begins like an archive we read.
  static bool Readable(const char* archivePath);
  void Clear();
  const MemberReader& Reader() const { return reader; }

private:
  struct FileIdentity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified = 0, changed = 0; // nanoseconds
    bool operator==(const FileIdentity&) const = default;
  };
  FileIdentity identity;
  MemberReader reader;
};

// A name made safe to print: control characters (C0, DEL and, in UTF-8, C1),
// and bytes that are not UTF-8, become \xNN, so no name can move the
// cursor, change the terminal or end a line.
std::string PrintableName(const std::string& name);

} // namespace rar
