// The kitbench executable: takes no arguments and reads no environment variables of its own.
#include "app/application.h"
#include "platform/linux/app/desktop_host.h"

int main() {
  kitbench::host::DesktopHost host;
  return kitbench::app::run_application(host);
}
