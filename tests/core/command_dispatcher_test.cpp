/*
 * Drives the command dispatcher by command name and argument text and checks the reply body, the
 * settings in memory, the settings file and the database behind them. Argument decoding failures
 * must use one fixed message form that names the expected key and the command, and they must leave
 * the stored data unchanged. Each setting command is checked twice: once for storing the new
 * value, and once, as a user who cannot replace the settings file, for what survives the refused
 * write. Other tests cover snippet round trips, the order of hotkey registration, stops counted
 * against queued scans, and lock poisoning.
 */
#include "core/dispatch/command_dispatcher.h"

#include <cstdio>
#include <set>

#include "core/files/utf8_path.h"
#include "core/scanner/directory_scanner.h"
#include "dispatcher_fixture.h"

namespace kitbench {
namespace {

using json = nlohmann::json;
using testing::read_file;
using namespace std::string_literals;

// Helpers added to the shared dispatcher fixture, which supplies `ok`, `failure`, `call`,
// `config`, `app` and the recording `hotkeys`.
class Dispatcher : public testing::DispatcherTest {
 protected:
  static std::string snippet_args(const std::string& members) {
    // Wraps snippet members into the argument object; for example `"id":0` becomes
    // {"snippet":{"id":0}}.
    return R"({"snippet":{)" + members + "}}";
  }
  // A settings file holding "{}" that the unprivileged user run_without_root switches to may
  // read but not replace.
  void settings_file_that_cannot_be_written() {
    // The folder must exist before the settings file can be written into it.
    std::filesystem::create_directories(config.folder.value());
    testing::write_file(config.settings_path(), "{}");
    // The config folder and the temp folder are opened to every user, so that only the file's own
    // read-only mode refuses the unprivileged user.
    std::filesystem::permissions(config.folder.value(), std::filesystem::perms::all);
    std::filesystem::permissions(temp.path(), std::filesystem::perms::all);
    // Read access for owner and others lets get_settings still read the file while any write is
    // refused.
    std::filesystem::permissions(config.settings_path(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::others_read);
  }

  // Runs `command` as a user who may not replace the settings file: 0 when it fails with the
  // permission error and get_settings then holds `kept`.
  int refused_write_keeps(const char* command, const std::string& args, const std::string& kept) {
    // run_without_root runs the lambda as another user and returns its status, so the lambda
    // reports through 0 or 1 rather than through EXPECT macros.
    return testing::run_without_root([&] {
      // These command names are in the table, so a reply is expected and the optional is
      // dereferenced directly.
      const Reply reply = *dispatcher.dispatch(command, args);
      const Reply info = *dispatcher.dispatch("get_settings", "{}");
      const bool failed_right =
          !reply.ok && reply.body == testing::os_failure_text(testing::OsFailure::access_denied);
      // `kept` is searched for in compact get_settings JSON, so it must be written without spaces,
      // for example "toolOrder":["json"].
      return failed_right && info.body.find(kept) != std::string::npos ? 0 : 1;
    });
  }

  // The members of a new snippet with id 0; save_snippet answers it with an assigned id.
  static constexpr const char* kNewSnippet =
      R"("id":0,"title":"t","sql":"select 1","note":"","tags":"","pinned":false,"useCount":0,)"
      R"("created":0)";
};

TEST_F(Dispatcher, NamesOutsideTheTableAreNotHandled) {
  // Names are matched exactly, so a different case, a trailing space and the empty name all miss,
  // and dispatch answers no reply at all instead of a failure.
  for (const char* name : {"List_snippets", "LIST_SNIPPETS", "", "list_snippets ", "nope"}) {
    EXPECT_FALSE(dispatcher.dispatch(name, "{}")) << name;
  }
}

struct DecodeCase {
  const char* command;
  std::string args;
  const char* message;
};

// Parameterised, so every decoding case runs in its own fixture with one snippet saved first.
class DecodingFailure : public Dispatcher, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodingFailure, UsesTheFixedFormAndChangesNothing) {
  // Saving one snippet first lets the count of 1 afterwards show that the failed command added
  // nothing and deleted nothing.
  ok("save_snippet", snippet_args(kNewSnippet));
  EXPECT_EQ(failure(GetParam().command, GetParam().args), GetParam().message);
  EXPECT_EQ(ok("list_snippets").size(), 1u);
}

// Every message reads "invalid args `key` for command `name`: cause", naming the key the command
// expects, even when the sent key differs only in case (newdir), the text is not an object, or a
// number lies past the i64 range (an invalid value, not an invalid type).
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodingFailure,
    ::testing::Values(
        DecodeCase{"delete_snippet", "{}",
                   "invalid args `id` for command `delete_snippet`: command delete_snippet "
                   "missing required key id"},
        DecodeCase{"delete_snippet", R"({"id":1.5})",
                   "invalid args `id` for command `delete_snippet`: invalid type: floating point "
                   "`1.5`, expected i64"},
        DecodeCase{"delete_snippet", R"({"id":"1"})",
                   "invalid args `id` for command `delete_snippet`: invalid type: string \"1\", "
                   "expected i64"},
        DecodeCase{"snippet_used", R"({"id":18446744073709551615})",
                   "invalid args `id` for command `snippet_used`: invalid value: integer "
                   "`18446744073709551615`, expected i64"},
        DecodeCase{"delete_snippet", R"({"id":1,"id":1})",
                   "invalid args `id` for command `delete_snippet`: duplicate field `id`"},
        DecodeCase{"delete_snippet", "[1]",
                   "invalid args `id` for command `delete_snippet`: invalid type: sequence, "
                   "expected a map of arguments"},
        DecodeCase{"set_tool_order", R"({"order":["a",2]})",
                   "invalid args `order` for command `set_tool_order`: invalid type: integer `2`, "
                   "expected a string"},
        DecodeCase{"scan_directory", R"({"path":null})",
                   "invalid args `path` for command `scan_directory`: invalid type: null, "
                   "expected a string"},
        DecodeCase{"migrate_db", R"({"newdir":"/tmp"})",
                   "invalid args `newDir` for command `migrate_db`: command migrate_db missing "
                   "required key newDir"},
        DecodeCase{"save_snippet", R"({"snippet":{"id":0,"sql":"s"}})",
                   "invalid args `snippet` for command `save_snippet`: missing field `title`"},
        DecodeCase{"save_snippet",
                   R"({"snippet":{"id":0,"title":"a","title":"b","sql":"s","note":"","tags":"",)"
                   R"("pinned":false,"useCount":0,"created":0}})",
                   "invalid args `snippet` for command `save_snippet`: duplicate field `title`"},
        DecodeCase{"save_snippet",
                   R"({"snippet":{"id":0,"title":"t","sql":"s","note":"","tags":"",)"
                   R"("pinned":1,"useCount":0,"created":0}})",
                   "invalid args `snippet` for command `save_snippet`: invalid type: integer "
                   "`1`, expected a boolean"},
        DecodeCase{"save_snippet",
                   R"({"snippet":{"id":0,"title":"t","sql":"s","note":"","tags":"",)"
                   R"("pinned":false,"useCount":0,"created":0,"lastUsed":"x"}})",
                   "invalid args `snippet` for command `save_snippet`: invalid type: string "
                   "\"x\", expected i64"},
        DecodeCase{"delete_snippet", "{\"id\":1}\0garbage"s,
                   "invalid args `id` for command `delete_snippet`: parse error at line 1, "
                   "column 9: invalid character U+0000 (NUL); JSON text may not hold a raw NUL "
                   "byte"},
        DecodeCase{"delete_snippet", "{\n  \"id\": 1\n}\0"s,
                   "invalid args `id` for command `delete_snippet`: parse error at line 3, "
                   "column 2: invalid character U+0000 (NUL); JSON text may not hold a raw NUL "
                   "byte"}));

TEST_F(Dispatcher, MalformedArgumentTextFailsWithTheKeyAndCommand) {
  // Truncated JSON still gets the fixed prefix; only the prefix is checked, because the cause
  // after it comes from the parser.
  const std::string message = failure("delete_snippet", "{\"id\":");
  EXPECT_TRUE(message.starts_with("invalid args `id` for command `delete_snippet`: ")) << message;
}

TEST_F(Dispatcher, DeeplyNestedArgumentsAreDecodedWithoutCrashing) {
  // 200,000 nested arrays: under an unused key they are skipped, and as the value of `order` they
  // fail as a wrong type, with no recursion deep enough to exhaust the stack.
  const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
  EXPECT_TRUE(ok("set_tool_order", R"({"x":)" + deep + R"(,"order":["json"]})").is_null());
  EXPECT_EQ(ok("get_settings")["toolOrder"], json::array({"json"}));
  EXPECT_EQ(failure("set_tool_order", R"({"order":)" + deep + "}"),
            "invalid args `order` for command `set_tool_order`: invalid type: sequence, expected "
            "a string");
}

TEST_F(Dispatcher, CommandsWithoutArgumentsIgnoreTheArgumentText) {
  // get_settings takes no arguments, so extra keys change nothing, even one sharing a settings
  // name.
  EXPECT_EQ(ok("get_settings", R"({"extra":1,"shortcut":5})")["shortcut"], "alt+shift+s");
  EXPECT_EQ(ok("list_snippets", "not json at all"), json::array());
  // With nothing running, stop_scan answers false.
  EXPECT_EQ(ok("stop_scan", "not json at all"), false) << "no scan was running";
}

TEST_F(Dispatcher, SnippetRoundTripThroughCommands) {
  // The client's pinned, useCount and lastUsed are not taken on a new save, and the unknown key
  // "extra" is ignored.
  const json saved =
      ok("save_snippet",
         snippet_args(
             R"("id":0,"title":"按月统计","sql":"select 1","note":"n","tags":"a,b","pinned":true,)"
             R"("useCount":7,"lastUsed":null,"created":0,"extra":"ignored")"));
  EXPECT_EQ(saved["pinned"], false);
  EXPECT_EQ(saved["useCount"], 0);
  EXPECT_TRUE(saved["lastUsed"].is_null());
  EXPECT_TRUE(saved["updated"].is_null());
  // dump gives the id as JSON text, so it can be spliced into argument text.
  const std::string id = saved["id"].dump();
  EXPECT_TRUE(ok("snippet_used", R"({"id":)" + id + "}").is_null());
  const json listed = ok("list_snippets");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["useCount"], 1);
  EXPECT_EQ(listed[0]["title"], "按月统计");
  // An id that names no row fails with the database's no-rows message rather than creating a new
  // snippet.
  EXPECT_EQ(failure("save_snippet", snippet_args(R"("id":999,"title":"t","sql":"s","note":"",)"
                                                 R"("tags":"","pinned":false,"useCount":0,)"
                                                 R"("created":0)")),
            "Query returned no rows");
  EXPECT_TRUE(ok("delete_snippet", R"({"id":)" + id + "}").is_null());
  // Deleting an id that is already gone still answers null.
  EXPECT_TRUE(ok("delete_snippet", R"({"id":)" + id + "}").is_null());
  EXPECT_EQ(ok("list_snippets"), json::array());
}

