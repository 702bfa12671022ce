/*
 * Native GTK dialogs for the web view and the shell: the page's alert and confirm become message
 * boxes, folder picking and saving go through GtkFileChooserNative, and notices and errors are
 * message boxes too. Every box is built by message_box. The two choosers share run_chooser, which
 * keeps the caller's callback on the chooser object and hands it the answer when the chooser
 * responds. Only show_error_and_wait blocks, in a nested main loop; the others return at once and
 * answer through signals.
 */
#include "platform/linux/system/dialogs.h"

#include "app/host_texts.h"

namespace kitbench::host {

namespace {

GtkWidget* message_box(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                       const std::string& title, const std::string& text) {
  // The text goes in as an argument to "%s", so a percent sign in it is shown, not read as a
  // format. The box is destroyed along with its parent.
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, type, buttons,
                                          "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  return box;
}

void on_script_box_response(GtkDialog* box, gint response, gpointer data) {
  auto* dialog = static_cast<WebKitScriptDialog*>(data);
  // Any answer but OK, including closing the box by Escape or the title bar, confirms false.
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
  }
  // Closing lets the page's script go on; the unref drops the reference taken when the box was
  // shown.
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
  gtk_widget_destroy(GTK_WIDGET(box));
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  // FALSE leaves prompts and the other kinds to WebKit's own handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  auto* parent = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  GtkWidget* box = message_box(parent, confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                               confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK,
                               gtk_window_get_title(parent) ? gtk_window_get_title(parent) : "",
                               webkit_script_dialog_get_message(dialog));
  gtk_window_set_modal(GTK_WINDOW(box), TRUE);
  // The extra reference keeps the dialog alive after this handler returns TRUE, until the box's
  // response.
  g_signal_connect(box, "response", G_CALLBACK(on_script_box_response),
                   webkit_script_dialog_ref(dialog));
  gtk_widget_show(box);
  return TRUE;
}

// The folder in the file name encoding where the picker opens: `start` when it names an existing
// folder by an absolute path, else the home folder. Without one GTK opens on its list of recent
// files, where Open stays disabled until the user has gone to a folder.
std::string opening_folder(const std::string& start) {
  if (!start.empty() && g_path_is_absolute(start.c_str())) {
    // Converted to the file name encoding before the test; a name that cannot convert falls back
    // to home.
    if (gchar* name = g_filename_from_utf8(start.c_str(), -1, nullptr, nullptr, nullptr)) {
      std::string folder(name);
      g_free(name);
      if (g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) return folder;
    }
  }
  return g_get_home_dir();
}

}  // namespace

void use_native_script_dialogs(WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

namespace {

// Shows `chooser` and hands the file it answers (nullopt when cancelled) to `done`.
void run_chooser(GtkFileChooserNative* chooser,
                 std::function<void(std::optional<std::string>)> done) {
  // The callback lives on the heap, owned by the chooser's data, and is deleted when the chooser
  // is finalised.
  auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
  g_object_set_data_full(G_OBJECT(chooser), "kitbench-done", callback, [](gpointer data) {
    delete static_cast<std::function<void(std::optional<std::string>)>*>(data);
  });
  g_signal_connect(chooser, "response",
                   G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer) {
                     std::optional<std::string> folder;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                         folder = name;
                         g_free(name);
                       }
                     }
                     // The callback is called before the unref below, which frees the chooser and
                     // with it the callback.
                     auto* finish = static_cast<std::function<void(std::optional<std::string>)>*>(
                         g_object_get_data(G_OBJECT(dialog), "kitbench-done"));
                     (*finish)(std::move(folder));
                     // Drops the reference from gtk_file_chooser_native_new.
                     g_object_unref(dialog);
                   }),
                   nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void pick_folder(GtkWindow* parent, const std::string& start_folder,
                 std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(app::host_texts().pick_folder_title, parent,
                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser),
                                      opening_folder(start_folder).c_str());
  run_chooser(chooser, std::move(done));
}

void save_file(GtkWindow* parent, const std::string& suggested_name,
               std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      app::host_texts().export_scan_title, parent, GTK_FILE_CHOOSER_ACTION_SAVE,
      app::host_texts().save_button, app::host_texts().cancel_button);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // GTK asks before the chosen name replaces an existing file.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), g_get_home_dir());
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested_name.c_str());
  run_chooser(chooser, std::move(done));
}

void show_notice(GtkWindow* parent, const std::string& title, const std::string& text) {
  GtkWidget* box = message_box(parent, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, title, text);
  // The box destroys itself on any response.
  g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(box);
}

void show_error_and_wait(GtkWindow* parent, const std::string& title, const std::string& text) {
  GtkWidget* box = message_box(parent, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, title, text);
  // Runs a nested main loop until the user answers.
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

}  // namespace kitbench::host
