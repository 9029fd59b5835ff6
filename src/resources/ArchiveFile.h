// One member of the data archive data.sdd, read whole into memory, with a
// cursor for reading it front to back and the script line reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/RarReader.h"

// The archive every member comes from, relative to the current directory.
constexpr const char* ArchiveFileName = "data.sdd";

class ArchiveFile {
public:
  ArchiveFile() = default;
  // A holder of a copy of these bytes, as if the member had been opened:
  // for tests, and for bytes that come from elsewhere. Empty when the copy
  // cannot be made (more than 4 GiB, or out of memory).
  ArchiveFile(const char* member, const void* bytes, size_t count);
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  virtual ~ArchiveFile();

  // Reads the member (backslash or slash, any case; the first match) of
  // data.sdd in the current directory into memory, after copying its name
  // into memberName. False, with nothing held, when the archive or member is
  // missing, damaged, encrypted or of a method we do not read; a holder left
  // empty reads as an empty member. A failure is noted in ArchiveAccess and,
  // unless it is told otherwise, said in one line on stderr.
  bool Open(const char* member);
  // Open for a member the data may leave out: when the archive has no member
  // of that name this is false with nothing noted or said; any other failure
  // is noted and said as by Open.
  bool OpenIfPresent(const char* member);
  // Same, from an archive at the given path, noting and saying nothing (tools
  // and tests); with `why` given, the reason of a failure is stored there.
  bool OpenFrom(const char* archivePath, const char* member, std::string* why = nullptr);
  // What the holder holds becomes a copy of these bytes under that name, as
  // the constructor above; false (and empty) when the copy cannot be made.
  bool Hold(const char* member, const void* bytes, size_t count);
  void Close();

  // True once a read has gone past the last byte (cursor > size).
  bool AtEnd() const { return cursor > size; }
  // Copies n bytes at the cursor (bytes past the member are not copied: the
  // destination keeps what it had there) and advances the cursor by n (it
  // stops at the largest value rather than wrap around).
  void Read(void* destination, uint32_t n);
  // Read, unless AtEnd.
  void ReadChecked(void* destination, uint32_t n);
  // origin 0: from the start, 1: from the cursor, 2: back from the end.
  void Seek(int32_t offset, int origin);
  // Next line into a buffer of LineBufferSize bytes: leading spaces, the
  // line feed and carriage returns dropped, cut at LineBufferSize - 1
  // characters (the rest of a longer line is skipped). True when a line feed
  // ended it; false at the end of the member. See ArchiveFile.cpp.
  bool ReadLine(char* line);

  static constexpr int LineBufferSize = 128;

  char memberName[100] = {};
  uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t cursor = 0;

private:
  // Open and OpenIfPresent: the archive's member, a failure noted and said
  // (a missing member only when it counts as one).
  bool OpenNoting(const char* member, bool missingIsFailure);
  rar::Failure Load(const char* archivePath, const char* member, std::string* why);
};

// A member that could not be had, as the program asked for it.
struct ArchiveFailure {
  char member[100];
  char reason[80];
};

// What the program keeps of data.sdd from one request to the next, in one
// instance (ArchiveAccess): the reader of one run, which decodes a solid
// archive once and keeps the solid members it passes (see rar::MemberReader);
// the members that could not be had; and whether that is said on stderr.
// Tests start from a clean record with ArchiveAccess = {}.
struct ArchiveAccessRecord {
  static constexpr size_t MaxRecordedFailures = 256;

  rar::ArchiveSession session;
  uint32_t failureCount = 0;            // every failed Open, every unusable member
  std::vector<ArchiveFailure> failures; // the first MaxRecordedFailures of them
  bool reportFailures = true;           // one line on stderr per failure
  std::string missingFolder;            // the folder last said to have no readable data.sdd
};
extern ArchiveAccessRecord ArchiveAccess;

// Notes a member that was had but cannot be used (a picture that does not
// decode) as a failed member, and says so on stderr as those are said.
void NoteUnusableMember(const char* member, const char* reason);

// True when data.sdd in the current directory can be opened and begins like
// an archive we read. Without it every member fails; the one line that says
// so stands for them all, and callers may skip what would only fail again.
bool ArchiveAvailable();

// Frees what the reader keeps for later requests (the decoder's window and
// the solid members kept): for when loading is over. Later requests still
// work, from the start of their stream.
void ReleaseArchiveCache();
