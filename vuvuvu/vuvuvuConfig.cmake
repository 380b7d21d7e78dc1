# find_package(vuvuvu) in an installed tree: the libraries the archives link to,
# then the exported targets (vuvuvu::vuvuvu and one per subsystem).
include(CMakeFindDependencyMacro)
find_dependency(Threads)
find_dependency(ZLIB)
find_dependency(LibXml2)
include(${CMAKE_CURRENT_LIST_DIR}/vuvuvuLibdeflate.cmake)
if(VUVUVU_LIBDEFLATE_MISSING)
  set(vuvuvu_FOUND FALSE)
  set(vuvuvu_NOT_FOUND_MESSAGE "${VUVUVU_LIBDEFLATE_MISSING}")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/vuvuvuTargets.cmake)
