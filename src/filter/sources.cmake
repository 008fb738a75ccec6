target_sources(bmpfilter_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/call_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dll_main.cpp
)
