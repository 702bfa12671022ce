// The kitbench executable (GUI subsystem): takes no arguments and reads no environment variables
// of its own.
#include <windows.h>

#include "platform/windows/app/application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return kitbench::windows_app::run_application();
}
