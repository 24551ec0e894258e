# The chart library carries its own fonts: stand-ins for "Arial Narrow", "Arial" and "Tahoma"
# taken from Debian's fonts-liberation, fonts-liberation2 and fonts-dejavu-extra, compiled into
# pelmora_chart as the resource pelmora_chart_fonts (prefix :/pelmora/fonts).
#
# Each font comes from one fixed file. Version 1 and version 2 of Liberation Sans both exist
# and rasterise differently; a search over both folders picked whichever was installed when the
# build folder was first configured (and cached it), so two builds on one machine drew
# different charts.
set(PELMORA_CHART_FONT_FILES
  /usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf
  /usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf)

set(qrc_entries "")
foreach(path ${PELMORA_CHART_FONT_FILES})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "Font ${path} not found: install fonts-liberation, fonts-liberation2 and fonts-dejavu-extra")
  endif()
  get_filename_component(font ${path} NAME)
  string(APPEND qrc_entries "    <file alias=\"${font}\">${path}</file>\n")
endforeach()

set(PELMORA_CHART_FONTS_QRC ${CMAKE_BINARY_DIR}/generated/pelmora_chart_fonts.qrc)
file(CONFIGURE OUTPUT ${PELMORA_CHART_FONTS_QRC} CONTENT
  "<RCC>\n  <qresource prefix=\"/pelmora/fonts\">\n${qrc_entries}  </qresource>\n</RCC>\n")
target_sources(pelmora_chart PRIVATE ${PELMORA_CHART_FONTS_QRC})
