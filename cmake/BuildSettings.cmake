# Build settings shared by both programs, compiled into platform/build_settings.h.
set(ZEM_MAKER_VENDOR_ID "0x2F24" CACHE STRING
    "The maker's 16-bit USB vendor id (also the vendor id of its boot loaders)")
set(ZEM_STAFF_COMPUTER_PREFIX "ZM" CACHE STRING
    "Two-letter prefix of the names of the maker's own computers")
set(ZEM_UPGRADER_INSTANCE_GUID "7D3B2E91-4C5A-4F0E-9B1D-63A8E2C4F517" CACHE STRING
    "Fixed identifier of the upgrader's single-instance lock")

string(LENGTH "${ZEM_STAFF_COMPUTER_PREFIX}" _zem_prefix_length)
if(NOT _zem_prefix_length EQUAL 2)
  message(FATAL_ERROR "ZEM_STAFF_COMPUTER_PREFIX must be two letters")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${PROJECT_BINARY_DIR}/generated/platform/build_settings.h @ONLY)

# The version every program prints for --version: the CMake project's.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${PROJECT_BINARY_DIR}/generated/platform/version.h @ONLY)
