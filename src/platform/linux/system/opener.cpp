/*
 * Opens addresses and reveals files through GIO and the session D-Bus, answering each request
 * through its done callback. open_url checks the address with bridge::is_openable_url before
 * launching the default handler. reveal_item asks the FileManager1 service to show the item, and
 * opens the containing folder instead when there is no bus or the call fails. Each asynchronous
 * step carries a heap OpenRequest as user data. The last callback to run takes that request and
 * frees it.
 */
#include "platform/linux/system/opener.h"

#include <gio/gio.h>

#include <memory>
#include <string>

#include "bridge/url_policy.h"

namespace kitbench::host {

namespace {

struct OpenRequest {
  // The address for open_url, or the file path for reveal_item.
  std::string uri;
  OpenDone done;
};

void launch_uri(const std::string& uri, OpenDone done) {
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Takes ownership here, so the request is freed on success and on failure alike.
        std::unique_ptr<OpenRequest> request(static_cast<OpenRequest*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          request->done(std::nullopt);
        } else {
          request->done(std::string("cannot open ") + request->uri + ": " + error->message);
          g_error_free(error);
        }
      },
      new OpenRequest{uri, std::move(done)});
}

std::string folder_uri_of(const std::string& path) {
  gchar* folder = g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) ? g_strdup(path.c_str())
                                                                : g_path_get_dirname(path.c_str());
  gchar* uri = g_filename_to_uri(folder, nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  g_free(folder);
  return text;
}

}  // namespace

void open_url(const std::string& url, OpenDone done) {
  if (!bridge::is_openable_url(url)) {
    done(std::string(bridge::kUrlRefused));
    return;
  }
  launch_uri(url, std::move(done));
}

void reveal_item(const std::string& path, OpenDone done) {
  // An empty or missing path is answered at once, with no bus traffic.
  if (path.empty() || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    done("cannot reveal " + path + ": no such file or folder");
    return;
  }
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* request = static_cast<OpenRequest*>(data);
        GDBusConnection* bus = g_bus_get_finish(result, nullptr);
        if (!bus) {
          // Without a session bus, no later callback will run, so done is handed on and the
          // request freed here.
          launch_uri(folder_uri_of(request->uri), std::move(request->done));
          delete request;
          return;
        }
        GFile* file = g_file_new_for_path(request->uri.c_str());
        gchar* uri = g_file_get_uri(file);
        g_object_unref(file);
        // ShowItems takes an array of URIs and a startup id, here empty; the pending request is
        // passed on to the reply callback.
        const gchar* uris[] = {uri, nullptr};
        g_dbus_connection_call(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* source, GAsyncResult* call, gpointer pending) {
              std::unique_ptr<OpenRequest> item(static_cast<OpenRequest*>(pending));
              GVariant* reply =
                  g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), call, nullptr);
              if (reply) {
                g_variant_unref(reply);
                item->done(std::nullopt);
              } else {
                // No file manager offers the interface: open the containing folder instead.
                launch_uri(folder_uri_of(item->uri), std::move(item->done));
              }
            },
            request);
        // The uri string was copied into the message, so it can be freed right after the call is
        // sent.
        g_free(uri);
        g_object_unref(bus);
      },
      new OpenRequest{path, std::move(done)});
}

}  // namespace kitbench::host
