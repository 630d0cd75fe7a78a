/*
 * Writes catalogue and add-log records out as byte images, reads add-log records back, and makes
 * and tests the flag text.
 */
#include "catalog/records.h"

#include <algorithm>

namespace vorplex {
namespace {

void PutInt16(uint8_t* out, int16_t value) {
  // Low byte first: -2 is 0xFFFE and is stored as FE FF, which GetInt16 turns back into -2.
  auto bits = static_cast<uint16_t>(value);
  out[0] = static_cast<uint8_t>(bits & 0xFF);
  out[1] = static_cast<uint8_t>(bits >> 8);
}

}  // namespace

CatalogImage CatalogRecord::Encode() const {
  // Left unset here: the four fields cover all 59 bytes, and a gap between them would carry stray
  // bytes out.
  CatalogImage image;
  std::copy(file_name.begin(), file_name.end(),
            image.begin() + kFileNameField.offset);
  PutInt16(image.data() + kDiskNumberField.offset, disk_number);
  std::copy(description.begin(), description.end(),
            image.begin() + kDescriptionField.offset);
  std::copy(version.begin(), version.end(),
            image.begin() + kVersionField.offset);
  return image;
}

AddLogRecord AddLogRecord::Decode(const std::array<uint8_t, 5>& bytes) {
  return AddLogRecord{bytes[0], GetInt16(bytes.data() + 1),
                      GetInt16(bytes.data() + 3)};
}

std::array<uint8_t, 5> AddLogRecord::Encode() const {
  std::array<uint8_t, 5> bytes;
  bytes[0] = marker;
  PutInt16(bytes.data() + 1, disk_number);
  PutInt16(bytes.data() + 3, record_number);
  return bytes;
}

FlagText NewFlagText() { return FieldText<kFlagTextLength>("NEW"); }

// Only the first three bytes count; what follows them is ignored.
bool FlagIsSet(const FlagText& flag) {
  return flag[0] == 'N' && flag[1] == 'E' && flag[2] == 'W';
}

}  // namespace vorplex
