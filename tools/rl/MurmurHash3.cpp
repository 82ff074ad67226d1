#include "tools/rl/Math.h"

#include <cstring>

namespace Tavrel
{
namespace
{
std::uint32_t rotl32(std::uint32_t x, int r)
{
  return (x << r) | (x >> (32 - r));
}

// Final avalanche: every input bit affects every output bit.
std::uint32_t fmix32(std::uint32_t h)
{
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

// Blocks are read as little-endian words whatever the host, so hashes (and
// the feature indices stored in weight files) agree across machines.
std::uint32_t readLittleEndian(const unsigned char* p)
{
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
} // namespace

std::uint32_t murmurHash3x86_32(const void* key, int length, std::uint32_t seed)
{
  constexpr std::uint32_t c1 = 0xcc9e2d51u;
  constexpr std::uint32_t c2 = 0x1b873593u;
  const auto* data = static_cast<const unsigned char*>(key);
  const int blocks = length / 4;
  std::uint32_t h = seed;

  for(int i = 0; i < blocks; ++i)
  {
    std::uint32_t k = readLittleEndian(data + 4 * i);
    k *= c1;
    k = rotl32(k, 15);
    k *= c2;
    h ^= k;
    h = rotl32(h, 13);
    h = h * 5 + 0xe6546b64u;
  }

  const unsigned char* tail = data + 4 * blocks;
  std::uint32_t k = 0;
  switch(length & 3)
  {
    case 3:
      k ^= static_cast<std::uint32_t>(tail[2]) << 16;
      [[fallthrough]];
    case 2:
      k ^= static_cast<std::uint32_t>(tail[1]) << 8;
      [[fallthrough]];
    case 1:
      k ^= tail[0];
      k *= c1;
      k = rotl32(k, 15);
      k *= c2;
      h ^= k;
      break;
    default:
      break;
  }

  h ^= static_cast<std::uint32_t>(length);
  return fmix32(h);
}
} // namespace Tavrel
