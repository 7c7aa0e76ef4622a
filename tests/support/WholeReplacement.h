#pragma once
// One check for every writer that saves a file in the place of another (the pictures):
// the old file stays whole until the new one is.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/Files.h"
#include "support/TestSupport.h"

namespace testsupport {

//! Checks that `save` (true when it saved to the path) replaces its file whole or not at
//! all: a save whose writing fails midway (the disk full halfway) leaves the old
//! file byte for byte and nothing beside it; a link is followed and the target's permission
//! bits kept; a read-only target is refused; a FIFO or folder is refused without waiting.
//! Where the folder takes no new file, the picture is written in place: exactly the new
//! bytes over a longer old file, and a failed write cuts nothing.
inline void ExpectWholeReplacement(const std::function<bool(const std::string& path)>& save)
{
    ScratchDir dir;
    const std::string path = dir.File("picture.bmp");
    ASSERT_TRUE(save(path));
    const std::vector<std::uint8_t> whole = ReadBytes(path);
    ASSERT_GT(whole.size(), 54u);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    platform::SetWriteLimitForTesting(static_cast<std::int64_t>(whole.size() / 2));
    const bool cut = save(path);
    platform::SetWriteLimitForTesting(-1);
    EXPECT_FALSE(cut);
    EXPECT_EQ(ReadBytes(path), whole);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"picture.bmp"});

    ASSERT_EQ(::symlink("picture.bmp", dir.File("link.bmp").c_str()), 0);
    WriteBytes(path, {1, 2, 3});
    ASSERT_TRUE(save(dir.File("link.bmp")));
    EXPECT_EQ(ReadBytes(path), whole);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::lstat(dir.File("link.bmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    WriteBytes(dir.File("read-only.bmp"), {1, 2, 3});
    ASSERT_EQ(::chmod(dir.File("read-only.bmp").c_str(), 0444), 0);
    EXPECT_FALSE(save(dir.File("read-only.bmp")));
    EXPECT_EQ(ReadBytes(dir.File("read-only.bmp")), (std::vector<std::uint8_t>{1, 2, 3}));

    ASSERT_EQ(::mkfifo(dir.File("fifo.bmp").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.File("folder.bmp").c_str(), 0700), 0);
    EXPECT_TRUE(EndsWithoutWaitingOn({dir.File("fifo.bmp")}, [&] {
        EXPECT_FALSE(save(dir.File("fifo.bmp")));
        EXPECT_FALSE(save(dir.File("folder.bmp")));
    })) << "a save waited on a FIFO";
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"fifo.bmp", "folder.bmp", "link.bmp", "picture.bmp",
                                                    "read-only.bmp"}));

    struct FolderRefusal {
        FolderRefusal() { platform::SetFolderRefusalForTesting(true); }
        ~FolderRefusal() { platform::SetFolderRefusalForTesting(false); }
    } refusal;
    const std::vector<std::uint8_t> old(whole.size() * 3, 7);
    WriteBytes(path, old);
    ASSERT_TRUE(save(path)) << "a picture in a folder that takes no new file";
    EXPECT_EQ(ReadBytes(path), whole);
    WriteBytes(path, old);
    platform::SetWriteLimitForTesting(static_cast<std::int64_t>(whole.size() / 2));
    const bool cutInPlace = save(path);
    platform::SetWriteLimitForTesting(-1);
    EXPECT_FALSE(cutInPlace);
    const std::vector<std::uint8_t> left = ReadBytes(path);
    ASSERT_EQ(left.size(), old.size()) << "a failed write in place cut the picture";
    EXPECT_TRUE(std::equal(left.begin() + std::ptrdiff_t(whole.size()), left.end(),
                           old.begin() + std::ptrdiff_t(whole.size())));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"fifo.bmp", "folder.bmp", "link.bmp", "picture.bmp",
                                                    "read-only.bmp"}));
}

}  // namespace testsupport
