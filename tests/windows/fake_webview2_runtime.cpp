// A stand-in for the WebView2 runtime's embedded-browser library, for tests under Wine, where no
// runtime exists. It exports the same entry point and plays one page's part against the host:
// it navigates, asks for page files and makes bridge calls through the host's web-resource
// handler and as web messages, opens the folder picker, tries to leave the page and to open a
// window, copies a text so that an event is posted to the page, writes what it saw to the file
// named by KITBENCH_FAKE_WEBVIEW_LOG (one line each) and closes the window.
//
// It keeps the runtime's documented rules and logs each breach: a Navigate before the completion
// handler of AddScriptToExecuteOnDocumentCreated ran is refused (the script would be missing
// from the first document); a message loop turning while one of the host's handlers is on the
// stack (a dialog or the window's move loop opened inside it) is reported; a response stream
// that is not agile is reported; and when the view closes it counts the handlers still added.
//
// It implements the interfaces as the host declares them, so it checks the host's logic, not
// the declarations' fidelity to the real runtime.
#include <windows.h>
// After windows.h.
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/windows/os/wide_text.h"
#include "platform/windows/webview/webview2_abi.h"

using namespace kitbench::host::webview2;
using kitbench::win32::narrow;
using kitbench::win32::wide;

namespace {

// Appends the line and a newline to the file named by KITBENCH_FAKE_WEBVIEW_LOG, opening and
// closing it on every call so each line is on disk before the next step runs. When the variable is
// unset, nothing is written and the scenario runs the same. Append mode keeps whatever the file
// already held.
void log_line(const std::string& line) {
  char path[1024];
  if (!GetEnvironmentVariableA("KITBENCH_FAKE_WEBVIEW_LOG", path, sizeof path)) return;
  if (FILE* file = std::fopen(path, "ab")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// How many of the host's handlers are running now: a timer that fires while one is means a
// message loop turned inside it.
int handler_depth = 0;

// Work for later turns of the host's message loop, one task per turn, as the runtime's own
// callbacks arrive.
std::deque<std::function<void()>> tasks;
// Queues the task and arms a one-shot thread timer of 10 ms. A thread timer with no window fires
// only when the host's thread dispatches WM_TIMER, so every task runs on the host's UI thread from
// inside whichever message loop is turning.
void later(std::function<void()> task) {
  tasks.push_back(std::move(task));
  // The callback ignores which timer fired and always takes the queue's front, so tasks run in the
  // order they were queued even if timers fire out of order.
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    // A timer can only be dispatched while a handler is on the stack if some loop (a modal dialog,
    // a move loop) pumped messages inside that handler, which is the breach being reported.
    if (handler_depth > 0) log_line("breach: a message loop turned inside a handler");
    // Tasks and timers are added in pairs, so this guard only covers a firing with nothing queued.
    if (tasks.empty()) return;
    // The task is moved out and popped before it runs, so a task that calls later() itself appends
    // behind the rest without touching the element being run.
    auto next = std::move(tasks.front());
    tasks.pop_front();
    next();
  });
}

// Returns a copy in CoTaskMemAlloc memory, the allocator COM callers free out-parameter strings
// with. Example: "abc" takes 3 units plus the terminator, 4 wchar_t or 8 bytes.
LPWSTR co_string(const std::string& text) {
  const std::wstring units = wide(text);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((units.size() + 1) * sizeof(wchar_t)));
  std::copy(units.begin(), units.end(), copy);
  copy[units.size()] = L'\0';
  return copy;
}

// Calls one of the host's handlers, counting it as on the stack meanwhile.
template <typename Handler, typename... Args>
HRESULT dispatch(Handler* handler, Args... args) {
  // Nested dispatches add up, so the depth counts every handler frame of the host on the stack,
  // not just whether one is.
  ++handler_depth;
  const HRESULT result = handler->Invoke(args...);
  --handler_depth;
  return result;
}

