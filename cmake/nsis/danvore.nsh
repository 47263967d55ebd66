; The bridge's own steps in the Windows installer that CPack makes
; (cmake/DanvoreNsis.cmake): the service DanvoreBridge and its program
; folder under ProgramData, which holds the shop's settings and files.

!define DANVORE_SERVICE "DanvoreBridge"
!define DANVORE_CLI "$INSTDIR\bin\danvore-cli.exe"

Var DanvoreData

; C:\ProgramData\DANVORE: Config.Ini, log\, Answer\, progress\, Commands\.
!macro DanvoreDataFolder
  SetShellVarContext all
  StrCpy $DanvoreData "$APPDATA\DANVORE"
!macroend

; Before the program files are copied: an upgrade first stops and removes
; the service of the version installed, whose program it holds open.
!macro DanvorePreInstall
  !insertmacro DanvoreDataFolder
  IfFileExists "${DANVORE_CLI}" 0 danvore_no_earlier
    DetailPrint "Stopping the service ${DANVORE_SERVICE} of the installed version"
    nsExec::ExecToLog '"${DANVORE_CLI}" service uninstall'
    Pop $0
  danvore_no_earlier:
!macroend

; A Config.Ini only where there is none: an upgrade keeps the shop's.
!macro DanvoreWriteConfig
  IfFileExists "$DanvoreData\Config.Ini" danvore_config_kept
    DetailPrint "Writing $DanvoreData\Config.Ini"
    FileOpen $0 "$DanvoreData\Config.Ini" w
    FileWrite $0 "; Settings of the DANVORE service (README, Configuration reference).$\r$\n"
    FileWrite $0 "; After a change: danvore-cli service stop, then danvore-cli service start.$\r$\n"
    FileWrite $0 "[System]$\r$\n"
    FileWrite $0 "; 0 serial port (Host=COM1, Port=baud rate), 1 Ethernet (Host=IP address,$\r$\n"
    FileWrite $0 "; Port=TCP port), 2 USB-HID$\r$\n"
    FileWrite $0 "ConnKind=0$\r$\n"
    FileWrite $0 "Host=COM1$\r$\n"
    FileWrite $0 "Port=9600$\r$\n"
    FileWrite $0 "InEncodingName=Default$\r$\n"
    FileWrite $0 "OutEncodingName=Default$\r$\n"
    FileWrite $0 "SourceDataPath=$DanvoreData\Commands$\r$\n"
    FileWrite $0 "AnswerPath=$DanvoreData\Answer$\r$\n"
    FileWrite $0 "AllVoidBeforeProcessFile=1$\r$\n"
    FileWrite $0 "DecimalType=0$\r$\n"
    FileClose $0
  danvore_config_kept:
!macroend

; After the program files are copied: the program folder, the service
; registered on it and started.
!macro DanvoreInstall
  CreateDirectory "$DanvoreData\Commands"
  !insertmacro DanvoreWriteConfig
  DetailPrint "Installing the service ${DANVORE_SERVICE}"
  nsExec::ExecToLog '"${DANVORE_CLI}" --home "$DanvoreData" service install'
  Pop $0
  StrCmp $0 "0" danvore_installed
    MessageBox MB_OK|MB_ICONSTOP "The service ${DANVORE_SERVICE} could not be installed (see the details). The programs are in $INSTDIR." /SD IDOK
    SetErrorLevel 2
    Goto danvore_done
  danvore_installed:
  DetailPrint "Starting the service ${DANVORE_SERVICE}"
  nsExec::ExecToLog '"${DANVORE_CLI}" service start'
  Pop $0
  StrCmp $0 "0" danvore_done
    MessageBox MB_OK|MB_ICONEXCLAMATION "The service ${DANVORE_SERVICE} is installed but did not start: see $DanvoreData\service.log and $DanvoreData\log. Correct $DanvoreData\Config.Ini, then start it with: danvore-cli service start" /SD IDOK
  danvore_done:
!macroend

!macro DanvoreCreateShortcuts
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\DANVORE program folder.lnk" "$DanvoreData"
!macroend

!macro DanvoreDeleteShortcuts
  Delete "$SMPROGRAMS\$MUI_TEMP\DANVORE program folder.lnk"
!macroend

; Before the program files are removed: the service stopped (its bridge
; ends cleanly) and removed. The program folder holds the shop's settings,
; answers, logs and progress journals: it is removed only when the person
; uninstalling says so, never by a silent uninstall.
!macro DanvoreUninstall
  !insertmacro DanvoreDataFolder
  DetailPrint "Stopping and removing the service ${DANVORE_SERVICE}"
  nsExec::ExecToLog '"${DANVORE_CLI}" service uninstall'
  Pop $0
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Remove the settings, logs and answer files in $DanvoreData as well?" /SD IDNO IDNO danvore_data_kept
    RMDir /r "$DanvoreData"
  danvore_data_kept:
!macroend
