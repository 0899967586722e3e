# find_package(Zelkova CONFIG): the imported targets Zelkova::zbase, Zelkova::zcore
# and Zelkova::zremote. A host links Zelkova::zcore for the engine's factories, which
# brings Zelkova::zbase; the loader of libzbase opens libzcore or libzremote from its
# own folder at run time.
include("${CMAKE_CURRENT_LIST_DIR}/ZelkovaTargets.cmake")
