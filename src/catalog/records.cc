#include "catalog/records.h"

#include <algorithm>

namespace vorplex {
namespace {

void PutInt16(uint8_t* out, int16_t value) {
  auto bits = static_cast<uint16_t>(value);
  out[0] = static_cast<uint8_t>(bits & 0xFF);
  out[1] = static_cast<uint8_t>(bits >> 8);
}

int16_t GetInt16(const uint8_t* in) {
  return static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8)));
}

}  // namespace

int16_t CatalogImageView::disk_number() const {
  return GetInt16(image_.data() + 12);
}

CatalogRecord CatalogRecord::Decode(const CatalogImage& image) {
  CatalogRecord record;
  std::copy_n(image.begin(), 12, record.file_name.begin());
  record.disk_number = GetInt16(image.data() + 12);
  std::copy_n(image.begin() + 14, 40, record.description.begin());
  std::copy_n(image.begin() + 54, 5, record.version.begin());
  return record;
}

CatalogImage CatalogRecord::Encode() const {
  CatalogImage image;
  std::copy(file_name.begin(), file_name.end(), image.begin());
  PutInt16(image.data() + 12, disk_number);
  std::copy(description.begin(), description.end(), image.begin() + 14);
  std::copy(version.begin(), version.end(), image.begin() + 54);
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

bool FlagIsSet(const FlagText& flag) {
  return flag[0] == 'N' && flag[1] == 'E' && flag[2] == 'W';
}

}  // namespace vorplex
