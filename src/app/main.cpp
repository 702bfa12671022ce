// The kitbench executable: takes no arguments and reads no environment variables of its own.
#include "app/application.h"

int main() {
  return kitbench::run_application();
}
