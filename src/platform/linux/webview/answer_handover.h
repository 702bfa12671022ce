#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kitbench::host {

// Hands large bridge answers to the page in one piece. WebKit reads a URI scheme's response 8 KiB
// per main-loop turn, one message to the web process each, which made a 30 MB answer take
// seconds. Instead the answer goes into a sealed memory file kept under a ticket; the scheme
// answers the ticket, and the web process extension (web_extension/answer_reader.cpp) takes the
// file in one message and makes the page's string from it. Main thread only.
class AnswerHandover {
 public:
  // Smaller answers stream as before: a file and a second message would cost more than they save.
  static constexpr std::size_t kMinimumSize = 256 * 1024;
  // A ticket not taken by then is dropped with its memory (the page went away meanwhile).
  static constexpr unsigned kKeepSeconds = 120;
  // At most this many answers, and this many bytes, wait to be taken; beyond, answers stream.
  // A page that asks and never takes (a script gone wrong) would otherwise hold a descriptor
  // per answer until the process has none left, and WebKit's own messages then fail.
  static constexpr std::size_t kMaxKept = 64;
  static constexpr std::size_t kMaxKeptBytes = 256 * 1024 * 1024;

  // Serves take requests from `view`'s web process (holding a reference to it).
  explicit AnswerHandover(WebKitWebView* view);
  ~AnswerHandover();
  AnswerHandover(const AnswerHandover&) = delete;
  AnswerHandover& operator=(const AnswerHandover&) = delete;

  WebKitWebView* view() const { return view_; }
  // Keeps `answer` under a new ticket, which is returned; nullopt when no memory file could be
  // made or the limits above are reached (the caller then streams the answer as usual).
  std::optional<std::string> keep(std::string_view answer);
  std::size_t kept_count() const { return kept_.size(); }

 private:
  struct Kept {
    int fd;
    guint expiry;
    std::size_t size;
  };
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  void take(WebKitUserMessage* message);
  void drop(const std::string& ticket);

  WebKitWebView* view_;
  gulong handler_ = 0;
  std::unordered_map<std::string, Kept> kept_;
  std::size_t kept_bytes_ = 0;
};

// Points `context` at the folder of the web process extension that takes handed-over answers:
// beside an installed executable, or in the build tree it was built in. False when there is
// none; the page then reads every answer from the scheme's stream.
bool load_answer_reader(WebKitWebContext* context);

}  // namespace kitbench::host
