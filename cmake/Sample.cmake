# The sample installation: sample/Object and sample/Data, copied into the build tree beside Bin/ so
# that the program runs on it. Tests read the source tree (VESK_SAMPLE_DIR) and copy what they
# write to a temporary folder.
set(VESK_SAMPLE_DIR ${PROJECT_SOURCE_DIR}/sample)
file(GLOB_RECURSE vesk_sample_files CONFIGURE_DEPENDS ${VESK_SAMPLE_DIR}/*)
set(vesk_sample_stamp ${CMAKE_BINARY_DIR}/sample.stamp)
add_custom_command(OUTPUT ${vesk_sample_stamp}
                   COMMAND ${CMAKE_COMMAND} -E copy_directory ${VESK_SAMPLE_DIR} ${CMAKE_BINARY_DIR}
                   COMMAND ${CMAKE_COMMAND} -E touch ${vesk_sample_stamp}
                   DEPENDS ${vesk_sample_files}
                   COMMENT "Copying the sample installation")
add_custom_target(vesk_sample ALL DEPENDS ${vesk_sample_stamp})
add_compile_definitions(VESK_SAMPLE_DIR="${VESK_SAMPLE_DIR}")
