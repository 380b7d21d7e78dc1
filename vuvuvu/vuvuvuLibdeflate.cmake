# libdeflate, which the field file inflates stored arrays with: through pkg-config
# where it knows the library, else by its header and library alone. Defines the
# imported target Libdeflate::Libdeflate, or leaves VUVUVU_LIBDEFLATE_MISSING set to
# the reason. The build tree and an installed tree's package file both include it.
if(NOT TARGET Libdeflate::Libdeflate)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(VUVUVU_PC_LIBDEFLATE QUIET libdeflate)
  endif()
  find_path(VUVUVU_LIBDEFLATE_INCLUDE_DIR libdeflate.h HINTS ${VUVUVU_PC_LIBDEFLATE_INCLUDE_DIRS})
  find_library(VUVUVU_LIBDEFLATE_LIBRARY NAMES deflate libdeflate HINTS ${VUVUVU_PC_LIBDEFLATE_LIBRARY_DIRS})
  if(VUVUVU_LIBDEFLATE_INCLUDE_DIR AND VUVUVU_LIBDEFLATE_LIBRARY)
    add_library(Libdeflate::Libdeflate UNKNOWN IMPORTED)
    set_target_properties(Libdeflate::Libdeflate PROPERTIES
      IMPORTED_LOCATION ${VUVUVU_LIBDEFLATE_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${VUVUVU_LIBDEFLATE_INCLUDE_DIR})
    unset(VUVUVU_LIBDEFLATE_MISSING)
  else()
    set(VUVUVU_LIBDEFLATE_MISSING
      "libdeflate not found (libdeflate.h and the library): install the Debian package libdeflate-dev (tools/ensure-deps.sh does)")
  endif()
endif()
