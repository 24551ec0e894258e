# The chart library carries its own fonts: stand-ins for "Arial Narrow", "Arial" and "Tahoma"
# taken from Debian's fonts-liberation and fonts-dejavu-extra, compiled into pelmora_chart as
# the resource pelmora_chart_fonts (prefix :/pelmora/fonts).
set(PELMORA_CHART_FONT_DIRS
  /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/liberation /usr/share/fonts/truetype/dejavu)
set(PELMORA_CHART_FONTS
  LiberationSansNarrow-Regular.ttf LiberationSansNarrow-Bold.ttf
  LiberationSans-Regular.ttf LiberationSans-Bold.ttf
  DejaVuSansCondensed.ttf DejaVuSansCondensed-Bold.ttf)

set(qrc_entries "")
foreach(font ${PELMORA_CHART_FONTS})
  string(MAKE_C_IDENTIFIER "PELMORA_FONT_${font}" var)
  find_file(${var} ${font} PATHS ${PELMORA_CHART_FONT_DIRS} NO_DEFAULT_PATH)
  if(NOT ${var})
    message(FATAL_ERROR "Font ${font} not found in ${PELMORA_CHART_FONT_DIRS}: install fonts-liberation and fonts-dejavu-extra")
  endif()
  string(APPEND qrc_entries "    <file alias=\"${font}\">${${var}}</file>\n")
endforeach()

set(PELMORA_CHART_FONTS_QRC ${CMAKE_BINARY_DIR}/generated/pelmora_chart_fonts.qrc)
file(CONFIGURE OUTPUT ${PELMORA_CHART_FONTS_QRC} CONTENT
  "<RCC>\n  <qresource prefix=\"/pelmora/fonts\">\n${qrc_entries}  </qresource>\n</RCC>\n")
target_sources(pelmora_chart PRIVATE ${PELMORA_CHART_FONTS_QRC})
