// The window's title: the program's name, and for a few seconds after one of
// the window's own keys what it did ("volume 80", where a screenshot went);
// while something lasts (a recording) it says so after the name.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace pc::window {

constexpr const char* kTitle = "QUIRVAN";

class TitleMessages {
 public:
  // "QUIRVAN - message"; nothing for an empty one.
  void say(SDL_Window* window, const std::string& message, std::uint64_t now);
  // Back to the name once the message has had its time.
  void end_if_due(SDL_Window* window, std::uint64_t now);
  // "QUIRVAN - words" whenever no message shows; "" for the name alone.
  void set_standing(SDL_Window* window, const std::string& words);
  // When the title goes back to the name; 0 while it shows only the name.
  std::uint64_t until() const { return until_; }

 private:
  std::string standing() const;

  std::uint64_t until_ = 0;
  std::string standing_;
};

}  // namespace pc::window
