#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTest>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "app/OpenRequest.h"
#include "data/DataFixtures.h"
#include "data/Fileformat.h"
#include "platform/gui/QtServices.h"
#include "support/UnixSockets.h"

using appfixture::MainWindowTest;

namespace {

// Connects to `name` and writes the pieces one by one, each reaching the server on its own.
void SendInPieces(const QString& name, const std::vector<QByteArray>& pieces)
{
    QLocalSocket client;
    client.connectToServer(name);
    ASSERT_TRUE(client.waitForConnected(2000));
    for (const QByteArray& piece : pieces) {
        client.write(piece);
        client.flush();
        QTest::qWait(30);
    }
    client.disconnectFromServer();
    QTest::qWait(30);
}

// Leaves a socket file at `path` that nobody listens on, as a program that ended abnormally.
void LeaveStaleSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address;
    ASSERT_TRUE(testsupport::UnixAddress(path, address));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Runs the event loop until `done` holds or 20 s have passed; whether it holds.
template <class Done>
bool WaitFor(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QTest::qWait(5);
    return done();
}

// True when the other end of the client's socket `fd` has closed it.
bool CutOff(int fd)
{
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

int OpenDescriptors()
{
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

mode_t Mode(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t Inode(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Seconds of processor time that this thread has spent so far.
double ThreadCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Idle clients of this user that fill the queue of the server on `path`: it takes those it
// serves and lets wait, the system's queue holds the rest, and the next connection finds
// no room (EAGAIN).
std::vector<int> FillQueue(const std::string& path)
{
    std::vector<int> clients;
    for (int i = 0; i < 100000; ++i) {
        QCoreApplication::processEvents();  // the server takes its share
        const int fd = testsupport::ConnectUnix(path, SOCK_NONBLOCK);
        if (fd < 0) {
            EXPECT_EQ(errno, EAGAIN) << std::strerror(errno);
            break;
        }
        clients.push_back(fd);
    }
    return clients;
}

// The user "nobody", whom a test run as root lends to the helper program.
const passwd* AnotherUser() { return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr; }

}  // namespace

TEST(OpenRequest, ARequestIsCompleteOnceItsTextHasArrived)
{
    struct Case {
        QByteArray received;
        bool closed;
        TOpenRequestState state;
    };
    const Case cases[] = {
        {"0x83F0", false, TOpenRequestState::Request},
        {" 0x83F0\r\n", false, TOpenRequestState::Request},
        {"0x83F0", true, TOpenRequestState::Request},
        {"", false, TOpenRequestState::Incomplete},
        {"0x8", false, TOpenRequestState::Incomplete},
        {"0x8", true, TOpenRequestState::Refused},
        {"0x8\n", false, TOpenRequestState::Refused},
        {"", true, TOpenRequestState::Refused},
        {"0x83F1", false, TOpenRequestState::Refused},
        {"0x83F0 0x83F0", false, TOpenRequestState::Refused},
        {QByteArray(100, ' '), false, TOpenRequestState::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeOpenRequest(c.received, c.closed), c.state) << c.received.toStdString() << c.closed;
}

// A second program leaves the first one's socket alone; a socket that nobody answers on
// is taken over; requests arrive whole however they are cut.
TEST(OpenRequest, OnlyAStaleSocketIsTakenOver)
{
    testsupport::ScratchDir dir;
    const QString name = QString::fromStdString(dir.File("requests"));
    int first = 0, second = 0;
    TOpenRequestServer running(nullptr, [&] { ++first; });
    ASSERT_TRUE(running.Listen(name));
    TOpenRequestServer late(nullptr, [&] { ++second; });
    EXPECT_FALSE(late.Listen(name));
    EXPECT_FALSE(late.IsListening());
    SendInPieces(name, {"0x8", "3F", "0\n"});
    SendInPieces(name, {"hello\n"});
    SendInPieces(name, {"0x83F0"});
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);

    const std::string stalePath = dir.File("stale");
    LeaveStaleSocket(stalePath);
    TOpenRequestServer heir(nullptr, [&] { ++second; });
    ASSERT_TRUE(heir.Listen(QString::fromStdString(stalePath)));
    SendInPieces(QString::fromStdString(stalePath), {"0x83F0\n"});
    EXPECT_EQ(second, 1);
}

// However the bytes are cut on their way, the reader judges them as the whole.
TEST(OpenRequest, ARequestReadInPiecesIsJudgedAsAWhole)
{
    const QByteArray requests[] = {
        FilesRequest({"/a/scan.spm", "/b/c d.afm"}), FilesRequest({}), " 0x83F0\r\n", "0x83F0",
        FilesRequest({"/a"}) + "x", FilesRequest({"/a", "b"}), "morvane-open-filesX", "0x83F0\n0x83F0",
    };
    for (const QByteArray& request : requests)
        for (const bool closed : {false, true}) {
            std::vector<std::string> whole;
            const TOpenRequestState expected = JudgeOpenRequest(request, closed, &whole);
            for (qsizetype cut = 0; cut <= request.size(); ++cut) {
                TOpenRequestReader halves;
                halves.Add(request.left(cut));
                TOpenRequestState state = halves.Add(request.mid(cut));
                if (closed)
                    state = halves.End();
                EXPECT_EQ(state, expected) << request.toStdString() << " cut at " << cut << " closed " << closed;
                if (expected == TOpenRequestState::Files) {
                    EXPECT_EQ(halves.Names(), whole) << request.toStdString() << " cut at " << cut;
                }
            }
            TOpenRequestReader bytes;
            TOpenRequestState state = TOpenRequestState::Incomplete;
            for (const char c : request)
                state = bytes.Add(&c, 1);
            EXPECT_EQ(closed ? bytes.End() : state, expected) << request.toStdString() << " byte by byte";
        }
}

TEST(OpenRequest, TheSocketNamesTheDisplay)
{
    struct Case {
        const char *platform, *option, *x11, *wayland, *display;
    };
    const Case cases[] = {
        {"xcb", "", ":57", "", "xcb-:57"},
        {"xcb", "", ":57.1", "", "xcb-:57"},  // a screen of the same display
        {"xcb", ":56", ":57", "", "xcb-:56"},  // Qt's option wins
        {"xcb", "", "host.lan:10.0", "", "xcb-host.lan:10"},
        {"xcb", "", "/tmp/x/org.x:0", "", "xcb-_tmp_x_org.x:0"},
        {"wayland", "", ":57", "", "wayland-wayland-0"},
        {"wayland", "", "", "/run/w-1", "wayland-_run_w-1"},
        {"offscreen", "", ":57", "wayland-1", "offscreen"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenRequestDisplay(c.platform, c.option, c.x11, c.wayland), c.display) << c.x11 << c.wayland;
}

// The socket lies where only its user can reach it: the runtime folder where it is the
// user's alone, else a folder of the user's own in the temporary folder.
TEST(OpenRequest, TheSocketLiesInAFolderOfTheUsersOwn)
{
    testsupport::ScratchDir dir;
    const std::string runtime = dir.File("runtime"), temp = dir.File("tmp");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(temp.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(temp.c_str(), 01777), 0);
    const std::string own = temp + "/morvane-" + std::to_string(::geteuid());
    EXPECT_EQ(OpenRequestFolder(runtime.c_str(), temp), runtime);
    EXPECT_FALSE(std::filesystem::exists(own));
    ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);  // others may look in: not the user's alone
    for (const char* other : {runtime.c_str(), static_cast<const char*>(nullptr), "runtime", ""}) {
        EXPECT_EQ(OpenRequestFolder(other, temp), own) << (other ? other : "unset");
        EXPECT_EQ(Mode(own), 0700u);
    }
    ASSERT_EQ(::chmod(own.c_str(), 0777), 0);  // the user's own, opened: closed again
    EXPECT_EQ(OpenRequestFolder(nullptr, temp), own);
    EXPECT_EQ(Mode(own), 0700u);

    // Anything else under that name may be another's: no socket then.
    std::filesystem::remove(own);
    const std::string elsewhere = dir.File("elsewhere");
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), own.c_str()), 0);
    EXPECT_EQ(OpenRequestFolder(nullptr, temp), "");
    std::filesystem::remove(own);
    testsupport::WriteBytes(own, {1});
    EXPECT_EQ(OpenRequestFolder(nullptr, temp), "");
    EXPECT_EQ(OpenRequestFolder(nullptr, "tmp"), "");
    std::filesystem::remove(own);
    if (const passwd* other = AnotherUser()) {
        ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
        ASSERT_EQ(::chown(own.c_str(), other->pw_uid, other->pw_gid), 0);
        EXPECT_EQ(OpenRequestFolder(nullptr, temp), "");
        ASSERT_EQ(::chown(runtime.c_str(), other->pw_uid, other->pw_gid), 0);
        ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
        EXPECT_EQ(OpenRequestFolder(runtime.c_str(), temp), "");
    }
}

// A start hands no name to a listener of another user, and the program hears no request
// from another user's process and takes over a socket that another user answers on.
TEST(OpenRequest, AnotherUsersProcessIsNeitherHandedNamesNorHeard)
{
    if (!AnotherUser())
        GTEST_SKIP() << "only a test run as root can make a process of another user";
    testsupport::ScratchDir dir;
    const std::string open = dir.File("open");  // a folder that every user may write in
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);

