#pragma once

// Hash-table key over a C string. Made from a caller's string it is a view (no
// copy), so lookups build nothing; every copy owns a duplicate of the text, so a
// key stored in a table owns its characters.

#include <cstddef>
#include <cstdint>

class CStringKey
{
public:
  explicit CStringKey(const char* str) : str(str), owned(false) {}
  CStringKey(const CStringKey& other);
  CStringKey(CStringKey&& other) noexcept;
  CStringKey& operator=(const CStringKey& other);
  CStringKey& operator=(CStringKey&& other) noexcept;
  ~CStringKey();

  bool operator==(const CStringKey& other) const;
  bool operator!=(const CStringKey& other) const { return !(*this == other); }

  // 1 plus the wrapping sum of the little-endian 64-bit words of the complete
  // 8-character groups before the group that holds the terminating zero.
  std::size_t hash() const;

  const char* str;
  bool owned;
};

struct CStringKeyHash
{
  std::size_t operator()(const CStringKey& key) const { return key.hash(); }
};
