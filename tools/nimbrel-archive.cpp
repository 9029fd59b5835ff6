// nimbrel-archive: looks into and makes data.sdd archives (RAR 2.0).
//
//   nimbrel-archive list ARCHIVE
//       one line per file member: name, unpacked size, packed size, method,
//       unpack version, separated by tabs; control characters in a name are
//       written as \xNN, so a name can neither reach the terminal nor make a
//       row of its own
//   nimbrel-archive cat ARCHIVE MEMBER
//       the member's bytes to standard output, found as the saver finds it
//   nimbrel-archive pack ARCHIVE DIR [--store | --solid]
//       an archive of every file under DIR, names relative to DIR with
//       backslashes, in sorted order with fixed timestamps; each member
//       compressed where that makes it smaller, or stored with --store, or
//       all compressed as one solid stream with --solid. A symbolic link to a
//       file is packed under its own path with the bytes it points to; links
//       to directories are not followed (so no name leaves DIR and a cycle of
//       links ends).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "resources/ArchiveFile.h"
#include "resources/RarReader.h"
#include "resources/RarWriter.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: nimbrel-archive list ARCHIVE\n"
                       "       nimbrel-archive cat ARCHIVE MEMBER\n"
                       "       nimbrel-archive pack ARCHIVE DIR [--store | --solid]\n");
  return 2;
}

int List(const char* path) {
  rar::FileSource source(path);
  if (!source.IsOpen()) {
    std::fprintf(stderr, "nimbrel-archive: cannot open %s\n", path);
    return 1;
  }
  rar::ArchiveInfo info;
  if (!rar::ReadArchiveInfo(source, info)) {
    std::fprintf(stderr, "nimbrel-archive: %s: %s\n", path, info.error.c_str());
    return 1;
  }
  for (const rar::MemberInfo& m : info.members) {
    std::printf("%s\t%llu\t%llu\t0x%02x\t%d\n", rar::PrintableName(m.name).c_str(),
                static_cast<unsigned long long>(m.unpackedSize),
                static_cast<unsigned long long>(m.packedSize), m.method, m.unpackVersion);
  }
  if (!info.complete) {
    std::fprintf(stderr, "nimbrel-archive: %s: %s\n", path, info.error.c_str());
    return 1;
  }
  return 0;
}

int Cat(const char* path, const char* member) {
  ArchiveFile file;
  std::string why;
  if (!file.OpenFrom(path, member, &why)) {
    std::fprintf(stderr, "nimbrel-archive: %s: %s: %s\n", path, rar::PrintableName(member).c_str(),
                 why.c_str());
    return 1;
  }
  bool ok = file.size == 0 || std::fwrite(file.data, 1, file.size, stdout) == file.size;
  ok = std::fflush(stdout) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "nimbrel-archive: cannot write the member\n");
    return 1;
  }
  return 0;
}

int Pack(const char* path, const char* dir, const RarWriteOptions& options) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::fprintf(stderr, "nimbrel-archive: %s is not a directory\n", dir);
    return 1;
  }
  // Names are the paths under DIR as the walk finds them: a link is named by
  // where it lies, never by where it points. Directory links are not entered.
  std::vector<std::string> names;
  fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (it->is_symlink(typeError) && it->is_directory(typeError)) {
      std::fprintf(stderr, "nimbrel-archive: not following the directory link %s\n",
                   rar::PrintableName(it->path().string()).c_str());
      continue;
    }
    if (!it->is_regular_file(typeError)) // follows a link to a file; a broken one is left out
      continue;
    std::string name = it->path().lexically_relative(dir).generic_string();
    if (name.empty() || name == "." || name.rfind("../", 0) == 0)
      continue;
    std::replace(name.begin(), name.end(), '/', '\\');
    names.push_back(name);
  }
  if (ec) {
    std::fprintf(stderr, "nimbrel-archive: cannot read %s: %s\n", dir, ec.message().c_str());
    return 1;
  }
  std::sort(names.begin(), names.end());
  std::vector<RarInputMember> members;
  for (const std::string& name : names) {
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::ifstream in(fs::path(dir) / relative, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "nimbrel-archive: cannot read %s\n",
                   rar::PrintableName(relative).c_str());
      return 1;
    }
    RarInputMember m;
    m.name = name;
    m.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    members.push_back(std::move(m));
  }
  if (!WriteRarArchive(path, members, options)) {
    std::fprintf(stderr, "nimbrel-archive: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "list") == 0)
    return List(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "cat") == 0)
    return Cat(argv[2], argv[3]);
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "pack") == 0) {
    RarWriteOptions options;
    if (argc == 5) {
      if (std::strcmp(argv[4], "--store") == 0)
        options.storeOnly = true;
      else if (std::strcmp(argv[4], "--solid") == 0)
        options.solid = true;
      else
        return Usage();
    }
    return Pack(argv[2], argv[3], options);
  }
  return Usage();
}
