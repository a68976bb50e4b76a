# The window half of the engine (the hidden main frame with the poll and the notification icon, the
# adapter selection dialog, the application object) and the program TAVELIX.exe.
add_library(zx_engine_frame STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MainFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusPoll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectCardDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigApp.cpp)
target_include_directories(zx_engine_frame PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/res)
target_link_libraries(zx_engine_frame PUBLIC zx_engine zx_skin_classes zx_afx zx_ui)
set_property(GLOBAL APPEND PROPERTY ZX_ENGINE_LIBRARIES zx_engine_frame)

# TAVELIX's resources, compiled into whatever runs the program (the program itself, its tests).
function(zx_add_tavelix_resources target)
  zx_add_resources(${target} SCRIPT ${PROJECT_SOURCE_DIR}/res/tavelix.rc NAME tavelix
                   INCLUDES ${PROJECT_SOURCE_DIR}/res)
endfunction()

add_executable(TAVELIX.exe ${CMAKE_CURRENT_LIST_DIR}/TavelixApp.cpp)
target_link_libraries(TAVELIX.exe PRIVATE zx_afx_main zx_engine_frame zx_afx zx_ui zx_engine)
zx_add_tavelix_resources(TAVELIX.exe)

# A program's entry shows the virtual screen on a display when there is one.
target_link_libraries(zx_afx_main PUBLIC zx_present)
