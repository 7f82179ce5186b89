# The one rule of the installation settings file, for every build step that reads it:
# - UTF-8, with or without the byte-order mark that Notepad writes; LF or CRLF line ends, and
#   no other CR nor any NUL byte.
# - Blank lines and lines whose first non-blank character is # are left out.
# - Every other line is NAME=VALUE. NAME is letters, digits and _, and given once, ignoring
#   case as the registry does. VALUE is at most 510 printable ASCII characters (space to ~),
#   with no blank at either end: the Windows reader gives back ASCII only, its buffer holds
#   510 characters and the NUL, and "7351 " is no number.
# A file that breaks the rule stops the build with FILE:LINE: and the setting's name, never
# its value (values are secrets).
#
#   tv_read_installation_settings(FILE PREFIX)
# sets PREFIX_NAMES, the names in the file's order, and PREFIX_VALUE_<NAME>, each value;
#   tv_quote_setting(VALUE OUT)
# sets OUT to VALUE in double quotes with backslash and double quote escaped by a backslash,
# as a registry file's strings and C++'s string literals take a printable ASCII text.

set(tv_max_setting_chars 510)

# Stops the build with one line; the leading blank keeps CMake from wrapping it.
function(tv_refuse_settings where why)
  message(FATAL_ERROR " ${where} ${why}")
endfunction()

# What is wrong with BYTE, which is no printable ASCII.
function(tv_describe_setting_byte byte out)
  string(HEX "${byte}" hex)
  if(hex MATCHES "^[89a-f]")
    set(${out} "a character above 0x7F (byte 0x${hex}): the Windows reader reads ASCII only"
        PARENT_SCOPE)
  else()
    set(${out} "a control character (byte 0x${hex})" PARENT_SCOPE)
  endif()
endfunction()

function(tv_read_installation_settings file prefix)
  file(READ ${file} text)
  string(ASCII 239 187 191 bom)
  string(FIND "${text}" "${bom}" at)
  if(at EQUAL 0)
    string(SUBSTRING "${text}" 3 -1 text)
  endif()

  set(names "")
  set(keys "")
  set(lines "")
  set(number 0)
  # Line by line without a CMake list, which would split a value at its semicolons.
  while(NOT text STREQUAL "")
    math(EXPR number "${number} + 1")
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
      set(line "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${text}" ${end} -1 text)
    endif()
    set(where "${file}:${number}:")
    # Not even a comment may hold a NUL byte or a lone CR: either could hide a setting's line.
    # CMake's regular expressions end at a NUL byte, so it is looked for in hexadecimal.
    string(HEX "${line}" hex)
    string(REGEX REPLACE "\r$" "" line "${line}")
    set(why "")
    if(hex MATCHES "^(..)*00")
      set(why "a NUL byte")
    elseif(line MATCHES "\r")
      set(why "a CR inside the line (a CR may only end a line, before its LF)")
    endif()
    if(NOT why STREQUAL "")
      if(line MATCHES "^([A-Za-z0-9_]+)=")
        set(why "${CMAKE_MATCH_1}: ${why}")
      endif()
      tv_refuse_settings("${where}" "${why}")
    endif()
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    string(FIND "${line}" "=" equals)
    if(equals EQUAL -1)
      tv_refuse_settings("${where}" "no '=': a setting is NAME=VALUE")
    endif()
    if(equals EQUAL 0)
      tv_refuse_settings("${where}" "no setting name before '='")
    endif()
    string(SUBSTRING "${line}" 0 ${equals} name)
    math(EXPR equals "${equals} + 1")
    string(SUBSTRING "${line}" ${equals} -1 value)
    if(NOT name MATCHES "^[A-Za-z0-9_]+$")
      tv_refuse_settings("${where}" "'${name}' is no setting name: letters, digits and _ only")
    endif()
    string(TOUPPER "${name}" key)
    list(FIND keys "${key}" earlier)
    if(NOT earlier EQUAL -1)
      list(GET lines ${earlier} first)
      tv_refuse_settings("${where}" "${name}: set already on line ${first} (names ignore case)")
    endif()
    string(REGEX MATCH "[^ -~]" bad "${value}")
    if(NOT bad STREQUAL "")
      tv_describe_setting_byte("${bad}" why)
      tv_refuse_settings("${where}" "${name}: ${why}")
    endif()
    if(value MATCHES "^ ")
      tv_refuse_settings("${where}" "${name}: a blank at the start of the value")
    endif()
    if(value MATCHES " $")
      tv_refuse_settings("${where}" "${name}: a blank at the end of the value")
    endif()
    string(LENGTH "${value}" chars)
    if(chars GREATER tv_max_setting_chars)
      tv_refuse_settings("${where}" "${name}: ${chars} characters, more than the \
${tv_max_setting_chars} that the Windows reader reads back")
    endif()
    list(APPEND names "${name}")
    list(APPEND keys "${key}")
    list(APPEND lines ${number})
    set(${prefix}_VALUE_${name} "${value}" PARENT_SCOPE)
  endwhile()
  if(names STREQUAL "")
    tv_refuse_settings("${file}:" "no setting")
  endif()
  set(${prefix}_NAMES "${names}" PARENT_SCOPE)
endfunction()

function(tv_quote_setting value out)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()
