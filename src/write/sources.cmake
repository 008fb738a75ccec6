target_sources(bmpfilter_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/delete_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_tail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/header_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon_directory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mask_bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/new_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rle_encoders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_request.cpp
)
