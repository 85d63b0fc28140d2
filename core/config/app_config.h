// Settings of the build: the application's version and the backend client options. Each option
// can be replaced at run time by an environment variable of the same name, so that a developer
// can point a build at another backend project without rebuilding.
#pragma once

#include <QString>

#include "dorv/build_settings.h"

namespace dorv::core {

struct AppVersion {
  static constexpr const char* kName = build::kVersion;
  static constexpr int kBuildNumber = build::kBuildNumber;
  // "1.12.25+121"
  static QString full();
};

// The client options of the backend project (the web registration is what this desktop build uses).
struct BackendOptions {
  QString apiKey;
  QString appId;
  QString messagingSenderId;
  QString projectId;
  QString authDomain;
  QString storageBucket;
  // The shared backend server the program uses (DORV_BACKEND_URL); empty: the embedded backend.
  QString backendUrl;

  // The options of this build, each overridable by DORV_BACKEND_<NAME> (for instance
  // DORV_BACKEND_PROJECT_ID).
  static BackendOptions ofBuild();
  // Empty when usable; else the name of the first missing option.
  QString missingOption() const;
};

}  // namespace dorv::core
