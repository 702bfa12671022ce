#include "platform/linux/clipboard/x11_selection_reader.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <algorithm>

#include "core/clipboard/secret_hint.h"

namespace kitbench::host {

namespace {

using namespace std::chrono_literals;

// How long the owner may take to answer a request or to hand over the next INCR chunk.
constexpr auto kAnswerTimeout = 2s;
// An INCR transfer as a whole; a text of tens of megabytes takes well under this locally.
constexpr auto kTransferTimeout = 30s;
// Property reads in pieces of 1 MiB (the unit is 32-bit words).
constexpr long kChunkWords = 256 * 1024;

}  // namespace

X11SelectionReader::X11SelectionReader(std::string display_name)
    : display_name_(std::move(display_name)) {}

X11SelectionReader::~X11SelectionReader() {
  if (display_) XCloseDisplay(display_);
}

bool X11SelectionReader::connect() {
  if (display_) return true;
  display_ = XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str());
  if (!display_) return false;
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(display_, window_, PropertyChangeMask);

  char clipboard[] = "CLIPBOARD", utf8[] = "UTF8_STRING", incr[] = "INCR";
  char hint[] = "x-kde-passwordManagerHint", targets[] = "TARGETS";
  char p0[] = "KITBENCH_CLIPBOARD_0", p1[] = "KITBENCH_CLIPBOARD_1";
  char p2[] = "KITBENCH_CLIPBOARD_2", p3[] = "KITBENCH_CLIPBOARD_3";
  char* names[] = {clipboard, utf8, incr, hint, targets, p0, p1, p2, p3};
  Atom atoms[9] = {};
  XInternAtoms(display_, names, 9, False, atoms);
  clipboard_ = atoms[0];
  utf8_ = atoms[1];
  incr_ = atoms[2];
  secret_hint_ = atoms[3];
  targets_ = atoms[4];
  std::copy(atoms + 5, atoms + 9, properties_);

  int event_base = 0, error_base = 0, major = 5, minor = 0;
  if (XFixesQueryExtension(display_, &event_base, &error_base) &&
      XFixesQueryVersion(display_, &major, &minor)) {
    fixes_event_base_ = event_base;
    XFixesSelectSelectionInput(display_, window_, clipboard_,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  }
  XSync(display_, False);
  return true;
}

std::optional<X11SelectionReader::Stamp> X11SelectionReader::stamp() {
  if (!display_ || fixes_event_base_ < 0) return std::nullopt;
  // The reply comes after every event the server sent before it, so once it is here the
  // queue holds all ownership changes up to this moment.
  const Window owner = XGetSelectionOwner(display_, clipboard_);
  pump_until(Clock::now(), [] { return false; });
  return Stamp{owner, changes_};
}

void X11SelectionReader::note_event(const XEvent& event) {
  if (fixes_event_base_ >= 0 && event.type == fixes_event_base_ + XFixesSelectionNotify) {
    ++changes_;
  } else if (event.type == SelectionNotify) {
    const XSelectionEvent& answer = event.xselection;
    // A refusal names no property; an answer for an abandoned request names another one.
    if (answer.requestor == window_ && answer.selection == clipboard_ &&
        (answer.property == None || answer.property == awaited_property_)) {
      answer_ = answer;
    }
  } else if (event.type == PropertyNotify) {
    const XPropertyEvent& change = event.xproperty;
    if (change.window == window_ && change.atom == awaited_property_ &&
        change.state == PropertyNewValue) {
      new_chunk_ = true;
    }
  }
}

template <typename Done>
bool X11SelectionReader::pump_until(Clock::time_point deadline, Done done) {
  for (;;) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      note_event(event);
      if (done()) return true;
    }
    if (done()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left));
  }
}

