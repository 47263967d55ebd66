# Installation and packages. Components: "bridge" (danvore-cli,
# danvore-ecr-sim, the documents, the man pages and, on Linux, the systemd
# service) and "desktop" (the Qt program). On Linux CPack makes the Debian
# packages "danvore" and "danvore-desktop" (cpack -G DEB in the build
# folder); on Windows the NSIS installer takes what the build installs, the
# "bridge" component, as one (DanvoreNsis.cmake).

include(GNUInstallDirs)

install(TARGETS danvore-cli danvore-ecr-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT bridge)
if(TARGET danvore)
  install(TARGETS danvore RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
endif()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT bridge)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT bridge
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

if(NOT WIN32)
  set(linux ${PROJECT_SOURCE_DIR}/packaging/linux)
  # Man pages made from --help and --version of the programs just built.
  find_program(HELP2MAN help2man)
  find_program(GZIP gzip)
  if(HELP2MAN AND GZIP AND NOT CMAKE_CROSSCOMPILING)
    set(pages)
    foreach(program danvore-cli danvore-ecr-sim danvore)
      if(NOT TARGET ${program})
        continue()
      endif()
      set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
      add_custom_command(
        OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
                --name=${program} --output=${CMAKE_BINARY_DIR}/man/${program}.1
                $<TARGET_FILE:${program}>
        COMMAND ${GZIP} -9nf ${CMAKE_BINARY_DIR}/man/${program}.1
        DEPENDS ${program}
        COMMENT "Man page of ${program}")
      list(APPEND pages ${page})
      set(component bridge)
      if(program STREQUAL "danvore")
        set(component desktop)
      endif()
      install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
    endforeach()
    add_custom_target(man-pages ALL DEPENDS ${pages})
  else()
    message(WARNING "help2man or gzip not found: the packages have no man pages")
  endif()
  install(FILES ${linux}/danvore.service DESTINATION lib/systemd/system COMPONENT bridge)
  install(FILES ${linux}/sysusers.conf DESTINATION lib/sysusers.d RENAME danvore.conf
          COMPONENT bridge)
  install(FILES ${linux}/tmpfiles.conf DESTINATION lib/tmpfiles.d RENAME danvore.conf
          COMPONENT bridge)
  install(FILES ${linux}/Config.Ini DESTINATION ${CMAKE_INSTALL_DATADIR}/danvore COMPONENT bridge)
  if(TARGET danvore)
    install(FILES ${linux}/danvore.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
            COMPONENT desktop)
    install(FILES ${linux}/danvore.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
  endif()
endif()

set(CPACK_PACKAGE_NAME danvore)
set(CPACK_PACKAGE_VENDOR "DANVORE")
set(CPACK_PACKAGE_CONTACT "DANVORE maintainers <maintainers@danvore.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Bridge between point-of-sale programs and a Greek fiscal cash register")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

if(NOT WIN32)
  set(CPACK_COMPONENTS_ALL bridge)
  if(TARGET danvore)
    list(APPEND CPACK_COMPONENTS_ALL desktop)
  endif()
  set(CPACK_COMPONENT_BRIDGE_DISPLAY_NAME "Bridge service, command line and simulator")
  set(CPACK_COMPONENT_DESKTOP_DISPLAY_NAME "Desktop program")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_BRIDGE_PACKAGE_NAME danvore)
  set(CPACK_DEBIAN_BRIDGE_PACKAGE_DEPENDS "systemd")
  set(CPACK_DEBIAN_BRIDGE_DESCRIPTION
      "Runs the command files a point-of-sale program drops into a folder on the \
fiscal register (serial, TCP or USB-HID) and leaves an answer file for each. \
Includes the systemd service danvore.service, danvore-cli and the register \
simulator danvore-ecr-sim.")
  set(CPACK_DEBIAN_BRIDGE_PACKAGE_CONTROL_EXTRA
      "${linux}/postinst;${linux}/prerm;${linux}/postrm")
  set(CPACK_DEBIAN_BRIDGE_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME danvore-desktop)
  set(CPACK_DEBIAN_DESKTOP_DESCRIPTION
      "The bridge with its settings window, the manual register operations and a tray icon.")
else()
  include(DanvoreNsis)
endif()

include(CPack)
