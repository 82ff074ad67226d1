/*
 * Moves the agent's critic and actor weights between memory and their two files without making the
 * playing cycle wait for the disk. A save passes through three stages: the cycle thread copies
 * slices into the snapshots, sets busy under the mutex, and the writer thread persists them and
 * clears busy. The snapshots thus have one owner at a time, and a request arriving meanwhile waits
 * in a single pending slot until poll or flush takes it up.
 */
#include "modules/behavior2/FormationWeightFiles.h"

#include "framework/Controller.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "framework/Logging.h"
#include "modules/behavior2/FormationProjector.h"
#include "modules/behavior2/FormationRLProgram.h"
#include "tools/rl/Math.h"
#include "tools/rl/VectorFile.h"

namespace
{
constexpr const char* weightFolder = "formation";
constexpr const char* criticSuffix = ".critic";
constexpr const char* actorSuffix = ".actor.0"; // the target policy's single parameter vector
} // namespace

// The writer is the last member declared, so the mutex, flags and snapshots exist before its
// thread starts. It sleeps until busy is set, which lets the body still fill the snapshots without
// a lock.
FormationWeightFiles::FormationWeightFiles(int dimension)
  : criticSnapshot(dimension), actorSnapshot(dimension), writer([this] { writerLoop(); })
{
  // Touch every page now: the first save would otherwise pay for the page faults.
  criticSnapshot.set(0.0);
  actorSnapshot.set(0.0);
}

FormationWeightFiles::~FormationWeightFiles()
{
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Covers only a copy already handed over. An unfinished copy or a pending save is not taken up
    // here, so flush must run first if those are to reach the disk.
    changed.wait(lock, [this] { return !busy; });
    stopping = true;
  }
  changed.notify_all();
  writer.join();
}

std::string FormationWeightFiles::basePath(int playerNumber, int learningTeamMates, int observableOpponents)
{
  return std::string(weightFolder) + "/weights_" + std::to_string(playerNumber) + "_" +
         std::to_string(learningTeamMates) + "x" + std::to_string(observableOpponents) + ".OffPAC";
}

bool FormationWeightFiles::criticExists(const std::string& base)
{
  std::FILE* file = std::fopen(Controller::filePath(base + criticSuffix).c_str(), "rb");
  if(!file)
    return false;
  std::fclose(file);
  return true;
}

bool FormationWeightFiles::load(FormationRLProgram& agent, const std::string& base)
{
  // Both files are checked before the agent is touched, so a good critic is never loaded beside a
  // bad actor.
  for(const char* suffix : {criticSuffix, actorSuffix})
  {
    std::string reason;
    if(!Tavrel::inspectDenseVectorFile(Controller::filePath(base + suffix), FormationProjector::numFeatures, sizeof(double), reason))
    {
      logging::error("@@ weights not loaded: %s%s %s; playing with zero weights\n", base.c_str(), suffix,
                     reason.c_str());
      return false;
    }
  }
  return agent.resurrect(Controller::filePath(base));
}

void FormationWeightFiles::save(const FormationRLProgram& agent, const std::string& base)
{
  {
    std::lock_guard<std::mutex> lock(mutex);
    if(busy || copying)
    {
      pending = true;
      // There is one slot: a further request before it is taken up replaces the base name.
      pendingBase = base;
      return;
    }
  }
  startCopy(agent, base);
}

void FormationWeightFiles::poll(const FormationRLProgram& agent)
{
  if(copying)
  {
    copySlice(agent);
    return;
  }
  std::string base;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if(busy || !pending)
      return;
    pending = false;
    base = pendingBase;
  }
  startCopy(agent, base);
}

void FormationWeightFiles::flush(const FormationRLProgram& agent)
{
  // Each round finishes the current copy, waits for the writer, then lets poll start the pending
  // save, whose remaining slices the next round copies. It ends when nothing is pending.
  for(;;)
  {
    while(copying)
      copySlice(agent);
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [this] { return !busy; });
      if(!pending)
        return;
    }
    poll(agent);
  }
}

int FormationWeightFiles::completedSaves() const
{
  std::lock_guard<std::mutex> lock(mutex);
  return completed;
}

void FormationWeightFiles::startCopy(const FormationRLProgram& agent, const std::string& base)
{
  const int n = criticSnapshot.dimension();
  // The slices are bounded by the snapshots' dimension alone, so a smaller agent vector would be
  // read past its end.
  TAVREL_CHECK(agent.criticWeights().dimension() == n && agent.actorWeights().dimension() == n, "save",
               "./modules/behavior2/FormationWeightFiles", "the agent's weights have the snapshots' dimension");
  copying = true;
  copied = 0;
  copyingBase = base;
  copySlice(agent);
}

void FormationWeightFiles::copySlice(const FormationRLProgram& agent)
{
  // Only this thread copies, and the writer is idle until the copy is whole:
  // the snapshots are ours.
  const int total = criticSnapshot.dimension();
  // With 2000001 weights, seven slices of 262144 cover 1835008 and the eighth is cut to the
  // remaining 164993.
  const int end = std::min(total, copied + copySliceWeights);
  const auto copyRange = [this, end](const Tavrel::PVector<double>& from, Tavrel::PVector<double>& to) {
    std::copy(from.getValues() + copied, from.getValues() + end, to.getValues() + copied);
  };
  copyRange(agent.criticWeights(), criticSnapshot);
  copyRange(agent.actorWeights(), actorSnapshot);
  copied = end;
  if(copied < total)
    return;
  copying = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The path is set under the same lock as busy, so the writer cannot wake to an old name.
    writingBase = Controller::filePath(copyingBase); // the writer may outlast the controller
    busy = true;
  }
  changed.notify_all();
}

void FormationWeightFiles::writerLoop()
{
  std::unique_lock<std::mutex> lock(mutex);
  for(;;)
  {
    changed.wait(lock, [this] { return busy || stopping; });
    // Stopping counts only when no copy is waiting, so one handed over is still written.
    if(!busy)
      return;
    const std::string base = writingBase;
    // Unlocked during the slow output so that save and poll can take the mutex at once; busy stays
    // true and keeps the snapshots from being overwritten.
    lock.unlock();
    // The folder is made when missing, so a first learning run keeps what it learned.
    ::mkdir(base.substr(0, base.find_last_of('/')).c_str(), 0775);
    criticSnapshot.persist(base + criticSuffix);
    actorSnapshot.persist(base + actorSuffix);
    lock.lock();
    busy = false;
    ++completed;
    changed.notify_all();
  }
}