// IUnknown for objects that live until the process ends.
template <typename Interface>
struct Object : Interface {
  // Answers every interface id with this object, so the host gets the same pointer whatever it
  // asks for.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = static_cast<Interface*>(this);
    return S_OK;
  }
  // Counts are not kept: release never frees anything, and each object lives as long as the object
  // or scope that holds it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// Header names are compared exactly by the map, so a lookup of "origin" does not find "Origin".
struct Headers : Object<ICoreWebView2HttpRequestHeaders> {
  std::map<std::wstring, std::string> values;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    auto found = values.find(name);
    // An absent header fails without allocating a string, so the host must check the result before
    // using the value.
    if (found == values.end()) return E_INVALIDARG;
    *value = co_string(found->second);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override {
    *contains = values.count(name) ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIterator(void**) override { return E_NOTIMPL; }
};

// Filled by WebView::request before the host's handler sees it; the setters are refused, so the
// request is read-only to the host.
struct Request : Object<ICoreWebView2WebResourceRequest> {
  std::string uri, method, body;
  Headers headers;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    *out = co_string(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) override {
    *out = co_string(method);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
  // An empty body gives no stream at all (null with S_OK); otherwise SHCreateMemStream makes a
  // stream over its own copy of the bytes.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override {
    *out = body.empty() ? nullptr
                        : SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                            static_cast<UINT>(body.size()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  // Hands out the member, so the headers stay valid exactly as long as the ResourceArgs that holds
  // this request.
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** out) override {
    *out = &headers;
    return S_OK;
  }
};

// Made only by Environment::CreateWebResourceResponse, which keeps the header block as raw text
// and reads the whole body at creation; describe and has_fallback_header read these fields
// directly.
struct Response : Object<ICoreWebView2WebResourceResponse> {
  int status = 0;
  std::string headers, body;
  HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* out) override {
    *out = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR) override { return E_NOTIMPL; }
};

// Complete runs on_complete synchronously on the caller's stack, once per call; with no callback
// set, completing does nothing.
struct Deferral : Object<ICoreWebView2Deferral> {
  std::function<void()> on_complete;
  HRESULT STDMETHODCALLTYPE Complete() override {
    if (on_complete) on_complete();
    return S_OK;
  }
};

// response stays null until the host calls put_Response, and deferred records whether it asked for
// a deferral, so the scenario can tell an immediate answer from a later one.
struct ResourceArgs : Object<ICoreWebView2WebResourceRequestedEventArgs> {
  Request request;
  Response* response = nullptr;
  Deferral deferral;
  bool deferred = false;
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
    *out = &request;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
    // The downcast relies on the value having been made by Environment::CreateWebResourceResponse,
    // the only place a Response comes from.
    response = static_cast<Response*>(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
    // Set before handing out the deferral, so the flag is true even if the host completes it at
    // once.
    deferred = true;
    *out = &deferral;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(WebResourceContext*) override { return E_NOTIMPL; }
};

// cancel starts FALSE, so a navigation counts as allowed unless the host's handler puts TRUE.
struct NavigationArgs : Object<ICoreWebView2NavigationStartingEventArgs> {
  std::string uri;
  BOOL cancel = FALSE;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    *out = co_string(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override {
    *out = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64*) override { return E_NOTIMPL; }
};

// The same fixed address is offered for every request; the scenario reads handled after the
// dispatch to see whether the host took the request itself.
struct NewWindowArgs : Object<ICoreWebView2NewWindowRequestedEventArgs> {
  BOOL handled = FALSE;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    *out = co_string("https://example.com/");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
    *out = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(void**) override { return E_NOTIMPL; }
};

struct Settings : Object<ICoreWebView2Settings> {
  // Records each setting the host put, by name; a repeated put keeps the last value, and the
  // ordered map makes the scenario log them sorted by name.
  std::map<std::string, BOOL> put;
#define KITBENCH_SETTING(name)                                \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL*) override {      \
    return E_NOTIMPL;                                         \
  }                                                           \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override { \
    put[#name] = value;                                       \
    return S_OK;                                              \
  }
  // Reading a setting back is refused, so the host's choices can only be seen through what it put.
  KITBENCH_SETTING(IsScriptEnabled)
  KITBENCH_SETTING(IsWebMessageEnabled)
  KITBENCH_SETTING(AreDefaultScriptDialogsEnabled)
  KITBENCH_SETTING(IsStatusBarEnabled)
  KITBENCH_SETTING(AreDevToolsEnabled)
  KITBENCH_SETTING(AreDefaultContextMenusEnabled)
  KITBENCH_SETTING(AreHostObjectsAllowed)
  KITBENCH_SETTING(IsZoomControlEnabled)
  KITBENCH_SETTING(IsBuiltInErrorPageEnabled)
#undef KITBENCH_SETTING
};

// TryGetWebMessageAsString always fails, so a host that wants the message must read it as JSON.
struct MessageArgs : Object<ICoreWebView2WebMessageReceivedEventArgs> {
  std::string source, json;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
    *out = co_string(source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override {
    *out = co_string(json);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR*) override { return E_INVALIDARG; }
};

struct Environment;
// Set by the exported entry point before anything else runs; scenario reads the controller's
// bounds through it.
Environment* the_environment = nullptr;
// The host window passed to CreateCoreWebView2Controller; its root is the window closed at the end
// and the owner of the folder picker.
HWND parent_window = nullptr;

// The handlers the host added and has not removed, by token.
struct Registry {
  // Token value to handler for every registration not yet removed; the controller's Close reports
  // its size.
  std::map<__int64, IUnknown*> live;
  // Tokens are handed out 1, 2, 3 in order of adding and are never reused.
  __int64 next = 1;
  template <typename Handler>
  HRESULT add(Handler* handler, Handler** slot, EventRegistrationToken* token) {
    handler->AddRef();
    *slot = handler;
    token->value = next++;
    live[token->value] = handler;
    return S_OK;
  }
  // A token that was never given or is already removed fails with E_INVALIDARG; a good one drops
  // the reference taken by add.
  HRESULT remove(EventRegistrationToken token) {
    auto found = live.find(token.value);
    if (found == live.end()) return E_INVALIDARG;
    found->second->Release();
    live.erase(found);
    return S_OK;
  }
};

// One view whose handler slots are filled by the host's add_ calls; scenario, after_call,
// message_calls, folder_picker and clipboard run in that order, each started from the previous
// one's callback or queued task.
struct WebView : Object<ICoreWebView2> {
  Settings settings;
  std::string source, script, filter;
  ICoreWebView2NavigationStartingEventHandler* navigation = nullptr;
  ICoreWebView2NavigationStartingEventHandler* frame_navigation = nullptr;
  ICoreWebView2NewWindowRequestedEventHandler* new_window = nullptr;
  ICoreWebView2WebResourceRequestedEventHandler* resources = nullptr;
  ICoreWebView2WebMessageReceivedEventHandler* messages = nullptr;
  Registry registry;
  // Becomes true only when the script's completion task runs; Navigate refuses anything before
  // that.
  bool script_ready = false;
  // Replaced at each step of the scenario; PostWebMessageAsJson hands every message the host posts
  // to whichever callback is set now.
  std::function<void(const std::string&)> on_message;

