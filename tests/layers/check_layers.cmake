# Fails when an include points the wrong way: a layer including a layer above it, a feature
# folder including a feature it must not depend on, or a widget header outside the ui layer.
# Also fails when the program calls a switch meant for test support (a function named *ForTests).
# Usage: cmake -DSOURCE_DIR=<src> -P check_layers.cmake
#
# Layers: base <- domain <- data <- application <- ui, with platform beside data and core (fonts,
# notices, the update feed) between domain and platform. Inside src/app/<layer>/ each folder is a
# feature; files at a layer's root are shared by every feature and include only other shared files.

set(project_layers base domain data platform application core ui host site_blocker)
set(layer_base base)
set(layer_domain base domain)
set(layer_data base domain data)
set(layer_platform base domain core platform)
set(layer_application base domain data platform core application)
set(layer_core base domain core)
set(layer_ui base domain platform application core ui)
set(layer_host base host site_blocker)
set(layer_site_blocker site_blocker)
# Layers that must stay free of widgets.
set(no_widgets base domain data platform application)

# Feature directions, whatever the layers of the two files (data/notes may include domain/notes,
# never domain/flashcards). `study` holds the state that joins the records of every feature; the
# features whose rules read the whole state may include it back. A page folder (ui/pages/<x>)
# counts as feature <x>; the ui kit, the effects and the shell are listed as `kit`, `effects`
# and `shell`.
set(features notes settings materials disciplines sessions planning insights folders flashcards
  study backup sites online update editor kit effects shell)
set(feature_notes "")
# A profile photo is picked and read through the notes' image gate.
set(feature_settings notes)
set(feature_materials disciplines folders)
set(feature_disciplines study)
set(feature_sessions study disciplines)
set(feature_planning study disciplines)
set(feature_insights study disciplines sessions planning settings)
set(feature_folders study disciplines)
set(feature_flashcards notes folders)
set(feature_study notes settings materials disciplines sessions planning insights folders flashcards)
# The backup carries the whole library: the state, the files of notes and materials, the cards.
set(feature_backup study notes materials flashcards folders settings)
# Site blocking follows the running block of the study controller.
set(feature_sites study)
# The online account sends the state's study minutes under the catalogue's names and feeds the
# charts' comparison.
set(feature_online study disciplines insights)
# The self-update stands alone: the feed, the download and its controller.
set(feature_update "")
# The note editor edits documents of the notes feature and numbers cloze marks as the cards do;
# its widgets use the kit's colours and surfaces. An inline image stores its new width through the
# study controller, into the page it was shown on. The card editor's hint label shows the
# review's hint galaxy.
set(feature_editor notes flashcards settings kit study effects)
# The kit shows values and reports intents; it reads records, never controllers (see below).
set(feature_kit notes settings materials disciplines sessions planning insights study effects)
# Effects: simulations in the domain, clock, painters and glass wrappers in ui; they read the
# preferences and the kit's motion switch, never records.
set(feature_effects settings kit)
set(feature_shell ${features})
# Pages may also use the kit.
set(page_extra kit effects)
# The planning page and the notice board show the goal countdown and the milestone alerts of the
# progress rules.
set(page_planning_extra insights)
# The studied-time tab draws the comparison series that the online account loads and keeps.
set(page_insights_extra online)
# The sessions page places the notice board, the site-blocker lock and the tiles' focus alerts.
set(page_sessions_extra planning sites insights)
# The notes page hosts the note editor, follows the selected page of the study controller and
# orders its notebook index as the sessions order the disciplines.
set(page_notes_extra editor study disciplines)
# The settings page sets the preferences on the study controller and places the backup and the
# update sections.
set(page_settings_extra study backup update)

