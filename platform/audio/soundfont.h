// Where the General MIDI SoundFont comes from.
#pragma once

#include <string>
#include <vector>

namespace audio {

// The directories searched after the system's default SoundFont, in order:
// each XDG data dir with soundfonts/, sounds/sf2/ and sounds/sf3/.
std::vector<std::string> soundfont_dirs(const char* xdg_data_home, const char* xdg_data_dirs,
                                        const char* home);
// The first of `files` that exists, else the first *.sf2 or *.sf3 (by name)
// in the first of `dirs` that holds one. Empty: none.
std::string first_soundfont(const std::vector<std::string>& files,
                            const std::vector<std::string>& dirs);
// The SoundFont to load: the named one, else the first that exists of the
// system default and the XDG dirs (first *.sf2 or *.sf3 by name). Empty: none.
std::string find_soundfont(const std::string& named);

}  // namespace audio
