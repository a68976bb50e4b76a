# The engine spine without its windows: driver access with the retry queue, adapter discovery and the
# environment, the command queue with the apply record and the scan list.
add_library(zx_engine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriverAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdapterDiscovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplyRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandQueue.cpp)
target_include_directories(zx_engine PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zx_engine PUBLIC zx_engine_keys zx_win32)
set_property(GLOBAL APPEND PROPERTY ZX_ENGINE_LIBRARIES zx_engine)
# The driver key's settings turned into an apply record, the channel and rate tables, the channel check
# and the access-point defaults.
target_sources(zx_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RadioTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriverKeyValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StationProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChannelValidation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriverKeySettings.cpp)
# Certificate descriptions and lookups over the certificate stores.
target_sources(zx_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CertHelpers.cpp)
# The 802.1X glue over the supplicant library, linked as the program links it, and the Zero
# Configuration hand-over.
target_sources(zx_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Supplicant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SupplicantSamples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Wzc.cpp)
target_link_libraries(zx_engine PUBLIC AegisE2)
