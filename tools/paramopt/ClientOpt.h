#pragma once

#include "tools/paramopt/ParamOpt.h"

#include <vector>

// ParamOpt that leaves the search to a remote optimiser server: it sends the
// dimension, the algorithm wanted ("CMAES", "PSO" or "XNES") and a client
// name, then relays candidates from the server and costs to it.
//
// Wire format, both directions: frames of an int32 length n (host byte order)
// and n payload bytes; every value travels in its own frame and every received
// frame must have exactly the length expected next. The server ranks negated
// costs (higher is better).
//
// The server's address comes from configuration "clopt" ("ip", "port"). One
// connection serves the whole process: a second init replaces it for every
// ClientOpt. A rejected client or a broken connection is reported with a line
// on standard output, closes the connection (the optimiser then hands out the
// last candidate) and stops the run with status 1.
class ClientOpt : public ParamOpt
{
public:
  static constexpr int defaultPort = 63510;
  static constexpr int algorithmNameSize = 32;
  static constexpr int clientNameSize = 128;

  ClientOpt() = default;
  ~ClientOpt() override = default;

  // Connects (retrying with back-off until the server answers or the stop flag
  // is set), says hello and, when the server asks for them, sends stepSizes
  // and start (d doubles each). False when no connection was made (bad
  // configuration or stop requested); the optimiser then hands out zeros.
  bool init(const char* algorithm, int dim, const double* stepSizes, const char* clientName, const double* start);

  const double* nextCandidate() override;
  void setFitness(double cost) override;
  // The server's best value as it sent it: the negated best cost, since the
  // server ranks negated costs.
  double getBestFitness() override;
  const double* getBestParameters() override;
  int getGeneration() override;

private:
  bool waitFor(int type);

  std::vector<double> candidate;
  std::vector<double> bestParameters;
  int dim = 0;
  int helloReply = 0;
  bool candidatePending = false;
};
