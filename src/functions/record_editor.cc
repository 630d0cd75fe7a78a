/*
 * Shows one catalogue record at a time and acts on single keys until Esc closes the files. The
 * editor holds a record number and the decoded record, and these two must always belong together,
 * since an edit changes the decoded record and writes it back under that number. Moving and
 * searching replace both, then redraw. Edits are written at once, so leaving has nothing to save.
 */
#include "functions/record_editor.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "catalog/record_blocks.h"
#include "catalog/records.h"
#include "shell/line_input.h"
#include "shell/session.h"
#include "shell/text.h"
#include "shell/window.h"

namespace vorplex {
namespace {

constexpr int kCatalog = 1;
// Both cases of each letter are listed because the key is upper-cased only after it is chosen; Esc
// is unchanged by that.
constexpr char kKeySet[] = "VvDdPpSsNn\x1b";
constexpr char kEsc = 27;

constexpr PlacedText kLabels[] = {
    {5, 10, "NAME"},
    {5, 30, "DISK #"},
    {8, 6, "              DESCRIPTION"},
    {8, 50, "VER"},
};

// In the order they are printed.
constexpr PlacedText kKeyLines[] = {
    {12, 8, "<V> TO EDIT VERSION"},   {13, 8, "<D> TO EDIT DESCRIPTION"},
    {14, 8, "<N> TO GO NEXT RECORD"}, {15, 8, "<P> TO GO TO PREVIOUS RECORD"},
    {21, 10, "HIT <ESC> TO END"},     {16, 8, "<S> TO SEARCH FOR A STRING"},
};

// One call of the editor: the open catalogue, the current record number
// (32-bit, so any catalogue size works) and the record on the screen.
class Editor {
 public:
  explicit Editor(Session& program)
      : program_(program),
        console_(program.console()),
        files_(program.files()) {}

  void Run() {
    files_.Open(kCatalog, kCatalogFile, kCatalogRecordLength);
    // The record must be read before the first ShowRecord, which prints whatever is decoded.
    Read(1);
    SetUpScreen();
    ShowRecord();
    for (;;) {
      ChosenKey chosen = ChooseKey(program_.keyboard(), kKeySet);
      switch (UpperCase(std::string(1, chosen.key))[0]) {
        case 'V':
          EditVersion();
          break;
        case 'D':
          EditDescription();
          break;
        case 'P':
          Previous();
          break;
        case 'N':
          Next();
          break;
        case 'S':
          Locate();
          break;
        case kEsc:
          program_.CloseAll();
          return;
      }
    }
  }

 private:
  uint64_t Length() { return files_.Length(kCatalog); }

  void Read(int64_t record) {
    current_ = record;
    CatalogImage image;
    files_.ReadRecord(kCatalog, record, image);
    record_ = CatalogRecord::Decode(image);
  }

  // Writes the record on the screen back in its place, nothing else of the
  // file, and makes it durable: an edit shown is never undone by a power
  // loss.
  void Write() {
    files_.WriteRecord(kCatalog, current_, record_.Encode());
    files_.Sync(kCatalog);
  }

  void SetUpScreen() {
    StandardScreen(console_, kEditorTitle);
    PrintPlacedTexts(console_, kLabels);
  }

  void ShowRecord() {
    console_.SetColor(7, 0);
    // Each field is blanked first, so that a shorter value leaves no end of the previous one
    // behind.
    console_.PrintAt(6, 5, std::string(14, ' '));
    console_.PrintAt(6, 31, std::string(7, ' '));
    console_.PrintAt(9, 6, std::string(40, ' '));
    console_.PrintAt(9, 48, std::string(6, ' '));
    console_.SetColor(3, 0);
    console_.PrintAt(6, 6, record_.FileNameText());
    PrintStatement(console_).At(6, 32).Num(record_.disk_number).End();
    console_.PrintAt(9, 7, record_.DescriptionText());
    console_.PrintAt(9, 49, record_.VersionText());
    console_.SetColor(14, 1);
    PrintPlacedTexts(console_, kKeyLines);
  }

  void EditVersion() {
    console_.MoveCursor(9, 48);
    // The answer replaces the whole field; an empty one is stored too and does not cancel the
    // edit.
    record_.version = FieldText<5>(ReadLine(program_, ""));
    Write();
    ShowRecord();
  }

  void EditDescription() {
    console_.MoveCursor(9, 5);
    // Descriptions are stored in upper case, which lets Locate find them with its upper-cased
    // text. The version keeps its case and is not searched.
    record_.description = FieldText<40>(UpperCase(ReadLine(program_, "")));
    Write();
    ShowRecord();
  }

  void Next() {
    int64_t record = current_ + 1;
    // The file's length is asked for at every move. With three records, N on record 3 tries 4,
    // finds it past the end and shows record 1.
    if (record > RecordCount::Unrounded(Length(), kCatalogRecordLength)) {
      record = 1;
    }
    Read(record);
    ShowRecord();
  }

  void Previous() {
    int64_t record = current_ - 1;
    if (record < 1) {
      // P on record 1 gives 0 and wraps to the last whole record, 3 of 3.
      record = RecordCount::Whole(Length(), kCatalogRecordLength);
      // With no whole record in the file the count is 0, and record numbers start at 1.
      if (record < 1) record = 1;
    }
    Read(record);
    ShowRecord();
  }

  // From the current record to the rounded record count, name then
  // description; the disk number is not tested.
  void Locate() {
    console_.MoveCursor(13, 40);
    std::string text = UpperCase(ReadLine(program_, "LOCATE "));
    int64_t end = RecordCount::Rounded(Length(), kCatalogRecordLength);
    // The current record is included, so repeating a search on a hit finds the same record again;
    // N moves past it first. The search stops at the end and does not wrap.
    RecordBlocks records(files_, kCatalog, kCatalogRecordLength, current_, end);
    for (;;) {
      // This only passes over records whose bytes lack the text. The field tests below are still
      // needed, as the bytes may hold it elsewhere, such as in the version.
      records.SkipRecordsWithout(text);
      auto image = records.Next();
      if (image.empty()) break;
      if (CatalogRecord::FileNameOf(image).find(text) !=
              std::string_view::npos ||
          CatalogRecord::DescriptionOf(image).find(text) !=
              std::string_view::npos) {
        // Decode takes a full record array, so the bytes of the block are copied into one.
        CatalogImage found;
        std::copy(image.begin(), image.end(), found.begin());
        record_ = CatalogRecord::Decode(found);
        // Without this the next edit would write the found record over the one the search started
        // from.
        current_ = records.record();
        SetUpScreen();
        ShowRecord();
        return;
      }
    }
    console_.PrintAt(13, 40, std::string(23, ' '));
    console_.PrintAt(13, 40, "NOT FOUND    HIT A KEY ");
    // A failed search goes back to record 1, not to where it began; the record is shown only after
    // the key.
    Read(1);
    program_.keyboard().WaitForKey();
    SetUpScreen();
    ShowRecord();
  }

  Session& program_;
  Console& console_;
  FileTable& files_;
  // Counted from 1, and the place where Write puts the record.
  int64_t current_ = 1;
  CatalogRecord record_;
};

}  // namespace

void RecordEditor(Session& program) { Editor(program).Run(); }

}  // namespace vorplex
