#include "core/os/trash.h"

#include <windows.h>
// After windows.h.
#include <shellapi.h>
#include <shobjidl.h>

#include <string>

#include "core/os/os_error.h"
#include "core/text/utf16.h"

namespace kitbench {
namespace {

// Lets the shell delete only what it puts in the Recycle Bin. An item it would destroy instead
// (a volume without a bin, an item too big for it) comes without the recycle flag; refusing it
// aborts the whole operation, so nothing is ever deleted for good.
class RecycleOnly final : public IFileOperationProgressSink {
 public:
  bool refused = false;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IFileOperationProgressSink) {
      *out = static_cast<IFileOperationProgressSink*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the caller's stack, past the operation that holds it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem*) override {
    if ((flags & TSF_DELETE_RECYCLE_IF_POSSIBLE) != 0) return S_OK;
    refused = true;
    return E_ABORT;
  }

  HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT,
                                           IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                         IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                         IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT, IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT,
                                        IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }
};

// Releases a COM interface when it goes.
template <typename T>
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (p_ != nullptr) p_->Release();
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  void** out() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

// The system's words for a failed call.
std::string failure_text(HRESULT result) {
  if (HRESULT_FACILITY(result) == FACILITY_WIN32) return os_error_text(HRESULT_CODE(result));
  return os_error_text(static_cast<int>(result));
}

MaybeError recycle(const std::wstring& path) {
  Held<IShellItem> item;
  HRESULT result = ::SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem, item.out());
  if (FAILED(result)) return failure_text(result);
  Held<IFileOperation> operation;
  result = ::CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_IFileOperation,
                              operation.out());
  if (FAILED(result)) return failure_text(result);
  // To the Recycle Bin, undo allowed, and no window of the shell's own: the page asked already.
  result = operation->SetOperationFlags(FOF_ALLOWUNDO | FOFX_RECYCLEONDELETE | FOF_NOCONFIRMATION |
                                        FOF_SILENT | FOF_NOERRORUI | FOFX_EARLYFAILURE);
  if (FAILED(result)) return failure_text(result);
  RecycleOnly sink;
  DWORD cookie = 0;
  result = operation->Advise(&sink, &cookie);
  if (FAILED(result)) return failure_text(result);
  result = operation->DeleteItem(item.get(), nullptr);
  if (SUCCEEDED(result)) result = operation->PerformOperations();
  operation->Unadvise(cookie);
  if (sink.refused) return std::string(kNoTrashHere);
  if (FAILED(result)) return failure_text(result);
  BOOL aborted = FALSE;
  if (SUCCEEDED(operation->GetAnyOperationsAborted(&aborted)) && aborted) {
    return failure_text(HRESULT_FROM_WIN32(ERROR_CANCELLED));
  }
  return std::nullopt;
}

}  // namespace

MaybeError move_to_trash(const std::string& path) {
  // The shell's file operation wants a single-threaded apartment on the calling thread.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com)) return failure_text(com);
  const std::u16string units = utf8_to_utf16(path);
  const std::wstring wide(units.begin(), units.end());
  MaybeError error = recycle(wide);
  ::CoUninitialize();
  return error;
}

}  // namespace kitbench
