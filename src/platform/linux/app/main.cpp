// The kitbench executable: reads no environment variables of its own and takes one optional
// argument, --version, which prints the version and ends at once.
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "platform/linux/app/desktop_host.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", kitbench::app::kProductName, kitbench::app::kVersion);
    return 0;
  }
  kitbench::host::DesktopHost host;
  return kitbench::app::run_application(host);
}
