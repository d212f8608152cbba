// What `quirvan-issue check` would say first of an issue file, for the line
// the viewer ends a failed run with.
#pragma once

#include <string>

namespace app {

// The first fault of the issue file at `path`, in words; "" for none or when
// it cannot be read.
std::string first_issue_fault(const std::string& path);

}  // namespace app