TEST_F(Dispatcher, ADeletedSnippetIsRestoredAsItWas) {
  const json saved = ok("save_snippet", snippet_args(std::string(kNewSnippet)));
  const std::string id = saved["id"].dump();
  ok("snippet_used", R"({"id":)" + id + "}");
  const json before = ok("list_snippets");
  ok("delete_snippet", R"({"id":)" + id + "}");
  // restore_snippet answers what it stored, equal to the listed snippet, including the use count
  // added by snippet_used.
  EXPECT_EQ(ok("restore_snippet", json{{"snippet", before[0]}}.dump()), before[0]);
  EXPECT_EQ(ok("list_snippets"), before);
  // A negative id is refused with a message that includes the id.
  EXPECT_EQ(failure("restore_snippet", snippet_args(R"("id":-3,"title":"t","sql":"s","note":"",)"
                                                    R"("tags":"","pinned":false,"useCount":0,)"
                                                    R"("created":0)")),
            "恢复失败：无效的 id -3");
}

TEST_F(Dispatcher, ReplyIsCompactJson) {
  const Reply reply = call("get_settings");
  ASSERT_TRUE(reply.ok);
  // Parsing in key order and dumping again gives back the same bytes, so the reply is compact and
  // keeps its keys in the order written.
  EXPECT_EQ(nlohmann::ordered_json::parse(reply.body).dump(), reply.body);
  // shortcut is the first key and dbPath the second.
  EXPECT_TRUE(reply.body.starts_with(R"({"shortcut":"alt+shift+s","dbPath":")"));
}

TEST_F(Dispatcher, FirstStartWritesNoSettingsFile) {
  const json info = ok("get_settings");
  // With no settings file, both paths default to files inside the config folder.
  EXPECT_EQ(info["dbPath"], path_to_utf8(config.folder.value() / "kitbench.db"));
  EXPECT_EQ(info["configPath"], path_to_utf8(config.folder.value() / "settings.json"));
  EXPECT_EQ(info["toolOrder"], json::array());
  // The fixture's start-up has created the database file, yet nothing has written a settings file.
  EXPECT_GT(info["dbSize"].get<std::uint64_t>(), 0u);  // the database file exists by now
  EXPECT_FALSE(std::filesystem::exists(config.settings_path()));
}

TEST_F(Dispatcher, ToolOrderIsStoredAsReceivedAndWrittenOnePerLine) {
  // Duplicate and unknown tool names are stored as sent, without filtering.
  EXPECT_TRUE(ok("set_tool_order", R"({"order":["json","snippet","json","ghost"]})").is_null());
  EXPECT_EQ(ok("get_settings")["toolOrder"], json({"json", "snippet", "json", "ghost"}));
  // The settings file is pretty-printed with four-space indentation and one array element per
  // line.
  EXPECT_NE(read_file(config.settings_path())
                .find("\"toolOrder\": [\n    \"json\",\n    \"snippet\",\n    \"json\",\n"),
            std::string::npos);
  ok("set_tool_order", R"({"order":[]})");
  EXPECT_EQ(ok("get_settings")["toolOrder"], json::array());
  // An empty order is written as [] rather than left out.
  EXPECT_NE(read_file(config.settings_path()).find("\"toolOrder\": []"), std::string::npos);
}

TEST_F(Dispatcher, FailedSettingsWriteKeepsTheNewOrderInMemory) {
  settings_file_that_cannot_be_written();
  EXPECT_EQ(
      refused_write_keeps("set_tool_order", R"({"order":["json"]})", R"("toolOrder":["json"])"), 0);
  // The refused write left the file untouched.
  EXPECT_EQ(read_file(config.settings_path()), "{}");
}

TEST_F(Dispatcher, CloseActionIsStoredAndAFailedWriteKeepsTheOldOneEverywhere) {
  EXPECT_EQ(ok("get_settings")["closeAction"], "quit");
  // Unknown action names are refused with the value in the message, before anything is stored.
  EXPECT_EQ(failure("set_close_action", R"({"action":"minimise"})"), "未知的关闭方式：minimise");
  EXPECT_TRUE(ok("set_close_action", R"({"action":"tray"})").is_null());
  EXPECT_EQ(ok("get_settings")["closeAction"], "tray");
  // The wire name "tray" maps to CloseAction::kHideToTray in memory.
  EXPECT_EQ(app.settings.lock()->close_action, CloseAction::kHideToTray);
  EXPECT_NE(read_file(config.settings_path()).find(R"("closeAction": "tray")"), std::string::npos);

  settings_file_that_cannot_be_written();
  EXPECT_EQ(
      refused_write_keeps("set_close_action", R"({"action":"quit"})", R"("closeAction":"tray")"),
      0);
}

TEST_F(Dispatcher, ThemeIsStoredAndAFailedWriteKeepsTheOldOneEverywhere) {
  EXPECT_EQ(ok("get_settings")["theme"], "system");
  EXPECT_EQ(failure("set_theme", R"({"theme":"sepia"})"), "未知的主题：sepia");
  // Refusing the name happens before any write.
  EXPECT_FALSE(std::filesystem::exists(config.settings_path())) << "a refused name writes nothing";
  for (const char* name : {"dark", "light", "system"}) {
    EXPECT_TRUE(ok("set_theme", json{{"theme", name}}.dump()).is_null()) << name;
    EXPECT_EQ(ok("get_settings")["theme"], name);
    EXPECT_EQ(theme_name(app.settings.lock()->theme), name);
  }
  // Back at the default, the file no longer names a theme.
  EXPECT_EQ(read_file(config.settings_path()).find("theme"), std::string::npos);
  ok("set_theme", R"({"theme":"dark"})");
  EXPECT_NE(read_file(config.settings_path()).find(R"("theme": "dark")"), std::string::npos);

  settings_file_that_cannot_be_written();
  // "dark" is the value stored before the refused change, and it must survive in memory.
  EXPECT_EQ(refused_write_keeps("set_theme", R"({"theme":"light"})", R"("theme":"dark")"), 0);
}

TEST_F(Dispatcher, LanguageIsStoredAndAFailedWriteKeepsTheOldOneEverywhere) {
  EXPECT_EQ(ok("get_settings")["language"], "zh");
  EXPECT_EQ(failure("set_language", R"({"language":"fr"})"), "未知的语言：fr");
  EXPECT_TRUE(ok("set_language", R"({"language":"en"})").is_null());
  EXPECT_EQ(ok("get_settings")["language"], "en");
  EXPECT_EQ(app.settings.lock()->language, Language::kEnglish);
  EXPECT_NE(read_file(config.settings_path()).find(R"("language": "en")"), std::string::npos);
  // Back to the default leaves no trace in the file.
  EXPECT_TRUE(ok("set_language", R"({"language":"zh"})").is_null());
  // Returning to the default "zh" removes the key from the file.
  EXPECT_EQ(read_file(config.settings_path()).find("language"), std::string::npos);

  // "en" is stored first, so a failed change back to "zh" shows up as "en" being kept.
  EXPECT_TRUE(ok("set_language", R"({"language":"en"})").is_null());
  settings_file_that_cannot_be_written();
  EXPECT_EQ(refused_write_keeps("set_language", R"({"language":"zh"})", R"("language":"en")"), 0);
}

// The answer, the combination held, the settings in memory and the file agree after a failed
// write: the old combination stays in all four.
TEST_F(Dispatcher, SetShortcutWhoseSettingsCannotBeWrittenKeepsTheOldOneEverywhere) {
  settings_file_that_cannot_be_written();
  // `held` lists the combinations registered at the moment; it is seeded with the default.
  hotkeys.held = {"alt+shift+s"};
  const int status = testing::run_without_root([&] {
    const Reply reply = *dispatcher.dispatch("set_shortcut", R"({"shortcut":"ctrl+alt+k"})");
    const Reply info = *dispatcher.dispatch("get_settings", "{}");
    const bool failed_right =
        !reply.ok && reply.body == testing::os_failure_text(testing::OsFailure::access_denied);
    const bool old_in_memory = info.body.find(R"("shortcut":"alt+shift+s")") != std::string::npos;
    // The new combination must not remain held after the failure, and the old one must still be
    // held.
    const bool old_held = hotkeys.held == std::set<std::string>{"alt+shift+s"};
    if (failed_right && old_in_memory && old_held) return 0;
    // The state is printed from inside the child run, because only its status reaches the test.
    std::fprintf(stderr, "answer %s; settings %s; held %zu\n", reply.body.c_str(),
                 info.body.c_str(), hotkeys.held.size());
    return 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(config.settings_path()), "{}");
}

TEST_F(Dispatcher, SetShortcutRegistersBeforeReleasingAndStoresTheTextAsSent) {
  EXPECT_TRUE(ok("set_shortcut", R"({"shortcut":"alt+shift+s"})").is_null());
  // The same text as the current shortcut makes no hotkey call and writes no file.
  EXPECT_TRUE(hotkeys.calls.empty());  // same text: nothing registered, nothing written
  EXPECT_FALSE(std::filesystem::exists(config.settings_path()));

  EXPECT_TRUE(ok("set_shortcut", R"({"shortcut":"Ctrl + Alt + K"})").is_null());
  // The new combination is registered before the old one is released, and the text is stored as
  // sent, with its spaces and capitals.
  EXPECT_EQ(hotkeys.calls,
            (std::vector<std::string>{"register Ctrl + Alt + K", "unregister alt+shift+s"}));
  EXPECT_EQ(ok("get_settings")["shortcut"], "Ctrl + Alt + K");
  EXPECT_NE(read_file(config.settings_path()).find(R"("shortcut": "Ctrl + Alt + K")"),
            std::string::npos);
}

TEST_F(Dispatcher, SetShortcutFailureKeepsEverything) {
  // `taken` makes registering this text fail, as another program holding it would.
  hotkeys.taken.insert("ctrl+alt+t");
  EXPECT_EQ(failure("set_shortcut", R"({"shortcut":"ctrl+alt+t"})"),
            "快捷键注册失败（可能被其他程序占用）：HotKey already registered: ctrl+alt+t");
  // A failed registration stores nothing: the old shortcut stays and no file appears.
  EXPECT_EQ(ok("get_settings")["shortcut"], "alt+shift+s");
  EXPECT_FALSE(std::filesystem::exists(config.settings_path()));
}

TEST_F(Dispatcher, SetShortcutRefusesAKeyWithoutModifiersButNotAFunctionKey) {
  // A single plain key is refused before any hotkey call is made.
  EXPECT_EQ(failure("set_shortcut", R"({"shortcut":"s"})"),
            "快捷键注册失败：单独一个按键不能作为全局快捷键，否则所有程序都收不到这个键；请加上 "
            "Ctrl、Alt、Shift 或 Super（只有功能键可以单独使用）：s");
  EXPECT_TRUE(hotkeys.calls.empty());
  EXPECT_EQ(ok("get_settings")["shortcut"], "alt+shift+s");
  EXPECT_FALSE(std::filesystem::exists(config.settings_path()));

  EXPECT_TRUE(ok("set_shortcut", R"({"shortcut":"f5"})").is_null());
  // A function key alone is accepted and follows the same register-then-release order.
  EXPECT_EQ(hotkeys.calls, (std::vector<std::string>{"register f5", "unregister alt+shift+s"}));
}

TEST_F(Dispatcher, ScanOfANonFolderFailsWithThePathAsSent) {
  // The path is echoed after the prefix exactly as sent, even when it is empty or non-ASCII.
  EXPECT_EQ(failure("scan_directory", R"({"path":""})"), "不是有效目录：");
  EXPECT_EQ(failure("scan_directory", R"({"path":"/no/such/路径"})"),
            "不是有效目录：/no/such/路径");
}

// A scan request waits in its worker's queue while a stop, on the other worker, may run first.
TEST_F(Dispatcher, AStopAfterAQueuedScanStopsItBeforeItsWorkerBeginsIt) {
  std::filesystem::create_directory(temp / "tree");
  testing::write_file(temp / "tree" / "file", "x");
  const std::string args = json{{"path", path_to_utf8(temp / "tree")}}.dump();
  // note_queued_command records a scan as queued before its worker runs it, so the following stop
  // counts it.
  note_queued_command("scan_directory");
  // true: the queued scan was found, so there was something to stop.
  EXPECT_EQ(ok("stop_scan"), true) << "the queued scan was not counted";
  // When the queued scan finally runs, it finds itself stopped.
  EXPECT_EQ(failure("scan_directory", args), kScanStopped);

  // The stop ends only what was queued before it: neither the next scan, nor a request whose
  // arguments could not be read (counted all the same, so the ones after it are not confused).
  note_queued_command("scan_directory");
  // Two scans queued: the first fails to decode but still uses up its queued entry, so the second
  // runs in full.
  note_queued_command("scan_directory");
  EXPECT_FALSE(call("scan_directory", "{not json").ok);
  EXPECT_EQ(ok("scan_directory", args)["files"], 1);
  // Both queued scans have run, so nothing is left to stop.
  EXPECT_EQ(ok("stop_scan"), false);
  // Only scan_directory is counted; another queued command gives stop_scan nothing to stop.
  note_queued_command("list_snippets");
  EXPECT_EQ(ok("stop_scan"), false) << "another command counted as a scan";
  // A scan that was never noted as queued still runs to its end.
  EXPECT_EQ(ok("scan_directory", args)["files"], 1) << "a scan begun without being queued";
}

TEST_F(Dispatcher, ALockLeftByAnAbnormalFailureIsReportedAsPoisoned) {
  try {
    // Holding the settings guard while an exception unwinds poisons the lock, like a task failing
    // inside it.
    auto settings = app.settings.lock();
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  // Every later use of the settings lock fails with the poisoned message, for reads and writes
  // alike.
  EXPECT_EQ(failure("get_settings"), "poisoned lock: another task failed inside");
  EXPECT_EQ(failure("set_tool_order", R"({"order":[]})"),
            "poisoned lock: another task failed inside");
  // list_snippets goes through the database lock, which is separate from the settings lock.
  EXPECT_EQ(ok("list_snippets"), json::array());  // the other lock is unaffected
}

TEST_F(Dispatcher, ADatabaseFailureDoesNotPoisonTheLock) {
  // Dropping the table makes each query fail with an ordinary database error.
  db.connection.lock()->get()->execute_batch("DROP TABLE snippets");
  EXPECT_EQ(failure("list_snippets"), "no such table: snippets");
  // The second call fails with the same database error and not the poisoned message, so a returned
  // error leaves the lock usable.
  EXPECT_EQ(failure("list_snippets"), "no such table: snippets");
}

}  // namespace
}  // namespace kitbench
