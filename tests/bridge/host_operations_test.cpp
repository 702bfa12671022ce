/*
 * Tests HostOperations, which turns an operation name and JSON arguments from the page into calls
 * on HostActions and answers with a BridgeAnswer status and JSON body. FakeHost records each
 * request as a string in calls and returns whatever results the test set, always calling done
 * before returning. The parameterised table checks every operation's answer and the one host call
 * it should make. Bad arguments get 400 and unknown names 403, both before any host call. The
 * fixture tests cover dialogs, clipboard readings, login start and passed-on host errors.
 */
#include "bridge/host_operations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kitbench::bridge {
namespace {

// Records what the operations asked of the host; answers as it is told.
class FakeHost final : public HostActions {
 public:
  std::vector<std::string> calls;
  // Default values mean a cancelled dialog and no error; tests assign them before calling run.
  FolderChoice folder_choice;
  FileChoice file_choice;
  MaybeError open_error;
  MaybeError hold_error;

  void minimize() override { calls.push_back("minimize"); }
  void toggle_maximize() override { calls.push_back("toggle_maximize"); }
  void start_dragging() override { calls.push_back("start_dragging"); }
  void close_later() override { calls.push_back("close_later"); }
  void pick_folder(const std::string& start_folder,
                   std::function<void(FolderChoice)> done) override {
    calls.push_back("pick_folder " + start_folder);
    // done is called before pick_folder returns, so run sees the answer without waiting.
    done(folder_choice);
  }
  void save_file(const std::string& suggested_name, std::function<void(FileChoice)> done) override {
    calls.push_back("save_file " + suggested_name);
    done(file_choice);
  }
  void reveal_item(const std::string& path, Done done) override {
    calls.push_back("reveal_item " + path);
    // reveal_item and open_url both answer with open_error.
    done(open_error);
  }
  void open_url(const std::string& url, Done done) override {
    calls.push_back("open_url " + url);
    done(open_error);
  }
  std::vector<std::string> registered_shortcuts() const override { return {"ctrl+alt+k"}; }
  WindowControls controls;
  WindowControls window_controls() const override { return controls; }
  MaybeError hold_keyboard() override {
    calls.push_back("hold_keyboard");
    return hold_error;
  }
  void release_keyboard() override { calls.push_back("release_keyboard"); }
  bool starts_at_login() const override { return at_login; }
  // A failure returns before at_login changes, so a refused set leaves the earlier state for
  // autostart.get to report.
  MaybeError set_start_at_login(bool enabled) override {
    calls.push_back(enabled ? "start_at_login on" : "start_at_login off");
    if (login_failure) return login_failure;
    at_login = enabled;
    return std::nullopt;
  }
  bool at_login = false;
  MaybeError login_failure;
  ClipboardReading clipboard;
  ClipboardReading current_clipboard() const override { return clipboard; }
};

class HostOperationsTest : public ::testing::Test {
 protected:
  FakeHost host;
  // These three strings come back verbatim as the app.info body's name, version and identifier.
  HostOperations operations{host, AppInfo{"Kitbench", "1.2.3", "example.kitbench"}};

