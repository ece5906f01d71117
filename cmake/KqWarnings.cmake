# Warning and sanitizer flags shared by every target of the project.
add_library(kq-flags INTERFACE)
target_compile_options(kq-flags INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(KQ_WERROR)
  target_compile_options(kq-flags INTERFACE -Werror)
endif()
if(KQ_SANITIZE)
  target_compile_options(kq-flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kq-flags INTERFACE -fsanitize=address,undefined)
endif()

# Adds every source file below DIR (recursively) to TARGET; an optional third
# argument is a regular expression of files to leave out.
function(kq_glob_sources target dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(ARGC GREATER 2 AND srcs)
    list(FILTER srcs EXCLUDE REGEX "${ARGV2}")
  endif()
  if(NOT srcs)
    # A floor that has no code yet still links as a library.
    set(empty "${CMAKE_BINARY_DIR}/kq_empty_${target}.cpp")
    if(NOT EXISTS "${empty}")
      file(WRITE "${empty}" "// no sources yet\n")
    endif()
    set(srcs "${empty}")
  endif()
  target_sources(${target} PRIVATE ${srcs})
endfunction()
