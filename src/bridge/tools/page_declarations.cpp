// Prints the page's declarations of the bridge's operation table; its output is
// page/src/bridgeOperations.ts:
//   build/release/src/bridge/kitbench_page_declarations > page/src/bridgeOperations.ts
#include <iostream>

#include "bridge/bridge_operations.h"

int main() {
  std::cout << kitbench::bridge::page_declarations();
  return 0;
}
