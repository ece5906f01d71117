#pragma once
// Whole small text files the start-up reads (the configuration, a save to
// continue from), with the system's reason on failure.

#include <filesystem>
#include <string>

#include "base/error.hpp"

namespace kq::text_file {

// The file's bytes. A failure's message is the system's reason alone ("No
// such file or directory", "Is a directory"); the caller names the file.
Result<std::string> read(const std::filesystem::path& path);

// Replaces the file with `text`. A failure's message is the system's reason.
Status write(const std::filesystem::path& path, const std::string& text);

}  // namespace kq::text_file
