#pragma once

#include <utility>
#include <vector>

#include "math/Vector2.h"

using Portal = std::pair<const Vector2<>*, const Vector2<>*>;

/**
 * Pulls a path tight through a corridor of portals: the two chains share
 * their first commonCount points, which are the corners of the taut path
 * from the start on (the apex is the last of them).
 */
class Funnel
{
public:
  void reset();
  void addFirst(const Vector2<>* p);
  void addSecond(const Vector2<>* p);
  void run(const std::vector<Portal>& portals);

  std::vector<const Vector2<>*> firstChain;
  std::vector<const Vector2<>*> secondChain;
  unsigned commonCount = 0;
};
