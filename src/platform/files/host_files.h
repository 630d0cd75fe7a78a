// The files of the data folder as the host provides them. Every failure
// raises a NumberedError through the host error table.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vorplex {

class HostFiles {
 public:
  using Handle = int;
  virtual ~HostFiles() = default;
  // Opens for reading and writing; creates a missing file; never shortens.
  virtual Handle Open(const std::string& name) = 0;
  // Opens an existing file for reading only.
  virtual Handle OpenForReading(const std::string& name) = 0;
  // Removes whatever stands under `name`, a link included, and opens a new,
  // empty file of the folder under it; no link's target is ever opened.
  virtual Handle Create(const std::string& name) = 0;
  virtual void Close(Handle handle) = 0;
  virtual uint64_t Length(Handle handle) = 0;
  // Reads up to out.size() bytes at `offset`; returns how many were there.
  virtual size_t ReadAt(Handle handle, uint64_t offset,
                        std::span<uint8_t> out) = 0;
  // Whether ReadAt may run on several threads at once while no other call
  // is made.
  virtual bool ReadsConcurrently() const { return false; }
  // The file's first `length` bytes, read-only, shared with the host's
  // cache and read in before the return; empty where the host cannot map
  // or read them, for the caller to read them instead. Unmap gives the view
  // back; the file is not written while it is held.
  virtual std::span<const uint8_t> MapForReading(Handle /*handle*/,
                                                 uint64_t /*length*/) {
    return {};
  }
  virtual void Unmap(std::span<const uint8_t> /*view*/) {}
  // Writes all bytes at `offset`. On a full disk the bytes that fitted stay
  // written and 61 is raised.
  virtual void WriteAt(Handle handle, uint64_t offset,
                       std::span<const uint8_t> bytes) = 0;
  virtual void Sync(Handle handle) = 0;
  // Starts writing the file's data to the disk without waiting for it, so
  // that a later Sync has less left to wait for. A hint: it never fails.
  virtual void StartWriteback(Handle /*handle*/) {}
  virtual bool Exists(const std::string& name) = 0;
  // Raises 53 for a missing file.
  virtual void Remove(const std::string& name) = 0;
  // Atomically gives `from` the name `to`, replacing it. The blocks of the
  // file replaced may be freed after the return.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Makes the folder's entries (creations, renames, removals) durable.
  virtual void SyncFolder() = 0;
  // The path of the folder, for what keeps files of its own beside these.
  virtual std::string Folder() const = 0;
};

// Files in the folder `folder` through POSIX calls.
std::unique_ptr<HostFiles> MakePosixHostFiles(const std::string& folder);

}  // namespace vorplex
