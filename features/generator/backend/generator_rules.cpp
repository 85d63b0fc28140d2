/*
 * Decides for each read and write of a wall template whether the caller may do it. Reads depend on
 * the wall the template names: a hidden wall hides its templates from all but its creator and the
 * administrators. Writes first pass a check of the whole document against a table of permitted
 * keys and forms, then checks of authorship, of the fields that may not change and of the wall.
 * The small predicates at the top are the building blocks of that table, and addGeneratorRules
 * hands the two decisions to the backend.
 */
#include "features/generator/backend/generator_rules.h"

#include <QHash>
#include <QSet>

#include <functional>

#include "core/backend/rule_helpers.h"
#include "features/generator/backend/template_photo_url.h"

namespace dorv::generator {

namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Value;
using docdb::ValueType;
using platform::backend::Caller;
using platform::backend::Document;
using platform::backend::ReadRequest;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;

constexpr qsizetype kTextMax = 200;
constexpr qsizetype kUrlMax = 2048;
// Holds for lengths and angles as well; bounds is the longest of the three, since 40 sections have
// 41 borders.
constexpr qsizetype kProfileMax = 41;  // bounds: one more than the sections
// The area and outline limits count single numbers, two for each point.
constexpr qsizetype kAreaMax = 80;     // 40 points
constexpr qsizetype kOutlineMax = 48;  // 24 points
constexpr qint64 kPhotoSideMax = 100'000;

const QString kAuthorId = QStringLiteral("authorId");
const QString kWallId = QStringLiteral("wallId");
const QString kRouteCount = QStringLiteral("routeCount");
const QString kCreatedAt = QStringLiteral("createdAt");

// NaN has a numeric type but is refused, as it would spoil each calculation made with it.
bool isNumber(const Value& v) { return v.isNumber() && !v.isNaN(); }
// The size is counted in UTF-16 units, so a character outside the basic plane counts twice.
bool isText(const Value& v, qsizetype max) { return v.type() == ValueType::String && v.toString().size() <= max; }
// The stored type must be an integer: a floating-point 1.0 fails even where 1 is in range.
bool isInteger(const Value& v, qint64 lo, qint64 hi) {
  return v.type() == ValueType::Integer && v.toInt() >= lo && v.toInt() <= hi;
}
bool nullOr(const Value& v, const std::function<bool(const Value&)>& test) { return v.isNull() || test(v); }

bool numbers(const Value& v, qsizetype max) {
  if (v.type() != ValueType::Array || v.toArray().size() > max) return false;
  for (const Value& e : v.toArray())
    if (!isNumber(e)) return false;
  return true;
}

// A map of numbers (and the listed flags and integers) with only `keys`, the required ones present.
bool smallMap(const Value& v, const QHash<QString, std::function<bool(const Value&)>>& keys,
              const QStringList& required) {
  // Runs both ways: first each key present must be listed and pass its test, then each required
  // key must be there. For a zone line {l: 0.1, r: 0.9} passes, {l: 0.1} fails for want of r, and
  // {l: 0.1, r: 0.9, q: 1} fails because q is not listed.
  if (v.type() != ValueType::Map) return false;
  const Map& m = v.toMap();
  for (auto it = m.cbegin(); it != m.cend(); ++it) {
    const auto test = keys.constFind(it.key());
    if (test == keys.cend() || !(*test)(it.value())) return false;
  }
  for (const QString& key : required)
    if (!m.contains(key)) return false;
  return true;
}

bool zoneLine(const Value& v) {
  static const QHash<QString, std::function<bool(const Value&)>> keys = {
      {QStringLiteral("l"), &isNumber},
      {QStringLiteral("r"), &isNumber},
      {QStringLiteral("v"), [](const Value& e) { return e.type() == ValueType::Boolean; }},
      {QStringLiteral("z"), [](const Value& e) { return isInteger(e, -1, 1); }}};
  return smallMap(v, keys, {QStringLiteral("l"), QStringLiteral("r")});
}

bool reachCircle(const Value& v) {
  static const QHash<QString, std::function<bool(const Value&)>> keys = {
      {QStringLiteral("x"), &isNumber}, {QStringLiteral("y"), &isNumber}, {QStringLiteral("r"), &isNumber}};
  return smallMap(v, keys, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("r")});
}