    const std::string theirs = open + "/theirs";
    {
        testsupport::HelperProcess listener({"peer-listen", theirs});
        ASSERT_TRUE(listener.Started());
        ASSERT_EQ(listener.ReadLine(), "listening");
        EXPECT_FALSE(HandOverFiles(QString::fromStdString(theirs), {"/home/u/secret.spm"}, 2000));
        EXPECT_EQ(listener.ReadLine(), "received 0");
    }

    const std::string taken = open + "/taken";
    testsupport::HelperProcess squatter({"peer-listen", taken});
    ASSERT_TRUE(squatter.Started());
    ASSERT_EQ(squatter.ReadLine(), "listening");
    int requests = 0;
    std::vector<std::vector<std::string>> files;
    TOpenRequestServer server(nullptr, [&] { ++requests; }, [&](const std::vector<std::string>& names) { files.push_back(names); });
    ASSERT_TRUE(server.Listen(QString::fromStdString(taken)));
    EXPECT_EQ(squatter.ReadLine(), "received 0");
    SendInPieces(QString::fromStdString(taken), {"0x83F0"});
    EXPECT_EQ(requests, 1);

    // The socket opened to everybody, as a loose umask leaves it: still only the user's own
    // requests are heard.
    EXPECT_EQ(Mode(taken) & 077, 0u);
    ASSERT_EQ(::chmod(taken.c_str(), 0777), 0);
    const int finished = server.Finished();
    testsupport::HelperProcess client({"peer-request", taken});
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(WaitFor([&] { return server.Finished() > finished; }));
    EXPECT_EQ(client.ReadLine(), "reply: ");
    EXPECT_TRUE(files.empty());
}

