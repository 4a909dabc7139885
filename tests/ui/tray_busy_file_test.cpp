// The busy-file box for real: a source file another process holds open for
// writing, a run of the real engine, the box on the main thread while the
// worker waits, and the archive read back with unzip.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "core/program_flags.h"
#include "platform/dir_list.h"
#include "platform/process.h"
#include "tray_rig.h"
#include "ui/main/main_form.h"
#include "ui/tray/busy_file_box.h"

namespace zem::test {
namespace {

const QString kBox = QStringLiteral("BusyFileBox");

// Another process with the file open for writing, until it is destroyed.
class THeldOpen {
 public:
  explicit THeldOpen(const std::string& path) {
    const auto s = process_.Start({"sh", "-c", "exec 3>>\"$1\"; exec sleep 300", "sh", path});
    EXPECT_TRUE(s.ok()) << s.message();
    EXPECT_TRUE(Until([&] { return platform::IsOpenForWriting(path); })) << path << " never became busy";
  }
  ~THeldOpen() { process_.Stop(0); }

 private:
  platform::TProcess process_;
};

// The box runs its own event loop on the main thread, so the test answers
// it from a timer: every box that comes up is noted and answered once.
class TBoxAnswerer {
 public:
  struct TSeen {
    QString text;
    int buttons = 0;
    bool top_level = false;
    bool stays_on_top = false;
    QString active_modal;
  };

  // answer: what the user does; empty to let the box time out.
  explicit TBoxAnswerer(std::function<void(QMessageBox*)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }

  const QList<TSeen>& seen() const { return seen_; }
  int most_at_once() const { return most_at_once_; }

 private:
  void Poll() {
    most_at_once_ = std::max(most_at_once_, CountVisible(kBox));
    auto* box = VisibleWindow<QMessageBox>(kBox);
    if (!box || box->property("zem_seen").toBool()) return;
    box->setProperty("zem_seen", true);
    TSeen s;
    s.text = box->text();
    s.buttons = static_cast<int>(box->buttons().size());
    s.top_level = box->isWindow() && box->parentWidget() == nullptr;
    s.stays_on_top = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (QWidget* m = QApplication::activeModalWidget()) s.active_modal = m->objectName();
    seen_ << s;
    if (answer_) answer_(box);
  }

  std::function<void(QMessageBox*)> answer_;
  QTimer timer_;
  QList<TSeen> seen_;
  int most_at_once_ = 0;
};

std::function<void(QMessageBox*)> Press(const char* button) {
  return [button](QMessageBox* box) {
    auto* b = box->findChild<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
  };
}

// Tasks that pack src/<name> (a free and a busy file) into out/<name>.zip.
struct TBusyRig {
  void AddTask(int number, const std::string& name, const TKeys& more = {}) {
    rig.dir().Write("src/" + name + "/free.txt", "free");
    rig.dir().Write("src/" + name + "/busy.txt", "busy");
    tasks += PackingTask(number, rig.dir().File("src/" + name), rig.out(), name, more);
  }
  // The core and its main window, hidden as after the start.
  bool Start() {
    rig.WriteTasks(tasks);
    if (!rig.Start("PromtExecute=0\n")) return false;
    window = std::make_unique<TZembrel_MainForm>(rig.app());
    return true;
  }
  // Holds the task's busy file open and starts the run from the window.
  void RunWithBusyFile(int number, const std::string& name) {
    held.push_back(std::make_unique<THeldOpen>(BusyFile(name)));
    for (int i = 0; i < rig.app().Tasks().Count(); ++i)
      if (rig.app().Tasks().Item(i)->Number == number) window->SelectRow(i);
    ASSERT_EQ(window->CurrentTask(), &rig.Task(number));
    window->Action(QStringLiteral("ExecuteTask"))->trigger();
    ASSERT_TRUE(rig.Task(number).IsStarted) << "the run did not start";
  }
  std::string BusyFile(const std::string& name) const { return rig.dir().File("src/" + name + "/busy.txt"); }
  std::string Listing(const std::string& name) { return UnzipList(rig.out() + "/" + name + ".zip"); }
  bool Packed(const std::string& name) { return Listing(name).find("busy.txt") != std::string::npos; }
  std::string Log() { return rig.LogText().toStdString(); }