  void scenario();
  void after_call();
  void message_calls();
  void folder_picker();
  void clipboard();
  // One request through the host's handler; `answered` runs when a deferred answer completes
  // (set before the handler runs, so an answer given inside it is seen too).
  ResourceArgs* request(std::string method, std::string uri, std::string body,
                        std::map<std::wstring, std::string> headers,
                        std::function<void(ResourceArgs*)> answered = nullptr) {
    // The arguments live on the heap and are returned, so the caller can read the response after
    // the handler returns or when a deferral completes later.
    auto* args = new ResourceArgs;
    if (answered) args->deferral.on_complete = [args, answered] { answered(args); };
    args->request.method = std::move(method);
    args->request.uri = std::move(uri);
    args->request.body = std::move(body);
    args->request.headers.values = std::move(headers);
    // Needs the host to have added a WebResourceRequested handler before the scenario starts.
    dispatch(resources, static_cast<ICoreWebView2*>(this), args);
    return args;
  }
  void send_message(const std::string& sender, const std::string& json) {
    // The arguments live on this stack frame, so the host must copy anything it keeps before its
    // handler returns.
    MessageArgs args;
    args.source = sender;
    args.json = json;
    dispatch(messages, static_cast<ICoreWebView2*>(this), &args);
  }
  // Returns true unless the host's handler put Cancel; frame picks the handler added for frame
  // navigations.
  bool navigate_to(const std::string& uri, bool frame = false) {
    NavigationArgs args;
    args.uri = uri;
    dispatch(frame ? frame_navigation : navigation, static_cast<ICoreWebView2*>(this), &args);
    return !args.cancel;
  }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    *out = &settings;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
    *out = co_string(source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    const std::string target = narrow(uri);
    // Example: a host that calls AddScriptToExecuteOnDocumentCreated and then Navigate in the same
    // turn reaches this with script_ready still false, since the completion task has not run yet.
    if (!script_ready) {
      // The first document would open without the bridge script.
      log_line("breach: navigate before the script's completion handler ran");
      // Closing the host's top window ends the test instead of leaving it waiting for a page that
      // never loads.
      PostMessageW(GetAncestor(parent_window, GA_ROOT), WM_CLOSE, 0, 0);
      return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    // NavigationStarting reaches the host on a later turn, never inside its Navigate call; the
    // address becomes the source only when the host allowed it, and the scenario begins either
    // way.
    later([this, target] {
      const bool allowed = navigate_to(target);
      log_line("navigate " + target + " allowed=" + (allowed ? "1" : "0"));
      if (allowed) source = target;
      scenario();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken* token) override {
    // The handler lands in the slot that navigate_to uses for top-level navigations.
    return registry.add(h, &navigation, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
    return registry.remove(token);
  }
// Events the host may try to add but the view never raises; each is refused with E_NOTIMPL.
#define KITBENCH_UNUSED_EVENT(name)                                               \
  HRESULT STDMETHODCALLTYPE add_##name(void*, EventRegistrationToken*) override { \
    return E_NOTIMPL;                                                             \
  }                                                                               \
  HRESULT STDMETHODCALLTYPE remove_##name(EventRegistrationToken) override {      \
    return E_NOTIMPL;                                                             \
  }
  KITBENCH_UNUSED_EVENT(ContentLoading)
  KITBENCH_UNUSED_EVENT(SourceChanged)
  KITBENCH_UNUSED_EVENT(HistoryChanged)
  KITBENCH_UNUSED_EVENT(NavigationCompleted)
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* token) override {
    // Kept apart from the top-level handler so navigate_to(uri, true) can test the frame rule on
    // its own.
    return registry.add(h, &frame_navigation, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override {
    return registry.remove(token);
  }
  KITBENCH_UNUSED_EVENT(FrameNavigationCompleted)
  KITBENCH_UNUSED_EVENT(ScriptDialogOpening)
  KITBENCH_UNUSED_EVENT(PermissionRequested)
  KITBENCH_UNUSED_EVENT(ProcessFailed)
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR text,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    // The text is kept so scenario can log whether it contains the bridge marker.
    script = narrow(text);
    // The script is in place once the completion handler runs, on a later turn.
    if (done) done->AddRef();
    // script_ready is set before the completion handler is called, so a Navigate made from inside
    // that handler is accepted.
    later([this, done] {
      script_ready = true;
      if (!done) return;
      // The second argument is the identifier the host gets for the added script.
      dispatch(done, S_OK, static_cast<LPCWSTR>(L"script-1"));
      done->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, IUnknown*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CapturePreview(int, void*, void*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    // Logs the message and passes it synchronously to the current step's callback, so a step may
    // advance from inside the host's own post.
    const std::string text = narrow(json);
    log_line("message " + text);
    if (on_message) on_message(text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                   EventRegistrationToken* token) override {
    return registry.add(h, &messages, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override {
    return registry.remove(token);
  }
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, void*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GoBack() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GoForward() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, void**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                   EventRegistrationToken* token) override {
    return registry.add(h, &new_window, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override {
    return registry.remove(token);
  }
  KITBENCH_UNUSED_EVENT(DocumentTitleChanged)
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, void*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override {
    return E_NOTIMPL;
  }
  KITBENCH_UNUSED_EVENT(ContainsFullScreenElementChanged)
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* token) override {
    return registry.add(h, &resources, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
    return registry.remove(token);
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          WebResourceContext) override {
    // Only the last filter is kept, and the resource context is ignored; scenario logs it.
    filter = narrow(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR, WebResourceContext) override {
    return E_NOTIMPL;
  }
  KITBENCH_UNUSED_EVENT(WindowCloseRequested)
#undef KITBENCH_UNUSED_EVENT
};

struct Controller : Object<ICoreWebView2Controller> {
  WebView view;
  // Recorded by put_Bounds; scenario logs its width and height, so a host that never sets bounds
  // logs 0,0.
  RECT bounds{};
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
  // Visibility, focus and parent position changes are accepted and do nothing.
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
    bounds = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(void*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(void*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_GotFocus(void*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_LostFocus(void*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(void*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override {
    // A count of zero means the host removed every handler it added before closing the controller.
    log_line("controller closed, live handlers " + std::to_string(view.registry.live.size()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    *out = &view;
    return S_OK;
  }
};

struct Environment : Object<ICoreWebView2Environment> {
  // The one controller, and through it the one view, that every CreateCoreWebView2Controller call
  // hands out.
  Controller controller;
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    // Kept for closing the window and finding the picker's owner later.
    parent_window = parent;
    handler->AddRef();  // held until it is called, as the runtime does
    // The controller reaches the host on a later turn, as a completion the host cannot see inside
    // its own call.
    later([this, handler] {
      dispatch(handler, S_OK, static_cast<ICoreWebView2Controller*>(&controller));
      handler->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** out) override {
    // Each call makes a new response; the host's later put_Response casts it back.
    auto* response = new Response;
    response->status = status;
    response->headers = headers ? narrow(headers) : "";
    // The runtime reads the content on a thread of its own.
    IUnknown* agile = nullptr;
    // A null content stream is logged the same way as one that does not answer the agile-object
    // query.
    if (!content ||
        FAILED(content->QueryInterface(kIidAgileObject, reinterpret_cast<void**>(&agile)))) {
      log_line("breach: a response stream that is not agile");
    } else {
      agile->Release();
    }
    // The whole stream is read now, from its current position, until Read fails or returns zero
    // bytes, so the body can be logged after the host drops its stream.
    if (content) {
      char buffer[4096];
      ULONG read = 0;
      while (SUCCEEDED(content->Read(buffer, sizeof buffer, &read)) && read > 0) {
        response->body.append(buffer, read);
      }
    }
    *out = response;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* out) override {
    *out = co_string("0.0.0.1");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(void*,
                                                           EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
};

// Reduces a response to status, content type and the first 60 bytes of body. The type is cut after
// "Content-Type: ", 14 characters, up to the next carriage return. Example: "Content-Type:
// text/html\r\n..." has its '\r' at 23, so substr(14, 9) gives "text/html".
std::string describe(const ResourceArgs& args) {
  if (!args.response) return "no response";
  std::string type = args.response->headers;
  const auto start = type.find("Content-Type: ");
  type = start == std::string::npos ? ""
                                    : type.substr(start + 14, type.find('\r', start) - start - 14);
  std::string body = args.response->body.substr(0, 60);
  // Newlines become spaces so the description stays on one log line.
  std::replace(body.begin(), body.end(), '\n', ' ');
  return "status=" + std::to_string(args.response->status) + " type=" + type + " body=" + body;
}

// The app's own origin; requests and messages under it must be accepted, those from any other
// origin refused.
const char* kApp = "https://app.kitbench.example";

// A plain substring search over the raw header block; false when the host gave no response.
bool has_fallback_header(const ResourceArgs& args) {
  return args.response &&
         args.response->headers.find("X-Kitbench-Bridge-Fallback: messages") != std::string::npos;
}

// Logs what setup left behind, then sends five requests through the host's handler. The first four
// are read right after the dispatch, so a host that defers them logs "no response"; the fifth must
// be answered through a deferral.
void WebView::scenario() {
  log_line("filter " + filter);
  log_line(std::string("script ") +
           (script.find("__KITBENCH__") != std::string::npos ? "bridge" : "none"));
  for (const auto& [name, value] : settings.put)
    log_line("setting " + name + "=" + std::to_string(value));
  const auto& bounds = the_environment->controller.bounds;
  log_line("bounds " + std::to_string(bounds.right - bounds.left) + "," +
           std::to_string(bounds.bottom - bounds.top));

  ResourceArgs* page = request("GET", std::string(kApp) + "/index.html", "", {});
  log_line("get index " + describe(*page));
  // A file the app does not have, to see the host's answer for a missing page file.
  ResourceArgs* missing = request("GET", std::string(kApp) + "/nothing.js", "", {});
  log_line("get missing " + describe(*missing));
  // A bridge call carrying the bridge header but another origin; logged with whether the host sent
  // the header that points the page to web messages.
  ResourceArgs* foreign =
      request("POST", std::string(kApp) + "/__bridge/invoke/get_settings", "{}",
              {{L"Origin", "https://evil.example"}, {L"X-Kitbench-Bridge", "1"}});
  log_line("foreign call " + describe(*foreign) +
           " fallback=" + (has_fallback_header(*foreign) ? "1" : "0"));
  // As a runtime that adds Origin and Referer only after the app saw the request sends it.
  ResourceArgs* bare = request("POST", std::string(kApp) + "/__bridge/invoke/get_settings", "{}",
                               {{L"X-Kitbench-Bridge", "1"}});
  // A host that gave no response logs status 0 here.
  log_line("bare call status=" + std::to_string(bare->response ? bare->response->status : 0) +
           " fallback=" + (has_fallback_header(*bare) ? "1" : "0"));

  // The rest of the scenario hangs on this callback, which only Deferral::Complete runs; a host
  // that answers without taking a deferral leaves the test waiting. If the host completes inside
  // its handler, "call answered" is logged before "call deferred".
  ResourceArgs* call = request(
      "POST", std::string(kApp) + "/__bridge/invoke/set_tool_order", "{\"order\":[\"disk\"]}",
      {{L"Origin", kApp}, {L"X-Kitbench-Bridge", "1"}}, [this](ResourceArgs* answered) {
        log_line("call answered " + describe(*answered));
        after_call();
      });
  log_line(std::string("call deferred=") + (call->deferred ? "1" : "0"));
}

void WebView::after_call() {
  // Queued so the next steps run outside the stack of the host's Complete call.
  later([this] {
    log_line(std::string("leave page allowed=") +
             (navigate_to("https://evil.example/") ? "1" : "0"));
    log_line(std::string("frame to file allowed=") +
             (navigate_to("file:///C:/windows/win.ini", true) ? "1" : "0"));
    NewWindowArgs window;
    // The host's new-window handler must be added by now, as it is dispatched without a check.
    dispatch(new_window, static_cast<ICoreWebView2*>(this), &window);
    log_line(std::string("new window handled=") + (window.handled ? "1" : "0"));
    message_calls();
  });
}

// Bridge calls as web messages: one from another document (never answered), one the grant
// allows and one it does not; the next step waits for the two answers.
void WebView::message_calls() {
  // Shared so every copy of the callback counts the same replies; messages without a reply marker
  // are ignored.
  auto answered = std::make_shared<int>(0);
  on_message = [this, answered](const std::string& json) {
    if (json.find("\"kitbenchReply\"") == std::string::npos) return;
    // The picker step is queued rather than called, so it starts outside the host's post that
    // delivered the second reply.
    if (++*answered == 2) later([this] { folder_picker(); });
  };
  send_message("https://evil.example/",
               R"({"kitbenchCall":1,"op":"set_tool_order","args":"{\"order\":[\"evil\"]}"})");
  send_message(std::string(kApp) + "/index.html",
               R"({"kitbenchCall":2,"op":"app.info","args":"{}"})");
  send_message(std::string(kApp) + "/index.html",
               R"({"kitbenchCall":3,"op":"no.such.operation","args":"{}"})");
}

// Cancels the folder picker once it shows.
void cancel_picker() {
  // Polls once per turn for a visible dialog of the standard dialog class owned by the host's top
  // window, rescheduling itself until one shows.
  HWND owner = GetAncestor(parent_window, GA_ROOT);
  HWND dialog = nullptr;
  while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) != nullptr) {
    if (GetWindow(dialog, GW_OWNER) == owner && IsWindowVisible(dialog)) {
      log_line("picker shown");
      // Posts the same command a click on Cancel sends, with the button's handle, so the picker
      // closes the normal way.
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return;
    }
  }
  later(cancel_picker);
}

// The picker is a modal dialog: it must open outside the handler that received its call.
void WebView::folder_picker() {
  // Stops counting replies left over from the message step.
  on_message = nullptr;
  // Queued before the request, so if the host opens the picker inside its handler, this timer
  // fires within the dialog's modal loop while the depth is above zero and the breach is logged.
  later(cancel_picker);
  request("POST", std::string(kApp) + "/__bridge/invoke/dialog.pickFolder",
          "{\"startFolder\":null}", {{L"Origin", kApp}, {L"X-Kitbench-Bridge", "1"}},
          [this](ResourceArgs* answered) {
            log_line("picker answered " + describe(*answered));
            later([this] { clipboard(); });
          });
}

// A copy somewhere on the system reaches the page as a web message; then the window closes.
void WebView::clipboard() {
  // Waits for the host to post a message naming the clipboard change; then the run ends by closing
  // the host's window.
  on_message = [](const std::string& json) {
    if (json.find("clipboard-change") == std::string::npos) return;
    log_line("done");
    PostMessageW(GetAncestor(parent_window, GA_ROOT), WM_CLOSE, 0, 0);
  };
  // The copy is made on a later turn, after the callback above is in place. If the clipboard
  // cannot be opened, nothing is copied and no close follows from here.
  later([] {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    const wchar_t text[] = L"copied elsewhere";
    // sizeof text counts the terminator: 16 characters plus one, 17 wchar_t or 34 bytes, and
    // std::size copies the same 17.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::copy(text, text + std::size(text), static_cast<wchar_t*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    // After a successful SetClipboardData the system owns the memory, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
  });
}

}  // namespace

// The exported entry point the host calls to start the runtime. It logs the arguments it got,
// makes the one environment and hands it to the host's completion handler on a later turn, holding
// the handler until then.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool check_running_instance, int runtime_kind, PCWSTR user_data_folder, IUnknown*,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  log_line(std::string("create check=") + (check_running_instance ? "1" : "0") +
           " kind=" + std::to_string(runtime_kind) +
           " data=" + (user_data_folder ? narrow(user_data_folder) : "none"));
  // Set before the completion task is queued, so every later step can reach the controller through
  // it.
  the_environment = new Environment;
  handler->AddRef();
  later([handler] {
    dispatch(handler, S_OK, static_cast<ICoreWebView2Environment*>(the_environment));
    handler->Release();
  });
  return S_OK;
}
