#include "console/window/window_factory.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <clocale>
#include <string>

#include "common/leak_suppressions.h"
#include "console/window/window_console.h"
#include "console/window/window_icon.h"

namespace console {
namespace {

// The screen is measured in pixels: Qt's scaling for high-density screens would
// change the cell size, so it is switched off before the application exists.
void FixPixelScale() {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qunsetenv("QT_SCALE_FACTOR");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
}

// The application object of the process, made once and kept to the end. Qt sets
// the locale from the environment when it starts; the analysis reads and writes
// numbers with a full stop whatever the user's locale, so the locale is put back.
void EnsureApplication() {
  if (QApplication::instance()) return;
  FixPixelScale();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  static int argc = 1;
  static char name[] = "spframe";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  std::setlocale(LC_ALL, locale.c_str());
  QGuiApplication::setDesktopFileName(QStringLiteral("spframe"));
  QApplication::setWindowIcon(FrameIcon());
}

}  // namespace

bool DisplayReachable() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reachable = connection != nullptr && xcb_connection_has_error(connection) == 0;
  if (connection != nullptr) xcb_disconnect(connection);
  return reachable;
}

std::unique_ptr<ConsoleWindow> MakeWindowConsole() {
  EnsureApplication();
  return std::make_unique<WindowConsole>();
}

}  // namespace console
