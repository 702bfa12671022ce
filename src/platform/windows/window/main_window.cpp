/*
 * Builds and runs the frameless main window. The constructor registers the class, sizes the window
 * from the configuration at the system DPI, centres it and passes itself as creation data, so
 * window_proc can keep the object in the window's user data and route messages to handle. handle
 * removes the frame, tests the edges for resizing, enforces the scaled minimum size, reports each
 * resize as a content rectangle and turns close requests into hiding or destruction.
 */
#include "platform/windows/window/main_window.h"

#include <dwmapi.h>
#include <windowsx.h>

#include "platform/windows/window/single_instance.h"

namespace kitbench::host {

namespace {

// The band at the window's edges that resizes it, in logical pixels.
constexpr int kResizeBorder = 4;
constexpr int kAppIconId = 32512;
constexpr COLORREF kBackground = RGB(0xf5, 0xf6, 0xf8);

// Uses the system DPI before the window exists, and 96 when the query returns 0.
UINT dpi_of(HWND hwnd) {
  const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : GetDpiForSystem();
  return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

HICON load_app_icon(int size) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIconId),
                                       IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

MainWindow::MainWindow(const WindowConfig& config, std::function<void(RECT)> on_resize,
                       std::function<void()> on_destroyed)
    : config_(config), on_resize_(std::move(on_resize)), on_destroyed_(std::move(on_destroyed)) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const int large = GetSystemMetrics(SM_CXICON);
  big_icon_ = load_app_icon(large > 0 ? large : 32);
  small_icon_ =
      load_app_icon(GetSystemMetrics(SM_CXSMICON) > 0 ? GetSystemMetrics(SM_CXSMICON) : 16);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = CreateSolidBrush(kBackground);
  window_class.hIcon = big_icon_;
  window_class.hIconSm = small_icon_;
  window_class.lpszClassName = kMainWindowClass;
  RegisterClassExW(&window_class);

