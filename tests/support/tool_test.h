// A test of a command-line tool as a user meets it: a folder of its own for
// the files in and out (kept when the test fails, for a look), and the tool run
// there without a shell.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"

namespace support {

class ToolTest : public ::testing::Test {
 protected:
  // `program` is the tool's path; `prefix` names the test's folders.
  ToolTest(std::string program, std::string prefix)
      : program_(std::move(program)), prefix_(std::move(prefix)) {}

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fresh_dir(prefix_ + info->name());
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }

  Outcome run(const std::vector<std::string>& args) { return run_program(program_, args); }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }
  std::string at(const std::string& name) const { return path(name).string(); }

  std::filesystem::path dir_;

 private:
  std::string program_;
  std::string prefix_;
};

}  // namespace support
