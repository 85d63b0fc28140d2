// Opening web pages in the browser and the dialog in which a user pastes a shared link to open it
// in the application.
#pragma once

#include "platform/async/task.h"

#include <QString>

class QWidget;

namespace dorv::platform::device {
class UrlLauncher;
}

namespace dorv::core {

// The launcher links open through (the system's unless a test set another).
platform::device::UrlLauncher& appUrlLauncher();
void setAppUrlLauncher(platform::device::UrlLauncher* launcher);  // nullptr restores the system's

// Opens a web page (http or https) in the external browser, asking the launcher once more in its
// default mode when that fails; any other link, and a malformed one, fails without launching
// anything. On failure an error note "link_open_failed". True when it opened.
platform::async::Task<bool> openWebLink(QWidget* context, QString link);

// The paste-a-link dialog (prefilled from the clipboard when it holds a product link); an accepted
// link is pushed on the router. Returns the in-app path, or an empty text when cancelled.
platform::async::Task<QString> showOpenLinkDialog(QWidget* context);

}  // namespace dorv::core
