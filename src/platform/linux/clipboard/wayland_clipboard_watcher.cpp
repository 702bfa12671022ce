#include "platform/linux/clipboard/wayland_clipboard_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/clipboard/clipboard_change_detector.h"
#include "core/clipboard/secret_hint.h"
#include "ext-data-control-v1-client-protocol.h"
#include "platform/linux/clipboard/clipboard_watcher.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace kitbench::host {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The same bounds as the X11 reader: how long the source may leave the pipe silent, and how
// long a whole transfer may take (tens of megabytes take well under this locally).
constexpr auto kPipeAnswerTimeout = 2s;
constexpr auto kPipeTransferTimeout = 30s;
// The secret mark is one short word; anything longer is not the mark.
constexpr std::size_t kHintLimit = 64;

// The text types, best first. Plain "text/plain" carries no charset; what it holds is accepted
// only when it is valid UTF-8, like every read.
constexpr const char* kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};

// Reads the pipe until the writer closes it; nullopt when it stalls, takes too long or grows
// past `limit` bytes.
std::optional<std::string> read_to_end(int fd, std::size_t limit) {
  const auto transfer_deadline = Clock::now() + kPipeTransferTimeout;
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const auto deadline = std::min(transfer_deadline, Clock::now() + kPipeAnswerTimeout);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd pipe_end{fd, POLLIN, 0};
    const int ready = poll(&pipe_end, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > limit) return std::nullopt;
  }
}

// The two data-control protocols have the same messages under different names.
struct WlrProtocol {
  using Manager = zwlr_data_control_manager_v1;
  using Device = zwlr_data_control_device_v1;
  using Offer = zwlr_data_control_offer_v1;
  using DeviceListener = zwlr_data_control_device_v1_listener;
  using OfferListener = zwlr_data_control_offer_v1_listener;
  static constexpr const wl_interface* kManager = &zwlr_data_control_manager_v1_interface;
  // Version 1 only: the primary selection is not watched.
  static constexpr uint32_t kVersion = 1;
  static Device* get_device(Manager* manager, wl_seat* seat) {
    return zwlr_data_control_manager_v1_get_data_device(manager, seat);
  }
  static void destroy_manager(Manager* manager) { zwlr_data_control_manager_v1_destroy(manager); }
  static void destroy_device(Device* device) { zwlr_data_control_device_v1_destroy(device); }
  static void add_listener(Device* device, const DeviceListener* listener, void* data) {
    zwlr_data_control_device_v1_add_listener(device, listener, data);
  }
  static void add_listener(Offer* offer, const OfferListener* listener, void* data) {
    zwlr_data_control_offer_v1_add_listener(offer, listener, data);
  }
  static void receive(Offer* offer, const char* type, int fd) {
    zwlr_data_control_offer_v1_receive(offer, type, fd);
  }
  static void destroy_offer(Offer* offer) { zwlr_data_control_offer_v1_destroy(offer); }
};

struct ExtProtocol {
  using Manager = ext_data_control_manager_v1;
  using Device = ext_data_control_device_v1;
  using Offer = ext_data_control_offer_v1;
  using DeviceListener = ext_data_control_device_v1_listener;
  using OfferListener = ext_data_control_offer_v1_listener;
  static constexpr const wl_interface* kManager = &ext_data_control_manager_v1_interface;
  static constexpr uint32_t kVersion = 1;
  static Device* get_device(Manager* manager, wl_seat* seat) {
    return ext_data_control_manager_v1_get_data_device(manager, seat);
  }
  static void destroy_manager(Manager* manager) { ext_data_control_manager_v1_destroy(manager); }
  static void destroy_device(Device* device) { ext_data_control_device_v1_destroy(device); }
  static void add_listener(Device* device, const DeviceListener* listener, void* data) {
    ext_data_control_device_v1_add_listener(device, listener, data);
  }
  static void add_listener(Offer* offer, const OfferListener* listener, void* data) {
    ext_data_control_offer_v1_add_listener(offer, listener, data);
  }
  static void receive(Offer* offer, const char* type, int fd) {
    ext_data_control_offer_v1_receive(offer, type, fd);
  }
  static void destroy_offer(Offer* offer) { ext_data_control_offer_v1_destroy(offer); }
};

}  // namespace

