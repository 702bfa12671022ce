#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/embedded_files.h"
#include "bridge/permission_grant.h"

namespace kitbench::host {

// The page's own origin in WebView2: a host under the reserved ".example" domain, which no
// name server answers, so a request the view does not hand to the app goes nowhere. Every
// request to it is answered by the app (AddWebResourceRequestedFilter).
inline constexpr std::string_view kPageOrigin = "https://app.kitbench.example";
inline constexpr std::string_view kPageStart = "https://app.kitbench.example/index.html";
inline constexpr std::wstring_view kPageFilter = L"https://app.kitbench.example/*";

// True for an address under the page's origin (scheme and host compared exactly).
bool is_page_uri(std::string_view uri);

// One request of the view to the page's origin, as WebView2 reports it.
struct PageRequest {
  std::string_view uri;
  std::string_view method;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> referrer;
  std::optional<std::string_view> bridge_header;
  std::string_view page_uri;  // the document the view shows
};

// An answer made at once: a page file, or a refusal. `use_messages` marks a bridge call refused
// only because it came without Origin and Referer: the answer tells the bridge script to send
// its calls as web messages instead, whose sender the view itself reports.
struct ServedAnswer {
  int status;
  std::string content_type;
  std::string body;
  bool use_messages = false;
};

// The response header that carries `use_messages` to the page.
inline constexpr std::wstring_view kUseMessagesHeader = L"X-Kitbench-Bridge-Fallback: messages";

// A bridge call that passed the origin, header and grant checks.
struct AcceptedCall {
  bridge::OperationKind kind;
  std::string operation;
};

// Serves page files to GET and HEAD, and accepts a POST to the invoke path as a bridge call only
// from the page itself (its origin or, without one, an app page as referrer, and the view
// showing an app page), with the bridge script's header, for an operation in the grant.
std::variant<ServedAnswer, AcceptedCall> classify_request(
    const PageRequest& request, std::span<const bridge::EmbeddedFile> files);

// A bridge call sent as a web message ({"kitbenchCall":ID (a whole number),"op":OP,"args":JSON
// text}), as WebView2 reports it: the message's JSON and the address of the document that sent it.
struct MessageCall {
  std::string_view json;
  std::string_view source;    // the sending document
  std::string_view page_uri;  // the document the view shows
};

// A message call that passed the sender and grant checks.
struct AcceptedMessage {
  std::uint64_t id;
  bridge::OperationKind kind;
  std::string operation;
  std::string args_json;
};

// A message call refused: answered under its id when the page sent it, else only logged.
struct RefusedMessage {
  std::optional<std::uint64_t> reply_to;
  std::string reason;
};

// Accepts a web message as a bridge call only from a document under the page's origin while the
// view shows one, for an operation in the grant; a message that is no call is refused unanswered.
std::variant<RefusedMessage, AcceptedMessage> classify_message(const MessageCall& message);

// The web message that answers call `id`: {"kitbenchReply":ID,"status":S,"body":TEXT}, the body
// being the answer's JSON text or the failure message, as a fetch call's response body.
std::string message_reply(std::uint64_t id, int status, std::string_view body);

// "%2E" and friends decoded; nullopt for a malformed escape.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace kitbench::host
