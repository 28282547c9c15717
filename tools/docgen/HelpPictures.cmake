# The nine help pictures, drawn by pluvora-docgen and embedded as HINT1 ... HINT9. Included
# by resources/CMakeLists.txt, so the custom command lives where the resources are packed.
set(help_dir ${CMAKE_BINARY_DIR}/generated/help)
set(help_files "")
foreach(i RANGE 1 9)
  list(APPEND help_files ${help_dir}/hint${i}.png)
  list(APPEND PLUVORA_RESOURCE_NAMES HINT${i})
  list(APPEND PLUVORA_RESOURCE_FILES ${help_dir}/hint${i}.png)
endforeach()
add_custom_command(
  OUTPUT ${help_files}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:pluvora-docgen>
          helppics ${CMAKE_SOURCE_DIR}/resources/data ${help_dir}
  DEPENDS pluvora-docgen ${CMAKE_SOURCE_DIR}/resources/data/pipe.tsv
  COMMENT "Drawing the help pictures"
  VERBATIM)
