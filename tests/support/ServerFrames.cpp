/*
 * Builds length-prefixed messages and opens the loopback listener that fake servers accept
 * connections on; listener failures surface as exceptions that carry the caller's name.
 */
#include "support/ServerFrames.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testsupport
{
std::string frame(const std::string& text)
{
  const std::uint32_t n = static_cast<std::uint32_t>(text.size());
  std::string result;
  result.reserve(text.size() + 4);
  // The shifts fix the byte order whatever the host's own is: a text of 300 bytes (0x12C) gets the
  // prefix 00 00 01 2C.
  result += static_cast<char>(n >> 24);
  result += static_cast<char>(n >> 16);
  result += static_cast<char>(n >> 8);
  result += static_cast<char>(n);
  result += text;
  return result;
}

int listenOnLoopback(int backlog, int& port, const std::string& owner)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if(fd < 0)
    throw std::runtime_error(owner + ": socket: " + std::strerror(errno));
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so getsockname has to run after bind to learn which.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0 || ::listen(fd, backlog) < 0 ||
     getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0)
  {
    // Saved first because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    throw std::runtime_error(owner + ": bind/listen on 127.0.0.1: " + std::strerror(error));
  }
  port = ntohs(address.sin_port);
  return fd;
}
} // namespace testsupport
