#include "platform/linux/system/login_autostart.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/launch_options.h"
#include "core/os/os_error.h"
#include "core/os/settings_file.h"

namespace kitbench::host {

namespace {

constexpr const char* kEntryName = "com.kitbench.app.desktop";
constexpr const char* kGroup = "Desktop Entry";

// Quotes an Exec argument as the desktop entry format asks: in double quotes, with the quote,
// back quote, dollar sign and backslash escaped, that escape escaped again for the file's
// string syntax, and a percent sign doubled (it starts a field code).
std::string quoted_argument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$') {
      quoted += "\\\\";
    } else if (c == '\\') {
      quoted += "\\\\\\";
    } else if (c == '%') {
      quoted += '%';
    }
    quoted += c;
  }
  return quoted + '"';
}

// "kitbench" when the executable on the PATH is the one running, as the installed entry starts
// it; else the running executable's own path.
std::string session_command() {
  std::unique_ptr<gchar, decltype(&g_free)> running(g_file_read_link("/proc/self/exe", nullptr),
                                                    g_free);
  std::unique_ptr<gchar, decltype(&g_free)> on_path(g_find_program_in_path("kitbench"), g_free);
  // A line break cannot be written in an entry's value.
  if (!running || std::strpbrk(running.get(), "\n\r")) return "kitbench";
  if (on_path) {
    std::unique_ptr<gchar, decltype(&g_free)> resolved(realpath(on_path.get(), nullptr), free);
    if (resolved && std::strcmp(resolved.get(), running.get()) == 0) return "kitbench";
  }
  return quoted_argument(running.get());
}

}  // namespace

LoginAutostart LoginAutostart::for_this_session() {
  return LoginAutostart(std::filesystem::path(g_get_user_config_dir()) / "autostart" / kEntryName,
                        session_command());
}

bool LoginAutostart::enabled() const {
  GKeyFile* file = g_key_file_new();
  const bool loaded = g_key_file_load_from_file(file, entry_.c_str(), G_KEY_FILE_NONE, nullptr);
  bool enabled = loaded && g_key_file_has_group(file, kGroup);
  if (enabled) {
    // A missing key reads as false (hidden) and true (enabled) below.
    const bool hidden = g_key_file_get_boolean(file, kGroup, "Hidden", nullptr);
    GError* error = nullptr;
    const bool switched_on =
        g_key_file_get_boolean(file, kGroup, "X-GNOME-Autostart-enabled", &error) || error;
    if (error) g_error_free(error);
    enabled = !hidden && switched_on;
  }
  g_key_file_free(file);
  return enabled;
}

std::string LoginAutostart::entry_text() const {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=Kitbench\n"
         "Comment=Kitbench 开发工具箱：登录时启动，隐藏在托盘\n"
         "Exec=" +
         command_ + " " + std::string(app::kStartHiddenArgument) +
         "\n"
         "Icon=kitbench\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

MaybeError LoginAutostart::set_enabled(bool enabled) const {
  if (!enabled) {
    if (std::remove(entry_.c_str()) == 0 || errno == ENOENT) return std::nullopt;
    return os_error_text(errno);
  }
  if (MaybeError error = create_folders(entry_.parent_path())) return error;
  return replace_file(entry_, entry_text());
}

}  // namespace kitbench::host