  // Centred on the primary monitor's work area, at its DPI.
  const double system_scale = GetDpiForSystem() / double(USER_DEFAULT_SCREEN_DPI);
  // Rounded to nearest: a width of 1000 at 144 DPI is 1000 * 1.5 + 0.5, giving 1500.
  const int width = static_cast<int>(config_.width * system_scale + 0.5);
  const int height = static_cast<int>(config_.height * system_scale + 0.5);
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + ((work.right - work.left) - width) / 2;
  const int y = work.top + ((work.bottom - work.top) - height) / 2;
  // Passing this lets window_proc store the object at WM_NCCREATE and set hwnd_ before
  // CreateWindowExW returns, so creation messages already reach handle.
  hwnd_ = CreateWindowExW(WS_EX_APPWINDOW, kMainWindowClass, config_.title,
                          WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, width, height, nullptr,
                          nullptr, instance, this);
  if (!hwnd_) return;
  // The system's shadow around a frameless window.
  const MARGINS shadow{1, 1, 1, 1};
  DwmExtendFrameIntoClientArea(hwnd_, &shadow);
  // Recomputes the frame, now that WM_NCCALCSIZE removes it.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

MainWindow::~MainWindow() {
  if (hwnd_) {
    // Clearing the pointer first sends the destruction messages to DefWindowProcW, so
    // on_destroyed_ does not run from the destructor.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (big_icon_) DestroyIcon(big_icon_);
  if (small_icon_) DestroyIcon(small_icon_);
}

void MainWindow::show_and_focus() {
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
}

void MainWindow::hide() {
  ShowWindow(hwnd_, SW_HIDE);
}

bool MainWindow::is_visible() const {
  return hwnd_ && IsWindowVisible(hwnd_);
}

void MainWindow::minimize() {
  ShowWindow(hwnd_, SW_MINIMIZE);
}

void MainWindow::toggle_maximize() {
  ShowWindow(hwnd_, IsZoomed(hwnd_) ? SW_RESTORE : SW_MAXIMIZE);
}

void MainWindow::close() {
  // Posted, not sent: WM_CLOSE is handled on a later turn of the loop, where hide_instead_ chooses
  // between hiding and destroying.
  PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void MainWindow::start_dragging() {
  // Releasing the capture the button press gave lets the system's move loop, started as if the
  // caption were pressed, take the mouse.
  ReleaseCapture();
  SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void MainWindow::bring_forward() {
  if (!IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOW);
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  SetForegroundWindow(hwnd_);
}

RECT MainWindow::content_rect() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  // A maximised window has no resize band. At 144 DPI the 4-pixel band is 6 pixels, so an 800 by
  // 600 client area gives {6, 6, 794, 594}.
  if (!IsZoomed(hwnd_)) InflateRect(&client, -scaled(kResizeBorder), -scaled(kResizeBorder));
  // A client area narrower than both bands would invert the rectangle; the edges are clamped to an
  // empty one instead.
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  return client;
}

double MainWindow::scale() const {
  return dpi_of(hwnd_) / double(USER_DEFAULT_SCREEN_DPI);
}

int MainWindow::scaled(int logical) const {
  return MulDiv(logical, static_cast<int>(dpi_of(hwnd_)), USER_DEFAULT_SCREEN_DPI);
}

LRESULT MainWindow::hit_test(LPARAM lparam) const {
  // A maximised window cannot be resized, so all of it is client.
  if (IsZoomed(hwnd_)) return HTCLIENT;
  POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  RECT window{};
  GetWindowRect(hwnd_, &window);
  const int border = scaled(kResizeBorder);
  const bool left = point.x < window.left + border;
  const bool right = point.x >= window.right - border;
  const bool top = point.y < window.top + border;
  const bool bottom = point.y >= window.bottom - border;
  // Corners come before sides so a point in two bands resizes diagonally; everything else is
  // client, and the page moves the window through start_dragging.
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

LRESULT CALLBACK MainWindow::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages before WM_NCCREATE, and after the pointer is cleared, go to DefWindowProcW.
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  // Set here because CreateWindowExW has not yet returned the handle while creation messages
  // arrive.
  if (!self->hwnd_) self->hwnd_ = hwnd;
  return self->handle(message, wparam, lparam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCALCSIZE:
      if (wparam) {
        // No frame: the client area is the whole window, except the part of a maximised
        // window that the system puts beyond the monitor's edges.
        if (IsZoomed(hwnd_)) {
          auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
          const UINT dpi = dpi_of(hwnd_);
          // The overhang is the sizing frame plus the padded border at the window's DPI; that
          // amount is cut from each side.
          const int frame = GetSystemMetricsForDpi(SM_CXFRAME, dpi) +
                            GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
          InflateRect(&params->rgrc[0], -frame, -frame);
        }
        return 0;
      }
      break;
    case WM_NCHITTEST:
      return hit_test(lparam);
    case WM_NCACTIVATE:
      // Keeps the system from drawing a frame on activation changes.
      return DefWindowProcW(hwnd_, message, wparam, -1);
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize.x = scaled(config_.min_width);
      info->ptMinTrackSize.y = scaled(config_.min_height);
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // Taking the suggested rectangle resizes the window, whose WM_SIZE then reports the new
      // content rectangle.
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (on_resize_) on_resize_(content_rect());
      return 0;
    case WM_CLOSE:
      // With no close choice, or while it answers false, the window is destroyed.
      if (hide_instead_ && hide_instead_()) {
        hide();
      } else {
        DestroyWindow(hwnd_);
      }
      return 0;
    case WM_DESTROY: {
      HWND gone = hwnd_;
      // hwnd_ goes null first, so created() and is_visible() report false from here on, inside
      // on_destroyed_ too.
      hwnd_ = nullptr;
      SetWindowLongPtrW(gone, GWLP_USERDATA, 0);
      if (on_destroyed_) on_destroyed_();
      return 0;
    }
    default:
      // The registered message number is known only at run time, so it cannot be a case label; the
      // sender checks only that the send succeeded.
      if (message == SingleInstance::later_launch_message()) {
        bring_forward();
        return 1;
      }
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace kitbench::host
