# The version the programs print comes from project() alone: a generated header, linked in
# through the clustrova_version target.
configure_file(${CMAKE_CURRENT_LIST_DIR}/clustrova_version.h.in
    ${CMAKE_BINARY_DIR}/generated/clustrova_version.h @ONLY)
add_library(clustrova_version INTERFACE)
target_include_directories(clustrova_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
