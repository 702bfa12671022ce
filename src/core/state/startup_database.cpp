/*
 * Opens the snippet database for start-up, trying the place the settings name and, when that was
 * configured explicitly and fails, the default place in the configuration folder. Each failure's
 * text is kept so the fatal message or the notice can name both paths and both errors.
 */
#include "core/state/startup_database.h"

#include <exception>

namespace kitbench {

namespace {

// The connection, or the reason it could not be opened.
std::unique_ptr<SqliteConnection> try_open(const DatabaseOpener& open,
                                           const std::filesystem::path& path, std::string& error) {
  // Any std::exception from the opener turns into an error text and a null result, so one failure
  // never escapes before the fallback is tried.
  try {
    return open(path);
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  return nullptr;
}

}  // namespace

StartupDatabase open_startup_database(const ConfigFolder& config, const Settings& settings,
                                      const DatabaseOpener& open) {
  StartupDatabase result;
  const auto configured = config.db_path(settings);
  std::string first_error;
  result.connection = try_open(open, configured, first_error);
  if (result.connection) return result;

  const auto fallback = config.db_path(Settings{});
  // Without a configured dbPath the first attempt already was the default place, and an equal
  // fallback path would only fail the same way, so there is no second try.
  if (!settings.db_path || fallback == configured) {
    result.fatal = "无法打开数据库 " + path_to_utf8(configured) + "：" + first_error;
    return result;
  }
  std::string second_error;
  result.connection = try_open(open, fallback, second_error);
  if (!result.connection) {
    result.fatal = "无法打开数据库 " + path_to_utf8(configured) + "：" + first_error +
                   "；默认位置 " + path_to_utf8(fallback) + " 也无法打开：" + second_error;
    return result;
  }
  // Recorded so this run keeps using the default file while the settings still name the configured
  // one.
  result.fallback = fallback;
  result.notice = "无法打开设置中的数据库 " + path_to_utf8(configured) + "：" + first_error +
                  "\n本次运行改用默认位置的数据库 " + path_to_utf8(fallback) +
                  "。设置未更改，原文件未做任何改动。";
  return result;
}

}  // namespace kitbench
