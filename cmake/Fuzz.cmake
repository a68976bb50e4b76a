# The fuzz build (-DZX_FUZZ=ON with clang): every library is built with coverage for libFuzzer and with
# AddressSanitizer and UndefinedBehaviorSanitizer; the targets under tests/fuzz link libFuzzer's driver.
option(ZX_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
set(ZX_FUZZ_ENABLED OFF)
if(ZX_FUZZ)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(ZX_FUZZ_ENABLED ON)
    # -Werror stays with the main build's compiler: a warning only clang gives must not stop the fuzzing.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined -Wno-error)
    add_link_options(-fsanitize=address,undefined)
  else()
    message(STATUS "ZX_FUZZ: the fuzz targets need clang (CMAKE_CXX_COMPILER=clang++); skipped")
  endif()
endif()