// Clients that connect and say nothing are cut off at their deadline, and only a few are
// served at once: the others wait their turn without holding a descriptor of the program.
TEST(OpenRequest, IdleClientsAreCutOffAndServedAFewAtATime)
{
    testsupport::ScratchDir dir;
    const std::string path = dir.File("requests");
    int requests = 0;
    TOpenRequestServer server(nullptr, [&] { ++requests; });
    server.SetLimits({300, 4, 1});
    ASSERT_TRUE(server.Listen(QString::fromStdString(path)));
    const int before = OpenDescriptors();
    std::vector<int> clients;
    for (int i = 0; i < 20; ++i)
        clients.push_back(testsupport::ConnectUnix(path));
    ASSERT_TRUE(std::all_of(clients.begin(), clients.end(), [](int fd) { return fd >= 0; }));
    int most = 0;
    const bool allCut = WaitFor([&] {
        most = std::max(most, OpenDescriptors() - before - int(clients.size()));
        return std::all_of(clients.begin(), clients.end(), CutOff);
    });
    for (const int fd : clients)
        ::close(fd);
    EXPECT_TRUE(allCut);
    EXPECT_LE(most, 4 + 1 + 2);  // the served and the waiting ones; Qt's queue takes two more
    EXPECT_GE(most, 4);
    EXPECT_TRUE(WaitFor([&] { return server.Connections() == 0; }));
    SendInPieces(QString::fromStdString(path), {"0x83F0"});
    EXPECT_EQ(requests, 1);
}

