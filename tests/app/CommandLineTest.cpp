// Files named on the command line, and the second start that hands its names to the running
// program over the open-request socket.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "app/OpenRequest.h"
#include "data/ObjectFile.h"
#include "support/DialogEntries.h"
#include "support/TestSupport.h"

using appfixture::MainWindowTest;
using appfixture::WriteScan;
using appfixture::Items;

namespace {

// An MSS file of 3 × 2 values, which opens through the link-data dialog.
std::string WriteMss(const testsupport::ScratchDir& dir, const char* name)
{
    std::vector<std::uint8_t> mss(232, 0);
    mss[4] = 2;
    mss[6] = 3;
    for (int i = 0; i < 12; ++i)
        testsupport::Put<std::uint16_t>(mss, static_cast<std::uint16_t>(i));
    testsupport::WriteBytes(dir.File(name), mss);
    return dir.File(name);
}

// Runs the event loop until `done` holds or some seconds have passed; whether it holds.
template <class Done>
bool WaitFor(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QTest::qWait(20);
    return done();
}

// HandOverFiles from a thread of its own, while this thread's loop serves the socket.
bool HandOverFromThread(const QString& socketName, const std::vector<std::string>& names, int milliseconds)
{
    auto result = std::async(std::launch::async, [&] { return HandOverFiles(socketName, names, milliseconds); });
    WaitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return result.get();
}

QString RequestSocket() { return QString::fromStdString(FileOpenRequestSocketName()); }

}  // namespace

TEST(CommandLine, NamesAreTakenAgainstTheStartFolder)
{
    const char* argv[] = {"Morvane", "scan.spm", "/data/b.afm", "", "../up.spm", "sub/c d.bmp"};
    EXPECT_EQ(CommandLineFiles(6, argv, "/home/u"),
              (std::vector<std::string>{"/home/u/scan.spm", "/data/b.afm", "/home/up.spm", "/home/u/sub/c d.bmp"}));
    EXPECT_EQ(CommandLineFiles(2, argv, "/"), std::vector<std::string>{"/scan.spm"});
    const char* unclean[] = {"Morvane", "./a/../../scans//scan.spm", "/data/./x/../b.afm", "../../../../c.spm"};
    EXPECT_EQ(CommandLineFiles(4, unclean, "/home/u/"),
              (std::vector<std::string>{"/home/scans/scan.spm", "/data/b.afm", "/c.spm"}));
    EXPECT_EQ(CommandLineFiles(2, argv, ""), std::vector<std::string>{"scan.spm"});  // no folder known
    EXPECT_TRUE(CommandLineFiles(1, argv, "/home/u").empty());
}

TEST(OpenRequest, AFilesRequestIsCompleteOnceItsListHasEnded)
{
    const std::vector<std::string> names{"/a/scan.spm", "/b/other file.afm", "/c/\xd1\x84.spm"};
    const QByteArray request = FilesRequest(names);
    std::vector<std::string> judged;
    EXPECT_EQ(JudgeOpenRequest(request, false, &judged), TOpenRequestState::Files);
    EXPECT_EQ(judged, names);
    judged.clear();
    EXPECT_EQ(JudgeOpenRequest(FilesRequest({}), false, &judged), TOpenRequestState::Files);
    EXPECT_TRUE(judged.empty());
    // Every beginning waits for more, and is refused once its client has gone.
    for (qsizetype size = 1; size < request.size(); ++size) {
        EXPECT_EQ(JudgeOpenRequest(request.left(size), false), TOpenRequestState::Incomplete) << size;
        EXPECT_EQ(JudgeOpenRequest(request.left(size), true), TOpenRequestState::Refused) << size;
    }
    const QByteArray header = FilesRequest({}).chopped(1);
    const QByteArray refused[] = {
        request + "x",                               // bytes after the end of the list
        request + QByteArray(1, '\0'),                // an empty name after the end
        header + "a" + QByteArray(2, '\0') + "b" + QByteArray(2, '\0'),
        header + QByteArray(4 << 20, 'x') + QByteArray(2, '\0'),  // beyond any start's
        " " + request,                               // the header stands first
        FilesRequest({"scan.spm"}),                  // names of no folder in particular
        FilesRequest({"/a/scan.spm", "../b.spm"}),
    };
    for (const QByteArray& bytes : refused)
        EXPECT_EQ(JudgeOpenRequest(bytes, false), TOpenRequestState::Refused) << bytes.left(40).toStdString();
    // The open request of other programs is judged as it always was.
    EXPECT_EQ(JudgeOpenRequest(" 0x83F0\r\n", false), TOpenRequestState::Request);
    EXPECT_EQ(JudgeOpenRequest("0x83", false), TOpenRequestState::Incomplete);
}

