// Turning a pasted or scanned text into an in-app path: links on the product's own hosts to short
// route links, friend invitations, competition join links, walls and routes, and bare friend
// tokens. Pure text work.
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace dorv::core {

struct DorvLink {
  // The in-app path ("/r/<slug>", "/friend/<token>", "/comp/<encoded token>", "/walls/<id>",
  // "/walls/<id>/route/<id>"), or none when the text is not a link of the product.
  static std::optional<QString> parse(const QString& text);
  // The competition id and the join password of a join-link token, or none when the token does
  // not have that form: an id of 1 to 128 letters, digits, "_" and "-", a dot, and a password of
  // 1 to 64 characters without control characters. The split falls on the first dot; the password
  // may hold further dots, blanks and "/".
  static std::optional<std::pair<QString, QString>> parseCompetitionToken(const QString& token);

  // Percent-encoding of one URI component: UTF-8, every byte but letters, digits and
  // - _ . ! ~ * ' ( ) encoded ("a b/ž" -> "a%20b%2F%C5%BE"), as join links and mail links need.
  static QString encodeComponent(const QString& text);

  static bool isFriendToken(const QString& text);
  static bool isCompetitionToken(const QString& text);
  static bool isDocId(const QString& text);
  static bool isShortSlug(const QString& text);
};

}  // namespace dorv::core
