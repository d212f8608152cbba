// The article's windows where the export goes beyond what the viewer shows.
// (What the viewer does show is held to its own renderer in the export tests.)
#include "authoring/article_view.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ArticleView, PagesGoOnPastTheLineTheViewerWrapsAt) {
  const std::string text = std::string(33000, '\n') + "fin";
  const auto windows = authoring::article_windows(text);
  std::size_t lines = 0;
  for (const auto& w : windows) {
    EXPECT_EQ(w.first_line, lines);
    lines += w.lines.size();
  }
  EXPECT_EQ(lines, 33001u);
  EXPECT_EQ(windows.back().lines.back().text, "fin");
}

}  // namespace