// Nothing waits on a program that is not there, that refuses or that does not answer: the
// names are the start's own again.
TEST(OpenRequest, AHandOverIsTakenBackWhenNobodyTakesTheNames)
{
    testsupport::ScratchDir dir;
    const std::vector<std::string> names{"/a/scan.spm"};
    EXPECT_FALSE(HandOverFiles(QString::fromStdString(dir.File("nobody")), names, 2000));

    QLocalServer silent;  // takes the connection, never reads, never answers
    ASSERT_TRUE(silent.listen(QString::fromStdString(dir.File("silent"))));
    EXPECT_FALSE(HandOverFiles(silent.fullServerName(), names, 300));

    const QString name = QString::fromStdString(dir.File("requests"));
    int requests = 0;
    TOpenRequestServer refusing(nullptr, [&] { ++requests; });  // knows no files request
    ASSERT_TRUE(refusing.Listen(name));
    EXPECT_FALSE(HandOverFromThread(name, names, 5000));
    EXPECT_EQ(requests, 0);
}

TEST(OpenRequest, AHandedOverListArrivesWholeAndInOrder)
{
    testsupport::ScratchDir dir;
    const QString name = QString::fromStdString(dir.File("requests"));
    std::vector<std::vector<std::string>> received;
    TOpenRequestServer server(nullptr, [] {}, [&](const std::vector<std::string>& names) { received.push_back(names); });
    ASSERT_TRUE(server.Listen(name));
    std::vector<std::string> many;
    for (int i = 0; i < 2000; ++i)  // more than one piece on its way
        many.push_back("/data/scans/" + std::string(std::size_t(i % 90), 'n') + std::to_string(i) + ".spm");
    EXPECT_TRUE(HandOverFromThread(name, many, 10000));
    EXPECT_TRUE(HandOverFromThread(name, {"/x.spm"}, 10000));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], many);
    EXPECT_EQ(received[1], std::vector<std::string>{"/x.spm"});
}

TEST_F(MainWindowTest, FilesNamedAtStartOpenInOrderOnceTheLoopRuns)
{
    const std::string a = WriteScan(dir, "a.spm", 1);
    const std::string b = WriteMss(dir, "b.afm");
    const std::string c = WriteScan(dir, "c.SPM", 0);
    const std::string d = WriteScan(dir, "d.spm", 1);
    // A name that comes while b's link-data dialog runs waits until b has been opened.
    modals.Then([](QDialog&) {});
    modals.Then([&](QDialog&) {
        main->OpenFilesLater({d});
        QApplication::processEvents();
        EXPECT_EQ(Items(main->cbObjectFile), std::vector<std::string>{"a.spm"});
    });
    main->OpenFilesLater({a, b, c});
    EXPECT_EQ(main->cbObjectFile->count(), 0);  // the window is set up first
    ASSERT_TRUE(WaitFor([&] { return main->cbObjectFile->count() == 4; }));
    EXPECT_EQ(Items(main->cbObjectFile), (std::vector<std::string>{"a.spm", "b.afm", "c.SPM", "d.spm"}));
    EXPECT_EQ(main->CurrentFile->Path, d);
    EXPECT_EQ(modals.Titles().size(), 4u);  // each file's link-data dialog, one after another
    EXPECT_TRUE(messages.Texts().empty());
}

