#include "site_blocker/local_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

using namespace tirven::blocker;

// A peer that writes its last reply and closes while our own message still waits unread on its
// side resets the connection: the reset must not hide the replies it left behind.
TEST(LocalSocket, repliesLeftByAPeerThatResetTheConnectionAreStillRead)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
    int ours = pair[0];
    int peer = pair[1];
    ASSERT_TRUE(writeMessage(peer, "ERR:Outro bloqueador novo está em uso."));
    ASSERT_TRUE(writeMessage(peer, "STOPPED"));
    ASSERT_TRUE(writeMessage(ours, "SET:a.com")); // never read by the peer
    closeFd(peer);

    Received first = readMessage(ours);
    EXPECT_EQ(first.status, Received::Status::Message);
    EXPECT_EQ(first.bytes, "ERR:Outro bloqueador novo está em uso.");
    Received second = readMessage(ours);
    EXPECT_EQ(second.status, Received::Status::Message);
    EXPECT_EQ(second.bytes, "STOPPED");
    EXPECT_EQ(readMessage(ours).status, Received::Status::Closed);
    EXPECT_EQ(readMessage(ours).status, Received::Status::Closed);
    closeFd(ours);
}