# The feature of a file below src/app/<layer>/, or "" for a shared file at the layer's root.
function(feature_of relative out)
  string(REGEX MATCHALL "[^/]+" parts "${relative}")
  list(LENGTH parts count)
  set(result "")
  if(count GREATER 2)
    list(GET parts 1 first)
    if(first STREQUAL "pages" AND count GREATER 3)
      list(GET parts 2 result)
      set(result "pages/${result}")
    elseif(NOT first STREQUAL "pages")
      set(result ${first})
    endif()
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(allowed_features feature out)
  if(feature MATCHES "^pages/(.+)$")
    set(own ${CMAKE_MATCH_1})
    set(result ${own} ${feature_${own}} ${page_extra} ${page_${own}_extra})
  else()
    set(result ${feature_${feature}})
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(layer IN LISTS project_layers)
  if(layer STREQUAL "base" OR layer STREQUAL "host" OR layer STREQUAL "site_blocker")
    set(dir ${SOURCE_DIR}/${layer})
    set(app_layer OFF)
  else()
    set(dir ${SOURCE_DIR}/app/${layer})
    set(app_layer ON)
  endif()
  file(GLOB_RECURSE files ${dir}/*.h ${dir}/*.cpp)
  foreach(file IN LISTS files)
    set(feature "")
    if(app_layer)
      file(RELATIVE_PATH relative ${SOURCE_DIR}/app ${file})
      feature_of("${relative}" feature)
      if(feature)
        string(REGEX REPLACE "^pages/" "" bare "${feature}")
        list(FIND features ${bare} known_feature)
        if(known_feature EQUAL -1)
          list(APPEND failures "${file}: feature folder '${bare}' is not in the table of directions")
        endif()
        allowed_features(${feature} allowed)
      endif()
    endif()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
      string(REGEX MATCH "^([a-z_]+)/" prefix "${header}")
      if(prefix)
        string(REGEX REPLACE "/$" "" target_layer "${prefix}")
        list(FIND project_layers ${target_layer} known)
        list(FIND layer_${layer} ${target_layer} ok)
        if(known GREATER -1 AND ok EQUAL -1)
          list(APPEND failures "${file}: ${layer} includes ${header}")
        endif()
        # Feature directions between the app's layers.
        if(app_layer AND known GREATER -1 AND NOT target_layer MATCHES "^(base|host|site_blocker)$")
          feature_of("${header}" target_feature)
          string(REGEX REPLACE "^pages/" "" target_bare "${target_feature}")
          string(REGEX REPLACE "^pages/" "" own_bare "${feature}")
          if(NOT feature)
            if(target_feature)
              list(APPEND failures "${file}: a shared file includes the feature header ${header}")
            endif()
          elseif(target_feature AND NOT target_bare STREQUAL own_bare)
            list(FIND allowed ${target_bare} direction)
            if(direction EQUAL -1)
              list(APPEND failures "${file}: ${feature} must not include ${header}")
            endif()
          endif()
          if(feature STREQUAL "kit" AND target_layer STREQUAL "application")
            list(APPEND failures "${file}: the kit takes values and callbacks, not ${header}")
          endif()
        endif()
      endif()
      list(FIND no_widgets ${layer} plain)
      if(plain GREATER -1 AND header MATCHES "^(QtWidgets/|Q(Widget|Dialog|MainWindow|Label|PushButton|LineEdit|Layout|BoxLayout|Application|AbstractButton|ScrollArea|Menu)$)")
        list(APPEND failures "${file}: ${layer} includes widgets header ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

# Test switches are declared and defined in the program, called only by test support: every
# source file counts, the ones outside the layers (the libraries' entry points) too.
file(GLOB_RECURSE all_sources ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(file IN LISTS all_sources)
  file(STRINGS ${file} switch_lines REGEX "[A-Za-z_]ForTests[ \t]*\\(")
  foreach(line IN LISTS switch_lines)
    if(NOT line MATCHES "^[ \t]*void[ \t]+[A-Za-z_:]*ForTests[ \t]*\\(")
      string(REGEX MATCH "[A-Za-z_]+ForTests" switch "${line}")
      list(APPEND failures "${file}: only test support may call ${switch}")
    endif()
  endforeach()
endforeach()

if(failures)
  foreach(failure IN LISTS failures)
    message("${failure}")
  endforeach()
  list(LENGTH failures count)
  message(FATAL_ERROR "${count} include(s) break the rules above.")
endif()
message(STATUS "Every include points the allowed way.")
