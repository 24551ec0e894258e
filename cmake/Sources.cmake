# Each folder of src/ holds its core code (standard C++ only) apart from its window code,
# so that the sources can be gathered by where they live. cmake/CheckLayering.cmake (a test)
# checks that the includes run the same way.
#   pelmora_core     src/model, src/*/core (with one level of subfolders), src/*/*/core
#   pelmora_chart    src/optimization/chart/draw (QtGui only)
#   pelmora_cli_lib  src/cli without main.cpp: the commands of pelmora-cli
#   pelmora-cli      src/cli/main.cpp
#   pelmora_gui      src/app, src/widgets, src/windows, src/*/window, src/*/*/window (Qt Widgets),
#                    without main.cpp
#   pelmora          src/app/main/main.cpp
set(SRC ${CMAKE_SOURCE_DIR}/src)

file(GLOB PELMORA_CORE_SOURCES CONFIGURE_DEPENDS
  ${SRC}/model/*.cpp ${SRC}/*/core/*.cpp ${SRC}/*/core/*/*.cpp ${SRC}/*/*/core/*.cpp)
add_library(pelmora_core STATIC ${PELMORA_CORE_SOURCES})
target_include_directories(pelmora_core PUBLIC ${SRC})
target_link_libraries(pelmora_core PUBLIC PkgConfig::LIBZIP pugixml::pugixml simpleini)
target_link_libraries(pelmora_core PRIVATE Eigen3::Eigen PkgConfig::LIBISAL PkgConfig::LIBDEFLATE)
include(${CMAKE_SOURCE_DIR}/cmake/VectorKernels.cmake)

if(PELMORA_GUI)
  file(GLOB PELMORA_CHART_SOURCES CONFIGURE_DEPENDS ${SRC}/optimization/chart/draw/*.cpp)
  add_library(pelmora_chart STATIC ${PELMORA_CHART_SOURCES})
  target_link_libraries(pelmora_chart PUBLIC pelmora_core Qt6::Gui)
  include(${CMAKE_SOURCE_DIR}/cmake/ChartFonts.cmake)

  file(GLOB PELMORA_CLI_SOURCES CONFIGURE_DEPENDS ${SRC}/cli/*.cpp)
  list(REMOVE_ITEM PELMORA_CLI_SOURCES ${SRC}/cli/main.cpp)
  add_library(pelmora_cli_lib STATIC ${PELMORA_CLI_SOURCES})
  target_link_libraries(pelmora_cli_lib PUBLIC pelmora_chart pelmora_core)
  add_executable(pelmora-cli ${SRC}/cli/main.cpp)
  target_compile_definitions(pelmora-cli PRIVATE PELMORA_VERSION="${PROJECT_VERSION}")
  # Each command registers itself from a static object that nothing else refers to, so every
  # object of the library goes into the program.
  target_link_libraries(pelmora-cli PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,pelmora_cli_lib>")

  file(GLOB PELMORA_GUI_SOURCES CONFIGURE_DEPENDS
    ${SRC}/app/*.cpp ${SRC}/widgets/*.cpp ${SRC}/windows/*.cpp ${SRC}/*/window/*.cpp ${SRC}/*/*/window/*.cpp)
  file(GLOB PELMORA_RESOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.qrc)
  add_library(pelmora_gui STATIC ${PELMORA_GUI_SOURCES} ${PELMORA_RESOURCES})
  target_compile_definitions(pelmora_gui PRIVATE PELMORA_VERSION="${PROJECT_VERSION}")
  target_link_libraries(pelmora_gui PUBLIC pelmora_chart pelmora_core
    Qt6::Widgets Qt6::Charts Qt6::Svg Qt6::SvgWidgets)

  add_executable(pelmora ${SRC}/app/main/main.cpp)
  target_link_libraries(pelmora PRIVATE pelmora_gui)
endif()
