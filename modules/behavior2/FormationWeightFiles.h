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
 * Saving copies both weight vectors and writes them in a writer thread, so
 * the 32 MB of file output never stalls a 20 ms playing cycle. The copy itself
 * moves 32 MB, which on a busy machine took longer than a cycle; so a save
 * copies one slice of each vector in the cycle that asks for it and the rest
 * in the polls of the following cycles (at most copySliceWeights weights of
 * each per cycle), and the writer starts once the copy is whole. The weights
 * written are thus those of the eight cycles (160 ms) the copy spans, each
 * slice as it stood when it was copied, rather than of one cycle; at shutdown
 * flush() finishes the copy at once. A save requested while a copy or the
 * writer is still busy is taken up by a later poll() once both are idle; the
 * weights written are then those of that cycle on.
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

  /** Weights of each vector copied per cycle: 2 MB of each, a millisecond or two. */
  static constexpr int copySliceWeights = 1 << 18;

  /**
   * Starts copying the weights (the first slice now) for the writer, or marks
   * the save pending when a copy or the writer is busy.
   */
  void save(const FormationRLProgram& agent, const std::string& base);
  /**
   * Copies the next slice of a save under way, handing the whole copy to the
   * writer after its last slice; otherwise takes up a pending save once the
   * writer is idle. Call once per cycle.
   */
  void poll(const FormationRLProgram& agent);
  /** Finishes a copy under way at once and blocks until every save, a pending one included, is on disk. */
  void flush(const FormationRLProgram& agent);

  /** Saves completed by the writer (for diagnostics). */
  int completedSaves() const;

private:
  void startCopy(const FormationRLProgram& agent, const std::string& base);
  /** Copies the next slice; after the last one the writer gets the copy. */
  void copySlice(const FormationRLProgram& agent);
  void writerLoop();

  mutable std::mutex mutex;
  std::condition_variable changed;
  bool busy = false;       // the writer owns the snapshots
  bool stopping = false;
  bool pending = false;    // a save came while a copy or the writer was busy
  std::string pendingBase;
  // Only the cycle thread copies, so these need no lock.
  bool copying = false;
  int copied = 0;          // weights of each vector copied so far
  std::string copyingBase;
  std::string writingBase;
  int completed = 0;
  Tavrel::PVector<double> criticSnapshot;
  Tavrel::PVector<double> actorSnapshot;
  std::thread writer;
};
