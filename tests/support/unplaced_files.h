// What a running process is writing in a folder without a name there yet:
// a text it will link into place once it is whole.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builder/document_builder.h"

namespace exqrv::build {

// The contents of the files pid holds open in folder that have no name
// (made without one, or removed since). Their entries in /proc read
// "<folder>/#<inode> (deleted)".
inline std::vector<std::string> UnplacedFiles(pid_t pid, const std::string& folder) {
  std::error_code error;
  const std::string prefix = std::filesystem::canonical(folder, error).string() + "/";
  const std::string suffix = " (deleted)";
  std::vector<std::string> contents;
  const std::filesystem::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (error || !target.starts_with(prefix) || !target.ends_with(suffix)) continue;
    if (target.find('/', prefix.size()) != std::string::npos) continue;
    contents.push_back(ReadFileBytes(entry.path().string()));
  }
  return contents;
}

}  // namespace exqrv::build
