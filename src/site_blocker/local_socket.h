// The pipes between the host and the helper: local SEQPACKET sockets, one message per command
// or reply, read without blocking. The peer of every connection is known by SO_PEERCRED.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tirven::blocker {

constexpr std::size_t kMaxMessageBytes = 14'000;

struct Received {
    enum class Status { Message, Nothing, Closed, TooLong, Failed };
    Status status = Status::Nothing;
    std::string bytes;
};

/** Reads one waiting message of at most `limit` bytes without blocking. A longer message is
 *  consumed and reported as TooLong. */
[[nodiscard]] Received readMessage(int fd, std::size_t limit = kMaxMessageBytes);

/** Sends one whole message without blocking; false when it did not go out whole. */
bool writeMessage(int fd, std::string_view bytes);

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
};

/** The process and user at the other end of a connected socket. */
[[nodiscard]] bool peerCredentials(int fd, PeerCredentials &out);

/** A listening socket at `path` (the path must be free), or -1. Close-on-exec, non-blocking. */
[[nodiscard]] int listenAt(const std::string &path);

enum class ConnectResult { Connected, Absent, Busy, Failed };
/** Connects to `path` without following a link in its last part; `fd` is set when connected. */
[[nodiscard]] ConnectResult connectTo(const std::string &path, int &fd);

/** Removes the socket file at `path` only when nobody answers a connect there. True when the
 *  path is free afterwards. */
bool removeStaleSocket(const std::string &path);

/** Accepts one waiting client without blocking: the connected socket, -1 when none waits. */
[[nodiscard]] int acceptClient(int listener);

/** Closes `fd` when it is valid and sets it to -1. */
void closeFd(int &fd);

} // namespace tirven::blocker
