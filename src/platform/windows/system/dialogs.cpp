/*
 * Shows the system's folder picker, save dialog and message box for the host. Both file dialogs
 * take the same steps: enter a single-threaded COM apartment, create the dialog, add options to
 * its defaults, hand it to shown_choice, release every interface, then leave the apartment. A
 * FolderChoice with neither field set means the user cancelled.
 */
#include "platform/windows/system/dialogs.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "app/host_texts.h"
#include "core/os/os_error.h"
#include "platform/windows/os/wide_text.h"

namespace kitbench::host {

using win32::narrow;
using win32::wide;

namespace {

// Holds a COM interface filled through `&pointer` and releases it when it goes; it has no copy
// rules, so each one stays in its own scope.
template <typename T>
struct ComPtr {
  T* pointer = nullptr;
  ~ComPtr() {
    if (pointer) pointer->Release();
  }
  T* operator->() const { return pointer; }
};

std::string hresult_text(HRESULT result) {
  return os_error_text(static_cast<int>(HRESULT_CODE(result)));
}

// Shows a prepared file dialog and reads the path chosen: none and no error when cancelled.
FolderChoice shown_choice(IFileDialog* dialog, HWND owner, const char* cannot_show,
                          const char* not_on_disk) {
  FolderChoice choice;
  const HRESULT result = dialog->Show(owner);
  // Cancelling leaves both `folder` and `error` empty.
  if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return choice;
  if (FAILED(result)) {
    // The caller's prefix ends in ": ", so the system text follows it directly.
    choice.error = cannot_show + hresult_text(result);
    return choice;
  }
  ComPtr<IShellItem> item;
  PWSTR path = nullptr;
  // An item with no file-system path, such as a virtual folder, fails GetDisplayName and gives the
  // not-on-disk error.
  if (SUCCEEDED(dialog->GetResult(&item.pointer)) &&
      SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
    choice.folder = narrow(path);
    // GetDisplayName allocates with the COM task allocator, so the text is freed only after it is
    // converted.
    CoTaskMemFree(path);
  } else {
    choice.error = std::string(not_on_disk);
  }
  return choice;
}

}  // namespace

FolderChoice pick_folder(HWND owner, const std::string& start_folder) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // Only a successful CoInitializeEx, S_FALSE included, is matched by CoUninitialize; a thread
  // already in another apartment mode fails here and is left as it was.
  const bool uninit = SUCCEEDED(init);
  FolderChoice choice;
  {
    ComPtr<IFileOpenDialog> dialog;
    HRESULT result = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&dialog.pointer));
    if (FAILED(result)) {
      choice.error = "cannot show the folder picker: " + hresult_text(result);
    } else {
      FILEOPENDIALOGOPTIONS options = 0;
      // The dialog's own options are kept and the picker's added to them.
      dialog->GetOptions(&options);
      dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
      ComPtr<IShellItem> documents;
      if (SUCCEEDED(SHGetKnownFolderItem(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr,
                                         IID_PPV_ARGS(&documents.pointer)))) {
        // The default folder is used only when the system remembers no earlier choice for this
        // program.
        dialog->SetDefaultFolder(documents.pointer);
      }
      // A start folder that is missing or unusable is no error: the picker opens elsewhere.
      ComPtr<IShellItem> start;
      if (!start_folder.empty() &&
          SUCCEEDED(SHCreateItemFromParsingName(wide(start_folder).c_str(), nullptr,
                                                IID_PPV_ARGS(&start.pointer)))) {
        SFGAOF attributes = 0;
        // Only a folder on disk is set; a file or a virtual item is skipped without error.
        if (SUCCEEDED(start->GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSTEM, &attributes)) &&
            (attributes & SFGAO_FOLDER) && (attributes & SFGAO_FILESYSTEM)) {
          // SetFolder wins over the remembered folder and the default.
          dialog->SetFolder(start.pointer);
        }
      }
      choice = shown_choice(dialog.pointer, owner, "cannot show the folder picker: ",
                            "the chosen item is not a folder on disk");
    }
  }
  if (uninit) CoUninitialize();
  return choice;
}

FolderChoice save_file(HWND owner, const std::string& suggested_name) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const bool uninit = SUCCEEDED(init);
  FolderChoice choice;
  {
    ComPtr<IFileSaveDialog> dialog;
    HRESULT result = CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&dialog.pointer));
    if (FAILED(result)) {
      choice.error = "cannot show the save dialog: " + hresult_text(result);
    } else {
      FILEOPENDIALOGOPTIONS options = 0;
      dialog->GetOptions(&options);
      // FOS_OVERWRITEPROMPT has the dialog ask before an existing file is chosen.
      dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_OVERWRITEPROMPT);
      dialog->SetTitle(wide(app::host_texts().export_scan_title).c_str());
      dialog->SetFileName(wide(suggested_name).c_str());
      choice =
          shown_choice(dialog.pointer, owner,
                       "cannot show the save dialog: ", "the chosen item is not a file on disk");
    }
  }
  if (uninit) CoUninitialize();
  return choice;
}

void show_message(HWND owner, const std::string& title, const std::string& text, UINT icon) {
  // `icon` is one of the MB_ICON flags, added to the single OK button.
  MessageBoxW(owner, wide(text).c_str(), wide(title).c_str(), MB_OK | icon);
}

}  // namespace kitbench::host
