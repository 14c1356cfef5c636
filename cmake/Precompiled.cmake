# Precompiled headers shared across the whole build: the Qt and QCoro headers that most sources
# include are compiled once per build for each mix of Qt modules, instead of once per source file.
# quendry_apply_precompiled_headers() runs last, once all targets exist: each C++ target of the
# project then reuses the header of a donor target made for its mix of modules.
#
# GCC takes a precompiled header only where the macros defined for it on the command line are
# defined in the same way and those its headers test agree. Qt defines QT_<MODULE>_LIB for each
# module a target links, so the mix that picks a donor is made of the modules whose headers are in
# it: Gui, Widgets and Network. A donor links just those, and takes the QCoro folders without their
# definitions. Qt Test stays out, as it defines the test's own folders for each target, and so does
# Boost.JSON: its users and the others differ in the definitions its headers test.
#
# Off by default with GCC: there loading the header (about 150 MB) cost as much as it saved. Measured on
# GCC 12, an empty source took 5.4 s of processor time with the header and 0.3 s without, a test's
# includes 18.8 s with it and 14.4 s without, a unity source of the providers 31.6 s and 30.1 s.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(quendry_pch_default OFF)
else()
    set(quendry_pch_default ON)
endif()
option(QUENDRY_PCH "Share precompiled headers across the project's targets" ${quendry_pch_default})

set(quendry_pch_headers_core
    <algorithm> <functional> <memory> <optional> <utility> <vector>
    <QString> <QStringList> <QStringView> <QByteArray> <QByteArrayView> <QList> <QHash> <QMap> <QSet>
    <QObject> <QPointer> <QMetaObject> <QLoggingCategory> <QDebug> <QTimer> <QElapsedTimer>
    <QFile> <QFileInfo> <QDir> <QTemporaryDir> <QBuffer> <QUrl> <QUrlQuery> <QDateTime>
    <QCoreApplication> <QStandardPaths> <QRegularExpression> <QProcess> <QtEndian>
    <QCoroTask> <QCoroSignal> <QCoroTimer>)
set(quendry_pch_headers_Network
    <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest> <QSslConfiguration> <QSslCertificate>
    <QSslSocket> <QTcpSocket> <QTcpServer> <QHostAddress> <QCoroNetworkReply>)
set(quendry_pch_headers_Gui
    <QColor> <QFont> <QFontInfo> <QFontDatabase> <QIcon> <QImage> <QPixmap> <QPainter> <QPainterPath>
    <QMouseEvent> <QResizeEvent> <QGuiApplication>)
set(quendry_pch_headers_Widgets
    <QWidget> <QApplication> <QVBoxLayout> <QHBoxLayout> <QGridLayout> <QLabel> <QPushButton>
    <QToolButton> <QAbstractButton> <QLineEdit> <QPlainTextEdit> <QScrollArea> <QScrollBar> <QFrame>
    <QComboBox> <QCheckBox> <QStackedWidget> <QDialog>)
set(quendry_pch_modules Network Gui Widgets)
set(quendry_pch_include_targets QCoro6::Core QCoro6::Network)

# The Qt modules a target sees, directly or through what it links.
function(_quendry_qt_modules target out)
    get_target_property(pending ${target} LINK_LIBRARIES)
    set(seen)
    set(modules)
    while(pending)
        list(POP_FRONT pending lib)
        if(lib IN_LIST seen OR NOT TARGET ${lib})
            continue()
        endif()
        list(APPEND seen ${lib})
        if(lib MATCHES "^Qt6::(.+)$")
            list(APPEND modules ${CMAKE_MATCH_1})
        endif()
        get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
        if(deps)
            list(APPEND pending ${deps})
        endif()
    endwhile()
    set(${out} ${modules} PARENT_SCOPE)
endfunction()

function(_quendry_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        _quendry_collect_targets(${sub} sub_targets)
        list(APPEND targets ${sub_targets})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The donor for a mix of modules (a list out of quendry_pch_modules) and a folder's own compile
# options, made when first asked for. The options matter: GCC refuses a header compiled at another
# optimisation level (tests/ builds at its own).
function(_quendry_pch_donor mix options out)
    string(JOIN "_" suffix core ${mix})
    string(TOLOWER "quendry_pch_${suffix}" name)
    get_property(top_options DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
    if(NOT "${options}" STREQUAL "${top_options}")
        string(MD5 options_hash "${options}")
        string(SUBSTRING ${options_hash} 0 8 options_hash)
        string(APPEND name "_${options_hash}")
    endif()
    if(NOT TARGET ${name})
        add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/precompiled_anchor.cpp)
        # A donor has nothing for moc.
        set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
        # The top folder's options come first on its command line, as they do on the users'.
        target_compile_options(${name} PRIVATE ${options})
        set(headers ${quendry_pch_headers_core})
        target_link_libraries(${name} PRIVATE quendry_common Qt6::Core)
        foreach(module ${mix})
            target_link_libraries(${name} PRIVATE Qt6::${module})
            list(APPEND headers ${quendry_pch_headers_${module}})
        endforeach()
        foreach(lib ${quendry_pch_include_targets})
            target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
        endforeach()
        target_precompile_headers(${name} PRIVATE ${headers})
    endif()
    set(${out} ${name} PARENT_SCOPE)
endfunction()

function(quendry_apply_precompiled_headers)
    _quendry_collect_targets(${PROJECT_SOURCE_DIR} targets)
    _quendry_moc_own_includes("${targets}")
    if(NOT QUENDRY_PCH)
        return()
    endif()
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$" OR target MATCHES "^quendry_pch_")
            continue()
        endif()
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(own OR reused)
            continue()
        endif()
        _quendry_qt_modules(${target} modules)
        if(NOT "Core" IN_LIST modules)
            continue()
        endif()
        set(mix)
        foreach(module ${quendry_pch_modules})
            if(module IN_LIST modules)
                list(APPEND mix ${module})
            endif()
        endforeach()
        get_target_property(source_dir ${target} SOURCE_DIR)
        get_property(folder_options DIRECTORY ${source_dir} PROPERTY COMPILE_OPTIONS)
        _quendry_pch_donor("${mix}" "${folder_options}" donor)
        target_precompile_headers(${target} REUSE_FROM ${donor})
        # An executable's classes for moc live in its sources, which include their moc output, so its
        # moc compilation unit is empty: loading the header would cost more than compiling it.
        if(type STREQUAL "EXECUTABLE")
            get_target_property(binary_dir ${target} BINARY_DIR)
            set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
        # Where the compiler turns the header down it reads the headers themselves, QCoro's too.
        foreach(lib ${quendry_pch_include_targets})
            target_include_directories(${target} SYSTEM PRIVATE
                $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
        endforeach()
    endforeach()
endfunction()

# moc through a wrapper that drops the include folders outside the project (see moc_own_includes.sh.in).
option(QUENDRY_MOC_OWN_INCLUDES "Run moc with the project's own include folders only" ON)
function(_quendry_moc_own_includes targets)
    if(NOT QUENDRY_MOC_OWN_INCLUDES OR WIN32 OR NOT TARGET Qt6::moc)
        return()
    endif()
    get_target_property(QUENDRY_REAL_MOC Qt6::moc IMPORTED_LOCATION)
    if(NOT QUENDRY_REAL_MOC)
        return()
    endif()
    set(wrapper ${PROJECT_BINARY_DIR}/moc_own_includes.sh)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/moc_own_includes.sh.in ${wrapper} @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    foreach(target ${targets})
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
            set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
        endif()
    endforeach()
endfunction()
