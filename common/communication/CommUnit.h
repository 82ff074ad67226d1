#pragma once

#include "common/communication/TCPSocket.h"

#include <string>

namespace net
{
/**
 * One TCP client connection with the simulation server's framing: every
 * message is a 4-byte big-endian length followed by that many bytes of text.
 *
 *   net::CommUnit unit;
 *   unit.configure("127.0.0.1", 3100, 15096);
 *   if(unit.connect()) { unit.send("(syn)"); const std::string& msg = unit.receive(true); }
 *
 * A frame is always consumed whole: a length word that arrives in pieces is
 * read fully, the body of an oversize frame is drained, and a frame that cannot
 * be completed (peer closed, time-out, error) closes the connection, so the
 * stream never gets out of step. isOpen() turns false once the unit has closed
 * its socket; a closed unit cannot connect again (use a new one).
 */
class CommUnit
{
public:
  /** Largest message body accepted; longer frames are drained and dropped. */
  static constexpr int maxFrameLength = 65536;

  CommUnit();
  virtual ~CommUnit();

  CommUnit(const CommUnit&) = delete;
  CommUnit& operator=(const CommUnit&) = delete;

  /** Server host (name or dotted address), port and maximum message length; before connect. */
  void configure(const std::string& host, int port, int maxMessageLength);

  /** Binds to any local port and connects; prints the failure and closes the socket on error. HostNotFound is passed on. */
  bool connect();

  /**
   * One message: waits up to the receive time-out (60 s) with block, otherwise
   * only polls for the start of a frame; a stop request (Ctrl+C) ends the wait. Returns the body up to its first zero
   * byte, or the empty string when nothing came or the frame was dropped. The
   * reference stays valid until the next receive on this unit.
   */
  const std::string& receive(bool block);

  /** Sends one framed message, looping on partial sends; an empty text sends nothing. */
  bool send(const std::string& text);

  /** Discards whatever input is waiting. */
  void flushInput();

  bool isOpen() const { return socket.isOpen(); }
  /** The system error code of the last failed connect (0 after a successful one). */
  int getConnectError() const { return connectError; }
  bool isConnected() const { return connected; }
  /** Closes the socket when connected. */
  void close();

  /** Waiting time for a frame and between its pieces, in milliseconds (60000 by default). */
  void setReceiveTimeout(int ms) { receiveTimeoutMs = ms; }

  const std::string& getHost() const { return host; }
  int getPort() const { return port; }
  int getMaxMessageLength() const { return maxMessageLength; }

private:
  /** Reads exactly n bytes, waiting up to the time-out before each piece. 1: done, 0: time-out, -1: end of stream, -2: error. */
  int readFully(char* destination, int n, int& got);
  /**
   * Waits up to timeoutMs (negative: no limit, 0: poll); 1 ready, 0 time-out, -1 error.
   * A stoppable wait also ends (as a time-out) once stopRequested is set.
   */
  int waitReadable(int timeoutMs, bool stoppable = false);
  /** Whether the program is ending (stopRequested). */
  static bool stopped();

  TCPSocket socket;
  bool connected = false;
  int maxMessageLength = 15096;
  int port = 3100;
  std::string host = "localhost";
  int receiveTimeoutMs = 60000;
  int connectError = 0;
  std::string message;
};
}
