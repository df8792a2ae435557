// diskvigil: the tray monitor. Watches the S.M.A.R.T. health and the used space of the drives from
// the notification area until the user quits it. Exit codes: 0 after the user quit, when nothing
// can be monitored, or when another copy already monitors the state directory; 1 no desktop to
// run on; 2 bad usage or a bad bay file. A state directory that cannot be used stops nothing: the
// monitor watches the drives and says what it cannot save.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "desktop/instance_socket.h"
#include "desktop/testing_app.h"
#include "monitor/command_line.h"
#include "monitor/distributor_info.h"
#include "platform/instance_lock.h"
#include "platform/state_dir.h"
#include "ui/picture_resource.h"

namespace {

constexpr int EXIT_NO_DESKTOP = 1;
constexpr int EXIT_USAGE = 2;

const char* kUsage =
    "Usage: diskvigil [OPTION]...\n"
    "Watches the S.M.A.R.T. health and the used space of the drives from the notification area\n"
    "of the desktop, and warns before a drive fails or fills up.\n"
    "\n"
    "  --demo             watch the simulated drive bay that comes with the program; its\n"
    "                     settings and histories are kept apart from the real ones (default\n"
    "                     ~/.local/state/diskvigil-demo)\n"
    "  --simulate FILE    watch the simulated drive bay described in FILE instead of real drives\n"
    "  --drives DEV,...   the devices at positions 0 to 3: /dev/sdX, /dev/nvmeX (or a namespace of\n"
    "                     it), /dev/disk/by-id/... (default: the machine's first four internal\n"
    "                     SATA and NVMe disks)\n"
    "  --state-dir DIR    where the settings and histories live (default: $DISKVIGIL_STATE_DIR,\n"
    "                     else /var/lib/diskvigil for root, else ~/.local/state/diskvigil)\n"
    "  --trace FILE       with --simulate or --demo: write every device request to FILE\n"
    "  --help             show this help\n"
    "  --version          show the version\n"
    "\n"
    "One monitor runs per state directory: starting it again on the same directory opens the\n"
    "running monitor's drive information window and ends. Exit status: 0 when the monitor\n"
    "ends, 1 no desktop to run on, 2 bad usage or bay file. What cannot be saved in the state\n"
    "directory is told; the drives are watched all the same.\n";

std::string ExecutablePath() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

// The bundled bay: installed beside the program's data, else where the source tree keeps it.
std::string DemoBayFile(const std::string& executable) {
  std::filesystem::path installed =
      std::filesystem::path(executable).parent_path() / "../share/diskvigil/demo-bay.json";
  std::error_code ignored;
  if (std::filesystem::exists(installed, ignored)) return installed.lexically_normal().string();
  return DV_DEMO_BAY_SOURCE;
}

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  dv::CommandLineParse parse = dv::ParseCommandLine(arguments, {.allowDemo = true});
  if (!parse.options) {
    std::cerr << "diskvigil: " << parse.error << "\nTry 'diskvigil --help'.\n";
    return EXIT_USAGE;
  }
  dv::CommandLine options = *parse.options;
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  if (options.version) {
    std::cout << "diskvigil " << DV_VERSION_TEXT << "\n";
    return 0;
  }
  // Without a display Qt would abort with a message about its platform plugin; say it plainly.
  if (!EnvSet("QT_QPA_PLATFORM") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
    std::cerr << "diskvigil: no desktop to run on (neither DISPLAY nor WAYLAND_DISPLAY is set);\n"
                 "diskvigil-probe checks the drives without one.\n";
    return EXIT_NO_DESKTOP;
  }

  options.stateDir = options.demo ? dv::platform::ResolveDemoStateDir(options.stateDir)
                                  : dv::platform::ResolveStateDir(options.stateDir);
  const std::string executable = ExecutablePath();
  dv::CTestingApp theApp(options, DemoBayFile(executable), dv::DistributorFilePath(executable));
  // A refused bay file is told before anything is written.
  std::string error;
  if (!theApp.OpenSession(error)) {
    std::cerr << "diskvigil: " << error << "\n";
    return EXIT_USAGE;
  }
  // One monitor per state directory: two on one directory would record every failure twice and
  // warn twice, while a monitor on a directory of its own (the demo) disturbs nothing. With the
  // default directories that is one per user. The check comes before the probe: a second copy
  // must end without asking the drives anything (its start-up check would record a failing
  // drive's failure in the history once more) and without any window.
  dv::platform::InstanceLock lock =
      dv::platform::InstanceLock::Acquire(theApp.session()->stateDir());
  if (lock.outcome() == dv::platform::InstanceLock::Outcome::HeldByAnother) {
    // Started again (from the menu, say) while it runs: the running copy opens its window, and
    // this one ends.
    std::string why;
    if (!dv::AskRunningCopyToOpen(options.stateDir, 5000, why))
      std::cerr << "diskvigil: already running on " << options.stateDir
                << ", but it could not be asked to open its window: " << why << "\n";
    return 0;
  }
  if (lock.outcome() == dv::platform::InstanceLock::Outcome::Failed)
    std::cerr << "diskvigil: " << lock.error()
              << "; cannot tell whether another copy runs, starting anyway\n";

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("diskvigil"));
  QApplication::setApplicationVersion(QStringLiteral(DV_VERSION_TEXT));
  // The monitor lives on with no window open; only the quit question ends it.
  QApplication::setQuitOnLastWindowClosed(false);
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    // Read as PNG by name: QIcon::addFile would load every image plugin to guess the format.
    icon.addPixmap(QPixmap::fromImage(
        dv::ReadPng(QStringLiteral(":/icons/hicolor/%1x%1/apps/diskvigil.png").arg(size))));
  QApplication::setWindowIcon(icon);

  dv::CInstanceServer instanceServer;
  instanceServer.onOpenRequest = [&theApp] { theApp.OnAnotherStart(); };
  std::string serverError;
  if (lock.outcome() == dv::platform::InstanceLock::Outcome::Acquired &&
      !instanceServer.Listen(options.stateDir, serverError))
    std::cerr << "diskvigil: " << serverError << "; starting it again will not open its window\n";

  return theApp.Run();
}
