// Scans one folder the way the scan_directory command does and writes the whole JSON answer to
// standard output; the root's totals go to standard error so a run can be checked.
// With --export FORMAT FILE it scans, then exports the whole result as the export_scan command
// does and prints how long the export alone took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/scanner/directory_scanner.h"
#include "core/scanner/scan_result.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]) == "--export")
    return time_export(argv[4], argv[2], argv[3]);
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
