// Program-wide options (section "Options" of Zembrel.ini) and the main
// window's geometry (section "WindowState"), with their built-in defaults.
// Owned by the main thread; workers get copies of what they need.
#pragma once

#include <QString>

namespace zem {

struct TWindowState {
  int Left{-1};
  int Top{-1};
  int Height{-1};
  int Width{-1};
  int State{-1};
  int SPos{-1};
  int G1{-1};
  int G2{-1};
  int G3{-1};
  int G4{-1};
  int G5{-1};
  int G6{-1};
  int G7{-1};
  int G8{-1};
  int G9{-1};
  int G10{-1};
  int EditorWidth{-1};  // the task editor's size when it was last closed; -1: its own size
  int EditorHeight{-1};
};

struct TOptions {
  int Language{0};  // interface language: 1049 Russian, 2057 English; 0 and any other value mean English; takes effect at start
  int IsItEnglishBuild{0};  // 1 hides the language choice on the options dialog's interface page; never written by the program
  bool ShowLogo{true};  // show the splash window for 3000 ms at start
  bool TrayHintShown{true};  // the one-time tray message "the program keeps running here" was shown; a fresh home writes 0, a stored file without the key counts as 1; written only by the program
  bool RunOnStartUp{false};  // keep the program in the system's start-up list; applied at every start
  bool DeleteinRecucledBin{true};  // files and folders the engine deletes (rotation, sources after packing) go to the recycle bin
  bool DisableDeepWhenNoPrefix{true};  // the task editor and the wizard force the rotation depth of a target without archive-name prefix to 0
  bool ExitIfNoTasks{false};  // end the program when no task is waiting
  bool EnableSound{false};  // beep at the start and at the end of every run; written under the spelling "Enablesound" (keys compare without regard to letter case)
  bool ExitWithoutDlg{false};  // exit without the confirmation question
  bool PromtDelete{true};  // confirm deleting a task
  bool PromtExecute{true};  // confirm running a task now
  bool PromtInterrupt{true};  // confirm stopping a running task
  bool PromtAllexecute{true};  // confirm the run-all commands
  bool PromtShare{true};  // initial PromtShare of new tasks and value of that task key when a task lacks it
  int PSDefaultAction{10};  // initial PSDefaultAction of new tasks and value when a task lacks it: 10, 9 or 3
  bool ExitIfTodayNoTasks{false};  // end the program when nothing more is due today
  QString SMTPHost{};  // mail server for reports
  QString SMTPPort{QStringLiteral("25")};  // its port
  QString SMTPUser{};  // login name at the mail server
  QString SMTPUserName{};  // sender's display name
  QString SMTPUserAddress{};  // sender's address
  bool SMTPUseProxy{false};  // reach the mail server through a proxy
  QString SMTPProxy{};  // proxy host
  QString SMTPProxyPort{};  // proxy port
  int SMTPSecurity{0};  // 0 STARTTLS when offered (a login only over TLS), 1 STARTTLS required, 2 TLS from the start, 3 none
  QString SMTPCAFile{};  // private CA certificates (PEM) the mail server's certificate is checked against instead of the system's
  QString SMTPCertSHA256{};  // pinned SHA-256 fingerprint of the mail server's certificate (hex), instead of a CA
  QString TempPath{};  // folder for temporary files of the zip writer and of external archivers, empty for the system's
  QString PopUpPassword{};  // when not empty, asked before the hidden main window is shown from the tray
  QString SMTPPassword{};  // password at the mail server
  bool OutError{true};  // write error lines to the log
  bool OutWarnings{true};  // write warning lines
  bool OutInfo{true};  // write info lines
  int ColorError{255};  // colour of error lines in the log pane
  int ColorWarnings{16711680};  // colour of warning lines
  int ColorInfo{0};  // colour of info lines
  int CompressionMethod{6};  // initial CompressMetod of new tasks; at start any value other than 0, 1, 3, 4, 6, 7, 8 or 9 becomes 6
  int MaxLogCount{500};  // most lines kept in the log pane
  int MaxLog{1000};  // size limit of the log file in kilobytes of 1024 bytes
  bool ShowTryIcon{true};  // show the tray icon
  int ZipPriority{3};  // initial ZipPriority of new tasks; at start any value other than 0, 1, 2, 4 or 5 becomes 3
  int ZipThreads{0};   // threads of the built-in packer per run: 0 every processor the program may use (never more are taken); a negative value becomes 0
  bool NotifyOnError{true};  // a desktop notice after a failed run, a deactivation and an overdue task
  bool NotifyOnSuccess{false};  // a desktop notice after a successful run
  QString MetricsFile{};  // where the Prometheus text metrics are written after every run and every minute; empty = none
  bool Sort{false};  // the task grid is sorted
  int Col{1};  // sort column
  bool SUP{true};  // sort direction; written under the spelling "Sup"

  TWindowState WindowState;
};

}  // namespace zem