// A program whose queue is full of this user's idle connections is alive: a start neither
// takes its socket nor gives it up at once, and waits for room without trying again and
// again. Once the program has served those clients it takes a start's files.
TEST(OpenRequest, AProgramWhoseQueueIsFullKeepsItsSocket)
{
    testsupport::ScratchDir dir;
    const std::string path = dir.File("requests");
    const QString name = QString::fromStdString(path);
    std::vector<std::vector<std::string>> received;
    TOpenRequestServer running(nullptr, [] {}, [&](const std::vector<std::string>& names) { received.push_back(names); });
    running.SetLimits({60000, 2, 1});
    ASSERT_TRUE(running.Listen(name));
    const ino_t socketFile = Inode(path);
    std::vector<int> idle = FillQueue(path);
    ASSERT_FALSE(idle.empty());

    // A plain start and a start with files, while the program's loop does not run: the queue
    // stays full for the whole of their waits.
    const double cpuBefore = ThreadCpuSeconds();
    TOpenRequestServer plainStart(nullptr, [] {});
    EXPECT_FALSE(plainStart.Listen(name));
    EXPECT_FALSE(plainStart.IsListening());
    EXPECT_FALSE(HandOverFiles(name, {"/early.spm"}, 300));
    EXPECT_LT(ThreadCpuSeconds() - cpuBefore, 0.2) << "a second and more of waiting spent trying";
    EXPECT_EQ(Inode(path), socketFile);

    // A start with files whose wait outlasts the full queue hands them over.
    auto handOver = std::async(std::launch::async, [&] { return HandOverFiles(name, {"/a.spm", "/b.spm"}, 10000); });
    QTest::qWait(200);
    EXPECT_EQ(handOver.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "given up on a live program";
    for (const int fd : idle)
        ::close(fd);
    ASSERT_TRUE(WaitFor([&] { return handOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(handOver.get());
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"/a.spm", "/b.spm"}}));
    EXPECT_EQ(Inode(path), socketFile);
}

TEST_F(MainWindowTest, ASecondProgramLeavesTheOpenRequestSocketWorking)
{
    auto data = datafixtures::SmallFileSet();
    ChannelSet channels{0};
    const std::string path = dir.File("remote.spm");
    ASSERT_EQ(SaveWithFormat(FileFormats[1].get(), path, data.get(), &channels), fmtOk);
    ASSERT_TRUE(platform::WriteRegistryString("SOFTWARE\\SPM\\Viewer", "FileName", path));
    const QString name = QString::fromStdString(FileOpenRequestSocketName());
    TOpenRequestServer second(nullptr, [] {});
    EXPECT_FALSE(second.Listen(name));
    SendInPieces(name, {"0x83", "F0"});
    for (int i = 0; i < 100 && main->cbObjectFile->count() == 0; ++i)
        QTest::qWait(20);
    ASSERT_EQ(main->cbObjectFile->count(), 1);
    EXPECT_EQ(main->cbObjectFile->itemText(0).toStdString(), "remote.spm");
}
