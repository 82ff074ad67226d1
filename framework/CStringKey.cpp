/*
 * Handles ownership, comparison and hashing of C string keys. A copy duplicates the characters, a
 * move hands over the duty to delete them, and the destructor frees them if the key owns them.
 */
#include "framework/CStringKey.h"

#include <cstring>

namespace
{
const char* duplicate(const char* text)
{
  const std::size_t size = std::strlen(text) + 1;
  char* copy = new char[size];
  std::memcpy(copy, text, size);
  return copy;
}
} // namespace

CStringKey::CStringKey(const CStringKey& other) : str(duplicate(other.str)), owned(true) {}

CStringKey::CStringKey(CStringKey&& other) noexcept : str(other.str), owned(other.owned)
{
  // The source keeps its pointer as a view, which holds as long as the new owner keeps the text.
  other.owned = false;
}

CStringKey& CStringKey::operator=(const CStringKey& other)
{
  if(this != &other)
  {
    // Duplicated before the delete, so a failed allocation leaves this key unchanged.
    const char* copy = duplicate(other.str);
    if(owned)
      delete[] str;
    str = copy;
    owned = true;
  }
  return *this;
}

CStringKey& CStringKey::operator=(CStringKey&& other) noexcept
{
  if(this != &other)
  {
    if(owned)
      delete[] str;
    str = other.str;
    owned = other.owned;
    other.owned = false;
  }
  return *this;
}

CStringKey::~CStringKey()
{
  if(owned)
    delete[] str;
}

bool CStringKey::operator==(const CStringKey& other) const
{
  return std::strcmp(str, other.str) == 0;
}

std::size_t CStringKey::hash() const
{
  std::uint64_t sum = 1;
  // Texts under 8 characters have no group and hash to 1; operator== tells them apart.
  const std::size_t groups = std::strlen(str) / 8;
  for(std::size_t i = 0; i < groups; ++i)
  {
    std::uint64_t word = 0;
    for(int b = 7; b >= 0; --b) // little-endian whatever the host order
      word = (word << 8) | static_cast<unsigned char>(str[i * 8 + static_cast<std::size_t>(b)]);
    sum += word;
  }
  return static_cast<std::size_t>(sum);
}
