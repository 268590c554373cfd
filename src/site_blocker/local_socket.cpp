/*
 * Wraps local SEQPACKET sockets so that each call moves one whole message and none waits for the
 * peer. A server clears the path with removeStaleSocket(), then uses listenAt() and
 * acceptClient(); a client uses connectTo(). Both ends then exchange messages with readMessage()
 * and writeMessage() and finish with closeFd().
 */
#include "site_blocker/local_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace tirven::blocker {

namespace {

bool addressFor(const std::string &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing NUL, which the memset() has already put there. With
    // the 108 bytes Linux gives sun_path, 107 characters still fit.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

} // namespace

Received readMessage(int fd, std::size_t limit)
{
    Received received;
    std::vector<char> buffer(limit + 1);
    bool resetSeen = false;
    for (;;) {
        // MSG_TRUNC makes recv() return the message's real length even when the buffer is smaller.
        // With a limit of 14000, a message of 20000 bytes returns 20000 and is seen as too long,
        // though only 14001 bytes were stored.
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0 && errno == EINTR)
            continue;
        // A peer that closed while a message of ours lay unread on its side resets the
        // connection. The reset is reported once, ahead of the replies it wrote before it
        // left: read on, so that its last word (an error, a STOPPED) is not lost.
        if (n < 0 && errno == ECONNRESET && !resetSeen) {
            resetSeen = true;
            continue;
        }
        if (n < 0) {
            received.status = (errno == EAGAIN || errno == EWOULDBLOCK) ? Received::Status::Nothing
                                                                        : Received::Status::Failed;
            return received;
        }
        // An empty message would also read as 0, so a sender must not use one: the reader takes it
        // for a close.
        if (n == 0) {
            received.status = Received::Status::Closed;
            return received;
        }
        if (std::size_t(n) > limit) {
            received.status = Received::Status::TooLong;
            return received;
        }
        received.status = Received::Status::Message;
        received.bytes.assign(buffer.data(), std::size_t(n));
        return received;
    }
}

bool writeMessage(int fd, std::string_view bytes)
{
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the process. A full send buffer also returns false at once; the caller decides
        // whether to try again.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n >= 0 && std::size_t(n) == bytes.size();
    }
}

bool peerCredentials(int fd, PeerCredentials &out)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The kernel recorded these values when the connection was made, so the peer cannot choose
    // them in a message.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials
        || credentials.pid <= 0)
        return false;
    out.pid = credentials.pid;
    out.uid = credentials.uid;
    return true;
}

int listenAt(const std::string &path)
{
    sockaddr_un address;
    if (!addressFor(path, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // bind() creates the socket file and fails when the path exists, hence the need for a free
    // path.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

ConnectResult connectTo(const std::string &path, int &fd)
{
    fd = -1;
    sockaddr_un address;
    if (!addressFor(path, address))
        return ConnectResult::Failed;
    // connect() follows links: only a socket file itself is ever dialled.
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? ConnectResult::Absent : ConnectResult::Failed;
    if (!S_ISSOCK(st.st_mode))
        return ConnectResult::Failed;
    const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return ConnectResult::Failed;
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // Saved first because close() may overwrite errno.
        const int error = errno;
        ::close(socket);
        // The file was there for lstat() but went away before the connect: the same answer as
        // never having been there.
        if (error == ENOENT)
            return ConnectResult::Absent;
        // A socket file nobody listens on, or a full queue: the server is busy with a client.
        if (error == ECONNREFUSED || error == EAGAIN)
            return ConnectResult::Busy;
        return ConnectResult::Failed;
    }
    fd = socket;
    return ConnectResult::Connected;
}

bool removeStaleSocket(const std::string &path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    // Anything other than a socket is left alone, and the path is reported as not free.
    if (!S_ISSOCK(st.st_mode))
        return false;
    sockaddr_un address;
    if (!addressFor(path, address))
        return false;
    const int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return false;
    // EAGAIN means a full queue, which only a live listener has, so it counts as an answer. A
    // probe that does connect is closed at once, and the server sees it as a client that left
    // without a word.
    const bool answered = ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
        || errno == EINPROGRESS || errno == EAGAIN;
    ::close(probe);
    if (answered)
        return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

int acceptClient(int listener)
{
    for (;;) {
        // On Linux an accepted socket does not inherit the listener's non-blocking flag, so both
        // flags are asked for here.
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0 && errno == EINTR)
            continue;
        return fd;
    }
}

void closeFd(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace tirven::blocker
