/*
 * Exercises the atomic file writer by swapping the system calls it goes through. file_layer()
 * hands out one shared, mutable table of calls. Tests replace entries with recorders or failing
 * stubs, some of which forward to a separate FileLayer::system() copy, then inspect the file's
 * content and the names left in the folder. Since the table outlives a test, the fixture restores
 * it afterwards.
 */
#include "core/paths.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

// An fsync stub receives only a descriptor, so this is how it tells a folder sync from a file
// sync. A failed fstat counts as not a folder.
bool is_folder(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

class AtomicWriteTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends the test early. Without it, stubs holding references to a
  // finished test's locals would stay installed.
  void TearDown() override { file_layer() = FileLayer::system(); }
  std::string content() const {
    std::string s;
    return read_text_file(path, s) ? s : "<missing>";
  }
  // Lists whatever is in the folder, in no particular order, so a leftover temporary file shows up
  // as an extra name.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(temp.path)) out.push_back(e.path().filename().string());
    return out;
  }
  // Must stay declared before dir and path, whose initialisers read it.
  testing::TempDir temp;
  const std::string dir = temp.path.string();
  const std::string path = temp.file("save.json");
};

TEST_F(AtomicWriteTest, TheDataReachesTheDiskBeforeTheRenameAndTheFolderAfterIt) {
  std::vector<std::string> steps;
  // The recorders forward to this copy. Calling fl.write from its own replacement would recurse
  // without end.
  FileLayer real = FileLayer::system();
  FileLayer& fl = file_layer();
  fl.write = [&](int fd, const void* d, size_t n) {
    steps.push_back("write");
    return real.write(fd, d, n);
  };
  fl.fsync = [&](int fd) {
    steps.push_back(is_folder(fd) ? "sync folder" : "sync file");
    return real.fsync(fd);
  };
  fl.rename = [&](const char* a, const char* b) {
    steps.push_back("rename");
    return real.rename(a, b);
  };
  ASSERT_TRUE(write_text_file_atomic(path, "old"));
  // Drops the steps of the first write, so the list describes replacing an existing file.
  steps.clear();
  ASSERT_TRUE(write_text_file_atomic(path, "new"));
  // Syncing the file first keeps a crash from leaving the final name on unwritten data. Syncing
  // the folder afterwards makes the rename itself durable.
  EXPECT_EQ(steps, (std::vector<std::string>{"write", "sync file", "rename", "sync folder"}));
  EXPECT_EQ(content(), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"save.json"});
}

TEST_F(AtomicWriteTest, AnyFailedStepLeavesTheOldFileWholeAndNoTemporaryFile) {
  struct Case {
    const char* step;
    std::function<void(FileLayer&)> break_it;
  };
  FileLayer real = FileLayer::system();
  const std::vector<Case> cases = {
      {"open", [](FileLayer& fl) { fl.open = [](const char*, int, mode_t) { errno = EACCES; return -1; }; }},
      {"write", [](FileLayer& fl) { fl.write = [](int, const void*, size_t) -> ssize_t { errno = ENOSPC; return -1; }; }},
      // Half the bytes go down, then the disk is full.
      {"short write",
       [real](FileLayer& fl) {
         // Shared so that the count outlives break_it and is common to all copies of the stub. If
         // the 27 bytes arrive in one call, 13 are written, and the call for the rest fails.
         auto calls = std::make_shared<int>(0);
         fl.write = [real, calls](int fd, const void* d, size_t n) -> ssize_t {
           if ((*calls)++ > 0) {
             errno = ENOSPC;
             return -1;
           }
           return real.write(fd, d, n / 2);
         };
       }},
      {"sync", [](FileLayer& fl) { fl.fsync = [](int) { errno = EIO; return -1; }; }},
      {"close",
       [real](FileLayer& fl) {
         fl.close = [real](int fd) {
           // Really closes the descriptor before reporting the error, so the test leaks none.
           real.close(fd);
           errno = EIO;
           return -1;
         };
       }},
      {"rename", [](FileLayer& fl) { fl.rename = [](const char*, const char*) { errno = EXDEV; return -1; }; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    file_layer() = FileLayer::system();
    ASSERT_TRUE(write_text_file_atomic(path, "the old save, whole"));
    c.break_it(file_layer());
    EXPECT_FALSE(write_text_file_atomic(path, "a new save that never lands"));
    // The real calls return before the checks, so these see the true state of the folder.
    file_layer() = FileLayer::system();
    EXPECT_EQ(content(), "the old save, whole");
    EXPECT_EQ(names(), std::vector<std::string>{"save.json"});
  }
}

TEST_F(AtomicWriteTest, SecretsAreOwnerOnlyNoPlantedLinkIsFollowedAndAnUnsyncableFolderIsNoFailure) {
  ASSERT_TRUE(write_text_file_atomic(path, "secret", FileAccess::owner_only));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Something left at the temporary name (here a link to another file) is replaced, never
  // written through.
  const std::string other = (fs::path(dir) / "other.txt").string();
  ASSERT_TRUE(write_text_file_atomic(other, "untouched"));
  // This name has to match the one the writer picks. If that scheme changes, the link is never met
  // and the test passes without proving anything.
  fs::create_symlink(other, path + ".tmp-" + std::to_string(::getpid()));
  ASSERT_TRUE(write_text_file_atomic(path, "second"));
  std::string kept;
  ASSERT_TRUE(read_text_file(other, kept));
  EXPECT_EQ(kept, "untouched");
  EXPECT_EQ(content(), "second");

  // Some file systems refuse to sync a folder; the file is in place all the same.
  FileLayer real = FileLayer::system();
  // Only the folder sync fails here. A failed sync of the file itself must still fail the write,
  // as the "sync" case above demands.
  file_layer().fsync = [real](int fd) {
    if (is_folder(fd)) {
      errno = EINVAL;
      return -1;
    }
    return real.fsync(fd);
  };
  EXPECT_TRUE(write_text_file_atomic(path, "third"));
  EXPECT_EQ(content(), "third");
  // A missing folder is made.
  const std::string deeper = (fs::path(dir) / "a" / "b" / "c.txt").string();
  EXPECT_TRUE(write_text_file_atomic(deeper, "x"));
  EXPECT_TRUE(fs::exists(deeper));
}

}  // namespace
}  // namespace tw
