/*
 * Keeps an IPv4 address in network byte order while callers pass and read host order. Both filling
 * constructors run the default one first, so fields they leave alone are zero.
 */
#include "common/communication/Addr.h"

#include "common/communication/NetExceptions.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <vector>

namespace net
{
Addr::Addr()
{
  std::memset(&address, 0, sizeof(address));
}

Addr::Addr(int port, unsigned int ip) : Addr()
{
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(ip);
}

Addr::Addr(int port, const std::string& hostText) : Addr()
{
  host = hostText;
  // The reentrant lookup keeps resolution safe when several threads resolve at once.
  hostent entry;
  hostent* result = nullptr;
  int error = 0;
  std::vector<char> work(2048);
  // ERANGE means the buffer was too small, so it doubles (2048, 4096, ...) until the entry fits.
  // The entry's pointers lead into this buffer, which must therefore outlive the copy below.
  while(gethostbyname_r(hostText.c_str(), &entry, work.data(), work.size(), &result, &error) == ERANGE)
    work.resize(work.size() * 2);
  if(!result || result->h_addrtype != AF_INET || !result->h_addr_list[0])
    throw HostNotFound(error ? error : HOST_NOT_FOUND);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // The resolver delivers the address in network order already, so no htonl here.
  std::memcpy(&address.sin_addr, result->h_addr_list[0], sizeof(address.sin_addr));
}

const std::string& Addr::getHost()
{
  if(host.empty())
  {
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    host = text;
  }
  return host;
}

int Addr::getPort() const
{
  return ntohs(address.sin_port);
}

unsigned int Addr::getAddress() const
{
  return ntohl(address.sin_addr.s_addr);
}
}
