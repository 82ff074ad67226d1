#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Binary vector files of the Tavrel library (host byte order, no padding):
//   dense:  int32 0, int32 capacity, capacity elements
//   sparse: int32 1, int32 capacity, int32 nbActive, nbActive int32 indices,
//           nbActive doubles
// A weight file of the formation learner is 16 MB; a save that is cut short
// (full disk, killed process) must not leave half a file where the last good
// one was, so files are written next to the target and renamed over it.

namespace Tavrel
{
/** Writes a vector file to "<name>.tmp" and renames it over `<name>` when every write succeeded. */
class VectorFileWriter
{
public:
  explicit VectorFileWriter(const std::string& fileName);
  ~VectorFileWriter();
  VectorFileWriter(const VectorFileWriter&) = delete;
  VectorFileWriter& operator=(const VectorFileWriter&) = delete;

  /** False when the temporary file could not be created; commit() then reports the failure. */
  bool isOpen() const { return file != nullptr; }
  void writeInt(std::int32_t value) { writeBlock(&value, sizeof(value)); }
  void writeBlock(const void* data, std::size_t bytes);
  /**
   * Closes and renames. On any failure prints "ERROR! (persist) file=<name>"
   * on standard error, removes the temporary file, leaves the old file as it
   * was and returns false.
   */
  bool commit();

private:
  std::string fileName;
  std::string tempName;
  std::FILE* file = nullptr;
  bool ok = false;
  bool committed = false;
};

/**
 * Reads a vector file. A file that cannot be opened or is malformed (size
 * not matching its header, negative capacity, bad indices) is reported once
 * as "ERROR! (resurrect) file=<name>" on standard error and makes ok() false;
 * reads after that leave their target as it was. Learning on from half-read
 * weights would be worse than none, so callers check ok() before they change
 * anything.
 */
class VectorFileReader
{
public:
  explicit VectorFileReader(const std::string& fileName);
  ~VectorFileReader();
  VectorFileReader(const VectorFileReader&) = delete;
  VectorFileReader& operator=(const VectorFileReader&) = delete;

  /** False once the file could not be opened or was rejected. */
  bool ok() const { return !failed; }
  /** The next int, or 0 once the reader failed. */
  std::int32_t readInt();
  void readBlock(void* data, std::size_t bytes);
  /** Rejects a negative capacity or a file whose length is not `expectedBytes`. */
  void requireLength(std::int32_t capacity, long long expectedBytes);
  /** Reports `reason` (only the first failure of a file is reported) and fails the reader. */
  void reject(const char* reason);

private:
  std::string fileName;
  std::FILE* file = nullptr;
  long long length = 0;
  bool failed = false;
};

/** What the header of a vector file announces. */
struct VectorFileInfo
{
  std::int32_t vectorType = -1; // 0 dense, 1 sparse
  std::int32_t capacity = 0;
  long long length = 0;         // bytes on disk
};

/**
 * Checks without ending the process that `fileName` is a dense vector file
 * of `capacity` elements of `elementSize` bytes and exactly that long.
 * Returns false with a short reason ("cannot be opened", "is a sparse vector
 * file", ...) otherwise.
 */
bool inspectDenseVectorFile(const std::string& fileName, int capacity, std::size_t elementSize, std::string& reason);
} // namespace Tavrel
