#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tools/rl/Vector.h"

class FormationRLProgram;

/**
 * The formation learner's two weight files ("<base>.critic" and
 * "<base>.actor.0", dense vector files of 2000001 doubles, 16,000,016 bytes).
 *
 * Loading checks both files first (type, capacity, length) and keeps the zero
 * weights with a one-line report when either is unusable: a lost or torn file
 * must not end a player in the middle of a game.
 *
 * Saving copies both weight vectors (a few ms) and writes them in a writer
 * thread, so the 32 MB of file output never stalls a 20 ms playing cycle. A
 * save requested while the writer is still busy is taken up by the next poll()
 * once it is idle; the weights written are then those of that cycle.
 */
class FormationWeightFiles
{
public:
  /** Allocates the snapshots of `dimension` weights each up front, so that no save allocates. */
  explicit FormationWeightFiles(int dimension);
  /** Waits for the writer to finish what it was given. */
  ~FormationWeightFiles();
  FormationWeightFiles(const FormationWeightFiles&) = delete;
  FormationWeightFiles& operator=(const FormationWeightFiles&) = delete;

  /** "formation/weights_<unum>_<mates>x<opponents>.OffPAC". */
  static std::string basePath(int playerNumber, int learningTeamMates, int observableOpponents);

  /** Whether "<base>.critic" can be opened: without it nothing is loaded and nothing reported. */
  static bool criticExists(const std::string& base);

  /**
   * Loads both files into the agent when both are sound; otherwise prints
   * "@@ weights not loaded: <file> <reason>" on standard error and returns
   * false with the agent's weights untouched.
   */
  static bool load(FormationRLProgram& agent, const std::string& base);

  /** Snapshots the weights now and hands them to the writer (or marks the save pending when it is busy). */
  void save(const FormationRLProgram& agent, const std::string& base);
  /** Takes up a pending save once the writer is idle; call once per cycle. */
  void poll(const FormationRLProgram& agent);
  /** Blocks until every save given to the writer, and a pending one, is on disk. */
  void flush(const FormationRLProgram& agent);

  /** Saves completed by the writer (for diagnostics). */
  int completedSaves() const;

private:
  void snapshotAndStart(const FormationRLProgram& agent, const std::string& base);
  void writerLoop();

  mutable std::mutex mutex;
  std::condition_variable changed;
  bool busy = false;       // the writer owns the snapshots
  bool stopping = false;
  bool pending = false;    // a save came while busy
  std::string pendingBase;
  std::string writingBase;
  int completed = 0;
  Tavrel::PVector<double> criticSnapshot;
  Tavrel::PVector<double> actorSnapshot;
  std::thread writer;
};
