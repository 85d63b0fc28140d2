# Sources that compile on their own rather than in their library's unity batches: each defines a
# file-local name (in an anonymous namespace) that another source of the same library defines too,
# so the two cannot share a batch. Folding such copies into one shared definition takes a file off
# this list. Paths are relative to the project's root.
set(DORV_UNITY_SOLO_SOURCES
  # core
  core/diagnostics/crash_reporter.cpp          # kConsentKey, kQueueKey (analytics.cpp)
  core/localization/app_strings.cpp            # state() against the state namespace alias
  core/session/session_overrides.cpp           # factories (screen_registry.cpp)
  core/session/session_rescue.cpp              # integerOf (photo_look.cpp)
  core/theme/app_theme.cpp                     # current (app_strings.cpp)
  core/widgets/content_menu_button.cpp         # handler (toolkit_errors.cpp)
  core/widgets/form_fields.cpp                 # argb (form_buttons.cpp)
  # platform
  platform/backend/files/file_service.cpp      # kSchema (account_service.cpp)
  platform/docdb/write.cpp                     # invalid (query.cpp)
  # walls
  features/walls/presentation/screens/wall_people_screens.cpp   # idsOf (favorites.cpp)
  # routes
  features/routes/backend/routes_triggers.cpp                 # kDay (routes_rules.cpp)
  features/routes/domain/route_form.cpp                       # flag, optionalNumber (climbing_route.cpp)
  features/ascents/presentation/widgets/grade_frequency_chart.cpp      # kCountWidth, kTrackHeight
  features/routes/presentation/editor/hold_editor_painters.cpp  # circle (hold_overlay_painters.cpp)
  features/routes/presentation/widgets/route_community_stats_card.cpp # roundHalfAway, kTrackHeight
  features/routes/presentation/providers/route_sends_providers.cpp      # databaseOf (route_providers.cpp)
  features/routes/presentation/editor/landscape_hold_editor.cpp  # kPanel*, kCountPixels, kTitlePixels
  features/routes/presentation/widgets/route_fullscreen_photo_viewer.cpp  # kLookButtonSize
  features/routes/presentation/editor/co_authors_editor.cpp    # kAddIcon (co_author_picker.cpp)
  features/routes/presentation/editor/route_author_picker.cpp  # kAvatarRadius, kRowPad*
  features/routes/presentation/widgets/route_photo_pager.cpp    # dimOf (route_fullscreen_photo_viewer.cpp)
)
