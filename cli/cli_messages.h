#pragma once

#include <string>

// The tool's lines on standard error. Each is one line: control characters in a name or value
// are shown escaped.

inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

// "error: <message>"; returns kExitFileError.
int FileError(const std::string& message);
// "error: <path>: <reason>", `path` as the user gave it, bytes and all.
int FileError(const std::string& path, const std::string& reason);
// "clustrova-cli: <message> (see --help)"; returns kExitUsage.
int UsageError(const std::string& message);