bool hold(const Value& v) {
  // Only the position is required; the other three keys may be left out but must have the right
  // form when present.
  static const QHash<QString, std::function<bool(const Value&)>> keys = {
      {QStringLiteral("x"), &isNumber},
      {QStringLiteral("y"), &isNumber},
      {QStringLiteral("d"), [](const Value& e) { return isInteger(e, 0, 2); }},
      {QStringLiteral("r"), [](const Value& e) { return isInteger(e, 0, 2); }},
      {QStringLiteral("o"), [](const Value& e) { return numbers(e, kOutlineMax); }}};
  return smallMap(v, keys, {QStringLiteral("x"), QStringLiteral("y")});
}

bool holds(const Value& v) {
  // The count is checked before the loop, so an overlong list is refused without looking at its
  // holds.
  if (v.type() != ValueType::Array || v.toArray().size() > kTemplateMaxHolds) return false;
  for (const Value& h : v.toArray())
    if (!hold(h)) return false;
  return true;
}

bool timestamp(const Value& v) { return v.type() == ValueType::Timestamp; }

// Every key a template document may hold, with its form.
const QHash<QString, std::function<bool(const Value&)>>& templateFields() {
  // The table is built once, at the first call. It is also the list of permitted keys: a field
  // that the program starts to write must be added here, or fieldsValid refuses the whole
  // document.
  static const QHash<QString, std::function<bool(const Value&)>> fields = {
      {QStringLiteral("v"), [](const Value& v) { return isInteger(v, 0, 1000); }},
      {kWallId, [](const Value& v) { return isText(v, kTextMax); }},
      {kAuthorId, [](const Value& v) { return isText(v, kTextMax); }},
      {QStringLiteral("name"), [](const Value& v) { return isText(v, kTextMax); }},
      {QStringLiteral("mapX"), [](const Value& v) { return nullOr(v, &isNumber); }},
      {QStringLiteral("mapY"), [](const Value& v) { return nullOr(v, &isNumber); }},
      {QStringLiteral("startLo"), &zoneLine},
      {QStringLiteral("startHi"), &zoneLine},
      {QStringLiteral("startArea"), [](const Value& v) { return numbers(v, kAreaMax); }},
      {QStringLiteral("feetArea"), [](const Value& v) { return numbers(v, kAreaMax); }},
      {QStringLiteral("topArea"), [](const Value& v) { return numbers(v, kAreaMax); }},
      {QStringLiteral("authorName"), [](const Value& v) { return isText(v, kTextMax); }},
      {QStringLiteral("photoUrl"), [](const Value& v) { return isText(v, kUrlMax); }},
      {QStringLiteral("photoW"), [](const Value& v) { return isInteger(v, 0, kPhotoSideMax); }},
      {QStringLiteral("photoH"), [](const Value& v) { return isInteger(v, 0, kPhotoSideMax); }},
      {QStringLiteral("camMake"),
       [](const Value& v) { return nullOr(v, [](const Value& e) { return isText(e, kTextMax); }); }},
      {QStringLiteral("camModel"),
       [](const Value& v) { return nullOr(v, [](const Value& e) { return isText(e, kTextMax); }); }},
      {QStringLiteral("focalMm"), [](const Value& v) { return nullOr(v, &isNumber); }},
      {QStringLiteral("focal35"), [](const Value& v) { return nullOr(v, &isNumber); }},
      {QStringLiteral("wideLens"), [](const Value& v) { return v.type() == ValueType::Boolean; }},
      {QStringLiteral("bounds"), [](const Value& v) { return numbers(v, kProfileMax); }},
      {QStringLiteral("lengths"), [](const Value& v) { return numbers(v, kProfileMax); }},
      {QStringLiteral("angles"), [](const Value& v) { return numbers(v, kProfileMax); }},
      {QStringLiteral("reach"), &reachCircle},
      {QStringLiteral("holds"), &holds},
      {QStringLiteral("feet"), &zoneLine},
      {QStringLiteral("top"), &zoneLine},
      {kRouteCount, [](const Value& v) { return isInteger(v, 0, std::numeric_limits<qint64>::max()); }},
      {kCreatedAt, &timestamp},
      {QStringLiteral("updatedAt"), &timestamp}};
  return fields;
}

// Checks the form of what is present and asks for no field. An empty map passes here; a create
// without author or wall is stopped later by authoredBy and wallSeenBy.
bool fieldsValid(const Map& data) {
  const auto& fields = templateFields();
  for (auto it = data.cbegin(); it != data.cend(); ++it) {
    const auto test = fields.constFind(it.key());
    if (test == fields.cend() || !(*test)(it.value())) return false;
  }
  // Every viewer fetches the photo: only one of our own storage, in the wall's template folder.
  const Value photo = data.value(QStringLiteral("photoUrl"));
  // An empty address stands for no photo and passes. Any other must name a file in the folder of
  // the same wallId that the document carries.
  if (photo.type() == ValueType::String && !photo.toString().isEmpty() &&
      !templatePhotoPath(photo.toString(), data.value(kWallId).toString()))
    return false;
  return true;
}

