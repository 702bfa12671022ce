#pragma once

#include <string>
#include <string_view>

#include "core/dispatch/reply.h"

namespace kitbench {

// Pushes named events to the page. Safe to call from any thread; the caller never waits for
// delivery and a failed delivery is dropped.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // `payload_json` is one JSON value, passed to the page's listeners as data.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

// The system-wide key combination service. Called only from the thread that runs commands; an
// implementation hands the work to wherever the platform needs it done.
class HotkeyService {
 public:
  virtual ~HotkeyService() = default;
  // Grabs the combination written in shortcut notation; the error description on failure.
  virtual MaybeError register_combination(const std::string& notation) = 0;
  // Releases a combination this process grabbed; the error description on failure.
  virtual MaybeError unregister_combination(const std::string& notation) = 0;
};

// A sink that drops every event, for callers with no page to talk to.
class NullEventSink final : public EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

}  // namespace kitbench
