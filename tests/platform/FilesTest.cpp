#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Files.h"
#include "support/TestSupport.h"

using platform::File;

TEST(File, WritesReadsSeeksAndReportsShortReads)
{
    testsupport::ScratchDir dir;
    const std::string path = dir.File("a.bin");
    {
        File f(path, File::Mode::CreateReplace);
        ASSERT_TRUE(f.IsOpen());
        ASSERT_TRUE(f.Write("abcdef", 6));
    }
    File f(path, File::Mode::Read);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.Size(), 6);
    char buf[8] = {};
    ASSERT_TRUE(f.Seek(2));
    EXPECT_EQ(f.Read(buf, 8), 4);  // only four bytes remain
    EXPECT_EQ(std::string(buf, 4), "cdef");
    EXPECT_FALSE(f.ReadExact(buf, 1));
    EXPECT_FALSE(f.Seek(-1));
}

TEST(File, OpenForReadingNeedsAnExistingFileAndCreateNewIsExclusive)
{
    testsupport::ScratchDir dir;
    File missing;
    EXPECT_FALSE(missing.Open(dir.File("none"), File::Mode::Read));
    EXPECT_FALSE(missing.Open(dir.Path(), File::Mode::Read));  // a folder is no file
    File first;
    EXPECT_TRUE(first.Open(dir.File("x"), File::Mode::CreateNew));
    File second;
    EXPECT_FALSE(second.Open(dir.File("x"), File::Mode::CreateNew));
    // Replacing truncates.
    testsupport::WriteBytes(dir.File("y"), {1, 2, 3});
    File replace(dir.File("y"), File::Mode::CreateReplace);
    EXPECT_EQ(replace.Size(), 0);
}

// Reading takes regular files only (links followed), and nothing waits in the opening for a
// FIFO's writer: a FIFO, a folder and a device are refused and said to be no regular file,
// a missing file only refused.
TEST(File, ReadingOpensOnlyRegularFilesWithoutWaiting)
{
    testsupport::ScratchDir dir;
    testsupport::WriteBytes(dir.File("plain"), {1, 2, 3});
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(dir.File("fifo").c_str(), dir.File("fifo-link").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("plain").c_str(), dir.File("plain-link").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
    struct Case {
        std::string path;
        bool regular;
        bool exists;
    };
    const Case cases[] = {
        {dir.File("plain"), true, true},    {dir.File("plain-link"), true, true},
        {dir.File("fifo"), false, true},    {dir.File("fifo-link"), false, true},
        {dir.File("folder"), false, true},  {"/dev/null", false, true},
        {dir.File("missing"), false, false},
    };
    const bool inTime = testsupport::EndsWithoutWaitingOn({dir.File("fifo")}, [&] {
        for (const Case& c : cases) {
            File f;
            EXPECT_EQ(f.Open(c.path, File::Mode::Read), c.regular) << c.path;
            EXPECT_EQ(f.NotRegular(), c.exists && !c.regular) << c.path;
            EXPECT_EQ(f.Folder(), c.path == dir.File("folder")) << c.path;
            EXPECT_EQ(platform::IsRegularFile(c.path), c.regular) << c.path;
            std::vector<std::uint8_t> bytes;
            EXPECT_EQ(platform::ReadRegularFile(c.path, bytes, 100), c.regular) << c.path;
            if (c.regular) {
                // The handle reads as a blocking one again.
                char buf[4] = {};
                EXPECT_EQ(f.Read(buf, 4), 3) << c.path;
                EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3})) << c.path;
            }
        }
        File reused;
        EXPECT_FALSE(reused.Open(dir.File("fifo"), File::Mode::Read));
        EXPECT_TRUE(reused.Open(dir.File("plain"), File::Mode::Read));
        EXPECT_FALSE(reused.NotRegular());
    });
    EXPECT_TRUE(inTime) << "a reader waited on the FIFO";
}