  // Checks that the operation answered exactly once and before run returned; with no answer it
  // returns status 0 and an empty body so the caller's checks fail readably.
  BridgeAnswer run(const std::string& operation, const std::string& args = "{}") {
    std::optional<BridgeAnswer> answer;
    operations.run(operation, args, [&](BridgeAnswer given) {
      EXPECT_FALSE(answer) << operation << " answered twice";
      answer = std::move(given);
    });
    EXPECT_TRUE(answer) << operation << " did not answer";
    return answer.value_or(BridgeAnswer{0, ""});
  }
};

struct Expected {
  const char* operation;
  const char* args;
  int status;
  const char* body;
  const char* host_call;  // what the host was asked, or "" for nothing
};

class HostOperationCases : public HostOperationsTest,
                           public ::testing::WithParamInterface<Expected> {};

TEST_P(HostOperationCases, AnswersAndAsksTheHost) {
  const Expected& expected = GetParam();
  const BridgeAnswer answer = run(expected.operation, expected.args);
  EXPECT_EQ(answer.status, expected.status);
  EXPECT_EQ(answer.body, expected.body);
  // An empty host_call means the operation must not touch the host; otherwise it must make exactly
  // that one call.
  const std::vector<std::string> calls = *expected.host_call
                                             ? std::vector<std::string>{expected.host_call}
                                             : std::vector<std::string>{};
  EXPECT_EQ(host.calls, calls);
}

// In this table the host is left at its defaults, so tray.shown and autostart.get answer false.
// JSON that is not an object, or an argument of the wrong type, gets 400 naming the operation and
// argument. A name outside the set gets 403.
INSTANTIATE_TEST_SUITE_P(
    Operations, HostOperationCases,
    ::testing::Values(
        Expected{"window.minimize", "{}", 200, "null", "minimize"},
        Expected{"window.toggleMaximize", "{}", 200, "null", "toggle_maximize"},
        Expected{"window.startDragging", "{}", 200, "null", "start_dragging"},
        Expected{"window.close", "{}", 200, "null", "close_later"},
        Expected{"opener.reveal", R"({"path":"/tmp/a b"})", 200, "null", "reveal_item /tmp/a b"},
        Expected{"opener.openUrl", R"({"url":"https://example.com"})", 200, "null",
                 "open_url https://example.com"},
        Expected{"opener.reveal", R"({"path":7})", 400,
                 "opener.reveal needs a string argument \"path\"", ""},
        Expected{"opener.openUrl", "not json", 400,
                 "opener.openUrl needs a string argument \"url\"", ""},
        Expected{"shortcut.registered", "{}", 200, R"(["ctrl+alt+k"])", ""},
        Expected{"window.controls", "{}", 200,
                 R"({"framedByDesktop":false,"maximize":true,"minimize":true})", ""},
        Expected{"keyboard.hold", "{}", 200, "null", "hold_keyboard"},
        Expected{"keyboard.release", "{}", 200, "null", "release_keyboard"},
        Expected{"app.info", "{}", 200,
                 R"({"name":"Kitbench","version":"1.2.3","identifier":"example.kitbench"})", ""},
        Expected{"autostart.get", "{}", 200, "false", ""},
        Expected{"autostart.set", R"({"enabled":true})", 200, "null", "start_at_login on"},
        Expected{"autostart.set", R"({"enabled":"yes"})", 400,
                 "autostart.set needs a boolean argument \"enabled\"", ""},
        Expected{"autostart.set", "[]", 400, "autostart.set needs a boolean argument \"enabled\"",
                 ""},
        Expected{"tray.shown", "{}", 200, "false", ""},
        Expected{"fs.delete", "{}", 403, "refused: \"fs.delete\" is not a host operation", ""}));

TEST_F(HostOperationsTest, CurrentClipboardSaysWhatTheWatcherReadAndNeverASecretsText) {
  using Kind = ClipboardReading::Kind;
  // ClipboardReading holds its text through a shared pointer to a const string; non-text kinds
  // carry nullptr.
  const auto text = [](std::string value) { return std::make_shared<const std::string>(value); };
  const struct {
    ClipboardReading reading;
    const char* body;
  } cases[] = {
      {{Kind::kUnread, nullptr}, R"({"kind":"unread"})"},
      {{Kind::kNoText, nullptr}, R"({"kind":"none"})"},
      {{Kind::kSecret, nullptr}, R"({"kind":"secret"})"},
      {{Kind::kText, text("a \"quoted\"\n中文")}, R"({"kind":"text","text":"a \"quoted\"\n中文"})"},
  };
  for (const auto& c : cases) {
    host.clipboard = c.reading;
    const BridgeAnswer answer = run("clipboard.current");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, c.body);
  }
}

TEST_F(HostOperationsTest, WindowControlsSayWhatTheDesktopIgnores) {
  // The body does not copy the struct field for field: {false, true, true} gives framedByDesktop
  // true and minimize false, while the default gives framedByDesktop false and both buttons true.
  host.controls = WindowControls{false, true, true};
  EXPECT_EQ(run("window.controls").body,
            R"({"framedByDesktop":true,"maximize":true,"minimize":false})");
}

