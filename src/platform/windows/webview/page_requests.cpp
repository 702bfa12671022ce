/*
 * Sorts the view's requests and web messages into finished answers and accepted bridge calls.
 * classify_request serves embedded page files to GET and HEAD. For a request under the invoke path
 * it checks, in this order, the method, the caller's origin, the bridge header and the decoded
 * operation against the grant. classify_message applies the same sender and grant checks to JSON
 * web messages, and message_reply builds their answers. Refusals are plain-text answers carrying
 * an HTTP status.
 */
#include "platform/windows/webview/page_requests.h"

#include <nlohmann/json.hpp>

#include "bridge/mime_types.h"

namespace kitbench::host {

namespace {

constexpr std::string_view kText = "text/plain; charset=utf-8";

ServedAnswer refuse(int status, std::string message) {
  return ServedAnswer{status, std::string(kText), std::move(message)};
}

// Value of one hex digit in either case, or -1, which percent_decode treats as a malformed escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of an address under the page's origin, without query or fragment.
std::string_view path_of(std::string_view uri) {
  std::string_view rest = uri.substr(kPageOrigin.size());
  const auto end = rest.find_first_of("?#");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  return rest.empty() ? std::string_view("/") : rest;
}

}  // namespace

bool is_page_uri(std::string_view uri) {
  return bridge::is_uri_under(uri, kPageOrigin);
}

// Each '%' needs two hex digits after it: "%2e" gives '.', while "%2" at the end or "%zz" gives
// nullopt. The index skips the two digits it consumed, and a decoded byte is not decoded again, so
// "%252E" becomes "%2E".
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    const int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::variant<ServedAnswer, AcceptedCall> classify_request(
    const PageRequest& request, std::span<const bridge::EmbeddedFile> files) {
  if (!is_page_uri(request.uri)) return refuse(404, "not found");
  const std::string_view path = path_of(request.uri);
  if (path.starts_with(bridge::kInvokePath)) {
    if (request.method != "POST") {
      return refuse(405, "refused: bridge calls must be POST requests");
    }
    if (auto refusal =
            bridge::check_caller(request.origin, request.referrer, request.page_uri, kPageOrigin)) {
      ServedAnswer refused = refuse(403, std::move(*refusal));
      // Some runtimes add Origin and Referer only after the app has seen the request; the page
      // then has the web-message path, whose sender is checked the same way.
      refused.use_messages = !request.origin && !request.referrer;
      return refused;
    }
    // A missing header also fails this test, because an empty optional never equals a value.
    if (request.bridge_header != std::string_view("1")) {
      return refuse(403, "refused: bridge calls are made only by the page's bridge script");
    }
    // The operation name is the rest of the path after the invoke prefix, percent-decoded. A
    // malformed escape gives nullopt, which is refused like an unknown operation, with an empty
    // name in the refusal text.
    const auto operation = percent_decode(path.substr(bridge::kInvokePath.size()));
    const auto kind = operation ? bridge::granted_operation(*operation) : std::nullopt;
    if (!kind) {
      return refuse(403, bridge::refusal_for_operation(operation.value_or("")));
    }
    return AcceptedCall{*kind, *operation};
  }
  if (request.method != "GET" && request.method != "HEAD") {
    return refuse(405, "method not allowed");
  }
  // The root path is served as index.html; every other path is looked up exactly as it appears in
  // the address, without decoding.
  const std::string file_path = path == "/" ? std::string("/index.html") : std::string(path);
  const bridge::EmbeddedFile* file = bridge::find_embedded_file(files, file_path);
  if (!file) return refuse(404, "not found: " + file_path);
  auto contents = bridge::embedded_file_contents(*file);
  if (!contents) return refuse(500, "damaged embedded file: " + file_path);
  return ServedAnswer{200, std::string(bridge::mime_type_for_path(file_path)),
                      std::move(*contents)};
}

std::variant<RefusedMessage, AcceptedMessage> classify_message(const MessageCall& message) {
  // Parsing without exceptions turns bad JSON into a discarded value, which is not an object and
  // so is refused as no bridge call.
  const auto data = nlohmann::json::parse(message.json, nullptr, false);
  if (!data.is_object() || !data.contains("kitbenchCall") ||
      !data["kitbenchCall"].is_number_unsigned()) {
    return RefusedMessage{std::nullopt, "ignored: a web message that is no bridge call"};
  }
  if (auto refusal =
          bridge::check_caller(std::nullopt, message.source, message.page_uri, kPageOrigin)) {
    // Not answered: the answer would go to whatever document the view shows.
    return RefusedMessage{std::nullopt, std::move(*refusal)};
  }
  const auto call = data["kitbenchCall"].get<std::uint64_t>();
  const auto op = data.find("op");
  const auto args = data.find("args");
  // From here on every refusal carries the call's id, so the page's pending call receives an
  // answer.
  if (op == data.end() || !op->is_string() || args == data.end() || !args->is_string()) {
    return RefusedMessage{call, "refused: a bridge call needs an operation and its arguments"};
  }
  const std::string operation = op->get<std::string>();
  const auto kind = bridge::granted_operation(operation);
  if (!kind) return RefusedMessage{call, bridge::refusal_for_operation(operation)};
  std::string args_json = args->get<std::string>();
  // An empty argument text becomes an empty object, so it still parses as JSON for the operation.
  if (args_json.empty()) args_json = "{}";
  return AcceptedMessage{call, *kind, operation, std::move(args_json)};
}

// The ordered type keeps the keys in the order kitbenchReply, status, body. The replace handler
// turns invalid UTF-8 in the body into replacement characters instead of throwing during dump.
std::string message_reply(std::uint64_t id, int status, std::string_view body) {
  return nlohmann::ordered_json{{"kitbenchReply", id}, {"status", status}, {"body", body}}.dump(
      -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kitbench::host
