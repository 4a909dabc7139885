// The small windows of the desktop's life cycle as a user sees them: the
// splash, the password prompt, the busy-file box, the notice and the tray
// menu, each drawn offscreen and saved under build/screenshots/ for a look.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "tray_rig.h"
#include "ui/tray/busy_file_box.h"
#include "ui/tray/logo_form.h"
#include "ui/tray/notify_form.h"
#include "ui/tray/password_dlg.h"
#include "ui/tray/tray_controller.h"

namespace zem::test {
namespace {

// Saves what the widget shows; the file name says which window it is.
void Screenshot(QWidget& w, const char* name) {
  const QString folder = QStringLiteral(ZEMBREL_BINARY_DIR "/screenshots");
  // save() does not create folders, so the path is made first; mkpath also succeeds when the
  // folder is already there.
  QDir().mkpath(folder);
  // grab() renders the widget itself, not the screen, so it works offscreen and nothing lying over
  // the window gets into the picture.
  const QPixmap shot = w.grab();
  EXPECT_FALSE(shot.isNull()) << name;
  EXPECT_TRUE(shot.save(folder + QStringLiteral("/tray_%1.png").arg(QString::fromLatin1(name)))) << name;
}

// Every line of a label fits its width: a cut Russian text shows here.
void ExpectTextsFit(QWidget& w) {
  for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
    // This is the width of the bare text without frame or padding, so it is a lower bound: a text
    // 80 pixels wide fails on a button of 79.
    const int needed = b->fontMetrics().horizontalAdvance(b->text());
    EXPECT_GE(b->width(), needed) << b->text().toStdString();
  }
}

}  // namespace

TEST(TrayWindows, SplashIsBorderless) {
  TLogoForm logo;
  logo.show();
  EXPECT_TRUE(logo.windowFlags().testFlag(Qt::FramelessWindowHint));
  Screenshot(logo, "splash");
  logo.close();
}

// ShowLogo decides whether the start shows the splash; it is gone again
// when the start goes on.
TEST(TrayWindows, SplashFollowsShowLogo) {
  for (const char* value : {"0", "1"}) {
    SCOPED_TRACE(value);
    // Each pass gets a fresh home, so the second start cannot read the settings of the first.
    TTempDir home;
    home.Write("Zembrel.ini", std::string("[Options]\nShowLogo=") + value + "\n");
    bool seen = false;
    QTimer watch;
    // The splash comes and goes inside one blocking call, so a timer looks for it while that call
    // processes events. Once true, seen stays true even though later ticks find no window.
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { seen = seen || VisibleWindow(QStringLiteral("LogoForm")) != nullptr; });
    watch.start(20);
    ShowLogoWhenAsked(Q(home.path()));
    // The first character of the value is the expectation: "0" must leave seen false, "1" must
    // have set it.
    EXPECT_EQ(seen, *value == '1');
    EXPECT_EQ(VisibleWindow(QStringLiteral("LogoForm")), nullptr);
  }
}

TEST(TrayWindows, PasswordPromptMasksTheText) {
  TPasswordDlg dlg;
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Zembrel: Ввод пароля"));
  auto* field = dlg.findChild<QLineEdit*>(QStringLiteral("Password"));
  ASSERT_NE(field, nullptr);
  // The echo mode changes only what is drawn; Text() must still return the typed characters.
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  field->setText(QStringLiteral("secret"));
  EXPECT_EQ(dlg.Text(), QStringLiteral("secret"));
  EXPECT_EQ(dlg.findChild<QPushButton*>(QStringLiteral("OKBtn"))->text(), QStringLiteral("OK"));
  // The default button is the one Enter presses, so a password can be confirmed from the keyboard.
  EXPECT_TRUE(dlg.findChild<QPushButton*>(QStringLiteral("OKBtn"))->isDefault());
  EXPECT_EQ(dlg.findChild<QPushButton*>(QStringLiteral("CancelBtn"))->text(), QStringLiteral("Cancel"));
  Screenshot(dlg, "password");
}

TEST(TrayWindows, BusyFileBoxAndNotice) {
  TBusyFileBox box(QStringLiteral("/home/user/Документы/Отчёт за квартал.xlsx"), 10);
  box.show();
  const QStringList expected = {QStringLiteral("Да"),           QStringLiteral("Нет"),
                                QStringLiteral("Прервать"),     QStringLiteral("Повтор"),
                                QStringLiteral("Нет для всех"), QStringLiteral("Да для всех")};
  QStringList shown;
  for (QAbstractButton* b : box.buttons()) shown << b->text();
  // Both lists are sorted because the order of the buttons is not under test; a missing, extra or
  // doubled button still makes them differ.
  shown.sort();
  QStringList sorted = expected;
  sorted.sort();
  EXPECT_EQ(shown, sorted);
  ExpectTextsFit(box);
  Screenshot(box, "busy_file");
  box.done(0);

  // Moments count in days, so + 1 puts the closing moment a day ahead and the notice cannot close
  // itself while it is measured and drawn.
  TNotifyForm* notice = TNotifyForm::ShowNotice(
      NowMoment() + 1, QStringLiteral("20.03.2026 9:30:00"),
      QStringLiteral("Через минуту начнётся архивация документов бухгалтерии. Закройте, пожалуйста, файлы."));
  EXPECT_EQ(notice->size(), QSize(429, 129));
  ExpectTextsFit(*notice);
  Screenshot(*notice, "notice");
  // A notice destroys itself after closing, so the pointer must not be used past this line.
  notice->close();
}

TEST(TrayWindows, TrayMenu) {
  TTrayRig rig;
  ASSERT_TRUE(rig.Start());
  // Declared after the rig, the window is destroyed before it, and the tray, its child, goes while
  // the core it was given still exists.
  QMainWindow window;
  const std::pair<const char*, const char*> actions[] = {
      {"ShowList", "Показать задания"}, {"AAddTask", "Добавить "},      {"TaskOption", "Опции..."},
      {"ZemHelp", "Помощь..."},         {"ZemAbout", "О программе..."}, {"ExitAction", "Выход"},
  };
  for (const auto& [name, text] : actions) {
    auto* a = new QAction(QString::fromUtf8(text), &window);
    // The tray menu is made of the window's actions, so they get their names before InstallTray
    // receives the window.
    a->setObjectName(QString::fromLatin1(name));
  }
  InstallTray(window, rig.app());
  auto* tray = window.findChild<TTrayController*>(QStringLiteral("TrayController"));
  ASSERT_NE(tray, nullptr);
  // The call returns with the menu still open, which lets the next lines check and draw it.
  tray->PopUpMenu(QPoint(100, 100));
  ASSERT_TRUE(tray->Menu().isVisible());
  Screenshot(tray->Menu(), "menu");
  tray->Menu().hide();
}

}  // namespace zem::test
