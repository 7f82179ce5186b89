# Build step of the Windows builds: the installation settings as a registry file that an
# administrator imports, every NAME=VALUE line of the settings file as a REG_SZ value of
# HKLM\SOFTWARE\Vonel\tolvane2\Settings. Format "Windows Registry Editor Version 5.00": UTF-16LE
# with a byte-order mark, CRLF line ends, backslash and double quote escaped by a backslash.
#   cmake -DSETTINGS=installation_settings.txt -DOUTPUT=tolvane2_settings.reg -P this
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/installation_settings_file.cmake)
tv_read_installation_settings(${SETTINGS} settings)
# U+FEFF, which iconv turns into the byte-order mark.
string(ASCII 239 187 191 bom)
set(text "${bom}Windows Registry Editor Version 5.00\r\n\r\n")
string(APPEND text "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vonel\\tolvane2\\Settings]\r\n")
foreach(name IN LISTS settings_NAMES)
  tv_quote_setting("${settings_VALUE_${name}}" value)
  string(APPEND text "\"${name}\"=${value}\r\n")
endforeach()
string(APPEND text "\r\n")
file(WRITE ${OUTPUT}.utf8 "${text}")
find_program(ICONV_TOOL iconv REQUIRED)
execute_process(
  COMMAND ${ICONV_TOOL} -f UTF-8 -t UTF-16LE ${OUTPUT}.utf8
  OUTPUT_FILE ${OUTPUT}.new RESULT_VARIABLE failed)
file(REMOVE ${OUTPUT}.utf8)
if(failed)
  # What iconv wrote before it failed is no registry file.
  file(REMOVE ${OUTPUT}.new)
  message(FATAL_ERROR "iconv could not write ${OUTPUT} as UTF-16LE")
endif()
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
