# Packages made by CPack from the install tree: the settings every package
# shares here, each generator's own in a file of its own (the Windows
# installer: DanvoreNsis.cmake).

set(CPACK_PACKAGE_NAME "danvore")
set(CPACK_PACKAGE_VENDOR "DANVORE")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Bridge between point-of-sale programs and a Greek fiscal cash register")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "DANVORE")

if(WIN32)
  include(DanvoreNsis)
endif()

include(CPack)
