#include "platform/windows/webview/webview2_view.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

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
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return body_(args...); }

 private:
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
  std::string out = narrow(text);
  CoTaskMemFree(text);
  return out;
}

std::optional<std::string> header(ICoreWebView2HttpRequestHeaders* headers, const wchar_t* name) {
  BOOL present = FALSE;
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
    if (read > 0) bytes.append(buffer, read);
    if (FAILED(result) || read == 0) break;
  }
  return bytes;
}

std::wstring user_data_folder() {
  PWSTR base = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base))) {
    folder = std::wstring(base) + L"\\com.kitbench.app\\WebView2";
  }
  CoTaskMemFree(base);
  return folder;
}

std::string hresult_text(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(code);
}

class WebView2View final : public PageView {
 public:
  WebView2View(PageViewSetup setup, CreateEnvironmentInternal create_environment)
      : window_(setup.window), files_(setup.files), router_(setup.router) {
    auto* handler =
        new EnvironmentCompleted([this](HRESULT result, ICoreWebView2Environment* environment) {
          return on_environment(result, environment);
        });
    const std::wstring folder = user_data_folder();
    const HRESULT result =
        create_environment(true, 0, folder.empty() ? nullptr : folder.c_str(), nullptr, handler);
    handler->Release();
    if (FAILED(result)) fail("the WebView2 Runtime did not start (" + hresult_text(result) + ")");
  }

  ~WebView2View() override {
    if (controller_) controller_->Close();
  }

  void set_bounds(RECT bounds) override {
    bounds_ = bounds;
    if (controller_) controller_->put_Bounds(bounds);
  }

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
  HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || !environment) {
      fail("the WebView2 Runtime did not start (" + hresult_text(result) + ")");
      return S_OK;
    }
    environment->AddRef();
    *environment_.put() = environment;
    auto* handler =
        new ControllerCompleted([this](HRESULT created, ICoreWebView2Controller* controller) {
          return on_controller(created, controller);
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
    Ref<ICoreWebView2> view;
    if (FAILED(controller->get_CoreWebView2(view.put())) || !view) {
      fail("the web view has no page");
      return S_OK;
    }
    configure(view.get());
    controller->put_Bounds(bounds_);
    controller->MoveFocus(kMoveFocusProgrammatic);
    view->AddRef();
    *view_.put() = view.get();
    view_->Navigate(std::wstring(kPageStart.begin(), kPageStart.end()).c_str());
    return S_OK;
  }

  void configure(ICoreWebView2* view) {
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
    view->AddScriptToExecuteOnDocumentCreated(
        wide(bridge::bridge_script(kPageOrigin, bridge::EventChannel::kWebMessages)).c_str(),
        nullptr);
    view->AddWebResourceRequestedFilter(std::wstring(kPageFilter).c_str(), kWebResourceContextAll);

    EventRegistrationToken token{};
    auto* requested = new ResourceRequested(
        [this](ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) {
          return on_request(sender, args);
        });
    view->add_WebResourceRequested(requested, &token);
    requested->Release();

    // The view stays on the app's own page: every other navigation is refused.
    auto* starting =
        new NavigationStarting([](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          LPWSTR uri = nullptr;
          const bool own = SUCCEEDED(args->get_Uri(&uri)) && is_page_uri(take_string(uri));
          if (!own) args->put_Cancel(TRUE);
          return S_OK;
        });
    view->add_NavigationStarting(starting, &token);
    view->add_FrameNavigationStarting(starting, &token);
    starting->Release();

    // No second window: links meant for one go to the system's handler (the bridge script).
    auto* new_window =
        new NewWindowRequested([](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
          args->put_Handled(TRUE);
          return S_OK;
        });
    view->add_NewWindowRequested(new_window, &token);
    new_window->Release();
  }

  HRESULT on_request(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) {
    Ref<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return S_OK;
    LPWSTR raw = nullptr;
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
      if (served->status != 200) std::fprintf(stderr, "Kitbench: %s\n", served->body.c_str());
      respond(args, served->status, served->content_type, served->body);
      return S_OK;
    }
    auto& call = std::get<AcceptedCall>(outcome);
    Ref<IStream> content;
    request->get_Content(content.put());
    std::string body = read_stream(content.get());
    if (body.empty()) body = "{}";

    // Answered later, on the main thread, once the command has run on its worker.
    ICoreWebView2Deferral* deferral = nullptr;
    if (FAILED(args->GetDeferral(&deferral)) || !deferral) return S_OK;
    args->AddRef();
    router_.route(call.kind, std::move(call.operation), std::move(body),
                  [this, args, deferral](bridge::BridgeAnswer answer) {
                    respond(args, answer.status,
                            answer.status == 200 ? "application/json" : "text/plain; charset=utf-8",
                            answer.body);
                    deferral->Complete();
                    deferral->Release();
                    args->Release();
                  });
    return S_OK;
  }

  void respond(ICoreWebView2WebResourceRequestedEventArgs* args, int status,
               const std::string& content_type, const std::string& body) {
    if (!environment_) return;
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                        static_cast<UINT>(body.size()));
    const std::wstring headers =
        wide("Content-Type: " + content_type + "\r\nCache-Control: no-store");
    Ref<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(
            stream, status, status == 200 ? L"OK" : L"Error", headers.c_str(), response.put()))) {
      args->put_Response(response.get());
    }
    if (stream) stream->Release();
  }

  // The view cannot be made: the user is told in a box and the application ends.
  void fail(const std::string& reason) {
    std::fprintf(stderr, "Kitbench 启动失败: %s\n", reason.c_str());
    MessageBoxW(window_.hwnd(), wide(reason).c_str(), L"Error", MB_OK | MB_ICONERROR);
    MainThread::quit(EXIT_FAILURE);
  }

  MainWindow& window_;
  std::span<const bridge::EmbeddedFile> files_;
  bridge::BridgeRouter& router_;
  RECT bounds_{};
  Ref<ICoreWebView2Environment> environment_;
  Ref<ICoreWebView2Controller> controller_;
  Ref<ICoreWebView2> view_;
};

}  // namespace

PageViewFactory webview2_view_factory() {
  return [](PageViewSetup setup) -> std::variant<std::unique_ptr<PageView>, PageViewFailure> {
    const auto runtime = find_webview2_runtime();
    if (!runtime) return PageViewFailure{true, "no WebView2 Runtime is installed"};
    // The runtime's library stays loaded until the process ends.
    HMODULE library = LoadLibraryW(runtime->library.c_str());
    if (!library) {
      return PageViewFailure{false, "cannot load " + narrow(runtime->library) + ": " +
                                        os_error_text(static_cast<int>(GetLastError()))};
    }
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
