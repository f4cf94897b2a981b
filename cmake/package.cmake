# The release: `--target package` makes vantrel-<version>-win64.zip with vantrel.exe, vantrel-cli.exe, the README
# and the licence.
# Everything lies at the top of the ZIP, so unpacking it anywhere gives a folder the program runs from as it is.
install(TARGETS vantrel vantrel-cli RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "Vantrel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vantrel-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Symbols are of no use to a user and make up most of a static exe; the resources stay.
set(CPACK_STRIP_FILES ON)
include(CPack)
