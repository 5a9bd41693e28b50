# The client is one library per layer, in the order of the list
# below: core knows no other layer, the screens may use every one. A layer
# links only the layer before it in the list, and its include path offers
# only its own directories and those of the layers before it, so an include
# that points the wrong way (core reaching for a screen header) does not
# compile, and a call that does so has nothing to link against. Headers are still named "<dir>/<file>.h":
# each layer's directories are reached through a folder of the build tree
# that links to them and to nothing else.
#
# Every directory under src/ belongs to exactly one layer; a new directory
# stops the configure step until it is given one here.
set(TOVI_LAYERS core models platform rules widgets services screen)
set(TOVI_LAYER_core_DIRS core)
set(TOVI_LAYER_models_DIRS models)
set(TOVI_LAYER_platform_DIRS platform)
set(TOVI_LAYER_rules_DIRS ballsort match ranking wallet)
set(TOVI_LAYER_widgets_DIRS widgets)
set(TOVI_LAYER_services_DIRS services)
set(TOVI_LAYER_screen_DIRS screen)

# Layers whose own code is held to the stricter rules: no local name that
# hides another, and no string conversion left to chance (text in code is
# written as QStringLiteral, u""_s or QLatin1String, a QUrl is made from
# text on purpose). QStringBuilder joins strings in one allocation; nothing
# in these layers keeps the unjoined form in an auto variable.
set(TOVI_GUARDED_LAYERS core models platform rules widgets services screen)

# tovi_client_layers(SOURCE_ROOT dir): makes tovi_<layer> for every layer
# and tovi_client, the whole client, for the app, the tests and the
# benchmarks.
function(tovi_client_layers)
  cmake_parse_arguments(L "" "SOURCE_ROOT" "" ${ARGN})
  set(assigned "")
  foreach(layer ${TOVI_LAYERS})
    list(APPEND assigned ${TOVI_LAYER_${layer}_DIRS})
  endforeach()
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${L_SOURCE_ROOT} ${L_SOURCE_ROOT}/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${L_SOURCE_ROOT}/${entry} AND NOT entry IN_LIST assigned)
      message(FATAL_ERROR "src/${entry} belongs to no layer: add it to a layer in cmake/ToviLayers.cmake")
    endif()
  endforeach()

  set(below "")
  foreach(layer ${TOVI_LAYERS})
    set(target tovi_${layer})
    set(view ${CMAKE_BINARY_DIR}/layers/${layer})
    file(MAKE_DIRECTORY ${view})
    # A directory moved to another layer leaves its link behind; the links
    # are removed one by one, never followed.
    file(GLOB stale LIST_DIRECTORIES true RELATIVE ${view} ${view}/*)
    foreach(entry ${stale})
      if(NOT entry IN_LIST TOVI_LAYER_${layer}_DIRS)
        file(REMOVE ${view}/${entry})
      endif()
    endforeach()
    set(sources "")
    foreach(dir ${TOVI_LAYER_${layer}_DIRS})
      file(CREATE_LINK ${L_SOURCE_ROOT}/${dir} ${view}/${dir} SYMBOLIC)
      file(GLOB dir_sources CONFIGURE_DEPENDS
        ${L_SOURCE_ROOT}/${dir}/*.cpp ${L_SOURCE_ROOT}/${dir}/*.h)
      list(APPEND sources ${dir_sources})
    endforeach()
    if(TOVI_SHARED_LAYERS)
      add_library(${target} SHARED ${sources})
      # Shared, a layer could leave a call to a later layer for the
      # executable to settle; refusing undefined names keeps the rule above.
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    else()
      add_library(${target} STATIC ${sources})
    endif()
    target_include_directories(${target} PUBLIC ${view})
    if(below)
      target_link_libraries(${target} PUBLIC ${below})
    endif()
    tovi_warnings(${target})
    if(layer IN_LIST TOVI_GUARDED_LAYERS)
      target_compile_options(${target} PRIVATE -Wshadow)
      # No QT_USE_QSTRINGBUILDER: with it, GCC 12 at -O3 reports a false
      # -Wstringop-overflow inside Qt's builder (a write "into" QString's shared
      # empty data) and the release build fails under -Werror.
      target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)
    endif()
    set(below ${target})
  endforeach()

  add_library(tovi_client INTERFACE)
  target_link_libraries(tovi_client INTERFACE ${below})
endfunction()
