#include "platform/child_sandbox.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace vorplex {
namespace {

#if defined(__x86_64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kAuditArch = 0;  // no filter on other machines
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The system calls the decoders make once their input is open: stdio and
// malloc, the libraries' reads and seeks, the sanitizers' bookkeeping.
// Opens and prlimit64 have rules of their own below.
constexpr int kAllowed[] = {
    SYS_read,
    SYS_write,
    SYS_pread64,
    SYS_pwrite64,
    SYS_readv,
    SYS_writev,
    SYS_lseek,
    SYS_close,
    SYS_fstat,
    SYS_newfstatat,
    SYS_ftruncate,
    SYS_fcntl,
    SYS_dup,
    SYS_mmap,
    SYS_munmap,
    SYS_mremap,
    SYS_mprotect,
    SYS_madvise,
    SYS_brk,
    SYS_futex,
    SYS_getpid,
    SYS_gettid,
    SYS_getrandom,
    SYS_clock_gettime,
    SYS_rt_sigaction,
    SYS_rt_sigprocmask,
    SYS_sigaltstack,
    SYS_rt_sigreturn,
    SYS_sched_yield,
    SYS_getrlimit,
    SYS_exit,
    SYS_exit_group,
    SYS_statx,
    SYS_getcwd,
    SYS_readlinkat,
    SYS_getuid,
    SYS_geteuid,
    SYS_getgid,
    SYS_getegid,
    // The sanitizers probe memory through a pipe of their own.
    SYS_pipe2,
#if defined(SYS_stat)
    SYS_stat,
    SYS_lstat,
    SYS_readlink,
#endif
};

constexpr uint32_t kOpenWriteFlags =
    O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;

sock_filter Statement(uint16_t code, uint32_t k) { return BPF_STMT(code, k); }
sock_filter Jump(uint16_t code, uint32_t k, uint8_t if_true, uint8_t if_false) {
  return BPF_JUMP(code, k, if_true, if_false);
}

// Opens for reading are allowed (the image drivers open their input by
// name); an open for writing fails with EACCES, so that a driver that tries
// read-write first falls back to reading.
void AddOpenRule(std::vector<sock_filter>& program, int number,
                 unsigned flags_argument) {
  const uint32_t flags_offset = static_cast<uint32_t>(
      offsetof(seccomp_data, args) + flags_argument * sizeof(uint64_t));
  program.push_back(
      Jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 4));
  program.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, flags_offset));
  program.push_back(Jump(BPF_JMP | BPF_JSET | BPF_K, kOpenWriteFlags, 1, 0));
  program.push_back(Statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  program.push_back(
      Statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & 0xffff)));
}

// prlimit64 only to read the child's own limits (what getrlimit does):
// another process's limits, or new ones, fail with EPERM.
void AddOwnLimitsRule(std::vector<sock_filter>& program) {
  auto argument_word = [](unsigned argument, unsigned word) {
    return static_cast<uint32_t>(offsetof(seccomp_data, args) +
                                 argument * sizeof(uint64_t) +
                                 word * sizeof(uint32_t));
  };
  program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_prlimit64, 0, 10));
  // pid (argument 0) and the new limits' address (argument 2) both 0;
  // each test that fails jumps to the EPERM at the end.
  uint8_t to_refusal = 7;
  for (unsigned argument : {0u, 2u}) {
    for (unsigned word : {0u, 1u}) {
      program.push_back(
          Statement(BPF_LD | BPF_W | BPF_ABS, argument_word(argument, word)));
      program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, to_refusal));
      to_refusal = static_cast<uint8_t>(to_refusal - 2);
    }
  }
  program.push_back(Statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  program.push_back(
      Statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & 0xffff)));
}

bool InstallFilter() {
  if (kAuditArch == 0) return false;
  std::vector<sock_filter> program;
  program.push_back(
      Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0));
  program.push_back(Statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  program.push_back(
      Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (int number : kAllowed) {
    program.push_back(
        Jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 1));
    program.push_back(Statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  AddOwnLimitsRule(program);
  AddOpenRule(program, SYS_openat, 2);
  program.push_back(
      Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
#if defined(SYS_open)
  AddOpenRule(program, SYS_open, 1);
#endif
  program.push_back(Statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  sock_fprog filter{static_cast<unsigned short>(program.size()),
                    program.data()};
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Pages the process has mapped when it is forked.
uint64_t MappedBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long pages = 0;
  if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
  std::fclose(statm);
  return static_cast<uint64_t>(pages) *
         static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

void Limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit limit{soft, hard};
  setrlimit(resource, &limit);
}

}  // namespace

bool ChildAddressSpaceIsLimited() { return !kAddressSanitizer; }

bool ConfineDecodingChild(const ChildLimits& limits) {
  Limit(RLIMIT_CORE, 0, 0);
  Limit(RLIMIT_CPU, limits.cpu_seconds, limits.cpu_seconds + 1);
  Limit(RLIMIT_FSIZE, limits.max_output + 1, limits.max_output + 1);
  // The sanitizers reserve terabytes of shadow memory up front.
  if (ChildAddressSpaceIsLimited()) {
    rlim_t address_space = MappedBytes() + limits.memory_budget;
    Limit(RLIMIT_AS, address_space, address_space);
  }
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  return InstallFilter();
}

}  // namespace vorplex
