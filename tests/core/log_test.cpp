/*
 * Checks how a line given to AddToLog gets its stamp and tag, passes the switches of TLogSettings
 * and reaches the file, the echo and the pane. The options, the writer, the echo and the clock are
 * shared by the whole process, so the LogTest fixture resets options, writer and clock around each
 * test, and the tests detach the echo or pane they set. Without an application a line is in the
 * file when AddToLog returns; LogQueued has one, and there the lines wait for the event loop or
 * ShutdownLog.
 */
#include "core/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <atomic>
#include <thread>
#include <vector>

#include "core/log_pane_model.h"
#include "core/log_writer.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace zem {
namespace {

// Every test gets its own folder and default settings; without a
// QCoreApplication lines are written synchronously.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogOptions(TLogSettings{});
    InitLog(QString::fromStdString(dir_.path()));
  }
  // The log is shut down while dir_ still exists, since a member is destroyed after TearDown. The
  // options and the clock go back too, or a fixed time would leak into later tests.
  void TearDown() override {
    ShutdownLog();
    SetLogOptions(TLogSettings{});
    platform::SetClockForTests({});
  }
  std::string LogText() const { return dir_.Read("Zembrel.log"); }
  // The CR LF at the end leaves one empty piece after the split, which is dropped, so an empty log
  // gives an empty list. Blank lines in the middle would still count.
  QStringList LogLines() const {
    QStringList lines = QString::fromStdString(LogText()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
  }
  // tm_mon counts from 0, so 1 is February, and tm_isdst -1 leaves summer time to mktime. The
  // moment is local time, so the stamp reads 10:00:00 whatever the machine's time zone.
  void FixClock() {
    std::tm tm{};
    tm.tm_year = 2005 - 1900;
    tm.tm_mon = 1;
    tm.tm_mday = 5;
    tm.tm_hour = 10;
    tm.tm_isdst = -1;
    const auto tp = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    platform::SetClockForTests([tp] { return tp; });
  }
  test::TTempDir dir_;
};

TEST_F(LogTest, LineFormsTagsAndSwitches) {
  FixClock();
  const QString start = QString::fromUtf8("Начало выполнения задания ");
  EXPECT_EQ(AddToLog(kLogInfo, 1001, start), QString::fromUtf8("05.02.2005 10:00:00:[1001][I] ") + start);
  // With a number of 0 or less both the number and the letter of the kind are left out; a kind
  // without a letter, such as 9 below, still shows its number.
  EXPECT_EQ(AddToLog(kLogWarning, 0, "w"), "05.02.2005 10:00:00: w");
  EXPECT_EQ(AddToLog(kLogError, -3, "e"), "05.02.2005 10:00:00: e");
  EXPECT_EQ(AddToLog(kLogError, 7, "e"), "05.02.2005 10:00:00:[7][E] e");
  EXPECT_EQ(AddToLog(kLogWarning, 7, "w"), "05.02.2005 10:00:00:[7][W] w");
  EXPECT_EQ(AddToLog(9, 7, "other"), "05.02.2005 10:00:00:[7] other");

  TLogSettings off;
  off.OutInfo = false;
  SetLogOptions(off);
  // A switched-off kind gives back the bare text without a stamp and writes nothing. Kind 5 is not
  // held back by the info switch.
  EXPECT_EQ(AddToLog(kLogInfo, 1001, "quiet"), "quiet");
  EXPECT_EQ(AddToLog(5, 0, "always"), "05.02.2005 10:00:00: always");

  const std::string text = LogText();
  EXPECT_EQ(text.find("quiet"), std::string::npos);
  // UTF-8 with CR LF ends, one line per call.
  EXPECT_NE(text.find(start.toStdString()), std::string::npos);
  EXPECT_EQ(LogLines().size(), 7);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
  EXPECT_NE(text.find("\r\n05.02.2005 10:00:00: w\r\n"), std::string::npos);
}

TEST_F(LogTest, LongLineIsCutInTheFileButReturnedWhole) {
  const QString text(1500, QLatin1Char('x'));
  const QString line = AddToLog(kLogError, 0, text);
  EXPECT_TRUE(line.endsWith(text));
  const QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 1);
  // The stamp counts towards the limit, and the rest is dropped rather than carried over to a
  // second line.
  EXPECT_EQ(lines[0].size(), kMaxLogLineLength);
  EXPECT_EQ(lines[0], line.left(kMaxLogLineLength));
}

