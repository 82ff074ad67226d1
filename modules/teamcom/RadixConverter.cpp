/*
 * Rewrites a fixed-length digit string in another base, building the result in a second buffer so
 * that the digits being read stay intact until the final swap.
 */
#include "modules/teamcom/RadixConverter.h"

#include <algorithm>

void RadixConverter::clear()
{
  std::fill(digits.begin(), digits.end(), 0);
}

// Two digits {5, 1} from base 10 to 8: the top digit gives 1, then 1 * 10 + 5 = 15 is stored as
// {7, 1}.
void RadixConverter::convert(int from, int to)
{
  const int n = length();
  std::fill(scratch.begin(), scratch.end(), 0);
  for(int i = n - 1; i >= 0; --i)
  {
    // scratch = scratch * from; the carry out of the top digit is dropped.
    int carry = 0;
    for(int j = 0; j < n; ++j)
    {
      carry += from * scratch[static_cast<std::size_t>(j)];
      scratch[static_cast<std::size_t>(j)] = static_cast<unsigned char>(carry % to);
      carry /= to;
    }
    // scratch = scratch + digit i.
    carry = digits[static_cast<std::size_t>(i)];
    for(int j = 0; j < n; ++j)
    {
      const int t = scratch[static_cast<std::size_t>(j)] + carry;
      scratch[static_cast<std::size_t>(j)] = static_cast<unsigned char>(t % to);
      carry = t / to;
    }
  }
  digits.swap(scratch);
}
