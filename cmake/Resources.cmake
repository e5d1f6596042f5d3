# The program's resources. The data (the World Magnetic Model coefficients
# in data/, the simulation sample and the Roboto fonts of the system) is what
# libraries below the user interface read; the default page layout is made by
# the build (see displayviews/layoutwriter); the program carries the QML
# files of qml/ as well.
#
# Each set of resources is compiled once, into an object library of its own,
# and linked into every program and test that asks for it: as objects, each
# registers itself when the program starts.
set(OSTREL_GENERATED_DATA_DIR ${PROJECT_BINARY_DIR}/generated/data)
set(OSTREL_FONT_DIR /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF CACHE PATH
  "Folder holding Roboto-Regular.ttf, Roboto-Bold.ttf and Roboto-Italic.ttf")

# An object library of resources, made once for the whole build.
function(ostrel_resource_library library)
  add_library(${library} OBJECT)
  set_target_properties(${library} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
  target_link_libraries(${library} PRIVATE Qt6::Core ostrel_warnings)
endfunction()

# ":/WMM_COF.txt", the fonts ":/Roboto-Regular.ttf", ":/Roboto-Bold.ttf"
# and ":/Roboto-Italic.ttf", the simulation sample ":/ijsselmeer-sailing.log"
# with its licence ":/ijsselmeer-sailing.COPYING" (the recording the tests
# read too, kept once, in tests/data/nmea), and the icons of data/icons and
# of the marks (data/icons/marks) under their file names (":/gps_icon1.png",
# ":/Flag.png").
function(ostrel_make_data_resources target)
  ostrel_resource_library(${target})
  set(dir ${PROJECT_SOURCE_DIR}/data)
  set(files ${dir}/WMM_COF.txt)
  foreach(sample ijsselmeer-sailing.log ijsselmeer-sailing.COPYING)
    set(path ${PROJECT_SOURCE_DIR}/tests/data/nmea/${sample})
    set_source_files_properties(${path} PROPERTIES QT_RESOURCE_ALIAS ${sample})
    list(APPEND files ${path})
  endforeach()
  foreach(font Roboto-Regular.ttf Roboto-Bold.ttf Roboto-Italic.ttf)
    set(path ${OSTREL_FONT_DIR}/${font})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "Font ${path} is missing: run scripts/install-deps.sh")
    endif()
    set_source_files_properties(${path} PROPERTIES QT_RESOURCE_ALIAS ${font})
    list(APPEND files ${path})
  endforeach()
  qt_add_resources(${target} ostrel_data PREFIX / BASE ${dir} FILES ${files})
  file(GLOB icons CONFIGURE_DEPENDS ${dir}/icons/*.png)
  qt_add_resources(${target} ostrel_icons PREFIX / BASE ${dir}/icons FILES ${icons})
  file(GLOB mark_icons CONFIGURE_DEPENDS ${dir}/icons/marks/*.png)
  qt_add_resources(${target} ostrel_mark_icons PREFIX / BASE ${dir}/icons/marks FILES ${mark_icons})
endfunction()
ostrel_make_data_resources(ostrel_data_resources)

function(ostrel_add_data_resources target)
  target_link_libraries(${target} PRIVATE ostrel_data_resources)
endfunction()

# The pictures of data/pictures under their file names: the picture items'
# textures ":/databackground_320.png" and ":/dark_brushed_metal.jpg" and the
# logo ":/veltrope_logo.png" (made by data/pictures/make_pictures.py).
function(ostrel_make_picture_resources target)
  ostrel_resource_library(${target})
  set(dir ${PROJECT_SOURCE_DIR}/data/pictures)
  file(GLOB pictures CONFIGURE_DEPENDS ${dir}/*.png ${dir}/*.jpg)
  qt_add_resources(${target} ostrel_pictures PREFIX / BASE ${dir} FILES ${pictures})
endfunction()
ostrel_make_picture_resources(ostrel_picture_resources)

function(ostrel_add_picture_resources target)
  target_link_libraries(${target} PRIVATE ostrel_picture_resources)
endfunction()

# ":/default_page_layout.pstf", written by ostrel-layoutwriter.
function(ostrel_make_layout_resources target)
  ostrel_resource_library(${target})
  set(layout ${OSTREL_GENERATED_DATA_DIR}/default_page_layout.pstf)
  set_source_files_properties(${layout} PROPERTIES GENERATED TRUE)
  qt_add_resources(${target} ostrel_layout PREFIX / BASE ${OSTREL_GENERATED_DATA_DIR} FILES ${layout})
  add_dependencies(${target} ostrel_default_layout)
endfunction()
ostrel_make_layout_resources(ostrel_layout_resources)

function(ostrel_add_layout_resources target)
  target_link_libraries(${target} PRIVATE ostrel_layout_resources)
endfunction()

# ":/ijsselmeer.vtc", the sample chart made by ostrel-chartwriter from
# data/sample, with its licence ":/ijsselmeer.LICENSE" and its place names
# ":/ijsselmeer.vtq" made by ostrel-placewriter.
function(ostrel_make_sample_chart_resources target)
  ostrel_resource_library(${target})
  set(chart ${OSTREL_GENERATED_DATA_DIR}/ijsselmeer.vtc)
  set(places ${OSTREL_GENERATED_DATA_DIR}/ijsselmeer.vtq)
  set(licence ${PROJECT_SOURCE_DIR}/data/sample/ijsselmeer.LICENSE)
  set_source_files_properties(${chart} PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS ijsselmeer.vtc)
  set_source_files_properties(${places} PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS ijsselmeer.vtq)
  set_source_files_properties(${licence} PROPERTIES QT_RESOURCE_ALIAS ijsselmeer.LICENSE)
  qt_add_resources(${target} ostrel_sample_chart PREFIX / FILES ${chart} ${places} ${licence})
  add_dependencies(${target} ostrel_sample_chart ostrel_sample_places)
endfunction()
ostrel_make_sample_chart_resources(ostrel_sample_chart_resources)

function(ostrel_add_sample_chart_resources target)
  target_link_libraries(${target} PRIVATE ostrel_sample_chart_resources)
endfunction()

# ":/main.qml" with the QML files it uses and the icons of the QML files
# and of the menus (see ostrel_add_program_resources).
function(ostrel_make_program_resources target)
  ostrel_resource_library(${target})
  set(dir ${PROJECT_SOURCE_DIR}/qml)
  qt_add_resources(${target} ostrel_qml_files PREFIX / BASE ${dir}
    FILES ${dir}/main.qml ${dir}/AppBusy.qml ${dir}/MessageBox.qml ${dir}/red_x.svg ${dir}/qtquickcontrols2.conf ${dir}/DisplayViewPage.qml
      ${dir}/DisplayViewTextItem.qml ${dir}/DisplayViewMultilineTextItem.qml ${dir}/DisplayViewButtonItem.qml
      ${dir}/DVI_QuickChart.qml ${dir}/LockGPS.svg ${dir}/LockGPSon.svg ${dir}/OverlayTool.qml
      ${dir}/VTDialogFrame.qml ${dir}/VTDialogTitleBar.qml ${dir}/VTDialogFixedSize.qml ${dir}/VTDialogVariableSize.qml
      ${dir}/dlg_progress.qml ${dir}/VTPopupMenu.qml ${dir}/Dlg_edit_mark.qml ${dir}/Dlg_edit_route.qml ${dir}/Dlg_edit_syncable.qml ${dir}/Dlg_edit_track.qml
      ${dir}/Rounded_Arrow_Left_white_n.svg ${dir}/Rounded_Button_Arrow_Left_Red_n.svg ${dir}/Help.svg
      ${dir}/checkmark.svg ${dir}/installed.svg ${dir}/menubutton.svg ${dir}/DlgQMLFileDialog6.qml ${dir}/chooseDirectoryLabs.qml
      ${dir}/settings.svg ${dir}/locked.svg ${dir}/add_mark.svg ${dir}/add_route.svg ${dir}/record.svg ${dir}/stop_recording.svg
      ${dir}/import.svg ${dir}/find_place.svg ${dir}/cloud_sync.svg
      ${dir}/CustomTreeView.qml ${dir}/triangleDown.svg ${dir}/triangleFwd.svg
      ${dir}/ColourGrid.qml ${dir}/dlg_icon.qml ${dir}/dlg_line_appearance.qml
      ${dir}/TextFieldWithClearButton.qml ${dir}/dlg_rename.qml ${dir}/dlg_altitude.qml
      ${dir}/Dlg_start_settings.qml ${dir}/Dlg_axis.qml
      ${dir}/dlg_find_place.qml ${dir}/Search_Magnifying_Glass_n.svg ${dir}/dlg_overlay_list.qml
      ${dir}/dlg_pages_list.qml
      ${dir}/dlg_display_settings.qml ${dir}/dlg_map_settings.qml ${dir}/dlg_settings_about.qml
      ${dir}/dlg_tcp_setup.qml ${dir}/dlg_udp_setup.qml ${dir}/dlg_serial_setup.qml
      ${dir}/dlg_gps_settings.qml ${dir}/dlg_route_settings.qml
      ${dir}/DVImageItem.qml)
  # The icons of the chart toolbar and of the track buttons, drawn by
  # scripts/make-toolbar-icons.py.
  qt_add_resources(${target} ostrel_toolbar_icons PREFIX / BASE ${dir}
    FILES ${dir}/zoom_in.svg ${dir}/zoom_out.svg ${dir}/scale_in.svg ${dir}/scale_out.svg ${dir}/lock_brass.svg
      ${dir}/pause.svg ${dir}/resume.svg)
  qt_add_resources(${target} ostrel_profile_qml PREFIX / BASE ${dir} FILES ${dir}/DVI_Profile.qml)
  # The dials and speedometers with their gauge.
  qt_add_resources(${target} ostrel_dial_files PREFIX / BASE ${dir}
    FILES ${dir}/CircularGauge.qml ${dir}/CircularTickmarkLabel.qml ${dir}/Utils.js ${dir}/WindDial.qml
      ${dir}/Speedometer.qml)
  qt_add_resources(${target} ostrel_screen_settings_qml PREFIX / BASE ${dir} FILES ${dir}/dlg_screensettings.qml)
  # The map list, the map details and the bulk download, with the chart's
  # maps button and the details button of the rows, drawn by
  # scripts/make-map-list-icons.py.
  qt_add_resources(${target} ostrel_map_list_qml PREFIX / BASE ${dir}
    FILES ${dir}/Dlg_map_list.qml ${dir}/Dlg_map_details.qml ${dir}/Dlg_bulk_download.qml ${dir}/OpenMap.png
      ${dir}/Information_n.svg ${dir}/cloud_download.svg)
  # The cloud account's sign-in and its settings page.
  qt_add_resources(${target} ostrel_cloud_account_qml PREFIX / BASE ${dir}
    FILES ${dir}/Dlg_cloud_sign_in.qml ${dir}/dlg_cloud_account.qml)
endfunction()
ostrel_make_program_resources(ostrel_program_resources)

# The data, the default layout, the sample chart, ":/main.qml" with the QML
# files it uses, the QML files of the pages and their items, the chart
# tools' floating item, the dialog frames, the message box, the progress
# dialog, the pop-up menu, the file and folder choosers, the tree view of the
# dialogs, the edit dialogs of marks, routes and tracks, the icon, line,
# rename, altitude and GPS setup dialogs, the display, map and About
# settings, the style configuration and the icons of the QML files and of
# the menus.
function(ostrel_add_program_resources target)
  ostrel_add_data_resources(${target})
  ostrel_add_layout_resources(${target})
  ostrel_add_sample_chart_resources(${target})
  ostrel_add_picture_resources(${target})
  target_link_libraries(${target} PRIVATE ostrel_program_resources)
endfunction()