// A message meant for a box keeps its words but not its breaks: every entry
// is one line of the file, and what the echo (the terminal) sees is the
// file's line, cut alike.
TEST_F(LogTest, LineBreaksBecomeBlanksAndTheEchoIsCutLikeTheFile) {
  // The echo holds a reference to this vector, so it is taken back with SetLogEcho({}) before the
  // vector goes.
  std::vector<QString> echoed;
  SetLogEcho([&echoed](const QString& line, int) { echoed.push_back(line); });
  // A pair of different breaks, CR LF or LF CR, becomes one blank, while two equal breaks become
  // two. In the first case the blank before the pair, the one for it and the one after make three.
  struct Case {
    const char* name;
    QString text;
    QString logged;
  } cases[] = {
      {"LF CR of a box", QStringLiteral("конвертация \n\r старый"), QStringLiteral("конвертация   старый")},
      {"CR LF", QStringLiteral("a\r\nb"), QStringLiteral("a b")},
      {"lone breaks", QStringLiteral("a\nb\rc\n"), QStringLiteral("a b c ")},
      {"two breaks", QStringLiteral("a\n\nb"), QStringLiteral("a  b")},
  };
  for (const Case& c : cases) AddToLog(kLogInfo, 1001, c.text);
  const QString long_text(1500, QLatin1Char('y'));
  AddToLog(kLogInfo, 1001, long_text);
  SetLogEcho({});

  const QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 5) << LogText();
  ASSERT_EQ(echoed.size(), 5u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(lines[static_cast<int>(i)].endsWith(QStringLiteral("[1001][I] ") + cases[i].logged))
        << cases[i].name << ": " << lines[static_cast<int>(i)].toStdString();
    EXPECT_EQ(echoed[i], lines[static_cast<int>(i)]) << cases[i].name;
  }
  EXPECT_EQ(echoed[4].size(), kMaxLogLineLength);
  EXPECT_EQ(echoed[4], lines[4]);
}

TEST_F(LogTest, RotationByMaxLog) {
  TLogSettings s;
  s.MaxLog = 1;
  SetLogOptions(s);
  const QString chunk(300, QLatin1Char('a'));
  int lines_before_rotation = 0;
  // Each line takes 330 bytes: 27 for stamp and tag, 300 letters, one digit and CR LF. Three make
  // 990 and stay below 1024, the fourth makes 1320 and rotates; the bound of 10 ends the loop if
  // rotation fails.
  while (!platform::PathExists(dir_.File("Zembrel.lbk"))) {
    AddToLog(kLogInfo, 1, chunk + QString::number(lines_before_rotation++));
    ASSERT_LT(lines_before_rotation, 10);
  }
  // The line that crossed 1024 bytes is the last line of the backup.
  const std::string backup = dir_.Read("Zembrel.lbk");
  EXPECT_GT(backup.size(), 1024u);
  // The lines are equally long, so size divided by count is the length of the last one: 1320 - 330
  // = 990, which shows that the log was within the limit before that line.
  EXPECT_LE(backup.size() - (backup.size() / lines_before_rotation), 1024u);
  EXPECT_NE(backup.find(chunk.toStdString() + std::to_string(lines_before_rotation - 1) + "\r\n"),
            std::string::npos);
  EXPECT_FALSE(platform::PathExists(dir_.File("Zembrel.log")));
  AddToLog(kLogInfo, 1, "next");
  EXPECT_EQ(LogLines().size(), 1);

  // MaxLog 0: every line rotates, replacing the previous backup.
  s.MaxLog = 0;
  // The log still holds "next" here, so "first" is written behind it and both move to the backup;
  // "second" then starts a new log, and its rotation replaces that backup.
  SetLogOptions(s);
  AddToLog(kLogInfo, 1, "first");
  AddToLog(kLogInfo, 1, "second");
  EXPECT_FALSE(platform::PathExists(dir_.File("Zembrel.log")));
  const std::string last = dir_.Read("Zembrel.lbk");
  EXPECT_NE(last.find("second"), std::string::npos);
  EXPECT_EQ(last.find("first"), std::string::npos);
}

TEST_F(LogTest, LogFilesArePrivateAlsoWhenAnOlderLogWasNot) {
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that gives one back. If stat fails, the zeroed st yields 0, which matches no check below.
  auto mode = [this](const char* name) {
    struct stat st {};
    EXPECT_EQ(stat(dir_.File(name).c_str(), &st), 0) << name;
    return st.st_mode & 0777;
  };
  // A log an older version left readable by everyone.
  dir_.Write("Zembrel.log", "old line\r\n");
  ASSERT_EQ(chmod(dir_.File("Zembrel.log").c_str(), 0644), 0);
  AddToLog(kLogInfo, 1, "a line");
  EXPECT_EQ(mode("Zembrel.log"), 0600u);
  EXPECT_NE(LogText().find("old line"), std::string::npos) << "appended to, not replaced";

  TLogSettings s;
  s.MaxLog = 0;  // every line rotates
  SetLogOptions(s);
  AddToLog(kLogInfo, 1, "rotated");
  EXPECT_EQ(mode("Zembrel.lbk"), 0600u);
  // Rotates a newly made log over an existing backup. After it there is no Zembrel.log, so "fresh"
  // below has to create one.
  AddToLog(kLogInfo, 1, "new log");
  ASSERT_TRUE(platform::PathExists(dir_.File("Zembrel.lbk")));
  SetLogOptions(TLogSettings{});
  AddToLog(kLogInfo, 1, "fresh");
  EXPECT_EQ(mode("Zembrel.log"), 0600u) << "a log made anew";
  ASSERT_EQ(chmod(dir_.File("Zembrel.log").c_str(), 0644), 0);
  ASSERT_TRUE(ClearLog().ok());
  EXPECT_EQ(mode("Zembrel.log"), 0600u) << "a cleared log";
}

