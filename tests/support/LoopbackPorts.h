#pragma once

#include <memory>
#include <vector>

#include "common/communication/TCPSocket.h"

namespace testsupport
{
/** A TCP port on 127.0.0.1 that was free a moment ago, outside the system's ephemeral ports: bound and released. */
int freeLoopbackPort();

/**
 * Binds (without listening) `count` consecutive ports, so that a connection
 * to any of them is refused and no other test can take them. `first` is the
 * lowest of them, 0 (and the list empty) when no such run was found.
 */
std::vector<std::unique_ptr<net::TCPSocket>> reserveRefusingPorts(int count, int& first);
} // namespace testsupport
