/*
 * Hosts the app's page in a WebView2 control reached through the runtime library's internal entry
 * point. The factory locates and loads the runtime, then builds a WebView2View, which chains
 * asynchronous steps: environment, controller, settings and handlers, bridge script, and finally
 * navigation. Requests that match the page filter are classified and answered either at once from
 * embedded files or later through a deferral after the router runs the call; web messages follow
 * the same route and are answered with web messages. Weak copies of one shared token let late
 * callbacks notice that the view is gone. The hand-written COM objects start with one reference,
 * which their creator drops after handing them over.
 */
#include "platform/windows/webview/webview2_view.h"

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/bridge_script.h"
#include "core/os/os_error.h"
#include "core/text/json_text.h"
#include "platform/windows/os/wide_text.h"
#include "platform/windows/system/main_thread.h"
#include "platform/windows/webview/page_requests.h"
#include "platform/windows/webview/webview2_abi.h"
#include "platform/windows/webview/webview2_runtime.h"

namespace kitbench::host {

using win32::narrow;
using win32::wide;

using namespace webview2;

namespace {

// A COM callback object for one of WebView2's handler interfaces.
template <typename Interface, const IID& Iid, typename... Args>
class Callback final : public Interface {
 public:
  // The body runs on every Invoke. The object starts with one reference owned by whoever called
  // new.
  explicit Callback(std::function<HRESULT(Args...)> body) : body_(std::move(body)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Iid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  // Forwards the runtime's arguments to the body unchanged and returns its HRESULT to the runtime.
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return body_(args...); }

