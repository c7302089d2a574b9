# senvo_add_part_folders(): adds every sub-folder of the current folder that has its own
# CMakeLists.txt, in name order. Layers, test folders, tools, benchmarks and fuzz targets grow by
# adding a folder, without editing a shared list.
function(senvo_add_part_folders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
