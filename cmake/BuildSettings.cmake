# The settings of a build, and the version shown to users. Nothing else is configurable.
set(SENVO_BACKEND_BASE_URL "https://api.senvo.de" CACHE STRING
    "Backend host as an https URL without path or trailing slash")
set(SENVO_UPDATE_FEED_URL "" CACHE STRING "Update feed (appcast) URL; empty turns update checks off")
set(SENVO_CRASH_REPORT_DSN "" CACHE STRING "Crash-report DSN; empty turns crash reporting off")
set(SENVO_BUILD_NUMBER "1" CACHE STRING "Build number shown beside the version")
# The SENVO_BACKEND_URL override lets whatever sets the environment send the user's password,
# token and audio to another host: a development aid, compiled out of packaged builds.
option(SENVO_BACKEND_URL_OVERRIDE "Let SENVO_BACKEND_URL replace the backend at run time" ON)

if(NOT SENVO_BACKEND_BASE_URL MATCHES "^https://[^/]+$")
  message(FATAL_ERROR "SENVO_BACKEND_BASE_URL must be an https URL of a host without path or trailing slash")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/senvo_build_config.h.in
               ${CMAKE_BINARY_DIR}/generated/senvo_build_config.h @ONLY)
add_library(senvo_build_config INTERFACE)
target_include_directories(senvo_build_config INTERFACE ${CMAKE_BINARY_DIR}/generated)
