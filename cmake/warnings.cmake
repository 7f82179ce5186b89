# Warnings on for every target of the suite; third-party code added later keeps its own flags.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wformat=2)
endif()
