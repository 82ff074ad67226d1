#pragma once

namespace xnes
{

// The process-wide random source of the xNES engines: a combination of three
// small multiplicative congruential generators. Every engine and every user
// that seeds it shares one state; it is not locked (engines are driven from one
// thread). In the all-zero state every uniform is 0, so users seed before the
// first draw.
namespace random
{
void seed(unsigned h);
double uniform();  // in [0, 1)
double gaussian(); // standard normal, polar method
} // namespace random

} // namespace xnes
