// The headless runner's script: one command a line, '#' starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc::headless {

struct Command {
  enum class Kind { key, ticks, shot, state };
  Kind kind = Kind::key;
  std::vector<std::uint8_t> bytes;  // key: what enters the keyboard buffer
  std::uint64_t count = 0;          // ticks
  std::string path;                 // shot, state
  int line = 0;
};

struct Script {
  std::string name;  // the file, for messages
  std::vector<Command> commands;
};

struct ParsedScript {
  Script script;
  std::string error;  // "FILE:LINE: message" for the first fault; empty when good
};

ParsedScript parse_script(const std::string& text, const std::string& name);
ParsedScript load_script(const std::string& path);

// The bytes one key name stands for; empty when it names no key.
std::vector<std::uint8_t> key_bytes(const std::string& name);

}  // namespace pc::headless
