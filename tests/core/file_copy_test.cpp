#include "core/relocation/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "core/errors/os_error.h"
#include "core/files/file_descriptor.h"
#include "test_support.h"

namespace kitbench {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Bytes that no shorter period repeats, more than one read buffer and kernel call take at once.
std::string random_bytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

TEST(FileCopy, ReplacesAFileWithTheContentAndPermissionBits) {
  TempFolder temp;
  const std::string content = random_bytes(3 * 1024 * 1024 + 17);
  write_file(temp / "from", content);
  fs::permissions(temp / "from",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  write_file(temp / "to", "an older, longer file than the copy, which must not show through");
  EXPECT_FALSE(copy_regular_file(temp / "from", temp / "to"));
  EXPECT_EQ(read_file(temp / "to"), content);
  EXPECT_EQ(fs::status(temp / "to").permissions(), fs::status(temp / "from").permissions());
  EXPECT_FALSE(copy_regular_file(temp / "from", temp / "new"));
  EXPECT_EQ(read_file(temp / "new"), content);
}

TEST(FileCopy, CopyingAFileOntoItselfFailsAndKeepsIt) {
  TempFolder temp;
  write_file(temp / "db", "data");
  fs::create_symlink(temp / "db", temp / "link");
  EXPECT_EQ(os_error_text(copy_regular_file(temp / "db", temp / "link")),
            "File exists (os error 17)");
  EXPECT_EQ(read_file(temp / "db"), "data");
}

TEST(FileCopy, RefusesWhatIsNotARegularFileWithoutBlocking) {
  TempFolder temp;
  write_file(temp / "file", "data");
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
  fs::create_directory(temp / "folder");
  struct Copy {
    const char* from;
    const char* to;
  };
  for (const Copy copy : {Copy{"file", "fifo"}, Copy{"fifo", "copy"}, Copy{"file", "folder"},
                          Copy{"folder", "copy"}}) {
    std::error_code error;
    EXPECT_TRUE(testing::finishes_within(
        std::chrono::seconds(30), temp / "fifo",
        [&] { error = copy_regular_file(temp / copy.from, temp / copy.to); }))
        << copy.from << " to " << copy.to;
    EXPECT_EQ(os_error_text(error), "Invalid argument (os error 22)")
        << copy.from << " to " << copy.to;
  }
  EXPECT_FALSE(fs::exists(temp / "copy"));
}

TEST(FileCopy, AFullDeviceReportsNoSpaceLeft) {
  TempFolder temp;
  write_file(temp / "from", random_bytes(1024 * 1024));
  const FileDescriptor in(::open((temp / "from").c_str(), O_RDONLY | O_CLOEXEC));
  const FileDescriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(in && full);
  EXPECT_EQ(os_error_text(copy_file_contents(in.get(), full.get())),
            "No space left on device (os error 28)");
}

}  // namespace
}  // namespace kitbench
