#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTest>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "app/OpenRequest.h"
#include "data/DataFixtures.h"
#include "data/Fileformat.h"
#include "platform/gui/QtServices.h"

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
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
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

// A client's socket connected to `path`, or -1.
int Connect(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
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
        clients.push_back(Connect(path));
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
