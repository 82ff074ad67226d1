#pragma once

namespace testsupport
{
/**
 * Waits until the peer's system has acknowledged everything sent so far on a
 * connected TCP socket, i.e. on loopback it lies in the peer's receive
 * buffer. A loaded machine may hand loopback traffic to a kernel thread that
 * runs later; a test that needs the peer to find the bytes at its next read
 * waits for this instead of sleeping. False on a time-out or a socket error.
 */
bool waitForDelivery(int socketDescriptor, int timeoutMs = 10000);
}
