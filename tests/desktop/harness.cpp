// Desktop test harness: the real application with a control channel on stdin/stdout.
// Each input line is a JSON request; each answer is a JSON line carrying the request's id,
// {"id":..,"ok":true,"value":..} or {"id":..,"ok":false,"error":".."}. Unsolicited lines announce
// what happened ({"event": "window-created"}, "load-finished"). The Windows harness speaks the
// same channel; the tests' client of both is tests/kit/protocol.py.
//
//   {"id":1,"cmd":"eval","script":"return document.title"}  -> {"id":1,"ok":true,"value":...}
//   {"id":2,"cmd":"release-setup"}     runs the set-up sequence held back by --hold-setup
//   {"id":3,"cmd":"emit","event":"e","payload":"<json>"}   pushes an event through the event sink
//   {"id":4,"cmd":"resize","width":w,"height":h}           asks the window for a new size
//   {"id":5,"cmd":"uri"}                                   the address the view shows
//   {"id":6,"cmd":"choose-folder","path":"/a/b"}  answers the open folder picker with a folder,
//       as going there and pressing its Open button does; the UTF-8 path is put into the file
//       name encoding (G_FILENAME_ENCODING) the way the picker's location entry does it
//   {"id":7,"cmd":"folder-picker"}  the open folder picker as the user sees it: {"folder": the
//       folder it shows, or null while it shows none (its list of recent files), "accept" and
//       "cancel": the labels of its two buttons}; null when no picker is open
//   {"id":8,"cmd":"popup-menu"}  the menu popped up on screen (the web view's context menu) as
//       a list of its items: {"label": text, "enabled": bool}, or "-" for a separator; null when
//       no menu is open
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/application.h"
#include "platform/linux/app/desktop_host.h"
#include "platform/linux/webview/page_event_sink.h"

namespace {

using nlohmann::json;

struct Harness {
  kitbench::host::MainWindow* window = nullptr;
  std::unique_ptr<kitbench::host::PageEventSink> events;
  std::function<void()> held_setup;
};

Harness harness;

void send(const json& line) {
  std::cout << line.dump() << std::endl;  // one flushed line per message
}

void answer(const json& id, bool ok, json value) {
  json line{{"id", id}, {"ok", ok}};
  line[ok ? "value" : "error"] = std::move(value);
  send(line);
}

void evaluate(const json& id, const std::string& script) {
  auto* pending = new json(id);
  webkit_web_view_call_async_javascript_function(
      harness.window->view(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<json> request_id(static_cast<json*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          answer(*request_id, false, error ? error->message : "evaluation failed");
          g_clear_error(&error);
          return;
        }
        json decoded = nullptr;
        if (!jsc_value_is_undefined(value)) {
          gchar* text = jsc_value_to_json(value, 0);
          if (text) decoded = json::parse(text, nullptr, false);
          g_free(text);
        }
        g_object_unref(value);
        answer(*request_id, true, std::move(decoded));
      },
      pending);
}

// The folder picker on screen (the dialog behind GtkFileChooserNative), or null.
GtkWidget* open_folder_picker() {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* item = toplevels; item; item = item->next) {
    auto* widget = GTK_WIDGET(item->data);
    if (GTK_IS_FILE_CHOOSER(widget) && GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget))
      found = widget;
  }
  g_list_free(toplevels);
  return found;
}

struct FolderChoice {
  json id;
  GtkWidget* picker;  // holds a reference
  GFile* folder;
};

// The picker takes a new folder in asynchronously: Open is pressed once it shows that folder.
gboolean press_open_when_shown(gpointer data) {
  auto* choice = static_cast<FolderChoice*>(data);
  if (!gtk_widget_get_visible(choice->picker)) {
    answer(choice->id, false, "the folder picker closed before it showed the folder");
  } else {
    GFile* current = gtk_file_chooser_get_current_folder_file(GTK_FILE_CHOOSER(choice->picker));
    const bool shown = current && g_file_equal(current, choice->folder);
    if (current) g_object_unref(current);
    if (!shown) return G_SOURCE_CONTINUE;
    gtk_dialog_response(GTK_DIALOG(choice->picker), GTK_RESPONSE_ACCEPT);
    answer(choice->id, true, nullptr);
  }
  g_object_unref(choice->picker);
  g_object_unref(choice->folder);
  delete choice;
  return G_SOURCE_REMOVE;
}

void choose_folder(const json& id, const std::string& path) {
  GtkWidget* picker = open_folder_picker();
  if (!picker) {
    answer(id, false, "no folder picker is open");
    return;
  }
  gchar* name = g_filename_from_utf8(path.c_str(), -1, nullptr, nullptr, nullptr);
  if (!name) {
    answer(id, false, "the path has no form in the file name encoding: " + path);
    return;
  }
  GFile* folder = g_file_new_for_path(name);
  g_free(name);
  gtk_file_chooser_set_current_folder_file(GTK_FILE_CHOOSER(picker), folder, nullptr);
  g_timeout_add(50, press_open_when_shown,
                new FolderChoice{id, GTK_WIDGET(g_object_ref(picker)), folder});
}

