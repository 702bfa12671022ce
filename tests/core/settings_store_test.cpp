/*
 * Checks the settings store from bytes to disk. serialize_settings must write one exact layout,
 * and parse_settings must accept partial objects, nulls and unknown members yet give nullopt for
 * anything malformed, duplicated or not UTF-8, so the caller falls back to the whole default
 * record. load_settings and save_settings work through a ConfigFolder: a save writes a temporary
 * named "settings.json.kitbench-save-" plus six letters or digits plus ".tmp" beside the file,
 * must not write through links the saving user may not use, must not block on a FIFO, and removes
 * only its own stale temporaries. Permission cases run the save as an ordinary user through
 * run_without_root, and layouts that need files of two users run only as root. The UTF-16
 * conversion, UTF-8 path and OS error text helpers the store relies on are tested at the end.
 */
#include "core/settings/settings_store.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/files/utf8_path.h"
#include "core/os/os_error.h"
#include "core/text/utf16.h"
#include "test_support.h"

#ifdef _WIN32
#include "core/os/config_folder.h"
#endif

namespace kitbench {
namespace {

using testing::os_failure_text;
using testing::OsFailure;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using namespace std::string_literals;

// Members come in a fixed order with a two-space indent and no final newline, and each backslash
// of the database path is doubled as JSON requires.
TEST(SettingsFormat, WritesTheExactBytes) {
  Settings settings;
  settings.shortcut = "ctrl+alt+k";
  settings.db_path = "D:\\data\\kitbench.db";
  settings.tool_order = std::vector<std::string>{"json", "snippet"};
  EXPECT_EQ(serialize_settings(settings),
            "{\n"
            "  \"shortcut\": \"ctrl+alt+k\",\n"
            "  \"dbPath\": \"D:\\\\data\\\\kitbench.db\",\n"
            "  \"toolOrder\": [\n"
            "    \"json\",\n"
            "    \"snippet\"\n"
            "  ]\n"
            "}");
}

// A default Settings writes the default shortcut and an explicit null for each of the two optional
// members.
TEST(SettingsFormat, WritesAbsentMembersAsNullAndEmptyOrderAsBrackets) {
  EXPECT_EQ(serialize_settings(Settings{}),
            "{\n  \"shortcut\": \"alt+shift+s\",\n  \"dbPath\": null,\n  \"toolOrder\": null\n}");
  // An empty but present tool order differs from an absent one: it writes [] where the absent one
  // writes null.
  Settings empty_order;
  empty_order.tool_order = std::vector<std::string>{};
  EXPECT_NE(serialize_settings(empty_order).find("\"toolOrder\": []\n}"), std::string::npos);
}

TEST(SettingsFormat, TheClipboardHistoryMemberRoundTripsAndIsReadLeniently) {
  Settings kept;
  // The braces give keep, limit and expiryDays in that order, as the expected text below shows.
  kept.clip_history = {true, 5000, 30};
  const std::string bytes = serialize_settings(kept);
  EXPECT_NE(bytes.find("\"clipHistory\": {\n    \"keep\": true,\n    \"limit\": 5000,\n"
                       "    \"expiryDays\": 30\n  }"),
            std::string::npos)
      << bytes;
  EXPECT_EQ(parse_settings(bytes), kept);
  // Out-of-range or wrongly typed members are read leniently rather than refused: limit 1 reads as
  // 200, the largest 64-bit number as 10000, 4000 expiry days as 365 and -1 as 0, a string keep as
  // false, a fractional limit as 200, and an unknown nested key is ignored.
  const struct {
    const char* file;
    ClipHistorySetting read;
  } cases[] = {
      {R"({"clipHistory":{"keep":true,"limit":1,"expiryDays":4000}})", {true, 200, 365}},
      {R"({"clipHistory":{"keep":"yes","limit":300.5,"expiryDays":-1}})", {false, 200, 0}},
      {R"({"clipHistory":{"limit":18446744073709551615}})", {false, 10000, 0}},
      {R"({"clipHistory":null})", {}},
      {R"({"clipHistory":{"keep":true,"other":{"keep":false}}})", {true, 200, 0}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_settings(c.file);
    ASSERT_TRUE(parsed) << c.file;
    EXPECT_EQ(parsed->clip_history, c.read) << c.file;
  }
  // A clipHistory that is neither an object nor null, unlike its bad members, makes the whole file
  // unusable.
  EXPECT_FALSE(parse_settings(R"({"clipHistory":true})"));
}

// Non-ASCII text is written as raw UTF-8 bytes rather than escapes, so the path is found unchanged
// in the output and reads back equal.
TEST(SettingsFormat, KeepsNonAsciiTextAsUtf8) {
  Settings settings;
  settings.db_path = "/home/用户/kitbench.db";
  EXPECT_NE(serialize_settings(settings).find("/home/用户/kitbench.db"), std::string::npos);
  EXPECT_EQ(parse_settings(serialize_settings(settings)), settings);
}

// `depth` arrays, each holding the next.
std::string nested(std::size_t depth) {
  // For depth 3 this gives "[[[]]]"; the tests use 200000 levels to check very deep input.
  return std::string(depth, '[') + std::string(depth, ']');
}

// One unusable settings text: why names the case in test output and bytes is the whole file, which
// may hold NULs.
struct UnusableFile {
  const char* why;
  std::string bytes;
};

// Lets gtest name a failing case by its description instead of dumping the struct's bytes.
void PrintTo(const UnusableFile& file, std::ostream* out) {
  *out << file.why;
}

class UnusableSettingsFile : public ::testing::TestWithParam<UnusableFile> {};

// Each case must give nullopt, so nothing read before the fault survives into the settings used.
TEST_P(UnusableSettingsFile, FallsBackToTheWholeDefaultRecord) {
  EXPECT_EQ(parse_settings(GetParam().bytes), std::nullopt) << GetParam().why;
}

// The cases cover a byte-order mark, wrong types, duplicate keys, bytes after the object, bad
// UTF-8 inside and outside strings, truncation, and deep nesting inside a known member or never
// closed. The s suffix keeps the embedded NULs, which would otherwise end the literal at the first
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableSettingsFile,
    ::testing::Values(
        UnusableFile{"byte-order mark", "\xEF\xBB\xBF{\"shortcut\":\"ctrl+k\"}"},
        UnusableFile{"number in toolOrder", R"({"shortcut":"ctrl+k","toolOrder":["a",1]})"},
        UnusableFile{"shortcut not a string", R"({"shortcut":5})"},
        UnusableFile{"null shortcut", R"({"shortcut":null})"},
        UnusableFile{"dbPath not a string", R"({"dbPath":true})"},
        UnusableFile{"toolOrder not an array", R"({"toolOrder":"json"})"},
        UnusableFile{"trailing garbage", R"({"shortcut":"ctrl+k"} x)"},
        UnusableFile{"two objects", R"({} {})"}, UnusableFile{"array", R"(["shortcut"])"},
        UnusableFile{"empty", ""}, UnusableFile{"not UTF-8", "{\"shortcut\":\"ctrl+\xFF\"}"},
        UnusableFile{"not UTF-8 outside strings", "{\"a\":1}\xC3"},
        UnusableFile{"duplicate shortcut", R"({"shortcut":"a","shortcut":"b"})"},
        UnusableFile{"closeAction not a string", R"({"closeAction":true})"},
        UnusableFile{"theme not a string", R"({"theme":1})"},
        UnusableFile{"duplicate theme", R"({"theme":"dark","theme":"light"})"},
        UnusableFile{"language not a string", R"({"language":["en"]})"},
        UnusableFile{"duplicate language", R"({"language":"en","language":"zh"})"},
        UnusableFile{"truncated", R"({"shortcut":"ctrl+k",)"},
        UnusableFile{"NUL and bytes after the object", "{\"shortcut\":\"ctrl+k\"}\0garbage"s},
        UnusableFile{"NUL after the object", "{}\0"s},
        UnusableFile{"NUL inside a string", "{\"shortcut\":\"ctrl\0+k\"}"s},
        UnusableFile{"deep nesting inside toolOrder", R"({"toolOrder":)" + nested(200'000) + "}"},
        UnusableFile{"unclosed deep nesting", "{\"x\":" + std::string(200'000, '[')}));

TEST(SettingsParse, AcceptsPartialFilesNullsExtraKeysAndWhiteSpace) {
  EXPECT_EQ(parse_settings("{}"), Settings{});
  // A missing shortcut keeps its default, null leaves dbPath absent, an unknown member is skipped,
  // and white space is allowed on both sides of the object.
  const auto settings = parse_settings(
      " {\"toolOrder\":[\"json\",\"json\",\"nope\"],\"dbPath\":null,\"extra\":{\"x\":1}} \n\t");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->shortcut, "alt+shift+s");
  EXPECT_EQ(settings->db_path, std::nullopt);
  // toolOrder is kept as written, with the duplicate and the unknown tool name.
  EXPECT_EQ(settings->tool_order, (std::vector<std::string>{"json", "json", "nope"}));
}

// A default Settings writes no closeAction member, so a user who never chose gets the default on
// every load.
TEST(SettingsCloseAction, WrittenOnlyWhenChosenAndAnUnknownNameLeavesTheDefault) {
  // A user who never chose keeps a file without the member.
  EXPECT_EQ(serialize_settings(Settings{}).find("closeAction"), std::string::npos);
  Settings to_tray;
  to_tray.close_action = CloseAction::kHideToTray;
  // The member comes last, after toolOrder, when it is written.
  EXPECT_NE(serialize_settings(to_tray).find("\"closeAction\": \"tray\"\n}"), std::string::npos);
  EXPECT_EQ(parse_settings(serialize_settings(to_tray)), to_tray);

  // Matching is exact: only "tray" gives kHideToTray, while "quit", unknown names and "TRAY" all
  // give kQuit.
  const struct {
    const char* file;
    CloseAction read;
  } cases[] = {
      {R"({"closeAction":"tray","shortcut":"ctrl+k"})", CloseAction::kHideToTray},
      {R"({"closeAction":"quit"})", CloseAction::kQuit},
      {R"({"closeAction":"minimise-to-dock","shortcut":"ctrl+k"})", CloseAction::kQuit},
      {R"({"closeAction":"TRAY"})", CloseAction::kQuit},
  };
  for (const auto& one : cases) {
    const auto settings = parse_settings(one.file);
    ASSERT_TRUE(settings) << one.file;
    EXPECT_EQ(settings->close_action, one.read) << one.file;
  }
  // The unknown name costs nothing else of the file.
  EXPECT_EQ(parse_settings(cases[2].file)->shortcut, "ctrl+k");
}

TEST(SettingsTheme, WrittenOnlyWhenChosenAndAnUnknownNameLeavesTheDefault) {
  // A user who never chose keeps a file without the member, byte for byte.
  EXPECT_EQ(serialize_settings(Settings{}).find("theme"), std::string::npos);
  // kSystem is the default and writes nothing, so choosing it gives the same bytes as never
  // choosing.
  Settings system;
  system.theme = Theme::kSystem;
  // Light and dark each write their name as the last member and read back to the same Settings.
  EXPECT_EQ(serialize_settings(system), serialize_settings(Settings{}));
  for (const auto& [theme, line] : {std::pair{Theme::kLight, "\"theme\": \"light\"\n}"},
                                    std::pair{Theme::kDark, "\"theme\": \"dark\"\n}"}}) {
    Settings chosen;
    chosen.theme = theme;
    EXPECT_NE(serialize_settings(chosen).find(line), std::string::npos) << line;
    EXPECT_EQ(parse_settings(serialize_settings(chosen)), chosen) << line;
  }

  // Unknown, upper-case and empty names all read as kSystem, the same as leaving the member out.
  const struct {
    const char* file;
    Theme read;
  } cases[] = {
      {R"({"theme":"dark","shortcut":"ctrl+k"})", Theme::kDark},
      {R"({"theme":"light"})", Theme::kLight},
      {R"({"theme":"system"})", Theme::kSystem},
      {R"({"theme":"solarized","shortcut":"ctrl+k"})", Theme::kSystem},
      {R"({"theme":"DARK"})", Theme::kSystem},
      {R"({"theme":""})", Theme::kSystem},
  };
  for (const auto& one : cases) {
    const auto settings = parse_settings(one.file);
    ASSERT_TRUE(settings) << one.file;
    EXPECT_EQ(settings->theme, one.read) << one.file;
  }
  // The unknown name costs nothing else of the file.
  EXPECT_EQ(parse_settings(cases[3].file)->shortcut, "ctrl+k");
}

// A default Settings writes no language member; only kEnglish writes one, as "en".
TEST(SettingsLanguage, WrittenOnlyWhenChosenAndAnUnknownNameLeavesChinese) {
  EXPECT_EQ(serialize_settings(Settings{}).find("language"), std::string::npos);
  Settings english;
  english.language = Language::kEnglish;
  EXPECT_NE(serialize_settings(english).find("\"language\": \"en\"\n}"), std::string::npos);
  EXPECT_EQ(parse_settings(serialize_settings(english)), english);

  // Only the exact "en" gives kEnglish; "zh", unknown names, "EN" and "" all give kChinese.
  const struct {
    const char* file;
    Language read;
  } cases[] = {
      {R"({"language":"en","shortcut":"ctrl+k"})", Language::kEnglish},
      {R"({"language":"zh"})", Language::kChinese},
      {R"({"language":"fr","shortcut":"ctrl+k"})", Language::kChinese},
      {R"({"language":"EN"})", Language::kChinese},
      {R"({"language":""})", Language::kChinese},
  };
  for (const auto& one : cases) {
    const auto settings = parse_settings(one.file);
    ASSERT_TRUE(settings) << one.file;
    EXPECT_EQ(settings->language, one.read) << one.file;
  }
  // An unknown language name still leaves the file's other members read, here the shortcut.
  EXPECT_EQ(parse_settings(cases[2].file)->shortcut, "ctrl+k");
}

// Unknown members 200000 levels deep, as arrays and as objects, are skipped, and the known members
// after them are still read.
TEST(SettingsParse, SkipsDeeplyNestedUnknownMembers) {
  std::string deep_objects;
  // Each step opens an object with one member "a"; the innermost value is 1 and 200000 closing
  // braces follow.
  for (int i = 0; i < 200'000; ++i) deep_objects += R"({"a":)";
  deep_objects += "1" + std::string(200'000, '}');
  for (const std::string& deep : {nested(200'000), deep_objects}) {
    const auto settings =
        parse_settings(R"({"x":)" + deep + R"(,"shortcut":"ctrl+alt+j","toolOrder":["json"]})");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->shortcut, "ctrl+alt+j");
    EXPECT_EQ(settings->tool_order, std::vector<std::string>{"json"});
  }
}

// The same deep member, read through load_settings from a file on disk.
TEST(SettingsStore, LoadsAFileWithADeeplyNestedMember) {
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  write_file(config.settings_path(), R"({"x":)" + nested(200'000) + R"(,"shortcut":"ctrl+alt+j"})");
  EXPECT_EQ(load_settings(config).shortcut, "ctrl+alt+j");
}

// Loading from a folder that doesn't exist gives defaults and must not create the folder.
TEST(SettingsStore, MissingFileGivesDefaultsAndCreatesNothing) {
  TempFolder temp;
  const ConfigFolder config{temp / "config"};
  EXPECT_EQ(load_settings(config), Settings{});
  EXPECT_FALSE(std::filesystem::exists(temp / "config"));
  // Both paths still name files inside the folder that doesn't exist yet.
  EXPECT_EQ(config.db_path(Settings{}), temp / "config" / "kitbench.db");
  EXPECT_EQ(config.settings_path(), temp / "config" / "settings.json");
}

// With no folder both paths are bare names, relative to the working directory.
TEST(SettingsStore, WithoutAFolderUsesBareRelativeNames) {
  const ConfigFolder config{std::nullopt};
  EXPECT_EQ(config.settings_path(), std::filesystem::path("settings.json"));
  EXPECT_EQ(config.db_path(Settings{}), std::filesystem::path("kitbench.db"));
  Settings moved;
  moved.db_path = "/x/y.db";
  // A dbPath set in the settings is used as given instead of the folder's default name.
  EXPECT_EQ(config.db_path(moved), std::filesystem::path("/x/y.db"));
}

// save_settings creates the missing parent folders and returns nullopt on success.
TEST(SettingsStore, SaveCreatesFoldersAndRoundTripsWithoutLeftovers) {
  TempFolder temp;
  const ConfigFolder config{temp / "a" / "b"};
  Settings settings;
  settings.tool_order = std::vector<std::string>{"cheatsheet"};
  ASSERT_EQ(save_settings(config, settings), std::nullopt);
  EXPECT_EQ(load_settings(config), settings);
  // One entry only, settings.json, so the save's temporary was not left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / "a" / "b"),
                          std::filesystem::directory_iterator()),
            1);
}

// A file starting with a byte-order mark and broken JSON loads as defaults, and saving those
// defaults leaves a file that parses.
TEST(SettingsStore, SaveReplacesACorruptFileWithAValidOne) {
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  // The count 12 also takes the literal's closing NUL, so the file ends in a NUL byte.
  write_file(config.settings_path(), std::string("\xEF\xBB\xBF{garbage", 12));
  const Settings loaded = load_settings(config);
  EXPECT_EQ(loaded, Settings{});
  ASSERT_EQ(save_settings(config, loaded), std::nullopt);
  EXPECT_EQ(parse_settings(read_file(config.settings_path())), Settings{});
}

// A save through a link the saving user owns writes the link's target and keeps the link a link.
TEST(SettingsStore, SaveThroughALinkKeepsTheLink) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine cannot make symbolic links";
#endif
  // Run as an ordinary user: root never writes through a link.
  TempFolder temp;
  // Open to every user, so the unprivileged child can create entries in it.
  std::filesystem::permissions(temp.path(), std::filesystem::perms::all);
  const ConfigFolder config{temp / "config"};
  // The lambda runs as an ordinary user and its return value becomes status; the folders, target
  // and link are made inside it so they belong to that user.
  const int status = testing::run_without_root([&] {
    std::filesystem::create_directories(temp / "real");
    write_file(temp / "real" / "settings.json", "{}");
    std::filesystem::create_directories(temp / "config");
    std::filesystem::create_symlink(temp / "real" / "settings.json", config.settings_path());
    // save_settings answers an error text on failure, so any error makes the child answer 1.
    return save_settings(config, Settings{}) ? 1 : 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(config.settings_path()));
  // The target now holds exactly the serialized defaults.
  EXPECT_EQ(read_file(temp / "real" / "settings.json"), serialize_settings(Settings{}));
}

// The entries of `folder`: name, link target or file content, and kind.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  // Maps each entry's name to a description of it, so two snapshots compare equal only when the
  // same names have the same kinds and contents.
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = path_to_utf8(entry.path().filename());
    // Checked before is_regular_file, which follows links, so a link is recorded by its own target
    // text and never read through.
    if (entry.is_symlink()) {
      entries[name] = "link to " + path_to_utf8(std::filesystem::read_symlink(entry.path()));
    } else if (entry.is_regular_file()) {
      entries[name] = "file " + read_file(entry.path());
    } else {
      entries[name] = "other";
    }
  }
  return entries;
}

#ifndef _WIN32
// A link at the settings path and what it leads to, laid out by the test; give_away
// hands an entry to the ordinary user who then saves.
struct RefusedLink {
  const char* why;
  // Layouts whose entries must belong to a user other than the saver, which only root can arrange.
  bool needs_two_users;
  // Lays out the entries in the given folder before the save is tried.
  std::function<void(const std::filesystem::path& folder)> make;
};

// Names a failing case by its description in gtest output.
void PrintTo(const RefusedLink& link, std::ostream* out) {
  *out << link.why;
}

class RefusedSettingsLink : public ::testing::TestWithParam<RefusedLink> {};

// Each layout puts a link at settings.json that the ordinary user must not save through; the save
// must fail with the EACCES text and leave every entry as it was.
TEST_P(RefusedSettingsLink, FailsWithThePermissionErrorAndChangesNothing) {
  // Without root, give_away does nothing, so a layout needing two owners cannot be made.
  if (GetParam().needs_two_users && ::geteuid() != 0)
    KITBENCH_CANNOT_RUN_HERE("files of two users need root");
  TempFolder temp;
  // Open to every user so the ordinary user can create its temporary beside the file.
  std::filesystem::permissions(temp.path(), std::filesystem::perms::all);
  GetParam().make(temp.path());
  // Taken after the layout and before the save, as the baseline that nothing may change.
  const auto before = snapshot(temp.path());
  const int status = testing::run_without_root([&] {
    ::alarm(60);  // a save blocked on a FIFO ends the child instead of the test run
    const MaybeError error = save_settings(ConfigFolder{temp.path()}, Settings{});
    // Compared with the exact POSIX text for error 13, so success or any other error answers 1.
    return error == std::optional<std::string>("Permission denied (os error 13)") ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << GetParam().why;
  EXPECT_EQ(snapshot(temp.path()), before) << GetParam().why;
}

// Hands `path` (not what it leads to) to the user run_without_root switches to; without root
// that user is the one who made it.
void give_away(const std::filesystem::path& path) {
  // lchown changes the owner of the link itself and not of what it leads to; 65534 is given as
  // both user and group. An ASSERT here returns from give_away only, not from the test.
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSettingsLink,
    ::testing::Values(
        RefusedLink{"a file of another user, even a writable one", true,
                    [](const std::filesystem::path& folder) {
                      // The target is writable by everyone, so only its owner, not its permission
                      // bits, can make the save refuse it.
                      write_file(folder / "passwd", "root:x:0:0");
                      std::filesystem::permissions(folder / "passwd", std::filesystem::perms::all);
                      // A relative target, resolved in the folder holding the link.
                      std::filesystem::create_symlink("passwd", folder / "settings.json");
                      give_away(folder / "settings.json");
                    }},
        RefusedLink{"a link of another user to our own file", true,
                    [](const std::filesystem::path& folder) {
                      write_file(folder / "mine.json", "{}");
                      give_away(folder / "mine.json");
                      // The link stays root's while the file it leads to is the saver's, so the
                      // link's owner alone must refuse the save.
                      std::filesystem::create_symlink("mine.json", folder / "settings.json");
                    }},
        RefusedLink{"a FIFO of our own", false,
                    [](const std::filesystem::path& folder) {
                      // The FIFO and the link both go to the saver, so only the kind of thing the
                      // link leads to must refuse the save.
                      ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0666), 0);
                      give_away(folder / "fifo");
                      std::filesystem::create_symlink("fifo", folder / "settings.json");
                      give_away(folder / "settings.json");
                    }},
        RefusedLink{"a folder of our own", false,
                    [](const std::filesystem::path& folder) {
                      // The folder and the link both belong to the saver; a folder behind the link
                      // must refuse the save.
                      std::filesystem::create_directory(folder / "folder");
                      give_away(folder / "folder");
                      std::filesystem::create_symlink("folder", folder / "settings.json");
                      give_away(folder / "settings.json");
                    }},
        RefusedLink{"a link that leads nowhere", false, [](const std::filesystem::path& folder) {
                      // The link leads to a name that doesn't exist, and the save must not create
                      // it.
                      std::filesystem::create_symlink("missing.json", folder / "settings.json");
                      give_away(folder / "settings.json");
                    }}));
#else
// On Windows the whole suite is one skipped test.
TEST(RefusedSettingsLink, FailsWithThePermissionErrorAndChangesNothing) {
  GTEST_SKIP() << "links, FIFOs and files of two users are POSIX matters; Wine makes none of them";
}
#endif

// As root, whom permission bits don't stop, a save through any link is refused with the EACCES
// text and the file behind it keeps its bytes.
TEST(SettingsStore, RootNeverWritesThroughALink) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no root, and Wine cannot make symbolic links";
#else
  if (::geteuid() != 0) KITBENCH_CANNOT_RUN_HERE("only root owns the system's files");
  TempFolder temp;
  write_file(temp / "passwd", "root:x:0:0:root:/root:/bin/bash\n");  // root's, like /etc/passwd
  // An absolute link to a root-owned file, which root could otherwise write.
  std::filesystem::create_symlink(temp / "passwd", temp / "settings.json");
  const MaybeError error = save_settings(ConfigFolder{temp.path()}, Settings{});
  EXPECT_EQ(error, std::optional<std::string>("Permission denied (os error 13)"));
  EXPECT_EQ(read_file(temp / "passwd"), "root:x:0:0:root:/root:/bin/bash\n");
  EXPECT_TRUE(std::filesystem::is_symlink(temp / "settings.json"));
#endif
}

// A FIFO at the settings path: save must fail with the text of ENXIO, which POSIX gives a
// non-blocking write-only open of a FIFO that has no reader, and load must give defaults, both
// without blocking.
TEST(SettingsStore, FifoAtTheSettingsPathIsRefusedWithoutBlocking) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFO in its file system";
#else
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  ASSERT_EQ(::mkfifo(config.settings_path().c_str(), 0600), 0);
  MaybeError error;
  Settings loaded;
  // A shortcut no load gives, so a load that never ran cannot pass for defaults.
  loaded.shortcut = "not loaded";
  // Bounded at 30 seconds, so a save or load stuck on the FIFO fails the test instead of hanging
  // it.
  EXPECT_TRUE(testing::finishes_within(std::chrono::seconds(30), config.settings_path(), [&] {
    error = save_settings(config, Settings{});
    loaded = load_settings(config);
  }));
  EXPECT_EQ(error, std::optional<std::string>("No such device or address (os error 6)"));
  EXPECT_EQ(loaded, Settings{});
  // The FIFO is still there, not replaced by a regular file.
  EXPECT_EQ(std::filesystem::status(config.settings_path()).type(),
            std::filesystem::file_type::fifo);
#endif
}

// A folder at the settings path: save fails with the is-a-folder text and load gives defaults.
TEST(SettingsStore, FolderAtTheSettingsPathFailsAndStays) {
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  std::filesystem::create_directory(config.settings_path());
  write_file(config.settings_path() / "inside", "kept");
  // os_failure_text gives the platform's own words for this failure, so one expectation serves
  // every system.
  EXPECT_EQ(save_settings(config, Settings{}), os_failure_text(OsFailure::is_a_folder));
  EXPECT_EQ(load_settings(config), Settings{});
  // The folder's contents survive and, below, nothing else appears beside it.
  EXPECT_EQ(read_file(config.settings_path() / "inside"), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary left beside it";
}

// The name a save gives its temporary beside `target`, around six random letters or digits.
std::filesystem::path temporary_name(const std::filesystem::path& target, const char* random) {
  // For settings.json and "abc123" this gives settings.json.kitbench-save-abc123.tmp in the same
  // folder.
  return target.parent_path() /
         (path_to_utf8(target.filename()) + ".kitbench-save-" + random + ".tmp");
}

// What a save killed mid-way leaves: a temporary of ours, marked where the file system keeps
// attributes, written `age` ago.
void leave_temporary(const std::filesystem::path& path, std::chrono::seconds age,
                     bool marked = true) {
  // The content breaks off inside a string, like a write cut short.
  write_file(path, "{\"shortcut\":\"ctrl+");
#ifndef _WIN32
  // The user.kitbench.save attribute is the mark; setxattr's result is ignored, so on a file
  // system without user attributes the file is left unmarked.
  if (marked) ::setxattr(path.c_str(), "user.kitbench.save", "1", 1, 0);
#else
  (void)marked;
#endif
  // Backdating lets the tests make temporaries an hour old or just written.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}

#ifndef _WIN32
// Whether the file system of `folder` keeps user attributes (a temporary's mark).
bool keeps_marks(const std::filesystem::path& folder) {
  write_file(folder / "probe", "");
  // Probes with a throwaway file and removes it, so the folder is left as it was.
  const bool keeps = ::setxattr((folder / "probe").c_str(), "user.probe", "1", 1, 0) == 0;
  std::filesystem::remove(folder / "probe");
  return keeps;
}
#endif

// A save must remove only temporaries of its own exact form that are old, marked, regular files of
// the saving user and not held open; everything else in the folder must survive.
TEST(SettingsStore, SaveRemovesStaleTemporariesOfItsOwnNamingOnly) {
  using std::chrono::hours;
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  const auto settings = config.settings_path();
  // Everything but our own stale temporaries stays: the user's own files with names like a
  // backup's, temporaries of the naming of other programs, a folder, and the temporary of a save
  // still running (it holds it open) or just begun; on Linux also a link, another user's file
  // and an unmarked file of our naming.
  write_file(temp / "victim", "keep");
  // Each name misses the exact form: other suffixes, another file's name, five characters, a dash
  // among the six, or a suffix after ".tmp". Each is an hour old, so age alone would not spare it.
  for (const char* name :
       {"settings.json.backup", "settings.json.orig01", "settings.json.2024ab",
        "settings.json.OLDcfg", "settings.json.a1B2c3", "settings.json.tmp",
        "other.json.kitbench-save-abc123.tmp", "settings.json.kitbench-save-abc12.tmp",
        "settings.json.kitbench-save-ab-123.tmp", "settings.json.kitbench-save-abc123.tmp.bak"}) {
    write_file(temp / name, "keep");
    std::filesystem::last_write_time(temp / name,
                                     std::filesystem::file_time_type::clock::now() - hours(1));
  }
  // A folder with a well-formed name must stay.
  std::filesystem::create_directory(temporary_name(settings, "DIR123"));
  // Old and marked, yet held below as a running save would hold it, so it must stay.
  leave_temporary(temporary_name(settings, "LIVE12"), hours(1));
  // Well-formed and marked but written just now, so it must stay.
  leave_temporary(temporary_name(settings, "Young1"), std::chrono::seconds(0));
#ifdef _WIN32
  // Held the way a running save holds its temporary: without sharing it.
  const HANDLE live =
      ::CreateFileW(temporary_name(settings, "LIVE12").c_str(), GENERIC_READ, FILE_SHARE_READ,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only read sharing is allowed, as a running save shares its temporary.
  ASSERT_NE(live, INVALID_HANDLE_VALUE);
#else
  // A link with a well-formed name must stay, and so must the file it leads to.
  std::filesystem::create_symlink(temp / "victim", temporary_name(settings, "LINK12"));
  // Only root can hand a temporary to another user, so this case exists only then.
  if (::geteuid() == 0) {
    leave_temporary(temporary_name(settings, "OTHER1"), hours(1));
    ASSERT_EQ(::chown(temporary_name(settings, "OTHER1").c_str(), 65534, 65534), 0);
  }
  // The unmarked case means something only where a mark could have been kept.
  if (keeps_marks(temp.path())) {
    leave_temporary(temporary_name(settings, "NoMark"), hours(1), false);
  }
  const int live = ::open(temporary_name(settings, "LIVE12").c_str(), O_RDONLY | O_CLOEXEC);
  // The exclusive lock stands for a save still running on LIVE12, which must keep it despite its
  // age and mark.
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
#endif
  // Taken before the six stale temporaries are added, so after the save the folder must equal it
  // plus settings.json.
  const auto kept = snapshot(temp.path());
  // Upper case, lower case, digits and mixes of them all fit the six-character part.
  for (const char* random : {"a1B2c3", "ZZZZZZ", "000000", "qwErTy", "x9x9x9", "AbCdEf"}) {
    leave_temporary(temporary_name(settings, random), hours(1));
  }
  // Six new names, so none of them clashed with an entry already there.
  ASSERT_EQ(snapshot(temp.path()).size(), kept.size() + 6);

  ASSERT_EQ(save_settings(config, Settings{}), std::nullopt);
#ifdef _WIN32
  ::CloseHandle(live);
#else
  ::close(live);
#endif
  auto after = snapshot(temp.path());
  // extract takes settings.json out of after, so the rest must equal kept exactly and every stale
  // temporary is gone.
  EXPECT_EQ(after.extract("settings.json").mapped(), "file " + serialize_settings(Settings{}));
  EXPECT_EQ(after, kept);
}

// A save through a link into a dotfiles folder leaves the names beside the link's target alone,
// backup-like ones included, and leaves no temporary there.
TEST(SettingsStore, SaveThroughALinkLeavesTheFilesBesideItsTargetAlone) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine cannot make symbolic links";
#else
  TempFolder temp;
  // Open to every user so the unprivileged child can create both folders in it.
  std::filesystem::permissions(temp.path(), std::filesystem::perms::all);
  const ConfigFolder config{temp / "config"};
  const auto dotfiles = temp / "dotfiles";
  const int status = testing::run_without_root([&] {
    std::filesystem::create_directories(dotfiles);
    std::filesystem::create_directories(temp / "config");
    write_file(dotfiles / "kb.json", "{}");
    for (const char* name : {"kb.json.backup", "kb.json.orig01", "kb.json.2024ab"}) {
      write_file(dotfiles / name, "the user's own");
      std::filesystem::last_write_time(
          dotfiles / name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // The link is made by the ordinary user, as a user pointing settings at their dotfiles would.
    std::filesystem::create_symlink(dotfiles / "kb.json", config.settings_path());
    return save_settings(config, Settings{}) ? 1 : 0;
  });
  ASSERT_EQ(status, 0);
  const auto after = snapshot(dotfiles);
  // Only the target's content changed; the three other files and no temporary are in the folder.
  EXPECT_EQ(after, (std::map<std::string, std::string>{
                       {"kb.json", "file " + serialize_settings(Settings{})},
                       {"kb.json.2024ab", "file the user's own"},
                       {"kb.json.backup", "file the user's own"},
                       {"kb.json.orig01", "file the user's own"},
                   }));
#endif
}

// Two programs saving at once: each save's clean-up meets the other's temporary between its
// creation and its rename, and must never take it for a stale one.
TEST(SettingsStore, SavesRunningAtOnceAllSucceed) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows one copy runs per session and its saves run on one worker, so two "
                  "saves never overlap; the system refuses a replacement while another is under "
                  "way";
#endif
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  // 300 saves per thread give many chances for one save's clean-up to meet the other's fresh
  // temporary.
  constexpr int kSaves = 300;
  std::atomic<int> failures{0};
  std::string first_failure;
  std::mutex failure_mutex;
  auto saver = [&](const char* shortcut) {
    Settings settings;
    settings.shortcut = shortcut;
    for (int i = 0; i < kSaves; ++i) {
      if (const MaybeError error = save_settings(config, settings)) {
        std::lock_guard lock(failure_mutex);
        // Only the first error text is kept, under the mutex; failures counts every one.
        if (failures++ == 0) first_failure = *error;
      }
    }
  };
  std::thread one(saver, "ctrl+alt+a");
  std::thread two(saver, "ctrl+alt+b");
  one.join();
  two.join();
  EXPECT_EQ(failures, 0) << first_failure;
  const Settings loaded = load_settings(config);
  // Either thread may save last, so the file holds one of the two shortcuts, not defaults from a
  // file that failed to parse.
  EXPECT_TRUE(loaded.shortcut == "ctrl+alt+a" || loaded.shortcut == "ctrl+alt+b")
      << loaded.shortcut;
  // One entry, settings.json: every temporary was renamed into place or removed.
  EXPECT_EQ(snapshot(temp.path()).size(), 1U) << "a temporary was left behind";
}

TEST(SettingsStore, ReadOnlyFileFailsWithThePermissionErrorAndStaysUnchanged) {
  TempFolder temp;
  std::filesystem::permissions(temp.path(), std::filesystem::perms::all);
  const ConfigFolder config{temp.path()};
  write_file(config.settings_path(), "{\"shortcut\":\"ctrl+k\"}");
  // Read-only for everyone; run as an ordinary user, since permission bits don't stop root.
  std::filesystem::permissions(config.settings_path(), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
  // On Windows the read-only attribute, which stops every user.
  const int status = testing::run_without_root([&] {
    const MaybeError error = save_settings(config, Settings{});
    // The access-denied text of the platform, compared through os_failure_text.
    return error == os_failure_text(OsFailure::access_denied) ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(config.settings_path()), "{\"shortcut\":\"ctrl+k\"}");
  // The file keeps its bytes and no temporary is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary left beside it";
}

TEST(SettingsStore, FolderThatCannotBeCreatedReportsTheOsError) {
  TempFolder temp;
  write_file(temp / "file", "x");
  // A regular file stands where a parent folder must be created, so creating the folders fails.
  const MaybeError error = save_settings(ConfigFolder{temp / "file" / "config"}, Settings{});
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, os_failure_text(OsFailure::under_a_file));
}

// Without a database file dbSize is 0, and an absent toolOrder is reported as [] although the
// settings file writes null for it.
TEST(SettingsInfo, ReportsSizesPathsAndAnEmptyOrder) {
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  // Paths are quoted by the JSON library, so their escaping matches the output's, backslashes on
  // Windows included.
  const auto json_text = [](const std::filesystem::path& path) {
    return nlohmann::json(path_to_utf8(path)).dump();
  };
  // Every member appears in a fixed order with its default; the clipboard history is keep false,
  // limit 200 and expiryDays 0.
  EXPECT_EQ(
      settings_info_json(config, Settings{}, config.db_path(Settings{})),
      R"({"shortcut":"alt+shift+s","dbPath":)" + json_text(temp / "kitbench.db") +
          R"(,"dbSize":0,"configPath":)" + json_text(temp / "settings.json") +
          R"(,"toolOrder":[],"closeAction":"quit","theme":"system","language":"zh","clipHistory":{"keep":false,"limit":200,"expiryDays":0}})");
  // The size is read from the file on disk: 1234 bytes.
  write_file(temp / "kitbench.db", std::string(1234, 'x'));
  EXPECT_NE(
      settings_info_json(config, Settings{}, config.db_path(Settings{})).find("\"dbSize\":1234,"),
      std::string::npos);
}

#ifndef _WIN32
TEST(SettingsInfo, NonUtf8PathBytesBecomeReplacementCharacters) {
  // path_to_utf8 turns the 0xFF byte into U+FFFD. The literal is split so that "b" doesn't become
  // part of the hex escape.
  EXPECT_EQ(path_to_utf8(std::filesystem::path("/tmp/a\xFF"
                                               "b")),
            "/tmp/a\xEF\xBF\xBD"
            "b");
  // SQLite still gets the bytes that name the file.
  EXPECT_EQ(path_for_utf8_api(std::filesystem::path("/tmp/a\xFF")), "/tmp/a\xFF");
}
#else
// On Windows a lone high surrogate in a path becomes U+FFFD in both conversions.
TEST(SettingsInfo, UnpairedSurrogatesInPathsBecomeReplacementCharacters) {
  const std::wstring name{L'C', L':', L'\\', L'a', wchar_t(0xD800), L'b'};
  EXPECT_EQ(path_to_utf8(std::filesystem::path(name)), "C:\\a\uFFFDb");
  EXPECT_EQ(path_for_utf8_api(std::filesystem::path(name)), "C:\\a\uFFFDb");
}
#endif

TEST(SettingsStore, AConfigurationFolderNamedInChineseRoundTrips) {
  TempFolder temp;
  // path_from_utf8 builds each component from UTF-8 text, so the folder name doesn't depend on the
  // system's code page.
  const std::filesystem::path folder = temp / path_from_utf8("配置") / path_from_utf8("工具箱");
  const ConfigFolder config{folder};
  Settings settings;
  settings.db_path = path_to_utf8(folder / "kitbench.db");
  ASSERT_EQ(save_settings(config, settings), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "settings.json"));
  EXPECT_EQ(load_settings(config), settings);
  EXPECT_EQ(config.db_path(load_settings(config)), folder / "kitbench.db");
  // configPath comes from the folder, not from the database path given.
  const auto info = nlohmann::json::parse(settings_info_json(config, settings, folder / "x.db"));
  EXPECT_EQ(info["configPath"], path_to_utf8(folder / "settings.json"));
  EXPECT_NE(info["configPath"].get<std::string>().find("配置"), std::string::npos);
}

// One pair of the same text in UTF-16 and in UTF-8.
struct Utf16Case {
  std::u16string utf16;
  std::string utf8;
};

// The cases take each UTF-8 length at its edges: U+07FF is the last two-byte character, U+0800 the
// first three-byte one, U+10FFFF the last one. Each surrogate without its partner becomes one
// U+FFFD; in D800 D800 DC00 the first is unpaired and the second pairs with DC00 into U+10000.
TEST(Utf16, ConvertsToUtf8AndReplacesUnpairedSurrogates) {
  const std::vector<Utf16Case> cases = {
      {u"", ""},
      {u"plain.txt", "plain.txt"},
      {u"数据库", "数据库"},
      {u"caf\u00E9 \u07FF \u0800", "caf\xC3\xA9 \xDF\xBF \xE0\xA0\x80"},
      {u"\U0001F4C1", "\xF0\x9F\x93\x81"},  // a pair of surrogates
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string{u'a', char16_t(0xD800), u'b'}, "a\uFFFDb"},            // high without low
      {std::u16string{u'a', char16_t(0xDC00)}, "a\uFFFD"},                   // low alone
      {std::u16string{char16_t(0xD83D)}, "\uFFFD"},                          // high at the end
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\uFFFD\uFFFD"},  // wrong order
      {std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)}, "\uFFFD\U00010000"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8) << c.utf8;
}

// A cut-off sequence gives one U+FFFD, but bytes that can never continue a sequence each give
// their own: the overlong C0 AF gives two and the encoded surrogate ED A0 80 gives three.
TEST(Utf16, ConvertsFromUtf8OneReplacementPerIllFormedPart) {
  const std::vector<Utf16Case> cases = {
      {u"", ""},
      {u"数据库/工具箱", "数据库/工具箱"},
      {u"\U0001F4C1.db", "\xF0\x9F\x93\x81.db"},
      {u"a\uFFFD\uFFFDb",
       "a\xFF\xFE"
       "b"},
      {u"\uFFFD", "\xF0\x9F\x93"},              // a cut-off sequence counts once
      {u"\uFFFD\uFFFD", "\xC0\xAF"},            // overlong form
      {u"\uFFFD\uFFFD\uFFFD", "\xED\xA0\x80"},  // an encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
}

// Text goes to a path and back unchanged, and path_for_utf8_api gives the same text.
TEST(Utf8Path, NamesRoundTripThroughPaths) {
  for (const std::string& text : {std::string("数据库"), std::string("工具箱/kitbench.db"),
                                  std::string("照片 データ 📁"), std::string("plain")}) {
    const std::filesystem::path path = path_from_utf8(text);
    EXPECT_EQ(path_to_utf8(path), text);
    EXPECT_EQ(path_for_utf8_api(path), text);
  }
  EXPECT_EQ(path_from_utf8("数据库") / path_from_utf8("工具箱"),
            path_from_utf8("数据库") / path_from_utf8("工具箱"));
  // Joining puts the platform's preferred separator between the names, "/" on POSIX and "\" on
  // Windows.
  EXPECT_EQ(path_to_utf8(path_from_utf8("数据库") / path_from_utf8("工具箱")),
            "数据库" +
                std::string(1, static_cast<char>(std::filesystem::path::preferred_separator)) +
                "工具箱");
#ifdef _WIN32
  // The system's own characters, not the ANSI code page's reading of the bytes.
  EXPECT_EQ(path_from_utf8("数据库").native(), std::wstring(L"\u6570\u636E\u5E93"));
#endif
}

TEST(OsErrorText, IsTheSystemMessageAndTheCodeOnOneLine) {
#ifdef _WIN32
  const int codes[] = {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION};
#else
  // Codes of three kinds of failure; only the POSIX text for EACCES is pinned exactly, since
  // message wording differs between systems.
  const int codes[] = {EACCES, ENOENT, EISDIR};
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
#endif
  for (const int code : codes) {
    const std::string text = os_error_text(code);
    const std::string suffix = " (os error " + std::to_string(code) + ")";
    // Every text is the system message, then " (os error N)" with the code in decimal.
    ASSERT_TRUE(text.ends_with(suffix)) << text;
    const std::string message = text.substr(0, text.size() - suffix.size());
    EXPECT_FALSE(message.empty()) << code;
    EXPECT_NE(message, "Unknown error") << code;
    // System messages can end in a line break, which must not appear in the text.
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << text;
    // The std::error_code overload gives the same text as the bare code.
    EXPECT_EQ(os_error_text(std::error_code(code, std::system_category())), text);
  }
}

#ifdef _WIN32

// Holds the settings file open without sharing it, as a virus scanner may for a moment.
class FileHolder {
 public:
  // Share mode 0 makes every other open of the file fail while the handle is held.
  explicit FileHolder(const std::filesystem::path& path)
      : handle_(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~FileHolder() { release(); }
  bool holding() const { return handle_ != INVALID_HANDLE_VALUE; }
  // exchange clears the handle before closing it, so the destructor after an explicit release
  // closes nothing twice.
  void release() {
    if (holding()) ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  }

 private:
  // INVALID_HANDLE_VALUE when the open failed or after release.
  HANDLE handle_;
};

// Whether a temporary of a save (the settings file's name, our prefix, six characters and our
// suffix) is there.
bool has_temporary(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = path_to_utf8(entry.path().filename());
    // Matches the save's naming loosely: any name with this prefix and suffix counts.
    if (name.starts_with("settings.json.kitbench-save-") && name.ends_with(".tmp")) return true;
  }
  return false;
}

// A save meeting a held file must wait and retry; here the hold ends once the save's temporary
// appears.
TEST(SettingsStore, SaveWaitsBrieflyForAFileThatAnotherProgramHolds) {
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  write_file(config.settings_path(), "{}");
  FileHolder holder(config.settings_path());
  ASSERT_TRUE(holder.holding());
  // Let go as soon as the save has its new content ready beside the file and is waiting.
  std::atomic<bool> released{false};
  // Stands for a scanner that holds the file a moment and then lets go.
  std::thread scanner([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The 60-second limit makes the thread let go even if no temporary ever appears.
    while (!has_temporary(temp.path()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    holder.release();
    released = true;
  });
  // Runs on this thread while the holder thread waits for the temporary.
  const MaybeError error = save_settings(config, Settings{});
  scanner.join();
  ASSERT_TRUE(released);
  EXPECT_EQ(error, std::nullopt);
  // The wait ended in success: the new content replaced the file.
  EXPECT_EQ(read_file(config.settings_path()), serialize_settings(Settings{}));
  // The temporary was renamed into place, not left beside the file.
  EXPECT_FALSE(has_temporary(temp.path()));
}

// A file held for the whole save makes it fail with the system's sharing-violation text.
TEST(SettingsStore, AFileHeldForGoodFailsWithTheSharingViolationAndStays) {
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  write_file(config.settings_path(), "{}");
  FileHolder holder(config.settings_path());
  ASSERT_TRUE(holder.holding());
  // Answered while the file is still held.
  EXPECT_EQ(save_settings(config, Settings{}), os_error_text(ERROR_SHARING_VIOLATION));
  holder.release();
  EXPECT_EQ(read_file(config.settings_path()), "{}");
  // The file keeps its old content and the temporary is gone.
  EXPECT_FALSE(has_temporary(temp.path()));
}

// resolve_config_folder puts a folder named by the identifier under the user's roaming application
// data folder.
TEST(ConfigFolder, IsTheRoamingApplicationDataFolderAndTheIdentifier) {
  const ConfigFolder config = resolve_config_folder("com.kitbench.app");
  ASSERT_TRUE(config.folder);
  EXPECT_EQ(path_to_utf8(config.folder->filename()), "com.kitbench.app");
  // The system's environment names the same folder for the user's programs.
  const wchar_t* app_data = ::_wgetenv(L"APPDATA");
  ASSERT_NE(app_data, nullptr);
  // equivalent compares the folders on disk, so differences in spelling or case of the two paths
  // don't matter.
  EXPECT_TRUE(std::filesystem::equivalent(config.folder->parent_path(), app_data));
  EXPECT_EQ(config.settings_path(), *config.folder / "settings.json");
}

#endif

}  // namespace
}  // namespace kitbench
