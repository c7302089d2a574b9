# Qt's generated sources (QML cache, type registrations) do not build clean under our warnings
# (-Wshadow in qmlcachegen output). Silence warnings for sources in the build tree of a target;
# deferred to the end of the top-level directory, after Qt has added all of its generated files.
function(senvo_quiet_generated_sources target)
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _senvo_quiet_generated [[${target}]])")
endfunction()

function(_senvo_quiet_generated target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(binary_dir ${target} BINARY_DIR)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(source MATCHES "^${binary_dir}/" OR source MATCHES "\\.rcc/|qmltyperegistrations|qmlcache")
      set_source_files_properties(${source} DIRECTORY ${source_dir} PROPERTIES COMPILE_OPTIONS "-w")
    endif()
  endforeach()
endfunction()