// A named file that cannot be opened shows what File > Open shows for it, and the files
// after it open all the same. A name of no known extension goes the SPM road.
TEST_F(MainWindowTest, ANamedFileThatCannotBeOpenedGivesTheMessagesOfFileOpen)
{
    struct Case {
        const char* name;
        bool exists;
        std::vector<std::uint8_t> bytes;
        int filterIndex;  // the open dialog's entry that opens it the same way
    };
    const int all = AllSupportedFilesIndex(), spm = testsupport::OpenEntryFor(".spm");
    const Case cases[] = {
        {"missing.spm", false, {}, all},     {"empty.spm", true, {}, all},
        {"two.spm", true, {2, 0, 0, 0}, all}, {"missing.afm", false, {}, all},
        {"short.afm", true, {1, 2, 3}, all}, {"broken.bmp", true, {1, 2}, all},
        {"notes.txt", true, {2, 0, 0, 0}, spm}, {"missing", false, {}, spm},
    };
    const std::string good = WriteScan(dir, "good.spm", 1);
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        if (c.exists)
            testsupport::WriteBytes(path, c.bytes);
        messages.Clear();
        dialogs.Choose(path, c.filterIndex);
        main->OpenClick();
        const std::vector<std::string> expected = messages.Texts();
        EXPECT_FALSE(expected.empty()) << c.name;
        const int count = main->cbObjectFile->count();
        messages.Clear();
        main->OpenFilesLater({path, good});
        ASSERT_TRUE(WaitFor([&] { return main->cbObjectFile->count() == count + 1; })) << c.name;
        EXPECT_EQ(messages.Texts(), expected) << c.name;
        EXPECT_EQ(main->CurrentFile->Path, good) << c.name;
    }
}

// Where more than one named file of a request is missing or cannot be read, they are told
// of in one box of each kind once the others have opened, in their order: the SPM kind
// test's text with the first ten names and how many more (a kind with one file gets that
// test's box itself). A single such file shows what File > Open shows (the test above).
TEST_F(MainWindowTest, FilesOfARequestThatCannotBeOpenedAreToldOfInOneBox)
{
    const std::string good = WriteScan(dir, "good.spm", 1);
    const std::string other = WriteScan(dir, "other.spm", 0);
    const auto missing = [&](int count) {
        std::vector<std::string> names;
        const char* extensions[] = {".spm", ".afm", ".bmp", ""};
        for (int i = 0; i < count; ++i)
            names.push_back(dir.File(("gone" + std::to_string(i) + extensions[i % 4]).c_str()));
        return names;
    };
    // A box's text: the text, then the first ten names and how many more.
    const auto listed = [](const char* text, const std::vector<std::string>& names) {
        std::string box = std::string(text) + ':';
        for (std::size_t i = 0; i < std::min<std::size_t>(names.size(), 10); ++i)
            box += '\n' + names[i];
        return names.size() > 10 ? box + "\nand " + std::to_string(names.size() - 10) + " more" : box;
    };
    std::vector<std::string> fifos;
    for (const char* name : {"pipe1.spm", "pipe2.afm"}) {
        fifos.push_back(dir.File(name));
        ASSERT_EQ(::mkfifo(fifos.back().c_str(), 0600), 0);
    }
    const std::vector<std::string> thousand = missing(1000), eleven = missing(11), ten = missing(10);
    // `names` with the two scans that open: good.spm put in at `at`, other.spm at the end.
    const auto around = [&](std::vector<std::string> names, std::size_t at) {
        names.insert(names.begin() + std::ptrdiff_t(at), good);
        names.push_back(other);
        return names;
    };
    struct Box {
        std::string text, caption;
    };
    const Box notFound{"File not found", "Error load file"};
    const struct {
        std::vector<std::string> names;
        std::vector<Box> boxes;
    } cases[] = {
        {around(thousand, 500), {{listed("File not found", thousand), "Error load file"}}},
        {around({thousand[0], thousand[1]}, 0), {{listed("File not found", {thousand[0], thousand[1]}), "Error load file"}}},
        {around(eleven, 0), {{listed("File not found", eleven), "Error load file"}}},
        {around(ten, 10), {{listed("File not found", ten), "Error load file"}}},
        {around({fifos[0], thousand[2], fifos[1]}, 1), {notFound, {listed("Error read file", fifos), "Error"}}},
    };
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        messages.Clear();
        const int count = main->cbObjectFile->count();
        EXPECT_TRUE(HandOverFromThread(RequestSocket(), cases[c].names, 10000)) << c;
        ASSERT_TRUE(WaitFor([&] { return messages.Count() >= cases[c].boxes.size(); })) << c;
        QApplication::processEvents();
        const std::vector<platform::RecordedMessage> shown = messages.Recorded();
        ASSERT_EQ(shown.size(), cases[c].boxes.size()) << c;
        for (std::size_t b = 0; b < shown.size(); ++b) {
            EXPECT_EQ(shown[b].Text, cases[c].boxes[b].text) << c;
            EXPECT_EQ(shown[b].Caption, cases[c].boxes[b].caption) << c;
            EXPECT_EQ(shown[b].Icon, platform::MessageIcon::Error) << c;
        }
        // The files that could be opened did, in their order.
        const std::vector<std::string> opened = Items(main->cbObjectFile);
        EXPECT_EQ(std::vector<std::string>(opened.begin() + count, opened.end()),
                  (std::vector<std::string>{"good.spm", "other.spm"}))
            << c;
    }
}

