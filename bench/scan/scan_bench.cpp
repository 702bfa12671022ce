// Scans one folder the way the scan_directory command does and writes the whole JSON answer to
// standard output; the root's totals go to standard error so a run can be checked.
// With --export FORMAT FILE it scans, then exports the whole result as the export_scan command
// does and prints how long the export alone took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/scanner/directory_scanner.h"
#include "core/scanner/scan_json.h"
#include "core/scanner/scan_result.h"
#include "core/scanner/tree_walker.h"

namespace {

int time_export(const std::string& folder, const std::string& format, const std::string& target) {
  kitbench::NullEventSink events;
  const kitbench::Reply scanned = kitbench::scan_directory(folder, events);
  if (!scanned.ok) {
    std::fprintf(stderr, "%s\n", scanned.body.c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const kitbench::Reply exported = kitbench::export_scanned_folder(folder, {}, format, target);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!exported.ok) {
    std::fprintf(stderr, "%s\n", exported.body.c_str());
    return 1;
  }
  std::printf("%.3f\n", took.count());
  return 0;
}

class NoCounter final : public kitbench::scan::FileCounter {
 public:
  void add(std::uint64_t /*files*/) override {}
};

// Where one scan's time goes: the walk, the answer, and freeing the tree, in seconds each.
int time_phases(const std::string& folder) {
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
  };
  NoCounter counter;
  auto start = Clock::now();
  auto tree =
      std::make_unique<kitbench::scan::ScanTree>(kitbench::scan::walk_tree(folder, counter));
  const double walk = seconds(start);
  start = Clock::now();
  const std::string json =
      kitbench::scan::write_scan_json(*tree, kitbench::scan::default_threads());
  const double answer = seconds(start);
  start = Clock::now();
  tree.reset();
  const double release = seconds(start);
  std::printf("walk %.3f answer %.3f free %.3f (%zu bytes)\n", walk, answer, release, json.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]) == "--export")
    return time_export(argv[4], argv[2], argv[3]);
  if (argc == 3 && std::string_view(argv[1]) == "--phases") return time_phases(argv[2]);
  // -t N: N walker threads instead of the scanner's own choice.
  unsigned threads = 0;
  if (argc == 4 && std::string_view(argv[1]) == "-t") {
    threads = static_cast<unsigned>(std::stoul(argv[2]));
    argv += 2;
    argc -= 2;
  }
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: %s [-t THREADS] FOLDER > answer.json\n"
                 "       %s --export csv|json FILE FOLDER   (prints the export's seconds)\n",
                 argv[0], argv[0]);
    return 2;
  }
  kitbench::NullEventSink events;
  const kitbench::Reply reply = kitbench::scan_directory(argv[1], events, 0, threads);
  if (!reply.ok) {
    std::fprintf(stderr, "%s\n", reply.body.c_str());
    return 1;
  }
  if (std::fwrite(reply.body.data(), 1, reply.body.size(), stdout) != reply.body.size()) return 1;
  // The root's size and files are the first two numbers of the answer.
  const std::string_view head(reply.body.data(), std::min<std::size_t>(reply.body.size(), 4096));
  const auto size_at = head.find("\"size\":");
  const auto files_at = head.find("\"files\":");
  std::fprintf(stderr, "files=%llu size=%llu json_bytes=%zu\n",
               std::stoull(std::string(head.substr(files_at + 8, 24))),
               std::stoull(std::string(head.substr(size_at + 7, 24))), reply.body.size());
  return 0;
}
