#pragma once

#include <gtk/gtk.h>

#include "platform/linux/tray/tray_icon.h"

namespace kitbench::host {

// The tray icon as an XEmbed status icon (GtkStatusIcon) in the X screen's system tray: the
// left button's release toggles, the right button opens the menu. The icon appears as soon
// as a tray is running, also when the tray starts later than the application.
class XembedTray final : public TrayIcon {
 public:
  XembedTray(const TrayLook& look, TrayActions actions);
  ~XembedTray() override;
  XembedTray(const XembedTray&) = delete;
  XembedTray& operator=(const XembedTray&) = delete;

  void remove() override;
  bool shown() const override;
  void show_paused(bool paused) override;
  void show_text(const std::string& tooltip, const TrayLabels& labels) override;
  const char* kind() const override { return "XEmbed"; }

 private:
  static gboolean on_press(GObject*, GdkEventButton* event, gpointer self);
  static gboolean on_release(GObject*, GdkEventButton* event, gpointer self);
  static void on_popup(GObject*, guint button, guint time, gpointer self);

  TrayActions actions_;
  GObject* icon_ = nullptr;  // the GtkStatusIcon
  GtkWidget* menu_ = nullptr;
  GtkWidget* show_item_ = nullptr;
  GtkWidget* pause_item_ = nullptr;
  GtkWidget* quit_item_ = nullptr;
  std::string pause_label_;
  std::string resume_label_;
  bool paused_ = false;
};

}  // namespace kitbench::host
