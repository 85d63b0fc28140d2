// The pieces the lists of people share (the wall's climbers, the sends of a route): the round
// avatar of a row, the divider that starts after it, the centred loader and the centred empty
// view of such a page, and the swap of a page's body between those states.
#pragma once

#include <QString>

#include "core/localization/language_change.h"

class QWidget;

namespace dorv::core {

class LetterAvatar;

// A person's avatar in these lists: 44 px, their photo or an 18 px letter on the brand blue at
// `tint`.
LetterAvatar* personAvatar(const QString& name, const QString& photoUrl, double tint);

// A 1 px line in the border colour that starts `indent` px from the start, under the text of the
// rows rather than under their avatars.
QWidget* indentedDivider(int indent = 72);

// The loading figure (56 px) centred in the page.
QWidget* centredLoader();

// A 48 px icon in the muted colour over a centred 14 px message in the secondary colour, in the
// middle of the page; the message follows the language.
QWidget* centredEmptyView(const QString& icon, const QString& objectName, LocalText message);

// Pushes the user page of `uid` on the router of `from`.
void openUserPage(QWidget* from, const QString& uid);

}  // namespace dorv::core
