/*
 * Serves the app's URI scheme. Each request is either a bridge call under the invoke path or a
 * read of an embedded page file, and every response is built by finish with caching off. A bridge
 * call passes the checks in handle_invoke, has its body spliced into memory without blocking, and
 * then goes to the router, whose answer callback finishes the request and drops the reference
 * taken on it. A large successful answer to a caller that accepts tickets is kept by the handover
 * and answered with an empty body and a ticket header.
 */
#include "platform/linux/webview/app_scheme.h"

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string_view>

#include "bridge/mime_types.h"
#include "platform/linux/webview/answer_handover_names.h"

namespace kitbench::host {

using bridge::BridgeAnswer;
using bridge::BridgeRouter;
using bridge::check_caller;
using bridge::embedded_file_contents;
using bridge::EmbeddedFile;
using bridge::find_embedded_file;
using bridge::granted_operation;
using bridge::is_app_uri;
using bridge::kAppScheme;
using bridge::kBridgeHeader;
using bridge::kInvokePath;
using bridge::mime_type_for_path;
using bridge::OperationKind;
using bridge::refusal_for_operation;

namespace {

// One instance is shared by every request and freed with the scheme. The pointers are borrowed,
// and handover may be null.
struct SchemeState {
  std::span<const EmbeddedFile> files;
  BridgeRouter* router;
  AnswerHandover* handover;
};

// The body moves to the heap so the GBytes can point at it without a copy. Its free function
// deletes the string when the last reference to the bytes goes, which may be after this function
// returns.
void finish(WebKitURISchemeRequest* request, int status, std::string_view content_type,
            std::string body, const char* ticket = nullptr) {
  auto* heap = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      heap->data(), heap->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      heap);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, std::string(content_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // Only handed-over answers carry the ticket header, and their body is empty.
  if (ticket) soup_message_headers_append(headers, handover::kTicketHeader, ticket);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finish_text(WebKitURISchemeRequest* request, int status, std::string message) {
  finish(request, status, "text/plain; charset=utf-8", std::move(message));
}

void serve_file(WebKitURISchemeRequest* request, const SchemeState& state, std::string path) {
  // An empty path and the root both serve the start file, /index.html.
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedFile* file = find_embedded_file(state.files, path);
  if (!file) {
    finish_text(request, 404, "not found: " + path);
    return;
  }
  auto contents = embedded_file_contents(*file);
  if (!contents) {
    finish_text(request, 500, "damaged embedded file: " + path);
    return;
  }
  finish(request, 200, mime_type_for_path(path), std::move(*contents));
}

// Returns nullopt both when the request has no headers and when the header is absent, so callers
// can compare the result directly with an expected value.
std::optional<std::string_view> header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  if (!value) return std::nullopt;
  return std::string_view(value);
}

// Empty when the request has no view or the view has no URI yet; check_caller receives that empty
// string.
std::string page_uri_of(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri ? uri : "";
}

// The body is read on the main thread without blocking, then handed to the router.
struct PendingCall {
  WebKitURISchemeRequest* request;
  BridgeRouter* router;
  OperationKind kind;
  std::string operation;
  GOutputStream* sink;
  AnswerHandover* handover;  // null when the caller cannot take answers by ticket
};

// Failures go out as plain text with their status. A 200 answer is tried for handover only when
// the caller accepts tickets and the body is at least kMinimumSize (256 KiB). For example, a 300
// KiB answer is kept and answered with an empty JSON body plus the ticket, while a 100 KiB answer
// streams. If keep returns nullopt, the full body streams anyway.
void answer_call(WebKitURISchemeRequest* request, AnswerHandover* handover, BridgeAnswer answer) {
  if (answer.status != 200) {
    finish_text(request, answer.status, std::move(answer.body));
    return;
  }
  if (handover && answer.body.size() >= AnswerHandover::kMinimumSize) {
    if (auto ticket = handover->keep(answer.body)) {
      finish(request, 200, "application/json", {}, ticket->c_str());
      return;
    }
  }
  finish(request, 200, "application/json", std::move(answer.body));
}

// The PendingCall ends here. The request reference moves into the answer callback, which finishes
// the request and then unrefs it, so the router has to invoke the callback once.
void route_call(std::unique_ptr<PendingCall> call, std::string args) {
  WebKitURISchemeRequest* request = call->request;  // owned by the answer callback from here on
  call->router->route(call->kind, std::move(call->operation), std::move(args),
                      [request, handover = call->handover](BridgeAnswer answer) {
                        answer_call(request, handover, std::move(answer));
                        g_object_unref(request);
                      });
}

// The handover serves one view: only a call from that view, made by a bridge that can take
// tickets, gets its answer that way.
AnswerHandover* handover_for(WebKitURISchemeRequest* request, const SchemeState& state) {
  if (!state.handover) return nullptr;
  if (webkit_uri_scheme_request_get_web_view(request) != state.handover->view()) return nullptr;
  if (header(request, handover::kAcceptHeader) != std::string_view("1")) return nullptr;
  return state.handover;
}

// Takes back the PendingCall released to the splice. On a read error no router callback will run,
// so this path answers 400 and drops both references taken in handle_invoke.
void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GError* error = nullptr;
  g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, &error);
  if (error) {
    finish_text(call->request, 400, std::string("cannot read the call: ") + error->message);
    g_error_free(error);
    g_object_unref(call->request);
    g_object_unref(call->sink);
    return;
  }
  // The bytes are copied out before the sink's last reference is dropped.
  auto* memory = G_MEMORY_OUTPUT_STREAM(call->sink);
  std::string args(static_cast<const char*>(g_memory_output_stream_get_data(memory)),
                   g_memory_output_stream_get_data_size(memory));
  g_object_unref(call->sink);
  route_call(std::move(call), std::move(args));
}

