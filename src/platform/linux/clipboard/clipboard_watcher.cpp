#include "platform/linux/clipboard/clipboard_watcher.h"

#include <gdk/gdkx.h>
#include <pthread.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "core/text/json_text.h"

namespace kitbench::host {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(600);

}  // namespace

ClipboardWatcher::ClipboardWatcher(std::string display_name, EventSink& events)
    : reader_(std::move(display_name)), events_(events) {}

MaybeError ClipboardWatcher::start() {
  try {
    std::thread(&ClipboardWatcher::run, this).detach();
  } catch (const std::system_error& error) {
    return std::string("clipboard watcher thread: ") + error.what();
  }
  return std::nullopt;
}

void ClipboardWatcher::run() {
  pthread_setname_np(pthread_self(), kClipboardThreadName);
  for (;;) {
    poll_once();
    std::this_thread::sleep_for(kPollInterval);
  }
}

void ClipboardWatcher::poll_once() {
  if (!reader_.connect()) return;  // no display yet: the next poll tries again
  const auto stamp = reader_.stamp();
  if (stamp && stamp == last_stamp_) return;
  X11SelectionReader::Read read = reader_.read_text();
  if (read.outcome == X11SelectionReader::Outcome::kFailed) {
    last_stamp_.reset();
    return;
  }
  last_stamp_ = stamp;
  // No text, or a text a password manager marked as secret: the remembered text stays.
  if (read.outcome == X11SelectionReader::Outcome::kSecret) return detector_.observe_secret();
  if (read.outcome != X11SelectionReader::Outcome::kText) return detector_.observe_no_text();
  auto text = clipboard_text_from_bytes(read.bytes);
  read.bytes = std::string();
  if (!text) return detector_.observe_no_text();
  if (detector_.observe(*text)) post_clipboard_change(events_, *text);
}

void post_clipboard_change(EventSink& events, const std::string& text) {
  auto* payload = new std::string();
  payload->reserve(text.size() + 2);
  append_json_string(*payload, text);
  struct Handoff {
    EventSink* events;
    std::string* payload;
  };
  // Emitted from the main loop: once the loop has ended, the sink may be gone with the
  // window, and a pending event is then simply never delivered.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* handoff = static_cast<Handoff*>(data);
        handoff->events->emit("clipboard-change", std::move(*handoff->payload));
        return G_SOURCE_REMOVE;
      },
      new Handoff{&events, payload},
      [](gpointer data) {
        auto* handoff = static_cast<Handoff*>(data);
        delete handoff->payload;
        delete handoff;
      });
}

std::string gdk_x11_display_name() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return {};
  const char* name = gdk_display_get_name(display);
  return name ? name : "";
}

}  // namespace kitbench::host