std::optional<std::string> X11SelectionReader::take_property(Atom property, Atom* type) {
  std::string bytes;
  long offset = 0;
  for (;;) {
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window_, property, offset, kChunkWords, False, AnyPropertyType,
                           &actual, &format, &items, &after, &data) != Success) {
      return std::nullopt;
    }
    if (actual == None) {
      if (data) XFree(data);
      return std::nullopt;
    }
    *type = actual;
    // Text comes in 8-bit units; the INCR marker's 32-bit size is not needed.
    if (format == 8 && data) bytes.append(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    if (after == 0) break;
    offset += kChunkWords;
  }
  XDeleteProperty(display_, window_, property);
  return bytes;
}

X11SelectionReader::Read X11SelectionReader::read_text() {
  if (!connect()) return {};
  // Answers to abandoned requests are dropped here rather than taken for this one's.
  awaited_property_ = None;
  pump_until(Clock::now(), [] { return false; });
  if (XGetSelectionOwner(display_, clipboard_) == None) return {Outcome::kNoText, {}};

  // Password managers mark what they copy; such a text is never fetched. The mark is asked for
  // only when the owner lists it: some owners answer every target with their text.
  const auto marked = offers(secret_hint_);
  if (!marked) return {};
  if (*marked) {
    Read hint = fetch(secret_hint_, None);
    // A mark that cannot be read may still be the secret one: nothing is read then either.
    if (hint.outcome != Outcome::kText || is_secret_hint(hint.bytes)) {
      return {Outcome::kSecret, {}};
    }
  }
  return fetch(utf8_, utf8_);
}

std::optional<bool> X11SelectionReader::offers(Atom target) {
  const Atom property = properties_[next_property_++ % 4];
  XDeleteProperty(display_, window_, property);
  awaited_property_ = property;
  answer_.reset();
  XConvertSelection(display_, clipboard_, targets_, property, window_, CurrentTime);
  if (!pump_until(Clock::now() + kAnswerTimeout, [&] { return answer_.has_value(); })) {
    return std::nullopt;
  }
  if (answer_->property == None) return false;  // no list: the owner offers what it offers
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display_, window_, property, 0, 4096, True, AnyPropertyType, &type,
                         &format, &items, &after, &data) == Success &&
      format == 32 && data) {
    // Xlib hands 32-bit items over as longs.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    found = std::find(atoms, atoms + items, target) != atoms + items;
  }
  if (data) XFree(data);
  return found;
}

X11SelectionReader::Read X11SelectionReader::fetch(Atom target, Atom accepted_type) {
  const Atom property = properties_[next_property_++ % 4];
  XDeleteProperty(display_, window_, property);
  awaited_property_ = property;
  answer_.reset();
  XConvertSelection(display_, clipboard_, target, property, window_, CurrentTime);
  if (!pump_until(Clock::now() + kAnswerTimeout, [&] { return answer_.has_value(); })) {
    return {};
  }
  if (answer_->property == None) return {Outcome::kNoText, {}};

  new_chunk_ = false;
  Atom type = None;
  auto bytes = take_property(property, &type);
  if (!bytes) return {};
  // Deleting the INCR marker (done above) asks the owner for the first chunk.
  if (type == incr_) return read_incr(property, accepted_type);
  if (accepted_type != None && type != accepted_type) return {Outcome::kNoText, {}};
  return {Outcome::kText, std::move(*bytes)};
}

X11SelectionReader::Read X11SelectionReader::read_incr(Atom property, Atom accepted_type) {
  const auto transfer_deadline = Clock::now() + kTransferTimeout;
  std::string text;
  Atom type = None;
  for (;;) {
    const auto deadline = std::min(transfer_deadline, Clock::now() + kAnswerTimeout);
    if (!pump_until(deadline, [&] { return new_chunk_; })) return {};
    new_chunk_ = false;
    Atom chunk_type = None;
    auto chunk = take_property(property, &chunk_type);
    if (!chunk) return {};
    if (chunk->empty()) break;  // a zero-length chunk ends the transfer
    type = chunk_type;
    text += *chunk;
  }
  if (accepted_type != None && type != accepted_type && !text.empty()) {
    return {Outcome::kNoText, {}};
  }
  return {Outcome::kText, std::move(text)};
}

}  // namespace kitbench::host
