/*
 * Runs a session against scripted devices and real files in a throwaway folder, and turns each way
 * a routine can end into a value a test can compare. The printer and drive fakes log the calls
 * they get and raise the error numbers a test has put in their public fields. Catalogue helpers
 * convert between records and file bytes, so a test can lay down a catalogue before a run and
 * decode it afterwards.
 */
#include "support/test_program.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_menu.h"
#include "platform/base/numbered_error.h"
#include "shell/error_handlers.h"

namespace vorplex::testing {

TempFolder::TempFolder() {
  // mkdtemp overwrites the six X's in place, so it needs this writable copy.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "vorplex-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  path_ = made;
}

TempFolder::~TempFolder() {
  // With an error code given, remove_all reports a failed removal there instead of throwing out of
  // the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void RecordingPrinterPort::Open() {
  // Raised before the count, so a failed open changes neither `opens` nor `is_open`.
  if (open_error != 0) RaiseError(open_error);
  ++opens;
  is_open = true;
}

void RecordingPrinterPort::Write(std::span<const uint8_t> data) {
  ++writes;
  for (uint8_t byte : data) {
    // Checked before each byte, so the bytes ahead of the failure stay recorded: with `fail_after`
    // 3, a write of 5 bytes keeps 3 and raises at the fourth, while a write of exactly 3 succeeds.
    if (write_error != 0 && bytes.size() >= fail_after) RaiseError(write_error);
    bytes.push_back(static_cast<char>(byte));
  }
}

void RecordingPrinterPort::Close() {
  ++closes;
  is_open = false;
}

std::vector<std::string> FakeDriveMap::ListRootFiles(char drive) {
  asked.push_back(drive);
  // A 0 in the queue lets one call through: with {0, 5} the first call lists normally and the
  // second raises 5. The drive is logged in `asked` either way.
  if (!errors.empty()) {
    int error = errors.front();
    errors.erase(errors.begin());
    if (error != 0) RaiseError(error);
  }
  auto found = listings.find(drive);
  if (found == listings.end()) return {};
  return found->second;
}

DiskFacts FakeDriveMap::ReadDisk(char drive, bool contents) {
  read_disks.push_back({drive, contents});
  if (!disk_errors.empty()) {
    int error = disk_errors.front();
    disk_errors.erase(disk_errors.begin());
    if (error != 0) RaiseError(error);
  }
  auto found = disks.find(drive);
  // Facts set by the test are returned unchanged, whatever `contents` says; only the facts built
  // below follow it.
  if (found != disks.end()) return found->second;
  DiskFacts facts;
  facts.form = "raw";
  facts.contents_read = contents;
  if (auto listing = listings.find(drive); listing != listings.end()) {
    for (const std::string& name : listing->second) {
      facts.files.push_back(FileNamed(name));
    }
  }
  return facts;
}

// Members are built in the order the class declares them: `folder` must exist before `files` uses
// its path, and the devices and `files` before `program` takes them.
TestProgram::TestProgram()
    : files(MakePosixHostFiles(folder.path())),
      program(Devices{terminal, printer, drives, *files}) {
  program.values().footer_line = kFooterLine;
  // The small files of the tests take the worker threads' paths as large
  // ones do.
  program.files().set_records_for_workers(1);
}

TestProgram::TestProgram(const FilesWrapper& wrap)
    : files(wrap(MakePosixHostFiles(folder.path()), folder.path())),
      program(Devices{terminal, printer, drives, *files}) {
  program.values().footer_line = kFooterLine;
  // The small files of the tests take the worker threads' paths as large
  // ones do.
  program.files().set_records_for_workers(1);
}

RunResult TestProgram::Run(const std::function<void(Session&)>& routine) {
  try {
    // Armed inside the try, so an exit raised from here on becomes a result too. Exceptions of
    // other types pass through to the test.
    ArmFatalErrorHandler(program);
    routine(program);
    return RunResult{RunResult::kReturned, 0};
  } catch (const ProgramExit& exit) {
    return RunResult{RunResult::kExited, exit.status()};
  } catch (const ScriptExhausted&) {
    return RunResult{RunResult::kScriptEnded, 0};
  } catch (const StepQuit&) {
    return RunResult{RunResult::kStepQuit, 0};
  }
}

RunResult TestProgram::RunMenu() {
  try {
    // The exit status comes back as a return value here, so a normal end is reported as kExited,
    // not kReturned.
    int status = RunProgram(program);
    return RunResult{RunResult::kExited, status};
  } catch (const ScriptExhausted&) {
    return RunResult{RunResult::kScriptEnded, 0};
  }
}

bool TestProgram::FileExists(const std::string& name) const {
  return std::filesystem::exists(folder.PathOf(name));
}

std::string TestProgram::ReadFile(const std::string& name) const {
  std::ifstream in(folder.PathOf(name), std::ios::binary);
  std::ostringstream content;
  // A file that can't be opened yields an empty string, the same as an empty file.
  content << in.rdbuf();
  return content.str();
}

void TestProgram::WriteFile(const std::string& name,
                            const std::string& bytes) const {
  std::ofstream out(folder.PathOf(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

void TestProgram::WriteCatalog(
    const std::vector<CatalogRecord>& records) const {
  WriteFile(kCatalogFile, CatalogBytes(records));
}

std::vector<CatalogRecord> TestProgram::ReadCatalog() const {
  std::string bytes = ReadFile(kCatalogFile);
  std::vector<CatalogRecord> records;
  // Only whole records are decoded; a shorter tail is dropped, so two records and one stray byte
  // give two records.
  for (size_t at = 0; at + kCatalogRecordLength <= bytes.size();
       at += kCatalogRecordLength) {
    CatalogImage image;
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(at),
                kCatalogRecordLength, image.begin());
    records.push_back(CatalogRecord::Decode(image));
  }
  return records;
}

CatalogRecord MakeRecord(const std::string& name, int16_t disk,
                         const std::string& description) {
  CatalogRecord record;
  record.file_name = FieldText<12>(name);
  record.disk_number = disk;
  record.description = FieldText<40>(description);
  record.version.fill(0);
  return record;
}

CatalogRecord MakeRecord(const std::string& name, int16_t disk,
                         const std::string& description,
                         const std::string& version) {
  // The shorter overload fills the version with zero bytes, which the next line replaces.
  CatalogRecord record = MakeRecord(name, disk, description);
  record.version = FieldText<5>(version);
  return record;
}

std::string CatalogBytes(const std::vector<CatalogRecord>& records) {
  std::string bytes;
  for (const CatalogRecord& record : records) {
    // Images are joined with no header or separator, which is the layout ReadCatalog steps
    // through.
    CatalogImage image = record.Encode();
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return bytes;
}

}  // namespace vorplex::testing
