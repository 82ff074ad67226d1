#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "math/Vector2.h"
#include "modules/skills/RRT/KdNode.h"
#include "modules/skills/RRT/Node.h"
#include "modules/skills/RRT/Obstacle.h"

class DebugContext;

namespace RRT
{
/**
 * Rapidly-exploring random tree from the robot to a target among obstacles
 * (field coordinates, m). Each plan grows a tree with 0.2 m steps, biased to
 * the target (10 % of the samples) and to the waypoints of the last
 * successful path (70 %), and returns the farthest path point that can be
 * walked to directly.
 *
 * All storage is made at construction: a plan allocates nothing. The random
 * numbers come from the C library's rand, the one sequence of the whole
 * process, which construction reseeds with the calendar time in seconds, so
 * plans differ from run to run (a test may seed it after construction).
 */
class Planner
{
public:
  static constexpr int cacheSize = 150;
  static constexpr int iterationBudget = 150;
  static constexpr int maxNodes = iterationBudget + 1; // the start and one node per iteration
  /** Largest value of a random draw; draws are uniform in [0, randMax]. */
  static constexpr double randMax = 2147483647.0;

  Planner(DebugContext* debugContext, float fieldLength, float fieldWidth);
  Planner(const Planner&) = delete;
  Planner& operator=(const Planner&) = delete;

  /** The next point to walk towards from start on the way to target; never fails. */
  Vector2<> plan(const Vector2<>& start, const Vector2<>& target, const std::vector<Obstacle*>& obstacles);

  /** The point to grow towards: the target, a cache point or a random point of the sampling area. */
  Vector2<> sample(const Vector2<>& target);
  /** The tree node nearest to the point (the tree must hold at least the start). */
  Node* nearest(const Vector2<>& point) const;
  /** A new node 0.2 m from `from` towards the point, or null when it would lie in an obstacle or the point is `from`. */
  Node* extend(Node* from, const Vector2<>& towards);
  /** Grows the tree from start until a sample's nearest node is within sqrt(tolerance) of the target; returns the target node when reached, else the node nearest to it. */
  Node* grow(Node* start, Node* target, int budget, double tolerance);
  void insertNode(Node* node);
  /** Detaches the subtree below kdNode with its tree nodes; for the root the whole tree's storage is reused by the next plan. */
  void deleteSubtree(KdNode* kdNode);
  /** A uniform point of the field plus 1.5 m on every side. */
  Vector2<> randomPoint();
  static double squaredDistance(const Vector2<>& a, const Vector2<>& b) { return (a - b).squareAbs(); }

  /** Starts the cache from a path (from the target back towards the start): all its points become eligible. */
  void rememberPath(const std::vector<Vector2<>>& waypoints);
  /** The cache: the last successful path from the target back towards the start. */
  const std::array<Vector2<>, cacheSize>& cachedWaypoints() const { return waypointCache; }
  /** Leading cache entries that sampling may choose from. */
  int eligibleCacheEntries() const { return cacheCount; }
  /** Cache entries written by the last successful plan. */
  int storedCacheEntries() const { return cacheStored; }
  /** Cache entry of the last sample; -1 when it was not a cache point. */
  int lastCacheIndex() const { return cacheIndex; }
  /** The last path, from its end node back to the start (start last). */
  const std::vector<Vector2<>>& lastPath() const { return path; }

private:
  const std::vector<Obstacle*>* obstacles = nullptr; // of the current plan; owned by the caller
  std::array<Vector2<>, cacheSize> waypointCache;    // the last successful path from the target back towards the start
  int cacheIndex = -1;        // cache entry of the last sample; -1 when it was not a cache point
  int cacheCount = cacheSize; // leading cache entries that sampling may choose from
  int cacheStored = cacheSize; // entries written by the last successful plan
  KdNode* kdRoot = nullptr;
  DebugContext* debugContext;
  float fieldLength;
  float fieldWidth;
  std::vector<Vector2<>> path; // the last path, from its end node back to the start (start last)

  /** A random draw in [0, randMax] (the C library's rand). */
  int nextRandom();
  Node* newNode(const Vector2<>& point, Node* parent);
  void nearest(const KdNode* kdNode, int depth, const Vector2<>& point, Node*& best, double& bestDistance) const;
  /** Fills `path` from the end node back to the start and, when the target was reached, the waypoint cache. */
  void tracePath(const Node* end, const Node* startNode, const Vector2<>& start, bool reached);
  /** The farthest point of `path` (from its end) reachable in a straight line, pushed off the obstacle in the way. */
  Vector2<> farthestFreePoint(const Vector2<>& start, const Vector2<>& target,
                              const std::vector<Obstacle*>& obstacleList) const;

  std::array<Node, maxNodes> nodePool;
  std::array<KdNode, maxNodes> kdNodePool;
  int usedNodes = 0;
  int usedKdNodes = 0;
  Node targetNode; // not part of the tree; its parent is set when the target is reached
};
} // namespace RRT
