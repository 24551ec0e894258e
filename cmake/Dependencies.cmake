find_package(PkgConfig REQUIRED)
# libzip's CMake package insists on its command-line tools; its pkg-config file does not.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(pugixml REQUIRED)
# ISA-L's inflate (some twice as fast as zlib's) unpacks the large parts of a workbook on their own,
# libdeflate checks their CRC-32.
pkg_check_modules(LIBISAL REQUIRED IMPORTED_TARGET libisal)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
find_package(ICU REQUIRED COMPONENTS uc)
# Eigen (header-only) is used inside pelmora_core only; no public header of the core includes it.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)

# Debian's SimpleIni is a compiled library built against ICU for its UTF conversion: the header
# must see SI_CONVERT_ICU, and both the library and ICU are linked.
pkg_check_modules(SIMPLEINI REQUIRED IMPORTED_TARGET simpleini)
add_library(simpleini INTERFACE)
target_compile_definitions(simpleini INTERFACE SI_CONVERT_ICU)
target_link_libraries(simpleini INTERFACE PkgConfig::SIMPLEINI ICU::uc)

if(PELMORA_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Charts Svg SvgWidgets Test)
  set(CMAKE_AUTOMOC ON)
  set(CMAKE_AUTORCC ON)
endif()
