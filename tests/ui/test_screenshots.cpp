// The pictures of the desktop windows, taken under Xvfb by the program that
// makes the README's screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "ui_test_support.h"

namespace danvore::ui {
namespace {

namespace fs = std::filesystem;

// Width and height from a PNG file's header; 0 x 0 when it is no PNG.
std::pair<int, int> PngSize(const std::string& path) {
  const std::string bytes = uitest::ReadText(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  const auto word = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
      value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
  };
  return {word(16), word(20)};
}

TEST(ScreenshotTest, WindowsArePicturedAtTheirSizesUnderXvfb) {
  ASSERT_TRUE(fs::exists("/usr/bin/xvfb-run")) << "scripts/deps.sh installs the xvfb package";
  uitest::TTempDir out;
  // On the X server, not on the offscreen platform of the other tests.
  const std::string command =
      "QT_QPA_PLATFORM=xcb timeout 300 xvfb-run -a -s '-screen 0 1280x800x24' '" +
      std::string(DANVORE_BINARY_DIR) + "/tests/danvore-ui-shots' '" + out.Path() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    output += buffer;
  const int status = ::pclose(pipe);
  ASSERT_EQ(status, 0) << output;

  // "<file> <width>x<height>", the size of the window pictured.
  std::map<std::string, std::pair<int, int>> reported;
  std::istringstream lines(output);
  std::string name;
  std::string size;
  while (lines >> name) {
    if (name.rfind("screenshot-", 0) != 0 || !(lines >> size)) continue;
    const std::size_t x = size.find('x');
    reported[name] = {std::stoi(size.substr(0, x)), std::stoi(size.substr(x + 1))};
  }
  const char* const pictures[] = {"screenshot-main.png", "screenshot-manual-operation.png",
                                  "screenshot-transfer-dialog.png"};
  for (const char* picture : pictures) {
    SCOPED_TRACE(picture);
    ASSERT_EQ(reported.count(picture), 1u) << output;
    EXPECT_EQ(PngSize(out.Path(picture)), reported[picture]);
  }
  EXPECT_GE(reported["screenshot-main.png"].first, 856);
  EXPECT_GE(reported["screenshot-main.png"].second, 521);
  EXPECT_EQ(reported["screenshot-transfer-dialog.png"], std::make_pair(424, 157));
}

}  // namespace
}  // namespace danvore::ui