 private:
  // Starts at one for the creator's reference, so the creator must call Release after passing the
  // object to the runtime.
  std::atomic<ULONG> references_{1};
  std::function<HRESULT(Args...)> body_;
};

using EnvironmentCompleted =
    Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
             kIidEnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerCompleted =
    Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
             kIidControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using ResourceRequested =
    Callback<ICoreWebView2WebResourceRequestedEventHandler, kIidWebResourceRequestedHandler,
             ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using NavigationStarting =
    Callback<ICoreWebView2NavigationStartingEventHandler, kIidNavigationStartingHandler,
             ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using NewWindowRequested =
    Callback<ICoreWebView2NewWindowRequestedEventHandler, kIidNewWindowRequestedHandler,
             ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using ScriptAdded = Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             kIidAddScriptCompletedHandler, HRESULT, LPCWSTR>;
using MessageReceived =
    Callback<ICoreWebView2WebMessageReceivedEventHandler, kIidWebMessageReceivedHandler,
             ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;

// A read-only stream over an answer's bytes. The runtime reads a response's content on a thread
// of its own, so the stream must be agile: it says so (IAgileObject), marshals through the
// free-threaded marshaler and guards its position with a lock.
class AnswerStream final : public IStream, public IAgileObject {
 public:
  explicit AnswerStream(std::string bytes) : bytes_(std::move(bytes)) {
    // If this fails, marshaler_ stays null and QueryInterface refuses IMarshal.
    CoCreateFreeThreadedMarshaler(static_cast<IStream*>(this), &marshaler_);
  }
  AnswerStream(const AnswerStream&) = delete;
  AnswerStream& operator=(const AnswerStream&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStream) ||
        IsEqualIID(iid, IID_ISequentialStream)) {
      *out = static_cast<IStream*>(this);
    } else if (IsEqualIID(iid, kIidAgileObject)) {
      *out = static_cast<IAgileObject*>(this);
    } else if (IsEqualIID(iid, IID_IMarshal) && marshaler_) {
      // IMarshal is answered by the free-threaded marshaler, which adds its own reference, so no
      // AddRef is needed here.
      return marshaler_->QueryInterface(iid, out);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    std::lock_guard lock(mutex_);
    // The count is clamped to the bytes that remain. For a 10-byte body, a 16-byte Read returns 10
    // bytes with S_FALSE, and the next Read returns 0 bytes, also with S_FALSE.
    const std::size_t count = std::min<std::size_t>(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    if (read) *read = static_cast<ULONG>(count);
    return count < size ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override {
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER* position) override {
    std::lock_guard lock(mutex_);
    // An unknown origin maps to -1, so the check below rejects it.
    const long long base = origin == STREAM_SEEK_SET   ? 0
                           : origin == STREAM_SEEK_CUR ? static_cast<long long>(position_)
                           : origin == STREAM_SEEK_END ? static_cast<long long>(bytes_.size())
                                                       : -1;
    const long long target = base + move.QuadPart;
    if (base < 0 || target < 0) return STG_E_INVALIDFUNCTION;
    // A target past the end is clamped: seeking END+5 on 10 bytes leaves the position at 10.
    position_ = std::min<std::size_t>(static_cast<std::size_t>(target), bytes_.size());
    if (position) position->QuadPart = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  // The stream is read-only, so there is nothing to commit or revert.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    // Only type, size and mode are filled in; the flags argument is ignored.
    stat->cbSize.QuadPart = bytes_.size();
    stat->grfMode = STGM_READ;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  // The destructor is private, so the object can only go through Release.
  ~AnswerStream() {
    if (marshaler_) marshaler_->Release();
  }

  std::atomic<ULONG> references_{1};
  IUnknown* marshaler_ = nullptr;
  std::mutex mutex_;
  const std::string bytes_;
  std::size_t position_ = 0;
};

// Owns one reference to a COM object.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { reset(); }
  void reset() {
    if (pointer_) pointer_->Release();
    pointer_ = nullptr;
  }
  // Releases any pointer already held first, so passing put() as an out-parameter never leaks an
  // old reference.
  T** put() {
    reset();
    return &pointer_;
  }
  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  T* pointer_ = nullptr;
};

// Takes a string the runtime allocated with CoTaskMemAlloc.
std::string take_string(LPWSTR text) {
  if (!text) return {};
  // A null input gives an empty string; otherwise the text is narrowed and the runtime's buffer is
  // freed.
  std::string out = narrow(text);
  CoTaskMemFree(text);
  return out;
}

std::optional<std::string> header(ICoreWebView2HttpRequestHeaders* headers, const wchar_t* name) {
  BOOL present = FALSE;
  // Returns nullopt when there are no headers, when the lookup fails or when the header is absent,
  // so an absent header stays distinct from an empty one.
  if (!headers || FAILED(headers->Contains(name, &present)) || !present) return std::nullopt;
  LPWSTR value = nullptr;
  if (FAILED(headers->GetHeader(name, &value))) return std::nullopt;
  return take_string(value);
}

std::string read_stream(IStream* stream) {
  std::string bytes;
  if (!stream) return bytes;
  char buffer[16384];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = stream->Read(buffer, sizeof buffer, &read);
    // Bytes read before a failure are kept.
    if (read > 0) bytes.append(buffer, read);
    // A short read that returns S_FALSE with data keeps the loop going; only a zero-byte read or a
    // failure ends it.
    if (FAILED(result) || read == 0) break;
  }
  return bytes;
}

std::wstring user_data_folder() {
  PWSTR base = nullptr;
  std::wstring folder;
  // KF_FLAG_CREATE creates LocalAppData if it is missing. On failure the result is empty, and the
  // constructor then passes null instead of a folder.
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base))) {
    folder = std::wstring(base) + L"\\com.kitbench.app\\WebView2";
  }
  CoTaskMemFree(base);
  return folder;
}

std::string hresult_text(HRESULT result) {
  char code[16];
  // For example, E_FAIL prints as 0x80004005.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(code);
}

