# Sourced by the scripts: puts the project's pinned Node.js and npm first on PATH, so every page
# build and test runs on the same Node whatever the machine has installed.
KITBENCH_TOOLCHAIN=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.toolchain/node
KITBENCH_NODE_BIN=$KITBENCH_TOOLCHAIN/node_modules/.bin
KITBENCH_BASE_PATH=${KITBENCH_BASE_PATH:-$PATH}
export KITBENCH_TOOLCHAIN KITBENCH_NODE_BIN KITBENCH_BASE_PATH
export PATH="$KITBENCH_NODE_BIN:$KITBENCH_BASE_PATH"
