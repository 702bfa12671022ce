; The per-user installer of Kitbench for Windows, built with makensis (Debian's nsis package):
;   makensis -DVERSION=0.1.0 -DEXE=kitbench.exe -DICON=kitbench.ico -DOUTFILE=setup.exe installer.nsi
; It needs no administrator: the program goes to the user's programs folder
; (%LOCALAPPDATA%\Programs\Kitbench), the Start-menu entry and the Apps & features entry to the
; user's own menu and registry. Installing over an earlier version replaces the program in place;
; the user's data (%APPDATA%\com.kitbench.app) is never touched by an install or an upgrade and is
; removed by the uninstaller only when the user asks.

; A 64-bit installer, like the program it installs.
Target amd64-unicode
!ifndef VERSION | EXE | ICON | OUTFILE
  !error "VERSION, EXE, ICON and OUTFILE must be defined"
!endif

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WordFunc.nsh"

!define PRODUCT "Kitbench"
!define PUBLISHER "kitbench"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.kitbench.app"
!define RUNTIME_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define RUNTIME_URL "https://developer.microsoft.com/microsoft-edge/webview2/"
!define RUNTIME_NOTICE "The Microsoft Edge WebView2 Runtime is not installed (or is older than 86.0.616). Kitbench shows its window through it: install the Evergreen runtime from ${RUNTIME_URL} before starting Kitbench.$\r$\n$\r$\nKitbench will be installed now."

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An upgrade goes where the earlier version went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
Icon "${ICON}"
UninstallIcon "${ICON}"
AutoCloseWindow true
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Kitbench developers"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; $0 is 1 when a WebView2 runtime Kitbench can use (86.0.616 or later, the first whose embedded
; browser offers what Kitbench needs) is recorded for the machine or for this user, else 0.
Function RuntimeInstalled
  StrCpy $1 0
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${RUNTIME_CLIENT}" "pv"
  Call RuntimeUsable
  ReadRegStr $0 HKCU "Software\${RUNTIME_CLIENT}" "pv"
  Call RuntimeUsable
  StrCpy $0 $1
FunctionEnd

; Sets $1 to 1 when the version in $0 is 86.0.616 or later.
Function RuntimeUsable
  ${If} $0 != ""
    ${VersionCompare} $0 "86.0.616.0" $2
    ${If} $2 != 2
      StrCpy $1 1
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onInit
  SetShellVarContext current
  Call RuntimeInstalled
  ${If} $0 == 0
    MessageBox MB_OK|MB_ICONINFORMATION "${RUNTIME_NOTICE}" /SD IDOK
  ${EndIf}
FunctionEnd

Section "Kitbench"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=kitbench.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\kitbench.exe" "" "$INSTDIR\kitbench.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kitbench.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\kitbench.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The settings, snippets and web view data stay unless the user asks (a silent uninstall
  ; keeps them).
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Also remove your Kitbench settings and snippets?" /SD IDNO IDNO keep
    RMDir /r "$APPDATA\com.kitbench.app"
    RMDir /r "$LOCALAPPDATA\com.kitbench.app"
  keep:
SectionEnd
