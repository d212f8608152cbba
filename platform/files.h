// How DOS file names reach the host's files.
#pragma once

#include <string>

namespace pc {

// The issue file's own name, and where --file says it really is.
constexpr const char* kIssueFileName = "QUIRVAN1.DAT";
void set_issue_path(const std::string& path);

}  // namespace pc
