// Windows tells no close: a command file written in place counts as complete
// once it can be opened without sharing writing, in a folder with a Greek
// name as the shops have them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/folder_watch.h"
#include "platform/fs.h"
#include "platform/utf_win32.h"
#include "support/folder_watch_wait.h"
#include "win_temp_dir.h"

namespace danvore::platform {
namespace {

using danvore::test::WaitForState;
using danvore::testing::TWinTempDir;

// A point-of-sale program writing a file in place, sharing reading only.
class TWriter {
 public:
  // The handle is opened for writing with read-only sharing, so nobody else can open the file for
  // writing while it is held. CREATE_ALWAYS creates the file or truncates it. On failure the
  // handle is INVALID_HANDLE_VALUE, which Valid reports.
  explicit TWriter(const std::string& path)
      : FHandle(CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~TWriter() { Close(); }
  // Copying is deleted so that exactly one object closes the handle.
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;

  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
  void Write(const std::string& text) {
    DWORD written = 0;
    // Each call writes at the handle's current position, so consecutive calls build up one file.
    WriteFile(FHandle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  void Close() {
    if (Valid()) CloseHandle(FHandle);
    // Resetting the handle makes a second Close, such as the destructor's after an explicit Close,
    // do nothing.
    FHandle = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE FHandle;
};

// While the writer holds the file, the watch must report it as writing and CheckReadable must say
// it is in use. A further write keeps that state. Only closing the handle makes the file complete
// and readable.
TEST(WindowsWriteProbeTest, FileWrittenInPlaceIsCompleteOnceItsWriterCloses) {
  TWinTempDir temp;
  const std::string folder = temp / "Παραγγελίες";
  ASSERT_TRUE(ForceDirectories(folder));
  TFolderWatch watch;
  // Some file systems give no change notifications; the test is skipped there rather than failed.
  if (!watch.Start(folder, "*.txt")) GTEST_SKIP() << "no change notifications here";
  const std::string path = folder + "\\Απόδειξη 1.txt";
  TWriter writer(path);
  ASSERT_TRUE(writer.Valid());
  writer.Write("SL/A/1/1/1,00\r\n");
  ASSERT_TRUE(WaitForState(watch, "Απόδειξη 1.txt", wsWriting));
  std::string cause;
  EXPECT_EQ(CheckReadable(path, cause), ocInUse);
  writer.Write("CR/1/1,00\r\n");
  EXPECT_EQ(watch.StateOf("Απόδειξη 1.txt"), wsWriting);
  writer.Close();
  EXPECT_TRUE(WaitForState(watch, "Απόδειξη 1.txt", wsComplete));
  EXPECT_EQ(CheckReadable(path, cause), ocReadable);
}

TEST(WindowsWriteProbeTest, RenamedInIsCompleteAndAMissingFileIsRefused) {
  TWinTempDir temp;
  TFolderWatch watch;
  if (!watch.Start(temp.Path(), "*.txt")) GTEST_SKIP() << "no change notifications here";
  // Written under a name the "*.txt" pattern does not match, then renamed so that it appears whole
  // under a matching name.
  ASSERT_TRUE(WriteFileAtomic(temp / "R001.tmp", "QQ\r\n"));
  ASSERT_TRUE(
      MoveFileW(Utf8ToWide(temp / "R001.tmp").c_str(), Utf8ToWide(temp / "R001.txt").c_str()));
  EXPECT_TRUE(WaitForState(watch, "R001.txt", wsComplete));
  std::string cause;
  // A file that does not exist is refused outright, not reported as in use, and the cause text
  // says why.
  EXPECT_EQ(CheckReadable(temp / "missing.txt", cause), ocRefused);
  EXPECT_FALSE(cause.empty());
}

}  // namespace
}  // namespace danvore::platform
