/*
 * Tests transfers that single system calls may leave interrupted or short. In the pipe test this
 * thread writes while a second one signals it, then drains the pipe. The file test works at
 * offsets, then uses the closed descriptor to get an error.
 */
#include "platform/base/whole_transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// Does nothing, but must be installed: the default action of SIGUSR1 would end the process.
void Interrupted(int) {}

// A write into a full pipe, interrupted by signals that restart nothing
// before its reader takes a byte, still writes every byte.
TEST(WholeTransfer, AWriteInterruptedBySignalsWritesEveryByte) {
  struct sigaction action {};
  action.sa_handler = Interrupted;  // no SA_RESTART: the write gets EINTR
  sigemptyset(&action.sa_mask);
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The pipe filled first, so that the write waits with no byte written.
  ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  const std::vector<uint8_t> filler(4096, 'f');
  size_t filled = 0;
  // The failing write leaves by the break, before the loop's increment could add its -1 to the
  // count.
  for (ssize_t put = 0; put >= 0; filled += static_cast<size_t>(put)) {
    put = write(ends[1], filler.data(), filler.size());
    if (put < 0) break;
  }
  ASSERT_EQ(fcntl(ends[1], F_SETFL, 0), 0);
  const std::vector<uint8_t> bytes(1 << 18, 'x');
  const pthread_t writer = pthread_self();
  size_t read_back = 0;
  std::thread reader([&] {
    for (int signal = 0; signal < 10; ++signal) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      pthread_kill(writer, SIGUSR1);
    }
    std::vector<uint8_t> buffer(4096);
    for (;;) {
      const ssize_t got = read(ends[0], buffer.data(), buffer.size());
      if (got <= 0) break;
      read_back += static_cast<size_t>(got);
    }
  });
  const Transfer written = WriteWhole(ends[1], bytes);
  // The reader's loop ends only when read returns 0, which needs the write end closed; joining
  // first would wait for ever.
  close(ends[1]);
  reader.join();
  close(ends[0]);
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(written.error, 0);
  EXPECT_EQ(written.done, bytes.size());
  EXPECT_EQ(read_back, filled + bytes.size());
}

TEST(WholeTransfer, AReadStopsAtTheEndAndAFailureGivesItsError) {
  TempFolder folder;
  const std::string path = folder.PathOf("file");
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  EXPECT_EQ(WriteWholeAt(fd, bytes, 10).done, 5u);
  std::vector<uint8_t> out(8, 0);
  // The write at 10 put the values 1 to 5 at offsets 10 to 14, so a read at 12 finds 3, 4 and 5,
  // then the end of the file, and the last five bytes of the buffer keep their zeros.
  const Transfer read = ReadWholeAt(fd, out, 12);
  EXPECT_EQ(read.done, 3u);
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{3, 4, 5, 0, 0, 0, 0, 0}));
  close(fd);
  EXPECT_EQ(ReadWholeAt(fd, out, 0).error, EBADF);
  EXPECT_EQ(WriteWhole(fd, bytes).error, EBADF);
}

}  // namespace
}  // namespace vorplex::testing