TEST_F(MainWindowTest, AFilesRequestInPiecesIsAnsweredAndOpened)
{
    const std::string a = WriteScan(dir, "a.spm", 1);
    const std::string b = WriteScan(dir, "b.spm", 1);
    const QByteArray request = FilesRequest({a, b});
    QLocalSocket client;
    client.connectToServer(RequestSocket());
    ASSERT_TRUE(client.waitForConnected(2000));
    for (qsizetype at = 0; at < request.size(); at += 7) {
        client.write(request.mid(at, 7));
        client.flush();
        QTest::qWait(5);
    }
    QByteArray reply;
    EXPECT_TRUE(WaitFor([&] {
        reply += client.readAll();
        return reply.size() >= 6 || client.state() == QLocalSocket::UnconnectedState;
    }));
    reply += client.readAll();
    EXPECT_EQ(reply, QByteArray(FilesTakenReply));
    ASSERT_TRUE(WaitFor([&] { return main->cbObjectFile->count() == 2; }));
    EXPECT_EQ(Items(main->cbObjectFile), (std::vector<std::string>{"a.spm", "b.spm"}));

    // A client that has gone before the answer has taken its names back.
    auto* server = dynamic_cast<TOpenRequestServer*>(main->findChild<QObject*>("openRequestServer"));
    ASSERT_TRUE(server);
    const int finished = server->Finished();
    QLocalSocket gone;
    gone.connectToServer(RequestSocket());
    ASSERT_TRUE(gone.waitForConnected(2000));
    gone.write(FilesRequest({a}));
    gone.flush();
    gone.abort();
    ASSERT_TRUE(WaitFor([&] { return server->Finished() > finished; }));
    QApplication::processEvents();  // what the request would have queued
    EXPECT_EQ(main->cbObjectFile->count(), 2);
}

TEST_F(MainWindowTest, ASecondStartHandsItsFilesToTheRunningProgramAndEnds)
{
    const std::string a = WriteScan(dir, "a.spm", 1);
    const std::string b = WriteScan(dir, "b.spm", 1);
    // A relative name arrives absolute and cleaned.
    const std::string folder = std::filesystem::path(dir.Path()).parent_path().filename().string();
    QProcess second;
    second.setWorkingDirectory(QString::fromStdString(dir.Path()));
    second.start(MORVANE_PROGRAM,
                 {"-platform", "offscreen", QString::fromStdString("./../" + folder + "//a.spm"), QString::fromStdString(b)});
    ASSERT_TRUE(second.waitForStarted(10000));
    const bool ended = WaitFor([&] { return second.state() == QProcess::NotRunning; });
    if (!ended) {
        second.kill();
        second.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the second start kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return main->cbObjectFile->count() == 2; }));
    EXPECT_EQ(Items(main->cbObjectFile), (std::vector<std::string>{"a.spm", "b.spm"}));
    EXPECT_EQ(main->Files().front()->Path, a);
    EXPECT_EQ(main->CurrentFile->Path, b);
    EXPECT_TRUE(messages.Texts().empty());
}

// A start on another display keeps its files: it opens them itself, where it is seen, and
// listens for the requests of its own display.
TEST_F(MainWindowTest, AStartOnAnotherDisplayKeepsItsFiles)
{
    const std::string a = WriteScan(dir, "a.spm", 1);
    const std::string ours = FileOpenRequestSocketName();
    ASSERT_FALSE(ours.empty());
    const std::string theirs = ours.substr(0, ours.rfind('-') + 1) + "minimal";
    ASSERT_NE(theirs, ours);
    QProcess other;
    other.start(MORVANE_PROGRAM, {"-platform", "minimal", QString::fromStdString(a)});
    ASSERT_TRUE(other.waitForStarted(10000));
    const bool listening = WaitFor([&] { return other.state() == QProcess::NotRunning || std::filesystem::exists(theirs); });
    const bool ended = other.state() == QProcess::NotRunning;
    other.kill();
    other.waitForFinished(10000);
    std::filesystem::remove(theirs);
    EXPECT_TRUE(listening);
    EXPECT_FALSE(ended) << "the start handed its files over and ended";
    QApplication::processEvents();
    EXPECT_EQ(main->cbObjectFile->count(), 0);
}
