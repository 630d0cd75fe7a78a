// A session over scripted devices and a temporary data folder, with the
// helpers tests use to run one routine or the whole menu and look at the
// screen, the files and the printer bytes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/records.h"
#include "platform/drives/drive_map.h"
#include "platform/files/host_files.h"
#include "platform/printer/printer_port.h"
#include "shell/session.h"
#include "support/scripted_terminal.h"

namespace vorplex::testing {

// A fresh folder below the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const {
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

// A printer that records every byte; it can be told to be missing or to
// fail after a number of bytes.
class RecordingPrinterPort : public PrinterPort {
 public:
  void Open() override;
  void Write(std::span<const uint8_t> bytes) override;
  void Close() override;
  void Flush() override { ++flushes; }

  std::string bytes;
  int writes = 0;  // calls of Write
  int flushes = 0;
  int opens = 0;
  int closes = 0;
  bool is_open = false;
  int open_error = 0;   // raised by Open when not 0
  int write_error = 0;  // raised once `fail_after` bytes are sent
  size_t fail_after = SIZE_MAX;
};

// Drives whose listings (or errors) the test sets.
class FakeDriveMap : public DriveMap {
 public:
  std::vector<std::string> ListRootFiles(char drive) override;
  // The listing's names as the files of a disk, or the facts the test set;
  // neither counted in `asked` nor failed by `errors`.
  DiskFacts ReadDisk(char drive, bool contents) override;
  bool HoldsDevice(char drive) override { return devices.contains(drive); }
  void MapDrive(char drive, std::string path) override {
    mapped[drive] = std::move(path);
  }

  std::map<char, std::string> mapped;

  std::map<char, std::vector<std::string>> listings;
  std::map<char, DiskFacts> disks;
  // Errors raised by the next listings, one per call, before the listing.
  std::vector<int> errors;
  std::vector<char> asked;
  // The drives that are block devices.
  std::set<char> devices;
  // Errors raised by the next reads of a whole disk, one per call.
  std::vector<int> disk_errors;
  // Each read of a whole disk: its drive and whether contents were asked.
  std::vector<std::pair<char, bool>> read_disks;
};

// How a run ended.
struct RunResult {
  enum Kind { kReturned, kExited, kScriptEnded, kStepQuit } kind;
  int status = 0;
};

class TestProgram {
 public:
  // Puts a layer over the real files of the data folder `folder`.
  using FilesWrapper = std::function<std::unique_ptr<HostFiles>(
      std::unique_ptr<HostFiles> real, const std::string& folder)>;

  TestProgram();
  // The program's files go through the layer `wrap` makes.
  explicit TestProgram(const FilesWrapper& wrap);

  // Runs `routine` with the program-wide trap armed as the menu arms it.
  RunResult Run(const std::function<void(Session&)>& routine);
  // The whole program from its start, menu passes until it ends or the
  // script runs out.
  RunResult RunMenu();

  std::string Row(int row) const { return terminal.Row(row); }
  std::string Text(int row, int first, int last) const {
    return terminal.Text(row, first, last);
  }
  const Cell& At(int row, int column) const { return terminal.At(row, column); }

  bool FileExists(const std::string& name) const;
  std::string ReadFile(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& bytes) const;
  // A catalogue of the given records in VORPLEX.DBF.
  void WriteCatalog(const std::vector<CatalogRecord>& records) const;
  std::vector<CatalogRecord> ReadCatalog() const;

  TempFolder folder;
  ScriptedTerminal terminal;
  RecordingPrinterPort printer;
  FakeDriveMap drives;
  std::unique_ptr<HostFiles> files;
  Session program;
};

// A record as the scan adds it, or with the given description and version.
CatalogRecord MakeRecord(const std::string& name, int16_t disk,
                         const std::string& description = kNoDescription);
CatalogRecord MakeRecord(const std::string& name, int16_t disk,
                         const std::string& description,
                         const std::string& version);

// The bytes of a record file made of `images`.
std::string CatalogBytes(const std::vector<CatalogRecord>& records);

}  // namespace vorplex::testing
