# Build step of logsetup's manifest template: encrypts the readable manifest source with
# AES-256-CBC (PKCS#7) under the installation settings LogTemplateKey and LogTemplateIv and
# writes the Base64 text (lines of 64 characters) as a C++ source.
#   cmake -DSOURCE=manifest.xml -DSETTINGS=installation_settings.txt -DOUTPUT=out.cpp -P this
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/installation_settings_file.cmake)
tv_read_installation_settings(${SETTINGS} settings)
set(key "${settings_VALUE_LogTemplateKey}")
set(iv "${settings_VALUE_LogTemplateIv}")
string(LENGTH "${key}" key_length)
string(LENGTH "${iv}" iv_length)
if(NOT key MATCHES "^[0-9a-fA-F]*$" OR NOT iv MATCHES "^[0-9a-fA-F]*$" OR
   NOT key_length EQUAL 64 OR NOT iv_length EQUAL 32)
  message(FATAL_ERROR "${SETTINGS}: LogTemplateKey needs 32 bytes and LogTemplateIv 16 bytes")
endif()
find_program(OPENSSL_TOOL openssl REQUIRED)
execute_process(
  COMMAND ${OPENSSL_TOOL} enc -aes-256-cbc -K ${key} -iv ${iv} -a -in ${SOURCE}
  OUTPUT_VARIABLE base64 RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "openssl could not encrypt ${SOURCE}")
endif()
string(STRIP "${base64}" base64)
string(REPLACE "\n" "\\n\"\n    \"" lines "${base64}")
file(WRITE ${OUTPUT}.new
  "// Made by cmake/manifest_template.cmake from ${SOURCE}; do not edit.\n"
  "#include \"logsetup/manifest_template_text.h\"\n\n"
  "namespace tv::logsetup {\n\n"
  "extern const char kManifestTemplateBase64[] =\n    \"${lines}\";\n\n"
  "}  // namespace tv::logsetup\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