TEST_F(LogTest, PaneIsBoundedNewestFirstWithColours) {
  TLogPaneModel pane;
  LogWriter()->SetPane(&pane);
  TLogSettings s;
  s.MaxLogCount = 3;
  SetLogOptions(s);
  // Odd lines are errors and even ones warnings. Of the five, the pane keeps 5, 4 and 3 from row 0
  // down, so rows 0 and 1 have different colours to compare.
  for (int i = 1; i <= 5; ++i) {
    AddToLog(i % 2 ? kLogError : kLogWarning, 0, QStringLiteral("line %1").arg(i));
    EXPECT_LE(pane.rowCount(), 3);
  }
  ASSERT_EQ(pane.rowCount(), 3);
  EXPECT_TRUE(pane.Line(0).endsWith("line 5"));
  EXPECT_TRUE(pane.Line(2).endsWith("line 3"));
  // The number holds red in its lowest byte while the name begins with red: 255 is #ff0000, not
  // #0000ff.
  EXPECT_EQ(pane.data(pane.index(0), TLogPaneModel::kColourRole).toInt(), 255);
  EXPECT_EQ(pane.data(pane.index(0), TLogPaneModel::kColourNameRole).toString(), "#ff0000");
  EXPECT_EQ(pane.data(pane.index(1), TLogPaneModel::kColourNameRole).toString(), "#0000ff");
  EXPECT_EQ(LogLines().size(), 5);  // the file keeps them all

  ASSERT_TRUE(ClearLog().ok());
  EXPECT_EQ(pane.rowCount(), 0);
  EXPECT_TRUE(LogText().empty());
  LogWriter()->SetPane(nullptr);
}

// Lines added together leave the pane as adding them one by one would.
TEST(LogPane, ABatchEndsAsSingleLinesWould) {
  struct TCase {
    int max, before, batch;
  };
  // A batch that fits, one that pushes out old lines (3 + 4 with room for 5 drops two), one longer
  // than the limit, one that replaces everything, and limits of 1 and 0.
  for (const TCase c : {TCase{5, 3, 1}, TCase{5, 3, 4}, TCase{5, 0, 9}, TCase{5, 5, 5}, TCase{1, 2, 3}, TCase{0, 1, 2}}) {
    SCOPED_TRACE(testing::Message() << "max " << c.max << ", before " << c.before << ", batch " << c.batch);
    TLogPaneModel one, many;
    one.SetMaxLogCount(c.max);
    many.SetMaxLogCount(c.max);
    for (int i = 0; i < c.before; ++i) {
      one.AddLine(QStringLiteral("old %1").arg(i), i);
      many.AddLine(QStringLiteral("old %1").arg(i), i);
    }
    std::vector<std::pair<QString, int>> batch;
    for (int i = 0; i < c.batch; ++i) {
      batch.emplace_back(QStringLiteral("new %1").arg(i), 100 + i);
      one.AddLine(batch.back().first, batch.back().second);
    }
    many.AddLines(batch);
    ASSERT_EQ(many.rowCount(), one.rowCount());
    for (int r = 0; r < one.rowCount(); ++r) {
      EXPECT_EQ(many.Line(r), one.Line(r)) << r;
      EXPECT_EQ(many.Colour(r), one.Colour(r)) << r;
    }
  }
}

TEST_F(LogTest, LinesBeforeInitAreKeptAndThePaneMovesWithTheLog) {
  // Undoes the InitLog of SetUp, so the next two lines have no file to go to and must be kept
  // until InitLog.
  ShutdownLog();
  AddToLog(kLogInfo, 0, "early 1");
  AddToLog(kLogInfo, 0, "early 2");
  test::TTempDir other;
  InitLog(QString::fromStdString(other.path()));
  const std::string text = other.Read("Zembrel.log");
  ASSERT_NE(text.find("early 2"), std::string::npos);
  EXPECT_LT(text.find("early 1"), text.find("early 2"));

  TLogPaneModel pane;
  LogWriter()->SetPane(&pane);
  AddToLog(kLogInfo, 0, "before the move");
  InitLog(QString::fromStdString(dir_.path()));
  AddToLog(kLogInfo, 0, "after the move");
  // Moving the log leaves the pane attached and its lines in place, while the file in the new
  // folder starts with the one line added after the move.
  EXPECT_EQ(pane.rowCount(), 2);
  EXPECT_EQ(LogLines().size(), 1);
  LogWriter()->SetPane(nullptr);
}