class WebView2View final : public PageView {
 public:
  WebView2View(PageViewSetup setup, CreateEnvironmentInternal create_environment)
      : window_(setup.window), files_(setup.files), router_(setup.router) {
    // Holds only a weak copy of alive_, so an environment that arrives after the view is destroyed
    // is ignored.
    auto* handler = new EnvironmentCompleted(
        [this, life = life()](HRESULT result, ICoreWebView2Environment* environment) {
          return life.expired() ? S_OK : on_environment(result, environment);
        });
    const std::wstring folder = user_data_folder();
    const HRESULT result =
        create_environment(true, 0, folder.empty() ? nullptr : folder.c_str(), nullptr, handler);
    // Drops the creator's reference; from here the runtime's own reference keeps the handler
    // alive.
    handler->Release();
    if (FAILED(result)) fail("the WebView2 Runtime did not start (" + hresult_text(result) + ")");
  }

  // The runtime holds the handlers, which point here: each is removed before the view goes, and
  // answers still in flight find it gone (life()) and are dropped.
  ~WebView2View() override {
    // Expiring the token first makes every callback still queued or in flight see the view as
    // gone.
    alive_.reset();
    if (view_) {
      // Calls each recorded remove method with its token, which detaches the handlers that
      // captured this without a life check.
      for (const auto& [remove, token] : registrations_) (view_.get()->*remove)(token);
    }
    registrations_.clear();
    if (controller_) controller_->Close();
  }

  void set_bounds(RECT bounds) override {
    // The bounds are stored so that on_controller can apply them if the controller arrives after
    // this call.
    bounds_ = bounds;
    if (controller_) controller_->put_Bounds(bounds);
  }

  // payload_json is inserted as is and must already be valid JSON: event "saved" with {"n":1}
  // becomes {"event":"saved","payload":{"n":1}}.
  void deliver(std::string_view event, const std::string& payload_json) override {
    if (!view_) return;  // no page yet, so nobody listens
    std::string message = "{\"event\":";
    append_json_string(message, event);
    message += ",\"payload\":";
    message += payload_json;
    message += '}';
    view_->PostWebMessageAsJson(wide(message).c_str());
  }

 private:
  using Remover = HRESULT (STDMETHODCALLTYPE ICoreWebView2::*)(EventRegistrationToken);

  // Weak copies of alive_ are the only way callbacks learn that the view still exists.
  std::weak_ptr<char> life() const { return alive_; }

  HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment) {
    // Always returns S_OK to the runtime; failures are reported through fail.
    if (FAILED(result) || !environment) {
      fail("the WebView2 Runtime did not start (" + hresult_text(result) + ")");
      return S_OK;
    }
    // The argument is only borrowed, so a reference is added and its ownership passed to
    // environment_.
    environment->AddRef();
    *environment_.put() = environment;
    auto* handler = new ControllerCompleted(
        [this, life = life()](HRESULT created, ICoreWebView2Controller* controller) {
          return life.expired() ? S_OK : on_controller(created, controller);
        });
    const HRESULT started = environment->CreateCoreWebView2Controller(window_.hwnd(), handler);
    handler->Release();
    if (FAILED(started)) fail("cannot create the web view (" + hresult_text(started) + ")");
    return S_OK;
  }

  HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || !controller) {
      fail("cannot create the web view (" + hresult_text(result) + ")");
      return S_OK;
    }
    controller->AddRef();
    *controller_.put() = controller;
    // put() resets view_ first, so a failure leaves it null; deliver and reply then do nothing.
    if (FAILED(controller->get_CoreWebView2(view_.put())) || !view_) {
      fail("the web view has no page");
      return S_OK;
    }
    // Handlers and the request filter must be in place before the first navigation, or the page's
    // first requests would not be answered.
    configure();
    controller->put_Bounds(bounds_);
    controller->MoveFocus(kMoveFocusProgrammatic);
    add_bridge_script_then_navigate();
    return S_OK;
  }

  // The script is in place for the first document only once the runtime says so, so the page is
  // opened from that answer.
  void add_bridge_script_then_navigate() {
    auto* added = new ScriptAdded([this, life = life()](HRESULT result, LPCWSTR) {
      if (life.expired()) return S_OK;
      if (FAILED(result)) {
        fail("the bridge script could not be added (" + hresult_text(result) + ")");
        return S_OK;
      }
      // Copies each char of kPageStart into one wchar_t.
      view_->Navigate(std::wstring(kPageStart.begin(), kPageStart.end()).c_str());
      return S_OK;
    });
    const HRESULT started = view_->AddScriptToExecuteOnDocumentCreated(
        wide(bridge::bridge_script(kPageOrigin, bridge::EventChannel::kWebMessages)).c_str(),
        added);
    added->Release();
    if (FAILED(started))
      fail("the bridge script could not be added (" + hresult_text(started) + ")");
  }

  // Pairs each token with its remove method so the destructor can undo every registration.
  void remember(Remover remove, EventRegistrationToken token) {
    registrations_.emplace_back(remove, token);
  }

  void configure() {
    ICoreWebView2* view = view_.get();
    Ref<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view->get_Settings(settings.put())) && settings) {
      settings->put_IsWebMessageEnabled(TRUE);
      settings->put_AreDevToolsEnabled(FALSE);
      // The engine's menu offers navigation, printing and inspection; the page needs none.
      settings->put_AreDefaultContextMenusEnabled(FALSE);
      settings->put_IsStatusBarEnabled(FALSE);
      settings->put_AreHostObjectsAllowed(FALSE);
      settings->put_IsBuiltInErrorPageEnabled(TRUE);
    }
    // Only requests that match kPageFilter reach on_request, in every resource context.
    view->AddWebResourceRequestedFilter(std::wstring(kPageFilter).c_str(), kWebResourceContextAll);

    // One token variable is reused for all registrations, because remember copies it each time.
    EventRegistrationToken token{};
    // Captures this without a life check; the destructor removes this handler before the object
    // goes.
    auto* requested = new ResourceRequested(
        [this](ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) {
          return on_request(sender, args);
        });
    if (SUCCEEDED(view->add_WebResourceRequested(requested, &token))) {
      remember(&ICoreWebView2::remove_WebResourceRequested, token);
    }
    requested->Release();

    auto* message = new MessageReceived(
        [this](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
          return on_message(sender, args);
        });
    if (SUCCEEDED(view->add_WebMessageReceived(message, &token))) {
      remember(&ICoreWebView2::remove_WebMessageReceived, token);
    }
    message->Release();

    // The view stays on the app's own page: every other navigation is refused.
    auto* starting =
        new NavigationStarting([](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          LPWSTR uri = nullptr;
          // A URI that cannot be read counts as foreign and is cancelled too.
          const bool own = SUCCEEDED(args->get_Uri(&uri)) && is_page_uri(take_string(uri));
          if (!own) args->put_Cancel(TRUE);
          return S_OK;
        });
    if (SUCCEEDED(view->add_NavigationStarting(starting, &token))) {
      remember(&ICoreWebView2::remove_NavigationStarting, token);
    }
    // The same handler object also guards frame navigations, so iframes cannot leave the page
    // either.
    if (SUCCEEDED(view->add_FrameNavigationStarting(starting, &token))) {
      remember(&ICoreWebView2::remove_FrameNavigationStarting, token);
    }
    starting->Release();

    // No second window: links meant for one go to the system's handler (the bridge script).
    auto* new_window =
        new NewWindowRequested([](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
          // Marking the request handled without supplying a window means no window opens.
          args->put_Handled(TRUE);
          return S_OK;
        });
    if (SUCCEEDED(view->add_NewWindowRequested(new_window, &token))) {
      remember(&ICoreWebView2::remove_NewWindowRequested, token);
    }
    new_window->Release();
  }

  HRESULT on_request(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) {
    Ref<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return S_OK;
    LPWSTR raw = nullptr;
    // Each field falls back to an empty string if the runtime cannot supply it; raw is reset
    // before each reuse.
    const std::string uri = SUCCEEDED(request->get_Uri(&raw)) ? take_string(raw) : "";
    raw = nullptr;
    const std::string method = SUCCEEDED(request->get_Method(&raw)) ? take_string(raw) : "";
    Ref<ICoreWebView2HttpRequestHeaders> headers;
    request->get_Headers(headers.put());
    const auto origin = header(headers.get(), L"Origin");
    const auto referrer = header(headers.get(), L"Referer");
    const auto bridge = header(headers.get(), L"X-Kitbench-Bridge");
    raw = nullptr;
    const std::string page = SUCCEEDED(sender->get_Source(&raw)) ? take_string(raw) : "";

    PageRequest page_request{uri, method, std::nullopt, std::nullopt, std::nullopt, page};
    if (origin) page_request.origin = *origin;
    if (referrer) page_request.referrer = *referrer;
    if (bridge) page_request.bridge_header = *bridge;
    auto outcome = classify_request(page_request, files_);
    if (auto* served = std::get_if<ServedAnswer>(&outcome)) {
      // Non-200 answers are logged with their body before they are sent.
      if (served->status != 200) std::fprintf(stderr, "Kitbench: %s\n", served->body.c_str());
      respond(args, served->status, served->content_type, served->body, served->use_messages);
      return S_OK;
    }
    auto& call = std::get<AcceptedCall>(outcome);
    Ref<IStream> content;
    request->get_Content(content.put());
    std::string body = read_stream(content.get());
    // An empty body becomes "{}", so every operation receives a JSON object.
    if (body.empty()) body = "{}";

    // Answered later through the deferral, once the operation has run.
    ICoreWebView2Deferral* deferral = nullptr;
    // If no deferral can be obtained, the request is left without a response.
    if (FAILED(args->GetDeferral(&deferral)) || !deferral) return S_OK;
    // The extra reference keeps the event args valid until the deferred answer. The callback
    // always releases both args and deferral, but it only responds and completes while the view
    // lives.
    args->AddRef();
    run_later(call.kind, std::move(call.operation), std::move(body),
              [this, life = life(), args, deferral](bridge::BridgeAnswer answer) {
                if (!life.expired()) {
                  respond(args, answer.status,
                          answer.status == 200 ? "application/json" : "text/plain; charset=utf-8",
                          answer.body, false);
                  deferral->Complete();
                }
                deferral->Release();
                args->Release();
              });
    return S_OK;
  }

  // A bridge call sent as a web message: the path the page takes when its fetch calls cannot be
  // checked. Answered with a web message of the call's id.
  HRESULT on_message(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR raw = nullptr;
    const std::string source = SUCCEEDED(args->get_Source(&raw)) ? take_string(raw) : "";
    raw = nullptr;
    const std::string json = SUCCEEDED(args->get_WebMessageAsJson(&raw)) ? take_string(raw) : "";
    raw = nullptr;
    const std::string page = SUCCEEDED(sender->get_Source(&raw)) ? take_string(raw) : "";
    auto outcome = classify_message(MessageCall{json, source, page});
    if (auto* refused = std::get_if<RefusedMessage>(&outcome)) {
      std::fprintf(stderr, "Kitbench: %s\n", refused->reason.c_str());
      if (refused->reply_to) {
        // A refused message that has an id gets a 403 reply on a later loop turn. Without an id it
        // is only logged.
        MainThread::post(
            [this, life = life(), id = *refused->reply_to, reason = std::move(refused->reason)] {
              if (!life.expired()) reply(id, 403, reason);
            });
      }
      return S_OK;
    }
    auto& call = std::get<AcceptedMessage>(outcome);
    run_later(call.kind, std::move(call.operation), std::move(call.args_json),
              [this, life = life(), id = call.id](bridge::BridgeAnswer answer) {
                // The call's id goes back with the answer so the page can match the reply to its
                // request.
                if (!life.expired()) reply(id, answer.status, answer.body);
              });
    return S_OK;
  }

  void reply(std::uint64_t id, int status, const std::string& body) {
    // Nothing is sent before the page exists.
    if (view_) view_->PostWebMessageAsJson(wide(message_reply(id, status, body)).c_str());
  }

  // Runs a bridge call on a later turn of the message loop, out of the runtime's event handler:
  // an operation may open a dialog or enter the window's move loop, and the runtime does not
  // support a nested message loop inside its handlers.
  void run_later(bridge::OperationKind kind, std::string operation, std::string args_json,
                 bridge::AnswerCallback done) {
    MainThread::post([this, life = life(), kind, operation = std::move(operation),
                      args_json = std::move(args_json), done = std::move(done)]() mutable {
      // A view that is gone still calls done, with status 500, so callbacks such as the deferred
      // one in on_request still release what they hold.
      if (life.expired()) {
        done(bridge::BridgeAnswer{500, "the view is gone"});
        return;
      }
      router_.route(kind, std::move(operation), std::move(args_json), std::move(done));
    });
  }

  void respond(ICoreWebView2WebResourceRequestedEventArgs* args, int status,
               const std::string& content_type, const std::string& body, bool use_messages) {
    // Without an environment no response can be built, and the request keeps its default.
    if (!environment_) return;
    auto* stream = new AnswerStream(body);
    std::wstring headers = wide("Content-Type: " + content_type + "\r\nCache-Control: no-store");
    // kUseMessagesHeader is appended to the headers when use_messages is set.
    if (use_messages) headers += L"\r\n" + std::wstring(kUseMessagesHeader);
    Ref<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(
            stream, status, status == 200 ? L"OK" : L"Error", headers.c_str(), response.put()))) {
      args->put_Response(response.get());
    }
    // Drops the local reference to the stream after handing it to the response.
    stream->Release();
  }

  // The view cannot be made: the user is told in a box and the application ends. The box waits
  // for a later turn of the loop, out of whatever runtime handler found the failure.
  void fail(const std::string& reason) {
    std::fprintf(stderr, "Kitbench 启动失败: %s\n", reason.c_str());
    // Captures the window handle and a copy of the text rather than this, because the box may
    // appear after the view is destroyed.
    MainThread::post([owner = window_.hwnd(), text = wide(reason)] {
      MessageBoxW(owner, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
      // Ends the message loop with EXIT_FAILURE once the box is closed.
      MainThread::quit(EXIT_FAILURE);
    });
  }

  MainWindow& window_;
  std::span<const bridge::EmbeddedFile> files_;
  bridge::BridgeRouter& router_;
  // Exists only to be watched: callbacks hold weak copies, and the destructor resets it.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  RECT bounds_{};
  Ref<ICoreWebView2Environment> environment_;
  Ref<ICoreWebView2Controller> controller_;
  Ref<ICoreWebView2> view_;
  // Filled by remember and emptied in the destructor after each handler has been removed.
  std::vector<std::pair<Remover, EventRegistrationToken>> registrations_;
};

}  // namespace

PageViewFactory webview2_view_factory() {
  return [](PageViewSetup setup) -> std::variant<std::unique_ptr<PageView>, PageViewFailure> {
    const auto runtime = find_webview2_runtime();
    // The first field is true only in this case, when no runtime was found.
    if (!runtime) return PageViewFailure{true, "no WebView2 Runtime is installed"};
    // The runtime's library stays loaded until the process ends.
    HMODULE library = LoadLibraryW(runtime->library.c_str());
    if (!library) {
      return PageViewFailure{false, "cannot load " + narrow(runtime->library) + ": " +
                                        os_error_text(static_cast<int>(GetLastError()))};
    }
    // The function address is cast through void* to the entry point's pointer type.
    auto create = reinterpret_cast<CreateEnvironmentInternal>(reinterpret_cast<void*>(
        GetProcAddress(library, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (!create) {
      return PageViewFailure{
          false, narrow(runtime->library) + " has no CreateWebViewEnvironmentWithOptionsInternal"};
    }
    return std::make_unique<WebView2View>(setup, create);
  };
}

}  // namespace kitbench::host
