/*
 * Checks the bytes a printer gets from print statements, and the rules of the 80-column line
 * behind them. Items go through Console, PrintStatement or a PrinterChannel to a port that records
 * them; two tests compare such a record with the file written by a file printer. The channel keeps
 * a head column from item to item, which decides where it adds line ends, and it can hold the
 * items of a statement until they are released. The last test compares the ways of counting
 * printable characters with each other.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/printer/host_printer_ports.h"
#include "shell/console.h"
#include "shell/error_handlers.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// One item of a print statement on the printer, or a closing of all files.
struct Item {
  enum Kind { kText, kNumber, kTab, kLineEnd, kClose } kind;
  std::string text;
  // The number to print for kNumber, or the column counted from 1 for kTab; the other kinds ignore
  // it.
  int value = 0;
};

Item Text(std::string text) { return {Item::kText, std::move(text)}; }
Item Num(int value) { return {Item::kNumber, "", value}; }
Item Tab(int column) { return {Item::kTab, "", column}; }
Item End() { return {Item::kLineEnd, ""}; }
Item Close() { return {Item::kClose, ""}; }

std::string Chars(char c, int count) { return std::string(count, c); }

struct ChannelCase {
  const char* name;
  std::vector<Item> items;
  std::string bytes;
};

// The false passed with texts and numbers leaves the line open, so a line end in the expected
// bytes comes from the text itself, from a kLineEnd item or from the channel's column rules.
void Send(Session& program, const Item& item) {
  Console& console = program.console();
  switch (item.kind) {
    case Item::kText:
      console.PrintText(Target::kPrinter, item.text, false);
      break;
    case Item::kNumber:
      console.PrintNumber(Target::kPrinter, item.value, false);
      break;
    case Item::kTab:
      console.TabTo(Target::kPrinter, item.value);
      break;
    case Item::kLineEnd:
      console.LineEnd(Target::kPrinter);
      break;
    case Item::kClose:
      program.CloseAll();
      break;
  }
}

class PrinterChannelRules : public ::testing::TestWithParam<ChannelCase> {};

// Each case gets a new TestProgram, so the head starts at the left edge and no column carries over
// from another case.
TEST_P(PrinterChannelRules, SendsTheseBytes) {
  TestProgram test;
  for (const Item& item : GetParam().items) Send(test.program, item);
  EXPECT_EQ(test.printer.bytes, GetParam().bytes);
}

// An item stays on the line if the head column plus its printable length is at most 80, and
// reaching 80 sends a line end at once. So 70 + 9 leaves the line open, 70 + 10 ends it, and 70 +
// 20 starts a new line first. 77 letters and the number 12 make 81, because the blank after the
// number counts. A longer item on an empty line is split at column 80. Tab columns wrap: Tab(95)
// means column 15, and Tab(160) means column 1, which lies behind the position and so ends the
// line.
INSTANTIATE_TEST_SUITE_P(
    Items, PrinterChannelRules,
    ::testing::Values(
        ChannelCase{"LineEndIsCrLf", {Text("AB"), End()}, "AB\r\n"},
        ChannelCase{"EmptyLineIsTheLineEndAlone", {End(), End()}, "\r\n\r\n"},
        ChannelCase{"NumbersCarrySignAndBlank",
                    {Num(7), Num(-12), Num(0), End()},
                    " 7 -12  0 \r\n"},
        ChannelCase{"FitRuleStartsANewLine",
                    {Text(Chars('a', 70)), Text(Chars('b', 20))},
                    Chars('a', 70) + "\r\n" + Chars('b', 20)},
        ChannelCase{"FitRuleCountsTheNumbersBlank",
                    {Text(Chars('a', 77)), Num(12)},
                    Chars('a', 77) + "\r\n 12 "},
        ChannelCase{"ItemThatJustFitsStaysOnTheLine",
                    {Text(Chars('a', 70)), Text(Chars('b', 9))},
                    Chars('a', 70) + Chars('b', 9)},
        ChannelCase{"LongItemOnAnEmptyLineRunsOn",
                    {Text(Chars('a', 100))},
                    Chars('a', 80) + "\r\n" + Chars('a', 20)},
        ChannelCase{"EightiethCharacterThenLineEndLeavesAnEmptyLine",
                    {Text(Chars('a', 80)), End()},
                    Chars('a', 80) + "\r\n\r\n"},
        ChannelCase{"TabWritesBlanksUpToTheColumn",
                    {Text("AB"), Tab(10), Text("C")},
                    "AB" + Chars(' ', 7) + "C"},
        ChannelCase{"TabAtTheColumnWritesNothing",
                    {Text(Chars('a', 14)), Tab(15), Text("C")},
                    Chars('a', 14) + "C"},
        ChannelCase{"TabBehindThePositionEndsTheLineFirst",
                    {Text(Chars('a', 20)), Tab(15)},
                    Chars('a', 20) + "\r\n" + Chars(' ', 14)},
        ChannelCase{
            "TabColumnsOutsideTheWidth",
            {Tab(0), Text("x"), Tab(95), Text("y"), Tab(160), Text("z")},
            "x" + Chars(' ', 13) + "y\r\nz"},
        ChannelCase{"FormFeedIsATextItemAndTakesNoColumn",
                    {Text("\f"), Text(Chars('a', 80)), End()},
                    "\f" + Chars('a', 80) + "\r\n\r\n"},
        ChannelCase{"FormFeedThenLineEnd", {Text("\f"), End()}, "\f\r\n"},
        ChannelCase{"CarriageReturnResetsTheHeadColumn",
                    {Text(Chars('a', 70) + "\r"), Text(Chars('b', 20))},
                    Chars('a', 70) + "\r" + Chars('b', 20)},
        ChannelCase{"BackspaceStepsTheHeadColumnBack",
                    {Text(Chars('a', 79) + "\b"), Text("bb")},
                    Chars('a', 79) + "\bbb\r\n"},
        ChannelCase{"ControlCharactersTakeNoColumn",
                    {Text("\x01\x02\x1b"), Text(Chars('a', 80))},
                    "\x01\x02\x1b" + Chars('a', 80) + "\r\n"},
        ChannelCase{
            "ControlInsideALongRunTakesNoColumn",
            {Text(Chars('a', 13) + "\x01" + Chars('b', 70))},
            Chars('a', 13) + "\x01" + Chars('b', 67) + "\r\n" + Chars('b', 3)},
        ChannelCase{
            "ControlFarInsideALongRunTakesNoColumn",
            {Text(Chars('a', 37) + "\x02" + Chars('b', 50))},
            Chars('a', 37) + "\x02" + Chars('b', 43) + "\r\n" + Chars('b', 7)},
        ChannelCase{"ItemThatReachesColumn80EndsTheLine",
                    {Text(Chars('a', 70)), Text(Chars('b', 10))},
                    Chars('a', 70) + Chars('b', 10) + "\r\n"},
        ChannelCase{"ControlsInAShortItemTakeNoColumn",
                    {Text(Chars('a', 10) + "\x01" + Chars('a', 4) + '\0' +
                          Chars('a', 6)),
                     Text(Chars('b', 60))},
                    Chars('a', 10) + "\x01" + Chars('a', 4) + '\0' +
                        Chars('a', 6) + Chars('b', 60) + "\r\n"},
        ChannelCase{"BackspaceInAShortItemStepsTheHeadColumnBack",
                    {Text(Chars('a', 40) + "\b"), Text(Chars('b', 41))},
                    Chars('a', 40) + "\b" + Chars('b', 41) + "\r\n"},
        ChannelCase{"HighCodesArePrintable",
                    {Text(Chars('\xCD', 81))},
                    Chars('\xCD', 80) + "\r\n\xCD"},
        ChannelCase{"HeadColumnSurvivesTheClosing",
                    {Text(Chars('a', 70)), Close(), Text(Chars('b', 20))},
                    Chars('a', 70) + "\r\n" + Chars('b', 20)}),
    [](const ::testing::TestParamInfo<ChannelCase>& test_case) {
      // GoogleTest builds the test's name from this, so each case needs a distinct name without
      // blanks or hyphens.
      return std::string(test_case.param.name);
    });

TEST(PrinterChannel, OpensAtTheFirstItemAndAgainAfterTheClosing) {
  TestProgram test;
  // Closing a printer that was never opened must not open it, nor count as a closing: closes is
  // still 1 after the second CloseAll.
  test.program.CloseAll();
  EXPECT_EQ(test.printer.opens, 0);
  test.program.console().PrintText(Target::kPrinter, "A", false);
  EXPECT_TRUE(test.printer.is_open);
  // The true ends the line. It gives the first of the two line ends in the final bytes; the second
  // comes from LineEnd after the reopening.
  test.program.console().PrintText(Target::kPrinter, "B", true);
  EXPECT_EQ(test.printer.opens, 1);
  test.program.CloseAll();
  EXPECT_FALSE(test.printer.is_open);
  EXPECT_EQ(test.printer.closes, 1);
  test.program.console().LineEnd(Target::kPrinter);
  EXPECT_EQ(test.printer.opens, 2);
  EXPECT_EQ(test.printer.bytes, "AB\r\n\r\n");
}

TEST(PrinterChannel, EveryItemGoesOutAtOnce) {
  TestProgram test;
  Console& console = test.program.console();
  console.PrintText(Target::kPrinter, "NAME", false);
  EXPECT_EQ(test.printer.bytes, "NAME");
  console.PrintNumber(Target::kPrinter, 5, false);
  EXPECT_EQ(test.printer.bytes, "NAME 5 ");
}

TEST(PrinterChannel, PrintStatementReachesThePortInOneWrite) {
  TestProgram test;
  Console& console = test.program.console();
  {
    PrintStatement line(console, Target::kPrinter);
    // The number takes four columns with its sign position and blank, and 78 + 4 passes 80, so a
    // line end goes in before it.
    line.Text(Chars('a', 78)).Num(12).Text("B");
    EXPECT_EQ(test.printer.bytes, "");
    line.End();
  }
  // The automatic line end after the 80th character is among the bytes.
  EXPECT_EQ(test.printer.bytes, Chars('a', 78) + "\r\n 12 B\r\n");
  EXPECT_EQ(test.printer.writes, 1);
  // The temporary statement is destroyed at the end of this line, and that is enough to send its
  // text. Without End() no line end follows.
  PrintStatement(console, Target::kPrinter).Text("NO LINE END");
  EXPECT_EQ(test.printer.bytes.substr(test.printer.bytes.size() - 11),
            "NO LINE END");
  EXPECT_EQ(test.printer.writes, 2);
}

TEST(PrinterChannel, NothingStaysHeldAcrossAWaitForAKey) {
  TestProgram test;
  test.terminal.Type("x");
  test.program.keyboard().WaitForKey();
  EXPECT_EQ(test.printer.flushes, 0);  // a closed printer holds nothing
  test.program.console().PrintText(Target::kPrinter, "PAIR", true);
  test.terminal.Type("y");
  test.program.keyboard().WaitForKey();
  EXPECT_GE(test.printer.flushes, 1);
}

TEST(PrinterChannel, StatementCutShortByAnErrorLeavesTheChannelFree) {
  TestProgram test;
  Console& console = test.program.console();
  try {
    PrintStatement line(console, Target::kPrinter);
    line.Text("LOST");
    // Unwinding destroys the unfinished statement. That must drop the held text and also end the
    // hold, or the next item would follow LOST or not reach the port at once.
    throw StepQuit();
  } catch (const StepQuit&) {
  }
  console.PrintText(Target::kPrinter, "NEXT", false);
  EXPECT_EQ(test.printer.bytes, "NEXT");
}

// The same statements through a port that records each write and through a
// file printer, which lends the room of its buffer to the channel: at the
// 80th column, with controls, cut short, flushed midway, and past the room.
TEST(PrinterChannel, FilePrinterGetsTheBytesOfTheStatements) {
  // Declared first and so destroyed last, after the port that writes a file in it.
  TempFolder folder;
  const std::string path = folder.PathOf("PRINTER.TXT");
  auto file_port = MakePathPrinterPort(path);
  RecordingPrinterPort recording;
  Traps traps;
  PrinterChannel to_file(*file_port, traps);
  PrinterChannel recorded(recording, traps);
  // Gives both channels the same calls in the same order, so any difference in the bytes comes
  // from the way they reach the port.
  const auto both = [&](const std::function<void(PrinterChannel&)>& run) {
    run(to_file);
    run(recorded);
  };
  // The line end is sent before Release, so it belongs to the held statement like the items.
  const auto statement = [&](const std::function<void(PrinterChannel&)>& run) {
    both([&](PrinterChannel& channel) {
      channel.Hold();
      run(channel);
      channel.SendLineEnd();
      channel.Release();
    });
  };
  statement([](PrinterChannel& channel) { channel.Send("HEAD"); });
  // The 80th character already ends the line, so the statement's own line end leaves an empty line
  // behind it.
  statement([](PrinterChannel& channel) { channel.Send(Chars('a', 80)); });
  statement([](PrinterChannel& channel) {
    channel.Send(Chars('a', 70));
    channel.Send(Chars('b', 9));
    // 70 + 9 leaves one column free; this character fills it and brings the automatic line end.
    channel.Send("c");
  });
  statement([](PrinterChannel& channel) {
    channel.Send(Chars('a', 13) + "\x01" + Chars('b', 70));
    const std::string line = Chars('c', 30) + "\r" + Chars('d', 30);
    channel.SendCounted(line, PrintableCount(line));
    // The carriage return took the head back to the left edge, so it stands at column 30 after the
    // d's, and these 40 characters fit.
    channel.SendCounted(Chars('e', 40), 40);
  });
  both([](PrinterChannel& channel) {
    channel.Hold();
    channel.Send("LOST");
    // Text held before Abandon must never reach the port, while a Flush in the middle of a
    // statement must neither lose nor repeat the text around it.
    channel.Abandon();
    channel.Hold();
    channel.Send("BEFORE ");
    channel.Flush();
    channel.Send("AFTER");
    channel.Release();
  });
  // Past the end of the room, then a statement larger than the whole room.
  for (int line = 0; line < 9000; ++line) {
    statement([&](PrinterChannel& channel) {
      channel.Send(std::to_string(line) + Chars('f', 60));
    });
  }
  statement([](PrinterChannel& channel) { channel.Send(Chars('g', 600000)); });
  // The file is read back next, so the channels must close first to bring out bytes that still
  // wait in the file printer's buffer.
  both([](PrinterChannel& channel) { channel.Close(); });

  std::ifstream in(path, std::ios::binary);
  std::ostringstream file;
  file << in.rdbuf();
  // The 9000 numbered lines make 592,890 bytes and the g's with their line ends 615,002, together
  // just above this bound. Without it, two empty outputs would pass as equal.
  EXPECT_GT(recording.bytes.size(), size_t{1200000});
  // Comparing inside EXPECT_TRUE makes a failure report the two sizes instead of printing over a
  // megabyte of text.
  EXPECT_TRUE(file.str() == recording.bytes)
      << "the file's " << file.str().size() << " bytes differ from the "
      << recording.bytes.size() << " recorded";
  EXPECT_EQ(recording.bytes.find("LOST"), std::string::npos);
  EXPECT_NE(recording.bytes.find("BEFORE AFTER"), std::string::npos);
}

// A short line sent at once into the file printer's room gives the bytes and
// the head column of the same line sent as a statement, for every byte value
// anywhere in the line, after any head column, at the lengths around the
// room left on the line (where the fast way must refuse).
TEST(PrinterChannel, ShortLineGivesTheBytesOfTheStatement) {
  TempFolder folder;
  const std::string path = folder.PathOf("PRINTER.TXT");
  auto file_port = MakePathPrinterPort(path);
  RecordingPrinterPort recording;
  Traps traps;
  PrinterChannel fast(*file_port, traps);
  PrinterChannel general(recording, traps);
  const auto statement = [](PrinterChannel& channel, std::string_view text,
                            bool line_end) {
    channel.Hold();
    channel.Send(text);
    if (line_end) channel.SendLineEnd();
    channel.Release();
  };
  // These counts show that both branches below really ran; a fast way that refused every line
  // would otherwise pass unnoticed.
  int sent_at_once = 0;
  int refused = 0;
  for (int head : {0, 1, 37, 78, 79}) {
    // With the head at 37 the room is 43, so lengths 42 and 43 are tried: the first may go the
    // fast way, the second would reach column 80 and must be refused.
    const int room = 80 - head;
    for (int code = 0; code < 256; ++code) {
      for (int length : {0, 1, room - 1, room}) {
        // An empty line has no place for the code, so one code is enough for it.
        if (length == 0 && code != 0) continue;
        for (int place : {0, length / 2, length - 1}) {
          std::string line = Chars('x', length);
          if (length > 0) line[place] = static_cast<char>(code);
          // Every round ends with a line end on both channels, so the head is back at the left
          // edge here and these characters put it at the wanted column.
          statement(fast, Chars('h', head), false);
          statement(general, Chars('h', head), false);
          // A refusal must leave the channel as it was, since the same line is then sent as a
          // statement and has to appear just once.
          if (fast.SendShortLine(line)) {
            ++sent_at_once;
            EXPECT_LT(length, room);
          } else {
            ++refused;
            statement(fast, line, true);
          }
          statement(general, line, true);
          // Stops at the first difference, because a wrong head column would carry over and blur
          // the rounds after it.
          ASSERT_EQ(fast.head_column(), general.head_column())
              << "head " << head << " code " << code << " length " << length;
        }
      }
    }
  }
  fast.Close();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream file;
  file << in.rdbuf();
  EXPECT_GT(sent_at_once, 5000);
  EXPECT_GT(refused, 3000);
  EXPECT_TRUE(file.str() == recording.bytes)
      << "the file's " << file.str().size() << " bytes differ from the "
      << recording.bytes.size() << " of the statements";
}

TEST(PrinterChannel, MissingPrinterFailsBeforeAnyByteIsSent) {
  TestProgram test;
  // Makes the opening fail with error 68. The failed attempt is not counted in opens, which stays
  // 0 below.
  test.printer.open_error = 68;
  test.terminal.Type("x");  // the key that leaves the error report
  RunResult result = test.Run([](Session& program) {
    PrintStatement(program.console(), Target::kPrinter).Text("HELLO").End();
  });
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test.printer.bytes, "");
  EXPECT_EQ(test.printer.opens, 0);
  EXPECT_EQ(test.Text(1, 1, 35), "The drive you named is unavailable.");
}

TEST(PrintableCount, EveryPathCountsAsThePlainPath) {
  // Random bytes, runs of one byte (control bytes the longest: every lane
  // of a vector count fills up) and a CR or BS placed anywhere.
  std::mt19937 random(11);
  // The sizes lie at and next to 16, 256 and 4096, where a count done in blocks has to change over
  // to its remainder.
  std::vector<std::string> texts;
  for (size_t size :
       {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{255},
        size_t{256}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{70000}}) {
    // 0x1F is the last control code and the blank the first printable one, so the pair tests the
    // border; 0xFF fails if bytes are compared as signed numbers.
    for (char byte : {'\x01', '\x1F', ' ', 'a', '\xFF'}) {
      texts.emplace_back(size, byte);
    }
  }
  for (int round = 0; round < 2000; ++round) {
    // The first 1900 texts stay below 300 bytes, the last 100 can reach 19,999. The fixed seed
    // gives the same texts on every run.
    std::string text(random() % (round < 1900 ? 300 : 20000), ' ');
    for (char& byte : text) {
      // One byte in four is drawn from the control codes alone, far more than even chance would
      // give.
      byte = static_cast<char>(random() % 4 == 0 ? random() % 32 : random());
    }
    // Mostly without a byte that moves the head back.
    for (char& byte : text) {
      // Only every tenth round keeps its carriage returns and backspaces, so the other texts test
      // the count where nothing moves the head back.
      if ((byte == 13 || byte == 8) && round % 10 != 0) byte = 'x';
    }
    texts.push_back(std::move(text));
  }
  for (const std::string& text : texts) {
    const int plain = PrintableCount(text, VectorPath::kPlain);
    for (VectorPath path : {VectorPath::kSse2, VectorPath::kWide}) {
      // Leaves out the paths beyond the widest one reported for this machine, so a run there
      // compares fewer paths.
      if (path > WidestPath()) continue;
      ASSERT_EQ(PrintableCount(text, path), plain)
          << text.size() << " bytes by path " << static_cast<int>(path);
    }
  }
  // The comparisons above only show that the paths agree. This pins the plain path to a known
  // result: control characters take no column, however many there are.
  EXPECT_EQ(PrintableCount(std::string(70000, '\x01'), VectorPath::kPlain), 0);
}

}  // namespace
}  // namespace vorplex::testing
