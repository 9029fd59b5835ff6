// An environment variable set (or, with no value, unset) for a test while an
// EnvOverride lives; its old value, or its absence, comes back afterwards.
#pragma once
#include <cstdlib>
#include <string>

class EnvOverride {
public:
  EnvOverride(const char* name, const char* value) : name(name) {
    const char* old = getenv(name);
    hadOld = old != nullptr;
    if (old)
      oldValue = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvOverride() {
    if (hadOld)
      setenv(name.c_str(), oldValue.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

private:
  std::string name;
  bool hadOld = false;
  std::string oldValue;
};
