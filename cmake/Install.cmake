# Installed: the library and the components built, their public headers, the
# vertex programs' sources (for a game that edits them: ProgramFolder) and
# the package, found with
#   find_package(HWSkin [COMPONENTS gltf safeload heap])
# as HWSkin::hwskin, HWSkin::gltf, HWSkin::safeload and HWSkin::heap. The
# package looks for the engine where this build found it.
include(GNUInstallDirs)
set(HWSKIN_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/HWSkin)
get_filename_component(IRRLICHT_LIBRARY_DIR "${IRRLICHT_LIBRARY}" DIRECTORY)

install(TARGETS hwskin_skinning hwskin_animation hwskin_morph EXPORT HWSkinTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY skinning/include/hwskin animation/include/hwskin morph/include/hwskin DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT HWSkinTargets NAMESPACE HWSkin:: DESTINATION ${HWSKIN_PACKAGE_DIR})
install(FILES ${HWSKIN_PROGRAM_SOURCES} DESTINATION ${CMAKE_INSTALL_DATADIR}/hwskin)

# Each component: its targets (with the private libraries a static library
# brings along) and its headers.
set(HWSKIN_COMPONENTS)
function(hwskin_install_component name folder)
  install(TARGETS ${ARGN} EXPORT HWSkin${name}Targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(DIRECTORY ${folder}/include/hwskin DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT HWSkin${name}Targets NAMESPACE HWSkin:: DESTINATION ${HWSKIN_PACKAGE_DIR})
  set(HWSKIN_COMPONENTS ${HWSKIN_COMPONENTS} ${name} PARENT_SCOPE)
endfunction()
if(HWSKIN_HEAP)
  hwskin_install_component(heap heap hwskin_heap)
endif()
if(HWSKIN_GLTF)
  hwskin_install_component(gltf loaders hwskin_gltf hwskin_tinygltf)
endif()
if(HWSKIN_SAFELOAD)
  hwskin_install_component(safeload safeload hwskin_safeload hwskin_xfile)
endif()

file(RELATIVE_PATH HWSKIN_PROGRAMS_FROM_PACKAGE /${HWSKIN_PACKAGE_DIR} /${CMAKE_INSTALL_DATADIR}/hwskin)
configure_file(cmake/HWSkinConfig.cmake.in HWSkinConfig.cmake @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/HWSkinConfig.cmake DESTINATION ${HWSKIN_PACKAGE_DIR})
