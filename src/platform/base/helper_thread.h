// Threads that work beside the program's own: every one is started here,
// with the signals the program handles blocked before it exists, so that
// their handlers only ever run on the program's thread.
#pragma once

#include <array>
#include <csignal>
#include <functional>
#include <stop_token>
#include <thread>

namespace vorplex {

// The signals whose handlers the terminal installs.
inline constexpr std::array<int, 8> kHandledSignals = {
    SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGTSTP, SIGCONT, SIGWINCH};

// Runs `work` on a new thread that starts with kHandledSignals blocked.
// Throws std::system_error when the host cannot start a thread (EAGAIN) and
// std::bad_alloc without the memory for one.
std::jthread StartHelperThread(std::function<void(std::stop_token)> work);

}  // namespace vorplex
