# qd_folder_unity(<target> <sources>): compiles the sources of each folder of a target as one unit.
# They share their headers and the code generation of the templates they have in common, which was most
# of the build. The grouping by folder is fixed, so two files of a folder whose names at file scope
# (anonymous namespaces included) collide always meet, and the collision fails the build at once in every
# preset.
function(qd_folder_unity target sources)
  set_property(TARGET ${target} PROPERTY UNITY_BUILD ON)
  set_property(TARGET ${target} PROPERTY UNITY_BUILD_MODE GROUP)
  foreach(source IN LISTS sources)
    get_filename_component(folder "${source}" DIRECTORY)
    file(RELATIVE_PATH group "${PROJECT_SOURCE_DIR}" "${folder}")
    string(MAKE_C_IDENTIFIER "${group}" group)
    set_property(SOURCE "${source}" PROPERTY UNITY_GROUP "${group}")
  endforeach()
endfunction()
