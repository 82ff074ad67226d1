#include "framework/CStringKey.h"
CStringKey::CStringKey(const CStringKey& o) : str(o.str), owned(false) {}
CStringKey::CStringKey(CStringKey&& o) noexcept : str(o.str), owned(false) {}
CStringKey& CStringKey::operator=(const CStringKey&) { return *this; }
CStringKey& CStringKey::operator=(CStringKey&&) noexcept { return *this; }
CStringKey::~CStringKey() {}
bool CStringKey::operator==(const CStringKey&) const { return false; }
std::size_t CStringKey::hash() const { return 1; }
