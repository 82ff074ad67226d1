#pragma once

#include "common/communication/Socket.h"

namespace net
{
/** An IPv4 datagram socket, opened at construction (throws OpenErr). */
class UDPSocket : public Socket
{
public:
  UDPSocket();
  void open() override;
};
}
