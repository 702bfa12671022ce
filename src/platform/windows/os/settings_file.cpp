#include "core/os/settings_file.h"

#include <windows.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/os/os_error.h"
#include "core/settings/temporary_name.h"
#include "platform/windows/os/wide_text.h"
#include "platform/windows/os/win32_path.h"

namespace kitbench {

namespace {

namespace fs = std::filesystem;
using win32::FileHandle;
using win32::narrow;
using win32::wide;

// A temporary is stale only once older than this, as on Linux: a save lives a moment.
constexpr ULONGLONG kStaleAfterSeconds = 30;
// Another program (a virus scanner, a backup or search indexer) may hold the file open for a
// moment without sharing it; the replacement is tried again this often before it fails.
constexpr int kSharingRetries = 10;
constexpr DWORD kSharingRetryDelayMs = 50;

// ReadFile and WriteFile move at most this much per call.
constexpr DWORD kChunk = 1 << 20;

DWORD write_all(HANDLE file, std::string_view bytes) {
  for (std::size_t written = 0; written < bytes.size();) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, kChunk));
    DWORD done = 0;
    if (!::WriteFile(file, bytes.data() + written, want, &done, nullptr)) return ::GetLastError();
    written += done;
  }
  return 0;
}

bool is_old_enough(const FILETIME& written) {
  FILETIME now_time;
  ::GetSystemTimeAsFileTime(&now_time);
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  constexpr ULONGLONG kTicksPerSecond = 10'000'000;  // FILETIME counts 100 ns steps
  return ticks(now_time) >= ticks(written) + kStaleAfterSeconds * kTicksPerSecond;
}

// Removes the temporaries that interrupted saves left beside `target`: plain files of our naming
// that nobody holds open. A save creates its temporary already held without sharing, so asking
// to open it for deletion without sharing fails there, and the file stays.
void remove_stale_temporaries(const std::wstring& target) {
  const std::size_t cut = target.rfind(L'\\');
  if (cut == std::wstring::npos) return;
  const std::wstring folder = target.substr(0, cut + 1);
  const std::wstring base = target.substr(cut + 1);
  WIN32_FIND_DATAW data;
  const std::wstring pattern = target + wide(kTemporaryInfix) + L"*" + wide(kTemporarySuffix);
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !is_temporary_name(narrow(data.cFileName), narrow(base)) ||
        !is_old_enough(data.ftLastWriteTime)) {
      continue;
    }
    // The file goes when this handle closes; a link put there since the listing is removed
    // itself, never what it leads to.
    FileHandle stale(
        ::CreateFileW((folder + data.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
}

std::wstring random_letters() {
  static constexpr wchar_t kLetters[] =
      L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random(std::random_device{}() ^ ::GetTickCount64() ^
                                      (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32));
  std::wstring letters(kTemporaryRandomLength, L'0');
  for (wchar_t& c : letters) c = kLetters[random() % (sizeof kLetters / sizeof kLetters[0] - 1)];
  return letters;
}

// Creates a sibling temporary of `target` that nobody else may open, writes `bytes` to it and
// flushes it to the disk. `temporary` is its name once created (for the caller to remove on
// failure) and stays empty when no temporary can be made there.
DWORD write_temporary(const std::wstring& target, std::string_view bytes, std::wstring& temporary) {
  FileHandle file;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    const std::wstring name =
        target + wide(kTemporaryInfix) + random_letters() + wide(kTemporarySuffix);
    file = FileHandle(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      temporary = name;
    } else if (::GetLastError() != ERROR_FILE_EXISTS) {
      return ::GetLastError();
    }
  }
  if (!file) return ERROR_FILE_EXISTS;
  if (const DWORD code = write_all(file.get(), bytes)) return code;
  if (!::FlushFileBuffers(file.get())) return ::GetLastError();
  return file.close();
}

bool is_sharing_violation(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// Puts the flushed temporary in the target's place: ReplaceFileW over an existing file, which
// keeps the file's attributes and security, else a move that returns only once it is on the
// disk.
DWORD put_in_place(const std::wstring& temporary, const std::wstring& target, bool exists) {
  for (int attempt = 0;; ++attempt) {
    DWORD code = 0;
    if (exists) {
      if (!::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        code = ::GetLastError();
      }
      // Without a backup name, this failure has already removed the target and left the new
      // content under the temporary's name; and a target that vanished meanwhile has no
      // content to keep. Either way a move finishes the job.
      if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT || code == ERROR_FILE_NOT_FOUND) {
        exists = false;
        continue;
      }
    } else if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      code = ::GetLastError();
    }
    if (code == 0 || !is_sharing_violation(code) || attempt == kSharingRetries) return code;
    ::Sleep(kSharingRetryDelayMs);
  }
}