json button_label(GtkWidget* picker, GtkResponseType response) {
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(picker), response);
  const char* label = GTK_IS_BUTTON(button) ? gtk_button_get_label(GTK_BUTTON(button)) : nullptr;
  return label ? json(label) : json();
}

json folder_picker_state() {
  GtkWidget* picker = open_folder_picker();
  if (!picker) return nullptr;
  json folder;
  if (gchar* name = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(picker))) {
    gchar* text = g_filename_display_name(name);
    folder = text;
    g_free(text);
    g_free(name);
  }
  return {{"folder", folder},
          {"accept", button_label(picker, GTK_RESPONSE_ACCEPT)},
          {"cancel", button_label(picker, GTK_RESPONSE_CANCEL)}};
}

json popup_menu_items() {
  GList* toplevels = gtk_window_list_toplevels();
  json items;
  for (GList* item = toplevels; item; item = item->next) {
    auto* window = GTK_WIDGET(item->data);
    GtkWidget* child = GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
    if (!gtk_widget_get_visible(window) || !child || !GTK_IS_MENU(child)) continue;
    items = json::array();
    GList* entries = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* entry = entries; entry; entry = entry->next) {
      auto* widget = GTK_WIDGET(entry->data);
      if (!gtk_widget_get_visible(widget)) continue;
      if (GTK_IS_SEPARATOR_MENU_ITEM(widget)) {
        items.push_back("-");
      } else if (GTK_IS_MENU_ITEM(widget)) {
        const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
        items.push_back({{"label", label ? label : ""},
                         {"enabled", static_cast<bool>(gtk_widget_is_sensitive(widget))}});
      }
    }
    g_list_free(entries);
  }
  g_list_free(toplevels);
  return items;
}

void handle(const json& request) {
  const json id = request.value("id", json());
  const std::string cmd = request.value("cmd", "");
  if (!harness.window) {
    answer(id, false, "the window does not exist yet");
  } else if (cmd == "eval") {
    evaluate(id, request.value("script", ""));
  } else if (cmd == "release-setup") {
    if (auto setup = std::exchange(harness.held_setup, nullptr)) setup();
    answer(id, true, nullptr);
  } else if (cmd == "emit") {
    harness.events->emit(request.value("event", ""), request.value("payload", "null"));
    answer(id, true, nullptr);
  } else if (cmd == "resize") {
    gtk_window_resize(harness.window->window(), request.value("width", 1),
                      request.value("height", 1));
    answer(id, true, nullptr);
  } else if (cmd == "choose-folder") {
    choose_folder(id, request.value("path", ""));
  } else if (cmd == "popup-menu") {
    answer(id, true, popup_menu_items());
  } else if (cmd == "folder-picker") {
    answer(id, true, folder_picker_state());
  } else if (cmd == "uri") {
    const char* uri = webkit_web_view_get_uri(harness.window->view());
    answer(id, true, uri ? json(uri) : json());
  } else {
    answer(id, false, "unknown command " + cmd);
  }
}

gboolean on_stdin(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) return G_SOURCE_REMOVE;
  if (line) {
    const auto request = json::parse(std::string_view(line, length), nullptr, false);
    g_free(line);
    if (request.is_object()) {
      handle(request);
    } else {
      send({{"error", "not a JSON object"}});
    }
  }
  return G_SOURCE_CONTINUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(view);
  send({{"event", "load-finished"}, {"uri", uri ? uri : ""}});
}

}  // namespace

int main(int argc, char** argv) {
  bool hold_setup = false;
  for (int i = 1; i < argc; ++i)
    hold_setup = hold_setup || std::string_view(argv[i]) == "--hold-setup";

  kitbench::host::DesktopHost host;
  kitbench::app::AppHooks hooks;
  hooks.on_window_created = [&host] {
    kitbench::host::MainWindow& window = *host.main_window();
    harness.window = &window;
    harness.events = std::make_unique<kitbench::host::PageEventSink>(window.view());
    g_signal_connect(window.view(), "load-changed", G_CALLBACK(on_load_changed), nullptr);
    GIOChannel* channel = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_stdin, nullptr);
    g_io_channel_unref(channel);
    send({{"event", "window-created"}});
  };
  if (hold_setup) {
    hooks.defer_setup = [](std::function<void()> setup) { harness.held_setup = std::move(setup); };
  }
  const int status = kitbench::app::run_application(host, hooks);
  harness.events.reset();
  return status;
}
