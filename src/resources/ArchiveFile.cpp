// ArchiveFile: one member of data.sdd in memory, and its script line reader.
#include "resources/ArchiveFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

ArchiveAccessRecord ArchiveAccess;

namespace {

void CopyName(char* to, size_t capacity, const char* from) {
  std::snprintf(to, capacity, "%s", from ? from : "");
}

// The current directory, for saying where data.sdd was looked for.
std::string CurrentFolder() {
  char folder[4096];
  if (!getcwd(folder, sizeof folder))
    return ".";
  return folder;
}

// Counts a failed member and keeps it in the record.
void RecordFailure(const char* member, const char* reason) {
  ArchiveAccessRecord& access = ArchiveAccess;
  access.failureCount++;
  if (access.failures.size() < ArchiveAccessRecord::MaxRecordedFailures) {
    ArchiveFailure noted;
    CopyName(noted.member, sizeof noted.member, member);
    CopyName(noted.reason, sizeof noted.reason, reason);
    access.failures.push_back(noted);
  }
}

// Notes a failed Open and says so: one line per member, except that an
// archive that is missing or unreadable is said once for its folder.
void NoteFailure(const char* member, rar::Failure failure, const std::string& detail) {
  const bool noArchive = failure == rar::Failure::NoArchive || failure == rar::Failure::NotArchive;
  char reason[sizeof(ArchiveFailure::reason)];
  if (failure == rar::Failure::Unsupported || failure == rar::Failure::Damaged ||
      failure == rar::Failure::NotArchive)
    std::snprintf(reason, sizeof reason, "%s (%s)", rar::FailureText(failure), detail.c_str());
  else
    CopyName(reason, sizeof reason, rar::FailureText(failure));
  if (!noArchive) {
    NoteUnusableMember(member, reason);
    return;
  }
  RecordFailure(member, reason);
  ArchiveAccessRecord& access = ArchiveAccess;
  if (!access.reportFailures)
    return;
  std::string folder = CurrentFolder();
  if (folder == access.missingFolder)
    return;
  access.missingFolder = folder;
  if (failure == rar::Failure::NoArchive)
    std::fprintf(stderr, "nimbrel: no %s in %s: there is nothing to show\n", ArchiveFileName,
                 rar::PrintableName(folder).c_str());
  else
    std::fprintf(stderr, "nimbrel: %s in %s cannot be read: %s\n", ArchiveFileName,
                 rar::PrintableName(folder).c_str(), detail.c_str());
}

} // namespace

void NoteUnusableMember(const char* member, const char* reason) {
  RecordFailure(member, reason);
  if (ArchiveAccess.reportFailures)
    std::fprintf(stderr, "nimbrel: %s: %s: %s\n", ArchiveFileName,
                 rar::PrintableName(member ? member : "").c_str(), reason);
}

bool ArchiveAvailable() { return rar::ArchiveSession::Readable(ArchiveFileName); }

void ReleaseArchiveCache() { ArchiveAccess.session.Clear(); }

ArchiveFile::ArchiveFile(const char* member, const void* bytes, size_t count) {
  Hold(member, bytes, count);
}

ArchiveFile::~ArchiveFile() { Close(); }

bool ArchiveFile::Hold(const char* member, const void* bytes, size_t count) {
  Close();
  CopyName(memberName, sizeof memberName, member);
  if (count > 0xffffffffu || (count > 0 && !bytes))
    return false;
  uint8_t* block = new (std::nothrow) uint8_t[count ? count : 1];
  if (!block)
    return false;
  if (count)
    std::memcpy(block, bytes, count);
  data = block;
  size = uint32_t(count);
  return true;
}

bool ArchiveFile::Open(const char* member) { return OpenNoting(member, true); }

bool ArchiveFile::OpenIfPresent(const char* member) { return OpenNoting(member, false); }

bool ArchiveFile::OpenNoting(const char* member, bool missingIsFailure) {
  std::string why;
  rar::Failure failure = Load(ArchiveFileName, member, &why);
  if (failure != rar::Failure::None && (missingIsFailure || failure != rar::Failure::Missing))
    NoteFailure(member, failure, why);
  return failure == rar::Failure::None;
}

bool ArchiveFile::OpenFrom(const char* archivePath, const char* member, std::string* why) {
  return Load(archivePath, member, why) == rar::Failure::None;
}

rar::Failure ArchiveFile::Load(const char* archivePath, const char* member, std::string* why) {
  // The callers Close before reusing a holder; a holder that still holds a
  // member frees it rather than leak it.
  Close();
  if (!member)
    member = "";
  CopyName(memberName, sizeof memberName, member);
  if (!archivePath) {
    if (why)
      *why = "no archive";
    return rar::Failure::NoArchive;
  }
  std::unique_ptr<uint8_t[]> block;
  uint32_t length = 0;
  rar::Failure failure = ArchiveAccess.session.Extract(archivePath, member, block, length, why);
  if (failure != rar::Failure::None)
    return failure;
  data = block.release();
  size = length;
  return failure;
}

void ArchiveFile::Close() {
  delete[] data;
  data = nullptr;
  size = 0;
  cursor = 0;
}

void ArchiveFile::Read(void* destination, uint32_t n) {
  if (cursor < size && n > 0) {
    uint32_t available = size - cursor;
    uint32_t count = n < available ? n : available;
    std::memcpy(destination, data + cursor, count);
  }
  // The cursor moves by n even past the end; it stops at the largest value
  // rather than wrap around to the start.
  uint64_t moved = uint64_t(cursor) + n;
  cursor = moved > 0xffffffffu ? 0xffffffffu : uint32_t(moved);
}

void ArchiveFile::ReadChecked(void* destination, uint32_t n) {
  if (!AtEnd())
    Read(destination, n);
}

void ArchiveFile::Seek(int32_t offset, int origin) {
  switch (origin) {
  case 0:
    cursor = uint32_t(offset);
    break;
  case 1:
    cursor += uint32_t(offset);
    break;
  case 2:
    cursor = size - uint32_t(offset);
    break;
  default:
    break;
  }
}

// The next line, without its line feed and carriage returns and
// without the spaces that begin it, into a buffer of LineBufferSize bytes.
// True when a line feed ended the line, false when the member ran out first
// (then every further call gives the empty string and false). A line longer
// than LineBufferSize - 1 characters is cut there; the rest of it is read and
// dropped, so the next call starts at the next line.
bool ArchiveFile::ReadLine(char* line) {
  int length = 0;
  line[0] = 0;
  char c = 0;
  Read(&c, 1);
  while (c == ' ' && !AtEnd())
    Read(&c, 1);
  while (c != '\n' && !AtEnd()) {
    if (c != '\r' && length < LineBufferSize - 1)
      line[length++] = c;
    Read(&c, 1);
  }
  line[length] = 0;
  return !AtEnd();
}
