# find_package(Zelkova CONFIG): the imported targets Zelkova::zbase, Zelkova::zcore
# and Zelkova::zremote. A host of the engine links Zelkova::zcore for the engine's
# factories, and a host of a database server links Zelkova::zremote for the client's
# entry points (remote/core/ZelkovaClient.h), never both; each brings Zelkova::zbase,
# whose loader opens libzcore or libzremote from its own folder at run time.
include("${CMAKE_CURRENT_LIST_DIR}/ZelkovaTargets.cmake")
