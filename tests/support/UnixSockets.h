#pragma once
// Plain Unix-domain sockets for the tests and benchmarks of the open request, below Qt: the
// address of a socket file, and a client connected to one.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace testsupport {

//! The address of the socket file at `path`; false where the path is too long for one.
inline bool UnixAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

//! A client's socket (made with `flags` besides SOCK_STREAM | SOCK_CLOEXEC, such as
//! SOCK_NONBLOCK) connected to the socket file at `path`, or -1.
inline int ConnectUnix(const std::string& path, int flags = 0)
{
    sockaddr_un address;
    if (!UnixAddress(path, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

}  // namespace testsupport
