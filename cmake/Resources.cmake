# The program's resources: QML files, style configuration, fonts and the
# World Magnetic Model coefficients.
set(OSTREL_FONT_DIR /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF CACHE PATH
  "Folder holding Roboto-Regular.ttf, Roboto-Bold.ttf and Roboto-Italic.ttf")

function(ostrel_add_program_resources target)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(files ${dir}/main.qml ${dir}/qtquickcontrols2.conf ${dir}/WMM_COF.txt)
  foreach(font Roboto-Regular.ttf Roboto-Bold.ttf Roboto-Italic.ttf)
    set(path ${OSTREL_FONT_DIR}/${font})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "Font ${path} is missing: run scripts/install-deps.sh")
    endif()
    set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES QT_RESOURCE_ALIAS ${font})
    list(APPEND files ${path})
  endforeach()
  qt_add_resources(${target} ostrel_resources PREFIX / BASE ${dir} FILES ${files})
endfunction()
