// TmuxSession runs a command in a pane of its own tmux server (a private
// socket, so that parallel tests and a user's own tmux never meet) and reads
// the screen back, as a person looking at the terminal would.
//
// Header-only, like the other test helpers here.
#pragma once

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tarn::testing {

/// Quotes `s` for the POSIX shell.
inline std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

/// Runs a shell command; its standard output when it exits 0.
inline std::optional<std::string> shellOutput(const std::string& command) {
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::string out;
  std::array<char, 4096> buf{};
  while (const auto n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  const int status = ::pclose(p);
  if (status != 0) return std::nullopt;
  return out;
}

/// True when the tmux program can be run.
inline bool tmuxAvailable() { return shellOutput("command -v tmux >/dev/null 2>&1").has_value(); }

/// Polls `pred` every 25 ms until it holds or `limit` passes; returns whether it held.
inline bool pollUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

/// One tmux server with one session ("main") of one pane running `command`
/// under /bin/sh. The server, and with it the pane, ends with the object.
class TmuxSession {
 public:
  TmuxSession(const std::string& command, int width, int height) {
    static std::atomic<int> counter{0};
    socket_ = "tarn-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // The trailing sleep keeps the pane, and so its last screen, after the
    // command has ended.
    const std::string pane = command + "; exec sleep 600";
    started_ = shellOutput(tmux() + " new-session -d -s main -x " + std::to_string(width) + " -y " +
                           std::to_string(height) + " " + shellQuote(pane))
                   .has_value();
    if (started_) {
      socketPath_ =
          shellOutput(tmux() + " display-message -p '#{socket_path}' 2>/dev/null").value_or("");
      while (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
    }
  }
  ~TmuxSession() {
    shellOutput(tmux() + " kill-server >/dev/null 2>&1");
    // A killed server may leave its socket file behind.
    if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  /// Whether the server and session came up.
  bool started() const { return started_; }

  /// Sends keys as tmux names them ("Enter", "C-c", "Up").
  void sendKeys(const std::string& keys) const {
    shellOutput(tmux() + " send-keys -t main " + keys + " >/dev/null 2>&1");
  }
  /// Types `text` literally.
  void type(const std::string& text) const {
    shellOutput(tmux() + " send-keys -t main -l " + shellQuote(text) + " >/dev/null 2>&1");
  }

  /// The visible screen, one line per row (trailing blanks trimmed by tmux).
  std::string capture() const {
    return shellOutput(tmux() + " capture-pane -p -t main 2>/dev/null").value_or("");
  }
  /// The visible rows as a list.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    std::istringstream in(capture());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  /// Polls the screen until `pred` holds or `limit` passes; returns the last capture.
  std::string waitFor(const std::function<bool(const std::string&)>& pred,
                      std::chrono::milliseconds limit = std::chrono::seconds(15)) const {
    std::string screen;
    pollUntil(
        [&] {
          screen = capture();
          return pred(screen);
        },
        limit);
    return screen;
  }
  /// Polls until the screen contains `text`; returns whether it did.
  bool waitForText(const std::string& text,
                   std::chrono::milliseconds limit = std::chrono::seconds(15)) const {
    return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, limit)
               .find(text) != std::string::npos;
  }

  /// A pane format variable such as "alternate_on" or "cursor_flag".
  std::string paneFlag(const std::string& name) const {
    auto out = shellOutput(tmux() + " display-message -p -t main " + shellQuote("#{" + name + "}") +
                           " 2>/dev/null")
                   .value_or("");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

  /// The process id of the pane's shell.
  pid_t panePid() const { return static_cast<pid_t>(std::stol("0" + paneFlag("pane_pid"))); }

  /// The first child of the pane's shell (the program it is running), or 0.
  pid_t childPid() const {
    const pid_t shell = panePid();
    if (shell <= 0) return 0;
    // POSIX ps lists every process with its parent.
    std::istringstream in(shellOutput("ps -A -o pid= -o ppid=").value_or(""));
    long pid = 0;
    long parent = 0;
    while (in >> pid >> parent) {
      if (parent == shell) return static_cast<pid_t>(pid);
    }
    return 0;
  }

  /// Resizes the session's window, as a user resizing the terminal would.
  void resize(int width, int height) const {
    shellOutput(tmux() + " resize-window -t main -x " + std::to_string(width) + " -y " +
                std::to_string(height) + " >/dev/null 2>&1");
  }

 private:
  std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }

  std::string socket_;
  std::string socketPath_;
  bool started_ = false;
};

}  // namespace tarn::testing
