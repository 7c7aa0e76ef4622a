#include "OpenRequest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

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

// True when the process at the other end of the connected `socket` runs as this user.
bool PeerIsThisUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::geteuid();
}

// The file of the local socket `name`: a name without a folder stands for a socket in the
// folder for temporary files, as Qt's local sockets take it.
QString SocketFile(const QString& name)
{
    return name.startsWith(u'/') ? name : QDir::cleanPath(QDir::tempPath()) + u'/' + name;
}

// What a connection to a program's socket came to.
enum class TReach {
    Connected,  // the socket holds the connection
    Nobody,     // no socket of that name, or one that nobody listens on
    Unknown,    // a listener whose queue stayed full until the deadline, or a socket that
                // could not be reached: a program may be there
};

// Connects `socket` to the local socket `name` by `deadline`. A listener whose queue is full
// is a live program that has not yet taken the connections before this one: the connection
// waits in the system until the program takes one of them (or ends) or the deadline passes,
// without trying again and again. Only a refused connection or a missing name is nobody.
TReach ConnectToProgram(const QString& name, const QDeadlineTimer& deadline, QLocalSocket& socket)
{
    const QByteArray path = QFile::encodeName(SocketFile(name));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return TReach::Unknown;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()) + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return TReach::Unknown;
    int result = 0;
    do {
        // A blocking connection waits for room in a full queue as long as its sending may
        // wait; no time at all would mean for ever.
        const int milliseconds = std::max(Remaining(deadline), 1);
        const timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && (errno == EINTR || (errno == EAGAIN && !deadline.hasExpired())));
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        return error == ECONNREFUSED || error == ENOENT ? TReach::Nobody : TReach::Unknown;
    }
    // Qt makes the descriptor non-blocking and owns it from here.
    if (!socket.setSocketDescriptor(fd)) {
        ::close(fd);
        return TReach::Unknown;
    }
    return TReach::Connected;
}

// Milliseconds that a running program gets to accept the probe of its socket.
constexpr int ProbeMilliseconds = 1000;

enum class TProbe { Nobody, ThisUser, OtherUser, Unknown };

// Who answers on the socket `name`.
TProbe ProbeSocket(const QString& name)
{
    QLocalSocket probe;
    switch (ConnectToProgram(name, QDeadlineTimer(ProbeMilliseconds), probe)) {
    case TReach::Nobody: return TProbe::Nobody;
    case TReach::Unknown: return TProbe::Unknown;
    case TReach::Connected: break;
    }
    const bool ours = PeerIsThisUser(probe);
    probe.abort();
    return ours ? TProbe::ThisUser : TProbe::OtherUser;
}

// True when `path` is a folder of this user's that admits nobody else; `close` takes the
// others' rights away from such a folder of the user's that has them.
bool PrivateFolder(const std::string& path, bool followLink, bool close)
{
    struct stat st {};
    if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return close && ::chmod(path.c_str(), 0700) == 0 && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The display named by Qt's "-display" option at start.
std::string& DisplayOption()
{
    static std::string option;
    return option;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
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
    server_->setSocketOptions(QLocalServer::UserAccessOption);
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
    // A program of this user's that answers, or one whose queue stays full, keeps its
    // socket; so does one that cannot be reached, which may be alive.
    // No program can answer where no socket lies.
    const TProbe probe = QFile::exists(SocketFile(name)) ? ProbeSocket(name) : TProbe::Nobody;
    if (probe == TProbe::ThisUser || probe == TProbe::Unknown)
        return false;
    QLocalServer::removeServer(name);  // nobody of ours listens there any more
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
    if (!PeerIsThisUser(*socket)) {
        ++finished_;
        socket->abort();
        socket->deleteLater();
        return;
    }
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
    if (socketName.isEmpty())
        return false;  // no socket of the user's own can be had
    const QDeadlineTimer deadline(milliseconds);
    QLocalSocket socket;
    if (ConnectToProgram(socketName, deadline, socket) != TReach::Connected)
        return false;
    if (!PeerIsThisUser(socket)) {
        // Not a program of this user's: it gets not a byte of the names.
        socket.abort();
        return false;
    }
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

void NoteDisplayOption(int argc, const char* const* argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] && argv[i + 1] && (std::strcmp(argv[i], "-display") == 0 || std::strcmp(argv[i], "--display") == 0))
            DisplayOption() = argv[i + 1];
}

std::string OpenRequestDisplay(const std::string& platform, const std::string& displayOption,
                               const std::string& x11Display, const std::string& waylandDisplay)
{
    std::string display = platform;
    if (platform == "xcb") {
        std::string x11 = displayOption.empty() ? x11Display : displayOption;
        // host:number.screen: the screens of one display are one display.
        if (const auto colon = x11.rfind(':'); colon != std::string::npos)
            if (const auto dot = x11.find('.', colon); dot != std::string::npos)
                x11.erase(dot);
        display += '-' + x11;
    } else if (platform == "wayland") {
        display += '-' + (waylandDisplay.empty() ? std::string("wayland-0") : waylandDisplay);
    }
    for (char& c : display)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' && c != ':')
            c = '_';
    return display;
}

std::string OpenRequestFolder(const char* runtimeFolder, const std::string& tempFolder)
{
    if (runtimeFolder && runtimeFolder[0] == '/' && PrivateFolder(runtimeFolder, true, false))
        return runtimeFolder;
    if (tempFolder.empty() || tempFolder.front() != '/')
        return {};
    const std::string own = tempFolder + (tempFolder.back() == '/' ? "" : "/") + "morvane-" + std::to_string(::geteuid());
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return PrivateFolder(own, false, true) ? own : std::string();
}

std::string OpenRequestSocketPath()
{
    const std::string folder = OpenRequestFolder(std::getenv("XDG_RUNTIME_DIR"), QDir::tempPath().toStdString());
    if (folder.empty())
        return {};
    std::string name = Environment("MORVANE_OPEN_REQUEST_SOCKET");
    if (name.empty() || name.find('/') != std::string::npos)
        name = "morvane-open-request";
    return folder + '/' + name + '-' +
           OpenRequestDisplay(QGuiApplication::platformName().toStdString(), DisplayOption(), Environment("DISPLAY"),
                              Environment("WAYLAND_DISPLAY"));
}
