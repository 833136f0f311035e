#include "app/board_app.h"
#include "app/command_modules.h"
#include "app/command_sources.h"
#include "app/stop_signals.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSysInfo>
#include <QTranslator>
#include <chrono>
#include <memory>

#include "board/board.h"
#include "board/freetype_glyph_source.h"
#include "board/glyph_cache.h"
#include "board/qt_event_loop_poster.h"
#include "remote/udp_command_source.h"
#include "settings/ini_profile.h"
#include "settings/profile_location.h"
#include "settings/settings_dialog.h"
#include "window/board_window.h"
#include "window/font_chooser.h"
#include "window/qt_operator_requests.h"

int CBoardApp::InitInstance(const char* argv0) {
  // A stop signal ends the board as a confirmed quit does, with status 0. The
  // request is read in an event loop, and the first one runs with the window.
  CBoardDlg* boardWindow = nullptr;
  StopSignals stopSignals([&boardWindow] {
    if (boardWindow) boardWindow->EndAsConfirmedQuit();
  });

  // The application is named after the executable's base name; the profile's
  // place follows from it and is fixed before anything reads a setting.
  const std::string name = ApplicationNameFromPath(RunningExecutablePath(argv0));
  QCoreApplication::setApplicationName(QString::fromStdString(name));
  // Paced: a storm of commands costs the disk one replacement of the file a
  // second, not one per command; a write that fails (a full disk) is tried
  // again 5 seconds later, or with the next change, with everything taken
  // meanwhile.
  IniProfile profile(UserProfileFilePath(kProfileVendorKey, name), ReportSink(),
                     WritePace{std::chrono::seconds(1), std::chrono::seconds(5)});

  // Qt's own buttons and dialogs (Yes, No, the font chooser) speak Japanese.
  QTranslator qtTexts;
  if (qtTexts.load(QStringLiteral("qtbase_ja"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qtTexts);
  }

  FreeTypeGlyphSource fonts;
  CachingGlyphSource glyphs(fonts);
  HandOff handOff(QtEventLoopPoster(), QtEventLoopTimedPoster());
  InterruptibleSleeper sleeper;
  // The chooser opens on the font the glyph source draws, and stores names it finds.
  QtOperatorRequests requests(ExecSettingsDialog, DrawnFontChooser(fonts));

  auto board = std::make_unique<CBoard>(
      CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
  // A hand-edited playlist or schedule entry that cannot be read is said once.
  for (const std::string& problem : board->settingsProblems()) {
    ReportToStandardError("ledboard: profile " + profile.filePath() + ": " + problem);
  }
  // The command sources start before the window, so that a font warning of the
  // first layout does not keep remote commands out.
  CommandSources sources(*board);
  sources.Add(std::make_unique<UdpCommandSource>(board->port(), ReadAllowEntry(profile),
                                                 board->RemoteCommandSink(), ReportToStandardError));
  // The web server is made first, so that the MQTT device can link to its page
  // only when it is on.
  const WebEntries webEntries = ReadWebEntries(profile);
  std::unique_ptr<CommandSource> web = LoadBoardWeb(*board, webEntries, ReportSink());
  MqttEntries mqttEntries = ReadMqttEntries(profile);
  if (web) mqttEntries.webPageUrl = WebPageUrl(webEntries, QSysInfo::machineHostName().toStdString());
  sources.Add(LoadBoardMqtt(*board, mqttEntries, profile.filePath(), ReportSink(),
                            std::make_shared<ProfileTakenCommands>(profile)));
  sources.Add(std::move(web));
  {
    CBoardDlg window(*board);
    requests.SetBoardWindow(&window);
    boardWindow = &window;
    window.DoModal();
    requests.SetBoardWindow(nullptr);
    boardWindow = nullptr;
  }
  // No worker may touch the board once it is gone: the board's workers and the
  // command sources end first (MQTT publishes "offline" and disconnects), and
  // the board goes after them.
  sources.Stop();
  // Nothing changes the settings any more: what the pace still holds back is
  // written before the program ends.
  profile.StopPacing();
  return 0;
}
