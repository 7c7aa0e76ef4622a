#pragma once
// The local socket over which other programs ask the running Morvane to open the file
// named in the settings store: a client connects and writes "0x83F0". A second start of
// Morvane hands the files named on its command line to the running program over the same
// socket, with a request of its own (`HandOverFiles`), and ends.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;

//! How far the bytes a client has written so far make a request.
enum class TOpenRequestState {
    Incomplete,  //!< a beginning of "0x83F0" or of a files request; more may come
    Request,     //!< "0x83F0", with white space around it
    Files,       //!< a whole files request: its header and its list of names
    Refused,     //!< anything else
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

//! Listens for open requests and calls `onRequest` once for each client that writes
//! "0x83F0", and `onFiles` with the names of each files request, however the requests are
//! cut into pieces on their way. Without `onFiles` a files request is refused.
class TOpenRequestServer : public QObject {
public:
    using FilesHandler = std::function<void(const std::vector<std::string>&)>;
    TOpenRequestServer(QObject* parent, std::function<void()> onRequest, FilesHandler onFiles = {});

    //! Starts listening under `name`. A socket of that name that accepts a connection
    //! belongs to a running program and is left alone (false: this one does not listen);
    //! one that refuses connections was left by a run that ended abnormally and is removed.
    bool Listen(const QString& name);
    bool IsListening() const;

private:
    void Accept();

    QLocalServer* server_;
    std::function<void()> onRequest_;
    FilesHandler onFiles_;
};

//! Hands `names` to the program listening on the socket `socketName` and waits at most
//! `milliseconds` for it to take them. False when no program listens there, or it refuses
//! the request or does not answer in time: the names are then the caller's again.
bool HandOverFiles(const QString& socketName, const std::vector<std::string>& names, int milliseconds);

//! The files that a command line names: every argument after the program's own name (Qt
//! has taken out the options that are its own), a relative name taken against `folder`.
//! Empty arguments name nothing.
std::vector<std::string> CommandLineFiles(int argc, const char* const* argv, const std::string& folder);