TEST_F(LogTest, WriteFailureIsReportedOnceAndDoesNotStopThePane) {
  test::TTempDir other;
  const std::string missing = other.File("gone/deeper");
  InitLog(QString::fromStdString(missing));  // a folder that does not exist
  TLogPaneModel pane;
  LogWriter()->SetPane(&pane);
  int failures = 0;
  QObject::connect(LogWriter(), &TLogWriter::WriteFailed, [&](const QString&) { ++failures; });
  AddToLog(kLogError, 0, "one");
  AddToLog(kLogError, 0, "two");
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(pane.rowCount(), 2);
  LogWriter()->SetPane(nullptr);
}

TEST_F(LogTest, ManyThreadsKeepTheirOrder) {
  std::atomic<int> echo_count{0};
  SetLogEcho([&](const QString&, int) { echo_count++; });
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) AddToLog(kLogInfo, 100 + t, QStringLiteral("n=%1").arg(i));
    });
  for (auto& th : threads) th.join();
  SetLogEcho({});
  EXPECT_EQ(echo_count.load(), kThreads * kLines);
  const QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), kThreads * kLines);
  // The next n expected from each thread. Lines of different threads may mix freely, but within
  // one thread n must run 0, 1, 2 and so on; the number 100 + t names the thread.
  std::vector<int> next(kThreads, 0);
  const QRegularExpression re(QStringLiteral(":\\[(\\d+)\\]\\[I\\] n=(\\d+)$"));
  for (const QString& l : lines) {
    const auto m = re.match(l);
    ASSERT_TRUE(m.hasMatch()) << l.toStdString();
    const int t = m.captured(1).toInt() - 100;
    EXPECT_EQ(m.captured(2).toInt(), next[t]++) << l.toStdString();
  }
}

// With an application, lines from any thread are queued to the writer on the
// main thread and written when the event loop runs, in order per thread.
TEST(LogQueued, HandOffToTheMainThread) {
  // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
  // declared before it. The application must also exist before lines are added, or they would be
  // written at once.
  int argc = 1;
  char name[] = "log_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  test::TTempDir dir;
  SetLogOptions(TLogSettings{});
  InitLog(QString::fromStdString(dir.path()));
  TLogPaneModel pane;
  LogWriter()->SetPane(&pane);
  int insertions = 0;
  QObject::connect(&pane, &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) AddToLog(kLogWarning, 10 + t, QStringLiteral("q=%1").arg(i));
    });
  for (auto& th : threads) th.join();
  // Added after the join, so it is last in the queue and makes the total 4 x 100 + 1 = 401.
  AddToLog(kLogInfo, 0, "main");
  // Nothing is written until the event loop runs.
  EXPECT_FALSE(platform::PathExists(dir.File("Zembrel.log")));
  QCoreApplication::processEvents();
  QStringList lines = QString::fromStdString(dir.Read("Zembrel.log")).split(QStringLiteral("\r\n"));
  lines.removeAll(QString());
  ASSERT_EQ(lines.size(), 401);
  EXPECT_TRUE(lines.back().endsWith(": main"));
  std::vector<int> next(4, 0);
  for (int k = 0; k < 400; ++k) {
    const QString& l = lines[k];
    // The tag follows the first ":[" in the line, and its two digits are 10 to 13: ":[12][W]"
    // gives thread 2. The range check below guards the index into next.
    const int t = l.mid(l.indexOf(":[") + 2, 2).toInt() - 10;
    ASSERT_TRUE(t >= 0 && t < 4) << l.toStdString();
    EXPECT_TRUE(l.endsWith(QStringLiteral("q=%1").arg(next[t]++))) << l.toStdString();
  }
  EXPECT_EQ(pane.rowCount(), 401);
  EXPECT_EQ(pane.Line(0), lines.back()) << "the newest line on top";
  EXPECT_EQ(pane.Line(400), lines.front());
  // A burst reaches the pane as one change, not one per line: the window
  // keeps painting while hundreds of runs log at once.
  EXPECT_EQ(insertions, 1);
  // Lines still queued at the end are written by ShutdownLog.
  AddToLog(kLogInfo, 0, "last");
  // The pane is a local that the writer must not keep. No event loop runs after this, so writing
  // "last" is left to ShutdownLog.
  LogWriter()->SetPane(nullptr);
  ShutdownLog();
  EXPECT_NE(dir.Read("Zembrel.log").find(": last\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zem
