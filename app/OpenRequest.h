#pragma once
// The local socket over which other programs ask the running Morvane to open the file
// named in the settings store: a client connects and writes "0x83F0". A second start of
// Morvane hands the files named on its command line to the running program over the same
// socket, with a request of its own (`HandOverFiles`), and ends. The socket belongs to one
// user and one display: it lies in a folder of the user's own and names the display, and
// each end checks that the process at the other is the user's.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QTimer;

//! How far the bytes a client has written so far make a request.
enum class TOpenRequestState {
    Incomplete,  //!< a beginning of "0x83F0" or of a files request; more may come
    Request,     //!< "0x83F0", with white space around it
    Files,       //!< a whole files request: its header and its list of names
    Refused,     //!< anything else
};

//! Judges a client's bytes as they arrive, each byte once: the judgement of all the bytes
//! so far, as `JudgeOpenRequest` gives it. A files request takes absolute names only.
class TOpenRequestReader {
public:
    //! The judgement once `bytes` have come after those before.
    TOpenRequestState Add(const char* bytes, qsizetype size);
    TOpenRequestState Add(const QByteArray& bytes) { return Add(bytes.constData(), bytes.size()); }
    //! The judgement once the client has gone and nothing more will come.
    TOpenRequestState End();
    //! The names of a whole files request, in order.
    const std::vector<std::string>& Names() const { return names_; }

private:
    TOpenRequestState AddNames(const char* bytes, qsizetype size);

    TOpenRequestState state_ = TOpenRequestState::Incomplete;
    QByteArray start_;     //!< the bytes so far until they make the files request's header
    bool files_ = false;   //!< the header has come: names follow
    qsizetype size_ = 0;   //!< bytes of the files request so far
    bool listEnded_ = false;
    std::string name_;     //!< the name coming in
    std::vector<std::string> names_;
};

//! Judges the bytes a client has written so far; `closed` when the client has gone and
//! nothing more will come. For a whole files request the names, in order, go to `names`
//! when it is given.
TOpenRequestState JudgeOpenRequest(const QByteArray& received, bool closed,
                                   std::vector<std::string>* names = nullptr);

//! The bytes of a files request for `names`: a header line, then each name followed by a
//! zero byte, and an empty name at the end of the list. The running program answers a
//! whole request that its client still waits on with `FilesTakenReply`.
QByteArray FilesRequest(const std::vector<std::string>& names);
inline constexpr char FilesTakenReply[] = "taken\n";

//! How long a client may take and how many are served at once.
struct TOpenRequestLimits {
    int Milliseconds = 10000;  //!< from the connection's acceptance to its whole request
    int Connections = 16;      //!< connections served at once
    //! Connections taken from the system beyond those, waiting: the limit of Qt's queue,
    //! which takes up to two more.
    int Waiting = 4;
};

//! Listens for open requests and calls `onRequest` once for each client that writes
//! "0x83F0", and `onFiles` with the names of each files request, however the requests are
//! cut into pieces on their way. Without `onFiles` a files request is refused. Only
//! processes of this program's user are heard. A client whose request is not whole by the
//! deadline is cut off; past the connections served at once, the others wait their turn in
//! the system's queue.
class TOpenRequestServer : public QObject {
public:
    using FilesHandler = std::function<void(const std::vector<std::string>&)>;
    TOpenRequestServer(QObject* parent, std::function<void()> onRequest, FilesHandler onFiles = {});
    ~TOpenRequestServer() override;

    //! Starts listening on the socket `name` (a path; empty: no socket can be had, and
    //! this one does not listen), made for the user alone. A socket of that name that
    //! accepts a connection from a process of this user belongs to a running program and is
    //! left alone (false: this one does not listen); so is one whose queue of connections
    //! stays full for a second (a live program that has not taken them yet) and one that
    //! cannot be reached. One that refuses connections was left by a run that ended
    //! abnormally, and one of another user is none of ours: either is removed.
    bool Listen(const QString& name);
    bool IsListening() const;
    void SetLimits(const TOpenRequestLimits& limits);
    //! Connections being served now.
    int Connections() const { return int(connections_.size()); }
    //! Connections finished with so far: answered, refused, cut off or turned away.
    int Finished() const { return finished_; }

private:
    struct TConnection {
        QLocalSocket* Socket;
        QDeadlineTimer Deadline;     //!< for its whole request
        std::shared_ptr<bool> Done;  //!< answered, refused or cut off
    };

    void Accept();
    void Serve(QLocalSocket* socket);
    void CutOffLateClients();

    QLocalServer* server_;
    QTimer* sweep_;
    std::function<void()> onRequest_;
    FilesHandler onFiles_;
    TOpenRequestLimits limits_;
    std::vector<TConnection> connections_;  //!< being served
    int finished_ = 0;
    bool closing_ = false;
};

//! Hands `names` to the program listening on the socket `socketName` and waits at most
//! `milliseconds` for it to take them; a program whose queue of connections is full is
//! waited for, not taken for absent. False when no program of this user listens there,
//! or it refuses the request or does not answer in time: the names are then the caller's
//! again.
bool HandOverFiles(const QString& socketName, const std::vector<std::string>& names, int milliseconds);

//! The files that a command line names: every argument after the program's own name (Qt
//! has taken out the options that are its own), a relative name taken against `folder`,
//! each cleaned of "." and ".." parts and doubled slashes. Empty arguments name nothing.
std::vector<std::string> CommandLineFiles(int argc, const char* const* argv, const std::string& folder);

//! Notes the display that Qt's "-display" option names in `argv`, before the application
//! object takes Qt's options out of it.
void NoteDisplayOption(int argc, const char* const* argv);

//! The display that a program shows its windows on, as the open request's socket names it:
//! the platform's name, for "xcb" with '-' and the X display (`displayOption`, else `x11Display`) without its screen number,
//! for "wayland" with '-' and the compositor's socket (`waylandDisplay`, "wayland-0" when
//! empty), for any other platform alone. Only letters, digits, '.', '-', '_' and ':' are kept;
//! each other byte becomes '_'.
std::string OpenRequestDisplay(const std::string& platform, const std::string& displayOption,
                               const std::string& x11Display, const std::string& waylandDisplay);

//! The folder for the open request's socket: `runtimeFolder` ($XDG_RUNTIME_DIR) when it
//! is an absolute path of a folder of this user's that admits nobody else; else
//! "morvane-<uid>" in `tempFolder`, made for the user alone where it is missing (and
//! closed to others where it is the user's). Empty when it is anything but a folder of the
//! user's own.
std::string OpenRequestFolder(const char* runtimeFolder, const std::string& tempFolder);

//! The socket of the running program's open request for this user and display, once the
//! application object exists: "morvane-open-request-<display>" (MORVANE_OPEN_REQUEST_SOCKET
//! in place of "morvane-open-request" when set) in `OpenRequestFolder`. Empty when there is
//! no such folder.
std::string OpenRequestSocketPath();
