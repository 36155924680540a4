# Recast/Detour (Debian's librecast-dev), the yardstick nav_bench.cpp measures our navigation
# against. Only the benchmark binary links it; nothing under engine/ ever does. Include this
# after graze_bench is defined.
if(TARGET graze_bench)
  find_path(GRAZE_RECAST_INCLUDE_DIR DetourNavMesh.h PATH_SUFFIXES recastnavigation REQUIRED)
  find_library(GRAZE_RECAST_LIBRARY Recast REQUIRED)
  find_library(GRAZE_DETOUR_LIBRARY Detour REQUIRED)
  find_library(GRAZE_DETOUR_CROWD_LIBRARY DetourCrowd REQUIRED)
  # As a system directory: their headers are not ours to hold to our warnings.
  target_include_directories(graze_bench SYSTEM PRIVATE ${GRAZE_RECAST_INCLUDE_DIR})
  target_link_libraries(graze_bench PRIVATE ${GRAZE_DETOUR_CROWD_LIBRARY} ${GRAZE_DETOUR_LIBRARY}
                                            ${GRAZE_RECAST_LIBRARY})
  # Turns on the Detour half of nav_bench.cpp.
  target_compile_definitions(graze_bench PRIVATE GRAZE_NAV_PEERS=1)
endif()
