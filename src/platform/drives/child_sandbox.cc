#include "platform/drives/child_sandbox.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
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

// The address and thread sanitizers reserve terabytes of shadow memory.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kShadowMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kShadowMemory = true;
#else
constexpr bool kShadowMemory = false;
#endif
#else
constexpr bool kShadowMemory = false;
#endif

// The system calls the decoders make once their input is open: stdio and
// malloc, the libraries' reads and seeks, the sanitizers' bookkeeping.
// Opens, fcntl, mmap, mprotect and prlimit64 have rules of their own
// below.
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
    SYS_dup,
    SYS_munmap,
    SYS_mremap,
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

using Program = std::vector<sock_filter>;

sock_filter Statement(uint16_t code, uint32_t k) { return BPF_STMT(code, k); }
sock_filter Jump(uint16_t code, uint32_t k, uint8_t if_true, uint8_t if_false) {
  return BPF_JUMP(code, k, if_true, if_false);
}
sock_filter Return(uint32_t action) {
  return Statement(BPF_RET | BPF_K, action);
}

uint32_t ArgumentWord(unsigned argument, unsigned word) {
  return static_cast<uint32_t>(offsetof(seccomp_data, args) +
                               argument * sizeof(uint64_t) +
                               word * sizeof(uint32_t));
}

// What a system call may do; every path ends in a return.
struct Rule {
  uint32_t number;
  Program body;
};

// Opens for reading are allowed (the image drivers open their input by
// name); an open for writing fails with EACCES, so that a driver that tries
// read-write first falls back to reading.
Rule OpenRule(int number, unsigned flags_argument) {
  return {static_cast<uint32_t>(number),
          {Statement(BPF_LD | BPF_W | BPF_ABS, ArgumentWord(flags_argument, 0)),
           Jump(BPF_JMP | BPF_JSET | BPF_K, kOpenWriteFlags, 1, 0),
           Return(SECCOMP_RET_ALLOW),
           Return(SECCOMP_RET_ERRNO | (EACCES & 0xffff))}};
}

// fcntl only for what the libraries do with their own files: the status
// flags read, or set without O_ASYNC (whose signals reach other
// processes), close-on-exec read or set, a duplicate closed on exec. Any
// other command fails with EPERM.
Rule FcntlRule() {
  return {SYS_fcntl,
          {Statement(BPF_LD | BPF_W | BPF_ABS, ArgumentWord(1, 0)),
           Jump(BPF_JMP | BPF_JEQ | BPF_K, F_GETFL, 6, 0),
           Jump(BPF_JMP | BPF_JEQ | BPF_K, F_GETFD, 5, 0),
           Jump(BPF_JMP | BPF_JEQ | BPF_K, F_SETFD, 4, 0),
           Jump(BPF_JMP | BPF_JEQ | BPF_K, F_DUPFD_CLOEXEC, 3, 0),
           Jump(BPF_JMP | BPF_JEQ | BPF_K, F_SETFL, 0, 3),
           Statement(BPF_LD | BPF_W | BPF_ABS, ArgumentWord(2, 0)),
           Jump(BPF_JMP | BPF_JSET | BPF_K, O_ASYNC, 1, 0),
           Return(SECCOMP_RET_ALLOW),
           Return(SECCOMP_RET_ERRNO | (EPERM & 0xffff))}};
}

// mmap and mprotect of memory that is never executable: asked for with
// PROT_EXEC they fail with EPERM.
Rule NoExecutableMemoryRule(int number) {
  return {static_cast<uint32_t>(number),
          {Statement(BPF_LD | BPF_W | BPF_ABS, ArgumentWord(2, 0)),
           Jump(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 1, 0),
           Return(SECCOMP_RET_ALLOW),
           Return(SECCOMP_RET_ERRNO | (EPERM & 0xffff))}};
}

// prlimit64 only to read the child's own limits (what getrlimit does):
// another process's limits, or new ones, fail with EPERM.
Rule OwnLimitsRule() {
  Rule rule{SYS_prlimit64, {}};
  // pid (argument 0) and the new limits' address (argument 2) both 0;
  // each test that fails jumps to the EPERM at the end.
  uint8_t to_refusal = 7;
  for (unsigned argument : {0u, 2u}) {
    for (unsigned word : {0u, 1u}) {
      rule.body.push_back(
          Statement(BPF_LD | BPF_W | BPF_ABS, ArgumentWord(argument, word)));
      rule.body.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, to_refusal));
      to_refusal = static_cast<uint8_t>(to_refusal - 2);
    }
  }
  rule.body.push_back(Return(SECCOMP_RET_ALLOW));
  rule.body.push_back(Return(SECCOMP_RET_ERRNO | (EPERM & 0xffff)));
  return rule;
}

