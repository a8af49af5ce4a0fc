# veldrin_add_program(<target> OUTPUT_NAME <name> DESCRIPTION <text> INTERNAL_NAME <text>
#                     [SCREENSAVER] [NO_VERSION] SOURCES <files...> [LIBS <libs...>])
# One self-contained GUI .exe (or .scr) with the suite's version block, the common-controls
# manifest and the shared components linked in.
function(veldrin_add_program target)
  cmake_parse_arguments(P "SCREENSAVER;NO_VERSION;CONSOLE" "OUTPUT_NAME;DESCRIPTION;INTERNAL_NAME"
                        "SOURCES;LIBS" ${ARGN})
  set(rc_files ${CMAKE_SOURCE_DIR}/components/ui/Manifest.rc)
  if(NOT P_NO_VERSION)
    set(VD_DESCRIPTION "${P_DESCRIPTION}")
    set(VD_INTERNAL_NAME "${P_INTERNAL_NAME}")
    configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
    list(APPEND rc_files ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  endif()
  if(P_CONSOLE)
    add_executable(${target} ${P_SOURCES} ${rc_files})
  else()
    add_executable(${target} WIN32 ${P_SOURCES} ${rc_files})
  endif()
  target_link_options(${target} PRIVATE -municode)
  target_link_libraries(${target} PRIVATE vdcomponents ${P_LIBS})
  if(P_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_OUTPUT_NAME})
  endif()
  if(P_SCREENSAVER)
    set_target_properties(${target} PROPERTIES SUFFIX ".scr")
  endif()
endfunction()
