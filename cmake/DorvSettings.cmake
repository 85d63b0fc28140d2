# Build settings compiled into one generated header (dorv/build_settings.h). Every value can be
# overridden at run time by the environment variable named beside it (see README).

set(DORV_SETTING_BUILD_NUMBER "121" CACHE STRING "Build number, shown after the version (1.12.25+121)")
set(DORV_SETTING_BACKEND_API_KEY "AIzaSyDorvLocalEmbeddedBackend000000000" CACHE STRING "Backend client API key (39 characters)")
set(DORV_SETTING_BACKEND_APP_ID "1:000000000000:web:0000000000000000000000" CACHE STRING "Backend application id")
set(DORV_SETTING_BACKEND_SENDER_ID "000000000000" CACHE STRING "Backend messaging sender id")
set(DORV_SETTING_BACKEND_PROJECT_ID "dorv-local" CACHE STRING "Backend project id")
set(DORV_SETTING_BACKEND_AUTH_DOMAIN "auth.dorv.local" CACHE STRING "Backend authentication domain")
set(DORV_SETTING_BACKEND_STORAGE_BUCKET "dorv-local-files" CACHE STRING "Backend storage bucket")
set(DORV_SETTING_BACKEND_URL "" CACHE STRING "A shared backend server (dorv-backend) the program uses, ws(s):// or http(s)://; empty: the embedded backend")
set(DORV_SETTING_WEB_HOST "dorv.sk" CACHE STRING "The product's first web host")
set(DORV_SETTING_LINK_HOST "dorv.app" CACHE STRING "The product's second web host (friend and competition links)")
set(DORV_SETTING_CONTACT_ADDRESS "info@dorv.sk" CACHE STRING "The product's contact e-mail address (organizer requests, glossary and wall reports)")
set(DORV_SETTING_TILE_URL "https://tile.openstreetmap.org/{z}/{x}/{y}.png" CACHE STRING "Map tile URL template")
set(DORV_SETTING_PLACE_SEARCH_URL "https://nominatim.openstreetmap.org" CACHE STRING "Place search service (Nominatim) base URL")
set(DORV_SETTING_MAP_SEARCH_URL "https://www.google.com" CACHE STRING "Web map search service whose /maps/search/ a meetup's place opens")
set(DORV_SETTING_MAP_WEB_URL "https://www.openstreetmap.org" CACHE STRING "The map's web site (its copyright page)")
set(DORV_SETTING_PLACES_PROXY_URL "" CACHE STRING "Places proxy endpoint (empty: unavailable)")
set(DORV_SETTING_SECURITY_EVENTS_URL "embedded" CACHE STRING "Security-event recorder endpoint ('embedded': the embedded backend)")

set(DORV_SETTING_ANALYTICS_EXCLUDED_DIGESTS "975152a0e07fd6d73d28929423be58777368fd5b54cae5f7686a08bacc0ed368" CACHE STRING "Comma-separated SHA-256 digests of e-mail addresses whose usage is never recorded")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/dorv/build_settings.h @ONLY)
