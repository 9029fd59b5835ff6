// A private settings folder for tests: XDG_CONFIG_HOME points at a fresh
// temporary folder while a TempConfigHome lives.
#pragma once
#include "support/EnvOverride.h"
#include "support/TestArchive.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class TempConfigHome {
public:
  TempConfigHome() = default;
  const std::string& Folder() const { return dir.Path(); }
  std::string SettingsFile() const { return dir.Path() + "/Corvane/Nimbrel.reg"; }
  // Writes the settings file with these value lines under the key.
  void WriteSettings(const std::string& valueLines) const {
    std::string cmd = "mkdir -p '" + dir.Path() + "/Corvane'";
    if (system(cmd.c_str()) != 0)
      return;
    std::ofstream out(SettingsFile(), std::ios::binary);
    out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\Nimbrel]\n" << valueLines;
  }
  std::string ReadSettings() const {
    std::ifstream in(SettingsFile(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

private:
  TempDir dir;
  EnvOverride home{"XDG_CONFIG_HOME", dir.Path().c_str()};
};
