#pragma once

#include <netinet/in.h>
#include <string>

namespace net
{
/** An IPv4 socket address with the host text it was made from (or its dotted form once asked for). */
class Addr
{
public:
  /** Family 0, everything zero; for use as an output argument. */
  Addr();
  /** AF_INET with an IPv4 address in host byte order; 0 means any local address. */
  Addr(int port, unsigned int address);
  /** Resolves host (a name or dotted text) and takes the first address; throws HostNotFound. */
  Addr(int port, const std::string& host);

  /** The host text; the dotted form of the address when none was given (then kept). */
  const std::string& getHost();

  /** Port in host byte order. */
  int getPort() const;
  /** IPv4 address in host byte order. */
  unsigned int getAddress() const;

  const sockaddr_in& get() const { return address; }
  sockaddr_in& get() { return address; }
  /** Drops the cached host text (after the address was written by a system call). */
  void clearHost() { host.clear(); }

private:
  sockaddr_in address;
  std::string host;
};
}
