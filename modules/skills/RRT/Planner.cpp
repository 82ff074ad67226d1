#include "modules/skills/RRT/Planner.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace RRT
{
namespace
{
// Tree growth step and the shortest distance, below it, at which a walk
// waypoint is worth following instead of stepping straight to the target.
constexpr double stepLength = 0.2;
constexpr double shortStep = stepLength * 0.9; // 0.18000000000000002
// Push away from the obstacle that blocked the straight way to the waypoint.
constexpr double pushLength = 0.15;
constexpr double blockedArrival = 0.09; // m squared: within 0.3 m of a blocked target counts as arrival
constexpr double freeArrival = 0.01;    // m squared: within 0.1 m of a free one
} // namespace

Planner::Planner(DebugContext* debugContext, float fieldLength, float fieldWidth)
  : debugContext(debugContext), fieldLength(fieldLength), fieldWidth(fieldWidth)
{
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  path.reserve(maxNodes + 1);
  for(Vector2<>& entry : waypointCache)
    entry = randomPoint();
}

int Planner::nextRandom()
{
  return std::rand(); // 0 .. 2147483647 with the C library this runs on
}

Vector2<> Planner::randomPoint()
{
  const double l = fieldLength + 3.0;
  const double w = fieldWidth + 3.0;
  const double x = nextRandom() * l / randMax - l * 0.5;
  const double y = nextRandom() * w / randMax - w * 0.5;
  return Vector2<>(x, y);
}

Vector2<> Planner::sample(const Vector2<>& target)
{
  cacheIndex = -1;
  const double p = nextRandom() / randMax;
  if(p < 0.1)
    return target;
  if(cacheCount > 0 && p < 0.1 + 0.7)
  {
    int i = static_cast<int>((nextRandom() / randMax) * cacheCount);
    if(i == cacheCount)
      i = cacheCount - 1;
    cacheIndex = i;
    return waypointCache[i];
  }
  return randomPoint();
}

Node* Planner::newNode(const Vector2<>& point, Node* parent)
{
  Node* node = &nodePool[usedNodes++];
  node->point = point;
  node->parent = parent;
  return node;
}

Node* Planner::extend(Node* from, const Vector2<>& towards)
{
  const Vector2<> offset = towards - from->point;
  const double d = offset.abs();
  if(d == 0.0 || usedNodes >= maxNodes)
    return nullptr;
  // Always a full step, also when the point is nearer: only the new point is
  // tested against the obstacles, not the way to it.
  const Vector2<> point = from->point + offset * (stepLength / d);
  if(obstacles)
    for(const Obstacle* obstacle : *obstacles)
      if(obstacle->isInside(point))
        return nullptr;
  if(cacheIndex != -1 && squaredDistance(point, towards) < 0.01)
    cacheCount = cacheIndex; // reached this cache point: only entries nearer the old target stay eligible
  return newNode(point, from);
}

void Planner::nearest(const KdNode* kdNode, int depth, const Vector2<>& point, Node*& best, double& bestDistance) const
{
  const int axis = depth % 2;
  const double split = kdNode->node->point[axis];
  const KdNode* nearSide = split > point[axis] ? kdNode->left : kdNode->right;
  const KdNode* farSide = split > point[axis] ? kdNode->right : kdNode->left;

  const double distance = squaredDistance(kdNode->node->point, point);
  if(distance < bestDistance)
  {
    best = kdNode->node;
    bestDistance = distance;
  }
  if(nearSide)
    nearest(nearSide, depth + 1, point, best, bestDistance);
  const double axisDistance = (split - point[axis]) * (split - point[axis]);
  if(farSide && bestDistance > axisDistance)
    nearest(farSide, depth + 1, point, best, bestDistance);
}

Node* Planner::nearest(const Vector2<>& point) const
{
  if(!kdRoot)
    return nullptr;
  Node* best = kdRoot->node;
  double bestDistance = squaredDistance(best->point, point);
  nearest(kdRoot, 0, point, best, bestDistance);
  return best;
}

void Planner::insertNode(Node* node)
{
  if(usedKdNodes >= maxNodes)
    return;
  KdNode* kdNode = &kdNodePool[usedKdNodes++];
  kdNode->node = node;
  kdNode->left = kdNode->right = nullptr;
  KdNode** slot = &kdRoot;
  int depth = 0;
  while(*slot)
  {
    const int axis = depth % 2;
    slot = (*slot)->node->point[axis] > node->point[axis] ? &(*slot)->left : &(*slot)->right;
    ++depth;
  }
  *slot = kdNode;
}

void Planner::deleteSubtree(KdNode* kdNode)
{
  if(!kdNode)
    return;
  deleteSubtree(kdNode->left);
  deleteSubtree(kdNode->right);
  kdNode->left = kdNode->right = nullptr;
  kdNode->node = nullptr;
  if(kdNode == kdRoot)
  {
    kdRoot = nullptr;
    usedNodes = 0;
    usedKdNodes = 0;
  }
}

Node* Planner::grow(Node* start, Node* target, int budget, double tolerance)
{
  insertNode(start);
  Node* current = start;
  while(squaredDistance(current->point, target->point) > tolerance && budget > 0)
  {
    --budget;
    const Vector2<> s = sample(target->point);
    current = nearest(s);
    if(Node* node = extend(current, s))
      insertNode(node);
  }
  // The loop tests the node nearest to the last sample, not the one just added.
  if(squaredDistance(current->point, target->point) <= tolerance)
  {
    target->parent = current;
    return target;
  }
  return nearest(target->point);
}

Vector2<> Planner::plan(const Vector2<>& start, const Vector2<>& target, const std::vector<Obstacle*>& obstacleList)
{
  obstacles = &obstacleList;
  deleteSubtree(kdRoot);
  usedNodes = usedKdNodes = 0;
  Node* startNode = newNode(start, nullptr);
  targetNode.point = target;
  targetNode.parent = nullptr;

  bool targetBlocked = false;
  for(const Obstacle* obstacle : obstacleList)
  {
    if(obstacle->isInside(start))
    {
      // Escape first: 1 m straight away from the obstacle the robot stands in.
      Vector2<> away = obstacle->awayVector(start);
      const double length = away.abs();
      return length == 0.0 ? start : start + away / length;
    }
    if(obstacle->isInside(target))
      targetBlocked = true;
  }
  const Node* end = grow(startNode, &targetNode, iterationBudget, targetBlocked ? blockedArrival : freeArrival);
  tracePath(end, startNode, start, end == &targetNode);
  const Vector2<> walkTo = farthestFreePoint(start, target, obstacleList);

  // A waypoint this close gains nothing: take one step straight at the target when that is free.
  const double distanceToTarget = (start - target).abs();
  if((walkTo - start).abs() < shortStep && distanceToTarget > stepLength)
  {
    const Vector2<> step = start + (target - start) * (stepLength / distanceToTarget);
    for(const Obstacle* obstacle : obstacleList)
      if(obstacle->intersects(start, step))
        return walkTo;
    return step;
  }
  return walkTo;
}

void Planner::tracePath(const Node* end, const Node* startNode, const Vector2<>& start, bool reached)
{
  path.clear();
  int written = 0;
  for(const Node* node = end; node && node != startNode; node = node->parent)
  {
    path.push_back(node->point);
    // A path can hold the target and one node per iteration, one point more
    // than the cache; the point next to the start is the one left out.
    if(reached && written < cacheSize)
      waypointCache[written++] = node->point;
  }
  path.push_back(start);
  if(reached)
    cacheStored = written;
  cacheCount = cacheStored;
}

Vector2<> Planner::farthestFreePoint(const Vector2<>& start, const Vector2<>& target,
                                     const std::vector<Obstacle*>& obstacleList) const
{
  if(path.size() < 2)
    return start;
  const Obstacle* blocker = nullptr;
  std::size_t v = 0;
  for(; v + 1 < path.size(); ++v)
  {
    bool blocked = false;
    for(const Obstacle* obstacle : obstacleList)
      if(obstacle->intersects(start, path[v]))
      {
        blocked = true;
        blocker = obstacle;
      }
    if(!blocked)
      break;
  }
  // Pushed away from the last obstacle in the way, unless the target is a step away.
  Vector2<> push;
  if(blocker)
    push = blocker->awayVector(path[v]);
  const double distanceToTarget = (start - target).abs();
  if(push.abs() != 0.0)
    push.normalize(distanceToTarget < stepLength ? 0.0 : pushLength);
  return path[v] + push;
}
void Planner::rememberPath(const std::vector<Vector2<>>& waypoints)
{
  const int count = static_cast<int>(std::min(waypoints.size(), waypointCache.size()));
  std::copy(waypoints.begin(), waypoints.begin() + count, waypointCache.begin());
  cacheStored = count;
  cacheCount = count;
}

} // namespace RRT
