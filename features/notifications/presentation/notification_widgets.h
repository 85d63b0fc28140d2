// Pieces the notification screens share: the info dot of their app bars, its texts following the
// language, and an icon button of an app bar.
#pragma once

#include <QString>

#include <functional>
#include <utility>

class QPushButton;
class QWidget;

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::notifications {

// An InfoDot with the title and body `texts` gives in the current language.
QWidget* infoSlot(std::function<std::pair<QString, QString>(const l10n::AppLocalizations&)> texts);
// A flat icon button of an app bar, in the secondary text colour.
QPushButton* barAction(const QString& name, const QString& icon);
// Pushes `path` on the router of `from`.
void pushPath(QWidget* from, const QString& path);

}  // namespace dorv::notifications
