# The demo's client folder, <build>/demo/client, generated from the checked-in descriptions with the tools: the map,
# the races, the item and monster tables, pictures, and every pack the folder's pack/Index lists. `./build.sh run`
# starts the client in a copy of it; the tests read it where it is made.
set(VESK_DEMO_DATA ${PROJECT_SOURCE_DIR}/data/demo CACHE PATH "The descriptions the demo's client folder is made from")
find_program(VESK_DEMO_PYTHON python3 HINTS /usr/bin NO_DEFAULT_PATH)
find_program(VESK_DEMO_PYTHON python3 REQUIRED)

set(demo_script ${PROJECT_SOURCE_DIR}/tools/demodata/make_demo_data.py)
set(demo_folder ${CMAKE_BINARY_DIR}/demo)
file(GLOB_RECURSE demo_sources CONFIGURE_DEPENDS ${VESK_DEMO_DATA}/*)
set(demo_tools mapmaker modelmaker itemproto mobproto soundmaker packmaker moviemaker)
# The list of packs is written last, so it stands for the whole folder.
add_custom_command(
  OUTPUT ${demo_folder}/client/pack/Index
  COMMAND ${VESK_DEMO_PYTHON} ${demo_script} $<TARGET_FILE_DIR:mapmaker> ${VESK_DEMO_DATA} ${demo_folder}
  DEPENDS ${demo_script} ${demo_sources} ${demo_tools}
  COMMENT "Making the demo's client folder"
  VERBATIM)
add_custom_target(demo_data ALL DEPENDS ${demo_folder}/client/pack/Index)
set(VESK_DEMO_FOLDER ${demo_folder}/client)
