#pragma once

#include <string>

// A message as what() gives it: a C string, so it ends at a NUL the text may hold.
inline std::string cString(const std::string& s) { return s.substr(0, s.find('\0')); }
