/*
 * Hands answers to the web view's side through sealed memory files named by random tickets. keep
 * writes and seals the answer, stores its descriptor under a new ticket and starts a timer that
 * drops it after kKeepSeconds; take answers a take message for that ticket by removing the entry
 * and replying with the descriptor, or with the missing reply for an unknown ticket. kept_ and
 * kept_bytes_ are shared by keep, drop, take and the destructor, and every removal subtracts the
 * size keep added. load_answer_reader points the web context at the extension folder beside the
 * executable or, for a build tree, the one built there.
 */
#include "platform/linux/webview/answer_handover.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/linux/webview/answer_handover_names.h"

namespace kitbench::host {

namespace {

// 128 random bits in hex: tickets of different answers can never be confused.
std::optional<std::string> new_ticket() {
  std::array<unsigned char, 16> bits{};
  // getrandom with no flags may fail or return fewer bytes; anything short of all 16 gives no
  // ticket rather than a shorter one.
  if (getrandom(bits.data(), bits.size(), 0) != static_cast<ssize_t>(bits.size())) {
    return std::nullopt;
  }
  std::string ticket;
  for (unsigned char bit : bits) {
    std::array<char, 3> hex{};
    // Each byte becomes two lowercase hex digits plus the terminator in three chars, so a ticket
    // is 32 characters; byte 10 gives "0a".
    std::snprintf(hex.data(), hex.size(), "%02x", bit);
    ticket += hex.data();
  }
  return ticket;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    // A write interrupted by a signal is retried, while zero bytes written counts as failure so
    // the loop cannot spin.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A memory file holding `answer`, sealed so that neither side can change it once handed over.
int sealed_memory_file(std::string_view answer) {
  const int fd = memfd_create("kitbench-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  // The seals come after the write because F_SEAL_WRITE forbids writing; F_SEAL_SEAL keeps the
  // others from being removed.
  if (!write_all(fd, answer) ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

AnswerHandover::AnswerHandover(WebKitWebView* view) : view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  handler_ = g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), this);
}

AnswerHandover::~AnswerHandover() {
  // A view destroyed with its window has dropped its handlers already.
  if (g_signal_handler_is_connected(view_, handler_)) g_signal_handler_disconnect(view_, handler_);
  for (auto& [ticket, kept] : kept_) {
    g_source_remove(kept.expiry);
    close(kept.fd);
  }
  g_object_unref(view_);
}

std::optional<std::string> AnswerHandover::keep(std::string_view answer) {
  // Checked before any state changes: a new answer is refused when it would be entry kMaxKept+1 or
  // push the held bytes past kMaxKeptBytes.
  if (kept_.size() >= kMaxKept || kept_bytes_ + answer.size() > kMaxKeptBytes) {
    return std::nullopt;
  }
  auto ticket = new_ticket();
  if (!ticket) return std::nullopt;
  const int fd = sealed_memory_file(answer);
  if (fd < 0) return std::nullopt;
  struct Expiry {
    AnswerHandover* self;
    std::string ticket;
  };
  // The Expiry holds its own copy of the ticket and is deleted by the destroy callback, whether
  // the timer fires or its source is removed.
  const guint expiry = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, kKeepSeconds,
      [](gpointer data) {
        const auto* expired = static_cast<Expiry*>(data);
        expired->self->drop(expired->ticket);
        return G_SOURCE_REMOVE;
      },
      new Expiry{this, *ticket}, [](gpointer data) { delete static_cast<Expiry*>(data); });
  kept_.emplace(*ticket, Kept{fd, expiry, answer.size()});
  kept_bytes_ += answer.size();
  return ticket;
}

// Reached from the expiry timer, whose source ends by returning G_SOURCE_REMOVE, so it does not
// remove the source; a ticket already taken is simply absent.
void AnswerHandover::drop(const std::string& ticket) {
  auto found = kept_.find(ticket);
  if (found == kept_.end()) return;
  close(found->second.fd);
  kept_bytes_ -= found->second.size;
  kept_.erase(found);
}

gboolean AnswerHandover::on_user_message(WebKitWebView*, WebKitUserMessage* message,
                                         gpointer self) {
  // Returning FALSE for other message names leaves them to the signal's other handlers.
  if (g_strcmp0(webkit_user_message_get_name(message), handover::kTakeMessage) != 0) {
    return FALSE;
  }
  static_cast<AnswerHandover*>(self)->take(message);
  return TRUE;
}

// Each ticket is taken once: the reply carries the file, and this side lets go of it.
void AnswerHandover::take(WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  // A missing or non-string parameter becomes an empty ticket, which matches no kept entry and so
  // gets the missing reply.
  const char* ticket = parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)
                           ? g_variant_get_string(parameters, nullptr)
                           : "";
  auto found = kept_.find(ticket);
  if (found == kept_.end()) {
    webkit_user_message_send_reply(message,
                                   webkit_user_message_new(handover::kMissingReply, nullptr));
    return;
  }
  // Copied before the erase because the map entry goes away; removing the expiry source then keeps
  // the timer from firing for this ticket.
  const Kept kept = found->second;
  kept_bytes_ -= kept.size;
  kept_.erase(found);
  g_source_remove(kept.expiry);
  GUnixFDList* files = g_unix_fd_list_new_from_array(&kept.fd, 1);  // takes the descriptor
  webkit_user_message_send_reply(
      message, webkit_user_message_new_with_fd_list(handover::kTakeMessage, nullptr, files));
  g_object_unref(files);
}

bool load_answer_reader(WebKitWebContext* context) {
  std::error_code error;
  // Reads the /proc/self/exe link to get the running executable's path, from which both folders
  // are found.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return false;
  std::filesystem::path folder = executable.parent_path() / KITBENCH_WEB_EXTENSIONS_FROM_BINDIR;
  if (!std::filesystem::is_directory(folder, error)) {
    // A build tree's executables use the extension built beside them, never an installed one.
    const std::filesystem::path build_tree = KITBENCH_BUILD_TREE;
    const auto relative = executable.lexically_relative(build_tree);
    // An empty relative path or one starting with ".." means the executable lies outside the build
    // tree, so no extension folder is set.
    if (relative.empty() || *relative.begin() == "..") return false;
    folder = build_tree / "web-extensions";
    if (!std::filesystem::is_directory(folder, error)) return false;
  }
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  return true;
}

}  // namespace kitbench::host
