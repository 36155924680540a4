# Bullet is the physics benchmark's peer, and nothing else links it: include this from
# bench/CMakeLists.txt after graze_bench is defined. Without Bullet the peer benchmarks report an
# error instead of a time, and the ratios against them read n/a.
find_package(Bullet QUIET)
find_path(GRAZE_BULLET_INCLUDE btBulletCollisionCommon.h HINTS ${BULLET_INCLUDE_DIRS} PATH_SUFFIXES bullet)
find_library(GRAZE_BULLET_COLLISION BulletCollision)
find_library(GRAZE_BULLET_LINEARMATH LinearMath)
if(GRAZE_BULLET_INCLUDE AND GRAZE_BULLET_COLLISION AND GRAZE_BULLET_LINEARMATH)
  target_include_directories(graze_bench SYSTEM PRIVATE ${GRAZE_BULLET_INCLUDE})
  target_link_libraries(graze_bench PRIVATE ${GRAZE_BULLET_COLLISION} ${GRAZE_BULLET_LINEARMATH})
  target_compile_definitions(graze_bench PRIVATE GRAZE_BENCH_BULLET=1)
else()
  message(WARNING "Bullet (libbullet-dev) not found: the physics benchmark runs without its peer")
endif()
