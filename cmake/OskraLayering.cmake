# Layering by the build: a target sees only the headers of the targets it links.
#
# Headers are included by their path from the repository root ("mvalue/MList.h"). Each
# target gets an include root of its own in the build tree holding one link, named by
# that path, to its source folder; the root is PUBLIC, so only the target and what links
# it can include from that folder. There is no include path shared by everything.
#
# oskra_headers(<target> <folder> [PRIVATE]) — <folder> relative to the source root
# ("mvalue", "server/engine", "tests/harness"). PRIVATE for executables and for folders
# whose headers nobody else includes.
function(oskra_headers target folder)
  set(scope PUBLIC)
  if(ARGC GREATER 2)
    set(scope ${ARGV2})
  endif()
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  set(link ${root}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${link})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()
