// The tests' helper program: another process that holds files as a running Morvane does,
// started by testsupport::HelperProcess so that no test forks a threaded program.
//
//   morvane_test_helper swap FOLDER COUNT
//       creates COUNT swap files TMP<N>.$$$ in FOLDER, writes to each, prints their paths
//       one a line and holds them until its input ends; then it ends without deleting them.
//   morvane_test_helper create FOLDER unnamed|named
//       creates one swap file TMP<N>.$$$ in FOLDER by that road, prints its path and holds
//       it, empty, until its input ends or it is killed (a run stopped between making a
//       swap file and writing it).
//   morvane_test_helper save-as-other-user TARGET TEXT [in-place] [copies N] [size-limit BYTES]
//       run as root, becomes the user nobody (root may create files in any folder), then
//       writes TEXT (N times over) as the whole content of TARGET by
//       platform::ReplaceFileContent, which may write in place with "in-place"
//       (TInPlace::WhereFolderRefuses), and prints "saved" or "refused" ("no-user" when it
//       cannot change its user). With "size-limit" no write reaches past BYTES into a file
//       (as on a full disk): the write stops there and fails.
//   morvane_test_helper replace TARGET unnamed|named
//       begins a replacement of TARGET by that road, writes 1 MiB to its temporary, prints
//       "written" (or "failed") and waits, before the commit, until its input ends or it is
//       killed; the replacement is then given up.
//   morvane_test_helper peer-listen PATH
//       as the user "nobody" (when started as root), listens on the local socket PATH,
//       prints "listening", takes one connection, prints "received N" with the number of
//       bytes it got until that client's end, and ends.
//   morvane_test_helper peer-request PATH
//       as the user "nobody" (when started as root), connects to the local socket PATH,
//       writes a files request for "/peer.spm", prints "reply: " and the bytes that came
//       back until the end of the connection, and ends.
// Each of them waits at most 10 s for anything.
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "UnixSockets.h"
#include "platform/core/Files.h"

namespace {

void Say(const std::string& line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] const auto n = ::write(STDOUT_FILENO, text.data(), text.size());
}

void WaitForTheEndOfInput()
{
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
}

// Becomes the user "nobody" when started as root.
bool BecomeAnotherUser()
{
    if (::geteuid() != 0)
        return true;
    const passwd* nobody = ::getpwnam("nobody");
    return nobody && ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
           ::setuid(nobody->pw_uid) == 0;
}

// Waits at most 10 s for `fd` to be readable.
bool Readable(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, 10000) == 1;
}

// Every byte that comes on `fd` until its end, or until nothing comes for 10 s.
std::string ReadToEnd(int fd)
{
    std::string bytes;
    char buffer[4096];
    while (Readable(fd)) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, std::size_t(n));
    }
    return bytes;
}

int PeerListen(const std::string& path)
{
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || !testsupport::UnixAddress(path, address) || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0)
        return 1;
    Say("listening");
    if (!Readable(fd))
        return 1;
    const int client = ::accept(fd, nullptr, nullptr);
    if (client < 0)
        return 1;
    Say("received " + std::to_string(ReadToEnd(client).size()));
    return 0;
}

int PeerRequest(const std::string& path)
{
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || !testsupport::UnixAddress(path, address) || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Say("reply: (no connection)");
        return 1;
    }
    const std::string request("morvane-open-files\n/peer.spm\0\0", 30);
    if (::write(fd, request.data(), request.size()) != ssize_t(request.size()))
        return 1;
    Say("reply: " + ReadToEnd(fd));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "swap") {
        const int count = std::stoi(args[2]);
        for (int i = 0; i < count; ++i) {
            const std::string path = platform::CreateNumberedFile(args[1], "TMP", ".$$$");
            if (path.empty() || !platform::AppendToFile(path, "swapped data"))
                return 1;
            Say(path);
        }
        WaitForTheEndOfInput();
        ::_exit(0);  // the files stay, as a killed program's do
    }
    if (args.size() == 3 && args[0] == "create") {
        platform::SetUnnamedTemporariesForTesting(args[2] == "unnamed");
        const std::string path = platform::CreateNumberedFile(args[1], "TMP", ".$$$");
        Say(path);
        WaitForTheEndOfInput();
        ::_exit(path.empty() ? 1 : 0);
    }
    if (args.size() >= 3 && args[0] == "save-as-other-user") {
        auto inPlace = platform::TInPlace::Never;
        std::size_t copies = 1;
        for (std::size_t i = 3; i < args.size(); ++i) {
            if (args[i] == "in-place") {
                inPlace = platform::TInPlace::WhereFolderRefuses;
            } else if (args[i] == "copies" && i + 1 < args.size()) {
                copies = std::stoul(args[++i]);
            } else if (args[i] == "size-limit" && i + 1 < args.size()) {
                const rlimit limit{std::stoul(args[++i]), RLIM_INFINITY};
                ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return 1;
            } else {
                return 2;
            }
        }
        if (!BecomeAnotherUser()) {
            Say("no-user");
            return 3;
        }
        std::string content;
        for (std::size_t i = 0; i < copies; ++i)
            content += args[2];
        const bool saved =
            platform::ReplaceFileContent(args[1], content.data(), static_cast<std::int64_t>(content.size()), inPlace);
        Say(saved ? "saved" : "refused");
        ::_exit(0);  // no exit handlers: a process that changed its user may not be traced
    }
    if (args.size() == 3 && args[0] == "replace") {
        platform::SetUnnamedTemporariesForTesting(args[2] == "unnamed");
        platform::FileReplacement replacement(args[1]);
        platform::File file(replacement.TempPath(), platform::File::Mode::CreateReplace);
        const std::vector<char> block(1 << 20, 'x');
        const bool written = replacement.Ready() && file.Write(block.data(), static_cast<std::int64_t>(block.size()));
        Say(written ? "written" : "failed");
        WaitForTheEndOfInput();
        return written ? 0 : 1;
    }
    if (args.size() == 2 && (args[0] == "peer-listen" || args[0] == "peer-request")) {
        if (!BecomeAnotherUser())
            return 1;
        return args[0] == "peer-listen" ? PeerListen(args[1]) : PeerRequest(args[1]);
    }
    std::fprintf(stderr, "usage: morvane_test_helper swap FOLDER COUNT | create FOLDER unnamed|named | "
                         "save-as-other-user TARGET TEXT [in-place] [copies N] [size-limit BYTES] | "
                         "replace TARGET unnamed|named | peer-listen PATH | peer-request PATH\n");
    return 2;
}
