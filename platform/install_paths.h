// Where an installed viewer finds what was installed beside it.
#pragma once

#include <string>

namespace pc {

// The sample issue installed with the program (share/quirvan/ beside its
// bin/), or "" when this program was not installed with one.
std::string installed_sample_issue();

}  // namespace pc