// Writing, in every mode, never waits for a FIFO's reader: a report, picture or scan saved
// onto a FIFO or a folder is refused at once and nothing is written there. Devices are
// written as before.
TEST(File, WritingOpensOnlyRegularFilesWithoutWaiting)
{
    testsupport::ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(dir.File("fifo").c_str(), dir.File("fifo-link").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
    const std::string refused[] = {dir.File("fifo"), dir.File("fifo-link"), dir.File("folder")};
    const File::Mode modes[] = {File::Mode::CreateReplace, File::Mode::Append};
    const bool inTime = testsupport::EndsWithoutWaitingOn({dir.File("fifo")}, [&] {
        for (const std::string& path : refused) {
            for (File::Mode mode : modes) {
                File f;
                EXPECT_FALSE(f.Open(path, mode)) << path;
                EXPECT_TRUE(f.NotRegular()) << path;
                EXPECT_EQ(f.Folder(), path == dir.File("folder")) << path;
            }
            EXPECT_FALSE(platform::AppendToFile(path, "report")) << path;
        }
        // Regular files are written as before, through a link too, by a reused handle.
        File f;
        EXPECT_FALSE(f.Open(dir.File("fifo"), File::Mode::CreateReplace));
        ASSERT_TRUE(f.Open(dir.File("plain"), File::Mode::CreateReplace));
        EXPECT_FALSE(f.NotRegular());
        EXPECT_TRUE(f.Write("abc", 3));
        EXPECT_TRUE(f.Close());
        ASSERT_EQ(::symlink(dir.File("plain").c_str(), dir.File("plain-link").c_str()), 0);
        EXPECT_TRUE(platform::AppendToFile(dir.File("plain-link"), "de"));
        EXPECT_TRUE(platform::AppendToFile("/dev/null", "report"));
    });
    EXPECT_TRUE(inTime) << "a writer waited on the FIFO";
    EXPECT_EQ(testsupport::ReadBytes(dir.File("plain")), (std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e'}));
}

// Reports are appended: a missing file is created, an existing one grows; a file that
// cannot be opened gets nothing.
TEST(File, AppendingCreatesOrExtendsTheFile)
{
    testsupport::ScratchDir dir;
    EXPECT_TRUE(platform::AppendToFile(dir.File("r.txt"), "\nab"));
    EXPECT_TRUE(platform::AppendToFile(dir.File("r.txt"), "\ncd"));
    const auto bytes = testsupport::ReadBytes(dir.File("r.txt"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\nab\ncd");
    EXPECT_FALSE(platform::AppendToFile(dir.File("no/such/folder.txt"), "x"));
    EXPECT_FALSE(platform::AppendToFile(dir.Path(), "x"));  // a folder
    EXPECT_FALSE(platform::AppendToFile("", "x"));
}

TEST(Folders, TheFileNameOfAPathFollowsItsLastSeparator)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/data/scan.spm", "scan.spm"}, {"C:\\scans\\a.spm", "a.spm"}, {"a/b\\c.spm", "c.spm"},
        {"scan.spm", "scan.spm"},       {"/data/", ""},                  {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(platform::ExtractFileName(path), name) << path;
}

TEST(Folders, CreateNestedFoldersAndJoinPaths)
{
    testsupport::ScratchDir dir;
    const std::string nested = dir.File("a/b/c");
    EXPECT_TRUE(platform::CreateFolder(nested));
    EXPECT_TRUE(platform::FolderExists(nested));
    EXPECT_TRUE(platform::FolderWritable(nested));
    EXPECT_EQ(platform::JoinPath("/x", "y"), "/x/y");
    EXPECT_EQ(platform::JoinPath("/x/", "y"), "/x/y");
    EXPECT_EQ(platform::JoinPath("", "y"), "y");
    EXPECT_EQ(platform::ExtractFileName("/data/scans/a.spm"), "a.spm");
    EXPECT_EQ(platform::ExtractFileName("a\\b.spm"), "b.spm"); // a backslash separates too
    EXPECT_EQ(platform::ExtractFileName("/data/"), "");
    const std::string folder = platform::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
}

TEST(NumberedFiles, AreCreatedExclusivelyInTheFolderAndSkipTakenNames)
{
    testsupport::ScratchDir dir;
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        const std::string path = platform::CreateNumberedFile(dir.Path(), "TMP", ".$$$");
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.rfind(dir.Path(), 0), 0u) << path;  // inside the folder asked for
        EXPECT_TRUE(platform::FileExists(path));
        names.insert(path);
    }
    EXPECT_EQ(names.size(), 5u);
    // Occupy the next few numbers by hand: the counter skips them.
    for (int i = 0; i < 70; ++i)
        testsupport::WriteBytes(dir.File("TMP" + std::to_string(i) + ".$$$"), {});
    const std::string path = platform::CreateNumberedFile(dir.Path(), "TMP", ".$$$");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(testsupport::ReadBytes(path).size(), 0u);
    EXPECT_EQ(platform::CreateNumberedFile(dir.File("missing/"), "TMP", ".$$$"), "");
}

namespace {

//! Both roads of a replacement: the unnamed temporary and the named one of file systems
//! that refuse it.
class Replacement : public ::testing::TestWithParam<bool> {
protected:
    Replacement() { platform::SetUnnamedTemporariesForTesting(GetParam()); }
    ~Replacement() override { platform::SetUnnamedTemporariesForTesting(true); }

    static void WriteThrough(const platform::FileReplacement& r, const std::string& text)
    {
        File f(r.TempPath(), File::Mode::CreateReplace);
        ASSERT_TRUE(f.IsOpen());
        ASSERT_TRUE(f.Write(text.data(), static_cast<std::int64_t>(text.size())));
    }
    static std::string Text(const std::string& path)
    {
        const auto bytes = testsupport::ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
    static unsigned Mode(const std::string& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

}  // namespace

TEST_P(Replacement, CommitsWithTheTargetsModeFollowsLinksAndLeavesNothingElse)
{
    testsupport::ScratchDir dir;
    testsupport::WriteBytes(dir.File("old.spm"), {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(dir.File("old.spm").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("old.spm", dir.File("link.spm").c_str()), 0);
    {
        platform::FileReplacement r(dir.File("link.spm"));
        ASSERT_TRUE(r.Ready());
        EXPECT_EQ(r.Target(), dir.File("old.spm"));
        WriteThrough(r, "new content");
        if (GetParam()) {  // the unnamed temporary is in no listing
            EXPECT_EQ(dir.List(), (std::vector<std::string>{"link.spm", "old.spm"}));
        }
        EXPECT_EQ(Text(dir.File("old.spm")), "old");
        ASSERT_TRUE(r.Commit());
    }
    EXPECT_EQ(Text(dir.File("link.spm")), "new content");
    EXPECT_EQ(Mode(dir.File("old.spm")), 0640u);
    // A new file; an uncommitted replacement leaves the target as it was.
    {
        platform::FileReplacement r(dir.File("new.spm"));
        WriteThrough(r, "fresh");
        ASSERT_TRUE(r.Commit());
    }
    EXPECT_EQ(Text(dir.File("new.spm")), "fresh");
    {
        platform::FileReplacement r(dir.File("old.spm"));
        WriteThrough(r, "lost");
    }
    EXPECT_EQ(Text(dir.File("old.spm")), "new content");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"link.spm", "new.spm", "old.spm"}));
    // A read-only target and a folder are refused.
    ASSERT_EQ(::chmod(dir.File("new.spm").c_str(), 0444), 0);
    EXPECT_FALSE(platform::FileReplacement(dir.File("new.spm")).Ready());
    EXPECT_FALSE(platform::FileReplacement(dir.Path()).Ready());
}

INSTANTIATE_TEST_SUITE_P(Roads, Replacement, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// A program killed while it writes a replacement leaves the target whole. The unnamed
// temporary leaves nothing; the named one is held while its program runs, so that saves of
// others into the folder leave it alone, and the first save after the kill removes it.
TEST_P(Replacement, AKilledSaveLeavesTheTargetWholeAndItsTemporaryGoesWithTheNextSave)
{
    testsupport::ScratchDir dir;
    testsupport::WriteBytes(dir.File("scan.spm"), {1, 2, 3});
    testsupport::HelperProcess other({"replace", dir.File("scan.spm"), GetParam() ? "unnamed" : "named"});
    ASSERT_TRUE(other.Started());
    ASSERT_EQ(other.ReadLine(), "written");
    std::vector<std::string> running = dir.List();
    const std::vector<std::string> othersTemporary(GetParam() ? 0 : 1, running.front());
    if (!GetParam()) {
        ASSERT_EQ(running.size(), 2u);
        EXPECT_EQ(running.front().rfind(".mv", 0), 0u) << running.front();
        EXPECT_EQ(testsupport::ReadBytes(dir.File(running.front())).size(), 1u << 20);
    } else {
        EXPECT_EQ(running, std::vector<std::string>{"scan.spm"});
    }
    // This process saves into the folder meanwhile: the other's temporary stays.
    {
        platform::FileReplacement r(dir.File("mine.spm"));
        WriteThrough(r, "mine");
        ASSERT_TRUE(r.Commit());
    }
    std::vector<std::string> expected = othersTemporary;
    expected.insert(expected.end(), {"mine.spm", "scan.spm"});
    EXPECT_EQ(dir.List(), expected);

    other.Kill();
    EXPECT_EQ(testsupport::ReadBytes(dir.File("scan.spm")), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(dir.List(), expected);
    {
        platform::FileReplacement r(dir.File("mine.spm"));
        WriteThrough(r, "again");
        ASSERT_TRUE(r.Commit());
    }
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"mine.spm", "scan.spm"}));
    EXPECT_EQ(Text(dir.File("mine.spm")), "again");
}

// A save removes the hidden temporaries of its folder that killed saves left: files of the
// exact pattern that no running process holds, written or empty. One held (here by a handle
// of this process, as a running save holds its own), a link, a folder and other names stay,
// and so do those of other folders.
TEST_P(Replacement, ASaveRemovesOnlyTheUnheldTemporariesOfItsFolder)
{
    testsupport::ScratchDir dir;
    const std::vector<std::string> left = {".mv00a1b2.tmp", ".mvffffff.tmp", ".mv000000.tmp", ".mv222222.tmp"};
    const std::vector<std::string> others = {".mv12345.tmp", ".mv1234567.tmp", ".mvABCDEF.tmp", ".mv12345g.tmp",
                                             "mv123456.tmp", ".mv123456.tmp.bak", ".mv123456.TMP"};
    for (const auto& name : left)
        testsupport::WriteBytes(dir.File(name), std::vector<std::uint8_t>(name == ".mv222222.tmp" ? 0 : 2048, 7));
    for (const auto& name : others)
        testsupport::WriteBytes(dir.File(name), {9});
    testsupport::WriteBytes(dir.File(".mvc0ffee.tmp"), {1, 2, 3});
    ASSERT_TRUE(platform::CreateFolder(dir.File(".mv333333.tmp")));
    ASSERT_TRUE(platform::CreateFolder(dir.File("sub")));
    testsupport::WriteBytes(dir.File("sub/.mv444444.tmp"), {5});
    ASSERT_EQ(::symlink(".mv00a1b2.tmp", dir.File(".mv555555.tmp").c_str()), 0);
    const int held = ::open(dir.File(".mvc0ffee.tmp").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);

    {
        platform::FileReplacement r(dir.File("scan.spm"));
        WriteThrough(r, "saved");
        ASSERT_TRUE(r.Commit());
    }
    std::vector<std::string> kept = others;
    kept.insert(kept.end(), {".mvc0ffee.tmp", ".mv333333.tmp", ".mv555555.tmp", "scan.spm", "sub"});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(dir.List(), kept);
    EXPECT_EQ(testsupport::ReadBytes(dir.File(".mvc0ffee.tmp")), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(platform::FileExists(dir.File("sub/.mv444444.tmp")));
    // Let go (as by a program that ended), it goes with the next save, and the clean-up
    // alone tells what it deleted.
    ::close(held);
    EXPECT_EQ(platform::RemoveUnownedTemporaries(dir.Path()), 1);
    EXPECT_FALSE(platform::FileExists(dir.File(".mvc0ffee.tmp")));
    EXPECT_EQ(Text(dir.File("scan.spm")), "saved");
}

namespace {

// The scratch folder's folder "pictures", where no file may be created once it is closed
// (for saves run as another user: root may create files in any folder); opened again as it
// goes.
class ClosedFolder {
public:
    explicit ClosedFolder(const testsupport::ScratchDir& dir) : dir_(dir), path_(dir.File("pictures"))
    {
        EXPECT_TRUE(platform::CreateFolder(path_));
    }
    ~ClosedFolder() { ::chmod(path_.c_str(), 0755); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    //! Writes a file there with the permission bits.
    bool Write(const std::string& name, const std::vector<std::uint8_t>& bytes, unsigned mode) const
    {
        testsupport::WriteBytes(File(name), bytes);
        return ::chmod(File(name).c_str(), mode) == 0;
    }
    //! No file may be created there from now on (by anyone but root).
    bool Close() const { return ::chmod(path_.c_str(), 0555) == 0 && ::chmod(dir_.Path().c_str(), 0755) == 0; }
    //! The names it holds, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    const testsupport::ScratchDir& dir_;
    std::string path_;
};

}  // namespace

// A folder where no file may be created, holding pictures that may be written: a save that
// allows it writes the picture in place, exactly the new bytes whether they are more or fewer
// than the old ones; one that does not is refused. A read-only picture and a new name there
// stay refused, and nothing else appears in the folder. The saves run as a user without
// root's rights.
TEST(Replacement, AWritableFileInAFolderThatRefusesTemporariesIsWrittenInPlaceOnlyWhereAllowed)
{
    testsupport::ScratchDir dir;
    ClosedFolder folder(dir);
    using Bytes = std::vector<std::uint8_t>;
    const Bytes old = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        Bytes before;  //!< empty: no such file
        unsigned mode;
        std::vector<std::string> road;
        const char* answer;
        Bytes after;  //!< empty: no such file
    };
    const Case cases[] = {
        {"shorter.bmp", old, 0666, {"in-place"}, "saved", {'n', 'e', 'w'}},
        {"longer.bmp", {1, 2}, 0666, {"in-place"}, "saved", {'n', 'e', 'w'}},
        {"kept.bmp", old, 0666, {}, "refused", old},
        {"locked.bmp", old, 0444, {"in-place"}, "refused", old},
        {"new.bmp", {}, 0, {"in-place"}, "refused", {}},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(c.before.empty() || folder.Write(c.name, c.before, c.mode)) << c.name;
    ASSERT_TRUE(folder.Close());

    for (const Case& c : cases) {
        const std::string path = folder.File(c.name);
        std::vector<std::string> args = {"save-as-other-user", path, "new"};
        args.insert(args.end(), c.road.begin(), c.road.end());
        testsupport::HelperProcess other(args);
        ASSERT_TRUE(other.Started());
        const std::string answer = other.ReadLine();
        if (answer == "no-user")
            GTEST_SKIP() << "the helper cannot become another user here";
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(other.CloseInputAndWait(), 0) << c.name;
        if (c.after.empty())
            EXPECT_FALSE(platform::FileExists(path)) << c.name;
        else
            EXPECT_EQ(testsupport::ReadBytes(path), c.after) << c.name;
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"kept.bmp", "locked.bmp", "longer.bmp", "shorter.bmp"}));
}

// A write in place that fails midway (the disk full at 1 MiB) is reported, and it has cut
// nothing: the file keeps its length, the new bytes as far as they came and the old ones
// after them.
TEST(Replacement, AWriteInPlaceThatFailsMidwayLeavesTheOldBytesAfterTheNew)
{
    testsupport::ScratchDir dir;
    ClosedFolder folder(dir);
    constexpr std::size_t kSize = 3 << 20, kLimit = 1 << 20;
    ASSERT_TRUE(folder.Write("picture.bmp", std::vector<std::uint8_t>(kSize, 'o'), 0666));
    ASSERT_TRUE(folder.Close());

    const std::string path = folder.File("picture.bmp");
    testsupport::HelperProcess other({"save-as-other-user", path, "n", "in-place", "copies", std::to_string(kSize),
                                      "size-limit", std::to_string(kLimit)});
    ASSERT_TRUE(other.Started());
    const std::string answer = other.ReadLine();
    if (answer == "no-user")
        GTEST_SKIP() << "the helper cannot become another user here";
    EXPECT_EQ(answer, "refused");
    EXPECT_EQ(other.CloseInputAndWait(), 0);
    const std::vector<std::uint8_t> after = testsupport::ReadBytes(path);
    ASSERT_EQ(after.size(), kSize) << "the file was cut";
    EXPECT_EQ(std::count(after.begin(), after.begin() + kLimit, 'n'), std::ptrdiff_t(kLimit));
    EXPECT_EQ(std::count(after.begin() + kLimit, after.end(), 'o'), std::ptrdiff_t(kSize - kLimit));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"picture.bmp"});
}

// A save of the named road holds its temporary: another save into the folder meanwhile
// leaves it, and the first commits as if alone.
TEST(Replacement, ANamedTemporaryIsHeldWhileItsSaveRuns)
{
    struct NamedRoad {
        NamedRoad() { platform::SetUnnamedTemporariesForTesting(false); }
        ~NamedRoad() { platform::SetUnnamedTemporariesForTesting(true); }
    } road;
    testsupport::ScratchDir dir;
    {
        platform::FileReplacement first(dir.File("a.spm"));
        ASSERT_TRUE(first.Ready());
        File f(first.TempPath(), File::Mode::CreateReplace);
        ASSERT_TRUE(f.Write("first", 5));
        ASSERT_TRUE(f.Close());
        platform::FileReplacement second(dir.File("b.spm"));
        ASSERT_TRUE(second.Ready());
        EXPECT_TRUE(platform::FileExists(first.TempPath()));
        EXPECT_EQ(platform::RemoveUnownedTemporaries(dir.Path()), 0);
        EXPECT_TRUE(first.Commit());
    }
    EXPECT_EQ(dir.List(), std::vector<std::string>{"a.spm"});
    const auto bytes = testsupport::ReadBytes(dir.File("a.spm"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first");
}

// The clean-up deletes only files of the exact pattern that no running process holds,
// written or empty, and the hidden temporaries of creations: here this process holds one,
// the others were left by no one.
TEST(NumberedFiles, TheCleanUpDeletesOnlyUnheldFilesOfThePattern)
{
    testsupport::ScratchDir dir;
    const std::string own = platform::CreateNumberedFile(dir.Path(), "TMP", ".$$$");
    ASSERT_FALSE(own.empty());
    testsupport::WriteBytes(own, {1, 2, 3});  // written as a swap-out writes it, by its path
    const std::string ownName = platform::ExtractFileName(own);
    std::vector<std::string> left = {"TMP1.$$$", "TMP65535.$$$", "TMP700.$$$", "TMP701.$$$", ".mv0a0b0c.tmp"};
    left.erase(std::remove(left.begin(), left.end(), ownName), left.end());
    const std::vector<std::string> others = {"TMP0.$$$", "TMP012.$$$", "TMP65536.$$$", "TMPx.$$$",
                                             "TMP5.$$$.bak", "tmp5.$$$", "TMP.$$$"};
    for (const auto& name : left)
        testsupport::WriteBytes(dir.File(name), {9});
    for (const auto& name : others)
        testsupport::WriteBytes(dir.File(name), {9});
    testsupport::WriteBytes(dir.File("TMP2.$$$"), {});  // empty: its program ended before writing
    left.push_back("TMP2.$$$");
    ASSERT_TRUE(platform::CreateFolder(dir.File("TMP9.$$$")));
    ASSERT_EQ(::symlink("TMP700.$$$", dir.File("TMP8.$$$").c_str()), 0);

    EXPECT_EQ(platform::RemoveUnownedNumberedFiles(dir.Path(), "TMP", ".$$$"), static_cast<int>(left.size()));
    std::vector<std::string> kept = others;
    kept.insert(kept.end(), {"TMP8.$$$", "TMP9.$$$", ownName});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(dir.List(), kept);
    EXPECT_EQ(testsupport::ReadBytes(own), (std::vector<std::uint8_t>{1, 2, 3}));
    // Given up and left there (as by a program that ended), it goes like any other.
    ASSERT_TRUE(platform::DeleteNumberedFile(own));
    testsupport::WriteBytes(own, {4});
    EXPECT_EQ(platform::RemoveUnownedNumberedFiles(dir.Path(), "TMP", ".$$$"), 1);
    EXPECT_FALSE(platform::FileExists(own));
}

namespace {

//! Both roads of making a numbered file: an unnamed file linked in, and a hidden temporary
//! linked in, as on file systems that refuse unnamed files.
class NumberedFileRoads : public ::testing::TestWithParam<bool> {
protected:
    NumberedFileRoads() { platform::SetUnnamedTemporariesForTesting(GetParam()); }
    ~NumberedFileRoads() override { platform::SetUnnamedTemporariesForTesting(true); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Roads, NumberedFileRoads, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// A program killed between making a swap file and writing it leaves the file empty. It was
// held from before it had its name: while the program runs the clean-up leaves it, once the
// program has ended the clean-up deletes it, and no other name is left beside it.
TEST_P(NumberedFileRoads, AnEmptySwapFileOfAKilledProgramGoesWithTheNextCleanUp)
{
    testsupport::ScratchDir dir;
    testsupport::HelperProcess other({"create", dir.Path(), GetParam() ? "unnamed" : "named"});
    ASSERT_TRUE(other.Started());
    const std::string path = other.ReadLine();
    ASSERT_FALSE(path.empty());
    const std::string name = platform::ExtractFileName(path);
    EXPECT_EQ(dir.List(), std::vector<std::string>{name});
    EXPECT_EQ(testsupport::ReadBytes(path).size(), 0u);
    EXPECT_EQ(platform::RemoveUnownedNumberedFiles(dir.Path(), "TMP", ".$$$"), 0);
    EXPECT_EQ(dir.List(), std::vector<std::string>{name});

    other.Kill();
    EXPECT_EQ(platform::RemoveUnownedNumberedFiles(dir.Path(), "TMP", ".$$$"), 1);
    EXPECT_TRUE(dir.List().empty());
}

// No numbered file is ever there unheld: a clean-up that runs all the while a thread makes
// and deletes swap files never takes one of them away.
TEST_P(NumberedFileRoads, AFileBeingMadeIsNeverSeenUnheld)
{
    testsupport::ScratchDir dir;
    std::atomic<bool> making{true};
    std::thread cleanUp([&] {
        while (making.load())
            platform::RemoveUnownedNumberedFiles(dir.Path(), "TMP", ".$$$");
    });
    int lost = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string path = platform::CreateNumberedFile(dir.Path(), "TMP", ".$$$");
        if (path.empty() || !platform::DeleteNumberedFile(path))
            ++lost;
    }
    making = false;
    cleanUp.join();
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(dir.List().empty());
}
