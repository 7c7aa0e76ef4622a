#include "OpenRequest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <algorithm>
#include <memory>
#include <sys/socket.h>

namespace {

const QByteArray RequestText = "0x83F0";
// White space around the request is allowed; a client that sends more is no client of ours.
constexpr qsizetype MaxRequestBytes = 64;

// The first line of a files request; its names follow.
const QByteArray FilesHeader = "morvane-open-files\n";
// Room for some thousand names of the longest kind; a longer request is no start's.
constexpr qsizetype MaxFilesRequestBytes = qsizetype(4) << 20;

// Judges a request that begins with FilesHeader.
TOpenRequestState JudgeFilesRequest(const QByteArray& received, bool closed, std::vector<std::string>* names)
{
    if (received.size() > MaxFilesRequestBytes)
        return TOpenRequestState::Refused;
    // The list ends with an empty name; nothing may follow it.
    std::vector<std::string> list;
    for (qsizetype pos = FilesHeader.size();;) {
        const qsizetype end = received.indexOf('\0', pos);
        if (end < 0)
            return closed ? TOpenRequestState::Refused : TOpenRequestState::Incomplete;
        if (end == pos) {
            if (end + 1 != received.size())
                return TOpenRequestState::Refused;
            break;
        }
        list.emplace_back(received.constData() + pos, std::size_t(end - pos));
        pos = end + 1;
    }
    if (names)
        *names = std::move(list);
    return TOpenRequestState::Files;
}

// What is left of `deadline`, for Qt's waiting functions.
int Remaining(const QDeadlineTimer& deadline) { return int(std::max<qint64>(deadline.remainingTime(), 0)); }

// True when the client of `socket`, whose bytes have all been read, has closed its end.
bool ClientHasGone(const QLocalSocket& socket)
{
    if (socket.state() != QLocalSocket::ConnectedState)
        return true;
    char byte = 0;
    return ::recv(int(socket.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Milliseconds that a running program gets to accept the probe of its socket.
constexpr int ProbeMilliseconds = 1000;

// True when a program answers on the socket `name`.
bool SocketAnswers(const QString& name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool answered = probe.waitForConnected(ProbeMilliseconds);
    probe.abort();
    return answered;
}

}  // namespace

TOpenRequestState JudgeOpenRequest(const QByteArray& received, bool closed, std::vector<std::string>* names)
{
    if (received.startsWith(FilesHeader))
        return JudgeFilesRequest(received, closed, names);
    if (!received.isEmpty() && FilesHeader.startsWith(received))
        return closed ? TOpenRequestState::Refused : TOpenRequestState::Incomplete;
    if (received.size() > MaxRequestBytes)
        return TOpenRequestState::Refused;
    const QByteArray text = received.trimmed();
    if (text == RequestText)
        return TOpenRequestState::Request;
    if (!closed && RequestText.startsWith(text) && !received.endsWith('\n'))
        return TOpenRequestState::Incomplete;
    return TOpenRequestState::Refused;
}

QByteArray FilesRequest(const std::vector<std::string>& names)
{
    QByteArray request = FilesHeader;
    for (const std::string& name : names)
        request.append(name.data(), qsizetype(name.size())).append('\0');
    return request.append('\0');
}

TOpenRequestServer::TOpenRequestServer(QObject* parent, std::function<void()> onRequest, FilesHandler onFiles)
    : QObject(parent), server_(new QLocalServer(this)), onRequest_(std::move(onRequest)), onFiles_(std::move(onFiles))
{
    connect(server_, &QLocalServer::newConnection, this, &TOpenRequestServer::Accept);
}

bool TOpenRequestServer::Listen(const QString& name)
{
    // No program can answer where no socket lies: a name without a folder stands for a
    // socket in the folder for temporary files.
    const QString path = name.startsWith(u'/') ? name : QDir::cleanPath(QDir::tempPath()) + u'/' + name;
    if (QFileInfo::exists(path) && SocketAnswers(name))
        return false;
    QLocalServer::removeServer(name);  // refuses connections: nobody listens there any more
    return server_->listen(name);
}

bool TOpenRequestServer::IsListening() const { return server_->isListening(); }

void TOpenRequestServer::Accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The bytes of this client so far, and whether its request has been answered.
        auto received = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        const auto judge = [this, socket, received, done](bool closed) {
            if (*done)
                return;
            received->append(socket->readAll());
            std::vector<std::string> names;
            const TOpenRequestState state = JudgeOpenRequest(*received, closed, &names);
            if (state == TOpenRequestState::Incomplete)
                return;
            *done = true;
            if (state == TOpenRequestState::Request) {
                onRequest_();
            } else if (state == TOpenRequestState::Files && onFiles_ && !closed && !ClientHasGone(*socket)) {
                // A client that has gone no longer waits for the answer: it has taken its
                // names back and opens them itself.
                socket->write(FilesTakenReply);
                onFiles_(names);
            }
            socket->disconnectFromServer();  // after what is still to be written
        };
        connect(socket, &QLocalSocket::readyRead, this, [judge] { judge(false); });
        connect(socket, &QLocalSocket::disconnected, this, [judge] { judge(true); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->state() != QLocalSocket::ConnectedState) {
            // Gone before it was taken: what it wrote is all there is.
            judge(true);
            socket->deleteLater();
        } else if (socket->bytesAvailable() > 0) {
            judge(false);
        }
    }
}

bool HandOverFiles(const QString& socketName, const std::vector<std::string>& names, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(Remaining(deadline)))
        return false;
    socket.write(FilesRequest(names));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(Remaining(deadline)))
            return false;
    const QByteArray taken = FilesTakenReply;
    QByteArray reply;
    while (reply.size() < taken.size() && taken.startsWith(reply)) {
        const bool more = socket.waitForReadyRead(Remaining(deadline));
        reply += socket.readAll();  // also what came with the end of the connection
        if (!more)
            break;
    }
    socket.abort();
    return reply == taken;
}

std::vector<std::string> CommandLineFiles(int argc, const char* const* argv, const std::string& folder)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i] || !*argv[i])
            continue;
        std::string name = argv[i];
        if (name.front() != '/' && !folder.empty())
            name.insert(0, folder.back() == '/' ? folder : folder + '/');
        files.push_back(std::move(name));
    }
    return files;
}
