#pragma once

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

// An answer made at once: a page file, or a refusal.
struct ServedAnswer {
  int status;
  std::string content_type;
  std::string body;
};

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

// "%2E" and friends decoded; nullopt for a malformed escape.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace kitbench::host
