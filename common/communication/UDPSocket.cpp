/*
 * Opens an IPv4 datagram socket through the base's openDescriptor.
 */
#include "common/communication/UDPSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace net
{
UDPSocket::UDPSocket()
{
  open();
}

void UDPSocket::open()
{
  openDescriptor(SOCK_DGRAM, IPPROTO_UDP);
}
}
