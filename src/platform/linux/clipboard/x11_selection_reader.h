#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>

namespace kitbench::host {

// Reads the CLIPBOARD selection as UTF8_STRING on a connection of its own (INCR transfers
// included). A selection whose owner marks it as secret (the x-kde-passwordManagerHint target
// reads "secret") is reported as such and its text is never fetched. Every wait is bounded, so an
// owner that never answers (or this process's own main loop while it is busy) costs one failed
// read, never a stalled thread. Used by one thread only.
class X11SelectionReader {
 public:
  enum class Outcome {
    kText,    // the owner answered with text
    kNoText,  // no owner, or the owner offers no UTF8_STRING
    kFailed,  // no answer in time or a broken transfer: worth asking again
    kSecret,  // the owner marks its content as a secret (a password manager's copy)
  };
  struct Read {
    Outcome outcome = Outcome::kFailed;
    std::string bytes;
  };
  // Identifies one ownership of the selection: the owner window and how many ownership
  // changes this connection has been told of. Equal stamps mean the same content.
  struct Stamp {
    Window owner = None;
    unsigned long changes = 0;
    bool operator==(const Stamp&) const = default;
  };

  explicit X11SelectionReader(std::string display_name);
  ~X11SelectionReader();
  X11SelectionReader(const X11SelectionReader&) = delete;
  X11SelectionReader& operator=(const X11SelectionReader&) = delete;

  // Opens the connection when it is not open yet; false when the display cannot be reached.
  bool connect();
  // The current ownership, or nullopt when changes cannot be tracked (no XFixes), in which
  // case every read must fetch the text again.
  std::optional<Stamp> stamp();
  Read read_text();

 private:
  using Clock = std::chrono::steady_clock;

  // Handles queued events until `done` is set or `deadline` passes; false on timeout.
  template <typename Done>
  bool pump_until(Clock::time_point deadline, Done done);
  void note_event(const XEvent& event);
  // The whole value of `property` on the window, deleted afterwards; nullopt on failure.
  std::optional<std::string> take_property(Atom property, Atom* type);
  Read read_incr(Atom property, Atom accepted_type);
  // Whether the owner lists `target` among its TARGETS; nullopt when it does not answer.
  std::optional<bool> offers(Atom target);
  // Asks the owner for the selection converted to `target`; a text result only when the answer
  // has the type `accepted_type` (any type when None).
  Read fetch(Atom target, Atom accepted_type);

  std::string display_name_;
  Display* display_ = nullptr;
  Window window_ = None;
  Atom clipboard_ = None, utf8_ = None, incr_ = None, targets_ = None, secret_hint_ = None;
  Atom properties_[4] = {};
  unsigned next_property_ = 0;
  int fixes_event_base_ = -1;
  unsigned long changes_ = 0;
  // The SelectionNotify that answered the request in flight, when one has arrived.
  std::optional<XSelectionEvent> answer_;
  Atom awaited_property_ = None;
  bool new_chunk_ = false;
};

}  // namespace kitbench::host
