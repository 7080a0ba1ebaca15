#pragma once

// A child process killed in the middle of its work: it runs `work`, which reports each event it
// has made durable by writing the event's number (1 to 255) as one byte to the descriptor it is
// given, and never returns. The test waits for `wanted` reports, then `pause` microseconds more,
// kills the child with SIGKILL and learns the last number the child reported before it died.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// The last event number the child reported (0: none); fails the test when the child could not be
// started or was not ended by the signal.
inline int KillChildAfter(const std::function<void(int report)>& work, int wanted, int pause) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        ADD_FAILURE() << "no pipe";
        return 0;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "no child";
        return 0;
    }
    if (child == 0) {
        ::close(pipe[0]);
        work(pipe[1]);
        ::_exit(0);
    }
    ::close(pipe[1]);
    int acknowledged = 0;
    uint8_t number = 0;
    while (acknowledged < wanted && ::read(pipe[0], &number, 1) == 1)
        acknowledged = number;
    ::usleep(static_cast<useconds_t>(pause));
    ::kill(child, SIGKILL);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";
    // What the child reported before it died.
    while (::read(pipe[0], &number, 1) == 1)
        acknowledged = number;
    ::close(pipe[0]);
    return acknowledged;
}
