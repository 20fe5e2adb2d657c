/*
 * Formats the tool's standard-error lines and returns the matching exit status. Each public helper
 * builds its message and passes it to one private printer, which escapes control characters and
 * ends the line.
 */
#include "cli_messages.h"

#include "cli_report.h"

#include <cstdio>

namespace {

void PrintMessage(const char* prefix, const std::string& message, const char* suffix) {
    std::fprintf(stderr, "%s%s%s\n", prefix, EscapeControlCharacters(message).c_str(), suffix);
}

} // namespace

int FileError(const std::string& message) {
    PrintMessage("error: ", message, "");
    return kExitFileError;
}

int FileError(const std::string& path, const std::string& reason) {
    return FileError(path + ": " + reason);
}

int UsageError(const std::string& message) {
    PrintMessage("clustrova-cli: ", message, " (see --help)");
    return kExitUsage;
}
