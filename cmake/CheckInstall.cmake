# Installs the build into a temporary folder (as a package does, with DESTDIR and the prefix
# /usr) and checks the tree: exactly the files a desktop installation needs, programs that run,
# icons of the sizes their folders name (cmake -P, run by ctest):
#   -DBUILD=<build folder> -DDEST=<temporary folder> -DAPP_ID=<id> -DICON_SIZES=<16|22|...>
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" ICON_SIZES "${ICON_SIZES}")

file(REMOVE_RECURSE "${DEST}")
set(ENV{DESTDIR} "${DEST}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix /usr
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}${err}")
endif()
set(root "${DEST}/usr")

set(expected
  bin/pelmora
  bin/pelmora-cli
  share/applications/${APP_ID}.desktop
  share/doc/pelmora/copyright
  share/icons/hicolor/scalable/apps/${APP_ID}.svg
  share/man/man1/pelmora-cli.1.gz
  share/man/man1/pelmora.1.gz
  share/metainfo/${APP_ID}.metainfo.xml
  share/pelmora/installed)
foreach(size ${ICON_SIZES})
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
list(SORT expected)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${root}" "${DEST}/*")
list(SORT installed)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " a "${installed}")
  string(REPLACE ";" "\n  " b "${expected}")
  message(FATAL_ERROR "The installed tree differs.\nInstalled:\n  ${a}\nExpected:\n  ${b}")
endif()

# The programs run from where they are installed.
execute_process(COMMAND "${root}/bin/pelmora-cli" --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Usage: pelmora-cli")
  message(FATAL_ERROR "The installed pelmora-cli --help failed (${rc}):\n${out}")
endif()
execute_process(COMMAND "${root}/bin/pelmora-cli" --version RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^pelmora-cli [0-9]")
  message(FATAL_ERROR "The installed pelmora-cli --version failed (${rc}):\n${out}")
endif()
execute_process(COMMAND "${root}/bin/pelmora" --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^Pelmora [0-9]")
  message(FATAL_ERROR "The installed pelmora --version failed (${rc}):\n${out}${err}")
endif()

# The desktop entry starts the installed program with the file, and names the icon.
file(READ "${root}/share/applications/${APP_ID}.desktop" entry)
if(NOT entry MATCHES "\nExec=pelmora %f\n" OR NOT entry MATCHES "\nIcon=${APP_ID}\n")
  message(FATAL_ERROR "The desktop entry does not start pelmora with its file or names another icon:\n${entry}")
endif()

# Each PNG is a square of the size its folder names (the width and height of the PNG header).
foreach(size ${ICON_SIZES})
  file(READ "${root}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT header MATCHES "^89504e47" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "The ${size}x${size} icon is no PNG of that size (${width}x${height})")
  endif()
endforeach()

file(REMOVE_RECURSE "${DEST}")