// The plain truncate-and-write, for a folder where no sibling file can be created.
DWORD write_in_place(const std::wstring& target, std::string_view bytes) {
  FileHandle file(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return ::GetLastError();
  if (const DWORD code = write_all(file.get(), bytes)) return code;
  if (!::SetEndOfFile(file.get()) || !::FlushFileBuffers(file.get())) return ::GetLastError();
  return file.close();
}

}  // namespace

MaybeError create_folders(const fs::path& path) {
  std::wstring full = win32::long_path(path);
  if (full.empty()) return os_error_text(static_cast<int>(::GetLastError()));
  const std::size_t root = win32::volume_root_length(full);
  while (full.size() > root && full.back() == L'\\') full.pop_back();
  // Up to the nearest folder that exists, then the missing ones downwards.
  std::vector<std::size_t> missing;
  for (std::size_t end = full.size(); end > root;) {
    const DWORD attributes = ::GetFileAttributesW(full.substr(0, end).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) break;
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      return os_error_text(static_cast<int>(code));
    }
    missing.push_back(end);
    const std::size_t cut = full.rfind(L'\\', end - 1);
    if (cut == std::wstring::npos || cut < root) break;
    end = cut;
  }
  if (missing.empty() && (::GetFileAttributesW(full.c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // Something that is not a folder is in the way; the system says so.
    missing.push_back(full.size());
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!::CreateDirectoryW(full.substr(0, *it).c_str(), nullptr)) {
      const DWORD code = ::GetLastError();
      const bool made_meanwhile =
          code == ERROR_ALREADY_EXISTS &&
          (::GetFileAttributesW(full.substr(0, *it).c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (!made_meanwhile) return os_error_text(static_cast<int>(code));
    }
  }
  return std::nullopt;
}

std::optional<std::string> read_regular_file(const fs::path& path, std::uintmax_t max_bytes) {
  const std::wstring full = win32::long_path(path);
  if (full.empty()) return std::nullopt;
  const FileHandle file(::CreateFileW(full.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Folders do not open this way; pipes and devices are no files on a disk.
  LARGE_INTEGER size{};
  if (!file || ::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.get(), &size) ||
      size.QuadPart < 0 || static_cast<std::uintmax_t>(size.QuadPart) > max_bytes) {
    return std::nullopt;
  }
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      return std::nullopt;
    }
    if (n == 0) return bytes;
    if (bytes.size() + n > max_bytes) return std::nullopt;  // it grew
    bytes.append(buffer.data(), n);
  }
}

MaybeError replace_file(const fs::path& path, std::string_view bytes) {
  const std::wstring target = win32::long_path(path);
  if (target.empty()) return os_error_text(static_cast<int>(::GetLastError()));
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    return os_error_text(static_cast<int>(::GetLastError()));
  }
  // Only a file we may write is replaced: the system refuses to open a folder or a read-only
  // file for writing, and it is refused here before anything is written beside it, since the
  // replacement would otherwise go ahead regardless for some of them.
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    return os_error_text(ERROR_ACCESS_DENIED);
  }
  remove_stale_temporaries(target);
  std::wstring temporary;
  DWORD code = write_temporary(target, bytes, temporary);
  if (code == 0) code = put_in_place(temporary, target, exists);
  if (code != 0 && !temporary.empty()) ::DeleteFileW(temporary.c_str());
  if (code != 0 && temporary.empty()) code = write_in_place(target, bytes);
  if (code != 0) return os_error_text(static_cast<int>(code));
  return std::nullopt;
}

}  // namespace kitbench
