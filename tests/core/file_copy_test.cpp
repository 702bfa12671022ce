/*
 * Tests copy_regular_file, which returns an error_code that is false on success. They check that
 * content and permission bits reach a new or existing target, and that a copy onto another name
 * for the same source is refused. They also check that folders and FIFOs are refused without
 * hanging, that a missing source creates nothing, and that a full disk gives the system's own
 * message. Expected errors come from os_failure_text, so the checks match each platform's wording.
 */
#include "core/os/file_copy.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <random>
#include <vector>

#include "core/os/os_error.h"
#include "test_support.h"

namespace kitbench {
namespace {

namespace fs = std::filesystem;
using testing::os_failure_text;
using testing::OsFailure;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Bytes that no shorter period repeats, more than one read buffer and kernel call take at once.
std::string random_bytes(std::size_t size) {
  // A fixed seed makes every run produce the same bytes, so a failure can be repeated.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

TEST(FileCopy, ReplacesAFileWithTheContentAndPermissionBits) {
  TempFolder temp;
  // 3 MiB plus 17 bytes spans many buffers and ends in an odd-sized partial chunk, so a dropped
  // tail shows.
  const std::string content = random_bytes(3 * 1024 * 1024 + 17);
  write_file(temp / "from", content);
  fs::permissions(temp / "from",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // An existing target covers the overwrite path; the copy to "new" below covers creating one.
  write_file(temp / "to", "an older, longer file than the copy, which must not show through");
  EXPECT_FALSE(copy_regular_file(temp / "from", temp / "to"));
  EXPECT_EQ(read_file(temp / "to"), content);
  // The target takes the source's bits, not those it had before.
  EXPECT_EQ(fs::status(temp / "to").permissions(), fs::status(temp / "from").permissions());
  EXPECT_FALSE(copy_regular_file(temp / "from", temp / "new"));
  EXPECT_EQ(read_file(temp / "new"), content);
}

TEST(FileCopy, CopyingAFileOntoItselfFailsAndKeepsIt) {
  TempFolder temp;
  write_file(temp / "db", "data");
  // Other names for the same file: the same path spelt otherwise, a hard link, and (where Wine
  // does not stand in for the system) a symbolic link.
  std::vector<fs::path> names = {temp / "." / "db", temp / "hard"};
  // A hard link is the same file under an unrelated path, so comparing paths alone cannot catch
  // it.
  fs::create_hard_link(temp / "db", temp / "hard");
#ifndef _WIN32
  fs::create_symlink(temp / "db", temp / "link");
  names.push_back(temp / "link");
#endif
  for (const fs::path& name : names) {
    EXPECT_EQ(os_error_text(copy_regular_file(temp / "db", name)),
              os_failure_text(OsFailure::file_exists))
        << name;
    // The source must survive, which fails if the target was truncated before the clash was found.
    EXPECT_EQ(read_file(temp / "db"), "data") << name;
  }
}

TEST(FileCopy, RefusesWhatIsNotARegularFileWithoutBlocking) {
  TempFolder temp;
  write_file(temp / "file", "data");
  fs::create_directory(temp / "folder");
  struct Copy {
    const char* from;
    const char* to;
  };
  std::vector<Copy> copies = {{"file", "folder"}, {"folder", "copy"}};
#ifndef _WIN32
  // Opening a FIFO blocks until its other end opens, so these cases run under a 30-second limit.
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
  copies.push_back({"file", "fifo"});
  copies.push_back({"fifo", "copy"});
#endif
  for (const Copy copy : copies) {
    std::error_code error;
#ifdef _WIN32
    error = copy_regular_file(temp / copy.from, temp / copy.to);
#else
    EXPECT_TRUE(testing::finishes_within(
        std::chrono::seconds(30), temp / "fifo",
        [&] { error = copy_regular_file(temp / copy.from, temp / copy.to); }))
        << copy.from << " to " << copy.to;
#endif
    EXPECT_EQ(os_error_text(error), os_failure_text(OsFailure::invalid_argument))
        << copy.from << " to " << copy.to;
  }
  // No refused copy may leave a "copy" file behind or put anything into the folder.
  EXPECT_FALSE(fs::exists(temp / "copy"));
  EXPECT_TRUE(fs::is_empty(temp / "folder"));
}

TEST(FileCopy, AMissingSourceFailsAndCreatesNothing) {
  TempFolder temp;
  const std::error_code error = copy_regular_file(temp / "missing", temp / "copy");
  EXPECT_TRUE(error);
  // Only the code suffix is checked, since the message before it differs between platforms.
  EXPECT_TRUE(os_error_text(error).ends_with(" (os error 2)")) << os_error_text(error);
  EXPECT_FALSE(fs::exists(temp / "copy"));
}

// A copy that fills the disk fails with the system's own words, not a generic I/O error.
TEST(FileCopy, AFullDiskReportsNoSpaceLeft) {
  TempFolder temp;
  write_file(temp / "from", random_bytes(1024 * 1024));
  fs::create_directory(temp / "small");
  // A 256 KiB file system cannot hold the 1 MiB source; the callback's result becomes the returned
  // status.
  const int status = testing::run_in_small_file_system(temp / "small", 256 * 1024, [&] {
    const std::string error =
        os_error_text(copy_regular_file(temp / "from", temp / "small" / "to"));
    if (error == "No space left on device (os error 28)") return 0;
    std::fprintf(stderr, "the copy answered \"%s\"\n", error.c_str());
    return 1;
  });
  // Without a private mount the test is reported as not runnable here instead of failing.
  if (status == testing::kNoPrivateMount) {
    KITBENCH_CANNOT_RUN_HERE("cannot mount a small file system here");
  }
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace kitbench
