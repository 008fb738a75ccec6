target_sources(bmpfilter_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/detect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon_mask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/load_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/read_ahead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rle4_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rle8_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_reader.cpp
)
