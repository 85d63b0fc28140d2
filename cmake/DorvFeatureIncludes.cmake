# The include check of the feature libraries (features/CMakeLists.txt): which library node each
# "features/..." include of a source names, and the failure when a library includes a node it has
# not declared. Reads the features folder from _dorv_features_dir and what each feature declared
# from the global properties DORV_FEATURE_PAGES_<name>, DORV_FEATURE_DOMAIN_<name> and
# DORV_FEATURE_PART_*_<name>.

# The library nodes a source includes, as a list: "<x>_<part>" for a header in the folders of the
# part of <x> (see PART; a source of another feature may include only the part's header),
# "<x>_domain" for a header of features/<x>/domain/ (when <x> has a domain library), "<x>_pages"
# for one of the pages of <x> (see PAGES), else "<x>".
function(_dorv_included_features out file)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"features/[a-z_0-9]+/")
  set(result)
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"(features/([a-z_0-9]+)/[^\"]*)\".*" "\\2" used "${line}")
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"features/[a-z_0-9]+/([^\"]*)\\.h\".*" "\\1" header "${line}")
    get_property(pages GLOBAL PROPERTY DORV_FEATURE_PAGES_${used})
    get_property(domain GLOBAL PROPERTY DORV_FEATURE_DOMAIN_${used})
    get_property(part GLOBAL PROPERTY DORV_FEATURE_PART_${used})
    get_property(part_folders GLOBAL PROPERTY DORV_FEATURE_PART_FOLDERS_${used})
    set(in_part FALSE)
    foreach(folder ${part_folders})
      if(header MATCHES "^${folder}/")
        set(in_part TRUE)
      endif()
    endforeach()
    if(in_part)
      get_property(part_header GLOBAL PROPERTY DORV_FEATURE_PART_HEADER_${used})
      if(NOT file MATCHES "^${_dorv_features_dir}/${used}/" AND NOT "${header}.h" STREQUAL part_header)
        file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
        message(FATAL_ERROR "${shown} includes features/${used}/${header}.h: another feature includes only "
                            "features/${used}/${part_header} of the ${used} ${part}")
      endif()
      set(used ${used}_${part})
    elseif(header IN_LIST pages)
      set(used ${used}_pages)
    elseif(domain AND header MATCHES "^domain/")
      set(used ${used}_domain)
    endif()
    list(APPEND result ${used})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Fails when a source of `node` includes a library node that is neither `node` nor in `allowed`.
function(_dorv_check_includes node allowed)
  foreach(file ${ARGN})
    _dorv_included_features(used ${file})
    foreach(other ${used})
      if(NOT other STREQUAL node AND NOT other IN_LIST allowed)
        file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
        if(node MATCHES "_domain$")
          message(FATAL_ERROR "${shown} includes '${other}': a feature's domain code includes its own domain and "
                              "the domain libraries its feature names in USES (<name>_domain) only")
        endif()
        message(FATAL_ERROR "${shown} includes the feature '${other}', which '${node}' does not declare "
                            "(features/<name>/CMakeLists.txt: dorv_add_feature(<name> USES ... PAGES ... PAGES_USE ...))")
      endif()
    endforeach()
  endforeach()
endfunction()
