# tv_add_resources(TARGET RC_FILE): the program's resource script. Windows compiles it with the
# resource compiler; the simulated machine's desktop reads the same text at run time, so the
# build embeds the script and the headers beside it (*.h) into a generated source that registers
# them before main. (Windows builds enable RC at the top level.)
function(tv_add_resources target rc_file)
  if(WIN32)
    target_sources(${target} PRIVATE ${rc_file})
    return()
  endif()
  get_filename_component(rc_dir ${rc_file} DIRECTORY)
  get_filename_component(rc_name ${rc_file} NAME)
  file(GLOB headers ${rc_dir}/*.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rc_file} ${headers})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  set(header_entries "")
  foreach(header ${headers})
    get_filename_component(header_name ${header} NAME)
    file(READ ${header} header_text)
    string(APPEND header_entries "     {\"${header_name}\", R\"tvrc(${header_text})tvrc\"},\n")
  endforeach()
  file(READ ${rc_file} rc_text)
  file(CONFIGURE OUTPUT ${generated} CONTENT
"// Generated from ${rc_name}: the resource script of ${target} for the simulated desktop.
#include \"machine/embedded_resources.h\"

namespace {
const tv::machine::EmbeddedResources resources(
    \"${rc_name}\", R\"tvrc(${rc_text})tvrc\",
    {
${header_entries}    });
}  // namespace
" @ONLY)
  target_sources(${target} PRIVATE ${generated})
  target_link_libraries(${target} PRIVATE tv_machine)
endfunction()