// Checks run in a fixed order, and each one answers and returns on failure: POST only (405), then
// origin and referer against the page's URI (403), then the bridge header equal to "1" (403), then
// the percent-decoded operation against the grant (403).
void handle_invoke(WebKitURISchemeRequest* request, const SchemeState& state,
                   std::string_view encoded_operation) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::string_view(method) != "POST") {
    finish_text(request, 405, "refused: bridge calls must be POST requests");
    return;
  }
  if (auto refusal = check_caller(header(request, "Origin"), header(request, "Referer"),
                                  page_uri_of(request))) {
    g_printerr("Kitbench: %s\n", refusal->c_str());
    finish_text(request, 403, std::move(*refusal));
    return;
  }
  if (header(request, std::string(kBridgeHeader).c_str()) != std::string_view("1")) {
    const std::string refusal = "refused: bridge calls are made only by the page's bridge script";
    g_printerr("Kitbench: %s\n", refusal.c_str());
    finish_text(request, 403, refusal);
    return;
  }
  // A string that fails to decode becomes the empty operation, which granted_operation then judges
  // like any other name.
  gchar* decoded = g_uri_unescape_string(std::string(encoded_operation).c_str(), nullptr);
  std::string operation = decoded ? decoded : "";
  g_free(decoded);
  const auto kind = granted_operation(operation);
  if (!kind) {
    auto refusal = refusal_for_operation(operation);
    g_printerr("Kitbench: %s\n", refusal.c_str());
    finish_text(request, 403, std::move(refusal));
    return;
  }

  // The extra reference keeps the request alive past this handler, until the answer callback or
  // the read-error path unrefs it.
  auto call = std::make_unique<PendingCall>(
      PendingCall{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), state.router, *kind,
                  std::move(operation), nullptr, handover_for(request, state)});
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  // A call without a body is routed at once, with an empty JSON object as its arguments.
  if (!body) {
    route_call(std::move(call), "{}");
    return;
  }
  call->sink = g_memory_output_stream_new_resizable();
  GOutputStream* sink = call->sink;
  // The PendingCall passes to the splice and comes back in on_body_read; both streams are closed
  // when the splice ends.
  g_output_stream_splice_async(
      sink, body,
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                            G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr, on_body_read, call.release());
  g_object_unref(body);
}

// Anything outside the app's own URIs gets a 404. The invoke path is matched before the method
// check so that its POST rule applies. Every other path is a file read, allowed by GET or HEAD, or
// when the request has no method.
void handle_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& state = *static_cast<const SchemeState*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_app_uri(uri)) {
    finish_text(request, 404, "not found");
    return;
  }
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string_view path = raw_path ? raw_path : "/";
  if (path.starts_with(kInvokePath)) {
    handle_invoke(request, state, path.substr(kInvokePath.size()));
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::string_view(method) != "GET" && std::string_view(method) != "HEAD") {
    finish_text(request, 405, "method not allowed");
    return;
  }
  serve_file(request, state, std::string(path));
}

}  // namespace

// The state is freed by the destroy notify registered with it. The scheme is marked secure and
// CORS-enabled.
void register_app_scheme(WebKitWebContext* context, std::span<const EmbeddedFile> files,
                         BridgeRouter& router, AnswerHandover* handover) {
  const std::string scheme(kAppScheme);
  auto* state = new SchemeState{files, &router, handover};
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), handle_request, state,
      [](gpointer data) { delete static_cast<SchemeState*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kitbench::host
