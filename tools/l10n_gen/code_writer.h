// Turns a checked catalogue into C++: the abstract interface and one implementation per language.
#pragma once

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include "tools/l10n_gen/catalogue.h"

namespace dorv::l10n_gen {

// File name (relative to the output folder) -> content.
QMap<QString, QString> generateCode(const QList<Message>& messages);

}  // namespace dorv::l10n_gen
