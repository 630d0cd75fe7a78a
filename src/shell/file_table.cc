#include "shell/file_table.h"

#include <algorithm>
#include <cstring>

#include "platform/base/numbered_error.h"

namespace vorplex {
namespace {

constexpr size_t kReadAhead = size_t{256} * 1024;
// A read at least this large goes straight to the caller's buffer.
constexpr size_t kDirectRead = size_t{64} * 1024;

// Write-protected medium or locked file (70), access refused (75).
bool IsWriteRefusal(int number) { return number == 70 || number == 75; }

}  // namespace

FileTable::~FileTable() {
  for (auto& [number, slot] : slots_) {
    if (slot.handle >= 0) host_.Close(slot.handle);
  }
}

// Only an open handle blocks the number. A slot left by a failed open still has handle -1 and is
// reset here, so the open can be repeated without raising 55.
FileTable::Slot& FileTable::NewSlot(int number, const std::string& name,
                                    int record_length) {
  auto found = slots_.find(number);
  if (found != slots_.end() && found->second.handle >= 0) RaiseError(55);
  Slot& slot = slots_[number];
  slot = Slot{};
  slot.name = name;
  slot.record_length = record_length;
  return slot;
}

void FileTable::Open(int number, const std::string& name, int record_length) {
  traps_.Attempt([&] {
    Slot& slot = NewSlot(number, name, record_length);
    try {
      slot.handle = host_.Open(name);
    } catch (const NumberedError& refused) {
      if (!IsWriteRefusal(refused.number())) throw;
      try {
        slot.handle = host_.OpenForReading(name);
      } catch (const NumberedError&) {
        throw refused;  // a missing file cannot be created here
      }
      slot.write_error = refused.number();
    }
  });
}

void FileTable::OpenEmpty(int number, const std::string& name,
                          int record_length) {
  traps_.Attempt([&] {
    Slot& slot = NewSlot(number, name, record_length);
    slot.handle = host_.Create(name);
    // A new file is known to be empty, so the first append need not ask the host for the length.
    slot.length = 0;
  });
}

bool FileTable::IsOpen(int number) const {
  auto found = slots_.find(number);
  return found != slots_.end() && found->second.handle >= 0;
}

// A slot that exists but was closed, as after a full disk, counts as not open. The reference stays
// valid while other numbers are added, since map entries do not move.
FileTable::Slot& FileTable::Use(int number) {
  auto found = slots_.find(number);
  if (found == slots_.end() || found->second.handle < 0) RaiseError(52);
  return found->second;
}

// Harmless on a slot already closed, because the handle is -1 from then on. The entry itself stays
// in the map.
void FileTable::CloseSlot(Slot& slot) {
  if (slot.handle >= 0) host_.Close(slot.handle);
  slot.handle = -1;
  slot.cache_size = 0;
}

uint64_t FileTable::Length(int number) {
  return traps_.Attempt([&] { return KnownLength(Use(number)); });
}

// A negative length means unknown: not asked for yet, or in doubt after a failed write.
uint64_t FileTable::KnownLength(Slot& slot) {
  if (slot.length < 0)
    slot.length = static_cast<int64_t>(host_.Length(slot.handle));
  return static_cast<uint64_t>(slot.length);
}

void FileTable::ReadRecord(int number, int64_t record, std::span<uint8_t> out) {
  traps_.Attempt([&] {
    Slot& slot = Use(number);
    if (record < 1) RaiseError(63);
    uint64_t offset = static_cast<uint64_t>(record - 1) *
                      static_cast<uint64_t>(slot.record_length);
    if (out.size() >= kDirectRead) {
      // A read of many records at once goes straight to the caller.
      size_t got = host_.ReadAt(slot.handle, offset, out);
      std::fill(out.begin() + static_cast<ptrdiff_t>(got), out.end(), 0);
      return;
    }
    // With 256 KB cached from offset 0 and records of 128 bytes, record 2048 ends exactly at the
    // block's end and is still served; record 2049 refills the block from its own offset.
    if (offset < slot.cache_offset ||
        offset + out.size() > slot.cache_offset + slot.cache_size) {
      // Refill the read-ahead; a short block means the end of the file.
      if (slot.cache.size() < kReadAhead) slot.cache.resize(kReadAhead);
      slot.cache_size = host_.ReadAt(slot.handle, offset, slot.cache);
      slot.cache_offset = offset;
    }
    uint64_t start = offset - slot.cache_offset;
    // In a file of 300 bytes, record 3 of length 128 starts at 256, so 44 bytes are copied and the
    // other 84 become zero. A start past the cached bytes gives 0 instead of an underflow.
    size_t available =
        start >= slot.cache_size
            ? 0
            : std::min(out.size(),
                       slot.cache_size - static_cast<size_t>(start));
    if (available > 0) {
      std::memcpy(out.data(), slot.cache.data() + start, available);
    }
    std::fill(out.begin() + static_cast<ptrdiff_t>(available), out.end(), 0);
    // A read that ran past the end drops the block, so the next one asks the host again.
    if (available < out.size()) slot.cache_size = 0;
  });
}

// Changes neither the cache nor the known length, so parallel calls share no changing state of the
// table. Every exception becomes false, since one leaving a noexcept function would end the
// process.
bool FileTable::TryReadRecord(int number, int64_t record,
                              std::span<uint8_t> out) const noexcept {
  auto found = slots_.find(number);
  if (found == slots_.end() || found->second.handle < 0 || record < 1) {
    return false;
  }
  const Slot& slot = found->second;
  uint64_t offset = static_cast<uint64_t>(record - 1) *
                    static_cast<uint64_t>(slot.record_length);
  try {
    size_t got = host_.ReadAt(slot.handle, offset, out);
    std::fill(out.begin() + static_cast<ptrdiff_t>(got), out.end(), 0);
    return true;
  } catch (...) {
    return false;
  }
}

RecordView FileTable::ViewRecords(int number, int64_t records) {
  auto found = slots_.find(number);
  if (found == slots_.end() || found->second.handle < 0 || records < 1) {
    return {};
  }
  const Slot& slot = found->second;
  const uint64_t length = static_cast<uint64_t>(records) *
                          static_cast<uint64_t>(slot.record_length);
  try {
    return {host_, host_.MapForReading(slot.handle, length)};
  } catch (...) {
    return {};
  }
}

void FileTable::WriteAt(Slot& slot, uint64_t offset,
                        std::span<const uint8_t> bytes) {
  if (slot.write_error != 0) RaiseError(slot.write_error);
  // Dropped before the write, so that even a failed one leaves no stale bytes for ReadRecord.
  slot.cache_size = 0;
  try {
    host_.WriteAt(slot.handle, offset, bytes);
  } catch (const NumberedError& error) {
    slot.length = -1;  // part of the bytes may have been written
    if (error.number() == 61) CloseSlot(slot);
    throw;
  }
  // Writing inside the file leaves the length alone; 128 bytes at offset 1280 of a 1280-byte file
  // make it 1408. An unknown length stays unknown until KnownLength asks the host.
  if (slot.length >= 0) {
    slot.length =
        std::max(slot.length, static_cast<int64_t>(offset + bytes.size()));
  }
}

void FileTable::WriteRecord(int number, int64_t record,
                            std::span<const uint8_t> bytes) {
  traps_.Attempt([&] {
    Slot& slot = Use(number);
    if (record < 1) RaiseError(63);
    uint64_t offset = static_cast<uint64_t>(record - 1) *
                      static_cast<uint64_t>(slot.record_length);
    WriteAt(slot, offset, bytes);
  });
}

// For 300 bytes and record length 128 the partial record has 44 bytes, so 84 zeros bring the
// length to 384 and the new record is number 384 / 128 + 1 = 4.
int64_t FileTable::Append(int number, std::span<const uint8_t> bytes) {
  return traps_.Attempt([&]() -> int64_t {
    Slot& slot = Use(number);
    auto length = KnownLength(slot);
    auto record_length = static_cast<uint64_t>(slot.record_length);
    uint64_t partial = length % record_length;
    if (partial != 0) {
      std::vector<uint8_t> padding(record_length - partial, 0);
      WriteAt(slot, length, padding);
      length += padding.size();
    }
    WriteAt(slot, length, bytes);
    return static_cast<int64_t>(length / record_length) + 1;
  });
}

void FileTable::Sync(int number) {
  traps_.Attempt([&] { host_.Sync(Use(number).handle); });
}

// Does not go through the traps, unlike Sync: error 52 for a closed slot goes straight to the
// caller.
void FileTable::StartWriteback(int number) {
  host_.StartWriteback(Use(number).handle);
}

void FileTable::RenameOpen(int number, const std::string& to) {
  traps_.Attempt([&] {
    Slot& slot = Use(number);
    // The data must be durable before the rename; otherwise a crash could leave the new name on
    // incomplete contents, with the replaced file gone.
    host_.Sync(slot.handle);
    host_.Rename(slot.name, to);
    slot.name = to;
    host_.SyncFolder();
  });
}

void FileTable::Close(int number) {
  auto found = slots_.find(number);
  if (found == slots_.end()) return;
  CloseSlot(found->second);
  slots_.erase(found);
}

void FileTable::CheckWritable(int number) {
  traps_.Attempt([&] {
    const Slot& slot = Use(number);
    if (slot.write_error != 0) RaiseError(slot.write_error);
  });
}

void FileTable::CloseAll() {
  for (auto& [number, slot] : slots_) CloseSlot(slot);
  slots_.clear();
}

void FileTable::Delete(const std::string& name) {
  traps_.Attempt([&] { host_.Remove(name); });
}

}  // namespace vorplex
