// RawReplyServer answers every request on a loopback port with the same
// bytes, written as given: for replies no well-behaved server library would
// send, such as a Content-Length far beyond the body that follows.
//
// Header-only, like the other test helpers here.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

namespace tarn::testing {

class RawReplyServer {
 public:
  /// Starts serving `reply` (status line, headers and body) to each
  /// connection, after reading the request's header, then closes it.
  explicit RawReplyServer(std::string reply) : reply_(std::move(reply)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ::close(fd_);
      throw std::runtime_error("bind failed");
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  RawReplyServer(const RawReplyServer&) = delete;
  RawReplyServer& operator=(const RawReplyServer&) = delete;
  ~RawReplyServer() {
    stopping_ = true;
    // Wakes the accept below with one last connection.
    const int wake = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port_));
    ::connect(wake, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    thread_.join();
    ::close(wake);
    ::close(fd_);
  }

  /// "http://127.0.0.1:PORT".
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  /// How many requests were answered.
  int served() const { return served_.load(); }

  /// A reply with `status`, the given header lines and `body`, with no
  /// length of its own: the caller adds Content-Length if it wants one.
  static std::string reply(int status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n" + headers +
           "\r\n" + body;
  }

 private:
  void serve() {
    for (;;) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (stopping_) {
        if (c >= 0) ::close(c);
        return;
      }
      if (c < 0) continue;
      // The whole request is read first: closing on unread bytes would reset
      // the connection and could take the reply with it.
      std::string request;
      char buf[4096];
      std::size_t headerEnd = std::string::npos;
      while ((headerEnd = request.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      if (headerEnd != std::string::npos) {
        const std::size_t want = headerEnd + 4 + contentLength(request.substr(0, headerEnd));
        while (request.size() < want) {
          const ssize_t n = ::read(c, buf, sizeof buf);
          if (n <= 0) break;
          request.append(buf, static_cast<std::size_t>(n));
        }
      }
      for (std::size_t done = 0; done < reply_.size();) {
        const ssize_t n = ::send(c, reply_.data() + done, reply_.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ++served_;
      // The client closes its end once it has what it wants.
      ::shutdown(c, SHUT_WR);
      while (::read(c, buf, sizeof buf) > 0) {
      }
      ::close(c);
    }
  }

  static std::size_t contentLength(std::string head) {
    for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const auto at = head.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return static_cast<std::size_t>(std::stoul(head.substr(at + 17)));
  }

  std::string reply_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> served_{0};
  std::thread thread_;
};

}  // namespace tarn::testing