// The connection and what it found, with the protocol-independent part of the watching.
struct WaylandClipboardWatcher::Session {
  explicit Session(EventSink& sink) : events(sink) {}
  virtual ~Session() {
    if (seat) wl_seat_destroy(seat);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  virtual const char* protocol() const = 0;
  // Binds the data control of the seat; its first selection event follows.
  virtual void start_device() = 0;
  // Reads the selection the last dispatch announced, if any.
  virtual void read_pending() = 0;

  [[noreturn]] void run();
  // Reads `type` from an offer through a pipe; nullopt when the source does not deliver.
  template <typename P>
  std::optional<std::string> receive(typename P::Offer* offer, const char* type, std::size_t limit);
  void observe(std::optional<std::string> bytes);

  EventSink& events;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  uint32_t seat_name = 0;
  void* ext_manager = nullptr;
  void* wlr_manager = nullptr;
  ClipboardChangeDetector detector;
};

namespace {

template <typename P>
class ProtocolSession final : public WaylandClipboardWatcher::Session {
 public:
  ProtocolSession(EventSink& sink, typename P::Manager* manager)
      : Session(sink), manager_(manager) {}
  ~ProtocolSession() override {
    for (auto& [offer, types] : offers_) P::destroy_offer(offer);
    if (device_) P::destroy_device(device_);
    P::destroy_manager(manager_);
  }

  const char* protocol() const override { return P::kManager->name; }

  void start_device() override {
    device_ = P::get_device(manager_, seat);
    P::add_listener(device_, &kDeviceListener, this);
  }

  void read_pending() override {
    if (!pending_) return;
    typename P::Offer* offer = pending_;
    pending_ = nullptr;
    const auto found = offers_.find(offer);
    if (found == offers_.end()) return;
    const std::vector<std::string>& types = found->second;
    const auto offers_type = [&](std::string_view type) {
      return std::find(types.begin(), types.end(), type) != types.end();
    };
    if (offers_type(kSecretHintType)) {
      const std::string hint_type(kSecretHintType);
      auto hint = this->template receive<P>(offer, hint_type.c_str(), kHintLimit);
      // A mark that cannot be read may still be the secret one: nothing is read then either.
      if (!hint || is_secret_hint(*hint)) return detector.observe_secret();
    }
    for (const char* type : kTextTypes) {
      if (!offers_type(type)) continue;
      observe(this->template receive<P>(offer, type, std::string::npos));
      return;
    }
    // No text on the clipboard (an image, say): the remembered text stays.
    detector.observe_no_text();
  }

 private:
  static void on_data_offer(void* data, typename P::Device*, typename P::Offer* offer) {
    auto* self = static_cast<ProtocolSession*>(data);
    self->offers_.emplace(offer, std::vector<std::string>());
    P::add_listener(offer, &kOfferListener, self);
  }

  static void on_offer_type(void* data, typename P::Offer* offer, const char* type) {
    auto* self = static_cast<ProtocolSession*>(data);
    const auto found = self->offers_.find(offer);
    if (found != self->offers_.end()) found->second.emplace_back(type);
  }

  static void on_selection(void* data, typename P::Device*, typename P::Offer* offer) {
    auto* self = static_cast<ProtocolSession*>(data);
    if (self->selection_ && self->selection_ != offer) self->forget(self->selection_);
    self->selection_ = offer;
    self->pending_ = offer;
    if (!offer) self->detector.observe_no_text();  // the clipboard was emptied
  }

  static void on_primary_selection(void* data, typename P::Device*, typename P::Offer* offer) {
    // Not watched; the offer is released at once.
    if (offer) static_cast<ProtocolSession*>(data)->forget(offer);
  }

  static void on_finished(void* data, typename P::Device*) {
    // The seat went away. A data control for a seat that comes later is made when it appears.
    auto* self = static_cast<ProtocolSession*>(data);
    if (self->selection_) self->forget(self->selection_);
    self->selection_ = nullptr;
    self->pending_ = nullptr;
    P::destroy_device(self->device_);
    self->device_ = nullptr;
  }

  void forget(typename P::Offer* offer) {
    if (pending_ == offer) pending_ = nullptr;
    if (offers_.erase(offer) > 0) P::destroy_offer(offer);
  }

  static constexpr typename P::DeviceListener kDeviceListener{&on_data_offer, &on_selection,
                                                              &on_finished, &on_primary_selection};
  static constexpr typename P::OfferListener kOfferListener{&on_offer_type};

  typename P::Manager* manager_;
  typename P::Device* device_ = nullptr;
  std::unordered_map<typename P::Offer*, std::vector<std::string>> offers_;
  typename P::Offer* selection_ = nullptr;
  typename P::Offer* pending_ = nullptr;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
  auto* session = static_cast<WaylandClipboardWatcher::Session*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !session->seat) {
    session->seat = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min<uint32_t>(version, 2)));
    session->seat_name = name;
  } else if (std::strcmp(interface, ExtProtocol::kManager->name) == 0 && !session->ext_manager) {
    session->ext_manager = wl_registry_bind(registry, name, ExtProtocol::kManager,
                                            std::min(version, ExtProtocol::kVersion));
  } else if (std::strcmp(interface, WlrProtocol::kManager->name) == 0 && !session->wlr_manager) {
    session->wlr_manager = wl_registry_bind(registry, name, WlrProtocol::kManager,
                                            std::min(version, WlrProtocol::kVersion));
  }
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener{&on_global, &on_global_remove};

}  // namespace

