// The open request's server: the time of a files request from connection to answer,
// against the same round trip through a bare local server that only looks for the end of
// the list and answers; and the descriptors that the server holds under many idle clients,
// against those it holds under as many as it serves and lets wait at once.
//
// Client and server share one thread: the client writes through a non-blocking socket of
// its own, a piece at a time, and the server's loop runs between the pieces, so that a long
// request arrives in many pieces.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/OpenRequest.h"
#include "support/UnixSockets.h"
#include "platform/core/Memory.h"

namespace {

// Bytes a client writes before the server's loop runs again.
constexpr std::size_t kPiece = 1024;

std::string SocketPath(const char* name)
{
    static const std::string folder = [] {
        std::string tmpl = benchsupport::ScratchFolder() + "/morvane-bench-XXXXXX";
        return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }();
    return folder + "/" + name;
}


// One client's whole exchange: connects, writes `request` a piece at a time with the loop
// run after each, and runs the loop until the answer and the end of the connection.
bool Exchange(const std::string& path, const QByteArray& request)
{
    int fd = testsupport::ConnectUnix(path, SOCK_NONBLOCK);
    for (int tries = 0; fd < 0 && tries < 1000; ++tries) {  // the system's queue is full
        QCoreApplication::processEvents();
        fd = testsupport::ConnectUnix(path, SOCK_NONBLOCK);
    }
    if (fd < 0) {
        std::fprintf(stderr, "no connection: %s\n", std::strerror(errno));
        return false;
    }
    qsizetype written = 0;
    std::string reply;
    for (int rounds = 0; rounds < 10000000; ++rounds) {
        if (written < request.size()) {
            const std::size_t piece = std::min<std::size_t>(kPiece, std::size_t(request.size() - written));
            const ssize_t n = ::send(fd, request.constData() + written, piece, MSG_NOSIGNAL);
            if (n > 0)
                written += n;
            else if (errno != EAGAIN)
                break;
        }
        QCoreApplication::processEvents();
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            reply.append(buffer, std::size_t(n));
        else if (n == 0)
            break;
    }
    ::close(fd);
    if (reply != FilesTakenReply)
        std::fprintf(stderr, "%s: %lld of %lld bytes written, answer \"%s\"\n", path.c_str(), static_cast<long long>(written),
                     static_cast<long long>(request.size()), reply.c_str());
    return reply == FilesTakenReply;
}

// The same round trip without the open request's server: reads until the list's end and
// answers.
class BareServer {
public:
    explicit BareServer(const std::string& path)
    {
        QLocalServer::removeServer(QString::fromStdString(path));
        server_.listen(QString::fromStdString(path));
        QObject::connect(&server_, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* socket = server_.nextPendingConnection()) {
                auto received = std::make_shared<QByteArray>();
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, received] {
                    received->append(socket->readAll());
                    if (received->endsWith(QByteArray(2, '\0'))) {
                        socket->write(FilesTakenReply);
                        socket->disconnectFromServer();
                    }
                });
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    QLocalServer server_;
};

std::vector<std::string> Names(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("/home/user/scans/2026-12/" + std::string(std::size_t(i % 40), 'n') + std::to_string(i) + ".spm");
    return names;
}

void RunRequests(benchmark::State& state, bool bare, int names)
{
    const std::string path = SocketPath(bare ? "bare" : "server");
    const QByteArray request = FilesRequest(Names(names));
    std::unique_ptr<BareServer> plain;
    std::unique_ptr<TOpenRequestServer> server;
    if (bare)
        plain = std::make_unique<BareServer>(path);
    else {
        server = std::make_unique<TOpenRequestServer>(nullptr, [] {}, [](const std::vector<std::string>&) {});
        server->Listen(QString::fromStdString(path));
    }
    for (auto _ : state)
        if (!Exchange(path, request))
            state.SkipWithError("the request was not taken");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * request.size());
}

void BM_OneNameRequest(benchmark::State& state) { RunRequests(state, false, 1); }
void BM_OneNameRoundTrip(benchmark::State& state) { RunRequests(state, true, 1); }
void BM_ManyNamesRequest(benchmark::State& state) { RunRequests(state, false, 4000); }
void BM_ManyNamesRoundTrip(benchmark::State& state) { RunRequests(state, true, 4000); }
BENCHMARK(BM_OneNameRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneNameRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManyNamesRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyNamesRoundTrip)->Unit(benchmark::kMillisecond);

int OpenDescriptors()
{
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

// The descriptors that the server holds once `count` clients have connected and said
// nothing; `connected` gets how many of them the system let connect.
int ServerDescriptors(int count, int& connected)
{
    const std::string path = SocketPath("idle");
    TOpenRequestServer server(nullptr, [] {});
    server.Listen(QString::fromStdString(path));
    const int before = OpenDescriptors();
    std::vector<int> clients;
    for (int i = 0; i < count; ++i) {
        const int fd = testsupport::ConnectUnix(path, SOCK_NONBLOCK);
        if (fd >= 0)
            clients.push_back(fd);
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < 200; ++i) {  // the loop takes what it will take
        QCoreApplication::processEvents();
        ::usleep(1000);
    }
    const int held = OpenDescriptors() - before - int(clients.size());
    connected = int(clients.size());
    for (const int fd : clients)
        ::close(fd);
    QCoreApplication::processEvents();
    return held;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::StartProcess();
    QCoreApplication app(argc, argv);
    const TOpenRequestLimits limits;
    const int few = 2 * (limits.Connections + limits.Waiting), many = 300;
    int fewConnected = 0, manyConnected = 0;
    const int fewHeld = ServerDescriptors(few, fewConnected);
    const int manyHeld = ServerDescriptors(many, manyConnected);
    const int result = benchsupport::RunAndReport(argc, argv,
                                                  {{"BM_OneNameRequest", "BM_OneNameRoundTrip", 1.7},
                                                   {"BM_ManyNamesRequest", "BM_ManyNamesRoundTrip", 1.9}},
                                                  true);
    // Descriptors are counted, not timed: one measurement each.
    const double ratio = fewHeld > 0 ? double(manyHeld) / fewHeld : 0;
    std::printf("descriptors held with %d idle clients (%d connected): %d; with %d (%d connected): %d\n", many,
                manyConnected, manyHeld, few, fewConnected, fewHeld);
    std::printf("ratio descriptors with %d idle clients / with %d = %.2f (within %.2f: %s)\n", many, few, ratio, 1.0,
                fewHeld > 0 && ratio <= 1.0 ? "yes" : "NO");
    std::filesystem::remove_all(std::filesystem::path(SocketPath("")).parent_path());
    return result;
}
