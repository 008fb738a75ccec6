target_sources(bmpfilter PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/detect.cpp)