template <typename P>
std::optional<std::string> WaylandClipboardWatcher::Session::receive(typename P::Offer* offer,
                                                                     const char* type,
                                                                     std::size_t limit) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  P::receive(offer, type, ends[1]);
  close(ends[1]);  // the request carries its own copy; the source holds the only writer now
  wl_display_flush(display);
  auto bytes = read_to_end(ends[0], limit);
  close(ends[0]);
  return bytes;
}

void WaylandClipboardWatcher::Session::observe(std::optional<std::string> bytes) {
  if (!bytes) return detector.observe_no_text();  // a failed read yields no text
  auto text = clipboard_text_from_bytes(*bytes);
  bytes.reset();
  if (!text) return detector.observe_no_text();
  if (detector.observe(*text)) post_clipboard_change(events, *text);
}

void WaylandClipboardWatcher::Session::run() {
  pthread_setname_np(pthread_self(), kClipboardThreadName);
  start_device();
  // Blocks in poll() until the compositor sends something; ends only with the connection.
  while (wl_display_dispatch(display) != -1) read_pending();
  // The compositor is gone, and with it the session and this process's window: nothing left
  // to watch. The thread parks rather than end, so nothing it owns is torn down under it.
  for (;;) pause();
}

WaylandClipboardWatcher::WaylandClipboardWatcher(EventSink& events) : events_(events) {}

WaylandClipboardWatcher::~WaylandClipboardWatcher() = default;

namespace {

// A session holding only the connection, until the protocol in use is known.
class ProbeSession final : public WaylandClipboardWatcher::Session {
 public:
  using Session::Session;
  const char* protocol() const override { return ""; }
  void start_device() override {}
  void read_pending() override {}
};

}  // namespace

MaybeError WaylandClipboardWatcher::connect() {
  if (session_) return std::nullopt;
  auto probe = std::make_unique<ProbeSession>(events_);
  probe->display = wl_display_connect(nullptr);
  if (!probe->display) return std::string("cannot connect to the Wayland compositor");
  probe->registry = wl_display_get_registry(probe->display);
  wl_registry_add_listener(probe->registry, &kRegistryListener, probe.get());
  if (wl_display_roundtrip(probe->display) < 0) {
    return std::string("the Wayland compositor did not answer");
  }
  const auto release = [&probe] {
    if (probe->ext_manager)
      ExtProtocol::destroy_manager(static_cast<ext_data_control_manager_v1*>(probe->ext_manager));
    if (probe->wlr_manager)
      WlrProtocol::destroy_manager(static_cast<zwlr_data_control_manager_v1*>(probe->wlr_manager));
    probe->ext_manager = probe->wlr_manager = nullptr;
  };
  if (!probe->seat || (!probe->ext_manager && !probe->wlr_manager)) {
    release();
    return std::string(probe->seat ? "the compositor offers no data-control protocol"
                                   : "the compositor offers no seat");
  }
  // The standard protocol when both are there; the other manager is released.
  std::unique_ptr<Session> session;
  if (probe->ext_manager) {
    session = std::make_unique<ProtocolSession<ExtProtocol>>(
        events_, static_cast<ext_data_control_manager_v1*>(probe->ext_manager));
    probe->ext_manager = nullptr;
  } else {
    session = std::make_unique<ProtocolSession<WlrProtocol>>(
        events_, static_cast<zwlr_data_control_manager_v1*>(probe->wlr_manager));
    probe->wlr_manager = nullptr;
  }
  release();
  // The connection moves over; the registry keeps pointing its listener at the probe, so it
  // is re-pointed at the session that now owns it.
  std::swap(session->display, probe->display);
  std::swap(session->registry, probe->registry);
  std::swap(session->seat, probe->seat);
  session->seat_name = probe->seat_name;
  wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(session->registry), session.get());
  session_ = std::move(session);
  return std::nullopt;
}

MaybeError WaylandClipboardWatcher::start() {
  if (!session_) return std::string("clipboard watcher: not connected");
  try {
    std::thread([session = session_.get()] { session->run(); }).detach();
  } catch (const std::system_error& error) {
    return std::string("clipboard watcher thread: ") + error.what();
  }
  return std::nullopt;
}

std::string WaylandClipboardWatcher::protocol() const {
  return session_ ? session_->protocol() : "";
}

ClipboardReading WaylandClipboardWatcher::latest() const {
  return session_ ? session_->detector.latest() : ClipboardReading{};
}

}  // namespace kitbench::host
