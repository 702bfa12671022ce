#include "core/settings/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "test_support.h"

namespace kitbench {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using namespace std::string_literals;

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

TEST(SettingsFormat, WritesAbsentMembersAsNullAndEmptyOrderAsBrackets) {
  EXPECT_EQ(serialize_settings(Settings{}),
            "{\n  \"shortcut\": \"alt+shift+s\",\n  \"dbPath\": null,\n  \"toolOrder\": null\n}");
  Settings empty_order;
  empty_order.tool_order = std::vector<std::string>{};
  EXPECT_NE(serialize_settings(empty_order).find("\"toolOrder\": []\n}"), std::string::npos);
}

TEST(SettingsFormat, KeepsNonAsciiTextAsUtf8) {
  Settings settings;
  settings.db_path = "/home/用户/kitbench.db";
  EXPECT_NE(serialize_settings(settings).find("/home/用户/kitbench.db"), std::string::npos);
  EXPECT_EQ(parse_settings(serialize_settings(settings)), settings);
}

// `depth` arrays, each holding the next.
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

struct UnusableFile {
  const char* why;
  std::string bytes;
};

void PrintTo(const UnusableFile& file, std::ostream* out) {
  *out << file.why;
}

class UnusableSettingsFile : public ::testing::TestWithParam<UnusableFile> {};

TEST_P(UnusableSettingsFile, FallsBackToTheWholeDefaultRecord) {
  EXPECT_EQ(parse_settings(GetParam().bytes), std::nullopt) << GetParam().why;
}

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
        UnusableFile{"truncated", R"({"shortcut":"ctrl+k",)"},
        UnusableFile{"NUL and bytes after the object", "{\"shortcut\":\"ctrl+k\"}\0garbage"s},
        UnusableFile{"NUL after the object", "{}\0"s},
        UnusableFile{"NUL inside a string", "{\"shortcut\":\"ctrl\0+k\"}"s},
        UnusableFile{"deep nesting inside toolOrder", R"({"toolOrder":)" + nested(200'000) + "}"},
        UnusableFile{"unclosed deep nesting", "{\"x\":" + std::string(200'000, '[')}));

TEST(SettingsParse, AcceptsPartialFilesNullsExtraKeysAndWhiteSpace) {
  EXPECT_EQ(parse_settings("{}"), Settings{});
  const auto settings = parse_settings(
      " {\"toolOrder\":[\"json\",\"json\",\"nope\"],\"dbPath\":null,\"extra\":{\"x\":1}} \n\t");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->shortcut, "alt+shift+s");
  EXPECT_EQ(settings->db_path, std::nullopt);
  EXPECT_EQ(settings->tool_order, (std::vector<std::string>{"json", "json", "nope"}));
}

TEST(SettingsParse, SkipsDeeplyNestedUnknownMembers) {
  std::string deep_objects;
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

TEST(SettingsStore, LoadsAFileWithADeeplyNestedMember) {
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  write_file(config.settings_path(), R"({"x":)" + nested(200'000) + R"(,"shortcut":"ctrl+alt+j"})");
  EXPECT_EQ(load_settings(config).shortcut, "ctrl+alt+j");
}

TEST(SettingsStore, MissingFileGivesDefaultsAndCreatesNothing) {
  TempFolder temp;
  const ConfigFolder config{temp / "config"};
  EXPECT_EQ(load_settings(config), Settings{});
  EXPECT_FALSE(std::filesystem::exists(temp / "config"));
  EXPECT_EQ(config.db_path(Settings{}), temp / "config" / "kitbench.db");
  EXPECT_EQ(config.settings_path(), temp / "config" / "settings.json");
}

TEST(SettingsStore, WithoutAFolderUsesBareRelativeNames) {
  const ConfigFolder config{std::nullopt};
  EXPECT_EQ(config.settings_path(), std::filesystem::path("settings.json"));
  EXPECT_EQ(config.db_path(Settings{}), std::filesystem::path("kitbench.db"));
  Settings moved;
  moved.db_path = "/x/y.db";
  EXPECT_EQ(config.db_path(moved), std::filesystem::path("/x/y.db"));
}

TEST(SettingsStore, SaveCreatesFoldersAndRoundTripsWithoutLeftovers) {
  TempFolder temp;
  const ConfigFolder config{temp / "a" / "b"};
  Settings settings;
  settings.tool_order = std::vector<std::string>{"cheatsheet"};
  ASSERT_EQ(save_settings(config, settings), std::nullopt);
  EXPECT_EQ(load_settings(config), settings);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / "a" / "b"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(SettingsStore, SaveReplacesACorruptFileWithAValidOne) {
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  write_file(config.settings_path(), std::string("\xEF\xBB\xBF{garbage", 12));
  const Settings loaded = load_settings(config);
  EXPECT_EQ(loaded, Settings{});
  ASSERT_EQ(save_settings(config, loaded), std::nullopt);
  EXPECT_EQ(parse_settings(read_file(config.settings_path())), Settings{});
}

TEST(SettingsStore, SaveThroughALinkKeepsTheLink) {
  // Run as an ordinary user: root never writes through a link.
  TempFolder temp;
  std::filesystem::permissions(temp.path(), std::filesystem::perms::all);
  const ConfigFolder config{temp / "config"};
  const int status = testing::run_without_root([&] {
    std::filesystem::create_directories(temp / "real");
    write_file(temp / "real" / "settings.json", "{}");
    std::filesystem::create_directories(temp / "config");
    std::filesystem::create_symlink(temp / "real" / "settings.json", config.settings_path());
    return save_settings(config, Settings{}) ? 1 : 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(config.settings_path()));
  EXPECT_EQ(read_file(temp / "real" / "settings.json"), serialize_settings(Settings{}));
}

// A link at the settings path and what it leads to, laid out by the test; give_away
// hands an entry to the ordinary user who then saves.
struct RefusedLink {
  const char* why;
  bool needs_two_users;
  std::function<void(const std::filesystem::path& folder)> make;
};

void PrintTo(const RefusedLink& link, std::ostream* out) {
  *out << link.why;
}

class RefusedSettingsLink : public ::testing::TestWithParam<RefusedLink> {};

// The entries of `folder`: name, link target or file content, and kind.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      entries[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      entries[name] = "file " + read_file(entry.path());
    } else {
      entries[name] = "other";
    }
  }
  return entries;
}

TEST_P(RefusedSettingsLink, FailsWithThePermissionErrorAndChangesNothing) {
  if (GetParam().needs_two_users && ::geteuid() != 0)
    GTEST_SKIP() << "files of two users need root";
  TempFolder temp;
  std::filesystem::permissions(temp.path(), std::filesystem::perms::all);
  GetParam().make(temp.path());
  const auto before = snapshot(temp.path());
  const int status = testing::run_without_root([&] {
    ::alarm(60);  // a save blocked on a FIFO ends the child instead of the test run
    const MaybeError error = save_settings(ConfigFolder{temp.path()}, Settings{});
    return error == std::optional<std::string>("Permission denied (os error 13)") ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << GetParam().why;
  EXPECT_EQ(snapshot(temp.path()), before) << GetParam().why;
}

// Hands `path` (not what it leads to) to the user run_without_root switches to; without root
// that user is the one who made it.
void give_away(const std::filesystem::path& path) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSettingsLink,
    ::testing::Values(
        RefusedLink{"a file of another user, even a writable one", true,
                    [](const std::filesystem::path& folder) {
                      write_file(folder / "passwd", "root:x:0:0");
                      std::filesystem::permissions(folder / "passwd", std::filesystem::perms::all);
                      std::filesystem::create_symlink("passwd", folder / "settings.json");
                      give_away(folder / "settings.json");
                    }},
        RefusedLink{"a link of another user to our own file", true,
                    [](const std::filesystem::path& folder) {
                      write_file(folder / "mine.json", "{}");
                      give_away(folder / "mine.json");
                      std::filesystem::create_symlink("mine.json", folder / "settings.json");
                    }},
        RefusedLink{"a FIFO of our own", false,
                    [](const std::filesystem::path& folder) {
                      ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0666), 0);
                      give_away(folder / "fifo");
                      std::filesystem::create_symlink("fifo", folder / "settings.json");
                      give_away(folder / "settings.json");
                    }},
        RefusedLink{"a folder of our own", false,
                    [](const std::filesystem::path& folder) {
                      std::filesystem::create_directory(folder / "folder");
                      give_away(folder / "folder");
                      std::filesystem::create_symlink("folder", folder / "settings.json");
                      give_away(folder / "settings.json");
                    }},
        RefusedLink{"a link that leads nowhere", false, [](const std::filesystem::path& folder) {
                      std::filesystem::create_symlink("missing.json", folder / "settings.json");
                      give_away(folder / "settings.json");
                    }}));

TEST(SettingsStore, RootNeverWritesThroughALink) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root owns the system's files";
  TempFolder temp;
  write_file(temp / "passwd", "root:x:0:0:root:/root:/bin/bash\n");  // root's, like /etc/passwd
  std::filesystem::create_symlink(temp / "passwd", temp / "settings.json");
  const MaybeError error = save_settings(ConfigFolder{temp.path()}, Settings{});
  EXPECT_EQ(error, std::optional<std::string>("Permission denied (os error 13)"));
  EXPECT_EQ(read_file(temp / "passwd"), "root:x:0:0:root:/root:/bin/bash\n");
  EXPECT_TRUE(std::filesystem::is_symlink(temp / "settings.json"));
}

TEST(SettingsStore, FifoAtTheSettingsPathIsRefusedWithoutBlocking) {
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  ASSERT_EQ(::mkfifo(config.settings_path().c_str(), 0600), 0);
  MaybeError error;
  Settings loaded;
  loaded.shortcut = "not loaded";
  EXPECT_TRUE(testing::finishes_within(std::chrono::seconds(30), config.settings_path(), [&] {
    error = save_settings(config, Settings{});
    loaded = load_settings(config);
  }));
  EXPECT_EQ(error, std::optional<std::string>("No such device or address (os error 6)"));
  EXPECT_EQ(loaded, Settings{});
  EXPECT_EQ(std::filesystem::status(config.settings_path()).type(),
            std::filesystem::file_type::fifo);
}

TEST(SettingsStore, SaveRemovesStaleTemporariesOfItsOwnNamingOnly) {
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  // Everything but our own stale temporaries stays: other names, a link, a folder, another
  // user's file and the temporary of a save still running (it holds a lock on it).
  write_file(temp / "victim", "keep");
  for (const char* name : {"settings.json.abc12", "settings.json.abc1234", "settings.json.ab-123",
                           "settings.jsonXabc123", "other.json.abc123", "settings.json.LIVE12"}) {
    write_file(temp / name, "keep");
  }
  std::filesystem::create_symlink(temp / "victim", temp / "settings.json.LINK12");
  std::filesystem::create_directory(temp / "settings.json.DIR123");
  if (::geteuid() == 0) {
    write_file(temp / "settings.json.OTHER1", "keep");
    ASSERT_EQ(::chown((temp / "settings.json.OTHER1").c_str(), 65534, 65534), 0);
  }
  const int live = ::open((temp / "settings.json.LIVE12").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  const auto kept = snapshot(temp.path());
  // What saves killed mid-way leave: mkstemp's six letters and digits after the name.
  for (const char* suffix : {"a1B2c3", "ZZZZZZ", "000000", "qwErTy", "x9x9x9", "AbCdEf", "123abc",
                             "k0k0k0", "Mnopqr", "s7T8u9", "vWxYz0", "Q1w2E3"}) {
    write_file(temp / (std::string("settings.json.") + suffix), "{\"shortcut\":\"ctrl+");
  }
  ASSERT_EQ(snapshot(temp.path()).size(), kept.size() + 12);

  ASSERT_EQ(save_settings(config, Settings{}), std::nullopt);
  ::close(live);
  auto after = snapshot(temp.path());
  EXPECT_EQ(after.extract("settings.json").mapped(), "file " + serialize_settings(Settings{}));
  EXPECT_EQ(after, kept);
}

TEST(SettingsStore, ReadOnlyFileFailsWithThePermissionErrorAndStaysUnchanged) {
  TempFolder temp;
  std::filesystem::permissions(temp.path(), std::filesystem::perms::all);
  const ConfigFolder config{temp.path()};
  write_file(config.settings_path(), "{\"shortcut\":\"ctrl+k\"}");
  std::filesystem::permissions(config.settings_path(), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
  const int status = testing::run_without_root([&] {
    const MaybeError error = save_settings(config, Settings{});
    return error == std::optional<std::string>("Permission denied (os error 13)") ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(config.settings_path()), "{\"shortcut\":\"ctrl+k\"}");
}

TEST(SettingsStore, FolderThatCannotBeCreatedReportsTheOsError) {
  TempFolder temp;
  write_file(temp / "file", "x");
  const MaybeError error = save_settings(ConfigFolder{temp / "file" / "config"}, Settings{});
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Not a directory (os error 20)");
}

TEST(SettingsInfo, ReportsSizesPathsAndAnEmptyOrder) {
  TempFolder temp;
  const ConfigFolder config{temp.path()};
  const std::string folder = temp.path().string();
  EXPECT_EQ(settings_info_json(config, Settings{}, config.db_path(Settings{})),
            R"({"shortcut":"alt+shift+s","dbPath":")" + folder + R"(/kitbench.db","dbSize":0,)" +
                R"("configPath":")" + folder + R"(/settings.json","toolOrder":[]})");
  write_file(temp / "kitbench.db", std::string(1234, 'x'));
  EXPECT_NE(
      settings_info_json(config, Settings{}, config.db_path(Settings{})).find("\"dbSize\":1234,"),
      std::string::npos);
}

TEST(SettingsInfo, NonUtf8PathBytesBecomeReplacementCharacters) {
  EXPECT_EQ(path_to_utf8(std::filesystem::path("/tmp/a\xFF"
                                               "b")),
            "/tmp/a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace kitbench
