# `make install` (cmake --install): the executable, its resources and page under
# share/nimbrel (where the app looks for them relative to its own binary), a launcher entry, its
# icon in the hicolor theme, and a systemd user unit (installed, never enabled).
#
# `make uninstall` removes exactly this: the files listed in install_manifest.txt, then the
# folders the install created (recorded below as they are made), once empty.
# The configured files name the executable by its full path, so both are made at install time,
# when the prefix given to `cmake --install --prefix` is known.
install(CODE "set(NIMBREL_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")\nset(NIMBREL_BINARY_DIR \"${CMAKE_BINARY_DIR}\")")
install(CODE [[
  set(created_list "${NIMBREL_BINARY_DIR}/install_created_dirs.txt")
  set(created "")
  if(EXISTS "${created_list}")
    file(STRINGS "${created_list}" created)
  endif()
  set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  foreach(dir bin share share/nimbrel share/applications share/icons share/icons/hicolor
      share/icons/hicolor/scalable share/icons/hicolor/scalable/apps share/systemd share/systemd/user)
    if(NOT EXISTS "${prefix}/${dir}")
      list(APPEND created "${prefix}/${dir}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES created)
  list(JOIN created "\n" text)
  file(WRITE "${created_list}" "${text}\n")

  set(bin "${CMAKE_INSTALL_PREFIX}/bin/nimbrel")
  foreach(name nimbrel.desktop nimbrel.service)
    file(READ "${NIMBREL_SOURCE_DIR}/desktop/${name}.in" content)
    string(REPLACE "@NIMBREL_INSTALLED_BIN@" "${bin}" content "${content}")
    file(WRITE "${NIMBREL_BINARY_DIR}/desktop/${name}" "${content}")
  endforeach()
]])

install(TARGETS nimbrel RUNTIME DESTINATION bin)
install(DIRECTORY ${NIMBREL_RESOURCE_DIR}/ DESTINATION share/nimbrel/resources)
install(DIRECTORY ${CMAKE_BINARY_DIR}/page/ DESTINATION share/nimbrel/page)
install(FILES ${CMAKE_BINARY_DIR}/desktop/nimbrel.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/images/app-icon.svg DESTINATION share/icons/hicolor/scalable/apps RENAME nimbrel.svg)
install(FILES ${CMAKE_BINARY_DIR}/desktop/nimbrel.service DESTINATION share/systemd/user)
