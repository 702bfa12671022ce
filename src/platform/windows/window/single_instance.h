#pragma once

#include <windows.h>

#include <string>

namespace kitbench::host {

// One copy per user session: the first launch holds a named mutex; a later one finds the first
// one's main window, asks it to come forward and ends.
class SingleInstance {
 public:
  enum class Role {
    kFirst,      // this process runs the application
    kForwarded,  // the running copy was asked to come forward; this one ends
    kNoAnswer,   // another copy holds the mutex but shows no window to forward to
  };

  explicit SingleInstance(const wchar_t* identifier);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Role claim();

  // The message a later launch sends the main window; the window answers by coming forward.
  static UINT later_launch_message();

 private:
  std::wstring mutex_name_;
  HANDLE mutex_ = nullptr;
};

}  // namespace kitbench::host
