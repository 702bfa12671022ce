/*
 * Runs work on the thread that attached through a message-only window of that thread. post hands
 * the window a heap copy of the task that the window procedure deletes after running; call hands
 * it the address of the caller's task and SendMessageW blocks until it has run. Once run_loop
 * returns, loop_ended makes post drop tasks.
 */
#include "platform/windows/system/main_thread.h"

#include <atomic>
#include <memory>

namespace kitbench::host {

namespace {

constexpr UINT kPostedTask = WM_APP + 1;
constexpr UINT kCalledTask = WM_APP + 2;
constexpr wchar_t kTaskClass[] = L"KitbenchMainThread";

HWND message_window = nullptr;
DWORD main_thread_id = 0;
std::atomic<bool> loop_ended{false};

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kPostedTask) {
    // The unique_ptr takes the copy made by post and deletes it after the task runs, even if it
    // throws.
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    (*task)();
    return 0;
  }
  if (message == kCalledTask) {
    (*reinterpret_cast<const std::function<void()>*>(lparam))();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

bool MainThread::attach() {
  // A second attach changes nothing.
  if (message_window) return true;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kTaskClass;
  RegisterClassExW(&window_class);
  message_window = CreateWindowExW(0, kTaskClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
  // is_current compares against this id.
  main_thread_id = GetCurrentThreadId();
  return message_window != nullptr;
}

void MainThread::post(std::function<void()> task) {
  if (!message_window || loop_ended.load()) return;
  auto* heap = new std::function<void()>(std::move(task));
  // A message that could not be posted reaches no window procedure, so its task is deleted here.
  if (!PostMessageW(message_window, kPostedTask, 0, reinterpret_cast<LPARAM>(heap))) delete heap;
}

void MainThread::call(const std::function<void()>& task) {
  // Without the window the task runs on the calling thread.
  if (is_current() || !message_window) {
    task();
    return;
  }
  SendMessageW(message_window, kCalledTask, 0, reinterpret_cast<LPARAM>(&task));
}

bool MainThread::is_current() {
  return GetCurrentThreadId() == main_thread_id;
}

int MainThread::run_loop() {
  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  loop_ended.store(true);
  // WM_QUIT carries the code passed to PostQuitMessage.
  return static_cast<int>(message.wParam);
}

void MainThread::quit(int code) {
  // PostQuitMessage posts to the calling thread's queue, which is why only the main thread may
  // call it.
  PostQuitMessage(code);
}

}  // namespace kitbench::host
