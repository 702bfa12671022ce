// Times the list_snippets command through the dispatcher over a database of 10,000 snippets and
// prints the median and the 95th percentile of 50 calls, answer encoding included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/dispatch/command_dispatcher.h"
#include "core/snippets/snippet_store.h"

using namespace kitbench;

namespace {

// Stands in for the shortcut service the dispatcher needs: every registration fails with
// "unavailable" and every unregistration succeeds, so no global shortcut is ever claimed.
class NoHotkeys final : public HotkeyService {
 public:
  MaybeError register_combination(const std::string&) override { return "unavailable"; }
  MaybeError unregister_combination(const std::string&) override { return std::nullopt; }
};

// Adds `count` snippets inside one transaction. Each snippet's title and SQL carry its index, and
// every seventh one (i = 0, 7, 14, …, which is 1429 of 10,000) is marked used, so the list mixes
// used and unused snippets.
void fill(SqliteConnection& db, int count) {
  db.execute_batch("BEGIN");
  for (int i = 0; i < count; ++i) {
    Snippet snippet;
    snippet.title = "按月统计订单金额 #" + std::to_string(i);
    snippet.sql =
        "SELECT DATE_FORMAT(created_at, '%Y-%m') AS month, SUM(amount) AS total\n"
        "FROM t_order WHERE status = 'PAID' AND user_id = " +
        std::to_string(i) + "\nGROUP BY month ORDER BY month DESC;";
    snippet.note = "报表用，注意时区";
    snippet.tags = "report,order,mysql";
    save_snippet(db, snippet);
    if (i % 7 == 0) mark_snippet_used(db, snippet.id);
  }
  db.execute_batch("COMMIT");
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric first argument makes atoi answer 0, which leaves the database empty.
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const auto folder = std::filesystem::temp_directory_path() / "kitbench-list-bench";
  // Clears any folder left by an earlier run, so the database holds only the snippets added here.
  std::filesystem::remove_all(folder);
  const ConfigFolder config{folder};
  AppState app(config, Settings{});
  DbState db(open_database(config.db_path(Settings{})));
  // The database is filled before the dispatcher exists, so the timed calls only read.
  fill(**db.connection.lock(), count);
  NullEventSink events;
  NoHotkeys hotkeys;
  CommandDispatcher dispatcher(app, db, events, hotkeys);

  std::vector<double> ms;
  std::size_t bytes = 0;
  // Each call is timed on its own. `bytes` keeps the size of the last answer, which is the same
  // every time because the data does not change.
  for (int run = 0; run < 50; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const auto reply = dispatcher.dispatch("list_snippets", "{}");
    const auto end = std::chrono::steady_clock::now();
    bytes = reply->body.size();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  // After sorting the 50 times, the median is index 25 and the 95th percentile is index 50 * 95 /
  // 100 = 47, the third-largest time.
  std::sort(ms.begin(), ms.end());
  std::printf(
      "list_snippets over %d snippets (%zu bytes of JSON): median %.2f ms, p95 %.2f ms "
      "(target < 20 ms)\n",
      count, bytes, ms[ms.size() / 2], ms[ms.size() * 95 / 100]);
  // Removes the temporary database so repeated runs do not pile up files.
  std::filesystem::remove_all(folder);
  return 0;
}
