; The Windows installer: the programs into Program Files, Start-menu entries
; for the player and the editor, the .qvg association, and an uninstaller
; that leaves the user's configuration and saves where they are.
; makensis -DVERSION=1.6.11 -DSTAGE=<folder of the programs> -DOUT=<setup.exe> installer.nsi
Unicode true
; A 64-bit installer for 64-bit programs (and Wine without 32-bit support can run it).
Target amd64-unicode
!include "MUI2.nsh"

Name "Quorvelin ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\Quorvelin"
InstallDirRegKey HKLM "Software\Quorvelin" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define MUI_ICON "${STAGE}\quorvelin.ico"
!define MUI_UNICON "${STAGE}\quorvelin.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvelin"

Section "Quorvelin"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\quorvelin.exe"
  File "${STAGE}\quorvelin-replay.exe"
  File "${STAGE}\SDL2.dll"
  File "${STAGE}\README.txt"
  SetOutPath "$INSTDIR\fonts"
  File "${STAGE}\fonts\*.*"
  SetOutPath "$INSTDIR\system"
  File "${STAGE}\system\select.wav"
  SetOutPath "$INSTDIR\games"
  File /r "${STAGE}\games\*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Quorvelin"
  CreateShortcut "$SMPROGRAMS\Quorvelin\Quorvelin.lnk" "$INSTDIR\quorvelin.exe"
  CreateShortcut "$SMPROGRAMS\Quorvelin\Quorvelin Editor.lnk" "$INSTDIR\quorvelin.exe" \
    '--edit "$INSTDIR\games\meadow\meadow.qvg"' "$INSTDIR\quorvelin.exe" 0
  CreateShortcut "$SMPROGRAMS\Quorvelin\Uninstall Quorvelin.lnk" "$INSTDIR\uninstall.exe"

  ; Game files open in the player; "Edit" opens them in the editor.
  WriteRegStr HKLM "Software\Classes\.qvg" "" "Quorvelin.Game"
  WriteRegStr HKLM "Software\Classes\Quorvelin.Game" "" "Quorvelin game"
  WriteRegStr HKLM "Software\Classes\Quorvelin.Game\DefaultIcon" "" "$INSTDIR\quorvelin.exe,0"
  WriteRegStr HKLM "Software\Classes\Quorvelin.Game\shell\open\command" "" '"$INSTDIR\quorvelin.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\Quorvelin.Game\shell\edit\command" "" '"$INSTDIR\quorvelin.exe" --edit "%1"'

  WriteRegStr HKLM "Software\Quorvelin" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quorvelin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvelin.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Quorvelin developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what was installed goes: system\ keeps a configuration and saves kept
; beside the program, and %LOCALAPPDATA%\Quorvelin is never touched.
Section "Uninstall"
  SetShellVarContext all
  Delete "$INSTDIR\quorvelin.exe"
  Delete "$INSTDIR\quorvelin-replay.exe"
  Delete "$INSTDIR\SDL2.dll"
  Delete "$INSTDIR\README.txt"
  RMDir /r "$INSTDIR\fonts"
  RMDir /r "$INSTDIR\games"
  Delete "$INSTDIR\system\select.wav"
  RMDir "$INSTDIR\system"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir /r "$SMPROGRAMS\Quorvelin"
  ReadRegStr $0 HKLM "Software\Classes\.qvg" ""
  StrCmp $0 "Quorvelin.Game" 0 +2
    DeleteRegKey HKLM "Software\Classes\.qvg"
  DeleteRegKey HKLM "Software\Classes\Quorvelin.Game"
  DeleteRegKey HKLM "Software\Quorvelin"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
