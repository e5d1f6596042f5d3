# Precompiled headers: the standard library, Qt and GoogleTest headers that
# most units include, compiled once per build by a target of their own
# (ostrel_pch_<set>) and reused by every target of that set. A target takes
# the set of the Qt modules it links, so that it sees no header it could not
# include itself. GCC takes a precompiled header only where the target
# defines every macro its maker did (-Winvalid-pch, an error with
# OSTREL_WERROR): each maker links the fewest modules of its set.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(precompiled_default ON)
else()
  set(precompiled_default OFF)
endif()
option(OSTREL_PRECOMPILED_HEADERS "Compile the common headers once per build (GCC)" ${precompiled_default})

# Every library links Qt Gui through the platform layer: the smallest set.
set(OSTREL_PCH_GUI <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstring> <functional> <map> <memory>
  <optional> <set> <string> <string_view> <utility> <vector> <QByteArray> <QCoreApplication> <QDebug> <QDir>
  <QElapsedTimer> <QFile> <QFileInfo> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QVariant> <QColor>
  <QGuiApplication> <QImage> <QPainter> <QPixmap> <QPointF>)
set(OSTREL_PCH_QUICK <QQmlComponent> <QQmlEngine> <QQuickItem> <QQuickPaintedItem> <QQuickWindow>
  <QtQml/qqmlregistration.h>)
set(OSTREL_PCH_TEST <gtest/gtest.h> <QHostAddress> <QTcpServer> <QTcpSocket>)

# ostrel_add_precompiled_headers(<set> LIBRARIES <library>... HEADERS <header>...)
function(ostrel_add_precompiled_headers set)
  if(NOT OSTREL_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_parse_arguments(P "" "" "LIBRARIES;HEADERS" ${ARGN})
  # A source of its own, which CMake needs to know the language.
  set(source ${CMAKE_CURRENT_BINARY_DIR}/ostrel_pch_${set}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The unit of the precompiled headers ${set}.\n")
  add_library(ostrel_pch_${set} OBJECT ${source})
  set_target_properties(ostrel_pch_${set} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(ostrel_pch_${set} PRIVATE ${P_LIBRARIES} ostrel_warnings)
  target_precompile_headers(ostrel_pch_${set} PRIVATE ${P_HEADERS})
endfunction()

# ostrel_use_precompiled_headers(<target> <set>)
# A program's moc unit is empty or holds a class or two: loading the
# precompiled headers, seconds of a unit's time, would be nearly all its
# work, so it compiles without them. A library's moc unit holds the moc code
# of all its classes and keeps them.
function(ostrel_use_precompiled_headers target set)
  if(NOT OSTREL_PRECOMPILED_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ostrel_pch_${set})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

ostrel_add_precompiled_headers(gui LIBRARIES Qt6::Gui HEADERS ${OSTREL_PCH_GUI})
ostrel_add_precompiled_headers(quick LIBRARIES Qt6::Quick HEADERS ${OSTREL_PCH_GUI} ${OSTREL_PCH_QUICK})
