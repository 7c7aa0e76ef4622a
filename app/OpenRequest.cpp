#include "OpenRequest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <filesystem>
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

// Judges bytes that are not a files request.
TOpenRequestState JudgeShortRequest(const QByteArray& received, bool closed)
{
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

TOpenRequestState TOpenRequestReader::Add(const char* bytes, qsizetype size)
{
    if (files_)
        return AddNames(bytes, size);
    // Until the header is whole, the bytes may also be "0x83F0": keep as few as decide it.
    const qsizetype toHeader = std::min(size, std::max<qsizetype>(FilesHeader.size() - start_.size(), 0));
    start_.append(bytes, toHeader);
    if (start_ == FilesHeader) {
        files_ = true;
        size_ = start_.size();
        start_.clear();
        return AddNames(bytes + toHeader, size - toHeader);
    }
    // Past the longest request nothing more changes the refusal.
    const qsizetype room = std::max<qsizetype>(MaxRequestBytes + 1 - start_.size(), 0);
    start_.append(bytes + toHeader, std::min(size - toHeader, room));
    return state_ = JudgeShortRequest(start_, false);
}

TOpenRequestState TOpenRequestReader::AddNames(const char* bytes, qsizetype size)
{
    if (state_ == TOpenRequestState::Refused)
        return state_;
    size_ += size;
    if (size_ > MaxFilesRequestBytes)
        return state_ = TOpenRequestState::Refused;
    // The list ends with an empty name; nothing may follow it.
    for (const char* const end = bytes + size; bytes < end;) {
        if (listEnded_)
            return state_ = TOpenRequestState::Refused;
        const auto* zero = static_cast<const char*>(std::memchr(bytes, '\0', std::size_t(end - bytes)));
        name_.append(bytes, zero ? zero : end);
        if (!name_.empty() && name_.front() != '/')
            return state_ = TOpenRequestState::Refused;  // a name of no folder in particular
        if (!zero)
            break;
        if (name_.empty())
            listEnded_ = true;
        else
            names_.push_back(std::move(name_));
        name_.clear();
        bytes = zero + 1;
    }
    return state_ = listEnded_ ? TOpenRequestState::Files : TOpenRequestState::Incomplete;
}

TOpenRequestState TOpenRequestReader::End()
{
    if (!files_)
        return state_ = JudgeShortRequest(start_, true);
    if (state_ == TOpenRequestState::Incomplete)
        state_ = TOpenRequestState::Refused;
    return state_;
}

TOpenRequestState JudgeOpenRequest(const QByteArray& received, bool closed, std::vector<std::string>* names)
{
    TOpenRequestReader reader;
    TOpenRequestState state = reader.Add(received);
    if (closed)
        state = reader.End();
    if (state == TOpenRequestState::Files && names)
        *names = reader.Names();
    return state;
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
    setObjectName("openRequestServer");
    // One timer looks at the deadlines of all connections while there are any.
    sweep_ = new QTimer(this);
    connect(sweep_, &QTimer::timeout, this, &TOpenRequestServer::CutOffLateClients);
    server_->setMaxPendingConnections(limits_.Waiting);
    connect(server_, &QLocalServer::newConnection, this, &TOpenRequestServer::Accept);
}

TOpenRequestServer::~TOpenRequestServer()
{
    // The connections go first, while the counts that they change on their way are here;
    // none takes a waiting one's place.
    closing_ = true;
    delete server_;
}

bool TOpenRequestServer::Listen(const QString& name)
{
    if (name.isEmpty())
        return false;
    // No program can answer where no socket lies: a name without a folder stands for a
    // socket in the folder for temporary files.
    const QString path = name.startsWith(u'/') ? name : QDir::cleanPath(QDir::tempPath()) + u'/' + name;
    if (QFileInfo::exists(path) && SocketAnswers(name))
        return false;
    QLocalServer::removeServer(name);  // refuses connections: nobody listens there any more
    return server_->listen(name);
}

bool TOpenRequestServer::IsListening() const { return server_->isListening(); }

void TOpenRequestServer::SetLimits(const TOpenRequestLimits& limits)
{
    limits_ = limits;
    server_->setMaxPendingConnections(limits_.Waiting);
}

void TOpenRequestServer::Accept()
{
    // Past the connections served at once, the others wait: a few taken by the server,
    // the rest in the system's queue of the socket, which holds none of this program's
    // descriptors.
    while (int(connections_.size()) < limits_.Connections && server_->hasPendingConnections())
        if (QLocalSocket* socket = server_->nextPendingConnection())
            Serve(socket);
}

void TOpenRequestServer::Serve(QLocalSocket* socket)
{
    // What this client has written so far, and whether its request has been answered.
    auto reader = std::make_shared<TOpenRequestReader>();
    auto done = std::make_shared<bool>(false);
    connections_.push_back({socket, QDeadlineTimer(limits_.Milliseconds), done});
    if (!sweep_->isActive())
        sweep_->start(std::clamp(limits_.Milliseconds / 10, 10, 1000));
    connect(socket, &QObject::destroyed, this, [this, socket] {
        std::erase_if(connections_, [socket](const TConnection& c) { return c.Socket == socket; });
        ++finished_;
        if (connections_.empty())
            sweep_->stop();
        if (!closing_)  // a waiting connection takes its place, once this one has gone
            QMetaObject::invokeMethod(this, &TOpenRequestServer::Accept, Qt::QueuedConnection);
    });
    const auto judge = [this, socket, reader, done](bool closed) {
        if (*done)
            return;
        TOpenRequestState state = reader->Add(socket->readAll());
        if (closed && state == TOpenRequestState::Incomplete)
            state = reader->End();
        if (state == TOpenRequestState::Incomplete)
            return;
        *done = true;
        if (state == TOpenRequestState::Request) {
            onRequest_();
        } else if (state == TOpenRequestState::Files && onFiles_ && !closed && !ClientHasGone(*socket)) {
            // A client that has gone no longer waits for the answer: it has taken its
            // names back and opens them itself.
            socket->write(FilesTakenReply);
            onFiles_(reader->Names());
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

void TOpenRequestServer::CutOffLateClients()
{
    for (const TConnection& c : connections_)
        if (!*c.Done && c.Deadline.hasExpired()) {
            *c.Done = true;
            c.Socket->abort();
            c.Socket->deleteLater();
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
        // "." and ".." parts go by the letters of the name, as the running program shows it.
        files.push_back(std::filesystem::path(name).lexically_normal().string());
    }
    return files;
}


