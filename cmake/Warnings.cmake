# Warnings every target of the project builds with; CI turns them into errors.
add_library(senvo_warnings INTERFACE)
target_compile_options(senvo_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wpedantic)
if(SENVO_WARNINGS_AS_ERRORS)
  target_compile_options(senvo_warnings INTERFACE -Werror)
endif()
