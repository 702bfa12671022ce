// The kitbench executable (GUI subsystem): takes no arguments and reads no environment variables
// of its own.
#include <windows.h>

#include "app/application.h"
#include "platform/windows/app/desktop_host.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  kitbench::host::DesktopHost host;
  return kitbench::app::run_application(host);
}
