#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/TestSupport.h"

// The FIFO watchdog frees a body blocked on a FIFO either way, so that a test that waits
// fails at once instead of hanging until the test runner's timeout: a blocked reader (its
// open returns, its read finds the end) and a blocked writer (its open returns, and what it
// writes, more than a pipe holds, is drained).
TEST(FifoWatchdog, FreesABlockedReaderAndABlockedWriter)
{
    testsupport::ScratchDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(testsupport::EndsWithoutWaitingOn({fifo}, [&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        char c;
        EXPECT_EQ(::read(fd, &c, 1), 0);
        ::close(fd);
    }, 0.05));
    EXPECT_FALSE(testsupport::EndsWithoutWaitingOn({fifo}, [&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(1 << 20, 'x');
        std::size_t done = 0;
        while (done < block.size()) {
            const ssize_t n = ::write(fd, block.data() + done, block.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }, 0.05));
    EXPECT_TRUE(testsupport::EndsWithoutWaitingOn({fifo}, [] {}));
}
