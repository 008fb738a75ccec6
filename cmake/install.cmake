# cmake --install: the module, the kernel stand-in, bmpf (with its manual
# page and bash completion), the public headers, a CMake package
# (find_package(bmpfilter)) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(targets bmpfilter imgkernel)
if(TARGET bmpf)
  list(APPEND targets bmpf)
endif()
if(NOT WIN32)
  # The module finds the stand-in, and bmpf finds both, wherever installed:
  # through run paths from $ORIGIN, which serve the build tree too, where
  # the libraries and bmpf lie as they are installed. Nothing is rewritten
  # at install, as a rewrite pads the build tree's run paths with empty
  # entries, which the loader reads as the current folder.
  set_target_properties(bmpfilter imgkernel PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR} BUILD_WITH_INSTALL_RPATH ON)
  set_target_properties(bmpfilter PROPERTIES INSTALL_RPATH "$ORIGIN")
  if(TARGET bmpf)
    set_target_properties(bmpf PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR}
      BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  endif()
  # Programs built against the package are 32-bit too.
  target_compile_options(bmpfilter INTERFACE $<INSTALL_INTERFACE:-m32>)
  target_link_options(bmpfilter INTERFACE $<INSTALL_INTERFACE:-m32>)
endif()
# What is installed is stripped, as with cmake --install --strip; the build
# tree keeps the debug information. -DBMPF_INSTALL_STRIP=OFF installs it too.
option(BMPF_INSTALL_STRIP "Strip the installed module, kernel stand-in and bmpf" ON)
if(BMPF_INSTALL_STRIP)
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()
install(TARGETS ${targets} EXPORT bmpfilterTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET bmpf)
  # bmpf(1) and the bash completion, both made from bmpf's option table.
  install(FILES ${BMPF_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${BMPF_BASH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()
install(FILES include/bmpfilter.h include/bmpfilter_kernel.h host/imgkernel_host.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/bmpfilter)
install(EXPORT bmpfilterTargets NAMESPACE bmpfilter:: DESTINATION ${config_dir})
configure_package_config_file(cmake/bmpfilterConfig.cmake.in ${PROJECT_BINARY_DIR}/bmpfilterConfig.cmake
  INSTALL_DESTINATION ${config_dir})
# The version file leaves the ABI to the config file, which explains a mismatch.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/bmpfilterConfigVersion.cmake COMPATIBILITY SameMajorVersion
  ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/bmpfilterConfig.cmake ${PROJECT_BINARY_DIR}/bmpfilterConfigVersion.cmake
  DESTINATION ${config_dir})

configure_file(cmake/bmpfilter.pc.in ${PROJECT_BINARY_DIR}/bmpfilter.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/bmpfilter.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
