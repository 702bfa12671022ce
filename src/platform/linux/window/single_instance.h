#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace kitbench::host {

// One running copy of the app per user session, held as the app's unique name on the session
// bus (a GApplication, registered but not run: the caller keeps its own main loop). A later
// launch finds the name taken, asks the running copy to come forward and ends before it has
// read or written anything of the user's.
class SingleInstance {
 public:
  enum class Role {
    kFirst,      // this process holds the name; later launches reach `on_later_launch`
    kForwarded,  // a running copy holds it and has been asked to come forward: end now
    kNoAnswer,   // a running copy holds it but did not take the request (see problem())
    kUnchecked,  // there is no session bus: this copy runs without the check (see problem())
  };

  // `app_id` is the application id ("com.kitbench.app"); `on_later_launch` runs on the main
  // thread, from the caller's main loop, for each later launch while this copy holds the name,
  // with the launch's activation token (empty when it brought none).
  SingleInstance(std::string app_id, std::function<void(const std::string& token)> on_later_launch);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Claims the name, or forwards the launch to its holder with `token`, the activation token
  // (Wayland) or startup id (X11) the launcher gave this process, so the running copy may take
  // the focus. Call once.
  Role claim(const std::string& token = {});
  // The activation token the launcher handed this process: XDG_ACTIVATION_TOKEN (Wayland),
  // else DESKTOP_STARTUP_ID (X11); empty when there is none. Read it before GTK starts, which
  // takes these variables for its own window.
  static std::string launch_token();
  // Why the check could not be made (kUnchecked) or the running copy did not answer (kNoAnswer).
  const std::string& problem() const { return problem_; }

 private:
  enum class Forward { kDone, kHolderGone, kFailed };
  Forward forward_launch(GDBusConnection* bus, const std::string& token);
  void drop_application();
  static void on_activate(GApplication*, gpointer self);

  std::string app_id_;
  std::function<void(const std::string&)> on_later_launch_;
  GApplication* application_ = nullptr;
  std::string problem_;
};

}  // namespace kitbench::host
