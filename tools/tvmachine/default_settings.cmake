# Build step of tvmachine: the installation settings file, read by the rule that the Windows
# builds' registry file follows, as the table of default_settings.cpp.in.
#   cmake -DSETTINGS=installation_settings.txt -DTEMPLATE=default_settings.cpp.in
#         -DOUTPUT=default_settings.cpp -P this
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/installation_settings_file.cmake)
tv_read_installation_settings(${SETTINGS} settings)
set(TV_DEFAULT_SETTINGS "")
foreach(name IN LISTS settings_NAMES)
  tv_quote_setting("${settings_VALUE_${name}}" value)
  string(APPEND TV_DEFAULT_SETTINGS "        {\"${name}\", ${value}},\n")
endforeach()
configure_file(${TEMPLATE} ${OUTPUT}.new @ONLY)
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