TEST_F(HostOperationsTest, StartAtLoginReadsTheSystemAndPassesItsErrorOn) {
  host.at_login = true;  // switched on outside the app, as the user may do
  EXPECT_EQ(run("autostart.get").body, "true");
  // The host's error text is passed on verbatim as the body, with status 500.
  host.login_failure = "Access is denied. (os error 5)";
  const BridgeAnswer refused = run("autostart.set", R"({"enabled":false})");
  EXPECT_EQ(refused.status, 500);
  EXPECT_EQ(refused.body, "Access is denied. (os error 5)");
  EXPECT_EQ(run("autostart.get").body, "true");
}

TEST_F(HostOperationsTest, TrayShownAsksTheApplicationEachTime) {
  bool shown = true;
  // The third argument is asked on every tray.shown call, so a change to shown shows up in the
  // next answer.
  HostOperations with_tray(host, AppInfo{"Kitbench", "1.2.3", "example.kitbench"},
                           [&shown] { return shown; });
  const auto ask = [&] {
    std::string body;
    with_tray.run("tray.shown", "{}", [&](BridgeAnswer answer) { body = answer.body; });
    return body;
  };
  EXPECT_EQ(ask(), "true");
  shown = false;
  EXPECT_EQ(ask(), "false");
}

TEST_F(HostOperationsTest, PickFolderStartsWhereAskedAndAnswersTheChoice) {
  // The chosen path is JSON-encoded: quotes are escaped and the Chinese characters kept as they
  // are.
  host.folder_choice = FolderChoice{"/home/u/数据 \"x\"", std::nullopt};
  const BridgeAnswer picked = run("dialog.pickFolder", R"({"startFolder":"/home/u"})");
  EXPECT_EQ(picked.status, 200);
  EXPECT_EQ(picked.body, R"("/home/u/数据 \"x\"")");

  // A start folder of the wrong kind is only a convenience lost; a cancel answers null.
  host.folder_choice = FolderChoice{};
  EXPECT_EQ(run("dialog.pickFolder", R"({"startFolder":3})").body, "null");

  // A dialog error answers 500 with the host's message.
  host.folder_choice = FolderChoice{std::nullopt, "no dialog"};
  const BridgeAnswer failed = run("dialog.pickFolder");
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, "no dialog");
  // A missing or non-string startFolder reaches the host as an empty string.
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"pick_folder /home/u", "pick_folder ", "pick_folder "}));
}

TEST_F(HostOperationsTest, SaveFileOffersTheNameAndAnswersTheChoice) {
  host.file_choice = FileChoice{"/home/u/导出 \"1\".csv", std::nullopt};
  const BridgeAnswer chosen = run("dialog.saveFile", R"({"suggestedName":"data-磁盘占用.csv"})");
  EXPECT_EQ(chosen.status, 200);
  EXPECT_EQ(chosen.body, R"("/home/u/导出 \"1\".csv")");

  host.file_choice = FileChoice{};
  EXPECT_EQ(run("dialog.saveFile").body, "null");

  host.file_choice = FileChoice{std::nullopt, "no dialog"};
  const BridgeAnswer failed = run("dialog.saveFile");
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, "no dialog");
  // As with startFolder, a missing suggestedName reaches the host as an empty string.
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"save_file data-磁盘占用.csv", "save_file ", "save_file "}));
}

TEST_F(HostOperationsTest, HostFailuresAreTheAnswer) {
  // The reveal failure is checked by body only; the keyboard hold failure is checked for status
  // 500 as well.
  host.open_error = "no file manager";
  host.hold_error = "the keyboard is taken";
  EXPECT_EQ(run("opener.reveal", R"({"path":"/x"})").body, "no file manager");
  const BridgeAnswer held = run("keyboard.hold");
  EXPECT_EQ(held.status, 500);
  EXPECT_EQ(held.body, "the keyboard is taken");
}

}  // namespace
}  // namespace kitbench::bridge
