// Runs inside WebKit's web process. Gives the page's bridge one function that takes a large
// answer handed over by ticket: it asks the UI process for the answer's sealed memory file, maps
// it and makes one JavaScript string of it, so 30 MB arrive in one step instead of thousands of
// 8 KiB reads. The string is the answer's JSON with characters past ASCII written as escapes.
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/text/ascii_json.h"
#include "platform/linux/webview/answer_handover_names.h"

namespace {

namespace handover = kitbench::host::handover;

// One take in flight: the page's promise callbacks and the context they belong to.
struct PendingTake {
  JSCContext* context;
  JSCValue* resolve;
  JSCValue* reject;

  ~PendingTake() {
    g_object_unref(resolve);
    g_object_unref(reject);
    g_object_unref(context);
  }
};

void settle(JSCValue* callback, JSCValue* value) {
  if (JSCValue* result = jsc_value_function_call(callback, JSC_TYPE_VALUE, value, G_TYPE_NONE)) {
    g_object_unref(result);
  }
}

void fail(const PendingTake& take, const std::string& message) {
  JSCValue* text = jsc_value_new_string(take.context, ("bridge call failed: " + message).c_str());
  settle(take.reject, text);
  g_object_unref(text);
}

// The page's string of an ASCII text.
JSCValue* string_of(JSCContext* context, const char* ascii, gsize size) {
  if (size == 0) return jsc_value_new_string(context, "");
  GBytes* bytes = g_bytes_new_static(ascii, size);
  JSCValue* text = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return text;
}

// The page's string of the answer, rewritten in ASCII where it is not (see ascii_json.h): the
// web view then keeps it in one byte per character rather than two, which halves the memory it
// fills and makes parsing it quicker. Filling fresh memory costs a page fault per 4 KiB, which on
// a virtual machine outweighs the copying, so the rewrite goes to memory asked for in huge pages.
JSCValue* ascii_string_of(JSCContext* context, std::string_view answer) {
  const std::size_t length = kitbench::ascii_json_length(answer);
  if (length == answer.size()) return string_of(context, answer.data(), answer.size());
  void* ascii = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (ascii == MAP_FAILED) return nullptr;
  madvise(ascii, length, MADV_HUGEPAGE);
  kitbench::write_ascii_json(answer, static_cast<char*>(ascii));
  JSCValue* text = string_of(context, static_cast<const char*>(ascii), length);
  munmap(ascii, length);
  return text;
}

// Maps the answer's file read-only and hands its text to the page.
void deliver(const PendingTake& take, int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    fail(take, "the answer's memory cannot be read");
    return;
  }
  const auto size = static_cast<gsize>(status.st_size);
  void* data =
      size == 0 ? nullptr : mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (data == MAP_FAILED) {
    fail(take, "the answer's memory cannot be mapped");
    return;
  }
  JSCValue* text = ascii_string_of(take.context, {static_cast<const char*>(data), size});
  if (data) munmap(data, size);
  if (!text) {
    fail(take, "no memory for the answer's text");
    return;
  }
  settle(take.resolve, text);
  g_object_unref(text);
}

void on_answer(GObject* page, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingTake> take(static_cast<PendingTake*>(data));
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
  if (!reply) {
    fail(*take, std::string("the host did not hand the answer over: ") + error->message);
    g_error_free(error);
    return;
  }
  GUnixFDList* files = webkit_user_message_get_fd_list(reply);
  const int fd =
      files && g_unix_fd_list_get_length(files) == 1 ? g_unix_fd_list_get(files, 0, nullptr) : -1;
  if (fd < 0) {
    fail(*take, "the answer is gone (taken already, or kept too long)");
  } else {
    deliver(*take, fd);
    close(fd);
  }
  g_object_unref(reply);
}

void take_answer(const char* ticket, JSCValue* resolve, JSCValue* reject, gpointer page) {
  auto* take = new PendingTake{g_object_ref(jsc_context_get_current()),
                               JSC_VALUE(g_object_ref(resolve)), JSC_VALUE(g_object_ref(reject))};
  WebKitUserMessage* message =
      webkit_user_message_new(handover::kTakeMessage, g_variant_new_string(ticket ? ticket : ""));
  webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page), message, nullptr, on_answer, take);
}

// Each new document of the main frame gets the function before any of its scripts run; the
// bridge script keeps it and removes it from the window.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* function = jsc_value_new_function(context, handover::kTakeFunction,
                                              G_CALLBACK(take_answer), page, nullptr, G_TYPE_NONE,
                                              3, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  jsc_context_set_value(context, handover::kTakeFunction, function);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
