/*
 * Turns stored codes into text, using separate lookups for errno and h_errno values.
 */
#include "common/communication/NetExceptions.h"

#include <cstring>
#include <netdb.h>

namespace net
{
const char* NetError::what() const noexcept
{
  return std::strerror(code);
}

const char* HostNotFound::what() const noexcept
{
  return hstrerror(code);
}
}
