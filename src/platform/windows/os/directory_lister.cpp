#include "core/os/directory_lister.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/scanner/find_data.h"
#include "core/text/utf16.h"
#include "platform/windows/os/win32_path.h"

namespace kitbench::scan {

namespace {

// Bytes asked of the system per listing call: as much as FindFirstFileExW's large fetch asks.
constexpr DWORD kListingBuffer = 64 * 1024;

}  // namespace

// The root's long path, and scratch space a walker thread reuses for every folder: the folder's
// path, the listing buffer (aligned as the records in it are), an entry's name as UTF-8.
struct DirectoryLister::State {
  std::wstring root;
  std::wstring path;
  std::vector<const Folder*> chain;
  std::unique_ptr<std::uint64_t[]> buffer =
      std::make_unique_for_overwrite<std::uint64_t[]>(kListingBuffer / sizeof(std::uint64_t));
  std::string name;

  // One record of the listing. It carries the entry's allocation beside its length, which the
  // find-data listing does not; for a reparse point its EA size field holds the reparse tag.
  void add_entry(const FILE_FULL_DIR_INFO& info, ListingSink& sink) {
    const wchar_t* const entry = info.FileName;
    const std::size_t length = info.FileNameLength / sizeof(wchar_t);
    if (entry[0] == L'.' && (length == 1 || (length == 2 && entry[1] == L'.'))) return;
    if (is_name_surrogate(info.FileAttributes, info.EaSize)) return;
    name.clear();
    append_utf16_as_utf8(entry, length, name);
    if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      sink.add_folder(name);
      return;
    }
    sink.add_file(name, static_cast<std::uint64_t>(info.EndOfFile.QuadPart),
                  static_cast<std::uint64_t>(info.AllocationSize.QuadPart),
                  file_time_to_unix_ms(static_cast<std::uint64_t>(info.LastWriteTime.QuadPart)));
  }
};

// Folder handles cannot open anything relative to them through this interface: every folder is
// opened by its path.
std::size_t DirectoryLister::handle_budget(std::size_t) {
  return 0;
}

void DirectoryLister::lower_thread_priority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

// Windows counts reads per process, not per thread; walks there list with all their threads.
std::optional<std::uint64_t> DirectoryLister::disk_reads_of_thread() {
  return std::nullopt;
}

// Another volume is reached only through a mount point, a junction, which no walk follows.
std::optional<std::uint64_t> DirectoryLister::file_system_of(FolderHandle) {
  return std::nullopt;
}

void DirectoryLister::close(FolderHandle handle) {
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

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
  state.path = state.root;
  for (auto it = state.chain.rbegin(); it != state.chain.rend(); ++it) {
    if (state.path.back() != L'\\') state.path.push_back(L'\\');
    append_utf8_as_utf16((*it)->name_view(), state.path);
  }
  // A drive's root is opened with its backslash, as "\\?\C:\".
  if (state.path.back() == L':') state.path.push_back(L'\\');
  const HANDLE handle = ::CreateFileW(state.path.c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // No access, vanished, or not a folder after all.
  if (handle == INVALID_HANDLE_VALUE) return kNoFolderHandle;
  return reinterpret_cast<FolderHandle>(handle);
}

void DirectoryLister::list(FolderHandle handle, ListingSink& sink) {
  State& state = *state_;
  const HANDLE folder = reinterpret_cast<HANDLE>(handle);
  auto* const buffer = reinterpret_cast<unsigned char*>(state.buffer.get());
  // ERROR_NO_MORE_FILES is the end; any other failure ends the listing too, since asking again
  // would fail the same way.
  while (::GetFileInformationByHandleEx(folder, FileFullDirectoryInfo, buffer, kListingBuffer)) {
    for (std::size_t at = 0;;) {
      if (sink.stopped()) return;
      const auto& info = *reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer + at);
      state.add_entry(info, sink);
      if (info.NextEntryOffset == 0) break;
      at += info.NextEntryOffset;
    }
    sink.report_files();
  }
}

}  // namespace kitbench::scan
