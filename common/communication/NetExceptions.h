#pragma once

#include <exception>

namespace net
{
/** Base of the socket layer's set-up errors: carries the system's error code. */
class NetError : public std::exception
{
public:
  explicit NetError(int code) : code(code) {}
  /** strerror of the code (hstrerror for HostNotFound). */
  const char* what() const noexcept override;
  int getCode() const { return code; }

  int code;
};

/** The socket cannot be created or marked close-on-exec (errno). */
class OpenErr : public NetError
{
public:
  using NetError::NetError;
};

/** bind failed (errno). */
class BindErr : public NetError
{
public:
  using NetError::NetError;
};

/** listen failed (errno). */
class ListenErr : public NetError
{
public:
  using NetError::NetError;
};

/** accept called on a socket type without it (EOPNOTSUPP). */
class AcceptErr : public NetError
{
public:
  using NetError::NetError;
};

/** The local or peer name of a socket cannot be read (errno). */
class GetNameErr : public NetError
{
public:
  using NetError::NetError;
};

/** connect failed (errno). */
class ConnectErr : public NetError
{
public:
  using NetError::NetError;
};

/** A host name cannot be resolved (h_errno); what() is hstrerror of the code. */
class HostNotFound : public NetError
{
public:
  using NetError::NetError;
  const char* what() const noexcept override;
};
}
