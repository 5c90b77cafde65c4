// clipvane: the converter's window. Files and folders named on the command line are added to the list
// as if chosen in the open dialog, so that the desktop's "Open with" works. When a window is running
// already, they are handed to it and this start ends.
//
//   clipvane [--screenshot FILE | --screenshot-run FILE] [FILE...]
//
// --screenshot saves a picture of the window once the files are listed, then ends the program.
// --screenshot-run converts the listed files into the saved output folder and saves a picture of
// the whole screen while the message that ends the run is shown, then ends the program.
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include "AboutForm.h"
#include "AdditionalOptionsForm.h"
#include "MainForm.h"
#include "ProgramStart.h"
#include "SingleInstance.h"
#include "UserDialogs.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  KeepNumbersInCLocale();
  QApplication::setApplicationName("Clipvane");
  QApplication::setOrganizationName("Quillfen");
  // No display name: Qt would append it to every window's title, and the captions are the design's.
  QGuiApplication::setDesktopFileName("clipvane");

  const TProgramArguments arguments = ParseProgramArguments(QApplication::arguments().mid(1));
  const QStringList files = arguments.Files;
  const QString screenshot = arguments.Screenshot;

  // A picture of the window is a start of its own, never handed over.
  const bool oneWindow = screenshot.isEmpty();
  if (oneWindow && TSingleInstance::HandOver(files)) return 0;

  TDesktopDialogs dialogs;
  TForm1 form(dialogs);
  if (!BindProgramLibraries(form.Vorlan(), QApplication::applicationDirPath())) {
    dialogs.Inform(nullptr, "Some files are missing. Please re-install this software", "Information");
    return 1;
  }
  form.FormCreate();
  // The about box, then the additional options, which restore the saved settings.
  TFormAbout about(&form);
  form.SetAboutForm(&about);
  TForm4 options(&form);
  form.SetOptionsForm(&options);

  if (QScreen* screen = QApplication::primaryScreen(); screen && !form.LayoutRestored())
    form.move(screen->availableGeometry().center() - form.rect().center());
  TSingleInstance instance;
  if (oneWindow && !instance.Listen([&form](const QStringList& later) { TakeHandedOverFiles(form, later); }) &&
      TSingleInstance::HandOver(files))
    return 0;  // another start won the socket meanwhile
  form.show();
  if (arguments.ScreenshotOfRun) {
    // Once the run's last message is up: the screen with it, then its OK and the end.
    auto* poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, &form, [poll, screenshot] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->text().startsWith("Please")) return;
      poll->stop();
      QTimer::singleShot(500, box, [box, screenshot] {
        QScreen* screen = QApplication::primaryScreen();
        const bool saved = screen && screen->grabWindow(0).save(screenshot, "PNG");
        box->accept();
        QApplication::exit(saved ? 0 : 1);
      });
    });
    poll->start(100);
  }
  QTimer::singleShot(0, &form, [&form, files, screenshot, run = arguments.ScreenshotOfRun] {
    if (!files.isEmpty()) form.AddFiles(files);
    if (run) form.findChild<QAction*>("Convert1")->trigger();
    if (screenshot.isEmpty() || run) return;
    QTimer::singleShot(500, &form, [&form, screenshot] {
      const bool saved = form.grab().save(screenshot, "PNG");
      QApplication::exit(saved ? 0 : 1);
    });
  });
  return QApplication::exec();
}