  ~TBusyRig() { window.reset(); }

  TTrayRig rig;
  std::unique_ptr<TZembrel_MainForm> window;
  std::string tasks;
  std::vector<std::unique_ptr<THeldOpen>> held;
};

class TrayBusyFile : public ::testing::Test {
 protected:
  void TearDown() override { SetBusyFileBoxTimeout(kBusyFileBoxTimeoutMs); }
};

}  // namespace

// Each answer, given as a user gives it, decides whether the busy file ends
// up in the archive; the free file is packed and the run goes on in every
// case, Escape and the close box included.
TEST_F(TrayBusyFile, AnswersDecideWhatTheArchiveHolds) {
  struct TCase {
    const char* name;
    std::function<void(QMessageBox*)> answer;
    bool packed;
    const char* log;
  };
  const TCase cases[] = {
      {"Yes to All", Press("YesToAll"), true, "[1001][W] Все такие файлы будут упакованы"},
      {"Yes", Press("Yes"), true, "[1001][W] Файл будет запакован открытым"},
      {"No", Press("No"), false, "busy.txt пропущен."},
      {"No to All", Press("NoToAll"), false, "busy.txt пропущен. Все такие файлы будут пропущены"},
      {"Escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, false, "busy.txt пропущен."},
      {"close box", [](QMessageBox* b) { b->close(); }, false, "busy.txt пропущен."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBusyRig t;
    t.AddTask(1001, "t1");
    ASSERT_TRUE(t.Start());
    TBoxAnswerer answerer(c.answer);
    t.RunWithBusyFile(1001, "t1");
    ASSERT_TRUE(t.rig.WaitFinished(1)) << t.Log();
    ASSERT_EQ(answerer.seen().size(), 1) << t.Log();
    const auto& seen = answerer.seen().first();
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("ВНИМАНИЕ: Файл ") + Q(t.BusyFile("t1")) +
                                     QStringLiteral(" занят другим приложением")))
        << seen.text.toStdString();
    // Top-level and above the others, with no main window to lean on.
    EXPECT_TRUE(seen.top_level);
    EXPECT_TRUE(seen.stays_on_top);
    EXPECT_EQ(seen.buttons, 6);
    const std::string listing = t.Listing("t1");
    EXPECT_NE(listing.find("free.txt"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("busy.txt") != std::string::npos, c.packed) << listing;
    EXPECT_TRUE(t.rig.LogHas(QString::fromUtf8(c.log))) << t.Log();
    EXPECT_FALSE(t.rig.Task(1001).StopTask);
    EXPECT_EQ(t.rig.failures(), 0) << t.Log();
  }
}

// Nobody answers: the box closes itself after the time-out with the task's
// default answer, and says so in the log without a task number.
TEST_F(TrayBusyFile, TimeOutAppliesTheDefaultAnswer) {
  SetBusyFileBoxTimeout(300);
  TBusyRig t;
  t.AddTask(1001, "pack", {{"PSDefaultAction", "10"}});
  t.AddTask(1002, "skip", {{"PSDefaultAction", "9"}});
  ASSERT_TRUE(t.Start());
  TBoxAnswerer nobody({});
  t.RunWithBusyFile(1001, "pack");
  ASSERT_TRUE(t.rig.WaitFinished(1)) << t.Log();
  t.RunWithBusyFile(1002, "skip");
  ASSERT_TRUE(t.rig.WaitFinished(2)) << t.Log();
  EXPECT_EQ(nobody.seen().size(), 2);
  EXPECT_TRUE(t.Packed("pack"));
  EXPECT_FALSE(t.Packed("skip"));
  int timeouts = 0;
  for (const QString& line : t.rig.Log()) {
    if (!line.endsWith(
            QStringLiteral(": Истек период ожидания ответа пользователя - БУДЕТ ВЫПОЛНЕНО ДЕЙСТВИЕ ПО "
                           "УМОЛЧАНИЮ ")))
      continue;
    ++timeouts;
    EXPECT_FALSE(line.contains(QStringLiteral("[100"))) << line.toStdString();
  }
  EXPECT_EQ(timeouts, 2) << t.Log();
  EXPECT_TRUE(t.rig.LogHas(QStringLiteral("[1001][W] Все такие файлы будут упакованы"))) << t.Log();
  EXPECT_TRUE(t.rig.LogHas(QStringLiteral("[1002][W] Файл ") + Q(t.BusyFile("skip")) +
                           QStringLiteral(" пропущен. Все такие файлы будут пропущены")))
      << t.Log();
  EXPECT_EQ(CountVisible(kBox), 0);
}

// Two workers meet busy files at the same time: one box, answered, then the
// other; never two at once.
TEST_F(TrayBusyFile, TwoWorkersAreServedOneAfterTheOther) {
  TBusyRig t;
  t.AddTask(1001, "first");
  t.AddTask(1002, "second");
  ASSERT_TRUE(t.Start());
  TBoxAnswerer answerer(Press("YesToAll"));
  t.RunWithBusyFile(1001, "first");
  t.RunWithBusyFile(1002, "second");
  ASSERT_TRUE(t.rig.WaitFinished(2)) << t.Log();
  EXPECT_EQ(answerer.most_at_once(), 1);
  ASSERT_EQ(answerer.seen().size(), 2) << t.Log();
  const QString first = Q(t.BusyFile("first"));
  const QString second = Q(t.BusyFile("second"));
  const QString a = answerer.seen()[0].text;
  const QString b = answerer.seen()[1].text;
  EXPECT_TRUE((a.contains(first) && b.contains(second)) || (a.contains(second) && b.contains(first)))
      << a.toStdString() << " / " << b.toStdString();
  EXPECT_TRUE(t.Packed("first"));
  EXPECT_TRUE(t.Packed("second"));
}

// The editor is open (an application-modal dialog in its own event loop):
// the box still comes up and takes the input, above the dialog.
TEST_F(TrayBusyFile, ComesUpAboveAnOpenModalDialog) {
  TBusyRig t;
  t.AddTask(1001, "t1");
  ASSERT_TRUE(t.Start());
  TBoxAnswerer answerer(Press("No"));
  QDialog editor;
  editor.setObjectName(QStringLiteral("Editor"));
  editor.setModal(true);
  QObject::connect(&t.rig.app().Dispatcher(), &TRunDispatcher::RunFinished, &editor, &QDialog::accept);
  QTimer::singleShot(0, &editor, [&] { t.RunWithBusyFile(1001, "t1"); });
  QTimer::singleShot(60000, &editor, &QDialog::reject);  // a box that never came
  ASSERT_EQ(editor.exec(), QDialog::Accepted) << t.Log();
  ASSERT_EQ(answerer.seen().size(), 1) << t.Log();
  EXPECT_EQ(answerer.seen()[0].active_modal, kBox);
  EXPECT_FALSE(t.Packed("t1"));
}

// While the program ends (and stops its runs) a busy file is skipped
// without a question.
TEST_F(TrayBusyFile, NoQuestionWhileTheProgramEnds) {
  TBusyRig t;
  t.AddTask(1001, "t1");
  ASSERT_TRUE(t.Start());
  TBoxAnswerer answerer(Press("YesToAll"));
  ProgramFlags().exiting = true;
  const int choice = t.rig.app().DesktopHooks().busy_file_prompt(t.rig.Task(1001), Q(t.BusyFile("t1")));
  ProgramFlags().exiting = false;
  EXPECT_EQ(choice, kBusyNo);
  EXPECT_TRUE(answerer.seen().isEmpty());
}

}  // namespace zem::test
