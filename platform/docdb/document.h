// A stored document: its full path, its fields and the server's create and update times.
#pragma once

#include <optional>

#include "platform/docdb/field_path.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/value.h"

namespace dorv::platform::docdb {

struct Document {
  QString path;  // "walls/w1/routes/r1"
  Map data;
  Timestamp createTime;
  Timestamp updateTime;

  QString id() const { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }
  // The field at a path; the document-id path reads as a reference to this document.
  std::optional<Value> field(const FieldPath& fieldPath) const {
    if (fieldPath.isDocumentId()) return Value::reference(path);
    return fieldValue(data, fieldPath);
  }
};

}  // namespace dorv::platform::docdb
