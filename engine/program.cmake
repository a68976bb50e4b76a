# TAVELIX's program library: all of its window code, in one archive because the windows call each other
# in every direction (the main frame opens the monitor, the monitor and the wizard call each other, the
# poll refreshes the open windows). The engine's window half is here: the hidden main frame with the poll
# and the notification icon, the adapter selection dialog, the application object. monitor/, wizard/ and
# tabbed/ add their sources and include folders to it. Then the program TAVELIX.exe.
add_library(zx_tavelix STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MainFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusPoll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectCardDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigApp.cpp)
# What the skinned and the tabbed views share and neither owns: the connection watch and the survey
# holds, the survey's row texts (with the WPA element's decoding), the profile rows and activation, the
# adapter information texts of the about views, the chosen row kept across a list's rebuild.
target_sources(zx_tavelix PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SurveyHolds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SiteSurveyRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileActivation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdapterInfoText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListRowSelection.cpp)
target_include_directories(zx_tavelix PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/res)
target_link_libraries(zx_tavelix PUBLIC zx_engine zx_skin_classes zx_afx zx_ui)
set_property(GLOBAL APPEND PROPERTY ZX_ENGINE_LIBRARIES zx_tavelix)

# TAVELIX's resources, compiled into whatever runs the program (the program itself, its tests).
function(zx_add_tavelix_resources target)
  zx_add_resources(${target} SCRIPT ${PROJECT_SOURCE_DIR}/res/tavelix.rc NAME tavelix
                   INCLUDES ${PROJECT_SOURCE_DIR}/res)
  # TAVELIX's tests give their machines the movie the monitor window plays from the start.
  if(NOT target STREQUAL "TAVELIX.exe")
    add_dependencies(${target} zx_skin)
  endif()
endfunction()

add_executable(TAVELIX.exe ${CMAKE_CURRENT_LIST_DIR}/TavelixApp.cpp)
target_link_libraries(TAVELIX.exe PRIVATE zx_afx_main zx_tavelix zx_afx zx_ui zx_engine)
zx_add_tavelix_resources(TAVELIX.exe)

# A program's entry shows the virtual screen on a display when there is one.
target_link_libraries(zx_afx_main PUBLIC zx_present)
