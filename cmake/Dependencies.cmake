# Every dependency is a Debian package. Under emscripten the header-only ones come through a folder
# that holds only them, so no other system header can leak into the browser build.
if(EMSCRIPTEN)
  # Emscripten builds without exception catching by default, so any throw would abort the page.
  # Storage and JSON parsing report damaged data by throwing, and tests expect those throws:
  # every object file and the link (which picks the unwinding runtime) use the same model.
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
  # Debian's emscripten lacks the HTML minifier; an unminified page is the same page.
  add_link_options(-sMINIFY_HTML=0)
  # The page around the game's canvas: link the browser host with --shell-file ${GRAZE_WEB_SHELL}.
  set(GRAZE_WEB_SHELL ${PROJECT_SOURCE_DIR}/web/shell.html)

  set(GRAZE_WEB_INCLUDE ${CMAKE_BINARY_DIR}/webinclude)
  file(MAKE_DIRECTORY ${GRAZE_WEB_INCLUDE})
  foreach(dir fmt nlohmann glm stb)
    if(NOT EXISTS ${GRAZE_WEB_INCLUDE}/${dir})
      file(CREATE_LINK /usr/include/${dir} ${GRAZE_WEB_INCLUDE}/${dir} SYMBOLIC)
    endif()
  endforeach()
  add_library(graze_deps INTERFACE)
  target_include_directories(graze_deps SYSTEM INTERFACE ${GRAZE_WEB_INCLUDE} ${GRAZE_WEB_INCLUDE}/stb)
  target_compile_definitions(graze_deps INTERFACE FMT_HEADER_ONLY=1)

  # GoogleTest from Debian's source package, built with the browser toolchain.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  # The page runs on one thread; emscripten's pthread stubs would only pretend otherwise.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest 1.11 and later name their own GTest:: aliases; older trees do not.
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(PkgConfig REQUIRED)
  find_package(fmt REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(glm REQUIRED)
  find_package(SQLite3 REQUIRED)
  find_package(GTest REQUIRED)
  add_library(graze_deps INTERFACE)
  target_include_directories(graze_deps SYSTEM INTERFACE /usr/include/stb)
  target_link_libraries(graze_deps INTERFACE fmt::fmt-header-only nlohmann_json::nlohmann_json glm::glm)
  if(GRAZE_BENCH)
    find_package(benchmark REQUIRED)
  endif()
endif()

# Clang 14 (the browser toolchain's) crashes in its coroutine splitting at -O2 and above when
# SimplifyCFG hoists the suspend bookkeeping of two branches into their common predecessor: a
# routine as plain as `while (busy()) co_await engine::NextFrame{};` is enough (LLVM issue 54760,
# fixed in 15). Keeping that one hoist off sidesteps it at a negligible cost in code size.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
  add_compile_options("SHELL:-mllvm -simplifycfg-hoist-common=false")
endif()
