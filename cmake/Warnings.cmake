# One place for the flags every target of ours shares.
add_library(graze_warnings INTERFACE)
target_compile_options(graze_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # libc++ 13 only has the experimental coroutines; the compatibility header handles it.
  target_compile_options(graze_warnings INTERFACE -Wno-deprecated-experimental-coroutine -Wno-unknown-warning-option)
endif()
if(GRAZE_WERROR)
  target_compile_options(graze_warnings INTERFACE -Werror)
endif()
