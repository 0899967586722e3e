# What `cmake --install` puts under the prefix, for hosts that build and run against
# an installed Zelkova. Two components: Runtime, what an installed host runs with,
# and Development, what building one needs besides.
#
#   lib/libzbase.so.3.5.3, libzbase.so.3   (and libzcore, libzremote) Runtime: no
#                          runpath; the loader opens its siblings from its own folder
#   lib/zcomponents/       Runtime: the components folder, where start-up looks first
#   lib/libzbase.so ...    Development: the links that -lzbase finds
#   include/zelkova/       Development: the public headers and every project header
#                          they include, in the source tree's layout (of remote/,
#                          only the client library's entry points and exceptions)
#   lib/pkgconfig/zelkova.pc, zelkova-client.pc, lib/cmake/Zelkova/   Development
#
# Tests, test doubles, fuzz harnesses, benchmarks and examples install nothing.
include(CMakePackageConfigHelpers)

set(ZK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/zelkova)
set(ZK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zelkova)

# The headers a host includes: the object model and its interfaces, values, errors
# (the codes by name and every exception class a public call throws), strings,
# files, the property list that settings travel in, record-id sets, the loader,
# and the entry points of the engine and of the client library.
set(ZK_PUBLIC_HEADER_GLOBS
  base/object/I_*.h base/values/I_*.h base/text/I_*.h base/io/I_*.h)
set(ZK_PUBLIC_HEADERS
  base/object/Array.h base/object/Enumerations.h base/object/InterfaceIds.h base/object/smart_ptr.h
  base/values/TypeCodes.h base/values/ValueFactory.h
  base/errors/ErrorCodes.h base/errors/ErrorMap.h base/errors/QueryResult.h base/errors/ZsqlErrorMap.h
  base/errors/ZsqlInterfaces.h base/errors/xException.h base/errors/xZSQLException.h
  engine/diagnostics/EngineErrors.h engine/expr/xInterruptError.h engine/expr/xUDFError.h engine/index/xIndexError.h
  engine/search/predicates/xWarning.h engine/sql/frontend/xDataSQLError.h remote/core/ClientErrors.h
  base/text/Converters.h base/text/String.h
  base/io/Factories.h base/io/PropertyContainer.h
  base/sets/ArraySet.h base/sets/BitSet.h base/sets/Set.h base/sets/SetIterator.h
  base/loader/DatabaseManager.h base/loader/Loader.h base/loader/PointerChecks.h
  engine/startup/CreateDatabase.h engine/startup/I_PluginHost.h engine/startup/ZelkovaInit.h
  engine/sql/CreateSqlDatabase.h remote/core/ZelkovaClient.h)
file(GLOB globbed RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${ZK_PUBLIC_HEADER_GLOBS})
list(APPEND ZK_PUBLIC_HEADERS ${globbed})

install(TARGETS zbase zcore zremote EXPORT ZelkovaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  INCLUDES DESTINATION ${ZK_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/components/ DESTINATION ${ZK_INSTALL_COMPONENTSDIR} COMPONENT Runtime)

# The headers they include are found when installing, so that an include added to a
# public header installs its target too.
install(CODE "
  set(ZK_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(ZK_PUBLIC_HEADERS \"${ZK_PUBLIC_HEADERS}\")
  set(ZK_HEADER_DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${ZK_INSTALL_INCLUDEDIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/ZkInstallHeaders.cmake\")"
  COMPONENT Development)

# pkg-config names the prefix outright, as installed: the files are written when
# installing, for the prefix given then: zelkova for a host of the engine,
# zelkova-client for a host of the client library.
install(CODE "
  set(ZK_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(ZK_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(ZK_PC_INCLUDEDIR \"${ZK_INSTALL_INCLUDEDIR}\")
  set(ZK_PC_COMPONENTSDIR \"${ZK_INSTALL_COMPONENTSDIR}\")
  set(ZK_PC_VERSION \"${PROJECT_VERSION}\")
  foreach(module zelkova zelkova-client)
    configure_file(\"${CMAKE_SOURCE_DIR}/cmake/\${module}.pc.in\" \"${CMAKE_BINARY_DIR}/install/\${module}.pc\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
         FILES \"${CMAKE_BINARY_DIR}/install/\${module}.pc\")
  endforeach()"
  COMPONENT Development)

install(EXPORT ZelkovaTargets NAMESPACE Zelkova:: DESTINATION ${ZK_INSTALL_CMAKEDIR} COMPONENT Development)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/ZelkovaConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/ZelkovaConfig.cmake ${CMAKE_BINARY_DIR}/install/ZelkovaConfigVersion.cmake
  DESTINATION ${ZK_INSTALL_CMAKEDIR} COMPONENT Development)
