# The Windows installer, made with CPack's NSIS generator from the MinGW
# build (scripts/cross-windows.sh runs `cpack -G NSIS`; Debian package nsis):
# danvore-cli.exe and danvore-ecr-sim.exe in Program Files\DANVORE\bin, the
# documents in share\doc\danvore, the service DanvoreBridge registered and
# started on the program folder C:\ProgramData\DANVORE (cmake/nsis/danvore.nsh). The Qt
# desktop application is not cross-built and is not part of it.

set(CPACK_GENERATOR "NSIS")
# One installer without a choice of components: the NSIS generator leaves
# CPACK_NSIS_DEFINES (and with them the macros below) out of a component
# installer.
set(CPACK_PACKAGE_INSTALL_DIRECTORY "DANVORE")
set(CPACK_PACKAGE_FILE_NAME "danvore-${PROJECT_VERSION}-win64")
# One entry in "Apps & features" across versions, so that an upgrade
# replaces the programs in place.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "DANVORE")
set(CPACK_NSIS_PACKAGE_NAME "DANVORE")
set(CPACK_NSIS_DISPLAY_NAME "DANVORE ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
# A 64-bit installer for the 64-bit programs: the service and the program
# files are then seen without the 32-bit redirections.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
  !include '${PROJECT_SOURCE_DIR}/cmake/nsis/danvore.nsh'")
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "!insertmacro DanvorePreInstall")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!insertmacro DanvoreInstall")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!insertmacro DanvoreUninstall")
set(CPACK_NSIS_CREATE_ICONS_EXTRA "!insertmacro DanvoreCreateShortcuts")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "!insertmacro DanvoreDeleteShortcuts")