// A wall id that names one document of "walls": one path segment, nothing else.
bool isWallId(const Value& v) {
  // The id is joined into a document path by wallPathOf. With a slash inside, such as
  // "a/routes/b", the path would name a different document than a wall.
  if (v.type() != ValueType::String) return false;
  const QString id = v.toString();
  return !id.isEmpty() && id.size() <= kTextMax && !id.contains(QLatin1Char('/')) && id != QLatin1String(".") &&
         id != QLatin1String("..");
}

// Call only after isWallId has accepted the id, since the text is joined unchecked.
QString wallPathOf(const Map& data) { return QStringLiteral("walls/") + data.value(kWallId).toString(); }

bool hiddenWall(const Map& wall) {
  // A wall without the field, or with something other than a boolean in it, counts as visible.
  const Value v = wall.value(QStringLiteral("hidden"));
  return v.type() == ValueType::Boolean && v.toBool();
}

bool wallCreator(const Map& wall, const QString& uid) {
  // The empty uid is refused first, so that a caller without an account cannot match a wall whose
  // creatorId is empty.
  return !uid.isEmpty() && wall.value(QStringLiteral("creatorId")) == Value(uid);
}

bool authoredBy(const Map& data, const Caller& caller) {
  return caller.signedIn() && data.value(kAuthorId) == Value(caller.uid);
}

bool mayReadTemplate(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  // That no template exists tells nothing of any wall.
  if (!r.resource) return true;
  const Map& data = r.resource->data;
  // Without a usable wall id there is no wall to ask, so only the author and the administrators
  // may read the template.
  if (!isWallId(data.value(kWallId))) return authoredBy(data, r.caller) || core::readerIsAdministrator(r);
  const std::optional<Document>& wall = r.get(wallPathOf(data));
  // A wall that no longer exists hides nothing: its templates stay readable for signed-in callers.
  if (!wall || !hiddenWall(wall->data)) return true;
  return wallCreator(wall->data, r.caller.uid) || core::readerIsAdministrator(r);
}

// The wall exists before the batch and the caller may see it.
bool wallSeenBy(const WriteRequest& r, const Map& data) {
  // Stricter than reading: a missing wall or an unusable id refuses the write. getBefore looks at
  // the state ahead of the batch, so a wall created in the same batch does not count.
  if (!isWallId(data.value(kWallId))) return false;
  const std::optional<Document> wall = r.getBefore(wallPathOf(data));
  if (!wall) return false;
  return !hiddenWall(wall->data) || wallCreator(wall->data, r.caller.uid) || core::isAdministrator(r);
}

bool mayWriteTemplate(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  // A delete is judged by the template it removes: one that is not there has no author to allow it.
  if (r.op == WriteOp::Delete) return r.before && (authoredBy(r.before->data, r.caller) || core::isAdministrator(r));
  if (!r.after) return false;
  const Map& after = r.after->data;
  // Tests the document as it stands after the write, so an update also fails on a bad field that
  // it did not touch itself.
  if (!fieldsValid(after)) return false;
  if (r.op == WriteOp::Create) {
    // Administrators too create templates only in their own name. The route count must be absent,
    // because the triggers keep it and treat a missing one as zero.
    if (!authoredBy(after, r.caller) || after.contains(kRouteCount)) return false;
    // The creation time may be left out, but when it is given it has to be the server's own time
    // of this write.
    if (after.contains(kCreatedAt) && !core::isServerTime(after.value(kCreatedAt), r.time)) return false;
    return wallSeenBy(r, after);
  }
  // From here on the write is an update, which needs a stored document to compare with.
  if (!r.before) return false;
  const Map& before = r.before->data;
  if (!authoredBy(before, r.caller) && !core::isAdministrator(r)) return false;
  // These four stay as they were created, for administrators as well. That is why the last check
  // may take the wall from the old document: the new one names the same.
  for (const QString& key : {kAuthorId, kWallId, kRouteCount, kCreatedAt})
    if (!core::identicalField(before, after, key)) return false;
  return wallSeenBy(r, before);
}

}  // namespace

void addGeneratorRules(platform::backend::AccessRules& rules) {
  rules.keepPrivate(QStringLiteral("wallTemplates"));
  rules.allowRead(QStringLiteral("wallTemplates/{templateId}"), &mayReadTemplate);
  rules.allowWrite(QStringLiteral("wallTemplates/{templateId}"), &mayWriteTemplate);
}

}  // namespace dorv::generator
