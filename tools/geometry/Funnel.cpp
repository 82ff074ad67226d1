/*
 * Draws a path taut inside a corridor by growing two chains of corners from a shared start. run
 * feeds the portals' ends in corridor order to addFirst and addSecond, which mirror each other:
 * apart from ties, the first chain bends clockwise and the second counter-clockwise. When a new
 * point crosses the opposite chain, that chain's corners become shared and the apex moves forward.
 * run pushes onto the chains as they are, so call reset before using a Funnel again.
 */
#include "tools/geometry/Funnel.h"

#include <algorithm>

#include "tools/geometry/GeometryTolerance.h"

using geometry::epsilon;
using geometry::reportDegenerate;

namespace
{
double cross(const Vector2<>& u, const Vector2<>& v)
{
  return u.x * v.y - u.y * v.x;
}

/** Cross value of the turn prev, last, next. */
double turn(const Vector2<>& prev, const Vector2<>& last, const Vector2<>& next)
{
  return cross(last - prev, next - last);
}

bool contains(const std::vector<const Vector2<>*>& chain, const Vector2<>* p)
{
  return std::find(chain.begin(), chain.end(), p) != chain.end();
}
} // namespace

void Funnel::reset()
{
  firstChain.clear();
  secondChain.clear();
  commonCount = 0;
}

void Funnel::addFirst(const Vector2<>* p)
{
  // With commonCount at least 1, a chain longer than it holds two or more points, so end() - 2
  // exists.
  while(firstChain.size() > commonCount)
  {
    const double c = turn(**(firstChain.end() - 2), *firstChain.back(), *p);
    if(c > epsilon)
    {
      firstChain.pop_back();
      continue;
    }
    if(c >= -epsilon)
      reportDegenerate();
    break;
  }
  if(firstChain.size() == commonCount)
    while(commonCount > 0 && secondChain.size() > commonCount)
    {
      const Vector2<>& a = *secondChain[commonCount - 1];
      const Vector2<>* b = secondChain[commonCount];
      // Apex (0,0), b (1,1) and p (1,2) give 1*2 - 1*1 = 1: p lies beyond the second chain, so b
      // becomes a shared corner.
      const double c = cross(*b - a, *p - a);
      if(c > epsilon)
      {
        firstChain.push_back(b);
        ++commonCount;
        continue;
      }
      if(c >= -epsilon)
        reportDegenerate();
      break;
    }
  firstChain.push_back(p);
}

void Funnel::addSecond(const Vector2<>* p)
{
  while(secondChain.size() > commonCount)
  {
    const double c = turn(**(secondChain.end() - 2), *secondChain.back(), *p);
    if(c < -epsilon)
    {
      secondChain.pop_back();
      continue;
    }
    if(c <= epsilon)
      reportDegenerate();
    break;
  }
  if(secondChain.size() == commonCount)
    while(commonCount > 0 && firstChain.size() > commonCount)
    {
      const Vector2<>& a = *firstChain[commonCount - 1];
      const Vector2<>* b = firstChain[commonCount];
      const double c = cross(*b - a, *p - a);
      if(c < -epsilon)
      {
        secondChain.push_back(b);
        ++commonCount;
        continue;
      }
      if(c <= epsilon)
        reportDegenerate();
      break;
    }
  secondChain.push_back(p);
}

void Funnel::run(const std::vector<Portal>& portals)
{
  if(portals.empty())
    return;
  // Both chains start at one point; the second point of the front portal is not read.
  firstChain.push_back(portals.front().first);
  secondChain.push_back(portals.front().first);
  commonCount = 1;
  for(std::size_t i = 1; i < portals.size(); ++i)
  {
    // Adding a chain's last point again would give a zero turn, reported as a tie.
    if(!contains(firstChain, portals[i].first))
      addFirst(portals[i].first);
    if(!contains(secondChain, portals[i].second))
      addSecond(portals[i].second);
  }
}
