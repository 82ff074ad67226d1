#include "tools/xnes/Random.h"

#include <cmath>

namespace xnes
{
namespace random
{
namespace
{
unsigned s1 = 0, s2 = 0, s3 = 0;
}

void seed(unsigned h)
{
  s1 = (h % 256) + 1;
  s2 = ((h / 256) % 256) + 10000;
  s3 = ((h / 65536) % 256) + 3000;
}

double uniform()
{
  // The divisors are deliberately not the moduli: the sum of three scaled
  // states is folded to its fractional part.
  const double r = s1 / 1000.0 + s2 / 1234.0 + s3 / 1357.0;
  s1 = (171 * s1) % 30269;
  s2 = (172 * s2) % 30307;
  s3 = (170 * s3) % 30323;
  return r - std::floor(r);
}

double gaussian()
{
  double a, b, s;
  do
  {
    a = 2.0 * uniform() - 1.0;
    b = 2.0 * uniform() - 1.0;
    s = a * a + b * b;
  } while(!(s > 0.0 && s < 1.0));
  return b * std::sqrt(-2.0 * std::log(s) / s);
}
} // namespace random
} // namespace xnes
