# System libraries opened on the first call instead of by the loader at start-up.
#
# Linked directly, every library a command needs (the file formats, OpenCV, the
# office formats, ODBC, the secret store, FFTW, Lua...) is mapped and
# relocated with all its own dependencies before the program's first line runs,
# and each of them makes every symbol lookup of the others longer. Linked through
# stubs instead, a library is opened by the first call into it.
#
#   norvane_link_lazily(<target> <PRIVATE|PUBLIC|INTERFACE> <library file>...)
#
# links <target> to the stubs of each library file (the .so a link would name),
# made once per library. Only functions have stubs: code that refers to a
# library's data (a C++ class's type information, a global variable) does not
# link and must link the library itself.
#
# What start-up itself calls stays linked (libgcrypt for the brand file, pugixml,
# udev, Qt's libraries): a library opened at run time looks its own functions up
# through every library already loaded before itself, which costs more than the
# loader's linking at start-up.
set(NORVANE_LAZY_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/GenerateLazyStubs.cmake)

add_library(norvane_lazy_resolve STATIC ${CMAKE_SOURCE_DIR}/platform/lazy/LazyResolve.c)
target_link_libraries(norvane_lazy_resolve PRIVATE ${CMAKE_DL_LIBS})

# The system libraries the program opens at run time instead of naming them to the
# loader: those linked through stubs, and those opened by file name (FFmpeg,
# CFITSIO, libcurl, OpenCV's video module). The package depends on them as on the
# linked ones (cmake/Package.cmake), which the loader's list alone would miss.
#
#   norvane_opened_at_run_time(<library file or imported target>...)
function(norvane_opened_at_run_time)
  foreach(_item IN LISTS ARGN)
    set(_files)
    if(TARGET ${_item})
      get_target_property(_type ${_item} TYPE)
      if(_type STREQUAL "INTERFACE_LIBRARY")
        # A pkg-config target: its libraries are named by their files.
        get_target_property(_links ${_item} INTERFACE_LINK_LIBRARIES)
        foreach(_link IN LISTS _links)
          if(_link MATCHES "^/.*\\.so")
            list(APPEND _files ${_link})
          endif()
        endforeach()
      else()
        norvane_imported_file(_file ${_item})
        list(APPEND _files ${_file})
      endif()
    else()
      list(APPEND _files ${_item})
    endif()
    foreach(_file IN LISTS _files)
      get_filename_component(_real ${_file} REALPATH)
      set_property(GLOBAL APPEND PROPERTY NORVANE_OPENED_LIBRARIES ${_real})
    endforeach()
  endforeach()
endfunction()

function(norvane_link_lazily target scope)
  foreach(_file IN LISTS ARGN)
    if(TARGET ${_file})
      # A shared library of this build (the tests' own).
      set(_real $<TARGET_FILE:${_file}>)
      set(_base ${_file})
    else()
      get_filename_component(_real ${_file} REALPATH)
      get_filename_component(_base ${_file} NAME_WE)
      norvane_opened_at_run_time(${_real})
    endif()
    string(MAKE_C_IDENTIFIER ${_base} _id)
    set(_stubs norvane_lazy_${_id})
    if(NOT TARGET ${_stubs})
      set(_output ${CMAKE_BINARY_DIR}/lazy/${_id}.S)
      add_custom_command(OUTPUT ${_output}
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOBJDUMP=${CMAKE_OBJDUMP} -DLIBRARY=${_real}
                -DOUTPUT=${_output} -P ${NORVANE_LAZY_GENERATOR}
        DEPENDS ${_file} ${NORVANE_LAZY_GENERATOR}
        COMMENT "Stubs of ${_base}"
        VERBATIM)
      add_library(${_stubs} STATIC ${_output})
      set_target_properties(${_stubs} PROPERTIES LINKER_LANGUAGE C)
      target_link_libraries(${_stubs} PUBLIC norvane_lazy_resolve)
    endif()
    target_link_libraries(${target} ${scope} ${_stubs})
  endforeach()
endfunction()

# The file a link names for an imported target (OpenCV's, Qt's).
function(norvane_imported_file out target)
  foreach(_property IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO IMPORTED_LOCATION_NOCONFIG IMPORTED_LOCATION)
    get_target_property(_file ${target} ${_property})
    if(_file)
      set(${out} ${_file} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no file for ${target}")
endfunction()

# The libraries of a pkg-config target (pkg_check_modules ... IMPORTED_TARGET)
# through stubs, with its include folders, compile and link options. The libraries
# Qt loads at start-up anyway stay linked: a stub would only put a jump before them.
set(NORVANE_LINKED_AT_START z glib-2.0 png16)
function(norvane_link_package_lazily target scope package)
  # Read now: pkg-config's targets are known only in the folder that made them.
  foreach(_property INCLUDE_DIRECTORIES COMPILE_OPTIONS LINK_OPTIONS LINK_LIBRARIES)
    get_target_property(_${_property} ${package} INTERFACE_${_property})
  endforeach()
  if(_INCLUDE_DIRECTORIES)
    target_include_directories(${target} SYSTEM ${scope} ${_INCLUDE_DIRECTORIES})
  endif()
  if(_COMPILE_OPTIONS)
    target_compile_options(${target} ${scope} ${_COMPILE_OPTIONS})
  endif()
  if(_LINK_OPTIONS)
    target_link_options(${target} ${scope} ${_LINK_OPTIONS})
  endif()
  foreach(_link IN LISTS _LINK_LIBRARIES)
    if(_link MATCHES "^/.*/lib([^/]+)\\.so$" AND NOT CMAKE_MATCH_1 IN_LIST NORVANE_LINKED_AT_START)
      norvane_link_lazily(${target} ${scope} ${_link})
    else()
      target_link_libraries(${target} ${scope} ${_link})
    endif()
  endforeach()
endfunction()

# An imported target's library (OpenCV's, Qt's) through its stubs, with its include
# folders and definitions.
function(norvane_link_imported_lazily target scope imported)
  get_target_property(_includes ${imported} INTERFACE_INCLUDE_DIRECTORIES)
  if(_includes)
    target_include_directories(${target} SYSTEM ${scope} ${_includes})
  endif()
  get_target_property(_definitions ${imported} INTERFACE_COMPILE_DEFINITIONS)
  if(_definitions)
    target_compile_definitions(${target} ${scope} ${_definitions})
  endif()
  norvane_imported_file(_file ${imported})
  norvane_link_lazily(${target} ${scope} ${_file})
endfunction()