std::vector<Rule> Rules() {
  std::vector<Rule> rules;
  for (int number : kAllowed) {
    rules.push_back(
        {static_cast<uint32_t>(number), {Return(SECCOMP_RET_ALLOW)}});
  }
  rules.push_back(OwnLimitsRule());
  rules.push_back(FcntlRule());
  rules.push_back(NoExecutableMemoryRule(SYS_mmap));
  rules.push_back(NoExecutableMemoryRule(SYS_mprotect));
  rules.push_back(OpenRule(SYS_openat, 2));
#if defined(SYS_open)
  rules.push_back(OpenRule(SYS_open, 1));
#endif
  std::sort(rules.begin(), rules.end(),
            [](const Rule& a, const Rule& b) { return a.number < b.number; });
  return rules;
}

// A search over the system-call number, in the accumulator, for the rules
// [first, last) sorted by number: a call not among them ends the process.
// The kernel runs the filter once for every call number when it is
// installed, so its cost grows with the longest path, which a search keeps
// short. False when a jump would not fit in the instruction.
bool AddSearch(const Rule* first, const Rule* last, Program& program) {
  constexpr std::ptrdiff_t kLinearRules = 4;
  if (last - first <= kLinearRules) {
    for (const Rule* rule = first; rule != last; ++rule) {
      if (rule->body.size() > 255) return false;
      program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, rule->number, 0,
                             static_cast<uint8_t>(rule->body.size())));
      program.insert(program.end(), rule->body.begin(), rule->body.end());
    }
    program.push_back(Return(SECCOMP_RET_KILL_PROCESS));
    return true;
  }
  const Rule* middle = first + (last - first) / 2;
  Program below;
  if (!AddSearch(first, middle, below) || below.size() > 255) return false;
  program.push_back(Jump(BPF_JMP | BPF_JGE | BPF_K, middle->number,
                         static_cast<uint8_t>(below.size()), 0));
  program.insert(program.end(), below.begin(), below.end());
  return AddSearch(middle, last, program);
}

// The whole filter; empty on a machine it is not written for.
Program FilterProgram() {
  if (kAuditArch == 0) return {};
  Program program;
  program.push_back(
      Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0));
  program.push_back(Return(SECCOMP_RET_KILL_PROCESS));
  program.push_back(
      Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  const std::vector<Rule> rules = Rules();
  if (!AddSearch(rules.data(), rules.data() + rules.size(), program)) {
    return {};
  }
  return program;
}

// Pages the process has mapped, as the child will have them.
uint64_t MappedBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  uint64_t pages = 0;
  if (std::fscanf(statm, "%" SCNu64, &pages) != 1) pages = 0;
  std::fclose(statm);
  return static_cast<uint64_t>(pages) *
         static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

void Limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit limit{soft, hard};
  setrlimit(resource, &limit);
}

}  // namespace

bool ChildAddressSpaceIsLimited() { return !kShadowMemory; }

ChildConfinement::ChildConfinement(const ChildLimits& limits)
    : limits_(limits),
      // The sanitizers reserve terabytes of shadow memory up front.
      address_space_(ChildAddressSpaceIsLimited()
                         ? MappedBytes() + limits.memory_budget
                         : 0),
      filter_(FilterProgram()),
      files_(limits.landlock) {
  if (filter_.empty() || prctl(PR_GET_SECCOMP, 0, 0, 0, 0) < 0) {
    missing_ = "no system-call filter (seccomp) on this machine";
  } else if (!files_.Available()) {
    missing_ =
        "no confinement of files (Landlock or user namespaces) on this "
        "machine";
  }
}

bool ChildConfinement::Apply(int input_fd) const {
  Limit(RLIMIT_CORE, 0, 0);
  Limit(RLIMIT_CPU, limits_.cpu_seconds, limits_.cpu_seconds + 1);
  Limit(RLIMIT_FSIZE, limits_.max_output + 1, limits_.max_output + 1);
  if (address_space_ != 0) Limit(RLIMIT_AS, address_space_, address_space_);
  if (!missing_.empty() || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      !files_.Apply(input_fd)) {
    return false;
  }
  sock_fprog filter{static_cast<uint16_t>(filter_.size()),
                    const_cast<sock_filter*>(filter_.data())};
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace vorplex
