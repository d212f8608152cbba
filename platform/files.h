// How DOS file names reach the host's files.
#pragma once

#include <string>

namespace pc {

// The issue file's own name, and where --file says it really is.
constexpr const char* kIssueFileName = "QUIRVAN1.DAT";
void set_issue_path(const std::string& path);

// The issue file as the host names it, once the viewer has opened it or
// tried to: where it is, and why it could not be opened (0 when it was).
std::string issue_file_path();
int issue_open_error();

}  // namespace pc
