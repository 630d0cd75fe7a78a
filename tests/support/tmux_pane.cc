/*
 * Drives the program through a private tmux server and reads back what it left. Key, screen and
 * query calls each become one shell command passed through Tmux to Output, which waits for that
 * command to finish. Start writes run.sh, whose shells leave pid, status and stty.txt in the
 * folder; ProgramId, Status, Stty and Ended read just those files. Environment, wrapper and first
 * command must be set before Start, which copies them into the script.
 */
#include "support/tmux_pane.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vorplex::testing {

std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    text.append(buffer, got);
  }
  pclose(pipe);
  return text;
}

// The shell has no escape inside single quotes, so each quote closes the string, adds an escaped
// quote and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

long FileSize(const std::string& path) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<long>(size);
}

bool HasSetting(const std::string& stty, const std::string& word) {
  std::istringstream words(stty);
  std::string token;
  while (words >> token) {
    // stty -a ends some words with a semicolon. Whole words are compared, so "echo" doesn't match
    // "-echo".
    if (!token.empty() && token.back() == ';') token.pop_back();
    if (token == word) return true;
  }
  return false;
}

bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds interval) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

bool TmuxIsInstalled() {
  return Output("tmux -V 2>/dev/null").rfind("tmux", 0) == 0;
}

bool ProcessEnded(const std::string& id) {
  std::string stat = ReadText("/proc/" + id + "/stat");
  // The name in parentheses may itself hold spaces or parentheses, so the state letter is found
  // two places after the last one. A process that is gone gives empty text and counts as ended.
  size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ||
         stat[end + 2] == 'Z';
}

TmuxPane::TmuxPane(const std::string& folder) : folder_(folder) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "vorplex-tmux-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  socket_folder_ = pattern;
  socket_ = socket_folder_ + "/socket";
}

TmuxPane::~TmuxPane() {
  Tmux("kill-server");
  // The socket folder must outlive the server, so its exit is awaited first. server_ is empty if
  // nothing was started.
  if (!server_.empty()) Eventually([&] { return ProcessEnded(server_); });
  std::error_code ignored;
  std::filesystem::remove_all(socket_folder_, ignored);
}

void TmuxPane::Setenv(const std::string& name, const std::string& value) {
  environment_.emplace_back(name, value);
}

void TmuxPane::Start(const std::string& term, int columns, int rows,
                     const std::string& after) {
  // UTF-8 unless the test names another locale.
  std::string program = (wrapper_.empty() ? "" : wrapper_ + " ") +
                        "env TERM=" + term + " LC_ALL=C.UTF-8";
  // These follow the default LC_ALL, and env lets the later assignment win, so a test's own locale
  // replaces it.
  for (const auto& [name, value] : environment_) {
    program += " " + Quoted(name + "=" + value);
  }
  program += " " + Quoted(VORPLEX_BINARY);
  std::ofstream script(folder_ + "/run.sh");
  // The inner shell writes its own id and then execs, so the program keeps that id and any limits
  // first_ set. The outer shell survives to record the status, and the sleep keeps the pane open
  // for reading.
  script << "cd " << Quoted(folder_) << "\n"
         << "sh -c "
         << Quoted("echo $$ > pid; " + (first_.empty() ? "" : first_ + "; ") +
                   "exec " + program)
         << "\n"
         << "echo $? > status\n"
         << "stty -a > stty.txt\n"
         << after << "\nsleep 300\n";
  script.close();
  // Files from an earlier run would make Ended true at once, so they go before the new session
  // starts.
  for (const char* left_over : {"pid", "status", "stty.txt"}) {
    std::filesystem::remove(folder_ + "/" + left_over);
  }
  Tmux("new-session -d -x " + std::to_string(columns) + " -y " +
       std::to_string(rows) + " " + Quoted("sh " + folder_ + "/run.sh"));
  server_ = Query("#{pid}");
}

void TmuxPane::StartShell() {
  Tmux("new-session -d -x 80 -y 25 -c " + Quoted(folder_) + " " +
       Quoted("env PS1='$ ' LC_ALL=C.UTF-8 bash --norc --noprofile "
              "--noediting -i"));
  server_ = Query("#{pid}");
}

std::string TmuxPane::Tmux(const std::string& arguments) const {
  // The null configuration keeps the user's tmux settings out. Error messages join the returned
  // text.
  return Output("tmux -S " + Quoted(socket_) + " -f /dev/null " + arguments +
                " 2>&1 </dev/null");
}

// Unquoted, so "Down Enter" sends two keys.
void TmuxPane::Keys(const std::string& keys) const {
  Tmux("send-keys " + keys);
}

void TmuxPane::Literal(const std::string& text) const {
  // With -l, "Enter" is typed as five letters.
  Tmux("send-keys -l " + Quoted(text));
}

void TmuxPane::Line(const std::string& text) const {
  Literal(text);
  Keys("Enter");
}

void TmuxPane::Resize(int columns, int rows) const {
  Tmux("resize-window -x " + std::to_string(columns) + " -y " +
       std::to_string(rows));
}

AnsiScreen TmuxPane::Screen(int rows, int columns) const {
  AnsiScreen screen(rows, columns, true);
  // -N keeps trailing spaces, and -e the colours.
  screen.Feed(Tmux("capture-pane -p -e -N"));
  return screen;
}

std::string TmuxPane::Capture() const { return Tmux("capture-pane -p -e -N"); }

std::string TmuxPane::PlainText() const { return Tmux("capture-pane -p"); }

bool TmuxPane::Shows(const std::string& text) const {
  return PlainText().find(text) != std::string::npos;
}

std::string TmuxPane::Row(int row) const {
  AnsiScreen screen = Screen();
  std::string text;
  for (int column = 1; column <= 80; ++column) {
    char32_t glyph = screen.At(row, column).glyph;
    text += glyph < 128 ? static_cast<char>(glyph) : '?';
  }
  return text;
}

std::string TmuxPane::Cursor() const {
  return Query("#{cursor_x},#{cursor_y}");
}

std::string TmuxPane::Query(const std::string& format) const {
  std::string text = Tmux("display -p " + Quoted(format));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string TmuxPane::ProgramId() const {
  std::string id = ReadText(folder_ + "/pid");
  while (!id.empty() && id.back() == '\n') id.pop_back();
  return id;
}

// stty.txt is written after status, so once it has content the status can be read.
bool TmuxPane::Ended() const {
  return !ReadText(folder_ + "/stty.txt").empty();
}

// Keeps echo's newline: exit status 0 reads as "0\n".
std::string TmuxPane::Status() const { return ReadText(folder_ + "/status"); }

std::string TmuxPane::Stty() const { return ReadText(folder_ + "/stty.txt"); }

bool MenuIsUp(const TmuxPane& pane) {
  // Cursor counts from 0, so this is the 57th column of the 15th row.
  return pane.Shows("TYPE THE FUNCTION YOU WISH TO PERFORM?") &&
         pane.Cursor() == "56,14";
}

}  // namespace vorplex::testing
