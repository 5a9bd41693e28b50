# Build settings of the client. The defaults are the shipped values; the
# "local" preset turns the network host and TLS off so that every address
# points at a service on 127.0.0.1.
set(USE_NETWORK_IP ON CACHE BOOL "Talk to NETWORK_IP (ON) or to 127.0.0.1 (OFF)")
set(NETWORK_IP "game.tovi.invalid" CACHE STRING
  "Host name of the game service (a deployment value; the default is a placeholder)")
set(PORT "443" CACHE STRING "Port written into addresses that carry an explicit port")
set(USE_SSL ON CACHE BOOL "https and wss with TLS (ON) or http and ws (OFF)")
set(PINNED_CA_PATH ":/certs/pinned_ca.crt" CACHE STRING
  "Resource path of the CA certificate that TLS connections trust")
set(TOVI_PINNED_CA_FILE "" CACHE FILEPATH
  "A CA certificate file to package as certs/pinned_ca.crt (deployment value)")
set(TOVI_APP_NAME "Tovi Ball Puzzle" CACHE STRING "Application name setting")
set(TOVI_SESSION_WORD "rulotov" CACHE STRING
  "Fixed 7-letter lowercase word of the session file pass phrase")
# The push project's values, handed to the push add-on unchanged; they belong
# to the deployment, so the defaults are empty.
set(FIREBASE_APP_ID "" CACHE STRING "Push project application id (deployment value)")
set(FIREBASE_API_KEY "" CACHE STRING "Push project API key (deployment value)")
set(FIREBASE_PROJECT "" CACHE STRING "Push project id (deployment value)")
set(FIREBASE_SENDER "" CACHE STRING "Push project sender number (deployment value)")

string(LENGTH "${TOVI_SESSION_WORD}" _tovi_word_len)
if(NOT _tovi_word_len EQUAL 7 OR NOT TOVI_SESSION_WORD MATCHES "^[a-z]+$")
  message(FATAL_ERROR "TOVI_SESSION_WORD must be 7 lowercase letters")
endif()

foreach(_flag USE_NETWORK_IP USE_SSL)
  if(${_flag})
    set(TOVI_${_flag}_CXX true)
  else()
    set(TOVI_${_flag}_CXX false)
  endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
  ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
