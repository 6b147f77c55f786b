# Warnings on everywhere, and kept clean.
add_compile_options(-Wall -Wextra -Wformat=2 -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local)
  add_compile_options(-Wno-stringop-truncation)
endif()
