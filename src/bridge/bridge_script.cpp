/*
 * Builds the page's bridge script from one fixed JavaScript template by splicing in two pieces:
 * the invoke endpoint, as a JSON string literal, and one of two event channels chosen by the host.
 * Before any page code runs, the script keeps its own references to fetch and JSON and sends each
 * call as a POST carrying the bridge header. Where the view offers web messages, it moves to them
 * for good after a fetch fails or is refused for lack of Origin and Referer. The delivery function
 * body is a separate constant that the host wraps as a function taking `event` and `payload`.
 */
#include "bridge/bridge_script.h"

#include <nlohmann/json.hpp>

#include "bridge/permission_grant.h"

namespace kitbench::bridge {

namespace {

// This marker stands where an expression goes, so whatever replaces it must be a complete
// JavaScript value; the JSON dump of the endpoint string is one.
constexpr std::string_view kEndpointMarker = "/*ENDPOINT*/";
// The marker includes its line break, so the channel text, which brings its own indent and
// trailing newline, takes the place of the whole marker line.
constexpr std::string_view kEventChannelMarker = "/*EVENT_CHANNEL*/\n";

// The two early returns make the script do nothing in a subframe and on a second run in the same
// window. With the deliver-function channel, `sendAsMessage` stays null, so a fetch that throws
// becomes "bridge call failed: …" and a 403 is thrown as an ordinary failure text. In the drag
// handler, `event.detail` 1 starts dragging, 2 toggles maximise, and a third quick press does
// nothing.
constexpr std::string_view kBridge = R"JS((() => {
  'use strict';
  if (window !== window.top) return;
  if (Object.prototype.hasOwnProperty.call(window, '__KITBENCH__')) return;

  // Kept before any page script runs, so a page that replaces them cannot intercept calls.
  const fetchOriginal = window.fetch.bind(window);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const endpoint = /*ENDPOINT*/;
  const listeners = new Map();

  // The web process extension's function that takes a large answer handed over in one piece;
  // kept here and removed from the window. Without it every answer comes as the response body.
  const takeAnswer = typeof window.__KITBENCH_TAKE_ANSWER__ === 'function'
    ? window.__KITBENCH_TAKE_ANSWER__ : null;
  delete window.__KITBENCH_TAKE_ANSWER__;
  const callHeaders = { 'Content-Type': 'text/plain;charset=UTF-8', 'X-Kitbench-Bridge': '1' };
  if (takeAnswer) callHeaders['X-Kitbench-Handover'] = '1';

  // Where the view carries web messages, the channel below sets this to a function that sends a
  // call as one (op, args as JSON text) and resolves with its answer's text. Calls take that
  // path once a fetch call fails, or is refused because the host could not tell who sent it
  // (the request reached it without Origin and Referer), and keep it from then on.
  let sendAsMessage = null;
  let messagesOnly = false;
  function switchToMessages(op, argsText) {
    messagesOnly = true;
    return sendAsMessage(op, argsText);
  }

  // The answer's text: from its ticket when the host handed it over (written in ASCII, with
  // JSON escapes), else the response body.
  function answerText(response) {
    const ticket = response.ok ? response.headers.get('X-Kitbench-Answer-Ticket') : null;
    if (!ticket || !takeAnswer) return response.text();
    return new Promise((resolve, reject) => takeAnswer(ticket, resolve, reject));
  }

  // One call; its answer's JSON text, or a throw of the failure message. A large answer's text
  // holds the same value as the host's, not always in the same characters.
  async function invokeText(op, args) {
    if (typeof op !== 'string') throw 'operation name must be a string';
    const argsText = stringify(args === undefined ? {} : args);
    if (messagesOnly) return sendAsMessage(op, argsText);
    let response;
    try {
      response = await fetchOriginal(endpoint + encodeURIComponent(op), {
        method: 'POST',
        // The host answers only calls that carry the bridge header, which no form can set.
        headers: callHeaders,
        body: argsText,
        cache: 'no-store',
        referrerPolicy: 'same-origin',
      });
    } catch (error) {
      if (sendAsMessage) return switchToMessages(op, argsText);
      throw 'bridge call failed: ' + String(error);
    }
    if (sendAsMessage && response.status === 403 &&
        response.headers.get('X-Kitbench-Bridge-Fallback') === 'messages') {
      return switchToMessages(op, argsText);
    }
    const text = await answerText(response);
    if (!response.ok) throw text;
    return text;
  }

  async function invoke(op, args) {
    return parse(await invokeText(op, args));
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('handler must be a function');
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = (payload) => handler(payload);
    set.add(entry);
    return Promise.resolve(() => { set.delete(entry); });
  }

  const fixed = (value) => ({ value, writable: false, configurable: false, enumerable: false });

