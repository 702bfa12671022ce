#include "core/os/directory_lister.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "core/scanner/find_data.h"
#include "core/text/utf16.h"
#include "platform/windows/os/win32_path.h"

namespace kitbench::scan {

namespace {

// Files between two reports to the counter. FindNextFileW hands out entries from a buffer it
// fills in large batches, which this side cannot see; this many keeps progress as lively as
// the Linux listing's batches do.
constexpr std::size_t kReportEvery = 1024;

HANDLE to_find_handle(FolderHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// The root's long path, and scratch space a walker thread reuses for every folder: the search
// path, the entry that FindFirstFileExW gave with its handle, and an entry's name as UTF-8.
struct DirectoryLister::State {
  std::wstring root;
  std::wstring search;
  std::vector<const Folder*> chain;
  WIN32_FIND_DATAW data;
  bool has_first = false;
  std::string name;

  void add_entry(ListingSink& sink) {
    const wchar_t* const entry = data.cFileName;
    if (entry[0] == L'.' && (entry[1] == L'\0' || (entry[1] == L'.' && entry[2] == L'\0'))) return;
    if (is_name_surrogate(data.dwFileAttributes, data.dwReserved0)) return;
    name.clear();
    append_utf16_as_utf8(entry, std::wcslen(entry), name);
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      sink.add_folder(name);
      return;
    }
    sink.add_file(name, join_halves(data.nFileSizeHigh, data.nFileSizeLow),
                  file_time_to_unix_ms(join_halves(data.ftLastWriteTime.dwHighDateTime,
                                                   data.ftLastWriteTime.dwLowDateTime)));
  }
};

// Find handles cannot open anything relative to them: every folder is listed by its path.
std::size_t DirectoryLister::handle_budget(std::size_t) {
  return 0;
}

void DirectoryLister::lower_thread_priority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

// Another volume is reached only through a mount point, a junction, which no walk follows.
std::optional<std::uint64_t> DirectoryLister::file_system_of(FolderHandle) {
  return std::nullopt;
}

void DirectoryLister::close(FolderHandle handle) {
  ::FindClose(to_find_handle(handle));
}

// Each entry's attributes come with the listing itself; there are no reads to queue.
DirectoryLister::DirectoryLister(const std::string& root) : state_(std::make_unique<State>()) {
  state_->root = win32::long_path_from_utf8(root);
}

DirectoryLister::~DirectoryLister() = default;

// The folder's path is the root's joined with the names of the folders down to it, as they were
// listed; a name that did not convert to UTF-8 cleanly does not lead back to its folder, which
// then stays empty. Links inside the tree are never listed, so the path passes through none,
// except when one replaces a listed folder before it is opened.
FolderHandle DirectoryLister::open(const Folder& folder, FolderHandle) {
  State& state = *state_;
  if (state.root.empty()) return kNoFolderHandle;
  state.chain.clear();
  for (const Folder* f = &folder; f->parent != nullptr; f = f->parent) state.chain.push_back(f);
  state.search = state.root;
  for (auto it = state.chain.rbegin(); it != state.chain.rend(); ++it) {
    if (state.search.back() != L'\\') state.search.push_back(L'\\');
    append_utf8_as_utf16((*it)->name_view(), state.search);
  }
  if (state.search.back() != L'\\') state.search.push_back(L'\\');
  state.search.push_back(L'*');
  const HANDLE find = ::FindFirstFileExW(state.search.c_str(), FindExInfoBasic, &state.data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  // No access, vanished, or (a drive's root has no "." entry) nothing in it at all.
  if (find == INVALID_HANDLE_VALUE) return kNoFolderHandle;
  state.has_first = true;
  return reinterpret_cast<FolderHandle>(find);
}

void DirectoryLister::list(FolderHandle handle, ListingSink& sink) {
  State& state = *state_;
  if (!std::exchange(state.has_first, false)) return;
  const HANDLE find = to_find_handle(handle);
  std::size_t since_report = 0;
  do {
    if (sink.stopped()) return;
    state.add_entry(sink);
    if (++since_report == kReportEvery) {
      sink.report_files();
      since_report = 0;
    }
    // ERROR_NO_MORE_FILES is the end; any other failure ends the listing too, since asking
    // again would fail the same way.
  } while (::FindNextFileW(find, &state.data));
}

}  // namespace kitbench::scan
