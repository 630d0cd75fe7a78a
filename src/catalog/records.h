// The byte layouts of the data files, encoded and decoded in one place.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace vorplex {

inline constexpr char kCatalogFile[] = "VORPLEX.DBF";
inline constexpr char kAddLogFile[] = "VORPLEX.OVL";
inline constexpr char kResortFlagFile[] = "NEWFILE.NTX";
inline constexpr char kCompactionFile[] = "TEMP.DBF";
inline constexpr char kSortOutputFile[] = "SORTDATA.DAT";

inline constexpr int kCatalogRecordLength = 59;
inline constexpr int kAddLogRecordLength = 5;
inline constexpr int kFlagRecordLength = 128;  // the default record length
inline constexpr int kFlagTextLength = 12;

inline constexpr char kDeletedMarker[] = "XXXXXXXX.XXX";
inline constexpr char kNoDescription[] = "<NO DESCRIP>";

using CatalogImage = std::array<uint8_t, kCatalogRecordLength>;

// A little-endian 16-bit integer of a record image.
inline int16_t GetInt16(const uint8_t* in) {
  return static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8)));
}

// Where each field of a catalogue record lies in its image.
struct RecordField {
  size_t offset;
  size_t length;
};
inline constexpr RecordField kFileNameField{0, 12};
inline constexpr RecordField kDiskNumberField{12, 2};
inline constexpr RecordField kDescriptionField{14, 40};
inline constexpr RecordField kVersionField{54, 5};

// Left-aligned, blank-filled, cut at the field's width.
template <size_t N>
std::array<uint8_t, N> FieldText(std::string_view text) {
  std::array<uint8_t, N> field;
  field.fill(' ');
  for (size_t i = 0; i < N && i < text.size(); ++i) {
    field[i] = static_cast<uint8_t>(text[i]);
  }
  return field;
}

template <size_t N>
std::string_view FieldView(const std::array<uint8_t, N>& field) {
  return std::string_view(reinterpret_cast<const char*>(field.data()), N);
}

// Bytes `from` to `from + length - 1` of a record image, as text.
inline std::string_view ImageText(std::span<const uint8_t> image, size_t from,
                                  size_t length) {
  return std::string_view(reinterpret_cast<const char*>(image.data()) + from,
                          length);
}

// How many disk numbers a record can hold, and the place of each in a table
// of them all, in the order of the numbers.
inline constexpr size_t kDiskNumbers = 65536;
inline constexpr size_t DiskSlotOf(int16_t disk) {
  const size_t bits = static_cast<uint16_t>(disk);
  return bits ^ 0x8000U;
}
inline constexpr int16_t DiskOfSlot(size_t slot) {
  return static_cast<int16_t>(static_cast<uint16_t>(slot ^ 0x8000U));
}

struct CatalogRecord {
  std::array<uint8_t, 12> file_name{};
  int16_t disk_number = 0;
  std::array<uint8_t, 40> description{};
  std::array<uint8_t, 5> version{};

  // Inline, and on a little-endian host one copy of the image (the record's
  // members lie as its fields do): the duplicate finder decodes millions,
  // and may decode them from a view of the catalogue, with no copy before.
  static CatalogRecord Decode(const CatalogImage& image) {
    return Decode(std::span<const uint8_t, kCatalogRecordLength>(image));
  }
  static CatalogRecord Decode(
      std::span<const uint8_t, kCatalogRecordLength> image);
  CatalogImage Encode() const;
  // Sets the name and disk number from the image's first sixteen bytes,
  // held as two words with the first byte highest; the other fields stay.
  void DecodeLeadingWords(uint64_t bytes_0_to_7, uint64_t bytes_8_to_15);
  // Single fields read straight from a record image.
  static int16_t DiskNumberOf(std::span<const uint8_t> image) {
    return GetInt16(image.data() + kDiskNumberField.offset);
  }
  static std::string_view FileNameOf(std::span<const uint8_t> image) {
    return FieldOf(image, kFileNameField);
  }
  static std::string_view DescriptionOf(std::span<const uint8_t> image) {
    return FieldOf(image, kDescriptionField);
  }
  static std::string_view VersionOf(std::span<const uint8_t> image) {
    return FieldOf(image, kVersionField);
  }
  static std::string_view FieldOf(std::span<const uint8_t> image,
                                  RecordField field) {
    return ImageText(image, field.offset, field.length);
  }

  std::string_view FileNameText() const { return FieldView(file_name); }
  std::string_view DescriptionText() const { return FieldView(description); }
  std::string_view VersionText() const { return FieldView(version); }
  bool operator==(const CatalogRecord&) const = default;
};

inline CatalogRecord CatalogRecord::Decode(
    std::span<const uint8_t, kCatalogRecordLength> image) {
  CatalogRecord record;
  if constexpr (std::endian::native == std::endian::little) {
    static_assert(offsetof(CatalogRecord, file_name) == kFileNameField.offset);
    static_assert(offsetof(CatalogRecord, disk_number) ==
                  kDiskNumberField.offset);
    static_assert(offsetof(CatalogRecord, description) ==
                  kDescriptionField.offset);
    static_assert(offsetof(CatalogRecord, version) == kVersionField.offset);
    static_assert(std::is_trivially_copyable_v<CatalogRecord>);
    std::memcpy(static_cast<void*>(&record), image.data(), image.size());
  } else {
    std::memcpy(record.file_name.data(), image.data() + kFileNameField.offset,
                kFileNameField.length);
    record.disk_number = DiskNumberOf(image);
    std::memcpy(record.description.data(),
                image.data() + kDescriptionField.offset,
                kDescriptionField.length);
    std::memcpy(record.version.data(), image.data() + kVersionField.offset,
                kVersionField.length);
  }
  return record;
}

// Inline, and stored as whole words: the duplicate finder decodes millions
// of pairs from the words its sort entries hold.
inline void CatalogRecord::DecodeLeadingWords(uint64_t bytes_0_to_7,
                                              uint64_t bytes_8_to_15) {
  static_assert(kFileNameField.offset == 0 && kFileNameField.length == 12 &&
                kDiskNumberField.offset == 12);
  const uint8_t disk_bytes[2] = {static_cast<uint8_t>(bytes_8_to_15 >> 24),
                                 static_cast<uint8_t>(bytes_8_to_15 >> 16)};
  disk_number = GetInt16(disk_bytes);
  auto bytes_8_to_11 = static_cast<uint32_t>(bytes_8_to_15 >> 32);
  if constexpr (std::endian::native == std::endian::little) {
    bytes_0_to_7 = __builtin_bswap64(bytes_0_to_7);
    bytes_8_to_11 = __builtin_bswap32(bytes_8_to_11);
  }
  std::memcpy(file_name.data(), &bytes_0_to_7, sizeof bytes_0_to_7);
  std::memcpy(file_name.data() + sizeof bytes_0_to_7, &bytes_8_to_11,
              sizeof bytes_8_to_11);
}

struct AddLogRecord {
  uint8_t marker = 'A';
  int16_t disk_number = 0;
  int16_t record_number = 0;  // the low 16 bits of the record number

  static AddLogRecord Decode(const std::array<uint8_t, 5>& bytes);
  std::array<uint8_t, 5> Encode() const;
};

using FlagText = std::array<uint8_t, kFlagTextLength>;

// "NEW" and nine blanks.
FlagText NewFlagText();
bool FlagIsSet(const FlagText& flag);

}  // namespace vorplex
