# Included by bench/CMakeLists.txt after graze_bench is defined: the render benchmark draws real
# frames offscreen (headless EGL) when the library for it is part of the build.
if(TARGET graze_bench AND TARGET graze_egl)
  target_link_libraries(graze_bench PRIVATE graze_egl)
  target_compile_definitions(graze_bench PRIVATE GRAZE_HAVE_EGL=1)
endif()