  function notify(set, payload) {
    for (const entry of Array.from(set)) {
      try { entry(payload); } catch (error) { console.error(error); }
    }
  }

/*EVENT_CHANNEL*/
  Object.defineProperty(window, '__KITBENCH__', fixed(Object.freeze({ invoke, invokeText, listen })));

  // Drag regions: a primary press moves the frameless window, a double click toggles maximise;
  // controls inside a region keep their own behaviour.
  const controls = 'button, input, textarea, select, option, a[href], label, [contenteditable=""], [contenteditable="true"]';
  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    const target = event.target instanceof Element ? event.target : null;
    if (!target || !target.closest('[data-drag-region]') || target.closest(controls)) return;
    if (event.detail === 2) {
      invoke('window.toggleMaximize').catch(() => {});
    } else if (event.detail === 1) {
      invoke('window.startDragging').catch(() => {});
    }
  }, true);

  // Links opened in a new window (target "_blank", or Ctrl/Shift held) go to the system's
  // handler, for these schemes only; the page itself does not navigate.
  const externalSchemes = ['http:', 'https:', 'mailto:', 'tel:'];
  document.addEventListener('click', (event) => {
    if (event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href, document.baseURI); } catch { return; }
    if (!externalSchemes.includes(url.protocol)) return;
    event.preventDefault();
    invoke('opener.openUrl', { url: url.href }).catch(() => {});
  });
})();
)JS";

// The host calls this function with the event's name and its payload as JSON text.
constexpr std::string_view kDeliverFunctionChannel = R"JS(  function deliver(event, payloadJson) {
    const set = listeners.get(event);
    if (!set || set.size === 0) return;
    notify(set, parse(payloadJson));
  }
  Object.defineProperty(window, '__KITBENCH_DELIVER__', fixed(deliver));
)JS";

// The host posts {event, payload}: the payload arrives as data, never as script. Calls sent as
// web messages ({kitbenchCall, op, args}) are answered with {kitbenchReply, status, body}, the
// body being what a fetch call's response would carry.
constexpr std::string_view kWebMessageChannel =
    R"JS(  const webview = window.chrome && window.chrome.webview;
  if (webview) {
    const post = webview.postMessage.bind(webview);
    const waiting = new Map();
    let lastCall = 0;
    sendAsMessage = (op, argsText) => new Promise((resolve, reject) => {
      const id = ++lastCall;
      waiting.set(id, { resolve, reject });
      try {
        post({ kitbenchCall: id, op, args: argsText });
      } catch (error) {
        waiting.delete(id);
        reject('bridge call failed: ' + String(error));
      }
    });
    webview.addEventListener('message', (message) => {
      const data = message.data;
      if (!data) return;
      if (typeof data.kitbenchReply === 'number') {
        const call = waiting.get(data.kitbenchReply);
        if (!call) return;
        waiting.delete(data.kitbenchReply);
        if (data.status === 200) call.resolve(String(data.body)); else call.reject(String(data.body));
        return;
      }
      if (typeof data.event !== 'string') return;
      const set = listeners.get(data.event);
      if (set) notify(set, data.payload);
    });
  }
)JS";

// The host's side of the deliver-function channel: the `typeof` test lets an event sent to a frame
// without the delivery function (a subframe, or before injection) pass silently instead of raising
// a page error.
constexpr std::string_view kDeliver =
    "if (typeof window.__KITBENCH_DELIVER__ === 'function') "
    "window.__KITBENCH_DELIVER__(event, payload);";

// Each marker occurs exactly once in the template, and only the first occurrence is replaced. A
// marker that is not found makes `find` return npos, and `std::string::replace` then throws
// `std::out_of_range`.
void replace(std::string& text, std::string_view marker, std::string_view by) {
  text.replace(text.find(marker), marker.size(), by);
}

}  // namespace

std::string bridge_script(std::string_view app_origin, EventChannel events) {
  std::string script(kBridge);
  // The page appends the URI-encoded operation name directly after this text, so the invoke path
  // must end exactly where the name begins.
  const std::string endpoint = std::string(app_origin) + std::string(kInvokePath);
  // The endpoint is spliced first, and as a JSON dump it can hold no raw newline. It therefore
  // cannot form a copy of the channel marker ahead of the real one, and a quote or backslash in
  // the origin cannot end the literal early.
  replace(script, kEndpointMarker, nlohmann::json(endpoint).dump());
  // Any value other than kDeliverFunction gets the web-message channel.
  replace(script, kEventChannelMarker,
          events == EventChannel::kDeliverFunction ? kDeliverFunctionChannel : kWebMessageChannel);
  return script;
}

// Only a body is returned: the host supplies it as a function whose parameters are named `event`
// and `payload`, passing the name and JSON text as arguments.
std::string_view event_delivery_function() {
  return kDeliver;
}

}  // namespace kitbench::bridge
